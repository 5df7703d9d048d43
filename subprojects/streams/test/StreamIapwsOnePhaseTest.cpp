// The single-phase water streams "StreamIapwsLiquid" and "StreamIapwsVapor"
// as a unit's outlet meets them: created by their registered names and
// evaluated or flashed straight away, without the flash estimate that a
// stream's own first calculation runs. Their reduced density, a flash
// unknown, must hold a start from the moment the stream exists.

#include "FlashJacobianCheck.h"
#include "FlashTestFixture.h"

#include "vurex/persistency/NodeFactory.h"
#include "vurex/phases/Iapws.h"
#include "vurex/streams/StreamOne.h"
#include "vurex/test/ErrorMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace streamiapwsonephasetest {

namespace {

using Vurex::Value;
using Vurex::Utility::FlashMode;
using Vurex::Utility::MassBalanceMode;
using Vurex::Utility::PhaseType;

constexpr double rhoc = 322.0;        // kg/m3
constexpr std::size_t waterIndex = 2; // H2O among the kernel's components

class WaterOutletTest : public flashtest::KernelComponentsTest {};

// A new stream of registered type `type` holding 1 kmol/s of pure water at
// T [K] and P [Pa], with flash option `mode`; nothing evaluated yet.
std::unique_ptr<StreamOne> newWaterStream(const std::string& type, double T, double P,
                                          const char* mode = "PT") {
  std::unique_ptr<Node> node =
      NodeFactory::create(type, Defaults("S", "water"), 0, nullptr, nullptr, nullptr);
  std::unique_ptr<StreamOne> stream(&dynamic_cast<StreamOne&>(*node.release()));
  Phase::Mass& total = *stream->totalPhase();
  for (int i = 0; i < 5; ++i)
    total.frac(i) = Value(static_cast<std::size_t>(i) == waterIndex ? 1.0 : 0.0);
  total.totalFlow() = Value(1.0, total.totalFlow().units());
  stream->temperature = Value(T, "K");
  stream->pressure = Value(P, "Pa");
  stream->flashoption = std::string(mode);
  return stream;
}

Phase::Iapws& waterOf(StreamOne& stream) {
  return dynamic_cast<Phase::Iapws&>(stream.phase().model());
}

// A stream's own first calculation: set-points, estimate at (P, T), flash.
void flash(StreamOne& stream) {
  ASSERT_EQ(messageOf([&] { stream.calculate(1); }), "(nothing thrown)");
  ASSERT_TRUE(stream.errors().empty()) << stream.errors().front();
}

// ln of the water fugacity [ln Pa] of a flashed stream's phase at the
// stream's pressure: a liquid's coefficient carries the ratio of its model
// pressure to that one.
double lnFugacityOfWater(StreamOne& stream) {
  Phase::Iapws& water = waterOf(stream);
  std::vector<Value> x(5, Value(0.2));
  water.calculate_P_(adimensionalOne, stream.temperature, Vector(x), adimensionalOne);
  water.preparefugacity(stream.pressure, stream.temperature, Vector(x), adimensionalOne);
  return water.fugacity_(static_cast<int>(waterIndex)).value() + std::log(stream.pressure.value());
}

struct Kind {
  const char* type;
  int phaseType;
  double lower; // the bounds of the reduced density
  double upper;
};
// clang-format off
const Kind kinds[] = {
    {.type = "StreamIapwsLiquid", .phaseType = PhaseType::liquid, .lower = 1.0, .upper = 4.0},
    {.type = "StreamIapwsVapor",  .phaseType = PhaseType::vapor,  .lower = 0.0, .upper = 1.0},
};
// clang-format on

TEST_F(WaterOutletTest, NewStreamEvaluatesItsResidualsFromTheStartOfItsReducedDensity) {
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.type);
    const auto stream = newWaterStream(kind.type, 350.0, 2e5);
    const Value& delta = waterOf(*stream).delta();
    // The start is the estimate at the state a new stream's flash has.
    Phase::Iapws reference;
    reference.estimate(Value(101325.0, "Pa"), Value(298.15, "K"), kind.phaseType);
    EXPECT_TRUE(delta.units().isAll(0));
    EXPECT_DOUBLE_EQ(delta.value(), reference.delta().value());
    EXPECT_GT(delta.value(), kind.lower);
    EXPECT_LT(delta.value(), kind.upper);

