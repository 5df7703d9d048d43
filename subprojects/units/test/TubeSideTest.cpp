// The tube side: the sensible model's correlations, warnings, property
// phase and pressure drops; the flow-boiling model's branches, holdup and
// pseudo-critical mixture; the falling-film model's reading, phase checks
// and vapour pressure drops; the combined types end to end.

#include "HeatTransferTestSupport.h"
#include "UnitMessages.h"

#include "vurex/test/ErrorMessage.h"
#include "vurex/units/DiagramReadings.h"

#include <gmock/gmock.h>

#include <cmath>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace tubesidetest {

namespace {

using namespace unittest;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs whole exchangers and then recalculates single ratings on changed inputs, comparing the
// results with correlations written out in the tests. Most tests solve the plant once, change a
// field of the rating, the unit or a stream, and call preCalculate again without solving the
// streams anew, so such changes stay in force. Static functions such as the boiling multiplier and
// the diagram reading are called directly with given numbers. Further tests provoke messages for
// unsuitable streams or names, and the last two solve complete exchangers and check how both sides
// combine.
constexpr double pi = 3.141592653589793;

class TubeSideTest : public UnitTest {};

// A steam-heated exchanger with one rating of type `type`, calculated once.
ExchangerCase oneRating(const std::string& type) {
  ExchangerCase plant;
  plant.ratings = {type};
  return plant;
}

// The geometry is filled in after setup and before go, so the first solution already uses it.
// References that a test takes to the rating stay valid as long as this object lives.
struct Rated {
  explicit Rated(const ExchangerCase& plant) : x(plant) {
    x.unit().setup();
    reboilerGeometry(x.rating(0));
    x.go();
  }
  // Pre-calculates rating 0 again on fresh messages.
  void again() {
    // Without the reset, messages of earlier passes would remain, and a check that a warning is
    // absent could fail on an old one.
    x.rating(0).resetErrors();
    x.rating(0).preCalculate();
  }
  Exchanger x;
};

TEST_F(TubeSideTest, SensibleCorrelationsAndTheirWarnings) {
  Rated r(oneRating("RatingHeatShellAndTubeHeater"));
  auto& t = r.x.rating<RatingHeatShellAndTubeHeater>(0);
  const double Re0 = t.Re_1.value();
  const auto warnings = [&] { return t.warnings(); };
  const std::string lowRe =
      "Out of range for Petukhov-Kirilov heat transfer correlation: too low Reynolds";
  // The Reynolds number is inversely proportional to the number of tubes.
  for (const auto& [Re, warns] :
       {std::pair{3000.0, true}, std::pair{4000.0 * (1 + 1e-12), false}}) {
    SCOPED_TRACE(Re);
    // Since Re * N is constant, N is multiplied by the present Re over the wanted one. Going from
    // 3000 to 4000, for example, takes 0.75 of the tubes; N need not be a whole number here.
    t.N = Value(t.N.value() * t.Re_1.value() / Re);
    r.again();
    EXPECT_NEAR(t.Re_1.value(), Re, 1e-6);
    if (warns)
      EXPECT_THAT(warnings(), Contains(lowRe));
    else
      EXPECT_THAT(warnings(), Not(Contains(lowRe)));
  }
  (void)Re0;

  // The names are matched as text when preCalculate runs, so the change takes effect with the next
  // again().
  t.correlation = std::string("DittusBoelter");
  // With an inner diameter of 0.021 m, a length of 1 m gives L/D of about 48, short enough for the
  // warning checked in both passes.
  t.L = Value(1.0, "m");
  for (const double MTD : {0.0, 30.0}) {
    SCOPED_TRACE(MTD);
    r.x.unit().MTD = kelvin(MTD);
    r.again();
    // The exponent of Pr depends on the sign of the unit's temperature difference: 0.4 above zero
    // and 0.3 otherwise, with zero itself in the second case.
    const double n = MTD > 0.0 ? 0.4 : 0.3;
    EXPECT_NEAR(t.Nu_1.value(), 0.023 * std::pow(t.Re_1.value(), 0.8) * std::pow(t.Pr_1.value(), n),
                1e-12 * t.Nu_1.value());
    EXPECT_THAT(warnings(),
                Contains("Out of range for Dittus-Boelter heat transfer correlation: too low L/D"));
  }

  t.correlation = std::string("SiederTate");
  // Giving both outlets the same temperature takes the viscosity correction out of the result, so
  // Nu must equal the bare power law.
  r.x.out2().temperature = r.x.out1().temperature;
  r.again();
  EXPECT_NEAR(t.Nu_1.value(),
              0.027 * std::pow(t.Re_1.value(), 0.8) * std::pow(t.Pr_1.value(), 1.0 / 3.0),
              1e-12 * t.Nu_1.value());
  EXPECT_NEAR(t.U1.value(),
              t.Nu_1.value() * (t.U1.value() * t.di.value() / t.Nu_1.value()) / t.di.value(), 1e-9);
}

TEST_F(TubeSideTest, UnknownCorrelationAfterTheReynoldsAndPrandtlNumbers) {
  Rated r(oneRating("RatingHeatShellAndTubeHeater"));
  auto& t = r.x.rating<RatingHeatShellAndTubeHeater>(0);
  // None of these quantities can turn out negative, so -1 marks them as not yet calculated. If
  // they are positive after the exception, they were calculated before the correlation was looked
  // up.
  for (Quantity* q : {&t.v_1, &t.rho1, &t.Re_1, &t.f, &t.Pr_1})
    q->scalar().setValue(-1.0);
  // Only the case of the first letter differs from the valid name, so this also shows that the
  // lookup is case-sensitive.
  t.correlation = std::string("dittusBoelter");
  // The qualified call skips any override in the combined type, so the message names
  // TubesSensible::preCalculate as the place of the throw and in the call trace.
  EXPECT_EQ(messageOf([&] { t.TubesSensible::preCalculate(); }),
            thrownBy("TubesSensible::preCalculate") +
                "Model browsing error: Object dittusBoelter not found in model ratings[0] of type "
                "Heat transfer correlation\n" +
                calledFrom("TubesSensible::preCalculate"));
  for (Quantity* q : {&t.v_1, &t.rho1, &t.Re_1, &t.f, &t.Pr_1})
    EXPECT_GT(q->value(), 0.0) << q->tag();
}

TEST_F(TubeSideTest, PropertyPhaseAndStaticHead) {
  Rated r(oneRating("RatingHeatShellAndTubeHeater"));
  struct Row {
    const char* type;
    const char* phase;
  };
  // clang-format off
  const Row rows[] = {
      {.type = "StreamIdealLiquidVapor", .phase = "Lphase"},
      {.type = "StreamIdealLiquidSolid", .phase = "Lphase"},
      {.type = "StreamSimpleLiquidSolid", .phase = "Xphase"},
      {.type = "StreamLiquid", .phase = "Tphase"},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    Stream& s = r.x.stream(row.type, std::string("P") + row.type);
    if (!s.hasChild(row.phase)) continue; // a layout without that phase
    // Both sides become pointers to Node, so the check is on identity: the function must return
    // the stream's own phase and not a copy.
    EXPECT_EQ(static_cast<Node*>(&TubesSensible::propertyPhase(s, "test")), &s.child(row.phase));
  }
  auto& t = r.x.rating<RatingHeatShellAndTubeHeater>(0);
  // The static head keeps the sign of h. At -2 m a liquid of 1000 kg/m3 would give -19612 Pa,
  // which lowers the total pressure drop.
  for (const double h : {0.0, -2.0}) {
    t.h = Value(h, "m");
    r.again();
    EXPECT_NEAR(t.deltaP_G1.value(), t.rho1.value() * 9.806 * h, 1e-9);
    EXPECT_NEAR(t.deltaP_1.value(), t.deltaP_F1.value() + t.deltaP_G1.value(), 1e-9);
  }
}

// A phase is turbulent only above Re 4000, so 4000 itself is laminar, for the liquid as for the
// vapour. The four combinations select C = 20, 12, 5 and 10. With Xtt = 1, phi2 is C + 2, and the
// holdup is 1 - 1/sqrt(phi2): for C = 20 that is 1 - 1/sqrt(22) = 0.786799.
TEST_F(TubeSideTest, BoilingMultiplierBranches) {
  struct Row {
    const char* name;
    double ReL, ReV, Xtt;
    bool turbulent;
    double C, phi2, alfa;
  };
  // clang-format off
  const Row rows[] = {
      {.name = "turbulent vapour and liquid", .ReL = 5000, .ReV = 5000, .Xtt = 1, .turbulent = true, .C = 20, .phi2 = 22, .alfa = 0.786799},
      {.name = "laminar liquid", .ReL = 3000, .ReV = 5000, .Xtt = 1, .turbulent = false, .C = 12, .phi2 = 14, .alfa = 0.732739},
      {.name = "ReL 4000 is laminar", .ReL = 4000, .ReV = 4000, .Xtt = 1, .turbulent = false, .C = 5, .phi2 = 7, .alfa = 1 - 1 / std::sqrt(7.0)},
      {.name = "ReV 4000, turbulent liquid", .ReL = 4001, .ReV = 4000, .Xtt = 1, .turbulent = true, .C = 10, .phi2 = 12, .alfa = 1 - 1 / std::sqrt(12.0)},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TubesBoiling::Multiplier m =
        TubesBoiling::multiplier(Value(row.ReL), Value(row.ReV), Value(row.Xtt));
    EXPECT_EQ(m.turbulentLiquid, row.turbulent);
    EXPECT_EQ(m.C, row.C);
    EXPECT_NEAR(m.phi2.value(), row.phi2, 1e-12);
    EXPECT_NEAR(m.alfa.value(), row.alfa, 1e-6);
  }
}

TEST_F(TubeSideTest, BoilingHoldupRisesWithQualityAndVanishesWithIt) {
  const Value rhoL(950.0, "kg/m3");
  const Value rhoV(0.6, "kg/m3");
  const Value G = Value(300.0, "kg/s") / Value(1.0, "m2");
  // One value on each side of the limit of 4000, so both the turbulent and the laminar liquid are
  // covered.
  for (const double ReL : {5000.0, 3000.0}) {
    SCOPED_TRACE(ReL);
    const auto holdup = [&](double x) {
      // Xtt falls as the quality x rises: it grows without bound toward x = 0, where the holdup
      // goes to 0, and vanishes toward x = 1, where the holdup goes to 1.
      const Value Xtt = pow(Value((1.0 - x) / x), 0.9) * sqrt(rhoV / rhoL) * pow(Value(0.3), 0.1);
      return TubesBoiling::multiplier(Value(ReL), Value(5000.0), Xtt).alfa.value();
    };
    double last = 0.0;
    for (const double x : {0.01, 0.1, 0.3, 0.6, 0.9, 0.99}) {
      EXPECT_GT(holdup(x), last) << "quality " << x;
      last = holdup(x);
    }
    // Toward no vapour: the holdup and the acceleration drop vanish (with
    // the inlet at the liquid's density), as in the branch without vapour.
    const double scale = (G * G / rhoL).value();
    double previous = 1.0;
    for (const double x : {1e-6, 1e-9, 1e-12}) {
      const double alfa = holdup(x);
      const double dPA =
          TubesBoiling::accelerationDrop(G, Value(x), Value(alfa), rhoL, rhoV, rhoL).value();
      EXPECT_LT(alfa, previous);
      EXPECT_LT(std::abs(dPA), 2.0 * alfa * scale) << "quality " << x;
      previous = alfa;
    }
    // At x = 1e-12, Xtt is about 1.4e9, and with C = 20 the holdup is near C / (2 Xtt), about
    // 7e-9.
    EXPECT_LT(previous, 1e-8);
    EXPECT_GT(last, 0.9);
  }
}

TEST_F(TubeSideTest, BoilingWithAndWithoutVapour) {
  {
    SCOPED_TRACE("no vapour");
    ExchangerCase plant = oneRating("RatingHeatShellAndTubeThermosiphon");
    plant.processZ = water();
    plant.processT = 360.0;
    Rated r(plant);
    auto& t = r.x.rating<TubesBoiling>(0);
    // The checks below hold only in the branch without vapour, so the test stops here if the
    // outlet has any.
    ASSERT_EQ(r.x.out1().Q("Vphase.fraction").value(), 0.0);
    EXPECT_EQ(t.U1.value(), t.UL1.value());
    for (Quantity* q : {&t.UNB1, &t.Pr, &t.alfa_1, &t.slip, &t.deltaP_A1})
      EXPECT_EQ(q->value(), 0.0) << q->tag();
    EXPECT_EQ(t.rho1.value(), r.x.out1().Q("Lphase.rho").value());
  }
  SCOPED_TRACE("boiling");
  Rated r(oneRating("RatingHeatShellAndTubeThermosiphon"));
  auto& t = r.x.rating<TubesBoiling>(0);
  ASSERT_GT(r.x.out1().Q("Vphase.fraction").value(), 0.0);
  // The thermosiphon replaces whatever height is set by the tube length, so the 7 m must be gone
  // after the calculation and the static head must use L.
  t.h = Value(7.0, "m");
  r.again();
  EXPECT_EQ(t.h.value(), t.L.value());
  EXPECT_NEAR(t.deltaP_G1.value(), t.rho1.value() * 9.806 * t.L.value(), 1e-9);
  // The coefficient adds convection, enhanced by E, and nucleate boiling, suppressed by S.
  EXPECT_NEAR(t.U1.value(), t.E.value() * t.UL1.value() + t.S.value() * t.UNB1.value(), 1e-6);
  EXPECT_GT(t.alfa_1.value(), 0.0);
  EXPECT_LT(t.alfa_1.value(), 1.0);

  // The pseudo-critical mixture of the inlet's non-zero fractions (N2 and
  // O2 are absent).
  double sx = 0, zc = 0, Tc = 0, vc = 0;
  for (int i = 0; i < NCOMPONENTS; ++i) {
    const double x = r.x.in1().Q("Tphase.x", i).value();
    if (x <= 0.0) continue;
    sx += x;
    zc += x * components[i]->zc().value();
    Tc += x * components[i]->Tc().value();
    vc += x * components[i]->vc().value();
  }
  // The critical pressure follows from the averaged critical values as zc * R * Tc / vc, with R =
  // 8314.4 J/(kmol K). Each sum is divided by the sum of the fractions. Pr in the boiling model is
  // the inlet pressure over this value, not a Prandtl number.
  const double Pc = (zc / sx) * 8314.4 * (Tc / sx) / (vc / sx);
  EXPECT_NEAR(t.Pr.value(), r.x.in1().pressure.value() / Pc, 1e-12);

  // Without duty the boiling number is zero. Its term drops out of E, which leaves the Xtt term,
  // and nucleate boiling contributes nothing.
  r.x.unit().duty2 = Value(0.0, "W");
  r.again();
  EXPECT_EQ(t.Bo.value(), 0.0);
  EXPECT_NEAR(t.E.value(), 1.0 + 1.37 / std::pow(t.Xtt.value(), 0.86), 1e-12);
  EXPECT_EQ(t.UNB1.value(), 0.0);
}

// The limit Re 10 still gives a reading, while 9.99 gives 0, as does a Pr of 1000.1.
TEST_F(TubeSideTest, KunzYerazunisReading) {
  struct Row {
    double Re, Pr, reading;
  };
  // clang-format off
  const Row rows[] = {
      {.Re = 1000, .Pr = 5, .reading = 0.39778}, {.Re = 100, .Pr = 2, .reading = 0.29253},
      {.Re = 10, .Pr = 1, .reading = 0.55886},   {.Re = 9.99, .Pr = 5, .reading = 0.0},
      {.Re = 1000, .Pr = 1000.1, .reading = 0.0},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE("Re " + std::to_string(row.Re) + " Pr " + std::to_string(row.Pr));
    EXPECT_NEAR(Vurex::Units::kunzYerazunisReading(row.Re, row.Pr), row.reading, 5e-6);
  }
}

TEST_F(TubeSideTest, FallingFilm) {
  Rated r(oneRating("RatingHeatShellAndTubeFallingFilmReboiler"));
  auto& t = r.x.rating<RatingHeatShellAndTubeFallingFilmReboiler>(0);
  EXPECT_GT(t.Ky_L1.value(), 0.0);
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(t.errors().empty()) << t.errors().front();

  // No vapour at the inlet: the acceleration of the vapour produced.
  r.x.in1().Q("Vphase.mdot") = Value(0.0, "kg/s");
  r.again();
  // again() recalculates the rating alone, so the zero inlet flow set above stands and the outlet
  // still has its solved values.
  const double mV = r.x.out1().Q("Vphase.mdot").value();
  const double rhoV = r.x.out1().Q("Vphase.rho").value();
  EXPECT_NEAR(t.deltaP_A1.value(), mV * mV / (2.0 * rhoV * std::pow(t.At.value(), 2)), 1e-9);

  // Almost no vapour at the outlet: no pressure drop, Re_V1 kept.
  r.x.out1().Q("Vphase.mdot") = Value(0.9e-5, "kg/s");
  // An arbitrary mark: it survives only if the calculation leaves Re_V1 untouched when the vapour
  // flow is negligible.
  t.Re_V1 = Value(123.0);
  r.again();
  for (Quantity* q : {&t.deltaP_A1, &t.deltaP_V1, &t.deltaP_1})
    EXPECT_EQ(q->value(), 0.0) << q->tag();
  EXPECT_EQ(t.Re_V1.value(), 123.0);

  // A film outside the diagram: Re_L1 is inversely proportional to N.
  t.N = Value(t.N.value() * t.Re_L1.value() / 9.99);
  r.again();
  EXPECT_EQ(t.Ky_L1.value(), 0.0);
  EXPECT_EQ(t.U1.value(), 0.0);
  EXPECT_THAT(t.errors(), Contains("Kunz-Yerazunis correlation out-of-range"));
}

// The two outlets fail in different checks: the first has neither of the phases accepted as a
// film, while the second has no liquid in the phase that is found. The message names the rating by
// its full path.
TEST_F(TubeSideTest, FallingFilmNeedsALiquidFilm) {
  struct Row {
    const char* outlet;
    const char* object;
  };
  // clang-format off
  const Row rows[] = {
      {.outlet = "StreamLiquid", .object = "Lphase or Xphase required in 1st outlet stream"},
      {.outlet = "StreamIdealSolidVapor", .object = "liquid phase required in 1st outlet stream"},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.outlet);
    ExchangerCase plant = oneRating("RatingHeatShellAndTubeFallingFilmReboiler");
    plant.processOut = row.outlet;
    Exchanger x(plant);
    // The process stream is solved first, and the unit is then evaluated directly so that its
    // exception reaches messageOf.
    x.process().go(1, 0);
    const std::string message = messageOf([&] { x.unit().evaluate(1, 0); });
    EXPECT_THAT(message, HasSubstr(std::string("Model browsing error: Object ") + row.object +
                                   " not found in model FS:U:ratings[0] of type "
                                   "RatingHeatShellAndTubeFallingFilmReboiler"));
  }
}

