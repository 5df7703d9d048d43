// The test beds Test and Test2 as "new" makes them: the unit chosen by the
// option, the stage-cut closure, the inputs that setup gives, and the
// derivatives of the closure in the simultaneous mode.

#include "CaseTestSupport.h"

#include "cases/Test.h"
#include "cases/Test2.h"
#include "vurex/components/ListComponents.h"
#include "vurex/test/JacobianCheck.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using casetest::CaseTest;
using casetest::newCase;
using casetest::options;
using casetest::printed;
using Vurex::Value;

double gpu(double x) {
  return Value(x, "GPU").value();
}

// The closure exists only where GM is a single-stage unit with a stage-cut
// estimate; its left side becomes an output at the first assembly.
TEST_F(CaseTest, StageCutClosureOnlyForSingleStageUnitsWithAnEstimate) {
  struct Row {
    const char* type;
    std::size_t equations;
    // The right side as the assignment writes it: without a sweep the
    // estimate is the stage cut, with one the permeate's share of both feeds.
    const char* rhs = "";
  };
  // clang-format off
  const Row rows[] = {
      {.type = "Test<Membrane12Rtsc>",                   .equations = 1, .rhs = "Q(\"GM.stageCut\")"},
      {.type = "Test<Membrane12Cstr>",                   .equations = 1, .rhs = "Q(\"GM.stageCut\")"},
      {.type = "Test<MembraneMulti12<Membrane12Rtsc>>",  .equations = 0},
      {.type = "Test<MembraneMulti12<Membrane12Cstr>>",  .equations = 0},
      {.type = "Test2<Membrane22Rtsc>",                  .equations = 0},
      {.type = "Test2<Membrane22Linear>",                .equations = 1, .rhs = "GM.permeateShare()"},
      {.type = "Test2<MembraneMulti22RtscCoflow>",       .equations = 0},
      {.type = "Test2<MembraneMulti22RtscCounterflow>",  .equations = 0},
      {.type = "Test2<MembraneMulti22LinearCoflow>",     .equations = 0},
      {.type = "Test2<MembraneMulti22LinearCounterflow>", .equations = 0},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    auto made = newCase(row.type, options({}, {{"stages", 3}}));
    auto position = made->firstAssignment();
    made->makeSequentialAssembly(position);
    ASSERT_EQ(made->assignments().size(), row.equations);
    if (row.equations == 0) continue;
    const Assignment& closure = *made->assignments().front();
    EXPECT_EQ(closure.tag, "Equate calculated stage cut with its estimate");
    EXPECT_EQ(closure.expression, row.rhs);
    EXPECT_EQ(&closure.LHSP, &made->Q("GM.stageCutEst"));
    EXPECT_TRUE(made->Q("GM.stageCutEst").output());
    EXPECT_FALSE(made->Q("GM.stageCutEst").input());
  }
}

