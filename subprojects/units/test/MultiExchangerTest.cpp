// The multi-stream exchanger: construction, ports, unknowns and residuals,
// the sequential and simultaneous calculations and the derivatives of its
// system.

#include "ExchangerTestSupport.h"
#include "UnitMessages.h"

#include "vurex/test/ErrorMessage.h"
#include "vurex/units/MultiExchanger.h"

#include <gtest/gtest.h>

#include <sstream>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace exchangertest;

// A negative nStreams leaves the parameter unset, so the unit falls back on its own default of two
// couples. Zero is passed on, which the refusal at construction relies on.
Defaults multiSettings(int nStreams = -1) {
  Defaults defaults("MX", "test exchanger");
  if (nStreams >= 0) defaults.setInteger("nStreams", nStreams);
  return defaults;
}

// Mole fractions follow the component order CO2, CH4, H2O, N2, O2 and add up to 1. The tests below
// repeat 400 K, 300 K and 5e5 Pa as literals, so a change here must be carried into their expected
// values.
const Feed hotGas{.z = {0.1, 0.7, 0.0, 0.15, 0.05}, .mdot = 1.0, .T = 400.0, .P = 5e5};
const Feed coldGas{.z = {0.0, 0.0, 0.0, 0.79, 0.21}, .mdot = 1.5, .T = 300.0, .P = 3e5};

using MultiCase = ExchangerCase<MultiExchanger>;

// ---- construction and ports -------------------------------------------------------------------

TEST_F(UnitTest, MultiExchangerDefaults) {
  auto unit = rootUnit<MultiExchanger>("MX");
  EXPECT_EQ(unit->nStreams.value(), 2);
  EXPECT_EQ(unit->option.value(), "UA");
  EXPECT_EQ(unit->MTDoption.value(), "LMTD");
  EXPECT_EQ(unit->A.value(), 10.0);
  // -1 stands for no solve so far; a calculation in mode 2 leaves it there, while a solved one in
  // mode 1 gives at least 1.
  EXPECT_EQ(unit->NITER_Exchanger.value(), -1);
  // The extremes start the wrong way round, the maximum low and the minimum high, so that the
  // first inlet temperatures between 50 and 1500 K replace both. Inlets at 400 and 300 K turn them
  // into 400 and 300.
  EXPECT_EQ(unit->maxT.value(), 50.0);
  EXPECT_EQ(unit->minT.value(), 1500.0);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(unit->U[i].value(), 100.0) << i;
    EXPECT_EQ(unit->pressureOption[i].value(), "D") << i;
  }
  EXPECT_EQ(unit->name(), "MultiExchanger/MX");
  // The hot and cold synonyms hold for two couples only. With three there is no single hot or cold
  // side, and translate leaves the name as it was given.
  for (const auto& [synonym, port] : {std::pair{"hotin", "in1"}, std::pair{"hotout", "out1"},
                                      std::pair{"coldin", "in2"}, std::pair{"coldout", "out2"}}) {
    std::string name = synonym;
    unit->translate(name);
    EXPECT_EQ(name, port) << synonym;
  }
  auto three = rootUnit<MultiExchanger>("MX", multiSettings(3));
  std::string name = "hotin";
  three->translate(name);
  EXPECT_EQ(name, "hotin");
  EXPECT_EQ(three->maxNIn.value(), 3);
  EXPECT_EQ(three->maxNOut.value(), 3);
}

// Only the equilibrium reaction enters the count: one yield and one equilibrium reaction give 1,
// not 2. A reaction's side stays at -1 until it is set, which marks it as belonging to no couple.
TEST_F(UnitTest, MultiExchangerCountsItsEquilibriumReactions) {
  registerReactions();
  Defaults defaults = multiSettings();
  defaults.setInteger("nReactions", 2);
  defaults.setString("embeddedTypeReactions[0]", "ReactionYield");
  defaults.setString("embeddedTypeReactions[1]", "ReactionOxidationEquilibriumCH4");
  auto unit = rootUnit<MultiExchanger>("MX", defaults);
  EXPECT_EQ(unit->nreactionEquilibriums.value(), 1);
  EXPECT_EQ(unit->reactionSides[1].value(), -1);
  EXPECT_EQ(unit->embeddedTypeReactions[1].value(), "ReactionOxidationEquilibriumCH4");
}

