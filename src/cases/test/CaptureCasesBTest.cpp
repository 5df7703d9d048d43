// The capture cases Ferlan2010Fig7b and Ferlan2010Fig11: what a new case
// builds and sets, its iteration count, its area split, its results after a
// pass, the physics of the solved cases and the derivatives of the area
// split.

#include "CaseTestSupport.h"

#include "cases/Ferlan2010Fig11.h"
#include "cases/Ferlan2010Fig7b.h"

#include "vurex/components/ListComponents.h"
#include "vurex/core/JacobianMatrix.h"
#include "vurex/core/ObjectiveNleAd.h"
#include "vurex/persistency/Defaults.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/Connectivity.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace casetest;
using Vurex::Value;

using CaptureCaseTest = CaseTest;

// Counts matches that do not overlap, since each search resumes behind the end of the last match:
// "aa" is found twice in "aaaa". The piece must not be empty, because an empty one would be found
// at the same position again and again and the loop would not end.
std::size_t occurrences(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos;
       at = text.find(piece, at + piece.size()))
    ++count;
  return count;
}

// --- what a new case builds ------------------------------------------------------------

// A child of the case: for a stream, the unit and 0-based port position it
// leaves and enters (terminators included: their positions are the case's
// external inlets and outlets in the order they were made).
struct Child {
  const char* tag;
  // The name the child is registered under, which can be an alias such as "StreamVapor".
  // expectMadeAs translates it before comparing, so it need not equal what type() returns.
  const char* type;
  const char* description;
  // Null marks a unit: the test then stops after type and description and does not read the four
  // connection fields. For a stream both tags must be given, because they are compared as strings
  // and used to look up the units.
  const char* from = nullptr;
  // The -1 is not a usable position. Converted to std::size_t it becomes a huge number, so a
  // stream row that forgets its port fails the bounds assertion before it can index the port list.
  int fromOutlet = -1;
  const char* to = nullptr;
  int toInlet = -1;
};

// One parameter of the topology suite: a case type and the complete list of its children. The list
// has to be complete, as the test compares its length with childrenCount(); a unit or stream added
// to a case needs a row here.
struct Topology {
  const char* name;
  const char* type;
  std::vector<Child> children; // the terminators not counted
};

// The tree after setup: both halves of each torn stream are listed.
// clang-format off
const Topology topologies[] = {
    {.name = "Fig7b", .type = "Ferlan2010Fig7b", .children = {
        {.tag = "GM",  .type = "MembraneMulti22LinearCounterflow", .description = "Gas membrane unit"},
        {.tag = "C1",  .type = "MultiCompressorIntercooled3",    .description = "Blower"},
        {.tag = "C2",  .type = "MultiCompressorIntercooled3",    .description = "Vacuum pump"},
        {.tag = "TEE", .type = "Divider",                        .description = "Stream Divider"},
        {.tag = "V",   .type = "FlashDrum",                      .description = "Pressure reduction valve"},
        {.tag = "FEED",           .type = "StreamVapor",  .description = "System feed",                    .from = "source", .fromOutlet = 0, .to = "C1",   .toInlet = 0},
        {.tag = "FEED1",          .type = "StreamVapor",  .description = "Membrane feed",                  .from = "C1",     .fromOutlet = 0, .to = "GM",   .toInlet = 0},
        {.tag = "FEED1A",         .type = "StreamLiquid", .description = "Water condensate",               .from = "C1",     .fromOutlet = 1, .to = "sink", .toInlet = 0},
        {.tag = "PERMEATE",       .type = "StreamVapor",  .description = "Permeate from membrane",         .from = "GM",     .fromOutlet = 1, .to = "C2",   .toInlet = 0},
        {.tag = "PERMEATE1",      .type = "StreamVapor",  .description = "Permeate",                       .from = "C2",     .fromOutlet = 0, .to = "sink", .toInlet = 1},
        {.tag = "PERMEATE1A",     .type = "StreamLiquid", .description = "Water condensate",               .from = "C2",     .fromOutlet = 1, .to = "sink", .toInlet = 2},
        {.tag = "RETENTATE",      .type = "StreamVapor",  .description = "Retentate discharge",            .from = "GM",     .fromOutlet = 0, .to = "TEE",  .toInlet = 0},
        {.tag = "PERMEATESWEEP",  .type = "StreamVapor",  .description = "Pressurized permeate sweep",     .from = "TEE",    .fromOutlet = 0, .to = "V",    .toInlet = 0},
        {.tag = "PERMEATESWEEP1", .type = "StreamVapor",  .description = "Permeate sweep to membrane",     .from = "V",      .fromOutlet = 0, .to = "sink", .toInlet = 4},
        {.tag = "RETENTATE1",     .type = "StreamVapor",  .description = "Retentate from membrane",        .from = "TEE",    .fromOutlet = 1, .to = "sink", .toInlet = 3},
        {.tag = "PERMEATESWEEP1bis", .type = "StreamVapor", .description = "Permeate sweep to membrane cut", .from = "source", .fromOutlet = 1, .to = "GM", .toInlet = 1},
    }},
    {.name = "Fig11", .type = "Ferlan2010Fig11", .children = {
        {.tag = "GM1",  .type = "MembraneMulti12<Membrane12Cstr>", .description = "Gas membrane unit 1"},
        {.tag = "GM2",  .type = "MembraneMulti12<Membrane12Cstr>", .description = "Gas membrane unit 2"},
        {.tag = "GM3",  .type = "MembraneMulti12<Membrane12Cstr>", .description = "Gas membrane unit 3"},
        {.tag = "C1",   .type = "MultiCompressorIntercooled3", .description = "Compressor"},
        {.tag = "MIX",  .type = "Mixer",                       .description = "Feed mixer"},
        {.tag = "C2",   .type = "MultiCompressorIntercooled3", .description = "Vacuum pump"},
        {.tag = "C3",   .type = "MultiCompressorIntercooled3", .description = "Vacuum pump"},
        {.tag = "C4",   .type = "Compressor",                  .description = "Compressor"},
        {.tag = "COND", .type = "FlashDegasser<StreamIdealLiquidVapor>", .description = "CO2 condenser"},
        {.tag = "S01",  .type = "StreamVapor",  .description = "System feed",                       .from = "source", .fromOutlet = 0, .to = "MIX",  .toInlet = 0},
        {.tag = "S04A", .type = "StreamVapor",  .description = "Compressed recycle to GM1",         .from = "C2",     .fromOutlet = 0, .to = "MIX",  .toInlet = 1},
        {.tag = "S04B", .type = "StreamLiquid", .description = "Water condendate",                  .from = "C2",     .fromOutlet = 1, .to = "sink", .toInlet = 0},
        {.tag = "S01A", .type = "StreamVapor",  .description = "Membrane feed to GM1",              .from = "C1",     .fromOutlet = 0, .to = "GM1",  .toInlet = 0},
        {.tag = "S01B", .type = "StreamLiquid", .description = "Water condensate",                  .from = "C1",     .fromOutlet = 1, .to = "sink", .toInlet = 1},
        {.tag = "S01C", .type = "StreamVapor",  .description = "Total feed to GM1",                 .from = "MIX",    .fromOutlet = 0, .to = "C1",   .toInlet = 0},
        {.tag = "S02",  .type = "StreamVapor",  .description = "Permeate from membrane 1",          .from = "GM1",    .fromOutlet = 0, .to = "C3",   .toInlet = 0},
        {.tag = "S03",  .type = "StreamVapor",  .description = "Retentate from membrane 1 and membrane feed to GM2", .from = "GM1", .fromOutlet = 1, .to = "GM2", .toInlet = 0},
        {.tag = "S04",  .type = "StreamVapor",  .description = "Permeate from membrane 2",          .from = "GM2",    .fromOutlet = 0, .to = "sink", .toInlet = 6},
        {.tag = "S05",  .type = "StreamVapor",  .description = "Retentate from membrane 2",         .from = "GM2",    .fromOutlet = 1, .to = "sink", .toInlet = 2},
        {.tag = "S06",  .type = "StreamVapor",  .description = "Dry compressed permeate from membrane 1", .from = "C3", .fromOutlet = 0, .to = "C4",   .toInlet = 0},
        {.tag = "S06A", .type = "StreamLiquid", .description = "Water condensate",                  .from = "C3",     .fromOutlet = 1, .to = "sink", .toInlet = 3},
        {.tag = "S06B", .type = "StreamIdealLiquidVapor", .description = "Recompressed permeate",   .from = "C4",     .fromOutlet = 0, .to = "COND", .toInlet = 0},
        {.tag = "S08",  .type = "StreamVapor",  .description = "Membrane feed to GM3",              .from = "COND",   .fromOutlet = 0, .to = "GM3",  .toInlet = 0},
        {.tag = "S07",  .type = "StreamLiquid", .description = "Water condensate",                  .from = "COND",   .fromOutlet = 1, .to = "sink", .toInlet = 4},
        {.tag = "S09",  .type = "StreamVapor",  .description = "Permeate from membrane 3",          .from = "GM3",    .fromOutlet = 0, .to = "sink", .toInlet = 7},
        {.tag = "S10",  .type = "StreamVapor",  .description = "Retentate from membrane 3",         .from = "GM3",    .fromOutlet = 1, .to = "sink", .toInlet = 5},
        {.tag = "S04bis", .type = "StreamVapor", .description = "Permeate from membrane 2 cut",     .from = "source", .fromOutlet = 1, .to = "C2",   .toInlet = 0},
        {.tag = "S09bis", .type = "StreamVapor", .description = "Permeate from membrane 3 cut",     .from = "source", .fromOutlet = 2, .to = "C4",   .toInlet = 1},
    }},
};
// clang-format on

