// The biogas upgrading cases Quorin2010Fig6b (two modules, no recycle) and
// Tavesk2010Fig2 (two modules and a torn permeate recycle): what a new case
// builds and sets, its user equations, and its calculated results with
// their balances and Jacobian.

#include "CaseTestSupport.h"

#include "cases/Quorin2010Fig6b.h"
#include "cases/Tavesk2010Fig2.h"
#include "vurex/components/ListComponents.h"
#include "vurex/core/JacobianMatrix.h"
#include "vurex/core/ObjectiveNleAd.h"
#include "vurex/streams/Stream.h"
#include "vurex/utility/Error.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace biogasupgradingcasestest {

namespace {

using casetest::CaseTest;
using casetest::flowOf;
using casetest::inletsOf;
using casetest::newCase;
using casetest::options;
using testing::HasSubstr;

// Permeances in the expected tables are written as multiples of this factor, so the rows show
// round figures while the comparisons run on the stored SI values. For example 100 * gpu is about
// 3.35e-11.
constexpr double gpu = 3.3464279057284493e-13; // kmol/(m2*s*Pa)

// The units and the streams among the children, terminators left out.
struct Children {
  std::vector<std::string> units;
  std::vector<std::string> streams;
};

// Sorts the direct children by a cast to the library's Stream class, so a stream is recognised by
// its class and not by its tag. The two terminators are recognised by tag. Both lists keep the
// order in which children() iterates, and the tests compare them as ordered vectors, so expected
// rows must be listed in that same order.
Children childrenOf(const Node& flowsheet) {
  Children found;
  for (const auto& [tag, child] : flowsheet.children()) {
    if (dynamic_cast<const Stream*>(child.get()) != nullptr)
      found.streams.push_back(tag);
    else if (tag != "source" && tag != "sink")
      found.units.push_back(tag);
  }
  return found;
}

// Every string option of the subtree, as "path: value".
void collectStrings(const Node& node, const std::string& path, std::vector<std::string>& out) {
  // A node that is not an Object contributes no strings of its own, but the walk still descends
  // into its children below, so options deeper in the tree are reached.
  if (const auto* object = dynamic_cast<const Object*>(&node))
    for (const auto& [name, item] : object->strings())
      out.push_back(path + "." + name + ": " + item->value());
  // Each level appends its tag with a colon, so an entry found two levels down carries a path like
  // "CASE:GMA:GM1.name: value". A failing match therefore shows where the string sits.
  for (const auto& [tag, child] : node.children())
    collectStrings(*child, path + ":" + tag, out);
}

using BiogasCaseTest = CaseTest;

// ---- what a new case builds -----------------------------------------------------------

TEST_F(BiogasCaseTest, NewBiogasCasesBuildTheirUnitsAndStreams) {
  // Within this test the name hides the library's Stream class. childrenOf stands outside, so its
  // cast still means the library class.
  struct Stream {
    const char* tag;
    const char* phase; // of the registered stream type
    const char* from;  // unit:port as the stream stores them
    const char* to;
  };
  struct Row {
    const char* type;
    std::map<std::string, std::string> strings;
    // In the order childrenOf returns them, which for these rows is alphabetical. The test builds
    // a tag list from this vector and compares it element by element.
    std::vector<std::pair<std::string, std::string>> units; // tag, class
    std::vector<Stream> streams;
    const char* mixer;
    std::vector<std::string> mixerInlets;
  };
  // clang-format off
  const Row rows[] = {
      {.type = "Quorin2010Fig6b", .strings = {},
       .units = {{"C1", "MultiCompressorIntercooled3"}, {"C2", "MultiCompressorIntercooled3"}, {"MIX", "Mixer"},
                 {"MODULE1", "MembraneMulti12"}, {"MODULE2", "MembraneMulti12"}},
       .streams = {{"FEED", "PhaseIdeal<vapor>", "source:out1", "C1:in1"},
                   {"FEED1", "PhaseIdeal<vapor>", "C1:out1", "MODULE1:in1"},
                   {"FEED1A", "PhaseIdeal<liquid>", "C1:out2", "sink:in1"},
                   {"FEED2", "PhaseIdeal<vapor>", "C2:out1", "MODULE2:in1"},
                   {"FEED2A", "PhaseIdeal<liquid>", "C2:out2", "sink:in2"},
                   {"PERMEATE1", "PhaseIdeal<vapor>", "MODULE1:out1", "C2:in1"},
                   {"PERMEATE2", "PhaseIdeal<vapor>", "MODULE2:out1", "sink:in3"},
                   {"RETENTATE1", "PhaseIdeal<vapor>", "MODULE1:out2", "MIX:in1"},
                   {"RETENTATE2", "PhaseIdeal<vapor>", "MODULE2:out2", "MIX:in2"},
                   {"RETENTATES", "PhaseIdeal<vapor>", "MIX:out1", "sink:in4"}},
       .mixer = "MIX", .mixerInlets = {"RETENTATE1", "RETENTATE2"}},
      {.type = "Tavesk2010Fig2", .strings = {},
       .units = {{"COMPR", "MultiCompressorIntercooled2"}, {"GMA", "MembraneMulti12"}, {"GMB", "MembraneMulti12"},
                 {"MIX", "Mixer"}},
       .streams = {{"FEED", "PhaseIdeal<vapor>", "source:out1", "MIX:in1"},
                   {"HIGHP", "PhaseIdeal<vapor>", "COMPR:out1", "GMA:in1"},
                   {"HIGHPLIQ", "PhaseIdeal<liquid>", "COMPR:out2", "sink:in1"},
                   {"LOWP", "PhaseIdeal<vapor>", "MIX:out1", "COMPR:in1"},
                   {"PERMA", "PhaseIdeal<vapor>", "GMA:out1", "sink:in2"},
                   {"PERMB", "PhaseIdeal<vapor>", "GMB:out1", "sink:in4"},
                   {"PERMBbis", "PhaseIdeal<vapor>", "source:out2", "MIX:in2"},
                   {"RETEA", "PhaseIdeal<vapor>", "GMA:out2", "GMB:in1"},
                   {"RETEB", "PhaseIdeal<vapor>", "GMB:out2", "sink:in3"}},
       .mixer = "MIX", .mixerInlets = {"FEED", "PERMBbis"}},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    auto made = newCase(row.type, options(row.strings));
    EXPECT_EQ(made->type(), row.type);
    // Collected from the case itself rather than from the row, so a surplus unit or stream fails
    // the list comparisons below. Looking up the expected tags one by one would reveal just the
    // absent ones.
    const Children children = childrenOf(*made);
    std::vector<std::string> unitTags;
    for (const auto& [tag, type] : row.units) {
      unitTags.push_back(tag);
      EXPECT_EQ(made->child(tag).type(), type) << tag;
    }
    EXPECT_EQ(children.units, unitTags);
    std::vector<std::string> streamTags;
    for (const Stream& s : row.streams) {
      streamTags.push_back(s.tag);
      // Vapor and liquid streams both report the class StreamOne. The phase is told apart by the
      // embeddedTypePhase option checked next.
      EXPECT_EQ(made->child(s.tag).type(), "StreamOne") << s.tag;
      EXPECT_EQ(made->S(std::string(s.tag) + ".embeddedTypePhase"), s.phase) << s.tag;
      // Unit and port are stored as two separate strings. They are joined here to match the table:
      // "C1" and "out1" give "C1:out1".
      EXPECT_EQ(made->S(std::string(s.tag) + ".fromTAG") + ":" +
                    made->S(std::string(s.tag) + ".fromPort"),
                s.from)
          << s.tag;
      EXPECT_EQ(made->S(std::string(s.tag) + ".toTAG") + ":" +
                    made->S(std::string(s.tag) + ".toPort"),
                s.to)
          << s.tag;
    }
    // For Tavesk2010Fig2 this list holds both halves of the torn recycle: PERMB ends in the sink
    // and PERMBbis starts at the source, so no unit links them in the flowsheet.
    EXPECT_EQ(children.streams, streamTags);
    // An ordered comparison: swapping the two inlets of the mixer fails even though the same
    // streams arrive.
    EXPECT_EQ(inletsOf(*made, row.mixer), row.mixerInlets);
  }
}

// The option names the type of both modules; the CSTR alias reaches the
// stages of both, and no string option anywhere names the RTSC model.
TEST_F(BiogasCaseTest, TaveskModulesTakeTheTypeOfTheOption) {
  // The rows cover three ways to reach a module type: no option or an empty one, which both end at
  // the RTSC type, a type name with the model as suffix, and an explicit typeX.
  struct Row {
    const char* type;
    std::map<std::string, std::string> strings;
    const char* typeX;
    const char* stage; // class of the modules' stages
  };
  // clang-format off
  const Row rows[] = {
      {.type = "Tavesk2010Fig2",             .strings = {},                                              .typeX = "MembraneMulti12<Membrane12Rtsc>", .stage = "Membrane12Rtsc"},
      {.type = "Tavesk2010Fig2",             .strings = {{"typeX", ""}},                                 .typeX = "MembraneMulti12<Membrane12Rtsc>", .stage = "Membrane12Rtsc"},
      {.type = "Tavesk2010Fig2FreeFlowRtsc", .strings = {},                                              .typeX = "MembraneMulti12<Membrane12Rtsc>", .stage = "Membrane12Rtsc"},
      {.type = "Tavesk2010Fig2FreeFlowCstr", .strings = {},                                              .typeX = "MembraneMulti12<Membrane12Cstr>", .stage = "Membrane12Cstr"},
      {.type = "Tavesk2010Fig2",             .strings = {{"typeX", "MembraneMulti12<Membrane12Cstr>"}},  .typeX = "MembraneMulti12<Membrane12Cstr>", .stage = "Membrane12Cstr"},
  };
  // clang-format on
  for (const Row& row : rows) {
    // Several rows share a type name, so the option value is added to tell them apart in a failure
    // message. The emptiness test comes first because begin() of an empty map must not be
    // dereferenced.
    SCOPED_TRACE(std::string(row.type) + " " +
                 (row.strings.empty() ? "(no option)" : row.strings.begin()->second));
    // The concrete class is requested because typeX is read as a member below, which the general
    // flowsheet pointer would not offer.
    auto made = newCase<Tavesk2010Fig2>(row.type, options(row.strings));
    EXPECT_EQ(made->typeX.value(), row.typeX);
    for (const char* module : {"GMA", "GMB"}) {
      // The module reports its class without the template argument, so this line holds for both
      // models. What separates them is the typeV option and the class of the stage GM1:
      // "MembraneMulti12<Membrane12Cstr>" must give Membrane12Cstr in both places.
      EXPECT_EQ(made->child(module).type(), "MembraneMulti12");
      EXPECT_EQ(made->at(module).S("typeV"), row.stage);
      EXPECT_EQ(made->child(std::string(module) + ":GM1").type(), row.stage);
    }
    // Limited to the CSTR rows, since in the others the RTSC name is the expected content. The
    // search covers the whole tree, so a default left behind in a nested unit or stage is found
    // too.
    if (std::string(row.stage) == "Membrane12Cstr") {
      std::vector<std::string> strings;
      collectStrings(*made, made->tag(), strings);
      for (const std::string& s : strings)
        EXPECT_THAT(s, testing::Not(HasSubstr("Membrane12Rtsc")));
    }
  }
}

// ---- what setup sets ------------------------------------------------------------------

TEST_F(BiogasCaseTest, BiogasUpgradingSetupStoresItsValues) {
  // One expected quantity. The path is the one passed to Q, the value is in SI units, and the
  // input flag is checked beside it because a correct number with the wrong flag would change
  // which quantities count as given.
  struct Value {
    const char* path;
    int index; // -1: a scalar
    double si;
    bool input;
  };
  struct Row {
    const char* type;
    // Several figures follow from others in the same row. For Tavesk2010Fig2, 2800 m2 at a ratio
    // of 4 gives 2800 / 5 = 560 and 4 * 2800 / 5 = 2240, and 100 / 35 gives the factor 2.857 for
    // methane. A change to one base value must be carried through to these.
    std::vector<Value> values;
  };
  // clang-format off
  const Row rows[] = {
      {.type = "Quorin2010Fig6b", .values = {
           {"A", -1, 1167.0, true}, {"k1", -1, 0.79, true}, {"k2", -1, 0.21, false},
           {"MODULE1.A", -1, 921.9300000000001, true}, {"MODULE2.A", -1, 245.07, true},
           {"MODULE1.permeance", 0, 100 * gpu, true}, {"MODULE1.permeance", 1, 3.3333333333333335 * gpu, true},
           {"MODULE1.permeance", 2, 150 * gpu, true}, {"MODULE1.permeance", 3, 2 * gpu, true},
           {"MODULE1.permeance", 4, 1 * gpu, false},
           {"MODULE2.permeance", 0, 100 * gpu, true}, {"MODULE2.permeance", 1, 3.3333333333333335 * gpu, true},
           {"MODULE2.permeance", 2, 150 * gpu, true}, {"MODULE2.permeance", 3, 2 * gpu, true},
           {"MODULE2.permeance", 4, 1 * gpu, false},
           {"MODULE1.Ppermeate", -1, 1e5, true}, {"MODULE2.Ppermeate", -1, 1e5, true},
           {"C1.P", -1, 2e6, true}, {"C2.P", -1, 2e6, true}, {"C1.T", -1, 313.15, true}, {"C2.theta", -1, 0.75, true},
           {"C1.etaM", -1, 0.95, true}, {"C2.etaE", -1, 0.98, true},
           {"FEED.P", -1, 120000.0, true}, {"FEED.T", -1, 313.15, true},
           {"FEED:Tphase.ndot", -1, 0.012231096146668308, true},
           {"FEED:Tphase.x", casetest::CH4, 0.65, true}, {"FEED:Tphase.x", casetest::CO2, 0.35, true},
           {"FEED:Tphase.x", casetest::H2O, 0.0, true}, {"FEED:Tphase.x", casetest::N2, 0.0, false}}},
      {.type = "Tavesk2010Fig2", .values = {
           {"A", -1, 2800.0, true}, {"areaRatio", -1, 4.0, true}, {"alfa", -1, 35.0, true},
           {"GMA.A", -1, 560.0, true}, {"GMB.A", -1, 2240.0, true},
           {"GMA.permeance", 0, 100 * gpu, true}, {"GMA.permeance", 1, 2.857142857142857 * gpu, true},
           {"GMB.permeance", 0, 100 * gpu, true}, {"GMB.permeance", 1, 2.857142857142857 * gpu, true},
           {"GMA.permeance", 2, 1 * gpu, false},
           {"COMPR.P", -1, 1e6, true}, {"COMPR.T", -1, 313.15, true}, {"COMPR.theta", -1, 0.8, true},
           {"COMPR.etaM", -1, 0.9, true}, {"COMPR.etaE", -1, 1.0, true},
           {"FEED.P", -1, 1e5, true}, {"FEED.T", -1, 298.15, true},
           {"FEED:Tphase.ndot", -1, 0.012231096146668308, true},
           {"FEED:Tphase.x", casetest::CO2, 0.4, true}, {"FEED:Tphase.x", casetest::CH4, 0.6, true},
           {"PERMB.P", -1, 1e5, false}, {"PERMB.T", -1, 298.15, false},
           {"PERMB:Tphase.ndot", -1, 0.001388888888888889, false},
           {"PERMB:Tphase.x", casetest::CO2, 0.9, false}, {"PERMB:Tphase.x", casetest::CH4, 0.1, false},
           {"PERMBbis.P", -1, 1e5, false}, {"PERMBbis:Tphase.ndot", -1, 0.001388888888888889, false}}},
  };
  // clang-format on
  for (const Row& row : rows) {
    auto made = newCase(row.type);
    for (const Value& v : row.values) {
      SCOPED_TRACE(testing::Message() << row.type << " " << v.path << " " << v.index);
      // Scalars and vector elements use different overloads of Q, so the index -1 selects the call
      // and is not passed on.
      const Vurex::Value& q = v.index < 0 ? made->Q(v.path) : made->Q(v.path, v.index);
      // Allows a few units in the last place, since products such as 100 * gpu may round
      // differently here and in the case.
      EXPECT_DOUBLE_EQ(q.value(), v.si);
      EXPECT_EQ(q.input(), v.input);
    }
    EXPECT_EQ(made->S("FEED.flowoption"), "Nx");
  }
  // The cut's estimate is a whole state: its molar mass follows the
  // fractions (0.9 CO2, 0.1 CH4), recalculated after they were set.
  auto tavesk = newCase("Tavesk2010Fig2");
  // Holds the molar mass of the mixture. The bounds below work out to 41.1 and 41.3, narrow enough
  // that a value left over from other fractions, such as an equal split near 30, falls outside.
  const double co2 = tavesk->Q("PERMBbis:Tphase.AMW").value();
  EXPECT_GT(co2, 0.9 * 44.0 + 0.1 * 16.0 - 0.1);
  EXPECT_LT(co2, 0.9 * 44.1 + 0.1 * 16.1);
}

// A descriptor quantity that setup also sets ends with setup's value.
TEST_F(BiogasCaseTest, SetupOverwritesDescriptorQuantitiesItSets) {
  // Both values given here differ from what setup stores, so each comparison below would fail if
  // the descriptor won. The area comes back as 2800 / (1 + 4) = 560.
  auto made = newCase("Tavesk2010Fig2", options(), {{"alfa", 7.0}, {"GMA.A", 1.0}});
  EXPECT_EQ(made->Q("alfa").value(), 35.0);
  EXPECT_EQ(made->Q("GMA.A").value(), 560.0);
}

// ---- user equations -------------------------------------------------------------------

TEST_F(BiogasCaseTest, BiogasUserEquationsSplitTheAreaAndFollowTheSelectivity) {
  // One user equation: the quantity it sets, its expected result, and the two strings the
  // assignment carries. The text is compared character by character, so a respelled expression in
  // the case needs the same edit here, spaces included.
  struct Equation {
    const char* lhs;
    int index;
    double value;
    const char* description;
    const char* text;
  };
  struct Row {
    const char* type;
    // Applied before the equations are first assembled. With k1 = 0.5 both areas become 583.5.
    // With areaRatio = 1 both become 2800 / 2 = 1400. Raising the first permeance of GMA alone to
    // 200 gpu with alfa = 20 gives 10 gpu for GMA but 5 gpu for GMB, which shows that each
    // equation reads its own module.
    std::map<std::string, double> changed; // own inputs changed after setup
    // Number of assignments that stand in the list before the user equations. The test skips this
    // many, so it must follow any change in what the torn stream contributes.
    std::size_t cutAssignments;
    std::vector<Equation> equations;
  };
  const double ch4 = 100.0 / 35.0 * gpu;
  // clang-format off
  const Row rows[] = {
      {.type = "Quorin2010Fig6b", .changed = {}, .cutAssignments = 0, .equations = {
           {"k2", -1, 0.20999999999999996, "Fraction of total area to module II", "One - k1"},
           {"MODULE1.A", -1, 921.9300000000001, "Area of module I", "k1 * A"},
           {"MODULE2.A", -1, 245.06999999999996, "Area of module II", "k2 * A"}}},
      {.type = "Quorin2010Fig6b", .changed = {{"k1", 0.5}}, .cutAssignments = 0, .equations = {
           {"k2", -1, 0.5, "Fraction of total area to module II", "One - k1"},
           {"MODULE1.A", -1, 583.5, "Area of module I", "k1 * A"},
           {"MODULE2.A", -1, 583.5, "Area of module II", "k2 * A"}}},
      {.type = "Tavesk2010Fig2", .changed = {}, .cutAssignments = 7, .equations = {
           {"GMA.A", -1, 560.0, "Area of module A", "A / (One + areaRatio)"},
           {"GMB.A", -1, 2240.0, "Area of module B", "areaRatio * A / (One + areaRatio)"},
           {"GMA.permeance", 1, ch4, "Methane selectivity for module A", "Q(\"GMA.permeance\", 0) / alfa"},
           {"GMB.permeance", 1, ch4, "Methane selectivity for module B", "Q(\"GMB.permeance\", 0) / alfa"}}},
      {.type = "Tavesk2010Fig2", .changed = {{"areaRatio", 1.0}, {"GMA.permeance", 200 * gpu}, {"alfa", 20.0}},
       .cutAssignments = 7, .equations = {
           {"GMA.A", -1, 1400.0, "Area of module A", "A / (One + areaRatio)"},
           {"GMB.A", -1, 1400.0, "Area of module B", "areaRatio * A / (One + areaRatio)"},
           {"GMA.permeance", 1, 10.0 * gpu, "Methane selectivity for module A", "Q(\"GMA.permeance\", 0) / alfa"},
           {"GMB.permeance", 1, 5.0 * gpu, "Methane selectivity for module B", "Q(\"GMB.permeance\", 0) / alfa"}}},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.type << " with " << row.changed.size() << " changes");
    auto made = newCase(row.type);
    // The one vector quantity among the changes is GMA.permeance, so it is picked out by name and
    // its element 0 is set. Another vector path in a row would need its own case here.
    for (const auto& [path, si] : row.changed)
      (path == "GMA.permeance" ? made->Q(path, 0) : made->Q(path)).scalar() = si;
    // Created, stepped, refreshed and stepped again: after the second step
    // an equation that reads another one's left-hand side (k2 * A) sees its
    // closed value.
    for (int pass = 0; pass < 3; ++pass) {
      // Fetched anew on each pass, because the assembly has to start again from the head of the
      // list to meet the assignments made earlier.
      auto position = made->firstAssignment();
      made->makeSequentialAssembly(position);
      // The last pass assembles without stepping, so the right-hand sides are taken at the final
      // values. For k1 = 0.5, k2 starts at 0.21 and must first become 0.5 before k2 * A can reach
      // 583.5.
      if (pass < 2) made->directstep();
    }
    // Must stop the test on a mismatch: the loop below advances an iterator once per expected
    // equation without testing for the end.
    ASSERT_EQ(made->assignments().size(), row.cutAssignments + row.equations.size());
    auto assignment =
        std::next(made->assignments().begin(), static_cast<std::ptrdiff_t>(row.cutAssignments));
    for (const Equation& e : row.equations) {
      SCOPED_TRACE(e.description);
      const Assignment& a = **assignment++;
      Vurex::Value& lhs = e.index < 0 ? made->Q(e.lhs) : made->Q(e.lhs, e.index);
      // Compares addresses, not values: the assignment has to write to the quantity held in the
      // flowsheet, and a copy with an equal number would not do.
      EXPECT_EQ(&a.LHSP, &lhs);
      EXPECT_EQ(a.tag, e.description);
      EXPECT_EQ(a.expression, e.text);
      if (e.index < 0) { // the quoted figures, to the last bit
        // Exact on purpose. k2 is 1 - 0.79 = 0.20999999999999996 in floating point, so the second
        // area is 245.06999999999996, and not the 245.07 listed for setup.
        EXPECT_EQ(a.RHS.value(), e.value);
        EXPECT_EQ(lhs.value(), e.value);
      } else {
        EXPECT_DOUBLE_EQ(a.RHS.value(), e.value);
        EXPECT_DOUBLE_EQ(lhs.value(), e.value);
      }
      EXPECT_EQ(a.weight.value(), 1.0);
      // Setup marks quantities such as MODULE1.A as input. Once an equation sets them they must
      // have changed to output, and the two flags must not both hold.
      EXPECT_TRUE(lhs.output());
      EXPECT_FALSE(lhs.input());
    }
  }
}