TEST_F(UnitTest, MultiExchangerNeedsTwoCouples) {
  // The two counts fail at different stages. Zero couples are refused by the constructor, as the
  // parameter must be above 0; one couple can be constructed and is refused only when the
  // calculation starts.
  EXPECT_EQ(messageOf([] { rootUnit<MultiExchanger>("MX", multiSettings(0)); }),
            thrownBy("Object::retrieveInteger") +
                "Generic Run-Time error: Integer parameter nStreams = 0 must be stricly greater "
                "than 0\n" +
                calledFrom("MultiExchanger::MultiExchanger"));
  MultiCase c(multiSettings(1), {hotGas});
  EXPECT_EQ(messageOf([&] { c.unit.evaluate(1, 0); }),
            invariant("MultiExchanger::go", "nStreams.value() > 1", "MultiExchanger") +
                calledFrom("MultiExchanger::go"));
}

// Two inlets but a single outlet are attached. The check on the outlet count has to come before
// the first write to an outlet, otherwise OUT1 would already be changed when the exception leaves
// the unit.
TEST_F(UnitTest, MultiExchangerRefusesAMissingOutletBeforeChangingAStream) {
  TestFlowsheet fs;
  auto& unit = fs.unit<MultiExchanger>(multiSettings());
  Stream& in1 = fs.stream("StreamVapor", "IN1");
  Stream& in2 = fs.stream("StreamVapor", "IN2");
  Stream& out1 = fs.stream("StreamVapor", "OUT1");
  feed(in1, hotGas.z, 1.0, 400.0, 5e5);
  feed(in2, coldGas.z, 1.0, 300.0, 3e5);
  for (auto [stream, port] :
       {std::pair{&in1, "in1"}, std::pair{&in2, "in2"}, std::pair{&out1, "out1"}})
    TestFlowsheet::attach(unit, *stream, port);
  const double before = mdotOf(out1);
  EXPECT_EQ(messageOf([&] { unit.evaluate(1, 0); }),
            invariant("MultiExchanger::go",
                      "equal_unsigned_signed(outlets_.size(), nStreams.value())",
                      "MultiExchanger") +
                calledFrom("MultiExchanger::go"));
  EXPECT_EQ(mdotOf(out1), before);
}

TEST_F(UnitTest, MultiExchangerDrawsCouplesAlternately) {
  // Odd couples run from north to south and even ones from west to east, so in3 is drawn like in1.
  // A port name without a number, such as inlet, lands on the west side.
  auto unit = rootUnit<MultiExchanger>("MX", multiSettings(3));
  using L = VertexBase::Location;
  // clang-format off
  const std::pair<const char*, L> cases[] = {
      {"in1", L::north}, {"out1", L::south}, {"in2", L::west}, {"out2", L::east},
      {"in3", L::north}, {"out3", L::south}, {"inlet", L::west},
  };
  // clang-format on
  for (const auto& [port, location] : cases)
    EXPECT_EQ(unit->locationFromPort(port), location) << port;
}

// ---- unknowns ----------------------------------------------------------------------------------

