#include "vurex/phases/Iapws.h"

#include "Iapws95Relations.h"
#include "Iapws95Tables.h"
#include "PhaseGenericImpl.h"
#include "PhysicalUnits.h"

#include "vurex/components/ListComponents.h"
#include "vurex/core/Engineering.h"
#include "vurex/phases/Iapws95Helmholtz.h"
#include "vurex/phases/Iapws95States.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace Phase {

using Vurex::Value;
using Vurex::Utility::withCallerTrail;
using Scalar = GenericActive<double>;

namespace {

using iapws95_tables::gasConstantMass;
using iapws95_tables::gasConstantMolar;
using iapws95_tables::reducing;

// The relative step in delta and tau of the central differences that give
// the second partials of phi their derivatives. Near the critical point the
// curvatures change so fast that truncation outweighs round-off: 1e-5 misses
// dcp/dT at 647 K and 358 kg/m3 by 2e-4, 1e-6 by 3e-6; elsewhere the two
// agree to 1e-8.
constexpr double curvatureStep = 1e-6;

constexpr UnitArray specificEntropy(0, 0, 0, 2, 0, 0, -1, -2, 0); // J/(kg*K)
constexpr UnitArray massDensity(0, 0, 0, -3, 0, 1, 0, 0, 0);      // kg/m3

// The dimensioned constants of the property relations, built once.
const Value& gasConstantPerMass() {
  static const Value R(gasConstantMass, specificEntropy);
  return R;
}
const Value& gasConstantPerMole() {
  static const Value R(gasConstantMolar, units::molarEntropy);
  return R;
}
const Value& criticalDensity() {
  static const Value rhoc(reducing.rhoc, massDensity);
  return rhoc;
}
const Value& waterMolarMass() {
  static const Value M(reducing.M, "kg/kmol");
  return M;
}
const Value& criticalMolarDensity() {
  static const Value rhoc(reducing.rhoc / reducing.M, units::molarDensity);
  return rhoc;
}

// The component the model describes: the one named exactly "H2O".
bool isWater(int i) {
  return components[i]->name() == "H2O";
}

// Liquid density [kg/m3] of the estimate at T [K].
double liquidDensityEstimate(double T) {
  if (T < 275.0) return 1000.0;
  // Above the critical temperature the value at it: the critical density
  // itself is the liquid's bound, where the flash's scaling has no slope.
  if (T > reducing.Tc) return liquidDensityEstimate(reducing.Tc);
  const double x = 275.0 / T;
  return x * (-35652.2 +
              x * (236737.0 + x * (-592369.0 + x * (731265.0 + x * (-448252.0 + x * 109273.0)))));
}

// The scalar of value f whose derivatives are a dx + b dy.
Scalar chained(double f, double a, const Scalar& x, double b, const Scalar& y) {
  const double partials[2] = {a, b};
  const Scalar* inputs[2] = {&x, &y};
  return chainRule(f, partials, inputs, 2);
}

// phi at the values of delta and tau as a dual number over the solver's
// scalar: the derivatives of each scalar along the solver's directions follow
// from the partials of phi one order up.
void lift(Iapws::Gradient& out, const HelmholtzPartials& phi, const Iapws::Gradient& delta,
          const Iapws::Gradient& tau) {
  const Scalar& d = delta.value();
  const Scalar& t = tau.value();
  out.value() = chained(phi.value, phi.delta, d, phi.tau, t);
  const Scalar phiDelta = chained(phi.delta, phi.deltaDelta, d, phi.deltaTau, t);
  const Scalar phiTau = chained(phi.tau, phi.deltaTau, d, phi.tauTau, t);
  for (int k = 0; k < Iapws::Gradient::directions; ++k) {
    out[k] = phiDelta * delta[k];
    out[k] += phiTau * tau[k];
  }
}

// The second partials of phi the heat capacity reads, as scalars over the
// solver's directions.
struct Curvatures {
  Scalar phirDeltaDelta;
  Scalar phirDeltaTau;
  Scalar phiTauTau; // phi0_tautau + phir_tautau
};

// The partials of phir_deltadelta, phir_deltatau and phi_tautau by delta or
// by tau, by central differences of the second partials at d and t.
struct CurvatureSlopes {
  double deltaDelta = 0.0;
  double deltaTau = 0.0;
  double tauTau = 0.0;
};

CurvatureSlopes curvatureSlopes(bool byTau, double d, double t) {
  const double x = byTau ? t : d;
  const double up = x * (1.0 + curvatureStep), down = x * (1.0 - curvatureStep);
  const HelmholtzPartials a =
      byTau ? Iapws95Helmholtz::residual(d, up) : Iapws95Helmholtz::residual(up, t);
  const HelmholtzPartials b =
      byTau ? Iapws95Helmholtz::residual(d, down) : Iapws95Helmholtz::residual(down, t);
  // phi0's curvature depends on tau alone.
  const double ideal =
      byTau ? Iapws95Helmholtz::ideal(d, up).tauTau - Iapws95Helmholtz::ideal(d, down).tauTau : 0.0;
  const double width = up - down;
  return {(a.deltaDelta - b.deltaDelta) / width, (a.deltaTau - b.deltaTau) / width,
          (a.tauTau - b.tauTau + ideal) / width};
}

// The curvatures at delta and tau, whose partials i and r are given. Their
// derivatives along the solver's directions are third partials of phi,
// which the evaluation does not form: curvatureSlopes gives them along
// delta and tau, each where it moves along some direction.
Curvatures curvaturesAt(const Scalar& delta, const Scalar& tau, const HelmholtzPartials& i,
                        const HelmholtzPartials& r) {
  const double phiTauTau = i.tauTau + r.tauTau;
  if (getNumdir() == 0) return {Scalar(r.deltaDelta), Scalar(r.deltaTau), Scalar(phiTauTau)};
  const double d = delta.value();
  const double t = tau.value();
  const CurvatureSlopes byDelta =
      delta.hasDerivatives() ? curvatureSlopes(false, d, t) : CurvatureSlopes{};
  const CurvatureSlopes byTau =
      tau.hasDerivatives() ? curvatureSlopes(true, d, t) : CurvatureSlopes{};
  return {chained(r.deltaDelta, byDelta.deltaDelta, delta, byTau.deltaDelta, tau),
          chained(r.deltaTau, byDelta.deltaTau, delta, byTau.deltaTau, tau),
          chained(phiTauTau, byDelta.tauTau, delta, byTau.tauTau, tau)};
}

} // namespace

