// The equilibrium reaction: target and actual equilibrium constants and the
// residual in its plain, clipped and heterogeneous forms.

#include "ReactionTestSupport.h"

#include "vurex/units/ReactionEquilibrium.h"
#include "vurex/units/ReactionOxidationEquilibriumCH4.h"
#include "vurex/units/ReactionSynthesisEquilibriumNH3.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

namespace {

using namespace reactiontest;

// Follows an equilibrium reaction through its three steps: the target constant K from Gibbs
// energies at Teq, the actual constant Kist from partial pressures, and the residual, which
// compares their logarithms. The residual tests mostly set K and Kist by hand, so that they do not
// depend on the first two steps. Where the rate asks for more than the feed holds, setOut and
// calculate have to run before the residual, because they bound actconv and leave the mark that
// selects the clipped form.
constexpr double epsilon = 2.220446049250313e-16;
// The reciprocal of epsilon; the two are the limits between which K enters the residual.
constexpr double twoTo52 = 4503599627370496.0;
// One over ten epsilon, about 4.5e14: the factor on a rate beyond its bound.
constexpr double weight = 1.0 / 2.220446049250313e-15;
constexpr double R = 8314.4;
// Partial pressures are divided by this reference pressure, and the Gibbs energies are taken at
// it.
constexpr double P0 = 101325.0;

std::vector<Value> fractions(const std::vector<double>& x) {
  std::vector<Value> result;
  for (const double v : x)
    result.emplace_back(v);
  return result;
}

class EquilibriumTest : public WithComponents {
 protected:
  // The indices from at() hold only for the table filled here; a test that fills another one must
  // not reuse them.
  void SetUp() override { fillComponents(allSpecies()); }
  static std::size_t at(const char* name) {
    return static_cast<std::size_t>(components.lookup(name));
  }
};

TEST_F(EquilibriumTest, TargetConstantIsTakenAtTheApproachTemperature) {
  // NH3 = 0.5 N2 + 1.5 H2 at 298.15 K: the Gibbs energies of formation.
  const auto reference = create<ReactionSynthesisEquilibriumNH3>("ReactionSynthesisEquilibriumNH3");
  reference->Teq = kelvin(298.15);
  reference->calculateKSollwert();
  // Sum of coefficient times Gibbs energy with NH3 as the reactant at -1. Hydrogen is missing
  // because an element in its reference state contributes zero.
  const double dg = 0.5 * components[components.lookup("N2")]->dg0().value() -
                    components[components.lookup("NH3")]->dg0().value();
  EXPECT_NEAR(reference->K.value(), std::exp(-dg / (R * 298.15)), 1e-12);

  for (const double deltaT : {0.0, 50.0}) {
    SCOPED_TRACE(deltaT);
    const auto r = create<ReactionSynthesisEquilibriumNH3>("ReactionSynthesisEquilibriumNH3");
    r->Tact = kelvin(700.0);
    r->deltaT = kelvin(deltaT);
    // The composition only matters for Kist, so any fractions serve for the checks on K.
    std::vector<Value> x =
        fractions(std::vector<double>(static_cast<std::size_t>(NCOMPONENTS), 0.1));
    r->calculateEquilibrium(Vector(x));
    // The approach is added to the actual temperature: 700 K and 50 K give 750 K.
    EXPECT_EQ(r->Teq.value(), 700.0 + deltaT);
    const auto direct = create<ReactionSynthesisEquilibriumNH3>("ReactionSynthesisEquilibriumNH3");
    direct->Teq = kelvin(700.0 + deltaT);
    direct->calculateKSollwert();
    // Exact equality is fair, as both constants come from the same function at the same Teq.
    EXPECT_EQ(r->K.value(), direct->K.value());
    // Rules out a K that is independent of temperature or still taken at 298.15 K.
    EXPECT_NE(r->K.value(), reference->K.value());
  }
}

TEST_F(EquilibriumTest, SolidsTakeTheirSolidRoute) {
  // C + O2 = CO2 over the solid route of carbon and the vapour routes of the gases.
  ReactionEquilibrium r(Defaults("R1", "reaction"), 0, nullptr, nullptr, nullptr);
  r.setCoefficient("C", -1);
  r.setCoefficient("O2", -1);
  r.setCoefficient("CO2", 1);
  const Value T = kelvin(900.0);
  r.Teq = T;
  r.calculateKSollwert();
  const ComponentGeneric& c = *components[components.lookup("C")];
  const ComponentGeneric& o2 = *components[components.lookup("O2")];
  const ComponentGeneric& co2 = *components[components.lookup("CO2")];
  // Products less reactants, with gs for the solid carbon and gv for both gases; ln K is minus
  // this sum over R T.
  const double sum =
      co2.gv(T, pascal(P0)).value() - o2.gv(T, pascal(P0)).value() - c.gs(T, pascal(P0)).value();
  EXPECT_NEAR(std::log(r.K.value()), -sum / (R * 900.0), 1e-9);
}

TEST_F(EquilibriumTest, ActualConstantUsesSmoothedPartialPressuresOfTheGases) {
  // CH4 + 2 O2 = CO2 + 2 H2O at 1e5 Pa, without CO2: its partial pressure
  // enters at 4/3 1e-5 Pa.
  const auto r = create<ReactionOxidationEquilibriumCH4>("ReactionOxidationEquilibriumCH4");
  r->P = pascal(1e5);
  std::vector<double> x(static_cast<std::size_t>(NCOMPONENTS), 0.0);
  x[at("CH4")] = 0.2;
  x[at("O2")] = 0.3;
  x[at("H2O")] = 0.25;
  x[at("N2")] = 0.25;
  std::vector<Value> values = fractions(x);
  r->calculateKIstWert(Vector(values));
  // Products over reactants, each as x * 1e5 / P0 to the power of its coefficient. The floor for
  // the missing CO2 keeps Kist above zero, so its logarithm stays finite. N2 takes no part.
  const double expected =
      (4.0 / 3.0 * 1e-5 / P0) * std::pow(0.25e5 / P0, 2) / ((0.2e5 / P0) * std::pow(0.3e5 / P0, 2));
  EXPECT_NEAR(r->Kist.value() / expected, 1.0, 1e-12);

  // A solid is left out, whatever its fraction.
  ReactionEquilibrium burn(Defaults("R2", "reaction"), 0, nullptr, nullptr, nullptr);
  burn.setCoefficient("C", -1);
  burn.setCoefficient("O2", -1);
  burn.setCoefficient("CO2", 1);
  burn.P = pascal(1e5);
  x.assign(static_cast<std::size_t>(NCOMPONENTS), 0.0);
  x[at("C")] = 0.0;
  x[at("O2")] = 0.4;
  x[at("CO2")] = 0.6;
  values = fractions(x);
  burn.calculateKIstWert(Vector(values));
  // 0.6 / 0.4 = 1.5: with one mole of gas on each side, P and P0 cancel.
  EXPECT_DOUBLE_EQ(burn.Kist.value(), 1.5);
}

// kappa is the K that the residual is expected to work with after clipping.
struct ClipCase {
  const char* name;
  double K;
  double kappa;
};

// K is held between epsilon and 2^52 before the logarithm is taken. A K that is not a number lands
// on the upper limit, so the residual stays finite.
TEST_F(EquilibriumTest, TargetConstantIsClippedInTheResidual) {
  // clang-format off
  const ClipCase cases[] = {
      {.name = "AtEquilibrium", .K = 2.0,    .kappa = 2.0},
      {.name = "Inside",        .K = 3.7,    .kappa = 3.7},
      {.name = "Huge",          .K = 1e300,  .kappa = twoTo52},
      {.name = "Tiny",          .K = 1e-300, .kappa = epsilon},
      {.name = "NotANumber",    .K = std::numeric_limits<double>::quiet_NaN(), .kappa = twoTo52},
  };
  // clang-format on
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = create<ReactionOxidationEquilibriumCH4>("ReactionOxidationEquilibriumCH4");
    r->K = Value(c.K);
    r->Kist = Value(2.0);
    Value y;
    r->calculateResidual(y);
    // Inside the limits this is plain ln K - ln Kist: 3.7 against 2 gives ln 1.85, about 0.615.
    EXPECT_DOUBLE_EQ(y.value(), std::log(c.kappa) - std::log(2.0));
  }

