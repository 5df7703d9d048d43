// The phase splitter: one outlet per phase of the inlet.

#include "vurex/units/Splitter.h"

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

// Sends each phase of the single inlet to an outlet of its own, matched by position. evaluate
// checks that phases, nOut and outlets agree in number, then sendPhase copies one phase into each
// outlet at the inlet's temperature and pressure, or sendNothing empties every outlet if there is
// no flow. Both finish with prepareFlash, once the outlet's state is in place. revert goes the
// other way and rebuilds the inlet's phases and their fractions from the outlets, without touching
// the inlet's total phase, temperature or pressure.
const std::string& indexName(PhaseIndex index) {
  return PhaseIndex::entry(index).first;
}

const std::string& phaseTypeName(PhaseType type) {
  return PhaseType::entry(type).first;
}

// The sign test must come first: cast to std::size_t, -1 would become the largest value and could
// match a size.
bool equal_unsigned_signed(std::size_t a, int b) {
  return b >= 0 && a == static_cast<std::size_t>(b);
}

// Shared by the helpers and evaluate, so their errors and traces all carry this name; revert hides
// it with its own.
constexpr const char* self = "Splitter::go";

// The first phase of `out` with the index of `source` takes it (fraction
// 1); every other phase is emptied.
void placeAmongPhases(Stream& out, const Phase::Mass& source, int verbosity) {
  bool found = false;
  int k = 0;
  for (Phase::Mass* q : out.phases()) {
    VUREX_TRACE(verbosity, 4, self,
                "Trying to match phase [" << k++ << "] " << q->fullTag() << " of type " << q->type()
                                          << " with " << indexName(source.phaseIndex()));
    // Once a phase has matched, a later one with the same index is emptied too, so the flow is not
    // entered twice.
    if (found || q->phaseIndex() != source.phaseIndex()) {
      q->fraction = Value(0.0);
      VUREX_TRACE(verbosity, 4, self, "not found it");
      // The composition is cleared before calculateX, so the shares are worked out from the
      // emptied amounts.
      q->clearComposition(MassBalanceMode::N);
      q->calculateX(MassBalanceMode::N);
    } else {
      VUREX_TRACE(verbosity, 4, self, "found it");
      *q = source;
      // Set after the copy, since the source's fraction refers to the inlet: a phase that was 0.3
      // of the inlet is the whole of this outlet.
      q->fraction = Value(1.0);
      found = true;
    }
  }
  // Without a matching phase the flow would have no place in the outlet's phases, so this is an
  // error and not a warning.
  if (!found) {
    throw ErrorRunTime(self, ("phase id " + indexName(source.phaseIndex()) + " missing").c_str());
  }
}

// The outlet `out` holds the inlet phase `source` at the inlet's state,
// prepared for a PH flash.
void sendPhase(const Stream& in, Stream& out, const Phase::Mass& source, int verbosity) {
  out.temperature = in.temperature;
  out.pressure = in.pressure;
  *out.totalPhase() = source;
  out.totalPhase()->fraction = Value(1.0);
  // An outlet with one phase must already have the source's phase type; it is compared and not
  // changed. With several phases the source is placed by phase index instead.
  if (out.nphases() <= 1) {
    if (out.phaseType(0) != source.phaseType()) {
      throw ErrorRunTime(self, ("incompatible phase type " + phaseTypeName(source.phaseType()) +
                                " for stream " + out.fullTag())
                                   .c_str());
    }
  } else {
    placeAmongPhases(out, source, verbosity);
  }
  // Last, because the flash is prepared from the temperature, pressure and phases set above.
  prepareFlash(out, in);
}

// The outlet `out` without flow at the inlet's state, prepared for a PH
// flash.
void sendNothing(const Stream& in, Stream& out) {
  out.temperature = in.temperature;
  out.pressure = in.pressure;
  Phase::Mass& total = *out.totalPhase();
  total.fraction = Value(1.0);
  // The flow is cleared first, then the shares are recalculated in whichever representation the
  // phase uses.
  total.totalFlow().clear();
  total.calculateX(total.representation());
  prepareFlash(out, in);
}

} // namespace