// ---- iteration count and refusals -------------------------------------------------------

TEST_F(BiogasCaseTest, BiogasSequentialCountIsFive) {
  struct Row {
    const char* type;
    int compressorLines; // "MultiStageOneTwo::sequential = 3" per call
  };
  const Row rows[] = {
      {"Quorin2010Fig6b", 0}, {"Tavesk2010Fig2", 1}, {"Tavesk2010Fig2FreeFlowCstr", 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    auto made = newCase(row.type);
    // Starts after the case is built, so that lines printed during construction do not enter the
    // count.
    testing::internal::CaptureStdout();
    const int count = made->sequential();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count, 5);
    std::size_t lines = 0;
    // Resuming one character past each hit is enough, as the searched text cannot overlap itself.
    // The search ends when find returns npos.
    for (std::size_t at = out.find("MultiStageOneTwo::sequential = 3\n"); at != std::string::npos;
         at = out.find("MultiStageOneTwo::sequential = 3\n", at + 1))
      ++lines;
    EXPECT_EQ(lines, static_cast<std::size_t>(row.compressorLines));
  }
}

// ---- calculation ------------------------------------------------------------------------

// What a calculated biogas case shows: its closures hold, its results are
// those of its streams, and every component's flow is balanced.
struct Calculated {
  const char* type;
  std::vector<std::string> feeds;    // external inlets, the torn half excluded
  std::vector<std::string> products; // external outlets, the torn half excluded
  const char* product;               // recovery and purity are of this stream
  // Scaled by the total feed flow. It is looser for the case with the recycle: the torn halves are
  // left out of feeds and products, so any remaining difference between them appears directly in
  // the balance.
  double balance;                    // relative tolerance of the component balances
};

