// The pipe: geometry, single-phase and two-phase friction and holdup, the
// pressure drops handed to the flash drum, its messages and its trace.

#include "FlashDrumTestSupport.h"
#include "UnitMessages.h"

#include "vurex/core/Engineering.h"
#include "vurex/test/ErrorMessage.h"
#include "vurex/units/Pipe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

namespace {

using namespace unittest;

// Pressures are handed over in Pa, so 5 * bar is 5e5 Pa.
constexpr double bar = 1e5;
// One entry per component; the third is water, here the only one present.
const std::vector<double> water{0.0, 0.0, 1.0, 0.0, 0.0};
// Water with a few per cent of gas: vapour and liquid at 3 bar and 360 K,
// with a no-slip liquid holdup of a few per cent.
const std::vector<double> wetWater{0.005, 0.02, 0.97, 0.004, 0.001};

using PipeCase = DrumCase<Pipe>;

// The case is returned as a temporary and therefore built directly in the caller's variable,
// without a copy or move of the unit and its streams.
PipeCase pipeCase(const std::vector<double>& z, const std::string& type, double mdot, double T,
                  double P) {
  return PipeCase({{mdot, T, P}}, z, type, Defaults("PIPE", "test pipe"));
}

const Phase::MassMolarProperties& totalOf(const Stream& stream) {
  return *stream.totalProperties();
}

// Stops at the first quantity that is NaN or infinite. It guards the calculations in which a
// division by zero or a failed model could leave such a value behind.
bool allFinite(Object& object) {
  for (const auto& [tag, q] : object.quantities())
    if (!std::isfinite(q->value())) return false;
  return true;
}

TEST_F(UnitTest, PipeGeometry) {
  PipeCase c = pipeCase(water, "StreamLiquid", 1.0, 300.0, 2 * bar);
  c.unit.calculateGeometry();
  // The expected values belong to the default pipe, di = 0.04 m and L = 10 m: At = pi 0.04^2 / 4 =
  // 1.2566e-3 m2 and V = At times 10 m = 1.2566e-2 m3. The tolerance is relative, so theta has to
  // be exactly 0.
  struct Case {
    const char* tag;
    double value;
  };
  // clang-format off
  const Case cases[] = {
      {.tag = "di",    .value = 0.04},
      {.tag = "At",    .value = 1.2566370614359172e-3},
      {.tag = "theta", .value = 0.0},
      {.tag = "ed",    .value = 1.1425e-3},
      {.tag = "V",     .value = 1.2566370614359172e-2},
  };
  // clang-format on
  for (const Case& k : cases)
    EXPECT_NEAR(c.q(k.tag), k.value, 1e-15 * k.value) << k.tag;
  // With h equal to the length of 10 m the angle is pi / 4, so theta is the arctangent of h / L: L
  // is the horizontal run and not the length along the slope.
  c.set("h", 10.0, "m");
  c.unit.calculateGeometry();
  EXPECT_NEAR(c.q("theta"), std::numbers::pi / 4.0, 1e-15);
  c.unit.setup();
  // vhConcentrated stands in this list and in the next one, so a quantity can be input and output
  // at the same time.
  for (const char* tag : {"de", "s", "L", "h", "vhConcentrated"})
    EXPECT_TRUE(c.unit.Q(tag).input()) << tag;
  for (const char* tag :
       {"di", "At", "theta", "ed", "V", "v", "Re", "vhConcentrated", "vhDistributed", "E", "f",
        "rho", "deltaPfrictional", "deltaPgravitational", "tau", "hL"})
    EXPECT_TRUE(c.unit.Q(tag).output()) << tag;
}

TEST_F(UnitTest, PipeSinglePhaseFlow) {
  struct Case {
    const char* name;
    const char* type;
    const std::vector<double>* z;
    double mdot, T, P;
    double h;  // elevation [m]
    double hL; // expected holdup
    // The expected warning: the ideal liquid's enthalpy and entropy depend on
    // T alone, so rising 2 m at 2 kg/s leaves it 2 (9.806 m/s2) (2 m) / 300 K
    // = 0.1307 W/K less entropy than its isenthalpic outlet, which no
    // pressure term offsets; "" for none.
    const char* warning;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "vapour level",       .type = "StreamVapor",  .z = &dryGas(), .mdot = 0.05, .T = 300.0, .P = 5 * bar, .h = 0.0,  .hL = 0.0, .warning = ""},
      {.name = "liquid level",       .type = "StreamLiquid", .z = &water,    .mdot = 2.0,  .T = 300.0, .P = 5 * bar, .h = 0.0,  .hL = 1.0, .warning = ""},
      {.name = "liquid ascending",   .type = "StreamLiquid", .z = &water,    .mdot = 2.0,  .T = 300.0, .P = 5 * bar, .h = 2.0,  .hL = 1.0,
       .warning = "negative entropy generation -0.1307 W/K (the fluid model's entropy does not change with pressure"},
      {.name = "liquid descending",  .type = "StreamLiquid", .z = &water,    .mdot = 2.0,  .T = 300.0, .P = 5 * bar, .h = -2.0, .hL = 1.0, .warning = ""},
  };
  // clang-format on
  for (const Case& k : cases) {
    PipeCase c = pipeCase(*k.z, k.type, k.mdot, k.T, k.P);
    c.set("h", k.h, "m");
    // The cast is needed to call mu() on the properties below. The reference stays bound to the
    // inlet, whose state the expected values are computed from.
    Phase::MassMolarProperties& in = const_cast<Phase::MassMolarProperties&>(totalOf(*c.ins[0]));
    c.unit.calculate(0);
    // The text after << is evaluated only when the assertion fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(c.unit.errors().empty()) << k.name << ": " << c.unit.errors().front();
    const double At = c.q("At");
    // The velocity is the inlet's volume flow over the bore, and E is the kinetic energy per unit
    // mass, v^2 / 2, which serves as one velocity head.
    const double v = in.vdot.value() / At;
    EXPECT_NEAR(c.q("v"), v, 1e-12 * v) << k.name;
    EXPECT_NEAR(c.q("E"), v * v / 2.0, 1e-12 * v * v) << k.name;
    EXPECT_EQ(c.q("hL"), k.hL) << k.name;
    EXPECT_EQ(c.q("rho"), in.rho.value()) << k.name;
    const double mu = in.mu(c.ins[0]->pressure, c.ins[0]->temperature).value();
    // Reynolds number from the mass flow, mdot di / (mu At), which equals rho v di / mu but does
    // not use the pipe's own v and rho.
    const double Re = k.mdot * 0.04 / (mu * At);
    EXPECT_NEAR(c.q("Re"), Re, 1e-9 * Re) << k.name;
    // Exact, because the same function is called with the pipe's own Re and ed.
    EXPECT_EQ(c.q("f"), frictionFactor(c.unit.Re, c.unit.ed).value()) << k.name;
    // Distributed friction in velocity heads, f L / di. With L = 10 m and di = 0.04 m this is 250
    // f.
    EXPECT_NEAR(c.q("vhDistributed"), c.q("f") * 10.0 / 0.04, 1e-12) << k.name;
    const double friction = c.q("vhDistributed") * c.q("E") * c.q("rho");
    EXPECT_NEAR(c.q("deltaPfrictional"), friction, 1e-9 * friction) << k.name;
    // The sign follows h: rising 2 m costs 19.612 rho, descending 2 m gives it back. The absolute
    // 1e-12 in the tolerance is for the level pipe, where the relative part is 0.
    const double gravity = 9.806 * k.h * c.q("rho");
    EXPECT_NEAR(c.q("deltaPgravitational"), gravity, 1e-9 * std::fabs(gravity) + 1e-12) << k.name;
    if (k.h == 0.0) {
      EXPECT_EQ(c.q("deltaPgravitational"), 0.0) << k.name;
      EXPECT_EQ(c.q("deltaP"), c.q("deltaPfrictional")) << k.name;
    }
    // In a descent the gravity term offsets part of the friction, so the total drop is below the
    // frictional one.
    if (k.h < 0.0) {
      EXPECT_LT(c.q("deltaPgravitational"), 0.0) << k.name;
      EXPECT_LT(c.q("deltaP"), c.q("deltaPfrictional")) << k.name;
    }
    EXPECT_NEAR(c.q("deltaP"), friction + gravity, 1e-9 * std::fabs(friction + gravity)) << k.name;
    // Residence time, the 10 m of pipe over the velocity.
    EXPECT_NEAR(c.q("tau"), 10.0 / v, 1e-12 * 10.0 / v) << k.name;
    // The outlet: the flash drum's PH flash at the reduced pressure.
    EXPECT_EQ(c.unit.option.value(), "DH") << k.name;
    // The pressure drop is what the pipe contributes; the flash that follows keeps the enthalpy,
    // so H at the outlet must match the inlet within 1e-8.
    EXPECT_NEAR(c.out.pressure.value(), k.P - c.q("deltaP"), 1e-6) << k.name;
    EXPECT_NEAR(totalOf(c.out).H.value(), in.H.value(), 1e-8 * std::fabs(in.H.value())) << k.name;
    if (*k.warning == '\0') {
      EXPECT_TRUE(c.unit.warnings().empty()) << k.name << ": " << c.unit.warnings().front();
    } else {
      ASSERT_EQ(c.unit.warnings().size(), 1u) << k.name;
      // Only the beginning of the message is compared; the expected text ends inside its
      // parenthesis.
      EXPECT_NE(c.unit.warnings().front().find(k.warning), std::string::npos)
          << k.name << ": " << c.unit.warnings().front();
    }
  }
}

