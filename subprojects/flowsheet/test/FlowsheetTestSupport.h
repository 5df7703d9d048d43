#pragma once
// The harness of the flowsheet tests:
//   - the registration of the types the tests create by name: the
//     terminator and the units by the libraries' own, the test flowsheets;
//   - TestFlowSheet: a flowsheet with empty hooks that exposes its
//     bookkeeping, and TestPlant: one whose constructor places real units
//     and streams by registered name, as a derived flowsheet does;
//   - the graph of a flowsheet read back from its DOT output, so tests can
//     compare it with what the streams say.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "../../units/test/UnitTestSupport.h"
#include "vurex/flowsheet/FlowSheet.h"
#include "vurex/flowsheet/FlowSheetPrivate.h"
#include "vurex/flowsheet/FlowsheetRegistration.h"
#include "vurex/flowsheet/Terminator.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/test/ErrorMessage.h"
#include "vurex/units/Degasser.h"
#include "vurex/units/Divider.h"
#include "vurex/units/Mixer.h"
#include "vurex/units/Separator.h"
#include "vurex/units/UnitRegistration.h"

namespace flowsheettest {

using unittest::dryGas;
using unittest::feed;
using unittest::wetGas;

// The stream type of most tests (one vapour and one liquid phase).
inline const std::string streamType = "StreamIdealLiquidVapor";

// A flowsheet with empty hooks; its constructor adds nothing beyond the
// terminators.
class TestFlowSheet : public FlowSheet {
 public:
  TestFlowSheet(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
        FlowSheet(defaults, id, store, parent, root) {}
  const std::string& type() const override {
    static const std::string name = "TestFlowSheet";
    return name;
  }
  void pre(int, unsigned) override {}
  void post(int, unsigned) override {}
  void makeUserEquations(AssignmentPosition&) override {}
  using FlowSheet::bookkeeping;
};

// Two feeds into a mixer, a divider whose second outlet is a recycle back
// into the mixer, a degasser on the first outlet and the separator that
// splits the degasser's liquid; products to "sink". Without a store only.
//
//   F1, F2: source -> M1;  S1: M1 -> D1;  R1: D1 -> M1 (recycle);
//   S2: D1 -> G1;  V: G1 vapor -> sink;  L: G1 condensate -> SEP;
//   P1, P2: SEP -> sink
class TestPlant : public TestFlowSheet {
 public:
  TestPlant(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
        TestFlowSheet(defaults, id, store, parent, root) {
    if (store != nullptr) return;
    addUnit("Mixer", defaults.forChild("M1", "mixer"));
    addUnit("Divider", defaults.forChild("D1", "divider").replaceInteger("nOutlets", 2));
    addUnit("Degasser", defaults.forChild("G1", "degasser"));
    addUnit("Separator", defaults.forChild("SEP", "separator").replaceInteger("nOutlets", 2));
    addStream(streamType, defaults.forChild("F1", "first feed"), "source", "out", "M1", "in");
    addStream(streamType, defaults.forChild("F2", "second feed"), "source", "out", "M1", "in");
    addStream(streamType, defaults.forChild("S1", "mixed"), "M1", "out", "D1", "in");
    addStream(streamType, defaults.forChild("R1", "recycle"), "D1", "out", "M1", "in");
    addStream(streamType, defaults.forChild("S2", "to degasser"), "D1", "out", "G1", "in");
    addStream(streamType, defaults.forChild("V", "vapour"), "G1", "vapor", "sink", "in");
    addStream(streamType, defaults.forChild("L", "liquid"), "G1", "condensate", "SEP", "in");
    addStream(streamType, defaults.forChild("P1", "top"), "SEP", "out", "sink", "in");
    addStream(streamType, defaults.forChild("P2", "bottom"), "SEP", "out", "sink", "in");
  }
  const std::string& type() const override {
    static const std::string name = "TestPlant";
    return name;
  }
  // Tears the recycle, as a case flowsheet's setup does.
  void setup() override {
    addCut("R1");
    FlowSheet::setup();
  }
};

// A flowsheet of another class, to hold a TestFlowSheet (a flowsheet may
// not hold one of its own class).
class TestHost : public TestFlowSheet {
 public:
  TestHost(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
        TestFlowSheet(defaults, id, store, parent, root) {}
  const std::string& type() const override {
    static const std::string name = "TestHost";
    return name;
  }
};

// The types the flowsheet tests create by name: the terminator and the
// units by the libraries' own registrations, and the test flowsheets.
inline void registerTestTypes() {
  static const bool done = [] {
    unittest::registerTypes();
    static const FlowsheetRegistration::Guard flowsheetTypes;
    static const UnitRegistration::Guard unitTypes;
    NodeFactory::registerType<TestFlowSheet>("TestFlowSheet", "test flowsheet", "flowsheet", true);
    NodeFactory::registerType<TestPlant>("TestPlant", "test plant", "flowsheet", true);
    NodeFactory::registerType<TestHost>("TestHost", "test host flowsheet", "flowsheet", true);
    return true;
  }();
  (void)done;
}

// A flowsheet of registered type `type` made by the factory as a root.
template <class F = TestFlowSheet>
std::unique_ptr<F> makeRoot(const std::string& type, Defaults defaults) {
  std::unique_ptr<Node> node =
      NodeFactory::create(type, std::move(defaults), 0, nullptr, nullptr, nullptr);
  auto* flowsheet = dynamic_cast<F*>(node.get());
  if (flowsheet == nullptr) throw std::runtime_error(type + " is no such flowsheet");
  node.release();
  return std::unique_ptr<F>(flowsheet);
}

class FlowsheetTest : public unittest::UnitTest {
 protected:
  void SetUp() override {
    unittest::UnitTest::SetUp();
    registerTestTypes();
  }
};

// ---- the graph as its DOT output shows it ----------------------------------------------

struct DotEdge {
  std::string from;
  std::string to;
  std::string tag;
  bool operator<(const DotEdge& other) const {
    return std::tie(tag, from, to) < std::tie(other.tag, other.from, other.to);
  }
  bool operator==(const DotEdge& other) const {
    return std::tie(tag, from, to) == std::tie(other.tag, other.from, other.to);
  }
};

inline std::ostream& operator<<(std::ostream& out, const DotEdge& e) {
  return out << e.tag << ": " << e.from << " -> " << e.to;
}

struct DotGraph {
  std::vector<std::string> vertices; // in index order
  std::vector<DotEdge> edges;        // in edge-list order
  std::string text;
};

inline std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

inline DotGraph readDot(const Graph& graph) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("flowsheet-test-" + std::to_string(::getpid()) + ".dot");
  graph.printDot(path.string(), 0);
  DotGraph dot;
  dot.text = readText(path);
  std::filesystem::remove(path);
  static const std::regex vertex(R"re(^  "([^"]*)" \[URL="\d+"\];$)re");
  static const std::regex edge(R"re(^  "([^"]*)" -> "([^"]*)"\[label="([^"]*)", URL="\d+"\];$)re");
  std::istringstream lines(dot.text);
  std::string line;
  std::smatch m;
  while (std::getline(lines, line)) {
    if (std::regex_match(line, m, vertex)) dot.vertices.push_back(m[1]);
    if (std::regex_match(line, m, edge)) dot.edges.push_back({m[1], m[2], m[3]});
  }
  return dot;
}

// The edges that the stream children of `flowsheet` say the graph holds:
// one per stream, under its tag, from its "fromTAG" to its "toTAG".
inline std::multiset<DotEdge> edgesOfStreams(const FlowSheet& flowsheet) {
  std::multiset<DotEdge> edges;
  for (const auto& [tag, child] : flowsheet.children()) {
    if (const auto* stream = dynamic_cast<const Stream*>(child.get()))
      edges.insert({stream->S("fromTAG"), stream->S("toTAG"), tag});
  }
  return edges;
}

inline std::multiset<DotEdge> edgesOfGraph(const Graph& graph) {
  const DotGraph dot = readDot(graph);
  return {dot.edges.begin(), dot.edges.end()};
}

// The line of an error message that names its kind and says what failed.
inline std::string secondLine(const std::string& message) {
  const std::size_t first = message.find('\n');
  if (first == std::string::npos) return message;
  const std::size_t second = message.find('\n', first + 1);
  return message.substr(first + 1,
                        second == std::string::npos ? std::string::npos : second - first - 1);
}

// A mixer, a degasser with its vapour outlet north and its condensate
// outlet south, and a divider whose second outlet returns to the mixer as
// the torn stream R.
inline void addDegasserRecycle(FlowSheet& f) {
  f.addUnit("Mixer", Defaults("M", "mixer"));
  f.addUnit("Degasser", Defaults("G", "degasser"));
  f.addUnit("Divider", Defaults("D", "divider").replaceInteger("nOutlets", 2));
  f.addStream(streamType, Defaults("F", "feed"), "source", "out", "M", "in");
  f.addStream(streamType, Defaults("S", "mixed"), "M", "out", "G", "in");
  f.addStream(streamType, Defaults("V", "vapour"), "G", "vapor", "sink", "in");
  f.addStream(streamType, Defaults("L", "condensate"), "G", "condensate", "D", "in");
  f.addStream(streamType, Defaults("P", "product"), "D", "out", "sink", "in");
  f.addStream(streamType, Defaults("R", "recycle"), "D", "out", "M", "in");
  f.addCut("R");
}

// Every number of `model` and of its parts, in the order of their items.
inline void collectNumbers(const Object& model, std::vector<double>& numbers) {
  for (const auto& [tag, q] : model.quantities())
    numbers.push_back(q->value());
  for (const auto& [tag, vector] : model.quantityVectors())
    for (const Vurex::Value& element : vector->value())
      numbers.push_back(element.value());
  for (const auto& [tag, matrix] : model.quantityMatrices())
    for (const Vurex::Value& element : matrix->value())
      numbers.push_back(element.value());
  for (const auto& [tag, child] : model.children())
    if (const auto* part = dynamic_cast<const Object*>(child.get())) collectNumbers(*part, numbers);
}

} // namespace flowsheettest
