// The two-side RTSC membrane module: its fixed exchanger configuration and
// ports, the permeation model's edge cases, the physics on the reference
// feed and sweep, the guards against undefined inputs and the derivatives
// of the transferred fractions.

#include "MembraneTestSupport.h"

#include "membranes/Membrane22Rtsc.h"

#include "vurex/test/ErrorMessage.h"
#include "vurex/test/JacobianCheck.h"
#include "vurex/units/MultiReactionTransfer.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace membrane22rtsctest {

namespace {

using namespace membranetest;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// A module "GM" in a unit-test tree with the streams R (retein), P
// (permin), RO (reteout) and PO (permout).
struct ModuleCase {
  unittest::TestFlowsheet fs;
  Membrane22Rtsc& unit;
  Stream& r;
  Stream& p;
  Stream& ro;
  Stream& po;

  explicit ModuleCase(const Gas& feed, const Gas& sweep,
                      const Defaults& defaults = Defaults("GM", "membrane"))
      : unit(fs.unit<Membrane22Rtsc>(defaults)), r(fs.stream("StreamVapor", "R")),
        p(fs.stream("StreamVapor", "P")), ro(fs.stream("StreamVapor", "RO")),
        po(fs.stream("StreamVapor", "PO")) {
    molarFeed(r, feed);
    molarFeed(p, sweep);
    unittest::TestFlowsheet::attach(unit, r, "retein");
    unittest::TestFlowsheet::attach(unit, p, "permin");
    unittest::TestFlowsheet::attach(unit, ro, "reteout");
    unittest::TestFlowsheet::attach(unit, po, "permout");
    referencePermeances(unit);
  }
  double theta(std::size_t i) const { return unit.transfer().theta[i].value(); }
};

bool contains(const std::vector<std::string>& messages, const std::string& text) {
  return std::find(messages.begin(), messages.end(), text) != messages.end();
}

TEST_F(MembraneTest, ModuleIsATwoCoupleExchangerWithOneTransfer) {
  // The settings cannot change the configuration.
  Defaults defaults("GM", "membrane");
  defaults.setInteger("nStreams", 3);
  defaults.setInteger("nmultiReactions", 0);
  defaults.setString("embeddedTypemultiReactions[0]", "MultiReaction<2>");
  ModuleCase c(referenceFeed(), referenceSweep(), defaults);
  Membrane22Rtsc& u = c.unit;
  EXPECT_EQ(u.type(), "Membrane22Rtsc");
  EXPECT_EQ(u.nStreams.value(), 2);
  EXPECT_EQ(u.nmultiReactions.value(), 1);
  ASSERT_EQ(u.multiReactions.size(), 1u);
  EXPECT_EQ(u.multiReactions[0]->type(), "MultiReactionTransfer");
  EXPECT_EQ(u.option.value(), "Ts");
  for (const Quantity& q : u.U)
    EXPECT_DOUBLE_EQ(q.value(), 0.01);
  EXPECT_TRUE(u.A.input());
  for (const Quantity& theta : u.transfer().theta) {
    EXPECT_FALSE(theta.input());
    EXPECT_TRUE(theta.output());
  }
  EXPECT_NEAR(Value(1.0, "GPU").value(), 3.3464279057284493e-13, 1e-28);

  // The own items, in their order after the exchanger's, with their flags.
  struct Item {
    const char* tag;
    double value;
    bool input, output;
  };
  // clang-format off
  const Item items[] = {
      {.tag = "permeance[2]",        .value = 3.3464279057284493e-13, .input = true,  .output = false},
      {.tag = "stageCut",            .value = 0.1,                    .input = false, .output = true},
      {.tag = "delta",               .value = 1.0,                    .input = false, .output = true},
      {.tag = "N",                   .value = 0.0,                    .input = true,  .output = false},
      {.tag = "deltaPretentate",     .value = 0.0,                    .input = true,  .output = false},
      {.tag = "deltaPpermeate",      .value = 0.0,                    .input = true,  .output = false},
      {.tag = "Tavg",                .value = 0.0,                    .input = false, .output = false},
      {.tag = "permeationFactor[4]", .value = 1.0,                    .input = false, .output = true},
      {.tag = "lambda[0]",           .value = 1.0,                    .input = false, .output = true},
  };
  // clang-format on
  for (const Item& item : items) {
    SCOPED_TRACE(item.tag);
    const Quantity& q = *u.quantities().at(item.tag);
    EXPECT_NEAR(q.value(), item.value, 1e-12 * std::fabs(item.value));
    EXPECT_EQ(q.input(), item.input);
    EXPECT_EQ(q.output(), item.output);
  }

  // The ports: synonyms, and the sides of the drawing.
  struct Port {
    const char* synonym;
    const char* port;
    VertexBase::Location side;
  };
  // clang-format off
  const Port ports[] = {
      {.synonym = "retein",  .port = "in1",  .side = VertexBase::north},
      {.synonym = "reteout", .port = "out1", .side = VertexBase::south},
      {.synonym = "permin",  .port = "in2",  .side = VertexBase::west},
      {.synonym = "permout", .port = "out2", .side = VertexBase::east},
  };
  // clang-format on
  const std::vector<Stream*> attached{&c.r, &c.ro, &c.p, &c.po};
  for (std::size_t k = 0; k < 4; ++k) {
    const Port& port = ports[k];
    SCOPED_TRACE(port.synonym);
    EXPECT_EQ(u.locationFromPort(port.port), port.side);
    const bool inlet = std::string(port.port).rfind("in", 0) == 0;
    const unsigned index = std::string(port.port).back() == '1' ? 0u : 1u;
    EXPECT_EQ(inlet ? u.inlet(index) : u.outlet(index), attached[k]);
  }

  u.go(1, 0);
  EXPECT_EQ(u.calculations(), 2);
  EXPECT_NE(u.stageCut.value(), 0.1);
}

// theta_i of the reference case with the module's own formula, from the
// inlets: (np_i + permeance_i A (Pr xr_i - Pp xp_i)) / (nr_i + np_i).
double expectedTheta(const ModuleCase& c, std::size_t i) {
  const Membrane22Rtsc& u = c.unit;
  const double Pr = c.r.pressure.value() - u.deltaPretentate.value() / 2;
  const double Pp = c.p.pressure.value() - u.deltaPpermeate.value() / 2;
  const double nr = flowOf(c.r, i), np = flowOf(c.p, i);
  if (!(nr + np > 0.0)) return 0.5;
  const double J =
      u.permeance[i].value() * u.A.value() * (Pr * fractionOf(c.r, i) - Pp * fractionOf(c.p, i));
  return (np + J) / (nr + np);
}

TEST_F(MembraneTest, ModuleEdgeCases) {
  struct Case {
    const char* name;
    Gas feed;
    Gas sweep;
    double co2Permeance; // GPU
    double dPr, dPp;     // Pa
    bool bounded;        // the transfer scales every rate down
  };
  const Gas feed = referenceFeed();
  const Gas sweep = referenceSweep();
  // Equal mean partial pressures: the sweep carries the feed's gas at the
  // feed's pressure.
  const Gas same{.z = feed.z, .ndot = 0.004, .T = 320.0, .P = feed.P};
  const Gas still{.z = sweep.z, .ndot = 0.0, .T = 298.15, .P = 2e5};
  // A permeate CO2 partial pressure above the retentate's.
  const Gas rich{.z = {0.9, 0.0, 0.0, 0.1, 0.0}, .ndot = 0.002, .T = 298.15, .P = 4e5};
  // clang-format off
  const Case cases[] = {
      {.name = "equal partial pressures", .feed = feed, .sweep = same,  .co2Permeance = 1000, .dPr = 0,   .dPp = 0,   .bounded = false},
      {.name = "no sweep flow",           .feed = feed, .sweep = still, .co2Permeance = 1000, .dPr = 0,   .dPp = 0,   .bounded = false},
      {.name = "negative flux",           .feed = feed, .sweep = rich,  .co2Permeance = 1000, .dPr = 0,   .dPp = 0,   .bounded = false},
      {.name = "huge CO2 permeance",      .feed = feed, .sweep = sweep, .co2Permeance = 1e6,  .dPr = 0,   .dPp = 0,   .bounded = true},
      {.name = "drops",                   .feed = feed, .sweep = sweep, .co2Permeance = 1000, .dPr = 2e4, .dPp = 4e4, .bounded = false},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ModuleCase c(k.feed, k.sweep);
    Membrane22Rtsc& u = c.unit;
    u.permeance[co2] = Value(k.co2Permeance, "GPU");
    u.deltaPretentate = Value(k.dPr, "Pa");
    u.deltaPpermeate = Value(k.dPp, "Pa");
    u.evaluate(1, 0);
    // A bounded transfer is the module's error, naming what limited it.
    const std::vector<std::string> errors =
        k.bounded ? std::vector<std::string>{"permeation of CO2 exceeds its feed in GM: module "
                                             "too large for its permeation model (less area)"}
                  : std::vector<std::string>{};
    EXPECT_EQ(u.errors(), errors);
    const double Pr = k.feed.P - k.dPr / 2, Pp = k.sweep.P - k.dPp / 2;
    EXPECT_NEAR(u.delta.value(), Pr / Pp, 1e-14 * Pr / Pp);
    const double N = k.feed.ndot + k.sweep.ndot;
    EXPECT_NEAR(u.N.value(), N, 1e-15);
    double cut = 0.0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(NCOMPONENTS); ++i) {
      SCOPED_TRACE(components[static_cast<int>(i)]->name());
      const double nr = flowOf(c.r, i), np = flowOf(c.p, i);
      EXPECT_NEAR(c.theta(i), expectedTheta(c, i), 1e-12);
      EXPECT_NEAR(u.lambda[i].value(), (nr + np) / N, 1e-14);
      cut += (nr + np) / N * c.theta(i);
      // An absent component is shared half and half and not moved.
      if (nr + np == 0.0) {
        EXPECT_EQ(c.theta(i), 0.5);
        EXPECT_EQ(flowOf(c.po, i), 0.0);
      }
      // Both products carry what both feeds bring.
      EXPECT_NEAR(flowOf(c.ro, i) + flowOf(c.po, i), nr + np, 1e-12 * (nr + np));
      const double factor = u.transfer().factor.value();
      const double J = c.theta(i) * (nr + np) - np;
      EXPECT_NEAR(flowOf(c.po, i), np + factor * J, 1e-12 * (nr + np) + 1e-20);
    }
    // The stage cut is the feed's share moved as the streams carry it,
    // (permeate - sweep) / feed, bounded or not; the permeate's share of
    // both feeds likewise.
    EXPECT_NEAR(u.stageCut.value(), (ndotOf(c.po) - k.sweep.ndot) / k.feed.ndot, 1e-12);
    EXPECT_NEAR(u.permeateShare().value(), ndotOf(c.po) / N, 1e-12);
    EXPECT_EQ(contains(u.transfer().warnings(),
                       "Conversion too high for component CO2 in MultiReactionTransfer"),
              k.bounded);
    if (k.bounded) {
      // All rates scaled by nr / J of CO2: no CO2 left in the retentate.
      const double J = c.theta(co2) * flowOf(c.r, co2) - 0.0;
      EXPECT_NEAR(u.transfer().factor.value(), flowOf(c.r, co2) / J, 1e-12);
      EXPECT_NEAR(flowOf(c.ro, co2), 0.0, 1e-15);
      EXPECT_LT(u.permeateShare().value(), cut);
    } else {
      EXPECT_EQ(u.transfer().factor.value(), 1.0);
      EXPECT_NEAR(u.permeateShare().value(), cut, 1e-14);
    }
    const std::string name = k.name;
    if (name == "equal partial pressures") {
      for (std::size_t i = 0; i < static_cast<std::size_t>(NCOMPONENTS); ++i) {
        EXPECT_NEAR(flowOf(c.po, i), flowOf(c.p, i), 1e-15);
        EXPECT_NEAR(flowOf(c.ro, i), flowOf(c.r, i), 1e-15);
      }
    }
    if (name == "no sweep flow") {
      // theta = J / nr with the sweep's pressure and (pure N2) fractions.
      EXPECT_NEAR(c.theta(co2),
                  u.permeance[co2].value() * u.A.value() * k.feed.P * 0.15 / flowOf(c.r, co2),
                  1e-12);
      EXPECT_NEAR(c.theta(n2),
                  u.permeance[n2].value() * u.A.value() * (k.feed.P * 0.85 - k.sweep.P) /
                      flowOf(c.r, n2),
                  1e-12);
    }
    if (name == "negative flux") {
      EXPECT_LT(c.theta(co2) * (flowOf(c.r, co2) + flowOf(c.p, co2)), flowOf(c.p, co2));
      EXPECT_GT(flowOf(c.ro, co2), flowOf(c.r, co2));
    }
    EXPECT_TRUE(allFinite(u));
  }
}

