// The flash drum core and the flash drum: the pressure step, the flash
// set-points, the phase-fraction checks, the mixing of the inlets and
// the empty feed.

#include "FlashDrumTestSupport.h"
#include "UnitMessages.h"

#include "vurex/streams/FlashBase.h"
#include "vurex/test/ErrorMessage.h"
#include "vurex/units/FlashDrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using namespace unittest;

constexpr double bar = 1e5;

// The volume flow of the feed stream (its total phase).
double vdotOf(Stream& stream) {
  return stream.totalPhase()->Q("vdot").value();
}

TEST_F(UnitTest, FlashDrumDefaultFlashesAtItsOwnPressureAndTemperature) {
  DrumCase<> c({{2.0, 330.0, 10 * bar}});
  c.unit.calculate(0);
  EXPECT_TRUE(c.unit.errors().empty()) << c.unit.errors().front();
  EXPECT_NEAR(c.out.pressure.value(), 101325.0, 1e-6);
  EXPECT_NEAR(c.out.temperature.value(), 298.15, 1e-6);
  EXPECT_NEAR(c.q("deltaP"), 10 * bar - 101325.0, 1e-6);
  const double v = vdotOf(*c.ins[0]);
  EXPECT_NEAR(c.q("flowcoefficient"), (10 * bar - 101325.0) / (v * v),
              1e-6 * c.q("flowcoefficient"));
  EXPECT_NEAR(mdotOf(c.out), 2.0, 1e-9);
  EXPECT_GT(c.q("alfa"), 0.0);
  EXPECT_LT(c.q("alfa"), 1.0);
  EXPECT_GE(c.unit.NITER.value(), 0);
}

TEST_F(UnitTest, FlashDrumPressureStepByOption) {
  // One feed at Pin = 10 bar; v its volume flow.
  struct Case {
    const char* name;
    const char* option;
    double deltaP;    // given drop [Pa]; NaN keeps the default
    double kFactor;   // flowcoefficient = kFactor * Pin / v^2 when > 0
    double P;         // expected outlet pressure, in units of Pin
    double deltaPOut; // expected deltaP, in units of Pin
    bool clipped;
  };
  const double keep = std::nan("");
  // For "KT" q0 = sqrt(0.9 Pin / K) = v / 2 needs K = 3.6 Pin / v^2: the
  // clipped outlet pressure is Pin - Pin v / (v + x), x = (1/9) q0.
  // clang-format off
  const Case cases[] = {
      {.name = "PT",               .option = "PT", .deltaP = keep,        .kFactor = 0.0, .P = 101325.0 / 1e6, .deltaPOut = 1.0 - 101325.0 / 1e6, .clipped = false},
      {.name = "DH clipped",       .option = "DH", .deltaP = 0.95 * 1e6,  .kFactor = 0.0, .P = 0.1,             .deltaPOut = 0.95,                 .clipped = true},
      {.name = "DT not clipped",   .option = "DT", .deltaP = 0.5 * 1e6,   .kFactor = 0.0, .P = 0.5,             .deltaPOut = 0.5,                  .clipped = false},
      {.name = "KT clipped",       .option = "KT", .deltaP = keep,        .kFactor = 3.6, .P = 1.0 / 19.0,      .deltaPOut = 3.6,                  .clipped = true},
      {.name = "KT not clipped",   .option = "KT", .deltaP = keep,        .kFactor = 0.5, .P = 0.5,             .deltaPOut = 0.5,                  .clipped = false},
  };
  // clang-format on
  const double Pin = 10 * bar;
  for (const Case& k : cases) {
    DrumCase<> c({{2.0, 400.0, Pin}});
    const double v = vdotOf(*c.ins[0]);
    c.unit.option = std::string(k.option);
    c.unit.T = kelvin(400.0);
    if (!std::isnan(k.deltaP)) c.set("deltaP", k.deltaP, "Pa");
    if (k.kFactor > 0.0) c.set("flowcoefficient", k.kFactor * Pin / (v * v), "kg/m7");
    c.unit.calculate(0);
    EXPECT_NEAR(c.out.pressure.value() / Pin, k.P, 1e-9) << k.name;
    EXPECT_NEAR(c.q("P") / Pin, k.P, 1e-9) << k.name;
    EXPECT_NEAR(c.q("deltaP") / Pin, k.deltaPOut, 1e-9) << k.name;
    EXPECT_EQ(c.hasWarning("DeltaP clipped"), k.clipped) << k.name;
    EXPECT_EQ(c.q("deltaPMax"), Pin) << k.name;
    EXPECT_FALSE(c.hasError("Flash convergence failure in FlashDrumBase::go;")) << k.name;
  }
}

