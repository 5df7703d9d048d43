// The reaction base: value items, the phase acted on, inlet flows and the
// choice of coefficient set, and the stoichiometry setter.

#include "vurex/units/Reaction.h"

#include "vurex/components/ListComponents.h"
#include "vurex/phases/Mass.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

using Vurex::Value;

namespace {

// Holds what a reaction does to one phase: it borrows that phase, copies its component flows as
// inlet flows, and turns a rate into component rates through stoichiometric coefficients. setOut
// must come before init, because init reads the phase through out_. init then points activeCoeff_
// at the molar or the mass based set, whichever suits the units of the flows, and componentRate
// multiplies that set by actconv. setCoefficient keeps both sets in step.
const UnitArray& massFlowUnits() {
  static const UnitArray units = Value(1.0, "kg/s").units();
  return units;
}

const UnitArray& molarFlowUnits() {
  static const UnitArray units = Value(1.0, "kmol/s").units();
  return units;
}
} // namespace

Reaction::Reaction(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(std::move(defaults), id, store, parent, root), activeCoeff_(&coeff) {
  constexpr const char* self = "Reaction::Reaction";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  if (NCOMPONENTS == 0) throw ErrorRunTime(self, "no components defined");
  addComponentVector(coeff, "coeff", "Molar stoichiometric coefficient", Value(0.0));
  addComponentVector(coeffm, "coeffm", "Mass based stoichiometric coefficient", Value(0.0));
  readOptions(store);
  ni_.resize(static_cast<std::size_t>(NCOMPONENTS));
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

Reaction::~Reaction() = default;

int Reaction::category() const {
  return 5;
}

void Reaction::setOut(Phase::Mass& phase) {
  out_ = &phase;
  // The first component's flow gives the units for both rates, so the phase must have its basis by
  // now.
  const UnitArray& units = phase.flow(0).units();
  conv.setUnits(units);
  actconv.setUnits(units);
}

void Reaction::init() {
  constexpr const char* self = "Reaction::init";
  for (int i = 0; i < NCOMPONENTS; ++i) {
    const Value& flow = out_->flow(i);
    Value& n = ni_[static_cast<std::size_t>(i)];
    // The phase may have changed its basis since the last init.
    n.setUnits(flow.units());
    n = flow;
  }
  // Only the first flow is tested; the choice then holds for every component until the next init.
  const UnitArray& units = ni_.front().units();
  if (units == massFlowUnits()) {
    activeCoeff_ = &coeffm;
  } else if (units == molarFlowUnits()) {
    activeCoeff_ = &coeff;
  } else {
    throw ErrorRunTime(self, "incorrect units for ni");
  }
}

Value Reaction::componentRate(int i) const {
  return (*activeCoeff_)[static_cast<std::size_t>(i)] * actconv;
}

Value& Reaction::outFlow(int i) {
  return out_->flow(i);
}

void Reaction::setCoefficient(const std::string& name, double value) {
  const int i = components.lookup(name);
  const auto at = static_cast<std::size_t>(i);
  coeff[at] = Value(value);
  // The mass based entry is the molar one times the number of the molar mass: -1 for a component
  // of 16 kg/kmol gives -16.
  coeffm[at] = Value(value * components[i]->mw().value());
}
