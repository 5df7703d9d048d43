// The countercurrent transfer of one dilute component through packing: the
// rating checked against an independent integration of the column's
// differential balance, and the design as its exact inverse.

#include "vurex/units/CountercurrentTransfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using Vurex::Value;
using Vurex::Units::liquidOutletFraction;
using Vurex::Units::RequiredHeight;
using Vurex::Units::requiredHeight;
using Vurex::Units::TransferLines;
using Verdict = RequiredHeight::Verdict;

struct Lines {
  double K, PP, A, yin, xin;
  TransferLines values() const {
    return {Value(K), Value(PP), Value(A, "1/m"), Value(yin), Value(xin)};
  }
};

// The liquid fraction at the top of height H, found by integrating from the
// bottom (gas entering at yin, liquid leaving at xB) upwards with a
// classical Runge-Kutta scheme:
//   dy/dz = -A (y - K x),   x = xB + PP (y - yin)   (component balance).
// The rating holds when this returns the liquid's inlet fraction xin.
double topLiquidFraction(const Lines& l, double xB, double H) {
  const auto x = [&](double y) { return xB + l.PP * (y - l.yin); };
  const auto slope = [&](double y) { return -l.A * (y - l.K * x(y)); };
  constexpr int steps = 4000;
  const double h = H / steps;
  double y = l.yin;
  for (int k = 0; k < steps; ++k) {
    const double k1 = slope(y);
    const double k2 = slope(y + h / 2 * k1);
    const double k3 = slope(y + h / 2 * k2);
    const double k4 = slope(y + h * k3);
    y += h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
  }
  return x(y);
}

TEST(CountercurrentTransfer, DesignInvertsTheRating) {
  // clang-format off
  const struct { const char* name; Lines lines; double H; } rows[] = {
      {.name = "absorber, K PP below 1",    .lines = {.K = 0.5,   .PP = 1.2,  .A = 1.5, .yin = 0.01, .xin = 0.0},    .H = 2.0},
      {.name = "absorber, K PP above 1",    .lines = {.K = 40.0,  .PP = 0.1,  .A = 0.3, .yin = 0.02, .xin = 1e-4},   .H = 2.5},
      {.name = "stripper, K PP above 1",    .lines = {.K = 30.0,  .PP = 0.2,  .A = 0.8, .yin = 0.0,  .xin = 0.005},  .H = 3.0},
      {.name = "stripper, K PP below 1",    .lines = {.K = 2.0,   .PP = 0.25, .A = 2.0, .yin = 0.0,  .xin = 0.01},   .H = 1.0},
      {.name = "parallel lines",            .lines = {.K = 4.0,   .PP = 0.25, .A = 0.7, .yin = 0.01, .xin = 0.001},  .H = 2.0},
      {.name = "nearly parallel lines",     .lines = {.K = 1.001, .PP = 1.0,  .A = 0.5, .yin = 0.01, .xin = 0.002},  .H = 4.0},
      {.name = "tall packing",              .lines = {.K = 3.0,   .PP = 0.9,  .A = 1.0, .yin = 0.03, .xin = 0.0},    .H = 6.0},
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const TransferLines lines = row.lines.values();
    const double xB = liquidOutletFraction(lines, Value(row.H, "m")).value();
    const double scale = std::max({row.lines.xin, row.lines.PP * row.lines.yin, xB});
    EXPECT_NEAR(topLiquidFraction(row.lines, xB, row.H), row.lines.xin, 1e-10 * scale);
    const RequiredHeight designed = requiredHeight(lines, Value(xB));
    ASSERT_EQ(designed.verdict, Verdict::found);
    EXPECT_NEAR(designed.H.value(), row.H, 1e-9 * row.H);
  }
}

// Liquid outlet fractions that no height gives: beyond the equilibrium
// with the entering gas (or infinitely far along parallel lines), or on the
// wrong side of the liquid's inlet fraction, which a negative height would
// need.
TEST(CountercurrentTransfer, DesignRefusesFractionsNoHeightGives) {
  // clang-format off
  const struct { const char* name; Lines lines; double xout; Verdict verdict; } rows[] = {
      // Equilibrium with the entering gas is yin / K = 0.0005.
      {.name = "beyond equilibrium",         .lines = {.K = 40.0, .PP = 0.1,  .A = 0.3, .yin = 0.02, .xin = 0.0},   .xout = 0.001,  .verdict = Verdict::unreachable},
      // More than the gas brings: PP yin = 0.002.
      {.name = "beyond the gas's content",   .lines = {.K = 40.0, .PP = 0.1,  .A = 0.3, .yin = 0.02, .xin = 0.0},   .xout = 0.003,  .verdict = Verdict::negative},
      // A rich gas that would have to take from the liquid.
      {.name = "liquid loses to rich gas",   .lines = {.K = 0.5,  .PP = 1.2,  .A = 1.5, .yin = 0.01, .xin = 0.005}, .xout = 0.004,  .verdict = Verdict::negative},
      {.name = "parallel, at the end",       .lines = {.K = 4.0,  .PP = 0.25, .A = 0.7, .yin = 0.01, .xin = 0.001}, .xout = 0.0025, .verdict = Verdict::unreachable},
      {.name = "parallel, wrong side",       .lines = {.K = 4.0,  .PP = 0.25, .A = 0.7, .yin = 0.01, .xin = 0.001}, .xout = 0.0005, .verdict = Verdict::negative},
  };
  // clang-format on
  for (const auto& row : rows) {
    EXPECT_EQ(requiredHeight(row.lines.values(), Value(row.xout)).verdict, row.verdict) << row.name;
  }
}

// No packing leaves the liquid as fed; the design asks for none.
TEST(CountercurrentTransfer, NoHeightForTheFeedsFraction) {
  const Lines lines{.K = 40.0, .PP = 0.1, .A = 0.3, .yin = 0.02, .xin = 1e-4};
  EXPECT_NEAR(liquidOutletFraction(lines.values(), Value(0.0, "m")).value(), 1e-4, 1e-19);
  const RequiredHeight designed = requiredHeight(lines.values(), Value(1e-4));
  EXPECT_EQ(designed.verdict, Verdict::found);
  EXPECT_NEAR(designed.H.value(), 0.0, 1e-12);
}

} // namespace
