// Mass balances, mixing and scaling of streams, and the flash results taken
// back into "T" and "P".

#include "vurex/streams/Stream.h"

#include <cmath>

#include "Invariant.h"

#include "vurex/phases/RouteReuse.h"

#include "vurex/persistency/Cast.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

using Vurex::Streams::requireInvariant;
using Vurex::Utility::FlashMode;
using Vurex::Utility::MassBalanceMode;
using Vurex::Utility::PhaseIndex;
using Vurex::Utility::PhaseType;
using Vurex::Utility::withCallerTrail;

// Keeps a stream's total phase, its separate phases and its pressure and temperature in step.
// After a flash, calculateX takes the solved T_ and P_ over through updateFlash, splits the flow
// with calculateXnoFlash and only then computes properties, which need both results. updateFlash
// copies just what the flash mode leaves unknown, so given set-points stay untouched and PT copies
// nothing. The operators and gather work at the level of the total phase and do not redo the
// split.
void Stream::updateFlash() {
  static constexpr const char* self = "Stream::updateFlash";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    switch (flashMode_) {
    case FlashMode::PT:
      break;
    case FlashMode::PA:
    case FlashMode::PH:
    case FlashMode::PS:
      temperature = T_;
      break;
    case FlashMode::RT:
      pressure = P_;
      break;
    case FlashMode::RH:
    case FlashMode::SA:
      pressure = P_;
      temperature = T_;
      break;
    default:
      throw ErrorSmartEnum(self, "Flash mode", FlashMode::entry(flashMode_).first.c_str());
    }
  });
}

// The mode governs the total phase only; separate phases are balanced in the total phase's own
// representation.
void Stream::calculateX(MassBalanceMode mode) {
  static constexpr const char* self = "Stream::calculateX";
  VUREX_TRACE(verbosity_, 3, self,
              "Entered for " << fullTag() << " of type " << type()
                             << " with MassBalanceMode = " << MassBalanceMode::entry(mode).first);
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 4, self, "Now calculating phase separation balances");
    updateFlash();
    VUREX_TRACE(verbosity_, 4, self, "Perform the mass balances for the phases");
    calculateXnoFlash(mode);
    VUREX_TRACE(verbosity_, 4, self, "Now computing P- and T-dependent properties for the phases");
    // Every phase is at the stream's T and P: each component's ideal-gas
    // values are worked out once for all of them.
    const Phase::RouteReuse reuse;
    // A lone phase is the total phase itself, which the call after this block covers, so the loop
    // would only compute it twice.
    if (vphases_ + lphases_ + sphases_ > 1) {
      for (Phase::Mass* phase : phases_) {
        VUREX_TRACE(verbosity_, 4, self,
                    "Now processing " << PhaseIndex::entry(phase->phaseIndex()).first);
        phase->calculateProperties(pressure, temperature, true);
      }
    }
    VUREX_TRACE(verbosity_, 4, self, "Now computing total properties for the total phase");
    // The flowsheet sets a torn stream's enthalpy; its properties keep it.
    Tphase->calculateProperties(pressure, temperature, cutsource_.value().empty());
  });
}

// The total phase is balanced first because each phase flow is the total flow times that phase's
// fraction. Fractions are taken as the flash left them, except at a flow of exactly zero.
void Stream::calculateXnoFlash(MassBalanceMode mode) {
  static constexpr const char* self = "Stream::calculateXnoFlash";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    Tphase->calculateX(mode);
    const Vurex::Value flow = Tphase->totalFlow();
    // Flows strictly between -flowTolerance and flowTolerance, including slightly negative
    // round-off, count as zero and give a warning; only a flow below that band is an error.
    if (flow.value() < -flowTolerance) {
      addError("negative material flow");
    } else if (flow.value() < flowTolerance) {
      addWarning("zero material flow");
    }
    if (phases_.size() == 1) return;
    const std::size_t n = phases_.size();
    Vurex::Value sum = adimensionalZero;
    for (std::size_t i = 0; i < n; ++i) {
      Phase::Mass* phase = phases_[i];
      VUREX_TRACE(verbosity_, 4, self,
                  "Now processing " << PhaseType::entry(phase->phaseType()).first);
      // At exactly zero flow the phases get equal shares, so two phases hold 0.5 each. A tiny
      // nonzero flow keeps the fractions it has.
      if (flow.value() == 0.0) phase->fraction = adimensionalOne / static_cast<double>(n);
      // The last phase's flow, too, comes from the fraction it has on entry.
      phase->totalFlow() = flow * phase->fraction;
      phase->calculateX(Tphase->representation());
      if (i + 1 < n) {
        if (phase->fraction.value() < -fractionTolerance)
          addError("negative phase fraction in Stream::calculateXnoFlash");
        if (phase->fraction.value() > 1.0 + fractionTolerance)
          addError("phase fraction larger than one in Stream::calculateXnoFlash");
        // Only the phases before the last are summed, as the last one closes the balance:
        // fractions 0.3 and 0.2 leave 0.5 for a third phase.
        sum += phase->fraction;
      } else {
        // The last fraction has no range check of its own. A sum of 1.2 would make it -0.2, and is
        // reported here instead.
        if (sum.value() > 1.0 + fractionTolerance) addError("sum of phase fractions exceeds one");
        phase->fraction = adimensionalOne - sum;
      }
    }
  });
}

