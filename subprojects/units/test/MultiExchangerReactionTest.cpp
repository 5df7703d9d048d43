// The multi-stream exchanger's reactions: the order of single-side and
// multi-phase reactions, the mass check over all couples, the starting rate
// of an equilibrium reaction, the reaction heat of a couple and reactions
// without a side.

#include "ExchangerTestSupport.h"
#include "UnitMessages.h"

#include "vurex/test/ErrorMessage.h"
#include "vurex/units/MultiExchanger.h"
#include "vurex/units/MultiReactionTransfer.h"
#include "vurex/units/Reaction.h"
#include "vurex/units/ReactionYield.h"

#include <gtest/gtest.h>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace multiexchangerreactiontest {

namespace {

using namespace exchangertest;

// Components: 0 CO2, 1 CH4, 2 H2O, 3 N2, 4 O2.
const Feed hotGas{.z = {0.1, 0.7, 0.0, 0.15, 0.05}, .mdot = 1.0, .T = 400.0, .P = 5e5};
const Feed coldGas{.z = {0.0, 0.0, 0.0, 0.79, 0.21}, .mdot = 1.5, .T = 300.0, .P = 3e5};

using MultiCase = ExchangerCase<MultiExchanger>;

// One single-side reaction of `type` and `multi` MultiReactionTransfers.
Defaults withReactions(const char* type, int nStreams = 2, int multi = 0) {
  Defaults defaults("MX", "test exchanger");
  defaults.setInteger("nStreams", nStreams);
  defaults.setInteger("nReactions", 1);
  defaults.setString("embeddedTypeReactions[0]", type);
  if (multi > 0) {
    defaults.setInteger("nmultiReactions", multi);
    defaults.setString("embeddedTypemultiReactions[0]", "MultiReactionTransfer");
  }
  return defaults;
}

// CH4 + 2 O2 -> CO2 + 2 H2O with O2 the key: balanced in mass.
void oxidation(Reaction& r, double z) {
  r.setCoefficient("CH4", -1);
  r.setCoefficient("O2", -2);
  r.setCoefficient("CO2", 1);
  r.setCoefficient("H2O", 2);
  r.keycomp = components.lookup("O2");
  r.z = Value(z);
}

// N2 vanishes, mass and all; an element, so its heat at the wall is small.
void sink(Reaction& r, double z) {
  r.setCoefficient("N2", -1);
  r.keycomp = components.lookup("N2");
  r.z = Value(z);
}

// Molar flow [kmol/s] of a component in a stream's total phase.
double flowOf(const Stream& s, const char* name) {
  const auto& total = *s.totalProperties();
  return total.ndotcomps[static_cast<std::size_t>(components.lookup(name))].value();
}

bool contains(const std::vector<std::string>& messages, const std::string& text) {
  return std::find(messages.begin(), messages.end(), text) != messages.end();
}

TEST_F(UnitTest, MultiExchangerReactionOrder) {
  registerReactions();
  struct Case {
    const char* name;
    const char* order;
    bool afterTransfer; // the oxidation on couple 0 sees the O2 of both inlets
    bool applied;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "multireactionfirst", .order = "multireactionfirst", .afterTransfer = true,  .applied = true},
      {.name = "reactionsfirst",     .order = "reactionsfirst",     .afterTransfer = false, .applied = true},
      {.name = "other text",         .order = "reactionfirst",      .afterTransfer = false, .applied = false},
  };
  // clang-format on
  const double z = 0.5;
  for (const Case& k : cases) {
    MultiCase c(withReactions("ReactionYield", 2, 1), {hotGas, coldGas});
    MultiExchanger& u = c.unit;
    u.reactionSides[0] = 0;
    u.reactionOrder = std::string(k.order);
    oxidation(*u.reactions[0], z);
    // Every O2 ends on couple 0, every other component stays where it is.
    auto& transfer = dynamic_cast<MultiReactionTransfer&>(*u.multiReactions[0]);
    for (int i = 0; i < NCOMPONENTS; ++i) {
      const std::string& name = components[i]->name();
      const double n0 = flowOf(*c.ins[0], name.c_str()), n1 = flowOf(*c.ins[1], name.c_str());
      const bool stays = name != "O2" && n0 + n1 > 0.0;
      transfer.theta[static_cast<std::size_t>(i)] = Value(stays ? n1 / (n0 + n1) : 0.0);
    }
    u.go(1, 0);
    EXPECT_TRUE(u.errors().empty()) << k.name;
    EXPECT_FALSE(contains(u.warnings(), "unbalanced reactions")) << k.name;
    const double o2hot = flowOf(*c.ins[0], "O2");
    const double o2cold = flowOf(*c.ins[1], "O2");
    const double seen = k.afterTransfer ? o2hot + o2cold : o2hot;
    const double water = k.applied ? z * seen : 0.0;
    EXPECT_NEAR(flowOf(*c.outs[0], "H2O"), water, 1e-12) << k.name;
    // The transfer always runs: couple 1 keeps no O2.
    EXPECT_NEAR(flowOf(*c.outs[1], "O2"), 0.0, 1e-15) << k.name;
    const double left = k.applied ? (1.0 - z) * seen + (o2hot + o2cold - seen) : o2hot + o2cold;
    EXPECT_NEAR(flowOf(*c.outs[0], "O2"), left, 1e-12) << k.name;
  }
}

