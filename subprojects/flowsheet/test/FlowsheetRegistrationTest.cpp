// The registration of the flowsheet library's types: the rows as the
// factory lists them, creation by name, the counted guard, and every unit
// type and alias placed in a flowsheet by name.

#include "FlowsheetTestSupport.h"

#include "../../persistency/test/RecordingStore.h"
#include "../../units/test/UnitTypeTable.h"

#include "vurex/flowsheet/Column.h"
#include "vurex/flowsheet/ColumnSection.h"
#include "vurex/flowsheet/CompressionStage.h"
#include "vurex/flowsheet/Decanter.h"
#include "vurex/flowsheet/FlowsheetRegistration.h"
#include "vurex/flowsheet/LiquidRingVacuumPump.h"
#include "vurex/flowsheet/MultiCompressorIntercooled.h"
#include "vurex/flowsheet/MultiStage.h"
#include "vurex/flowsheet/PressureSwingAbsorption.h"
#include "vurex/flowsheet/RatingColumnTraySieve.h"
#include "vurex/flowsheet/ReboilerCrossFlow.h"
#include "vurex/flowsheet/Terminator.h"
#include "vurex/flowsheet/Zone.h"
#include "vurex/test/RegisteredTypes.h"
#include "vurex/units/UnitRegistration.h"

#include <map>
#include <typeindex>