// What setup gives Test2, over a descriptor that set some of the same paths
// and one that setup leaves alone.
TEST_F(CaseTest, Test2SetupReplacesTheUnitInputsAndSpecifiesBothFeeds) {
  const double o2Permeance = gpu(7.0);
  auto made = newCase<Test2>(
      "Test2", options(),
      {{"GM.A", 99.0}, {"GM.permeance[0]", gpu(1.0)}, {"GM.permeance[4]", o2Permeance}});
  EXPECT_EQ(made->Q("GM.A").value(), 20.0);
  const double permeances[] = {gpu(100.0), gpu(3.3333333333333335), gpu(150.0), gpu(2.0),
                               o2Permeance};
  for (int i = 0; i < NCOMPONENTS; ++i) {
    EXPECT_EQ(made->Q("GM.permeance", i).value(), permeances[i]) << i;
    if (i < 4) {
      EXPECT_TRUE(made->Q("GM.permeance", i).input()) << i;
    }
  }
  EXPECT_EQ(made->Q("GM.deltaPretentate").value(), 50000.0);
  EXPECT_TRUE(made->Q("GM.A").input());

  struct Feed {
    const char* stream;
    double P;
    double T;
    double ndot;
    std::vector<double> x; // CO2, CH4, H2O, N2, O2
  };
  // clang-format off
  const Feed feeds[] = {
      {.stream = "FEED",          .P = 650000.0, .T = 343.15, .ndot = 0.001,  .x = {0.34, 0.6, 0.058, 0.001, 0.001}},
      {.stream = "PERMEATESWEEP", .P = 120000.0, .T = 333.15, .ndot = 0.0001, .x = {1.0, 0.0, 0.0, 0.0, 0.0}},
  };
  // clang-format on
  for (const Feed& feed : feeds) {
    SCOPED_TRACE(feed.stream);
    const std::string s = feed.stream;
    EXPECT_EQ(made->Q(s + ".P").value(), feed.P);
    EXPECT_EQ(made->Q(s + ".T").value(), feed.T);
    EXPECT_EQ(made->S(s + ".flowoption"), "Nx");
    EXPECT_EQ(made->Q(s + ":Tphase.ndot").value(), feed.ndot);
    for (int i = 0; i < NCOMPONENTS; ++i)
      EXPECT_EQ(made->Q(s + ":Tphase.x", i).value(), feed.x[static_cast<std::size_t>(i)]) << i;
  }
  // Only the sweep's total phase was recalculated: its component flows
  // follow its fractions.
  for (int i = 0; i < NCOMPONENTS; ++i)
    EXPECT_EQ(made->Q("PERMEATESWEEP:Tphase.ndotcomps", i).value(),
              i == casetest::CO2 ? 0.0001 : 0.0)
        << i;
}

TEST_F(CaseTest, TestSetupGivesTheUnitItsPermeatePressureAndAFeedAt333K) {
  auto made = newCase<::Test>("Test", options(), {{"GM.Ppermeate", 5e5}, {"FEED.T", 400.0}});
  EXPECT_EQ(made->Q("GM.Ppermeate").value(), 120000.0);
  EXPECT_EQ(made->Q("GM.A").value(), 20.0);
  EXPECT_EQ(made->Q("FEED.T").value(), 333.15);
  EXPECT_EQ(made->Q("FEED.P").value(), 650000.0);
  EXPECT_EQ(made->Q("FEED:Tphase.ndot").value(), 0.001);
  EXPECT_EQ(made->Q("GM.permeance", casetest::CH4).value(), gpu(10.0 / 3.0));
  double sum = 0.0;
  for (const char* name : {"CH4", "CO2", "H2O", "N2", "O2"})
    sum += made->Q("FEED:Tphase.x", name).value();
  EXPECT_EQ(sum, 1.0);
}

// The stage-cut closure's residual row in the simultaneous mode, at the
// point the sequential passes leave, against central differences.
TEST_F(CaseTest, StageCutClosureJacobianAgreesWithDifferences) {
  auto made = newCase<Test2>("Test2<Membrane22Linear>");
  made->go(1, 0); // the sequential pre-computation
  made->setup_of();
  ObjectiveNleAd& objective = *made->objective();
  // The closure first, then the unknowns of the unit and the streams.
  ASSERT_GT(objective.size(), 1u);
  EXPECT_EQ(objective.unknownName(0), "Equate calculated stage cut with its estimate");
  std::vector<double> x(objective.size());
  objective.init(x.data());
  objective.scalex(x.data());
  jacobiancheck::expectJacobianMatchesDifferencesAt(
      objective, x, {.relativeStep = 1e-6, .stepFloor = 1e-3, .tolerance = 1e-5});
}

