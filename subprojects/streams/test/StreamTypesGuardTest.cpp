// The registration of the stream types: the descriptors in their order, the
// class and phases behind every name over the kernel's components,
// restoring from a store, and the counted guard.

#include "StreamTestFixture.h"

#include "../../persistency/test/RecordingStore.h"

#include "vurex/persistency/NodeFactory.h"
#include "vurex/phases/PhaseTypesGuard.h"
#include "vurex/streams/FlashLlTx.h"
#include "vurex/streams/FlashVl.h"
#include "vurex/streams/FlashVlT.h"
#include "vurex/streams/FlashVlTx.h"
#include "vurex/streams/StreamOne.h"
#include "vurex/streams/StreamOneSolid.h"
#include "vurex/streams/StreamSimple.h"
#include "vurex/streams/StreamTabularLiquidLiquid.h"
#include "vurex/streams/StreamTabularLiquidVapor.h"
#include "vurex/streams/StreamTwo.h"
#include "vurex/streams/StreamTwoSolid.h"
#include "vurex/streams/StreamTypesGuard.h"
#include "vurex/test/ErrorMessage.h"
#include "vurex/test/RegisteredTypes.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <iterator>
#include <map>
#include <typeindex>
#include <utility>

namespace {

using ::testing::ElementsAreArray;
using Vurex::Value;

// The string options of a stream type.
enum class Options { none, onePhase, oneFluidPhase, vapourLiquid, liquidLiquid };

// The table is read on the first call and kept for the rest of the run. The reference handed out,
// and the row pointers that rows() takes from it, therefore stay valid in every test.
const std::vector<typetable::ListedType>& streamRows() {
  static const std::vector<typetable::ListedType> rows =
      typetable::read(VUREX_TYPE_TABLE_DIR "/stream-types.tsv");
  return rows;
}

// The options of the stream types that have some; an alias presets every
// option of its base, so it lists none.
Options optionsOfType(const std::string& name) {
  // Only base types are keys here. A name that is absent, such as an alias or a StreamSimple type,
  // falls through to Options::none below instead of failing, so a new type with options must be
  // entered or its descriptor check expects an empty list.
  static const std::map<std::string, Options> withOptions = {
      {"StreamOne", Options::onePhase},          {"StreamVl", Options::vapourLiquid},
      {"StreamVlT", Options::vapourLiquid},      {"StreamVlTx", Options::vapourLiquid},
      {"StreamLlTx", Options::liquidLiquid},     {"StreamOneSolid", Options::oneFluidPhase},
      {"StreamSolidVlT", Options::vapourLiquid}, {"StreamSolidVlTx", Options::vapourLiquid},
  };
  const auto found = withOptions.find(name);
  return found == withOptions.end() ? Options::none : found->second;
}

// Builds the options a descriptor must list, in order. The descriptor test compares their JSON
// text, so a changed description or default counts as a difference just as a changed name does.
// The two-phase cases differ only in the default of the first phase: vapor for vapourLiquid,
// liquid for liquidLiquid.
std::vector<StringOption> optionsOf(Options options) {
  const auto phase = [](const char* name, const char* description, const char* value) {
    return StringOption(name, description, value, "phaseEnum");
  };
  switch (options) {
  case Options::none:
    return {};
  case Options::onePhase:
    return {phase("embeddedTypePhase", "type of the embedded phase", "PhaseIdeal<vapor>")};
  case Options::oneFluidPhase:
    return {phase("embeddedTypePhase", "type of the embedded fluid phase", "PhaseIdeal<vapor>")};
  case Options::vapourLiquid:
    return {phase("embeddedTypePhase[0]", "phase type for phase 1", "PhaseIdeal<vapor>"),
            phase("embeddedTypePhase[1]", "phase type for phase 2", "PhaseIdeal<liquid>")};
  case Options::liquidLiquid:
    return {phase("embeddedTypePhase[0]", "phase type for phase 1", "PhaseIdeal<liquid>"),
            phase("embeddedTypePhase[1]", "phase type for phase 2", "PhaseIdeal<liquid>")};
  }
  return {};
}

// The rows to check and their names: every row, or the aliases only.
struct Rows {
  // Not owned: these point into the static table of streamRows(). Entry i belongs to names[i],
  // since rows() fills both vectors in the same step.
  std::vector<const typetable::ListedType*> present;
  std::vector<std::string> names;
};

Rows rows(bool aliasesOnly = false) {
  Rows result;
  for (const typetable::ListedType& e : streamRows()) {
    if (aliasesOnly && !e.isAlias()) continue;
    result.present.push_back(&e);
    result.names.push_back(e.name);
  }
  return result;
}

// The names of the factory's first `count` entries of category `category`.
std::vector<std::string> registered(const std::string& category, std::size_t count) {
  // Entries beyond the first `count` are ignored, so types of the same category registered later
  // do not disturb the comparison. With fewer entries than `count` the result is simply shorter,
  // and the caller's comparison with the expected names fails.
  std::vector<std::string> names;
  for (const TypeDescriptor& d : NodeFactory::typeDescriptors()) {
    if (d.category == category && names.size() < count) names.push_back(d.name);
  }
  return names;
}

// Checks the order first, by comparing the leading "stream" entries of the factory with the
// table's names, and then looks each descriptor up by name to compare its options. A stream type
// has string options at most, so the integer and quantity lists must be empty.
TEST(StreamTypesTest, DescriptorsAreListedInTheirOrder) {
  const Rows expected = rows();
  EXPECT_THAT(registered("stream", expected.names.size()), ElementsAreArray(expected.names));
  typetable::expectRegisteredAsTabled(streamRows());
  for (const typetable::ListedType* e : expected.present) {
    SCOPED_TRACE(e->name);
    const TypeDescriptor& d = NodeFactory::typeDescriptor(e->name);
    EXPECT_TRUE(d.integerOptions.empty());
    EXPECT_TRUE(d.quantityOptions.empty());
    const std::vector<StringOption> options =
        optionsOf(e->isAlias() ? Options::none : optionsOfType(e->name));
    // Fatal on a mismatch, because the loop below indexes both vectors with the same k.
    ASSERT_EQ(d.stringOptions.size(), options.size());
    for (std::size_t k = 0; k < options.size(); ++k)
      EXPECT_EQ(d.stringOptions[k].toJson(), options[k].toJson());
  }
}

// Creation over the kernel's five components.
using StreamCreationTest = streamtest::StreamTest;

// Creates a node outside any store: id 0 and a null store. Whatever the node needs must then come
// from `defaults` or from the presets of an alias.
std::unique_ptr<Node> create(const std::string& name, const Defaults& defaults) {
  return NodeFactory::create(name, defaults, 0, nullptr, nullptr, nullptr);
}

// The class of each base type with options, and whether it adds an ideal
// solid phase after its fluid phases.
struct Base {
  // Compared with typeid of the dereferenced node, which gives the exact dynamic class; an object
  // of a derived class would not match.
  std::type_index type;
  bool solid;
};

// Looked up with at() under the base name of an alias. An alias whose base is missing here makes
// at() throw, which fails the test, so a base must be added together with its first alias.
const std::map<std::string, Base>& bases() {
  static const std::map<std::string, Base> classes = {
      {"StreamOne", {typeid(StreamOne), false}},
      {"StreamVlT", {typeid(StreamTwo<FlashVlT>), false}},
      {"StreamVlTx", {typeid(StreamTwo<FlashVlTx>), false}},
      {"StreamLlTx", {typeid(StreamTwo<FlashLlTx>), false}},
      {"StreamOneSolid", {typeid(StreamOneSolid), true}},
      {"StreamSolidVlT", {typeid(StreamTwoSolid<FlashVlT>), true}},
      {"StreamSolidVlTx", {typeid(StreamTwoSolid<FlashVlTx>), true}},
  };
  return classes;
}

// The type that a phase created as `phaseType` reports ("PhaseIdeal" for
// "PhaseIdeal<vapor>"), and its "typeP" (the activity phases are liquids).
std::pair<std::string, std::string> reportedPhase(const std::string& phaseType) {
  // For "PhaseIdeal<vapor>" the bracket is at index 10 and the length is 17, so the type is the
  // first 10 characters and typeP the 17 - 10 - 2 = 5 characters from index 11, "vapor". This
  // relies on '>' being the last character. "PhaseNrtl1" has no bracket and gives {"PhaseNrtl1",
  // "liquid"}.
  const std::size_t open = phaseType.find('<');
  if (open == std::string::npos) return {phaseType, "liquid"};
  return {phaseType.substr(0, open), phaseType.substr(open + 1, phaseType.size() - open - 2)};
}

const std::string& typeP(const Phase::Mass& phase) {
  // The phase's entropy hides the string item accessor.
  return static_cast<const Object&>(phase).S("typeP");
}

// An alias leaves no trace of its own name in the node: the class and type() are those of the
// base, and only the preset options and the phases built from them differ. The defaults passed
// carry just a tag and a description, so the phases can come from the presets alone.
TEST_F(StreamCreationTest, AliasesPresetTheirPhases) {
  const Rows aliases = rows(true);
  for (const typetable::ListedType* e : aliases.present) {
    SCOPED_TRACE(e->name);
    const std::unique_ptr<Node> node = create(e->name, Defaults("S1", "stream"));
    // Must precede the typeid below, which throws std::bad_typeid when applied to a dereferenced
    // null pointer.
    ASSERT_NE(node, nullptr);
    const Base& base = bases().at(e->base);
    EXPECT_EQ(std::type_index(typeid(*node)), base.type);
    EXPECT_EQ(node->type(), e->base);
    auto& stream = dynamic_cast<Stream&>(*node);
    // The phases in the order of their options: "embeddedTypePhase", or
    // "embeddedTypePhase[0]" and "embeddedTypePhase[1]".
    std::vector<std::string> phases;
    for (const auto& [option, phase] : e->presets) {
      EXPECT_EQ(stream.Object::S(option), phase) << option;
      phases.push_back(phase);
    }
    // Tested before the solid phase is appended; afterwards the list of a solid type could not be
    // empty, and an alias without presets would pass this check.
    ASSERT_FALSE(phases.empty());
    if (base.solid) phases.emplace_back("PhaseIdeal<solid>");
    // Counts the solid phase too. It is fatal because the loop indexes the stream's phases by the
    // expected list.
    ASSERT_EQ(stream.phases().size(), phases.size());
    for (std::size_t i = 0; i < phases.size(); ++i) {
      SCOPED_TRACE(phases[i]);
      const auto [type, phaseType] = reportedPhase(phases[i]);
      EXPECT_EQ(stream.phases()[i]->type(), type);
      EXPECT_EQ(typeP(*stream.phases()[i]), phaseType);
    }
  }
}

TEST_F(StreamCreationTest, TypesWithoutOptionsCreateTheirClass) {
  struct Row {
    const char* name;
    std::type_index type;
    // The expected "typeP" values in the stream's own phase order, which is vapor, liquid, solid
    // and not the order in the name: "StreamSimpleLiquidSolidVapor" has its vapor first.
    std::vector<std::string> phases;
  };
  // clang-format off
  const Row cases[] = {
      {.name = "StreamSimpleLiquid",           .type = typeid(StreamSimple<0, 1, 0>), .phases = {"liquid"}},
      {.name = "StreamSimpleSolid",            .type = typeid(StreamSimple<0, 0, 1>), .phases = {"solid"}},
      {.name = "StreamSimpleVapor",            .type = typeid(StreamSimple<1, 0, 0>), .phases = {"vapor"}},
      {.name = "StreamSimpleLiquidSolid",      .type = typeid(StreamSimple<0, 1, 1>), .phases = {"liquid", "solid"}},
      {.name = "StreamSimpleLiquidSolidVapor", .type = typeid(StreamSimple<1, 1, 1>), .phases = {"vapor", "liquid", "solid"}},
  };
  // clang-format on
  for (const Row& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<Node> node = create(c.name, Defaults("S1", "stream"));
    EXPECT_EQ(std::type_index(typeid(*node)), c.type);
    // Unlike an alias, these types report the very name they were created under.
    EXPECT_EQ(node->type(), c.name);
    auto& stream = dynamic_cast<Stream&>(*node);
    ASSERT_EQ(stream.phases().size(), c.phases.size());
    for (std::size_t i = 0; i < c.phases.size(); ++i) {
      // The type is the same for every phase here, so only typeP tells them apart.
      EXPECT_EQ(stream.phases()[i]->type(), "PhaseSimple");
      EXPECT_EQ(typeP(*stream.phases()[i]), c.phases[i]);
    }
  }
}

// A setting replaces the preset of the same option and leaves the others alone:
// "StreamIdealLiquidVapor" with only "embeddedTypePhase[1]" set to "PhaseNrtl2" keeps its preset
// "PhaseIdeal<vapor>" as phase 0. The "StreamVlTx" row is a base type without presets, so it has
// to name both phases.
TEST_F(StreamCreationTest, CallerSettingsWinOverPresets) {
  using Settings = std::vector<std::pair<std::string, std::string>>;
  struct Row {
    const char* name;
    Settings settings; // the caller's
    std::type_index type;
    // The name type() must return: the base type for an alias, the type itself for "StreamVlTx".
    const char* reports;
    std::vector<std::string> phases;
  };
  // clang-format off
  const Row cases[] = {
      {.name = "StreamVapor",            .settings = {},                                                .type = typeid(StreamOne),             .reports = "StreamOne",  .phases = {"PhaseIdeal<vapor>"}},
      {.name = "StreamVapor",            .settings = {{"embeddedTypePhase", "PhaseIdeal<liquid>"}},     .type = typeid(StreamOne),             .reports = "StreamOne",  .phases = {"PhaseIdeal<liquid>"}},
      {.name = "StreamLiquid",           .settings = {},                                                .type = typeid(StreamOne),             .reports = "StreamOne",  .phases = {"PhaseIdeal<liquid>"}},
      {.name = "StreamIdealLiquidVapor", .settings = {},                                                .type = typeid(StreamTwo<FlashVlT>),   .reports = "StreamVlT",  .phases = {"PhaseIdeal<vapor>", "PhaseIdeal<liquid>"}},
      {.name = "StreamIdealLiquidVapor", .settings = {{"embeddedTypePhase[1]", "PhaseNrtl2"}},          .type = typeid(StreamTwo<FlashVlT>),   .reports = "StreamVlT",  .phases = {"PhaseIdeal<vapor>", "PhaseNrtl2"}},
      {.name = "StreamVlTx",             .settings = {{"embeddedTypePhase[0]", "PhasePengRobinson<vapor>"},
                                                      {"embeddedTypePhase[1]", "PhasePengRobinson<liquid>"}}, .type = typeid(StreamTwo<FlashVlTx>), .reports = "StreamVlTx", .phases = {"PhasePengRobinson<vapor>", "PhasePengRobinson<liquid>"}},
  };
  // clang-format on
  for (const Row& c : cases) {
    // The number of settings tells apart rows with the same name, such as "StreamVapor" with 0 and
    // with 1.
    SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(c.settings.size()) + " settings");
    Defaults defaults("S1", "stream");
    for (const auto& [option, value] : c.settings)
      defaults.setString(option, value);
    const std::unique_ptr<Node> node = create(c.name, defaults);
    EXPECT_EQ(std::type_index(typeid(*node)), c.type);
    EXPECT_EQ(node->type(), c.reports);
    auto& stream = dynamic_cast<Stream&>(*node);
    ASSERT_EQ(stream.phases().size(), c.phases.size());
    for (std::size_t i = 0; i < c.phases.size(); ++i) {
      // The option name depends on the number of phases: a single phase uses the name without an
      // index, while the second of two is "embeddedTypePhase[1]".
      const std::string option = c.phases.size() == 1
                                     ? "embeddedTypePhase"
                                     : "embeddedTypePhase[" + std::to_string(i) + "]";
      EXPECT_EQ(stream.Object::S(option), c.phases[i]);
      EXPECT_EQ(stream.phases()[i]->type(), reportedPhase(c.phases[i]).first);
      EXPECT_EQ(typeP(*stream.phases()[i]), reportedPhase(c.phases[i]).second);
    }
  }
}