class CalculatedBiogasCase : public BiogasCaseTest {
 protected:
  // Builds and solves a case, discards what the solver prints, and hands ownership to the caller.
  // It does not look at errors(), which is left to the test.
  std::unique_ptr<CaseFlowSheet> calculated(const char* type) {
    auto made = newCase(type);
    testing::internal::CaptureStdout();
    made->calculate(0);
    testing::internal::GetCapturedStdout();
    return made;
  }
};

TEST_F(CalculatedBiogasCase, ResultsAndBalances) {
  // clang-format off
  const Calculated rows[] = {
      {.type = "Quorin2010Fig6b", .feeds = {"FEED"}, .products = {"FEED1A", "FEED2A", "PERMEATE2", "RETENTATES"},
       .product = "RETENTATES", .balance = 1e-6},
      {.type = "Tavesk2010Fig2", .feeds = {"FEED"}, .products = {"HIGHPLIQ", "PERMA", "RETEB"},
       .product = "RETEB", .balance = 1e-4},
  };
  // clang-format on
  for (const Calculated& row : rows) {
    SCOPED_TRACE(row.type);
    auto made = calculated(row.type);
    EXPECT_EQ(made->errors(), std::vector<std::string>{});
    CaseFlowSheet& fs = *made;

    // Runs over every component of the library, including those absent from the feed, whose flows
    // must come out as zero within the tolerance.
    for (int i = 0; i < NCOMPONENTS; ++i) {
      SCOPED_TRACE(components[i]->name());
      double in = 0.0;
      for (const std::string& s : row.feeds)
        in += flowOf(fs, s, i);
      double out = 0.0;
      for (const std::string& s : row.products)
        out += flowOf(fs, s, i);
      // The tolerance uses the total feed flow, because a component with zero feed would otherwise
      // get a tolerance of zero.
      EXPECT_NEAR(out, in, row.balance * fs.Q("FEED:Tphase.ndot").value());
      const double feed = flowOf(fs, "FEED", i);
      // Recovery is the flow in the product divided by the flow in the feed. A component that is
      // not fed, such as H2O in Quorin2010Fig6b, gives 0 / 0, and the expected result is then NaN.
      if (feed > 0.0) {
        EXPECT_DOUBLE_EQ(made->recovery[i].value(), flowOf(fs, row.product, i) / feed);
        EXPECT_GE(made->recovery[i].value(), 0.0);
        EXPECT_LE(made->recovery[i].value(), 1.0);
      } else {
        EXPECT_TRUE(std::isnan(made->recovery[i].value()));
      }
      EXPECT_EQ(made->purity[i].value(), fs.Q(std::string(row.product) + ":Tphase.x", i).value());
    }
    double purities = 0.0;
    for (const Quantity& p : made->purity) {
      EXPECT_GE(p.value(), 0.0);
      EXPECT_LE(p.value(), 1.0);
      purities += p.value();
    }
    EXPECT_NEAR(purities, 1.0, 1e-12);
    // Demands a gain of 0.2 in mole fraction: above 0.85 for the feed with 0.65 methane, above 0.8
    // for the one with 0.6.
    EXPECT_GT(made->purity[casetest::CH4].value(),
              fs.Q("FEED:Tphase.x", casetest::CH4).value() + 0.2)
        << "the product is upgraded";
  }
}

