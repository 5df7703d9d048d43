// The Figure 7a CO2-capture cases, Ferlan2010Fig7a and
// Ferlan2010Fig7aCounterflow (with its alias): what a new case holds, the
// values its setup stores, its option, its iteration count, its results
// and the physics of a calculated case.

#include "CaseTestSupport.h"

#include "cases/Ferlan2010Fig7a.h"
#include "cases/Ferlan2010Fig7aCounterflow.h"
#include "vurex/components/ListComponents.h"
#include "vurex/streams/Stream.h"
#include "vurex/utility/Error.h"

#include <cmath>
#include <iterator>
#include <map>
#include <string>
#include <vector>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace fig7acasestest {

namespace {

using casetest::CaseTest;
using casetest::newCase;
using casetest::options;

using Fig7aCaseTest = CaseTest;

// One GPU in SI units, so an expected permeance can be written as a multiple of it: 1000.0 * gpu
// is about 3.346e-10 and 20.0 * gpu about 6.693e-12 kmol/(m2 s Pa).
constexpr double gpu = 3.3464279057284493e-13; // kmol/(m2 s Pa)
// The total feed flow the setup stores. It is also the scale of the balance check on a calculated
// case, where a tolerance of 1e-6 allows a difference of about 2.05e-5 kmol/s per component. If
// the stored feed changes, this constant must change with it.
constexpr double feedFlow = 20.5139298908;     // kmol/s

// What a unit must report once its case is made: the row's tag looks the child up, and type and
// description are compared with what that child returns.
struct UnitRow {
  const char* tag;
  const char* type; // the class the unit was made as
  const char* description;
};

// The expected connection of one stream, from a port of one unit to a port of the next. The four
// end fields are compared with the strings stored under the stream's own tag, so they check the
// flowsheet's wiring and not just that the stream exists.
struct StreamRow {
  const char* tag;
  const char* phase; // "vapor" or "liquid"
  const char* description;
  const char* fromTag;
  const char* fromPort; // as stored: synonyms translated
  const char* toTag;
  const char* toPort;
};

// The units of a case (terminators left out) and its streams, by tag.
std::vector<std::string> childTags(const FlowSheet& flowsheet, bool streams) {
  // The tags keep the order in which children() yields them. The units check compares the whole
  // vector with C1, C2, GM, so that order is part of what is tested.
  std::vector<std::string> tags;
  for (const auto& [tag, child] : flowsheet.children()) {
    // The kind of a child is decided by its dynamic type, so a child that is neither a Stream nor
    // a VertexBase appears in neither list.
    const bool isStream = dynamic_cast<const Stream*>(child.get()) != nullptr;
    const bool isUnit = dynamic_cast<const VertexBase*>(child.get()) != nullptr;
    // The conditional operator binds more loosely than &&, so the exclusion of "source" and "sink"
    // belongs to the units branch alone. A terminator is recognised by its tag, not by its class.
    if (streams ? isStream : isUnit && tag != "source" && tag != "sink") tags.push_back(tag);
  }
  return tags;
}

// Compares the structure of a new case with tables, before anything is calculated. The alias has a
// row of its own and must give the same units and streams as the name it stands for.
TEST_F(Fig7aCaseTest, NewFig7aCasesHaveTheirUnitsAndStreams) {
  // clang-format off
  const std::vector<StreamRow> common = {
      {.tag = "FEED",       .phase = "vapor",  .description = "System feed",             .fromTag = "source", .fromPort = "out1", .toTag = "C1",   .toPort = "in1"},
      {.tag = "FEED1",      .phase = "vapor",  .description = "Membrane feed",           .fromTag = "C1",     .fromPort = "out1", .toTag = "GM",   .toPort = "in1"},
      {.tag = "PERMEATE1",  .phase = "vapor",  .description = "Permeate",                .fromTag = "C2",     .fromPort = "out1", .toTag = "sink", .toPort = "in1"},
      {.tag = "PERMEATE1A", .phase = "liquid", .description = "Water condensate",        .fromTag = "C2",     .fromPort = "out2", .toTag = "sink", .toPort = "in2"},
  };
  // The one-side module has no sweep inlet, and its permeate leaves by out1 and its retentate by
  // out2. The two-side table below has these two ports the other way round, so the tables cannot
  // share the PERMEATE and RETENTATE rows.
  const StreamRow oneSide[] = {
      {.tag = "PERMEATE",   .phase = "vapor",  .description = "Permeate from membrane",  .fromTag = "GM",     .fromPort = "out1", .toTag = "C2",   .toPort = "in1"},
      {.tag = "RETENTATE",  .phase = "vapor",  .description = "Retentate from membrane", .fromTag = "GM",     .fromPort = "out2", .toTag = "sink", .toPort = "in3"},
  };
  // With a sweep the module gets a second inlet, fed from the source's out2, and the retentate
  // leaves by out1 and the permeate by out2. The far ends stay the same: permeate to C2, retentate
  // to the sink's in3.
  const StreamRow twoSide[] = {
      {.tag = "PERMEATESWEEP", .phase = "vapor", .description = "Dummy permeate sweep",  .fromTag = "source", .fromPort = "out2", .toTag = "GM",   .toPort = "in2"},
      {.tag = "PERMEATE",   .phase = "vapor",  .description = "Permeate from membrane",  .fromTag = "GM",     .fromPort = "out2", .toTag = "C2",   .toPort = "in1"},
      {.tag = "RETENTATE",  .phase = "vapor",  .description = "Retentate from membrane", .fromTag = "GM",     .fromPort = "out1", .toTag = "sink", .toPort = "in3"},
  };
  struct Row {
    const char* type;
    const char* module;
    std::vector<StreamRow> streams;
  };
  const Row rows[] = {
      {.type = "Ferlan2010Fig7a",                  .module = "MembraneMulti12",                  .streams = common},
      {.type = "Ferlan2010Fig7aCounterflow",       .module = "MembraneMulti22LinearCounterflow", .streams = common},
      {.type = "Ferlan2010Fig7aLinearCounterflow", .module = "MembraneMulti22LinearCounterflow", .streams = common},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    // A copy, because the rows are const and the streams that depend on the module are appended to
    // the common ones.
    std::vector<StreamRow> streams = row.streams;
    // Wrapped in std::string so that the text is compared; == on two const char* would compare
    // addresses.
    if (std::string(row.module) == "MembraneMulti12")
      streams.insert(streams.end(), std::begin(oneSide), std::end(oneSide));
    else
      streams.insert(streams.end(), std::begin(twoSide), std::end(twoSide));
    // Built anew for each row since the expected class of GM is the row's module, while C1 and C2
    // are the same in all three cases.
    const UnitRow units[] = {
        {.tag = "C1", .type = "Compressor", .description = "Blower"},
        {.tag = "C2", .type = "MultiCompressorIntercooled3", .description = "Vacuum pump"},
        {.tag = "GM", .type = row.module, .description = "Gas membrane unit"},
    };
    auto made = newCase(row.type);
    EXPECT_EQ(childTags(*made, false), (std::vector<std::string>{"C1", "C2", "GM"}));
    // The count catches a stream too many, which the lookups by tag below would not notice: 4
    // common and 2 own streams make 6 for the one-side case, 4 and 3 make 7 with the sweep.
    EXPECT_EQ(childTags(*made, true).size(), streams.size());
    for (const UnitRow& unit : units) {
      SCOPED_TRACE(unit.tag);
      EXPECT_EQ(made->child(unit.tag).type(), unit.type);
      EXPECT_EQ(made->child(unit.tag).description(), unit.description);
    }
    for (const StreamRow& stream : streams) {
      SCOPED_TRACE(stream.tag);
      Node& child = made->child(stream.tag);
      EXPECT_EQ(child.type(), "StreamOne");
      EXPECT_EQ(child.description(), stream.description);
      // A colon leads into a part of the stream, here its total phase, and a dot to a variable.
      // The connection strings below belong to the stream itself, so their path has the dot alone.
      EXPECT_EQ(made->S(std::string(stream.tag) + ":Tphase.typeP"), stream.phase);
      const std::string path = std::string(stream.tag) + ".";
      EXPECT_EQ(made->S(path + "fromTAG"), stream.fromTag);
      EXPECT_EQ(made->S(path + "fromPort"), stream.fromPort);
      EXPECT_EQ(made->S(path + "toTAG"), stream.toTag);
      EXPECT_EQ(made->S(path + "toPort"), stream.toPort);
    }
  }
}

// Checks which module class the case picks and how its stages are set up. An empty typeX counts as
// not given and yields the preset, a caller's typeX wins over the preset even where this leads to
// a refusal, and the alias follows the same rules.
TEST_F(Fig7aCaseTest, TypeXIsTheCallersElseThePresetElseTheLinearCascade) {
  struct Row {
    const char* type;
    std::map<std::string, std::string> strings;
    std::map<std::string, int> integers;
    const char* typeX;
    const char* module;
    int stages;
    // "drivingForce" of the linear stage the sweep enters; nullptr for a
    // module the case refuses
    const char* sweepStageForce;
    // that of the other stages
    const char* stageForce = "bounded";
  };
  // clang-format off
  const Row rows[] = {
      {.type = "Ferlan2010Fig7aCounterflow",       .strings = {},                       .integers = {},              .typeX = "MembraneMulti22LinearCounterflow", .module = "MembraneMulti22LinearCounterflow", .stages = 10, .sweepStageForce = "outlet"},
      {.type = "Ferlan2010Fig7aCounterflow",       .strings = {{"typeX", ""}},          .integers = {},              .typeX = "MembraneMulti22LinearCounterflow", .module = "MembraneMulti22LinearCounterflow", .stages = 10, .sweepStageForce = "outlet"},
      {.type = "Ferlan2010Fig7aCounterflow",       .strings = {{"typeX", "MembraneMulti22RtscCounterflow"}}, .integers = {}, .typeX = "MembraneMulti22RtscCounterflow", .module = "MembraneMulti22RtscCounterflow", .stages = 10, .sweepStageForce = nullptr},
      {.type = "Ferlan2010Fig7aLinearCounterflow", .strings = {},                       .integers = {},              .typeX = "MembraneMulti22LinearCounterflow", .module = "MembraneMulti22LinearCounterflow", .stages = 10, .sweepStageForce = "outlet"},
      {.type = "Ferlan2010Fig7aLinearCounterflow", .strings = {{"typeX", "MembraneMulti22RtscCounterflow"}}, .integers = {}, .typeX = "MembraneMulti22RtscCounterflow", .module = "MembraneMulti22RtscCounterflow", .stages = 10, .sweepStageForce = nullptr},
      {.type = "Ferlan2010Fig7aCounterflow",       .strings = {},                       .integers = {{"stages", 3}}, .typeX = "MembraneMulti22LinearCounterflow", .module = "MembraneMulti22LinearCounterflow", .stages = 3,  .sweepStageForce = "outlet"},
      {.type = "Ferlan2010Fig7aCounterflow",       .strings = {{"sweepStageDrivingForce", "mean"}}, .integers = {}, .typeX = "MembraneMulti22LinearCounterflow", .module = "MembraneMulti22LinearCounterflow", .stages = 10, .sweepStageForce = "mean"},
      {.type = "Ferlan2010Fig7aCounterflow",       .strings = {{"drivingForce", "mean"}}, .integers = {},            .typeX = "MembraneMulti22LinearCounterflow", .module = "MembraneMulti22LinearCounterflow", .stages = 10, .sweepStageForce = "outlet", .stageForce = "mean"},
  };
  // clang-format on
  for (const Row& row : rows) {
    // The trace shows the value of the first string option, not its key, and the number of stages,
    // which tells apart rows with the same case type.
    SCOPED_TRACE(std::string(row.type) + " " +
                 (row.strings.empty() ? "" : row.strings.begin()->second) + " stages " +
                 std::to_string(row.stages));
    if (row.sweepStageForce == nullptr) {
      // The RTSC cascade, the caller's choice over the preset, is refused.
      EXPECT_THROW(
          newCase<Ferlan2010Fig7aCounterflow>(row.type, options(row.strings, row.integers)),
          ErrorRunTime);
      // A refused case leaves no object to inspect, so the checks below do not apply to this row.
      continue;
    }
    // The template argument gives access to the case's own member typeX, which the generic paths
    // used elsewhere do not go through. The alias is made as the same class.
    auto made = newCase<Ferlan2010Fig7aCounterflow>(row.type, options(row.strings, row.integers));
    EXPECT_EQ(made->typeX.value(), row.typeX);
    EXPECT_EQ(made->child("GM").type(), row.module);
    EXPECT_EQ(made->I("GM.stages"), row.stages);
    // Stages count from 1 and the sweep enters the last one, opposite the feed. With 3 stages GM1
    // and GM2 must hold "bounded" and GM3 "outlet"; the last two rows change one of the two
    // settings and show that the other keeps its default.
    for (int i = 1; i <= row.stages; ++i)
      EXPECT_EQ(made->S("GM:GM" + std::to_string(i) + ".drivingForce"),
                i == row.stages ? row.sweepStageForce : row.stageForce)
          << i;
  }
}

// Reads back the inputs straight after the case is made, in SI units. The shared table holds for
// both cases; the second table holds what depends on whether the module has a sweep side.
TEST_F(Fig7aCaseTest, Fig7aSetupStoresTheTabledInputs) {
  struct Setting {
    const char* path;
    int index; // -1 for a scalar
    double si;
  };
  // clang-format off
  const std::vector<Setting> shared = {
      {.path = "GM.permeance", .index = 0, .si = 1000.0 * gpu},
      {.path = "GM.permeance", .index = 3, .si = 20.0 * gpu},
      {.path = "GM.A",               .index = -1, .si = 6800000.0},
      {.path = "GM.deltaPretentate", .index = -1, .si = 10000.0},
      {.path = "C1.P",     .index = -1, .si = 110000.0},
      {.path = "C1.theta", .index = -1, .si = 0.7},
      {.path = "C1.etaM",  .index = -1, .si = 0.95},
      {.path = "C1.etaE",  .index = -1, .si = 0.98},
      {.path = "C2.P",     .index = -1, .si = 100000.0},
      {.path = "C2.T",     .index = -1, .si = 313.15},
      {.path = "C2.theta", .index = -1, .si = 0.685},
      {.path = "C2.etaM",  .index = -1, .si = 0.95},
      {.path = "C2.etaE",  .index = -1, .si = 0.98},
      {.path = "FEED.P",   .index = -1, .si = 100000.0},
      {.path = "FEED.T",   .index = -1, .si = 293.15},
      {.path = "FEED:Tphase.ndot", .index = -1, .si = feedFlow},
      {.path = "FEED:Tphase.x", .index = 0, .si = 0.13},
      {.path = "FEED:Tphase.x", .index = 1, .si = 0.0},
      {.path = "FEED:Tphase.x", .index = 2, .si = 0.0},
      {.path = "FEED:Tphase.x", .index = 3, .si = 0.87},
      {.path = "FEED:Tphase.x", .index = 4, .si = 0.0},
  };
  // Without a sweep the permeate pressure is an input of the module. The counterflow case has a
  // sweep pressure and a permeate pressure drop in its place.
  const std::vector<Setting> oneSide = {
      {.path = "GM.Ppermeate", .index = -1, .si = 24500.0},
  };
  const std::vector<Setting> twoSide = {
      {.path = "GM.deltaPpermeate",         .index = -1, .si = 5000.0},
      {.path = "PERMEATESWEEP.P",           .index = -1, .si = 27000.0},
      {.path = "PERMEATESWEEP.T",           .index = -1, .si = 298.15},
      {.path = "PERMEATESWEEP:Tphase.ndot", .index = -1, .si = 0.01},
      {.path = "PERMEATESWEEP:Tphase.x",    .index = 0,  .si = 0.5},
      {.path = "PERMEATESWEEP:Tphase.x",    .index = 1,  .si = 0.0},
      {.path = "PERMEATESWEEP:Tphase.x",    .index = 3,  .si = 0.5},
  };
  // clang-format on
  struct Row {
    const char* type;
    // Points to one of the two tables above, which must outlive the loop.
    const std::vector<Setting>* own;
  };
  for (const Row& row :
       {Row{"Ferlan2010Fig7a", &oneSide}, Row{"Ferlan2010Fig7aCounterflow", &twoSide}}) {
    SCOPED_TRACE(row.type);
    auto made = newCase(row.type);
    std::vector<Setting> settings = shared;
    settings.insert(settings.end(), row.own->begin(), row.own->end());
    for (const Setting& s : settings) {
      SCOPED_TRACE(std::string(s.path) + "[" + std::to_string(s.index) + "]");
      // The index decides which overload is asked: a negative one marks a scalar, so index 0 still
      // means the first component of a vector.
      const Vurex::Value& q = s.index < 0 ? made->Q(s.path) : made->Q(s.path, s.index);
      EXPECT_DOUBLE_EQ(q.value(), s.si);
      // A zero mole fraction is checked for its value but not for the input mark. FEED:Tphase.x at
      // index 1 is such an entry, while at index 0, with 0.13, the mark is required.
      if (std::string(s.path).find(":Tphase.x") == std::string::npos || s.si != 0.0) {
        EXPECT_TRUE(q.input());
      }
    }
    // The module's other permeances keep their initial 1 GPU.
    for (int i : {1, 2, 4})
      EXPECT_DOUBLE_EQ(made->Q("GM.permeance", i).value(), gpu) << i;
    EXPECT_EQ(made->S("C1.option"), "P");
    EXPECT_EQ(made->S("FEED.flowoption"), "Nx");
    // FEED's total phase is not recalculated by setup: its component flows
    // are not yet the set total flow times the set fractions.
    EXPECT_NE(made->Q("FEED:Tphase.ndotcomps", 0).value(), 0.13 * feedFlow);
  }
  // The sweep's total phase is recalculated.
  auto counterflow = newCase("Ferlan2010Fig7aCounterflow");
  // The set flow of 0.01 kmol/s times the fraction 0.5 gives 0.005 for CO2 and for N2, which shows
  // that the component flows follow from the inputs already at setup.
  for (int i : {0, 3})
    EXPECT_DOUBLE_EQ(counterflow->Q("PERMEATESWEEP:Tphase.ndotcomps", i).value(), 0.005) << i;
  EXPECT_EQ(counterflow->Q("PERMEATESWEEP:Tphase.ndotcomps", 1).value(), 0.0);
  EXPECT_EQ(counterflow->S("PERMEATESWEEP.flowoption"), "Nx");
}

// Pins the number sequential() returns and the text it prints. The one-side case stays at 5
// whether or not 20 stages are asked for; the counterflow case grows from 15 at 10 stages to 30 at
// 20, and at 2 stages gives 5, more than in proportion.
TEST_F(Fig7aCaseTest, Fig7aSequentialCounts) {
  struct Row {
    const char* type;
    std::map<std::string, int> integers;
    int count;
    int printed; // "MultiStageOneTwo::sequential = 3" lines per call
  };
  // clang-format off
  const Row rows[] = {
      {.type = "Ferlan2010Fig7a",                  .integers = {},              .count = 5,  .printed = 0},
      {.type = "Ferlan2010Fig7a",                  .integers = {{"stages", 20}}, .count = 5,  .printed = 0},
      {.type = "Ferlan2010Fig7aCounterflow",       .integers = {},              .count = 15, .printed = 1},
      {.type = "Ferlan2010Fig7aCounterflow",       .integers = {{"stages", 20}}, .count = 30, .printed = 1},
      {.type = "Ferlan2010Fig7aLinearCounterflow", .integers = {{"stages", 2}},  .count = 5,  .printed = 1},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.type) + " " + std::to_string(row.count));
    auto made = newCase(row.type, options({}, row.integers));
    // Capturing starts after the case is made, so output from its construction does not count
    // towards the expected lines.
    testing::internal::CaptureStdout();
    const int count = made->sequential();
    // Ends the capture before the first expectation, so that a failure message, which also goes to
    // standard output, is neither swallowed nor mixed into the compared text.
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count, row.count);
    // With printed = 0 this stays empty, so the one-side rows also demand that nothing is printed
    // at all.
    std::string expected;
    for (int i = 0; i < row.printed; ++i)
      expected += "MultiStageOneTwo::sequential = 3\n";
    EXPECT_EQ(out, expected);
  }
}

