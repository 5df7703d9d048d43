// The liquid-ring vacuum pump: its units, streams, ports, icon and limits,
// the torn ring liquid and fixed inputs of setup, what pre passes down and
// post collects, the purge extremes, the sequential-only solution, a pump
// not fed from outside and a converged pump on a humid suction gas.

#include "CompositeUnitTestSupport.h"

#include "../../persistency/test/RecordingStore.h"
#include "vurex/flowsheet/LiquidRingVacuumPump.h"

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace liquidringvacuumpumptest {

namespace {

using namespace compositetest;
using unittest::mdotOf;

const std::string streamType = "StreamIdealLiquidVapor";

class LiquidRingVacuumPumpTest : public CompositeUnitTest {
 protected:
  static std::unique_ptr<LiquidRingVacuumPump> make() {
    return makeRoot<LiquidRingVacuumPump>("LiquidRingVacuumPump", Defaults("LRVP", "pump"));
  }
};

// A pump inside a host: humid CO2/N2 drawn from vacuum, water make-up.
class FedPumpTest : public LiquidRingVacuumPumpTest {
 protected:
  void SetUp() override {
    LiquidRingVacuumPumpTest::SetUp();
    build(5e4);
  }
  // A new host whose suction gas arrives at `suctionPressure` [Pa].
  void build(double suctionPressure) {
    host = std::make_unique<Host>("LiquidRingVacuumPump", Defaults());
    suction = &host->feedInto(streamType, "GAS", "in1");
    makeup = &host->feedInto(streamType, "WATER", "in2");
    discharge = &host->productOf(streamType, "OUT", "out1");
    drain = &host->productOf(streamType, "DRAIN", "out2");
    feed(*suction, fractionsOf({{"CO2", 0.5}, {"N2", 0.45}, {"H2O", 0.05}}), 0.05, 300.0,
         suctionPressure);
    feed(*makeup, fractionsOf({{"H2O", 1.0}}), 0.05, 290.0, 1.2e5);
  }
  LiquidRingVacuumPump& pump() { return host->unit<LiquidRingVacuumPump>(); }
  // Sets up the host and solves it until the pump's iteration has converged
  // to `tolerance`.
  void solve(double tolerance = 1e-6) {
    withoutError([&] {
      host->fs->setup();
      pump().seqTol.set(tolerance, "");
      for (int pass = 0; pass < 10; ++pass) {
        host->fs->go(1, 0);
        if (pump().seqErr.value() < pump().seqTol.value()) break;
      }
    });
  }
  std::unique_ptr<Host> host;
  Stream* suction = nullptr;
  Stream* makeup = nullptr;
  Stream* discharge = nullptr;
  Stream* drain = nullptr;
};

TEST_F(LiquidRingVacuumPumpTest, UnitsStreamsAndPorts) {
  auto pump = make();
  struct UnitRow {
    std::string tag;
    std::string type;
  };
  // clang-format off
  const UnitRow units[] = {
      {.tag = "COMPRV", .type = "Compressor"}, {.tag = "DRUM2", .type = "FlashDegasser"},
      {.tag = "TEE",    .type = "Divider"},    {.tag = "HX",    .type = "FlashDrum"},
      {.tag = "MIX1",   .type = "Mixer"},      {.tag = "DRUM1", .type = "FlashDegasser"},
      {.tag = "COMPRL", .type = "Pump"},       {.tag = "MIX2",  .type = "Mixer"},
  };
  // clang-format on
  for (const UnitRow& row : units)
    EXPECT_EQ(pump->at(row.tag).type(), row.type) << row.tag;
  struct StreamRow {
    std::string tag;
    std::string from; // unit and port
    std::string to;
  };
  // clang-format off
  const StreamRow streams[] = {
      {.tag = "S02",  .from = "MIX1 out1",   .to = "DRUM1 in1"},
      {.tag = "S02V", .from = "DRUM1 out1",  .to = "COMPRV in1"},
      {.tag = "S02L", .from = "DRUM1 out2",  .to = "COMPRL in1"},
      {.tag = "S03V", .from = "COMPRV out1", .to = "MIX2 in1"},
      {.tag = "S03L", .from = "COMPRL out1", .to = "MIX2 in2"},
      {.tag = "S03",  .from = "MIX2 out1",   .to = "DRUM2 in1"},
      {.tag = "S05",  .from = "DRUM2 out2",  .to = "TEE in1"},
      {.tag = "S07",  .from = "TEE out2",    .to = "HX in1"},
      {.tag = "S08",  .from = "HX out1",     .to = "MIX1 in2"},
      {.tag = "S01",  .from = "source out1", .to = "MIX1 in1"},
      {.tag = "S00",  .from = "source out2", .to = "MIX2 in3"},
      {.tag = "S04",  .from = "DRUM2 out1",  .to = "sink in1"},
      {.tag = "S06",  .from = "TEE out1",    .to = "sink in2"},
  };
  // clang-format on
  for (const StreamRow& row : streams) {
    SCOPED_TRACE(row.tag);
    const Object& s = pump->at(row.tag);
    EXPECT_EQ(s.type(), "StreamVlT");
    EXPECT_EQ(s.S("fromTAG") + " " + s.S("fromPort"), row.from);
    EXPECT_EQ(s.S("toTAG") + " " + s.S("toPort"), row.to);
  }
  EXPECT_EQ(pump->children().size(), 8u + 13u + 2u) << "and the two terminators";
  EXPECT_EQ(pump->inletConnection("S01"), 0);
  EXPECT_EQ(pump->inletConnection("S00"), 1);
  EXPECT_EQ(pump->I("TEE.nOutlets"), 2);
}

TEST_F(LiquidRingVacuumPumpTest, ExternalStreamsLandOnTheirPorts) {
  Host host("LiquidRingVacuumPump", Defaults());
  auto& pump = host.unit<LiquidRingVacuumPump>();
  host.feedInto(streamType, "GAS", "in");
  host.feedInto(streamType, "WATER", "in");
  host.productOf(streamType, "OUT", "out");
  host.productOf(streamType, "DRAIN", "out");
  EXPECT_EQ(pump.edgeFromPort("in1"), "GAS");
  EXPECT_EQ(pump.edgeFromPort("in2"), "WATER");
  EXPECT_EQ(pump.edgeFromPort("out1"), "OUT");
  EXPECT_EQ(pump.edgeFromPort("out2"), "DRAIN");
}

TEST_F(LiquidRingVacuumPumpTest, TheLiquidPumpIsDrawnAsACompressor) {
  auto pump = make();
  const Node& liquid = pump->at("COMPRL");
  EXPECT_EQ(liquid.iconFile(false), "Compressor.svg");
  EXPECT_DOUBLE_EQ(liquid.iconWidth(), 62.0);
  EXPECT_DOUBLE_EQ(liquid.iconHeight(), 81.499969);
  EXPECT_EQ(pump->at("COMPRV").iconFile(false), "Compressor.svg");
  EXPECT_EQ(pump->iconFile(false), "LiquidRingVacuumPump.svg");
  EXPECT_DOUBLE_EQ(pump->iconWidth(), 200.0);
  EXPECT_DOUBLE_EQ(pump->iconHeight(), 232.5);
}

// The quantities, their flags and the limits, made new and restored.
TEST_F(LiquidRingVacuumPumpTest, QuantitiesFlagsAndLimitsSurviveAStore) {
  auto pump = make();
  pump->maxNOut = 5; // a stored limit, not the constructor's
  RecordingStore store;
  store.firstFreeId = 1000;
  const int id = pump->insert(store);
  const std::unique_ptr<Node> node =
      NodeFactory::create("LiquidRingVacuumPump", Defaults(), id, &store, nullptr, nullptr);
  auto& restored = dynamic_cast<LiquidRingVacuumPump&>(*node);
  struct Row {
    std::string tag;
    double value;
    std::string unit;
    bool input;
  };
  // clang-format off
  const Row rows[] = {
      {.tag = "P",     .value = 101325.0, .unit = "Pa", .input = true},
      {.tag = "T",     .value = 278.15,   .unit = "K",  .input = true},
      {.tag = "purge", .value = 0.1,      .unit = "",   .input = true},
      {.tag = "cr",    .value = 1.0,      .unit = "",   .input = false},
      {.tag = "We",    .value = 0.0,      .unit = "W",  .input = false},
  };
  // clang-format on
  for (LiquidRingVacuumPump* p : {pump.get(), &restored}) {
    SCOPED_TRACE(p == pump.get() ? "new" : "restored");
    for (const Row& row : rows) {
      SCOPED_TRACE(row.tag);
      const Value& q = p->Q(row.tag);
      EXPECT_DOUBLE_EQ(q.value(), row.value);
      EXPECT_EQ(q.unitString(), Value(1.0, row.unit).unitString());
      EXPECT_EQ(q.input(), row.input);
      EXPECT_EQ(q.output(), !row.input);
    }
    EXPECT_EQ(p->maxNIn.value(), 4);
    EXPECT_EQ(p->constraints.value().substr(0, 2), "RR");
  }
  EXPECT_EQ(pump->maxNOut.value(), 5);
  EXPECT_EQ(restored.maxNOut.value(), 5);
  EXPECT_EQ(restored.children().size(), pump->children().size());
  EXPECT_EQ(restored.sequential(), 300);
  EXPECT_FALSE(restored.supportsSimultaneous());
}

TEST_F(LiquidRingVacuumPumpTest, SetupInitialisesAndTearsTheRingLiquid) {
  auto pump = make();
  withoutError([&] { pump->setup(); });
  const Stream& ring = dynamic_cast<const Stream&>(pump->at("S08"));
  EXPECT_EQ(ring.S("flowoption"), "Mx");
  EXPECT_NEAR(pump->Q("S08:Tphase.mdot").value(), 5000.0 / 3600.0, 1e-12);
  EXPECT_FALSE(pump->Q("S08:Tphase.mdot").input());
  for (int i = 0; i < NCOMPONENTS; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(pump->Q("S08:Tphase.x", i).value(), i == 0 ? 1.0 : 0.0);
    EXPECT_FALSE(pump->Q("S08:Tphase.x", i).input());
  }
  // The cut: S08 now ends at the sink, S08bis feeds MIX1 in its place.
  ASSERT_EQ(pump->cuts().count("S08"), 1u);
  EXPECT_EQ(ring.S("toTAG"), "sink");
  const Object& bis = pump->at("S08bis");
  EXPECT_EQ(bis.S("fromTAG"), "source");
  EXPECT_EQ(bis.S("toTAG") + " " + bis.S("toPort"), "MIX1 in2");
  EXPECT_EQ(bis.S("cutsource"), "S08");
  // The fixed settings of the units.
  struct Row {
    std::string path;
    double value;
  };
  // clang-format off
  const Row inputs[] = {
      {.path = "COMPRV.deltas", .value = 0.0},
      {.path = "DRUM1.deltaP",  .value = 0.0}, {.path = "DRUM1.duty", .value = 0.0},
      {.path = "DRUM2.deltaP",  .value = 0.0}, {.path = "DRUM2.duty", .value = 0.0},
      {.path = "HX.deltaP",     .value = 0.0},
  };
  // clang-format on
  for (const Row& row : inputs) {
    EXPECT_DOUBLE_EQ(pump->Q(row.path).value(), row.value) << row.path;
    EXPECT_TRUE(pump->Q(row.path).input()) << row.path;
  }
  const std::pair<std::string, std::string> options[] = {
      {"COMPRV.option", "P"}, {"DRUM1.option", "DH"}, {"DRUM2.option", "DH"}, {"HX.option", "DT"}};
  for (const auto& [path, value] : options)
    EXPECT_EQ(pump->S(path), value) << path;
}

TEST_F(FedPumpTest, PrePassesPressureTemperatureAndPurge) {
  LiquidRingVacuumPump& p = pump();
  withoutError([&] { host->fs->setup(); });
  p.P.set(1.5e5, "Pa");
  p.T.set(285.0, "K");
  p.purge.set(0.25, "");
  withoutError([&] { p.pre(1, 0); });
  struct Row {
    std::string path;
    double value;
  };
  // clang-format off
  const Row rows[] = {
      {.path = "S08bis.T",  .value = 285.0}, {.path = "S08bis.P", .value = 1.5e5},
      {.path = "COMPRL.P",  .value = 1.5e5}, {.path = "COMPRV.P", .value = 1.5e5},
      {.path = "HX.T",      .value = 285.0}, {.path = "TEE.outSplit[0]", .value = 0.25},
  };
  // clang-format on
  for (const Row& row : rows)
    EXPECT_DOUBLE_EQ(p.Q(row.path).value(), row.value) << row.path;
  EXPECT_FALSE(p.Q("COMPRV.P").input()) << "pre leaves the flags";
}

TEST_F(FedPumpTest, PostGivesCompressionRatioAndPower) {
  LiquidRingVacuumPump& p = pump();
  solve();
  const int before = p.calculations();
  suction->Q("P") = Value(2e4, "Pa");
  withoutError([&] { p.post(1, 0); });
  EXPECT_NEAR(p.cr.value(), 5.06625, 1e-12);
  EXPECT_DOUBLE_EQ(p.We.value(), p.Q("COMPRL.We").value() + p.Q("COMPRV.We").value());
  EXPECT_NE(p.Q("COMPRV.We").value(), 0.0);
  EXPECT_EQ(p.calculations(), before + 1);
}

// With purge 0 the whole ring recirculates, with purge 1 none of it.
TEST_F(FedPumpTest, PurgeExtremes) {
  struct Row {
    double purge;
    std::string empty; // the divider outlet that carries nothing
    std::string full;
  };
  // clang-format off
  const Row rows[] = {
      {.purge = 0.0, .empty = "S06", .full = "S07"},
      {.purge = 1.0, .empty = "S07", .full = "S06"},
  };
  // clang-format on
  withoutError([&] { host->fs->setup(); });
  for (const Row& row : rows) {
    SCOPED_TRACE(row.purge);
    pump().purge.set(row.purge, "");
    // The passes' flows as they stand, whether the ring's loop closes or not.
    withoutError([&] { host->fs->evaluate(1, 0); });
    EXPECT_EQ(mdotOf(dynamic_cast<Stream&>(pump().at(row.empty))), 0.0);
    EXPECT_GT(mdotOf(dynamic_cast<Stream&>(pump().at(row.full))), 0.0);
  }
}

TEST_F(FedPumpTest, NeverSolvedSimultaneously) {
  LiquidRingVacuumPump& p = pump();
  withoutError([&] { host->fs->setup(); });
  // Whatever its iteration state, calculate runs the sequential loop only.
  for (const int niter : {-1, 0, 3}) {
    SCOPED_TRACE(niter);
    p.NITER = niter;
    globalVerbosity = 2 + 2;
    const std::string trace = printed([&] { withoutError([&] { p.calculate(0); }); });
    globalVerbosity = 2;
    EXPECT_THAT(trace, ::testing::HasSubstr("Calculating sequentially flowsheet with maximum "
                                            "iterations = 300"));
    EXPECT_EQ(trace.find("simultaneous"), std::string::npos);
  }
  const std::string refused = messageOf([&] { p.evaluate(2, 0); });
  EXPECT_THAT(refused, ::testing::HasSubstr("Simultaneous mode not supported"));
}

TEST_F(LiquidRingVacuumPumpTest, APumpNotFedFromOutsideFailsInPost) {
  auto pump = make();
  withoutError([&] { pump->setup(); });
  pump->cr = Value(3.0);
  pump->We = Value(-10.0, "W");
  const int before = pump->calculations();
  const std::string message = messageOf([&] { pump->post(1, 0); });
  EXPECT_THAT(message, ::testing::HasSubstr("the inlet is not connected"));
  EXPECT_THAT(message, ::testing::HasSubstr("Called from function: LiquidRingVacuumPump::post"));
  EXPECT_DOUBLE_EQ(pump->cr.value(), 3.0);
  EXPECT_DOUBLE_EQ(pump->We.value(), -10.0);
  EXPECT_EQ(pump->calculations(), before);
}

// Converged on the humid suction gas, at a moderate and at a deep vacuum:
// every component that enters leaves, the enthalpy flows in and out differ
// by the duties and works of the units, the vapour leaves at the discharge
// pressure, and the ring liquid re-enters at the ring temperature.
TEST_F(FedPumpTest, ConvergedPumpKeepsTheComponentFlowsAndTheEnergy) {
  for (const double suctionPressure : {5e4, 2e4}) {
    SCOPED_TRACE(suctionPressure);
    build(suctionPressure);
    LiquidRingVacuumPump& p = pump();
    // The ring recirculates 90 % per pass, so the tear closes slowly: a tight
    // tolerance brings the flows to balance.
    solve(1e-12);
    EXPECT_LT(p.seqErr.value(), p.seqTol.value());
    EXPECT_TRUE(p.errors().empty()) << ::testing::PrintToString(p.errors());
    const char* units[] = {"MIX1", "DRUM1", "COMPRV", "COMPRL", "MIX2", "DRUM2", "TEE", "HX"};
    for (const char* unit : units) {
      const Model& model = dynamic_cast<Model&>(p.at(unit));
      EXPECT_TRUE(model.errors().empty()) << unit << ::testing::PrintToString(model.errors());
      EXPECT_TRUE(model.warnings().empty()) << unit << ::testing::PrintToString(model.warnings());
    }
    const double tolerance = 1e-9;
    double inflow = 0.0;
    for (int j = 0; j < NCOMPONENTS; ++j) {
      SCOPED_TRACE(components[j]->name());
      const auto flow = [j](const Stream* s) { return s->totalPhase()->flow(j).value(); };
      const double in = flow(suction) + flow(makeup);
      const double out = flow(discharge) + flow(drain);
      EXPECT_NEAR(in, out, tolerance * (in + 1e-12));
      inflow += in;
    }
    EXPECT_GT(inflow, 0.0);
    EXPECT_NEAR(mdotOf(*suction) + mdotOf(*makeup), mdotOf(*discharge) + mdotOf(*drain),
                tolerance * (mdotOf(*suction) + mdotOf(*makeup)));
    // Every unit's duty is its enthalpy flow in minus out (the compressors'
    // and the pump's carry their work), so the pump's enthalpy flow in minus
    // out is their sum; relative to the enthalpy flows that cross it.
    const auto enthalpyFlow = [](Stream& s) { return mdotOf(s) * unittest::hOf(s); };
    double duties = 0.0;
    for (const char* unit : units)
      duties += dynamic_cast<VertexBase&>(p.at(unit)).energyBalance().value();
    const double in = enthalpyFlow(*suction) + enthalpyFlow(*makeup);
    const double out = enthalpyFlow(*discharge) + enthalpyFlow(*drain);
    EXPECT_NEAR(in - out, duties, tolerance * (std::fabs(in) + std::fabs(out)));
    EXPECT_DOUBLE_EQ(discharge->Q("P").value(), p.P.value());
    EXPECT_NEAR(p.Q("S08.T").value(), p.T.value(), 1e-6);
    EXPECT_NEAR(p.Q("S08bis.T").value(), p.T.value(), 1e-6);
    EXPECT_GT(p.cr.value(), 1.0);
    EXPECT_DOUBLE_EQ(p.cr.value(), p.P.value() / suctionPressure);
    // Most of the water stays in the ring and leaves with the purge.
    const int water = components.lookup("H2O");
    EXPECT_GT(drain->totalPhase()->flow(water).value(), 0.0);
    EXPECT_GT(mdotOf(dynamic_cast<Stream&>(p.at("S07"))), 0.0);
    // The pump's own balance check finds nothing to log.
    p.resetErrors();
    withoutError([&] { p.checkBalance(); });
    EXPECT_TRUE(p.errors().empty()) << ::testing::PrintToString(p.errors());
    EXPECT_TRUE(p.warnings().empty()) << ::testing::PrintToString(p.warnings());
  }
}

// One calculation of the host at the pump's own settings: the torn ring
// liquid closes so that every component entering the pump leaves it to
// 1e-9 of the molar feed, and the mass likewise, over the suction
// pressures it serves.
TEST_F(FedPumpTest, OneCalculationBalancesToTheCaseTolerance) {
  const double tolerance = 1e-9;
  for (const double suctionPressure : {5e3, 1e4, 2e4, 4e4, 8e4}) {
    SCOPED_TRACE(suctionPressure);
    build(suctionPressure);
    withoutError([&] {
      host->fs->setup();
      host->fs->go(1, 0);
    });
    LiquidRingVacuumPump& p = pump();
    EXPECT_TRUE(p.errors().empty()) << ::testing::PrintToString(p.errors());
    const double feed =
        suction->totalPhase()->totalFlow().value() + makeup->totalPhase()->totalFlow().value();
    for (int j = 0; j < NCOMPONENTS; ++j) {
      const auto flow = [j](const Stream* s) { return s->totalPhase()->flow(j).value(); };
      EXPECT_NEAR(flow(suction) + flow(makeup), flow(discharge) + flow(drain), tolerance * feed)
          << components[j]->name();
    }
    const double in = mdotOf(*suction) + mdotOf(*makeup);
    EXPECT_NEAR(in, mdotOf(*discharge) + mdotOf(*drain), tolerance * in);
  }
}

// Calculated by its host as a case is, the host's simultaneous solve
// around it: the pump answers without errors, balances to the case
// tolerance and keeps its set-points on its units.
TEST_F(FedPumpTest, CalculatedInsideAHostSolvedSimultaneously) {
  const double tolerance = 1e-9;
  withoutError([&] {
    host->fs->setup();
    host->fs->calculate(0);
  });
  LiquidRingVacuumPump& p = pump();
  EXPECT_TRUE(p.errors().empty()) << ::testing::PrintToString(p.errors());
  EXPECT_TRUE(host->fs->errors().empty()) << ::testing::PrintToString(host->fs->errors());
  const double feed =
      suction->totalPhase()->totalFlow().value() + makeup->totalPhase()->totalFlow().value();
  for (int j = 0; j < NCOMPONENTS; ++j) {
    const auto flow = [j](const Stream* s) { return s->totalPhase()->flow(j).value(); };
    EXPECT_NEAR(flow(suction) + flow(makeup), flow(discharge) + flow(drain), tolerance * feed)
        << components[j]->name();
  }
  EXPECT_NEAR(p.Q("S08bis.T").value(), p.T.value(), 1e-6);
  EXPECT_DOUBLE_EQ(p.Q("TEE.outSplit", 0).value(), p.purge.value());
  EXPECT_DOUBLE_EQ(p.cr.value(), p.P.value() / suction->Q("P").value());
}

} // namespace

} // namespace liquidringvacuumpumptest
