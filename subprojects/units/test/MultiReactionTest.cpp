// The two-phase reaction: its items, the conversion bounded by the reactants
// of both phases, the result phases, and the calculations it refuses.

#include "ReactionTestSupport.h"

#include "vurex/test/ErrorMessage.h"
#include "vurex/units/MultiReaction.h"

#include <gmock/gmock.h>

#include <array>

namespace {

using namespace reactiontest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Components: 0 CO2, 1 CH4, 2 H2O, 3 N2, 4 O2.
using Five = std::array<double, 5>;

// Fixture that owns the two inlet phases and the reaction between them. The reaction reads the
// inlets through outp and puts only the change of each flow into its own phases, so a test adds
// inlet and result to get the outlet. The flows, coefficients and z must all be set before
// calculate is called.
class MultiReactionTest : public WithComponents {
 protected:
  // The position of a number in a Five is its component index, so the list has to be filled before
  // any phase or reaction is built.
  void SetUp() override { fillKernelComponents(); }

  // A reaction over two molar phases with the given flows, key CH4 in
  // phase 0 unless changed.
  void prepare(const Five& flows0, const Five& flows1) {
    phase0 = molarPhase(std::vector<double>(flows0.begin(), flows0.end()));
    phase1 = molarPhase(std::vector<double>(flows1.begin(), flows1.end()));
    reaction = create<MultiReaction<2>>("MultiReaction<2>");
    // outp takes plain pointers and the fixture keeps ownership, so both phases must stay alive
    // for as long as the reaction may calculate.
    reaction->outp[0] = phase0.get();
    reaction->outp[1] = phase1.get();
    // A new reaction starts with -1 for both key items, and calculate refuses that. A test that
    // wants another key must set it after prepare.
    reaction->keycomp = 1;
    reaction->keyphase = 0;
  }
  void coefficients(int phase, const Five& nu) {
    // All five entries of the phase are written, zeros included, so none keeps an earlier value.
    for (std::size_t i = 0; i < 5; ++i)
      reaction->coeffv[static_cast<std::size_t>(phase)][i] = Value(nu[i]);
  }
  std::vector<double> result(int phase) {
    return flows(*reaction->phases[static_cast<std::size_t>(phase)]);
  }

