// Streams with a solid phase fed no solid-forming component: pure water
// boiled at a given vapour fraction leaves the solid phase without any amount,
// and the stream has the density of the same state in the stream without a
// solid phase.

#include "FlashTestFixture.h"
#include "StreamTwoTestSupport.h"

#include "vurex/phases/ActivityParameters.h"
#include "vurex/test/ErrorMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace flashtest {
namespace {

// Water alone, with (zero) NRTL parameters for the activity-model streams.
class WaterOnlyTest : public ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    registerStreamTwoTypes();
    components.add(new purecomps::water("H2O"));
    ParametersNrtl1::alfaTable() = {0.0};
    ParametersNrtl1::bTable() = {0.0};
    for (std::vector<double>* table :
         {&ParametersNrtl2::aTable(), &ParametersNrtl2::bTable(), &ParametersNrtl2::cTable(),
          &ParametersNrtl2::dTable(), &ParametersNrtl2::eTable(), &ParametersNrtl2::fTable()})
      *table = {0.0};
  }
  void TearDown() override {
    ParametersNrtl1::alfaTable().clear();
    ParametersNrtl1::bTable().clear();
    for (std::vector<double>* table :
         {&ParametersNrtl2::aTable(), &ParametersNrtl2::bTable(), &ParametersNrtl2::cTable(),
          &ParametersNrtl2::dTable(), &ParametersNrtl2::eTable(), &ParametersNrtl2::fTable()})
      table->clear();
    ComponentsTest::TearDown();
  }
};

std::unique_ptr<Stream> createStream(const std::string& type) {
  std::unique_ptr<Node> node =
      NodeFactory::create(type, Defaults("S1", "stream"), 0, nullptr, nullptr, nullptr);
  auto* stream = dynamic_cast<Stream*>(node.get());
  if (stream == nullptr) return nullptr;
  node.release();
  return std::unique_ptr<Stream>(stream);
}

Phase::MassMolarProperties& totals(Stream& stream) {
  return *stream.totalProperties();
}

constexpr double vapourFraction = 0.2;
constexpr double pressure = 1e5; // Pa

// Boils the stream's water at the vapour fraction and pressure above.
void boil(Stream& stream) {
  feed(stream, {1.0}, pressure, 370.0, "PA");
  stream.phases()[0]->fraction = Value(vapourFraction);
  EXPECT_EQ(messageOf([&] { stream.calculate(1); }), "(nothing thrown)");
  EXPECT_TRUE(stream.errors().empty()) << stream.errors().front();
}

TEST_F(WaterOnlyTest, BoilingWaterBesideAnEmptySolidPhaseHasTheTwoPhaseDensity) {
  const std::unique_ptr<Stream> reference = createStream("StreamIdealLiquidVapor");
  ASSERT_NE(reference, nullptr);
  boil(*reference);
  const double expected = totals(*reference).rho.value();
  ASSERT_TRUE(std::isfinite(expected));
  ASSERT_GT(expected, 0.0);

  struct Row {
    const char* type;
  };
  // clang-format off
  const Row rows[] = {
      {.type = "StreamIdealLiquidSolidVapor"},
      {.type = "StreamNrtl1LiquidSolidVapor"},
      {.type = "StreamNrtl2LiquidSolidVapor"},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    const std::unique_ptr<Stream> stream = createStream(row.type);
    ASSERT_NE(stream, nullptr);
    boil(*stream);
    const std::vector<Phase::Mass*>& phases = stream->phases();
    ASSERT_EQ(phases.size(), 3u);
    EXPECT_EQ(phases[0]->fraction.value(), vapourFraction);
    EXPECT_NEAR(phases[1]->fraction.value(), 1.0 - vapourFraction, 1e-15);
    EXPECT_EQ(phases[2]->fraction.value(), 0.0);
    EXPECT_EQ(phases[2]->totalFlow().value(), 0.0);

    // The total density is that of the vapour and the liquid in the flash's
    // shares to round-off, and that of the stream without a solid phase to
    // the flashes' tolerance.
    EXPECT_EQ(stream->phaseFraction(phases[2]).value(), 0.0);
    const auto& vapour = dynamic_cast<Phase::MassMolarProperties&>(*phases[0]);
    const auto& liquid = dynamic_cast<Phase::MassMolarProperties&>(*phases[1]);
    const double v = stream->phaseFraction(phases[0]).value() * vapour.v.value() +
                     stream->phaseFraction(phases[1]).value() * liquid.v.value();
    const double rho = totals(*stream).rho.value();
    EXPECT_TRUE(std::isfinite(rho));
    EXPECT_GT(rho, 0.0);
    EXPECT_NEAR(totals(*stream).v.value(), v, 1e-12 * v);
    EXPECT_NEAR(rho * v, vapour.rho.value() * vapour.v.value(), 1e-12 * rho * v);
    EXPECT_NEAR(rho, expected, 1e-5 * expected);
  }
}

} // namespace
} // namespace flashtest
