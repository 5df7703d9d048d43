// The vapour-liquid flash over a stand-in stream: the Rachford-Rice split,
// the bounds of alfa, the corrected residual and its derivatives, the phase
// fractions and compositions by PhaseIndex, the clip and the unknowns.

#include "FlashTestFixture.h"

#include "vurex/core/SolverNleRecipes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace flashtest {
namespace {

using VlFlash = FlashDouble<FlashVl>;

constexpr double epsilon = 2.220446049250313e-16;

// A split of z at alfa with the K-values K in `mode`; returns the residual.
Value split(VlFlash& flash, std::vector<Value>& z, std::array<double, 2> K, double alfa,
            int mode = FlashMode::PT) {
  flash.mode() = mode;
  flash.kVL()[0] = Value(K[0]);
  flash.kVL()[1] = Value(K[1]);
  flash.alfa() = Value(alfa);
  flash.calculateSplit(Vector(z));
  return flash.calculateResidualsRrg();
}

std::vector<Value> composition(double z0, double z1) {
  return {Value(z0), Value(z1)};
}

struct SplitCase {
  const char* name;
  std::array<double, 2> z;
  std::array<double, 2> K;
  double alfa;
  int mode;
  std::array<double, 2> x;
  std::array<double, 2> y;
  double residual;
  double alfamin;
  double alfamax;
  double kz;
  double zk;
};

// clang-format off
const SplitCase splitCases[] = {
    // Two phases: no correction, root at alfa = 0.5.
    {.name = "two_phases", .z = {0.5, 0.5}, .K = {2.0, 0.5}, .alfa = 0.5, .mode = FlashMode::PT,
     .x = {1.0 / 3.0, 2.0 / 3.0}, .y = {2.0 / 3.0, 1.0 / 3.0}, .residual = 0.0,
     .alfamin = 0.0, .alfamax = 1.0, .kz = 1.25, .zk = 1.25},
    // All vapour: sum z/K = 0.4167 <= 1 < sum K z = 2.5, root moved to alfa = 1.
    {.name = "vapour_only_at_root", .z = {0.5, 0.5}, .K = {3.0, 2.0}, .alfa = 1.0, .mode = FlashMode::PT,
     .x = {0.5 / 3.0, 0.25}, .y = {0.5, 0.5}, .residual = 0.0,
     .alfamin = 0.25, .alfamax = 1.0, .kz = 2.5, .zk = 0.5 / 3.0 + 0.25},
    // Below it the sum's value at alfa = 1, 1 - zk, is taken off in
    // proportion to alfa.
    {.name = "vapour_only_below_root", .z = {0.5, 0.5}, .K = {3.0, 2.0}, .alfa = 0.5, .mode = FlashMode::PT,
     .x = {0.25, 0.5 / 1.5}, .y = {0.75, 1.0 / 1.5}, .residual = 0.75 + 1.0 / 1.5 - 0.25 - 0.5 / 1.5 - 0.5 * (1.0 - (0.5 / 3.0 + 0.25)),
     .alfamin = 0.25, .alfamax = 1.0, .kz = 2.5, .zk = 0.5 / 3.0 + 0.25},
    // All liquid: sum K z = 0.35 <= 1 < sum z/K = 3.5, root moved to alfa = 0.
    {.name = "liquid_only_at_root", .z = {0.5, 0.5}, .K = {0.5, 0.2}, .alfa = 0.0, .mode = FlashMode::PT,
     .x = {0.5, 0.5}, .y = {0.25, 0.1}, .residual = 0.0,
     .alfamin = 0.0, .alfamax = 0.625, .kz = 0.35, .zk = 3.5},
    // K = 0: the component stays in phase 1; zk grows by z / epsilon.
    {.name = "zero_K", .z = {0.5, 0.5}, .K = {3.0, 0.0}, .alfa = 0.5, .mode = FlashMode::PT,
     .x = {0.25, 0.5 / (0.5 + epsilon)}, .y = {0.75, 0.0}, .residual = 0.75 - 0.25 - 0.5 / (0.5 + epsilon),
     .alfamin = 0.25, .alfamax = 0.5, .kz = 1.5, .zk = 0.5 / 3.0 + 0.5 / epsilon},
    // In PA the split forms no sums and the residual gets no correction.
    {.name = "PA_uncorrected", .z = {0.5, 0.5}, .K = {3.0, 2.0}, .alfa = 0.5, .mode = FlashMode::PA,
     .x = {0.25, 0.5 / 1.5}, .y = {0.75, 1.0 / 1.5}, .residual = 0.75 + 1.0 / 1.5 - 0.25 - 0.5 / 1.5,
     .alfamin = 0.25, .alfamax = 1.0, .kz = 0.0, .zk = 0.0},
    // alfa beyond alfamax: the tangent at alfamax = 1 (sum -0.25, slope
    // -0.625), less the penalty (1 + |res|) (alfamax - alfa)^2.
    {.name = "penalty_above_range", .z = {0.5, 0.5}, .K = {2.0, 0.5}, .alfa = 1.2, .mode = FlashMode::PT,
     .x = {0.5 / 2.2, 1.25}, .y = {1.0 / 2.2, 0.625}, .residual = -0.375 - 1.375 * 0.04,
     .alfamin = 0.0, .alfamax = 1.0, .kz = 1.25, .zk = 1.25},
    // alfa below alfamin of a vapour-only mixture: the tangent at alfamin =
    // 0.25 (sum 2/3 + 0.4, slope -8/9 - 0.32), 1.248, corrected by
    // -0.1 (1 - zk), plus the penalty (1 + |res|) (alfamin - alfa)^2.
    {.name = "penalty_below_range", .z = {0.5, 0.5}, .K = {3.0, 2.0}, .alfa = 0.1, .mode = FlashMode::PT,
     .x = {0.5 / 1.2, 0.5 / 1.1}, .y = {1.5 / 1.2, 1.0 / 1.1}, .residual = 1.1896666666666667 + 2.1896666666666667 * 0.0225,
     .alfamin = 0.25, .alfamax = 1.0, .kz = 2.5, .zk = 0.5 / 3.0 + 0.25},
    // Absent components take no part; the pure component's range of one
    // point is widened around 0.
    {.name = "absent_component", .z = {1.0, 0.0}, .K = {0.5, 2.0}, .alfa = 0.0, .mode = FlashMode::PT,
     .x = {1.0, 0.0}, .y = {0.5, 0.0}, .residual = 0.0,
     .alfamin = -1.1102230246251565e-12, .alfamax = 1.1102230246251565e-12, .kz = 0.5, .zk = 2.0},
};
// clang-format on

class FlashVlTest : public TwoComponentsTest {};

TEST_F(FlashVlTest, SplitAndResidualFollowTheRachfordRiceEquation) {
  for (const SplitCase& c : splitCases) {
    SCOPED_TRACE(c.name);
    VlFlash flash;
    std::vector<Value> z = composition(c.z[0], c.z[1]);
    const Value residual = split(flash, z, c.K, c.alfa, c.mode);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_NEAR(flash.xL()[i].value(), c.x[i], 1e-15) << "x " << i;
      EXPECT_NEAR(flash.yV()[i].value(), c.y[i], 1e-15) << "y " << i;
    }
    EXPECT_NEAR(flash.xSum().value(), c.x[0] + c.x[1], 1e-15);
    EXPECT_NEAR(flash.ySum().value(), c.y[0] + c.y[1], 1e-15);
    EXPECT_DOUBLE_EQ(flash.alfamin(), c.alfamin);
    EXPECT_NEAR(flash.alfamax(), c.alfamax, 1e-15);
    EXPECT_DOUBLE_EQ(flash.kz().value(), c.kz);
    EXPECT_DOUBLE_EQ(flash.zk().value(), c.zk);
    EXPECT_NEAR(residual.value(), c.residual, 1e-15);
  }
}

