// A converged column on a two-component list whose vapour pressures differ
// by a factor of three: the residuals, component and energy balances, the
// signs of the duties, the temperature profile and the separation, for a
// liquid and for a two-phase feed and for a long column; and the Jacobian of
// its simultaneous system.

#include <bit>
#include <cstdint>

#include "ColumnTestSupport.h"
#include "FlowsheetTestSupport.h"
#include "vurex/flowsheet/FlowsheetTypeNames.h"
#include "vurex/test/JacobianCheck.h"

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace columnphysicstest {

namespace {

using namespace columntest;
using flowsheettest::collectNumbers;

class ColumnPhysicsTest : public TwoComponentTest {
 protected:
  InTemporaryDirectory directory;
};

const std::vector<double> equimolar{0.5, 0.5};
constexpr double atmosphere = 101325.0;

TEST_F(ColumnPhysicsTest, AConvergedColumnClosesItsBalancesAndSeparates) {
  struct Case {
    const char* name;
    int stages;
    int feedStage;
    double alfa; // vapour fraction of the feed
  };
  // clang-format off
  const Case cases[] = {
      {.name = "liquid feed at its bubble point", .stages = 10, .feedStage = 4,  .alfa = 0.0},
      {.name = "two-phase feed",                  .stages = 10, .feedStage = 4,  .alfa = 0.5},
      // Long enough for both sections to pinch around the feed stage.
      {.name = "30 stages, liquid feed",          .stages = 30, .feedStage = 12, .alfa = 0.0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColumnHost h(columnSettings(c.stages, c.feedStage));
    Stream& F = h.stream("F");
    const double T = c.alfa == 0.0 ? bubbleTemperature(equimolar, atmosphere)
                                   : temperatureAtVapourFraction(F, equimolar, atmosphere, c.alfa);
    feed(F, equimolar, 1.0, T, atmosphere);
    h.host->setup();
    h.column->calculate(0);
    Column& col = *h.column;
    EXPECT_TRUE(col.errors().empty()) << ::testing::PrintToString(col.errors());
    EXPECT_TRUE(col.warnings().empty()) << ::testing::PrintToString(col.warnings());
    EXPECT_NEAR(col.Q("alfa").value(), c.alfa, 0.02);
    // Every scaled residual of the simultaneous system, at the answer.
    ObjectiveNleAd& objective = *col.objective();
    std::vector<double> unknowns(objective.size());
    std::vector<double> residuals(objective.size());
    objective.init(unknowns.data());
    objective.scalex(unknowns.data());
    objective(unknowns.data(), residuals.data(), nullptr);
    for (std::size_t i = 0; i < residuals.size(); ++i)
      EXPECT_LT(std::fabs(residuals[i]), 1e-8) << objective.unknownName(static_cast<unsigned>(i));

    Stream& DV = h.stream("DV");
    Stream& D = h.stream("D");
    Stream& B = h.stream("B");
    const double tolerance = 1e-9;
    for (int i : {light, heavy}) {
      SCOPED_TRACE(i);
      const double in = ndotOf(F, i);
      EXPECT_NEAR(ndotOf(DV, i) + ndotOf(D, i) + ndotOf(B, i), in, tolerance * in);
    }
    // Duties are inlet minus outlet enthalpy flows.
    const double balance =
        enthalpyFlowOf(F) - enthalpyFlowOf(DV) - enthalpyFlowOf(D) - enthalpyFlowOf(B);
    const double Q1 = col.Q1.value();
    const double QN = col.QN.value();
    EXPECT_GT(Q1, 0.0);
    EXPECT_LT(QN, 0.0);
    EXPECT_NEAR(balance, Q1 + QN, tolerance * std::fabs(Q1));
    // The second law: the products carry the feed's entropy, the heat the
    // condenser rejects at its temperature and the reboiler takes at its
    // own, and what the column generates, never less.
    const auto entropyFlowOf = [](Stream& s) { return mdotOf(s) * s.totalProperties()->s.value(); };
    const double generation = entropyFlowOf(DV) + entropyFlowOf(D) + entropyFlowOf(B) -
                              entropyFlowOf(F) + Q1 / col.T.front().value() +
                              QN / col.T.back().value();
    EXPECT_GT(generation, 0.0);

    // Rising from the condenser to the reboiler, so every stage lies
    // between the two.
    for (std::size_t k = 1; k < col.T.size(); ++k)
      EXPECT_GE(col.T[k].value(), col.T[k - 1].value()) << "T[" << k << "]";
    const auto x = [](Stream& s) { return s.totalPhase()->frac(light).value(); };
    const double distillate = (ndotOf(DV, light) + ndotOf(D, light)) / (ndotOf(DV) + ndotOf(D));
    EXPECT_GT(distillate, x(F) + 0.2);
    EXPECT_LT(x(B), x(F) - 0.2);
    EXPECT_NEAR(col.BRs.value(), ndotOf(h.inner("BV")) / ndotOf(B), 1e-12);
    // The profiles: condenser, stages from the top, reboiler.
    const std::size_t last = col.T.size() - 1;
    EXPECT_EQ(col.T[0].value(), col.Q("COND.T").value());
    EXPECT_EQ(col.V[0].value(), ndotOf(h.inner("DV")));
    EXPECT_EQ(col.L[0].value(), ndotOf(h.inner("DL")));
    const auto feedStage = static_cast<std::size_t>(c.feedStage);
    EXPECT_EQ(col.T[feedStage + 1].value(), col.at("STRIP:S[0]").Q("T").value());
    EXPECT_EQ(col.V[feedStage].value(),
              ndotOf(streamOf(dynamic_cast<FlowSheet&>(col.at("ENRICH")),
                              "A[" + std::to_string(c.feedStage - 1) + "]")));
    EXPECT_EQ(col.T[last].value(), col.Q("REB.T").value());
    EXPECT_EQ(col.L[last].value(), ndotOf(h.inner("B")));
    EXPECT_EQ(Q1, col.Q("COND.duty").value());
    EXPECT_EQ(QN, col.Q("REB.duty").value());
    for (const char* section : {"ENRICH", "STRIP"}) {
      const auto& errors = dynamic_cast<Model&>(col.at(section)).errors();
      EXPECT_EQ(std::count(errors.begin(), errors.end(), "non-adiabatic equilibrium stage"), 0)
          << section;
    }
  }
}

// With the distillate to feed ratio as set-point the column leaves the
// condensate split alone in every pass, while the CMO relation still
// renews DF from the reflux and boil-up ratios.
TEST_F(ColumnPhysicsTest, DistillateSetPointLeavesTheSplitFraction) {
  ColumnHost h(columnSettings(10, 4));
  feed(h.stream("F"), equimolar, 1.0, bubbleTemperature(equimolar, atmosphere), atmosphere);
  Column& col = *h.column;
  col.condenserOption = std::string("DF");
  h.host->setup();
  col.Q("SPLIT.outSplit[0]") = Value(0.6);
  col.calculate(0);
  EXPECT_TRUE(col.errors().empty()) << ::testing::PrintToString(col.errors());
  EXPECT_EQ(col.Q("SPLIT.outSplit[0]").value(), 0.6);
  // Reflux over condensate is 0.6 whatever gamma says.
  EXPECT_NEAR(ndotOf(h.inner("R")) / ndotOf(h.inner("DL")), 0.6, 1e-9);
  EXPECT_NEAR(col.gamma.value(), 2.0 / 3.0, 1e-6);
  const double alfa = col.alfa.value();
  EXPECT_NEAR(col.DF.value(), (2.0 + alfa) / 5.0, 1e-6);
  EXPECT_NEAR(col.DF.value() + col.BF.value(), 1.0, 1e-6);
}

// Ratings calculated by the column after every pass take the averages of
// the section they rate, from the streams around it, and give verdicts that
// match their flooding and weeping approaches; every message once.
TEST_F(ColumnPhysicsTest, RatingsOfAConvergedColumn) {
  struct Case {
    const char* target;
    double Dc;                       // m
    std::vector<std::string> errors; // the verdicts
    const char* top;                 // vapour leaving the section at its top
    const char* gasFeed;
    const char* liquidFeed;
    const char* bottom; // liquid leaving the section at its bottom
  };
  // clang-format off
  const Case cases[] = {
      {.target = "STRIP",  .Dc = 1.0, .errors = {"Flooding limit reached"},  .top = "SV", .gasFeed = "BV", .liquidFeed = "SF", .bottom = "SL"},
      {.target = "ENRICH", .Dc = 2.5, .errors = {},                          .top = "EV", .gasFeed = "EF", .liquidFeed = "R",  .bottom = "EL"},
  };
  // clang-format on
  Defaults settings = columnSettings(10, 4);
  settings.setInteger("nRatings", 2);
  for (int i = 0; i < 2; ++i) {
    settings.setString("embeddedTypeRatings[" + std::to_string(i) + "]", "RatingColumnTraySieve");
    settings.setString("ratingTarget[" + std::to_string(i) + "]", cases[i].target);
  }
  ColumnHost h(settings);
  Column& col = *h.column;
  // Ten times the flow of the other tests: the stripping trays of 1 m flood.
  feed(h.stream("F"), equimolar, 10.0, bubbleTemperature(equimolar, atmosphere), atmosphere);
  h.host->setup();
  for (std::size_t i = 0; i < 2; ++i)
    col.ratings()[i]->Q("Dc") = Value(cases[i].Dc, "m");
  col.calculate(0);
  EXPECT_TRUE(col.errors().empty()) << ::testing::PrintToString(col.errors());

  for (std::size_t i = 0; i < 2; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.target);
    RatingColumn& rating = *col.ratings()[i];
    const auto& section = dynamic_cast<const ColumnSection&>(*rating.target());
    EXPECT_EQ(&section, &col.at(c.target));
    const double tolerance = 1e-9;
    EXPECT_NEAR(section.Gtop.value(), mdotOf(h.inner(c.top)), tolerance);
    EXPECT_NEAR(section.Gbtm.value(), mdotOf(h.inner(c.gasFeed)), tolerance);
    EXPECT_NEAR(section.Ltop.value(), mdotOf(h.inner(c.liquidFeed)), tolerance);
    EXPECT_NEAR(section.Lbtm.value(), mdotOf(h.inner(c.bottom)), tolerance);
    EXPECT_GT(section.rhoLtop.value(), 100.0 * section.rhoGtop.value());
    EXPECT_GT(section.sigmaBtm.value(), 0.0);

    const double G = (section.Gtop.value() + section.Gbtm.value()) / 2.0;
    const double L = (section.Ltop.value() + section.Lbtm.value()) / 2.0;
    const double rhoG = (section.rhoGtop.value() + section.rhoGbtm.value()) / 2.0;
    const double rhoL = (section.rhoLtop.value() + section.rhoLbtm.value()) / 2.0;
    EXPECT_NEAR(rating.Q("FLG").value(), L / G * std::sqrt(rhoG / rhoL), 1e-12);
    EXPECT_NEAR(rating.Q("Un").value(), G / rhoG / rating.Q("Aac").value(), 1e-9);
    EXPECT_NEAR(rating.Q("Ac").value(), M_PI * c.Dc * c.Dc / 4.0, 1e-9);

    const double FA = rating.Q("FA").value();
    const double WA = rating.Q("WA").value();
    const double eta = rating.Q("eta").value();
    EXPECT_EQ(rating.errors(), c.errors) << "FA " << FA << " WA " << WA;
    const auto count = [](const std::vector<std::string>& list, const char* message) {
      return std::count(list.begin(), list.end(), message);
    };
    EXPECT_EQ(count(rating.errors(), "Flooding limit reached"), FA > 1.0 ? 1 : 0);
    EXPECT_EQ(count(rating.warnings(), "Flooding safe limit reached"),
              FA > eta && FA <= 1.0 ? 1 : 0);
    EXPECT_EQ(count(rating.errors(), "Weeping limit reached"), WA < 1.0 ? 1 : 0);
    EXPECT_EQ(count(rating.warnings(), "Weeping safe limit reached"),
              WA >= 1.0 && WA < 1.0 / eta ? 1 : 0);
    for (const std::string& w : rating.warnings())
      EXPECT_EQ(count(rating.warnings(), w.c_str()), 1) << w;
    for (const std::string& e : rating.errors())
      EXPECT_EQ(count(rating.errors(), e.c_str()), 1) << e;
  }
}

// The simultaneous system of a 4-stage column (the assignments and the
// residuals of every unit) at a point away from the solution.
TEST_F(ColumnPhysicsTest, JacobianOfTheSimultaneousSystemMatchesDifferences) {
  ColumnHost h(columnSettings(4, 2));
  feed(h.stream("F"), equimolar, 1.0, bubbleTemperature(equimolar, atmosphere), atmosphere);
  h.host->setup();
  h.column->go(1, 0);
  ObjectiveNleAd& objective = *h.column->objective();
  ASSERT_GT(objective.size(), 20u);
  // Moved off the solution; every vapour fraction moved inside (0, 1), away
  // from the kink of the clipped phase fractions at 0.
  std::vector<double> x(objective.size());
  objective.init(x.data());
  const double factors[] = {1.001, 0.999, 1.0};
  for (unsigned i = 0; i < objective.size(); ++i) {
    const std::string name = objective.unknownName(i);
    if (name.size() >= 5 && name.compare(name.size() - 5, 5, "/alfa") == 0)
      x[i] = 0.02 + 0.9 * x[i];
    else
      x[i] *= factors[i % 3];
  }
  objective.scalex(x.data());
  jacobiancheck::DifferenceCheck check;
  check.relativeStep = 1e-5;
  const std::vector<double> f =
      jacobiancheck::expectJacobianMatchesDifferencesAt(objective, x, check);
  EXPECT_GT(jacobiancheck::squaredNorm(f), 0.0);
}

enum class FeedState { subcooled, bubble, halfVapour, dew, superheated };

// A column whose simultaneous solve may take no Newton step: its start, the
// sequential passes at the CMO vapour fractions, leaves the adiabatic stages
// unbalanced, so it fails. (Two steps no longer fail: the start is the column's bubble-point
// profile. From the flows that balance the stages' heat, none is needed.)
class ColumnWithoutNewtonSteps : public Column {
 public:
  ColumnWithoutNewtonSteps(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
        Column(defaults, id, store, parent, root) {}
  int maximumIterations() const override { return 0; }

 protected:
  bool allowsHeatBalancedStart() const override { return false; }
};

const char* registerColumnWithoutNewtonSteps() {
  static const bool done = [] {
    NodeFactory::registerType<ColumnWithoutNewtonSteps>(
        "ColumnWithoutNewtonSteps", "column of no Newton step", "flowsheet", false,
        {IntegerOption("stages", "total number of stages", 2, 2, 2147483646),
         IntegerOption("feedStage", "position of the feed stage", 1, 1, 2147483645)},
        {StringOption("typeU", "the type of the vapor+condensate stream", "StreamIdealLiquidVapor",
                      "streamVCEnum"),
         StringOption("typeW", "the type of the condensate stream", "StreamLiquid",
                      "streamCEnum")});
    return true;
  }();
  (void)done;
  return "ColumnWithoutNewtonSteps";
}

// Columns of 10, 30 and 50 stages, fed 10 K below the bubble point, at it,
// half vapour, at the dew point and 10 K above it: every component balanced
// to 1e-9 and the temperature rising from the condenser to the reboiler
// (within the flashes' round-off where a pinch or a pure end makes
// neighbouring stages equal). With a liquid feed the 50 stages pinch over
// some 20 stages below the feed and leave a distillate pure to some 1e-9.
// A column that does not converge (one allowed no Newton step) says so,
// quoting the largest residual of its last trial, and gives every number of
// its tree back as it was before.
TEST_F(ColumnPhysicsTest, ConvergesForEveryFeedStateAndLength) {
  const double bubble = bubbleTemperature(equimolar, atmosphere);
  const double dew = dewTemperature(equimolar, atmosphere);
  struct Row {
    int stages;
    FeedState state;
    bool converges;
  };
  std::vector<Row> rows;
  for (int stages : {10, 30, 50})
    for (FeedState state : {FeedState::subcooled, FeedState::bubble, FeedState::halfVapour,
                            FeedState::dew, FeedState::superheated})
      rows.push_back({stages, state, true});
  rows.push_back({50, FeedState::bubble, false});
  const char* names[] = {"sub-cooled", "bubble point", "half vapour", "dew point", "superheated"};
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message()
                 << row.stages << " stages, " << names[static_cast<int>(row.state)]);
    ColumnHost h(columnSettings(row.stages, std::max(1, 2 * row.stages / 5)), true,
                 row.converges ? "Column" : registerColumnWithoutNewtonSteps());
    Stream& F = h.stream("F");
    double T = bubble;
    switch (row.state) {
    case FeedState::subcooled:
      T = bubble - 10.0;
      break;
    case FeedState::bubble:
      T = bubble;
      break;
    case FeedState::halfVapour:
      T = temperatureAtVapourFraction(F, equimolar, atmosphere, 0.5);
      break;
    case FeedState::dew:
      T = dew;
      break;
    case FeedState::superheated:
      T = dew + 10.0;
      break;
    }
    feed(F, equimolar, 1.0, T, atmosphere);
    h.host->setup();
    std::vector<double> before;
    collectNumbers(*h.column, before);
    h.column->calculate(0);
    Column& col = *h.column;
    const std::vector<std::string>& errors = col.errors();
    if (!row.converges) {
      const std::string quote = "simultaneous convergence failure; largest residual ";
      EXPECT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
      if (errors.size() != 1u || errors[0].rfind(quote, 0) != 0u) {
        ADD_FAILURE() << ::testing::PrintToString(errors);
        continue;
      }
      std::vector<double> after;
      collectNumbers(col, after);
      ASSERT_EQ(after.size(), before.size());
      for (std::size_t k = 0; k < before.size(); ++k)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(after[k]), std::bit_cast<std::uint64_t>(before[k]))
            << k;
      continue;
    }
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    for (int i : {light, heavy}) {
      const double in = ndotOf(F, i);
      const double out =
          ndotOf(h.stream("DV"), i) + ndotOf(h.stream("D"), i) + ndotOf(h.stream("B"), i);
      EXPECT_NEAR(out, in, 1e-9 * in) << i;
    }
    for (std::size_t k = 1; k < col.T.size(); ++k)
      EXPECT_GE(col.T[k].value(), col.T[k - 1].value() - 1e-8) << "T[" << k << "]";
  }
}