  // Methane combustion goes to completion: its K is beyond 2^52.
  const auto r = create<ReactionOxidationEquilibriumCH4>("ReactionOxidationEquilibriumCH4");
  r->Teq = kelvin(298.15);
  r->calculateKSollwert();
  EXPECT_GT(r->K.value(), twoTo52);
  // With ln 1 = 0 the residual shows the clipped K alone, 52 ln 2 or about 36.04.
  r->Kist = Value(1.0);
  Value y;
  r->calculateResidual(y);
  EXPECT_DOUBLE_EQ(y.value(), std::log(twoTo52));
}

TEST_F(EquilibriumTest, ClippedRateIsPinnedJustInsideTheBound) {
  // Replaces the species table from SetUp; the five feed entries below follow the order of this
  // one.
  fillKernelComponents();
  for (const bool massOnly : {false, true}) {
    SCOPED_TRACE(massOnly ? "mass only" : "molar");
    const auto r = create<ReactionOxidationEquilibriumCH4>("ReactionOxidationEquilibriumCH4");
    r->option = "conv";
    // With conv as an unknown, a rate beyond the feed is bounded without a warning, as checked
    // below.
    r->convUnknown_ = true;
    const std::vector<double> feed = {0, 1, 0, 10, 5}; // O2 in excess
    std::unique_ptr<Phase::Mass> phase;
    if (massOnly) {
      phase = massPhase(feed);
    } else {
      phase = molarPhase(feed);
    }
    r->setOut(*phase);
    // Above the methane feed (in either unit: 1.5 kmol/s of CH4 on the
    // mass-only phase is 1.5 times its molecular weight in kg/s).
    r->conv = Value(1.5, massOnly ? "kg/s" : "kmol/s");
    r->calculate(0);
    EXPECT_TRUE(r->warnings().empty());
    r->K = Value(10.0);
    r->Kist = Value(2.0);
    Value y;
    if (massOnly) {
      // The mass-only phase gets through calculate, but the residual refuses it, so the checks
      // after the loop's continue are for the molar phase.
      EXPECT_THROW(r->calculateResidual(y), ErrorUnit);
      continue;
    }
    // Not the full feed of 1 but ten epsilon less, so a trace of methane is left.
    EXPECT_DOUBLE_EQ(r->actconv.value(), 1.0 - 2.220446049250313e-15);
    r->calculateResidual(y);
    // The reference lies another hundred epsilon inside actconv, so even a rate equal to the bound
    // gives a residual other than zero.
    const double c = (1.0 - 2.220446049250313e-14) * r->actconv.value();
    // K and Kist do not enter. The excess of about 0.5 gives about 2.25e14, and the residual grows
    // with the excess.
    EXPECT_DOUBLE_EQ(y.value(), weight * (1.5 - c));
  }
}