// Where no derivatives are in force the split is worked out on plain
// numbers; with a direction in force on values. Both must give the same
// numbers to the bit on every row of the table above.
TEST_F(FlashVlTest, SplitOnPlainNumbersIsTheSplitOnValues) {
  for (const SplitCase& c : splitCases) {
    SCOPED_TRACE(c.name);
    const auto numbers = [&](bool derivatives) {
      VlFlash flash;
      std::vector<Value> z = composition(c.z[0], c.z[1]);
      if (derivatives) pushActiveState(1);
      split(flash, z, c.K, c.alfa, c.mode);
      if (derivatives) popActiveState();
      return std::vector<double>{
          flash.xL()[0].value(), flash.xL()[1].value(), flash.yV()[0].value(),
          flash.yV()[1].value(), flash.xSum().value(),  flash.ySum().value(),
          flash.kz().value(),    flash.zk().value(),    flash.den().value()};
    };
    const std::vector<double> plain = numbers(false), onValues = numbers(true);
    for (std::size_t k = 0; k < plain.size(); ++k)
      EXPECT_EQ(plain[k], onValues[k]) << "number " << k;
  }
}

TEST_F(FlashVlTest, DenominatorsAreTheLastComponentsAndTheCorrectionsHaveTheirSize) {
  VlFlash flash;
  std::vector<Value> z = composition(0.5, 0.5);
  split(flash, z, {2.0, 0.5}, 0.5);
  // 1.5 for the first component, 0.75 for the second (the last handled).
  EXPECT_DOUBLE_EQ(flash.den().value(), 0.75);
  EXPECT_DOUBLE_EQ(z[0].value() / flash.xL()[0].value(), 1.5);

  // The single-phase corrections, the sum at the phase's own end in
  // proportion to alfa's way towards it: -0.5 (1 - zk) = -0.2917 (vapour
  // only, alfa 0.5), -(1 - 0.3) (kz - 1) = +0.455 (liquid only, alfa 0.3).
  const double vapour = split(flash, z, {3.0, 2.0}, 0.5).value();
  const double vapourRaw = split(flash, z, {3.0, 2.0}, 0.5, FlashMode::PA).value();
  EXPECT_NEAR(vapour - vapourRaw, -0.5 * (1.0 - 0.5 / 3.0 - 0.25), 1e-15);
  EXPECT_NEAR(vapour - vapourRaw, -0.2916666666666667, 1e-15);
  const double liquid = split(flash, z, {0.5, 0.2}, 0.3).value();
  const double liquidRaw = split(flash, z, {0.5, 0.2}, 0.3, FlashMode::PA).value();
  EXPECT_NEAR(liquid - liquidRaw, 0.455, 1e-15);
}

