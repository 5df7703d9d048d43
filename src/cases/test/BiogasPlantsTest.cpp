// The biogas plants Benchmark and Upgrading: what a new case holds, its
// inputs and user equations, its results after a calculation and their
// physics, and the derivatives of its user equations.

#include "CaseTestSupport.h"

#include "cases/Benchmark.h"
#include "cases/Upgrading.h"

#include "vurex/components/ListComponents.h"
#include "vurex/core/JacobianMatrix.h"
#include "vurex/core/ObjectiveNleAd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

namespace {

using casetest::newCase;
using Vurex::Value;

using BiogasTest = casetest::CaseTest;
using casetest::flowOf;
using casetest::inletsOf;
using casetest::printed;

// A stream's class, or the phase of a one-phase stream.
std::string kindOf(const Object& stream) {
  // The type "StreamOne" alone does not tell vapor from liquid, so the embedded phase stands in
  // for it, as in "PhaseIdeal<vapor>". Other streams keep their class name, as FlueGas does with
  // "StreamVlT".
  if (stream.type() == "StreamOne") return stream.S("embeddedTypePhase");
  return stream.type();
}

// ---- what a new case holds ---------------------------------------------------------------------

TEST_F(BiogasTest, NewBiogasPlantsHoldTheirUnitsAndStreams) {
  struct Unit {
    const char* tag;
    const char* type;
    const char* description;
  };
  struct Edge {
    const char* tag;
    const char* kind;
    const char* description;
    const char* from;
    const char* fromPort;
    const char* to;
    const char* toPort;
  };
  struct Inlets {
    const char* unit;
    std::vector<std::string> tags;
  };
  // The setup tears PERMB: it then runs to "sink", and PERMBbis from
  // "source" takes its place at MIX.
  struct Row {
    const char* type;
    std::vector<Unit> units;
    std::vector<Edge> streams;
    // Holds just the units with more than one inlet; the single inlets are already fixed by the
    // streams' toTAG and toPort.
    std::vector<Inlets> inlets;
  };
  const char* vapor = "PhaseIdeal<vapor>";
  const char* liquid = "PhaseIdeal<liquid>";
  // clang-format off
  const Row rows[] = {
      {.type = "Benchmark",
       .units = {{"ICE", "ICE", "Internal combustion Engine"}},
       .streams = {
           {"BiogasClean", vapor,       "Clean biogas",                      "source", "out1", "ICE",  "in1"},
           {"AirToICE",    vapor,       "Air to internal combustion engine", "source", "out2", "ICE",  "in2"},
           {"FlueGas",     "StreamVlT", "Flue gases from ICE",               "ICE",    "out1", "sink", "in1"}},
       .inlets = {{"ICE", {"BiogasClean", "AirToICE"}}}},
      {.type = "Upgrading",
       .units = {{"TEE", "Divider", "Biogas divider"},
                 {"GMA", "MembraneMulti12", "Gas membrane unit A"},
                 {"GMB", "MembraneMulti12", "Gas membrane unit B"},
                 {"COMPR", "MultiCompressorIntercooled2", "Compressor"},
                 {"MIX", "Mixer", "Mixer"},
                 {"ICE", "ICE", "Internal combustion Engine"}},
       .streams = {
           {"BiogasClean",    vapor,       "Clean biogas",                         "source", "out1", "TEE",   "in1"},
           {"BiogasCleanICE", vapor,       "Clean biogas a ICE",                   "TEE",    "out1", "ICE",   "in1"},
           {"BiogasCleanGM",  vapor,       "Clean biogas a separazione",           "TEE",    "out2", "MIX",   "in1"},
           {"LOWP",           vapor,       "Combined feed",                        "MIX",    "out1", "COMPR", "in1"},
           {"HIGHP",          vapor,       "Combined feed pressurized",            "COMPR",  "out1", "GMA",   "in1"},
           {"HIGHPLIQ",       liquid,      "Condensate",                           "COMPR",  "out2", "sink",  "in1"},
           {"PERMA",          vapor,       "Permeate from GMA - purge stream",     "GMA",    "out1", "ICE",   "in2"},
           {"RETEA",          vapor,       "Retentate from GMA",                   "GMA",    "out2", "GMB",   "in1"},
           {"PERMB",          vapor,       "Permeate from GMB",                    "GMB",    "out1", "sink",  "in4"},
           {"RETEB",          vapor,       "Retentate from GMB - upgraded biogas", "GMB",    "out2", "sink",  "in2"},
           {"AirToICE",       vapor,       "Air to internal combustion engine",    "source", "out2", "ICE",   "in3"},
           {"FlueGas",        "StreamVlT", "Flue gases from ICE",                  "ICE",    "out1", "sink",  "in3"},
           {"PERMBbis",       vapor,       "Permeate from GMB cut",                "source", "out3", "MIX",   "in2"}},
       .inlets = {{"MIX", {"BiogasCleanGM", "PERMBbis"}},
                  {"ICE", {"BiogasCleanICE", "PERMA", "AirToICE"}}}},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    auto plant = newCase(row.type);
    int units = 0;
    int streams = 0;
    // Units and streams share one list of children, so the cast to EdgeBase tells them apart, and
    // "source" and "sink" are left out of the unit count. Counting finds a child too many, which
    // the lookups by tag below would pass over.
    for (const auto& [tag, child] : plant->children()) {
      if (dynamic_cast<const EdgeBase*>(child.get()) != nullptr)
        ++streams;
      else if (tag != "source" && tag != "sink")
        ++units;
    }
    // Benchmark must give 1 unit and 3 streams, Upgrading 6 units and 13 streams. A unit or stream
    // added to a plant needs its row in the table too.
    EXPECT_EQ(units, static_cast<int>(row.units.size()));
    EXPECT_EQ(streams, static_cast<int>(row.streams.size()));
    for (const Unit& u : row.units) {
      SCOPED_TRACE(u.tag);
      const Object& unit = plant->at(u.tag);
      EXPECT_EQ(unit.type(), u.type);
      EXPECT_EQ(unit.description(), u.description);
    }
    for (const Edge& e : row.streams) {
      SCOPED_TRACE(e.tag);
      const Object& stream = plant->at(e.tag);
      EXPECT_EQ(kindOf(stream), e.kind);
      EXPECT_EQ(stream.description(), e.description);
      EXPECT_EQ(stream.S("fromTAG"), e.from);
      EXPECT_EQ(stream.S("fromPort"), e.fromPort);
      EXPECT_EQ(stream.S("toTAG"), e.to);
      EXPECT_EQ(stream.S("toPort"), e.toPort);
    }
    // The tags are compared as vectors, so their order counts as well: for the ICE of Upgrading it
    // is BiogasCleanICE, PERMA, AirToICE, the order of the ports in1 to in3.
    for (const Inlets& in : row.inlets)
      EXPECT_EQ(inletsOf(*plant, in.unit), in.tags) << in.unit;
  }
}

// ---- inputs ------------------------------------------------------------------------------------

TEST_F(BiogasTest, BiogasPlantsSetTheirInputs) {
  struct Row {
    const char* path;
    int index;    // component or element; -1 for a scalar
    double value; // SI
  };
  struct Text {
    const char* path;
    const char* value;
  };
  struct Plant {
    const char* type;
    std::vector<Row> values;
    std::vector<Text> texts;
  };
  // In kmol/s. The flow lies in the list that both plants share, and the heating value expected in
  // the result tests is built on the same number.
  const double ndot = 0.006482480957734203;
  // The mole fractions add to 1 (0.55 + 0.4 + 0.05); N2 and O2 are listed as zeros so that a stray
  // value there fails the test.
  const std::vector<Row> biogas = {
      {"BiogasClean:Tphase.ndot", -1, ndot},         {"BiogasClean.T", -1, 313.15},
      {"BiogasClean:Tphase.x", casetest::CH4, 0.55}, {"BiogasClean:Tphase.x", casetest::CO2, 0.4},
      {"BiogasClean:Tphase.x", casetest::H2O, 0.05}, {"BiogasClean:Tphase.x", casetest::N2, 0.0},
      {"BiogasClean:Tphase.x", casetest::O2, 0.0}};
  // Both plants start with 10000 kg/h of air, about 2.78 kg/s. Benchmark later replaces it through
  // its user equation, while Upgrading has no equation for it and keeps it. The engine's own
  // inputs are in this list because they too are common to both plants.
  const std::vector<Row> air = {
      {"AirToICE.P", -1, 101325.0},
      {"AirToICE.T", -1, 293.15},
      {"AirToICE:Tphase.mdot", -1, 10000.0 / 3600.0},
      {"AirToICE:Tphase.x", casetest::O2, 0.203680243016427},
      {"AirToICE:Tphase.x", casetest::N2, 0.766031694925592},
      {"AirToICE:Tphase.x", casetest::H2O, 0.0299970902822426},
      {"AirToICE:Tphase.x", casetest::CO2, 0.000290971775737753},
      {"AirToICE:Tphase.x", casetest::CH4, 0.0},
      {"ICE.eta", -1, 0.35},
      {"ICE.P", -1, 101325.0},
      {"ICE.T", -1, 353.15},
  };
  const std::vector<Text> texts = {
      {"BiogasClean.flowoption", "Nx"}, {"AirToICE.flowoption", "Mx"}, {"ICE.option", "PT"}};
  // The methane permeance is the 100 GPU of element 0 divided by the selectivity of 35, about
  // 2.857 GPU or 9.56e-13 in SI units. The user equations for element 1 work out the same
  // quotient.
  const double methane = 100.0 / 35.0 * 3.3464279057284493e-13; // GPU in SI
  Plant benchmark{.type = "Benchmark", .values = {{"BiogasClean.P", -1, 101325.0}}, .texts = texts};
  // clang-format off
  Plant upgrading{.type = "Upgrading", .values = {
      {"A", -1, 250.0}, {"areaRatio", -1, 1.0}, {"alfa", -1, 35.0}, {"Pin", -1, 1.2e5},
      {"Pout", -1, 25e5}, {"splitToIce", -1, 0.2},
      {"GMA.permeance", 0, 100.0 * 3.3464279057284493e-13}, {"GMA.permeance", 1, methane},
      {"GMA.permeance", 2, 150.0 * 3.3464279057284493e-13},
      {"GMB.permeance", 0, 100.0 * 3.3464279057284493e-13}, {"GMB.permeance", 1, methane},
      {"GMB.permeance", 2, 150.0 * 3.3464279057284493e-13},
      {"GMA.A", -1, 280.0}, {"GMB.A", -1, 1120.0},
      {"GMA.Ppermeate", -1, 1.2e5}, {"GMB.Ppermeate", -1, 1.2e5},
      {"GMA.deltaPretentate", -1, 0.5e5}, {"GMB.deltaPretentate", -1, 0.5e5},
      {"COMPR.P", -1, 6e5}, {"COMPR.T", -1, 313.15}, {"COMPR.theta", -1, 0.8},
      {"COMPR.etaM", -1, 0.9}, {"COMPR.etaE", -1, 1.0}, {"TEE.outSplit[0]", -1, 0.5},
      {"BiogasClean.P", -1, 1.2e5},
      {"PERMB.P", -1, 1e5}, {"PERMB.T", -1, 298.15}, {"PERMB:Tphase.ndot", -1, 2.5 / 3600.0},
      {"PERMB:Tphase.x", casetest::CO2, 0.9}, {"PERMB:Tphase.x", casetest::CH4, 0.1},
      {"PERMB:Tphase.x", casetest::H2O, 0.0}},
      .texts = texts};
  // clang-format on
  for (Plant* plant : {&benchmark, &upgrading}) {
    // The shared rows are appended here, so the two initializers above list just what differs
    // between the plants.
    plant->values.insert(plant->values.end(), biogas.begin(), biogas.end());
    plant->values.insert(plant->values.end(), air.begin(), air.end());
  }
  // PERMB exists in Upgrading alone. Being the torn stream it needs a flow, a composition and a
  // flow option as starting values, like a feed.
  upgrading.texts.push_back({"PERMB.flowoption", "Nx"});
  for (const Plant* plant : {&benchmark, &upgrading}) {
    SCOPED_TRACE(plant->type);
    // The values are read before any assembly or calculation, so the starting values still stand:
    // the module areas are 280 and 1120 and the split is 0.5. The user equations later turn them
    // into 125, 125 and 0.2.
    auto made = newCase(plant->type);
    for (const Row& row : plant->values) {
      SCOPED_TRACE(testing::Message() << row.path << " " << row.index);
      const Value& q = row.index < 0 ? made->Q(row.path) : made->Q(row.path, row.index);
      // The tolerance is relative and allows a few units of round-off. For an expected 0 it
      // becomes 0, so the zero mole fractions must match exactly.
      EXPECT_NEAR(q.value(), row.value, 1e-15 * std::fabs(row.value));
    }
    for (const Text& text : plant->texts)
      EXPECT_EQ(made->S(text.path), text.value) << text.path;
  }
}

// The setup announces its blocks in the trace, so their order is read from the captured print of a
// new case. A block that is renamed, moved or dropped changes the list and fails the comparison.
TEST_F(BiogasTest, BiogasPlantsTraceTheirSetupBlocksInOrder) {
  struct Row {
    const char* type;
    std::vector<std::string> blocks;
  };
  const std::string embedded = "Calling FlowSheet::setup to initialize any embedded FlowSheet";
  // clang-format off
  const Row rows[] = {
      {"Benchmark", {"Setting input variables", "Setting output variables", "Initializing cut streams",
                     "Defining cut streams", embedded}},
      {"Upgrading", {"Setting input variables", "Initializing cut streams", "Defining cut streams",
                     embedded}},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    // The verbosity is a global shared by the tests, so it is raised for this one construction and
    // set back to 0 straight after it; otherwise later tests that compare printed text would see
    // extra traces.
    globalVerbosity = 4;
    const std::string out = printed([&] { newCase(row.type); });
    globalVerbosity = 0;
    const std::string self = std::string(row.type) + "::setup ";
    std::vector<std::string> blocks;
    for (std::size_t at = out.find(self); at != std::string::npos; at = out.find(self, at + 1)) {
      // A match counts only at the start of a line. The check for position 0 comes first because
      // there is no character before it to look at.
      if (at > 0 && out[at - 1] != '\n') continue;
      const std::size_t end = out.find('\n', at);
      // If the last line has no newline, `end` is npos and the length is still large enough for
      // substr to take all the rest.
      const std::string line = out.substr(at, end - at);
      // The block's name follows the last asterisk and one separating character: a line ending in
      // "* Setting input variables" yields "Setting input variables". The name itself must
      // therefore contain no asterisk.
      blocks.push_back(line.substr(line.find_last_of('*') + 2));
    }
    EXPECT_EQ(blocks, row.blocks);
  }
}

// ---- user equations
// --------------------------------------------------------------------------------

struct Equation {
  const char* lhs;
  int index; // element of the left-hand side, -1 for a scalar
  const char* description;
  // Compared character by character with the assignment's stored expression, so even a changed
  // space in the plant's equation has to be repeated here.
  const char* text;
};

// Assembles the plant's assignments and checks that its user equations are
// the last ones, in `expected`'s order, on the quantities they name, and
// made outputs.
std::vector<const Assignment*> userEquations(CaseFlowSheet& plant,
                                             const std::vector<Equation>& expected) {
  // The position marks where the assembly begins in the list of assignments. It is fetched anew
  // before each assembly in this function, so that the second one goes over the same assignments
  // again.
  auto position = plant.firstAssignment();
  plant.makeSequentialAssembly(position);
  // These are borrowed pointers: the plant owns the assignments and must outlive the returned
  // vector.
  std::vector<const Assignment*> all;
  for (const auto& a : plant.assignments())
    all.push_back(a.get());
  EXPECT_GE(all.size(), expected.size());
  // An ASSERT cannot be used in a function that returns a value, so the failure is recorded above
  // and an empty vector returned. Without this exit the iterator below would start before the
  // beginning of `all`. The callers stop on the wrong size.
  if (all.size() < expected.size()) return {};
  // The user equations follow any assignments of cut streams, so they are taken from the end: with
  // 9 expected, the last 9.
  std::vector<const Assignment*> mine(all.end() - static_cast<long>(expected.size()), all.end());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    const Equation& e = expected[k];
    SCOPED_TRACE(e.description);
    Value& lhs = e.index < 0 ? plant.Q(e.lhs) : plant.Q(e.lhs, e.index);
    EXPECT_EQ(mine[k]->tag, e.description);
    EXPECT_EQ(mine[k]->expression, e.text);
    // Compares addresses, not values: the assignment must act on the very quantity in the plant,
    // which an equal number elsewhere would not show.
    EXPECT_EQ(&mine[k]->LHSP, &lhs);
    EXPECT_TRUE(lhs.output());
    EXPECT_FALSE(lhs.input());
  }
  // A second assembly refreshes them and gives them their weight.
  position = plant.firstAssignment();
  plant.makeSequentialAssembly(position);
  // An unchanged count shows that the second assembly reused the assignments instead of appending
  // new ones, which is also why the pointers in `mine` can still be read below.
  EXPECT_EQ(plant.assignments().size(), all.size());
  for (const Assignment* a : mine)
    EXPECT_EQ(a->weight.value(), 1.0) << a->tag;
  return mine;
}

