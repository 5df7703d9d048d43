// The free-flow multi-stage one-side membrane flowsheet: its topology and
// options, the first-pass estimates, the stage inputs, the closing
// assignments and the cascade's physics.

#include "MembraneTestSupport.h"
#include "SolutionTestSupport.h"

#include "membranes/MembraneMulti12.h"
#include "vurex/test/ErrorMessage.h"

#include <gmock/gmock.h>

#include <algorithm>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace membranemulti12test {

namespace {

using namespace membranetest;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Fixture for a cascade built as the root flowsheet, so a test can call pre, setup and calculate
// on it directly without a host. Tests normally chain make, then reference, then setup and
// calculate; those that look at topology or at the first pass stop earlier.
class MembraneMulti12Test : public MembraneTest {
 protected:
  // A negative stage count or an empty typeV is not passed on at all, so the model's own default,
  // or the type named inside an alias, decides. A count of 0 would be handed over as a real
  // setting.
  std::unique_ptr<MembraneMulti12> make(int stages = -1, const std::string& typeV = "",
                                        const std::string& type = "MembraneMulti12") {
    Defaults settings("M", "multi-stage membrane");
    if (stages >= 0) settings.setInteger("stages", stages);
    if (!typeV.empty()) settings.setString("typeV", typeV);
    return flowsheettest::makeRoot<MembraneMulti12>(type, settings);
  }
  // The reference case: reference feed and permeances, "A" 100 m2.
  void reference(MembraneMulti12& fs) {
    setReferencePermeances(fs);
    // Tests that need another area assign A again after this call, since it overwrites whatever
    // was set before.
    fs.A = Value(100.0, "m2");
    referenceFeed(stream(fs, "FEED"));
  }
  static Stream& stream(MembraneMulti12& fs, const std::string& tag) {
    // The cast is to a reference, so a tag that names a unit throws std::bad_cast and fails the
    // test at once instead of yielding a null pointer.
    return dynamic_cast<Stream&>(fs.at(tag));
  }
  // The children's tags in the order of creation.
  static std::vector<std::string> creationOrder(const MembraneMulti12& fs, bool streams) {
    // Pairs compare by their first member, so sorting on (id, tag) gives the order in which the
    // children received their ids, whatever order the container iterates in.
    std::vector<std::pair<int, std::string>> found;
    for (const auto& [tag, child] : fs.children()) {
      const bool isStream = dynamic_cast<const Stream*>(child.get()) != nullptr;
      // The two terminators are neither stages nor mixer and would otherwise turn up in the list
      // of units, because they are not streams.
      if (isStream == streams && tag != "source" && tag != "sink")
        found.emplace_back(child->id(), tag);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> tags;
    for (const auto& f : found)
      tags.push_back(f.second);
    return tags;
  }

  // GoogleTest builds a new fixture for each test, so this object lives from before the test body
  // until after it.
  flowsheettest::InTemporaryDirectory directory;
};

// ---- topology --------------------------------------------------------------------------------

TEST_F(MembraneMulti12Test, DefaultOptionsGiveTenRtscStagesAndTheirStreams) {
  auto fs = make();
  EXPECT_EQ(fs->type(), "MembraneMulti12");
  EXPECT_EQ(fs->category(), 4);
  EXPECT_EQ(fs->stages.value(), 10);
  EXPECT_EQ(fs->typeV.value(), "Membrane12Rtsc");
  std::vector<std::string> units;
  for (int i = 1; i <= 10; ++i)
    units.push_back("GM" + std::to_string(i));
  // The mixer is expected last because it is created after the stages whose permeates it collects.
  units.push_back("MIX");
  EXPECT_THAT(creationOrder(*fs, false), ElementsAreArray(units));
  // Ten stage permeates, nine retentates between stages and the three external streams make 10 + 9
  // + 3 = 22. The last stage has no numbered retentate: its retentate is the product RETENTATE.
  EXPECT_EQ(creationOrder(*fs, true).size(), 22u);
  for (int i = 1; i <= 10; ++i) {
    const Model& stage = dynamic_cast<const Model&>(fs->at(fs->stagename(i)));
    EXPECT_EQ(stage.type(), "Membrane12Rtsc");
    EXPECT_EQ(stage.description(), "Gas membrane unit");
  }
  EXPECT_EQ(fs->at("MIX").type(), "Mixer");
  EXPECT_EQ(fs->at("MIX").description(), "Mix permeates");
  struct Port {
    const char* synonym;
    const char* port;
    const char* stream;
  };
  const Port ports[] = {{.synonym = "feed", .port = "in1", .stream = "FEED"},
                        {.synonym = "permeate", .port = "out1", .stream = "PERMEATE"},
                        {.synonym = "retentate", .port = "out2", .stream = "RETENTATE"}};
  for (const Port& p : ports) {
    // translate rewrites its argument in place, so the synonym is copied into a string that may be
    // changed.
    std::string name = p.synonym;
    fs->translate(name);
    EXPECT_EQ(name, p.port);
  }
  EXPECT_EQ(fs->inletConnection("FEED"), 0);
  EXPECT_EQ(fs->maxNIn.value(), 1);
  EXPECT_EQ(fs->maxNOut.value(), 2);
}

// Checks the smallest cascade allowed, where first and last stage are neighbours, with both stage
// models, because the wiring must not depend on typeV. Retentate runs from stage to stage while
// the permeates meet in the mixer, whose inlet number equals the stage number.
TEST_F(MembraneMulti12Test, TwoStagesAreWiredInCreationOrder) {
  for (const char* typeV : {"Membrane12Rtsc", "Membrane12Cstr"}) {
    SCOPED_TRACE(typeV);
    auto fs = make(2, typeV);
    EXPECT_THAT(creationOrder(*fs, false), ElementsAreArray({"GM1", "GM2", "MIX"}));
    // Streams inside the cascade come before the external ones, and PERMEATE1 before RETENTATE1.
    // Reordering the creation in the constructor breaks this list even when the connections stay
    // the same.
    EXPECT_THAT(creationOrder(*fs, true), ElementsAreArray({"PERMEATE1", "RETENTATE1", "PERMEATE2",
                                                            "FEED", "PERMEATE", "RETENTATE"}));
    EXPECT_EQ(fs->at("GM2").type(), typeV);
    struct Wire {
      const char* stream;
      const char* description;
      const char* from;
      const char* fromPort;
      const char* to;
      const char* toPort;
    };
    // clang-format off
    const Wire wires[] = {
        {.stream = "PERMEATE1",  .description = "Permeate from membrane",  .from = "GM1",    .fromPort = "out1", .to = "MIX",  .toPort = "in1"},
        {.stream = "RETENTATE1", .description = "Retentate from membrane", .from = "GM1",    .fromPort = "out2", .to = "GM2",  .toPort = "in1"},
        {.stream = "PERMEATE2",  .description = "Permeate from membrane",  .from = "GM2",    .fromPort = "out1", .to = "MIX",  .toPort = "in2"},
        {.stream = "FEED",       .description = "Membrane feed",           .from = "source", .fromPort = "out1", .to = "GM1",  .toPort = "in1"},
        {.stream = "PERMEATE",   .description = "Permeate from membrane",  .from = "MIX",    .fromPort = "out1", .to = "sink", .toPort = "in1"},
        {.stream = "RETENTATE",  .description = "Retentate from membrane", .from = "GM2",    .fromPort = "out2", .to = "sink", .toPort = "in2"},
    };
    // clang-format on
    for (const Wire& w : wires) {
      SCOPED_TRACE(w.stream);
      Stream& s = stream(*fs, w.stream);
      EXPECT_EQ(s.description(), w.description);
      EXPECT_EQ(s.S("fromTAG"), w.from);
      EXPECT_EQ(s.S("fromPort"), w.fromPort);
      EXPECT_EQ(s.S("toTAG"), w.to);
      EXPECT_EQ(s.S("toPort"), w.toPort);
    }
  }
}

// Bad settings must be refused while the object is being constructed, so building it is all the
// lambda does. The last two rows cover a cascade nested in itself, once with the alias given as
// typeV and once with the alias as the type being made.
TEST_F(MembraneMulti12Test, RefusedConstructions) {
  struct Row {
    const char* name;
    int stages;
    const char* typeV;
    const char* type;
    std::vector<std::string> lines;
  };
  // clang-format off
  const std::vector<Row> rows = {
      {.name = "one stage", .stages = 1, .typeV = "", .type = "MembraneMulti12",
       .lines = {"Integer parameter stages = 1 must be stricly greater than 1", "Called from function: MembraneMulti12::MembraneMulti12"}},
      {.name = "nested alias", .stages = 3, .typeV = "MembraneMulti12<Membrane12Cstr>", .type = "MembraneMulti12",
       .lines = {"recursive unit type MembraneMulti12<Membrane12Cstr>", "Called from function: MembraneMulti12::MembraneMulti12"}},
      {.name = "nested type through an alias", .stages = 3, .typeV = "MembraneMulti12", .type = "MembraneMulti12<Membrane12Rtsc>",
       .lines = {"recursive unit type MembraneMulti12", "Called from function: MembraneMulti12::MembraneMulti12"}},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string message = messageOf([&] { make(row.stages, row.typeV, row.type); });
    // Lines are looked for one by one, so text around or between them may change without failing
    // the test.
    for (const std::string& line : row.lines)
      EXPECT_THAT(message, HasSubstr(line));
  }
}

TEST_F(MembraneMulti12Test, StageNamesOutsideTheCascadeAreReported) {
  auto fs = make(3);
  EXPECT_EQ(fs->stagename(3), "GM3");
  // Stage numbers run from 1 to the stage count, both included. For three stages, 0 and 4 are the
  // nearest numbers outside, and each must be reported with the condition it violates.
  for (const auto& [i, condition] : {std::pair<int, std::string>{0, "i>=1 in src/MembraneMulti12"},
                                     {4, "i<=stages.value() in src/MembraneMulti12"}}) {
    const std::string message = messageOf([&] { fs->stagename(i); });
    EXPECT_THAT(message, HasSubstr(condition));
    EXPECT_THAT(message, HasSubstr("MembraneMulti12::stagename"));
  }
}

// ---- what pre, post, the assignments and setup do --------------------------------------------

TEST_F(MembraneMulti12Test, FirstPassEstimatesShareTheFlowsheetStageCut) {
  struct Row {
    int stages;
    double stageCut; // < 0: the default
    double estimate;
  };
  // clang-format off
  const Row rows[] = {
      {.stages = 10, .stageCut = -1.0, .estimate = 0.066967008463},
      {.stages = 2,  .stageCut = -1.0, .estimate = 0.292893218813},
      {.stages = 10, .stageCut = 0.3,  .estimate = 0.113431849434},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stages);
    auto fs = make(row.stages);
    // The negative marker leaves the model's default in place.
    if (row.stageCut >= 0.0) fs->stageCut = Value(row.stageCut);
    // Neither setup nor calculate has run, so the flowsheet is still pristine and pre fills in the
    // estimates. The expected values are 1 - stageCut^(1/stages): 1 - 0.3^(1/10) = 0.113431849434,
    // and the two default rows fit a stage cut of 0.5, as in 1 - 0.5^(1/2) = 0.292893218813.
    fs->pre(1, 0);
    for (int i = 1; i <= row.stages; ++i)
      EXPECT_NEAR(fs->Q(fs->stagename(i) + ".stageCutEst").value(), row.estimate, 1e-12) << i;
  }
}

TEST_F(MembraneMulti12Test, CalculatedCascadeKeepsItsEstimates) {
  auto fs = make(3);
  reference(*fs);
  fs->setup();
  fs->calculate(0);
  // Guards the check below: on a pristine flowsheet pre would write fresh estimates, and the
  // comparison would say nothing about a calculated one.
  ASSERT_FALSE(fs->isPristine());
  // A planted value, so that an estimate written again by pre cannot pass unnoticed. The later
  // comparison is exact because pre must not touch it.
  fs->Q("GM2.stageCutEst") = Value(0.42);
  fs->pre(1, 0);
  EXPECT_EQ(fs->Q("GM2.stageCutEst").value(), 0.42);
}

TEST_F(MembraneMulti12Test, EveryPassSharesAreaAndDropAndCopiesPressureAndPermeances) {
  auto fs = make();
  reference(*fs);
  // Replaces the 100 m2 set by reference, so the first share is 10 / 10 = 1 m2 per stage.
  fs->A = Value(10.0, "m2");
  fs->deltaPretentate = Value(1.0, "bar");
  fs->setup();
  // The second area shows that sharing is repeated on a flowsheet already calculated, unlike the
  // estimates: each stage must go from 1 to 2 m2.
  for (const double area : {10.0, 20.0}) {
    fs->A = Value(area, "m2");
    fs->calculate(0);
    for (int i = 1; i <= 10; ++i) {
      SCOPED_TRACE(i);
      const Object& stage = fs->at(fs->stagename(i));
      EXPECT_NEAR(stage.Q("A").value(), area / 10.0, 1e-14);
      // The drop is divided like the area, 1 bar over ten stages being 0.1e5 Pa each. Permeate
      // pressure and permeances below are handed on undivided, hence the exact comparisons.
      EXPECT_NEAR(stage.Q("deltaPretentate").value(), 0.1e5, 1e-9);
      EXPECT_EQ(stage.Q("Ppermeate").value(), 1e5);
      EXPECT_EQ(stage.Q("permeance[0]").value(), fs->permeance[CO2].value());
      EXPECT_EQ(stage.Q("permeance[3]").value(), fs->permeance[N2].value());
      // setup made them results of the flowsheet.
      EXPECT_FALSE(stage.Q("A").input());
      EXPECT_TRUE(stage.Q("A").output());
      EXPECT_FALSE(stage.Q("permeance[3]").input());
    }
  }
}

TEST_F(MembraneMulti12Test, OneAssignmentPerStageClosesItsEstimate) {
  auto fs = make(3);
  reference(*fs);
  fs->setup();
  fs->calculate(0);
  // The loop below counts stages alongside the assignments, so it relies on their number and on
  // their being kept in stage order.
  ASSERT_EQ(fs->assignments().size(), 3u);
  int i = 1;
  for (const auto& assignment : fs->assignments()) {
    SCOPED_TRACE(i);
    EXPECT_EQ(assignment->tag,
              "Equate calculated stage cut with its estimate for stage " + std::to_string(i));
    // The expression is stored as text, so it holds the letter i for all stages, whereas the tag
    // carries the stage's number.
    EXPECT_EQ(assignment->expression, "Q(stagename(i).append(\".stageCut\"))");
    // Addresses are compared, not values: the assignment has to refer to the stage's own
    // stageCutEst, since a copy with an equal value would close nothing.
    EXPECT_EQ(&assignment->LHSP, &fs->Q(fs->stagename(i) + ".stageCutEst"));
    EXPECT_NEAR(assignment->RHS.value(), fs->Q(fs->stagename(i) + ".stageCut").value(), 1e-9);
    ++i;
  }
  // Retentate only moves on to the next stage and permeates go to the mixer, so there is no
  // recycle and no stream has to be torn.
  EXPECT_TRUE(fs->cuts().empty());
}

// ---- physics ---------------------------------------------------------------------------------

TEST_F(MembraneMulti12Test, CascadeStageCutsOfBothModelsDrawTogetherWithMoreStages) {
  struct Row {
    const char* typeV;
    int stages;
    double stageCut;
  };
  // clang-format off
  const Row rows[] = {
      {.typeV = "Membrane12Rtsc", .stages = 2,  .stageCut = 0.126508889783},
      {.typeV = "Membrane12Cstr", .stages = 2,  .stageCut = 0.116222149351},
      {.typeV = "Membrane12Rtsc", .stages = 10, .stageCut = 0.121584392793},
      {.typeV = "Membrane12Cstr", .stages = 10, .stageCut = 0.119585959672},
  };
  // clang-format on
  std::map<int, double> gap;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.typeV) + " " + std::to_string(row.stages));
    auto fs = make(row.stages, row.typeV);
    reference(*fs);
    fs->setup();
    fs->calculate(0);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(fs->errors().empty()) << fs->errors().front();
    Stream& feed = stream(*fs, "FEED");
    Stream& permeate = stream(*fs, "PERMEATE");
    Stream& retentate = stream(*fs, "RETENTATE");
    EXPECT_NEAR(fs->stageCut.value(), row.stageCut, 1e-11);
    EXPECT_LT(relativeDifference(fs->stageCut.value(), molarFlow(permeate) / molarFlow(feed)),
              1e-14);
    // The tolerance scales with the component's own feed flow, so a trace is held as tightly as a
    // main component, and one absent from the feed must balance exactly.
    for (std::size_t i = 0; i < 5; ++i)
      EXPECT_NEAR(componentFlow(feed, i), componentFlow(permeate, i) + componentFlow(retentate, i),
                  1e-12 * componentFlow(feed, i))
          << i;
    // Convergence of the closing assignments: the estimate each stage was calculated with must
    // agree with the cut it produced.
    for (int i = 1; i <= row.stages; ++i)
      EXPECT_NEAR(fs->Q(fs->stagename(i) + ".stageCutEst").value(),
                  fs->Q(fs->stagename(i) + ".stageCut").value(), 1e-9)
          << i;
    // Adds the Rtsc value and subtracts the Cstr value per stage count, starting from zero. Two
    // stages give 0.126509 - 0.116222 = 0.010287 and ten give 0.121584 - 0.119586 = 0.001998. The
    // table values stand in for the calculated ones, which were checked against them above.
    gap[row.stages] += std::string(row.typeV) == "Membrane12Rtsc" ? row.stageCut : -row.stageCut;
  }
  EXPECT_LT(gap[10], gap[2]);
}