// Tests post() alone: the streams and machine powers are set by hand and no calculation runs, so
// the expected results follow from simple numbers. Recovery is the share of a component's feed
// that ends in the retentate, not the share captured.
TEST_F(Fig7aCaseTest, Fig7aResultsFromTheRetentateAndTheMachines) {
  for (const char* type : {"Ferlan2010Fig7a", "Ferlan2010Fig7aCounterflow"}) {
    SCOPED_TRACE(type);
    auto made = newCase<Fig7aCapture>(type);
    // Forced stream values: only CO2 and N2 are fed; the retentate holds
    // round-off traces of CH4 and H2O as a solution can leave them, within
    // the streams' zero-flow bound: no flow, so no purity.
    const double feed[] = {2.0, 0.0, 0.0, 8.0, 0.0};
    // Against the feed above, CO2 gives a recovery of 0.5 / 2.0 = 0.25 and N2 of 6.0 / 8.0 = 0.75.
    // The second trace is negative, yet must not be reported as a negative purity.
    const double retentate[] = {0.5, 1e-24, -4e-25, 6.0, 0.0};
    for (int i = 0; i < NCOMPONENTS; ++i) {
      made->Q("FEED:Tphase.ndotcomps", i).scalar() = feed[i];
      made->Q("RETENTATE:Tphase.ndotcomps", i).scalar() = retentate[i];
      // The fractions are set as well as the flows, since purity is taken from them. The divisor
      // is the retentate's total, 0.5 + 6.0, with the traces too small to change it.
      made->Q("RETENTATE:Tphase.x", i).scalar() = retentate[i] / 6.5;
    }
    made->Q("C1.We").scalar() = 1.5e6;
    made->Q("C2.We").scalar() = 2.25e6;
    made->post(1, 0);
    EXPECT_DOUBLE_EQ(made->recovery[0].value(), 0.25);
    EXPECT_DOUBLE_EQ(made->recovery[3].value(), 0.75);
    // Components that are not fed have no defined recovery, hence NaN, which needs isnan because
    // NaN compares unequal to itself. Their purity must be exactly zero, also for the two with a
    // trace in the retentate.
    for (std::size_t i : {1u, 2u, 4u}) {
      EXPECT_TRUE(std::isnan(made->recovery[i].value())) << i;
      EXPECT_EQ(made->purity[i].value(), 0.0) << i;
    }
    EXPECT_DOUBLE_EQ(made->purity[0].value(), 0.5 / 6.5);
    EXPECT_EQ(made->errors(), std::vector<std::string>{});
    EXPECT_EQ(made->powerC1.value(), 1.5e6);
    EXPECT_EQ(made->powerC2.value(), 2.25e6);
    EXPECT_EQ(made->power.value(), 3.75e6);
    EXPECT_TRUE(made->power.output());
    EXPECT_EQ(made->power.description(), "Total energy consumption");

    // Purity band: just below zero passes, further below is recorded.
    made->Q("RETENTATE:Tphase.x", 0).scalar() = -2e-16;
    // Only the CO2 fraction has changed since the last call, and post() works from the current
    // stream values, so it can be repeated without rebuilding the case. The limit lies between the
    // two values tried, 2e-16 and 3e-16 below zero.
    made->post(1, 0);
    EXPECT_EQ(made->errors(), std::vector<std::string>{});
    made->Q("RETENTATE:Tphase.x", 0).scalar() = -3e-16;
    made->post(1, 0);
    // Exactly one message is expected, so neither of the two earlier calls may have left one
    // behind.
    EXPECT_EQ(made->errors(), std::vector<std::string>{"negative purity for component CO2"});
  }
}