TEST_F(MembraneTest, ModuleWithoutFlowOrPermeatePressure) {
  struct Case {
    const char* name;
    double feedFlow, sweepFlow; // kmol/s
    double dPp;                 // Pa
    const char* unitError;
    const char* transferError;
    double Tavg; // K
    double delta;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "both feeds empty",        .feedFlow = 0.0,  .sweepFlow = 0.0,   .dPp = 0.0, .unitError = nullptr,
       .transferError = "Zero inlet streams, bypassing block", .Tavg = 298.15, .delta = 5.0},
      {.name = "no mean permeate pressure", .feedFlow = 0.01, .sweepFlow = 0.001, .dPp = 2e5, .unitError = "mean permeate pressure must be greater than 0",
       .transferError = nullptr, .Tavg = (0.01 * 300.0 + 0.001 * 350.0) / 0.011, .delta = 0.0},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Gas feed = referenceFeed();
    Gas sweep = referenceSweep();
    feed.ndot = k.feedFlow;
    feed.T = 300.0;
    sweep.ndot = k.sweepFlow;
    sweep.T = 350.0;
    ModuleCase c(feed, sweep);
    Membrane22Rtsc& u = c.unit;
    u.deltaPpermeate = Value(k.dPp, "Pa");
    for (int pass = 0; pass < 2; ++pass) {
      u.evaluate(1, 0);
      EXPECT_NEAR(u.Tavg.value(), k.Tavg, 1e-9);
      EXPECT_DOUBLE_EQ(u.delta.value(), k.delta);
      for (std::size_t i = 0; i < static_cast<std::size_t>(NCOMPONENTS); ++i) {
        EXPECT_EQ(u.permeationFactor[i].value(), 0.0);
        const double nr = flowOf(c.r, i), np = flowOf(c.p, i);
        EXPECT_EQ(c.theta(i), nr + np > 0.0 ? np / (nr + np) : 0.5);
        // Nothing permeates.
        EXPECT_NEAR(flowOf(c.po, i), np, 1e-18);
      }
      // Nothing moved: no stage cut, the sweep's share of both feeds.
      EXPECT_NEAR(u.stageCut.value(), 0.0, 1e-15);
      EXPECT_NEAR(u.permeateShare().value(), k.feedFlow > 0.0 ? 0.001 / 0.011 : 0.0, 1e-15);
      if (k.unitError != nullptr)
        EXPECT_THAT(u.errors(), Contains(k.unitError));
      else
        EXPECT_THAT(u.errors(), Not(Contains("mean permeate pressure must be greater than 0")));
      if (k.transferError != nullptr) {
        EXPECT_THAT(u.transfer().errors(), Contains(k.transferError));
      }
      EXPECT_THAT(u.errors(), Not(Contains("unbalanced reactions")));
      EXPECT_TRUE(allFinite(u));
    }
    EXPECT_EQ(u.calculations(), 4);
  }
}

