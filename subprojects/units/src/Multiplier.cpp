// The multiplier: unscaled copies of the inlet and the imbalance they cause.

#include "vurex/units/Multiplier.h"

#include "PreparedCopy.h"

#include "vurex/persistency/Cast.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/EntropyGeneration.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

using Vurex::Value;
using Vurex::Units::prepareCopy;
using Vurex::Utility::withCallerTrail;

Multiplier::Multiplier(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      Connectivity(defaults, id, store, parent, root) {
  maxNIn = 1;
  maxNOut = -1;
  inletRequired(0);
}

Multiplier::~Multiplier() = default;

void Multiplier::calculate(int level) {
  run(1, static_cast<unsigned>(level));
}

// Gives every connected outlet the whole of inlet 0, with nothing divided among them. If the ports
// aren't ready it returns before the copies and before the calculation is counted.
void Multiplier::evaluate(int, unsigned) {
  constexpr const char* self = "Multiplier::go";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    if (!portsReady_(true, true)) return;
    const auto* source = my_cast<Stream*>(inlet(0), self);
    for (EdgeBase* edge : connectedOutlets())
      prepareCopy(*my_cast<Stream*>(edge, self), *source, nullptr);
    incrementCalculations();
  });
}

// The imbalance follows from the inlet alone, since each outlet carries its full flow: 2 in and
// three outlets make (1 - 3) * 2 = -4, the same as 2 - 6. With one outlet it is zero. Without an
// inlet the base class answers.
Value Multiplier::massBalance() {
  constexpr const char* self = "Multiplier::massBalance";
  VUREX_TRACE(verbosity_, 1, self, "Entered for " << fullTag());
  return withCallerTrail(self, [&] {
    if (!inletConnected(0)) return VertexBase::massBalance();
    const auto* source = my_cast<Stream*>(inlet(0), self);
    return static_cast<double>(1 - nOut.value()) * source->Q("Tphase.mdot");
  });
}

// Uses the same factor as massBalance, applied to the enthalpy flow; the copies share the inlet's
// specific enthalpy, so no outlet has to be read.
Value Multiplier::energyBalance() {
  constexpr const char* self = "Multiplier::energyBalance";
  VUREX_TRACE(verbosity_, 1, self, "Entered for " << fullTag());
  return withCallerTrail(self, [&] {
    if (!inletConnected(0)) return VertexBase::energyBalance();
    const auto* source = my_cast<Stream*>(inlet(0), self);
    return static_cast<double>(1 - nOut.value()) * source->Q("Tphase.mdot") * source->Q("Tphase.h");
  });
}

// Enters the inlet once per outlet, so that each copy is weighed against its own source. Entered
// only once, the inlet would leave the entropy of every further copy looking as if it had been
// generated.
void Multiplier::checkSecondLaw() {
  if (!inletConnected(0)) return;
  constexpr const char* self = "Multiplier::go";
  const auto& source = *my_cast<Stream*>(inlet(0), self);
  Vurex::Units::EntropyAccount account;
  for (EdgeBase* edge : connectedOutlets()) {
    account.inlet(source);
    account.outlet(*my_cast<Stream*>(edge, self));
  }
  account.report(*this, verbosity_, self, "");
}