TEST_F(BiogasTest, BenchmarkSizesTheAirByItsUserEquation) {
  auto plant = newCase<Benchmark>("Benchmark");
  const std::vector<const Assignment*> eq = userEquations(
      *plant, {{"AirToICE:Tphase.mdot", -1,
                "Set AirToICE flow so that residual oxygen mass fraction in FlueGas is 0.01",
                "Q(\"AirToICE:Tphase.mdot\") - (Q(\"FlueGas:Tphase.mdotcomps\", \"O2\") - "
                "Q(\"FlueGas:Tphase.mdot\") * 0.01) / Q(\"AirToICE:Tphase.w\", \"O2\")"}});
  ASSERT_EQ(eq.size(), 1u);
  EXPECT_EQ(plant->assignments().size(), 1u) << "no cut";
  // A flue gas of 1 kg/s with 20 g/s of oxygen: the air loses the 10 g/s
  // above 1 %, as air of the oxygen's mass fraction.
  plant->Q("FlueGas:Tphase.mdotcomps", "O2").scalar() = 0.02;
  plant->Q("FlueGas:Tphase.mdot").scalar() = 1.0;
  // The air flow and its oxygen mass fraction are taken from the plant as it stands, so the
  // expected result follows the setup's air composition without repeating it here.
  const double air = plant->Q("AirToICE:Tphase.mdot").value();
  const double w = plant->Q("AirToICE:Tphase.w", "O2").value();
  // The equation divides by this fraction, so a zero would make the expected value meaningless.
  EXPECT_GT(w, 0.0);
  auto position = plant->firstAssignment();
  // Only the user equations are evaluated again, not the whole assembly. Starting at the first
  // assignment is right here because Benchmark has no cut and its user equation is the first one;
  // `eq[0]` then shows the refreshed right-hand side.
  plant->makeUserEquations(position);
  EXPECT_NEAR(eq[0]->RHS.value(), air - 0.01 / w, 1e-15);
}