Iapws::Iapws() : deltaPhirDelta_(0.0), phirAtPressure_(0.0) {
  deltaD_[0] = 1.0;
  tauD_[1] = 1.0;
}

Iapws::~Iapws() = default;

void Iapws::phi0(Gradient& out, Gradient delta, Gradient tau) {
  lift(out, Iapws95Helmholtz::ideal(delta.value().value(), tau.value().value()), delta, tau);
}

void Iapws::phir(Gradient& out, Gradient delta, Gradient tau) {
  lift(out, Iapws95Helmholtz::residual(delta.value().value(), tau.value().value()), delta, tau);
}

void Iapws::evaluate() {
  const double delta = deltaD_.value().value();
  const double tau = tauD_.value().value();
  ideal_ = Iapws95Helmholtz::ideal(delta, tau);
  residual_ = Iapws95Helmholtz::residual(delta, tau);
  lift(phi0_, ideal_, deltaD_, tauD_);
  lift(phir_, residual_, deltaD_, tauD_);
}

void Iapws::initializeNonPersistents(const Vector&, const Value& rho, const Value&) {
  constexpr const char* self = "Phase::Iapws::initializeNonPersistents";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] { delta_ = rho / criticalDensity(); });
  VUREX_TRACE(verbosity_, 4, self, "Done, delta = " << delta_);
}

void Iapws::prepare(const Value& T, const Vector&) {
  deltaD_.value() = delta_.scalar();
  tauD_.value() = reducing.Tc / T.scalar();
  evaluate();
}

const Value& Iapws::calculate_P_(const Value&, const Value& T, const Vector& x, const Value&) {
  constexpr const char* self = "Phase::Iapws::calculate_P_";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    prepare(T, x);
    deltaPhirDelta_ = delta_.scalar() * phir_[0];
    phirAtPressure_ = phir_.value();
    pmol_ = iapws95::pressure(gasConstantPerMass(), criticalDensity(), T, delta_, deltaPhirDelta_);
  });
  VUREX_TRACE(verbosity_, 4, self, "Done, P = " << pmol_);
  return pmol_;
}

const Value& Iapws::calculate_rho_(const Value&, const Value&, const Vector&) {
  rhomol_ = criticalMolarDensity() * delta_;
  return rhomol_;
}

const Value& Iapws::calculate_H_(const Value&, const Value& T, const Vector&) {
  constexpr const char* self = "Phase::Iapws::calculate_H_";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    const Scalar& tau = tauD_.value();
    umol_ = iapws95::energy(gasConstantPerMole(), T, tau, phi0_[1], phir_[1]);
    hmol_ = iapws95::enthalpy(gasConstantPerMole(), T, tau, phi0_[1], phir_[1], deltaPhirDelta_);
  });
  VUREX_TRACE(verbosity_, 4, self, "Done, hmol_ = " << hmol_.scalar().toString());
  return hmol_;
}

const Value& Iapws::calculate_S_(const Value&, const Value&, const Vector&) {
  constexpr const char* self = "Phase::Iapws::calculate_S_";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    smol_ = iapws95::entropy(gasConstantPerMole(), tauD_.value(), phi0_.value(), phir_.value(),
                             phi0_[1], phir_[1]);
  });
  VUREX_TRACE(verbosity_, 4, self, "Done, smol_ = " << smol_.scalar().toString());
  return smol_;
}

const Value& Iapws::calculate_Cp_(const Value&, const Value&, const Vector&) {
  constexpr const char* self = "Phase::Iapws::calculate_Cp_";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    const Scalar& delta = deltaD_.value();
    const Scalar& tau = tauD_.value();
    const Curvatures c = curvaturesAt(delta, tau, ideal_, residual_);
    cpmol_ = iapws95::isobaricHeatCapacity(gasConstantPerMole(), delta, tau, phir_[0],
                                           c.phirDeltaDelta, c.phirDeltaTau, c.phiTauTau);
  });
  VUREX_TRACE(verbosity_, 4, self, "Done, cpmol_ = " << cpmol_.scalar().toString());
  return cpmol_;
}