// A calculated case: every component's flow in equals its flow out, the
// membrane enriches the permeate in CO2, the results lie in their ranges
// and the machines consume power.
TEST_F(Fig7aCaseTest, CalculatedFig7aCasesArePhysical) {
  struct Row {
    const char* type;
    int stages;
    std::map<std::string, std::string> strings;
    double balanceTolerance; // share of the total feed flow
    std::vector<std::string> errors;
  };
  // The CO2-rich dummy sweep loses its CO2 to the lean retentate within a
  // sliver of the membrane: with the mean of inlet and outlet, the
  // counter-current cascades' last stage, where it enters, is bounded. The
  // simultaneous solve still converges on the bounded stage.
  // The module is in error with its stage, naming it.
  const auto sweepEnd = [](int n) {
    // For n = 10 the stage is GM:GM10. Two messages are expected, in this order: the module's,
    // opening with "part GM10: " and ending in "@ GM", then the stage's own, ending in "@
    // GM:GM10".
    const std::string stage = "GM:GM" + std::to_string(n);
    const std::string error = "permeation of CO2 exceeds its sweep in " + stage +
                              ": linear average beyond its range next to a sweep of another "
                              "composition (drivingForce bounded or outlet) @ ";
    return std::vector<std::string>{"part GM" + std::to_string(n) + ": " + error + "GM",
                                    error + stage};
  };
  // Replaces the default "outlet" in the stage where the sweep enters; the other stages keep their
  // setting. The last row uses it to bring about the error on purpose.
  const std::map<std::string, std::string> meanAtTheSweep{{"sweepStageDrivingForce", "mean"}};
  const Row rows[] = {{.type = "Ferlan2010Fig7a",
                       .stages = 10,
                       .strings = {},
                       .balanceTolerance = 1e-6,
                       .errors = {}},
                      {.type = "Ferlan2010Fig7aCounterflow",
                       .stages = 10,
                       .strings = {},
                       .balanceTolerance = 1e-4,
                       .errors = {}},
                      {.type = "Ferlan2010Fig7aCounterflow",
                       .stages = 5,
                       .strings = {},
                       .balanceTolerance = 1e-4,
                       .errors = {}},
                      {.type = "Ferlan2010Fig7aLinearCounterflow",
                       .stages = 10,
                       .strings = {},
                       .balanceTolerance = 1e-4,
                       .errors = {}},
                      {.type = "Ferlan2010Fig7aCounterflow",
                       .stages = 10,
                       .strings = meanAtTheSweep,
                       .balanceTolerance = 1e-4,
                       .errors = sweepEnd(10)}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.type) + " with " + std::to_string(row.stages) + " stages");
    auto made = newCase<Fig7aCapture>(row.type, options(row.strings, {{"stages", row.stages}}));
    made->calculate(0);
    made->reportMessages();
    // Each error starts as expected, in the expected order.
    ASSERT_EQ(made->errors().size(), row.errors.size()) << testing::PrintToString(made->errors());
    // rfind with position 0 can match at the very start only, which makes it a test for a prefix.
    // Text after the expected part is thus allowed.
    for (std::size_t k = 0; k < row.errors.size(); ++k)
      EXPECT_EQ(made->errors()[k].rfind(row.errors[k], 0), 0u) << made->errors()[k];
    // A module in error keeps its numbers from before, with its products:
    // no answer to balance.
    if (!row.errors.empty()) continue;
    // Found from the case itself: the one-side case has no sweep stream, and asking for its flows
    // would have no object to read.
    const bool sweep = made->hasChild("PERMEATESWEEP");
    const double totalIn = feedFlow + (sweep ? 0.01 : 0.0);
    double puritySum = 0.0;
    for (int i = 0; i < NCOMPONENTS; ++i) {
      SCOPED_TRACE(components[i]->name());
      double in = made->Q("FEED:Tphase.ndotcomps", i).value();
      if (sweep) in += made->Q("PERMEATESWEEP:Tphase.ndotcomps", i).value();
      double out = 0.0;
      // These are the three streams that enter the sink. PERMEATE is left out because it runs from
      // the membrane to C2 and leaves again as PERMEATE1 and PERMEATE1A, so adding it would count
      // the same flow twice.
      for (const char* product : {"PERMEATE1", "PERMEATE1A", "RETENTATE"})
        out += made->Q(std::string(product) + ":Tphase.ndotcomps", i).value();
      // The tolerance scales with the total flow and not the component's own, which gives a
      // component with no flow a usable limit too. At 1e-4 and 20.5239 kmol/s in, the difference
      // may reach about 2.05e-3 kmol/s.
      EXPECT_NEAR(out, in, row.balanceTolerance * totalIn);
      const auto k = static_cast<std::size_t>(i);
      puritySum += made->purity[k].value();
      // An exact comparison is meant: the components that are not fed have a set fraction of 0.0,
      // and the sweep brings none of them either.
      if (in == 0.0) {
        EXPECT_TRUE(std::isnan(made->recovery[k].value()));
      }
      // The range checks are kept to the two components that are fed, as a NaN recovery would fail
      // both comparisons.
      if (i == casetest::CO2 || i == casetest::N2) {
        EXPECT_GE(made->recovery[k].value(), 0.0);
        EXPECT_LE(made->recovery[k].value(), 1.0);
        EXPECT_GE(made->purity[k].value(), 0.0);
        EXPECT_LE(made->purity[k].value(), 1.0);
      }
    }
    // Purities are the retentate's mole fractions, so over all components they must add up to one.
    EXPECT_NEAR(puritySum, 1.0, 1e-12);
    // The feed's CO2 fraction separates the two products: the retentate must lie below it and the
    // permeate, taken after the vacuum pump and without its condensate, above it.
    const double feedCO2 = made->Q("FEED:Tphase.x", 0).value();
    EXPECT_LT(made->Q("RETENTATE:Tphase.x", 0).value(), feedCO2);
    EXPECT_GT(made->Q("PERMEATE1:Tphase.x", 0).value(), feedCO2);
    EXPECT_GT(made->Q("C1.We").value(), 0.0);
    EXPECT_GT(made->Q("C2.We").value(), 0.0);
    EXPECT_DOUBLE_EQ(made->power.value(), made->Q("C1.We").value() + made->Q("C2.We").value());
  }
}

} // namespace

namespace {} // namespace

} // namespace fig7acasestest