TEST_F(FlashVlTest, PenaltyAboveTheRangeAndClippedFractions) {
  VlFlash flash;
  std::vector<Value> z = composition(0.5, 0.5);
  // The tangent at alfamax = 1: sum 0.25 - 0.5, slope -0.125 - 0.5.
  const double tangent = -0.25 - 0.625 * 0.2;
  const double residual = split(flash, z, {2.0, 0.5}, 1.2).value();
  // The residual falls with alfa: above the range the penalty lowers it.
  EXPECT_NEAR(residual, tangent - (1.0 + std::fabs(tangent)) * 0.04, 1e-15);
  EXPECT_EQ(flash.Fraction(PhaseIndex::vapor, true).value(), 1.0);
  EXPECT_EQ(flash.Fraction(PhaseIndex::liquid1, true).value(), 0.0);
  EXPECT_DOUBLE_EQ(flash.Fraction(PhaseIndex::vapor, false).value(), 1.2);
  EXPECT_NEAR(flash.Fraction(PhaseIndex::liquid1, false).value(), -0.2, 1e-15);
}

TEST_F(FlashVlTest, EveryKEqualToOneGivesSlopeOneInAlfa) {
  VlFlash flash;
  std::vector<Value> z = composition(0.3, 0.7);
  pushActiveState(1);
  flash.alfa().scalar().seed(0);
  flash.kVL()[0] = Value(1.0);
  flash.kVL()[1] = Value(1.0 + 1e-9); // within sqrt(epsilon) of 1
  flash.calculateSplit(Vector(z));
  const Value residual = flash.calculateResidualsRrg();
  flash.alfa().scalar().unseed(0);
  popActiveState();
  EXPECT_NEAR(residual.value(), 0.0, 1e-9);
  EXPECT_NEAR(residual.scalar().derivative(0), 1.0, 1e-8);
  EXPECT_NEAR(flash.xL()[0].value(), 0.3, 1e-15);
  EXPECT_NEAR(flash.yV()[1].value(), 0.7 * (1.0 + 1e-9) / (1.0 + 0.5e-9), 1e-15);
}

