// The rating base and the shell side on given numbers: the shell-and-tube
// geometry, wall and overall coefficient, rate and calculate; the Dukler
// reading; the zone method of the shell-side pressure drop in its two
// variants; the sensible shell side's constants and correction factors.

#include "HeatTransferTestSupport.h"

#include "vurex/units/DiagramReadings.h"
#include "vurex/units/ShellZoneMethod.h"

#include <gmock/gmock.h>

#include <cmath>

namespace {

using namespace unittest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Vurex::Units::ShellFluid;
using Vurex::Units::ShellGeometry;
using Vurex::Units::ShellZoneClips;
using Vurex::Units::shellZonePressureDrop;
using Vurex::Units::ShellZoneResult;

// Checks calculated results against fixed numbers, mostly through tables whose rows run in a loop
// and name themselves in a failure. The geometry and area checks use a rating without a unit,
// while the wall check takes its rating from a unit whose temperatures it sets. The zone method
// and the sensible shell side share one set of given numbers, and the zone result is handed on to
// the correction factors. To reach a limit in Reynolds number, the tests scale the volume flow
// instead of setting the number itself.
constexpr double pi = 3.141592653589793;

class ShellSideTest : public UnitTest {};

// The three null pointers leave the rating without a unit, so it suits only calculations that work
// from the rating's own values. Derived sizes such as the area are there to read after
// calculateGeometry.
std::unique_ptr<ShellAndTube> bareRating() {
  return std::make_unique<ShellAndTube>(Defaults("R", "bare rating"), 0, nullptr, nullptr, nullptr);
}

TEST_F(ShellSideTest, GeometryFromTheInputs) {
  struct Row {
    const char* name;
    double m;
    double h;
    double At;
    double A;
    double theta;
  };
  // clang-format off
  const Row rows[] = {
      {.name = "defaults", .m = 1.0, .h = 0.0, .At = 3.46361e-4, .A = 0.0722566, .theta = 0.0},
      {.name = "two passes", .m = 2.0, .h = 0.0, .At = 1.73180e-4, .A = 0.0722566, .theta = 0.0},
      {.name = "h = L", .m = 1.0, .h = 1.0, .At = 3.46361e-4, .A = 0.0722566, .theta = pi / 4.0},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new rating for each row keeps one row's inputs from reaching the next.
    const auto r = bareRating();
    EXPECT_EQ(r->type(), "ShellAndTube");
    r->m = Value(row.m);
    r->h = Value(row.h, "m");
    r->calculateGeometry();
    EXPECT_NEAR(r->di.value(), 0.021, 1e-15);
    EXPECT_NEAR(r->At.value(), row.At, 1e-9);
    // The flow area is divided by m: pi * 0.021^2 / 4 = 3.46361e-4 m2 for m = 1 and half of that
    // for m = 2, while A stays the same.
    EXPECT_NEAR(r->At.value(), pi * 0.021 * 0.021 / 4.0 / row.m, 1e-15);
    EXPECT_NEAR(r->A.value(), row.A, 1e-7);
    // With h = L the angle is pi/4, which fits the arctangent of h/L; an arcsine would give pi/2.
    EXPECT_NEAR(r->theta.value(), row.theta, 1e-15);
    EXPECT_NEAR(r->ed.value(), 0.00217619, 1e-8);
  }
}

TEST_F(ShellSideTest, WallAndOverallCoefficientFromTheUnitTemperatures) {
  struct Row {
    const char* name;
    double T1, T2, deltaT1, deltaT2;
    double Tm;
  };
  // clang-format off
  const Row rows[] = {
      {.name = "equal temperatures", .T1 = 300.0, .T2 = 300.0, .deltaT1 = 0.0, .deltaT2 = 0.0, .Tm = 300.0},
      {.name = "the go example", .T1 = 370.0, .T2 = 410.0, .deltaT1 = -20.0, .deltaT2 = 10.0, .Tm = 392.5},
  };
  // clang-format on
  registerHeatTransferTypes();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto unit =
        rootUnit<HeatTransfer>("U", heatTransferSettings({"RatingHeatShellAndTubeHeater"}));
    unit->T1 = kelvin(row.T1);
    unit->T2 = kelvin(row.T2);
    unit->deltaT1 = kelvin(row.deltaT1);
    unit->deltaT2 = kelvin(row.deltaT2);
    auto& r = dynamic_cast<ShellAndTube&>(*unit->ratings[0]);
    r.calculateGeometry();
    // The qualified call runs the base version alone, not the override of the heater type, so the
    // film coefficients keep the 300 and 1000 used below.
    r.ShellAndTube::preCalculate();
    // Tm is the mean of T1 - deltaT1/2 and T2 - deltaT2/2. In the second row these are 380 and
    // 405, which gives 392.5 K and km = 7.85 + 7.54 = 15.39.
    const double km = row.Tm / 50.0 + 7.54;
    EXPECT_NEAR(r.km.value(), km, 1e-12);
    // The factor 0.046 is the sum of the outer and inner diameters, 0.025 + 0.021 m. Divided by 4
    // it is half the mean diameter, so the resistance refers to the area at the mean diameter.
    const double Rm = 0.046 * std::log(25.0 / 21.0) / (4.0 * km);
    EXPECT_NEAR(r.Rm.value(), Rm, 1e-15);
    EXPECT_NEAR(r.U.value(), 1.0 / (Rm + 1.0 / 300.0 + 1.0 / 1000.0), 1e-9);
    // Resistances in series add up, so the overall coefficient must stay below the smaller film
    // coefficient, whatever the wall temperature.
    EXPECT_LT(r.U.value(), 300.0);
    if (row.Tm == 300.0) {
      EXPECT_NEAR(r.km.value(), 13.54, 1e-12);
      EXPECT_NEAR(r.Rm.value(), 1.48084e-4, 1e-9);
      EXPECT_NEAR(r.U.value(), 223.144, 1e-3);
    } else {
      EXPECT_NEAR(r.km.value(), 15.39, 1e-12);
    }
  }
}

