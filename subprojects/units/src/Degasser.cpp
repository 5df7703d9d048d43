// The degasser: the vapour phase to out1, the other phases to out2.

#include "vurex/units/Degasser.h"

#include "PreparedCopy.h"

#include "vurex/persistency/Cast.h"
#include "vurex/phases/Mass.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/EntropyGeneration.h"
#include "vurex/units/Invariant.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/SmartEnum.h"

using Vurex::Value;
using Vurex::Units::prepareFlash;
using Vurex::Units::requireInvariant;
using Vurex::Utility::MassBalanceMode;
using Vurex::Utility::PhaseIndex;
using Vurex::Utility::PhaseType;
using Vurex::Utility::withCallerTrail;

namespace {

void empty(Phase::Mass& phase) {
  // The composition is cleared before calculateX so that the latter works on the emptied phase.
  // The phase's fraction is not set here; callers that need it at zero do so themselves.
  phase.clearComposition(MassBalanceMode::N);
  phase.calculateX(MassBalanceMode::N);
}

Phase::Mass& phaseAt(Stream& stream, int k) {
  // k must be a found index: the -1 of a failed search would be cast to a huge position.
  // requirePhases_ has to run before this is used.
  return *stream.phases()[static_cast<std::size_t>(k)];
}

} // namespace

