// The thermodynamic identities over every row of the phase model table, each
// model built by its row's creator and evaluated where a flash leaves it (on
// its mechanically stable density root at T and P), by fourth-order central
// differences:
//
//   heatCapacity   Cp = (dH/dT)_P
//   entropySlope   Cp = T (dS/dT)_P
//   volume         V  = (dG/dP)_T, G = H - T S
//   partialMolar   ln phi_i = d(n g_res / RT)/dn_i at fixed T, P
//   mixtureSum     sum_i x_i ln phi_i = g_res / RT
//   gibbsDuhem     sum_i x_i d ln phi_i / dn_k = 0 at fixed T, P
//   heatCapacitySlope  dCp/dT as the model carries it on a seeded T = the
//                  differences of Cp (models without a density unknown,
//                  whose slope would be at fixed density)
//
// with g_res = G - G_ig, the Gibbs energy over that of the ideal gas of the
// same amounts at the same T and P. The first three are relative errors, the
// next three absolute ones (ln phi is a number of order 1). Each model has its
// tolerances; the departures its correlations make by design are listed as
// data with their reasons, and a listed departure that no longer departs
// fails, so the list stays true. Every property is also the same to the bit
// with a solver direction in force (on Value) as without (on plain numbers).

#include "ActivitySupport.h"
#include "PhasesSupport.h"