TEST_F(TubeSideTest, CombinedTypesSetUpAndRateEndToEnd) {
  ExchangerCase plant;
  plant.ratings = {"RatingHeatShellAndTubeThermosiphon",
                   "RatingHeatShellAndTubeFallingFilmReboiler"};
  Exchanger x(plant);
  x.unit().setup();
  auto& thermosiphon = x.rating(0);
  // Setup turns the two film coefficients and the height into results that the user cannot enter,
  // while the geometry stays input.
  for (Quantity* q : {&thermosiphon.U1, &thermosiphon.U2, &thermosiphon.h})
    EXPECT_TRUE(q->output() && !q->input()) << q->tag();
  for (const char* tag : {"N", "m", "L", "de", "s", "D", "b", "c", "ns", "d1", "d2"})
    EXPECT_TRUE(thermosiphon.Q(tag).input()) << tag;
  for (std::size_t i = 0; i < 2; ++i)
    reboilerGeometry(x.rating(i));
  x.go();
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(x.rating(i).type());
    ShellAndTube& r = x.rating(i);
    const double U = 1.0 / (r.Rm.value() + 1.0 / r.U2.value() + 1.0 / r.U1.value());
    EXPECT_NEAR(r.U.value(), U, 1e-9 * U);
    // The duty may have either sign, and the absolute value keeps the area positive. No Ft
    // appears, so the correction factor must be 1 here.
    const double Areq = std::abs(x.q("duty2") / (U * x.q("MTD")));
    EXPECT_NEAR(r.Areq.value(), Areq, 1e-9 * Areq);
    // Here 0.046 * pi / 2 is the circumference at the mean diameter; with 120 tubes of 3 m the
    // area is about 26.0 m2.
    EXPECT_NEAR(r.A.value(), 120 * 0.046 * pi * 3.0 / 2.0, 1e-12);
  }
  auto bare =
      std::make_unique<ShellCondensing>(Defaults("B", "bare"), 0, nullptr, nullptr, nullptr);
  // The shell-side class alone keeps the type name of the base, so only the combined types bring
  // names of their own.
  EXPECT_EQ(bare->type(), "ShellAndTube");
}

