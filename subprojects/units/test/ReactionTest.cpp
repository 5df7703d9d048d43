// The reaction base: its value items, the phase it acts on and the choice of
// coefficient set, the stoichiometry setter and the component rates.

#include "ReactionTestSupport.h"

#include "vurex/test/ErrorMessage.h"
#include "vurex/units/ReactionYield.h"

#include <gmock/gmock.h>

namespace {

using namespace reactiontest;
using ::testing::HasSubstr;

// The list is filled before the reaction is built.
struct KernelList {
  KernelList() { fillKernelComponents(); }
};

class ReactionBaseTest : public WithComponents {
 protected:
  // Members are constructed in declaration order, so list has to stand above reaction. With the
  // two swapped, the reaction's constructor would meet an empty component list and throw.
  KernelList list;
  ReactionYield reaction{Defaults("R1", "reaction"), 0, nullptr, nullptr, nullptr};
};

// A plain TEST without the fixture, because the fixture's own reaction needs a filled list. The
// clear removes whatever an earlier test left in the shared list.
TEST(ReactionConstructionTest, EmptyComponentListIsRefused) {
  components.clear();
  const std::string message =
      messageOf([] { ReactionYield r(Defaults("R1", "reaction"), 0, nullptr, nullptr, nullptr); });
  EXPECT_THAT(message, HasSubstr("Error was thrown by function: Reaction::Reaction\n"));
  EXPECT_THAT(message, HasSubstr("Generic Run-Time error: no components defined"));
}

TEST_F(ReactionBaseTest, ValueItemsCarryTheirTagsDefaultsAndFlags) {
  struct Row {
    const char* tag;
    const char* description;
    const char* unit;
    bool output;
  };
  // clang-format off
  const Row rows[] = {
      {.tag = "conv",      .description = "Rate of Reaction", .unit = "[invalid unit]", .output = false},
      {.tag = "actconv",   .description = "Actual rate of Reaction", .unit = "[invalid unit]", .output = true},
      {.tag = "z",         .description = "Fractional conversion in terms of key component", .unit = "", .output = true},
      {.tag = "coeff[0]",  .description = "Molar stoichiometric coefficient of CO2", .unit = "", .output = false},
      {.tag = "coeff[4]",  .description = "Molar stoichiometric coefficient of O2", .unit = "", .output = false},
      {.tag = "coeffm[1]", .description = "Mass based stoichiometric coefficient of CH4", .unit = "", .output = false},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tag);
    const Quantity& q = *reaction.quantities().at(row.tag);
    EXPECT_EQ(q.description(), row.description);
    EXPECT_EQ(q.value(), 0.0);
    EXPECT_EQ(q.unitString(), row.unit);
    EXPECT_EQ(q.output(), row.output);
    EXPECT_FALSE(q.input());
  }
  // Three quantities of the reaction itself (conv, actconv, z) plus one molar and one mass-based
  // coefficient for each of the five components, 13 in all.
  EXPECT_EQ(reaction.quantities().size(), 3u + 2u * 5u);
  // -1 lies outside the component indices 0 to 4, so a new reaction has no key component until one
  // is set.
  EXPECT_EQ(reaction.integers().at("keycomp")->value(), -1);
  EXPECT_EQ(reaction.integers().at("keycomp")->description(), "Key component");
  EXPECT_EQ(reaction.strings().at("option")->value(), "z");
  EXPECT_EQ(reaction.category(), 5);
  EXPECT_EQ(reaction.objective(), nullptr);
}