#include "vurex/persistency/Defaults.h"
#include "vurex/phases/ActivityParameters.h"
#include "vurex/phases/DensityRoot.h"
#include "vurex/phases/EosInterface.h"
#include "vurex/phases/Iapws.h"
#include "vurex/phases/PcsaftParameters.h"
#include "vurex/phases/PhaseModelTable.h"
#include "vurex/test/PropaneComponent.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace modelidentitytest {
namespace {

using phasetest::PhaseType;
using Vurex::Value;

// The kernel's gas constant, that of the components' ideal-gas routes.
constexpr double kernelR = 8314.4; // J/(kmol K)

enum class Identity {
  heatCapacity,
  entropySlope,
  volume,
  partialMolar,
  mixtureSum,
  gibbsDuhem,
  heatCapacitySlope
};

const char* nameOf(Identity identity) {
  switch (identity) {
  case Identity::heatCapacity:
    return "Cp = dH/dT";
  case Identity::entropySlope:
    return "Cp = T dS/dT";
  case Identity::volume:
    return "V = dG/dP";
  case Identity::partialMolar:
    return "ln phi_i = d(n g_res/RT)/dn_i";
  case Identity::mixtureSum:
    return "sum x_i ln phi_i = g_res/RT";
  case Identity::gibbsDuhem:
    return "sum x_i d ln phi_i = 0";
  case Identity::heatCapacitySlope:
    return "dCp/dT carried = dCp/dT by differences";
  }
  return "";
}

// ---- the table ---------------------------------------------------------------------

struct State {
  const char* name;
  PhaseType type;
  double T, P; // K, Pa
  std::vector<double> x;
};

struct Tolerances {
  double caloric;  // heatCapacity, entropySlope, heatCapacitySlope (relative)
  double volume;   // volume (relative)
  double fugacity; // partialMolar, mixtureSum, gibbsDuhem (absolute)
};

// A difference the model makes by design: the identity at the state holds
// only to `bound`, for `reason`.
struct Departure {
  Identity identity;
  const char* state;
  double bound;
  const char* reason;
};

// The ideal gas a model's residual Gibbs energy is counted from.
enum class IdealGas {
  kernel, // the ideal model's vapour: the kernel's components with R = 8314.4
  own,    // the model's own vapour at a pressure where it is an ideal gas
};

struct ModelCase {
  const char* row; // the name of its row in phaseModelTable()
  // Why a row has no property model to check (null for one that has).
  const char* withoutModel = nullptr;
  std::function<void()> setUp = fillKernelComponents;
  // The gas constant of the model's residual part, and of its ideal gas.
  double residualR = kernelR;
  IdealGas idealGas = IdealGas::kernel;
  double idealR = kernelR;
  Tolerances tolerance = {};
  std::vector<State> states = {};
  std::vector<Departure> departures = {};
  // Why the plain numbers of a row may differ from its Value path in the
  // last bits (null where they are the same to the bit), and by how much
  // at most (relative).
  const char* plainDeparture = nullptr;
  double plainBound = 0.0;
};

// PC-SAFT's plain ln phi take A and dA/dx_k from one evaluation in the
// fractions, its Value path A from the evaluation in T and density: a
// liquid's large terms, which cancel, differ in their last bits.
constexpr const char* ownPlainEnergy =
    "the model's plain ln phi take A from an evaluation of its own";

// ---- component lists and parameter sets ------------------------------------------

// CO2, CH4, H2O, N2, O2 and propane.
void kernelAndPropane() {
  fillKernelComponents();
  components.add(new testcomponents::Propane());
}

void water() {
  components.clear();
  components.add(new purecomps::water("H2O"));
}

// Propane and water: two liquids below their critical points, neither
// referred to Henry's law.
void propaneWater() {
  components.clear();
  components.add(new testcomponents::Propane());
  components.add(new purecomps::water("H2O"));
}

void clearParameterSets() {
  activitytest::clearActivityParameters();
  Phase::PcsaftParameters::ncomp = 0;
  for (int i = 0; i < Phase::PcsaftParameters::NC; ++i) {
    Phase::PcsaftParameters::m[i] = Phase::PcsaftParameters::sigma[i] =
        Phase::PcsaftParameters::epsk[i] = 0.0;
    for (int j = 0; j < Phase::PcsaftParameters::NC; ++j)
      Phase::PcsaftParameters::kij[i][j] = 0.0;
  }
}

// Propane and water with non-random two-liquid parameters of both forms, the
// second with every temperature term in use.
void nrtl1() {
  propaneWater();
  activitytest::binaryNrtl1(0.3, 0.3);
}

void nrtl2() {
  propaneWater();
  activitytest::setNrtl2({.a = {{0, 0.5}, {0.2, 0}},
                          .b = {{0, 300}, {-100, 0}},
                          .c = {{0, 0.3}, {0.3, 0}},
                          .d = {{0, 1e-3}, {1e-3, 0}},
                          .e = {{0, 0.1}, {0.02, 0}},
                          .f = {{0, 1e-4}, {3e-4, 0}}});
}

// Propane as 2 CH3 and 1 CH2, water as H2O.
void unifac() {
  propaneWater();
  unifacComponentSubgroupsMap() = {{0, {{1, 2}, {2, 1}}}, {1, {{16, 1}}}};
}

// The kernel's components with Gross and Sadowski's parameters (water's
// without its association, which the model lacks: the states leave it out).
void pcsaft() {
  fillKernelComponents();
  struct Fluid {
    int i;
    double m, sigma, epsk;
  };
  for (const Fluid& f : {Fluid{0, 2.0729, 2.7852, 169.21}, Fluid{1, 1.0, 3.7039, 150.03},
                         Fluid{2, 1.0656, 3.0007, 366.51}, Fluid{3, 1.2053, 3.3130, 90.96},
                         Fluid{4, 1.1217, 3.2098, 114.96}}) {
    Phase::PcsaftParameters::m[f.i] = f.m;
    Phase::PcsaftParameters::sigma[f.i] = f.sigma;
    Phase::PcsaftParameters::epsk[f.i] = f.epsk;
  }
  Phase::PcsaftParameters::resize(5);
}

// ---- the cases ---------------------------------------------------------------------

constexpr auto vapor = PhaseType::vapor;
constexpr auto liquid = PhaseType::liquid;

// Over CO2, CH4, H2O, N2, O2 (and propane where listed).
const std::vector<double> naturalGas = {0.05, 0.85, 0, 0.1, 0};
const std::vector<double> co2Rich = {0.9, 0.1, 0, 0, 0};
const std::vector<double> carbonDioxide = {1, 0, 0, 0, 0};

// The equations of state share their states: a gas, a CO2-rich liquid well
// below the mixture's critical temperature, and CO2 some 10 K above its
// critical point (304.21 K, 7.383 MPa). At 310 K and 8 MPa PC-SAFT's Cp
// (1.5e6 J/(kmol K)) already varies too fast for the differences' steps.
std::vector<State> cubicStates() {
  return {
      {"natural gas 300 K 2 MPa", vapor, 300.0, 2e6, naturalGas},
      {"CO2-rich liquid 230 K 6 MPa", liquid, 230.0, 6e6, co2Rich},
      {"CO2 near critical 315 K 8.5 MPa", vapor, 315.0, 8.5e6, carbonDioxide},
  };
}

// The gas constants: PC-SAFT's k N_A with the constants it holds; GERG-2004's
// own; IAPWS-95's R = 0.46151805 kJ/(kg K) times M = 18.015268 kg/kmol.
constexpr double pcsaftR = 8.31441 / 6.022045e23 * 6.022045e26;
constexpr double gergR = 8314.472;
constexpr double iapwsR = 461.51805 * 18.015268;

// The ideal liquid's entropy is that of the saturated vapour less the heat of
// vaporisation over T: its temperature slope leaves out Clapeyron's psat' v_l
// (the liquid's own volume), which its enthalpy keeps. The departure grows with
// the vapour pressure's slope.
constexpr const char* idealLiquidEntropy =
    "the ideal liquid's entropy carries no psat' v_l term, its enthalpy does";
// The pure liquids are taken at their saturation pressure, without a
// pressure correction: H and S do not move with P, and neither does ln phi
// with a Poynting factor.
constexpr const char* idealLiquidVolume =
    "the ideal liquid's G does not move with P: dG/dP = 0 against its volume";
// UNIFAC computes ln gamma alone: its excess enthalpy, entropy and heat
// capacity stay 0, so G is the ideal solution's while ln phi carries ln gamma.
constexpr const char* unifacWithoutExcess =
    "UNIFAC's G carries no excess part, its ln phi carries ln gamma";
// Water at 650 K and 23 MPa, 3 K above its critical point: Cp is 1.6867e6
// J/(kmol K) there (python3-iapws: 1686672.868), and changes so fast along T
// that the differences' steps of 0.065 K miss it by 7e-5 (dH/dT by central
// differences of python3-iapws's own H: 1.69203e6 at a step of 0.065 K,
// 1.68667e6 at 0.001 K).
constexpr const char* nearCriticalWater = "water near critical 650 K 23 MPa";
constexpr const char* coarseNearCritical =
    "Cp changes too fast near the critical point for the differences' steps";

// The two states of the activity models over propane and water, both liquids
// well below their critical temperatures (369.83 K, 647.096 K).
const char* const equimolar = "propane-water 280 K 20 bar";
const char* const waterRich = "water-rich 320 K 30 bar";

std::vector<State> activityStates() {
  return {{equimolar, liquid, 280.0, 20e5, {0.5, 0.5}},
          {waterRich, liquid, 320.0, 30e5, {0.1, 0.9}}};
}

// The departures of the ideal liquid that every activity model inherits.
std::vector<Departure> idealLiquidDepartures(double entropyBound) {
  return {{Identity::entropySlope, equimolar, entropyBound, idealLiquidEntropy},
          {Identity::entropySlope, waterRich, entropyBound, idealLiquidEntropy},
          {Identity::volume, equimolar, 1.001, idealLiquidVolume},
          {Identity::volume, waterRich, 1.001, idealLiquidVolume}};
}

std::vector<Departure> unifacDepartures() {
  std::vector<Departure> d = idealLiquidDepartures(1.5e-2);
  for (const char* state : {equimolar, waterRich})
    for (Identity identity : {Identity::mixtureSum, Identity::partialMolar})
      d.push_back({identity, state, 5.0, unifacWithoutExcess});
  return d;
}

std::vector<ModelCase> modelCases() {
  const char* massBalanceOnly = "mass balances only: no thermodynamic model";
  const Tolerances exact = {.caloric = 1e-8, .volume = 1e-8, .fugacity = 1e-8};
  const Tolerances eos = {.caloric = 1e-7, .volume = 1e-7, .fugacity = 1e-8};
  // clang-format off
  return {
      {.row = "PhaseSimpleTotal", .withoutModel = massBalanceOnly},
      {.row = "PhaseSimple", .withoutModel = massBalanceOnly},
      {.row = "PhaseTotal", .withoutModel = "the total of a stream's phases: no model of its own"},
      {.row = "PhaseIdeal", .setUp = kernelAndPropane, .tolerance = exact,
       .states = {{"humid natural gas 300 K 1 bar", vapor, 300.0, 1e5, {0.05, 0.83, 0.02, 0.1, 0, 0}},
                  {"water 25 degC 1 bar", liquid, 298.15, 1e5, {0, 0, 1, 0, 0, 0}},
                  {"propane 280 K 20 bar", liquid, 280.0, 20e5, {0, 0, 0, 0, 0, 1}},
                  {"water-propane 300 K 20 bar", liquid, 300.0, 20e5, {0, 0, 0.7, 0, 0, 0.3}}},
       .departures = {{Identity::entropySlope, "water 25 degC 1 bar", 1e-4, idealLiquidEntropy},
                      {Identity::entropySlope, "propane 280 K 20 bar", 2.5e-2, idealLiquidEntropy},
                      {Identity::entropySlope, "water-propane 300 K 20 bar", 1.5e-2, idealLiquidEntropy},
                      {Identity::volume, "water 25 degC 1 bar", 1.001, idealLiquidVolume},
                      {Identity::volume, "propane 280 K 20 bar", 1.001, idealLiquidVolume},
                      {Identity::volume, "water-propane 300 K 20 bar", 1.001, idealLiquidVolume}}},
      {.row = "PhaseIapws", .setUp = water, .residualR = iapwsR, .idealGas = IdealGas::own, .idealR = iapwsR,
       .tolerance = {.caloric = 1e-8, .volume = 1e-7, .fugacity = 1e-8},
       .states = {{"steam 400 K 1 bar", vapor, 400.0, 1e5, {1}},
                  {"water 300 K 10 bar", liquid, 300.0, 1e6, {1}},
                  {nearCriticalWater, vapor, 650.0, 23e6, {1}}},
       .departures = {{Identity::heatCapacity, nearCriticalWater, 1e-4, coarseNearCritical},
                      {Identity::entropySlope, nearCriticalWater, 1e-4, coarseNearCritical}}},
      {.row = "PhaseNrtl1", .setUp = nrtl1, .tolerance = exact, .states = activityStates(),
       .departures = idealLiquidDepartures(1.5e-2)},
      {.row = "PhaseNrtl2", .setUp = nrtl2, .tolerance = exact, .states = activityStates(),
       .departures = idealLiquidDepartures(1.5e-2)},
      {.row = "PhaseUnifac", .setUp = unifac, .tolerance = exact, .states = activityStates(),
       .departures = unifacDepartures()},
      {.row = "PhasePcsaft", .setUp = pcsaft, .residualR = pcsaftR, .tolerance = eos, .states = cubicStates(),
       .plainDeparture = ownPlainEnergy, .plainBound = 5e-14},
      {.row = "PhaseGerg2004", .setUp = fillKernelComponents, .residualR = gergR, .tolerance = eos,
       .states = cubicStates()},
      {.row = "PhaseVanDerWaals", .tolerance = eos, .states = cubicStates()},
      {.row = "PhasePengRobinson", .tolerance = eos, .states = cubicStates()},
      {.row = "PhaseKwongRedlichSoave", .tolerance = eos, .states = cubicStates()},
  };
  // clang-format on
}

// ---- evaluation --------------------------------------------------------------------

struct Evaluation {
  double rho; // kmol/m3
  double H;   // J/kmol
  double S;   // J/(kmol K)
  double Cp;  // J/(kmol K)
  std::vector<double> lnphi;
  double G(double T) const { return H - T * S; }
};

const double nan = std::numeric_limits<double>::quiet_NaN();

// A phase of one row and phase type, built by the row's creator.
class ModelUnderTest {
 public:
  ModelUnderTest(const PhaseModelRow& row, PhaseType type)
      : node_(row.creator(Defaults("P", "identity"), 0, nullptr, nullptr, nullptr)), type_(type) {
    phase_ = dynamic_cast<Phase::Generic*>(node_.get());
    if (phase_ != nullptr) phase_->setPhaseType(type);
  }