// The default module between feed and sweep as a heat balance. Ideal gases
// that permeate between two sides at one temperature, with no heat to the
// wall, leave at that temperature (each moved gas takes its own enthalpy
// along); with the stored inlets no product is hotter than the hottest
// inlet and the entropy generated, products minus feeds plus the heat to
// the wall over its temperature, is positive.
TEST_F(CaseTest, DefaultModuleNeitherHeatsNorCoolsGasesAtOneTemperature) {
  struct Row {
    const char* name;
    double sweepT; // K, 0: the stored 333.15 K
    bool adiabatic;
  };
  // clang-format off
  const Row rows[] = {
      {.name = "one temperature, no wall exchange", .sweepT = 343.15, .adiabatic = true},
      {.name = "one temperature",                   .sweepT = 343.15, .adiabatic = false},
      {.name = "stored inlets",                     .sweepT = 0.0,    .adiabatic = false},
      {.name = "stored inlets, no wall exchange",   .sweepT = 0.0,    .adiabatic = true},
  };
  // clang-format on
  const char* const feeds[] = {"FEED", "PERMEATESWEEP"};
  const char* const products[] = {"RETENTATE", "PERMEATE"};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto made = newCase<Test2>("Test2<Membrane22Rtsc>");
    if (row.sweepT > 0.0) made->Q("PERMEATESWEEP.T").scalar() = row.sweepT;
    if (row.adiabatic) {
      made->Q("GM.U", 0).scalar() = 0.0;
      made->Q("GM.U", 1).scalar() = 0.0;
    }
    printed([&] {
      made->calculate(0);
      made->reportMessages();
    });
    ASSERT_TRUE(made->errors().empty()) << testing::PrintToString(made->errors());
    double hottest = 0.0;
    double entropy = 0.0; // W/K
    for (const char* feed : feeds) {
      hottest = std::max(hottest, made->Q(std::string(feed) + ".T").value());
      entropy -= made->Q(std::string(feed) + ":Tphase.ndot").value() *
                 made->Q(std::string(feed) + ":Tphase.S").value();
    }
    for (const char* product : products) {
      const double T = made->Q(std::string(product) + ".T").value();
      EXPECT_LE(T, hottest + 1e-9) << product;
      if (row.sweepT > 0.0 && row.adiabatic) {
        EXPECT_NEAR(T, row.sweepT, 1e-6) << product;
      }
      entropy += made->Q(std::string(product) + ":Tphase.ndot").value() *
                 made->Q(std::string(product) + ":Tphase.S").value();
    }
    const double toWall = made->Q("GM.duty", 0).value() + made->Q("GM.duty", 1).value();
    entropy += toWall / made->Q("GM.Ts").value();
    EXPECT_GT(entropy, 0.0);
  }
}

// A membrane too large for its permeation model (theta of H2O above one at
// 40 m2) has its transfer bounded: the case ends with the module's error
// naming the component, and the module and its permeate keep their numbers
// from before. At the stored 20 m2 nothing is bounded, and the stage cut
// is what the streams carry, the permeate flow less the sweep's over the
// feed's.
TEST_F(CaseTest, DefaultCaseWithATransferBoundedEndsWithAnError) {
  struct Row {
    double area; // m2
    std::vector<std::string> errors;
  };
  // clang-format off
  const Row rows[] = {
      {.area = 20.0, .errors = {}},
      {.area = 40.0, .errors = {"permeation of H2O exceeds its feed in GM: module too large for "
                                "its permeation model (less area) @ GM"}},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.area);
    auto made = newCase<Test2>("Test2<Membrane22Rtsc>");
    made->Q("GM.A").scalar() = row.area;
    const double stageCutBefore = made->Q("GM.stageCut").value();
    const double permeateBefore = made->Q("PERMEATE:Tphase.ndot").value();
    printed([&] {
      made->calculate(0);
      made->reportMessages();
    });
    EXPECT_EQ(made->errors(), row.errors);
    const double feed = made->Q("FEED:Tphase.ndot").value();
    const double sweep = made->Q("PERMEATESWEEP:Tphase.ndot").value();
    const double permeate = made->Q("PERMEATE:Tphase.ndot").value();
    if (!row.errors.empty()) {
      EXPECT_EQ(made->Q("GM.stageCut").value(), stageCutBefore);
      EXPECT_EQ(permeate, permeateBefore);
      continue;
    }
    EXPECT_NEAR(made->Q("GM.stageCut").value(), (permeate - sweep) / feed, 1e-12);
    // The permeate is also the sum of the shares the model set of both
    // feeds.
    double share = 0.0;
    for (int i = 0; i < NCOMPONENTS; ++i)
      share += made->Q("GM.lambda", i).value() * made->Q("GM:multiReactions[0].theta", i).value();
    EXPECT_NEAR(made->Q("GM.stageCut").value(), (share * (feed + sweep) - sweep) / feed, 1e-12);
  }
}