// The values that the type listing advertises are not creation settings.
TEST_F(StreamCreationTest, BaseTypesTakeNoAdvertisedPhase) {
  // One type with a single phase option and one with two. Their descriptors list defaults such as
  // "PhaseIdeal<vapor>", yet creating them without a phase setting must end in an error.
  for (const char* name : {"StreamOne", "StreamVlT"}) {
    SCOPED_TRACE(name);
    EXPECT_THAT(messageOf([&] { create(name, Defaults("S1", "stream")); }),
                ::testing::HasSubstr("not found"));
  }
}

// Round trip through a store. The node is saved under its base type, so the alias and its presets
// are unavailable on the way back and the phase types have to be restored from the stored options.
TEST_F(StreamCreationTest, StoredAliasComesBackAsItsBaseType) {
  const auto made = create("StreamIdealLiquidVapor", Defaults("S1", "stream"));
  auto& stream = dynamic_cast<StreamTwo<FlashVlT>&>(*made);
  // Sets values on the stream and on both phases, each a different number, so that a value lost or
  // restored to the wrong place shows up below.
  stream.temperature = Value(340.0, "K");
  stream.pressure = Value(3e5, "Pa");
  stream.phase0().fraction = Value(0.3);
  stream.phase1().x[2] = Value(0.9);

  RecordingStore store;
  store.firstFreeId = 10;
  // The id is taken from insert() and used for both the lookup and the restore, so the test does
  // not depend on how the store numbers its nodes.
  const int id = made->insert(store);
  EXPECT_EQ(store.nodes.at(id).type, "StreamVlT");
  // The defaults are empty. Without a store a base type cannot be created this way, as
  // BaseTypesTakeNoAdvertisedPhase shows, so success here means the phases were read from the
  // store.
  const std::unique_ptr<Node> node =
      NodeFactory::create(store.nodes.at(id).type, Defaults(), id, &store, nullptr, nullptr);
  ASSERT_EQ(std::type_index(typeid(*node)), std::type_index(typeid(StreamTwo<FlashVlT>)));
  auto& restored = dynamic_cast<StreamTwo<FlashVlT>&>(*node);
  EXPECT_EQ(restored.type(), "StreamVlT");
  EXPECT_EQ(restored.embeddedTypePhase[0].value(), "PhaseIdeal<vapor>");
  EXPECT_EQ(restored.embeddedTypePhase[1].value(), "PhaseIdeal<liquid>");
  EXPECT_EQ(restored.phase0().type(), "PhaseIdeal");
  EXPECT_EQ(typeP(restored.phase0()), "vapor");
  EXPECT_EQ(typeP(restored.phase1()), "liquid");
  // Compared exactly, without a tolerance: storing and restoring must not alter a number.
  EXPECT_EQ(restored.temperature.value(), 340.0);
  EXPECT_EQ(restored.pressure.value(), 3e5);
  EXPECT_EQ(restored.phase0().fraction.value(), 0.3);
  EXPECT_EQ(restored.phase1().x[2].value(), 0.9);
}