  bool hasModel() const { return phase_ != nullptr; }

  // The properties at T [K], P [Pa] of the amounts x (summing to 1), as a
  // flash leaves the model: on the density root of its phase type.
  Evaluation at(double T, double P, const std::vector<double>& x) {
    Phase::Generic::Interface& model = phase_->model();
    std::vector<Value> amounts(x.begin(), x.end());
    const Vector view(amounts);
    const Value Tv = kelvin(T), Pv = pascal(P), sumx(1.0);
    model.prepare(Tv, view);
    // A model with a density unknown is set on its root and asked for its
    // pressure there first, as the flash does.
    const bool densityUnknown = model.equationOfState() != nullptr || model.waterModel() != nullptr;
    if (Phase::EosInterface* eos = model.equationOfState()) {
      eos->estimate(Pv, Tv, view, type_);
      const double beta = Phase::stableDensityRoot(*eos, type_, Pv, Tv, view, true);
      if (std::isnan(beta)) return {nan, nan, nan, nan, std::vector<double>(x.size(), nan)};
      eos->beta() = Value(beta);
    } else if (Phase::Iapws* water = model.waterModel()) {
      water->delta() = Value(waterRoot(*water, T, P, view));
    }
    if (densityUnknown) model.calculate_P_(Value(), Tv, view, sumx);
    Evaluation e{};
    e.rho = model.calculate_rho_(Pv, Tv, view).value();
    e.H = model.calculate_H_(Pv, Tv, view).value();
    e.S = model.calculate_S_(Pv, Tv, view).value();
    e.Cp = model.calculate_Cp_(Pv, Tv, view).value();
    if (densityUnknown) model.calculate_P_(Value(), Tv, view, sumx); // Cp moved the caches
    model.preparefugacity(Pv, Tv, view, sumx);
    for (int i = 0; i < static_cast<int>(x.size()); ++i)
      e.lnphi.push_back(model.fugacity_(i).value());
    return e;
  }

