// The column section: a two-couple cascade whatever its settings say, the
// torn vapour streams and their start, the pressure profile, the hydraulic
// properties from the streams at its top and bottom, and the check that
// every stage stayed adiabatic.

#include "ColumnTestSupport.h"

namespace {

using namespace columntest;
using ::testing::HasSubstr;

// Builds one section at a time inside a host flowsheet, runs a single step of it by hand and
// compares what that step left behind with numbers worked out in the test. Most tests go through
// section(), which replaces the host held by the fixture, then feed the outer streams FA, FB, A
// and B directly. They then call setup, pre, post, setPressureProfile or calculateProperties
// without a full calculation, so the stream states are the test's own and need not balance. A
// reference to a section is valid only until the next call of section(), because the host that
// owns it is then destroyed.
class ColumnSectionTest : public TwoComponentTest {
 protected:
  // The section "CS" inside a host at id 600.
  ColumnSection& section(const std::map<std::string, int>& integers,
                         const std::map<std::string, std::string>& strings = {}) {
    // The new host is complete before the assignment destroys the old one, and the old section
    // goes with it. Tests that loop over cases therefore take a fresh reference in each round.
    host = makeRootAt("TestFlowSheet", Defaults("HOST", "host"), 600);
    host->addUnit("ColumnSection", settings("CS", integers, strings));
    // The cast to a reference throws std::bad_cast if the child is of another class, so a test
    // stops here instead of working on the wrong unit.
    return dynamic_cast<ColumnSection&>(host->at("CS"));
  }