TEST_F(MembraneTest, ModuleWithoutFlowOnEitherSideReturnsItsInlets) {
  struct Case {
    const char* name;
    Gas feed, sweep; // ndot 0
  };
  // clang-format off
  const Case cases[] = {
      {.name = "reference gases",
       .feed  = {.z = {0.15, 0.0, 0.0, 0.85, 0.0}, .ndot = 0.0, .T = 298.15, .P = 5e5},
       .sweep = {.z = {0.0,  0.0, 0.0, 1.0,  0.0}, .ndot = 0.0, .T = 298.15, .P = 1e5}},
      {.name = "carbon-dioxide-rich gases",
       .feed  = {.z = {0.5,  0.0, 0.0, 0.5,  0.0}, .ndot = 0.0, .T = 300.0,  .P = 4e5},
       .sweep = {.z = {0.2,  0.0, 0.0, 0.8,  0.0}, .ndot = 0.0, .T = 350.0,  .P = 1e5}},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ModuleCase c(k.feed, k.sweep);
    // An abort inside the calculation must fail this test, not end the
    // test binary: the calculation and its checks run in a child process,
    // which prints what failed and exits with 1.
    EXPECT_EXIT(
        {
          c.unit.go(1, 0);
          c.unit.go(1, 0);
          std::string failed;
          for (const auto& [in, out] : {std::pair{&c.r, &c.ro}, std::pair{&c.p, &c.po}}) {
            if (ndotOf(*out) != 0.0) failed += out->tag() + " carries flow\n";
            if (std::fabs(out->temperature.value() - in->temperature.value()) > 1e-9)
              failed += out->tag() + " at " + std::to_string(out->temperature.value()) + " K\n";
          }
          if (!allFinite(c.unit)) failed += "a quantity is not a number\n";
          std::fputs(failed.c_str(), stderr);
          std::exit(failed.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(MembraneTest, ModuleWithoutAnInletDoesNothing) {
  for (const char* missing : {"retein", "permin"}) {
    SCOPED_TRACE(missing);
    unittest::TestFlowsheet fs;
    auto& u = fs.unit<Membrane22Rtsc>(Defaults("GM", "membrane"));
    Stream& in = fs.stream("StreamVapor", "IN");
    molarFeed(in, referenceFeed());
    unittest::TestFlowsheet::attach(u, in, std::string(missing) == "retein" ? "permin" : "retein");
    unittest::TestFlowsheet::attach(u, fs.stream("StreamVapor", "RO"), "reteout");
    unittest::TestFlowsheet::attach(u, fs.stream("StreamVapor", "PO"), "permout");
    u.go(1, 0);
    u.go(1, 0);
    EXPECT_EQ(u.errors(), std::vector<std::string>{"no inlet connected, nothing to do"});
    EXPECT_EQ(u.calculations(), 0);
    EXPECT_EQ(u.N.value(), 0.0);
    EXPECT_EQ(u.stageCut.value(), 0.1);
  }
}

TEST_F(MembraneTest, ModulePhysicsOnTheReferenceFeedAndSweep) {
  ModuleCase c(referenceFeed(), referenceSweep());
  Membrane22Rtsc& u = c.unit;
  u.A = Value(10.0, "m2");
  u.go(1, 0);
  EXPECT_TRUE(u.errors().empty()) << ::testing::PrintToString(u.errors());
  // 0.118669231491 of feed (0.01 kmol/s) and sweep (0.001 kmol/s) leave as
  // permeate.
  EXPECT_NEAR(u.stageCut.value(), (0.118669231491 * 0.011 - 0.001) / 0.01, 1e-10);
  EXPECT_NEAR(fractionOf(c.po, co2), 0.192270174974, 1e-11);
  EXPECT_NEAR(fractionOf(c.ro, co2), 0.128835945048, 1e-11);
  EXPECT_GT(fractionOf(c.po, co2), 0.15);
  EXPECT_LT(fractionOf(c.ro, co2), 0.15);
  EXPECT_NEAR(u.stageCut.value(), (ndotOf(c.po) - 0.001) / 0.01, 1e-14);
  for (std::size_t i = 0; i < static_cast<std::size_t>(NCOMPONENTS); ++i) {
    const double in = flowOf(c.r, i) + flowOf(c.p, i);
    EXPECT_LE(relativeDifference(flowOf(c.ro, i) + flowOf(c.po, i), in), 1e-12) << i;
  }

  // A module without area is no module: refused, naming the area, the
  // products as they were.
  const double permeate = ndotOf(c.po);
  u.A = Value(0.0, "m2");
  u.go(1, 0);
  EXPECT_EQ(u.errors(), std::vector<std::string>{"A = 0: Heat transfer area must be above 0"});
  EXPECT_EQ(ndotOf(c.po), permeate);
}

// The trace lines of a calculation, each shown from its level on: go
// around pre_calculate (with the fractions of every component), the
// exchanger and post_calculate.
TEST_F(MembraneTest, ModuleTraceLines) {
  for (int verbosity = 2; verbosity <= 5; ++verbosity) {
    SCOPED_TRACE(verbosity);
    ModuleCase c(referenceFeed(), referenceSweep());
    const std::string out = printedAt(verbosity, [&] { c.unit.go(1, 0); });
    expectTraceLines(out, twoSideModuleTrace("Membrane22Rtsc", c.unit.fullTag()), verbosity);
  }
}

TEST_F(MembraneTest, TransferredFractionsFollowTheInletFlows) {
  // d theta_i / d n_j for the inlet component flows of both sides against
  // central differences; the inlets' totals and fractions follow the seeded
  // component flows.
  Gas sweep = referenceSweep();
  sweep.z = {0.02, 0.0, 0.0, 0.98, 0.0};
  ModuleCase c(referenceFeed(), sweep);
  c.unit.A = Value(10.0, "m2");
  c.unit.deltaPretentate = Value(1e4, "Pa");
  struct Inlet {
    const char* name;
    Stream* stream;
  };
  const Inlet inlets[] = {{"retentate feed", &c.r}, {"sweep", &c.p}};
  for (const Inlet& inlet : inlets) {
    for (const std::size_t j : {co2, n2}) {
      SCOPED_TRACE(std::string(inlet.name) + " flow " + std::to_string(j));
      auto& phase = dynamic_cast<Phase::MassMolar&>(*inlet.stream->totalPhase());
      Value& x = phase.ndotcomps[j];
      const auto thetas = [&] {
        phase.calculateX(Vurex::Utility::MassBalanceMode::N);
        c.unit.go(1, 0);
        std::vector<Value> t;
        for (std::size_t i : {co2, n2})
          t.push_back(c.unit.transfer().theta[i]);
        return t;
      };
      pushActiveState(1);
      x.scalar().seed(0);
      const std::vector<Value> automatic = thetas();
      x.scalar().unseed(0);
      const double x0 = x.value();
      const double h = 1e-6 * x0;
      const auto at = [&](double v) {
        x.scalar().setValue(v);
        return thetas();
      };
      const auto p2 = at(x0 + 2 * h), p1 = at(x0 + h), m1 = at(x0 - h), m2 = at(x0 - 2 * h);
      x.scalar().setValue(x0);
      thetas();
      popActiveState();
      for (std::size_t k = 0; k < automatic.size(); ++k) {
        const double numeric =
            (-p2[k].value() + 8 * p1[k].value() - 8 * m1[k].value() + m2[k].value()) / (12 * h);
        const double derivative = automatic[k].scalar().derivative(0);
        EXPECT_NEAR(derivative, numeric, 1e-6 * std::fabs(numeric)) << "theta " << k;
        EXPECT_NE(derivative, 0.0) << "theta " << k;
      }
    }
  }
}

} // namespace

namespace {

TEST_F(MembraneTest, ModuleJacobianAwayFromItsSolution) {
  // Inlets away from the wall temperature: the mean temperature differences
  // stay away from their singular point at zero approaches.
  Gas feed = membranetest::referenceFeed();
  Gas sweep = membranetest::referenceSweep();
  feed.T = 330.0;
  sweep.T = 310.0;
  ModuleCase c(feed, sweep);
  c.unit.A = Value(10.0, "m2");
  c.unit.go(1, 0);
  jacobiancheck::expectJacobianMatchesDifferencesAt(
      c.unit, jacobiancheck::scaledStartMovedBy(c.unit, {1.0, 1.01, 0.99}),
      {.relativeStep = 1e-5, .stepFloor = 1.0, .tolerance = 1e-6});
}

} // namespace

} // namespace membrane22rtsctest
