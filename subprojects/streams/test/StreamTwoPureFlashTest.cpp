// PH and PS flashes of a pure component (and of a near-pure mixture) in a
// vapour-liquid stream. At a pure component's saturation temperature the
// enthalpy and the entropy jump by the heat of vaporisation: T stays at
// T_sat and the vapour fraction carries H (or S). The expected answers come
// from outside the flash: T_sat by bisection on the component's own
// vapour-pressure correlation (K = 1), the saturated phases' H and S from
// single-phase streams at T_sat, and the balance H = (1 - b) h_L + b h_V.

#include "StreamTwoTestFixture.h"

#include "vurex/phases/MassMolarProperties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace flashtest {
namespace pureflash {

Phase::MassMolarProperties& totals(Stream& stream) {
  return dynamic_cast<Phase::MassMolarProperties&>(*stream.totalPhase());
}

// The temperature [K] where component i's K-value is 1 at P [Pa]: bisection
// between bounds that enclose it.
double saturationTemperature(int i, double P, double low, double high) {
  const auto excess = [&](double T) {
    return components[i]->kvli(kelvin(T), pascal(P)).value() - 1.0;
  };
  double a = low;
  double b = high;
  EXPECT_TRUE(excess(a) < 0.0 && excess(b) > 0.0) << "no saturation temperature in the bounds";
  for (int k = 0; k < 200 && b - a > 1e-13 * b; ++k) {
    const double m = 0.5 * (a + b);
    (excess(m) < 0.0 ? a : b) = m;
  }
  return 0.5 * (a + b);
}

struct Saturated {
  double H; // J/kmol
  double S; // J/(kmol K)
};

// H and S of the feed as the single phase `phaseType` at P and T.
Saturated singlePhase(const std::string& phaseType, const std::vector<double>& z, double P,
                      double T) {
  const std::unique_ptr<StreamOne> stream = makeStreamOne(phaseType);
  feed(*stream, z, P, T);
  stream->calculate(1);
  EXPECT_TRUE(stream->errors().empty()) << phaseType;
  return {totals(*stream).H.value(), totals(*stream).S.value()};
}

std::vector<double> pure(int i) {
  std::vector<double> z(5, 0.0);
  z[static_cast<std::size_t>(i)] = 1.0;
  return z;
}

constexpr int co2 = 0;
constexpr int water = 2;

struct PureCase {
  const char* name;
  int component;
  double P;      // Pa
  double low;    // K, bounds of the saturation temperature of the
  double high;   // K, component's K-value correlation
  double vapour; // vapour fraction of the set point; below 0 or above 1: just outside, by
                 // this much of the heat of vaporisation
};

// clang-format off
const PureCase pureCases[] = {
    {.name = "water 1 bar, b 0",         .component = water, .P = 1e5, .low = 340.0, .high = 400.0, .vapour = 0.0},
    {.name = "water 1 bar, b 0.001",     .component = water, .P = 1e5, .low = 340.0, .high = 400.0, .vapour = 0.001},
    {.name = "water 1 bar, b 0.3",       .component = water, .P = 1e5, .low = 340.0, .high = 400.0, .vapour = 0.3},
    {.name = "water 1 bar, b 0.999",     .component = water, .P = 1e5, .low = 340.0, .high = 400.0, .vapour = 0.999},
    {.name = "water 1 bar, b 1",         .component = water, .P = 1e5, .low = 340.0, .high = 400.0, .vapour = 1.0},
    {.name = "water 1 bar, sub-cooled",  .component = water, .P = 1e5, .low = 340.0, .high = 400.0, .vapour = -0.01},
    {.name = "water 1 bar, superheated", .component = water, .P = 1e5, .low = 340.0, .high = 400.0, .vapour = 1.01},
    {.name = "water 20 bar, b 0.5",      .component = water, .P = 2e6, .low = 420.0, .high = 520.0, .vapour = 0.5},
    {.name = "CO2 20 bar, b 0.001",      .component = co2,   .P = 2e6, .low = 150.0, .high = 300.0, .vapour = 0.001},
    {.name = "CO2 20 bar, b 0.5",        .component = co2,   .P = 2e6, .low = 150.0, .high = 300.0, .vapour = 0.5},
    {.name = "CO2 20 bar, b 0.999",      .component = co2,   .P = 2e6, .low = 150.0, .high = 300.0, .vapour = 0.999},
};
// clang-format on

TEST_F(StreamTwoTest, IdealPureComponentSetPointFlashesEndAtItsSaturationTemperature) {
  for (const char* mode : {"PH", "PS"}) {
    for (const PureCase& c : pureCases) {
      SCOPED_TRACE(std::string(mode) + " " + c.name);
      const std::vector<double> z = pure(c.component);
      const double Tsat = saturationTemperature(c.component, c.P, c.low, c.high);
      const Saturated liquid = singlePhase("PhaseIdeal<liquid>", z, c.P, Tsat);
      const Saturated vapour = singlePhase("PhaseIdeal<vapor>", z, c.P, Tsat);
      const bool enthalpy = std::string(mode) == "PH";
      const double hL = enthalpy ? liquid.H : liquid.S;
      const double hV = enthalpy ? vapour.H : vapour.S;
      const double setPoint = (1.0 - c.vapour) * hL + c.vapour * hV;

      const auto stream = makeStreamTwo<FlashVlT>(idealVapourLiquid);
      // Started well away from the answer, as a fresh stream.
      feed(*stream, z, c.P, Tsat + 30.0);
      stream->calculate(1);
      stream->flashoption = std::string(mode);
      (enthalpy ? totals(*stream).H : totals(*stream).S) =
          enthalpy ? perKmol(setPoint) : perKmolKelvin(setPoint);
      stream->calculate(1);
      if (!stream->errors().empty()) {
        for (const auto& e : stream->errors())
          ADD_FAILURE() << e;
        continue;
      }
      const double reached = (enthalpy ? totals(*stream).H : totals(*stream).S).value();
      EXPECT_NEAR(reached / setPoint - 1.0, 0.0, 1e-9);
      const double T = stream->temperature.value();
      const double b = stream->phases()[0]->fraction.value();
      if (c.vapour >= 0.0 && c.vapour <= 1.0) {
        EXPECT_NEAR(T / Tsat - 1.0, 0.0, 1e-8);
        EXPECT_NEAR(b, c.vapour, 1e-7);
      } else if (c.vapour < 0.0) {
        EXPECT_LT(T, Tsat);
        EXPECT_NEAR(b, 0.0, 1e-12);
      } else {
        EXPECT_GT(T, Tsat);
        EXPECT_NEAR(b, 1.0, 1e-12);
      }
    }
  }
}

} // namespace pureflash
} // namespace flashtest