// The count starts at 1 and runs 2, 3, 2, 1 as the guards enter and leave their scopes. The number
// of descriptors must not change while guards come and go, since a second registration would list
// the types twice.
TEST(StreamTypesGuardTest, FurtherGuardsOnlyCount) {
  const std::size_t types = NodeFactory::typeDescriptors().size();
  EXPECT_EQ(streamTypeRegistrations(), 1) << "the library's own guard";
  {
    // The guard needs a name: an unnamed temporary would be destroyed at the end of its statement
    // and the count would be back at 1 on the next line.
    const StreamTypesGuard second;
    EXPECT_EQ(streamTypeRegistrations(), 2);
    {
      const StreamTypesGuard third;
      EXPECT_EQ(streamTypeRegistrations(), 3);
    }
    EXPECT_EQ(streamTypeRegistrations(), 2);
    EXPECT_EQ(NodeFactory::typeDescriptors().size(), types);
  }
  EXPECT_EQ(streamTypeRegistrations(), 1);
  EXPECT_THAT(registered("stream", rows().names.size()), ElementsAreArray(rows().names));
}

// With the count at 0 the descriptors must still be listed in order and an alias must still be
// creatable. The child fills the components itself because this test has no fixture to do so, and
// passes its verdict on as the exit code, 0 for success. std::_Exit skips the static destructors,
// so none of them can release a registration after the count has reached 0.
TEST(StreamTypesGuardTest, LastGuardRemovesNothing) {
  // In a child process: the library's own guard is released there only.
  EXPECT_EXIT(
      {
        unregisterStreamTypes();
        bool kept = streamTypeRegistrations() == 0 &&
                    registered("stream", rows().names.size()) == rows().names;
        fillKernelComponents();
        kept = kept && create("StreamVapor", Defaults("S1", "")) != nullptr;
        std::_Exit(kept ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

} // namespace