TEST_F(UnitTest, PipeConcentratedLossesAddVelocityHeads) {
  PipeCase c = pipeCase(water, "StreamLiquid", 2.0, 300.0, 5 * bar);
  // A first run is needed just to obtain f, from which the length is then chosen.
  c.unit.calculate(0);
  // A length that makes f L / di = 2 (f does not depend on the length).
  c.set("L", 2.0 * 0.04 / c.q("f"), "m");
  // Concentrated and distributed losses add up as velocity heads: 3 + 2 = 5, so the expected drop
  // is 5 rho v^2 / 2.
  c.set("vhConcentrated", 3.0);
  c.unit.calculate(0);
  ASSERT_TRUE(c.unit.errors().empty()) << c.unit.errors().front();
  EXPECT_NEAR(c.q("vhDistributed"), 2.0, 1e-14);
  const double v = c.q("v");
  const double expected = 5.0 * c.q("rho") * v * v / 2.0;
  EXPECT_NEAR(c.q("deltaPfrictional"), expected, 1e-12 * expected);
}

TEST_F(UnitTest, PipeWarnsAboveATenthOfTheInletPressure) {
  PipeCase c = pipeCase(water, "StreamLiquid", 2.0, 300.0, 5 * bar);
  c.unit.calculate(0);
  // The reference drop, from which the inlet pressures of the cases are built so that they fall
  // exactly on the limit or next to it.
  const double drop = c.q("deltaP");
  const std::string warning = "Pressure drop greater than one tenth of inlet pressure, consider "
                              "using a MultiStage of Pipe units instead";
  // The inlet's properties are those of its last flash; only its pressure
  // is moved, so the drop stays the same.
  ASSERT_EQ(10.0 * drop / 10.0, drop);
  // The limit is strict: a drop of exactly a tenth does not warn. If the drop were 2000 Pa, 20000
  // Pa at the inlet would pass silently and the next smaller double would already warn. This works
  // only if ten times the drop, divided by ten, gives the drop again without rounding, as asserted
  // above.
  struct Case {
    const char* name;
    double Pin;
    bool warned;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "exactly a tenth", .Pin = 10.0 * drop,                               .warned = false},
      {.name = "above a tenth",   .Pin = std::nextafter(10.0 * drop, 0.0),          .warned = true},
      {.name = "well above",      .Pin = 2.0 * drop,                                .warned = true},
  };
  // clang-format on
  for (const Case& k : cases) {
    c.ins[0]->pressure = pascal(k.Pin);
    c.unit.calculate(0);
    // Equality is exact here; if the drop changed with the inlet pressure, the cases would no
    // longer lie on the limit.
    EXPECT_EQ(c.q("deltaP"), drop) << k.name;
    EXPECT_EQ(c.hasWarning(warning), k.warned) << k.name;
    EXPECT_TRUE(c.unit.errors().empty()) << k.name;
    // The calculation goes on.
    EXPECT_NEAR(c.out.pressure.value(), k.Pin - drop, 1e-6) << k.name;
  }
}