void Iapws::preparefugacity(const Value& P, const Value&, const Vector&, const Value&) {
  constexpr const char* self = "Phase::Iapws::preparefugacity";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    // The residual chemical potential over R T at the model's pressure:
    // (G - G_ideal gas) / R T at (T, p) for Z = 1 + delta phir_delta.
    Value water(phirAtPressure_ + deltaPhirDelta_ - log(1.0 + deltaPhirDelta_),
                units::adimensional);
    if (phaseType_ == PhaseType::liquid) {
      const Value ratio =
          pmol_ > P ? smoothPositive(pmol_) / smoothPositive(P) : Value(1.0, units::adimensional);
      VUREX_TRACE(verbosity_, 4, self, "P / Pres = " << pmol_ / P << " ratio = " << ratio);
      water += log(ratio);
    }
    for (std::size_t i = 0; i < lnphi_.size(); ++i)
      lnphi_[i] = isWater(static_cast<int>(i)) ? water : adimensionalZero;
  });
}

bool Iapws::mechanicallyStable(const Value& temperature, const Vector& /*x*/,
                               const Value& /*sumx*/) {
  using Branch = Iapws95States::Branch;
  const double delta = delta_.value();
  const double T = temperature.value();
  if (phaseType_ == PhaseType::vapor) return Iapws95States::onBranch(Branch::vapour, delta, T);
  if (phaseType_ == PhaseType::liquid) return Iapws95States::onBranch(Branch::liquid, delta, T);
  return Iapws95States::onBranch(Branch::vapour, delta, T) ||
         Iapws95States::onBranch(Branch::liquid, delta, T);
}

bool Iapws::hasRootOfItsKind(const Value& temperature, const Value& pressure) const {
  using Branch = Iapws95States::Branch;
  const double T = temperature.value();
  const double P = pressure.value();
  if (!(T >= extrapolationFloor_)) return true;
  if (phaseType_ == PhaseType::vapor) return Iapws95States::reaches(Branch::vapour, T, P);
  if (phaseType_ == PhaseType::liquid) return Iapws95States::reaches(Branch::liquid, T, P);
  return Iapws95States::reaches(Branch::vapour, T, P) ||
         Iapws95States::reaches(Branch::liquid, T, P);
}

Value Iapws::formationEnthalpy(const Vector&) {
  static const Value none(0.0, "J/kmol");
  return none;
}

Value Iapws::formationEntropy(const Vector&) {
  static const Value none(0.0, "J/(kmol*K)");
  return none;
}

double Iapws::pressureDeviation(const Value& P, const Value& T, const Vector&, const Value&) {
  // Relative to delta dp/ddelta, not to P: a cold liquid's pressure moves
  // by 1e-9 of itself at a few kPa from one ulp of its density, which is
  // still the nearest double to the root. Plain numbers from one evaluation
  // of the Helmholtz energy: the model's own state and derivatives stay as
  // the last evaluation left them.
  const double delta = delta_.value();
  const Iapws95States::PressureWithSlope p = Iapws95States::pressureWithSlope(delta, T.value());
  const double slope = delta * p.slope;
  if (!(slope > 0.0)) return std::numeric_limits<double>::quiet_NaN();
  return std::fabs(p.pressure - P.value()) / slope;
}

Value Iapws::componentMolarMass(int i) const {
  return isWater(i) ? waterMolarMass() : Ideal::componentMolarMass(i);
}

double Iapws::criticalMassDensity() {
  return reducing.rhoc;
}

double Iapws::molarMass() {
  return reducing.M;
}

void Iapws::estimate(const Value& P, const Value& T, int phaseType) {
  constexpr const char* self = "Phase::Iapws::estimate";
  VUREX_TRACE(verbosity_, 3, self, "Entered with T = " << T);
  withCallerTrail(self, [&] {
    if (phaseType == PhaseType::vapor) {
      delta_ = iapws95::idealGasDelta(gasConstantPerMass(), criticalDensity(), T, P);
    } else {
      delta_ = Value(liquidDensityEstimate(T.value()) / reducing.rhoc);
    }
  });
  VUREX_TRACE(verbosity_, 4, self, "Done, delta = " << delta_.value());
}

std::vector<ValidityRange> Iapws::validityRanges(const Vector&) const {
  // Below the triple point the formulation's published extrapolation still
  // holds the supercooled liquid down to its homogeneous nucleation (about
  // 235 K at 0.1 MPa, lower under pressure) and the gas at low pressure down
  // to 200 K (extrapolationFloor_).
  return {{.source = "IAPWS-95",
           .Tmin = 273.16,
           .Tmax = 1273.0,
           .Pmax = 1e9,
           .meaninglessBelow = extrapolationFloor_}};
}

} // namespace Phase

template class PhaseGeneric<Phase::Iapws>;