TEST_F(FlashVlTest, FractionsCompositionsAndRootsByPhaseIndex) {
  VlFlash flash;
  std::vector<Value> z = composition(0.5, 0.5);
  split(flash, z, {2.0, 0.5}, 0.4);
  EXPECT_EQ(&flash.Fraction(PhaseIndex::vapor, false), &flash.alfa());
  EXPECT_EQ(&flash.Fraction(PhaseIndex::vapor, true), &flash.alfaClipped());
  EXPECT_DOUBLE_EQ(flash.Fraction(PhaseIndex::liquid1, false).value(), 0.6);
  EXPECT_EQ(flash.Fraction(PhaseIndex::solid1, false).value(), 0.0);
  EXPECT_EQ(&flash.X(PhaseIndex::vapor)[1], &flash.yV()[1]);
  EXPECT_EQ(&flash.X(PhaseIndex::liquid1)[1], &flash.xL()[1]);
  EXPECT_EQ(&flash.X(PhaseIndex::solid1)[1], &flash.xL()[1]);
  EXPECT_EQ(&flash.eosRoot(PhaseIndex::vapor), &flash.ySum());
  EXPECT_EQ(&flash.eosRoot(PhaseIndex::liquid1), &flash.xSum());
  EXPECT_EQ(flash.eosRoot(PhaseIndex::liquid2).value(), 0.0);
}

TEST_F(FlashVlTest, HardClipKeepsTheDerivatives) {
  struct Case {
    double alfa;
    double clipped;
  };
  for (const Case& c : {Case{.alfa = -0.2, .clipped = 0.0}, Case{.alfa = 1.3, .clipped = 1.0},
                        Case{.alfa = 0.4, .clipped = 0.4}}) {
    SCOPED_TRACE(c.alfa);
    VlFlash flash;
    pushActiveState(1);
    flash.alfa() = Value(c.alfa);
    flash.alfa().scalar().seed(0);
    Value a = 2.0 * flash.alfa();
    a = a / 2.0;
    flash.hardclipalfa(a);
    flash.alfa().scalar().unseed(0);
    popActiveState();
    EXPECT_EQ(a.value(), c.clipped);
    EXPECT_EQ(a.scalar().derivative(0), 1.0);
  }
}

TEST_F(FlashVlTest, MidAlfaIsTheMiddleOfTheRangeWithoutDerivatives) {
  VlFlash flash;
  std::vector<Value> z = composition(0.5, 0.5);
  split(flash, z, {3.0, 2.0}, 0.9);
  pushActiveState(1);
  flash.midAlfa();
  EXPECT_EQ(flash.alfa().value(), 0.625);
  EXPECT_EQ(flash.alfa().scalar().derivative(0), 0.0);
  popActiveState();
}

