// The intercooled compressors of one to three stages: their items, the
// set-points that pre hands to the stages (with their derivatives), the sums
// of post, and the physics of a compression with intercooling.

#include <cmath>
#include <functional>

#include "MultiStageTestSupport.h"
#include "vurex/phases/MassMolarProperties.h"

namespace {

using namespace multistagetest;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// 15 % CO2 and 85 % N2, dry and with 3 % water (saturated at 1 bar and
// 298.15 K: the vapour pressure of water there is 3.17 kPa).
const std::vector<double> dryFlueGas{0.15, 0.0, 0.0, 0.85, 0.0};
const std::vector<double> wetFlueGas{0.15 * 0.97, 0.0, 0.03, 0.85 * 0.97, 0.0};
constexpr std::size_t water = 2;

class MultiCompressorIntercooledTest : public FlowsheetTest {
 protected:
  // The compressor "K" of `type` in a host: the feed F into "in", the gas G
  // from "gasout" and the condensate L from "liqout".
  FlowSheet& compressor(const std::string& type, Defaults defaults = Defaults("K", "compressor"),
                        bool connected = true) {
    host = makeRootAt("TestFlowSheet", Defaults("HOST", "host"), 200);
    host->addUnit(type, defaults);
    if (connected) {
      host->addStream("StreamVapor", Defaults("F", "feed"), "source", "out", "K", "in");
      host->addStream("StreamVapor", Defaults("G", "gas"), "K", "gasout", "sink", "in");
      host->addStream("StreamLiquid", Defaults("L", "condensate"), "K", "liqout", "sink", "in");
    }
    return dynamic_cast<FlowSheet&>(host->at("K"));
  }
  Stream& hostStream(const std::string& tag) { return streamOf(*host, tag); }
  static Object& stage(FlowSheet& unit, int i) { return unit.at(MultiStage::stagename(i)); }

  InTemporaryDirectory directory;
  std::unique_ptr<TestFlowSheet> host;
};

const char* const typeNames[] = {"MultiCompressorIntercooled1", "MultiCompressorIntercooled2",
                                 "MultiCompressorIntercooled3"};

TEST_F(MultiCompressorIntercooledTest, ThreeTypesOfNStagesWhateverTheSettingsSay) {
  struct Case {
    const char* name;
    std::map<std::string, int> integers;
    std::map<std::string, std::string> strings;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "plain", .integers = {}, .strings = {}},
      {.name = "five stages asked", .integers = {{"nStage", 5}}, .strings = {}},
      {.name = "mixer stages asked", .integers = {}, .strings = {{"typeT", "Mixer"}, {"typeU", "StreamLiquid"}, {"typeV", "StreamVapor"}}},
  };
  // clang-format on
  for (int n = 1; n <= 3; ++n) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(typeNames[n - 1]) + ", " + c.name);
      FlowSheet& unit = compressor(typeNames[n - 1], settings("K", c.integers, c.strings));
      EXPECT_EQ(unit.type(), typeNames[n - 1]);
      EXPECT_EQ(unit.tag(), "K");
      EXPECT_EQ(unit.description(), "unit under test");
      EXPECT_EQ(unit.I("nStage"), n);
      EXPECT_EQ(unit.S("typeT"), "CompressionStage");
      EXPECT_EQ(unit.S("typeU"), "StreamVapor");
      EXPECT_EQ(unit.S("typeV"), "StreamLiquid");
      std::vector<std::string> stages;
      for (int i = 0; i < n; ++i)
        stages.push_back(MultiStage::stagename(i));
      EXPECT_EQ(childrenInCreationOrder<CompressionStage>(unit), stages);
      EXPECT_FALSE(unit.hasChild(MultiStage::stagename(n)));
      // The gas and condensate synonyms name the outlets.
      EXPECT_EQ(linkOf(*host, "G").fromPort, "out1");
      EXPECT_EQ(linkOf(*host, "L").fromPort, "out2");
      EXPECT_EQ(streamOf(unit, "OUT1").phases().size(), 1u);
      EXPECT_EQ(unit.iconWidth(), 80.0);
    }
  }
}

