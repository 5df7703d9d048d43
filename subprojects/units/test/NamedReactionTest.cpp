// The named reactions: their key components and stoichiometry, their
// calculation at fixed conversion, and the water-gas shift's equilibrium
// constant.

#include "ReactionTestSupport.h"

#include "vurex/test/ErrorMessage.h"
#include "vurex/units/ReactionOxidationCO.h"
#include "vurex/units/ReactionOxidationEquilibriumCH4.h"
#include "vurex/units/ReactionOxidationHydrocarbon.h"
#include "vurex/units/ReactionSynthesisNH3.h"
#include "vurex/units/ReactionWaterGasShiftEquilibrium.h"

#include <gmock/gmock.h>

#include <cmath>
#include <map>

namespace {

using namespace reactiontest;
using ::testing::HasSubstr;

// Ten times the machine epsilon of double, the relative margin by which a conversion limited by
// another reactant stays below the exact limit.
constexpr double tenEpsilon = 2.220446049250313e-15;

// The named reactions look up their species by name when they are built, and a missing one throws,
// so the list must hold all species before a test creates anything.
class NamedTest : public WithComponents {
 protected:
  void SetUp() override { fillComponents(allSpecies()); }
};

// Expected key and coefficients of one reaction, by species name so that the order of the
// component list does not matter.
struct StoichiometryCase {
  const char* name;
  const char* key;
  std::map<std::string, double> coefficients; // the others are 0
};

// Most reactions are written per mole of key, but the N2 oxidations are written per mole of NO2,
// which gives their key -0.5. The ammonia synthesis has NH3 as key with -1, so a positive
// conversion decomposes it. The shift reactions likewise consume CO2 and H2, the reverse of the
// usual way of writing them.
TEST_F(NamedTest, KeyAndCoefficientsOfEveryReaction) {
  // clang-format off
  const StoichiometryCase cases[] = {
      {"ReactionOxidationCO", "CO", {{"CO", -1}, {"O2", -0.5}, {"CO2", 1}}},
      {"ReactionOxidationMeOH", "CH4O", {{"CH4O", -1}, {"O2", -1.5}, {"CO2", 1}, {"H2O", 2}}},
      {"ReactionOxidationNH3", "NH3", {{"NH3", -1}, {"O2", -0.75}, {"N2", 0.5}, {"H2O", 1.5}}},
      {"ReactionOxidationPhenol", "C6H6O", {{"C6H6O", -1}, {"O2", -7}, {"CO2", 6}, {"H2O", 3}}},
      {"ReactionWaterGasC", "C", {{"C", -1}, {"H2O", -1}, {"CO", 1}, {"H2", 1}}},
      {"ReactionOxidationN2", "N2", {{"N2", -0.5}, {"O2", -1}, {"NO2", 1}}},
      {"ReactionOxidationEquilibriumN2", "N2", {{"N2", -0.5}, {"O2", -1}, {"NO2", 1}}},
      {"ReactionReformingCH4", "CH4", {{"CH4", -1}, {"H2O", -1}, {"CO", 1}, {"H2", 3}}},
      {"ReactionReformingEquilibriumCH4", "CH4", {{"CH4", -1}, {"H2O", -1}, {"CO", 1}, {"H2", 3}}},
      {"ReactionReformingC2H6", "C2H6", {{"C2H6", -1}, {"H2O", -2}, {"CO", 2}, {"H2", 5}}},
      {"ReactionReformingEquilibriumC2H6", "C2H6", {{"C2H6", -1}, {"H2O", -2}, {"CO", 2}, {"H2", 5}}},
      {"ReactionReformingC3H8", "C3H8", {{"C3H8", -1}, {"H2O", -3}, {"CO", 3}, {"H2", 7}}},
      {"ReactionReformingEquilibriumC3H8", "C3H8", {{"C3H8", -1}, {"H2O", -3}, {"CO", 3}, {"H2", 7}}},
      {"ReactionReformingMeOH", "CH4O", {{"CH4O", -1}, {"H2O", -1}, {"CO2", 1}, {"H2", 3}}},
      {"ReactionReformingEquilibriumMeOH", "CH4O", {{"CH4O", -1}, {"H2O", -1}, {"CO2", 1}, {"H2", 3}}},
      {"ReactionSynthesisNH3", "NH3", {{"N2", 0.5}, {"H2", 1.5}, {"NH3", -1}}},
      {"ReactionSynthesisEquilibriumNH3", "NH3", {{"N2", 0.5}, {"H2", 1.5}, {"NH3", -1}}},
      {"ReactionWaterGasShift", "CO2", {{"CO", 1}, {"H2O", 1}, {"CO2", -1}, {"H2", -1}}},
      {"ReactionWaterGasShiftEquilibrium", "CO2", {{"CO", 1}, {"H2O", 1}, {"CO2", -1}, {"H2", -1}}},
      {"ReactionOxidationHydrocarbon", "CH4", {{"CH4", -1}, {"O2", -2}, {"CO2", 1}, {"H2O", 2}}},
      {"ReactionOxidationEquilibriumCH4", "CH4", {{"CH4", -1}, {"O2", -2}, {"CO2", 1}, {"H2O", 2}}},
      {"ReactionOxidationNaphthalene", "C10H8", {{"C10H8", -1}, {"O2", -12}, {"CO2", 10}, {"H2O", 4}}},
      {"ReactionOxidationH2", "H2", {{"H2", -1}, {"O2", -0.5}, {"H2O", 1}}},
      {"ReactionOxidationC", "C", {{"C", -1}, {"O2", -1}, {"CO2", 1}}},
  };
  // clang-format on
  for (const StoichiometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Creating through the common base lets one loop cover all the types; the type itself is
    // chosen by name in the factory.
    const auto r = create<ReactionYield>(c.name);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->keycomp.value(), components.lookup(c.key));
    EXPECT_EQ(r->option.value(), "z");
    // The loop runs over the whole list, so a coefficient on a species that does not belong to the
    // reaction fails as well.
    for (int i = 0; i < NCOMPONENTS; ++i) {
      const std::string& name = components[i]->name();
      const auto found = c.coefficients.find(name);
      const double nu = found == c.coefficients.end() ? 0.0 : found->second;
      EXPECT_EQ(r->coeff[static_cast<std::size_t>(i)].value(), nu) << name;
      // coeffm is the coefficient on a mass basis, the molar one times the molar mass.
      EXPECT_DOUBLE_EQ(r->coeffm[static_cast<std::size_t>(i)].value(),
                       nu * components[i]->mw().value())
          << name;
    }
  }
}

