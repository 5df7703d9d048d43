// The liquid-liquid stream over NRTL liquids: a partially miscible pair
// splits into two liquids of equal activities, a feed outside the
// miscibility gap ends as one liquid, and the flash Jacobian with a
// vanishing phase agrees with finite differences.

#include "FlashJacobianCheck.h"
#include "StreamTwoTestFixture.h"

#include "vurex/phases/ActivityNrtl.h"
#include "vurex/phases/ActivityParameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace flashtest::streamtwonrtltest {
namespace {

constexpr double T0 = 300.0;
constexpr double P0 = 1e5;

// The pair and its NRTL parameters (original form): methane stands in for
// an organic liquid beside water. Between two liquids of one activity model
// the pure-liquid references (the K-value correlations) cancel, so the split
// follows from NRTL alone. With alpha 0.3, b_01 = 300 K and b_10 = 1200 K
// the pair separates at 300 K into a water-rich liquid of organic fraction
// 0.0096624627 and an organic-rich one of organic fraction 0.8000077713
// (the NRTL equations solved by Newton's method in plain doubles).
constexpr double waterRichOrganic = 0.009662462690888676;
constexpr double organicRichOrganic = 0.8000077713311033;

class StreamTwoNrtlTest : public ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    registerStreamTwoTypes();
    components.add(new purecomps::methane("ORG"));
    components.add(new purecomps::water("H2O"));
    ParametersNrtl1::alfaTable() = {0.0, 0.3, 0.3, 0.0};
    ParametersNrtl1::bTable() = {0.0, 300.0, 1200.0, 0.0};
  }
  void TearDown() override {
    ParametersNrtl1::alfaTable().clear();
    ParametersNrtl1::bTable().clear();
    ComponentsTest::TearDown();
  }
};

// The activities x_i gamma_i of a liquid of composition x at T0, from an
// NRTL model of its own.
std::vector<double> activities(const std::vector<double>& x) {
  Phase::Activity::Nrtl1 model;
  model.setPhaseType(Vurex::Utility::PhaseType::liquid);
  std::vector<Value> fractions(x.begin(), x.end());
  model.prepare(kelvin(T0), Vector(fractions));
  std::vector<double> a;
  for (int i = 0; i < NCOMPONENTS; ++i)
    a.push_back(x[static_cast<std::size_t>(i)] * model.gamma(i).value());
  return a;
}

std::vector<double> composition(const Phase::Generic& phase) {
  return {phase.x[0].value(), phase.x[1].value()};
}

// ---- solutions -------------------------------------------------------------------------------

