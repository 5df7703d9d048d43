// Flowsheets that add a unit of the type a string option names: a type that
// would nest without end is refused before anything is built.

#include "FlowsheetTestSupport.h"

namespace {

using namespace flowsheettest;
using ::testing::HasSubstr;

// Adds the unit named by the option "in_" + its tag, tagged with its own tag
// followed by "x", so every level of a chain reads an option of its own.
template <int N>
class Nest : public TestFlowSheet {
 public:
  Nest(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
        TestFlowSheet(defaults, id, store, parent, root) {
    const std::string& inner = defaults.getString("in_" + defaults.tag);
    if (store == nullptr && !inner.empty())
      addUnit(inner, defaults.forChild(defaults.tag + "x", "inner"));
  }
};

// Its base's constructor adds the unit.
class NestDerived : public Nest<1> {
 public:
  NestDerived(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Model(defaults, id, store, parent, root),
        VertexBase(defaults, id, store, parent, root), Nest<1>(defaults, id, store, parent, root) {}
};

void registerNests() {
  static const bool done = [] {
    NodeFactory::registerType<Nest<1>>("NestA", "nest", "flowsheet", true);
    NodeFactory::registerType<Nest<2>>("NestB", "nest", "flowsheet", true);
    NodeFactory::registerType<Nest<3>>("NestC", "nest", "flowsheet", true);
    NodeFactory::registerType<NestDerived>("NestDerived", "nest", "flowsheet", true);
    NodeFactory::registerAlias("NestA", "NestAliasA", "alias of NestA", Defaults());
    return true;
  }();
  (void)done;
}

class NestingTest : public FlowsheetTest {
 protected:
  void SetUp() override {
    FlowsheetTest::SetUp();
    registerNests();
  }
};

// "Terminator" is accepted at every level: each flowsheet of a chain adds
// its own "source" and "sink".
TEST_F(NestingTest, TypesOfTheFlowsheetOrOfAnAncestorAreRefused) {
  struct Case {
    const char* name;
    const char* root;                           // type of the root
    std::map<std::string, std::string> options; // the chain below it
    const char* added;                          // then added to the deepest flowsheet
    const char* error;                          // or empty when accepted
    const char* raisedBy = "FlowSheet::addUnit\nGeneric Run-Time error";
  };
  // clang-format off
  const Case cases[] = {
      {.name = "own type", .root = "NestA", .options = {}, .added = "NestA",
       .error = "recursive unit type NestA"},
      {.name = "alias of the own type", .root = "NestA", .options = {}, .added = "NestAliasA",
       .error = "recursive unit type NestAliasA"},
      {.name = "type two levels up", .root = "NestA", .options = {{"in_R", "NestB"}, {"in_Rx", "NestC"}},
       .added = "NestA", .error = "recursive unit type NestA"},
      {.name = "type one level up", .root = "NestA", .options = {{"in_R", "NestB"}, {"in_Rx", "NestC"}},
       .added = "NestB", .error = "recursive unit type NestB"},
      {.name = "mixer", .root = "NestA", .options = {}, .added = "Mixer", .error = ""},
      {.name = "a type not registered", .root = "NestA", .options = {}, .added = "NoSuchUnit",
       .error = "Unsupported type: type NoSuchUnit not found",
       .raisedBy = "NodeFactory::create\nObject factory error"},
      {.name = "another flowsheet type", .root = "NestA", .options = {{"in_R", "NestB"}},
       .added = "NestC", .error = ""},
      {.name = "the base class of the flowsheet", .root = "NestDerived", .options = {},
       .added = "NestA", .error = ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Defaults defaults("R", "root");
    for (const auto& [name, value] : c.options)
      defaults.setString(name, value);
    auto root = makeRoot(c.root, defaults);
    FlowSheet* deepest = root.get();
    while (deepest->hasChild(deepest->tag() + "x"))
      deepest = &dynamic_cast<FlowSheet&>(deepest->at(deepest->tag() + "x"));
    FlowSheet& target = *deepest;
    const std::string tag = "U";
    const std::string message = messageOf([&] { target.addUnit(c.added, Defaults(tag, "added")); });
    if (*c.error == '\0') {
      EXPECT_EQ(message, "(nothing thrown)");
      EXPECT_TRUE(target.hasChild(tag));
    } else {
      EXPECT_EQ(message,
                std::string("Error was thrown by function: ") + c.raisedBy + ": " + c.error + "\n");
      EXPECT_FALSE(target.hasChild(tag));
    }
  }
}

TEST_F(NestingTest, ConstructorsThatWouldNestWithoutEndStopAtOnce) {
  struct Case {
    const char* name;
    const char* root;
    std::map<std::string, std::string> options;
    const char* error;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "own type", .root = "NestA", .options = {{"in_R", "NestA"}},
       .error = "recursive unit type NestA"},
      {.name = "own type added by the base class's constructor", .root = "NestDerived",
       .options = {{"in_R", "NestDerived"}}, .error = "recursive unit type NestDerived"},
      {.name = "ancestor's alias, two levels down", .root = "NestA",
       .options = {{"in_R", "NestB"}, {"in_Rx", "NestAliasA"}}, .error = "recursive unit type NestAliasA"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Defaults defaults("R", "root");
    for (const auto& [name, value] : c.options)
      defaults.setString(name, value);
    const std::string message = messageOf([&] { makeRoot(c.root, defaults); });
    EXPECT_THAT(message, ::testing::StartsWith(std::string("Error was thrown by function: "
                                                           "FlowSheet::addUnit\n"
                                                           "Generic Run-Time error: ") +
                                               c.error + "\n"));
    // Refused where it would begin: no second level of the same type.
    EXPECT_LT(message.size(), 400u) << message;
  }
}

} // namespace
