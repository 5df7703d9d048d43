// The column over a grid of lengths, feed states and reflux and boil-up
// ratios on a two-component list whose vapour pressures differ by a factor
// of three at every temperature (an ideal binary of constant relative
// volatility 3): no error, every component balanced relative to its own
// flow around every unit and across every torn stream, and the trace at
// each end as Sorel's stage-to-stage method gives it from the column's own
// flows.

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "ColumnTestSupport.h"

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace columngridtest {

namespace {

using namespace columntest;

class ColumnGridTest : public TwoComponentTest {
 protected:
  InTemporaryDirectory directory;
};

constexpr double atmosphere = 101325.0;
constexpr double volatility = 3.0;
// Every balance, relative to the flow of the component it balances.
constexpr double balanceTolerance = 1e-9;
// The compositions that Sorel's method steps through a section, relative to
// themselves: round-off and the solver's tolerance, some 80 stages deep.
constexpr double steppingTolerance = 1e-7;

enum class FeedState { subcooled, bubble, halfVapour, dew, superheated };
const char* const feedStateNames[] = {"subcooled", "bubble", "halfVapour", "dew", "superheated"};

struct Row {
  int stages;
  FeedState state;
  double RR;    // reflux ratio
  double BR;    // boil-up ratio
  double light; // mole fraction of the light component in the feed
};

double fraction(Stream& stream, int component) {
  return stream.totalPhase()->frac(component).value();
}

// Every component's flow into each unit of `flowsheet` (from its streams'
// connections) equals its flow out, and every torn stream leaves its cut
// with the flows it entered with, relative to the component's own flow.
void expectBalancedUnitsAndCuts(FlowSheet& flowsheet) {
  SCOPED_TRACE(flowsheet.fullTag());
  std::map<std::string, std::array<double, 2>> in;
  std::map<std::string, std::array<double, 2>> out;
  for (const auto& [tag, child] : flowsheet.children()) {
    auto* stream = dynamic_cast<Stream*>(child.get());
    if (stream == nullptr) continue;
    for (int i : {light, heavy}) {
      in[stream->S("toTAG")][static_cast<std::size_t>(i)] += ndotOf(*stream, i);
      out[stream->S("fromTAG")][static_cast<std::size_t>(i)] += ndotOf(*stream, i);
    }
  }
  for (const auto& [unit, flows] : in) {
    if (unit == "sink") continue;
    for (std::size_t i = 0; i < 2; ++i) {
      const double entering = flows[i];
      const double leaving = out[unit][i];
      EXPECT_NEAR(leaving, entering, balanceTolerance * std::max(entering, leaving))
          << unit << " component " << i;
    }
  }
  for (const auto& [tag, cut] : flowsheet.cuts())
    for (int i : {light, heavy}) {
      const double upstream = ndotOf(*cut->in(), i);
      EXPECT_NEAR(ndotOf(*cut->out(), i), upstream, balanceTolerance * upstream)
          << "torn " << tag << " component " << i;
    }
}

// Relative to the larger of the two.
void expectRelativelyNear(double actual, double expected, const std::string& what) {
  EXPECT_NEAR(actual, expected, steppingTolerance * std::max(actual, expected)) << what;
}

// Sorel's method up the stripping section for the light component, the
// trace of a pure bottom: from the bottoms' x_B, the boil-up in equilibrium
// y = 3 x / (1 + 2 x), and each liquid from the balance below it,
// L x = V y + B x_B, with the column's own total flows.
void expectStrippingSectionStepped(Column& column) {
  auto& strip = dynamic_cast<ColumnSection&>(column.at("STRIP"));
  const int n = column.strippingStages();
  Stream& bottoms = streamOf(column, "B");
  const double bottomsFlow = ndotOf(bottoms, light);
  const auto vapourOver = [](double x) { return volatility * x / (1.0 + (volatility - 1.0) * x); };
  double y = vapourOver(fraction(bottoms, light));
  expectRelativelyNear(fraction(streamOf(column, "BV"), light), y, "boil-up");
  double vapourFlow = ndotOf(streamOf(column, "BV"));
  for (int k = n - 1; k >= -1; --k) {
    Stream& liquid = k >= 0 ? streamOf(strip, strip.streamname(1, k)) : streamOf(strip, "FB");
    const double x = (vapourFlow * y + bottomsFlow) / ndotOf(liquid);
    expectRelativelyNear(fraction(liquid, light), x, "liquid " + liquid.fullTag());
    if (k < 0) break;
    y = vapourOver(x);
    Stream& vapour = streamOf(strip, strip.streamname(0, k));
    expectRelativelyNear(fraction(vapour, light), y, "vapour " + vapour.fullTag());
    vapourFlow = ndotOf(vapour);
  }
}

// The same down the enrichment section for the heavy component, the trace
// of a pure distillate: the condensate is the top vapour, each liquid in
// equilibrium x = 3 y / (1 + 2 y) (heavy against light), and each vapour
// from the balance above it, V y = L x + D x_D.
void expectEnrichmentSectionStepped(Column& column) {
  auto& enrich = dynamic_cast<ColumnSection&>(column.at("ENRICH"));
  const int m = column.feedStage.value();
  const double distillateFlow =
      ndotOf(streamOf(column, "D"), heavy) + ndotOf(streamOf(column, "DV"), heavy);
  const auto liquidUnder = [](double y) { return volatility * y / (1.0 + (volatility - 1.0) * y); };
  double y = fraction(streamOf(column, "DL"), heavy);
  expectRelativelyNear(fraction(streamOf(column, "EV"), heavy), y, "top vapour");
  for (int k = 0; k <= m; ++k) {
    Stream& vapour = k < m ? streamOf(enrich, enrich.streamname(0, k)) : streamOf(enrich, "FA");
    expectRelativelyNear(fraction(vapour, heavy), y, "vapour " + vapour.fullTag());
    if (k == m) break;
    const double x = liquidUnder(y);
    Stream& liquid = streamOf(enrich, enrich.streamname(1, k));
    expectRelativelyNear(fraction(liquid, heavy), x, "liquid " + liquid.fullTag());
    const Stream& below =
        k + 1 < m ? streamOf(enrich, enrich.streamname(0, k + 1)) : streamOf(enrich, "FA");
    y = (ndotOf(liquid) * x + distillateFlow) / ndotOf(const_cast<Stream&>(below));
  }
}

void expectRowSolved(const Row& row) {
  const std::vector<double> z{row.light, 1.0 - row.light};
  ColumnHost h(columnSettings(row.stages, std::max(1, 2 * row.stages / 5)));
  Stream& F = h.stream("F");
  double T = bubbleTemperature(z, atmosphere);
  switch (row.state) {
  case FeedState::subcooled:
    T -= 10.0;
    break;
  case FeedState::bubble:
    break;
  case FeedState::halfVapour:
    T = temperatureAtVapourFraction(F, z, atmosphere, 0.5);
    break;
  case FeedState::dew:
    T = dewTemperature(z, atmosphere);
    break;
  case FeedState::superheated:
    T = dewTemperature(z, atmosphere) + 10.0;
    break;
  }
  feed(F, z, 1.0, T, atmosphere);
  h.host->setup();
  Column& col = *h.column;
  col.RR = Value(row.RR);
  col.BR = Value(row.BR);
  col.calculate(0);
  globalVerbosity = 2;
  ASSERT_TRUE(col.errors().empty()) << ::testing::PrintToString(col.errors());
  EXPECT_TRUE(col.warnings().empty()) << ::testing::PrintToString(col.warnings());
  for (int i : {light, heavy}) {
    const double fed = ndotOf(F, i);
    const double products =
        ndotOf(h.stream("DV"), i) + ndotOf(h.stream("D"), i) + ndotOf(h.stream("B"), i);
    EXPECT_NEAR(products, fed, balanceTolerance * fed) << "component " << i;
  }
  for (const char* flowsheet : {"ENRICH", "STRIP"})
    expectBalancedUnitsAndCuts(dynamic_cast<FlowSheet&>(col.at(flowsheet)));
  expectBalancedUnitsAndCuts(col);
  expectStrippingSectionStepped(col);
  expectEnrichmentSectionStepped(col);
}

// A test name of letters, digits and underscores: "s80_subcooled_RR1p5_BR1p5_z0p5".
std::string nameOf(const Row& row) {
  const auto number = [](double x) {
    std::ostringstream text;
    text << x;
    std::string s = text.str();
    std::replace(s.begin(), s.end(), '.', 'p');
    return s;
  };
  std::ostringstream name;
  name << "s" << row.stages << "_" << feedStateNames[static_cast<int>(row.state)] << "_RR"
       << number(row.RR) << "_BR" << number(row.BR) << "_z" << number(row.light);
  return name.str();
}

constexpr FeedState allStates[] = {FeedState::subcooled, FeedState::bubble, FeedState::halfVapour,
                                   FeedState::dew, FeedState::superheated};

// Ten stages in every feed state at every ratio, and one longer column
// per ratio.
std::vector<Row> representativeRows() {
  std::vector<Row> rows;
  for (FeedState state : allStates)
    for (double ratio : {1.5, 3.0, 5.0})
      rows.push_back({10, state, ratio, ratio, 0.5});
  rows.push_back({30, FeedState::bubble, 3.0, 3.0, 0.5});
  rows.push_back({50, FeedState::dew, 1.5, 1.5, 0.5});
  return rows;
}

// The longer columns at the extreme ratios in every feed state but the
// half-vapour one; some 15 s. The 80-stage columns fed as vapour hold the
// light component at 1e-16 to 1e-20 on their bottom stages, below the
// round-off of the heavy one.
std::vector<Row> longerRows() {
  std::vector<Row> rows;
  for (int stages : {30, 50, 80})
    for (FeedState state :
         {FeedState::subcooled, FeedState::bubble, FeedState::dew, FeedState::superheated})
      for (double ratio : {1.5, 5.0})
        rows.push_back({stages, state, ratio, ratio, 0.5});
  return rows;
}

// Columns whose CMO distillate is exactly the feed's light component (a
// half-vapour feed at equal reflux and boil-up ratios, and the lean feed at
// reflux 3 and boil-up 1): both products' impurities hang on the heat
// effects alone.
std::vector<Row> knifeEdgeRows() {
  return {{30, FeedState::halfVapour, 5.0, 5.0, 0.5},
          {50, FeedState::halfVapour, 3.0, 3.0, 0.5},
          {80, FeedState::bubble, 3.0, 1.0, 0.2}};
}

// The whole grid: 10, 30, 50 and 80 stages, every feed state, reflux and
// boil-up 1.5, 3 and 5, and the lean feed of 80 stages.
std::vector<Row> everyRow() {
  std::vector<Row> rows;
  for (int stages : {10, 30, 50, 80})
    for (FeedState state : allStates)
      for (double ratio : {1.5, 3.0, 5.0})
        rows.push_back({stages, state, ratio, ratio, 0.5});
  rows.push_back({80, FeedState::bubble, 3.0, 1.0, 0.2});
  return rows;
}

void PrintTo(const Row& row, std::ostream* out) {
  *out << nameOf(row);
}

class ColumnGridRowTest : public ColumnGridTest, public ::testing::WithParamInterface<Row> {};

TEST_P(ColumnGridRowTest, ConvergesBalancedToEachComponentsFlow) {
  SCOPED_TRACE(nameOf(GetParam()));
  expectRowSolved(GetParam());
}

std::string rowName(const ::testing::TestParamInfo<Row>& info) {
  return nameOf(info.param);
}

INSTANTIATE_TEST_SUITE_P(Representative, ColumnGridRowTest,
                         ::testing::ValuesIn(representativeRows()), rowName);
INSTANTIATE_TEST_SUITE_P(LongerColumns, ColumnGridRowTest, ::testing::ValuesIn(longerRows()),
                         rowName);
INSTANTIATE_TEST_SUITE_P(DistillateOfTheFeedsLightComponent, ColumnGridRowTest,
                         ::testing::ValuesIn(knifeEdgeRows()), rowName);
INSTANTIATE_TEST_SUITE_P(DISABLED_EveryLengthFeedStateAndRatio, ColumnGridRowTest,
                         ::testing::ValuesIn(everyRow()), rowName);

} // namespace

} // namespace columngridtest