TEST_F(UnitTest, MultiExchangerUnknownsAndResiduals) {
  MultiCase c(multiSettings(), {hotGas, coldGas});
  // Mode 2 sets up the system for a simultaneous solution without iterating, so its layout can be
  // inspected at the starting point.
  c.unit.go(2, 0);
  const unsigned flash = c.outs[0]->objective()->size();
  // The wall temperature comes first, then one block per couple as long as the outlet's flash
  // system. In each block the outlet approach takes the first place and the flash's unknowns from
  // index 1 on follow. With a flash of 3 unknowns the size would be 7 and outletApproach[1] would
  // sit at index 4.
  ASSERT_EQ(c.unit.size(), 1 + 2 * flash);
  EXPECT_EQ(c.unit.residualCount(), c.unit.size());
  EXPECT_EQ(c.unit.unknownName(0), "Ts");
  EXPECT_EQ(c.unit.unknownName(1), "outletApproach[0]");
  EXPECT_EQ(c.unit.unknownName(1 + flash), "outletApproach[1]");
  EXPECT_EQ(c.unit.unknownName(2),
            c.outs[0]->objective()->name() + "/" + c.outs[0]->objective()->unknownName(1));
  EXPECT_EQ(c.unit.NITER_Exchanger.value(), -1); // mode 2 solves nothing
  // Setting up again must rebuild the list of unknowns, not append to it; a second set would break
  // the match with the residual count.
  c.unit.setup_of();
  EXPECT_EQ(c.unit.size(), 1 + 2 * flash);
}

TEST_F(UnitTest, MultiExchangerStartsTheWallAboveTheHottestInlet) {
  // The wall temperature is scaled linearly between the coldest and the hottest inlet. Equal
  // inlets would give a range of zero width, so it is widened by 1 K on either side: 350 K becomes
  // 349 to 351 K.
  struct Case {
    const char* name;
    double hot, cold;    // K
    double lower, upper; // K, the Ts scaling range
  };
  // clang-format off
  const Case cases[] = {
      {.name = "apart", .hot = 400.0, .cold = 300.0, .lower = 300.0, .upper = 400.0},
      {.name = "equal", .hot = 350.0, .cold = 350.0, .lower = 349.0, .upper = 351.0},
  };
  // clang-format on
  for (const Case& k : cases) {
    Feed hot = hotGas, cold = coldGas;
    hot.T = k.hot;
    cold.T = k.cold;
    MultiCase c(multiSettings(), {hot, cold});
    c.unit.go(2, 0); // the first calculation sets the start without solving
    EXPECT_EQ(c.unit.maxT.value(), k.hot) << k.name;
    EXPECT_EQ(c.unit.minT.value(), k.cold) << k.name;
    EXPECT_EQ(c.unit.scaler(0).mode(), Scaler::Mode::linear) << k.name;
    EXPECT_EQ(c.unit.scaler(0).xmin(), k.lower) << k.name;
    EXPECT_EQ(c.unit.scaler(0).xmax(), k.upper) << k.name;
  }
  MultiCase c(multiSettings(), {hotGas, coldGas});
  c.unit.go(1, 0);
  // The start is maxT + 50 K only for mode 1: check it through a new unit.
  MultiCase d(multiSettings(), {hotGas, coldGas});
  // Under this option TsSet is an input, and the solved wall temperature has to come back to it.
  d.unit.option = std::string("Ts");
  d.unit.TsSet = kelvin(450.0);
  d.unit.go(1, 0);
  EXPECT_NEAR(d.unit.Ts.value(), 450.0, 1e-9);
  // A cooler calculation keeps the extremes.
  feed(*c.ins[0], hotGas.z, 1.0, 380.0, 5e5);
  // The hot inlet is now at 380 K, yet maxT stays at 400 K: the extremes accumulate over the
  // calculations of one unit and do not shrink with the latest inlets.
  c.unit.go(1, 0);
  EXPECT_EQ(c.unit.maxT.value(), 400.0);
}

// ---- calculation -------------------------------------------------------------------------------