TEST_F(UnitTest, PipeWithoutFlow) {
  struct Case {
    const char* name;
    const char* type;
    const std::vector<double>* z;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "liquid",     .type = "StreamLiquid",           .z = &water},
      {.name = "two phases", .type = "StreamIdealLiquidVapor", .z = &wetWater},
  };
  // clang-format on
  for (const Case& k : cases) {
    PipeCase c = pipeCase(*k.z, k.type, 1.0, 360.0, 3 * bar);
    // The stream is first fed at 1 kg/s and emptied afterwards, so it still has a density, which
    // the pipe must report although nothing flows.
    c.ins[0]->totalPhase()->totalFlow().clear();
    c.ins[0]->calculateXnoFlash(Vurex::Utility::MassBalanceMode::Nx);
    // A marker value: L / v is infinite at zero velocity, so tau must be left alone, and finding
    // 42 again proves that it was.
    c.set("tau", 42.0, "s");
    c.unit.calculate(0);
    EXPECT_EQ(c.q("v"), 0.0) << k.name;
    EXPECT_EQ(c.q("E"), 0.0) << k.name;
    EXPECT_EQ(c.q("tau"), 42.0) << k.name;
    // The friction factor must be set to 0 along with Re, since friction formulas divide by Re.
    EXPECT_EQ(c.q("Re"), 0.0) << k.name;
    EXPECT_EQ(c.q("f"), 0.0) << k.name;
    EXPECT_EQ(c.q("rho"), totalOf(*c.ins[0]).rho.value()) << k.name;
    EXPECT_TRUE(allFinite(c.unit)) << k.name;
  }
}