// The roles are declared with the items: a new unit shows them before any
// setup.
TEST_F(MultiCompressorIntercooledTest, QuantitiesStartAtTheirDefaultsAndRoles) {
  struct Case {
    const char* tag;
    const char* description;
    double value; // SI
    Value unit;
    bool input;
    bool output;
  };
  // clang-format off
  const Case cases[] = {
      {"T",     "Intercooler temperature",             373.15,    kelvin(1.0),     true,  false},
      {"P",     "Discharge pressure",                  1101325.0, pascal(1.0),     true,  false},
      {"We",    "Total electrical power requirement",  0.0,       Value(1.0, "W"), false, true},
      {"duty",  "Sum of intercooler duties",           0.0,       Value(1.0, "W"), false, true},
      {"cr",    "Compression ratio",                   1.0,       Value(1.0),      false, true},
      {"theta", "Isentropic yield of all stages",      1.0,       Value(1.0),      false, true},
      {"etaM",  "Mechanical efficiency of all stages", 0.9,       Value(1.0),      false, true},
      {"etaE",  "Electrical efficiency of all stages", 0.9,       Value(1.0),      false, true},
  };
  // clang-format on
  FlowSheet& unit = compressor("MultiCompressorIntercooled2");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    ASSERT_TRUE(unit.hasQuantity(c.tag));
    const auto& q = unit.element<Quantity>(c.tag);
    EXPECT_EQ(q.description(), c.description);
    EXPECT_NEAR(q.value(), c.value, 1e-9 * std::max(1.0, c.value));
    EXPECT_EQ(q.units(), c.unit.units());
    EXPECT_EQ(q.input(), c.input);
    EXPECT_EQ(q.output(), c.output);
  }
}

TEST_F(MultiCompressorIntercooledTest, SetupFlagsInputsAndOutputsThenWritesTheGraph) {
  FlowSheet& unit = compressor("MultiCompressorIntercooled2");
  unit.setup();
  for (const char* tag : {"T", "P"}) {
    EXPECT_TRUE(unit.Q(tag).input()) << tag;
    EXPECT_FALSE(unit.Q(tag).output()) << tag;
  }
  for (const char* tag : {"We", "duty", "theta", "etaM", "etaE", "cr"}) {
    EXPECT_TRUE(unit.Q(tag).output()) << tag;
    EXPECT_FALSE(unit.Q(tag).input()) << tag;
  }
  EXPECT_EQ(dotFiles(), std::set<std::string>{"K_Q1.dot"});
}