namespace {

using namespace flowsheettest;

// An integer option as a row expects it. The listing test compares it field by field with the
// descriptor's option at the same index, so a row must name its options in the order in which the
// class registers them.
struct IntegerRow {
  std::string name;
  std::string description;
  int value;
  int min;
  int max;
};

// The string counterpart of IntegerRow. The enumerator is compared as plain text, for example
// "streamVCEnum"; nothing here looks up what it lists.
struct StringRow {
  std::string name;
  std::string description;
  std::string value;
  std::string enumerator;
};

// A row's options and how to create it; its descriptor and icon are in the
// family's data file.
struct TypeRow {
  std::string name;
  std::vector<IntegerRow> integers;
  std::vector<StringRow> strings;
  // Whether the created node is of the row's class.
  bool (*isClass)(const Node&);
  // A tag the class accepts (a terminator is "source" or "sink").
  std::string tag;
  // Settings the class needs to be created.
  std::map<std::string, int> createIntegers = {};
  // The empty default lets a row leave this out, which means that its class is created from a tag
  // and a description alone.
  std::map<std::string, std::string> createStrings = {};
};

// Compares the exact dynamic type, so an object of a class derived from T does not pass, as it
// would with a dynamic_cast. This also tells MultiCompressorIntercooled<1> from <2>.
template <class T>
bool isA(const Node& node) {
  return std::type_index(typeid(node)) == std::type_index(typeid(T));
}

// The flowsheet library's types, in their order. Each composite class adds
// its row here, in its place.
// clang-format off
const TypeRow flowsheetTypes[] = {
    {.name = "Terminator", .integers = {}, .strings = {}, .isClass = isA<Terminator>, .tag = "source"},
    {.name = "ReboilerCrossFlow", .integers = {}, .strings = {}, .isClass = isA<ReboilerCrossFlow>, .tag = "R", .createIntegers = {{"zones", 1}}},
    {.name = "Decanter", .integers = {}, .strings = {}, .isClass = isA<Decanter>, .tag = "D"},
    {.name = "LiquidRingVacuumPump", .integers = {}, .strings = {}, .isClass = isA<LiquidRingVacuumPump>, .tag = "P"},
    {.name = "PressureSwingAbsorption", .integers = {}, .strings = {}, .isClass = isA<PressureSwingAbsorption>, .tag = "PSA"},
    {.name = "Column",
     .integers = {{"stages", "total number of stages", 2, 2, 2147483646}, {"feedStage", "position of the feed stage", 1, 1, 2147483645}},
     .strings = {{"typeU", "the type of the vapor+condensate stream", "StreamIdealLiquidVapor", "streamVCEnum"}, {"typeW", "the type of the condensate stream", "StreamLiquid", "streamCEnum"}},
     .isClass = isA<Column>, .tag = "COL", .createIntegers = {{"stages", 2}, {"feedStage", 1}}, .createStrings = {{"typeU", "StreamIdealLiquidVapor"}}},
    {.name = "ColumnSection", .integers = {}, .strings = {}, .isClass = isA<ColumnSection>, .tag = "CS"},
    {.name = "RatingColumnTraySieve", .integers = {}, .strings = {}, .isClass = isA<RatingColumnTraySieve>, .tag = "R"},
    {.name = "Zone", .integers = {}, .strings = {}, .isClass = isA<Zone>, .tag = "Z"},
    {.name = "MultiStage", .integers = {}, .strings = {}, .isClass = isA<MultiStage>, .tag = "MS"},
    {.name = "CompressionStage", .integers = {}, .strings = {}, .isClass = isA<CompressionStage>, .tag = "CS"},
    {.name = "MultiCompressorIntercooled1", .integers = {}, .strings = {}, .isClass = isA<MultiCompressorIntercooled<1>>, .tag = "K1"},
    {.name = "MultiCompressorIntercooled2", .integers = {}, .strings = {}, .isClass = isA<MultiCompressorIntercooled<2>>, .tag = "K2"},
    {.name = "MultiCompressorIntercooled3", .integers = {}, .strings = {}, .isClass = isA<MultiCompressorIntercooled<3>>, .tag = "K3"},
};
// clang-format on

class FlowsheetRegistrationTest : public FlowsheetTest {};

// Checks the factory in two steps: against the family's data file, then against the rows above. A
// new type therefore needs an entry in both, at the same position.
TEST_F(FlowsheetRegistrationTest, RowsAreListedInTheirOrderAsTabled) {
  // The directory macro must expand to a string literal, because it is joined to the file name at
  // compile time.
  const std::vector<typetable::ListedType> listed =
      typetable::read(VUREX_TYPE_TABLE_DIR "/flowsheet-types.tsv");
  typetable::expectRegisteredAsTabled(listed);
  std::vector<std::string> names;
  for (const TypeRow& row : flowsheetTypes)
    names.push_back(row.name);
  // Comparing the whole lists catches a missing, an extra and a misplaced type alike.
  EXPECT_EQ(names, typetable::namesOf(listed));
  for (const TypeRow& row : flowsheetTypes) {
    SCOPED_TRACE(row.name);
    const TypeDescriptor& d = NodeFactory::typeDescriptor(row.name);
    // A row has no field for quantity options, so a type that registers one fails here until
    // TypeRow can describe it.
    EXPECT_TRUE(d.quantityOptions.empty());
    // The sizes must agree before the loop indexes both lists. A mismatch ends the whole test, so
    // the rows after it stay unchecked.
    ASSERT_EQ(d.integerOptions.size(), row.integers.size());
    for (std::size_t k = 0; k < row.integers.size(); ++k) {
      EXPECT_EQ(d.integerOptions[k].name, row.integers[k].name);
      EXPECT_EQ(d.integerOptions[k].description, row.integers[k].description);
      EXPECT_EQ(d.integerOptions[k].value, row.integers[k].value);
      EXPECT_EQ(d.integerOptions[k].min, row.integers[k].min);
      EXPECT_EQ(d.integerOptions[k].max, row.integers[k].max);
    }
    // As for the integers, this keeps the index of the next loop within both lists.
    ASSERT_EQ(d.stringOptions.size(), row.strings.size());
    for (std::size_t k = 0; k < row.strings.size(); ++k) {
      EXPECT_EQ(d.stringOptions[k].name, row.strings[k].name);
      EXPECT_EQ(d.stringOptions[k].description, row.strings[k].description);
      EXPECT_EQ(d.stringOptions[k].value, row.strings[k].value);
      EXPECT_EQ(d.stringOptions[k].enumerator, row.strings[k].enumerator);
    }
  }
}

TEST_F(FlowsheetRegistrationTest, EveryRowCreatesItsClassUnderItsName) {
  // Inside a flowsheet, as the nodes of these types live.
  auto fs = makeRoot("TestFlowSheet", Defaults("FS", "test flowsheet"));
  // The flowsheet serves as both parent and root of each node below. It is declared before them
  // and so outlives them.
  Node& root = *fs;
  for (const TypeRow& row : flowsheetTypes) {
    SCOPED_TRACE(row.name);
    // Settings start afresh for each row, so the stages of Column cannot reach the types after it.
    Defaults settings(row.tag, "created by name");
    // Only what the row lists is set. Column gets stages 2, feedStage 1 and typeU, while its typeW
    // option is left unset.
    for (const auto& [name, value] : row.createIntegers)
      settings.setInteger(name, value);
    for (const auto& [name, value] : row.createStrings)
      settings.setString(name, value);
    const std::unique_ptr<Node> node =
        NodeFactory::create(row.name, settings, root.newId(), nullptr, &root, &root);
    // The lines below dereference the node, so the test has to stop here on null.
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(row.isClass(*node)) << typeid(*node).name();
    EXPECT_EQ(node->type(), row.name);
  }
  // The class reports the library's one type-name constant.
  const std::unique_ptr<Node> terminator = NodeFactory::create(
      "Terminator", Defaults("sink", "terminator"), root.newId(), nullptr, &root, &root);
  // Compares addresses, not text: type() must return a reference to the shared constant itself,
  // and an equal string held elsewhere would fail.
  EXPECT_EQ(&terminator->type(), &FlowsheetTypeNames::terminator);
}

// Writes a terminator to a recording store, creates it again from there and looks at the order of
// the reads. That order matters because the restoring constructor has to follow it.
TEST_F(FlowsheetRegistrationTest, ARestoredTerminatorReadsQuantitiesThenOptions) {
  auto fs = makeRoot("TestFlowSheet", Defaults("FS", "test flowsheet"));
  Node& root = *fs;
  const std::unique_ptr<Node> made = NodeFactory::create(
      "Terminator", Defaults("source", "terminator"), root.newId(), nullptr, &root, &root);
  RecordingStore store;
  store.firstFreeId = 100;
  const int id = made->insert(store);
  EXPECT_EQ(store.nodes.at(id).type, "Terminator");
  // Drops the calls made by the insertion, so that what is recorded from here on belongs to the
  // restoration.
  store.calls.clear();
  // The store and the id take the place of settings here: the Defaults are empty, and neither a
  // parent nor a root is given.
  const std::unique_ptr<Node> restored =
      NodeFactory::create("Terminator", Defaults(), id, &store, nullptr, nullptr);
  EXPECT_TRUE(isA<Terminator>(*restored));
  std::vector<std::string> reads;
  for (const std::string& call : store.calls) {
    // Keeps the calls that begin with "read " and cuts each at its last space, so "read Q 7" would
    // become "read Q". The comparison then does not depend on that last word.
    if (call.rfind("read ", 0) == 0) reads.push_back(call.substr(0, call.rfind(' ')));
  }
  // Without seven entries, end() - 7 below would point before the start of the vector.
  ASSERT_GE(reads.size(), 7u);
  // Only the last seven reads are fixed; whatever is read before them is left open.
  EXPECT_EQ(std::vector<std::string>(reads.end() - 7, reads.end()),
            (std::vector<std::string>{"read Q", "read QV", "read QM", "read I", "read IV", "read S",
                                      "read SV"}));
}

// Enters the guard's counter by hand and expects the list of types to stay as long as it was.
TEST_F(FlowsheetRegistrationTest, ASecondRegistrationOnlyCounts) {
  const std::size_t types = NodeFactory::typeDescriptors().size();
  // The count depends on how many guards the program holds, so the test compares with this
  // starting value and asks only that it be at least 1.
  const int before = FlowsheetRegistration::types.count();
  EXPECT_GE(before, 1);
  FlowsheetRegistration::types.enter();
  EXPECT_EQ(FlowsheetRegistration::types.count(), before + 1);
  EXPECT_EQ(NodeFactory::typeDescriptors().size(), types);
  // Balances the enter() above, so that later tests in the same program find the count unchanged.
  FlowsheetRegistration::types.leave();
  EXPECT_EQ(FlowsheetRegistration::types.count(), before);
}

// Every unit type and alias, placed by name with the settings its class
// needs, becomes a vertex of the flowsheet that reports its base's name.
TEST_F(FlowsheetRegistrationTest, EveryUnitTypeAndAliasBecomesAVertex) {
  auto fs = makeRoot("TestFlowSheet", Defaults("FS", "test flowsheet"));
  // The flowsheet's own terminators are its first two vertices, so they lead the expected list.
  std::vector<std::string> placed{"source", "sink"};
  int k = 0;
  for (const typetable::ListedType& e : unittypes::entries()) {
    if (e.category != "unit") continue;
    SCOPED_TRACE(e.name);
    // Numbering from U1 gives each unit its own tag; a repeated tag would be refused as a
    // duplicate vertex.
    const std::string tag = "U" + std::to_string(++k);
    Defaults settings(tag, e.name);
    // An alias is created under its own name, but the node reports the name of its base.
    const std::string base = e.isAlias() ? e.base : e.name;
    // These settings go to the types themselves. An alias is placed with a tag and a description
    // only, even when its base is one of these.
    if (base == "Separator" && !e.isAlias()) settings.setInteger("nOutlets", 2);
    if ((base == "FlashSplitter" || base == "FlashDegasser") && !e.isAlias())
      settings.setString("embeddedTypeStream", "StreamIdealLiquidVapor");
    // If the placing throws, the test ends here, since at(tag) below would have no unit to return.
    ASSERT_NO_THROW(fs->addUnit(e.name, settings));
    EXPECT_EQ(fs->at(tag).type(), base);
    EXPECT_NE(dynamic_cast<Connectivity*>(&fs->at(tag)), nullptr);
    placed.push_back(tag);
  }
  // Fails when a unit type or alias is added to or dropped from the table, and also keeps the loop
  // from passing because its filter matched nothing.
  EXPECT_EQ(k, 31) << "every unit type and alias";
  // Vertices are read back in index order, so this checks the order of placing as well as the
  // tags.
  EXPECT_EQ(readDot(fs->bookkeeping().taskGraph()).vertices, placed);
}

} // namespace