TEST_F(UnitTest, MultiExchangerConvergedAreaBalance) {
  MultiCase c(multiSettings(), {hotGas, coldGas});
  c.unit.go(1, 0);
  EXPECT_TRUE(c.unit.errors().empty());
  MultiExchanger& u = c.unit;
  // A duty is positive when its couple gives off heat, so the hot couple's is positive and the
  // cold one's negative. The two nearly cancel, which is why the tolerances below scale with d0
  // and not with the small net duty.
  const double d0 = u.duty[0].value(), d1 = u.duty[1].value();
  EXPECT_GT(d0, 1e3);
  EXPECT_NEAR(d0 + d1, u.netDuty.value(), 1e-6 * d0);
  EXPECT_NEAR(u.totDuty.value(), d0 + d1, 1e-9 * d0);
  EXPECT_NEAR(u.apparentDuty.value(), -u.netDuty.value(), 1e-6 * d0);
  // With option UA the wall temperature is a result, and it is copied into TsSet at the end.
  EXPECT_EQ(u.TsSet.value(), u.Ts.value());
  EXPECT_GT(u.Ts.value(), 300.0);
  EXPECT_LT(u.Ts.value(), 400.0);
  for (std::size_t i = 0; i < 2; ++i) {
    // Approaches are stream minus wall temperature. For the cold couple both are negative, so
    // their ratio stays positive, the logarithm is defined and the mean takes the sign of the
    // duty. Approaches of 50 and 20 K give 30 / ln 2.5 = 32.7 K, and with 100 W/(m2 K) on 10 m2 a
    // duty of about 32.7 kW; -50 and -20 K give the same with a minus.
    const double a = u.inletApproach[i].value(), b = u.outletApproach[i].value();
    const double lmtd = (a - b) / std::log(a / b);
    EXPECT_NEAR(u.duty[i].value(), 100.0 * 10.0 * lmtd, 1e-6 * d0) << i;
    EXPECT_NEAR(u.deltaT[i].value(), u.T[i].value() - c.ins[i]->temperature.value(), 1e-9) << i;
    EXPECT_NEAR(u.T[i].value(), u.Ts.value() + b, 1e-6) << i;
    EXPECT_NEAR(c.outs[i]->pressure.value(), c.ins[i]->pressure.value(), 1e-9) << i;
    // The duty is compared with the enthalpy the stream itself lost, which ties the exchanger's
    // rate equation to the outlet's flash.
    EXPECT_NEAR(ExchangerCase<MultiExchanger>::enthalpyFlow(*c.ins[i]) -
                    ExchangerCase<MultiExchanger>::enthalpyFlow(*c.outs[i]),
                u.duty[i].value(), 1e-6 * d0)
        << i;
  }
  EXPECT_GE(u.NITER_Exchanger.value(), 1);
  u.checkBalance();
  EXPECT_TRUE(u.errors().empty());
  EXPECT_TRUE(u.warnings().empty());
}

TEST_F(UnitTest, MultiExchangerAtAGivenWallTemperature) {
  MultiCase c(multiSettings(), {hotGas, coldGas});
  c.unit.option = std::string("Ts");
  c.unit.TsSet = kelvin(350.0);
  // Without a transfer coefficient the couple exchanges nothing with the wall, so its duty is the
  // offset alone, 500 W whatever the wall temperature.
  c.unit.U[1] = Value(0.0, "W/(m2*K)");
  c.unit.Qoffset[1] = Value(500.0, "W");
  c.unit.go(1, 0);
  EXPECT_TRUE(c.unit.errors().empty());
  EXPECT_NEAR(c.unit.Ts.value(), 350.0, 1e-6);
  EXPECT_NEAR(c.unit.duty[1].value(), 500.0, 1e-9);
  // At a fixed wall temperature the couples need not balance each other. The net duty is what
  // remains, and apparentDuty carries it with the opposite sign.
  EXPECT_NEAR(c.unit.netDuty.value(), c.unit.duty[0].value() + c.unit.duty[1].value(), 1e-6);
  EXPECT_NEAR(c.unit.TsSet.value(), 350.0, 1e-12);
  EXPECT_NEAR(c.unit.apparentDuty.value(), -c.unit.netDuty.value(),
              1e-6 * std::fabs(c.unit.netDuty.value()));
}

