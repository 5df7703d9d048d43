// The exchangers with an equilibrium reaction (the water-gas shift on the
// hot side): the Jacobian of the unit's system, rates included, against
// finite differences of its residuals away from the solution.

#include "ExchangerTestSupport.h"
#include "ReactionTestSupport.h"

#include "vurex/units/Exchanger.h"
#include "vurex/units/MultiExchanger.h"
#include "vurex/units/Reaction.h"
#include "vurex/units/ReactionEquilibrium.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace exchangertest;

// Components: 0 CO2, 1 CH4, 2 H2O, 3 N2, 4 O2, 5 CO, 6 H2.
const Feed syngas{.z = {0.1, 0.0, 0.3, 0.3, 0.0, 0.1, 0.2}, .mdot = 1.0, .T = 700.0, .P = 5e5};
const Feed nitrogen{.z = {0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0}, .mdot = 1.5, .T = 300.0, .P = 3e5};

Defaults withShift(const char* tag) {
  Defaults defaults(tag, "test exchanger");
  defaults.setInteger("nReactions", 1);
  defaults.setString("embeddedTypeReactions[0]", "ReactionWaterGasShiftEquilibrium");
  return defaults;
}

class ExchangerEquilibriumTest : public UnitTest {
 protected:
  void SetUp() override {
    UnitTest::SetUp();
    registerReactions();
    reactiontest::fillComponents({"CO2", "CH4", "H2O", "N2", "O2", "CO", "H2"});
  }
};

template <class U>
void expectExactJacobian(U& unit, const std::string& rate) {
  testing::internal::CaptureStdout();
  unit.go(1, 0);
  unit.go(2, 0);
  testing::internal::GetCapturedStdout();
  const unsigned n = unit.size();
  ASSERT_EQ(unit.unknownName(n - 1), rate);
  EXPECT_EQ(unit.residualCount(), n);
  const double norm = expectJacobianMatchesDifferences(unit, {1.01, 0.98, 1.02, 0.99, 0.97, 1.03});
  EXPECT_GT(norm, 1e-12);
}

TEST_F(ExchangerEquilibriumTest, MultiExchangerJacobianWithAnEquilibriumReaction) {
  ExchangerCase<MultiExchanger> c(withShift("MX"), {syngas, nitrogen});
  c.unit.reactionSides[0] = 0;
  expectExactJacobian(c.unit, "reaction[0].conv");
}

TEST_F(ExchangerEquilibriumTest, ExchangerJacobianWithAnEquilibriumReaction) {
  ExchangerCase<Exchanger> c(withShift("HX"), {syngas, nitrogen});
  expectExactJacobian(c.unit, "reaction[0].conv");
}

// ---- an equilibrium that nearly uses up a reactant ----------------------------------------

// Methane burnt on the hot side (CH4 + 2 O2 -> CO2 + 2 H2O) in a gas with
// methane in excess: the equilibrium, with an approach of 3000 K that keeps
// its constant below its clipping, leaves a few parts per million of the
// oxygen. The last Newton steps on the rate lie far below the unit's
// relative step while the logarithm of the oxygen still moves.
const Feed methaneRich{
    .z = {0.1, 0.7, 0.0, 0.15, 0.05, 0.0, 0.0}, .mdot = 2.0, .T = 600.0, .P = 5e5};

Defaults withCombustion(const char* tag) {
  Defaults defaults(tag, "test exchanger");
  defaults.setInteger("nReactions", 1);
  defaults.setString("embeddedTypeReactions[0]", "ReactionOxidationEquilibriumCH4");
  return defaults;
}

// Molar flow [kmol/s] of a component in a stream's total phase.
double flowOf(const Stream& s, const char* name) {
  return s.totalProperties()->ndotcomps[static_cast<std::size_t>(components.lookup(name))].value();
}

// Atoms of C, H, O and N [kmol/s] in a stream's flows, counted from the
// formulas of the components: an account of its own, not the reaction's
// coefficients.
std::vector<double> atomFlows(const Stream& s) {
  struct Formula {
    const char* name;
    double c, h, o, n;
  };
  const Formula formulas[] = {{"CO2", 1, 0, 2, 0}, {"CH4", 1, 4, 0, 0}, {"H2O", 0, 2, 1, 0},
                              {"N2", 0, 0, 0, 2},  {"O2", 0, 0, 2, 0},  {"CO", 1, 0, 1, 0},
                              {"H2", 0, 2, 0, 0}};
  std::vector<double> atoms(4, 0.0);
  for (const Formula& f : formulas) {
    const double n = flowOf(s, f.name);
    atoms[0] += f.c * n;
    atoms[1] += f.h * n;
    atoms[2] += f.o * n;
    atoms[3] += f.n * n;
  }
  return atoms;
}

