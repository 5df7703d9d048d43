#include "vurex/phases/EosPcsaft.h"

#include "HelmholtzModelImpl.h"
#include "PhysicalUnits.h"

#include "vurex/components/ListComponents.h"
#include "vurex/core/Engineering.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/SmartEnum.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <numeric>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace Phase {

// ---- the process-wide parameter tables --------------------------------------------------

int PcsaftParameters::ncomp = 0;
double PcsaftParameters::m[NC] = {};
double PcsaftParameters::sigma[NC] = {};
double PcsaftParameters::epsk[NC] = {};
double PcsaftParameters::kij[NC][NC] = {};

void PcsaftParameters::resize(int nc) {
  withCallerTrail("Phase::PcsaftParameters::resize", [&] {
    assert(nc >= 0);
    assert(nc <= NC);
    ncomp = nc;
    for (int i = 0; i < nc; ++i)
      for (int j = 0; j < nc; ++j)
        kij[i][j] = 0.0;
  });
}

// ---- the equation of state ---------------------------------------------------------------

template class HelmholtzModel<PcsaftEnergy, EosCubic::KwongRedlichSoave>;

EosPcsaft::EosPcsaft() : HelmholtzModel("Phase::EosPcsaft", "PC-SAFT") {
  pressureNeverCorrected_ = true;
}

EosPcsaft::~EosPcsaft() = default;

// Component i is the fluid at position i of the energy's mixture.
void EosPcsaft::precompute(const Value& T, const Vector& x) {
  constexpr const char* self = "Phase::EosPcsaft::precompute";
  VUREX_TRACE(verbosity_, 3, self, "Entered with T = " << T << " ncomp = " << ncomp);
  const int count = std::min(ncomp, NCOMPONENTS);
  // Values alone at the T, x and parameters of a last precompute on values
  // alone find everything as it left them (a phase prepared and then asked
  // for its pressure precomputes twice); so does each fraction up to the
  // first that differs.
  const bool plain = getNumdir() == 0;
  bool same = plain && plainPrecompute_ && positionOf_.size() == static_cast<std::size_t>(count) &&
              T.value() == temperature_.value();
  for (int i = 0; i < count; ++i) {
    const Scalar& xi = x[static_cast<std::size_t>(i)].scalar();
    VUREX_TRACE(verbosity_, 4, self, "x[" << i << "] = " << xi.value());
    if (same && fractions_[i] == xi.value()) continue;
    same = false;
    x_[i] = xi;
    fractions_[i] = xi.value();
  }
  // Evaluations kept for other parameters no longer hold.
  if (mutableEnergy().load()) {
    forgetEvaluations();
    same = false;
  }
  if (same) return;
  if (positionOf_.size() != static_cast<std::size_t>(count)) {
    positionOf_.resize(static_cast<std::size_t>(count));
    std::iota(positionOf_.begin(), positionOf_.end(), 0);
  }
  plainPrecompute_ = plain;
  temperature_ = T;
  HelmholtzModel::precompute(T, x);
  zeta3t_ = segmentVolume();
}

bool EosPcsaft::precomputedAt(const Value& T, const Vector& x) const {
  const int count = std::min(ncomp, NCOMPONENTS);
  if (!(T.value() == temperature_.value())) return false;
  for (int i = 0; i < count; ++i)
    if (!(fractions_[i] == x[static_cast<std::size_t>(i)].value())) return false;
  return true;
}

// With the derivatives that T and the x_i carry: the energy's gradient is by
// (rho, T, x_0 ..).
EosPcsaft::Scalar EosPcsaft::segmentVolume() const {
  const double T = temperature_.value();
  if (getNumdir() == 0) return Scalar(energy().segmentVolume<0>(T, fractions_).value());
  const auto v = energy().segmentVolume<2 + PcsaftParameters::NC>(T, fractions_);
  std::array<const Scalar*, 1 + PcsaftParameters::NC> inputs{&temperature_.scalar()};
  std::array<double, 1 + PcsaftParameters::NC> partials{v[1]};
  const int count = static_cast<int>(positionOf_.size());
  for (int i = 0; i < count; ++i) {
    inputs[static_cast<std::size_t>(1 + i)] = &x_[i];
    partials[static_cast<std::size_t>(1 + i)] = v[2 + i];
  }
  return chainRule(v.value(), partials.data(), inputs.data(), 1 + count);
}

// ---- the density map ----------------------------------------------------------------------

// In every form the density molarDensity gives at eta_ = beta, so that the
// state the residual properties and ln phi read is the one evaluated.
Value EosPcsaft::densityOf(const Value&, const Value& beta, const Value&) {
  return Value(densityOfPacking(beta.scalar(), zeta3t_), units::molarDensity);
}

Value EosPcsaft::densityPerBeta(const Value&, const Value&) {
  return Value(densityOfPacking(1.0, zeta3t_), units::molarDensity);
}

void EosPcsaft::plainDensity(double, double beta, double& rho, double& perBeta) const {
  perBeta = densityOfPacking(1.0, zeta3t_.value());
  rho = densityOfPacking(beta, zeta3t_.value());
}