TEST_F(BiogasTest, UpgradingClosesAreasSelectivitySplitAndPressures) {
  auto plant = newCase<Upgrading>("Upgrading");
  const std::vector<const Assignment*> eq = userEquations(
      *plant,
      {{"GMA.A", -1, "Area of module A", "A / (One + areaRatio)"},
       {"GMB.A", -1, "Area of module B", "areaRatio * A / (One + areaRatio)"},
       {"GMA.permeance", 1, "Methane selectivity for module A", "Q(\"GMA.permeance\", 0) / alfa"},
       {"GMB.permeance", 1, "Methane selectivity for module B", "Q(\"GMB.permeance\", 0) / alfa"},
       {"TEE.outSplit[0]", -1, "Split to ICE", "splitToIce"},
       {"COMPR.P", -1, "Compressor pressure", "Q(\"COMPR.P\") + Pout - Q(\"RETEB.P\")"},
       {"GMA.Ppermeate", -1, "Module A permeate pressure", "Pin"},
       {"GMB.Ppermeate", -1, "Module B permeate pressure", "Pin"},
       {"BiogasClean.P", -1, "Raw biogas pressure", "Pin"}});
  ASSERT_EQ(eq.size(), 9u);
  // The subtraction is unsigned; it cannot wrap because the size check above has already
  // established that there are at least 9 assignments.
  const std::size_t cutAssignments = plant->assignments().size() - 9;
  EXPECT_GT(cutAssignments, 0u) << "the torn PERMB comes first";

  // The right-hand sides with the setup's values, then with others.
  struct Row {
    const char* name;
    double A, areaRatio, alfa, splitToIce, Pin, Pout;
    // Expected results worked out by hand: for "others", 1500 / (1 + 4) = 300 for module A and 4 *
    // 1500 / 5 = 1200 for module B, which together give A again. The ratio other than 1 matters,
    // since with equal areas swapped modules would go unnoticed.
    double areaA, areaB, selectivity;
  };
  // clang-format off
  const Row rows[] = {
      {.name = "setup",  .A = 250.0, .areaRatio = 1.0, .alfa = 35.0, .splitToIce = 0.2, .Pin = 1.2e5, .Pout = 25e5,
       .areaA = 125.0, .areaB = 125.0, .selectivity = 35.0},
      {.name = "others", .A = 1500.0, .areaRatio = 4.0, .alfa = 20.0, .splitToIce = 0.4, .Pin = 1.5e5, .Pout = 5e5,
       .areaA = 300.0, .areaB = 1200.0, .selectivity = 20.0},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    plant->A.scalar() = row.A;
    plant->areaRatio.scalar() = row.areaRatio;
    plant->alfa.scalar() = row.alfa;
    plant->splitToIce.scalar() = row.splitToIce;
    plant->Pin.scalar() = row.Pin;
    plant->Pout.scalar() = row.Pout;
    // No calculation has run, so the retentate pressure is given a known value. With Pout at 25e5
    // the compressor equation must then add 21e5 to COMPR.P, and with 5e5 it must add 1e5.
    plant->Q("RETEB.P").scalar() = 4e5;
    auto position = plant->firstAssignment();
    plant->makeSequentialAssembly(position);
    ASSERT_EQ(plant->assignments().size(), cutAssignments + 9) << "refreshed, not appended";
    EXPECT_NEAR(eq[0]->RHS.value(), row.areaA, 1e-12 * row.A);
    EXPECT_NEAR(eq[1]->RHS.value(), row.areaB, 1e-12 * row.A);
    EXPECT_NEAR(eq[0]->RHS.value() + eq[1]->RHS.value(), row.A, 1e-12 * row.A);
    // The permeances are near 1e-12, so the absolute tolerance has to be this small to test
    // anything; it is about 1e-13 of the value.
    EXPECT_NEAR(eq[2]->RHS.value(), plant->Q("GMA.permeance", 0).value() / row.selectivity, 1e-25);
    EXPECT_NEAR(eq[3]->RHS.value(), plant->Q("GMB.permeance", 0).value() / row.selectivity, 1e-25);
    // The split is passed on without arithmetic, so exact equality is expected.
    EXPECT_EQ(eq[4]->RHS.value(), row.splitToIce);
    // The equation has COMPR.P on both sides. It is met when the correction Pout - RETEB.P
    // vanishes, so solving it moves the compressor pressure until the upgraded gas leaves at Pout.
    EXPECT_NEAR(eq[5]->RHS.value(), plant->Q("COMPR.P").value() + row.Pout - 4e5, 1e-9);
    // Elements 6 to 8 are the two permeate pressures and the raw biogas pressure, all set to Pin.
    for (std::size_t k = 6; k < 9; ++k)
      EXPECT_NEAR(eq[k]->RHS.value(), row.Pin, 1e-9) << eq[k]->tag;
  }
}