// ln K - ln Kist of the combustion from the outlet's mole fractions (all
// vapour at these temperatures; the coefficients sum to 0, so no pressure
// term).
double combustionGap(const Stream& out, const ReactionEquilibrium& r) {
  const auto x = [&](const char* name) {
    return out.totalProperties()
        ->fracs()[static_cast<std::size_t>(components.lookup(name))]
        .value();
  };
  const double lnKist =
      std::log(x("CO2")) + 2 * std::log(x("H2O")) - std::log(x("CH4")) - 2 * std::log(x("O2"));
  return std::log(r.K.value()) - lnKist;
}

template <class U>
void expectSpentReactantMet(const char* name, const char* streamType, double T) {
  SCOPED_TRACE(name);
  Feed hot = methaneRich;
  hot.T = T;
  ExchangerCase<U> c(withCombustion("HX"), {hot, nitrogen}, streamType);
  c.unit.reactionSides[0] = 0;
  auto& r = dynamic_cast<ReactionEquilibrium&>(*c.unit.reactions[0]);
  r.deltaT = Value(3000.0, "K");
  testing::internal::CaptureStdout();
  c.unit.go(1, 0);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(c.unit.errors().empty()) << ::testing::PrintToString(c.unit.errors());
  EXPECT_TRUE(c.unit.warnings().empty()) << ::testing::PrintToString(c.unit.warnings());
  const Stream& in = *c.ins[0];
  const Stream& out = *c.outs[0];
  // The equilibrium is met where a drum meets it (the flash's residual
  // tolerance), with the oxygen nearly used up.
  EXPECT_NEAR(combustionGap(out, r), 0.0, 1e-8);
  EXPECT_GT(flowOf(out, "O2"), 0.0);
  EXPECT_LT(flowOf(out, "O2"), 1e-5 * flowOf(in, "O2"));
  EXPECT_NEAR(flowOf(out, "O2"), flowOf(in, "O2") - 2 * r.conv.value(), 1e-15);
  // Atoms and mass kept on the hot side; the cold side's flows untouched.
  const std::vector<double> atomsIn = atomFlows(in), atomsOut = atomFlows(out);
  for (std::size_t k = 0; k < atomsIn.size(); ++k)
    EXPECT_NEAR(atomsOut[k], atomsIn[k], 1e-12 * atomsIn[k]) << "element " << k;
  EXPECT_NEAR(mdotOf(out), mdotOf(in), 1e-12 * mdotOf(in));
  for (const char* component : {"N2", "O2", "CH4"})
    EXPECT_EQ(flowOf(*c.outs[1], component), flowOf(*c.ins[1], component)) << component;
  // No heat leaves the unit: the enthalpy flows in, the heat of reaction
  // included, are the flows out.
  const double enthalpyIn =
      ExchangerCase<U>::enthalpyFlow(in) + ExchangerCase<U>::enthalpyFlow(*c.ins[1]);
  const double enthalpyOut =
      ExchangerCase<U>::enthalpyFlow(out) + ExchangerCase<U>::enthalpyFlow(*c.outs[1]);
  const double scale = std::fabs(ExchangerCase<U>::enthalpyFlow(in)) +
                       std::fabs(ExchangerCase<U>::enthalpyFlow(*c.ins[1]));
  EXPECT_NEAR(enthalpyOut, enthalpyIn, 1e-9 * scale);
}

// Methane burnt in the hot feed of either exchanger.
struct BurnerRow {
  const char* name;
  bool multi; // the multi-stream exchanger, else the two-stream one
  const char* streamType;
  double T;             // K, of the hot feed
  double oxygen = 0.05; // its mole fraction of oxygen, nitrogen making up the rest
};

TEST_F(ExchangerEquilibriumTest, AnEquilibriumThatNearlyUsesUpAReactantIsMet) {
  // clang-format off
  const BurnerRow cases[] = {
      {"two-stream, ideal gas at 600 K",                false, "StreamVapor",            600.0},
      {"two-stream, liquid-vapour kind at 600 K",       false, "StreamIdealLiquidVapor", 600.0},
      {"two-stream, ideal gas at 1000 K",               false, "StreamVapor",            1000.0},
      {"multi-stream, ideal gas at 600 K",              true,  "StreamVapor",            600.0},
      {"multi-stream, liquid-vapour kind at 600 K",     true,  "StreamIdealLiquidVapor", 600.0},
      {"multi-stream, liquid-vapour kind at 1000 K",    true,  "StreamIdealLiquidVapor", 1000.0},
  };
  // clang-format on
  for (const BurnerRow& k : cases) {
    if (k.multi)
      expectSpentReactantMet<MultiExchanger>(k.name, k.streamType, k.T);
    else
      expectSpentReactantMet<Exchanger>(k.name, k.streamType, k.T);
  }
}