  // dCp/dT [J/(kmol K2)] as the model carries it along a seeded temperature,
  // for a model without a density unknown; NaN for the others.
  double heatCapacitySlope(double T, double P, const std::vector<double>& x) {
    Phase::Generic::Interface& model = phase_->model();
    if (model.equationOfState() != nullptr || model.waterModel() != nullptr) return nan;
    std::vector<Value> amounts(x.begin(), x.end());
    const Vector view(amounts);
    Value Tv = kelvin(T);
    pushActiveState(1);
    Tv.scalar().seed(0);
    model.prepare(Tv, view);
    const double slope = model.calculate_Cp_(pascal(P), Tv, view).scalar().derivative(0);
    Tv.scalar().unseed(0);
    popActiveState();
    return slope;
  }

 private:
  // IAPWS-95's reduced density at (T, P) on the branch of the phase type:
  // Newton from the model's estimate with a central-difference slope, halving
  // a step that would leave the positive densities.
  double waterRoot(Phase::Iapws& water, double T, double P, const Vector& x) {
    const Value Tv = kelvin(T), sumx(1.0);
    const auto pressure = [&](double delta) {
      water.delta() = Value(delta);
      return water.calculate_P_(Value(), Tv, x, sumx).value();
    };
    water.estimate(pascal(P), Tv, type_);
    double delta = water.delta().value();
    for (int k = 0; k < 100; ++k) {
      const double h = 1e-7 * delta;
      const double slope = (pressure(delta + h) - pressure(delta - h)) / (2 * h);
      double step = (pressure(delta) - P) / slope;
      while (delta - step <= 0)
        step /= 2;
      delta -= step;
      if (std::abs(step) < 1e-14 * delta) return delta;
    }
    ADD_FAILURE() << "no IAPWS-95 root at " << T << " K, " << P << " Pa";
    return delta;
  }