// ---- results
// ----------------------------------------------------------------------------------------

// A new case of `type`, calculated as "calculate" does it, its traces
// swallowed.
template <class C>
std::unique_ptr<C> calculated(const std::string& type) {
  // `C` must be the class that belongs to `type`; it gives the tests access to result members such
  // as LHVin and etaLhv, which they read directly.
  auto plant = newCase<C>(type);
  printed([&] { plant->calculate(0); });
  return plant;
}

// Total mass [kg/s] and the N2, carbon and hydrogen flows [kmol/s] of the
// streams `tags`, summed.
struct Balance {
  double mass = 0.0;
  double n2 = 0.0;
  double carbon = 0.0;
  double hydrogen = 0.0;
};
Balance balanceOf(Object& plant, const std::vector<std::string>& tags) {
  Balance b;
  for (const std::string& s : tags) {
    b.mass += plant.Q(s + ":Tphase.mdot").value();
    b.n2 += flowOf(plant, s, casetest::N2);
    // CH4 and CO2 carry one carbon atom each, so their molar flows simply add.
    b.carbon += flowOf(plant, s, casetest::CH4) + flowOf(plant, s, casetest::CO2);
    // Counts hydrogen atoms, 4 in CH4 and 2 in H2O. Burning 1 kmol of methane to 2 kmol of water
    // keeps the sum at 4, so the balance holds across the engine although the components change.
    // Oxygen has no balance of its own and is covered by the total mass.
    b.hydrogen += 4.0 * flowOf(plant, s, casetest::CH4) + 2.0 * flowOf(plant, s, casetest::H2O);
  }
  return b;
}
void expectBalanced(const Balance& in, const Balance& out) {
  // The tolerances are relative to the inflow, which must be positive; 1e-4 leaves room for the
  // residual error of the converged solution.
  EXPECT_NEAR(out.mass, in.mass, 1e-4 * in.mass);
  EXPECT_NEAR(out.n2, in.n2, 1e-4 * in.n2);
  EXPECT_NEAR(out.carbon, in.carbon, 1e-4 * in.carbon);
  EXPECT_NEAR(out.hydrogen, in.hydrogen, 1e-4 * in.hydrogen);
}

