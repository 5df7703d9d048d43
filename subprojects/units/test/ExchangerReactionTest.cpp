// The two-stream exchanger's side reactions: outlets from fresh inlet
// copies, the mass check of each side and the side a reaction acts on.

#include "ExchangerTestSupport.h"

#include "vurex/units/Exchanger.h"
#include "vurex/units/Reaction.h"

#include <gtest/gtest.h>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace exchangerreactiontest {

namespace {

using namespace exchangertest;

// Components: 0 CO2, 1 CH4, 2 H2O, 3 N2, 4 O2.
const Feed hotGas{.z = {0.1, 0.7, 0.0, 0.15, 0.05}, .mdot = 1.0, .T = 400.0, .P = 5e5};
// Air with a little methane, for a reaction on the cold side.
const Feed coldGas{.z = {0.0, 0.02, 0.0, 0.77, 0.21}, .mdot = 1.5, .T = 300.0, .P = 3e5};

using TwoCase = ExchangerCase<Exchanger>;

Defaults withReaction(int side) {
  Defaults defaults("HX", "test exchanger");
  defaults.setInteger("nReactions", 1);
  defaults.setString("embeddedTypeReactions[0]", "ReactionYield");
  if (side >= 0) defaults.setInteger("reactionSides[0]", side);
  return defaults;
}

// Molar flows [kmol/s] of a stream's total phase.
std::vector<double> molarFlows(const Stream& s) {
  const auto& total = *s.totalProperties();
  std::vector<double> result;
  for (int i = 0; i < NCOMPONENTS; ++i)
    result.push_back(total.ndotcomps[static_cast<std::size_t>(i)].value());
  return result;
}

// Equal flows, but for the rounding of totals and fractions recomputed from
// them.
void expectSameFlows(const Stream& a, const Stream& b, const std::string& where) {
  const std::vector<double> fa = molarFlows(a), fb = molarFlows(b);
  for (std::size_t i = 0; i < fa.size(); ++i)
    EXPECT_NEAR(fa[i], fb[i], 1e-14 * std::fabs(fb[i])) << where << " component " << i;
  EXPECT_NEAR(mdotOf(a), mdotOf(b), 1e-14 * mdotOf(b)) << where;
}

std::size_t at(const char* name) {
  return static_cast<std::size_t>(components.lookup(name));
}

TEST_F(UnitTest, ExchangerWithoutReactionsCopiesItsInlets) {
  TwoCase c(Defaults("HX", "test exchanger"), {hotGas, coldGas});
  testing::internal::CaptureStdout();
  c.unit.go(1, 0);
  testing::internal::GetCapturedStdout();
  c.unit.computeReactionConversions_();
  for (std::size_t i = 0; i < 2; ++i)
    expectSameFlows(*c.outs[i], *c.ins[i], "side " + std::to_string(i + 1));
  EXPECT_TRUE(c.unit.errors().empty());
  EXPECT_TRUE(c.unit.warnings().empty());
}

TEST_F(UnitTest, ExchangerChecksTheMassOfEachSide) {
  registerReactions();
  struct Case {
    const char* name;
    double lost; // share of the hot side's mass that vanishes as N2
    std::vector<std::string> errors, warnings;
  };
  const std::string text = "unbalanced reactions, side 1";
  // The unit's own balance over both sides sees a hundredth of a percent of
  // one side too: above its warning limit, (mdotin + mdotout) / 1e5, a
  // quarter of that here (two sides of equal flow).
  const std::vector<std::string> both{text, "mass flow unbalance"};
  // clang-format off
  const Case cases[] = {
      {.name = "half a percent",        .lost = 5e-3, .errors = {text}, .warnings = {}},
      {.name = "a hundredth of one",    .lost = 1e-4, .errors = {},     .warnings = both},
      {.name = "a millionth",           .lost = 1e-6, .errors = {},     .warnings = {}},
  };
  // clang-format on
  for (const Case& k : cases) {
    TwoCase c(withReaction(0), {hotGas, coldGas});
    Reaction& r = *c.unit.reactions[0];
    r.setCoefficient("N2", -1);
    r.keycomp = components.lookup("N2");
    const double mw = components[components.lookup("N2")]->mw().value();
    r.z = Value(k.lost * mdotOf(*c.ins[0]) / (molarFlows(*c.ins[0])[at("N2")] * mw));
    testing::internal::CaptureStdout();
    c.unit.go(1, 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.unit.errors(), k.errors) << k.name;
    EXPECT_EQ(c.unit.warnings(), k.warnings) << k.name;
    EXPECT_NEAR(mdotOf(*c.outs[0]), (1.0 - k.lost) * mdotOf(*c.ins[0]), 1e-12) << k.name;
    expectSameFlows(*c.outs[1], *c.ins[1], k.name);
  }
}

TEST_F(UnitTest, ExchangerReactionActsOnItsSideOnly) {
  registerReactions();
  struct Case {
    const char* name;
    int side; // creation option, -1 absent
    std::size_t changed;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "absent, the hot side", .side = -1, .changed = 0},
      {.name = "the hot side",         .side = 0,  .changed = 0},
      {.name = "the cold side",        .side = 1,  .changed = 1},
  };
  // clang-format on
  // Little enough to burn that the cold side can still take heat.
  const double z = 1e-3;
  for (const Case& k : cases) {
    TwoCase c(withReaction(k.side), {hotGas, coldGas});
    // CH4 + 2 O2 -> CO2 + 2 H2O, O2 the key: balanced in mass.
    Reaction& r = *c.unit.reactions[0];
    r.setCoefficient("CH4", -1);
    r.setCoefficient("O2", -2);
    r.setCoefficient("CO2", 1);
    r.setCoefficient("H2O", 2);
    r.keycomp = components.lookup("O2");
    r.z = Value(z);
    testing::internal::CaptureStdout();
    c.unit.go(1, 0);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(c.unit.errors().empty()) << k.name;
    EXPECT_TRUE(c.unit.warnings().empty()) << k.name;
    const std::size_t other = 1 - k.changed;
    expectSameFlows(*c.outs[other], *c.ins[other], k.name);
    const std::vector<double> in = molarFlows(*c.ins[k.changed]);
    const std::vector<double> out = molarFlows(*c.outs[k.changed]);
    EXPECT_NEAR(out[at("H2O")], in[at("H2O")] + z * in[at("O2")], 1e-12 * in[at("O2")]) << k.name;
    EXPECT_NEAR(out[at("O2")], (1.0 - z) * in[at("O2")], 1e-12 * in[at("O2")]) << k.name;
    EXPECT_NEAR(mdotOf(*c.outs[k.changed]), mdotOf(*c.ins[k.changed]), 1e-12) << k.name;
  }
}

} // namespace

} // namespace exchangerreactiontest