// The column's own numbers, then every number of its products.
std::vector<double> columnAndProducts(ColumnHost& h) {
  std::vector<double> numbers = h.column->ownNumbers();
  for (const char* product : {"DV", "D", "B"})
    collectNumbers(h.stream(product), numbers);
  return numbers;
}

// A column calculated on its own that fails (one allowed no Newton step)
// leaves its own numbers and its products as they were before, bit for bit,
// like any unit's calculate: the estimates of a new column, or the answer
// of the calculation before.
TEST_F(ColumnPhysicsTest, AFailedColumnKeepsItsNumbersAndItsProducts) {
  for (bool solvedBefore : {false, true}) {
    SCOPED_TRACE(solvedBefore ? "after an answer" : "a new column");
    ColumnHost h(columnSettings(50, 20), true, registerColumnWithoutNewtonSteps());
    feed(h.stream("F"), equimolar, 1.0, bubbleTemperature(equimolar, atmosphere), atmosphere);
    h.host->setup();
    if (solvedBefore) {
      // Within its host the column is solved by the host's own solve.
      h.host->calculate(0);
      ASSERT_TRUE(h.column->errors().empty()) << h.column->errors().front();
      ASSERT_TRUE(h.host->errors().empty()) << h.host->errors().front();
      // The ratios of the answer changed, so the next calculation starts anew.
      h.column->NITER = -1;
      h.column->setPristineRecursive();
    }
    const std::vector<double> before = columnAndProducts(h);
    h.column->calculate(0);
    ASSERT_FALSE(h.column->errors().empty());
    const std::vector<double> after = columnAndProducts(h);
    ASSERT_EQ(after.size(), before.size());
    std::size_t changed = 0;
    for (std::size_t k = 0; k < before.size(); ++k)
      if (std::bit_cast<std::uint64_t>(before[k]) != std::bit_cast<std::uint64_t>(after[k]))
        ++changed;
    EXPECT_EQ(changed, 0u);
  }
}

} // namespace