Splitter::Splitter(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      Connectivity(defaults, id, store, parent, root) {
  // One inlet, as evaluate and revert read inlet(0) alone; evaluate checks the number of outlets
  // against nOut.
  maxNIn = 1;
  maxNOut = -1;
  inletRequired(0);
}

Splitter::~Splitter() = default;

void Splitter::calculate(int level) {
  run(1, static_cast<unsigned>(level));
}

void Splitter::evaluate(int, unsigned) {
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    resetErrors();
    // If the ports are not ready, the outlets keep their values and the calculation is not
    // counted.
    if (!portsReady_(true, false)) return;
    auto* in = my_cast<Stream*>(inlet(0), self);
    // These two checks let the loop below pair outlet i with inlet phase i without a bounds test.
    requireInvariant(in->nphases() == nOut.value(), self, "instream_->nphases() == nOut.value()",
                     "Splitter");
    requireInvariant(equal_unsigned_signed(outlets().size(), nOut.value()), self,
                     "equal_unsigned_signed(outlets_.size(), nOut.value())", "Splitter");
    const std::vector<Phase::Mass*>& inPhases = in->phases();
    // Zero, negative or NaN flow takes the other branch, which warns and still gives every outlet
    // a state.
    if (in->totalPhase()->totalFlow().value() > 0.0) {
      for (std::size_t i = 0; i < outlets().size(); ++i) {
        auto* o = my_cast<Stream*>(outlets()[i], self);
        const Phase::Mass& source = *inPhases[i];
        VUREX_TRACE(verbosity_, 4, self,
                    "Trying to match stream outlet[" << i << "] " << o->fullTag() << " of type "
                                                     << o->type() << " with "
                                                     << indexName(source.phaseIndex()));
        sendPhase(*in, *o, source, verbosity_);
        VUREX_TRACE(verbosity_, 4, self,
                    "set " << i << "-th phase type to " << phaseTypeName(source.phaseType()));
      }
    } else {
      addWarning("Empty inlet stream, bypassing block");
      for (std::size_t i = 0; i < outlets().size(); ++i) {
        auto* o = my_cast<Stream*>(outlets()[i], self);
        VUREX_TRACE(verbosity_, 4, self,
                    "Zeroing stream outlet[" << i << "] " << o->fullTag() << " of type "
                                             << o->type());
        sendNothing(*in, *o);
      }
    }
    incrementCalculations();
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
}

void Splitter::checkSecondLaw() {
  Vurex::Units::EntropyAccount account;
  account.streamsOf(*this);
  // Reported under the name evaluate uses, not that of this method.
  account.report(*this, verbosity_, "Splitter::go", "");
}

void Splitter::revert() {
  constexpr const char* self = "Splitter::revert";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    auto* in = my_cast<Stream*>(inlet(0), self);
    const std::vector<EdgeBase*> targets = connectedOutlets();
    // Copied from a flow and then cleared, so the sum starts at zero without naming a unit here.
    Value total = in->totalPhase()->totalFlow();
    total.clear();
    for (EdgeBase* edge : targets)
      total += my_cast<Stream*>(edge, self)->totalPhase()->totalFlow();
    const std::vector<Phase::Mass*>& inPhases = in->phases();
    // Stops at the shorter list, so a surplus outlet or inlet phase is left alone.
    for (std::size_t h = 0; h < targets.size() && h < inPhases.size(); ++h) {
      auto* o = my_cast<Stream*>(targets[h], self);
      Phase::Mass& phase = *my_cast<Phase::Mass*>(inPhases[h], self);
      VUREX_TRACE(verbosity_, 4, self,
                  "Composing stream outlet[" << h << "] " << o->fullTag() << " of type "
                                             << o->type() << " back to "
                                             << indexName(phase.phaseIndex()));
      Phase::Mass& source = *o->totalPhase();
      // The copy comes first and the fraction after it, because an outlet's fraction describes the
      // outlet and not the inlet. Outlet flows of 3 and 1 give the inlet phases 0.75 and 0.25.
      phase = source;
      // No outlet flow at all: no shares to give.
      phase.fraction = total.value() == 0.0 ? Value(0.0) : source.totalFlow() / total;
    }
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
}