// A registered alias makes a node of its base class with the alias's
// preset option; a registered type name is the class's own.
struct Registration {
  const char* name;
  const char* classType;
  // Appended to the child's tag after a dot to form the option's path, so the alias
  // "StreamIdealLiquidVapor" on S06B is checked at "S06B.embeddedTypePhase[1]".
  const char* option;
  const char* preset;
};

// clang-format off
const Registration aliases[] = {
    {.name = "StreamVapor",                           .classType = "StreamOne",       .option = "embeddedTypePhase",    .preset = "PhaseIdeal<vapor>"},
    {.name = "StreamLiquid",                          .classType = "StreamOne",       .option = "embeddedTypePhase",    .preset = "PhaseIdeal<liquid>"},
    {.name = "StreamIdealLiquidVapor",                .classType = "StreamVlT",       .option = "embeddedTypePhase[1]", .preset = "PhaseIdeal<liquid>"},
    {.name = "MembraneMulti12<Membrane12Cstr>",       .classType = "MembraneMulti12", .option = "typeV",                .preset = "Membrane12Cstr"},
    {.name = "FlashDegasser<StreamIdealLiquidVapor>", .classType = "FlashDegasser",   .option = "embeddedTypeStream",   .preset = "StreamIdealLiquidVapor"},
};
// clang-format on

void expectMadeAs(const CaseFlowSheet& fs, const std::string& tag, const std::string& registered) {
  // Searching a plain array gives a pointer, and the one past the last entry means that the name
  // is no alias.
  const auto* alias = std::find_if(std::begin(aliases), std::end(aliases),
                                   [&](const Registration& r) { return r.name == registered; });
  // A name missing from the alias table is taken for the class's own name. A new alias used in a
  // topology therefore needs an entry in the table, or this comparison fails against the base
  // class's name.
  if (alias == std::end(aliases)) {
    EXPECT_EQ(fs.child(tag).type(), registered);
    return;
  }
  // An alias leaves its name nowhere in the node, so two facts stand in for it: the base class and
  // the preset. For "StreamLiquid" these are "StreamOne" and "PhaseIdeal<liquid>"; the class alone
  // could not tell it from "StreamVapor".
  EXPECT_EQ(fs.child(tag).type(), alias->classType) << registered;
  EXPECT_EQ(fs.S(tag + "." + alias->option), alias->preset) << registered;
}

class CaptureCaseBTopologyTest : public CaptureCaseTest,
                                 public testing::WithParamInterface<Topology> {};

