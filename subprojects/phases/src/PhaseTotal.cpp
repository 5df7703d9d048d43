/*
 * Presents a whole stream as one phase, whose enthalpy, heat capacity, entropy and density are
 * combined from the phases of the stream. Each of these calculations fetches the linked stream,
 * checks that its phases have properties and adds their shares, weighted by phase fraction. H, Cp
 * and S are read from the phases as they stand, so they must be current before the call, whereas
 * the density is calculated anew in each phase that holds something. The totals live in members
 * returned by reference, so the next call of the same method overwrites an earlier result.
 */
#include "vurex/phases/PhaseTotal.h"

#include "vurex/components/ListComponents.h"
#include "vurex/persistency/Cast.h"
#include "vurex/utility/Error.h"

using Vurex::Value;

namespace {

const std::string& phaseTypeName(int phaseType) {
  return Vurex::Utility::PhaseType::entry(phaseType).first;
}

// The phase with properties, or the checked cast's error naming `function`.
Phase::MassMolarProperties* propertiesOf(Phase::Mass* phase, const char* function) {
  if (Phase::MassMolarProperties* properties = phase->asProperties()) return properties;
  // This call must not return, as the function has no pointer to give back after it.
  throwCastError(function, *phase, typeid(Phase::MassMolarProperties*));
}

} // namespace