TEST_F(UnitTest, PipeRejectsWrongInletsBeforeChangingAStream) {
  {
    TestFlowsheet fs;
    Pipe& pipe = fs.unit<Pipe>(Defaults("PIPE", "test pipe"));
    Stream& out = fs.stream("StreamLiquid", "OUT");
    TestFlowsheet::attach(pipe, out, "out");
    // A marker pressure, different from any the calculation would produce, that shows whether the
    // outlet was written to.
    out.pressure = pascal(7 * bar);
    pipe.calculate(0);
    EXPECT_EQ(pipe.errors(), std::vector<std::string>{"no inlet connected, nothing to do"});
    EXPECT_EQ(out.pressure.value(), 7 * bar);
  }
  {
    // Two inlets at different pressures: a pipe accepts one, so this is refused, with the outlet
    // keeping its marker pressure.
    PipeCase c({{1.0, 300.0, 2 * bar}, {1.0, 300.0, 3 * bar}}, water, "StreamLiquid",
               Defaults("PIPE", "test pipe"));
    c.out.pressure = pascal(7 * bar);
    // calculate() records the problem in errors() and lets no exception out, which "(nothing
    // thrown)" confirms.
    EXPECT_EQ(messageOf([&] { c.unit.calculate(0); }), "(nothing thrown)");
    EXPECT_EQ(c.unit.errors(), std::vector<std::string>{"Flowsheet connectivity error: PIPE too "
                                                        "many inlets connected"});
    EXPECT_EQ(c.out.pressure.value(), 7 * bar);
  }
}

TEST_F(UnitTest, PipeTwoPhaseFlowModelOption) {
  const std::vector<std::string> unknown{
      "Model browsing error: Object slug not found in model PIPE of type two phase flow model"};
  PipeCase two = pipeCase(wetWater, "StreamIdealLiquidVapor", 0.5, 360.0, 3 * bar);
  // The option is read only for a two-phase inlet, so the rest would prove nothing if the feed
  // were a single phase.
  ASSERT_EQ(two.ins[0]->nphases(), 2);
  two.unit.tpfm = std::string("slug");
  two.out.pressure = pascal(7 * bar);
  EXPECT_EQ(messageOf([&] { two.unit.calculate(0); }), "(nothing thrown)");
  EXPECT_EQ(two.unit.errors(), unknown);
  EXPECT_EQ(two.out.pressure.value(), 7 * bar);
  // Not read for a single phase.
  PipeCase one = pipeCase(water, "StreamLiquid", 1.0, 300.0, 3 * bar);
  // The same unknown name is harmless here: the single-phase calculation does not look the model
  // up.
  one.unit.tpfm = std::string("slug");
  one.unit.calculate(0);
  EXPECT_TRUE(one.unit.errors().empty());
}

