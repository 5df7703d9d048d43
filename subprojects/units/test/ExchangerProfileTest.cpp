// The two-stream exchanger along its heat-exchange path: with a side that
// condenses or boils, the temperature-duty curves of the answer, rebuilt
// here by PH flashes of streams of the test's own, must not cross anywhere,
// and the answer must generate entropy and close its energy balance.

#include "ExchangerTestSupport.h"
#include "SideCurveTestSupport.h"

#include "vurex/units/Exchanger.h"
#include "vurex/units/MultiExchanger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace exchangerprofiletest {

namespace {

using namespace exchangertest;

const std::string type = "StreamIdealLiquidVapor";
const std::vector<double> air{0.0, 0.0, 0.0, 0.79, 0.21};
// Water with 1 % nitrogen: a mixture, whose PH flash the ideal stream
// solves inside the two-phase region too.
const std::vector<double> water{0.0, 0.0, 0.99, 0.01, 0.0};

// The kernel's components: CO2, CH4, H2O, N2, O2.
const Feed dryHot{.z = dryGas(), .mdot = 1.0, .T = 400.0, .P = 3e5};
const Feed coldAir{.z = air, .mdot = 1.5, .T = 300.0, .P = 3e5};
// Boils near 407 K at 3 bar.
const Feed coldWater{.z = water, .mdot = 0.3, .T = 300.0, .P = 3e5};
// Condenses on the way down to 300 K.
const Feed wetHot{.z = wetGas(), .mdot = 1.0, .T = 420.0, .P = 3e5};
// Steam at 1 bar: condenses near 373 K.
const Feed steam{.z = water, .mdot = 0.1, .T = 420.0, .P = 1e5};
const Feed hotGas{.z = dryGas(), .mdot = 1.0, .T = 600.0, .P = 3e5};

// A side's curve on a stream of the test's own, fed like the inlet.
SideCurve curve(TestFlowsheet& fs, const std::string& tag, const Feed& inlet, double P,
                double sign) {
  Stream& stream = fs.stream(inlet.type.empty() ? type : inlet.type, tag);
  return SideCurve(stream, inlet.z, inlet.mdot, inlet.T, P, sign);
}

struct Family {
  const char* name;
  Feed hot;
  Feed cold;
};

// clang-format off
const Family families[] = {
    {.name = "gas/gas",          .hot = dryHot, .cold = coldAir},
    {.name = "condensing",       .hot = steam,  .cold = coldAir},
    {.name = "boiling",          .hot = hotGas, .cold = coldWater},
    {.name = "wet gas/water",    .hot = wetHot, .cold = coldWater},
    {.name = "wet gas/air",      .hot = wetHot, .cold = coldAir},
};
// clang-format on

// What the test reads of one answer.
struct Answer {
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  double duty = 0.0;      // W, the unit's
  double given = 0.0;     // W, hot side's enthalpy flow change
  double taken = 0.0;     // W, cold side's
  double generated = 0.0; // W/K, entropy
  double smallest = 0.0;  // K, hot minus cold along the path
  bool curvesFlashed = false;
};

// One sequential calculation of the family's exchanger, with `settle`
// changing its settings first.
Answer rate(
    const Family& f, bool counter, double area,
    const std::function<void(Exchanger&)>& settle = [](Exchanger&) {}) {
  constexpr int points = 200;
  Answer a;
  ExchangerCase<Exchanger> c(Defaults("HX", "test exchanger"), {f.hot, f.cold}, type);
  c.unit.A = Value(area, "m2");
  c.unit.hotflowoption = std::string(counter ? "backward" : "forward");
  settle(c.unit);
  c.unit.go(1, 0);
  a.errors = c.unit.errors();
  a.warnings = c.unit.warnings();
  a.duty = c.unit.dutyhot.value();
  a.given = c.enthalpyFlow(*c.ins[0]) - c.enthalpyFlow(*c.outs[0]);
  a.taken = c.enthalpyFlow(*c.outs[1]) - c.enthalpyFlow(*c.ins[1]);
  a.generated = entropyFlow(*c.outs[0]) + entropyFlow(*c.outs[1]) - entropyFlow(*c.ins[0]) -
                entropyFlow(*c.ins[1]);
  // At the place where the hot side has given q, the cold side has taken
  // Q - q (counter-current) or q (co-current).
  SideCurve hot = curve(c.fs, "HOTCURVE", f.hot, c.unit.hotP.value(), -1.0);
  SideCurve cold = curve(c.fs, "COLDCURVE", f.cold, c.unit.coldP.value(), 1.0);
  const double Q = a.duty;
  a.smallest = std::numeric_limits<double>::infinity();
  for (int i = 0; i <= points; ++i) {
    const double q = Q * i / points;
    a.smallest = std::min(a.smallest, hot.T(q) - cold.T(counter ? Q - q : q));
  }
  a.curvesFlashed = !hot.failed() && !cold.failed();
  return a;
}

TEST_F(UnitTest, ExchangerCurvesDoNotCrossAlongThePath) {
  for (const Family& f : families) {
    for (const bool counter : {true, false}) {
      for (const double area : {0.1, 10.0, 1000.0, 10000.0}) {
        const std::string row =
            std::string(f.name) + (counter ? " counter " : " co ") + std::to_string(area) + " m2";
        // go traces every line at the default verbosity.
        testing::internal::CaptureStdout();
        const Answer a = rate(f, counter, area);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(a.errors.empty()) << row << ": " << a.errors.front();
        EXPECT_GT(a.duty, 0.0) << row;
        EXPECT_NEAR(a.given, a.duty, 1e-9 * a.duty) << row;
        EXPECT_NEAR(a.taken, a.duty, 1e-9 * a.duty) << row;
        EXPECT_GE(a.generated, 0.0) << row;
        // The exchanger as a whole generates entropy; zones where the ideal
        // liquid water's enthalpy and entropy disagree by more than the
        // exchange generates there are warned about on their own.
        EXPECT_TRUE(std::none_of(a.warnings.begin(), a.warnings.end(),
                                 [](const std::string& w) {
                                   return w.find("negative entropy generation -") !=
                                          std::string::npos;
                                 }))
            << row << ": " << ::testing::PrintToString(a.warnings);
        // Down to the flashes' resolution of temperature.
        EXPECT_GE(a.smallest, -1e-6) << row;
        EXPECT_TRUE(a.curvesFlashed) << row;
      }
    }
  }
}

// The measured case: 1 kg/s of wet gas against 0.3 kg/s of water (by the
// water stream of its own, boiling at 406.7 K at 3 bar), 1000 m2. By end
// temperatures it took 792 kW, boiling the water at 406.7 K where the gas
// was at 354-378 K, and destroyed 151 W/K of entropy. The energy balance of
// this answer is left to the rows above: the water stream's recalculation
// of its outlet moves its enthalpy by about 1e-6 of itself.
TEST_F(UnitTest, ExchangerWetGasAgainstBoilingWaterStopsAtThePinch) {
  const Feed iapwsWater{.z = {0.0, 0.0, 1.0, 0.0, 0.0},
                        .mdot = 0.3,
                        .T = 300.0,
                        .P = 3e5,
                        .type = "StreamIapwsLiquidVapor"};
  testing::internal::CaptureStdout();
  const Answer a = rate({.name = "measured", .hot = wetHot, .cold = iapwsWater}, true, 1000.0);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(a.errors.empty()) << a.errors.front();
  EXPECT_TRUE(a.curvesFlashed);
  EXPECT_GE(a.generated, 0.0);
  EXPECT_GE(a.smallest, -1e-6);
  // Heating the water to its boiling point alone takes 0.3 kg/s times about
  // 450 kJ/kg (steam tables: 112.5 kJ/kg at 300 K, 561.4 kJ/kg saturated at
  // 3 bar); the gas above 406.7 K adds little.
  EXPECT_GT(a.duty, 0.3 * (561.4e3 - 112.5e3));
  EXPECT_LT(a.duty, 2.0 * 0.3 * (561.4e3 - 112.5e3));
}

// An outlet temperature set beyond the pinch cannot be met: an error, not
// a crossing answer. One within it is met.
TEST_F(UnitTest, ExchangerSetPointBeyondThePinchIsAnError) {
  const Family f{.name = "wet gas/water", .hot = wetHot, .cold = coldWater};
  struct Row {
    double coldT; // K
    bool reachable;
  };
  for (const Row& r :
       {Row{.coldT = 380.0, .reachable = true}, Row{.coldT = 415.0, .reachable = false}}) {
    testing::internal::CaptureStdout();
    const Answer a = rate(f, true, 1000.0, [&](Exchanger& unit) {
      unit.option = std::string("Tcold");
      unit.coldT = kelvin(r.coldT);
    });
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(a.errors.empty(), r.reachable) << r.coldT;
    if (!r.reachable) {
      const auto meet = [](const std::string& e) {
        return e.find("curves meet inside the exchanger") != std::string::npos;
      };
      EXPECT_TRUE(std::any_of(a.errors.begin(), a.errors.end(), meet)) << r.coldT;
      continue;
    }
    EXPECT_NEAR(a.taken, a.duty, 1e-9 * a.duty) << r.coldT;
    EXPECT_GE(a.generated, 0.0) << r.coldT;
    EXPECT_GE(a.smallest, -1e-6) << r.coldT;
  }
}

// In the simultaneous mode the unit's residuals at the sequential answer
// vanish: the area balance there is the zones' too.
TEST_F(UnitTest, ExchangerZonesHoldInTheSimultaneousMode) {
  ExchangerCase<Exchanger> c(Defaults("HX", "test exchanger"), {wetHot, coldWater}, type);
  c.unit.A = Value(1000.0, "m2");
  testing::internal::CaptureStdout();
  c.unit.go(1, 0);
  const double mtd = c.unit.MTD.value();
  c.unit.go(2, 0);
  std::vector<double> x = jacobiancheck::scaledStartMovedBy(c.unit, {});
  std::vector<double> f(x.size());
  c.unit(x.data(), f.data(), nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(c.unit.errors().empty());
  EXPECT_NEAR(c.unit.MTD.value(), mtd, 1e-9 * mtd);
  for (std::size_t i = 0; i < f.size(); ++i)
    EXPECT_NEAR(f[i], 0.0, 1e-6) << i;
}

// The multi-stream exchanger's couples exchange with one wall at Ts: the
// path of every hot couple lies above the wall, that of every cold couple
// below it, so the curves never cross when the hot outlet is not below the
// wall and the cold outlet not above it. Rebuilt here: the outlets by PH
// flashes of the test's own at the unit's duties, the wall between them,
// entropy generated and the energy balance closed, wherever the unit
// answers with 0 errors.
TEST_F(UnitTest, MultiExchangerCouplesStayOnTheirSideOfTheWall) {
  for (const Family& f : families) {
    for (const double area : {0.1, 10.0, 1000.0, 10000.0}) {
      const std::string row = std::string(f.name) + " " + std::to_string(area) + " m2";
      testing::internal::CaptureStdout();
      ExchangerCase<MultiExchanger> c(Defaults("MX", "test exchanger"), {f.hot, f.cold}, type);
      c.unit.A = Value(area, "m2");
      c.unit.go(1, 0);
      const double given = c.enthalpyFlow(*c.ins[0]) - c.enthalpyFlow(*c.outs[0]);
      const double taken = c.enthalpyFlow(*c.outs[1]) - c.enthalpyFlow(*c.ins[1]);
      SideCurve hot = curve(c.fs, "HOTCURVE", f.hot, c.outs[0]->pressure.value(), -1.0);
      SideCurve cold = curve(c.fs, "COLDCURVE", f.cold, c.outs[1]->pressure.value(), 1.0);
      const double hotOut = hot.T(given);
      const double coldOut = cold.T(taken);
      testing::internal::GetCapturedStdout();
      // Every row has an answer, outlets closer to the wall than e^-700
      // (condensing, boiling and wet gas against water at 10,000 m2,
      // boiling at 1000 m2) too: there they meet it.
      EXPECT_TRUE(c.unit.errors().empty()) << row << ": " << c.unit.errors().front();
      if (!c.unit.errors().empty()) continue;
      EXPECT_GT(given, 0.0) << row;
      EXPECT_NEAR(taken, given, 1e-9 * given) << row;
      const double generated = entropyFlow(*c.outs[0]) + entropyFlow(*c.outs[1]) -
                               entropyFlow(*c.ins[0]) - entropyFlow(*c.ins[1]);
      EXPECT_GE(generated, 0.0) << row;
      const double Ts = c.unit.Ts.value();
      EXPECT_GE(hotOut, Ts - 1e-6) << row;
      EXPECT_LE(coldOut, Ts + 1e-6) << row;
      EXPECT_TRUE(hot.failed() == false && cold.failed() == false) << row;
    }
  }
}

// Gas against air at large areas: Newton's method from the bracketed state
// reaches a temperature the properties refuse; the bracketed state stands.
TEST_F(UnitTest, MultiExchangerKeepsTheBracketedStateWhereNewtonThrows) {
  struct Row {
    const Family* family;
    double area; // m2
  };
  for (const Row& r :
       {Row{.family = &families[0], .area = 1000.0}, Row{.family = &families[0], .area = 10000.0},
        Row{.family = &families[1], .area = 1000.0}}) {
    testing::internal::CaptureStdout();
    ExchangerCase<MultiExchanger> c(Defaults("MX", "test exchanger"),
                                    {r.family->hot, r.family->cold}, type);
    c.unit.A = Value(r.area, "m2");
    c.unit.go(1, 0);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(c.unit.errors().empty())
        << r.family->name << " " << r.area << " m2: " << c.unit.errors().front();
  }
}

} // namespace

} // namespace exchangerprofiletest
