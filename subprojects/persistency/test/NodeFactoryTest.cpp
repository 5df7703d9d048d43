/*
 * Checks the process-wide type registry from registration to creation: plain types and aliases go
 * in, then descriptors, their JSON and created nodes come out. The fixture registers the shared
 * types before a test body runs, and the tests add further types under names of their own, because
 * a name can be registered once. Settings travel as Defaults from the caller through the alias
 * presets into a recording node, where the tests read them back. Refusals are checked by comparing
 * the complete error text.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "TestSupport.h"
#include "vurex/persistency/NodeFactory.h"

namespace {

// Builds the whole expected message, including the final newline, since callers compare with
// equality. A "Called from function" line can therefore be appended directly, as AliasErrors does.
std::string factoryError(const std::string& function, const std::string& text) {
  return "Error was thrown by function: " + function +
         "\nObject factory error: Unsupported type: " + text + "\n";
}

// Keeps the settings its last instance was built with.
class DefaultsRecorder : public Node {
 public:
  // Hands the settings on to Node and keeps a copy in the static member, so a test can see what
  // the factory passed without holding or downcasting the created node.
  DefaultsRecorder(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Node(defaults, id, store, parent, root) {
    last = defaults;
  }
  // Shared by all instances and overwritten by each construction, so it has to be read before the
  // next DefaultsRecorder is built.
  static inline Defaults last;
};

// Registered once for this file: "FactoryBase" with options a (integer),
// typeT and other (strings); "FactoryAlias" presets typeT.
void registerFactoryTypes() {
  // The initializer of a function-local static runs once per process, however many tests call
  // SetUp. Running the registrations again would throw, because duplicate names are refused.
  static const bool done = [] {
    registerProbe();
    NodeFactory::registerType<DefaultsRecorder>(
        "FactoryBase", "base", "unit", true,
        {IntegerOption("a", "first", 1, 0, 10), IntegerOption("b", "second", 2, 0, 10)},
        {StringOption("typeT", "kind", "x", "E"), StringOption("other", "other", "y", "E")},
        {QuantityOption("T", "temperature", 300.0, "K")}, "base-icon", 10.0, 20.0);
    // Must follow the registration of FactoryBase, since an unknown base type is refused. The
    // preset b = 5 differs from the base default 2, so a test can tell which of the two arrived.
    NodeFactory::registerAlias("FactoryBase", "FactoryAlias", "alias",
                               Defaults("", "").setString("typeT", "preset").setInteger("b", 5));
    return true;
  }();
  (void)done;
}

class NodeFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override { registerFactoryTypes(); }
};

TEST_F(NodeFactoryTest, RegistrationRefusesDuplicatesAndUnknownCategories) {
  struct Case {
    std::string name, category, expected;
  };
  // The first case pairs a taken name with a valid category; the other two pair a free name with a
  // bad one. "Unit" fails where "unit" is accepted, so categories are case-sensitive.
  const Case cases[] = {
      {"FactoryBase", "unit", factoryError("NodeFactory::registerType", "FactoryBase")},
      {"FactoryNew", "Unit", factoryError("NodeFactory::registerType", "Unit")},
      {"FactoryNew", "", factoryError("NodeFactory::registerType", "")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorOf([&] { NodeFactory::registerType<Node>(c.name, "", c.category, true); }),
              c.expected);
  }
  // A refused registration must leave no trace: FactoryNew was tried twice above and is still
  // unknown.
  EXPECT_EQ(errorOf([] { NodeFactory::typeDescriptor("FactoryNew"); }),
            factoryError("NodeFactory::typeDescriptor", "type FactoryNew not found"));
}

TEST_F(NodeFactoryTest, DescriptorJson) {
  NodeFactory::registerType<Node>("T", "D", "unit", true);
  // Registered without icon or options, the type takes its category as icon name and lists three
  // empty arrays rather than leaving the keys out.
  EXPECT_EQ(
      NodeFactory::typeDescriptor("T").toJson(),
      "{\"name\":\"T\", \"description\":\"D\", \"category\":\"unit\", \"icon\":\"unit.svg\", "
      "\"instantiable\":true, \"integerOptions\":[], \"stringOptions\":[], \"quantities\":[] }");
  // The descriptor holds the bare icon name; the ".svg" ending is added when the JSON is written.
  EXPECT_EQ(NodeFactory::icon("T").name, "unit");

  EXPECT_EQ(NodeFactory::typeDescriptor("FactoryBase").toJson(),
            "{\"name\":\"FactoryBase\", \"description\":\"base\", \"category\":\"unit\", "
            "\"icon\":\"base-icon.svg\", \"instantiable\":true, \"integerOptions\":["
            "{\"name\":\"a\",\"description\":\"first\",\"value\":1,\"min\":0,\"max\":10},"
            "{\"name\":\"b\",\"description\":\"second\",\"value\":2,\"min\":0,\"max\":10}], "
            "\"stringOptions\":["
            "{\"name\":\"typeT\",\"description\":\"kind\",\"value\":\"x\",\"enumerator\":\"E\"},"
            "{\"name\":\"other\",\"description\":\"other\",\"value\":\"y\",\"enumerator\":\"E\"}], "
            "\"quantities\":[{\"fulltag\":\"T\",\"description\":\"temperature\",\"value\":300,"
            "\"unit\":\"K\"}] }");
}

TEST_F(NodeFactoryTest, RecordJsonEscapesTextsAndFormatsNumbers) {
  struct Case {
    std::string actual, expected;
  };
  // Numbers come out with six significant digits, so 1234567 becomes 1.23457e+06 and 1.5e-5
  // becomes 1.5e-05. Quotes, backslashes and line breaks in texts are escaped, which keeps each
  // record valid JSON on one line.
  const Case cases[] = {
      {QuantityOption("x", "say \"hi\"\\", 1.5e-5, "m").toJson(),
       "{\"fulltag\":\"x\",\"description\":\"say "
       "\\\"hi\\\"\\\\\",\"value\":1.5e-05,\"unit\":\"m\"}"},
      {QuantityOption("x", "", 1234567.0, "").toJson(),
       "{\"fulltag\":\"x\",\"description\":\"\",\"value\":1.23457e+06,\"unit\":\"\"}"},
      {QuantityOption("x", "", 0.25, "").toJson(),
       "{\"fulltag\":\"x\",\"description\":\"\",\"value\":0.25,\"unit\":\"\"}"},
      {StringOption("n", "line\nbreak", "v", "E").toJson(),
       "{\"name\":\"n\",\"description\":\"line\\nbreak\",\"value\":\"v\",\"enumerator\":\"E\"}"},
      {IntegerOption("n", "d", -1, -5, 5).toJson(),
       "{\"name\":\"n\",\"description\":\"d\",\"value\":-1,\"min\":-5,\"max\":5}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.actual, c.expected);
  }
}

TEST_F(NodeFactoryTest, AliasPresetsOnlyWhatTheCallerLacksAndListsOpenOptions) {
  // The alias takes category, icon and quantities from its base. Preset options disappear from its
  // lists: of a and b only a stays open, of typeT and other only other.
  const TypeDescriptor& alias = NodeFactory::typeDescriptor("FactoryAlias");
  EXPECT_EQ(alias.category, "unit");
  EXPECT_EQ(alias.icon, "base-icon");
  ASSERT_EQ(alias.integerOptions.size(), 1u);
  EXPECT_EQ(alias.integerOptions[0].name, "a");
  ASSERT_EQ(alias.stringOptions.size(), 1u);
  EXPECT_EQ(alias.stringOptions[0].name, "other");
  EXPECT_EQ(alias.quantityOptions.size(), 1u);

  struct Case {
    Defaults given;
    std::string typeT;
    int b;
  };
  // Each preset is applied separately. With b = 7 given, the caller's 7 beats the preset 5, while
  // typeT, which is not given, still becomes "preset".
  const Case cases[] = {
      {Defaults("p", ""), "preset", 5},
      {Defaults("p", "").setString("typeT", "mine"), "mine", 5},
      {Defaults("p", "").setInteger("b", 7), "preset", 7},
  };
  for (const Case& c : cases) {
    // The created node is not kept; the checks below read the static copy its constructor left.
    NodeFactory::create("FactoryAlias", c.given, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(DefaultsRecorder::last.getString("typeT"), c.typeT);
    EXPECT_EQ(DefaultsRecorder::last.getInteger("b"), c.b);
    EXPECT_EQ(DefaultsRecorder::last.tag, "p"); // the presets' tag is not used
  }
}

TEST_F(NodeFactoryTest, AliasErrors) {
  struct Case {
    std::string base, alias;
    Defaults presets;
    std::string expected;
  };
  const std::string called = "Called from function: NodeFactory::registerAlias\n";
  // The last three cases use fresh alias names, so the duplicate check cannot hide the refusal
  // being tested.
  const Case cases[] = {
      {"FactoryBase", "FactoryAlias", Defaults(),
       factoryError("NodeFactory::registerAlias", "type FactoryAlias already registered") + called},
      {"Missing", "FactoryAlias2", Defaults(),
       factoryError("NodeFactory::registerAlias", "base type Missing not found") + called},
      {"FactoryBase", "FactoryAlias3", Defaults().setInteger("zz", 1),
       runTimeError("NodeFactory::registerAlias", "integer option zz unsupported by base type") +
           called},
      {"FactoryBase", "FactoryAlias4", Defaults().setString("zz", "v"),
       runTimeError("NodeFactory::registerAlias", "string option zz unsupported by base type") +
           called},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorOf([&] { NodeFactory::registerAlias(c.base, c.alias, "", c.presets); }),
              c.expected);
  }
}

// A case type lists its own options, then those declared for its parts, each
// as its part defines it with the value the case gives it; a type without
// declarations lists its descriptor.
TEST_F(NodeFactoryTest, ListedDescriptorAddsThePartOptionsDeclared) {
  NodeFactory::registerType<Node>("PartCase", "case", "flowsheet", true, {},
                                  {StringOption("typeX", "module", "m", "M")});
  // One option comes from a base type and one from an alias, so both kinds of part are covered.
  // The C++ type of the value, text or integer, decides which option list of the part is searched.
  NodeFactory::declarePartOptions(
      "PartCase", {PartOption("FactoryBase", "other", "mine"), PartOption("FactoryAlias", "a", 7)});
  // Description, bounds and enumerator come from the part, and only the value is replaced: a shows
  // 7 instead of 1 but keeps the range 0 to 10. The case's own typeX stands before the added
  // option.
  EXPECT_EQ(NodeFactory::listedDescriptor("PartCase").toJson(),
            "{\"name\":\"PartCase\", \"description\":\"case\", \"category\":\"flowsheet\", "
            "\"icon\":\"flowsheet.svg\", \"instantiable\":true, \"integerOptions\":["
            "{\"name\":\"a\",\"description\":\"first\",\"value\":7,\"min\":0,\"max\":10}], "
            "\"stringOptions\":["
            "{\"name\":\"typeX\",\"description\":\"module\",\"value\":\"m\",\"enumerator\":\"M\"},"
            "{\"name\":\"other\",\"description\":\"other\",\"value\":\"mine\",\"enumerator\":\"E\"}"
            "], \"quantities\":[] }");
  // Compares addresses: without declarations the registered descriptor itself is returned, not an
  // equal copy.
  EXPECT_EQ(&NodeFactory::listedDescriptor("FactoryBase"),
            &NodeFactory::typeDescriptor("FactoryBase"));

  struct Case {
    std::string type;
    PartOption option;
    std::string expected;
  };
  const std::string function = "NodeFactory::declarePartOptions";
  const Case cases[] = {
      {"PartCase", PartOption("FactoryBase", "zz", 1),
       factoryError(function, "integer option zz of part type FactoryBase not found")},
      // "a" is an integer option: a text for it is no option of the part.
      {"PartCase", PartOption("FactoryBase", "a", "1"),
       factoryError(function, "string option a of part type FactoryBase not found")},
      // The alias fixes typeT: it is no option of the alias.
      {"PartCase", PartOption("FactoryAlias", "typeT", "x"),
       factoryError(function, "string option typeT of part type FactoryAlias not found")},
      {"PartCase", PartOption("Missing", "a", 1),
       factoryError("NodeFactory::typeDescriptor", "type Missing not found")},
      {"MissingCase", PartOption("FactoryBase", "a", 1),
       factoryError("NodeFactory::typeDescriptor", "type MissingCase not found")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorOf([&] { NodeFactory::declarePartOptions(c.type, {c.option}); }), c.expected);
  }
  // A refused declaration leaves the listing as it was.
  EXPECT_EQ(NodeFactory::listedDescriptor("PartCase").integerOptions.front().value, 7);
}

TEST_F(NodeFactoryTest, CreateOfUnknownType) {
  EXPECT_EQ(errorOf([] { NodeFactory::create("X", Defaults(), 0, nullptr, nullptr, nullptr); }),
            factoryError("NodeFactory::create", "type X not found"));
}

// Looking up the first and last names must give those very elements of the vector. An empty vector
// has no front or back, hence the assertion first.
TEST_F(NodeFactoryTest, DescriptorsKeepRegistrationOrder) {
  const std::vector<TypeDescriptor>& all = NodeFactory::typeDescriptors();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(&NodeFactory::typeDescriptor(all.front().name), &all.front());
  EXPECT_EQ(&NodeFactory::typeDescriptor(all.back().name), &all.back());
}

TEST(Defaults, FirstValueWinsUnlessReplaced) {
  Defaults d("t", "d");
  // A set call on a name that already has a value is ignored, so n stays 1 and s stays "a"; only
  // the replace calls overwrite.
  d.setInteger("n", 1).setInteger("n", 2).setString("s", "a").setString("s", "b");
  EXPECT_EQ(d.getInteger("n"), 1);
  EXPECT_EQ(d.getString("s"), "a");
  d.replaceInteger("n", 3).replaceString("s", "c");
  EXPECT_EQ(d.getInteger("n"), 3);
  EXPECT_EQ(d.getString("s"), "c");
  // An absent integer reads as -1 and an absent string as empty, so the has calls are needed to
  // tell absence from a stored value of that kind.
  EXPECT_EQ(d.getInteger("absent"), -1);
  EXPECT_EQ(d.getString("absent"), "");
  EXPECT_FALSE(d.hasInteger("absent"));
  EXPECT_TRUE(d.hasString("s"));

  // The child starts with the parent's values under a new tag and description. Since n is already
  // 3 there, setting 1 has no effect, while the new m is taken.
  const Defaults child = d.forChild("c", "child").setInteger("n", 1).setInteger("m", 4);
  EXPECT_EQ(child.tag, "c");
  EXPECT_EQ(child.description, "child");
  EXPECT_EQ(child.getInteger("n"), 3); // the parent's value stays
  EXPECT_EQ(child.getInteger("m"), 4);
  EXPECT_EQ(child.getString("s"), "c");

  std::ostringstream out;
  out << Defaults().setInteger("a", 1).setString("b", "x");
  EXPECT_EQ(out.str(), "[ si [[ a, 1] ] ss [[ b, x] ]]");
}

} // namespace