// Stage i discharges, and cools, at Pin cr^((i + 1) / N); every stage gets
// the unit's temperature and efficiencies; nothing is checked or reported.
TEST_F(MultiCompressorIntercooledTest, PreSpreadsTheCompressionEvenlyOverTheStages) {
  struct Case {
    const char* name;
    int stages;
    double inlet;     // bar
    double discharge; // bar absolute
    double cr;
    std::vector<double> pressures; // bar
  };
  // clang-format off
  const Case cases[] = {
      {.name = "three stages",        .stages = 3, .inlet = 1.0, .discharge = 8.0, .cr = 8.0,  .pressures = {2.0, 4.0, 8.0}},
      {.name = "two stages",          .stages = 2, .inlet = 2.0, .discharge = 8.0, .cr = 4.0,  .pressures = {4.0, 8.0}},
      {.name = "one stage",           .stages = 1, .inlet = 1.0, .discharge = 8.0, .cr = 8.0,  .pressures = {8.0}},
      {.name = "below the inlet",     .stages = 2, .inlet = 8.0, .discharge = 2.0, .cr = 0.25, .pressures = {4.0, 2.0}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlowSheet& unit = compressor(typeNames[c.stages - 1]);
    feed(hostStream("F"), dryFlueGas, 1.0, 298.15, c.inlet * 1e5);
    unit.Q("P") = pascal(c.discharge * 1e5);
    unit.Q("T") = kelvin(310.0);
    unit.Q("theta") = Value(0.8);
    unit.Q("etaM") = Value(0.95);
    unit.Q("etaE") = Value(0.97);
    std::vector<std::pair<bool, bool>> flags;
    for (int i = 0; i < c.stages; ++i)
      for (const char* path : {"C.P", "COOL.P", "COOL.T", "C.theta"})
        flags.emplace_back(stage(unit, i).Q(path).input(), stage(unit, i).Q(path).output());
    unit.pre(1, 0);
    EXPECT_NEAR(unit.Q("cr").value(), c.cr, 1e-12);
    for (int i = 0; i < c.stages; ++i) {
      SCOPED_TRACE(i);
      Object& s = stage(unit, i);
      EXPECT_NEAR(s.Q("C.P").value(), c.pressures[static_cast<std::size_t>(i)] * 1e5, 1e-6);
      EXPECT_EQ(s.Q("COOL.P").value(), s.Q("C.P").value());
      EXPECT_EQ(s.S("C.option"), "P");
      EXPECT_EQ(s.Q("COOL.T").value(), 310.0);
      EXPECT_EQ(s.Q("C.theta").value(), 0.8);
      EXPECT_EQ(s.Q("C.etaM").value(), 0.95);
      EXPECT_EQ(s.Q("C.etaE").value(), 0.97);
    }
    // The stages' own flags stay.
    std::size_t k = 0;
    for (int i = 0; i < c.stages; ++i)
      for (const char* path : {"C.P", "COOL.P", "COOL.T", "C.theta"}) {
        EXPECT_EQ(stage(unit, i).Q(path).input(), flags[k].first) << path;
        EXPECT_EQ(stage(unit, i).Q(path).output(), flags[k++].second) << path;
      }
    EXPECT_TRUE(unit.errors().empty());
    EXPECT_TRUE(unit.warnings().empty());
  }
}

TEST_F(MultiCompressorIntercooledTest, DefaultsCoolEveryStageTo37315K) {
  FlowSheet& unit = compressor("MultiCompressorIntercooled3");
  feed(hostStream("F"), dryFlueGas, 1.0, 298.15, 1e5);
  unit.pre(1, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(stage(unit, i).Q("COOL.T").value(), 373.15);
    EXPECT_EQ(stage(unit, i).Q("C.theta").value(), 1.0);
    EXPECT_EQ(stage(unit, i).Q("C.etaE").value(), 0.9);
  }
  EXPECT_NEAR(stage(unit, 2).Q("C.P").value(), 1101325.0, 1e-6);
}

TEST_F(MultiCompressorIntercooledTest, WithoutAnInletPreFailsAndNamesItself) {
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    FlowSheet& unit = compressor(typeNames[n - 1], Defaults("K", "compressor"), false);
    const std::string message = messageOf([&] { unit.pre(1, 0); });
    EXPECT_THAT(message, HasSubstr("the inlet is not connected"));
    EXPECT_THAT(message, HasSubstr("Called from function: MultiCompressorIntercooled<" +
                                   std::to_string(n) + ">::pre\n"));
  }
}