// The clean biogas's methane at 802310 kJ/kmol [W].
const double biogasLhv = 0.55 * 0.006482480957734203 * 802310e3;

TEST_F(BiogasTest, BenchmarkBurnsItsBiogasWithOnePercentOxygenLeft) {
  auto plant = calculated<Benchmark>("Benchmark");
  EXPECT_TRUE(plant->errors().empty()) << testing::PrintToString(plant->errors());
  EXPECT_NEAR(plant->LHVin.value(), biogasLhv, 1e-12 * biogasLhv);
  // A plain number beside the formula: 0.55 * 0.00648248 kmol/s * 802310e3 J/kmol. It still
  // catches a change made to both the plant's input and the constant above.
  EXPECT_NEAR(plant->LHVin.value(), 2860527.61, 0.01);
  const double flue = plant->Q("FlueGas:Tphase.mdot").value();
  // This is the user equation seen from its result: once the air flow no longer changes, the
  // oxygen in the flue gas is 1 % of its mass.
  EXPECT_NEAR(plant->Q("FlueGas:Tphase.mdotcomps", "O2").value(), 0.01 * flue, 1e-6 * 0.01 * flue);
  // Complete combustion with the components' molecular weights puts the air
  // at 3789.54 kg/h.
  EXPECT_NEAR(plant->Q("AirToICE:Tphase.mdot").toDouble("kg/h"), 3789.54, 1e-4 * 3789.54);
  const double We = plant->Q("ICE.We").value();
  const double Wt = plant->Q("ICE.Wt").value();
  EXPECT_NEAR(plant->etaLhv.value(), We / plant->LHVin.value(), 1e-15);
  // The flue gas leaves warmer than the feeds and no water condenses at
  // 353.15 K: the heat input lies below the heating value.
  EXPECT_GT(Wt, 0.0);
  EXPECT_LT(Wt, plant->LHVin.value());
  EXPECT_GT(plant->etaLhv.value(), 0.3);
  // The upper bound is the engine's own efficiency input of 0.35. Referred to the larger heating
  // value instead of the heat input, the efficiency has to come out lower.
  EXPECT_LT(plant->etaLhv.value(), 0.35);
  EXPECT_EQ(flowOf(*plant, "FlueGas", casetest::CH4), 0.0);
  expectBalanced(balanceOf(*plant, {"BiogasClean", "AirToICE"}), balanceOf(*plant, {"FlueGas"}));
}