TEST_F(ShellSideTest, RateAndCalculate) {
  const auto r = bareRating();
  r->calculateGeometry();
  r->calculate(0);
  // Before any call of rate, the required area still has its initial 10 m2, so calculate already
  // has a divisor.
  EXPECT_NEAR(r->excessArea.value(), r->A.value() / 10.0, 1e-15) << "unrated: Areq 10 m2";
  EXPECT_EQ(r->calculations(), 1);
  r->U = Value(250.0, "W/(m2*K)");
  r->Ft = Value(0.9);
  // The duty is negative here, yet the required area must come out positive: 5e4 / (250 * 0.9 *
  // 20) = 11.11 m2.
  r->rate(Value(-5e4, "W"), kelvin(20.0));
  EXPECT_NEAR(r->Areq.value(), 5e4 / (250.0 * 0.9 * 20.0), 1e-12);
  r->calculate(0);
  EXPECT_NEAR(r->excessArea.value(), r->A.value() / r->Areq.value(), 1e-15);
}

// The limits Pr 0.5 and 10 still belong to the diagram. Just outside them the reading is 0, which
// callers have to take as no reading and not as a coefficient.
TEST_F(ShellSideTest, DuklerReading) {
  struct Row {
    double Pr, Re, reading;
  };
  // clang-format off
  const Row rows[] = {
      {.Pr = 1.0, .Re = 1000.0, .reading = 0.184305},
      {.Pr = 0.5, .Re = 1000.0, .reading = 0.152855},
      {.Pr = 10.0, .Re = 1000.0, .reading = 0.342284},
      {.Pr = 2.0, .Re = 100.0, .reading = 0.330349},
      {.Pr = 0.49999, .Re = 1000.0, .reading = 0.0},
      {.Pr = 10.0001, .Re = 1000.0, .reading = 0.0},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE("Pr " + std::to_string(row.Pr) + " Re " + std::to_string(row.Re));
    EXPECT_NEAR(Vurex::Units::duklerReading(row.Pr, row.Re), row.reading, 5e-7);
  }
}

// The given numbers of the zone method.
ShellGeometry givenGeometry(double N, double b = 5.0, double c = 0.25, double ns = 0.0) {
  return {.N = Value(N),
          .L = Value(4.0, "m"),
          .de = Value(0.025, "m"),
          .eps = Value(0.0457e-3, "m"),
          .D = Value(0.6, "m"),
          .b = Value(b),
          .c = Value(c),
          .ns = Value(ns),
          .d1 = Value(0.15, "m")};
}