// The derivatives that pre hands on with the stage pressures, against
// central differences in the discharge and the inlet pressure.
TEST_F(MultiCompressorIntercooledTest, StagePressuresCarryTheirDerivatives) {
  FlowSheet& unit = compressor("MultiCompressorIntercooled3");
  Stream& inlet = hostStream("F");
  feed(inlet, dryFlueGas, 1.0, 298.15, 1.3e5);
  unit.Q("P") = pascal(9.1e5);
  const auto stagePressures = [&](double discharge, double in) {
    unit.Q("P") = pascal(discharge);
    inlet.pressure = pascal(in);
    unit.pre(1, 0);
    std::vector<double> p;
    for (int i = 0; i < 3; ++i)
      p.push_back(stage(unit, i).Q("C.P").value());
    return p;
  };
  const double P0 = 9.1e5;
  const double Pin0 = 1.3e5;

  pushActiveState(2);
  unit.Q("P") = pascal(P0);
  inlet.pressure = pascal(Pin0);
  unit.Q("P").scalar().seed(0);
  inlet.pressure.scalar().seed(1);
  unit.pre(1, 0);
  std::vector<std::array<double, 2>> automatic;
  for (int i = 0; i < 3; ++i) {
    const Value& p = stage(unit, i).Q("C.P");
    automatic.push_back({p.scalar().derivative(0), p.scalar().derivative(1)});
    EXPECT_EQ(stage(unit, i).Q("COOL.P").scalar().derivative(0), p.scalar().derivative(0));
  }
  unit.Q("P").scalar().unseed(0);
  inlet.pressure.scalar().unseed(1);
  popActiveState();

  const auto difference = [&](const std::function<std::vector<double>(double)>& f, double x) {
    const double h = 1e-4 * x;
    const auto p2 = f(x + 2 * h), p1 = f(x + h), m1 = f(x - h), m2 = f(x - 2 * h);
    std::vector<double> d;
    for (std::size_t i = 0; i < p2.size(); ++i)
      d.push_back((-p2[i] + 8 * p1[i] - 8 * m1[i] + m2[i]) / (12 * h));
    return d;
  };
  const auto byDischarge = difference([&](double x) { return stagePressures(x, Pin0); }, P0);
  const auto byInlet = difference([&](double x) { return stagePressures(P0, x); }, Pin0);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Relative, with a floor for the derivatives near zero (dimensionless).
    EXPECT_NEAR(automatic[i][0], byDischarge[i], 1e-6 * std::max(1e-3, std::fabs(byDischarge[i])));
    EXPECT_NEAR(automatic[i][1], byInlet[i], 1e-6 * std::max(1e-3, std::fabs(byInlet[i])));
  }
  // The last stage discharges at P whatever the inlet.
  EXPECT_NEAR(automatic[2][0], 1.0, 1e-12);
  EXPECT_NEAR(automatic[2][1], 0.0, 1e-12);
}

// ---- calculations ------------------------------------------------------------------------

struct Result {
  double We;
  double duty;
};

class CompressionTest : public MultiCompressorIntercooledTest {
 protected:
  // Compresses 1 kg/s of `gas` at 1 bar and 298.15 K to 8 bar with
  // intercooling to 298.15 K and isentropic stages.
  FlowSheet& compressed(int stages, const std::vector<double>& gas) {
    FlowSheet& unit = compressor(typeNames[stages - 1]);
    feed(hostStream("F"), gas, 1.0, 298.15, 1e5);
    unit.Q("P") = pascal(8e5);
    unit.Q("T") = kelvin(298.15);
    unit.Q("theta") = Value(1.0);
    host->setup();
    host->go(1, 0);
    return unit;
  }
  // The stages' sums.
  static Result sums(FlowSheet& unit, int stages) {
    Result r{0.0, 0.0};
    for (int i = 0; i < stages; ++i) {
      r.We += stage(unit, i).Q("C.We").value();
      r.duty += stage(unit, i).Q("COOL.duty").value();
    }
    return r;
  }
  double fraction(const std::string& tag, std::size_t component) {
    return hostStream(tag).totalPhase()->frac(static_cast<int>(component)).value();
  }
};