TEST_F(BiogasTest, UpgradingMeetsItsEquationsAndReportsItsResults) {
  auto plant = calculated<Upgrading>("Upgrading");
  EXPECT_TRUE(plant->errors().empty()) << testing::PrintToString(plant->errors());
  Upgrading& p = *plant;
  // The total area of 250 with a ratio of 1 gives 125 for each module, in place of the starting
  // values 280 and 1120.
  EXPECT_NEAR(p.Q("GMA.A").value(), 125.0, 1e-9);
  EXPECT_NEAR(p.Q("GMB.A").value(), 125.0, 1e-9);
  for (const char* module : {"GMA.permeance", "GMB.permeance"})
    EXPECT_NEAR(p.Q(module, casetest::CH4).toDouble("GPU"), 100.0 / 35.0, 1e-12) << module;
  EXPECT_NEAR(p.Q("TEE.outSplit[0]").value(), 0.2, 1e-15);
  for (const char* pressure : {"GMA.Ppermeate", "GMB.Ppermeate", "BiogasClean.P"})
    EXPECT_NEAR(p.Q(pressure).value(), 1.2e5, 1e-9) << pressure;
  // No input fixes this pressure; it reaches Pout because the solver adjusts COMPR.P. The
  // tolerance of 2.5 Pa is therefore that of an iteration, not of round-off.
  EXPECT_NEAR(p.Q("RETEB.P").value(), 25e5, 1e-6 * 25e5);
  // Unlike in Benchmark, no user equation touches the air, so the input comes through unchanged.
  EXPECT_NEAR(p.Q("AirToICE:Tphase.mdot").toDouble("kg/h"), 10000.0, 1e-9);

  // The tee divides every component alike.
  for (int i : {casetest::CO2, casetest::CH4, casetest::H2O})
    EXPECT_NEAR(p.recoveryTotal[i].value(), 0.8 * p.recoveryMembrane[i].value(), 1e-12) << i;
  // The biogas holds no N2 or O2, so their recovery is a quotient with a zero feed. NaN is the
  // expected result and needs isnan, since it compares unequal even to itself.
  for (int i : {casetest::N2, casetest::O2}) {
    EXPECT_TRUE(std::isnan(p.recoveryMembrane[i].value())) << i;
    EXPECT_TRUE(std::isnan(p.recoveryTotal[i].value())) << i;
  }
  EXPECT_EQ(p.power.value(), p.powerProduced.value() - p.powerConsumption.value());
  EXPECT_EQ(p.powerConsumption.value(), p.Q("COMPR.We").value());
  EXPECT_EQ(p.powerProduced.value(), p.Q("ICE.We").value());
  // Written as a product, so that the check stays relative to the compressor's power and needs no
  // division by the flow.
  EXPECT_NEAR(p.specificPower.value() * p.Q("RETEB:Tphase.ndot").value(),
              p.powerConsumption.value(), 1e-9 * p.powerConsumption.value());
  EXPECT_NEAR(p.LHVin.value(), biogasLhv, 1e-12 * biogasLhv);

  // Physics: the upgraded gas is richer in methane than the biogas, the
  // shares lie in [0, 1] and the purities add to 1.
  EXPECT_GT(p.purityUpgraded[casetest::CH4].value(), 0.55);
  double purities = 0.0;
  for (int i = 0; i < NCOMPONENTS; ++i) {
    const double purity = p.purityUpgraded[i].value();
    EXPECT_GE(purity, 0.0) << i;
    EXPECT_LE(purity, 1.0) << i;
    purities += purity;
  }
  EXPECT_NEAR(purities, 1.0, 1e-12);
  for (int i : {casetest::CO2, casetest::CH4, casetest::H2O}) {
    for (const Quantity* q : {&p.recoveryMembrane[i], &p.recoveryTotal[i]}) {
      EXPECT_GE(q->value(), 0.0) << q->tag();
      EXPECT_LE(q->value(), 1.0) << q->tag();
    }
  }
  EXPECT_GT(p.powerConsumption.value(), 0.0);
  const double Wt = p.Q("ICE.Wt").value();
  EXPECT_GT(Wt, 0.0);
  EXPECT_LT(Wt, p.LHVin.value());
  EXPECT_EQ(flowOf(p, "FlueGas", casetest::CH4), 0.0);
  // With the torn recycle: its two halves are one stream once converged.
  expectBalanced(balanceOf(p, {"BiogasClean", "AirToICE", "PERMBbis"}),
                 balanceOf(p, {"FlueGas", "RETEB", "HIGHPLIQ", "PERMB"}));
}