ShellFluid givenFluid(double V = 0.3) {
  return {.V = Value(V, "m3/s"), .rho = Value(2.0, "kg/m3"), .mu = Value(1.5e-5, "Pa*s")};
}

// The errors sit in a container of which only the first errorCount entries count, so the copy
// stops there. The cast gives the iterator a signed offset.
std::vector<std::string> errorsOf(const ShellZoneResult& r) {
  return {r.errors.begin(), r.errors.begin() + static_cast<long>(r.errorCount)};
}

// At N = 400 both variants must agree to the last given digit. They part only in the dense bundle,
// where the condensing variant also reports the window area and arrives at a lower pressure drop.
TEST_F(ShellSideTest, ZoneMethodOnGivenNumbers) {
  struct Row {
    const char* name;
    ShellZoneClips clips;
    double N, b, c;
    double deltaP;
    std::vector<std::string> errors;
    const char* trace; // a level-5 line, or null
  };
  const std::string freeLength = "Free length available for cross-flow is too low";
  const std::string window = "Flow area for a window secton is too low";
  const auto condensing = ShellZoneClips::condensing;
  const auto sensible = ShellZoneClips::sensible;
  // Without baffles the window flow is in the transition (Re 3768), where the
  // friction factor blends the laminar and the turbulent values: 391.560 Pa
  // from a re-derivation of the zone method in Python (399.291 Pa with the
  // turbulent factor alone).
  // clang-format off
  const Row rows[] = {
      {.name = "condensing", .clips = condensing, .N = 400, .b = 5, .c = 0.25, .deltaP = 1293.92, .errors = {}, .trace = "b > 0"},
      {.name = "sensible", .clips = sensible, .N = 400, .b = 5, .c = 0.25, .deltaP = 1293.92, .errors = {}, .trace = "Asmu = "},
      {.name = "no baffles", .clips = condensing, .N = 400, .b = 0, .c = 0.25, .deltaP = 391.560, .errors = {}, .trace = "b <= 0"},
      {.name = "dense, condensing", .clips = condensing, .N = 481, .b = 5, .c = 0.1, .deltaP = 33157.1,
       .errors = {freeLength, window}, .trace = nullptr},
      {.name = "dense, sensible", .clips = sensible, .N = 481, .b = 5, .c = 0.1, .deltaP = 47149.2,
       .errors = {freeLength}, .trace = nullptr},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The trace lines are printed only at a raised verbosity. The level goes back to 2 right after
    // the call, so that later tests stay quiet, and the capture must be collected before the next
    // row starts another.
    globalVerbosity = 5;
    ::testing::internal::CaptureStdout();
    const ShellZoneResult r = shellZonePressureDrop(givenGeometry(row.N, row.b, row.c),
                                                    givenFluid(), row.clips, 0, "zones");
    const std::string trace = ::testing::internal::GetCapturedStdout();
    globalVerbosity = 2;
    EXPECT_NEAR(r.deltaP.value(), row.deltaP, 5e-6 * row.deltaP); // six digits given
    // The comparison covers the order too: the free length is reported before the window area.
    EXPECT_EQ(errorsOf(r), row.errors);
    if (row.trace != nullptr) {
      EXPECT_THAT(trace, HasSubstr(row.trace));
    }
    EXPECT_THAT(trace, HasSubstr("deltaP_2 = "));
    if (row.N == 400 && row.b == 5) {
      EXPECT_NEAR(r.fB.value(), 0.378103, 1e-6);
      EXPECT_NEAR(r.fL.value(), 0.423436, 1e-6);
    }
  }
}