TEST_F(CompressionTest, PowerAndDutyAreTheStagesSumsAfterEveryCalculation) {
  FlowSheet& unit = compressed(2, dryFlueGas);
  const Result first = sums(unit, 2);
  EXPECT_GT(first.We, 0.0);
  EXPECT_NEAR(unit.Q("We").value(), first.We, 1e-9 * first.We);
  EXPECT_NEAR(unit.Q("duty").value(), first.duty, 1e-9 * std::fabs(first.duty));
  const std::string out = printed([&] { host->go(1, 0); });
  EXPECT_GE(occurrences(out, "MultiStageOneTwo::sequential = 3\n"), 1u);
  const Result second = sums(unit, 2);
  EXPECT_NEAR(unit.Q("We").value(), second.We, 1e-9 * second.We);
  EXPECT_NEAR(unit.Q("duty").value(), second.duty, 1e-9 * std::fabs(second.duty));
  EXPECT_NEAR(second.We, first.We, 1e-6 * first.We);
  EXPECT_EQ(unit.Q("We").units(), Value(1.0, "W").units());
}

TEST_F(CompressionTest, ADryGasIsCompressedAndCooledStageByStage) {
  double previousWork = 0.0;
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    FlowSheet& unit = compressed(n, dryFlueGas);
    EXPECT_TRUE(unit.errors().empty()) << ::testing::PrintToString(unit.errors());
    EXPECT_TRUE(unit.warnings().empty()) << ::testing::PrintToString(unit.warnings());
    const double in = mdotOf(hostStream("F"));
    EXPECT_NEAR(mdotOf(hostStream("G")) + mdotOf(hostStream("L")), in, 1e-9 * in);
    EXPECT_NEAR(hostStream("G").pressure.value(), 8e5, 1e-3);
    unit.checkBalance();
    EXPECT_TRUE(unit.errors().empty()) << ::testing::PrintToString(unit.errors());
    EXPECT_TRUE(unit.warnings().empty()) << ::testing::PrintToString(unit.warnings());
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(i);
      auto& s = dynamic_cast<FlowSheet&>(stage(unit, i));
      const double inletT = streamOf(s, "S02").temperature.value();
      EXPECT_GT(streamOf(s, "S03").temperature.value(), inletT + 20.0);
      EXPECT_NEAR(streamOf(s, "S04").temperature.value(), 298.15, 1e-6);
      EXPECT_GT(s.Q("COOL.duty").value(), 0.0) << "inlet minus outlet: heat leaves the gas";
    }
    // Intercooling saves work.
    const double work = unit.Q("We").value();
    EXPECT_GT(work, 0.0);
    if (n > 1) {
      EXPECT_LT(work, previousWork);
    }
    previousWork = work;
  }
}

TEST_F(CompressionTest, ASaturatedGasLeavesMostOfItsWaterAsCondensate) {
  FlowSheet& unit = compressed(3, wetFlueGas);
  const double in = mdotOf(hostStream("F"));
  EXPECT_NEAR(mdotOf(hostStream("G")) + mdotOf(hostStream("L")), in, 1e-9 * in);
  EXPECT_GT(mdotOf(hostStream("L")), 0.0);
  EXPECT_GT(fraction("L", water), 0.9);
  EXPECT_LT(fraction("G", water), fraction("F", water));
  EXPECT_TRUE(unit.errors().empty()) << ::testing::PrintToString(unit.errors());
}