// The drop is capped at a share of deltaPMax, which here equals the inlet pressure of 5e5 Pa. The
// clipped row asks for 4.6e5 Pa but gets 4.5e5, 0.9 of the maximum, leaving 0.5e5 Pa and a
// warning; 1e5 Pa is below the cap and passes unchanged.
TEST_F(UnitTest, MultiExchangerPressureDropAndClipping) {
  struct Case {
    const char* name;
    double deltaP; // Pa on couple 0, inlet at 5 bar
    double P;      // Pa
    bool clipped;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "no drop", .deltaP = 0.0,   .P = 5e5,   .clipped = false},
      {.name = "a drop",  .deltaP = 1e5,   .P = 4e5,   .clipped = false},
      {.name = "clipped", .deltaP = 4.6e5, .P = 0.5e5, .clipped = true},
  };
  // clang-format on
  for (const Case& k : cases) {
    MultiCase c(multiSettings(), {hotGas, coldGas});
    c.unit.deltaP[0] = pascal(k.deltaP);
    c.unit.go(1, 0);
    EXPECT_NEAR(c.unit.P[0].value(), k.P, 1e-6) << k.name;
    EXPECT_NEAR(c.outs[0]->pressure.value(), k.P, 1e-6) << k.name;
    const auto& w = c.unit.warnings();
    EXPECT_EQ(std::find(w.begin(), w.end(), "DeltaP clipped") != w.end(), k.clipped) << k.name;
    EXPECT_EQ(c.unit.deltaPMax[0].value(), 5e5) << k.name;
  }
}

// The option is matched with its case, so Ua is not UA. It is looked up when the residuals are
// calculated, so the error passes through the solver's objective before it reaches go, as the call
// chain in the text shows.
TEST_F(UnitTest, MultiExchangerRefusesAnUnknownCalculationMode) {
  MultiCase c(multiSettings(), {hotGas, coldGas});
  c.unit.option = std::string("Ua");
  EXPECT_EQ(messageOf([&] { c.unit.evaluate(1, 0); }),
            thrownBy("MultiExchanger::calculateResidualsLocal") +
                "Model browsing error: Object Ua not found in model MX of type Calculation mode\n" +
                calledFrom("MultiExchanger::calculateResidualsLocal") +
                calledFrom("ObjectiveNleAdVertex::operator ()") + calledFrom("MultiExchanger::go"));
}

TEST_F(UnitTest, MultiExchangerFailedSolutionIsReportedAndCompleted) {
  MultiCase c(multiSettings(), {hotGas, coldGas});
  c.unit.MTDoption = std::string("LMTD");
  c.unit.U[0] = Value(1e9, "W/(m2*K)"); // stiff beyond the iteration limit
  c.unit.U[1] = Value(1e-9, "W/(m2*K)");
  c.unit.Qoffset[1] = Value(-1e9, "W"); // no wall temperature balances this
  c.unit.evaluate(1, 0);
  // A solve that fails to converge is recorded as an error and does not throw. The results are
  // still completed from the last state: the calculation is counted, TsSet follows Ts, and deltaT
  // fits the outlet temperature and the 400 K inlet.
  const auto& e = c.unit.errors();
  EXPECT_NE(std::find(e.begin(), e.end(), "MTD convergence failure;"), e.end());
  EXPECT_EQ(c.unit.calculations(), 1);
  EXPECT_EQ(c.unit.TsSet.value(), c.unit.Ts.value());
  EXPECT_NEAR(c.unit.deltaT[0].value(), c.unit.T[0].value() - 400.0, 1e-9);
}

