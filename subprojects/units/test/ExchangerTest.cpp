// The two-stream exchanger: construction, ports, the approaches, the rating
// and outlet-temperature set-points, the bypasses, the energy balance
// and the derivatives of its system.

#include "ExchangerTestSupport.h"
#include "UnitMessages.h"

#include "vurex/test/ErrorMessage.h"
#include "vurex/units/Exchanger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace exchangertest {

namespace {

using namespace exchangertest;

// Mole fractions follow the kernel's component order CO2, CH4, H2O, N2, O2. The inlet
// temperatures, 400 K here and 300 K for the cold gas, are the numbers the expected approaches,
// clipped set-points and temperature differences below are worked from, so changing them means
// reworking those tables.
const Feed hotGas{.z = {0.1, 0.7, 0.0, 0.15, 0.05}, .mdot = 1.0, .T = 400.0, .P = 5e5};
const Feed coldGas{.z = {0.0, 0.0, 0.0, 0.79, 0.21}, .mdot = 1.5, .T = 300.0, .P = 3e5};

using TwoCase = ExchangerCase<Exchanger>;

Defaults settings() {
  return Defaults("HX", "test exchanger");
}

// ---- construction and ports -------------------------------------------------------------------

TEST_F(UnitTest, ExchangerDefaults) {
  auto unit = rootUnit<Exchanger>("HX");
  EXPECT_TRUE(unit->reactions.empty());
  EXPECT_EQ(unit->option.value(), "UA");
  EXPECT_EQ(unit->U.value(), 100.0);
  EXPECT_EQ(unit->A.value(), 10.0);
  EXPECT_EQ(unit->Ft.value(), 1.0);
  EXPECT_EQ(unit->eta.value(), 1.0);
  EXPECT_EQ(unit->maxduty.value(), 100000.0);
  EXPECT_EQ(unit->MTDoption.value(), "LMTD");
  EXPECT_EQ(unit->hotflowoption.value(), "backward");
  EXPECT_EQ(unit->coldflowoption.value(), "forward");
  EXPECT_EQ(unit->name(), "Exchanger/HX");
  using L = VertexBase::Location;
  // clang-format off
  const std::pair<const char*, L> places[] = {
      {"in1", L::north}, {"out1", L::south}, {"in2", L::west}, {"out2", L::east}, {"coldin", L::east},
  };
  // clang-format on
  for (const auto& [port, location] : places)
    EXPECT_EQ(unit->locationFromPort(port), location) << port;

  // A stream attached under the port name coldin must land in inlet slot 1, counted from 0, which
  // is the cold side's.
  TestFlowsheet fs;
  auto& attached = fs.unit<Exchanger>(settings());
  Stream& cold = fs.stream("StreamVapor", "COLD");
  TestFlowsheet::attach(attached, cold, "coldin");
  EXPECT_EQ(attached.inlet(1), &cold);
}

TEST_F(UnitTest, ExchangerReactionCounts) {
  // The embedded reactions are created from their type names, so the types have to be registered
  // before the unit is built.
  registerReactions();
  Defaults two = settings();
  two.setInteger("nReactions", 2);
  two.setString("embeddedTypeReactions[0]", "ReactionOxidationEquilibriumCH4");
  two.setString("embeddedTypeReactions[1]", "ReactionYield");
  auto unit = rootUnit<Exchanger>("HX", two);
  // Of the two embedded reactions only the oxidation counts as an equilibrium; ReactionYield adds
  // nothing to this number.
  EXPECT_EQ(unit->nreactionEquilibriums.value(), 1);
  EXPECT_EQ(unit->reactionSides[0].value(), 0); // absent: the hot side
  Defaults huge = settings();
  // The upper bound is exclusive: INT_MAX itself is refused while the parameter is read, and the
  // message also names the constructor that asked for it.
  huge.setInteger("nReactions", INT_MAX);
  EXPECT_EQ(messageOf([&] { rootUnit<Exchanger>("HX", huge); }),
            thrownBy("Object::retrieveInteger") +
                "Generic Run-Time error: Integer parameter nReactions = 2147483647 must be "
                "stricly smaller than 2147483647\n" +
                calledFrom("Exchanger::Exchanger"));
  Defaults negative = settings();
  // A negative count is no error, unlike one that is too large: -5 is taken as 0 reactions.
  negative.setInteger("nReactions", -5);
  EXPECT_EQ(rootUnit<Exchanger>("HX", negative)->nReactions.value(), 0);
}

// ---- approaches --------------------------------------------------------------------------------

TEST_F(UnitTest, ExchangerApproachesByFlowDirections) {
  struct Case {
    const char* hot;
    const char* cold;
    // With opposed directions the cold approach is Thi - Tco = 400 - 330 = 70 and the hot one Tho
    // - Tci = 360 - 300 = 60. With equal directions the outlets meet each other, Tho - Tco = 30,
    // and the inlets each other, Thi - Tci = 100. Against a mixed cold side both ends of the hot
    // stream see Tco: 360 - 330 = 30 and 400 - 330 = 70.
    double coldApproach, hotApproach; // K
  };
  // Thi 400 K, Tci 300 K, Tho 360 K, Tco 330 K.
  // clang-format off
  const Case cases[] = {
      {.hot = "backward", .cold = "forward",  .coldApproach = 70, .hotApproach = 60},
      {.hot = "forward",  .cold = "backward", .coldApproach = 70, .hotApproach = 60},
      {.hot = "backward", .cold = "backward", .coldApproach = 30, .hotApproach = 100},
      {.hot = "forward",  .cold = "forward",  .coldApproach = 30, .hotApproach = 100},
      {.hot = "backward", .cold = "mixed",    .coldApproach = 30, .hotApproach = 70},
      {.hot = "mixed",    .cold = "forward",  .coldApproach = 30, .hotApproach = 30},
      {.hot = "mixed",    .cold = "mixed",    .coldApproach = 30, .hotApproach = 30},
  };
  // clang-format on
  TwoCase c(settings(), {hotGas, coldGas});
  c.unit.go(1, 0);
  for (const Case& k : cases) {
    c.unit.hotflowoption = std::string(k.hot);
    c.unit.coldflowoption = std::string(k.cold);
    // Drops the messages of the previous round, so that the check for no warnings speaks of this
    // pair of directions alone.
    c.unit.resetErrors();
    // The cold outlet temperature comes before the hot one. The inlet temperatures are not
    // arguments; they belong to the case set up above.
    c.unit.calculateApproaches(1, kelvin(330.0), kelvin(360.0));
    EXPECT_NEAR(c.unit.deltaTcoldApproach.value(), k.coldApproach, 1e-9) << k.hot << " " << k.cold;
    EXPECT_NEAR(c.unit.deltaThotApproach.value(), k.hotApproach, 1e-9) << k.hot << " " << k.cold;
    EXPECT_TRUE(c.unit.warnings().empty()) << k.hot << " " << k.cold;
  }
  // An unknown direction is accepted on assignment and refused only when the approaches are
  // calculated, with an error that names the side it was given for.
  c.unit.hotflowoption = std::string("counter");
  EXPECT_EQ(messageOf([&] { c.unit.calculateApproaches(0, kelvin(330.0), kelvin(360.0)); }),
            thrownBy("Exchanger::calculateApproaches") +
                "Model browsing error: Object counter not found in model HX of type Flow "
                "Direction option hot side\n");
}

TEST_F(UnitTest, ExchangerZeroApproachRestartsThatOutlet) {
  TwoCase c(settings(), {hotGas, coldGas});
  c.unit.go(1, 0);
  c.unit.resetErrors();
  // Countercurrent: Thi - Tco = 0.
  c.unit.calculateApproaches(0, kelvin(400.0), kelvin(360.0));
  // An approach of exactly zero is stored as it is and draws no warning; only a negative one does.
  EXPECT_TRUE(c.unit.warnings().empty());
  EXPECT_EQ(c.unit.deltaTcoldApproach.value(), 0.0);
  // Thi - Tco = 400 - 410 = -10 K. The warning records the sign, while the stored approach is its
  // magnitude, 10 K.
  c.unit.calculateApproaches(1, kelvin(410.0), kelvin(360.0));
  EXPECT_EQ(c.unit.warnings(), std::vector<std::string>{"negative deltaTcoldApproach"});
  EXPECT_NEAR(c.unit.deltaTcoldApproach.value(), 10.0, 1e-12);
  // The next calculation (Thot, which keeps the cold outlet in range) starts
  // the cold outlet at its inlet temperature.
  c.unit.option = std::string("Thot");
  c.unit.hotT = kelvin(350.0);
  // The restart shows only in the printed trace, since the converged outlet temperature no longer
  // tells where the iteration began. The output is therefore captured around this one call.
  testing::internal::CaptureStdout();
  c.unit.go(1, 0);
  const std::string trace = testing::internal::GetCapturedStdout();
  EXPECT_NE(trace.find("Resetting cold side outlet T"), std::string::npos);
  EXPECT_NE(trace.find("coldo->T = 300 K"), std::string::npos);
}

// ---- calculation -------------------------------------------------------------------------------

// An exchanger whose solver stops before its first iteration, so that go
// leaves the starting point in the unit and its outlets.
class UnsolvedExchanger : public Exchanger {
 public:
  // Model and VertexBase are virtual bases, so the most derived class has to construct them
  // itself; the arguments Exchanger would pass on to them are ignored here.
  UnsolvedExchanger(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
        Exchanger(defaults, id, store, parent, root) {
    solver_.setMaxIterations(0);
  }
};

// Where Newton's method stops short, the duty is bracketed on
// (0, maxduty): the same answer as the solved exchanger's.
TEST_F(UnitTest, ExchangerBracketsTheDutyWhereNewtonsMethodStops) {
  ExchangerCase<UnsolvedExchanger> c(settings(), {hotGas, coldGas});
  // The reference is an ordinary exchanger with the same settings and feeds, so that any
  // difference in the results comes from the solver's iteration limit alone.
  TwoCase solved(settings(), {hotGas, coldGas});
  testing::internal::CaptureStdout();
  c.unit.go(1, 0);
  solved.unit.go(1, 0);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(c.unit.errors().empty());
  EXPECT_NE(c.unit.maxduty.value(), 1e5); // the streams', not the default
  // The duty is compared relative to its size, one part in a million, and the outlet temperatures
  // within an absolute 1e-4 K.
  const double q = solved.unit.dutyhot.value();
  EXPECT_NEAR(c.unit.dutyhot.value(), q, 1e-6 * q);
  for (std::size_t i = 0; i < 2; ++i)
    EXPECT_NEAR(c.outs[i]->temperature.value(), solved.outs[i]->temperature.value(), 1e-4) << i;
}

TEST_F(UnitTest, ExchangerAreaBalanceFromTheMaximumDuty) {
  TwoCase c(settings(), {hotGas, coldGas});
  testing::internal::CaptureStdout();
  c.unit.go(1, 0);
  const std::string trace = testing::internal::GetCapturedStdout();
  Exchanger& u = c.unit;
  EXPECT_TRUE(u.errors().empty());
  EXPECT_NE(trace.find("Exchanger::go * Condition after convergence"), std::string::npos);
  // In the UA mode the area is an input, so the calculation must leave it at its default of 10.
  EXPECT_EQ(u.A.value(), 10.0);
  const double q = u.dutyhot.value();
  EXPECT_GT(q, 1e3);
  // The duty must lie strictly inside the bracket from 0 to maxduty; an answer at either end would
  // mean that the area balance was not solved.
  EXPECT_LT(q, u.maxduty.value());
  // The rating equation dutyhot = U Ft A MTD with the default values: 100 * 1 * 10 = 1000 W per
  // kelvin of mean temperature difference.
  EXPECT_NEAR(q, 100.0 * 1.0 * 10.0 * u.MTD.value(), 1e-6 * q);
  // With eta at its default of 1 nothing is lost, so the enthalpy flow given up by the hot stream
  // and that gained by the cold one must both equal the duty.
  EXPECT_NEAR(TwoCase::enthalpyFlow(*c.ins[0]) - TwoCase::enthalpyFlow(*c.outs[0]), q, 1e-6 * q);
  EXPECT_NEAR(TwoCase::enthalpyFlow(*c.outs[1]) - TwoCase::enthalpyFlow(*c.ins[1]), q, 1e-6 * q);
  EXPECT_NEAR(u.hotT.value(), c.outs[0]->temperature.value(), 1e-9);
  // The difference is taken as outlet minus inlet, so it is negative on the side that cools.
  EXPECT_NEAR(u.deltaThot.value(), u.hotT.value() - 400.0, 1e-9);
  // The largest pressure drop a side can have is its whole inlet pressure.
  EXPECT_EQ(u.deltaPhotMax.value(), 5e5);
  EXPECT_EQ(u.deltaPcoldMax.value(), 3e5);
  EXPECT_GE(u.NITER_Exchanger.value(), 1);
  const int iterations = u.NITER_Exchanger.value();
  // The simultaneous pass leaves the iterating to the outer solver, so the unit's own iteration
  // count must not move. It must also write as many residuals as there are unknowns, or the outer
  // system would not be square.
  u.go(2, 0);
  EXPECT_EQ(u.NITER_Exchanger.value(), iterations);
  EXPECT_EQ(u.residualCount(), u.size());
}

TEST_F(UnitTest, ExchangerOutletTemperatureSetPoints) {
  struct Case {
    const char* name;
    const char* option;
    double given;    // K, hotT or coldT
    // A set-point beyond the other side's inlet temperature is pulled back to 0.1 K inside it: 290
    // K becomes 300 + 0.1 = 300.1 K, and 420 K becomes 400 - 0.1 = 399.9 K.
    double expected; // K after the clip
    bool clipped;
    double hotFlow; // kg/s: the side set is the one that limits the duty
  };
  // clang-format off
  const Case cases[] = {
      {.name = "Thot",              .option = "Thot",  .given = 350.0, .expected = 350.0, .clipped = false, .hotFlow = 0.5},
      {.name = "Thot below Tci",    .option = "Thot",  .given = 290.0, .expected = 300.1, .clipped = true,  .hotFlow = 0.5},
      {.name = "Tcold",             .option = "Tcold", .given = 340.0, .expected = 340.0, .clipped = false, .hotFlow = 1.0},
      {.name = "Tcold above Thi",   .option = "Tcold", .given = 420.0, .expected = 399.9, .clipped = true,  .hotFlow = 1.0},
  };
  // clang-format on
  for (const Case& k : cases) {
    Feed hotFeed = hotGas;
    hotFeed.mdot = k.hotFlow;
    TwoCase c(settings(), {hotFeed, coldGas});
    const bool hot = std::string(k.option) == "Thot";
    c.unit.option = std::string(k.option);
    (hot ? c.unit.hotT : c.unit.coldT) = kelvin(k.given);
    c.unit.evaluate(1, 0);
    // The clip overwrites the set-point in the unit itself, so a value out of range is gone after
    // the run; the outlet stream has to agree with the corrected value.
    const Quantity& setPoint = hot ? c.unit.hotT : c.unit.coldT;
    EXPECT_NEAR(setPoint.value(), k.expected, 1e-9) << k.name;
    EXPECT_NEAR(c.outs[hot ? 0 : 1]->temperature.value(), k.expected, 1e-6) << k.name;
    // A clip is reported as an error starting with "Specified", yet the calculation goes on to a
    // result. Only those messages are counted, one for a clipped set-point and none otherwise.
    const auto& e = c.unit.errors();
    EXPECT_EQ(std::count_if(e.begin(), e.end(),
                            [](const std::string& t) { return t.find("Specified") == 0; }),
              k.clipped ? 1 : 0)
        << k.name;
    const double q = c.unit.dutyhot.value();
    // With an outlet temperature given the area is the result: the rating equation solved for A,
    // with U = 100 and Ft = 1.
    EXPECT_NEAR(c.unit.A.value(), q / (100.0 * c.unit.MTD.value()), 1e-9 * c.unit.A.value())
        << k.name;
  }
  TwoCase c(settings(), {hotGas, coldGas});
  // The calculation mode is matched with regard to case: "ua" is refused although "UA" is the
  // default.
  c.unit.option = std::string("ua");
  EXPECT_EQ(messageOf([&] { c.unit.evaluate(1, 0); }),
            thrownBy("Exchanger::go") +
                "Model browsing error: Object ua not found in model HX of type Calculation mode\n" +
                calledFrom("Exchanger::go"));
}

TEST_F(UnitTest, ExchangerBypassesLeaveTheOutletsCopiesOfTheInlets) {
  struct Case {
    const char* name;
    Feed hot, cold;
    std::vector<std::string> warnings;
  };
  // Equal inlet temperatures leave no driving force, and a cold stream without flow can take up no
  // heat. Each case must be recognised by its own warning.
  Feed sameT = coldGas;
  sameT.T = 400.0;
  Feed empty = coldGas;
  empty.mdot = 0.0;
  const char* const bypassEmpty = "Exchanger: empty inlet stream, bypassing block";
  const Case cases[] = {
      {.name = "isothermal",
       .hot = hotGas,
       .cold = sameT,
       .warnings = {"Exchanger: hot cold isothermal, bypassing block"}},
      {.name = "empty", .hot = hotGas, .cold = empty, .warnings = {bypassEmpty}},
  };
  for (const Case& k : cases) {
    TwoCase c(settings(), {k.hot, k.cold});
    // Values that no calculation would give, planted to tell what a bypass touches: hotT must
    // still be 333 K afterwards, while the duty of 10 W must be reset to 0.
    c.unit.hotT = kelvin(333.0);
    c.unit.dutyhot = Value(10.0, "W");
    testing::internal::CaptureStdout();
    c.unit.go(1, 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.unit.warnings(), k.warnings) << k.name;
    EXPECT_TRUE(c.unit.errors().empty()) << k.name;
    // A bypass counts as a calculation carried out, unlike refused inputs, which leave the count
    // at 0.
    EXPECT_EQ(c.unit.calculations(), 1) << k.name;
    EXPECT_EQ(c.unit.hotT.value(), 333.0) << k.name;
    EXPECT_EQ(c.unit.A.value(), 10.0) << k.name;
    EXPECT_EQ(c.unit.dutyhot.value(), 0.0) << k.name;
    EXPECT_EQ(c.unit.heat_losses.value(), 0.0) << k.name;
    for (std::size_t i = 0; i < 2; ++i) {
      // Exact equality is intended: the outlet takes over the inlet's state instead of being
      // recalculated from it.
      EXPECT_EQ(c.outs[i]->temperature.value(), c.ins[i]->temperature.value()) << k.name << i;
      EXPECT_EQ(c.outs[i]->pressure.value(), c.ins[i]->pressure.value()) << k.name << i;
      EXPECT_EQ(mdotOf(*c.outs[i]), mdotOf(*c.ins[i])) << k.name << i;
    }
  }
}

// In the simultaneous mode the outer solver owns dutyhot: a bypassed unit
// holds it at 0 W through its residual and never scales it over maxduty.
TEST_F(UnitTest, ExchangerBypassedInTheSimultaneousMode) {
  Feed sameT = coldGas;
  sameT.T = 400.0;
  Feed empty = coldGas;
  empty.mdot = 0.0;
  const std::pair<const char*, Feed> cases[] = {{"empty", empty}, {"isothermal", sameT}};
  for (const auto& [name, cold] : cases) {
    TwoCase c(settings(), {hotGas, cold});
    Exchanger& u = c.unit;
    u.maxduty = Value(0.0, "kW"); // a scaler over 0 .. maxduty would refuse it
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(u.go(1, 0)) << name; // the outlets at their inlets' states
    EXPECT_NO_THROW(u.go(2, 0)) << name;
    testing::internal::GetCapturedStdout();
    // Fatal on failure, because the vectors below are sized by size() while the unit writes
    // residualCount() residuals.
    ASSERT_EQ(u.residualCount(), u.size()) << name;
    // The count of -1 tells a bypassed unit from one whose solver ran.
    EXPECT_EQ(u.NITER_Exchanger.value(), -1) << name;
    // The outer solver's point: dutyhot 250 W, the outlets at their inlets'
    // states, which meet the outlets' flashes.
    u.dutyhot = Value(250.0, "W");
    const unsigned n = u.size();
    std::vector<double> x(n), f(n);
    JacobianMatrix J;
    J.resize(static_cast<int>(n));
    // The unknowns are first written in their physical units and then scaled in place; the
    // evaluation expects scaled ones, so the order matters.
    u.init(x.data());
    u.scalex(x.data());
    u(x.data(), f.data(), &J);
    // The first residual is the duty itself, so 250 W held against the required 0 W leaves 250.
    // Its derivative is taken with respect to the scaled unknown, which by the chain rule is the
    // slope of that unknown's scaler.
    EXPECT_NEAR(f[0], 250.0, 1e-9) << name;
    EXPECT_NEAR(J.at(0, 0), u.scaler(0).dx(x[0]), 1e-12 * u.scaler(0).dx(x[0])) << name;
    for (unsigned i = 1; i < n; ++i)
      EXPECT_NEAR(f[i], 0.0, 1e-9) << name << " residual " << i;
  }
}

TEST_F(UnitTest, ExchangerWithLossesBalancesItsEnergy) {
  TwoCase c(settings(), {hotGas, coldGas});
  // The cold side receives 0.9 of the hot duty, and the remaining tenth is the heat loss.
  c.unit.eta = Value(0.9);
  c.unit.go(1, 0);
  EXPECT_NEAR(c.unit.heat_losses.value(), 0.1 * c.unit.dutyhot.value(), 1e-6);
  // Keeps the comparison above from passing on a duty near zero: a loss over 500 W means a hot
  // duty over 5000 W.
  EXPECT_GT(c.unit.heat_losses.value(), 500.0);
  // The unit's energy balance does not close to zero here but to the declared loss, and
  // checkBalance must accept that without an error or a warning.
  EXPECT_EQ(c.unit.energyBalance().value(), c.unit.heat_losses.value());
  c.unit.checkBalance();
  EXPECT_TRUE(c.unit.errors().empty());
  EXPECT_TRUE(c.unit.warnings().empty());
}

// ---- derivatives ----------------------------------------------------------------------------

TEST_F(UnitTest, ExchangerJacobianMatchesFiniteDifferences) {
  TwoCase c(settings(), {hotGas, coldGas});
  c.unit.go(1, 0);
  // The second pass puts the unit in the simultaneous mode, starting from the solution the first
  // one found.
  c.unit.go(2, 0);
  // The factors move the unknowns one to three per cent off the solution, where the residuals
  // would vanish. The norm returned proves that the derivatives were compared at a point with
  // residuals that are not zero.
  const double norm = expectJacobianMatchesDifferences(c.unit, {1.01, 0.98, 1.02, 0.99, 0.97});
  EXPECT_GT(norm, 1e-12);
}

} // namespace

// Inputs no exchanger can have are refused with an error naming them, the
// outlets left as they were: a negative U would return the maximum duty, a
// negative area heat the hot side. An area the mode computes is no input.
TEST_F(UnitTest, ExchangerRefusesImpossibleInputs) {
  struct Row {
    const char* name;
    const char* option;
    const char* tag;
    // The value is in the unit the tagged quantity already has. The pressure drop of 6e5 Pa
    // exceeds the hot inlet's 5e5 Pa, hence the outlet pressure of -100000 in its message.
    double value;
    std::string error;                // none: calculated
    const char* pressureOption = "D"; // of the cold side
  };
  // clang-format off
  const Row rows[] = {
      {.name = "negative U",          .option = "UA",   .tag = "U",   .value = -100.0, .error = "U = -100: Overall heat transfer coefficient in terms of dutyhot must be above 0"},
      {.name = "no U",                .option = "UA",   .tag = "U",   .value = 0.0,    .error = "U = 0: Overall heat transfer coefficient in terms of dutyhot must be above 0"},
      {.name = "negative area",       .option = "UA",   .tag = "A",   .value = -10.0,  .error = "A = -10: Heat transfer area must be above 0"},
      {.name = "efficiency above 1",  .option = "UA",   .tag = "eta", .value = 1.5,    .error = "eta = 1.5: Heat transfer efficiency dutycold divided by dutyhot must be above 0 and at most 1"},
      {.name = "drop beyond the inlet", .option = "UA", .tag = "deltaPhot", .value = 6e5, .error = "hotP = -100000: the outlet pressure must be above 0"},
      {.name = "area a result",       .option = "Thot", .tag = "A",   .value = -10.0,  .error = ""},
      // Under a K pressure option on a side beta enters (1 - beta) / beta.
      {.name = "beta above 1, K",     .option = "UA",   .tag = "beta", .value = 1.5,   .error = "beta = 1.5: Fraction of deltaPmax when the pressure drop limitation logic will start acting must be above 0 and at most 1", .pressureOption = "K"},
      {.name = "beta 0, K",           .option = "UA",   .tag = "beta", .value = 0.0,   .error = "beta = 0: Fraction of deltaPmax when the pressure drop limitation logic will start acting must be above 0 and at most 1", .pressureOption = "K"},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TwoCase c(settings(), {hotGas, coldGas});
    c.unit.option = std::string(row.option);
    c.unit.hotT = Value(350.0, "K");
    // Every row starts with a beta out of range, which must go unnoticed under the pressure option
    // D. The tagged value is set afterwards, so the rows that test beta replace this one.
    c.unit.beta = Value(1.5);
    c.unit.coldoption = std::string(row.pressureOption);
    c.unit.Q(row.tag) = Value(row.value, c.unit.Q(row.tag).units());
    const double before = c.outs[0]->temperature.value();
    c.unit.go(1, 0);
    if (row.error.empty()) {
      // The streamed part is evaluated only when the check fails, so front() is not called on an
      // empty list.
      EXPECT_TRUE(c.unit.errors().empty()) << c.unit.errors().front();
      // The area of -10 was replaced by a calculated one, which is why it is not refused in this
      // mode.
      EXPECT_GT(c.unit.A.value(), 0.0);
      continue;
    }
    // The whole list is compared: a refused input gives exactly one error, and nothing may follow
    // it from a calculation that went ahead.
    EXPECT_EQ(c.unit.errors(), std::vector<std::string>{row.error});
    EXPECT_EQ(c.outs[0]->temperature.value(), before);
    EXPECT_EQ(c.unit.calculations(), 0);
  }
}

} // namespace exchangertest