// Inputs no compressor train can have are refused with an error naming
// them on the train itself, before any stage runs: nothing is compressed,
// and a discharge pressure of 0 no longer reaches a flash.
TEST_F(CompressionTest, ImpossibleInputsAreRefusedBeforeAnyStage) {
  struct Row {
    const char* tag;
    double value; // SI
    std::string error;
  };
  // clang-format off
  const Row rows[] = {
      {.tag = "theta", .value = 1.5,  .error = "theta = 1.5: Isentropic yield of all stages must be above 0 and at most 1"},
      {.tag = "etaM",  .value = 0.0,  .error = "etaM = 0: Mechanical efficiency of all stages must be above 0 and at most 1"},
      {.tag = "etaE",  .value = -1.0, .error = "etaE = -1: Electrical efficiency of all stages must be above 0 and at most 1"},
      {.tag = "P",     .value = 0.0,  .error = "P = 0: Discharge pressure must be above 0"},
      {.tag = "P",     .value = -2e5, .error = "P = -200000: Discharge pressure must be above 0"},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.tag) + " " + std::to_string(row.value));
    FlowSheet& unit = compressor(typeNames[1]);
    feed(hostStream("F"), dryFlueGas, 1.0, 298.15, 1e5);
    unit.Q("P") = pascal(8e5);
    unit.Q(row.tag) = Value(row.value, unit.Q(row.tag).units());
    host->setup();
    const double work = stage(unit, 0).Q("C.We").value();
    const double gas = hostStream("G").temperature.value();
    host->go(1, 0);
    // The host's balance check of the unit that did nothing follows.
    ASSERT_FALSE(unit.errors().empty());
    EXPECT_EQ(unit.errors().front(), row.error);
    EXPECT_EQ(stage(unit, 0).Q("C.We").value(), work);
    EXPECT_EQ(hostStream("G").temperature.value(), gas);
  }
}

} // namespace

namespace {

// A composite unit accounts for the entropy generated between its feeds and
// products, with the heat its units give up: a compression stage whose
// cooler is set above the compressor's discharge raises the gas's pressure
// without work. Cooled at the discharge pressure, the stage generates
// entropy; at twice that pressure the cooler takes R ln 2 per kmol from the
// gas (0.033 kmol/s: -190 W/K), more than its cooling from some 440 K
// generates with the heat leaving at 298 K (about
// 1 kW/K (142 K / 298 K - ln(440 / 298)) = +85 W/K): the cooler and the
// stage warn.
TEST_F(MultiCompressorIntercooledTest, AStageAccountsForTheEntropyOfItsUnits) {
  struct Row {
    double coolerP; // Pa
    bool warns;
  };
  const Row rows[] = {{4e5, false}, {8e5, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.coolerP);
    host = makeRootAt("TestFlowSheet", Defaults("HOST", "host"), 200);
    host->addUnit("CompressionStage", Defaults("K", "compression stage"));
    host->addStream("StreamVapor", Defaults("F", "feed"), "source", "out", "K", "in1");
    host->addStream("StreamVapor", Defaults("G", "gas"), "K", "out1", "sink", "in");
    host->addStream("StreamLiquid", Defaults("L", "condensate"), "K", "out2", "sink", "in");
    auto& unit = dynamic_cast<FlowSheet&>(host->at("K"));
    feed(hostStream("F"), dryFlueGas, 1.0, 298.15, 1e5);
    unit.Q("C.P") = pascal(4e5);
    unit.Q("COOL.P") = pascal(row.coolerP);
    unit.Q("COOL.T") = kelvin(298.15);
    host->setup();
    host->go(1, 0);
    ASSERT_TRUE(unit.errors().empty()) << ::testing::PrintToString(unit.errors());
    const auto negative = [](const Model& m) {
      std::vector<std::string> found;
      for (const std::string& w : m.warnings())
        if (w.find("negative entropy generation") != std::string::npos) found.push_back(w);
      return found;
    };
    const auto stageWarnings = negative(unit);
    const auto coolerWarnings = negative(dynamic_cast<Model&>(unit.at("COOL")));
    if (!row.warns) {
      EXPECT_TRUE(stageWarnings.empty()) << ::testing::PrintToString(stageWarnings);
      EXPECT_TRUE(coolerWarnings.empty()) << ::testing::PrintToString(coolerWarnings);
      continue;
    }
    ASSERT_EQ(stageWarnings.size(), 1u) << ::testing::PrintToString(unit.warnings());
    EXPECT_THAT(stageWarnings.front(), StartsWith("HOST:K: negative entropy generation -"));
    EXPECT_THAT(stageWarnings.front(), HasSubstr("(in COOL)"));
    ASSERT_EQ(coolerWarnings.size(), 1u);
    EXPECT_THAT(coolerWarnings.front(), HasSubstr("a gas's pressure raised without work"));
  }
}

} // namespace