// Large areas bring both outlets to the wall, which settles where the hot
// gas's loss equals the air's gain: every area converges, closes its energy
// balance, and leaves the wall between the inlets and each outlet between
// its inlet and the wall.
TEST_F(UnitTest, MultiExchangerConvergesUpToItsPhysicalLimit) {
  for (double area : {10.0, 100.0, 200.0, 1000.0}) {
    MultiCase c(multiSettings(), {hotGas, coldGas});
    c.unit.A = Value(area, "m2");
    c.unit.go(1, 0);
    const std::string name = std::to_string(area) + " m2";
    EXPECT_TRUE(c.unit.errors().empty()) << name;
    const double d0 = c.unit.duty[0].value();
    // Sums outlet minus inlet enthalpy over both couples. What the hot gas loses the air must
    // gain, so the sum vanishes within a tolerance relative to the duty exchanged.
    double created = 0.0;
    for (std::size_t i = 0; i < 2; ++i)
      created += MultiCase::enthalpyFlow(*c.outs[i]) - MultiCase::enthalpyFlow(*c.ins[i]);
    EXPECT_NEAR(created, 0.0, 1e-6 * d0) << name;
    const double Ts = c.unit.Ts.value();
    EXPECT_GE(Ts, 300.0) << name;
    EXPECT_LE(Ts, 400.0) << name;
    EXPECT_GE(c.outs[0]->temperature.value(), Ts) << name;
    EXPECT_LE(c.outs[0]->temperature.value(), 400.0) << name;
    EXPECT_LE(c.outs[1]->temperature.value(), Ts) << name;
    EXPECT_GE(c.outs[1]->temperature.value(), 300.0) << name;
    if (area == 1000.0) {
      // 45 and 30 transfer units: both outlets at the wall.
      EXPECT_NEAR(c.outs[0]->temperature.value(), Ts, 1e-6) << name;
      EXPECT_NEAR(c.outs[1]->temperature.value(), Ts, 1e-6) << name;
    }
  }
}

// A duty offset no wall temperature can balance: the failure is recorded,
// the unit is left at a state the properties take, nothing is thrown.
TEST_F(UnitTest, MultiExchangerRecordsAnUnbalancedOffsetWithoutThrowing) {
  MultiCase c(multiSettings(), {hotGas, coldGas});
  // Each couple has 100 W/(m2 K) times 10 m2, or 1000 W/K. To cancel an offset of 2e6 W the two
  // mean temperature differences would have to add up to -2000 K, far beyond what inlets at 400
  // and 300 K allow.
  c.unit.Qoffset[0] = Value(2e6, "W");
  EXPECT_NO_THROW(c.unit.go(1, 0));
  const auto& e = c.unit.errors();
  EXPECT_NE(std::find(e.begin(), e.end(), "MTD convergence failure;"), e.end());
  for (std::size_t i = 0; i < 2; ++i)
    EXPECT_GT(c.outs[i]->temperature.value(), 0.0) << i;
  EXPECT_EQ(c.unit.calculations(), 1);
}

// ---- derivatives ----------------------------------------------------------------------------

TEST_F(UnitTest, MultiExchangerJacobianMatchesFiniteDifferences) {
  MultiCase c(multiSettings(), {hotGas, coldGas});
  // Mode 1 first brings the unit to a solution; mode 2 then sets up the simultaneous system from
  // there, so the derivatives are compared near a physical state and not at the rough start.
  c.unit.go(1, 0);
  c.unit.go(2, 0);
  const double norm = expectJacobianMatchesDifferences(c.unit, {1.01, 0.98, 1.02, 0.99, 0.97});
  // A norm of practically zero fails, since zeros agreeing with zeros would prove nothing about
  // the derivatives.
  EXPECT_GT(norm, 1e-12);
}

// An area not above 0 is refused with an error naming it, the outlets left
// as they were: at -10 m2 the hot couple would be heated.
TEST_F(UnitTest, MultiExchangerRefusesAnAreaNotAboveZero) {
  for (const double area : {-10.0, 0.0}) {
    SCOPED_TRACE(area);
    MultiCase c(multiSettings(), {hotGas, coldGas});
    c.unit.A = Value(area, "m2");
    const double before = c.outs[0]->temperature.value();
    c.unit.go(1, 0);
    // A stream prints the area in its short form, -10 or 0, as the recorded message has it;
    // std::to_string would give -10.000000.
    std::ostringstream error;
    error << "A = " << area << ": Heat transfer area must be above 0";
    EXPECT_EQ(c.unit.errors(), std::vector<std::string>{error.str()});
    EXPECT_EQ(c.outs[0]->temperature.value(), before);
    // A refused input is not counted as a calculation, unlike a solve that ran and failed to
    // converge.
    EXPECT_EQ(c.unit.calculations(), 0);
  }
}