// A drop beyond the inlet pressure (a limit share beta above 1) leaves no
// state to flash, and an outlet pressure given at or below 0 is outside its
// declared range: an error naming the outlet pressure, the outlet as it was.
TEST_F(UnitTest, FlashDrumRefusesAnOutletPressureNotAboveZero) {
  struct Row {
    const char* option;
    const char* given; // "deltaP" or "P"
    double value;      // [Pa]
    std::string error;
  };
  // clang-format off
  const Row rows[] = {
      {.option = "DT", .given = "deltaP", .value = 12 * bar, .error = "P = -200000: the outlet pressure must be above 0"},
      {.option = "PT", .given = "P",      .value = 0.0,      .error = "P = 0: Pressure must be above 0"},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.option);
    DrumCase<> c({{2.0, 400.0, 10 * bar}});
    c.unit.option = std::string(row.option);
    c.unit.T = kelvin(400.0);
    c.set("beta", 1.5);
    c.set(row.given, row.value, "Pa");
    const double before = c.out.pressure.value();
    c.unit.calculate(0);
    EXPECT_EQ(c.unit.errors(), std::vector<std::string>{row.error});
    EXPECT_EQ(c.out.pressure.value(), before);
  }
}

// An unknown option letter is an error of the drum, which calculates
// nothing: no exception leaves the calculation.
TEST_F(UnitTest, FlashDrumRejectsUnknownOptionLetters) {
  struct Case {
    const char* name;
    const char* option;
    std::string error; // its beginning
  };
  const Case cases[] = {
      {.name = "flash letter",
       .option = "PX",
       .error = "Model browsing error: Unsupported option PX for String Flash configuration in "
                "model DRUM of type FlashDrum"},
      {.name = "pressure letter", .option = "XT", .error = "Model browsing error: "},
  };
  for (const Case& k : cases) {
    DrumCase<> c({{2.0, 330.0, 10 * bar}});
    c.unit.option = std::string(k.option);
    EXPECT_EQ(messageOf([&] { c.unit.calculate(0); }), "(nothing thrown)") << k.name;
    ASSERT_EQ(c.unit.errors().size(), 1U) << k.name;
    EXPECT_EQ(c.unit.errors().front().rfind(k.error, 0), 0U) << k.name << "\n"
                                                             << c.unit.errors().front();
    EXPECT_EQ(c.unit.calculations(), 0) << k.name;
  }
}

TEST_F(UnitTest, FlashDrumEnergyAndEntropySetPoints) {
  // Adiabatic and isentropic drums from 10 bar to 2 bar: the solution
  // satisfies the balance the option names; a duty (or deltas) that no
  // longer matches the outlet by more than 1000 W (W/K) is reported.
  struct Case {
    const char* name;
    const char* option;
    const char* balance; // the quantity the option fixes
    const char* units;
    const char* warning;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "PH", .option = "PH", .balance = "duty",   .units = "W",   .warning = "Dubious duty convergence"},
      {.name = "PS", .option = "PS", .balance = "deltas", .units = "W/K", .warning = "Dubious deltas convergence"},
  };
  // clang-format on
  for (const Case& k : cases) {
    DrumCase<> c({{2.0, 360.0, 10 * bar}});
    c.unit.option = std::string(k.option);
    c.set("P", 2 * bar, "Pa");
    c.unit.calculate(0);
    ASSERT_TRUE(c.unit.errors().empty()) << k.name << ": " << c.unit.errors().front();
    EXPECT_FALSE(c.hasWarning(k.warning)) << k.name;
    Stream& out = c.out;
    Stream& in = *c.ins[0];
    const auto& po = *out.totalProperties();
    const auto& pi = *in.totalProperties();
    if (std::string(k.balance) == "duty") {
      EXPECT_NEAR(po.mdot.value() * po.h.value(), pi.mdot.value() * pi.h.value(),
                  1e-6 * std::fabs(pi.mdot.value() * pi.h.value()))
          << k.name;
    } else {
      EXPECT_NEAR(po.mdot.value() * po.s.value(), pi.mdot.value() * pi.s.value(),
                  1e-6 * std::fabs(pi.mdot.value() * pi.s.value()) + 1e-6)
          << k.name;
    }
    EXPECT_LT(c.q("T"), 360.0) << k.name; // expansion cools
    // The same outlet against a changed set-point, residuals only: a trial
    // point of a simultaneous solve, judged only when its answer is checked.
    c.set(k.balance, 1001.0, k.units);
    c.unit.go(2, 0);
    EXPECT_FALSE(c.hasWarning(k.warning)) << k.name;
    c.unit.checkAnswer();
    EXPECT_TRUE(c.hasWarning(k.warning)) << k.name;
    c.set(k.balance, 999.0, k.units);
    c.unit.go(2, 0);
    c.unit.checkAnswer();
    EXPECT_FALSE(c.hasWarning(k.warning)) << k.name;
  }
}