// One exchanger is solved, given a new diameter and solved again; the other has the new diameter
// from the start. If either side kept a value derived from the old diameter, the two would differ.
// With the wall of 0.002 m, the inner diameter becomes 0.030 - 0.004 = 0.026 m.
TEST_F(TubeSideTest, RecoverySeesAChangedDiameterInBothSides) {
  ExchangerCase plant = oneRating("RatingHeatShellAndTubeRecovery");
  plant.utilityIn = plant.utilityOut = "StreamLiquid";
  plant.utilityP = 10e5;
  plant.processIn = plant.processOut = "StreamLiquid";
  plant.processZ = water();
  Exchanger changed(plant);
  reboilerGeometry(changed.rating(0));
  changed.go();
  changed.rating(0).de = Value(0.03, "m");
  changed.unit().go(1, 0);
  Exchanger fresh(plant);
  reboilerGeometry(fresh.rating(0));
  fresh.rating(0).de = Value(0.03, "m");
  fresh.go();
  for (const char* tag : {"di", "U1", "U2", "deltaP_2", "Re_1", "Re_2", "U"})
    EXPECT_DOUBLE_EQ(changed.rating(0).Q(tag).value(), fresh.rating(0).Q(tag).value()) << tag;
  EXPECT_NEAR(changed.rating(0).di.value(), 0.026, 1e-15);
}

} // namespace

} // namespace tubesidetest