// One go of the cascade as a unit of a host flowsheet ends at the answer the
// host's simultaneous solve gives, however small its stage cuts: the dry gas
// at 10 bar through 1 m2 of 1 GPU permeates a few parts per million of its
// feed, which the passes' absolute error once took as closed after a pass
// that left the permeate 1 % high.
TEST_F(MembraneMulti12Test, OneGoEndsAtTheHostsSimultaneousAnswer) {
  struct Row {
    const char* typeV;
    int stages;
    bool referenceCase; // the reference feed through 100 m2, else the dry gas through 1 m2
  };
  // clang-format off
  const Row rows[] = {
      {.typeV = "Membrane12Rtsc", .stages = 2,  .referenceCase = false},
      {.typeV = "Membrane12Cstr", .stages = 2,  .referenceCase = false},
      {.typeV = "Membrane12Rtsc", .stages = 10, .referenceCase = false},
      {.typeV = "Membrane12Cstr", .stages = 10, .referenceCase = true},
      {.typeV = "Membrane12Rtsc", .stages = 10, .referenceCase = true},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.typeV) + " " + std::to_string(row.stages) +
                 (row.referenceCase ? " reference" : " dry gas"));
    // Slot 0 holds the permeate after the unit's own go, slot 1 the one after the host's
    // calculate.
    double permeate[2] = {0.0, 0.0};
    for (const bool throughGo : {true, false}) {
      // A new host for each way of solving, so the second cannot start from the first one's
      // solution.
      auto host = flowsheettest::makeRoot("TestFlowSheet", Defaults("HOST", "host"));
      host->addUnit(
          "MembraneMulti12",
          Defaults("U", "cascade").setInteger("stages", row.stages).setString("typeV", row.typeV));
      host->addStream("StreamVapor", Defaults("IN1", "feed"), "source", "out", "U", "in1");
      host->addStream("StreamVapor", Defaults("OUT1", "permeate"), "U", "out1", "sink", "in");
      host->addStream("StreamVapor", Defaults("OUT2", "retentate"), "U", "out2", "sink", "in");
      auto& unit = dynamic_cast<MembraneMulti12&>(host->at("U"));
      auto& in = dynamic_cast<Stream&>(host->at("IN1"));
      if (row.referenceCase) {
        setReferencePermeances(unit);
        unit.A = Value(100.0, "m2");
        referenceFeed(in);
      } else {
        // Area and permeances stay at the unit's defaults here; only the feed is set.
        unittest::feed(in, unittest::dryGas(), 1.0, 300.0, 10e5);
      }
      host->setup();
      // Both ways share the same inputs and setup and differ only in this call, so a difference in
      // the permeate comes from the solution procedure.
      if (throughGo)
        unit.go(1, 0);
      else
        host->calculate(0);
      EXPECT_TRUE(unit.errors().empty()) << unit.errors().front();
      EXPECT_TRUE(host->errors().empty()) << host->errors().front();
      permeate[throughGo ? 0 : 1] = molarFlow(dynamic_cast<Stream&>(host->at("OUT1")));
    }
    // Rules out agreement between two solutions that both let nothing through.
    EXPECT_GT(permeate[1], 0.0);
    // The limit is relative because the permeate is a tiny part of the feed. A permeate 1 % high
    // differs by about 1e-2, ten thousand times what is allowed.
    EXPECT_LT(relativeDifference(permeate[0], permeate[1]), 1e-6)
        << permeate[0] << " by go, " << permeate[1] << " in the host";
  }
}

TEST_F(MembraneMulti12Test, CstrAliasMakesTenCstrStages) {
  // With no stage count and no typeV passed, nothing competes with the alias: it supplies the
  // stage model, while type() still reports the plain name without the brackets.
  auto fs = make(-1, "", "MembraneMulti12<Membrane12Cstr>");
  EXPECT_EQ(fs->type(), "MembraneMulti12");
  EXPECT_EQ(fs->typeV.value(), "Membrane12Cstr");
  EXPECT_EQ(fs->stages.value(), 10);
  for (int i = 1; i <= 10; ++i)
    EXPECT_EQ(fs->at(fs->stagename(i)).type(), "Membrane12Cstr") << i;
}

} // namespace

} // namespace membranemulti12test