TEST_F(UnitTest, PipeTwoPhaseModelsOnAStream) {
  for (const char* model : {"homogeneous", "beggs-brill"}) {
    PipeCase c = pipeCase(wetWater, "StreamIdealLiquidVapor", 0.5, 360.0, 3 * bar);
    c.unit.tpfm = std::string(model);
    Stream& in = *c.ins[0];
    ASSERT_EQ(in.nphases(), 2);
    c.unit.calculate(0);
    ASSERT_TRUE(c.unit.errors().empty()) << model << ": " << c.unit.errors().front();
    const double qV = in.Q("Vphase.vdot").value();
    // The liquid volume flow is the total less the vapour. lambda is the liquid's share of the
    // volume flow, which is the holdup if both phases move at the same speed.
    const double qL = in.Q("Tphase.vdot").value() - qV;
    const double lambda = qL / (qL + qV);
    ASSERT_GE(lambda, 0.01) << model;
    EXPECT_EQ(c.q("rho"), in.Q("Tphase.rho").value()) << model;
    if (std::string(model) == "homogeneous") {
      // Casting to a reference throws if the phase has another type, so a wrong type fails the
      // test instead of leaving a null pointer.
      auto& L = dynamic_cast<Phase::MassMolarProperties&>(in.at("Lphase"));
      auto& V = dynamic_cast<Phase::MassMolarProperties&>(in.at("Vphase"));
      // The homogeneous model weights the viscosities by volume share: a lambda of 0.03, for
      // instance, takes 3 % of the liquid's and 97 % of the vapour's viscosity. Its holdup is
      // lambda itself, as it knows no slip.
      const double muM = lambda * L.mu(in.pressure, in.temperature).value() +
                         (1.0 - lambda) * V.mu(in.pressure, in.temperature).value();
      EXPECT_NEAR(c.q("hL"), lambda, 1e-12) << model;
      const double Re = c.q("rho") * c.q("v") * 0.04 / muM;
      EXPECT_NEAR(c.q("Re"), Re, 1e-9 * Re) << model;
    } else {
      EXPECT_GE(c.q("hL"), lambda) << model; // slip: the liquid lags
    }
    EXPECT_GT(c.q("deltaPfrictional"), 0.0) << model;
    EXPECT_TRUE(allFinite(c.unit)) << model;
  }
}

// The two-phase model's pattern and intermediate values are details of the
// calculation: traced at level 4, never at the default verbosity (2).
TEST_F(UnitTest, PipeBeggsBrillTraceOnlyAtDetailVerbosity) {
  struct Row {
    int verbosity;
    bool traced;
  };
  // The 20 values in the order in which they must be traced; the comparison below goes by
  // position.
  const std::vector<std::string> labels{
      "qL = ",    "qV = ",  "Fr = ",     "rhoL = ", "rhoV = ", "muL = ", "muV = ",
      "sigma = ", "NLv = ", "lambda = ", "L1 = ",   "L2 = ",   "hL0 = ", "psi = ",
      "hL = ",    "muM = ", "Re = ",     "fns = ",  "S = ",    "f = "};
  const int defaultVerbosity = globalVerbosity;
  for (const Row& row : {Row{defaultVerbosity, false}, Row{3, false}, Row{4, true}}) {
    SCOPED_TRACE(row.verbosity);
    // Built before the verbosity is raised and the capture starts, so that output from preparing
    // the case is not taken for the pipe's trace.
    PipeCase c = pipeCase(wetWater, "StreamIdealLiquidVapor", 0.5, 360.0, 3 * bar);
    globalVerbosity = row.verbosity;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    c.unit.calculate(0);
    const std::string output = testing::internal::GetCapturedStdout();
    const std::string errors = testing::internal::GetCapturedStderr();
    // Restored before the first assertion that can leave the test early; otherwise the raised
    // verbosity would carry over into other tests.
    globalVerbosity = defaultVerbosity;
    ASSERT_TRUE(c.unit.errors().empty()) << c.unit.errors().front();
    EXPECT_EQ(errors, "");
    std::vector<std::string> lines;
    std::istringstream text(output);
    // Keeps the pipe's own trace lines and cuts off their prefix, which is 14 characters long. The
    // closing "Done" lines are no part of the model's trace.
    for (std::string line; std::getline(text, line);)
      if (line.rfind("Pipe::go **** ", 0) == 0 && line.find("Done") == std::string::npos)
        lines.push_back(line.substr(14));
    if (!row.traced) {
      EXPECT_TRUE(lines.empty()) << output;
      // Searches the whole output, so a value printed under another prefix is noticed too.
      EXPECT_EQ(output.find("qL = "), std::string::npos) << output;
      continue;
    }
    // One line for the flow pattern and then the 20 values, 21 in all. Being an assertion, it also
    // protects the indexing below.
    ASSERT_EQ(lines.size(), labels.size() + 1) << output;
    EXPECT_TRUE(lines[0] == "segregated" || lines[0] == "intermittent" || lines[0] == "distributed")
        << lines[0];
    for (std::size_t i = 0; i < labels.size(); ++i)
      EXPECT_EQ(lines[i + 1].rfind(labels[i], 0), 0U) << lines[i + 1];
    // The line after the pattern is qL, which must be printed with its unit.
    EXPECT_NE(lines[1].find(" m^3 s^-1"), std::string::npos) << lines[1];
  }
}

