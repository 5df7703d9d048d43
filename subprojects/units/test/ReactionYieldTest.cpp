// The fixed-conversion reaction: rates from z or conv, bounding with its
// warnings and heterogeneous marks, the bypasses, the outlet, and the
// starting rate of equilibrium reactions.

#include "ReactionTestSupport.h"

#include "vurex/test/ErrorMessage.h"
#include "vurex/units/ReactionOxidationHydrocarbon.h"
#include "vurex/units/ReactionYield.h"

#include <gmock/gmock.h>

#include <array>
#include <cmath>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace reactionyieldtest {

namespace {

using namespace reactiontest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Ten times the machine epsilon of double (2.220446049250313e-16): the relative part of a limiting
// flow that the bounding leaves unconverted.
constexpr double tenEpsilon = 2.220446049250313e-15;

// Components of these tests: 0 CO2, 1 H2, 2 CO, 3 H2O, 4 C (solid).
using Five = std::array<double, 5>;

std::vector<double> asVector(const Five& values) {
  return std::vector<double>(values.begin(), values.end());
}

class YieldTest : public WithComponents {
 protected:
  // The order fixes the indices that the coefficient and feed arrays rely on. If a name is
  // unknown, the assertion in fillComponents fails fatally and the test body is not run.
  void SetUp() override { fillComponents({"CO2", "H2", "CO", "H2O", "C"}); }