TEST_F(CalculatedBiogasCase, QuorinSplitsTheAreaAndAddsThePowers) {
  auto made = calculated("Quorin2010Fig6b");
  // A cast to a reference throws if the factory returned another class, so the members below are
  // reached just on the right type.
  auto& q = dynamic_cast<Quorin2010Fig6b&>(*made);
  EXPECT_NEAR(q.Q("MODULE1.A").value() + q.Q("MODULE2.A").value(), 1167.0, 1e-9);
  EXPECT_NEAR(q.Q("MODULE1.A").value(), 0.79 * 1167.0, 1e-9);
  EXPECT_DOUBLE_EQ(q.k2.value(), 1.0 - q.k1.value());
  EXPECT_EQ(q.powerC1.value(), q.Q("C1.We").value());
  EXPECT_EQ(q.powerC2.value(), q.Q("C2.We").value());
  // Exact equality is possible here because the same two stored numbers are added in the same way.
  // The areas above get a tolerance since their products and sums may round.
  EXPECT_EQ(q.power.value(), q.powerC1.value() + q.powerC2.value());
  EXPECT_GT(q.powerC1.value(), 0.0);
  EXPECT_GT(q.powerC2.value(), 0.0);
}

TEST_F(CalculatedBiogasCase, TaveskClosesTheRatioAndTheSpecificPower) {
  auto made = calculated("Tavesk2010Fig2");
  auto& t = dynamic_cast<Tavesk2010Fig2&>(*made);
  EXPECT_NEAR(t.Q("GMA.A").value(), 560.0, 1e-9);
  EXPECT_NEAR(t.Q("GMB.A").value(), 2240.0, 1e-9);
  // The tolerance has to suit the size of a permeance: the methane value is near 9.6e-13, so 1e-25
  // is about one part in 1e13. A customary 1e-9 would accept any value of this order.
  for (const char* module : {"GMA", "GMB"})
    EXPECT_NEAR(t.Q(std::string(module) + ".permeance", casetest::CH4).value(),
                t.Q(std::string(module) + ".permeance", casetest::CO2).value() / 35.0, 1e-25);
  EXPECT_EQ(t.power.value(), t.Q("COMPR.We").value());
  EXPECT_GT(t.power.value(), 0.0);
  // Checked as a product, specific power times the molar flow of RETEB, with a tolerance relative
  // to the power itself.
  EXPECT_NEAR(t.specificPower.value() * t.Q("RETEB:Tphase.ndot").value(), t.power.value(),
              1e-12 * t.power.value());
  // The recycle is closed: the torn stream's halves agree.
  EXPECT_NEAR(t.Q("PERMB:Tphase.ndot").value(), t.Q("PERMBbis:Tphase.ndot").value(),
              1e-6 * t.Q("FEED:Tphase.ndot").value());
}