TEST_F(UnitTest, MultiExchangerChecksTheMassOfAllCouples) {
  registerReactions();
  struct Case {
    const char* name;
    double z; // share of the hot N2 that vanishes
    bool error, warning;
  };
  // The hot inlet carries 0.196 kg/s of N2; inlets and outlets together
  // about 5 kg/s: the error above 5e-3 kg/s, the warning above 5e-5 kg/s.
  // clang-format off
  const Case cases[] = {
      {.name = "error",    .z = 0.05,  .error = true,  .warning = false},
      {.name = "warning",  .z = 1e-3,  .error = false, .warning = true},
      {.name = "balanced", .z = 1e-5,  .error = false, .warning = false},
  };
  // clang-format on
  for (const Case& k : cases) {
    MultiCase c(withReactions("ReactionYield"), {hotGas, coldGas});
    c.unit.reactionSides[0] = 0;
    sink(*c.unit.reactions[0], k.z);
    c.unit.go(1, 0);
    EXPECT_EQ(contains(c.unit.errors(), "unbalanced reactions"), k.error) << k.name;
    EXPECT_EQ(contains(c.unit.warnings(), "unbalanced reactions"), k.warning) << k.name;
    const double lost =
        mdotOf(*c.ins[0]) + mdotOf(*c.ins[1]) - mdotOf(*c.outs[0]) - mdotOf(*c.outs[1]);
    const double mw = components[components.lookup("N2")]->mw().value();
    EXPECT_NEAR(lost, k.z * flowOf(*c.ins[0], "N2") * mw, 1e-6 * lost) << k.name;
  }
}

// A multi-stream exchanger whose solver stops before its first iteration, so
// that go leaves the starting point in the unit.
class UnsolvedMultiExchanger : public MultiExchanger {
 public:
  UnsolvedMultiExchanger(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
        MultiExchanger(defaults, id, store, parent, root) {
    solver_.setMaxIterations(0);
  }
};

TEST_F(UnitTest, MultiExchangerStartsAnEquilibriumReaction) {
  registerReactions();
  struct Case {
    const char* name;
    double z, start;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "z 0",    .z = 0.0,  .start = 0.001},
      {.name = "z 0.02", .z = 0.02, .start = 0.02},
  };
  // clang-format on
  for (const Case& k : cases) {
    ExchangerCase<UnsolvedMultiExchanger> c(withReactions("ReactionOxidationEquilibriumCH4"),
                                            {hotGas, coldGas});
    Reaction& r = *c.unit.reactions[0];
    c.unit.reactionSides[0] = 0;
    r.z = Value(k.z);
    c.unit.go(1, 0);
    EXPECT_NEAR(r.z.value(), k.start, 1e-12) << k.name; // z back from the applied rate
    const auto key = static_cast<std::size_t>(r.keycomp.value());
    EXPECT_NEAR(r.conv.value(),
                -flowOf(*c.ins[0], components[r.keycomp.value()]->name().c_str()) * k.start /
                    r.coeff[key].value(),
                1e-15)
        << k.name;
  }
}

TEST_F(UnitTest, MultiExchangerReactionHeatsItsOwnCouple) {
  registerReactions();
  Feed third = hotGas;
  third.T = 350.0;
  MultiCase c(withReactions("ReactionYield", 3), {hotGas, coldGas, third});
  MultiExchanger& u = c.unit;
  u.reactionSides[0] = 2;
  oxidation(*u.reactions[0], 0.2);
  u.go(1, 0);
  ASSERT_TRUE(u.errors().empty());
  // Qr of couple 2 from the pure-component vapour enthalpies at the wall.
  const Reaction& r = *u.reactions[0];
  double Qr = 0.0;
  for (int i = 0; i < NCOMPONENTS; ++i)
    Qr -= r.conv.value() * r.coeff[static_cast<std::size_t>(i)].value() *
          components[i]->hv(u.Ts, u.P[2]).value();
  EXPECT_GT(std::fabs(Qr), 1e3);
  for (std::size_t i = 0; i < 3; ++i) {
    const double released = MultiCase::enthalpyFlow(*c.ins[i]) -
                            MultiCase::enthalpyFlow(*c.outs[i]) - u.duty[i].value();
    EXPECT_NEAR(released, i == 2 ? Qr : 0.0, 1e-6 * std::fabs(Qr)) << i;
  }
  // The wall passes the reaction heat to the couples.
  EXPECT_NEAR(u.duty[0].value() + u.duty[1].value() + u.duty[2].value(), -Qr, 1e-6 * std::fabs(Qr));
}

TEST_F(UnitTest, MultiExchangerReactionWithoutSide) {
  registerReactions();
  // A yield reaction is skipped: outlets keep their inlets' composition.
  MultiCase c(withReactions("ReactionYield"), {hotGas, coldGas});
  oxidation(*c.unit.reactions[0], 0.5);
  c.unit.go(1, 0);
  EXPECT_EQ(c.unit.errors(), std::vector<std::string>{"ReactionSide not set"});
  for (std::size_t i = 0; i < 2; ++i) {
    for (const char* name : {"CO2", "CH4", "H2O", "N2", "O2"})
      EXPECT_EQ(flowOf(*c.outs[i], name), flowOf(*c.ins[i], name)) << i << " " << name;
  }
  // An equilibrium reaction has no outlet to hold at: go stops.
  MultiCase e(withReactions("ReactionOxidationEquilibriumCH4"), {hotGas, coldGas});
  EXPECT_EQ(messageOf([&] { e.unit.evaluate(1, 0); }),
            thrownBy("MultiExchanger::go") + "Generic Run-Time error: ReactionSide not set\n" +
                calledFrom("MultiExchanger::go"));
  EXPECT_EQ(e.unit.errors(), std::vector<std::string>{"ReactionSide not set"});
}

} // namespace

} // namespace multiexchangerreactiontest