  std::unique_ptr<Node> node_;
  Phase::Generic* phase_ = nullptr;
  PhaseType type_;
};

// The Gibbs energy [J/kmol] of the ideal gas of the amounts x at T, P that the
// model's residual part is counted from.
class ReferenceGas {
 public:
  ReferenceGas(const ModelCase& c, const PhaseModelRow& row)
      : kind_(c.idealGas), R_(c.idealR), own_(row, PhaseType::vapor) {
    kernel_.setPhaseType(PhaseType::vapor);
  }

  double G(double T, double P, const std::vector<double>& x) {
    if (kind_ == IdealGas::own) {
      // At 1e-4 Pa the model's vapour is an ideal gas to some 1e-11 of R T
      // (its second virial coefficient times P over R T).
      const double low = 1e-4;
      return own_.at(T, low, x).G(T) + R_ * T * std::log(P / low);
    }
    std::vector<Value> amounts(x.begin(), x.end());
    const Vector view(amounts);
    return kernel_.calculate_H_(pascal(P), kelvin(T), view).value() -
           T * kernel_.calculate_S_(pascal(P), kelvin(T), view).value();
  }

 private:
  IdealGas kind_;
  double R_;
  Phase::Ideal kernel_;
  ModelUnderTest own_;
};

// ---- the checks --------------------------------------------------------------------

double fourthOrder(const std::function<double(double)>& f, double x, double h) {
  return (-f(x + 2 * h) + 8 * f(x + h) - 8 * f(x - h) + f(x - 2 * h)) / (12 * h);
}

// The amounts x + e e_k, as fractions of their sum 1 + e.
std::vector<double> movedAlong(const std::vector<double>& x, std::size_t k, double e) {
  std::vector<double> moved = x;
  moved[k] += e;
  for (double& f : moved)
    f /= 1.0 + e;
  return moved;
}

class IdentityChecker {
 public:
  IdentityChecker(const ModelCase& c, const State& s, const PhaseModelRow& row)
      : case_(c), state_(s), row_(row), model_(row, s.type), reference_(c, row) {}