// Derivatives of the split and the residual by alfa and both K-values, by
// fourth-order central differences, away from the branch points.
TEST_F(FlashVlTest, SplitAndResidualDerivativesMatchFiniteDifferences) {
  struct Case {
    const char* name;
    std::array<double, 2> K;
    double alfa;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "two_phases_low_alfa",  .K = {2.0, 0.5}, .alfa = 0.3},
      {.name = "two_phases_high_alfa", .K = {2.5, 0.4}, .alfa = 0.7},
      {.name = "vapour_only",          .K = {3.0, 2.0}, .alfa = 0.6},
      {.name = "liquid_only",          .K = {0.5, 0.2}, .alfa = 0.2},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Value> z = composition(0.6, 0.4);
    // Outputs: x0, x1, y0, y1, residual.
    const auto evaluate = [&](VlFlash& flash) {
      flash.calculateSplit(Vector(z));
      const Value r = flash.calculateResidualsRrg();
      return std::array<Value, 5>{flash.xL()[0], flash.xL()[1], flash.yV()[0], flash.yV()[1], r};
    };
    VlFlash flash;
    flash.kVL()[0] = Value(c.K[0]);
    flash.kVL()[1] = Value(c.K[1]);
    flash.alfa() = Value(c.alfa);
    Value* variables[3] = {&flash.alfa(), &flash.kVL()[0], &flash.kVL()[1]};
    pushActiveState(3);
    for (int d = 0; d < 3; ++d)
      variables[d]->scalar().seed(d);
    const std::array<Value, 5> automatic = evaluate(flash);
    for (int d = 0; d < 3; ++d)
      variables[d]->scalar().unseed(d);
    popActiveState();
    for (int d = 0; d < 3; ++d) {
      Value& v = *variables[d];
      const double v0 = v.value();
      const double h = 1e-5;
      for (std::size_t k = 0; k < 5; ++k) {
        const auto at = [&](double value) {
          v.scalar().setValue(value);
          return evaluate(flash)[k].value();
        };
        const double numeric =
            (-at(v0 + 2 * h) + 8 * at(v0 + h) - 8 * at(v0 - h) + at(v0 - 2 * h)) / (12 * h);
        v.scalar().setValue(v0);
        EXPECT_NEAR(automatic[k].scalar().derivative(d), numeric, 1e-8)
            << "output " << k << " by variable " << d;
      }
    }
  }
}

TEST_F(FlashVlTest, AlfaIsTheUnknownAfterTheDensities) {
  for (bool density : {false, true}) {
    SCOPED_TRACE(density ? "with a density unknown" : "ideal");
    VlFlash flash(density);
    const unsigned alfa = density ? 3u : 2u;
    ASSERT_EQ(flash.size(), alfa + 1);
    EXPECT_EQ(flash.unknownName(alfa), "alfa");
    EXPECT_EQ(flash.unknown(alfa), &flash.alfa());
    const Scaler& scaler = flash.scaler(alfa);
    EXPECT_EQ(scaler.mode(), Scaler::Mode::arctangent);
    EXPECT_EQ(scaler.xmin(), 0.0);
    EXPECT_EQ(scaler.xmax(), 1.0);
    EXPECT_EQ(scaler.ymin(), 1.0);
    EXPECT_EQ(scaler.ymax(), 100.0);
    EXPECT_EQ(flash.solver().size(), static_cast<int>(alfa) + 1);
    EXPECT_EQ(flash.name(), "FlashVl");
    EXPECT_EQ(flash.alfa().value(), 0.5);
    EXPECT_EQ(flash.kVL()[1].value(), 1.0);
  }
}

// Outside [alfamin, alfamax] the residual keeps the sign that sends alfa
// back into the range (negative above, positive below) and keeps falling with
// alfa, also beyond the poles of the split; the penalty adds no root out
// there. A pure component off its saturation has a range of one point.
class PenaltyTest : public ComponentsTest {};