Degasser::Degasser(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      Connectivity(defaults, id, store, parent, root) {
  // The limit is set before inletRequired, which holds its index against it. Position 0 is then
  // the one inlet, and check throws when it is not connected.
  maxNIn = 1;
  maxNOut = 2;
  inletRequired(0);
  registerSynonym("vapor", "out1");
  registerSynonym("condensate", "out2");
}

Degasser::~Degasser() = default;

void Degasser::calculate(int level) {
  run(1, static_cast<unsigned>(level));
}

VertexBase::Location Degasser::locationFromPort(const std::string& port) const {
  if (port == "out1") return north;
  if (port == "out2") return south;
  return west;
}

bool Degasser::streams_(const char* caller, Stream*& in, Stream*& vapor, Stream*& condensate) {
  if (!inletConnected(0)) {
    addError("no inlet connected, nothing to do");
    return false;
  }
  // Both outlets are needed, as each receives part of the inlet, and one message covers either
  // being absent. The caller's pointers are set only once all three streams are known to be
  // connected.
  if (!outletConnected(0) || !outletConnected(1)) {
    addError("no outlet connected, nothing to do");
    return false;
  }
  in = my_cast<Stream*>(inlet(0), caller);
  vapor = my_cast<Stream*>(outlet(0), caller);
  condensate = my_cast<Stream*>(outlet(1), caller);
  return true;
}

void Degasser::requirePhases_(const char* caller, Stream& in, Stream& vapor, Stream& condensate) {
  requireInvariant(in.findPhaseIndex(PhaseIndex::vapor) != -1, caller,
                   "inStream->findPhaseIndex(Vurex::Utility::PhaseIndex::vapor) != -1", "Degasser");
  requireInvariant(vapor.findPhaseIndex(PhaseIndex::vapor) != -1, caller,
                   "vaporStream->findPhaseIndex(Vurex::Utility::PhaseIndex::vapor) != -1",
                   "Degasser");
  // Every other phase of the inlet needs a counterpart in the condensate, because
  // distributePhases_ and revert look it up there and use the index without a further test.
  for (const Phase::Mass* p : in.phases()) {
    if (p->phaseIndex() == PhaseIndex::vapor) continue;
    requireInvariant(condensate.findPhaseIndex(p->phaseIndex()) != -1, caller, "pid != -1",
                     "Degasser");
  }
}

// The inlet's phase that holds its vapour ("Vphase", else "Xphase"), which
// must be a vapour phase; ErrorBrowsing where there is none.
const Phase::Mass* Degasser::vapourHolder_(const char* caller, Stream& in) {
  // "Vphase" takes precedence when both children exist. The name alone does not decide: the phase
  // found is still tested for being a vapour below.
  const char* holderTag =
      in.hasChild("Vphase") ? "Vphase" : (in.hasChild("Xphase") ? "Xphase" : nullptr);
  if (holderTag == nullptr) {
    throw ErrorBrowsing(caller, fullTag().c_str(), type().c_str(),
                        "Vphase or Xphase required in inlet stream");
  }
  auto* holder = my_cast<Phase::Mass*>(&in.child(holderTag), caller);
  if (holder->phaseType() != PhaseType::vapor) {
    throw ErrorBrowsing(caller, fullTag().c_str(), type().c_str(),
                        "vapor phase required in inlet stream");
  }
  return holder;
}

// The inlet's vapour to the vapour outlet, its other phases to the
// condensate, their fractions rescaled by the vapour fraction vf.
void Degasser::distributePhases_(Stream& in, Stream& vapor, Stream& condensate, const Value& vf) {
  constexpr const char* self = "Degasser::go";
  for (const Phase::Mass* p : in.phases()) {
    if (p->phaseIndex() == PhaseIndex::vapor) {
      VUREX_TRACE(verbosity_, 4, self, "Looking for vapor phase in vaporPhase");
      Phase::Mass& target = phaseAt(vapor, vapor.findPhaseIndex(p->phaseIndex()));
      // The copy may bring along the phase's share of the inlet, so the fraction is set after it:
      // the vapour is the whole of this outlet.
      target = *p;
      target.fraction = Value(1.0);
      if (vapor.nphases() > 1) *vapor.totalPhase() = *p;
      VUREX_TRACE(verbosity_, 4, self, "Looking for vapor phase in condensateStream");
      // A vapour phase in the condensate is optional. Where there is one, it is emptied so that
      // contents from an earlier calculation do not remain.
      if (Phase::Mass* gas = condensate.findPhase(PhaseIndex::vapor)) {
        empty(*gas);
        gas->fraction = Value(0.0);
      }
    } else {
      VUREX_TRACE(verbosity_, 4, self,
                  "Looking for phase " << PhaseIndex::entry(p->phaseIndex()).first
                                       << " in condensateStream");
      Phase::Mass& target = phaseAt(condensate, condensate.findPhaseIndex(p->phaseIndex()));
      target = *p;
      // This adds up over the loop and relies on evaluate having emptied the total beforehand.
      if (condensate.nphases() > 1) *condensate.totalPhase() += *p;
      // Dividing by the non-vapour share makes the remaining fractions add up to 1 again: with vf
      // 0.2, phases of 0.5 and 0.3 become 0.625 and 0.375. At vf 1 the divisor would be zero, so
      // the fraction is set to zero.
      target.fraction = vf.value() == 1.0 ? Value(0.0) : p->fraction / (1.0 - vf);
    }
  }
}

void Degasser::evaluate(int, unsigned) {
  constexpr const char* self = "Degasser::go";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    resetErrors();
    Stream* in = nullptr;
    Stream* vapor = nullptr;
    Stream* condensate = nullptr;
    // Leaving here keeps the recorded error, changes no stream and does not count as a
    // calculation.
    if (!streams_(self, in, vapor, condensate)) return;
    requirePhases_(self, *in, *vapor, *condensate);
    for (Stream* out : {vapor, condensate}) {
      // Both outlets take the inlet's temperature and pressure before the phases are distributed
      // and the flashes prepared.
      out->temperature = in->Q("T");
      out->pressure = in->Q("P");
    }
    const Phase::Mass* holder = vapourHolder_(self, *in);
    if (vapor->nphases() > 1) {
      // An emptied phase holds no share of the outlet either: its flash
      // takes the vapour fraction from the phases' fractions.
      for (Phase::Mass* p : vapor->phases()) {
        if (p->phaseType() == PhaseType::vapor) continue;
        empty(*p);
        p->fraction = Value(0.0);
      }
    }
    if (condensate->nphases() > 1) empty(*condensate->totalPhase());
    const Value vf = holder->fraction;
    distributePhases_(*in, *vapor, *condensate, vf);
    prepareFlash(*vapor, *in);
    // The flash's set-point is the phases' mixed enthalpy; the totals are
    // weighted by the flash's phase fractions, which are the route's only
    // once it is prepared.
    prepareFlash(*condensate, *in);
    if (condensate->nphases() > 1)
      condensate->totalPhase()->calculateProperties(condensate->pressure, condensate->temperature,
                                                    true);
    incrementCalculations();
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
}

void Degasser::checkSecondLaw() {
  // The account must gather this unit's streams before it can report on them. checkAnswer in the
  // base class reaches this only when no error is recorded.
  Vurex::Units::EntropyAccount account;
  account.streamsOf(*this);
  account.report(*this, verbosity_, "Degasser::go", "");
}

// Works against the flow of evaluate: the inlet's phases, fractions and total are composed from
// the two outlets.
void Degasser::revert() {
  constexpr const char* self = "Degasser::revert";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    // Without all three streams there is nothing to compose (go has said so).
    if (!inletConnected(0) || !outletConnected(0) || !outletConnected(1)) return;
    auto* in = my_cast<Stream*>(inlet(0), self);
    auto* vapor = my_cast<Stream*>(outlet(0), self);
    auto* condensate = my_cast<Stream*>(outlet(1), self);
    requirePhases_(self, *in, *vapor, *condensate);
    // The vapour outlet alone supplies temperature and pressure; the condensate's values are not
    // compared with them.
    in->Q("T") = vapor->temperature;
    in->Q("P") = vapor->pressure;
    const Value total = vapor->totalPhase()->totalFlow() + condensate->totalPhase()->totalFlow();
    // No outlet flow at all: no shares to give.
    const auto share = [&](const Value& flow) {
      // With a vapour flow of 2 and a condensate flow of 6 the vapour's share is 0.25. The zero
      // test avoids dividing by an empty total.
      return total.value() == 0.0 ? Value(0.0) : flow / total;
    };
    for (Phase::Mass* p : in->phases()) {
      if (p->phaseIndex() == PhaseIndex::vapor) {
        *p = *vapor->totalPhase();
        // Set after the copy, which would otherwise leave the fraction the phase had within its
        // outlet instead of its share of the combined flow.
        p->fraction = share(vapor->totalPhase()->totalFlow());
      } else {
        Phase::Mass& source = phaseAt(*condensate, condensate->findPhaseIndex(p->phaseIndex()));
        *p = source;
        // The share is taken of both outlets together, not of the condensate: a phase flow of 3 in
        // a combined flow of 8 gives 0.375.
        p->fraction = share(source.totalFlow());
      }
    }
    *in->totalPhase() = *condensate->totalPhase();
    *in->totalPhase() += *vapor->totalPhase();
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}
