// The pressure-enthalpy flash of the ideal two-phase stream
// ("StreamIdealLiquidVapor") meets its enthalpy set-point and keeps it when
// calculated again, for feeds that end all liquid, all vapour or in two
// phases; and the flash Jacobian with the vapour fraction below its range.

#include "FlashJacobianCheck.h"
#include "StreamTwoTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace flashtest {
namespace {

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

void expectCleanSolution(const Stream& stream) {
  EXPECT_TRUE(stream.errors().empty()) << stream.errors().front();
  EXPECT_TRUE(stream.warnings().empty()) << stream.warnings().front();
}

// Water with a little dissolved gas (CO2, CH4, H2O, N2, O2).
const std::vector<double> dissolvedGas{1e-4, 1e-5, 1.0 - 1.12e-4, 1e-6, 1e-6};
const std::vector<double> nearItsBubblePoint{1e-3, 1e-4, 1.0 - 1.13e-3, 2e-5, 1e-5};

struct SetPointCase {
  const char* name;
  std::vector<double> z;
  double P;         // Pa
  double T;         // K, of the PT state whose enthalpy is the start
  double shift;     // relative change of the enthalpy set-point
  double vapour;    // expected vapour fraction; negative: strictly between 0 and 1
  double tolerance; // relative, of the enthalpy against its set-point
};

// The two-phase solution ends on the solver's step criterion: when the last
// Newton step is below TOLX the solver keeps the point before it, whose
// enthalpy residual can approach TOLF (1e-8).
// clang-format off
const SetPointCase setPointCases[] = {
    {.name = "liquid at 1 bar",              .z = dissolvedGas,       .P = 1e5, .T = 320.0, .shift = 1e-4,  .vapour = 0.0,  .tolerance = 1e-9},
    {.name = "liquid at 5 bar",              .z = dissolvedGas,       .P = 5e5, .T = 310.0, .shift = 1e-3,  .vapour = 0.0,  .tolerance = 1e-9},
    {.name = "liquid near its bubble point", .z = nearItsBubblePoint, .P = 5e5, .T = 300.0, .shift = -1e-3, .vapour = 0.0,  .tolerance = 1e-9},
    {.name = "vapour above its dew point",   .z = wetGas(),           .P = 5e5, .T = 450.0, .shift = 1e-3,  .vapour = 1.0,  .tolerance = 1e-9},
    {.name = "two phases",                   .z = wetGas(),           .P = 5e5, .T = 330.0, .shift = 1e-3,  .vapour = -1.0, .tolerance = 2e-8},
};
// clang-format on

TEST_F(StreamTwoTest, PressureEnthalpyFlashMeetsItsSetPointAndKeepsItWhenRepeated) {
  for (const SetPointCase& c : setPointCases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<Stream> stream = createStream("StreamIdealLiquidVapor");
    ASSERT_NE(stream, nullptr);
    feed(*stream, c.z, c.P, c.T);
    stream->calculate(1);
    expectCleanSolution(*stream);

    stream->flashoption = std::string("PH");
    const double setPoint = totals(*stream).H.value() * (1.0 + c.shift);
    totals(*stream).H = perKmol(setPoint);
    stream->calculate(1);
    expectCleanSolution(*stream);
    EXPECT_LT(stream->niterFlash.value(), 20);
    EXPECT_NEAR(totals(*stream).H.value() / setPoint - 1.0, 0.0, c.tolerance);

    // Calculated again with nothing changed: its own enthalpy is the set-point.
    stream->calculate(1);
    expectCleanSolution(*stream);
    EXPECT_NEAR(totals(*stream).H.value() / setPoint - 1.0, 0.0, c.tolerance);

    const double vapour = stream->phases()[0]->fraction.value();
    if (c.vapour < 0.0) {
      EXPECT_GT(vapour, 0.05);
      EXPECT_LT(vapour, 0.95);
    } else {
      EXPECT_NEAR(vapour, c.vapour, 1e-10);
    }
    // The phases of the solution hold no negative amount of any component.
    for (Phase::Mass* phase : stream->phases())
      for (std::size_t i = 0; i < c.z.size(); ++i)
        EXPECT_GE(phase->fracs()[i].value(), 0.0) << phase->tag() << " " << i;
  }
}

// With the vapour fraction below its range, beyond the poles of the split of
// a liquid-only feed, the Jacobian of the flash still matches its residuals.
TEST_F(StreamTwoTest, IdealFlashJacobianBelowTheRangeMatchesFiniteDifferences) {
  const auto stream = makeStreamTwo<FlashVlT>(idealVapourLiquid);
  feed(*stream, dissolvedGas, 1e5, 320.0);
  stream->calculate(1);
  expectCleanSolution(*stream);
  stream->setFlash(FlashMode::PH);
  stream->alfa() = Value(-2e-3);
  // T and P; alfa stays where it was set.
  expectJacobianMatchesFiniteDifferences(*stream, {1.01, 1.0}, [&] {
    EXPECT_LT(stream->alfa().value(), stream->alfamin() - 1e-3);
    // N2 (K near 1e5) has its pole of the split at alfa = -1 / (K - 1).
    EXPECT_LT(stream->alfa().value(), -1.0 / (stream->kVL()[3].value() - 1.0));
  });
}

} // namespace
} // namespace flashtest
