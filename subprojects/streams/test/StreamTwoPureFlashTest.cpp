// PH and PS flashes of a pure component (and of a near-pure mixture) in a
// vapour-liquid stream. At a pure component's saturation temperature the
// enthalpy and the entropy jump by the heat of vaporisation: T stays at
// T_sat and the vapour fraction carries H (or S). The expected answers come
// from outside the flash: for the ideal stream T_sat by bisection on the
// component's own vapour-pressure correlation (K = 1) and the saturated
// phases' H and S from single-phase streams at T_sat; for Peng-Robinson
// T_sat, H and S from the textbook cubic (vurex/test/TextbookFlash.h) with
// equal fugacities of its liquid and vapour roots; then the balance
// H = (1 - b) h_L + b h_V.

#include "StreamTwoTestFixture.h"

#include "vurex/phases/MassMolarProperties.h"
#include "vurex/test/TextbookComponents.h"
#include "vurex/test/TextbookFlash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace flashtest {
namespace pureflash {

Phase::MassMolarProperties& totals(Stream& stream) {
  return *stream.totalProperties();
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

// The PH or PS flash of `stream` (fed z at P [Pa], started 30 K above
// Tsat [K] as a fresh stream) to `setPoint`, the lever of a vapour fraction
// `vapour` between the saturated phases; below 0 or above 1 the set-point
// lies just outside the band.
void expectSaturatedAnswer(Stream& stream, const std::string& mode, double P,
                           const std::vector<double>& z, double setPoint, double Tsat,
                           double vapour) {
  feed(stream, z, P, Tsat + 30.0);
  stream.calculate(1);
  const bool enthalpy = mode == "PH";
  stream.flashoption = mode;
  (enthalpy ? totals(stream).H : totals(stream).S) =
      enthalpy ? perKmol(setPoint) : perKmolKelvin(setPoint);
  stream.calculate(1);
  if (!stream.errors().empty()) {
    for (const auto& e : stream.errors())
      ADD_FAILURE() << e;
    return;
  }
  const double reached = (enthalpy ? totals(stream).H : totals(stream).S).value();
  EXPECT_NEAR(reached / setPoint - 1.0, 0.0, 1e-9);
  const double T = stream.temperature.value();
  const double b = stream.phases()[0]->fraction.value();
  if (vapour >= 0.0 && vapour <= 1.0) {
    EXPECT_NEAR(T / Tsat - 1.0, 0.0, 1e-8);
    EXPECT_NEAR(b, vapour, 1e-7);
  } else if (vapour < 0.0) {
    EXPECT_LT(T, Tsat);
    EXPECT_NEAR(b, 0.0, 1e-12);
  } else {
    EXPECT_GT(T, Tsat);
    EXPECT_NEAR(b, 1.0, 1e-12);
  }
}

std::vector<double> pure(int i) {
  std::vector<double> z(5, 0.0);
  z[static_cast<std::size_t>(i)] = 1.0;
  return z;
}

constexpr int co2 = 0;
constexpr int water = 2;
constexpr int methane = 1;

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
      expectSaturatedAnswer(*stream, mode, c.P, z, setPoint, Tsat, c.vapour);
    }
  }
}

// Water with 1e-6 of methane boils over a narrow band beside pure water's
// T_sat. The answer's vapour fraction is checked against the split of
// Rachford-Rice solved here by bisection with the components' own
// K-values at the answer's T.
double rachfordRiceFraction(const std::vector<double>& z, double T, double P) {
  const auto excess = [&](double b) {
    double sum = 0.0;
    for (int i = 0; i < 5; ++i) {
      const double zi = z[static_cast<std::size_t>(i)];
      if (!(zi > 0.0)) continue;
      const double K = components[i]->kvli(kelvin(T), pascal(P)).value();
      sum += zi * (K - 1.0) / (1.0 + b * (K - 1.0));
    }
    return sum;
  };
  if (excess(0.0) <= 0.0) return 0.0;
  if (excess(1.0) >= 0.0) return 1.0;
  double a = 0.0;
  double b = 1.0;
  for (int k = 0; k < 200 && b - a > 1e-15; ++k) {
    const double mid = 0.5 * (a + b);
    (excess(mid) > 0.0 ? a : b) = mid;
  }
  return 0.5 * (a + b);
}

// PH and PS flashes of the near-pure feed with the set-point at `share` of
// pure water's lever between its saturated liquid and vapour.
void expectNearlyPureWaterSplitsAsRachfordRice(const std::vector<double>& shares) {
  std::vector<double> z = pure(water);
  z[static_cast<std::size_t>(methane)] = 1e-6;
  z[static_cast<std::size_t>(water)] = 1.0 - 1e-6;
  const double P = 1e5;
  const double Tsat = saturationTemperature(water, P, 340.0, 400.0);
  const Saturated liquid = singlePhase("PhaseIdeal<liquid>", pure(water), P, Tsat);
  const Saturated vapour = singlePhase("PhaseIdeal<vapor>", pure(water), P, Tsat);
  for (const char* mode : {"PH", "PS"}) {
    for (double share : shares) {
      SCOPED_TRACE(std::string(mode) + " " + std::to_string(share));
      const bool enthalpy = std::string(mode) == "PH";
      const double setPoint = enthalpy ? (1.0 - share) * liquid.H + share * vapour.H
                                       : (1.0 - share) * liquid.S + share * vapour.S;
      const auto stream = makeStreamTwo<FlashVlT>(idealVapourLiquid);
      feed(*stream, z, P, Tsat + 30.0);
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
      EXPECT_NEAR(b, rachfordRiceFraction(z, T, P), 1e-7);
    }
  }
}