// A reflux or boil-up ratio the flow estimates need above 0, or a tray
// rating's geometry no tray can have (its diameter and spacing divide, its
// safety coefficient is a fraction of flooding), is refused with an error
// naming it, and the column calculates nothing; a ratio the options make a
// result is no input.
TEST_F(ColumnPhysicsTest, RatiosNotAboveZeroAreRefused) {
  struct Row {
    const char* tag;
    double value;
    std::string error;
  };
  // clang-format off
  const Row rows[] = {
      {.tag = "RR", .value = 0.0,  .error = "RR = 0: Molar reflux ratio must be above 0"},
      {.tag = "RR", .value = -1.0, .error = "RR = -1: Molar reflux ratio must be above 0"},
      {.tag = "BR", .value = -1.0, .error = "BR = -1: Solids-free molar boilup ratio must be above 0"},
      {.tag = "ratings[0].Dc",  .value = 0.0,   .error = "Dc = 0: Internal column diameter must be above 0"},
      {.tag = "ratings[0].eta", .value = 1.5,   .error = "eta = 1.5: Safety coefficient must be above 0 and at most 1"},
      {.tag = "ratings[0].H",   .value = -0.5,  .error = "H = -0.5: Tray spacing must be above 0"},
      {.tag = "ratings[0].hw",  .value = -0.01, .error = "hw = -0.01: Weir height must be 0 or more"},
  };
  // clang-format on
  Defaults settings = columnSettings(10, 4);
  settings.setInteger("nRatings", 1);
  settings.setString("embeddedTypeRatings[0]", FlowsheetTypeNames::ratingColumnTraySieve);
  settings.setString("ratingTarget[0]", "ENRICH");
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.tag) + " " + std::to_string(row.value));
    ColumnHost h(settings);
    feed(h.stream("F"), equimolar, 1.0, bubbleTemperature(equimolar, atmosphere), atmosphere);
    h.host->setup();
    h.column->Q(row.tag) = Value(row.value, h.column->Q(row.tag).units());
    h.column->calculate(0);
    EXPECT_EQ(h.column->errors(), std::vector<std::string>{row.error});
    EXPECT_EQ(h.column->calculations(), 0);
  }
  ColumnHost h(columnSettings(10, 4));
  EXPECT_EQ(h.column->inputBounds().refusal(h.column->Q("RR"), 0.0),
            "Molar reflux ratio must be above 0");
  h.column->S("condenserOption") = "Q1";
  EXPECT_EQ(h.column->inputBounds().refusal(h.column->Q("RR"), 0.0), "");
}

