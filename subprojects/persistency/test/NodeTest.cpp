/*
 * Checks the node tree itself, without a store: numbering, lookup, moving subtrees between trees,
 * cloning, the checked downcast and icons. Nodes are added by registered type name, so the fixture
 * registers the types first. Parents own their children, and the tests work through the references
 * addChild returns. Ids, full tags and root links depend on a node's place, so they are read again
 * after each change to the tree.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "TestSupport.h"
#include "vurex/persistency/Cast.h"
#include "vurex/persistency/Node.h"
#include "vurex/persistency/NodeFactory.h"

namespace {

class NodeTest : public ::testing::Test {
 protected:
  void SetUp() override { registerProbe(); }

  // A root has id 0 and neither store, parent nor root passed in. The caller owns the result and,
  // through it, the whole tree.
  static std::unique_ptr<Node> makeRoot(const std::string& tag = "root") {
    return std::make_unique<Node>(Defaults(tag, ""), 0, nullptr, nullptr, nullptr);
  }
};

TEST_F(NodeTest, ChildrenTakeIdsInCreationOrderAndLaterRangesShift) {
  auto root = makeRoot();
  Node& a = root->addChild("PlainNode", Defaults("a", ""));
  Node& b = root->addChild("PlainNode", Defaults("b", ""));
  Node& c = root->addChild("PlainNode", Defaults("c", ""));
  EXPECT_EQ(a.id(), 1);
  EXPECT_EQ(b.id(), 2);
  EXPECT_EQ(c.id(), 3);
  EXPECT_EQ(root->range(), 4);

  // The new node takes the id after its parent, 2, which pushes b from 2 to 3 and c from 3 to 4.
  // An id noted before an addition may thus belong to another node afterwards.
  Node& grandchild = a.addChild("PlainNode", Defaults("g", ""));
  struct Case {
    const Node* node;
    int id, maxId;
  };
  // A subtree covers the ids from id to maxId without gaps: a holds 1 to 2 once it has a child,
  // and a leaf has both equal.
  const Case cases[] = {
      {root.get(), 0, 4}, {&a, 1, 2}, {&grandchild, 2, 2}, {&b, 3, 3}, {&c, 4, 4}};
  for (const Case& e : cases) {
    EXPECT_EQ(e.node->id(), e.id) << e.node->tag();
    EXPECT_EQ(e.node->maxId(), e.maxId) << e.node->tag();
  }
  EXPECT_EQ(root->range(), 5);
  EXPECT_EQ(grandchild.rootId(), 0);
  EXPECT_EQ(grandchild.parentId(), 1);
  // A root has no parent and reports its own id instead.
  EXPECT_EQ(root->parentId(), 0);
}

TEST_F(NodeTest, LookupsByPathAndIdAndTheirErrors) {
  auto root = makeRoot();
  Node& a = root->addChild("PlainNode", Defaults("a", ""));
  Node& b = a.addChild("PlainNode", Defaults("b", ""));
  Node& c = b.addChild("PlainNode", Defaults("c", ""));
  // child follows a colon-separated path of tags, while hasChild, checked below, looks at direct
  // children's tags only and does not split a path.
  EXPECT_EQ(&root->child("a:b:c"), &c);
  EXPECT_EQ(&root->search(0), root.get());
  EXPECT_EQ(&root->search(3), &c);
  EXPECT_TRUE(root->hasChild("a"));
  EXPECT_FALSE(root->hasChild("a:b"));

  struct Case {
    const char* what;
    std::function<void()> call;
    std::string expected;
  };
  // clang-format off
  const Case cases[] = {
      {"empty path", [&] { root->child(""); }, runTimeError("Node::child", "non-existant tag ")},
      {"missing middle", [&] { root->child("a:x:c"); }, runTimeError("Node::child", "non-existant tag x")},
      {"beyond maxId", [&] { root->search(4); }, runTimeError("Node::search", "id not found")},
      {"prune missing", [&] { root->prune("zz"); }, runTimeError("Node::prune", "error removing child")},
      {"duplicate by type", [&] { root->addChild("PlainNode", Defaults("a", "")); }, runTimeError("Node::addChild(type, defaults)", "duplicate tag: a")},
      {"duplicate copy", [&] { root->addChild(a); }, runTimeError("Node::addChild copy", "duplicate tag: a")},
      {"duplicate move", [&] { root->addChild(makeRoot("a")); }, runTimeError("Node::addChild move", "duplicate tag: a")},
  };
  // clang-format on
  for (const Case& e : cases) {
    EXPECT_EQ(errorOf(e.call), e.expected) << e.what;
  }
  EXPECT_EQ(root->range(), 4); // the failed additions changed nothing
}

TEST_F(NodeTest, PruneAndReattachRenewLinks) {
  auto root = makeRoot();
  root->addChild("PlainNode", Defaults("a", "")).addChild("PlainNode", Defaults("b", ""));
  // Pruning passes ownership to the caller, and b stays attached below a.
  std::unique_ptr<Node> a = root->prune("a");
  EXPECT_EQ(root->childrenCount(), 0u);
  auto other = makeRoot("other");
  // The pointer is empty after the move, so the returned reference is used from here on. Parent,
  // root and full tag must be renewed down to b, not just on the node that was moved.
  Node& moved = other->addChild(std::move(a));
  EXPECT_EQ(moved.parent(), other.get());
  EXPECT_EQ(moved.child("b").root(), other.get());
  EXPECT_EQ(moved.child("b").fullTag(), "other:a:b");
}

TEST_F(NodeTest, CloneOfModelTreeIsPlainNodesWithSameTagsTypesAndIds) {
  Probe probe(Defaults("case", ""), 0, nullptr, nullptr, nullptr);
  probe.addChild("Probe", Defaults("unit", ""));
  const std::unique_ptr<Node> clone = probe.clone();
  EXPECT_EQ(clone->type(), "Probe");
  EXPECT_EQ(clone->uuid(), "");
  EXPECT_EQ(clone->child("unit").type(), "Probe");
  EXPECT_EQ(clone->child("unit").id(), 1);
  EXPECT_EQ(clone->child("unit").uuid(), "");
  // The clone keeps the type name "Probe" but is built from plain nodes, so type() does not tell
  // whether a downcast will succeed.
  EXPECT_EQ(dynamic_cast<const Object*>(&clone->child("unit")), nullptr);

  std::ostringstream out;
  // Compared character by character, including the space after the brace closing the children. A
  // leaf has no "children" key.
  out << *clone;
  EXPECT_EQ(out.str(), "{\n"
                       "  \"fullTag\": \"case\",\n"
                       "  \"type\": \"Probe\",\n"
                       "  \"id\": 0,\n"
                       "  \"parent\": 0,\n"
                       "  \"children\": {\n"
                       "    \"unit\": {\n"
                       "      \"fullTag\": \"case:unit\",\n"
                       "      \"type\": \"Probe\",\n"
                       "      \"id\": 1,\n"
                       "      \"parent\": 0\n"
                       "    }\n"
                       "  } \n"
                       "}");
}

TEST_F(NodeTest, CheckedDowncastNamesCallerNodeAndWantedType) {
  Probe probe(Defaults("case", ""), 0, nullptr, nullptr, nullptr);
  Node* asNode = &probe;
  EXPECT_EQ(my_cast<Object*>(asNode, "Test::walk"), &probe);
  // Covers the const form of the cast and a caller name given as std::string.
  EXPECT_EQ(my_cast<const Probe*>(static_cast<const Node*>(asNode), std::string("Test::walk")),
            &probe);

  const std::unique_ptr<Node> clone = probe.clone();
  // The node calls itself Probe yet is no Object, so the cast throws. The message gives tag, type
  // name and wanted type.
  EXPECT_EQ(errorOf([&] { my_cast<Object*>(clone.get(), "Object::push"); }),
            "Error was thrown by function: Object::push\n"
            "Dynamic cast error: Unsupported conversion of model case of type: Probe to type: "
            "Object*\n");
}

TEST_F(NodeTest, IconsFallBackToTheRegisteredOne) {
  auto root = makeRoot();
  Node& child = root->addChild("Probe", Defaults("p", ""));
  // No icon was set on the node, so the one registered for its type is used. The flag picks the
  // ending: svg for false, png for true.
  EXPECT_EQ(child.iconFile(false), "unit.svg");
  child.setIcon("special", 2.0, 3.0);
  EXPECT_EQ(child.iconFile(true), "special.png");
  EXPECT_EQ(child.iconHeight(), 3.0);
  // The root was constructed directly and its type Node has no registered icon to fall back on, so
  // asking for the width throws.
  EXPECT_EQ(errorOf([&] { root->iconWidth(); }),
            "Error was thrown by function: NodeFactory::icon\n"
            "Object factory error: Unsupported type: icon for type Node not found\n");
}

} // namespace