PhaseTotal::PhaseTotal(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Phase::MassMolarProperties(std::move(defaults), id, store, parent, root),
      hTotal_(0.0, "J/kmol"), cpTotal_(0.0, "J/(kmol*K)"), sTotal_(0.0, "J/(kmol*K)"),
      vTotal_(0.0, "m3/kmol"), rhoTotal_(0.0, "kmol/m3") {
  VUREX_TRACE(verbosity_, 3, "PhaseTotal::PhaseTotal", "Entered for " << id);
}

PhaseTotal::~PhaseTotal() = default;

std::unique_ptr<Node> PhaseTotal::clone() const {
  return cloneAs<PhaseTotal>(currentDefaults());
}

void PhaseTotal::initializeNonPersistents() {
  requireComponents("PhaseTotal::initializeNonPersistents");
}

Phase::Mass& PhaseTotal::operator=(Phase::Mass&& other) {
  Object::operator=(other);
  return *this;
}

Phase::Mass& PhaseTotal::operator=(const Phase::Mass& other) {
  Object::operator=(other);
  return *this;
}

// Asks the first other phase of the stream that has molar data, so the order of the phases decides
// which one answers. Passing over this phase keeps it from asking itself. Without a stream, or
// with no such phase, the base class answers.
Value PhaseTotal::componentMolarMass(int i) const {
  if (stream() != nullptr)
    for (const Phase::Mass* phase : stream()->phases())
      if (phase != this)
        if (const Phase::MassMolar* molar = phase->asMolar()) return molar->componentMolarMass(i);
  return MassMolarProperties::componentMolarMass(i);
}

// Turns a missing stream into an error that carries the name of the calling calculation. The sums
// need a stream, unlike componentMolarMass, which does without one.
StreamInterface& PhaseTotal::linkedStream(const char* function) const {
  if (stream() == nullptr) throw ErrorRunTime(function, "No stream linked");
  return *stream();
}

// ---- fraction-weighted sums --------------------------------------------------------

const Value& PhaseTotal::calculate_H(const Value&, const Value& T) {
  static const char* const function = "PhaseTotal::calculate_H";
  VUREX_TRACE(verbosity_, 3, function, "Entered for " << tag() << " with T = " << T);
  StreamInterface& stream = linkedStream(function);
  // The total is a member that keeps its last result, so without this each call would add to the
  // previous sum.
  hTotal_.clear();
  for (Phase::Mass* phase : stream.phases()) {
    // Cast before the fraction is looked at: a phase of the wrong class is an
    // error even when it holds nothing.
    auto* properties = propertiesOf(phase, function);
    VUREX_TRACE(verbosity_, 4, function,
                "h[" << phaseTypeName(phase->phaseType()) << "] = " << properties->H);
    const Value fraction = stream.phaseFraction(phase);
    if (fraction.value() > 0.0) {
      VUREX_TRACE(verbosity_, 4, function,
                  phaseTypeName(phase->phaseType())
                      << " fraction = " << fraction << " H = " << properties->H);
      // With fractions 0.25 and 0.75 and enthalpies 40 and 8, the total is 10 + 6 = 16.
      hTotal_ += fraction * properties->H;
    }
  }
  VUREX_TRACE(verbosity_, 4, function, "H = " << hTotal_);
  return hTotal_;
}

const Value& PhaseTotal::calculate_Cp(const Value&, const Value&) {
  static const char* const function = "PhaseTotal::calculate_Cp";
  VUREX_TRACE(verbosity_, 3, function, "Entered");
  StreamInterface& stream = linkedStream(function);
  cpTotal_.clear();
  for (Phase::Mass* phase : stream.phases()) {
    auto* properties = propertiesOf(phase, function);
    const Value fraction = stream.phaseFraction(phase);
    // Weights the heat capacities at the present fractions; heat taken up by material changing
    // phase is not part of the sum.
    if (fraction.value() > 0.0) cpTotal_ += fraction * properties->Cp;
  }
  return cpTotal_;
}

const Value& PhaseTotal::calculate_S(const Value&, const Value&) {
  static const char* const function = "PhaseTotal::calculate_S";
  VUREX_TRACE(verbosity_, 3, function, "Entered");
  StreamInterface& stream = linkedStream(function);
  sTotal_.clear();
  for (Phase::Mass* phase : stream.phases()) {
    auto* properties = propertiesOf(phase, function);
    const Value fraction = stream.phaseFraction(phase);
    if (fraction.value() > 0.0) {
      VUREX_TRACE(verbosity_, 4, function,
                  "Now adding entropy for phase " << properties->fullTag());
      sTotal_ += fraction * properties->S;
    }
  }
  VUREX_TRACE(verbosity_, 3, function, "Done with S_ = " << sTotal_);
  return sTotal_;
}

const Value& PhaseTotal::calculate_rho(const Value& P, const Value& T) {
  static const char* const function = "PhaseTotal::calculate_rho";
  VUREX_TRACE(verbosity_, 3, function, "Entered");
  StreamInterface& stream = linkedStream(function);
  vTotal_.clear();
  for (Phase::Mass* phase : stream.phases()) {
    auto* properties = propertiesOf(phase, function);
    const Value fraction = stream.phaseFraction(phase);
    // Volumes add up, densities do not: halves at 0.05 and 10 kmol/m3 give 10 + 0.05 = 10.05
    // m3/kmol, hence about 0.0995 kmol/m3 and not the mean of 5.025. An empty phase is never asked
    // for its density.
    if (fraction.value() > 0.0) vTotal_ += fraction / properties->calculate_rho(P, T);
  }
  // No phase holds anything: no volume and, here, no density.
  if (vTotal_.value() == 0.0) {
    rhoTotal_.clear();
  } else {
    rhoTotal_ = 1.0 / vTotal_;
  }
  return rhoTotal_;
}

// ---- placeholders ------------------------------------------------------------------

const Value& PhaseTotal::calculate_P(const Value&, const Value&) {
  // Static because the method returns a reference, which would dangle with a local value.
  static const Value pressure(1e10, "Pa");
  return pressure;
}

Value PhaseTotal::mu(const Value&, const Value&) {
  return Value(1e10, "Pa*s");
}

Value PhaseTotal::kappa(const Value&, const Value&) {
  return Value(1e10, "W/(m*K)");
}

Value PhaseTotal::sigma(const Value&, const Value&) {
  return Value(0.0, "N/m");
}

const Value& PhaseTotal::fugacity(int) {
  // The component index is not looked at, so each component gets the same shared constant.
  return adimensionalOne;
}