auto EosPcsaft::denseSegmentVolume(double T) const -> DenseNumber {
  std::array<DenseNumber, PcsaftParameters::NC> x{};
  for (std::size_t i = 0; i < positionOf_.size(); ++i)
    x[i] = DenseNumber::variable(fractions_[i], 2 + static_cast<int>(i));
  return energy().segmentVolumeOf(DenseNumber::variable(T, 0), x.data());
}

auto EosPcsaft::denseDensity(double T, double beta, double) const -> DenseNumber {
  return densityOfPacking(DenseNumber::variable(beta, 1), denseSegmentVolume(T));
}

auto EosPcsaft::denseDensityPerBeta(double T, double) const -> DenseNumber {
  return densityOfPacking(1.0, denseSegmentVolume(T));
}

bool EosPcsaft::energyPartials(double T, double beta, EnergyPartials& e) {
  return denseEnergyPartials(T, beta, e);
}

bool EosPcsaft::amountPartials(double T, double beta, std::vector<StatePartials>& ai) {
  return denseAmountPartials(T, beta, ai);
}

// ---- the cubic base's pseudo-critical temperature -------------------------------------------

void EosPcsaft::precomputeCubicBase() {
  cubicAmounts_.resize(static_cast<std::size_t>(NCOMPONENTS));
  for (int i = 0; i < NCOMPONENTS; ++i)
    cubicAmounts_[static_cast<std::size_t>(i)] =
        i < ncomp ? Value(x_[i], units::adimensional) : Value(0.0);
  EosCubic::KwongRedlichSoave::precompute(temperature_, Vector(cubicAmounts_));
}

Value EosPcsaft::Tcm(const Value& sumx) {
  precomputeCubicBase();
  return EosCubic::KwongRedlichSoave::Tcm(sumx);
}

double EosPcsaft::pseudoCriticalTemperature() {
  // On plain numbers, the sums alone: a density search asks at every new T and x.
  if (getNumdir() == 0)
    return plainPseudoCriticalTemperature(temperature_.value(), fractions_,
                                          std::min(ncomp, NCOMPONENTS));
  precomputeCubicBase();
  return EosCubic::KwongRedlichSoave::pseudoCriticalTemperature();
}

// ---- pressure ---------------------------------------------------------------------------

Value EosPcsaft::pressure(const Value& dens) {
  constexpr const char* self = "Phase::EosPcsaft::pressure";
  return withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered with dens = " << dens);
    eta_ = dens.scalar();
    if (getNumdir() == 0) {
      // Values alone: the density derivatives, not the whole evaluation.
      double P = 0.0, slope = 0.0;
      plainPressure(temperature_.value(), eta_.value(), P, slope);
      P_ = Scalar(P);
      dPdeta_ = Scalar(slope);
    } else {
      const Value sumx(1.0);
      P_ = HelmholtzModel::eos(temperature_, dens, sumx).scalar();
      dPdeta_ = HelmholtzModel::dpdbeta(temperature_, dens, sumx).scalar();
    }
    return Value(P_, units::pressure);
  });
}

double EosPcsaft::densestFluid() const {
  return std::numbers::pi / (3.0 * std::numbers::sqrt2);
}

// ---- density ----------------------------------------------------------------------------

void EosPcsaft::setbeta(const Value& density) {
  constexpr const char* self = "Phase::EosPcsaft::setbeta";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered with density = " << density);
    beta_ = Value(density.scalar() * zeta3t_ * perKmol_, units::adimensional);
  });
}

Value EosPcsaft::molarDensity() {
  return Value(densityOfPacking(eta_, zeta3t_), units::molarDensity);
}

Value EosPcsaft::rho_(const Value&, const Value&) {
  return Value(densityOfPacking(beta_.scalar(), zeta3t_), units::molarDensity);
}

// ---- the remaining interface slots ----------------------------------------------------------

Value EosPcsaft::eos(const Value&, const Value& beta, const Value&) {
  return pressure(beta);
}

Value EosPcsaft::dpdbeta(const Value&, const Value&, const Value&) {
  return Value(dPdeta_, units::pressure);
}

void EosPcsaft::estimate(const Value&, const Value&, const Vector&, int phaseType) {
  constexpr const char* self = "Phase::EosPcsaft::estimate";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered");
    // A liquid from a packing fraction near that of dense liquids, where the
    // pressure is positive and rises steeply.
    beta_ = Value(phaseType == Vurex::Utility::PhaseType::vapor ? 1e-5 : 0.45);
  });
}

// A correlation of the critical packing fraction of a pure fluid in its
// segment number, mixed linearly in the fractions.
const Value& EosPcsaft::betac(const Value& sumx) {
  constexpr const char* self = "Phase::EosPcsaft::betac";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  betac_ = 0.0;
  for (int i = 0; i < ncomp; ++i) {
    const double mi = energy().function().segments(i);
    const double betaci = std::pow(10.0, -0.240371 * std::log10(mi) - 0.705191) -
                          0.08333636 * std::pow(0.5119087, mi) - 0.0123;
    VUREX_TRACE(verbosity_, 5, self, "betac[" << i << "] = " << betaci);
    betac_ += x_[i] * betaci;
  }
  VUREX_TRACE(verbosity_, 3, self, "betac = " << betac_);
  betac_ /= sumx;
  return betac_;
}

} // namespace Phase