// A couple's U below 0 would drive its duty against its temperature
// difference; 0 leaves it its duty offset. beta outside (0, 1] breaks the
// flow law of a K pressure option ((1 - beta) / beta), while a D option
// only caps its drop at beta deltaPMax.
TEST_F(UnitTest, MultiExchangerRefusesImpossibleCoefficients) {
  struct Row {
    const char* name;
    const char* tag;
    double value;
    const char* pressureOption; // of couple 0
    std::string error;          // none: calculated
  };
  // clang-format off
  const Row rows[] = {
      {.name = "negative U",           .tag = "U[1]", .value = -5.0, .pressureOption = "D", .error = "U[1] = -5: Overall heat transfer coefficient of item 1 must be 0 or more"},
      {.name = "no U",                 .tag = "U[1]", .value = 0.0,  .pressureOption = "D", .error = ""},
      {.name = "beta above 1, K",      .tag = "beta", .value = 1.5,  .pressureOption = "K", .error = "beta = 1.5: Fraction of deltaPmax when the pressure drop limitation logic will start acting must be above 0 and at most 1"},
      {.name = "beta 0, K",            .tag = "beta", .value = 0.0,  .pressureOption = "K", .error = "beta = 0: Fraction of deltaPmax when the pressure drop limitation logic will start acting must be above 0 and at most 1"},
      {.name = "beta above 1, D",      .tag = "beta", .value = 1.5,  .pressureOption = "D", .error = ""},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MultiCase c(multiSettings(), {hotGas, coldGas});
    c.unit.pressureOption[0] = std::string(row.pressureOption);
    c.unit.deltaPMax[0] = Value(1e5, "Pa");
    // The quantity is looked up by its tag, so one loop can set either U[1] or beta, and the new
    // value keeps the unit of the old one.
    c.unit.Q(row.tag) = Value(row.value, c.unit.Q(row.tag).units());
    const double before = c.outs[0]->temperature.value();
    c.unit.go(1, 0);
    if (row.error.empty()) {
      // The streamed text is evaluated only when the expectation fails, so front() is not called
      // on an empty list.
      EXPECT_TRUE(c.unit.errors().empty()) << c.unit.errors().front();
      EXPECT_EQ(c.unit.calculations(), 1);
      continue;
    }
    EXPECT_EQ(c.unit.errors(), std::vector<std::string>{row.error});
    EXPECT_EQ(c.outs[0]->temperature.value(), before);
    EXPECT_EQ(c.unit.calculations(), 0);
    // The bounds must give the same reason when asked directly. The recorded error puts the tag
    // and value in front, so the text is cut after the first colon and space: "beta = 0: Fraction
    // of ..." leaves "Fraction of ...".
    EXPECT_EQ(c.unit.inputBounds().refusal(c.unit.Q(row.tag), row.value),
              row.error.substr(row.error.find(": ") + 2));
  }
}

} // namespace

// ---- couples without flow ---------------------------------------------------------------------

// Runs `statement` and the checks on its outcome in a child process, so an
// abort on the way fails the test instead of ending the test binary. The
// child prints what failed and exits with 1, or exits with 0.
#define EXPECT_RETURNS_WITH(statement, failures)                                                   \
  EXPECT_EXIT(                                                                                     \
      {                                                                                            \
        statement;                                                                                 \
        const std::string failed = (failures);                                                     \
        std::fputs(failed.c_str(), stderr);                                                        \
        std::exit(failed.empty() ? 0 : 1);                                                         \
      },                                                                                           \
      ::testing::ExitedWithCode(0), "")

