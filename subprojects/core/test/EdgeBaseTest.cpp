/*
 * Checks what an edge holds when new and when restored from a store, and how Precedence hands out
 * and flags locks. The edge tests use a minimal concrete edge; the lock test works on the global
 * precedenceLockTable, so its expectations are relative to the count it finds.
 */
#include "vurex/core/EdgeBase.h"

#include "SubObjectsStore.h"
#include "vurex/core/Precedence.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The smallest stream: an edge with nothing to calculate.
class Edge : public EdgeBase {
 public:
  // Model is a virtual base, so the most derived class has to construct it itself; the Model
  // arguments that EdgeBase passes are ignored here.
  Edge(Defaults d, int id, Persistency* s, Node* p, Node* r)
      : Model(d, id, s, p, r), EdgeBase(d, id, s, p, r) {
    typeName_ = "EdgeTest";
  }
  void go(int, int) override {}
  void calculate(int) override {}
  void setup() override {}
  void initializeNonPersistents() override {}
  ObjectiveNleAd* objective() override { return nullptr; }
};

TEST(EdgeBase, NewEdgeRunsFromSourceToSink) {
  Edge edge(Defaults("S1", "a stream"), 0, nullptr, nullptr, nullptr);
  const struct {
    const char* tag;
    const char* value;
    const char* description;
  } strings[] = {
      {"fromTAG", "source", "Tag of source Vertex"},
      {"toTAG", "sink", "Tag of destination Vertex"},
      {"fromPort", "out", "Tag of port description for source"},
      {"toPort", "in", "Tag of port description for destination"},
      {"cutsource", "", "TAG of source of cut stream"},
      {"cutdest", "", "TAG of dest of cut stream"},
  };
  // The count catches a string that is added to the edge but not listed above.
  EXPECT_EQ(edge.strings().size(), 6u);
  for (const auto& s : strings) {
    SCOPED_TRACE(s.tag);
    EXPECT_EQ(edge.S(s.tag), s.value);
    const String& item = edge.element<String>(s.tag);
    EXPECT_EQ(item.description(), s.description);
    EXPECT_EQ(item.parent(), &edge);
  }
  EXPECT_EQ(edge.category(), 2);
  EXPECT_EQ(edge.color(), "blue");
  EXPECT_EQ(edge.width(), 2.0);
  EXPECT_EQ(edge.lockNumber(), 0);
  // From Node down to EdgeBase the way crosses a virtual base, which static_cast cannot do, so a
  // checked cast is needed.
  const EdgeBase* base = my_cast<EdgeBase*>(static_cast<Node*>(&edge), "EdgeBaseTest");
  EXPECT_EQ(base, &edge);
}

TEST(EdgeBase, RestoredEdgeHasItsStoredVerticesAndPorts) {
  testmodels::TreeStore store;
  // The rows are filled before the edge is built, because the constructor reads them.
  store.rows[4] = {"S2", "EdgeTest", 4};
  store.strings[{4, "fromTAG"}] = "M1";
  store.strings[{4, "fromPort"}] = "out2";
  store.strings[{4, "cutsource"}] = "S2bis";
  Edge edge(Defaults(), 4, &store, nullptr, nullptr);
  EXPECT_EQ(edge.tag(), "S2");
  EXPECT_EQ(edge.S("fromTAG"), "M1");
  EXPECT_EQ(edge.S("fromPort"), "out2");
  EXPECT_EQ(edge.S("cutsource"), "S2bis");
  EXPECT_EQ(edge.S("toTAG"), "sink"); // not stored: the default stays
  EXPECT_EQ(edge.S("cutdest"), "");
}

TEST(Precedence, LocksAreNumberedInOrderAndNeverWait) {
  Precedence first, second;
  first.createLock();
  second.createLock();
  // Relative numbers, as locks may have been created before this test.
  EXPECT_EQ(second.lockNumber(), first.lockNumber() + 1);
  EXPECT_EQ(precedenceLockTable.lockcount, second.lockNumber() + 1);

  // A deadlock is a lock() on a lock already held: "LLL" reports two, "LUL" none. Unlocking a free
  // lock is harmless.
  const struct {
    const char* operations; // L lock, U unlock
    int deadlocks;
    bool lockedAfter;
  } cases[] = {{"L", 0, true},   {"LL", 1, true},  {"LUL", 0, true},
               {"LU", 0, false}, {"LLL", 2, true}, {"U", 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operations);
    Precedence p;
    p.createLock();
    EXPECT_FALSE(p.isLocked());
    // lock() reports on standard output and returns, so the captured text is the evidence.
    testing::internal::CaptureStdout();
    for (const char* op = c.operations; *op; ++op)
      *op == 'L' ? p.lock() : p.unlock();
    const std::string out = testing::internal::GetCapturedStdout();
    std::string expected;
    for (int i = 0; i < c.deadlocks; ++i)
      expected += "!!!!!!!!!!!! DEADLOCK on lock " + std::to_string(p.lockNumber()) + "\n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(p.isLocked(), c.lockedAfter);
    EXPECT_FALSE(second.isLocked()); // other locks are untouched
  }

  // A new lock starts released even where an earlier holder left its flag.
  precedenceLockTable.flags.set(static_cast<std::size_t>(precedenceLockTable.lockcount));
  // lockcount is the number the next lock gets, so the flag set above is the very one that `fresh`
  // takes over.
  Precedence fresh;
  fresh.createLock();
  EXPECT_FALSE(fresh.isLocked());
}

} // namespace