// mark is the expected heterogeneousClip(): -1 when a solid reactant has run out, 1 when the solid
// is a product used up by the reverse reaction.
struct HeterogeneousCase {
  const char* name;
  std::map<std::string, double> coefficients;
  const char* key;
  double conv;
  int mark;
  double K;
  double Kist;
  bool keepsEquilibrium; // the sqrt(S) form; else the S form
};

// The equilibrium term stays only if K and Kist still drive the reaction towards the side that the
// missing solid blocks: K above Kist for a lost reactant, K below Kist for a lost product.
TEST_F(EquilibriumTest, VanishingSolidKeepsTheEquilibriumTermOnlyWhereItPushesOn) {
  // clang-format off
  const HeterogeneousCase cases[] = {
      {.name = "ReactantGoneForwardPush", .coefficients = {{"C", -1}, {"O2", -1}, {"CO2", 1}}, .key = "O2",
       .conv = 2, .mark = -1, .K = 100, .Kist = 2, .keepsEquilibrium = true},
      {.name = "ReactantGoneNoPush", .coefficients = {{"C", -1}, {"O2", -1}, {"CO2", 1}}, .key = "O2",
       .conv = 2, .mark = -1, .K = 2, .Kist = 2, .keepsEquilibrium = false},
      {.name = "ProductGoneBackwardPush", .coefficients = {{"CO", -2}, {"CO2", 1}, {"C", 1}}, .key = "CO",
       .conv = -2, .mark = 1, .K = 1, .Kist = 3, .keepsEquilibrium = true},
      {.name = "ProductGoneNoPush", .coefficients = {{"CO", -2}, {"CO2", 1}, {"C", 1}}, .key = "CO",
       .conv = -2, .mark = 1, .K = 3, .Kist = 1, .keepsEquilibrium = false},
  };
  // clang-format on
  for (const HeterogeneousCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReactionEquilibrium r(Defaults("R1", "reaction"), 0, nullptr, nullptr, nullptr);
    for (const auto& [name, nu] : c.coefficients)
      r.setCoefficient(name, nu);
    r.keycomp = components.lookup(c.key);
    r.option = "conv";
    r.convUnknown_ = true;
    std::vector<double> feed(static_cast<std::size_t>(NCOMPONENTS), 0.0);
    // Carbon is the scarce species, 1 against 10 of each gas, so it is the solid that limits the
    // rate.
    feed[at("C")] = 1;
    feed[at("O2")] = 10;
    feed[at("CO2")] = 10;
    feed[at("CO")] = 10;
    const auto phase = molarPhase(feed);
    r.setOut(*phase);
    r.conv = Value(c.conv, "kmol/s");
    r.calculate(0);
    // Stops here on a wrong mark, since the mark decides which residual form applies.
    ASSERT_EQ(r.heterogeneousClip(), c.mark);
    r.K = Value(c.K);
    r.Kist = Value(c.Kist);
    Value y;
    r.calculateResidual(y);
    const double y0 = std::log(c.K) - std::log(c.Kist);
    const double bound = (1.0 - 2.220446049250313e-14) * r.actconv.value();
    if (c.keepsEquilibrium) {
      // The two terms have opposite signs beyond the bound and can balance. For K = 100 and Kist =
      // 2, ln 50 = 3.91 over sqrt(weight) = 2.1e7 puts the root about 1.8e-7 above the bound.
      EXPECT_DOUBLE_EQ(y.value(), y0 + std::sqrt(weight) * (bound - c.conv));
    } else {
      // Without a push only the distance to the bound counts, with the full weight and the sign
      // turned round.
      EXPECT_DOUBLE_EQ(y.value(), weight * (c.conv - bound));
    }
  }
}

} // namespace
