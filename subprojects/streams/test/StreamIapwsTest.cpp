// Streams over the IAPWS-95 water model: the reduced densities they hand to
// the flash with their bounds, the estimates and pressure residuals of the
// water phases, and the single-phase stream over a liquid water phase, which
// flashes onto a published check state.

#include "FlashTestFixture.h"
#include "StreamTestFixture.h"

#include "../../phases/test/Iapws95CheckStates.h"

#include "vurex/phases/Iapws.h"
#include "vurex/phases/MassMolarProperties.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using IapwsPhase = PhaseGeneric<Phase::Iapws>;
using streamtest::FlashMode;
using streamtest::PhaseIndex;
using streamtest::PhaseType;
using streamtest::TestStream;
using Vurex::Value;

constexpr double rhoc = 322.0; // kg/m3

// Beside the registered "PhaseIapws<vapor>" and "PhaseIapws<liquid>", a
// test-only solid water phase for a phase type that is neither vapour nor
// liquid.
void registerWaterPhases() {
  if (streamtest::isRegistered("SolidWaterPhase")) return;
  Defaults presets;
  presets.setString("typeP", "solid");
  NodeFactory::registerAlias("PhaseIapws", "SolidWaterPhase", "test phase", presets);
}

class WaterStreamTest : public streamtest::StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    registerWaterPhases();
  }
};

Phase::Iapws& waterOf(const TestStream& stream, int i) {
  return dynamic_cast<Phase::Iapws&>(dynamic_cast<Phase::Generic&>(*stream.phase(i)).model());
}

// ---- unknowns and bounds ---------------------------------------------------------------------

TEST_F(WaterStreamTest, WaterPhasesHandTheirReducedDensitiesWithBoundsByPhaseType) {
  struct Bounds {
    double lower;
    double upper;
  };
  struct Row {
    const char* name;
    const char* phases;
    std::vector<int> waterPositions;
    std::vector<Bounds> bounds;
  };
  // clang-format off
  const Row rows[] = {
      {.name = "vapour and liquid", .phases = "PhaseIapws<vapor>,PhaseIapws<liquid>",  .waterPositions = {0, 1}, .bounds = {{0.0, 1.0}, {1.0, 4.0}}},
      {.name = "solid",             .phases = "SolidWaterPhase",                            .waterPositions = {0},    .bounds = {{0.0, 4.0}}},
      {.name = "beside an ideal",   .phases = "PhaseIdeal<vapor>,PhaseIapws<liquid>",  .waterPositions = {1},    .bounds = {{1.0, 4.0}}},
      {.name = "beside a cubic",    .phases = "PhaseIapws<vapor>,PhaseKwongRedlichSoave<liquid>", .waterPositions = {0}, .bounds = {{0.0, 1.0}}},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto stream = streamtest::makeStream(streamtest::layout(row.phases));
    // The cubic's unknown follows the water's in position order.
    ASSERT_GE(stream->unknowns.size(), row.waterPositions.size());
    for (std::size_t k = 0; k < row.waterPositions.size(); ++k) {
      EXPECT_EQ(&stream->unknowns[k].get(), &waterOf(*stream, row.waterPositions[k]).delta());
      EXPECT_EQ(stream->lower[k].get(), row.bounds[k].lower);
      EXPECT_EQ(stream->upper[k].get(), row.bounds[k].upper);
    }
  }
  // The bound at 1 is the model's own constant, not a copy.
  const auto stream =
      streamtest::makeStream(streamtest::layout("PhaseIapws<vapor>,PhaseIapws<liquid>"));
  EXPECT_EQ(&stream->upper[0].get(), &Phase::Iapws::deltac());
  EXPECT_EQ(&stream->lower[1].get(), &Phase::Iapws::deltac());
}

// ---- estimates and residuals -------------------------------------------------------------------

// A water vapour and liquid at 500 K, the vapour at 4.532 and the liquid at
// 838.025 kg/m3 (pressures 0.999938125 and 10.0003858 MPa).
std::unique_ptr<streamtest::TwoPhaseTestStream> waterStream(int mode) {
  auto stream =
      streamtest::makeTwoPhaseStream(streamtest::layout("PhaseIapws<vapor>,PhaseIapws<liquid>"));
  stream->alfa() = Value(0.3);
  stream->flashT() = Value(500.0, "K");
  stream->flashP() = Value(5e6, "Pa");
  stream->setP() = Value(4e6, "Pa");
  stream->setRho() = Value(2.0, "kmol/m3");
  stream->flashMode() = mode;
  waterOf(*stream, 0).delta() = Value(4.532 / rhoc);
  waterOf(*stream, 1).delta() = Value(838.025 / rhoc);
  return stream;
}

TEST_F(WaterStreamTest, EstimatesSetEachReducedDensityByPhaseType) {
  const auto stream = waterStream(FlashMode::PT);
  const Value P(1e5, "Pa"), T(300.0, "K");
  stream->estimateEos(P, T);
  Phase::Iapws vapour, liquid;
  vapour.estimate(P, T, PhaseType::vapor);
  liquid.estimate(P, T, PhaseType::liquid);
  EXPECT_EQ(waterOf(*stream, 0).delta().value(), vapour.delta().value());
  EXPECT_EQ(waterOf(*stream, 1).delta().value(), liquid.delta().value());
  EXPECT_NEAR(vapour.delta().value() * rhoc, 1e5 / (461.51805 * 300.0), 1e-12);
  EXPECT_GT(liquid.delta().value(), 3.0);
}