// The rows of the user equations in the simultaneous objective, at the
// point the sequential iterations leave, against central differences over
// every unknown (each evaluation is a pass over the units).
TEST_F(CalculatedBiogasCase, UserEquationRowsOfTheJacobianMatchDifferences) {
  auto made = newCase<Tavesk2010Fig2>("Tavesk2010Fig2");
  testing::internal::CaptureStdout();
  made->go(1, 0);
  // Both runs must come before the objective is fetched, since the derivatives are compared at the
  // point they leave behind.
  made->go(3, 0);
  testing::internal::GetCapturedStdout();
  ObjectiveNleAd& objective = *made->objective();
  const unsigned n = objective.size();
  const unsigned first = 7; // after the cut's pressure, enthalpy and five flows
  const unsigned rows = 4;
  ASSERT_GE(n, first + rows);
  // The equations' left-hand sides are the unknowns of the same positions.
  EXPECT_EQ(objective.unknownName(first), "Area of module A");
  // Checking the first and the last name, at positions 7 and 10, pins the block of four equations.
  // If the cut gained or lost an unknown, the rows compared below would shift and these names
  // would no longer match.
  EXPECT_EQ(objective.unknownName(first + 3), "Methane selectivity for module B");
  std::vector<double> x(n);
  objective.init(x.data());
  // The vector is filled first and then scaled in place, so from here on x, and the steps taken in
  // it, are in the scaled unknowns that the objective is called with.
  objective.scalex(x.data());
  std::vector<double> f(n), fp(n), fm(n);
  JacobianMatrix J;
  J.resize(static_cast<int>(n));
  testing::internal::CaptureStdout();
  // The matrix is filled in this call alone. The perturbed calls below pass nullptr, so J keeps
  // the derivatives of the unperturbed point.
  objective(x.data(), f.data(), &J);
  for (unsigned column = 0; column < n; ++column) {
    // A step relative to the unknown, with a floor for values near zero: x = 2 gives 2e-6, and x =
    // 0 gives 1e-9 instead of a step of zero that would divide by zero below.
    const double h = 1e-6 * std::max(1e-3, std::fabs(x[column]));
    // Copied afresh for each column, so that one unknown at a time differs from the base point.
    std::vector<double> xp = x;
    xp[column] = x[column] + h;
    objective(xp.data(), fp.data(), nullptr);
    xp[column] = x[column] - h;
    objective(xp.data(), fm.data(), nullptr);
    for (unsigned row = first; row < first + rows; ++row) {
      const double numeric = (fp[row] - fm[row]) / (2 * h);
      const double automatic = J.at(static_cast<int>(row), static_cast<int>(column));
      // Absolute below a derivative of 1 and relative above it: 1e-5 for an entry of zero, 1e-2
      // for one of 1000. Entries that should vanish are thus tested as well.
      EXPECT_NEAR(automatic, numeric, 1e-5 * std::max(1.0, std::fabs(numeric)))
          << "row " << row << " column " << objective.unknownName(column);
    }
  }
  testing::internal::GetCapturedStdout();
  // The rows are those of the equations: each depends on its own left-hand
  // side.
  for (unsigned row = first; row < first + rows; ++row)
    EXPECT_NE(J.at(static_cast<int>(row), static_cast<int>(row)), 0.0);
}

} // namespace

} // namespace biogasupgradingcasestest