TEST_F(UnitTest, PipeTwoPhaseModelFailureIsRecorded) {
  // A steep descent at low velocity with little liquid: the downhill
  // inclination factor turns negative, the holdup is limited to 0 and the
  // friction exponent is not finite.
  // The pipe, failing, keeps the numbers it had before.
  PipeCase c = pipeCase(wetWater, "StreamIdealLiquidVapor", 0.01, 360.0, 3 * bar);
  c.set("h", -10.0, "m");
  // Saved before the run. With h = -10 m a completed calculation would give a gravity term for the
  // descent, so an unchanged value shows that the failed run did not store one.
  const double gravitational = c.q("deltaPgravitational");
  // The captured text is not examined; fetching it after the run ends the capture.
  testing::internal::CaptureStdout();
  c.unit.calculate(0);
  testing::internal::GetCapturedStdout();
  // The message names beggs-brill although the test sets no model, so this is the pipe's default.
  EXPECT_EQ(c.unit.errors(),
            std::vector<std::string>{"two phase flow model beggs-brill: rho, Re, f or hL not "
                                     "finite, frictional pressure drop taken as 0"});
  EXPECT_EQ(c.q("deltaPfrictional"), 0.0);
  EXPECT_TRUE(allFinite(c.unit));
  EXPECT_EQ(c.q("deltaPgravitational"), gravitational);
}

// A pipe of no length or no bore is refused with an error naming the item,
// the outlet left as it was: at L = -10 m the pressure would rise.
TEST_F(UnitTest, PipeRefusesImpossibleGeometry) {
  // The defaults are de = 50 mm and di = 40 mm. A wall of 30 mm gives 50 - 2 times 30 = -10 mm,
  // reported as di = -0.01 because the message uses metres whatever unit the value was set in.
  struct Row {
    const char* tag;
    double value; // in the item's own unit
    const char* unit;
    std::string error;
  };
  // clang-format off
  const Row rows[] = {
      {.tag = "L",  .value = -10.0, .unit = "m",  .error = "L = -10: Length must be above 0"},
      {.tag = "L",  .value = 0.0,   .unit = "m",  .error = "L = 0: Length must be above 0"},
      {.tag = "de", .value = 0.0,   .unit = "mm", .error = "de = 0: External diameter must be above 0"},
      {.tag = "s",  .value = 30.0,  .unit = "mm", .error = "di = -0.01: Internal diameter must be above 0 (de minus twice s)"},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.tag) + " " + std::to_string(row.value));
    PipeCase c = pipeCase(water, "StreamLiquid", 2.0, 300.0, 5 * bar);
    c.set(row.tag, row.value, row.unit);
    // Each row has a new pipe with one item changed, so exactly one error is expected, no
    // calculation is counted and the outlet keeps this pressure.
    const double before = c.out.pressure.value();
    c.unit.calculate(0);
    EXPECT_EQ(c.unit.errors(), std::vector<std::string>{row.error});
    EXPECT_EQ(c.out.pressure.value(), before);
    EXPECT_EQ(c.unit.calculations(), 0);
  }
}

} // namespace
