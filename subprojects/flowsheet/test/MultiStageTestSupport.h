#pragma once
// Helpers of the multi-stage unit tests: hosts at a chosen id, the children
// of a flowsheet in the order of their creation, and the DOT files that the
// multi-stage setups write, read back line by line.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SolutionTestSupport.h"
#include "vurex/flowsheet/CompressionStage.h"
#include "vurex/flowsheet/MultiCompressorIntercooled.h"
#include "vurex/flowsheet/MultiStage.h"
#include "vurex/flowsheet/MultiStageOneTwo.h"
#include "vurex/units/Compressor.h"
#include "vurex/utility/Text.h"

namespace multistagetest {

using namespace flowsheettest;
using unittest::mdotOf;
using Vurex::Value;

// A root flowsheet of registered type `type` with the id `id`, so that the
// ids of its children differ from their offsets to it.
template <class F = TestFlowSheet>
std::unique_ptr<F> makeRootAt(const std::string& type, Defaults defaults, int id) {
  std::unique_ptr<Node> node =
      NodeFactory::create(type, std::move(defaults), id, nullptr, nullptr, nullptr);
  auto* flowsheet = dynamic_cast<F*>(node.get());
  if (flowsheet == nullptr) throw std::runtime_error(type + " is no such flowsheet");
  node.release();
  return std::unique_ptr<F>(flowsheet);
}

// Creation settings from a tag and name-value lists.
inline Defaults settings(const std::string& tag, const std::map<std::string, int>& integers,
                         const std::map<std::string, std::string>& strings) {
  Defaults d(tag, "unit under test");
  for (const auto& [name, value] : integers)
    d.setInteger(name, value);
  for (const auto& [name, value] : strings)
    d.setString(name, value);
  return d;
}

// The tags of the children of `node` of class C, in the order of creation
// (siblings keep their creation order in their ids).
template <class C>
std::vector<std::string> childrenInCreationOrder(const Node& node) {
  std::vector<const Node*> found;
  for (const auto& [tag, child] : node.children())
    if (dynamic_cast<const C*>(child.get()) != nullptr) found.push_back(child.get());
  std::sort(found.begin(), found.end(),
            [](const Node* a, const Node* b) { return a->id() < b->id(); });
  std::vector<std::string> tags;
  for (const Node* n : found)
    tags.push_back(n->tag());
  return tags;
}

// All child tags, sorted.
inline std::set<std::string> childTags(const Node& node) {
  std::set<std::string> tags;
  for (const auto& [tag, child] : node.children())
    tags.insert(tag);
  return tags;
}

inline Stream& streamOf(FlowSheet& flowsheet, const std::string& tag) {
  return dynamic_cast<Stream&>(flowsheet.at(tag));
}

// The stream's connection as its strings record it.
struct Link {
  std::string from;
  std::string fromPort;
  std::string to;
  std::string toPort;
  bool operator==(const Link&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Link& l) {
  return out << l.from << "." << l.fromPort << " -> " << l.to << "." << l.toPort;
}

inline Link linkOf(const FlowSheet& flowsheet, const std::string& tag) {
  const auto& s = dynamic_cast<const Stream&>(flowsheet.at(tag));
  return {s.S("fromTAG"), s.S("fromPort"), s.S("toTAG"), s.S("toPort")};
}

// The file's lines.
inline std::vector<std::string> linesOf(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line))
    lines.push_back(line);
  return lines;
}

// The DOT text that the graph of `unit` must have: the vertices in the
// given order, then the edges (from, to, stream tag) in any order, every
// link numbered by the node's id less the id of the unit's parent.
inline void expectDotFile(const FlowSheet& unit, const std::filesystem::path& path,
                          const std::vector<std::string>& vertices,
                          const std::multiset<DotEdge>& edges) {
  SCOPED_TRACE(path.string());
  ASSERT_TRUE(std::filesystem::exists(path));
  const std::vector<std::string> lines = linesOf(path);
  ASSERT_EQ(lines.size(), 3 + vertices.size() + edges.size());
  EXPECT_EQ(lines.front(), "digraph Q {");
  EXPECT_EQ(lines[1], "  rankdir = LR;");
  EXPECT_EQ(lines.back(), "}");
  const int offset = unit.parentId();
  const auto url = [&](const std::string& tag) {
    return std::to_string(unit.child(tag).id() - offset);
  };
  for (std::size_t k = 0; k < vertices.size(); ++k)
    EXPECT_EQ(lines[2 + k], "  \"" + vertices[k] + "\" [URL=\"" + url(vertices[k]) + "\"];");
  std::multiset<std::string> expected;
  for (const DotEdge& e : edges)
    expected.insert("  \"" + e.from + "\" -> \"" + e.to + "\"[label=\"" + e.tag + "\", URL=\"" +
                    url(e.tag) + "\"];");
  const std::multiset<std::string> written(lines.begin() + 2 + static_cast<long>(vertices.size()),
                                           lines.end() - 1);
  EXPECT_EQ(written, expected);
}

// The multi-stage DOT files ("<tag>_Q1.dot", "<tag>_Q2.dot") in the working
// directory (a first calculation writes schedule files of its own there).
inline std::set<std::string> dotFiles() {
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::current_path())) {
    const std::string name = entry.path().filename().string();
    const auto endsWith = [&](const std::string& end) {
      return name.size() >= end.size() &&
             name.compare(name.size() - end.size(), end.size(), end) == 0;
    };
    if (endsWith("_Q1.dot") || endsWith("_Q2.dot")) files.insert(name);
  }
  return files;
}

inline void removeDotFiles() {
  for (const std::string& file : dotFiles())
    std::filesystem::remove(file);
}

} // namespace multistagetest