// Compares the tree with the table in both directions: the count catches a child that the table
// lacks, the loop a row that the tree lacks. Each stream is then checked twice, by the tags it
// stores and by the port lists of the units at its two ends.
TEST_P(CaptureCaseBTopologyTest, BuildsItsUnitsAndStreamsOnTheirPorts) {
  const Topology& topology = GetParam();
  const std::unique_ptr<CaseFlowSheet> fs = newCase(topology.type);
  EXPECT_EQ(fs->type(), topology.type);
  // The two terminators are "source" and "sink". Fig7b has 5 units and 11 streams, so 18 children
  // are expected; Fig11 has 9 units and 19 streams, so 30.
  EXPECT_EQ(fs->childrenCount(), topology.children.size() + 2); // and the terminators
  for (const Child& c : topology.children) {
    SCOPED_TRACE(c.tag);
    // Fatal, because the lines below look the child up and would have nothing to work on. It ends
    // the test for this case, so later rows are not reported.
    ASSERT_TRUE(fs->hasChild(c.tag));
    const Node& node = fs->child(c.tag);
    expectMadeAs(*fs, c.tag, c.type);
    EXPECT_EQ(node.description(), c.description);
    if (c.from == nullptr) continue;
    EXPECT_EQ(fs->S(std::string(c.tag) + ".fromTAG"), c.from);
    EXPECT_EQ(fs->S(std::string(c.tag) + ".toTAG"), c.to);
    // The pointer form of the cast yields null for a node that is no edge, which then differs from
    // the stream found on the port. The reference casts below throw std::bad_cast instead if an
    // end has no ports.
    const auto* edge = dynamic_cast<const EdgeBase*>(&node);
    const auto& from = dynamic_cast<const Connectivity&>(fs->child(c.from));
    const auto& to = dynamic_cast<const Connectivity&>(fs->child(c.to));
    // The bounds are asserted before the indexing below, since operator[] on a port list does not
    // check them.
    ASSERT_LT(static_cast<std::size_t>(c.fromOutlet), from.outlets().size());
    ASSERT_LT(static_cast<std::size_t>(c.toInlet), to.inlets().size());
    // Compares addresses, so the port must hold this very stream and not another one of the same
    // tag or type. It is the check that tells outlet 0 from outlet 1, which the tags alone cannot:
    // FEED1 and FEED1A both leave C1.
    EXPECT_EQ(from.outlets()[static_cast<std::size_t>(c.fromOutlet)], edge);
    EXPECT_EQ(to.inlets()[static_cast<std::size_t>(c.toInlet)], edge);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CaptureCaseBTopologyTest, testing::ValuesIn(topologies),
                         [](const testing::TestParamInfo<Topology>& info) {
                           // Becomes the last part of the test's name. GoogleTest accepts only
                           // letters, digits and underscores there and needs each name to be
                           // unique in the suite, so the name field of a Topology must keep to
                           // that.
                           return std::string(info.param.name);
                         });

// The membrane module is the one "typeX" names, the class default when the
// option is absent or empty; the divider gets two outlets unless the case's
// own creation options say otherwise.
TEST_F(CaptureCaseTest, Fig7bTakesItsModuleTypeAndTheDividerOutletsFromItsOptions) {
  struct Row {
    const char* name;
    const char* type;
    // The creation options handed to newCase. In the rows, the first list given to options() holds
    // text options and the second holds integers.
    Defaults defaults;
    const char* module;
    int outlets;
  };
  // clang-format off
  const Row rows[] = {
      {.name = "default",        .type = "Ferlan2010Fig7b",                  .defaults = options(),                                                 .module = "MembraneMulti22LinearCounterflow", .outlets = 2},
      {.name = "empty typeX",    .type = "Ferlan2010Fig7b",                  .defaults = options({{"typeX", ""}}),                                  .module = "MembraneMulti22LinearCounterflow", .outlets = 2},
      {.name = "RTSC given",     .type = "Ferlan2010Fig7b",                  .defaults = options({{"typeX", "MembraneMulti22RtscCounterflow"}}),    .module = "MembraneMulti22RtscCounterflow",   .outlets = 2},
      {.name = "alias",          .type = "Ferlan2010Fig7bLinearCounterflow", .defaults = options(),                                                 .module = "MembraneMulti22LinearCounterflow", .outlets = 2},
      {.name = "typeX given",    .type = "Ferlan2010Fig7b",                  .defaults = options({{"typeX", "MembraneMulti22LinearCounterflow"}}),  .module = "MembraneMulti22LinearCounterflow", .outlets = 2},
      {.name = "three outlets",  .type = "Ferlan2010Fig7b",                  .defaults = options({}, {{"nOutlets", 3}}),                            .module = "MembraneMulti22LinearCounterflow", .outlets = 3},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The typed form of newCase is needed here because typeX is a member of the concrete class and
    // cannot be reached through CaseFlowSheet.
    const auto fs = newCase<Ferlan2010Fig7b>(row.type, row.defaults);
    // typeX must hold the resolved name even where the option was absent or empty, and the unit
    // made must agree with it. Checking both shows that the default is chosen before GM is
    // created.
    EXPECT_EQ(fs->typeX.value(), row.module);
    EXPECT_EQ(fs->child("GM").type(), row.module);
    // The option is given to the case without a "TEE." prefix, yet it must arrive at the divider:
    // 3 in the last row, against 2 where nothing is said.
    EXPECT_EQ(fs->I("TEE.nOutlets"), row.outlets);
  }
}

// --- what setup sets ----------------------------------------------------------------------

// A quantity after setup: its value in `unit`, and whether setup made it an
// input (index -1: a scalar).
struct Setting {
  std::string path;
  // A negative index selects the scalar form of Q. Zero is a real index, so a scalar row has to
  // say -1 and cannot use 0 as a neutral value.
  int index;
  double value;
  // The unit that value is written in. Both sides are compared after conversion, so a row may use
  // GPU or kmol/s whatever unit the quantity is stored in.
  const char* unit;
  // True unless a row says otherwise, so a row that leaves it out still checks that setup made the
  // quantity an input.
  bool input = true;
};

// Checks number and input flag separately, because a quantity can carry the right value and still
// have the wrong role: the torn streams' estimates keep their numbers but must not be inputs.
void expectSettings(CaseFlowSheet& fs, const std::vector<Setting>& settings) {
  for (const Setting& s : settings) {
    SCOPED_TRACE(s.path + "[" + std::to_string(s.index) + "]");
    const Value& q = s.index < 0 ? fs.Q(s.path) : fs.Q(s.path, s.index);
    // Allows a few units in the last place, as converting the expected value can round differently
    // from the way setup arrived at its own. Where the exact bits matter, the tests add an
    // EXPECT_EQ.
    EXPECT_DOUBLE_EQ(q.value(), Value(s.value, s.unit).value());
    EXPECT_EQ(q.input(), s.input);
  }
}

TEST_F(CaptureCaseTest, Fig7bSetupSetsItsInputsFeedAndSweepEstimate) {
  const auto fs = newCase<Ferlan2010Fig7b>("Ferlan2010Fig7b");
  // Already converted from GPU, which is why the rows that use it carry an empty unit: naming GPU
  // there would convert the number a second time. Those rows expect no input, so they show that
  // setup left these permeances alone.
  const Value untouched = Value(1.0, "GPU"); // the cascade's own permeances
  // clang-format off
  expectSettings(*fs, {
      {.path = "GM.permeance", .index = 0, .value = 1000, .unit = "GPU"},
      {.path = "GM.permeance", .index = 1, .value = untouched.value(), .unit = "", .input = false},
      {.path = "GM.permeance", .index = 2, .value = untouched.value(), .unit = "", .input = false},
      {.path = "GM.permeance", .index = 3, .value = 20, .unit = "GPU"},
      {.path = "GM.permeance", .index = 4, .value = untouched.value(), .unit = "", .input = false},
      {.path = "GM.deltaPpermeate",  .index = -1, .value = 5000,    .unit = "Pa"},
      {.path = "GM.deltaPretentate", .index = -1, .value = 10000,   .unit = "Pa"},
      {.path = "GM.A",               .index = -1, .value = 4300000, .unit = "m2"},
      {.path = "C1.P",     .index = -1, .value = 110000, .unit = "Pa"},
      {.path = "C1.T",     .index = -1, .value = 313.15, .unit = "K"},
      {.path = "C1.theta", .index = -1, .value = 0.73,   .unit = ""},
      {.path = "C1.etaM",  .index = -1, .value = 0.95,   .unit = ""},
      {.path = "C1.etaE",  .index = -1, .value = 0.98,   .unit = ""},
      {.path = "C2.P",     .index = -1, .value = 100000, .unit = "Pa"},
      {.path = "C2.T",     .index = -1, .value = 313.15, .unit = "K"},
      {.path = "C2.theta", .index = -1, .value = 0.685,  .unit = ""},
      {.path = "C2.etaM",  .index = -1, .value = 0.95,   .unit = ""},
      {.path = "C2.etaE",  .index = -1, .value = 0.98,   .unit = ""},
      {.path = "TEE.outSplit", .index = 0, .value = 0.08, .unit = ""},
      {.path = "V.P",      .index = -1, .value = 27000, .unit = "Pa"},
      {.path = "V.duty",   .index = -1, .value = 0,     .unit = "W"},
      {.path = "FEED.P",   .index = -1, .value = 100000, .unit = "Pa"},
      {.path = "FEED.T",   .index = -1, .value = 293.15, .unit = "K"},
      {.path = "FEED:Tphase.ndot", .index = -1, .value = 20.5139298908, .unit = "kmol/s"},
      {.path = "FEED:Tphase.x", .index = CO2, .value = 0.13, .unit = ""},
      {.path = "FEED:Tphase.x", .index = CH4, .value = 0,    .unit = "", .input = false},
      {.path = "FEED:Tphase.x", .index = H2O, .value = 0,    .unit = "", .input = false},
      {.path = "FEED:Tphase.x", .index = N2,  .value = 0.87, .unit = ""},
      {.path = "FEED:Tphase.x", .index = O2,  .value = 0,    .unit = "", .input = false},
      // The estimate of the torn stream, no input once torn.
      {.path = "PERMEATESWEEP1.P", .index = -1, .value = 27000,  .unit = "Pa", .input = false},
      {.path = "PERMEATESWEEP1.T", .index = -1, .value = 298.15, .unit = "K", .input = false},
      {.path = "PERMEATESWEEP1:Tphase.ndot", .index = -1, .value = 5, .unit = "kmol/s", .input = false},
      {.path = "PERMEATESWEEP1:Tphase.x", .index = CO2, .value = 0.05, .unit = "", .input = false},
      {.path = "PERMEATESWEEP1:Tphase.x", .index = N2,  .value = 0.95, .unit = "", .input = false},
      // The recalculated total phase of the sweep estimate.
      {.path = "PERMEATESWEEP1:Tphase.ndotcomps", .index = CO2, .value = 0.25, .unit = "kmol/s", .input = false},
      {.path = "PERMEATESWEEP1:Tphase.ndotcomps", .index = N2,  .value = 4.75, .unit = "kmol/s", .input = false},
  });
  // clang-format on
  EXPECT_EQ(fs->S("V.option"), "PH");
  EXPECT_EQ(fs->S("FEED.flowoption"), "Nx");
  EXPECT_EQ(fs->S("PERMEATESWEEP1.flowoption"), "Nx");
  // FEED's total phase is not recalculated.
  EXPECT_NE(fs->Q("FEED:Tphase.ndotcomps", CO2).value(), 0.13 * 20.5139298908);
}

// The inputs that Fig11 gives each one-side module (prefix "GMj.") and each
// intercooled machine (prefix "Cj.").
void appendModuleSettings(std::vector<Setting>& settings, const std::string& gm, double area,
                          double Ppermeate) {
  // clang-format off
  settings.insert(settings.end(), {
      {.path = gm + "permeance", .index = CO2, .value = 1000, .unit = "GPU"},
      {.path = gm + "permeance", .index = H2O, .value = 7000, .unit = "GPU"},
      {.path = gm + "permeance", .index = N2,  .value = 20,   .unit = "GPU"},
      {.path = gm + "A",               .index = -1, .value = area,      .unit = "m2"},
      {.path = gm + "Ppermeate",       .index = -1, .value = Ppermeate, .unit = "Pa"},
      {.path = gm + "deltaPretentate", .index = -1, .value = 10000,     .unit = "Pa"},
  });
  // clang-format on
}

// The prefix must end in a dot, since the names are simply joined: "C1." and "P" give "C1.P". Only
// the pressure differs between the machines; a machine with another theta needs rows of its own,
// as C4 has.
void appendIntercooledSettings(std::vector<Setting>& settings, const std::string& machine,
                               double P) {
  // clang-format off
  settings.insert(settings.end(), {
      {.path = machine + "P",     .index = -1, .value = P,      .unit = "Pa"},
      {.path = machine + "T",     .index = -1, .value = 313.15, .unit = "K"},
      {.path = machine + "theta", .index = -1, .value = 0.8,    .unit = ""},
      {.path = machine + "etaM",  .index = -1, .value = 0.95,   .unit = ""},
      {.path = machine + "etaE",  .index = -1, .value = 0.98,   .unit = ""},
  });
  // clang-format on
}

// The values checked are those before any assembly. GM1.A therefore starts as an input at 1050000
// m2, while the area equation would give (1 - 0.65 - 1/3000) * 3000000, about 1049000 m2; the
// equation takes hold only when the assignments are run.
TEST_F(CaptureCaseTest, Fig11SetupSetsItsInputsFeedAndCutEstimates) {
  const auto fs = newCase<Ferlan2010Fig11>("Ferlan2010Fig11");
  // clang-format off
  std::vector<Setting> settings = {
      {.path = "A",  .index = -1, .value = 3000000, .unit = "m2"},
      {.path = "k2", .index = -1, .value = 0.65,    .unit = ""},
      {.path = "k3", .index = -1, .value = 0.0003333333333333333, .unit = ""},
      {.path = "C4.P",     .index = -1, .value = 5000000, .unit = "Pa"},
      {.path = "C4.theta", .index = -1, .value = 0.85,    .unit = ""},
      {.path = "C4.etaM",  .index = -1, .value = 0.95,    .unit = ""},
      {.path = "C4.etaE",  .index = -1, .value = 0.98,    .unit = ""},
      {.path = "COND.deltaP", .index = -1, .value = 0,                  .unit = "Pa"},
      {.path = "COND.T",      .index = -1, .value = 253.14999999999998, .unit = "K"},
      {.path = "S01.P", .index = -1, .value = 100000, .unit = "Pa"},
      {.path = "S01.T", .index = -1, .value = 298.15, .unit = "K"},
      {.path = "S01:Tphase.ndot", .index = -1, .value = 20.5139298908, .unit = "kmol/s"},
      {.path = "S01:Tphase.x", .index = CO2, .value = 0.116, .unit = ""},
      {.path = "S01:Tphase.x", .index = CH4, .value = 0,     .unit = "", .input = false},
      {.path = "S01:Tphase.x", .index = H2O, .value = 0.11,  .unit = ""},
      {.path = "S01:Tphase.x", .index = N2,  .value = 0.774, .unit = ""},
      {.path = "S01:Tphase.x", .index = O2,  .value = 0,     .unit = "", .input = false},
      // The estimates of the torn streams, no inputs once torn.
      {.path = "S04.P", .index = -1, .value = 24500,  .unit = "Pa", .input = false},
      {.path = "S04.T", .index = -1, .value = 298.15, .unit = "K", .input = false},
      {.path = "S04:Tphase.ndot", .index = -1, .value = 1, .unit = "kmol/s", .input = false},
      {.path = "S04:Tphase.x", .index = CO2, .value = 0.25, .unit = "", .input = false},
      {.path = "S04:Tphase.x", .index = N2,  .value = 0.75, .unit = "", .input = false},
      {.path = "S09.P", .index = -1, .value = 110000, .unit = "Pa", .input = false},
      {.path = "S09.T", .index = -1, .value = 298.15, .unit = "K", .input = false},
      {.path = "S09:Tphase.ndot", .index = -1, .value = 1, .unit = "kmol/s", .input = false},
      {.path = "S09:Tphase.x", .index = CO2, .value = 0.05, .unit = "", .input = false},
      {.path = "S09:Tphase.x", .index = N2,  .value = 0.95, .unit = "", .input = false},
  };
  // clang-format on
  for (const auto& [gm, area, Ppermeate] :
       {std::tuple{"GM1.", 1050000.0, 24500.0}, std::tuple{"GM2.", 1950000.0, 24500.0},
        std::tuple{"GM3.", 1000.0, 2500000.0}})
    appendModuleSettings(settings, gm, area, Ppermeate);
  // The pressures follow the flowsheet: C2 delivers at 100000 Pa, the pressure of the feed S01 it
  // is mixed with, and C3 at 2500000 Pa, the permeate pressure set on GM3, whose permeate joins
  // C3's gas at C4.
  for (const auto& [machine, P] :
       {std::pair{"C1.", 220000.0}, std::pair{"C2.", 100000.0}, std::pair{"C3.", 2500000.0}})
    appendIntercooledSettings(settings, machine, P);
  expectSettings(*fs, settings);
  // Exact where the list above allows a small rounding, because the area split below is compared
  // bit by bit and starts from this fraction.
  EXPECT_EQ(fs->k3.value(), 0.0003333333333333333);
  // The double that 273.15 - 20 gives, which lies just below the one written as 253.15. The exact
  // comparison keeps a change in how the temperature is converted from going unnoticed.
  EXPECT_EQ(fs->Q("COND.T").value(), 253.14999999999998);
  // k1 is the one fraction that cannot be set: it is what k2 and k3 leave of one. It has to be an
  // output from setup on, whereas k2 and k3 are inputs in the list above.
  EXPECT_TRUE(fs->k1.output());
  EXPECT_FALSE(fs->k1.input());
  EXPECT_EQ(fs->S("C4.option"), "P");
  EXPECT_EQ(fs->S("COND.option"), "DT");
  // The feed's total phase is not recalculated.
  EXPECT_NE(fs->Q("S01:Tphase.ndotcomps", CO2).value(), 0.116 * 20.5139298908);
}

// --- iteration count ----------------------------------------------------------------------

// Fig7b asks its flowsheet children (GM, C1, C2) for their counts, and each
// intercooled compressor answers with a line of its own; Fig11 keeps the
// flowsheet's count whatever its modules hold.
TEST_F(CaptureCaseTest, SequentialCountOfEachCase) {
  struct Row {
    const char* name;
    const char* type;
    Defaults defaults;
    // For Fig7b the count grows with the stages, 15 for 10 and 30 for 20, but it has a floor: 2
    // stages give 5 and not 3, the same 5 that Fig11 shows whatever its stages.
    int count;
    // How often the compressors' own line must appear in the output. Two in Fig7b proves that C1
    // and C2 were both asked, which the count cannot show, as their answer of 3 lies below each
    // count expected here. Zero in Fig11 proves that none was.
    std::size_t compressorLines;
  };
  // clang-format off
  const Row rows[] = {
      {.name = "Fig7b, 10 stages", .type = "Ferlan2010Fig7b",                  .defaults = options(),                  .count = 15, .compressorLines = 2},
      {.name = "Fig7b, 20 stages", .type = "Ferlan2010Fig7b",                  .defaults = options({}, {{"stages", 20}}), .count = 30, .compressorLines = 2},
      {.name = "Fig7b, 2 stages",  .type = "Ferlan2010Fig7bLinearCounterflow", .defaults = options({}, {{"stages", 2}}),  .count = 5,  .compressorLines = 2},
      {.name = "Fig11",            .type = "Ferlan2010Fig11",                  .defaults = options(),                  .count = 5,  .compressorLines = 0},
      {.name = "Fig11, 20 stages", .type = "Ferlan2010Fig11",                  .defaults = options({}, {{"stages", 20}}), .count = 5,  .compressorLines = 0},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto fs = newCase(row.type, row.defaults);
    int count = 0;
    // The count leaves the lambda through the captured reference, because printed returns the text
    // written during the call and not the result of the call.
    const std::string out = printed([&] { count = fs->sequential(); });
    EXPECT_EQ(count, row.count);
    // The line break belongs to the searched text: without it a count such as 30 would match as
    // well.
    EXPECT_EQ(occurrences(out, "MultiStageOneTwo::sequential = 3\n"), row.compressorLines) << out;
  }
}

// --- the area split of Fig11 ------------------------------------------------------------------

// The assignments after the cut streams' own: k1 first, so that the areas
// follow it one direct step later.
TEST_F(CaptureCaseTest, Fig11SplitsItsTotalAreaAmongTheThreeModules) {
  struct Row {
    // Inputs k2 and k3, then the four right sides they lead to. In the second row 1 - 0.9 - 0.2
    // gives about -0.1 and so an area of about -300000 m2 for module I: the split is plain
    // arithmetic and does not clamp fractions that add up to more than one.
    const char* name;
    double k2;
    double k3;
    double k1;
    double A1;
    double A2;
    double A3;
  };
  // clang-format off
  const Row rows[] = {
      {.name = "setup's fractions", .k2 = 0.65, .k3 = 0.0003333333333333333, .k1 = 0.3496666666666666,   .A1 = 1048999.9999999998, .A2 = 1950000, .A3 = 1000},
      {.name = "over one",          .k2 = 0.9,  .k3 = 0.2,                   .k1 = -0.10000000000000003, .A1 = -300000.0000000001, .A2 = 2700000, .A3 = 600000},
  };
  // clang-format on
  struct Equation {
    const char* description;
    const char* text;
  };
  // Listed in the order the case adds them, since the loop below walks this table and the
  // assignments side by side. Moving an equation in the case means moving it here and in
  // rightSides too.
  const Equation equations[] = {{"Fraction of total area to module I", "One - k2 - k3"},
                                {"Area of module I", "k1 * A"},
                                {"Area of module II", "k2 * A"},
                                {"Area of module III", "k3 * A"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto fs = newCase<Ferlan2010Fig11>("Ferlan2010Fig11");
    // Set after setup and before the first assembly, so that the right side of k1 is already
    // formed from the new fractions.
    fs->k2 = Value(row.k2);
    fs->k3 = Value(row.k3);
    // Assembly, direct step, assembly: the right sides of the areas then
    // come from the new k1.
    auto position = fs->firstAssignment();
    fs->makeSequentialAssembly(position);
    // Carries the new k1 from its right side into the variable. The areas' right sides were
    // assembled in the same pass with the old k1, so GM1.A is still behind after this step and a
    // second assembly is needed.
    fs->directstep();
    position = fs->firstAssignment();
    fs->makeSequentialAssembly(position);
    const auto& list = fs->assignments();
    // Guards the step back from the end below: going back four places in a shorter list would be
    // undefined behaviour.
    ASSERT_GE(list.size(), std::size(equations));
    // The area equations are the last four in the list, behind those of the cut streams, so they
    // are counted from the end and the number of cut stream equations does not matter. The cast is
    // there because std::prev takes a signed distance.
    auto assignment = std::prev(list.end(), static_cast<long>(std::size(equations)));
    const double rightSides[] = {row.k1, row.A1, row.A2, row.A3};
    for (std::size_t k = 0; k < std::size(equations); ++k, ++assignment) {
      EXPECT_EQ((*assignment)->tag, equations[k].description);
      EXPECT_EQ((*assignment)->expression, equations[k].text);
      // Bit for bit, so the order of evaluation is fixed as well: 3000000 times 0.3496666666666666
      // gives 1048999.9999999998, not 1049000. Rewriting an expression in an algebraically equal
      // form can fail here.
      EXPECT_EQ((*assignment)->RHS.value(), rightSides[k]) << equations[k].description;
    }
    // Holds before the second direct step, because k1 depends on no other assigned variable and
    // was final after the first one. The areas are checked only after the next step.
    EXPECT_EQ(fs->k1.value(), row.k1);
    // The next step brings the areas to their right sides.
    fs->directstep();
    EXPECT_DOUBLE_EQ(fs->Q("GM1.A").value(), row.A1);
    EXPECT_DOUBLE_EQ(fs->Q("GM2.A").value(), row.A2);
    EXPECT_DOUBLE_EQ(fs->Q("GM3.A").value(), row.A3);
    for (const char* lhs : {"k1", "GM1.A", "GM2.A", "GM3.A"}) {
      // Setup leaves the three areas as inputs; being the left side of an assignment must turn
      // them into outputs, or they would count as given and computed at once.
      EXPECT_TRUE(fs->Q(lhs).output()) << lhs;
      EXPECT_FALSE(fs->Q(lhs).input()) << lhs;
    }
    // Also holds for the row with the negative area: neither the assemblies nor the direct steps
    // report it as an error.
    EXPECT_TRUE(fs->errors().empty()) << testing::PrintToString(fs->errors());
  }
}

// --- results after a pass ---------------------------------------------------------------------

// The streams and powers that post reads, forced; the components other than
// CO2 and N2 (and H2O in Fig11's feed) flow nowhere.
struct Forced {
  // Tags of the streams whose flows give the recoveries: the feed is the denominator and the
  // product the numerator. The product's fractions are the source of the purities.
  const char* feed;
  const char* product;
  // The order counts, as force gives each machine twice the power of the one before it.
  std::vector<const char*> machines;
};

// Stands in for a solved case: it writes just the quantities that the test expects post to turn
// into results, so that each expected number can be worked out by hand. It must run after setup,
// which would otherwise overwrite the feed.
void force(CaseFlowSheet& fs, const Forced& f, double purityOfCO2) {
  // Clears every component first, so that nothing from setup's feed or estimates survives. The
  // single values have to be written after this loop, or it would wipe them out.
  for (int i = 0; i < NCOMPONENTS; ++i) {
    fs.Q(std::string(f.feed) + ":Tphase.ndotcomps", i) = Value(0.0, "kmol/s");
    fs.Q(std::string(f.product) + ":Tphase.ndotcomps", i) = Value(0.0, "kmol/s");
    fs.Q(std::string(f.product) + ":Tphase.x", i) = Value(0.0);
  }
  // Quarters and eighths are exact in binary, so the ratios below can be compared without a
  // tolerance: CO2 0.5 / 2 = 0.25, N2 6 / 8 = 0.75, H2O 0.25 / 1 = 0.25.
  fs.Q(std::string(f.feed) + ":Tphase.ndotcomps", CO2) = Value(2.0, "kmol/s");
  fs.Q(std::string(f.feed) + ":Tphase.ndotcomps", N2) = Value(8.0, "kmol/s");
  fs.Q(std::string(f.feed) + ":Tphase.ndotcomps", H2O) = Value(1.0, "kmol/s");
  fs.Q(std::string(f.product) + ":Tphase.ndotcomps", CO2) = Value(0.5, "kmol/s");
  fs.Q(std::string(f.product) + ":Tphase.ndotcomps", N2) = Value(6.0, "kmol/s");
  fs.Q(std::string(f.product) + ":Tphase.ndotcomps", H2O) = Value(0.25, "kmol/s");
  // Deliberately unrelated to the flows, where CO2 would be 0.5 of 6.75: a purity computed from
  // flows and not read from the fractions would show up as a wrong number.
  fs.Q(std::string(f.product) + ":Tphase.x", CO2) = Value(purityOfCO2);
  fs.Q(std::string(f.product) + ":Tphase.x", N2) = Value(0.75);
  // Doubling the power from machine to machine gives every selection of machines its own sum, so a
  // machine left out changes the total in a way that tells which one it was.
  double power = 1e6;
  for (const char* machine : f.machines) {
    fs.Q(std::string(machine) + ".We") = Value(power, "W");
    power *= 2.0;
  }
}

// The band for the purity is 0 to 1, widened on both sides by the double's epsilon of about
// 2.22e-16, ends included: -2.22e-16 and 1 + 2.22e-16 pass, while -3e-16 and 1.000001 are
// reported. This lets rounding through without hiding a real error.
TEST_F(CaptureCaseTest, PostReportsRecoveryPurityPowerAndThePurityBand) {
  struct Row {
    const char* name;
    const char* type;
    double purityOfCO2;
    std::vector<std::string> errors;
  };
  // The full text of the message, compared as a whole and together with the number of messages, so
  // a second complaint about the same purity would fail too.
  const std::string negative = "negative purity for component CO2";
  const std::string above = "purity larger than one for component CO2";
  // clang-format off
  const Row rows[] = {
      {.name = "Fig7b, in band",        .type = "Ferlan2010Fig7b", .purityOfCO2 = 0.25,                    .errors = {}},
      {.name = "Fig7b, -2e-16",         .type = "Ferlan2010Fig7b", .purityOfCO2 = -2e-16,                  .errors = {}},
      {.name = "Fig7b, -3e-16",         .type = "Ferlan2010Fig7b", .purityOfCO2 = -3e-16,                  .errors = {negative}},
      {.name = "Fig7b, 1 + epsilon",    .type = "Ferlan2010Fig7b", .purityOfCO2 = 1.0000000000000002,      .errors = {}},
      {.name = "Fig7b, 1.000001",       .type = "Ferlan2010Fig7b", .purityOfCO2 = 1.000001,                .errors = {above}},
      {.name = "Fig11, -epsilon",       .type = "Ferlan2010Fig11", .purityOfCO2 = -2.220446049250313e-16,  .errors = {}},
      {.name = "Fig11, 1 + epsilon",    .type = "Ferlan2010Fig11", .purityOfCO2 = 1.0000000000000002,      .errors = {}},
      {.name = "Fig11, -1e-15",         .type = "Ferlan2010Fig11", .purityOfCO2 = -1e-15,                  .errors = {negative}},
  };
  // clang-format on
  const Forced fig7b{.feed = "FEED", .product = "RETENTATE", .machines = {"C1", "C2"}};
  const Forced fig11{.feed = "S01", .product = "S05", .machines = {"C1", "C2", "C3", "C4"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto fs = newCase(row.type);
    const bool isFig11 = std::string(row.type) == "Ferlan2010Fig11";
    force(*fs, isFig11 ? fig11 : fig7b, row.purityOfCO2);
    // Drops whatever was recorded while the case was being made and forced, so that the list
    // compared below holds only what post adds.
    fs->resetErrors();
    fs->post(1, 0);
    EXPECT_EQ(fs->errors(), row.errors);
    // Fig7b: retentate over feed; Fig11: the share that does not leave with
    // the vent.
    const auto expected = [&](double out, double in) {
      // The same formula as the case's, with the operations in the same order, which is what makes
      // the exact comparison possible. For N2 it gives 0.75 in Fig7b and 1 - 0.75 = 0.25 in Fig11.
      return isFig11 ? 1.0 - out / in : out / in;
    };
    EXPECT_EQ(fs->recovery[CO2].value(), expected(0.5, 2.0));
    EXPECT_EQ(fs->recovery[N2].value(), expected(6.0, 8.0));
    EXPECT_EQ(fs->recovery[H2O].value(), expected(0.25, 1.0));
    // 0 / 0 for the components absent from feed and product.
    EXPECT_TRUE(std::isnan(fs->recovery[CH4].value()));
    // Tested with isnan because NaN is unequal to itself, so an EXPECT_EQ could not succeed.
    EXPECT_TRUE(std::isnan(fs->recovery[O2].value()));
    EXPECT_EQ(fs->purity[CO2].value(), row.purityOfCO2);
    EXPECT_EQ(fs->purity[N2].value(), 0.75);
    // Zero and not NaN, unlike the recovery of the same component: the purity is taken from the
    // fraction that force has set to zero, and no division is involved.
    EXPECT_EQ(fs->purity[CH4].value(), 0.0);
    // The machines' powers 1, 2, 4, 8 MW, added in order.
    EXPECT_EQ(fs->Q("power").value(), isFig11 ? 15e6 : 3e6);
    // Only Fig7b is checked for a separate result per machine; in Fig11 just the sum is.
    if (!isFig11) {
      EXPECT_EQ(fs->Q("powerC1").value(), 1e6);
      EXPECT_EQ(fs->Q("powerC2").value(), 2e6);
    }
  }
}

// --- the solved cases ---------------------------------------------------------------------------

struct Plant {
  const char* name;
  const char* type;
  std::vector<const char*> feeds;
  // Each stream that really leaves the plant has to be listed, or the balance does not close. Torn
  // streams that end in the sink are left out, PERMEATESWEEP1 in Fig7b and S04 and S09 in Fig11,
  // because their gas comes back in through the matching "bis" stream.
  std::vector<const char*> products; // condensates included
  const char* vent;                  // the CO2-depleted gas
  // Null has a second effect: it also turns off the checks of the sweep loop at the end of the
  // physics test, which apply to Fig7b's streams only.
  const char* captured;              // the CO2-rich gas (none in Fig11)
  std::vector<const char*> machines;
  // Fig7b's recovery uses the retentate ahead of the divider, which sends 0.08 of it back as
  // sweep. That gas goes round again, so the ratio can reach 1 / 0.92, about 1.087; times 0.92 it
  // is the share that leaves the plant. Fig11 has no such loop in its vent and takes 1.
  double recoveryWeight; // of the recovery that lies in [0, 1]
};

double fractionOf(CaseFlowSheet& fs, const char* stream, int i) {
  return fs.Q(std::string(stream) + ":Tphase.x", i).value();
}

// clang-format off
const Plant plants[] = {
    {.name = "Fig7b", .type = "Ferlan2010Fig7b", .feeds = {"FEED"},
     .products = {"FEED1A", "PERMEATE1", "PERMEATE1A", "RETENTATE1"}, .vent = "RETENTATE1",
     .captured = "PERMEATE1", .machines = {"C1", "C2"}, .recoveryWeight = 0.92},
    {.name = "Fig7bLinear", .type = "Ferlan2010Fig7bLinearCounterflow", .feeds = {"FEED"},
     .products = {"FEED1A", "PERMEATE1", "PERMEATE1A", "RETENTATE1"}, .vent = "RETENTATE1",
     .captured = "PERMEATE1", .machines = {"C1", "C2"}, .recoveryWeight = 0.92},
    {.name = "Fig11", .type = "Ferlan2010Fig11", .feeds = {"S01"},
     .products = {"S04B", "S01B", "S05", "S06A", "S07", "S10"}, .vent = "S05",
     .captured = nullptr, .machines = {"C1", "C2", "C3", "C4"}, .recoveryWeight = 1.0},
};
// clang-format on

class CaptureCaseBPhysicsTest : public CaptureCaseTest,
                                public testing::WithParamInterface<Plant> {};

// Balances of every component over the plant, the vent poorer and the
// product richer in CO2 than the feed, results in range, machines that take
// power; in Fig7b also the valve and the divider of the sweep loop.
TEST_P(CaptureCaseBPhysicsTest, SolvedCaseIsPhysical) {
  const Plant& plant = GetParam();
  const auto fs = newCase(plant.type);
  // The call is wrapped only to keep the solver's output out of the test log; the returned text is
  // dropped.
  printed([&] { fs->calculate(0); });
  // Fatal, as the balances and ranges below mean nothing for a case that did not solve.
  ASSERT_TRUE(fs->errors().empty()) << testing::PrintToString(fs->errors());

  // Only the scale of the tolerance below, so the balance is judged against the whole feed.
  double totalFeed = 0.0;
  for (const char* feed : plant.feeds)
    totalFeed += fs->Q(std::string(feed) + ":Tphase.ndot").value();
  for (int i = 0; i < NCOMPONENTS; ++i) {
    SCOPED_TRACE(i);
    double in = 0.0;
    double out = 0.0;
    for (const char* feed : plant.feeds)
      in += flowOf(*fs, feed, i);
    for (const char* product : plant.products)
      out += flowOf(*fs, product, i);
    // Relative to the total feed and not to the component's own flow, which is zero for components
    // the feed lacks and would leave no tolerance at all. With 20.5 kmol/s of feed the allowed gap
    // is about 0.002 kmol/s.
    EXPECT_NEAR(out, in, 1e-4 * totalFeed);
  }

  const char* feed = plant.feeds.front();
  EXPECT_LT(fractionOf(*fs, plant.vent, CO2), fractionOf(*fs, feed, CO2));
  if (plant.captured != nullptr) {
    EXPECT_GT(fractionOf(*fs, plant.captured, CO2), fractionOf(*fs, feed, CO2));
  }

  double purities = 0.0;
  for (int i = 0; i < NCOMPONENTS; ++i) {
    const double purity = fs->purity[static_cast<std::size_t>(i)].value();
    purities += purity;
    // Skips components that are absent from the feed, whose recovery is 0 / 0 and would fail both
    // range checks. It stands after the sum of the purities, so that the sum still runs over every
    // component.
    if (flowOf(*fs, feed, i) == 0.0) continue;
    const double recovery =
        plant.recoveryWeight * fs->recovery[static_cast<std::size_t>(i)].value();
    EXPECT_GE(recovery, 0.0) << i;
    EXPECT_LE(recovery, 1.0) << i;
    EXPECT_GE(purity, 0.0) << i;
    EXPECT_LE(purity, 1.0) << i;
  }
  // Much tighter than the balance, since fractions of one stream must add up to one apart from
  // rounding, however far the solver has converged.
  EXPECT_NEAR(purities, 1.0, 1e-12);

  double power = 0.0;
  for (const char* machine : plant.machines) {
    const double We = fs->Q(std::string(machine) + ".We").value();
    EXPECT_GT(We, 0.0) << machine;
    power += We;
  }
  // Added in the order of the machines list and compared with the reported total, so a machine the
  // case forgets to count, or counts twice, is noticed.
  EXPECT_DOUBLE_EQ(fs->Q("power").value(), power);

  if (plant.captured != nullptr) { // the sweep loop of Fig7b
    // The outlet pressure set on the valve V. The torn stream began with the same 27000 Pa as its
    // estimate, so this shows that the solution has kept it.
    EXPECT_DOUBLE_EQ(fs->Q("PERMEATESWEEP1.P").value(), 27000.0);
    // The valve has zero duty, so the enthalpy flow must be the same before and behind it. The
    // tolerance is relative and uses the absolute value, because an enthalpy can be negative and a
    // negative tolerance would make the check fail.
    EXPECT_NEAR(fs->Q("PERMEATESWEEP1:Tphase.H").value(), fs->Q("PERMEATESWEEP:Tphase.H").value(),
                1e-6 * std::fabs(fs->Q("PERMEATESWEEP:Tphase.H").value()));
    // Follows from the divider's setting: outlet 0 feeds PERMEATESWEEP and its share outSplit[0]
    // is 0.08.
    EXPECT_NEAR(fs->Q("PERMEATESWEEP:Tphase.ndot").value(),
                0.08 * fs->Q("RETENTATE:Tphase.ndot").value(), 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CaptureCaseBPhysicsTest, testing::ValuesIn(plants),
                         [](const testing::TestParamInfo<Plant>& info) {
                           return std::string(info.param.name);
                         });

// A counter-current capture case at its defaults gives the stage-converged
// answer: no stage of its cascade is bounded, nothing else fails, and the
// captured share of the CO2 moves by less than 0.01 when the stages are
// doubled.
TEST_F(CaptureCaseTest, CounterCurrentCaptureDefaultsAreStageConverged) {
  for (const char* type :
       {"Ferlan2010Fig7b", "Ferlan2010Fig7aCounterflow", "Ferlan2010Fig7aLinearCounterflow"}) {
    SCOPED_TRACE(type);
    double captured[2] = {0.0, 0.0};
    // Lives outside the loop over the two runs because the second run needs the count that the
    // first one found. Reading it from the case keeps the test valid when a default number of
    // stages changes.
    int stages = 0;
    for (int doubled = 0; doubled < 2; ++doubled) {
      Defaults defaults = options();
      // Must come before the case is made, as the number of stages is a creation option. The first
      // run leaves it out, so that the case's real defaults are what is tested.
      if (doubled == 1) defaults.setInteger("stages", 2 * stages);
      const auto fs = newCase(type, defaults);
      // Read back from the membrane in both runs, so the loop over the stages below covers the
      // cascade that was really built, such as 20 stages after a first run with 10.
      stages = fs->I("GM.stages");
      printed([&] {
        fs->calculate(0);
        fs->reportMessages();
      });
      // Compared with an empty list rather than tested with empty(), so that a failure prints the
      // messages themselves.
      EXPECT_EQ(fs->errors(), std::vector<std::string>{}) << "stages " << stages;
      // The stages' tags count from 1, hence the loop's bounds. A factor of exactly 1 is what a
      // stage that is not bounded shows, so no tolerance is allowed.
      for (int i = 1; i <= stages; ++i)
        EXPECT_EQ(fs->Q("GM:GM" + std::to_string(i) + ":multiReactions[0].factor").value(), 1.0)
            << "stage " << i << " of " << stages;
      captured[doubled] = 1.0 - fs->Q("recovery", 0).value();
    }
    // An absolute difference between two shares: 0.90 against 0.905 would pass, 0.90 against 0.92
    // would not.
    EXPECT_NEAR(captured[0], captured[1], 0.01);
  }
}

// In the simultaneous mode the rows of Fig11's four area equations, at the
// point the sequential pre-computation leaves, against central differences
// of the residuals.
TEST_F(CaptureCaseTest, Fig11AreaEquationsHaveTheJacobianOfTheirResiduals) {
  const auto fs = newCase<Ferlan2010Fig11>("Ferlan2010Fig11");
  // Both runs must come before the objective is fetched, as the test needs the equation system and
  // the starting point they leave behind.
  printed([&] {
    fs->go(1, 0);
    fs->go(3, 0);
  });
  ObjectiveNleAd& objective = *fs->objective();
  const unsigned n = objective.size();
  std::vector<double> x(n);
  // Fills x with the current values of the unknowns; scalex then brings them to the solver's
  // scale. The steps below are taken in the scaled unknowns, the same ones the Jacobian refers to.
  objective.init(x.data());
  objective.scalex(x.data());
  std::vector<double> f(n);
  JacobianMatrix J;
  J.resize(static_cast<int>(n));
  // With a matrix passed in, the call fills residuals and derivatives together. The later calls
  // pass null and want the residuals only.
  printed([&] { objective(x.data(), f.data(), &J); });
  // Each assignment's residual sits at the unknown of its left side, named
  // after its description.
  std::vector<unsigned> rows;
  // Finds the rows by name, so the test does not depend on how the unknowns are ordered. The names
  // are compared whole: "Area of module I" does not match the row of module II or III.
  for (unsigned i = 0; i < n; ++i)
    for (const char* equation : {"Fraction of total area to module I", "Area of module I",
                                 "Area of module II", "Area of module III"})
      if (objective.unknownName(i) == equation) rows.push_back(i);
  // Fatal, because with no row found the comparison below would loop over nothing and pass.
  ASSERT_EQ(rows.size(), 4u);
  std::vector<double> xp;
  std::vector<double> fp(n);
  std::vector<double> fm(n);
  for (unsigned column = 0; column < n; ++column) {
    // The step follows the size of the unknown but has a floor, so that an unknown at or near zero
    // is still moved: x = 2 gives h = 2e-6, x = 0 gives 1e-9.
    const double h = 1e-6 * std::max(1e-3, std::fabs(x[column]));
    printed([&] {
      // Starts from the untouched point again, which undoes the step made for the previous column.
      xp = x;
      xp[column] += h;
      objective(xp.data(), fp.data(), nullptr);
      // Computed from x and not by subtracting 2h from the moved value, so that rounding from the
      // first step does not carry over into the second.
      xp[column] = x[column] - h;
      objective(xp.data(), fm.data(), nullptr);
    });
    // Runs for each column, also those an equation does not contain. There both derivatives should
    // be zero, so a stray entry in the Jacobian is found as well as a missing or wrong one.
    for (unsigned row : rows) {
      // The right sides are sums and products in which each unknown occurs once, so they are
      // linear in any single unknown and the central difference has no truncation error, only
      // rounding.
      const double numeric = (fp[row] - fm[row]) / (2 * h);
      const double automatic = J.at(static_cast<int>(row), static_cast<int>(column));
      // Absolute for derivatives up to 1 and relative above, so that zero entries have some room
      // for rounding while large ones are held to about five digits.
      EXPECT_NEAR(automatic, numeric, 1e-5 * std::max(1.0, std::fabs(numeric)))
          << "row " << row << " column " << column;
    }
  }
}

} // namespace