  // Declared before host, so it is constructed first and destroyed last: the host's whole life
  // falls within this object's. Keep this order.
  InTemporaryDirectory directory;
  std::unique_ptr<TestFlowSheet> host;
};

const std::vector<double> equimolar{0.5, 0.5};

// Whatever the settings say of the couples, the vapour rises as couple 0
// and the liquid falls as couple 1, the reference.
TEST_F(ColumnSectionTest, TwoCouplesVapourUpLiquidDownWhateverTheSettings) {
  struct Case {
    const char* name;
    std::map<std::string, int> integers;
    std::map<std::string, std::string> strings;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "defaults",             .integers = {{"nStage", 3}},                          .strings = {}},
      {.name = "three couples asked",  .integers = {{"nStage", 3}, {"nStreams", 3}},         .strings = {}},
      {.name = "reference 0 asked",    .integers = {{"nStage", 3}, {"referenceStream", 0}},  .strings = {}},
      {.name = "vapour down asked",    .integers = {{"nStage", 3}},                          .strings = {{"option[0]", "topbottom"}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new section for each row, so that a setting of one row cannot carry over into the next.
    ColumnSection& unit = section(c.integers, c.strings);
    EXPECT_EQ(unit.type(), "ColumnSection");
    // Asking for 3 couples still gives 2, asking for reference 0 still gives 1, and "topbottom"
    // for couple 0 still gives "bottomtop".
    EXPECT_EQ(unit.I("nStreams"), 2);
    EXPECT_EQ(unit.I("referenceStream"), 1);
    EXPECT_EQ(unit.S("option[0]"), "bottomtop");
    EXPECT_EQ(unit.S("option[1]"), "topbottom");
    EXPECT_FALSE(unit.hasChild("FC"));
    // With three stages S[0] is the top and S[2] the bottom. Vapour enters at S[2] and leaves from
    // S[0] through the ports numbered 1; liquid goes the other way through those numbered 2.
    EXPECT_EQ(linkOf(unit, "FA"), (Link{"source", "out1", "S[2]", "in1"}));
    EXPECT_EQ(linkOf(unit, "FB"), (Link{"source", "out2", "S[0]", "in2"}));
    EXPECT_EQ(linkOf(unit, "A"), (Link{"S[0]", "out1", "sink", "in1"}));
    EXPECT_EQ(linkOf(unit, "B"), (Link{"S[2]", "out2", "sink", "in2"}));
    // The index of an internal stream is that of the stage it leaves: A[2] rises from S[2] to
    // S[1], B[0] falls from S[0] to S[1].
    EXPECT_EQ(linkOf(unit, "A[2]"), (Link{"S[2]", "out1", "S[1]", "in1"}));
    EXPECT_EQ(linkOf(unit, "B[0]"), (Link{"S[0]", "out2", "S[1]", "in2"}));
    EXPECT_EQ(unit.inletConnection("FA"), 0);
    EXPECT_EQ(unit.inletConnection("FB"), 1);
  }
}

TEST_F(ColumnSectionTest, FourteenOutputQuantitiesAtZero) {
  struct Row {
    const char* tag;
    const char* description;
    // Only the units are compared; the magnitude 1.0 plays no part.
    Value unit;
  };
  const Value kgps(1.0, "kg/s");
  const Value density(1.0, "kg/m3");
  const Value tension(1.0, "N/m");
  const Value viscosity(1.0, "Pa*s");
  // clang-format off
  const Row rows[] = {
      {"Gtop", "Gas flow, top", kgps},                  {"Gbtm", "Gas flow, bottom", kgps},
      {"Ltop", "Liquid flow, top", kgps},               {"Lbtm", "Liquid flow, bottom", kgps},
      {"rhoGtop", "Gas density, top", density},         {"rhoGbtm", "Gas density, bottom", density},
      {"rhoLtop", "Liquid density, top", density},      {"rhoLbtm", "Liquid density, bottom", density},
      {"sigmaTop", "Surface tension, top", tension},    {"sigmaBtm", "Surface tension, bottom", tension},
      {"etaGtop", "Gas viscosity, top", viscosity},     {"etaGbtm", "Gas viscosity, bottom", viscosity},
      {"etaLtop", "Liquid viscosity, top", viscosity},  {"etaLbtm", "Liquid viscosity, bottom", viscosity},
  };
  // clang-format on
  ColumnSection& unit = section({{"nStage", 2}});
  for (const Row& r : rows) {
    SCOPED_TRACE(r.tag);
    const auto& q = unit.element<Quantity>(r.tag);
    EXPECT_EQ(q.description(), r.description);
    EXPECT_EQ(q.value(), 0.0);
    EXPECT_EQ(q.units(), r.unit.units());
    EXPECT_TRUE(q.output());
    EXPECT_FALSE(q.input());
  }
}

// The vapour streams between the stages are torn; the first sequential pass
// of a section on its own starts each copy from the vapour feed, its
// pressure raised by i deltaP[0] / n. Every stage becomes adiabatic.
TEST_F(ColumnSectionTest, SetupTearsTheVapourAndMakesTheStagesAdiabatic) {
  ColumnSection& unit = section({{"nStage", 4}});
  // 4000 Pa over 4 stages is a step of 1000 Pa, so the copy of A[3] has to start 3000 Pa above the
  // feed.
  unit.deltaP[0] = pascal(4000.0);
  feed(streamOf(unit, "FA"), equimolar, 1.0, 400.0, 2e5);
  feed(streamOf(unit, "FB"), equimolar, 2.0, 330.0, 2e5);
  unit.setup();
  std::vector<std::string> cuts;
  for (const auto& [tag, pair] : unit.cuts())
    cuts.push_back(tag);
  // Four stages have three vapour streams between them. There is no A[0], since the vapour leaving
  // S[0] is the product A, and no liquid stream is cut.
  EXPECT_EQ(cuts, (std::vector<std::string>{"A[1]", "A[2]", "A[3]"}));
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    Object& stage = unit.at(MultiStage::stagename(i));
    EXPECT_EQ(stage.S("option"), "PH");
    // A duty of zero makes the stage adiabatic only if it is also an input; as an output it would
    // be a result, free to move away from zero.
    EXPECT_EQ(stage.Q("duty").value(), 0.0);
    EXPECT_TRUE(stage.Q("duty").input());
  }
  unit.pre(1, 0);
  const double P = streamOf(unit, "FA").pressure.value();
  for (int i = 1; i < 4; ++i) {
    SCOPED_TRACE(i);
    Stream& copy = streamOf(unit, unit.cutname(0, i));
    EXPECT_EQ(copy.tag(), "A[" + std::to_string(i) + "]bis");
    EXPECT_NEAR(copy.pressure.value(), P + i * 1000.0, 1e-9);
    // Only the pressure depends on i. Temperature and mass flow are those of FA, 400 K and 1 kg/s,
    // not those of the liquid feed FB.
    EXPECT_NEAR(copy.temperature.value(), 400.0, 1e-9);
    EXPECT_NEAR(mdotOf(copy), 1.0, 1e-12);
  }
}

TEST_F(ColumnSectionTest, OneStageHasNoInternalStreamNoCutAndNoFile) {
  ColumnSection& unit = section({});
  EXPECT_EQ(unit.I("nStage"), 1);
  EXPECT_EQ(childrenInCreationOrder<Stream>(unit),
            (std::vector<std::string>{"A", "FA", "FB", "B"}));
  // Every property from the streams of S[0], each with its own state.
  feed(streamOf(unit, "FA"), {0.3, 0.7}, 1.0, 380.0, 1.2e5);
  // The four flows differ so that a mixed-up stream shows in the result. They do not balance, 3
  // kg/s in and 4 kg/s out, which is harmless because no stage is calculated.
  feed(streamOf(unit, "A"), {0.6, 0.4}, 1.5, 370.0, 1.1e5);
  feed(streamOf(unit, "FB"), {0.4, 0.6}, 2.0, 330.0, 1.1e5);
  feed(streamOf(unit, "B"), {0.2, 0.8}, 2.5, 340.0, 1.2e5);
  unit.setup();
  EXPECT_TRUE(unit.cuts().empty());
  EXPECT_TRUE(dotFiles().empty());
  unit.calculateProperties();
  const auto total = [&](const char* tag) -> Phase::MassMolarProperties& {
    return *streamOf(unit, tag).totalProperties();
  };
  struct Row {
    // At the top the gas is the product A and the liquid the feed FB; at the bottom the gas is the
    // feed FA and the liquid the product B.
    const char* quantity;
    double expected;
  };
  // clang-format off
  const Row rows[] = {
      {"Gtop", 1.5}, {"Gbtm", 1.0}, {"Ltop", 2.0}, {"Lbtm", 2.5},
      {"rhoGtop", total("A").rho.value()},  {"rhoGbtm", total("FA").rho.value()},
      {"rhoLtop", total("FB").rho.value()}, {"rhoLbtm", total("B").rho.value()},
  };
  // clang-format on
  for (const Row& r : rows) {
    SCOPED_TRACE(r.quantity);
    EXPECT_NEAR(unit.Q(r.quantity).value(), r.expected, 1e-12 * std::fabs(r.expected));
  }
}

TEST_F(ColumnSectionTest, PressureProfileFromTheTopStageDown) {
  struct Case {
    double P0;
    double dP;
  };
  const Case cases[] = {{1.2e5, 1000.0}, {2e5, -2500.0}, {1e5, 0.0}};
  ColumnSection& unit = section({{"nStage", 4}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dP);
    // The second argument is the step per stage, not the drop over the section as in deltaP[0].
    // From 2e5 Pa with -2500 Pa the stages get 200000, 197500, 195000 and 192500 Pa.
    unit.setPressureProfile(pascal(c.P0), pascal(c.dP));
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(unit.at(MultiStage::stagename(i)).Q("P").value(), c.P0 + i * c.dP, 1e-9);
  }
}

TEST_F(ColumnSectionTest, AStageOutsideTheAdiabaticBandRecordsOneErrorEach) {
  struct Case {
    // The rows bracket the limit from both sides: 1000 W of either sign passes, 1000.5 W of either
    // sign is an error.
    std::vector<double> duties; // W, stages 0 and 1
    std::size_t errors;
  };
  // clang-format off
  const Case cases[] = {
      {.duties = {1000.0, -1000.0},  .errors = 0},
      {.duties = {0.0, 1000.5},      .errors = 1},
      {.duties = {-1000.5, 2e6},     .errors = 2},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duties[0]);
    ColumnSection& unit = section({{"nStage", 2}});
    // The duties are written by hand in place of a calculation, so post judges exactly these
    // numbers.
    for (int i = 0; i < 2; ++i)
      unit.at(MultiStage::stagename(i)).Q("duty") =
          Value(c.duties[static_cast<std::size_t>(i)], "W");
    const int before = unit.calculations();
    unit.post(1, 0);
    // The calculation is counted even when stages are found outside the band.
    EXPECT_EQ(unit.calculations(), before + 1);
    // The vector holds the same message c.errors times, and is empty for zero. The message does
    // not tell which stage it was.
    EXPECT_EQ(unit.errors(), std::vector<std::string>(c.errors, "non-adiabatic equilibrium stage"));
  }
}