// ---- an equilibrium met to the rounding of its rate ------------------------------------------

// The combustion at the hot outlet's own temperature (no approach): its
// constant from the standard Gibbs energies of formation
// (reactiontest::combustionGibbsEnergy), some 1e69 at 600 K, lies far
// beyond the largest the equilibrium takes, 2^52, so the oxygen left is what
// 2^52 leaves: about 3e-10 of the outlet, a few 1e-11 kmol/s beside the
// 5e-3 kmol/s that entered. The rate takes that oxygen as the difference of
// the two, whose last bit (8.7e-19 kmol/s) moves its logarithm by some 3e-8
// and the residual by twice that: no rate a double holds meets the
// equilibrium within the flash's residual tolerance, 1e-8. The unit ends at
// the rate a double holds nearest the root, and its verdict takes no other.

// The combustion's equilibrium residual at the rate `conv` [kmol/s] from
// the inlet's molar flows and the constant clipped at 2^52.
double combustionGapAt(const Stream& in, double conv) {
  const reactiontest::CombustionFeed feed{flowOf(in, "CO2"), flowOf(in, "CH4"), flowOf(in, "H2O"),
                                          flowOf(in, "O2"), flowOf(in, "N2")};
  return reactiontest::combustionGapAt(feed, conv, std::log(ReactionEquilibrium::largest));
}

// Whether the unit's verdict finds the equilibrium missed with the rate set
// to `conv` and the unit's residuals evaluated there, the rest of its
// answer held.
template <class U>
bool missedAt(U& unit, ReactionEquilibrium& r, double conv) {
  r.conv = Value(conv, "kmol/s");
  testing::internal::CaptureStdout();
  unit.go(2, 0);
  testing::internal::GetCapturedStdout();
  return !unit.missedEquilibrium().empty();
}

template <class U>
void expectMetToTheRateRounding(const BurnerRow& row) {
  SCOPED_TRACE(row.name);
  Feed hot = methaneRich;
  hot.T = row.T;
  hot.z[3] = 0.2 - row.oxygen;
  hot.z[4] = row.oxygen;
  ExchangerCase<U> c(withCombustion("HX"), {hot, nitrogen}, row.streamType);
  c.unit.reactionSides[0] = 0;
  auto& r = dynamic_cast<ReactionEquilibrium&>(*c.unit.reactions[0]);
  ASSERT_EQ(r.deltaT.value(), 0.0);
  testing::internal::CaptureStdout();
  c.unit.go(1, 0);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(c.unit.errors().empty()) << ::testing::PrintToString(c.unit.errors());
  EXPECT_TRUE(c.unit.warnings().empty()) << ::testing::PrintToString(c.unit.warnings());
  const Stream& in = *c.ins[0];
  const Stream& out = *c.outs[0];
  // The published Gibbs energies put the constant far above its clipping
  // at the outlet's temperature: the target is 2^52.
  const double Tout = out.temperature.value();
  EXPECT_GT(-reactiontest::combustionGibbsEnergy / (8314.46 * Tout),
            std::log(ReactionEquilibrium::largest) + 10.0)
      << Tout;
  EXPECT_GT(r.K.value(), ReactionEquilibrium::largest);
  // The outlet's flows are the inlet's moved by the stoichiometry at the
  // rate; atoms and mass kept.
  const double conv = r.conv.value();
  const struct {
    const char* name;
    double nu;
  } stoichiometry[] = {{"CH4", -1}, {"O2", -2}, {"CO2", 1}, {"H2O", 2}, {"N2", 0}};
  for (const auto& s : stoichiometry)
    EXPECT_NEAR(flowOf(out, s.name), flowOf(in, s.name) + s.nu * conv, 1e-15) << s.name;
  EXPECT_GT(flowOf(out, "O2"), 0.0);
  EXPECT_LT(flowOf(out, "O2"), 1e-7 * flowOf(in, "O2"));
  const std::vector<double> atomsIn = atomFlows(in), atomsOut = atomFlows(out);
  for (std::size_t k = 0; k < atomsIn.size(); ++k)
    EXPECT_NEAR(atomsOut[k], atomsIn[k], 1e-12 * atomsIn[k]) << "element " << k;
  EXPECT_NEAR(mdotOf(out), mdotOf(in), 1e-12 * mdotOf(in));
  // The residual at the rate, counted here on its own, lies beyond the
  // flash's tolerance; the representable rates either side miss by more.
  const double miss = std::fabs(combustionGapAt(in, conv));
  EXPECT_GT(miss, 1e-8);
  const double below = std::nextafter(conv, 0.0), above = std::nextafter(conv, 1.0);
  EXPECT_GT(std::fabs(combustionGapAt(in, below)), miss);
  EXPECT_GT(std::fabs(combustionGapAt(in, above)), miss);
  // The unit's verdict takes neither of them, nor a rate cut short of the
  // root by a millionth of the oxygen left; the answer itself stands.
  EXPECT_TRUE(missedAt(c.unit, r, below));
  EXPECT_TRUE(missedAt(c.unit, r, above));
  EXPECT_TRUE(missedAt(c.unit, r, conv - 0.5e-6 * flowOf(out, "O2")));
  EXPECT_FALSE(missedAt(c.unit, r, conv));
}