// A tray rating whose weir is not shorter than the column or whose holes
// overlap is no tray: the column's messages carry an error naming the items,
// and no rating quantity is left NaN to pass as within limits.
TEST_F(ColumnPhysicsTest, ImpossibleTrayGeometryIsAnErrorOnTheColumn) {
  struct Row {
    const char* name;
    double lw, p; // m, with the default diameter 1 m and holes of 10 mm
    std::string error;
  };
  // clang-format off
  const Row rows[] = {
      {"weir longer than the diameter", 1.2, 0.02,  "Weir length lw = 1.2 m must be below the internal column diameter Dc = 1 m @ ratings[0]"},
      {"overlapping holes",             0.5, 0.009, "Hole pitch p = 0.009 m must be above the hole diameter d = 0.01 m @ ratings[0]"},
  };
  // clang-format on
  Defaults settings = columnSettings(10, 4);
  settings.setInteger("nRatings", 1);
  settings.setString("embeddedTypeRatings[0]", FlowsheetTypeNames::ratingColumnTraySieve);
  settings.setString("ratingTarget[0]", "ENRICH");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ColumnHost h(settings);
    feed(h.stream("F"), equimolar, 1.0, bubbleTemperature(equimolar, atmosphere), atmosphere);
    h.host->setup();
    RatingColumn& rating = *h.column->ratings()[0];
    rating.Q("lw") = Value(row.lw, "m");
    rating.Q("p") = Value(row.p, "m");
    h.column->calculate(0);
    h.column->reportMessages();
    EXPECT_EQ(std::count(h.column->errors().begin(), h.column->errors().end(), row.error), 1)
        << ::testing::PrintToString(h.column->errors());
    for (const char* tag : {"theta", "Ad", "Aac", "lL", "phi", "Ah", "FA", "WA", "k"})
      EXPECT_FALSE(std::isnan(rating.Q(tag).value())) << tag;
  }
}

} // namespace columnphysicstest