// Without the fixture the list is filled and cleared by hand, since this test needs the five
// kernel components instead of all species.
TEST(NamedKernelTest, MethaneCombustionOnTheKernelList) {
  fillKernelComponents();
  // The factory name differs from the type: the object is a ReactionOxidationHydrocarbon, and the
  // warning below uses that type name.
  const auto r = create<ReactionOxidationHydrocarbon>("ReactionOxidationCH4");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->keycomp.value(), 1);
  const double expected[] = {1, -1, 2, 0, -2}; // CO2, CH4, H2O, N2, O2
  double massSum = 0.0;
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(r->coeff[i].value(), expected[i]) << i;
    massSum += r->coeffm[i].value();
  }
  // Coefficients times molar masses cancel for a balanced reaction; the tolerance only covers
  // rounding.
  EXPECT_NEAR(massSum, 0.0, 1e-12) << "mass is conserved";

  // 1 kmol/s each of CH4 and O2 at full conversion: O2 runs out first.
  const auto phase = molarPhase({0, 1, 0, 0, 1});
  // The reaction works directly on this phase, so its flows are the outlet flows after calculate.
  r->setOut(*phase);
  r->z = Value(1.0);
  r->calculate(0);
  // Full conversion needs 2 kmol/s of O2 and only 1 is there, so the limit is 1 / 2 = 0.5, less
  // the margin.
  EXPECT_DOUBLE_EQ(r->actconv.value(), 0.5 * (1.0 - tenEpsilon));
  EXPECT_EQ(r->warnings(), std::vector<std::string>{"Conversion too high for component O2 in "
                                                    "Reaction type ReactionOxidationHydrocarbon"});
  // The margin leaves about 2e-15 kmol/s of O2, which keeps the flow above zero in spite of
  // rounding.
  EXPECT_GT(phase->ndotcomps[4].value(), 0.0);

  // The other named reactions need species the kernel does not list.
  const std::string message = messageOf([] {
    NodeFactory::create("ReactionOxidationCO", Defaults("R1", ""), 0, nullptr, nullptr, nullptr);
  });
  EXPECT_THAT(message, HasSubstr("Component CO not found in component list"));
  // The list is shared by all tests in the program, so it is not left filled.
  components.clear();
}

