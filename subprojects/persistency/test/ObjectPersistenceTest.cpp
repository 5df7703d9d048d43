/*
 * Follows model objects into a recording store and back: insert, update, restore, the lookup of
 * integer and string options, and the in-memory snapshots made by push and pop. The store logs
 * each call as text and keeps the rows, so tests can check both the order of calls and the stored
 * data. A node's row id is its id minus its offset, which ties the tree's numbering to the block
 * the store hands out. Option values come from the store, the given settings or a default, and a
 * living OriginalOptions makes a rebuilt tree take them from another tree.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RecordingStore.h"
#include "TestSupport.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/persistency/OriginalOptions.h"

namespace {

using Vurex::Value;
using Calls = std::vector<std::string>;

// The calls that insertStuff or updateStuff make for one Probe.
Calls insertCalls(int offset) {
  // One call is expected per kind of item, followed by the tags Probe has of that kind. QV and QM
  // appear without tags, so a kind without items is still sent.
  const std::string o = std::to_string(offset);
  return {"insert I " + o + " n",     "insert IV " + o + " counts",
          "insert Q " + o + " P T",   "insert QV " + o,
          "insert QM " + o,           "insert S " + o + " mode",
          "insert SV " + o + " names"};
}

// Updates are logged with the row id, whereas inserts carry the offset. The leading N call touches
// the node's own row before its items.
Calls updateCalls(int nid) {
  const std::string n = std::to_string(nid);
  return {"update N " + n,
          "update I " + n + " n",
          "updateVector IV " + n + " counts",
          "update Q " + n + " P T",
          "updateVector QV " + n,
          "updateVector QM " + n,
          "update S " + n + " mode",
          "updateVector SV " + n + " names"};
}

Calls concat(std::initializer_list<Calls> parts) {
  Calls all;
  for (const Calls& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// A case with children created in the order b, a (so ids and tag order
// differ): case 0, b 1, a 2.
class PersistenceTest : public ::testing::Test {
 protected:
  // Gives the tree values that differ from the defaults, such as T = 350 instead of 300, so a
  // restore that merely built a default Probe would be noticed. With 120 as first free id, the
  // offset after insertion is -120.
  void SetUp() override {
    registerProbe();
    root = std::make_unique<Probe>(Defaults("case", "a case"), 0, nullptr, nullptr, nullptr);
    // The cast is valid because the type name "Probe" makes the factory build a Probe. The root
    // owns both children; a and b are just views into its tree.
    b = &static_cast<Probe&>(root->addChild("Probe", Defaults("b", "second").setInteger("n", 7)));
    a = &static_cast<Probe&>(
        root->addChild("Probe", Defaults("a", "first").setString("mode", "slow")));
    root->T.set(350.0, "K");
    a->P.setOutput();
    b->counts.value() = {4, 5};
    b->names.value() = {"x", "y"};
    store.firstFreeId = 120;
  }

  RecordingStore store;
  std::unique_ptr<Probe> root;
  Probe* a = nullptr;
  Probe* b = nullptr;
};

TEST_F(PersistenceTest, InsertWritesOneBlockAtTheFirstFreeIdInTagOrder) {
  // The result is the row id of the root, which is also the first id of the block.
  EXPECT_EQ(root->insert(store), 120);
  // The id is taken under the allocation lock, inside the transaction that
  // writes the block.
  EXPECT_EQ(store.calls, concat({{"push_transaction", "lockIds", "getId"},
                                 {"push_transaction", "insertObject 120"},
                                 insertCalls(-120),
                                 {"push_transaction", "insertObject 122"},
                                 insertCalls(-120),
                                 {"pop_transaction"},
                                 {"push_transaction", "insertObject 121"},
                                 insertCalls(-120),
                                 {"pop_transaction"},
                                 {"pop_transaction"},
                                 {"pop_transaction"}}));
  // Each push_transaction needs its pop_transaction: four of each in the log above bring the depth
  // back to zero.
  EXPECT_EQ(store.depth(), 0);
  // All nodes of one insertion share the offset, so b with id 1 gets row 1 + 120 = 121 and a gets
  // 122.
  for (const Node* node :
       {static_cast<Node*>(root.get()), static_cast<Node*>(a), static_cast<Node*>(b)}) {
    EXPECT_EQ(node->offset(), -120) << node->tag();
  }
  struct Row {
    int id;
    std::string tag, type, fullTag;
    int parent, root, range;
  };
  // The root's row names itself as parent and root. Its range 3 counts itself and both children,
  // which is the size of the block.
  const Row rows[] = {{120, "case", "Probe", "case", 120, 120, 3},
                      {121, "b", "Probe", "case:b", 120, 120, 1},
                      {122, "a", "Probe", "case:a", 120, 120, 1}};
  ASSERT_EQ(store.nodes.size(), 3u);
  for (const Row& r : rows) {
    const RecordingStore::NodeRow& stored = store.nodes.at(r.id);
    EXPECT_EQ(stored.tag, r.tag);
    EXPECT_EQ(stored.type, r.type);
    EXPECT_EQ(stored.fullTag, r.fullTag);
    EXPECT_EQ(stored.parent, r.parent);
    EXPECT_EQ(stored.root, r.root);
    EXPECT_EQ(stored.range, r.range);
  }
  EXPECT_EQ(store.integers.at({121, "n"}), 7);
  EXPECT_EQ(store.strings.at({122, "mode"}), "slow");
}

TEST_F(PersistenceTest, UpdateRewritesValuesOfTheSameRows) {
  root->insert(store);
  // Drops the calls logged by insert, so the comparison below sees the update alone.
  store.calls.clear();
  b->n = 9;
  EXPECT_EQ(root->update(store), 120);
  // The lock is taken as for an insertion, but no getId follows because the existing rows are
  // reused. Children are visited in tag order, so row 122 (a) is written before 121 (b).
  EXPECT_EQ(store.calls, concat({{"push_transaction", "lockIds", "push_transaction"},
                                 updateCalls(120),
                                 {"push_transaction"},
                                 updateCalls(122),
                                 {"pop_transaction", "push_transaction"},
                                 updateCalls(121),
                                 {"pop_transaction", "pop_transaction", "pop_transaction"}}));
  EXPECT_EQ(store.integers.at({121, "n"}), 9);
  EXPECT_EQ(store.nodes.at(120).updatedAt, 1.0);
}

TEST_F(PersistenceTest, RestoreRebuildsTheTreeWithValuesUnitsAndFlags) {
  root->insert(store);
  // Empty settings and a store id are enough: tags, descriptions, children and values all come
  // from the rows.
  const std::unique_ptr<Node> node =
      NodeFactory::create("Probe", Defaults("", ""), 120, &store, nullptr, nullptr);
  auto& restored = dynamic_cast<Probe&>(*node);
  // Ids inside the tree start at 0 again, and the offset -120 links them to the rows.
  EXPECT_EQ(restored.id(), 0);
  EXPECT_EQ(restored.offset(), -120);
  EXPECT_EQ(restored.tag(), "case");
  EXPECT_EQ(restored.description(), "a case");
  EXPECT_EQ(restored.range(), 3);
  // The identifier is made anew for each object and is not restored from the store.
  EXPECT_NE(restored.uuid(), root->uuid());
  EXPECT_EQ(restored.T.value(), 350.0);
  EXPECT_EQ(restored.T.unitString(), root->T.unitString());
  EXPECT_TRUE(restored.T.input());

  auto& ra = dynamic_cast<Probe&>(restored.child("a"));
  auto& rb = dynamic_cast<Probe&>(restored.child("b"));
  EXPECT_EQ(rb.id(), 1); // stored order
  EXPECT_EQ(ra.id(), 2);
  EXPECT_EQ(ra.offset(), -120);
  EXPECT_EQ(ra.description(), "first");
  EXPECT_EQ(ra.mode.value(), "slow");
  // The output flag set on P in SetUp has to survive the round trip as well as the number.
  EXPECT_TRUE(ra.P.output());
  EXPECT_FALSE(ra.P.input());
  EXPECT_EQ(rb.n.value(), 7);
  EXPECT_EQ(rb.counts.value(), (std::vector<int>{4, 5}));
  EXPECT_EQ(rb.names.value(), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(ra.fullTag(), "case:a");

  // restore reads the quantities again
  restored.T = Value(1.0, "K");
  // Overwrites the 1.0 assigned just before, which shows that restore reads the store again rather
  // than keeping what the constructor loaded.
  restored.restore(store);
  EXPECT_EQ(restored.T.value(), 350.0);
}

TEST_F(PersistenceTest, UpdateOfAnObjectWithoutItemsStillTouchesItsRow) {
  Object empty(Defaults("e", ""), 0, nullptr, nullptr, nullptr);
  empty.insert(store);
  store.calls.clear();
  empty.update(store);
  // Without any items the eight update calls are still made, with empty tag lists. The N call is
  // the one that touches the node's row.
  EXPECT_EQ(store.calls, (Calls{"push_transaction", "lockIds", "push_transaction", "update N 120",
                                "update I 120", "updateVector IV 120", "update Q 120",
                                "updateVector QV 120", "updateVector QM 120", "update S 120",
                                "updateVector SV 120", "pop_transaction", "pop_transaction"}));
}

TEST_F(PersistenceTest, StoreErrorsCarryTheCallers) {
  Object lonely(Defaults("x", ""), 5, nullptr, nullptr, nullptr); // never inserted
  lonely.insert(store);
  // Removing the rows while the object keeps its offset makes the following update fail inside the
  // store.
  store.nodes.clear();
  const std::string message = errorOf([&] { lonely.update(store); });
  // Just the chain of callers is compared, inner function first; the store's own wording before it
  // is left open.
  EXPECT_NE(message.find(
                "Called from function: Object::updateStuff\nCalled from function: Node::update\n"),
            std::string::npos)
      << message;
}

TEST(ObjectOptions, BoundedIntegerOptions) {
  registerProbe();
  RecordingStore store;
  Object object(Defaults("o", ""), 0, nullptr, nullptr, nullptr);
  // Both bounds are exclusive: with 0 and 10, the values 1 to 9 are accepted.
  const std::string tooLarge = runTimeError(
      "Object::retrieveInteger", "Integer parameter k = 10 must be stricly smaller than 10");
  const std::string tooSmall = runTimeError(
      "Object::retrieveInteger", "Integer parameter k = 0 must be stricly greater than 0");
  struct Case {
    int stored; // -100: no row
    std::string expected;
  };
  // A missing row gives the default 3. The stored -4 also gives 3, so a negative value counts as
  // not set instead of failing the lower bound, while 0 does fail it.
  const Case cases[] = {{5, "5"}, {-100, "3"}, {10, tooLarge}, {0, tooSmall}, {-4, "3"}};
  for (const Case& c : cases) {
    // Rows left from the previous case would hide the missing-row case.
    store.integers.clear();
    if (c.stored != -100) {
      store.integers[{42, "k"}] = c.stored;
    }
    Defaults unused;
    std::string result;
    const std::string error = errorOf([&] {
      result = std::to_string(object.retrieveInteger(unused, 42, &store, "k", 0, 10, 3));
    });
    // errorOf returns "no error" when nothing was thrown, so a single string can stand for either
    // the value or the message.
    EXPECT_EQ(error == "no error" ? result : error, c.expected) << c.stored;
  }
  Defaults defaults("d", "");
  // Without a store the settings are asked: k is absent, so the default 3 applies, and once k is
  // set to 8 that value wins.
  EXPECT_EQ(object.retrieveInteger(defaults, 0, nullptr, "k", 0, 10, 3), 3);
  defaults.setInteger("k", 8);
  EXPECT_EQ(object.retrieveInteger(defaults, 0, nullptr, "k", 0, 10, 3), 8);
  // The default has to pass the bounds too: 10 is refused although nobody set m.
  EXPECT_EQ(errorOf([&] { object.retrieveInteger(defaults, 0, nullptr, "m", 0, 10, 10); }),
            runTimeError("Object::retrieveInteger",
                         "Integer parameter m = 10 must be stricly smaller than 10"));
}

TEST(ObjectOptions, StringOptions) {
  RecordingStore store;
  Object object(Defaults("o", ""), 0, nullptr, nullptr, nullptr);
  Defaults defaults("d", "");
  store.strings[{42, "empty"}] = "";
  store.strings[{42, "set"}] = "stored";
  // A stored empty text is treated like a missing row, so the fallback is used.
  EXPECT_EQ(object.retrieveString(defaults, 42, &store, "empty", "fallback"), "fallback");
  EXPECT_EQ(object.retrieveString(defaults, 42, &store, "missing", "fallback"), "fallback");
  EXPECT_EQ(object.retrieveString(defaults, 42, &store, "set", "fallback"), "stored");
  EXPECT_EQ(object.retrieveString(defaults, 0, nullptr, "set", "fallback"), "fallback");
  // The settings count when there is no store, and they win over the fallback.
  defaults.setString("set", "given");
  EXPECT_EQ(object.retrieveString(defaults, 0, nullptr, "set", "fallback"), "given");
}

// A tree built while an OriginalOptions lives takes the options of the node
// at the same place of the original, as a tree read back from its rows.
TEST(ObjectOptions, TreeBuiltAgainTakesTheOptionsOfTheOriginal) {
  registerProbe();
  Object original(Defaults("case", ""), 0, nullptr, nullptr, nullptr);
  Defaults given("a", "");
  given.setInteger("n", 7).setString("mode", "slow");
  original.addChild("Probe", given);
  // The node b sets n but not mode, so rebuilding it should give 9 together with the default
  // "fast".
  original.child("a").addChild("Probe", Defaults("b", "").setInteger("n", 9));
  original.addChild("PlainObject", Defaults("p", ""));

  struct Row {
    const char* root; // the tag of the tree built
    const char* path; // where the probe is built
    int n;
    const char* mode;
  };
  const Row rows[] = {
      {"case", "a", 7, "slow"},  {"case", "a:b", 9, "fast"},
      {"case", "z", 3, "fast"},  // no such place in the original
      {"case", "p", 3, "fast"},  // a node without the items: the defaults
      {"other", "a", 3, "fast"}, // another tree
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.root) + " " + row.path);
    Object built(Defaults(row.root, ""), 0, nullptr, nullptr, nullptr);
    // Works for as long as it lives, so it has to exist before the first addChild below. It goes
    // out of scope at the end of each pass.
    const OriginalOptions options(original);
    Node* parent = &built;
    const std::string path = row.path;
    // Splits a path of at most two tags: for "a:b" the colon is at 1, so a is built first as
    // parent and the probe gets the tag b. Without a colon the probe hangs directly below the
    // root.
    const std::size_t colon = path.find(':');
    if (colon != std::string::npos)
      parent = &built.addChild("Probe", Defaults(path.substr(0, colon), ""));
    const auto& probe = dynamic_cast<const Probe&>(parent->addChild(
        "Probe", Defaults(path.substr(colon == std::string::npos ? 0 : colon + 1), "")));
    EXPECT_EQ(probe.n.value(), row.n);
    EXPECT_EQ(probe.mode.value(), row.mode);
  }
  // Without one, the settings decide.
  Object built(Defaults("case", ""), 0, nullptr, nullptr, nullptr);
  // The same place gave 7 in the loop. Now that no OriginalOptions is alive, the default 3
  // returns.
  EXPECT_EQ(dynamic_cast<const Probe&>(built.addChild("Probe", Defaults("a", ""))).n.value(), 3);
}

class SnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerProbe();
    root = std::make_unique<Probe>(Defaults("case", ""), 0, nullptr, nullptr, nullptr);
    child = &static_cast<Probe&>(root->addChild("Probe", Defaults("child", "")));
  }
  std::unique_ptr<Probe> root;
  Probe* child = nullptr;
};

TEST_F(SnapshotTest, PopRestoresNumbersAndClearsDerivatives) {
  // Opens one derivative slot, index 0, which setDerivative below needs. The popActiveState at the
  // end closes it again for the tests that follow.
  pushActiveState(1);
  root->push();
  root->T.scalar() = 350.0;
  root->T.scalar().setDerivative(0, 2.0);
  child->T.scalar() = 360.0;
  // One call on the root restores the whole tree, so the child returns to 300 too. The saved state
  // holds numbers alone: derivatives come back as zero and the unit is untouched.
  root->pop();
  EXPECT_EQ(root->T.value(), 300.0);
  EXPECT_EQ(root->T.scalar().derivative(0), 0.0);
  EXPECT_EQ(root->T.unitString(), Value(1.0, "K").unitString());
  EXPECT_EQ(child->T.value(), 300.0);
  popActiveState();
}

TEST_F(SnapshotTest, StackOrderAndEmptyStacks) {
  // Steps share one tree and build on each other, so their order matters. The two numbers are the
  // temperatures expected after the action.
  struct Step {
    std::function<void()> action;
    double rootT, childT;
  };
  const Step steps[] = {
      {[&] { root->push(); }, 300, 300},
      {[&] {
         root->T.scalar() = 310.0;
         child->T.scalar() = 311.0;
         root->push();
       },
       310, 311},
      {[&] {
         // Two snapshots are stacked here, 300/300 below 310/311. This pop takes the later one and
         // the next step takes the first.
         root->T.scalar() = 320.0;
         child->T.scalar() = 321.0;
         root->pop();
       },
       310, 311},
      {[&] { root->pop(); }, 300, 300},
      // the root's stack is empty: nothing is restored, not even in the child
      {[&] {
         child->T.scalar() = 330.0;
         // Gives the child a snapshot that the root lacks. If the root's pop went on to the
         // children despite its own empty stack, the child would fall back to 330 instead of
         // staying at 340.
         child->push();
         child->T.scalar() = 340.0;
         root->pop();
       },
       300, 340},
      {[&] { child->pop(); }, 300, 330},
      {[&] {
         root->push();
         root->T.scalar() = 350.0;
         // Discards the snapshot taken two lines above, so the pop that follows finds nothing and
         // the root keeps 350.
         root->clear();
         root->pop();
       },
       350, 330},
  };
  for (const Step& s : steps) {
    s.action();
    EXPECT_EQ(root->T.value(), s.rootT);
    EXPECT_EQ(child->T.value(), s.childT);
  }
}

TEST_F(SnapshotTest, QuantityRegisteredAfterThePushIsZeroedByPop) {
  Quantity late("late", "", 5.0, "K", nullptr);
  root->push();
  // The snapshot was taken before this quantity joined, so it holds no number for it. Popping then
  // sets 0, not the initial 5, so quantities should be registered before the first push.
  root->addQuantity(late);
  root->pop();
  EXPECT_EQ(late.value(), 0.0);
}

TEST_F(SnapshotTest, PlainNodeChildStopsTheWalkNamingTheOperation) {
  root->addChild("PlainNode", Defaults("plain", ""));
  // The three operations run in this order on one tree. A pop with an empty stack leaves the
  // children alone, as StackOrderAndEmptyStacks shows, so the push has to come first for pop to
  // reach the plain node.
  for (const auto& [operation, call] : std::vector<std::pair<std::string, std::function<void()>>>{
           {"Object::push", [&] { root->push(); }},
           {"Object::pop", [&] { root->pop(); }},
           {"Object::clear", [&] { root->clear(); }}}) {
    EXPECT_EQ(errorOf(call), "Error was thrown by function: " + operation +
                                 "\nDynamic cast error: Unsupported conversion of model plain of "
                                 "type: Node to type: Object*\n");
  }
}

} // namespace

namespace {

TEST(ObjectOptions, TraceLinesFollowTheVerbosity) {
  RecordingStore store;
  store.integers[{42, "k"}] = 5;
  Object object(Defaults("o", ""), 0, nullptr, nullptr, nullptr);
  Defaults unused;
  struct Case {
    int verbosity;
    std::string expected;
  };
  // Level 0 prints nothing, level 1 announces the request, and level 2 adds where the value came
  // from and the result. The stored 5 differs from the default 3, so the output shows which one
  // was used.
  const Case cases[] = {
      {0, ""},
      {1,
       "Object::retrieveInteger *** Parsing integer k with id 42 between 0 and 10 default = 3\n"},
      {2, "Object::retrieveInteger *** Parsing integer k with id 42 between 0 and 10 default = 3\n"
          "Object::retrieveInteger **** value read from persistency = 5\n"
          "Object::retrieveInteger **** Done, value = 5\n"},
  };
  for (const Case& c : cases) {
    object.setVerbosity(c.verbosity);
    ::testing::internal::CaptureStdout();
    // The returned value is ignored; what counts is the text written between starting and ending
    // the capture.
    object.retrieveInteger(unused, 42, &store, "k", 0, 10, 3);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.expected) << c.verbosity;
  }
}

} // namespace