// Only the total phase is cleared, in the mode that the flowoption text names.
void Stream::clearComposition() {
  VUREX_TRACE(verbosity_, 3, "Stream::clearComposition", "Entered for " << fullTag());
  Tphase->clearComposition(MassBalanceMode::fromString(flowoption.value()));
}

// Mixes rhs into the total phase at the lower of the two pressures: 3 bar joined by 2 bar gives 2
// bar. The temperature is not mixed here.
Stream& Stream::operator+=(const Stream& rhs) {
  static constexpr const char* self = "Stream::operator +=";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag() << " with rhs = " << rhs.tag());
  return withCallerTrail(self, [&]() -> Stream& {
    VUREX_TRACE(verbosity_, 4, self, "rhs.P = " << rhs.pressure << " lhs.P = " << pressure);
    if (pressure > rhs.pressure) {
      pressure = rhs.pressure;
      VUREX_TRACE(verbosity_, 4, self, "lhs.P set to rhs.P = " << pressure);
    }
    if (rhs.Tphase->mdot.value() > 0.0) *Tphase += *rhs.Tphase;
    return *this;
  });
}

// Separate phases are scaled along with the total so that their flows still add up to it; pressure
// and temperature stay as they are.
Stream& Stream::operator*=(const Vurex::Value& factor) {
  return withCallerTrail("Stream::operator *=", [&]() -> Stream& {
    *Tphase *= factor;
    // A single-phase stream's phase is its total phase: scaled once.
    if (phases_.size() > 1) {
      for (Phase::Mass* phase : phases_)
        *phase *= factor;
    }
    return *this;
  });
}

// Results go to the outlet's total phase and to the caller's P and T; the outlet's own pressure
// and temperature members are not set here. P is the lowest inlet pressure and T the mean weighted
// by mass flow, not an enthalpy balance: 1 kg/s at 300 K with 3 kg/s at 400 K gives 375 K.
void gather(int verbosity, EdgeBase* out, const std::vector<EdgeBase*>& inlets, Vurex::Value& P,
            Vurex::Value& T) {
  static constexpr const char* self = "gather";
  VUREX_TRACE(verbosity, 3, self, "Entered for " << out->tag());
  auto* outlet = my_cast<Stream*>(out, self);
  Phase::Mass& total = *outlet->totalPhase();
  T.clear();
  // Without this, a flow left from an earlier call would hide that no inlet was taken, and the
  // zero test at the end would miss it.
  total.totalFlow().clear();
  // Sum of T times mass flow over the inlets taken, K*kg/s.
  Vurex::Value weighted;
  bool first = true;
  // A flow within the stream's zero-flow bound beside a real one is none (a
  // solve leaves an empty permeate at round-off of either sign): its
  // pressure, a leftover of no meaning, must not set the outlet's. Where
  // no inlet carries more, only flows of exactly 0 are skipped.
  double none = 0.0;
  for (EdgeBase* edge : inlets)
    if (const auto* inlet = dynamic_cast<const Stream*>(edge);
        inlet != nullptr &&
        std::fabs(inlet->totalPhase()->totalFlow().value()) >= Stream::flowTolerance)
      none = Stream::flowTolerance;
  for (EdgeBase* edge : inlets) {
    auto* inlet = my_cast<Stream*>(edge, self);
    VUREX_TRACE(verbosity, 4, self, "Looking at " << inlet->tag());
    // Checked before the flow test, so even an inlet that is then skipped must share the outlet's
    // representation.
    requireInvariant(outlet->representation() == inlet->representation(), self,
                     "outletstream_->representation() == inletstream_->representation()");
    const Phase::Mass& inletTotal = *inlet->totalPhase();
    const double flow = inlet->totalPhase()->totalFlow().value();
    // Beside a real flow, one of half the tolerance is skipped; if it is the largest flow present,
    // the bound stays 0 and it is taken.
    if (flow == 0.0 || std::fabs(flow) < none) continue;
    VUREX_TRACE(verbosity, 4, self,
                "Gathering " << inlet->tag() << " with P = " << inlet->pressure
                             << " T = " << inlet->temperature << " ndot = " << inletTotal.mdot);
    if (first) {
      // The first inlet taken replaces the outlet's contents and the caller's P, so neither an old
      // composition nor an old pressure enters the sums or the minimum.
      total = inletTotal;
      P = inlet->pressure;
      weighted = inlet->temperature * inletTotal.mdot;
      first = false;
    } else {
      total += inletTotal;
      if (inlet->pressure < P) P = inlet->pressure;
      weighted += inlet->temperature * inletTotal.mdot;
    }
  }
  // With no inlet taken, or flows that cancel to exactly zero, there is no mean to form; the
  // reference state avoids a division by zero.
  if (total.totalFlow().value() == 0.0) {
    T = referenceTemperature;
    P = referencePressure;
  } else {
    T = weighted / total.mdot;
  }
}