  // A user-built reaction with the given key and molar coefficients (set by
  // name, so the mass-based ones follow).
  static std::unique_ptr<ReactionYield> reaction(int key, const Five& coefficients) {
    auto r =
        std::make_unique<ReactionYield>(Defaults("R1", "reaction"), 0, nullptr, nullptr, nullptr);
    // Written straight into the field with no range check, which lets the bypass test pass -1 or
    // 5.
    r->keycomp = key;
    for (int i = 0; i < NCOMPONENTS; ++i) {
      // Components with a 0 are left at their default, so the reaction looks like one where the
      // user named only the species taking part.
      if (coefficients[static_cast<std::size_t>(i)] != 0.0)
        r->setCoefficient(components[i]->name(), coefficients[static_cast<std::size_t>(i)]);
    }
    return r;
  }
};

// CO2 + H2 = CO + H2O, with CO2 as key component.
constexpr Five shift = {-1, -1, 1, 1, 0};
// CO2 + C = 2 CO.
constexpr Five boudouard = {-1, 0, 2, 0, -1};

// One calculation: the input down to feed, then the state expected after it. The arrays are
// indexed like the component list.
struct RateCase {
  const char* name;
  Five coefficients;
  int key;
  const char* option;
  double given; // z for option "z", conv [kmol/s] for option "conv"
  // When true, the rate is cut just the same but without a warning, as the two KeyOverConverted
  // rows show.
  bool convUnknown;
  Five feed; // kmol/s
  double actconv;
  // With option "z" conv is a result and equals the bounded actconv. With option "conv" it keeps
  // the requested value, even where actconv had to be cut: -1 stays -1 while actconv stops near
  // -0.5.
  double conv;
  // With option "z" the given value stays, even an unreachable 1.2. With option "conv" it is
  // worked out from the actual rate, as 2 of 10 kmol/s gives 0.2, and is 0 if the key has no flow.
  double z;
  Five outlet;
  std::vector<std::string> warnings;
  // 0 unless the solid sets the limit; then the sign is that of its coefficient: -1 for a solid
  // reactant, 1 for a solid product used up by a reversed rate.
  int heterogeneous;
};

// The bounding goes through the components in list order and warns at each cut. With z = 1.2 and
// feeds of 10 CO2 and 4 H2, the rate 12 is cut to 10 by CO2 and then to 4 by H2: two warnings.
// With z = 2 and feeds of 3 and 4, the rate 6 is cut to 3 by CO2, which H2 can supply: one
// warning. In the reversed row, rate -1 would take 1 kmol/s of C where 0.5 is there, so it stops
// near -0.5, and z = 2 * -0.5 / 1, about -1.
std::vector<RateCase> rateCases() {
  const double full = 1.0 - tenEpsilon;
  // clang-format off
  return {
      {.name = "HalfTheKey", .coefficients = shift, .key = 0, .option = "z", .given = 0.5, .convUnknown = false,
       .feed = {10, 20, 0, 0, 0}, .actconv = 5, .conv = 5, .z = 0.5, .outlet = {5, 15, 5, 5, 0},
       .warnings = {}, .heterogeneous = 0},
      {.name = "KeyOverConverted", .coefficients = shift, .key = 0, .option = "z", .given = 1.2, .convUnknown = false,
       .feed = {10, 20, 0, 0, 0}, .actconv = 10 * full, .conv = 10 * full, .z = 1.2,
       .outlet = {10 - 10 * full, 20 - 10 * full, 10 * full, 10 * full, 0},
       .warnings = {"Conversion too high for component CO2 in Reaction type ReactionYield"}, .heterogeneous = 0},
      {.name = "KeyOverConvertedAsUnknown", .coefficients = shift, .key = 0, .option = "z", .given = 1.2, .convUnknown = true,
       .feed = {10, 20, 0, 0, 0}, .actconv = 10 * full, .conv = 10 * full, .z = 1.2,
       .outlet = {10 - 10 * full, 20 - 10 * full, 10 * full, 10 * full, 0},
       .warnings = {}, .heterogeneous = 0},
      {.name = "SecondReactantRunsOut", .coefficients = shift, .key = 0, .option = "z", .given = 0.5, .convUnknown = false,
       .feed = {10, 4, 0, 0, 0}, .actconv = 4 * full, .conv = 4 * full, .z = 0.5,
       .outlet = {10 - 4 * full, 4 - 4 * full, 4 * full, 4 * full, 0},
       .warnings = {"Conversion too high for component H2 in Reaction type ReactionYield"}, .heterogeneous = 0},
      {.name = "BothRunOutSecondLimits", .coefficients = shift, .key = 0, .option = "z", .given = 1.2, .convUnknown = false,
       .feed = {10, 4, 0, 0, 0}, .actconv = 4 * full, .conv = 4 * full, .z = 1.2,
       .outlet = {10 - 4 * full, 4 - 4 * full, 4 * full, 4 * full, 0},
       .warnings = {"Conversion too high for component CO2 in Reaction type ReactionYield",
                    "Conversion too high for component H2 in Reaction type ReactionYield"}, .heterogeneous = 0},
      {.name = "BothRunOutFirstLimits", .coefficients = shift, .key = 0, .option = "z", .given = 2.0, .convUnknown = false,
       .feed = {3, 4, 0, 0, 0}, .actconv = 3 * full, .conv = 3 * full, .z = 2.0,
       .outlet = {3 - 3 * full, 4 - 3 * full, 3 * full, 3 * full, 0},
       .warnings = {"Conversion too high for component CO2 in Reaction type ReactionYield"}, .heterogeneous = 0},
      {.name = "GivenRate", .coefficients = shift, .key = 0, .option = "conv", .given = 2.0, .convUnknown = false,
       .feed = {10, 20, 0, 0, 0}, .actconv = 2, .conv = 2, .z = 0.2, .outlet = {8, 18, 2, 2, 0},
       .warnings = {}, .heterogeneous = 0},
      {.name = "ReversedRateStopsAtSolidProduct", .coefficients = {1, 0, -2, 0, 1}, .key = 2, .option = "conv", .given = -1.0,
       .convUnknown = false, .feed = {10, 0, 1, 0, 0.5}, .actconv = -0.5 * full, .conv = -1, .z = -full,
       .outlet = {10 - 0.5 * full, 0, 1 + full, 0, 0.5 - 0.5 * full},
       .warnings = {"Conversion too high for component C in Reaction type ReactionYield"}, .heterogeneous = 1},
      {.name = "RateStopsAtSolidReactant", .coefficients = boudouard, .key = 0, .option = "conv", .given = 1.0,
       .convUnknown = true, .feed = {10, 0, 0, 0, 0.5}, .actconv = 0.5 * full, .conv = 1, .z = 0.05 * full,
       .outlet = {10 - 0.5 * full, 0, full, 0, 0.5 - 0.5 * full}, .warnings = {}, .heterogeneous = -1},
      {.name = "GivenRateWithoutKeyFlow", .coefficients = boudouard, .key = 2, .option = "conv", .given = 1.0,
       .convUnknown = false, .feed = {10, 0, 0, 0, 5}, .actconv = 1, .conv = 1, .z = 0, .outlet = {9, 0, 2, 0, 4},
       .warnings = {}, .heterogeneous = 0},
      {.name = "ZeroKeyFlow", .coefficients = shift, .key = 0, .option = "z", .given = 0.5, .convUnknown = false,
       .feed = {0, 20, 0, 0, 0}, .actconv = 0, .conv = 0, .z = 0.5, .outlet = {0, 20, 0, 0, 0},
       .warnings = {"Zero flow of key component CO2"}, .heterogeneous = 0},
  };
  // clang-format on
}

TEST_F(YieldTest, RateIsAppliedAndBounded) {
  for (const RateCase& c : rateCases()) {
    SCOPED_TRACE(c.name);
    const auto r = reaction(c.key, c.coefficients);
    r->option = c.option;
    r->convUnknown_ = c.convUnknown;
    const auto phase = molarPhase(asVector(c.feed));
    r->setOut(*phase);
    if (std::string(c.option) == "z") {
      r->z = Value(c.given);
    } else {
      r->conv = Value(c.given, "kmol/s");
    }
    r->calculate(0);
    EXPECT_DOUBLE_EQ(r->actconv.value(), c.actconv);
    EXPECT_DOUBLE_EQ(r->conv.value(), c.conv);
    EXPECT_DOUBLE_EQ(r->z.value(), c.z);
    EXPECT_EQ(r->actconv.unitString(), Value(1.0, "kmol/s").unitString());
    EXPECT_EQ(r->warnings(), c.warnings);
    // Cut rates and a key component without flow are warnings; the errors are kept for the
    // bypasses.
    EXPECT_TRUE(r->errors().empty());
    EXPECT_EQ(r->heterogeneousClip(), c.heterogeneous);
    EXPECT_EQ(r->calculations(), 1);
    double total = 0.0;
    for (int i = 0; i < NCOMPONENTS; ++i) {
      const double expected = c.outlet[static_cast<std::size_t>(i)];
      // Relative above 1 kmol/s and absolute below it: a remainder such as 10 - 10 * full is about
      // 2e-14 and mostly rounding, so a relative comparison would fail there.
      EXPECT_NEAR(phase->ndotcomps[static_cast<std::size_t>(i)].value(), expected,
                  1e-12 * std::max(1.0, expected))
          << components[i]->name();
      total += phase->ndotcomps[static_cast<std::size_t>(i)].value();
    }
    // The total and the fractions must be renewed after the flows change, and both count the solid
    // too.
    EXPECT_DOUBLE_EQ(phase->ndot.value(), total);
    for (int i = 0; i < NCOMPONENTS; ++i) {
      EXPECT_DOUBLE_EQ(phase->x[static_cast<std::size_t>(i)].value(),
                       phase->ndotcomps[static_cast<std::size_t>(i)].value() / total);
    }
  }
}

TEST_F(YieldTest, OverConvertedKeyKeepsATraceOfItself) {
  const auto r = reaction(0, shift);
  r->z = Value(1.2);
  const auto phase = molarPhase({10, 20, 0, 0, 0});
  r->setOut(*phase);
  r->calculate(0);
  const double left = phase->ndotcomps[0].value();
  EXPECT_GT(left, 0.0);
  // 10 * 2.22e-15 is 2.2e-14. Doubles near 10 lie about 1.8e-15 apart, so the difference can only
  // land close to that value, hence the tolerance.
  EXPECT_NEAR(left, 2.2e-14, 0.1e-14);
}

struct BypassCase {
  const char* name;
  bool connected;
  Five feed;
  int key;
  Five coefficients;
  const char* error;
};

TEST_F(YieldTest, BypassLeavesTheOutletAsItEntered) {
  // clang-format off
  const BypassCase cases[] = {
      {.name = "NoPhase", .connected = false, .feed = {10, 20, 0, 0, 0}, .key = 0, .coefficients = shift,
       .error = "Nothing connected, nothing to do"},
      {.name = "NoInlet", .connected = true, .feed = {0, 0, 0, 0, 0}, .key = 0, .coefficients = shift,
       .error = "Zero inlet streams, bypassing block"},
      {.name = "KeyUnset", .connected = true, .feed = {10, 20, 0, 0, 0}, .key = -1, .coefficients = shift,
       .error = "keycomp uninitialized, bypassing block"},
      {.name = "KeyBeyondTheList", .connected = true, .feed = {10, 20, 0, 0, 0}, .key = 5, .coefficients = shift,
       .error = "incorrect keycomp, bypassing block"},
      {.name = "ZeroKeyCoefficient", .connected = true, .feed = {10, 20, 0, 0, 0}, .key = 4, .coefficients = shift,
       .error = "zero coefficient of key component, bypassing block"},
  };
  // clang-format on
  for (const BypassCase& c : cases) {
    for (const char* option : {"z", "conv"}) {
      // The rate has to be divided by the key's coefficient when it comes from z; a given conv
      // needs no such division, so this pair is left out.
      if (std::string(c.name) == "ZeroKeyCoefficient" && std::string(option) == "conv") continue;
      SCOPED_TRACE(std::string(c.name) + " with option " + option);
      const auto r = reaction(c.key, c.coefficients);
      r->option = option;
      const auto phase = molarPhase(asVector(c.feed));
      if (c.connected) r->setOut(*phase);
      r->z = Value(0.5);
      // Leftover rates of 3 show that a bypass resets them; otherwise componentRate would go on
      // reporting a reaction that did not take place. Without a phase the rates have no kmol/s
      // yet, hence the empty unit.
      r->conv = Value(3.0, c.connected ? "kmol/s" : "");
      r->actconv = Value(3.0, c.connected ? "kmol/s" : "");
      const std::vector<double> before = flows(*phase);
      const double total = phase->ndot.value();
      r->calculate(0);
      EXPECT_EQ(r->errors(), std::vector<std::string>{c.error});
      EXPECT_EQ(r->conv.value(), 0.0);
      EXPECT_EQ(r->actconv.value(), 0.0);
      // z is the user's input with option "z" and must survive the bypass; with option "conv" it
      // is a result and drops to 0 with the rate.
      EXPECT_EQ(r->z.value(), std::string(option) == "conv" ? 0.0 : 0.5);
      // Compared exactly, without a tolerance, because a bypass must not write the flows at all.
      EXPECT_EQ(flows(*phase), before);
      EXPECT_EQ(phase->ndot.value(), total);
      EXPECT_EQ(r->calculations(), 1);
      for (int i = 0; i < NCOMPONENTS; ++i)
        EXPECT_EQ(r->componentRate(i).value(), 0.0);
    }
  }
}

TEST_F(YieldTest, ZeroKeyCoefficientWritesNoInfiniteFlows) {
  // With the CO2 coefficient 0 the rate -n z / nu would divide by zero.
  const auto r = reaction(0, {0, -1, 1, 0, 0});
  r->z = Value(0.5);
  // The key has a flow of 10 here, so the quotient would be -10 * 0.5 / 0, an infinity; in the
  // table's row the key has no flow and it would be 0 / 0.
  const auto phase = molarPhase({10, 20, 0, 0, 0});
  r->setOut(*phase);
  r->calculate(0);
  EXPECT_EQ(r->errors(),
            std::vector<std::string>{"zero coefficient of key component, bypassing block"});
  EXPECT_THAT(flows(*phase), ElementsAre(10, 20, 0, 0, 0));
  EXPECT_EQ(r->conv.value(), 0.0);
}

TEST_F(YieldTest, UnknownOptionIsABrowsingError) {
  const auto r = reaction(0, shift);
  r->option = "x";
  const auto phase = molarPhase({10, 20, 0, 0, 0});
  r->setOut(*phase);
  // An unknown option throws, unlike the bypass cases, which record an error and return. Key, feed
  // and phase are valid, so none of those cases applies.
  const std::string message = messageOf([&] { r->calculate(0); });
  EXPECT_THAT(message, HasSubstr("Error was thrown by function: ReactionYield::precalc\n"));
  EXPECT_THAT(message, HasSubstr("Model browsing error: Object x not found in model R1 of type "
                                 "Calculation option\n"));
  EXPECT_THAT(message, HasSubstr("Called from function: ReactionYield::precalc\n"));
}

TEST_F(YieldTest, SolidMarksAreTraced) {
  const auto r = reaction(0, boudouard);
  r->option = "conv";
  r->conv = Value(1.0, "kmol/s");
  const auto phase = molarPhase({10, 0, 0, 0, 0.5});
  r->setOut(*phase);
  r->setVerbosity(10);
  // The trace goes to standard output, so the capture has to start before calculate and be closed
  // by GetCapturedStdout.
  testing::internal::CaptureStdout();
  r->calculate(0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_THAT(out, HasSubstr("ReactionYield::bound **** C is a heterogeneous reactant of "
                             "ReactionYield\n"));
  // A later calculation that is not bounded clears the mark.
  r->conv = Value(0.1, "kmol/s");
  // The first calculation used up nearly all the carbon, so it is put back. The new rate needs 0.1
  // of these 0.5 kmol/s and is not cut.
  phase->ndotcomps[4] = Value(0.5, "kmol/s");
  r->setVerbosity(0);
  r->calculate(0);
  EXPECT_EQ(r->heterogeneousClip(), 0);
}

TEST_F(YieldTest, MolarAndMassPhasesGiveTheSameMassFlows) {
  // Replaces the list from SetUp; from here on the indices are 0 CO2, 1 CH4, 2 H2O, 3 N2, 4 O2.
  fillKernelComponents();
  const std::vector<double> feed = {0.5, 1, 0.2, 10, 3};
  const auto molar = molarPhase(feed);
  const auto mass = massPhase(feed);
  for (const double z : {0.4, 1.0}) {
    SCOPED_TRACE(z);
    // One reaction for each phase, because setOut ties a reaction to the phase's unit and flows.
    const auto onMolar = create<ReactionOxidationHydrocarbon>("ReactionOxidationCH4");
    const auto onMass = create<ReactionOxidationHydrocarbon>("ReactionOxidationCH4");
    const auto molarOut = molarPhase(feed);
    const auto massOut = massPhase(feed);
    onMolar->setOut(*molarOut);
    onMass->setOut(*massOut);
    onMolar->z = Value(z);
    onMass->z = Value(z);
    onMolar->calculate(0);
    onMass->calculate(0);
    // The mass-based coefficients already contain the molecular weights, so the rate has the same
    // number in both reactions, 0.4 for z = 0.4, and only its unit differs.
    EXPECT_EQ(onMass->conv.unitString(), Value(1.0, "kg/s").unitString());
    for (int i = 0; i < NCOMPONENTS; ++i) {
      const double mw = components[i]->mw().value();
      EXPECT_NEAR(massOut->mdotcomps[static_cast<std::size_t>(i)].value(),
                  molarOut->ndotcomps[static_cast<std::size_t>(i)].value() * mw, 1e-12)
          << components[i]->name();
    }
    double total = 0.0;
    for (int i = 0; i < NCOMPONENTS; ++i)
      total += massOut->mdotcomps[static_cast<std::size_t>(i)].value();
    EXPECT_DOUBLE_EQ(massOut->mdot.value(), total);
  }
}

struct EstimateCase {
  const char* name;
  double K;
  double conv;
  double z;
};

TEST_F(YieldTest, EstimatePlacesTheRateByTheEquilibriumConstant) {
  fillKernelComponents();
  // clang-format off
  const EstimateCase cases[] = {
      {.name = "Balanced",   .K = 1.0,   .conv = 0.5,                .z = 0.5},
      {.name = "Forward",    .K = 1e10,  .conv = 0.9682744825694465, .z = 0.9682744825694465},
      {.name = "Backward",   .K = 1e-10, .conv = 1 - 0.9682744825694465, .z = 1 - 0.9682744825694465},
  };
  // clang-format on
  for (const EstimateCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = create<ReactionOxidationHydrocarbon>("ReactionOxidationCH4");
    // With 1 kmol/s of CH4 and a coefficient of -1, conv and z are the same number. The 3 kmol/s
    // of O2 exceed the 2 needed for full conversion, so the key is the scarcer reactant.
    const auto phase = molarPhase({0, 1, 0, 10, 3});
    r->setOut(*phase);
    r->estimate(Value(c.K));
    EXPECT_NEAR(r->conv.value(), c.conv, 1e-15);
    EXPECT_NEAR(r->z.value(), c.z, 1e-15);
    // estimate writes nothing into the phase.
    EXPECT_THAT(flows(*phase), ElementsAre(0, 1, 0, 10, 3));
  }
}

} // namespace

} // namespace reactionyieldtest