// Burning 3 kmol/s of CO takes 1.5 of the 2 kmol/s O2 and leaves 0.5. As O2 does not limit, no
// margin applies and CO ends at exactly zero. Using up the key completely is not an excess, hence
// no warning.
TEST_F(NamedTest, CarbonMonoxideBurnsCompletelyWithOxygenInExcess) {
  const auto r = create<ReactionOxidationCO>("ReactionOxidationCO");
  const int co = components.lookup("CO");
  const int o2 = components.lookup("O2");
  const int co2 = components.lookup("CO2");
  std::vector<double> feed(static_cast<std::size_t>(NCOMPONENTS), 0.0);
  feed[static_cast<std::size_t>(co)] = 3.0;
  feed[static_cast<std::size_t>(o2)] = 2.0;
  const auto phase = molarPhase(feed);
  r->setOut(*phase);
  r->z = Value(1.0);
  r->calculate(0);
  EXPECT_TRUE(r->warnings().empty());
  EXPECT_EQ(phase->ndotcomps[static_cast<std::size_t>(co)].value(), 0.0);
  EXPECT_EQ(phase->ndotcomps[static_cast<std::size_t>(o2)].value(), 0.5);
  EXPECT_EQ(phase->ndotcomps[static_cast<std::size_t>(co2)].value(), 3.0);
}

// The last three flows are outlet totals read from the phase after the reaction, not changes.
struct AmmoniaCase {
  const char* name;
  double z;
  double nh3;
  double nh3Out;
  double n2Out;
  double h2Out;
  std::vector<std::string> warnings;
};

// The sign of z gives the direction. With 2 kmol/s NH3, z = 0.5 splits 1 kmol/s into 0.5 N2 and
// 1.5 H2, and z = -0.5 forms the same amount. Without NH3 the extent is 0.5 * 0 = 0, so the flows
// stay as they were and only a warning tells of it.
TEST_F(NamedTest, AmmoniaDecomposesOrForms) {
  // clang-format off
  const AmmoniaCase cases[] = {
      {.name = "HalfDecomposed", .z = 0.5,  .nh3 = 2, .nh3Out = 1, .n2Out = 10.5, .h2Out = 31.5, .warnings = {}},
      {.name = "Formed",         .z = -0.5, .nh3 = 2, .nh3Out = 3, .n2Out = 9.5,  .h2Out = 28.5, .warnings = {}},
      {.name = "NoAmmonia",      .z = 0.5,  .nh3 = 0, .nh3Out = 0, .n2Out = 10,   .h2Out = 30,
       .warnings = {"Zero flow of key component NH3"}},
  };
  // clang-format on
  for (const AmmoniaCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = create<ReactionSynthesisNH3>("ReactionSynthesisNH3");
    // Species that are not set below enter with zero flow; indices come from lookup because their
    // positions are not fixed here.
    std::vector<double> feed(static_cast<std::size_t>(NCOMPONENTS), 0.0);
    feed[static_cast<std::size_t>(components.lookup("NH3"))] = c.nh3;
    feed[static_cast<std::size_t>(components.lookup("N2"))] = 10;
    feed[static_cast<std::size_t>(components.lookup("H2"))] = 30;
    const auto phase = molarPhase(feed);
    r->setOut(*phase);
    r->z = Value(c.z);
    r->calculate(0);
    EXPECT_EQ(r->warnings(), c.warnings);
    EXPECT_DOUBLE_EQ(phase->ndotcomps[static_cast<std::size_t>(components.lookup("NH3"))].value(),
                     c.nh3Out);
    EXPECT_DOUBLE_EQ(phase->ndotcomps[static_cast<std::size_t>(components.lookup("N2"))].value(),
                     c.n2Out);
    EXPECT_DOUBLE_EQ(phase->ndotcomps[static_cast<std::size_t>(components.lookup("H2"))].value(),
                     c.h2Out);
  }
}

struct ShiftCase {
  const char* name;
  double T;
  // The reciprocal, because K belongs to the reaction as coded, from CO2 and H2 to CO and H2O. The
  // inverse is the constant of the usual shift direction, which falls as the temperature rises.
  double tenToF; // 1 / K
  double tolerance;
};

TEST_F(NamedTest, WaterGasShiftConstantFollowsItsCorrelation) {
  // clang-format off
  const ShiftCase cases[] = {
      {.name = "At500K",  .T = 500,  .tenToF = 138.6, .tolerance = 0.05},
      {.name = "At1000K", .T = 1000, .tenToF = 1.44,  .tolerance = 0.005},
      {.name = "At1100K", .T = 1100, .tenToF = 0.99,  .tolerance = 0.005},
  };
  // clang-format on
  for (const ShiftCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = create<ReactionWaterGasShiftEquilibrium>("ReactionWaterGasShiftEquilibrium");
    // Any value other than 1 would do: it shows that calculateKSollwert resets Kgibbs itself.
    r->Kgibbs = Value(7.0);
    // Teq is the only input set for the correlation, and it must be in place before the call.
    r->Teq = kelvin(c.T);
    r->calculateKSollwert();
    EXPECT_NEAR(1.0 / r->K.value(), c.tenToF, c.tolerance);
    EXPECT_EQ(r->Kgibbs.value(), 1.0);
    EXPECT_TRUE(r->errors().empty());
  }
  const auto r = create<ReactionWaterGasShiftEquilibrium>("ReactionWaterGasShiftEquilibrium");
  r->Teq = kelvin(1000);
  r->calculateKSollwert();
  // K itself is checked more tightly here than its reciprocal above: 1 / 0.6927 is about 1.444,
  // which agrees with the 1.44 of the table.
  EXPECT_NEAR(r->K.value(), 0.6927, 0.00005);
}