  void run() {
    const double T = state_.T, P = state_.P;
    const std::vector<double>& x = state_.x;
    const Evaluation e = model_.at(T, P, x);
    ASSERT_TRUE(std::isfinite(e.rho) && std::isfinite(e.H) && std::isfinite(e.S))
        << "no state at " << T << " K, " << P << " Pa";

    expectPlainIsDimensioned(e);

    const double hT = 1e-4 * T, hP = 1e-4 * P;
    const double dHdT = fourthOrder([&](double t) { return model_.at(t, P, x).H; }, T, hT);
    const double dSdT = fourthOrder([&](double t) { return model_.at(t, P, x).S; }, T, hT);
    const double dGdP = fourthOrder([&](double p) { return model_.at(T, p, x).G(T); }, P, hP);
    // The ideal gas's R T / P in dG/dP is the ideal part's; V is the model's.
    const double volume = 1.0 / e.rho - (case_.residualR - case_.idealR) * T / P;
    expect(Identity::heatCapacity, relativeError(dHdT, e.Cp), dHdT, e.Cp);
    expect(Identity::entropySlope, relativeError(T * dSdT, e.Cp), T * dSdT, e.Cp);
    expect(Identity::volume, relativeError(dGdP, volume), dGdP, volume);
    const double carried = model_.heatCapacitySlope(T, P, x);
    if (!std::isnan(carried)) {
      const double dCpdT = fourthOrder([&](double t) { return model_.at(t, P, x).Cp; }, T, hT);
      expect(Identity::heatCapacitySlope, relativeError(carried, dCpdT), carried, dCpdT);
    }

    const auto gResidual = [&](const std::vector<double>& fractions) {
      return (model_.at(T, P, fractions).G(T) - reference_.G(T, P, fractions)) /
             (case_.residualR * T);
    };
    double sum = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
      sum += x[i] * e.lnphi[i];
    const double g = gResidual(x);
    expect(Identity::mixtureSum, std::abs(sum - g), sum, g);

    const double hn = 1e-4;
    for (std::size_t k = 0; k < x.size(); ++k) {
      if (x[k] < 4 * hn) continue; // a component absent or nearly so has no two-sided move
      SCOPED_TRACE("amount " + std::to_string(k));
      const double partial = fourthOrder(
          [&](double step) { return (1.0 + step) * gResidual(movedAlong(x, k, step)); }, 0.0, hn);
      expect(Identity::partialMolar, std::abs(partial - e.lnphi[k]), partial, e.lnphi[k]);
      const double duhem = fourthOrder(
          [&](double step) {
            const std::vector<double> lnphi = model_.at(T, P, movedAlong(x, k, step)).lnphi;
            double s = 0;
            for (std::size_t i = 0; i < x.size(); ++i)
              s += x[i] * lnphi[i];
            return s;
          },
          0.0, hn);
      expect(Identity::gibbsDuhem, std::abs(duhem), duhem, 0.0);
    }
  }

 private:
  // The formulas written once over their number type give on Values, with a
  // direction in force, what they give on plain numbers without: every
  // property to the bit. The Values are a fresh model's: a model asked again
  // at the same T and P starts its density root from the last one's.
  void expectPlainIsDimensioned(const Evaluation& plain) {
    Evaluation dimensioned;
    {
      ActiveStateScope directions(1);
      ModelUnderTest fresh(row_, state_.type);
      dimensioned = fresh.at(state_.T, state_.P, state_.x);
    }
    const double bound = case_.plainBound;
    const auto same = [bound](double a, double b) {
      return a == b || (std::isnan(a) && std::isnan(b)) ||
             std::abs(a - b) <= bound * std::max(std::abs(a), 1.0);
    };
    EXPECT_PRED2(same, plain.rho, dimensioned.rho) << "rho";
    EXPECT_PRED2(same, plain.H, dimensioned.H) << "H";
    EXPECT_PRED2(same, plain.S, dimensioned.S) << "S";
    EXPECT_PRED2(same, plain.Cp, dimensioned.Cp) << "Cp";
    for (std::size_t i = 0; i < plain.lnphi.size(); ++i)
      EXPECT_PRED2(same, plain.lnphi[i], dimensioned.lnphi[i])
          << "ln phi " << i << ", apart by "
          << std::abs(plain.lnphi[i] - dimensioned.lnphi[i]) /
                 std::max(std::abs(plain.lnphi[i]), 1.0);
  }