TEST_F(UnitTest, FlashDrumVapourFractionSetPoint) {
  DrumCase<> c({{2.0, 330.0, 5 * bar}});
  c.unit.option = std::string("PA");
  c.set("alfa", 0.3);
  c.set("P", 2 * bar, "Pa");
  c.unit.calculate(0);
  ASSERT_TRUE(c.unit.errors().empty()) << c.unit.errors().front();
  EXPECT_NEAR(c.out.findPhase(PhaseIndex::vapor)->fraction.value(), 0.3, 1e-9);
  EXPECT_NEAR(c.q("alfa"), 0.3, 0.0);
  // A PT drum at the temperature found gives the same vapour fraction back.
  DrumCase<> d({{2.0, 330.0, 5 * bar}});
  d.set("P", 2 * bar, "Pa");
  d.set("T", c.q("T"), "K");
  d.unit.calculate(0);
  EXPECT_NEAR(d.q("alfa"), 0.3, 1e-7);
  EXPECT_NEAR(d.q("duty"), c.q("duty"), 1e-6 * std::fabs(c.q("duty")));
}

// A phase fraction beyond 0 or 1 by more than the tolerance is an error;
// the fraction itself is a detail of the calculation, traced at level 4 and
// never at the default verbosity (2).
TEST_F(UnitTest, FlashDrumChecksThePhaseFractionOfTheResidualPass) {
  struct Case {
    const char* name;
    double alfa;
    const char* error; // "" none
    const char* trace; // "" none; at the detail level
  };
  // clang-format off
  const Case cases[] = {
      {.name = "below zero",         .alfa = -3e-8,    .error = "negative phase fraction in FlashDrumBase::go",      .trace = "FlashDrumBase::go **** phase fraction = "},
      {.name = "within below zero",  .alfa = -2e-8,    .error = "",                                                 .trace = ""},
      {.name = "above one",          .alfa = 1 + 3e-8, .error = "phase fraction larger than one in FlashDrumBase::go", .trace = "FlashDrumBase::go **** phase fraction - 1 = "},
      {.name = "within above one",   .alfa = 1 + 2e-8, .error = "",                                                 .trace = ""},
  };
  // clang-format on
  const int defaultVerbosity = globalVerbosity;
  for (const Case& k : cases) {
    for (const int verbosity : {defaultVerbosity, 3, 4}) {
      SCOPED_TRACE(std::string(k.name) + " at verbosity " + std::to_string(verbosity));
      DrumCase<> c({{2.0, 330.0, 5 * bar}});
      c.unit.option = std::string("PA");
      c.unit.calculate(0);
      const int niter = c.unit.NITER.value();
      c.set("alfa", k.alfa);
      globalVerbosity = verbosity;
      testing::internal::CaptureStdout();
      c.unit.evaluate(2, 0);
      const std::string output = testing::internal::GetCapturedStdout();
      globalVerbosity = defaultVerbosity;
      const std::vector<std::string> errors = c.unit.errors();
      if (*k.error == '\0') {
        EXPECT_TRUE(errors.empty()) << errors.front();
      } else {
        EXPECT_EQ(errors, std::vector<std::string>{k.error});
      }
      if (*k.trace == '\0' || verbosity < 4) {
        // The error's own logging line names it; the fraction is not traced.
        for (const char* traced : {"phase fraction = ", "phase fraction - 1 = "})
          EXPECT_EQ(output.find(traced), std::string::npos) << output;
      } else {
        EXPECT_NE(output.find(k.trace), std::string::npos) << output;
      }
      EXPECT_TRUE(c.unit.warnings().empty());
      EXPECT_EQ(c.unit.NITER.value(), niter);
    }
  }
}

TEST_F(UnitTest, FlashDrumMixesItsInlets) {
  // Three inlets at 5, 3 and 4 bar: the lowest is the feed pressure.
  DrumCase<> c({{1.0, 300.0, 5 * bar}, {3.0, 400.0, 3 * bar}, {1.0, 350.0, 4 * bar}});
  c.unit.calculate(0);
  EXPECT_NEAR(c.q("deltaPMax"), 3 * bar, 1e-9);
  EXPECT_NEAR(c.q("deltaP"), 3 * bar - 101325.0, 1e-6);
  EXPECT_NEAR(mdotOf(c.out), 5.0, 1e-9);
  EXPECT_NEAR(c.unit.energyBalance().value(), c.q("duty"), 0.0);
}