// The advice of a bounded transfer: more stages only where the module has
// stages. The first of two co-current stages on 80 m2 is the single module
// on 40 m2 (the same feeds, half the area), which bounds H2O above.
TEST_F(CaseTest, BoundedTransferAdvisesMoreStagesOnlyForAStageOfAMultiStageModule) {
  struct Row {
    const char* type;
    int stages;  // 0: a module of one stage
    double area; // m2
    std::string error;
  };
  // clang-format off
  const Row rows[] = {
      {"Test2<Membrane22Rtsc>", 0, 40.0, "permeation of H2O exceeds its feed in GM: module too large for its permeation model (less area)"},
      {"Test2<MembraneMulti22RtscCoflow>", 2, 80.0, "permeation of H2O exceeds its feed in GM:GM1: stage too large for its permeation model (more stages or less area)"},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    auto made =
        newCase(row.type, row.stages == 0 ? options() : options({}, {{"stages", row.stages}}));
    made->Q("GM.A").scalar() = row.area;
    printed([&] {
      made->calculate(0);
      made->reportMessages();
    });
    bool found = false;
    for (const std::string& error : made->errors())
      found = found || error.rfind(row.error, 0) == 0;
    EXPECT_TRUE(found) << (made->errors().empty() ? std::string("no error")
                                                  : made->errors().front());
  }
}

// A CSTR stage whose stage-cut closure only touches zero at a cut of 1 (a
// double root): there t - sum x_i s_i(t) = (1 - t)(c - 1) + O((1 - t)^2)
// with c = sum x_i (1 + 1/P_i) / delta, P_i = Q_i A Ppermeate / N and delta
// the pressure ratio, so c = 1, i.e. the area
//   A = N sum(x_i / Q_i) / (Ppermeate (delta - 1)),
// makes the first-order term vanish (by Cauchy-Schwarz the second-order one
// keeps the closure above the cut just below 1: the stage carries its whole
// feed). Newton's steps only halve towards such a root; the case's solve
// must still end on it, the stage's permeate its whole feed. The feed and
// permeances are those the test bed's setup gives, the permeances in the
// kernel's own GPU so that the first-order term vanishes to the round-off.
TEST_F(CaseTest, CstrStageWhoseClosureTouchesZeroAtACutOfOneCarriesItsWholeFeed) {
  const double x[] = {0.34, 0.6, 0.058, 0.001, 0.001};     // CO2 CH4 H2O N2 O2
  const double q[] = {100.0, 10.0 / 3.0, 150.0, 2.0, 1.0}; // GPU
  double sum = 0.0;
  for (int i = 0; i < 5; ++i)
    sum += x[i] / gpu(q[i]);
  const double feed = 0.001;                             // kmol/s
  const double permeate = 1.2e5;                         // Pa
  const double delta = (6.5e5 - 0.5e5 / 2.0) / permeate; // a drop of 0.5 bar
  auto made = newCase("Test<Membrane12Cstr>");
  made->Q("GM.A").scalar() = feed * sum / (permeate * (delta - 1.0));
  made->calculate(0);
  ASSERT_TRUE(made->errors().empty()) << made->errors().front();
  EXPECT_NEAR(made->Q("GM.stageCutEst").value(), 1.0, 1e-9);
  EXPECT_NEAR(made->Q("PERMEATE:Tphase.ndot").value() / made->Q("FEED:Tphase.ndot").value(), 1.0,
              1e-9);
}

} // namespace