TEST_F(UnitTest, MultiExchangerWithoutFlowOnBothCouplesPassesTheInletsThrough) {
  struct Case {
    const char* name;
    Feed first, second; // mdot 0
    const char* option; // "UA" or "Ts" at TsSet 320 K
  };
  // clang-format off
  const Case cases[] = {
      {.name = "lean gas and nitrogen",
       .first  = {.z = {0.15, 0.0, 0.0, 0.85, 0.0}, .mdot = 0.0, .T = 298.15, .P = 5e5},
       .second = {.z = {0.0,  0.0, 0.0, 1.0,  0.0}, .mdot = 0.0, .T = 298.15, .P = 1e5},
       .option = "UA"},
      {.name = "carbon-dioxide-rich gases",
       .first  = {.z = {0.5,  0.0, 0.0, 0.5,  0.0}, .mdot = 0.0, .T = 300.0,  .P = 4e5},
       .second = {.z = {0.2,  0.0, 0.0, 0.8,  0.0}, .mdot = 0.0, .T = 350.0,  .P = 1e5},
       .option = "UA"},
      {.name = "wall temperature set",
       .first  = {.z = {0.5,  0.0, 0.0, 0.5,  0.0}, .mdot = 0.0, .T = 300.0,  .P = 4e5},
       .second = {.z = {0.2,  0.0, 0.0, 0.8,  0.0}, .mdot = 0.0, .T = 350.0,  .P = 1e5},
       .option = "Ts"},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    MultiCase c(multiSettings(), {k.first, k.second});
    c.unit.option = std::string(k.option);
    // Only the last row uses this as an input. 320 K lies between its inlets at 300 and 350 K, so
    // both couples differ from the wall and must still exchange nothing.
    c.unit.TsSet = kelvin(320.0);
    // Runs in the child process, after the calculations, because the parent's copy of the unit is
    // not calculated. Failures are gathered as text instead of through EXPECT macros, whose
    // records in the child would not reach the parent; an empty string means success.
    const auto outcome = [&] {
      std::string failed;
      MultiExchanger& u = c.unit;
      const auto expect = [&](bool ok, const std::string& what) {
        if (!ok) failed += what + "\n";
      };
      for (std::size_t i = 0; i < 2; ++i) {
        const std::string at = "[" + std::to_string(i) + "]";
        const Stream& in = *c.ins[i];
        const Stream& out = *c.outs[i];
        expect(mdotOf(out) == 0.0, "outlet flow" + at);
        expect(std::fabs(out.temperature.value() - in.temperature.value()) < 1e-9,
               "outlet temperature" + at + std::to_string(out.temperature.value()));
        expect(std::fabs(out.pressure.value() - in.pressure.value()) < 1e-9,
               "outlet pressure" + at);
        // Compositions are compared exactly, as they are to be copied from the inlet. Fractions
        // worked out from component flows would be 0 / 0 here.
        for (int j = 0; j < NCOMPONENTS; ++j)
          expect(out.totalPhase()->frac(j).value() == in.totalPhase()->frac(j).value(),
                 "outlet composition" + at + std::to_string(out.totalPhase()->frac(j).value()) +
                     " " + std::to_string(in.totalPhase()->frac(j).value()));
        expect(u.duty[i].value() == 0.0, "duty" + at);
        expect(u.deltaT[i].value() == 0.0, "deltaT" + at);
      }
      // Goes through all quantities of the unit, so that a NaN or infinity from a division by zero
      // flow is found even in a result not checked by name.
      for (const auto& [tag, q] : u.quantities())
        expect(std::isfinite(q->value()), "finite " + tag);
      expect(u.netDuty.value() == 0.0 && u.apparentDuty.value() == 0.0, "duties");
      expect(u.errors().empty(),
             "no errors" + (u.errors().empty() ? std::string() : u.errors()[0]));
      // Both runs count, although no heat is exchanged in either.
      expect(u.calculations() == 2, "calculations");
      return failed;
    };
    // The second run starts from the results of the first, so the state left without flow must
    // itself be a usable start. The outer parentheses make the two calls one macro argument;
    // without them the comma between the calls would split it.
    EXPECT_RETURNS_WITH((c.unit.go(1, 0), c.unit.go(1, 0)), outcome());
  }
}