TEST_F(BiogasTest, FuelPowerKeepsOneHeatingValueAndAnEmptyFuelGivesNoError) {
  auto benchmark = calculated<Benchmark>("Benchmark");
  auto upgrading = newCase<Upgrading>("Upgrading");
  // The tables belong to the classes, not to a plant, and calculations have already filled that of
  // Benchmark. They are emptied so that the entries checked below come from the calls in this
  // test.
  for (HeatingValues* table : {&Benchmark::heatingValues(), &Upgrading::heatingValues()}) {
    table->clear();
    EXPECT_TRUE(table->empty());
  }
  const double first = benchmark->fuelPower("BiogasClean").value();
  // The first call enters the heating value in the table and the second finds it there; the power
  // must be the same both ways, and the table must still hold one entry.
  EXPECT_EQ(benchmark->fuelPower("BiogasClean").value(), first);
  EXPECT_EQ(Benchmark::heatingValues(), (HeatingValues{{"CH4", 802310.0}}));
  EXPECT_TRUE(Upgrading::heatingValues().empty()) << "a table of its own";
  upgrading->fuelPower("BiogasClean");
  upgrading->fuelPower("BiogasClean");
  EXPECT_EQ(Upgrading::heatingValues(), (HeatingValues{{"CH4", 802310.0}}));

  // A biogas without methane.
  benchmark->Q("BiogasClean:Tphase.ndotcomps", casetest::CH4).scalar() = 0.0;
  // Errors left by earlier steps are cleared, so the last check speaks for this call of `post`
  // alone.
  benchmark->resetErrors();
  benchmark->post(1, 0);
  EXPECT_EQ(benchmark->LHVin.value(), 0.0);
  // The engine's power is still that of the calculation, so dividing it by a heating value of 0
  // gives no finite number. The plant passes this on without recording an error.
  EXPECT_FALSE(std::isfinite(benchmark->etaLhv.value()));
  EXPECT_TRUE(benchmark->errors().empty());
}

TEST_F(BiogasTest, UpgradingRecordsNoPurityOutsideTheBand) {
  auto plant = newCase<Upgrading>("Upgrading");
  // `post` only reads the streams, so impossible mole fractions can be planted without solving
  // anything. Both -0.001 and 1.5 lie outside [0, 1] and must reach the purities unclipped and
  // without an error.
  plant->Q("RETEB:Tphase.x", casetest::CO2).scalar() = -1e-3;
  plant->Q("RETEB:Tphase.x", casetest::CH4).scalar() = 1.5;
  plant->resetErrors();
  printed([&] { plant->post(1, 0); });
  EXPECT_TRUE(plant->errors().empty()) << testing::PrintToString(plant->errors());
  EXPECT_EQ(plant->purityUpgraded[casetest::CO2].value(), -1e-3);
  EXPECT_EQ(plant->purityUpgraded[casetest::CH4].value(), 1.5);
}