  static double relativeError(double a, double b) {
    return std::abs(a - b) / std::max({std::abs(a), std::abs(b), 1e-300});
  }

  double toleranceOf(Identity identity) const {
    switch (identity) {
    case Identity::heatCapacity:
    case Identity::entropySlope:
    case Identity::heatCapacitySlope:
      return case_.tolerance.caloric;
    case Identity::volume:
      return case_.tolerance.volume;
    default:
      return case_.tolerance.fugacity;
    }
  }

  const Departure* departureOf(Identity identity) const {
    for (const Departure& d : case_.departures)
      if (d.identity == identity && std::string(d.state) == state_.name) return &d;
    return nullptr;
  }

  // The error within the model's tolerance, or within the bound of a listed
  // departure that still departs.
  void expect(Identity identity, double error, double left, double right) {
    const double tolerance = toleranceOf(identity);
    if (const Departure* d = departureOf(identity)) {
      EXPECT_LE(error, d->bound) << nameOf(identity) << ": " << left << " against " << right
                                 << ", beyond the departure of " << d->reason;
      EXPECT_GT(error, tolerance) << nameOf(identity) << " holds to " << error
                                  << ": the listed departure (" << d->reason << ") is gone";
      return;
    }
    EXPECT_LE(error, tolerance) << nameOf(identity) << ": " << left << " against " << right
                                << " (error " << error << ")";
  }

  const ModelCase& case_;
  const State& state_;
  const PhaseModelRow& row_;
  ModelUnderTest model_;
  ReferenceGas reference_;
};

const PhaseModelRow* rowNamed(const std::string& name) {
  for (const PhaseModelRow& row : phaseModelTable())
    if (name == row.name) return &row;
  return nullptr;
}

void checkEveryState(const ModelCase& c);

class ModelIdentity : public ::testing::TestWithParam<ModelCase> {
 protected:
  void SetUp() override { clearParameterSets(); }
  void TearDown() override {
    clearParameterSets();
    components.clear();
  }
};

void PrintTo(const ModelCase& c, std::ostream* os) {
  *os << c.row;
}

TEST_P(ModelIdentity, HoldsAtEveryState) {
  try {
    checkEveryState(GetParam());
  } catch (const Error& e) {
    FAIL() << e.message();
  }
}

void checkEveryState(const ModelCase& c) {
  const PhaseModelRow* row = rowNamed(c.row);
  ASSERT_NE(row, nullptr) << c.row << " is not a row of the phase model table";
  c.setUp();
  if (c.withoutModel != nullptr) {
    ModelUnderTest phase(*row, PhaseType::liquid);
    EXPECT_FALSE(phase.hasModel()) << c.row << " has a property model: check it";
    return;
  }
  for (const Departure& d : c.departures)
    EXPECT_TRUE(std::ranges::any_of(c.states,
                                    [&](const State& s) { return std::string(s.name) == d.state; }))
        << "departure at an unlisted state " << d.state;
  for (const State& s : c.states) {
    SCOPED_TRACE(s.name);
    IdentityChecker(c, s, *row).run();
  }
}

INSTANTIATE_TEST_SUITE_P(PhaseModelTable, ModelIdentity, ::testing::ValuesIn(modelCases()),
                         [](const auto& info) { return std::string(info.param.row); });

// Every row of the table has its case, so a new model enters the identities
// with its row.
TEST(ModelIdentityTable, CoversEveryRowOfThePhaseModelTable) {
  const std::vector<ModelCase> cases = modelCases();
  for (const PhaseModelRow& row : phaseModelTable())
    EXPECT_TRUE(std::ranges::any_of(
        cases, [&](const ModelCase& c) { return std::string(c.row) == row.name; }))
        << row.name << " has no identity case";
}

} // namespace
} // namespace modelidentitytest