    stream->setFlash(FlashMode::PT);
    std::vector<Value> residuals(3);
    unsigned count = 0;
    EXPECT_EQ(messageOf([&] { count = stream->calculateResiduals(residuals, 0); }),
              "(nothing thrown)");
    ASSERT_EQ(count, 3u);
    // The pressure of the model at the start, against the set-point 2 bar.
    std::vector<Value> x(5, Value(0.2));
    const double p =
        waterOf(*stream)
            .calculate_P_(adimensionalOne, Value(298.15, "K"), Vector(x), adimensionalOne)
            .value();
    EXPECT_TRUE(residuals[2].units().isAll(0));
    EXPECT_NEAR(residuals[2].value(), p / 2e5 - 1.0, 1e-12 * std::fabs(p / 2e5));
  }
}

TEST_F(WaterOutletTest, FlashReachesThePublishedDensities) {
  struct Row {
    const char* name;
    const char* type;
    const char* mode;
    double T;   // K
    double P;   // Pa
    double rho; // kg/m3, published
  };
  // The single-phase check state at 300 K and the saturated phases at 450 K.
  // clang-format off
  const Row rows[] = {
      {.name = "liquid PT, 300 K",           .type = "StreamIapwsLiquid", .mode = "PT", .T = 300.0, .P = 99241.8352,  .rho = 996.556},
      {.name = "liquid PT, saturated 450 K", .type = "StreamIapwsLiquid", .mode = "PT", .T = 450.0, .P = 932203.564,  .rho = 890.341250},
      {.name = "vapour PT, saturated 450 K", .type = "StreamIapwsVapor",  .mode = "PT", .T = 450.0, .P = 932203.564,  .rho = 4.81200360},
      {.name = "liquid PH, 300 K",           .type = "StreamIapwsLiquid", .mode = "PH", .T = 300.0, .P = 99241.8352,  .rho = 996.556},
      {.name = "vapour PH, saturated 450 K", .type = "StreamIapwsVapor",  .mode = "PH", .T = 450.0, .P = 932203.564,  .rho = 4.81200360},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // PH takes its enthalpy set-point from the stream's total phase: a
    // calculated stream at (T, P) lends it, then T starts elsewhere.
    const auto stream = newWaterStream(row.type, row.T, row.P, row.mode);
    if (std::string(row.mode) == "PH") {
      const auto lender = newWaterStream(row.type, row.T, row.P);
      flash(*lender);
      stream->totalPhase()->copyQuantities(*lender->totalPhase());
      stream->temperature = Value(row.T + 15.0, "K");
    }
    flash(*stream);
    EXPECT_NEAR(stream->temperature.value(), row.T, 1e-6 * row.T);
    EXPECT_NEAR(waterOf(*stream).delta().value() * rhoc, row.rho, 2e-6 * row.rho);
    // The phase's mass density goes through the component's molar mass.
    EXPECT_NEAR(stream->phase().rho.value(), row.rho, 1e-5 * row.rho);
  }
}