TEST_F(BiogasTest, BiogasPlantsIterateAtLeastFiveTimes) {
  struct Row {
    const char* type;
    std::string printed; // by the compressor's own count
  };
  const Row rows[] = {{"Benchmark", ""}, {"Upgrading", "MultiStageOneTwo::sequential = 3\n"}};
  for (const Row& row : rows) {
    auto plant = newCase(row.type);
    int count = 0;
    // The lambda runs inside `printed`, so `count` is set by the time the next line reads it. The
    // comparison also shows that Benchmark prints nothing at all.
    EXPECT_EQ(printed([&] { count = plant->sequential(); }), row.printed) << row.type;
    EXPECT_EQ(count, 5) << row.type;
  }
}

// ---- derivatives of the user equations ----------------------------------------------------------

// In the simultaneous mode, at the point that the sequential pre-computation
// leaves, the Jacobian rows of the plant's user equations (the residuals of
// the last `equations` assignments) against central differences of the
// residuals in every unknown.
void expectUserEquationRowsMatchDifferences(CaseFlowSheet& plant, std::size_t equations) {
  printed([&] { plant.go(1, 0); });
  // Taken after `go`, which prepares the simultaneous mode; the unknowns and their number are read
  // from this object.
  ObjectiveNleAd& objective = *plant.objective();
  const unsigned n = objective.size();
  std::vector<double> x(n);
  std::vector<double> f(n);
  printed([&] {
    // `init` fills the starting point and `scalex` then converts it in place, so the order
    // matters: the objective is evaluated in the scaled unknowns, and the differences below are
    // taken in them too.
    objective.init(x.data());
    objective.scalex(x.data());
  });
  JacobianMatrix J;
  J.resize(static_cast<int>(n));
  // With a matrix the call also delivers the automatic derivatives; the calls with nullptr below
  // deliver the residuals alone.
  printed([&] { objective(x.data(), f.data(), &J); });
  const std::size_t assignments = plant.assignments().size();
  ASSERT_GE(assignments, equations);
  ASSERT_GE(n, assignments) << "the assignments' residuals come first";
  std::vector<unsigned> rows;
  // Residual k belongs to assignment k. For Upgrading the rows are the last 9 assignments, after
  // those of the torn PERMB.
  for (std::size_t k = assignments - equations; k < assignments; ++k)
    rows.push_back(static_cast<unsigned>(k));

  std::vector<double> fp(n);
  std::vector<double> fm(n);
  std::vector<std::vector<double>> numeric(rows.size(), std::vector<double>(n));
  printed([&] {
    for (unsigned column = 0; column < n; ++column) {
      // Relative steps: the unknowns range from permeances of 1e-12 to
      // pressures of 1e6, and a residual in Pa of a few MPa carries a
      // round-off of 1e-9 that a smaller step would magnify.
      const double h = x[column] != 0.0 ? 1e-4 * std::fabs(x[column]) : 1e-8;
      // A fresh copy for each column keeps the other unknowns at the base point, so the difference
      // is a pure partial derivative.
      std::vector<double> xp = x;
      xp[column] = x[column] + h;
      objective(xp.data(), fp.data(), nullptr);
      // Set from `x` again rather than by taking 2h off `xp`, which keeps the two points symmetric
      // about the base value.
      xp[column] = x[column] - h;
      objective(xp.data(), fm.data(), nullptr);
      for (std::size_t r = 0; r < rows.size(); ++r)
        numeric[r][column] = (fp[rows[r]] - fm[rows[r]]) / (2 * h);
    }
  });
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto it = std::next(plant.assignments().begin(), static_cast<long>(rows[r]));
    SCOPED_TRACE((*it)->tag);
    // The largest entry of a row sets its tolerance. Most equations depend on few unknowns, so a
    // tolerance relative to each single entry would fail on entries that should be zero.
    double largest = 0.0;
    for (double d : numeric[r])
      largest = std::max(largest, std::fabs(d));
    // A row of zeros would mean that the equation does not reach the solver, and automatic zeros
    // would agree with it unnoticed.
    EXPECT_GT(largest, 0.0);
    for (unsigned column = 0; column < n; ++column) {
      const double automatic = J.at(static_cast<int>(rows[r]), static_cast<int>(column));
      EXPECT_NEAR(automatic, numeric[r][column], 1e-5 * largest)
          << "column " << objective.unknownName(column);
    }
  }
}

TEST_F(BiogasTest, BiogasPlantUserEquationsHaveTheirDerivatives) {
  struct Row {
    const char* type;
    std::size_t equations;
  };
  // The counts match the equations listed in the tests above, 1 and 9. When a plant gains an
  // equation its count must grow too, or the first of its equations drops out of the comparison.
  for (const Row& row : {Row{"Benchmark", 1}, Row{"Upgrading", 9}}) {
    SCOPED_TRACE(row.type);
    auto plant = newCase(row.type);
    expectUserEquationRowsMatchDifferences(*plant, row.equations);
  }
}

} // namespace