TEST_F(StreamTwoTest, IdealNearlyPureWaterSetPointFlashesSplitAsRachfordRice) {
  expectNearlyPureWaterSplitsAsRachfordRice({0.001, 0.3});
}

// Near the dew point the split's residual hardly moves with the vapour
// fraction (its slope is about the methane's share): its tolerance once let
// an answer end 0.001 off the split with 0 errors, and the set-point's
// residual rises there by more than the flash's tolerance within one
// rounding step of T. The answer still splits as Rachford-Rice and meets
// its set-point.
TEST_F(StreamTwoTest, IdealNearlyPureWaterNearItsDewPointSplitsAsRachfordRice) {
  expectNearlyPureWaterSplitsAsRachfordRice({0.999});
}

// ---- Peng-Robinson -----------------------------------------------------------------------------

// The saturated liquid and vapour of pure component i at P [Pa] in the
// textbook Peng-Robinson cubic: T_sat by bisection on ln(phi_L / phi_V)
// between bounds that enclose it.
struct TextbookSaturation {
  double T;
  Saturated liquid;
  Saturated vapour;
};

TextbookSaturation textbookSaturation(int i, double P, double low, double high) {
  textbook::CubicMixture m(textbook::Cubic::pengRobinson(), {textbook::speciesOf(i)});
  const std::vector<double> x{1.0};
  const auto lnPhiDifference = [&](double T) {
    m.setState(T, P);
    return m.lnPhi(x.data(), textbook::Root::liquid)[0] -
           m.lnPhi(x.data(), textbook::Root::vapour)[0];
  };
  double a = low;
  double b = high;
  // Below T_sat the liquid's fugacity is the lower one.
  EXPECT_TRUE(lnPhiDifference(a) < 0.0 && lnPhiDifference(b) > 0.0)
      << "no saturation temperature in the bounds";
  for (int k = 0; k < 200 && b - a > 1e-13 * b; ++k) {
    const double mid = 0.5 * (a + b);
    (lnPhiDifference(mid) < 0.0 ? a : b) = mid;
  }
  const double T = 0.5 * (a + b);
  m.setState(T, P);
  const auto phase = [&](textbook::Root root) {
    double Z = 0.0;
    m.lnPhi(x.data(), root, &Z);
    return Saturated{m.idealEnthalpy(x) + m.residualEnthalpy(x, Z),
                     m.idealEntropy(x) + m.residualEntropy(x, Z)};
  };
  return {T, phase(textbook::Root::liquid), phase(textbook::Root::vapour)};
}

// clang-format off
const PureCase pengRobinsonCases[] = {
    {.name = "CO2 20 bar, b 0",           .component = co2,     .P = 2e6, .low = 230.0, .high = 270.0, .vapour = 0.0},
    {.name = "CO2 20 bar, b 0.001",       .component = co2,     .P = 2e6, .low = 230.0, .high = 270.0, .vapour = 0.001},
    {.name = "CO2 20 bar, b 0.3",         .component = co2,     .P = 2e6, .low = 230.0, .high = 270.0, .vapour = 0.3},
    {.name = "CO2 20 bar, b 0.999",       .component = co2,     .P = 2e6, .low = 230.0, .high = 270.0, .vapour = 0.999},
    {.name = "CO2 20 bar, b 1",           .component = co2,     .P = 2e6, .low = 230.0, .high = 270.0, .vapour = 1.0},
    {.name = "CO2 20 bar, sub-cooled",    .component = co2,     .P = 2e6, .low = 230.0, .high = 270.0, .vapour = -0.01},
    {.name = "CO2 20 bar, superheated",   .component = co2,     .P = 2e6, .low = 230.0, .high = 270.0, .vapour = 1.01},
    {.name = "CH4 20 bar, b 0.5",         .component = methane, .P = 2e6, .low = 160.0, .high = 170.0, .vapour = 0.5},
};
// clang-format on

TEST_F(StreamTwoTest, PengRobinsonPureComponentSetPointFlashesEndAtItsSaturationTemperature) {
  for (const char* mode : {"PH", "PS"}) {
    for (const PureCase& c : pengRobinsonCases) {
      SCOPED_TRACE(std::string(mode) + " " + c.name);
      const std::vector<double> z = pure(c.component);
      const TextbookSaturation sat = textbookSaturation(c.component, c.P, c.low, c.high);
      const bool enthalpy = std::string(mode) == "PH";
      const double hL = enthalpy ? sat.liquid.H : sat.liquid.S;
      const double hV = enthalpy ? sat.vapour.H : sat.vapour.S;
      const double setPoint = (1.0 - c.vapour) * hL + c.vapour * hV;

      const auto stream = makeStreamTwo<FlashVlTx>(pengRobinson);
      expectSaturatedAnswer(*stream, mode, c.P, z, setPoint, sat.T, c.vapour);
    }
  }
}

} // namespace pureflash
} // namespace flashtest