// The equilibrium temperature is Tact plus deltaT, so the two cases give 0 K and -200 K. Zero is
// refused as well.
TEST_F(NamedTest, WaterGasShiftRefusesANonPositiveTemperature) {
  for (const double deltaT : {-1000.0, -1200.0}) {
    SCOPED_TRACE(deltaT);
    const auto r = create<ReactionWaterGasShiftEquilibrium>("ReactionWaterGasShiftEquilibrium");
    // A known K shows that the refusal comes before the constant is overwritten.
    r->K = Value(0.25);
    r->Tact = kelvin(1000);
    r->deltaT = kelvin(deltaT);
    std::vector<Value> x(static_cast<std::size_t>(NCOMPONENTS), Value(0.1));
    r->calculateEquilibrium(Vector(x));
    EXPECT_EQ(r->errors(), std::vector<std::string>{"Teq must be positive"});
    EXPECT_EQ(r->K.value(), 0.25);
  }
}

// The defaults ask for ethane, C2H6, which would need 3.5 O2. The type ignores them and sets one
// carbon and four hydrogen atoms, so key and coefficients stay those of methane.
TEST_F(NamedTest, EquilibriumMethaneAlwaysBurnsMethane) {
  Defaults defaults("R1", "reaction");
  defaults.setInteger("x", 2).setInteger("y", 6);
  const auto r =
      create<ReactionOxidationEquilibriumCH4>("ReactionOxidationEquilibriumCH4", defaults);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->keycomp.value(), components.lookup("CH4"));
  EXPECT_EQ(r->coeff[static_cast<std::size_t>(components.lookup("O2"))].value(), -2.0);
  EXPECT_EQ(r->x.value(), 1);
  EXPECT_EQ(r->y.value(), 4);
}

struct FormulaCase {
  int x;
  int y;
  const char* formula;
};

// An element with no atoms is left out, and a count of one is not written: 1 and 0 give C, 0 and 2
// give H2. The formula is also the name by which the constructor finds the key, so the test checks
// both together.
TEST_F(NamedTest, HydrocarbonFormulaFollowsItsAtoms) {
  // clang-format off
  const FormulaCase cases[] = {
      {1, 4, "CH4"}, {2, 6, "C2H6"}, {0, 2, "H2"}, {1, 0, "C"}, {10, 8, "C10H8"}, {0, 0, ""},
  };
  // clang-format on
  for (const FormulaCase& c : cases) {
    SCOPED_TRACE(c.formula);
    EXPECT_EQ(ReactionOxidationHydrocarbon::formula(c.x, c.y), c.formula);
    Defaults defaults("R1", "reaction");
    defaults.setInteger("x", c.x).setInteger("y", c.y);
    // The key is compared inside the lambda because the object exists only there; if creation
    // throws, the check is skipped and the message is examined instead.
    const std::string message = messageOf([&] {
      const auto r = create<ReactionOxidationHydrocarbon>("ReactionOxidationHydrocarbon", defaults);
      EXPECT_EQ(r->keycomp.value(), components.lookup(c.formula));
    });
    // Without any atoms there is no component to look up, so construction has to throw.
    if (c.x == 0 && c.y == 0) {
      EXPECT_THAT(message, HasSubstr("Non-existing component error: Component  not found"));
    } else {
      EXPECT_EQ(message, "(nothing thrown)");
    }
  }
}

// The upper bound excludes 999 itself. 998 passes the range check and fails only later, at the
// component lookup. The name C998H4 in that message also shows that y is 4 when the defaults do
// not set it.
TEST_F(NamedTest, AtomCountsAreBounded) {
  Defaults defaults("R1", "reaction");
  defaults.setInteger("x", 999);
  EXPECT_THAT(messageOf([&] { create<ReactionYield>("ReactionOxidationHydrocarbon", defaults); }),
              HasSubstr("Integer parameter x = 999 must be stricly smaller than 999"));
  // x is already among the defaults, so its entry is replaced rather than set a second time.
  defaults.replaceInteger("x", 998);
  EXPECT_THAT(messageOf([&] { create<ReactionYield>("ReactionOxidationHydrocarbon", defaults); }),
              HasSubstr("Component C998H4 not found in component list"));
}

} // namespace
