/*
 * Exercises Model::addSubObjects, which fills a model's list of embedded elements either from type
 * options or from stored child rows. Small model classes are registered with NodeFactory; two of
 * them, Drum and Nest, call addSubObjects in their constructors, so creating one through the
 * factory runs the whole path. The first test instead calls it directly on a ready-made root.
 * Failures are caught as message text and compared with the expected parts, and registerTypes has
 * to run before the factory is used.
 */
#include "vurex/core/Model.h"

#include "ModelTestSupport.h"
#include "SubObjectsStore.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/utility/Error.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using testmodels::TreeStore;

// A model with nothing to calculate, registered under `typeName_`.
class Plain : public Model {
 public:
  Plain(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Model(std::move(defaults), id, store, parent, root) {}
  int category() const override { return 5; }
  void calculate(int) override {}
  void setup() override {}
  void initializeNonPersistents() override {}
  ObjectiveNleAd* objective() override { return nullptr; }
};

// Elements: two reaction classes, a class whose type name only looks like a
// reaction, and a multi-reaction that the key "Reaction" must not match.
class TestReaction : public Plain {
 public:
  TestReaction(Defaults d, int id, Persistency* s, Node* p, Node* r) : Plain(d, id, s, p, r) {
    typeName_ = "ReactionOne";
  }
};
// The base constructor sets "ReactionOne" first and this body then replaces it, so the order of
// construction decides the final type name.
class OtherReaction : public TestReaction {
 public:
  OtherReaction(Defaults d, int id, Persistency* s, Node* p, Node* r)
      : TestReaction(d, id, s, p, r) {
    typeName_ = "ReactionTwo";
  }
};
// Deriving from Plain instead of TestReaction is the point: the name starts with "Reaction", yet
// the object cannot be cast to TestReaction*.
class LooksLikeReaction : public Plain {
 public:
  LooksLikeReaction(Defaults d, int id, Persistency* s, Node* p, Node* r) : Plain(d, id, s, p, r) {
    typeName_ = "ReactionNot";
  }
};
// A cast to TestReaction* would accept this class, so only its type name can keep it out of a
// "Reaction" list.
class MultiReaction : public TestReaction {
 public:
  MultiReaction(Defaults d, int id, Persistency* s, Node* p, Node* r)
      : TestReaction(d, id, s, p, r) {
    typeName_ = "MultiReactionOne";
  }
};

// An owner that builds or restores its reactions in its constructor.
class Drum : public Plain {
 public:
  Drum(Defaults d, int id, Persistency* s, Node* p, Node* r) : Plain(d, id, s, p, r) {
    typeName_ = "DrumTest";
    // When restoring, the count is read apart from the child rows, so the two can disagree; the
    // inconsistency test relies on that.
    const int n = retrieveInteger(d, id, s, "nReactions", -1, 1000, 0);
    addSubObjects<TestReaction*>(-1, d, s, n, "embeddedTypeReactions", "Reaction", "reactions",
                                 "embedded Reaction", reactions);
  }
  std::vector<TestReaction*> reactions;
};

// Owners whose element types come from their options, which every child
// inherits: option "n<K>" counts them, "embeddedType<K>[i]" names them.
template <char K>
class Nest : public Plain {
 public:
  // For K = 'A' the options are "nA" and "embeddedTypeA[0]", "embeddedTypeA[1]" and so on. A count
  // below zero is raised to 0, which gives a Nest without elements.
  Nest(Defaults d, int id, Persistency* s, Node* p, Node* r) : Plain(d, id, s, p, r) {
    typeName_ = std::string("Nest") + K;
    const std::string k(1, K);
    addSubObjects<Model*>(-1, d, s, std::max(d.getInteger("n" + k), 0), "embeddedType" + k, "Nest",
                          "nest", "embedded Nest", elements);
  }
  std::vector<Model*> elements;
};

void registerTypes() {
  // The initializer of a static local runs once per process, so every test can call this first and
  // still work when run alone or in another order.
  static const bool done = [] {
    NodeFactory::registerType<TestReaction>("ReactionOne", "test reaction", "option", true);
    NodeFactory::registerType<OtherReaction>("ReactionTwo", "test reaction", "option", true);
    NodeFactory::registerType<LooksLikeReaction>("ReactionNot", "no reaction", "option", true);
    NodeFactory::registerType<MultiReaction>("MultiReactionOne", "test reaction", "option", true);
    NodeFactory::registerType<Drum>("DrumTest", "test drum", "unit", true);
    NodeFactory::registerType<Nest<'A'>>("NestA", "nesting unit", "unit", true);
    NodeFactory::registerType<Nest<'B'>>("NestB", "nesting unit", "unit", true);
    NodeFactory::registerAlias("NestA", "AliasA", "another name of NestA", Defaults());
    return true;
  }();
  (void)done;
}

// The message of the error that `f` throws, or "" when it throws none.
template <class F>
std::string errorOf(F f) {
  // Only Error is turned into text; an exception of another kind passes through and fails the
  // test.
  try {
    f();
  } catch (const Error& e) {
    return e.message();
  }
  return "";
}

// The name in the message is the type key, not the C++ element type: a list of TestReaction* with
// key "Reaction" reports Model::addSubObjects<Reaction>.
std::string thrownBy(const std::string& typeKey) {
  return "Error was thrown by function: Model::addSubObjects<" + typeKey + ">\n";
}

// Children made before a failure stay in the tree, so `created` can be non-empty next to an error.
// With count 2 and only "[0]" set, one ReactionTwo exists when the missing second type is
// reported; a ReactionNot is likewise already a child when its cast fails.
TEST(SubObjects, CreatingFollowsTheTypeOptions) {
  registerTypes();
  const struct {
    const char* name;
    int count;
    std::map<std::string, std::string> types; // index text -> type
    std::vector<std::string> created;         // types of the children made
    std::string error;                        // part of the message, "" for none
  } cases[] = {
      {"two kinds",
       2,
       {{"[0]", "ReactionOne"}, {"[1]", "ReactionTwo"}},
       {"ReactionOne", "ReactionTwo"},
       ""},
      {"count 0", 0, {{"[0]", "ReactionOne"}}, {}, ""},
      {"second type missing",
       2,
       {{"[0]", "ReactionTwo"}},
       {"ReactionTwo"},
       thrownBy("Reaction") + "Generic Run-Time error: type unspecified for reactions[1]"},
      {"unregistered type", 1, {{"[0]", "ReactionNone"}}, {}, "type ReactionNone not found"},
      {"not a reaction", 1, {{"[0]", "ReactionNot"}}, {"ReactionNot"}, "Dynamic cast error"},
      {"negative count", -1, {}, {}, thrownBy("Reaction")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new root for each case keeps the children of earlier cases out of childrenCount.
    auto drum = testmodels::makeRoot("drum", 3, "FlashDrumTest");
    Defaults defaults("drum", "");
    for (const auto& [index, type] : c.types)
      defaults.setString("embeddedTypeReactions" + index, type);
    std::vector<TestReaction*> reactions;
    const std::string error = errorOf([&] {
      // The null store makes the types come from the options instead of stored rows.
      drum->addSubObjects<TestReaction*>(-1, defaults, nullptr, c.count, "embeddedTypeReactions",
                                         "Reaction", "reactions", "embedded Reaction", reactions);
    });
    if (c.error.empty()) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(reactions.size(), c.created.size());
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // Stops here on a mismatch, because the loop below looks up each expected child by its tag.
    ASSERT_EQ(drum->childrenCount(), c.created.size());
    for (std::size_t i = 0; i < c.created.size(); ++i) {
      const Node& child = drum->child("reactions[" + std::to_string(i) + "]");
      EXPECT_EQ(child.type(), c.created[i]);
      EXPECT_EQ(child.description(), "embedded Reaction");
      if (c.error.empty()) {
        // Compares addresses: the list must point at the child itself, not at another object of
        // the same type.
        EXPECT_EQ(reactions[i], &child);
      }
    }
  }
}

// A stored drum with children (tag, type), ids in the order given.
void storeDrum(TreeStore& store, int count,
               const std::vector<std::pair<std::string, std::string>>& children) {
  // The root takes id 0 and is its own parent; the children get ids from 1 upwards. `count` is
  // stored as given, without a check against the number of children.
  store.rows[0] = {"drum", "DrumTest", 0};
  store.integers[{0, "nReactions"}] = count;
  int id = 1;
  for (const auto& [tag, type] : children)
    store.rows[id++] = {tag, type, 0};
}

TEST(SubObjects, RestoredElementsComeBackInIndexOrder) {
  registerTypes();
  // Twelve elements bring in two-digit indexes: sorted as text, reactions[10] would come before
  // reactions[2].
  std::vector<std::pair<std::string, std::string>> twelve;
  for (int i = 0; i < 12; ++i)
    twelve.emplace_back("reactions[" + std::to_string(i) + "]",
                        i % 3 == 0 ? "ReactionTwo" : "ReactionOne");
  // This makes thirteen child rows for a count of 12, so the restore succeeds only if the row is
  // left out by its type.
  twelve.emplace_back("multi[0]", "MultiReactionOne"); // another list

  TreeStore store;
  storeDrum(store, 12, twelve);
  std::unique_ptr<Node> node =
      NodeFactory::create("DrumTest", Defaults(), 0, &store, nullptr, nullptr);
  const Drum& drum = dynamic_cast<const Drum&>(*node);
  ASSERT_EQ(drum.reactions.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(drum.reactions[i]->tag(), "reactions[" + std::to_string(i) + "]");
    EXPECT_EQ(drum.reactions[i]->type(), i % 3 == 0 ? "ReactionTwo" : "ReactionOne");
  }

  TreeStore empty;
  storeDrum(empty, 0, {});
  // Assigning to `node` destroys the first drum, so the reference `drum` must not be used from
  // here on.
  node = NodeFactory::create("DrumTest", Defaults(), 0, &empty, nullptr, nullptr);
  EXPECT_TRUE(dynamic_cast<const Drum&>(*node).reactions.empty());
}

TEST(SubObjects, InconsistentStoredElementsAreErrors) {
  registerTypes();
  const std::string head = thrownBy("Reaction") +
                           "Generic Run-Time error: inconsistency while adding sub-Objects of "
                           "type Reaction, ";
  // In each expected text, i equals the number of child rows and count the stored nReactions: two
  // rows against a count of 3 give "i = 2 count = 3". The row extra[1] collides with reactions[1]
  // because elements are picked by type, not by the name before the bracket.
  const struct {
    const char* name;
    int count;
    std::vector<std::pair<std::string, std::string>> children;
    std::string error;
  } cases[] = {
      {"no index",
       2,
       {{"reactions[0]", "ReactionOne"}, {"reactions", "ReactionOne"}},
       "i = 2 count = 2: no index in reactions"},
      {"index not a number",
       1,
       {{"reactions[a]", "ReactionOne"}},
       "i = 1 count = 1: no index in reactions[a]"},
      {"index out of range",
       2,
       {{"reactions[0]", "ReactionOne"}, {"reactions[2]", "ReactionTwo"}},
       "i = 2 count = 2: index out of range in reactions[2]"},
      {"duplicate index",
       3,
       {{"reactions[0]", "ReactionOne"},
        {"reactions[1]", "ReactionOne"},
        {"extra[1]", "ReactionTwo"}},
       "i = 3 count = 3: duplicate index in reactions[1]"},
      {"missing element",
       3,
       {{"reactions[0]", "ReactionOne"}, {"reactions[2]", "ReactionOne"}},
       "i = 2 count = 3: no element 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TreeStore store;
    storeDrum(store, c.count, c.children);
    const std::string error =
        errorOf([&] { NodeFactory::create("DrumTest", Defaults(), 0, &store, nullptr, nullptr); });
    // The head must match from the first character, while the detail may stand anywhere in the
    // message.
    EXPECT_EQ(error.substr(0, head.size()), head) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// Since children inherit the options, a NestA with nA = 1 and element type NestA would nest
// without end if it were not refused. In the ancestor cases NestA builds a NestB, whose own option
// asks for NestA again. An alias is caught too and reported under the name used in the option. Two
// NestB siblings are no recursion.
TEST(SubObjects, RecursiveElementTypesAreRefused) {
  registerTypes();
  const struct {
    const char* name;
    std::map<std::string, int> counts;
    std::map<std::string, std::string> types;
    std::string error; // "" for none
  } cases[] = {
      {"own class", {{"nA", 1}}, {{"embeddedTypeA[0]", "NestA"}}, "recursive unit type NestA"},
      {"own class through an alias",
       {{"nA", 1}},
       {{"embeddedTypeA[0]", "AliasA"}},
       "recursive unit type AliasA"},
      {"ancestor's class",
       {{"nA", 1}, {"nB", 1}},
       {{"embeddedTypeA[0]", "NestB"}, {"embeddedTypeB[0]", "NestA"}},
       "recursive unit type NestA"},
      {"ancestor's class through an alias",
       {{"nA", 1}, {"nB", 1}},
       {{"embeddedTypeA[0]", "NestB"}, {"embeddedTypeB[0]", "AliasA"}},
       "recursive unit type AliasA"},
      {"another class",
       {{"nA", 2}},
       {{"embeddedTypeA[0]", "NestB"}, {"embeddedTypeA[1]", "NestB"}},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Defaults defaults("root", "");
    for (const auto& [name, value] : c.counts)
      defaults.setInteger(name, value);
    for (const auto& [name, value] : c.types)
      defaults.setString(name, value);
    // Declared outside the lambda so that the tree outlives errorOf and can be inspected below.
    std::unique_ptr<Node> root;
    const std::string error = errorOf(
        [&] { root = NodeFactory::create("NestA", defaults, 0, nullptr, nullptr, nullptr); });
    if (c.error.empty()) {
      EXPECT_EQ(error, "");
      ASSERT_TRUE(root);
      // Finding the element with index 1 shows that the second NestB was built as well.
      EXPECT_EQ(root->child("nest[1]").type(), "NestB");
    } else {
      EXPECT_EQ(error.substr(0, thrownBy("Nest").size()), thrownBy("Nest")) << error;
      // The closing newline pins the end of the type name, so a longer name with the same
      // beginning would not match.
      EXPECT_NE(error.find("Generic Run-Time error: " + c.error + "\n"), std::string::npos)
          << error;
    }
  }
}

} // namespace