// An exchanger whose own solve stops after a few iterations, its rate still
// far from the root.
template <class U>
class CutShort : public U {
 public:
  CutShort(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
        U(defaults, id, store, parent, root) {
    this->solver_.setMaxIterations(cutAfter);
  }
  static constexpr int cutAfter = 3;
};

// A rate cut short misses its equilibrium by far more than the rounding of
// the rate, and the unit says so.
template <class U>
void expectCutShortFails(const char* name, const char* streamType, double T) {
  SCOPED_TRACE(name);
  Feed hot = methaneRich;
  hot.T = T;
  ExchangerCase<CutShort<U>> c(withCombustion("HX"), {hot, nitrogen}, streamType);
  c.unit.reactionSides[0] = 0;
  testing::internal::CaptureStdout();
  c.unit.go(1, 0);
  testing::internal::GetCapturedStdout();
  const std::vector<std::string>& errors = c.unit.errors();
  const std::string prefix =
      "Equilibrium convergence failure; the equilibrium of reactions[0] missed by ";
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& e) {
    return e.rfind(prefix, 0) == 0;
  })) << ::testing::PrintToString(errors);
}

TEST_F(ExchangerEquilibriumTest, AnEquilibriumIsMetToTheRoundingOfItsRate) {
  // At 5.04 % oxygen the multi-stream exchanger's rate takes over a hundred
  // steps down to its round-off; at 5.08 % the rate nearest the root is
  // none that an unknown scaled onto 1 .. 10 can take.
  // clang-format off
  const BurnerRow cases[] = {
      {"two-stream, ideal gas at 600 K",                false, "StreamVapor",            600.0},
      {"two-stream, liquid-vapour kind at 600 K",       false, "StreamIdealLiquidVapor", 600.0},
      {"two-stream, ideal gas at 1000 K",               false, "StreamVapor",            1000.0},
      {"two-stream, 5.04 % oxygen",                     false, "StreamVapor",            600.0, 0.0504},
      {"two-stream, 5.08 % oxygen",                     false, "StreamVapor",            600.0, 0.0508},
      {"multi-stream, ideal gas at 600 K",              true,  "StreamVapor",            600.0},
      {"multi-stream, liquid-vapour kind at 600 K",     true,  "StreamIdealLiquidVapor", 600.0},
      {"multi-stream, ideal gas at 1000 K",             true,  "StreamVapor",            1000.0},
      {"multi-stream, 5.04 % oxygen",                   true,  "StreamVapor",            600.0, 0.0504},
      {"multi-stream, 5.08 % oxygen",                   true,  "StreamVapor",            600.0, 0.0508},
  };
  // clang-format on
  for (const BurnerRow& k : cases) {
    if (k.multi)
      expectMetToTheRateRounding<MultiExchanger>(k);
    else
      expectMetToTheRateRounding<Exchanger>(k);
  }
}

TEST_F(ExchangerEquilibriumTest, AnEquilibriumCutShortStillFails) {
  // clang-format off
  const BurnerRow cases[] = {
      {"two-stream, ideal gas at 600 K",            false, "StreamVapor",            600.0},
      {"two-stream, liquid-vapour kind at 600 K",   false, "StreamIdealLiquidVapor", 600.0},
      {"multi-stream, ideal gas at 600 K",          true,  "StreamVapor",            600.0},
      {"multi-stream, liquid-vapour kind at 600 K", true,  "StreamIdealLiquidVapor", 600.0},
  };
  // clang-format on
  for (const BurnerRow& k : cases) {
    if (k.multi)
      expectCutShortFails<MultiExchanger>(k.name, k.streamType, k.T);
    else
      expectCutShortFails<Exchanger>(k.name, k.streamType, k.T);
  }
}

} // namespace
