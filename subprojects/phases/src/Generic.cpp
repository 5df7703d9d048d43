/*
 * Joins a phase's composition x to the thermodynamic model it owns and passes property requests on
 * to that model. The property calculations call requireComponents first, then build a Vector from
 * x as it stands, so the next call sees a changed composition. Fugacities take two steps:
 * preparefugacity hands over P, T and x, and fugacity then asks by component index alone. The
 * Interface members defined here are fallbacks that decline plain-number evaluation, report no
 * validity ranges and sum formation properties from component data.
 */
#include "vurex/phases/Generic.h"

#include "vurex/components/ListComponents.h"
#include "vurex/phases/Ideal.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

#include <cstddef>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace Phase {

Generic::Generic(Defaults defaults, int id, Persistency* store, Node* parent, Node* root,
                 std::unique_ptr<Interface> model)
    : MassMolarProperties(std::move(defaults), id, store, parent, root), model_(std::move(model)) {}

Generic::~Generic() = default;

void Generic::setPhaseType(PhaseType type) {
  MassMolarProperties::setPhaseType(type);
  // Every model of the system derives from the ideal model, which keeps the
  // phase type; a model that does not has none to keep.
  if (auto* ideal = dynamic_cast<Ideal*>(model_.get())) ideal->setPhaseType(type);
}

Value Generic::componentMolarMass(int i) const {
  // The model is taken over only after the base classes are built.
  return model_ ? model_->componentMolarMass(i) : MassMolarProperties::componentMolarMass(i);
}

// Nothing is normalized here: amounts 0.5 and 1.5 give 2, and an empty x gives the starting zero.
Value Generic::sumx_() const {
  Value sum = adimensionalZero;
  for (const Quantity& q : x)
    sum += q;
  return sum;
}

// ---- forwarding ------------------------------------------------------------------------------

const Value& Generic::calculate_P(const Value& rho, const Value& T) {
  requireComponents("Phase::Generic::calculate_P");
  const Value sumx = sumx_();
  return model_->calculate_P_(rho, T, Vector(x), sumx);
}

const Value& Generic::calculate_rho(const Value& P, const Value& T) {
  constexpr const char* self = "Phase::Generic::calculate_rho";
  requireComponents(self);
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  // The lambda's explicit reference return type matters: without it the lambda would return a
  // copy, and this method would return a reference to a temporary.
  return withCallerTrail(self,
                         [&]() -> const Value& { return model_->calculate_rho_(P, T, Vector(x)); });
}

const Value& Generic::calculate_H(const Value& P, const Value& T) {
  constexpr const char* self = "Phase::Generic::calculate_H";
  requireComponents(self);
  VUREX_TRACE(verbosity_, 3, self, "Entered with Pres = " << P << " Temp = " << T);
  return withCallerTrail(self,
                         [&]() -> const Value& { return model_->calculate_H_(P, T, Vector(x)); });
}

const Value& Generic::calculate_Cp(const Value& P, const Value& T) {
  requireComponents("Phase::Generic::calculate_Cp");
  return model_->calculate_Cp_(P, T, Vector(x));
}

const Value& Generic::calculate_S(const Value& P, const Value& T) {
  requireComponents("Phase::Generic::calculate_S");
  return model_->calculate_S_(P, T, Vector(x));
}

Value Generic::mu(const Value& P, const Value& T) {
  requireComponents("Phase::Generic::mu");
  // The model takes T before P for the transport properties, the reverse of this method's own
  // order; kappa and sigma swap them too.
  return model_->mu_(T, P, Vector(x));
}

Value Generic::kappa(const Value& P, const Value& T) {
  requireComponents("Phase::Generic::kappa");
  return model_->kappa_(T, P, Vector(x));
}

Value Generic::sigma(const Value& P, const Value& T) {
  requireComponents("Phase::Generic::sigma");
  return model_->sigma_(T, P, Vector(x));
}

const Value& Generic::fugacity(int i) {
  requireComponents("Phase::Generic::fugacity");
  return model_->fugacity_(i);
}

void Generic::prepare(const Value& T) {
  requireComponents("Phase::Generic::prepare");
  model_->prepare(T, Vector(x));
}

bool Generic::Interface::preparePlain(const Value&, const std::vector<double>&) {
  return false;
}

// False tells the caller that the output array was not written.
bool Generic::Interface::plainFugacities(double, double, double, double*) {
  return false;
}

Value Generic::Interface::componentMolarMass(int i) const {
  return components[i]->mw();
}

// The sum is weighted by x and not divided by its total, so doubling every amount doubles the
// result.
Value Generic::Interface::formationEnthalpy(const Vector& x) {
  static const Value none(0.0, "J/kmol");
  Value sum = none;
  // Absent components too: a derivative along a zero amount is not zero.
  for (std::size_t i = 0; i < x.size(); ++i)
    sum += x[i] * components[static_cast<int>(i)]->dh0();
  return sum;
}

Value Generic::Interface::formationEntropy(const Vector& x) {
  static const Value none(0.0, "J/kmol");
  Value sum = none;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const ComponentGeneric& c = *components[static_cast<int>(i)];
    // From G = H - T S, the difference of the formation values is T S at the reference
    // temperature, so the sum stays in J/kmol until the final division. A difference of -30e6
    // J/kmol at 300 K would give -1e5 J/(kmol K).
    sum += x[i] * (c.dh0() - c.dg0());
  }
  return sum / referenceTemperature;
}

std::vector<ValidityRange> Generic::validityRanges() {
  return model_->validityRanges(Vector(x));
}

std::vector<ValidityRange> Generic::Interface::validityRanges(const Vector&) const {
  return {};
}

void Generic::preparefugacity(const Value& P, const Value& T) {
  requireComponents("Phase::Generic::preparefugacity");
  const Value sumx = sumx_();
  model_->preparefugacity(P, T, Vector(x), sumx);
}

} // namespace Phase