// A drum starts its flash from its last answer. Here that answer is a dry
// vapour and the new feed a water-rich mixture at 20 kPa in equilibrium at
// 281 K: the adiabatic drum at the feed's pressure must give back the feed's
// temperature and its liquid.
TEST_F(UnitTest, FlashDrumFarFromItsLastAnswerStillFindsTheEquilibrium) {
  const auto fractions = [](double co2, double n2, double water) {
    std::vector<double> z(static_cast<std::size_t>(NCOMPONENTS), 0.0);
    z[static_cast<std::size_t>(components.lookup("CO2"))] = co2;
    z[static_cast<std::size_t>(components.lookup("N2"))] = n2;
    z[static_cast<std::size_t>(components.lookup("H2O"))] = water;
    return z;
  };
  const double P = 2e4;
  DrumCase<> c({{0.05, 300.0, P}}, fractions(0.5, 0.45, 0.05));
  c.unit.option = std::string("DH");
  c.set("deltaP", 0.0, "Pa");
  c.set("duty", 0.0, "W");
  c.unit.calculate(0);
  ASSERT_TRUE(c.unit.errors().empty()) << c.unit.errors().front();
  EXPECT_NEAR(c.q("alfa"), 1.0, 1e-12);

  const double T = 281.0;
  feed(*c.ins[0], fractions(0.18, 0.16, 0.66), 0.1, T, P);
  c.unit.calculate(0);
  EXPECT_TRUE(c.unit.errors().empty()) << ::testing::PrintToString(c.unit.errors());
  EXPECT_TRUE(c.unit.warnings().empty()) << ::testing::PrintToString(c.unit.warnings());
  EXPECT_NEAR(c.q("T"), T, 1e-6);
  const double alfa =
      dynamic_cast<FlashBase&>(*c.ins[0]).Fraction(Vurex::Utility::PhaseIndex::vapor, true).value();
  EXPECT_GT(alfa, 0.0);
  EXPECT_LT(alfa, 0.5);
  EXPECT_NEAR(c.q("alfa"), alfa, 1e-9);
}

TEST_F(UnitTest, FlashDrumStartsItsOutletAtTheMeanInletTemperature) {
  struct Case {
    const char* name;
    double T;     // the drum's T [K]
    double start; // the outlet's first temperature [K]
  };
  const Case cases[] = {
      {.name = "default T", .T = 298.15, .start = 375.0},
      {.name = "T set", .T = 350.0, .start = 350.0},
  };
  for (const Case& k : cases) {
    DrumCase<> c({{1.0, 300.0, 5 * bar}, {3.0, 400.0, 5 * bar}}, dryGas());
    c.set("T", k.T, "K");
    // Stop right after the start: a failing pressure letter (go itself, as
    // a simultaneous solve calls it, lets the error pass).
    c.unit.option = std::string("XT");
    EXPECT_NE(messageOf([&] { c.unit.evaluate(1, 0); }), "(nothing thrown)");
    EXPECT_NEAR(c.q("Tavg"), 375.0, 1e-9) << k.name;
    EXPECT_NEAR(c.out.temperature.value(), k.start, 1e-9) << k.name;
  }
}

TEST_F(UnitTest, FlashDrumEmptyFeedAndMissingInlet) {
  DrumCase<> c({{0.0, 330.0, 5 * bar}});
  c.ins[0]->totalPhase()->totalFlow().clear();
  c.ins[0]->calculateXnoFlash(Vurex::Utility::MassBalanceMode::Nx);
  c.unit.calculate(0);
  EXPECT_EQ(c.unit.warnings(), std::vector<std::string>{"Empty inlet stream"});
  EXPECT_NEAR(c.q("Tavg"), 298.15, 0.0);
  EXPECT_NEAR(c.q("deltaPMax"), 101325.0, 0.0);
  EXPECT_EQ(c.unit.NITER.value(), -1);
  EXPECT_EQ(c.unit.I("nCalculations"), 1);
  // Simultaneous mode: the outlet's flash residuals stand for the drum's.
  c.unit.go(2, 0);
  EXPECT_EQ(c.unit.emptyResidualCount(), c.out.objective()->size());
  EXPECT_EQ(c.unit.emptyResidualCount(), c.unit.size());

  TestFlowsheet fs;
  FlashDrum& lonely = fs.unit<FlashDrum>(drumSettings());
  TestFlowsheet::attach(lonely, fs.stream("StreamIdealLiquidVapor", "OUT"), "out");
  lonely.calculate(0);
  EXPECT_EQ(lonely.errors(), std::vector<std::string>{"no inlet connected, nothing to do"});
  EXPECT_TRUE(lonely.warnings().empty());
  EXPECT_EQ(lonely.I("nCalculations"), 0);
}

TEST_F(UnitTest, FlashDrumCountsTwoCalculationsWithFlow) {
  DrumCase<> c({{2.0, 330.0, 5 * bar}});
  c.unit.calculate(0);
  EXPECT_EQ(c.unit.I("nCalculations"), 2);
  c.unit.calculate(0);
  EXPECT_EQ(c.unit.I("nCalculations"), 4);
}

} // namespace
