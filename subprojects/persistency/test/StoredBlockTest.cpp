// Restoring stored blocks that are not one intact tree: blocks with gaps (a
// part removed), a part restored on its own, and damaged rows (PARENT links
// that leave the block or form a cycle, chains deeper than any model).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RecordingStore.h"
#include "TestSupport.h"
#include "vurex/persistency/NodeFactory.h"

namespace {

// A stored case at 120 with children created in the order b, a, c:
// case 120, b 121, a 122, c 123. Each node stores its own stage count n
// (the stored id less 100) and temperature T (the stored id in K).
class StoredBlockTest : public ::testing::Test {
 protected:
  // A fresh store holding the case.
  void storeCase() {
    registerProbe();
    store = std::make_unique<RecordingStore>();
    Probe root(Defaults("case", ""), 0, nullptr, nullptr, nullptr);
    for (const char* tag : {"b", "a", "c"}) {
      root.addChild("Probe", Defaults(tag, ""));
    }
    set(root, 120);
    for (const auto& [tag, child] : root.children()) {
      set(static_cast<Probe&>(*child), 120 + child->id());
    }
    store->firstFreeId = 120;
    root.insert(*store);
  }

  static void set(Probe& probe, int storedId) {
    probe.n = storedId - 100;
    probe.T.set(storedId, "K");
  }

  // Removes the rows of stored node `id` behind the tree's back.
  void erase(int id) {
    store->nodes.erase(id);
    std::erase_if(store->integers, [&](const auto& row) { return row.first.first == id; });
    std::erase_if(store->quantities, [&](const auto& row) { return row.first.first == id; });
  }

  std::unique_ptr<Node> restore(int id) {
    return NodeFactory::create("Probe", Defaults("", ""), id, store.get(), nullptr, nullptr);
  }

  std::unique_ptr<RecordingStore> store;
};

// Full tag to the stored id whose values a restored node holds and whose rows
// it addresses.
std::map<std::string, int> rowsOf(const Node& node) {
  const auto& probe = dynamic_cast<const Probe&>(node);
  EXPECT_EQ(probe.n.value() + 100, static_cast<int>(probe.T.value())) << probe.fullTag();
  EXPECT_EQ(probe.id() - probe.offset(), probe.n.value() + 100) << probe.fullTag();
  std::map<std::string, int> rows{{node.fullTag(), probe.n.value() + 100}};
  for (const auto& [tag, child] : node.children()) {
    rows.merge(rowsOf(*child));
  }
  return rows;
}

TEST_F(StoredBlockTest, EveryRestoredNodeKeepsToItsOwnRows) {
  const struct {
    const char* name;
    std::vector<int> erased;
    int restored;
    std::map<std::string, int> rows;
  } cases[] = {
      {"whole case", {}, 120, {{"case", 120}, {"case:a", 122}, {"case:b", 121}, {"case:c", 123}}},
      {"middle child removed", {122}, 120, {{"case", 120}, {"case:b", 121}, {"case:c", 123}}},
      {"first child removed", {121}, 120, {{"case", 120}, {"case:a", 122}, {"case:c", 123}}},
      {"child on its own", {}, 123, {{"c", 123}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    storeCase();
    for (const int id : c.erased) {
      erase(id);
    }
    const std::unique_ptr<Node> node = restore(c.restored);
    EXPECT_EQ(rowsOf(*node), c.rows);

    // Written back into the same rows, and into no other.
    store->calls.clear();
    EXPECT_EQ(node->update(*store), c.restored);
    std::vector<std::string> expected;
    for (const auto& [tag, id] : c.rows) {
      expected.push_back("update N " + std::to_string(id));
    }
    std::vector<std::string> touched = store->callsStartingWith("update N ");
    std::sort(touched.begin(), touched.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(touched, expected);
  }
}

TEST_F(StoredBlockTest, DamagedNestingIsAnErrorNamingTheId) {
  const struct {
    const char* name;
    std::function<void(RecordingStore&)> damage;
    int restored;
    std::string text;
  } cases[] = {
      {"root and child are each other's parent",
       [](RecordingStore& s) { s.nodes[120].parent = 121; }, 120,
       "stored object 120 lies outside the id block of its parent 121 (121 to 121)"},
      {"two children are each other's parent",
       [](RecordingStore& s) {
         s.nodes[121].parent = 122;
         s.nodes[122].parent = 121;
       },
       121, "stored object 122 lies outside the id block of its parent 121 (121 to 121)"},
      {"child beyond the block",
       [](RecordingStore& s) {
         s.nodes[200] = s.nodes[123];
         s.nodes[200].id = 200;
       },
       120, "stored object 200 lies outside the id block of its parent 120 (120 to 123)"},
      {"child before its parent",
       [](RecordingStore& s) {
         s.nodes[119] = s.nodes[123];
         s.nodes[119].id = 119;
       },
       120, "stored object 119 lies outside the id block of its parent 120 (120 to 123)"},
      {"chain deeper than any model",
       [](RecordingStore& s) {
         for (int i = 0; i <= Node::maxRestoreDepth; ++i) {
           RecordingStore::NodeRow row = s.nodes[123];
           row.id = 1000 + i;
           row.parent = i == 0 ? 1000 : 999 + i;
           row.range = Node::maxRestoreDepth + 1 - i;
           s.nodes[row.id] = row;
         }
       },
       1000, "stored object 1100 lies deeper than 100 levels below its case"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    storeCase();
    c.damage(*store);
    const std::string error = errorOf([&] { restore(c.restored); });
    EXPECT_EQ(error.rfind(runTimeError("Node::Node", c.text), 0), 0u) << error;
  }
}

} // namespace
