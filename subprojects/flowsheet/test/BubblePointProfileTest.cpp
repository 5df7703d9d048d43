// The bubble-point profile of a cascade at constant molar overflow, for a
// binary of constant relative volatility 3, against Sorel's stage-to-stage
// method: from the bottoms up for the light component, each liquid from the
// balance of the stages below it, L x = V y + B x_B - (feeds below), and
// each vapour in equilibrium, y = 3 x / (1 + 2 x); from the distillate down
// for the heavy component alike. Each product's trace is resolved relative
// to itself, however small.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "vurex/flowsheet/BubblePointProfile.h"

namespace bubblepointprofiletest {

namespace {

constexpr double volatility = 3.0;
// The profile settles to 1e-10 K; Sorel's stepping carries its round-off
// over some 80 stages.
constexpr double steppingTolerance = 1e-9;

// Light (0) and heavy (1): the heavy component's K is 1 at 350 K and rises
// tenfold over some 80 K; the light one's is three times as large.
double kValue(int i, double T, double) {
  const double heavy = std::exp(10.0 * (1.0 - 350.0 / T));
  return i == 0 ? volatility * heavy : heavy;
}

struct Row {
  int stages;    // between condenser and reboiler
  int feedStage; // the last stage of the upper section
  double q;      // vapour fraction of the feed
  double RR, BR; // reflux and boil-up ratios
  double z;      // light mole fraction of the feed
};

std::string nameOf(const Row& row) {
  std::ostringstream name;
  name << row.stages << " stages, feed below " << row.feedStage << ", vapour " << row.q << ", RR "
       << row.RR << ", BR " << row.BR << ", z " << row.z;
  return name.str();
}

// Stage 0 the total condenser, 1 ... stages the stages, stages + 1 the
// reboiler; a feed of 1 kmol/s, its vapour above the section boundary and
// its liquid below it, both of composition z. The flows from the balances
// around the condenser and the reboiler: D (RR + 1) = BR B + q, D + B = 1.
CascadeFlows flowsOf(const Row& row) {
  const double D = (row.BR + row.q) / (row.RR + row.BR + 1.0);
  const double B = 1.0 - D;
  const auto n = static_cast<std::size_t>(row.stages + 2);
  const auto m = static_cast<std::size_t>(row.feedStage);
  CascadeFlows flows{.liquid = std::vector<double>(n, (row.BR + 1.0) * B),
                     .vapour = std::vector<double>(n, row.BR * B),
                     .distillate = D,
                     .fed = std::vector<std::vector<double>>(n, {0.0, 0.0}),
                     .pressure = std::vector<double>(n, 1e5)};
  for (std::size_t j = 0; j <= m; ++j) {
    flows.liquid[j] = row.RR * D;
    flows.vapour[j] = (row.RR + 1.0) * D;
  }
  flows.vapour[0] = 0.0;
  flows.liquid[n - 1] = B;
  flows.fed[m] = {row.q * row.z, row.q * (1.0 - row.z)};
  flows.fed[m + 1] = {(1.0 - row.q) * row.z, (1.0 - row.q) * (1.0 - row.z)};
  return flows;
}

// The light component's equilibrium vapour over its liquid fraction x.
double vapourOver(double x) {
  return volatility * x / (1.0 + (volatility - 1.0) * x);
}

// The heavy component's equilibrium liquid under its vapour fraction y: the
// same relation, the heavy component being as volatile relative to the
// light one in the vapour as the light one in the liquid.
double liquidUnder(double y) {
  return volatility * y / (1.0 + (volatility - 1.0) * y);
}

void expectRelativelyNear(double actual, double expected, const std::string& what) {
  EXPECT_NEAR(actual, expected, steppingTolerance * std::max(actual, expected)) << what;
}

void PrintTo(const Row& row, std::ostream* out) {
  *out << nameOf(row);
}

class BubblePointProfileTest : public ::testing::TestWithParam<Row> {};

TEST_P(BubblePointProfileTest, FollowsSorelsSteppingFromEitherProduct) {
  const Row& row = GetParam();
  SCOPED_TRACE(nameOf(row));
  const CascadeFlows flows = flowsOf(row);
  const BubblePointProfile method(2, kValue);
  const CascadeProfile profile = method.solve(flows, 350.0);
  ASSERT_TRUE(profile.settled);
  const std::size_t n = flows.liquid.size();

  // Up from the bottoms for the light component (0).
  const double B = flows.liquid[n - 1];
  const double xB = profile.x[n - 1][0];
  double fedBelow = 0.0;
  for (std::size_t j = n - 1; j > 0; --j) {
    const double y = vapourOver(profile.x[j][0]);
    expectRelativelyNear(profile.y[j][0], y, "light vapour of stage " + std::to_string(j));
    fedBelow += flows.fed[j][0];
    const double x = (flows.vapour[j] * y + B * xB - fedBelow) / flows.liquid[j - 1];
    if (x <= 0.0) break; // past the feed, where the light component dominates
    expectRelativelyNear(profile.x[j - 1][0], x, "light liquid of stage " + std::to_string(j - 1));
  }

  // Down from the distillate for the heavy component (1): the condenser's
  // liquid is the top vapour, each stage's vapour from the balance above it.
  const double D = flows.distillate;
  const double xD = profile.x[0][1];
  expectRelativelyNear(profile.y[1][1], xD, "heavy vapour of stage 1");
  double fedAbove = 0.0;
  for (std::size_t j = 1; j + 1 < n; ++j) {
    const double x = liquidUnder(profile.y[j][1]);
    expectRelativelyNear(profile.x[j][1], x, "heavy liquid of stage " + std::to_string(j));
    fedAbove += flows.fed[j][1];
    const double y = (flows.liquid[j] * x + D * xD - fedAbove) / flows.vapour[j + 1];
    if (y <= 0.0) break;
    expectRelativelyNear(profile.y[j + 1][1], y, "heavy vapour of stage " + std::to_string(j + 1));
  }
}

// Short and long cascades, liquid, two-phase and vapour feeds, lean and
// rich, the ratios of the column grid; the bottoms of 80 stages fed with
// vapour hold some 3e-21 of the light component.
INSTANTIATE_TEST_SUITE_P(
    ConstantVolatility, BubblePointProfileTest,
    ::testing::Values(Row{10, 4, 0.0, 1.5, 1.5, 0.5}, Row{10, 4, 1.0, 5.0, 5.0, 0.5},
                      Row{30, 12, 0.5, 3.0, 3.0, 0.5}, Row{50, 20, 0.0, 5.0, 5.0, 0.5},
                      Row{80, 32, 0.0, 1.5, 1.5, 0.5}, Row{80, 32, 1.0, 5.0, 5.0, 0.5},
                      Row{80, 32, 0.0, 3.0, 1.0, 0.2}));

// The flows of the stages' energy balances. Enthalpies [J/kmol]: the
// liquid's rises by `sensible` per stage downwards, the vapour's lies above
// it by a latent heat that rises by the share `latentSlope` per stage; the
// feed's phases take the enthalpies of the stages they enter.
struct HeatRow {
  Row row;
  double latentSlope;
  double sensible;
};

void PrintTo(const HeatRow& row, std::ostream* out) {
  *out << nameOf(row.row) << ", latent heat slope " << row.latentSlope << ", sensible heat "
       << row.sensible;
}

class HeatBalancedFlowsTest : public ::testing::TestWithParam<HeatRow> {};

TEST_P(HeatBalancedFlowsTest, CloseEveryStagesBalancesAtTheRatios) {
  const HeatRow& heat = GetParam();
  const Row& row = heat.row;
  const CascadeFlows cmo = flowsOf(row);
  const std::size_t n = cmo.liquid.size();
  constexpr double latent = 4e7;
  CascadeEnthalpies h{std::vector<double>(n), std::vector<double>(n), std::vector<double>(n)};
  for (std::size_t j = 0; j < n; ++j) {
    h.liquid[j] = heat.sensible * static_cast<double>(j);
    h.vapour[j] = h.liquid[j] + latent * (1.0 + heat.latentSlope * static_cast<double>(j));
  }
  const auto m = static_cast<std::size_t>(row.feedStage);
  h.fed[m] = h.vapour[m];
  h.fed[m + 1] = h.liquid[m + 1];
  // At constant molar overflow the boil-up is BR / (BR + 1) of the liquid
  // reaching the reboiler.
  const CascadeFlows flows = heatBalancedFlows(cmo, h, row.RR, row.BR / (row.BR + 1.0));
  const double D = flows.distillate;
  constexpr double tolerance = 1e-12;
  EXPECT_NEAR(flows.liquid[0], row.RR * D, tolerance * D);
  EXPECT_NEAR(flows.vapour[n - 1], row.BR / (row.BR + 1.0) * flows.liquid[n - 2], tolerance * D);
  EXPECT_NEAR(flows.liquid[n - 1] + D, 1.0, tolerance);
  const auto fedTo = [&](std::size_t j) { return flows.fed[j][0] + flows.fed[j][1]; };
  for (std::size_t j = 1; j + 1 < n; ++j) {
    const double in = flows.liquid[j - 1] + flows.vapour[j + 1] + fedTo(j);
    EXPECT_NEAR(flows.liquid[j] + flows.vapour[j], in, tolerance * in) << "stage " << j;
    const double enthalpyIn = flows.liquid[j - 1] * h.liquid[j - 1] +
                              flows.vapour[j + 1] * h.vapour[j + 1] + fedTo(j) * h.fed[j];
    const double enthalpyOut = flows.liquid[j] * h.liquid[j] + flows.vapour[j] * h.vapour[j];
    EXPECT_NEAR(enthalpyOut, enthalpyIn, tolerance * enthalpyIn) << "stage " << j;
  }
  // Without heat effects, the CMO flows themselves.
  if (heat.latentSlope != 0.0 || heat.sensible != 0.0) return;
  EXPECT_NEAR(D, cmo.distillate, tolerance);
  for (std::size_t j = 0; j < n; ++j) {
    EXPECT_NEAR(flows.liquid[j], cmo.liquid[j], tolerance) << "liquid of stage " << j;
    EXPECT_NEAR(flows.vapour[j], cmo.vapour[j], tolerance) << "vapour of stage " << j;
  }
}

// Without heat effects, with a latent heat rising or falling down the
// column, and with sensible heat; liquid, two-phase and vapour feeds.
INSTANTIATE_TEST_SUITE_P(StagesEnergyBalances, HeatBalancedFlowsTest,
                         ::testing::Values(HeatRow{{10, 4, 0.0, 1.5, 1.5, 0.5}, 0.0, 0.0},
                                           HeatRow{{30, 12, 0.5, 3.0, 3.0, 0.5}, 0.0, 0.0},
                                           HeatRow{{80, 32, 1.0, 5.0, 5.0, 0.5}, 0.0, 0.0},
                                           HeatRow{{30, 12, 0.5, 5.0, 5.0, 0.5}, 2e-3, 0.0},
                                           HeatRow{{80, 32, 0.0, 3.0, 1.0, 0.2}, -1e-3, 1e5},
                                           HeatRow{{50, 20, 1.0, 1.5, 1.5, 0.5}, 1e-3, 2e5}));

} // namespace

} // namespace bubblepointprofiletest