// Every K-value estimate of the liquid-liquid flash is 1, where one liquid
// split into two equal halves already solves its equations. Like a decanter
// with an earlier solution, the test therefore starts the second
// calculation from two distinct liquids written into the phases (phase 0
// organic-rich, phase 1 water-rich) with the fraction of phase 0 that the
// lever rule gives for them, clipped to 0..1.
TEST_F(StreamTwoNrtlTest, PartiallyMisciblePairSplitsOnlyInsideTheGap) {
  struct Case {
    const char* name;
    std::vector<double> z;
    double fraction0; // -1: two liquids, the fraction of phase 0 by the lever rule
  };
  // clang-format off
  const Case cases[] = {
      {.name = "inside the gap",           .z = {0.4, 0.6},     .fraction0 = -1.0},
      {.name = "water side of the gap",    .z = {0.004, 0.996}, .fraction0 = 0.0},
      {.name = "organic side of the gap",  .z = {0.9, 0.1},     .fraction0 = 1.0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto stream = makeStreamTwo<FlashLlTx>(nrtl1Liquids);
    feed(*stream, c.z, P0, T0);
    stream->calculate(1);
    ASSERT_TRUE(stream->errors().empty()) << stream->errors().front();
    const std::vector<double> y0{0.7, 0.3};
    const std::vector<double> x0{0.02, 0.98};
    for (std::size_t i = 0; i < 2; ++i) {
      stream->phase0().x[i] = Value(y0[i]);
      stream->phase1().x[i] = Value(x0[i]);
    }
    const double lever = (c.z[0] - x0[0]) / (y0[0] - x0[0]);
    stream->phase0().fraction = Value(std::clamp(lever, 0.0, 1.0));
    stream->estimateFlash();
    stream->calculate(1);
    ASSERT_TRUE(stream->errors().empty()) << stream->errors().front();

    const std::vector<double> y = composition(stream->phase0());
    const std::vector<double> x = composition(stream->phase1());
    const double alfa = stream->phase0().fraction.value();
    EXPECT_NEAR(alfa + stream->phase1().fraction.value(), 1.0, 1e-12);
    if (c.fraction0 >= 0.0) {
      // One liquid of the feed's composition; the other phase vanished.
      EXPECT_NEAR(alfa, c.fraction0, 1e-8);
      const std::vector<double>& remaining = c.fraction0 == 1.0 ? y : x;
      for (std::size_t i = 0; i < 2; ++i)
        EXPECT_NEAR(remaining[i], c.z[i], 1e-8) << components[int(i)]->name();
      continue;
    }
    EXPECT_NEAR(y[0] + y[1], 1.0, 1e-9);
    EXPECT_NEAR(x[0] + x[1], 1.0, 1e-9);
    EXPECT_NEAR(y[0], organicRichOrganic, 1e-6);
    EXPECT_NEAR(x[0], waterRichOrganic, 1e-6);
    EXPECT_NEAR(alfa, (c.z[0] - x[0]) / (y[0] - x[0]), 1e-6);
    // Equal activities in both liquids.
    const std::vector<double> a0 = activities(y);
    const std::vector<double> a1 = activities(x);
    for (std::size_t i = 0; i < 2; ++i)
      EXPECT_NEAR(a0[i], a1[i], 1e-7 * a1[i]) << components[int(i)]->name();
  }
}

// ---- derivatives -----------------------------------------------------------------------------

// The flash Jacobian at split points of the pair, with either correction for
// a vanishing phase active and with none, each away from the points where
// the residuals change form (a sum at 1, alfa at a bound of its range).
TEST_F(StreamTwoNrtlTest, FlashJacobianMatchesFiniteDifferences) {
  struct Case {
    const char* name;
    std::vector<double> z;
    std::vector<double> K;
    double alfa;
    bool phase0Vanishes; // sum K z < 1
    bool phase1Vanishes; // sum z / K < 1
  };
  // clang-format off
  const Case cases[] = {
      {.name = "phase 0 vanishes", .z = {0.1, 0.9}, .K = {1.5, 0.9},  .alfa = 0.4, .phase0Vanishes = true,  .phase1Vanishes = false},
      {.name = "phase 1 vanishes", .z = {0.4, 0.6}, .K = {3.0, 0.95}, .alfa = 0.5, .phase0Vanishes = false, .phase1Vanishes = true},
      {.name = "two liquids",      .z = {0.4, 0.6}, .K = {10.0, 0.3}, .alfa = 0.45, .phase0Vanishes = false, .phase1Vanishes = false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto stream = makeStreamTwo<FlashLlTx>(nrtl1Liquids);
    feed(*stream, c.z, P0, T0);
    stream->setFlash(FlashMode(0));
    stream->totalPhase()->calculateX(Vurex::Utility::MassBalanceMode::Nx);
    stream->estimate(stream->pressure, stream->temperature);
    for (std::size_t i = 0; i < 2; ++i)
      stream->kVL()[i] = Value(c.K[i]);
    stream->alfa() = Value(c.alfa);
    stream->prepare_residuals();
    expectJacobianMatchesFiniteDifferences(*stream, {}, [&] {
      EXPECT_EQ(stream->kz().value() < 0.99, c.phase0Vanishes);
      EXPECT_EQ(stream->zk().value() < 0.99, c.phase1Vanishes);
      EXPECT_GT(std::fabs(stream->kz().value() - 1.0), 0.01);
      EXPECT_GT(std::fabs(stream->zk().value() - 1.0), 0.01);
      EXPECT_GT(stream->alfa().value(), stream->alfamin() + 1e-3);
      EXPECT_LT(stream->alfa().value(), stream->alfamax() - 1e-3);
    });
  }
}

} // namespace
} // namespace flashtest::streamtwonrtltest