TEST_F(ShellSideTest, BypassFactor) {
  const ShellZoneResult base =
      shellZonePressureDrop(givenGeometry(400), givenFluid(), ShellZoneClips::sensible, 0, "z");
  // The Reynolds number is proportional to the volume flow.
  const double toHundred = 0.3 * 100.0 / base.Re.value();
  struct Row {
    const char* name;
    double V;
    double ns;
    double beta;
  };
  // clang-format off
  const Row rows[] = {
      {.name = "just below Re 100", .V = toHundred * (1.0 - 1e-9), .ns = 0.0, .beta = 4.5},
      {.name = "at Re 100", .V = toHundred * (1.0 + 1e-14), .ns = 0.0, .beta = 3.7},
      {.name = "sealing strips of half the rows", .V = 0.3, .ns = base.nr.value() / 2.0, .beta = 0.0},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ShellZoneResult r = shellZonePressureDrop(
        givenGeometry(400, 5.0, 0.25, row.ns), givenFluid(row.V), ShellZoneClips::sensible, 0, "z");
    // The factor is picked from constants, so it is compared exactly. The limit Re 100 belongs to
    // the upper range with 3.7; the tiny excess of 1e-14 in that row keeps rounding from dropping
    // it below. Sealing strips of half the rows give 0, and the bypass factor is then exactly 1.
    EXPECT_EQ(r.beta, row.beta);
    if (row.beta == 0.0) {
      EXPECT_EQ(r.fB.value(), 1.0);
    }
  }
}

// The constants change at Re 500, 1000 and 200000, and each limit already takes the constants of
// the range above it. At Re 500 and Pr 3, for example, Nu = 0.71 * 500^0.5 * 3^0.36, about 23.6.
TEST_F(ShellSideTest, SensibleNusseltConstants) {
  struct Row {
    double Re, C, m;
  };
  // clang-format off
  const Row rows[] = {
      {.Re = 499.99, .C = 1.04, .m = 0.4},   {.Re = 500.0, .C = 0.71, .m = 0.5},
      {.Re = 999.99, .C = 0.71, .m = 0.5},   {.Re = 1000.0, .C = 0.35, .m = 0.63},
      {.Re = 199999.0, .C = 0.35, .m = 0.63}, {.Re = 200000.0, .C = 0.031, .m = 0.8},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Re);
    const auto [C, m] = ShellSensible::nusseltConstants(row.Re);
    EXPECT_EQ(C, row.C);
    EXPECT_EQ(m, row.m);
    // Equal bulk and wall Prandtl numbers: no wall correction.
    const Value Nu = ShellSensible::nusselt(Value(row.Re), Value(3.0), Value(3.0));
    EXPECT_NEAR(Nu.value(), C * std::pow(row.Re, m) * std::pow(3.0, 0.36), 1e-12 * Nu.value());
  }
}

TEST_F(ShellSideTest, SensibleCorrectionFactors) {
  const ShellGeometry geometry = givenGeometry(400);
  const ShellZoneResult zones =
      shellZonePressureDrop(geometry, givenFluid(), ShellZoneClips::sensible, 0, "z");
  const ShellSensible::Corrections f = ShellSensible::corrections(geometry, zones, givenFluid());
  EXPECT_NEAR(f.Re.value(), 44894.6, 0.1);
  EXPECT_NEAR(f.Jc.value(), 0.895413, 1e-6);
  EXPECT_NEAR(f.Jl.value(), 0.621343, 1e-6);
  EXPECT_NEAR(f.ReD.value(), 64307.8, 0.1);
  EXPECT_EQ(f.Jr.value(), 1.0);
  // Re 44894.6 lies between 1000 and 200000, hence the constant 0.35.
  EXPECT_EQ(ShellSensible::nusseltConstants(f.Re.value()).first, 0.35);

  // The row factor: ReD is proportional to the volume flow.
  const double JrL = std::pow(10.0 / zones.nr.value(), 0.18);
  // The zone result stays that of the base run and only the fluid changes, so the row count behind
  // JrL is the same in all three cases.
  for (const auto& [ReD, Jr] :
       {std::pair{20.0, JrL}, std::pair{100.0, 1.0}, std::pair{60.0, 0.0}}) {
    SCOPED_TRACE(ReD);
    const ShellFluid fluid = givenFluid(0.3 * ReD / f.ReD.value());
    const ShellSensible::Corrections c = ShellSensible::corrections(geometry, zones, fluid);
    // Between ReD 20 and 100 the factor runs linearly from JrL to 1. At 60 the weight is (100 -
    // 60) / 80 = 0.5, so the expected value is computed here and not taken from the pair.
    const double expected = ReD == 60.0 ? 1.0 - (1.0 - JrL) * 0.5 : Jr;
    EXPECT_NEAR(c.Jr.value(), expected, 1e-12);
  }
}

} // namespace