TEST_F(ReactionBaseTest, PhaseGivesTheRateUnitAndTheCoefficientSet) {
  reaction.setCoefficient("CH4", -1.0);
  reaction.setCoefficient("O2", -2.0);
  struct Row {
    const char* name;
    std::unique_ptr<Phase::Mass> phase;
    const char* unit;
    const std::vector<Quantity>* active;
  };
  // The same composition twice, 1 kmol/s CH4 and 3 kmol/s O2; massPhase multiplies by the
  // molecular weights. The last field is the address of the coefficient vector expected after
  // init, so the check is on which set is in use, not on equal values.
  Row rows[] = {
      {"molar", molarPhase({0, 1, 0, 0, 3}), "kmol/s", &reaction.coeff},
      {"mass only", massPhase({0, 1, 0, 0, 3}), "kg/s", &reaction.coeffm},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    reaction.conv = Value(0.25);
    reaction.setOut(*row.phase);
    EXPECT_EQ(reaction.conv.unitString(), Value(1.0, row.unit).unitString());
    EXPECT_EQ(reaction.actconv.unitString(), Value(1.0, row.unit).unitString());
    EXPECT_EQ(reaction.conv.value(), 0.25) << "only the unit is replaced";
    reaction.init();
    EXPECT_EQ(&reaction.activeCoefficients(), row.active);
    for (int i = 0; i < NCOMPONENTS; ++i)
      EXPECT_EQ(reaction.inletFlow(i).value(), row.phase->flow(i).value()) << i;
    // Takes the unit off conv again, so that the second row does not start with the kmol/s of the
    // first.
    reaction.conv.setUnits(adimensionalUnits);
  }
}

TEST_F(ReactionBaseTest, FlowsOfAnotherUnitAreRefused) {
  const auto phase = massPhase({1, 0, 0, 0, 0});
  phase->mdotcomps[0].setUnits(Value(1.0, "m3/s").units());
  reaction.setOut(*phase);
  // setOut ran outside messageOf, so the refusal has to come from init. One component in m3/s,
  // neither molar nor mass-based, is enough for it.
  const std::string message = messageOf([&] { reaction.init(); });
  EXPECT_THAT(message, HasSubstr("Error was thrown by function: Reaction::init\n"));
  EXPECT_THAT(message, HasSubstr("Generic Run-Time error: incorrect units for ni"));
}

TEST_F(ReactionBaseTest, CoefficientsAreSetByName) {
  reaction.setCoefficient("CO2", 2.0);
  EXPECT_EQ(reaction.coeff[0].value(), 2.0);
  // The mass-based coefficient is the molar one times the molecular weight: 2 * 44.00964 kg/kmol =
  // 88.01928.
  EXPECT_DOUBLE_EQ(reaction.coeffm[0].value(), 88.01928);
  // The other components keep 0.
  for (std::size_t i = 1; i < 5; ++i) {
    EXPECT_EQ(reaction.coeff[i].value(), 0.0);
    EXPECT_EQ(reaction.coeffm[i].value(), 0.0);
  }
  // Caught by hand because the type of the exception matters here as well as its text.
  try {
    reaction.setCoefficient("CO", 1.0);
    ADD_FAILURE() << "nothing thrown";
  } catch (const ErrorNoComponent& e) {
    EXPECT_THAT(e.message(), HasSubstr("Component CO not found in component list"));
  }
}

TEST_F(ReactionBaseTest, ComponentRatesFollowTheActiveCoefficients) {
  // Before any init: the molar set is active and the rate is zero.
  reaction.setCoefficient("CH4", -1.0);
  for (int i = 0; i < NCOMPONENTS; ++i)
    EXPECT_EQ(reaction.componentRate(i).value(), 0.0) << i;

  const auto phase = molarPhase({0, 1, 0, 0, 3});
  reaction.setOut(*phase);
  reaction.init();
  // Sets the actual rate directly, without calculate, to test the product alone: 0.5 kmol/s times
  // -1 gives -0.5 for CH4. O2 has a flow of 3 but no coefficient, so its rate stays 0.
  reaction.actconv = Value(0.5, "kmol/s");
  const double expected[] = {0.0, -0.5, 0.0, 0.0, 0.0};
  for (int i = 0; i < NCOMPONENTS; ++i) {
    EXPECT_EQ(reaction.componentRate(i).value(), expected[i]) << i;
    EXPECT_EQ(reaction.componentRate(i).unitString(), Value(1.0, "kmol/s").unitString());
  }
  // The reaction reads and writes the phase's flows in place.
  reaction.outFlow(4) = Value(2.5, "kmol/s");
  EXPECT_EQ(phase->ndotcomps[4].value(), 2.5);
}

} // namespace