namespace columnphysicstest {
// The residuals of the simultaneous system are a function of its unknowns
// only: evaluated at x, then at points farther and farther away (with and
// without the Jacobian), then at x again, they are the same to the bit.
// A 50-stage column with a sub-cooled feed, after its sequential passes.
TEST_F(ColumnPhysicsTest, ResidualsDependOnTheUnknownsOnly) {
  ColumnHost h(columnSettings(50, 20));
  feed(h.stream("F"), equimolar, 1.0, bubbleTemperature(equimolar, atmosphere) - 10.0, atmosphere);
  h.host->setup();
  h.column->go(1, 0);
  ObjectiveNleAd& objective = *h.column->objective();
  std::vector<double> x(objective.size());
  objective.init(x.data());
  objective.scalex(x.data());
  std::vector<double> first(x.size());
  std::vector<double> again(x.size());
  std::vector<double> elsewhere(x.size());
  JacobianMatrix J;
  J.resize(static_cast<int>(x.size()));
  for (double step : {1e-6, 1e-3, 1e-1})
    for (bool withJ : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "step " << step << (withJ ? " with J" : ""));
      std::vector<double> y(x);
      for (std::size_t i = 0; i < y.size(); ++i)
        y[i] *= 1.0 + step * static_cast<double>(i % 3);
      objective(x.data(), first.data(), withJ ? &J : nullptr);
      objective(y.data(), elsewhere.data(), withJ ? &J : nullptr);
      objective(x.data(), again.data(), nullptr);
      for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_EQ(first[i], again[i]) << objective.unknownName(static_cast<unsigned>(i));
    }
}
} // namespace columnphysicstest
