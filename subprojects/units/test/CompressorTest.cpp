// The compressor: pressure options, the isentropic and the real outlet
// state, the power chain, empty feeds, the simultaneous system and the
// restore from a store.

#include "FlashDrumTestSupport.h"
#include "UnitMessages.h"

#include "../../persistency/test/RecordingStore.h"

#include "vurex/test/ErrorMessage.h"
#include "vurex/test/JacobianCheck.h"
#include "vurex/units/Compressor.h"
#include "vurex/utility/Error.h"

#include <gtest/gtest.h>

#include <cmath>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace compressortest {

namespace {

using namespace unittest;

// Pascals in one bar, so a table entry such as 6 * bar reads directly as 6e5 Pa.
constexpr double bar = 1e5;
// A pure component in the third of the five positions. The liquid test feeds it in place of the
// dry gas.
const std::vector<double> water{0.0, 0.0, 1.0, 0.0, 0.0};

// The tag COMP is part of what the tests compare: the message for an unknown pressure option names
// the model by it.
Defaults compressorSettings() {
  return Defaults("COMP", "test compressor");
}

using CompressorCase = DrumCase<Compressor>;

// Each feed is given as mass flow, temperature and pressure. The stream type can be swapped, which
// the simultaneous test uses to run the same gas through StreamPengRobinsonVapor.
CompressorCase gasCase(const std::vector<Feed>& feeds, const std::string& type = "StreamVapor") {
  return CompressorCase(feeds, dryGas(), type, compressorSettings());
}

// On these properties the upper-case H and S are molar and the lower-case h and s are per mass.
// The checks below multiply the former by ndot and the latter by mdot.
const Phase::MassMolarProperties& totalOf(const Stream& stream) {
  return *stream.totalProperties();
}

// The molar entropy of a fresh stream of `like`'s type and composition,
// flashed at T, P: an independent evaluation of the isentropic state.
double entropyAt(TestFlowsheet& fs, const std::string& type, double T, double P) {
  // The probe lives in the case's own flowsheet but is attached to no unit, so it cannot disturb
  // the balance checked later. A flow of 1 kg/s is enough because a molar entropy does not depend
  // on the flow.
  Stream& probe = fs.stream(type, "PROBE");
  feed(probe, dryGas(), 1.0, T, P);
  return totalOf(probe).S.value();
}

// Each row fixes the outlet pressure in one of two ways and then follows the power from the
// isentropic state to the electrical supply. The pressure drop counts as inlet minus outlet, so a
// compression has a negative deltaP: from 2 bar, a drop of -4 bar gives 2 - (-4) = 6 bar.
TEST_F(UnitTest, CompressorPressureOptionsAndPowerChain) {
  struct Case {
    const char* name;
    const char* option;
    const char* given; // "P" or "deltaP"
    double value;      // [Pa]
    double Pout;       // expected outlet pressure [Pa]
    // Whether the "DeltaP clipped" warning is expected. It is the one warning a row may leave
    // behind.
    bool clipped;
    // Selects the direction of the power chain checked below: the efficiencies divide in a
    // compression and multiply in an expansion.
    bool compression;
  };
  // In the clipped row the drop asked for is 0.95 * 2 = 1.9 bar, which would leave 0.1 bar. The
  // unit stops the drop at 0.9 of the inlet pressure, so 0.2 bar is expected.
  const double Pin = 2 * bar;
  // clang-format off
  const Case cases[] = {
      {.name = "P above the inlet", .option = "P", .given = "P",      .value = 6 * bar,     .Pout = 6 * bar,   .clipped = false, .compression = true},
      {.name = "D negative",        .option = "D", .given = "deltaP", .value = -4 * bar,    .Pout = 6 * bar,   .clipped = false, .compression = true},
      {.name = "D large negative",  .option = "D", .given = "deltaP", .value = -40 * bar,   .Pout = 42 * bar,  .clipped = false, .compression = true},
      {.name = "D clipped",         .option = "D", .given = "deltaP", .value = 0.95 * Pin,  .Pout = 0.1 * Pin, .clipped = true,  .compression = false},
      {.name = "P expansion",       .option = "P", .given = "P",      .value = 1 * bar,     .Pout = 1 * bar,   .clipped = false, .compression = false},
  };
  // clang-format on
  for (const Case& k : cases) {
    // A fresh case for each row keeps warnings, results and the calculation count of one row out
    // of the next.
    CompressorCase c = gasCase({{2.0, 320.0, Pin}});
    c.unit.option = std::string(k.option);
    // Three different efficiencies, so that a factor left out of the chain or used at the wrong
    // step changes a checked number.
    c.set("theta", 0.8);
    c.set("etaM", 0.95);
    c.set("etaE", 0.9);
    c.set(k.given, k.value, "Pa");
    // The inlet's molar enthalpy, molar entropy and molar flow are read before the calculation and
    // serve as the reference for both outlet states.
    const double Hin = totalOf(*c.ins[0]).H.value();
    const double Sin = totalOf(*c.ins[0]).S.value();
    const double ndot = totalOf(*c.ins[0]).ndot.value();
    c.unit.calculate(0);
    // The streamed text is evaluated only when the assertion fails, so front() is not reached on
    // an empty error list.
    ASSERT_TRUE(c.unit.errors().empty()) << k.name << ": " << c.unit.errors().front();
    EXPECT_TRUE(c.out.errors().empty()) << k.name;
    EXPECT_EQ(c.hasWarning("DeltaP clipped"), k.clipped) << k.name;
    EXPECT_NEAR(c.out.pressure.value(), k.Pout, 1e-6) << k.name;
    EXPECT_NEAR(c.q("P"), k.Pout, 1e-6) << k.name;
    EXPECT_NEAR(c.q("cr"), k.Pout / Pin, 1e-12) << k.name;
    // With option P the drop is a result: in the first row 2 - 6 = -4 bar.
    if (std::string(k.option) == "P") {
      EXPECT_NEAR(c.q("deltaP"), Pin - k.Pout, 1e-6) << k.name;
    }
    const double Wfis = c.q("Wfis");
    const double Wf = c.q("Wf");
    // Relative to the isentropic power, since the rows differ widely in pressure ratio and
    // therefore in the size of their powers.
    const double tol = 1e-12 * std::fabs(Wfis);
    // Compression needs more power at each step towards the supply. For Wfis = 100 W the chain is
    // Wf = 100 / 0.8 = 125 W, Wm = 125 / 0.95 = 131.6 W and We = 131.6 / 0.9 = 146.2 W.
    if (k.compression) {
      EXPECT_LT(c.q("deltaP"), 0.0) << k.name;
      EXPECT_GT(c.q("cr"), 1.0) << k.name;
      EXPECT_GT(Wfis, 0.0) << k.name;
      EXPECT_NEAR(Wf, Wfis / 0.8, tol) << k.name;
      EXPECT_NEAR(c.q("Wm"), Wf / 0.95, tol) << k.name;
      EXPECT_NEAR(c.q("We"), Wf / 0.95 / 0.9, tol) << k.name;
      EXPECT_LT(c.q("duty"), 0.0) << k.name;
      EXPECT_GT(c.q("Tis"), 320.0) << k.name;
      EXPECT_GT(c.q("T"), c.q("Tis")) << k.name; // losses heat the gas further
    } else {
      // Expansion delivers power, counted negative, and loses some at each step. For Wfis = -100 W
      // the chain is Wf = -80 W, Wm = -76 W and We = -68.4 W.
      EXPECT_LT(Wfis, 0.0) << k.name;
      EXPECT_NEAR(Wf, 0.8 * Wfis, tol) << k.name;
      EXPECT_NEAR(c.q("Wm"), 0.95 * Wf, tol) << k.name;
      EXPECT_NEAR(c.q("We"), 0.9 * 0.95 * Wf, tol) << k.name;
      EXPECT_GT(c.q("duty"), 0.0) << k.name;
      EXPECT_LT(c.q("Tis"), 320.0) << k.name;
    }
    // Compared exactly: the duty is the shaft power with its sign turned, negative when the
    // compressor takes up work.
    EXPECT_EQ(c.q("duty"), -Wf) << k.name;
    // Three-phase current: the electrical power over the square root of 3, the 380 V supply and a
    // power factor of 0.9. The divisor is about 592.4 V, so 1000 W would give 1.69 A; an expansion
    // gives a negative current.
    EXPECT_NEAR(c.q("i"), c.q("We") / (std::sqrt(3.0) * 380.0 * 0.9), 1e-12 * std::fabs(Wf))
        << k.name;
    // The isentropic state: the inlet's molar entropy at the outlet
    // pressure, also by an independent flash at Tis.
    const Stream& is = *c.unit.isentropic();
    EXPECT_EQ(is.tag(), "ISENTROPIC") << k.name;
    EXPECT_NEAR(totalOf(is).S.value(), Sin, 1e-6 * std::fabs(Sin)) << k.name;
    EXPECT_NEAR(is.pressure.value(), k.Pout, 1e-6) << k.name;
    // Exact, because Tis has to be the isentropic stream's own temperature and not a second
    // estimate of it.
    EXPECT_EQ(c.q("Tis"), is.temperature.value()) << k.name;
    EXPECT_NEAR(entropyAt(c.fs, "StreamVapor", c.q("Tis"), k.Pout), Sin, 1e-6 * std::fabs(Sin))
        << k.name;
    // The isentropic power once more, from enthalpy flows per mass: the isentropic stream's flow
    // times its h, less the 2 kg/s of feed times the inlet's h.
    EXPECT_NEAR(totalOf(is).mdot.value() * totalOf(is).h.value() -
                    2.0 * totalOf(*c.ins[0]).h.value(),
                Wfis, 1e-9 * std::fabs(Wfis))
        << k.name;
    // The real outlet: the inlet's molar enthalpy plus Wf / ndot.
    EXPECT_NEAR(totalOf(c.out).H.value(), Hin + Wf / ndot, 1e-9 * std::fabs(Hin)) << k.name;
    EXPECT_EQ(c.q("T"), c.out.temperature.value()) << k.name;
    EXPECT_EQ(c.q("alfa"), 1.0) << k.name;
    // The entropy flow counts as inlet minus outlet, so the losses at theta = 0.8 make deltas
    // negative. That must not raise the "negative entropy generation" warning, which is checked
    // below.
    EXPECT_NEAR(c.q("deltas"), 2.0 * (totalOf(*c.ins[0]).s.value() - totalOf(c.out).s.value()),
                1e-9)
        << k.name;
    // The balance of the attached streams agrees with the duty.
    EXPECT_EQ(c.unit.energyBalance().value(), c.q("duty")) << k.name;
    // Any imbalance would show in the unit's error list, so the list is read again after this
    // call.
    c.unit.checkBalance();
    EXPECT_TRUE(c.unit.errors().empty()) << k.name;
    EXPECT_TRUE(c.unit.warnings().empty() || k.clipped) << k.name;
    EXPECT_FALSE(c.hasWarning("negative entropy generation")) << k.name;
    EXPECT_EQ(c.unit.NITER.value(), -1) << k.name;
    // One successful calculate counts once. The refused inputs further down leave the count at 0.
    EXPECT_EQ(c.unit.calculations(), 1) << k.name;
  }
}

// No efficiency is set here, so the expected numbers pin the defaults: changing one of them breaks
// this test.
TEST_F(UnitTest, CompressorDefaultsGiveTheCurrentAtTheDefaultSupply) {
  CompressorCase c = gasCase({{1.0, 300.0, 1 * bar}});
  c.set("P", 2 * bar, "Pa");
  c.unit.calculate(0);
  ASSERT_TRUE(c.unit.errors().empty()) << c.unit.errors().front();
  // 0.81 is the product of the three default efficiencies. It divides because raising 1 bar to 2
  // bar is a compression.
  const double We = c.q("Wfis") / 0.81;
  EXPECT_NEAR(c.q("We"), We, 1e-9 * We);
  EXPECT_NEAR(c.q("i"), We / (std::sqrt(3.0) * 380.0 * 0.9), 1e-12 * We);
  // We is a result of the unit, so it must be flagged as output and not as something the user
  // gave.
  EXPECT_TRUE(c.unit.We.output());
  EXPECT_FALSE(c.unit.We.input());
  EXPECT_EQ(c.unit.NITER.value(), -1);
}

// The lower inlet pressure, 2 bar, is the reference for the whole unit. It gives deltaPMax = 2
// bar, a ratio of 8 / 2 = 4 and a drop of 2 - 8 = -6 bar.
TEST_F(UnitTest, CompressorMixesInletsAtTheLowestPressure) {
  CompressorCase c = gasCase({{1.0, 300.0, 3 * bar}, {3.0, 340.0, 2 * bar}});
  c.set("P", 8 * bar, "Pa");
  c.unit.calculate(0);
  ASSERT_TRUE(c.unit.errors().empty()) << c.unit.errors().front();
  EXPECT_EQ(c.q("deltaPMax"), 2 * bar);
  EXPECT_NEAR(c.q("cr"), 4.0, 1e-12);
  EXPECT_NEAR(c.q("deltaP"), -6 * bar, 1e-6);
  // The average is weighted by flow: (1 * 300 + 3 * 340) / 4 = 330 K, where a plain mean would
  // give 320 K.
  EXPECT_NEAR(c.q("Tavg"), (300.0 + 3.0 * 340.0) / 4.0, 1e-12);
  EXPECT_NEAR(totalOf(c.out).mdot.value(), 4.0, 1e-12);
  c.unit.checkBalance();
  EXPECT_TRUE(c.unit.errors().empty());
}

TEST_F(UnitTest, CompressorOfALiquidReportsNoVapour) {
  CompressorCase c({{1.0, 300.0, 1 * bar}}, water, "StreamLiquid", compressorSettings());
  // Preset to a value that is wrong for a liquid, so that the 0 found afterwards must have been
  // written by the calculation.
  c.unit.alfa = Value(0.5);
  c.set("P", 10 * bar, "Pa");
  c.unit.calculate(0);
  ASSERT_TRUE(c.unit.errors().empty()) << c.unit.errors().front();
  EXPECT_EQ(c.q("alfa"), 0.0);
}

TEST_F(UnitTest, CompressorWithoutFlowGivesZerosAndNoNaN) {
  // Mode 1 and mode 2 are run alike. Mode 2 also needs its equations set up first and has its
  // residuals checked at the end.
  for (int mode : {1, 2}) {
    CompressorCase c = gasCase({{1.0, 300.0, 2 * bar}});
    // The feed keeps its temperature and pressure but loses its flow. The fractions are then
    // recalculated without a flash, so the stream is consistent before the unit reads it.
    c.ins[0]->totalPhase()->totalFlow().clear();
    c.ins[0]->calculateXnoFlash(Vurex::Utility::MassBalanceMode::Nx);
    // Each result starts at 7, so a zero found later was written by the unit and is not a leftover
    // initial value.
    for (const char* tag : {"Wfis", "Wf", "Wm", "We", "i", "duty", "deltas"})
      c.set(tag, 7.0, tag == std::string("deltas") ? "W/K" : (tag == std::string("i") ? "A" : "W"));
    // The counterpart of the sevens: without flow this quantity must keep the value it had,
    // neither cleared nor recalculated.
    c.set("flowcoefficient", 123.0, "kg/m7");
    c.set("P", 4 * bar, "Pa");
    if (mode == 2) c.unit.setup_of();
    c.unit.go(mode, 0);
    const std::string name = "mode " + std::to_string(mode);
    for (const char* tag : {"Wfis", "Wf", "Wm", "We", "i", "duty", "deltas"})
      EXPECT_EQ(c.q(tag), 0.0) << name << " " << tag;
    EXPECT_EQ(c.q("flowcoefficient"), 123.0) << name;
    // The 2 bar and 300 K of the empty feed are not used. An inlet without flow counts for
    // nothing, and these fixed values take the place of the lowest pressure and the average
    // temperature.
    EXPECT_EQ(c.q("deltaPMax"), 101325.0) << name;
    EXPECT_EQ(c.q("Tavg"), 298.15) << name;
    // Sweeps the unit's registered quantities, so a division by the zero flow shows up in results
    // not named above as well.
    for (const auto& [tag, q] : c.unit.quantities())
      EXPECT_FALSE(std::isnan(q->value())) << name << " " << tag;
    // The cast gives both list entries the type const Stream*, without which the initializer list
    // has no common type to deduce.
    for (const Stream* s : {static_cast<const Stream*>(&c.out), c.unit.isentropic()}) {
      for (const auto& [tag, q] : s->quantities())
        EXPECT_FALSE(std::isnan(q->value())) << name << " " << s->tag() << " " << tag;
      for (const auto& [tag, q] : s->totalPhase()->quantities())
        EXPECT_FALSE(std::isnan(q->value())) << name << " " << s->tag() << " Tphase." << tag;
    }
    if (mode == 2) {
      // The system stays square without flow: as many residuals as unknowns.
      EXPECT_EQ(c.unit.residualCount(), c.unit.size()) << name;
      std::vector<Value> y(c.unit.size());
      c.unit.calculateResiduals(y, 0);
      for (const Value& r : y)
        EXPECT_FALSE(r.isNan()) << name;
    }
  }
}

TEST_F(UnitTest, CompressorRejectsMalformedSettingsBeforeChangingAStream) {
  {
    CompressorCase c = gasCase({{1.0, 300.0, 2 * bar}});
    c.unit.option = std::string("X");
    // A marker pressure on the outlet. If it survives, the option was rejected before the outlet
    // was written to.
    c.out.pressure = pascal(7 * bar);
    const double flow = c.out.totalPhase()->totalFlow().value();
    // The text messageOf gives when the call returns normally: an unknown option is recorded on
    // the unit and does not throw.
    EXPECT_EQ(messageOf([&] { c.unit.calculate(0); }), "(nothing thrown)");
    EXPECT_EQ(
        c.unit.errors(),
        std::vector<std::string>{
            "Model browsing error: Object X not found in model COMP of type pressure option"});
    EXPECT_EQ(c.out.pressure.value(), 7 * bar);
    EXPECT_EQ(c.out.totalPhase()->totalFlow().value(), flow);
    EXPECT_EQ(c.unit.calculations(), 0);
  }
}

// Inputs no compressor can have are refused with an error naming them, and
// nothing is calculated: an efficiency outside (0, 1] (at 1.5 the outlet
// would leave colder than the isentropic outlet, the entropy falling), an
// outlet pressure not above 0, given or left by a drop beyond the inlet
// pressure (it would reach the logarithm of the ideal-gas entropy).
TEST_F(UnitTest, CompressorRefusesImpossibleInputs) {
  struct Row {
    const char* name;
    const char* option;
    // Applied on top of a valid P of 4 bar, so that a row holds nothing but the inputs that make
    // it impossible.
    std::vector<std::pair<const char*, double>> settings; // SI
    std::string error;
  };
  // For the last row the drop is 1.2 * 2e5 = 2.4e5 Pa, which leaves 2e5 - 2.4e5 = -4e4 Pa. Beta is
  // raised to 1.5 there so that the drop is not clipped first and the pressure check is reached.
  const double Pin = 2 * bar;
  // clang-format off
  const Row rows[] = {
      {.name = "isentropic yield above 1", .option = "P", .settings = {{"theta", 1.5}},  .error = "theta = 1.5: Isentropic yield must be above 0 and at most 1"},
      {.name = "no mechanical efficiency", .option = "P", .settings = {{"etaM", 0.0}},   .error = "etaM = 0: Mechanical efficiency must be above 0 and at most 1"},
      {.name = "negative electrical one",  .option = "P", .settings = {{"etaE", -0.5}},  .error = "etaE = -0.5: Electrical efficiency must be above 0 and at most 1"},
      {.name = "power factor above 1",     .option = "P", .settings = {{"cosphi", 1.2}}, .error = "cosphi = 1.2: cosine of phi must be above 0 and at most 1"},
      {.name = "outlet pressure 0",        .option = "P", .settings = {{"P", 0.0}},      .error = "P = 0: Pressure must be above 0"},
      {.name = "outlet pressure below 0",  .option = "P", .settings = {{"P", -1e4}},     .error = "P = -10000: Pressure must be above 0"},
      {.name = "drop beyond the inlet",    .option = "D", .settings = {{"beta", 1.5}, {"deltaP", 1.2 * Pin}},
       .error = "P = -40000: the outlet pressure must be above 0"},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CompressorCase c = gasCase({{1.0, 300.0, Pin}});
    c.unit.option = std::string(row.option);
    // Set before the row's own settings, because two rows replace this P by an impossible one.
    c.set("P", 4 * bar, "Pa");
    for (const auto& [tag, value] : row.settings)
      c.set(tag, value, std::string(tag) == "P" || std::string(tag) == "deltaP" ? "Pa" : "");
    const double T = c.out.temperature.value();
    c.unit.calculate(0);
    // The whole list is compared, so a refused input must give exactly one error and no
    // consequential ones.
    EXPECT_EQ(c.unit.errors(), std::vector<std::string>{row.error});
    EXPECT_EQ(c.unit.calculations(), 0);
    EXPECT_EQ(c.out.temperature.value(), T);
    EXPECT_EQ(c.q("Wf"), 0.0);
  }
  // An efficiency of exactly 1 is a possible one.
  CompressorCase c = gasCase({{1.0, 300.0, Pin}});
  c.set("P", 4 * bar, "Pa");
  for (const char* tag : {"theta", "etaM", "etaE"})
    c.set(tag, 1.0);
  c.unit.calculate(0);
  EXPECT_TRUE(c.unit.errors().empty()) << c.unit.errors().front();
  // Without losses both outlet states coincide. They come from separate flashes, one at the
  // inlet's entropy and one at a given enthalpy, hence a tolerance and not equality.
  EXPECT_NEAR(c.q("T"), c.q("Tis"), 1e-6);
}

TEST_F(UnitTest, CompressorWithoutAnOutletDoesNothing) {
  {
    // Wired by hand, since the shared case comes with an outlet attached.
    TestFlowsheet fs;
    Compressor& unit = fs.unit<Compressor>(compressorSettings());
    Stream& in = fs.stream("StreamVapor", "IN");
    feed(in, dryGas(), 1.0, 300.0, 2 * bar);
    TestFlowsheet::attach(unit, in, "in");
    unit.initializeNonPersistents();
    unit.setup_of();
    // The isentropic stream is a copy of the outlet, so none is made while there is no outlet, and
    // calculate must cope with the null pointer.
    EXPECT_EQ(unit.isentropic(), nullptr);
    unit.calculate(0);
    EXPECT_EQ(unit.errors(), std::vector<std::string>{"no outlet connected, nothing to do"});
  }
}

TEST_F(UnitTest, CompressorPortsAndTheirSides) {
  CompressorCase c = gasCase({{1.0, 300.0, 2 * bar}, {1.0, 300.0, 2 * bar}});
  // -1 means no limit on the inlets, while the outlet side takes a single stream.
  EXPECT_EQ(c.unit.maxNIn.value(), -1);
  EXPECT_EQ(c.unit.maxNOut.value(), 1);
  // One letter per inlet position, R marking a required one: the first inlet must be connected.
  EXPECT_EQ(c.unit.constraints.value(), "R");
  EXPECT_EQ(c.unit.name(), "Compressor/" + c.unit.fullTag());
  // The one outlet port sits on the south side. Any other name tried, even the nonexistent out2
  // and x, falls back to north.
  EXPECT_EQ(c.unit.locationFromPort("out1"), VertexBase::south);
  for (const char* port : {"in1", "in2", "out2", "x"})
    EXPECT_EQ(c.unit.locationFromPort(port), VertexBase::north) << port;
}

TEST_F(UnitTest, CompressorStoresNoIsentropicStreamAndMakesItOnce) {
  CompressorCase c = gasCase({{1.0, 300.0, 2 * bar}});
  c.set("P", 5 * bar, "Pa");
  c.unit.calculate(0);
  ASSERT_TRUE(c.unit.errors().empty()) << c.unit.errors().front();
  RecordingStore store;
  store.firstFreeId = 100;
  const int id = c.unit.insert(store);
  // The unit's own row and nothing else: the isentropic stream can be rebuilt from the outlet and
  // Tis, so it is not stored.
  ASSERT_EQ(store.nodes.size(), 1U);
  for (const auto& [nid, row] : store.nodes)
    EXPECT_NE(row.tag, "ISENTROPIC");
  const int outId = c.out.insert(store);
  Compressor restored(Defaults(), id, &store, nullptr, nullptr);
  restored.readQuantities(store);
  std::unique_ptr<Node> out =
      NodeFactory::create("StreamVapor", Defaults(), outId, &store, nullptr, nullptr);
  out->readQuantities(store);
  auto& outlet = dynamic_cast<Stream&>(*out);
  outlet.initializeNonPersistents();
  // attach takes the port name by reference and writes the final name back, so it needs a
  // variable, set anew before the second call.
  std::string port = "in";
  restored.attach(c.ins[0], port);
  port = "out";
  restored.attach(&outlet, port);
  // Reading and attaching do not make the isentropic stream. That is left to
  // initializeNonPersistents, which needs the outlet attached and Tis read by then.
  EXPECT_EQ(restored.isentropic(), nullptr);
  EXPECT_EQ(restored.Tis.value(), c.q("Tis"));
  restored.initializeNonPersistents();
  const Stream* first = restored.isentropic();
  ASSERT_NE(first, nullptr);
  // The new copy starts from the stored Tis, so it is usable before the first calculation.
  EXPECT_EQ(first->temperature.value(), c.q("Tis"));
  // A repeated call must keep the existing stream, otherwise pointers obtained earlier would
  // dangle. The recalculation below must keep it too.
  restored.initializeNonPersistents();
  EXPECT_EQ(restored.isentropic(), first);
  restored.calculate(0);
  EXPECT_TRUE(restored.errors().empty());
  EXPECT_EQ(restored.isentropic(), first);
  EXPECT_NEAR(restored.Wf.value(), c.q("Wf"), 1e-9 * std::fabs(c.q("Wf")));
  EXPECT_EQ(restored.NITER.value(), -1);
}

// The isentropic copy is the compressor's own stream, outside the
// flowsheet: a failure of its flash is the compressor's. Its flash is held
// to no iteration and asked for the highest pressure an input may hold, so
// no further Newton step or fallback can finish it.
TEST_F(UnitTest, CompressorRecordsAFailedIsentropicFlash) {
  CompressorCase c = gasCase({{1.0, 300.0, 2 * bar}});
  c.set("P", 5 * bar, "Pa");
  // This first calculation has to succeed: it provides the results to compare with, and the
  // isentropic stream exists when its solver is restricted below.
  c.unit.calculate(0);
  ASSERT_TRUE(c.unit.errors().empty());
  // The results of the calculation that succeeded: the failed one leaves them.
  const char* results[] = {"Wfis", "Wf", "Wm", "We", "T", "Tis", "duty", "deltas", "cr"};
  std::vector<double> before;
  for (const char* tag : results)
    before.push_back(c.q(tag));
  // The unit hands out its isentropic stream as const; the test casts that away to reach the
  // solver.
  auto& isentropic = const_cast<Stream&>(*c.unit.isentropic());
  isentropic.solver().setMaxIterations(0);
  c.set("P", 1e9, "Pa");
  c.unit.calculate(0);
  // The unit must repeat each of the stream's errors in the same order, with a prefix that tells
  // where it came from.
  std::vector<std::string> expected;
  for (const std::string& e : isentropic.errors())
    expected.push_back("isentropic stream: " + e);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(c.unit.errors(), expected);
  for (const std::string& w : c.unit.warnings())
    EXPECT_EQ(w.rfind("isentropic stream: ", 0), 0u) << w;
  // Compared exactly: even cr, which follows directly from the new P, must stay at the value of
  // the last successful calculation.
  for (std::size_t k = 0; k < before.size(); ++k)
    EXPECT_EQ(c.q(results[k]), before[k]) << results[k];
}

TEST_F(UnitTest, CompressorSimultaneousResidualsAndJacobian) {
  CompressorCase c = gasCase({{2.0, 320.0, 2 * bar}}, "StreamPengRobinsonVapor");
  c.set("P", 6 * bar, "Pa");
  c.set("theta", 0.75);
  c.unit.calculate(0);
  ASSERT_TRUE(c.unit.errors().empty()) << c.unit.errors().front();
  // The simultaneous mode starts from the sequential solution just found, which is why the
  // residuals can be expected to vanish at once.
  c.unit.go(2, 0);
  // The unit adds no equations of its own: its system is the outlet's flash followed by that of
  // the isentropic state, so both sizes must add up.
  const unsigned nOut = c.out.objective()->size();
  const unsigned nIs = const_cast<Stream*>(c.unit.isentropic())->objective()->size();
  ASSERT_GT(nOut, 0U);
  ASSERT_GT(nIs, 0U);
  EXPECT_EQ(c.unit.size(), nOut + nIs);
  EXPECT_EQ(c.unit.residualCount(), nOut + nIs);
  // At the sequential solution both flashes' residuals vanish.
  std::vector<Value> y(c.unit.size());
  c.unit.calculateResiduals(y, 0);
  for (unsigned i = 0; i < c.unit.size(); ++i)
    EXPECT_NEAR(y[i].value(), 0.0, 1e-7) << c.unit.unknownName(i);

  ObjectiveNleAd& objective = c.unit;
  const unsigned n = objective.size();
  // The Jacobian is compared with finite differences away from the solution, with the unknowns
  // moved by factors of 1.01 and 0.98. At the solution itself, terms multiplied by a residual
  // would vanish and an error in them would go unseen.
  jacobiancheck::expectJacobianMatchesDifferencesAt(
      objective, jacobiancheck::scaledStartMovedBy(objective, {1.01, 0.98}),
      {.relativeStep = 1e-6, .stepFloor = 1e-3, .tolerance = 1e-6},
      [&](const std::vector<double>& f) {
        EXPECT_GT(jacobiancheck::squaredNorm(f), 1e-12); // not converged
        // The outlet's residuals first, then the isentropic state's.
        c.unit.calculateResiduals(y, 0);
        std::vector<Value> own(n);
        // The offset is where a part writes its first residual: the outlet from 0, the isentropic
        // state from nOut. The combined vector must match this layout exactly.
        c.out.objective()->calculateResiduals(own, 0);
        const_cast<Stream*>(c.unit.isentropic())->objective()->calculateResiduals(own, nOut);
        for (unsigned i = 0; i < n; ++i)
          EXPECT_EQ(y[i].value(), own[i].value()) << c.unit.unknownName(i);
        // Both blocks must be nonzero at the moved point, or the equality above could be a
        // comparison of zeros.
        EXPECT_NE(y[0].value(), 0.0);
        EXPECT_NE(y[nOut].value(), 0.0);
      });
}

} // namespace

} // namespace compressortest