// The liquid's surface tension and viscosity come from "Lphase", else
// "Xphase", else the total phase; the gas viscosities always from the total
// phases.
TEST_F(ColumnSectionTest, LiquidPropertiesFromTheLiquidPhaseTheStreamHas) {
  struct Case {
    const char* liquidType;
    const char* phase;
  };
  // clang-format off
  const Case cases[] = {
      {"StreamIdealLiquidVapor", "Lphase"},
      {"StreamIdealLiquidSolid", "Xphase"},
      {"StreamLiquid",           "Tphase"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.liquidType);
    ColumnSection& unit =
        section({{"nStage", 2}}, {{"typeU", c.liquidType}, {"typeV", "StreamVapor"}});
    feed(streamOf(unit, "FA"), {0.3, 0.7}, 1.0, 390.0, 1e5);
    feed(streamOf(unit, "A"), {0.6, 0.4}, 1.0, 385.0, 1e5);
    feed(streamOf(unit, "FB"), {0.4, 0.6}, 2.0, 320.0, 1e5);
    feed(streamOf(unit, "B"), {0.2, 0.8}, 2.0, 345.0, 1.3e5);
    // Confirms that the row takes the route it is meant to: only the first liquid type may have an
    // "Lphase", the other two must fall back.
    EXPECT_EQ(streamOf(unit, "FB").hasChild("Lphase"), std::string(c.phase) == "Lphase");
    unit.calculateProperties();
    // Works out the expected number straight from the named phase at its stream's own pressure and
    // temperature, without going through the section.
    const auto property = [&](const char* tag, const char* phase, bool tension) {
      Stream& s = streamOf(unit, tag);
      auto& p = dynamic_cast<Phase::MassMolarProperties&>(s.at(phase));
      return (tension ? p.sigma(s.pressure, s.temperature) : p.mu(s.pressure, s.temperature))
          .value();
    };
    struct Row {
      const char* quantity;
      double expected;
    };
    const Row rows[] = {
        {"sigmaTop", property("FB", c.phase, true)}, {"sigmaBtm", property("B", c.phase, true)},
        {"etaLtop", property("FB", c.phase, false)}, {"etaLbtm", property("B", c.phase, false)},
        {"etaGtop", property("A", "Tphase", false)}, {"etaGbtm", property("FA", "Tphase", false)},
    };
    for (const Row& r : rows) {
      SCOPED_TRACE(r.quantity);
      // The outputs start at zero, so an expected value of zero would agree with a property that
      // was never calculated.
      EXPECT_GT(r.expected, 0.0);
      EXPECT_NEAR(unit.Q(r.quantity).value(), r.expected, 1e-12 * r.expected);
    }
  }
  // The tension of the liquid at 320 K is not that of the same stream at
  // 345 K: the phase is evaluated at its own stream's state.
  ColumnSection& unit = section({{"nStage", 2}});
  // FB and B have the same composition and pressure here, so only the temperature can make their
  // tensions differ. Surface tension falls as a liquid warms, hence the larger value at the top.
  feed(streamOf(unit, "FB"), {0.4, 0.6}, 2.0, 320.0, 1e5);
  feed(streamOf(unit, "B"), {0.4, 0.6}, 2.0, 345.0, 1e5);
  feed(streamOf(unit, "A"), {0.6, 0.4}, 1.0, 385.0, 1e5);
  feed(streamOf(unit, "FA"), {0.3, 0.7}, 1.0, 390.0, 1e5);
  unit.calculateProperties();
  EXPECT_GT(unit.Q("sigmaTop").value(), unit.Q("sigmaBtm").value());
}

TEST_F(ColumnSectionTest, AStageTypeOfItsOwnClassIsRefused) {
  // The host is made here and not by section(), because addUnit has to throw and there is no unit
  // to return.
  host = makeRootAt("TestFlowSheet", Defaults("HOST", "host"), 600);
  try {
    // "typeT" sets the class of the stages. A section whose stages were sections would go on
    // creating stages inside stages without end.
    host->addUnit("ColumnSection", settings("CS", {{"nStage", 2}}, {{"typeT", "ColumnSection"}}));
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_THAT(e.message(), HasSubstr("recursive unit type ColumnSection"));
  }
  // The refused unit must not stay behind as a child of the host.
  EXPECT_FALSE(host->hasChild("CS"));
}

} // namespace