TEST_F(WaterOutletTest, PhasesFlashedAtTheNormalBoilingPointHaveEqualFugacities) {
  // 373.124 K is the boiling point at 101325 Pa to its last digit, where
  // d ln psat / dT = 0.035 /K.
  const auto liquid = newWaterStream("StreamIapwsLiquid", 373.124, 101325.0);
  const auto vapour = newWaterStream("StreamIapwsVapor", 373.124, 101325.0);
  flash(*liquid);
  flash(*vapour);
  EXPECT_NEAR(lnFugacityOfWater(*liquid), lnFugacityOfWater(*vapour), 0.035 * 5e-4);
  // The published densities of the saturated phases there.
  EXPECT_NEAR(waterOf(*liquid).delta().value() * rhoc, 958.367, 1e-3);
  EXPECT_NEAR(waterOf(*vapour).delta().value() * rhoc, 0.597657, 1e-6);
}

TEST_F(WaterOutletTest, ResidualDerivativesFromTheStartMatchFiniteDifferences) {
  // The pressure residual carries dp/d delta at constant T and dp/dT at
  // constant delta; the unknowns are moved off the start (T, P, delta).
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.type);
    const auto stream = newWaterStream(kind.type, 350.0, 2e5);
    stream->setFlash(FlashMode::PT);
    flashtest::expectJacobianMatchesFiniteDifferences(*stream, {1.1, 0.9, 1.05}, [] {});
  }
}

// A single-phase water stream at a state inside IAPWS-95's range where its
// kind's branch has no density root keeps the solver's finding and names the
// missing root at the stream's T and P, once; where the branch has a root (a
// metastable phase) the stream flashes to it. The branches' ends from
// python3-iapws, IAPWS95()._Helmholtz(rho, T)["P"] (kPa) scanned in rho: the
// vapour's spinodal at 274 K lies at 9572 Pa and at 400 K at 0.662 MPa, the
// liquid's at 600 K at 3.34 MPa; above the critical temperature the sides
// meet at 322 kg/m3, where the pressure at 700 K is 36.86 MPa. The
// densities are scipy's brentq roots of the same pressure on the branch.
TEST_F(WaterOutletTest, StreamWithoutARootOfItsKindNamesIt) {
  struct Row {
    const char* type;
    double T;            // K
    double P;            // Pa
    const char* missing; // the cause named, or null: a root of its kind
    double rho;          // kg/m3 where there is a root
  };
  // clang-format off
  const Row rows[] = {
      {"StreamIapwsVapor",  274.0, 1e5, "its model has no vapor density root at 274 K and 100000 Pa",   0.0},
      {"StreamIapwsVapor",  400.0, 1e7, "its model has no vapor density root at 400 K and 1e+07 Pa",    0.0},
      {"StreamIapwsLiquid", 600.0, 1e5, "its model has no liquid density root at 600 K and 100000 Pa",  0.0},
      {"StreamIapwsLiquid", 700.0, 1e7, "its model has no liquid density root at 700 K and 1e+07 Pa",   0.0},
      {"StreamIapwsVapor",  700.0, 5e7, "its model has no vapor density root at 700 K and 5e+07 Pa",    0.0},
      {"StreamIapwsVapor",  274.0, 5e3, nullptr, 0.04032810562852156},
      {"StreamIapwsLiquid", 400.0, 1e5, nullptr, 937.4110687102913},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.type) + " at " + std::to_string(row.T) + " K and " +
                 std::to_string(row.P) + " Pa");
    const auto stream = newWaterStream(row.type, row.T, row.P);
    ASSERT_EQ(messageOf([&] { stream->calculate(1); }), "(nothing thrown)");
    const std::vector<std::string>& errors = stream->errors();
    if (row.missing == nullptr) {
      ASSERT_TRUE(errors.empty()) << errors.front();
      EXPECT_NEAR(waterOf(*stream).delta().value() * rhoc, row.rho, 1e-9 * row.rho);
      continue;
    }
    const auto count = [&](const std::string& text) {
      return std::count_if(errors.begin(), errors.end(),
                           [&](const std::string& e) { return e.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count(row.missing), 1) << ::testing::PrintToString(errors);
    EXPECT_EQ(count("largest residual"), 1) << ::testing::PrintToString(errors);
  }
}

} // namespace

} // namespace streamiapwsonephasetest