TEST_F(PenaltyTest, ResidualHasNoRootOutsideTheRange) {
  struct Row {
    const char* name;
    std::vector<double> z;
    std::vector<double> K;
    double far; // last alfa of the scan
  };
  // clang-format off
  const Row rows[] = {
      {.name = "pure liquid above its range", .z = {1.0},      .K = {0.42},      .far = 1.5},
      {.name = "pure vapour below its range", .z = {1.0},      .K = {2.4},       .far = -0.5},
      {.name = "two phases above the range",  .z = {0.5, 0.5}, .K = {2.0, 0.5},  .far = 1.8},
      {.name = "two phases below the range",  .z = {0.5, 0.5}, .K = {2.0, 0.5},  .far = -0.8},
      {.name = "liquid only above the range", .z = {0.5, 0.5}, .K = {0.5, 0.2},  .far = 1.2},
      {.name = "vapour only below the range", .z = {0.5, 0.5}, .K = {3.0, 2.0},  .far = -0.4},
      // Poles at alfa = -1 / 299 and 1 / 0.996, crossed by the scans.
      {.name = "liquid only past a pole",     .z = {0.002, 0.998}, .K = {300.0, 0.01},  .far = -0.0065},
      {.name = "vapour only past a pole",     .z = {0.998, 0.002}, .K = {100.0, 0.004}, .far = 1.0065},
      {.name = "two phases past the poles",   .z = {0.5, 0.5},     .K = {2.0, 0.5},     .far = -1.5},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    components.clear();
    for (std::size_t i = 0; i < row.z.size(); ++i)
      components.add(new purecomps::methane("C" + std::to_string(i)));
    VlFlash flash;
    std::vector<Value> z;
    for (std::size_t i = 0; i < row.z.size(); ++i) {
      z.emplace_back(row.z[i]);
      flash.kVL()[i] = Value(row.K[i]);
    }
    flash.computealfaminmax(Vector(z));
    const bool above = row.far > 1.0; // scanned beyond 1: above the range
    const double bound = above ? flash.alfamax() : flash.alfamin();
    const double sign = above ? -1.0 : 1.0;
    for (int k = 1; k <= 100; ++k) {
      const double alfa = bound + (row.far - bound) * k / 100.0;
      SCOPED_TRACE("alfa " + std::to_string(alfa));
      pushActiveState(1);
      flash.alfa() = Value(alfa);
      flash.alfa().scalar().seed(0);
      flash.calculateSplit(Vector(z));
      const Value residual = flash.calculateResidualsRrg();
      flash.alfa().scalar().unseed(0);
      popActiveState();
      EXPECT_GT(sign * residual.value(), 0.0);
      EXPECT_LT(residual.scalar().derivative(0), 0.0);
    }
  }
}

class OneComponentTest : public ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    components.add(new purecomps::methane("CH4"));
  }
};

TEST_F(OneComponentTest, NarrowRangeIsWidenedBeyondTheUnitInterval) {
  VlFlash flash;
  std::vector<Value> z{Value(1.0)};
  flash.kVL()[0] = Value(2.0);
  flash.computealfaminmax(Vector(z));
  EXPECT_EQ(flash.alfamin(), 1.0 - 1.1102230246251565e-12);
  EXPECT_EQ(flash.alfamax(), 1.0 + 1.1102230246251565e-12);
}

TEST_F(OneComponentTest, UnitKForAPureComponentLeavesTheWholeRange) {
  // (z - 1) / (K - 1) = 0/0: never taken.
  VlFlash flash;
  std::vector<Value> z{Value(1.0)};
  flash.computealfaminmax(Vector(z));
  EXPECT_EQ(flash.alfamin(), 0.0);
  EXPECT_EQ(flash.alfamax(), 1.0);
}

// A pure component boils where K = 1: there either phase holds all of it
// at any fraction, also with K off 1 by the round-off of a boiling point
// found on T. Further off, x = 1 / (1 + alfa (K - 1)) <= 1 and y = K x <= 1
// leave only alfa = 1 (K > 1) or alfa = 0 (K < 1), widened by 1.1e-12.
TEST_F(OneComponentTest, PureComponentRangeIsWholeOnlyAtItsBoilingPoint) {
  struct Row {
    double K;
    double alfamin, alfamax;
  };
  constexpr double half = 1.1102230246251565e-12;
  const Row rows[] = {
      {1.0 + 1e-15, 0.0, 1.0},
      {1.0 - 1e-13, 0.0, 1.0},
      {1.0 + 1e-9, 1.0 - half, 1.0 + half},
      {1.0 - 1e-9, -half, half},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.K);
    VlFlash flash;
    std::vector<Value> z{Value(1.0)};
    flash.kVL()[0] = Value(row.K);
    flash.computealfaminmax(Vector(z));
    EXPECT_NEAR(flash.alfamin(), row.alfamin, 1e-15);
    EXPECT_NEAR(flash.alfamax(), row.alfamax, 1e-15);
  }
}