TEST_F(WaterStreamTest, PressureResidualsOfTheWaterPhasesByMode) {
  const double pVapour = 0.999938125e6, pLiquid = 10.0003858e6; // published, 9 digits
  struct Row {
    const char* name;
    int mode;
    bool densityFirst;
    double reference; // the pressure the phases are measured against
  };
  // clang-format off
  const Row rows[] = {
      {.name = "PT", .mode = FlashMode::PT, .densityFirst = false, .reference = 4e6},
      {.name = "PH", .mode = FlashMode::PH, .densityFirst = false, .reference = 4e6},
      {.name = "RH", .mode = FlashMode::RH, .densityFirst = true,  .reference = 5e6},
      {.name = "RT", .mode = FlashMode::RT, .densityFirst = true,  .reference = 5e6},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto stream = waterStream(row.mode);
    std::vector<Value> residuals(6, Value(-7.0));
    EXPECT_EQ(stream->calculateResidualsEos(residuals, 3), 2);
    for (int i : {0, 1, 2, 5})
      EXPECT_EQ(residuals[std::size_t(i)].value(), -7.0) << i;
    if (row.densityFirst) {
      const double rho = stream->calculateTotalRho().value();
      EXPECT_DOUBLE_EQ(residuals[3].value(), rho / 2.0 - 1.0);
      // 0.3 / (4.532 / M) + 0.7 / (838.025 / M) m3/kmol.
      const double M = 18.015268;
      EXPECT_NEAR(rho, 1.0 / (0.3 * M / 4.532 + 0.7 * M / 838.025), 1e-12 * rho);
    } else {
      EXPECT_NEAR(residuals[3].value(), pVapour / row.reference - 1.0, 1e-9);
    }
    EXPECT_NEAR(residuals[4].value(), pLiquid / row.reference - 1.0, 1e-8);
    EXPECT_TRUE(residuals[4].units().isAll(0));
  }
}

// ---- the single-phase liquid stream
// --------------------------------------------------------------

class WaterStreamOneTest : public flashtest::KernelComponentsTest {
 protected:
  void SetUp() override {
    KernelComponentsTest::SetUp();
    registerWaterPhases();
  }
};

TEST_F(WaterStreamOneTest, LiquidStreamFlashesOntoTheCheckState) {
  Object root(Defaults("R", "root"), 0, nullptr, nullptr, nullptr);
  const auto stream = flashtest::makeStreamOne("PhaseIapws<liquid>", "S1", &root);
  EXPECT_EQ(stream->name(), "single phase Flash objective function/"
                            "StreamOne[liquid:PhaseIapws<liquid>]:R:S1");
  EXPECT_EQ(stream->phase().phaseIndex(), PhaseIndex::liquid1);
  // Temperature, pressure and the reduced density.
  EXPECT_EQ(stream->size(), 3u);
  EXPECT_EQ(stream->solver().size(), 3);

  for (std::size_t i = 0; i < 5; ++i)
    stream->phase().x[i] = Value(i == 2 ? 1.0 : 0.0);
  stream->phase().ndot = Value(1.0, "kmol/s");
  stream->temperature = Value(500.0, "K");
  stream->pressure = Value(10.0003858e6, "Pa");
  stream->flashoption = std::string("PT");
  stream->estimate(stream->pressure, stream->temperature);
  std::vector<Value> residuals(3);
  EXPECT_EQ(stream->calculateResiduals(residuals, 0), 3u);

  stream->calculate(1);
  ASSERT_TRUE(stream->errors().empty()) << stream->errors().front();
  const auto& water = dynamic_cast<const Phase::Iapws&>(stream->phase().model());
  EXPECT_NEAR(water.delta().value(), 838.025 / rhoc, 1e-7 * 838.025 / rhoc);
  EXPECT_NEAR(stream->phase().rho.value(), 838.025, 1e-5 * 838.025);
}

// RT on the liquid stream at the release's check states of liquid-side
// densities (above the critical density): the pressure of the table, among
// them dense states far above the critical temperature, where the liquid
// starts far from its density.
TEST_F(WaterStreamOneTest, LiquidStreamFlashesInDensityAndTemperatureOntoTheCheckStates) {
  for (const iapws95check::SinglePhaseState& row : iapws95check::singlePhaseStates) {
    if (!(row.rho > rhoc)) continue;
    SCOPED_TRACE(std::to_string(row.T) + " K, " + std::to_string(row.rho) + " kg/m3");
    Object root(Defaults("R", "root"), 0, nullptr, nullptr, nullptr);
    const auto stream = flashtest::makeStreamOne("PhaseIapws<liquid>", "S1", &root);
    for (std::size_t i = 0; i < 5; ++i)
      stream->phase().x[i] = Value(i == 2 ? 1.0 : 0.0);
    stream->phase().ndot = Value(1.0, "kmol/s");
    stream->temperature = Value(row.T, "K");
    stream->pressure = Value(1e5, "Pa");
    stream->totalProperties()->v = Value(18.015268 / row.rho, "m3/kmol");
    stream->flashoption = std::string("RT");
    stream->calculate(1);
    ASSERT_TRUE(stream->errors().empty()) << stream->errors().front();
    EXPECT_NEAR(stream->pressure.value(), 1e6 * row.p, 1e-8 * 1e6 * row.p);
    EXPECT_NEAR(stream->phase().rho.value(), row.rho, 1e-8 * row.rho);
  }
}

} // namespace