  std::unique_ptr<PhaseTotal> phase0;
  std::unique_ptr<PhaseTotal> phase1;
  // Declared after the phases so that it is destroyed before them, while its pointers are still
  // valid.
  std::unique_ptr<MultiReaction<2>> reaction;
};

TEST_F(MultiReactionTest, ItemsAndResultPhases) {
  prepare({0, 1, 0, 0, 0}, {0, 0, 0, 0, 1});
  const MultiReaction<2>& r = *reaction;
  EXPECT_EQ(r.nPhases.value(), 2);
  // The unset keys are read from new objects because prepare has already given r a key.
  EXPECT_EQ(MultiReaction<2>(Defaults("M", ""), 0, nullptr, nullptr, nullptr).keycomp.value(), -1);
  EXPECT_EQ(MultiReaction<2>(Defaults("M", ""), 0, nullptr, nullptr, nullptr).keyphase.value(), -1);
  EXPECT_EQ(r.integers().at("nPhases")->description(), "Number of reacting phases");
  // The item name puts the phase first and the component second, while the description below gives
  // the component first: component 3, phase 1.
  const Quantity& coefficient = *r.quantities().at("coeffv[1][3]");
  EXPECT_EQ(&coefficient, &r.coeffv[1][3]);
  EXPECT_EQ(coefficient.description(), "stoichiometric coefficient for component 3 1");
  // z, actz and conv are three, and each phase adds one coefficient per component: 3 + 2 * 5 = 13.
  EXPECT_EQ(r.quantities().size(), 3u + 2u * 5u);
  EXPECT_EQ(r.quantities().at("conv")->unitString(), Value(1.0, "kmol/s").unitString());
  EXPECT_TRUE(r.actz.output());
  EXPECT_TRUE(r.conv.output());
  EXPECT_FALSE(r.z.output());
  ASSERT_EQ(r.phases.size(), 2u);
  EXPECT_EQ(r.phases[1]->tag(), "phases[1]");
  EXPECT_EQ(r.phases[1]->description(), "reacting phase 1");
  EXPECT_EQ(r.childrenCount(), 0u);
  EXPECT_EQ(r.category(), 5);
}

// z is the requested conversion of the key, actz the one reached, and conv the extent in kmol/s,
// which is actz times the key's inlet flow over its negated coefficient. In the row Free that is
// 0.5 * 2 / 1 = 1, so O2 with coefficient -2 changes by -2.
struct ConversionCase {
  const char* name;
  Five nu0;
  Five nu1;
  Five flows0;
  Five flows1;
  double z;
  double actz;
  double conv;
  std::vector<std::string> errors;
};

// Each reactant is held against the extent already in force. In SecondMoreLimiting, 1.5 * 2 = 3 is
// cut to 2 by CH4, then to 1 / 2 = 0.5 by O2, so actz is 0.5 / 2 = 0.25 and both are reported. In
// FirstMoreLimiting, O2 allows 5 / 2 = 2.5, which is above the 2 left by CH4, so only CH4 is
// reported.
TEST_F(MultiReactionTest, ConversionIsBoundedByEveryReactant) {
  // clang-format off
  const ConversionCase cases[] = {
      {.name = "NoConversion", .nu0 = {1, -1, 0, 0, 0}, .nu1 = {0, 0, 2, 0, -2}, .flows0 = {0, 2, 0, 0, 0},
       .flows1 = {0, 0, 0, 0, 1}, .z = 0, .actz = 0, .conv = 0, .errors = {}},
      {.name = "Free", .nu0 = {1, -1, 0, 0, 0}, .nu1 = {0, 0, 2, 0, -2}, .flows0 = {0, 2, 0, 0, 0},
       .flows1 = {0, 0, 0, 0, 10}, .z = 0.5, .actz = 0.5, .conv = 1, .errors = {}},
      {.name = "KeyItself", .nu0 = {1, -1, 0, 0, 0}, .nu1 = {0, 0, 0, 0, 0}, .flows0 = {0, 2, 0, 0, 0},
       .flows1 = {0, 0, 0, 0, 1}, .z = 1.5, .actz = 1, .conv = 2,
       .errors = {"Conversion too high for component CH4;"}},
      {.name = "SecondMoreLimiting", .nu0 = {0, -1, 0, 0, 0}, .nu1 = {0, 0, 0, 0, -2}, .flows0 = {0, 2, 0, 0, 0},
       .flows1 = {0, 0, 0, 0, 1}, .z = 1.5, .actz = 0.25, .conv = 0.5,
       .errors = {"Conversion too high for component CH4;", "Conversion too high for component O2;"}},
      {.name = "FirstMoreLimiting", .nu0 = {0, -1, 0, 0, 0}, .nu1 = {0, 0, 0, 0, -2}, .flows0 = {0, 2, 0, 0, 0},
       .flows1 = {0, 0, 0, 0, 5}, .z = 1.5, .actz = 1, .conv = 2,
       .errors = {"Conversion too high for component CH4;"}},
      {.name = "ProductsNeverLimit", .nu0 = {3, -1, 0, 0, 0}, .nu1 = {0, 0, 4, 0, 0}, .flows0 = {0, 2, 0, 0, 0},
       .flows1 = {0, 0, 0, 0, 0}, .z = 0.75, .actz = 0.75, .conv = 1.5, .errors = {}},
  };
  // clang-format on
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new reaction per row starts with no errors and a calculation count of zero, which the
    // checks below depend on.
    prepare(c.flows0, c.flows1);
    coefficients(0, c.nu0);
    coefficients(1, c.nu1);
    reaction->z = Value(c.z);
    reaction->calculate(0);
    // Comparing the whole vector also fixes the order of the messages, with the key in phase 0
    // ahead of the reactant in phase 1.
    EXPECT_EQ(reaction->errors(), c.errors);
    EXPECT_EQ(reaction->actz.value(), c.actz);
    EXPECT_DOUBLE_EQ(reaction->conv.value(), c.conv);
    EXPECT_EQ(reaction->calculations(), 1);
    for (int k = 0; k < 2; ++k) {
      const Five& nu = k == 0 ? c.nu0 : c.nu1;
      const std::vector<double> got = result(k);
      for (std::size_t i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(got[i], nu[i] * c.conv) << "phase " << k << " component " << i;
      // No reactant of the phase ends below zero once the owner adds it.
      const Five& in = k == 0 ? c.flows0 : c.flows1;
      // The small negative allowance covers rounding where a reactant is used up completely.
      for (std::size_t i = 0; i < 5; ++i)
        EXPECT_GE(in[i] + got[i], -1e-15) << "phase " << k << " component " << i;
    }
    // In every row only components 0 and 1 react in phase 0, so their two coefficients give the
    // whole molar change. ProductsNeverLimit yields (3 - 1) * 1.5 = 3.
    EXPECT_DOUBLE_EQ(reaction->phases[0]->ndot.value(), (c.nu0[0] + c.nu0[1]) * c.conv);
  }
}

// With both phases empty the message appears twice, yet the run still counts: actz keeps the
// requested 0.5 and conv is 0. One empty phase alone is no error, as the row ProductsNeverLimit
// above shows.
TEST_F(MultiReactionTest, EmptyPhasesAreReportedOncePerPhase) {
  prepare({0, 0, 0, 0, 0}, {0, 0, 0, 0, 0});
  coefficients(0, {1, -1, 0, 0, 0});
  reaction->z = Value(0.5);
  reaction->calculate(0);
  EXPECT_EQ(reaction->errors(), (std::vector<std::string>{"Zero inlet streams, bypassing block",
                                                          "Zero inlet streams, bypassing block"}));
  EXPECT_EQ(reaction->conv.value(), 0.0);
  EXPECT_EQ(reaction->actz.value(), 0.5);
  EXPECT_EQ(reaction->calculations(), 1);
}

// Each row spoils one setting of a reaction that has just calculated successfully, so the single
// expected message can be traced to that setting.
struct RefusalCase {
  const char* name;
  int nPhases;
  bool connected;
  int keycomp;
  int keyphase;
  double keyCoefficient;
  const char* error;
};

TEST_F(MultiReactionTest, RefusedCalculationsKeepTheResults) {
  // clang-format off
  const RefusalCase cases[] = {
      {.name = "NoPhases",         .nPhases = 0, .connected = true,  .keycomp = 1,  .keyphase = 0,  .keyCoefficient = -1,
       .error = "No phases, nothing to do"},
      {.name = "ThreePhases",      .nPhases = 3, .connected = true,  .keycomp = 1,  .keyphase = 0,  .keyCoefficient = -1,
       .error = "Number of reacting phases does not match"},
      {.name = "Unconnected",      .nPhases = 2, .connected = false, .keycomp = 1,  .keyphase = 0,  .keyCoefficient = -1,
       .error = "Nothing connected, nothing to do"},
      {.name = "KeyUnset",         .nPhases = 2, .connected = true,  .keycomp = -1, .keyphase = 0,  .keyCoefficient = -1,
       .error = "keycomp uninitialized, bypassing block"},
      {.name = "KeyBeyondTheList", .nPhases = 2, .connected = true,  .keycomp = 5,  .keyphase = 0,  .keyCoefficient = -1,
       .error = "incorrect keycomp, bypassing block"},
      {.name = "KeyPhaseUnset",    .nPhases = 2, .connected = true,  .keycomp = 1,  .keyphase = -1, .keyCoefficient = -1,
       .error = "incorrect keyphase, bypassing block"},
      {.name = "KeyPhaseTwo",      .nPhases = 2, .connected = true,  .keycomp = 1,  .keyphase = 2,  .keyCoefficient = -1,
       .error = "incorrect keyphase, bypassing block"},
      {.name = "ZeroKeyCoefficient", .nPhases = 2, .connected = true, .keycomp = 1, .keyphase = 0,  .keyCoefficient = 0,
       .error = "zero coefficient of key component, bypassing block"},
  };
  // clang-format on
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    prepare({0, 2, 0, 0, 0}, {0, 0, 0, 0, 1});
    coefficients(0, {1, -1, 0, 0, 0});
    reaction->z = Value(0.5);
    reaction->calculate(0);
    ASSERT_TRUE(reaction->errors().empty());
    // The first run converts 0.5 * 2 = 1 kmol/s. These copies are what a refused run must leave
    // untouched.
    const std::vector<double> before0 = result(0);
    const std::vector<double> before1 = result(1);

    reaction->nPhases = c.nPhases;
    // One missing phase is enough for the refusal; phase 0 stays connected.
    if (!c.connected) reaction->outp[1] = nullptr;
    reaction->keycomp = c.keycomp;
    reaction->keyphase = c.keyphase;
    reaction->coeffv[0][1] = Value(c.keyCoefficient);
    // A new z makes a run that was not refused visible, since conv would then become 0.9 * 2 =
    // 1.8.
    reaction->z = Value(0.9);
    reaction->calculate(0);
    EXPECT_EQ(reaction->errors(), std::vector<std::string>{c.error});
    EXPECT_EQ(reaction->actz.value(), 0.5);
    EXPECT_EQ(reaction->conv.value(), 1.0);
    EXPECT_EQ(result(0), before0);
    EXPECT_EQ(result(1), before1);
    // The count still stands at the first run, so a refused calculation is not counted.
    EXPECT_EQ(reaction->calculations(), 1);
  }
}

// Index 0 is a valid key and must not be mistaken for an unset one, which is -1. The extent is
// 0.25 * 4 / 1 = 1 kmol/s.
TEST_F(MultiReactionTest, ComponentZeroMayBeTheKey) {
  prepare({4, 0, 0, 0, 0}, {0, 0, 0, 0, 1});
  reaction->keycomp = 0;
  coefficients(0, {-1, 0, 0, 0, 0});
  coefficients(1, {0, 0, 0, 0, 1});
  reaction->z = Value(0.25);
  reaction->calculate(0);
  EXPECT_TRUE(reaction->errors().empty());
  EXPECT_EQ(reaction->conv.value(), 1.0);
  // This is the O2 formed, not the outlet flow, which would be 1 + 1 = 2.
  EXPECT_THAT(result(1), ElementsAre(0, 0, 0, 0, 1));
}

} // namespace