// A nearly pure heavy component with a trace of a light one (relative
// volatility 3), as at the end of a long column: its K-value near 1 moves
// in steps of some 1e-15 with the last bit of the temperature, about the
// size of 1 - z. Within that round-off the heavy component bounds nothing;
// past the boundary by K - 1 = 1e-9 its y_i would exceed 1 anywhere below
// alfa = (K z - 1) / (K - 1) = 1 - 1e-6, which bounds alfa from below.
TEST_F(FlashVlTest, NearlyPureSplitIsBoundedOnlyPastItsRoundOff) {
  struct Row {
    double trace;
    double heavyKMinusOne;
    double alfamin, alfamax;
  };
  const Row rows[] = {
      {1e-15, 5.3e-15, 0.0, 1.0}, {1e-15, -8.9e-15, 0.0, 1.0},    {1e-18, 2.5e-14, 0.0, 1.0},
      {1e-18, -1e-13, 0.0, 1.0},  {1e-15, 1e-9, 1.0 - 1e-6, 1.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.heavyKMinusOne);
    VlFlash flash;
    std::vector<Value> z = composition(row.trace, 1.0 - row.trace);
    const double heavyK = 1.0 + row.heavyKMinusOne;
    split(flash, z, {3.0 * heavyK, heavyK}, 3.0 / 7.0);
    // 1 - trace carries the round-off of 1 (1.1e-16, a tenth of the trace),
    // and so does the bound.
    EXPECT_NEAR(flash.alfamin(), row.alfamin, 2e-7);
    EXPECT_NEAR(flash.alfamax(), row.alfamax, 1e-15);
  }
}

// A nearly pure split just past its phase boundary (all vapour: the heavy
// K-value 1 + d, d = 5e-13, within the round-off band above) at a vapour
// fraction away from 1. The split's sum hardly moves with alfa, so the
// residual must move with the K-values, that is with the temperature, by
// about (1 - alfa) dK, or a simultaneous solve has no step for the stage's
// temperature and may leave it anywhere past the boundary (phase
// compositions summing to 1 + (1 - alfa) d). It is 0 at alfa = 1.
TEST_F(FlashVlTest, NearlyPureSplitPastItsBoundaryMovesWithItsKValue) {
  const double alfa = 3.0 / 7.0;
  const double heavyK = 1.0 + 5e-13;
  for (double trace : {1e-15, 1e-18}) {
    SCOPED_TRACE(trace);
    VlFlash flash;
    std::vector<Value> z = composition(trace, 1.0 - trace);
    flash.mode() = FlashMode::PT;
    flash.alfa() = Value(alfa);
    pushActiveState(1);
    flash.kVL()[0] = Value(3.0 * heavyK);
    flash.kVL()[1] = Value(heavyK);
    flash.kVL()[1].scalar().seed(0);
    flash.calculateSplit(Vector(z));
    const Value residual = flash.calculateResidualsRrg();
    flash.kVL()[1].scalar().unseed(0);
    popActiveState();
    EXPECT_TRUE(flash.splitCorrections().allVapour);
    EXPECT_EQ(flash.alfamin(), 0.0);
    EXPECT_NEAR(residual.scalar().derivative(0), 1.0 - alfa, 1e-9);
    EXPECT_NEAR(split(flash, z, {3.0 * heavyK, heavyK}, 1.0).value(), 0.0, 1e-16);
  }
}

} // namespace
} // namespace flashtest
