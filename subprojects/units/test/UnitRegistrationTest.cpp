// The registration of the unit types: descriptors in their order with their
// icons and options, the aliases' presets, every name creating its own
// class, restoring a unit made under an alias, units that create their
// embedded option objects by name, and the counted guard.

#include <utility>

#include "UnitMessages.h"
#include "UnitTestSupport.h"
#include "UnitTypeTable.h"

#include "../../persistency/test/RecordingStore.h"

#include "vurex/test/ErrorMessage.h"
#include "vurex/test/RegisteredTypes.h"
#include "vurex/units/Compressor.h"
#include "vurex/units/Degasser.h"
#include "vurex/units/Divider.h"
#include "vurex/units/Exchanger.h"
#include "vurex/units/FlashDegasser.h"
#include "vurex/units/FlashDrum.h"
#include "vurex/units/FlashSplitter.h"
#include "vurex/units/HeatTransfer.h"
#include "vurex/units/HtuNtu.h"
#include "vurex/units/Mixer.h"
#include "vurex/units/MultiExchanger.h"
#include "vurex/units/MultiReaction.h"
#include "vurex/units/MultiReactionRegistration.h"
#include "vurex/units/MultiReactionTransfer.h"
#include "vurex/units/Multiplier.h"
#include "vurex/units/Pipe.h"
#include "vurex/units/Pump.h"
#include "vurex/units/RatingHeatShellAndTubeFallingFilmReboiler.h"
#include "vurex/units/RatingHeatShellAndTubeHeater.h"
#include "vurex/units/RatingHeatShellAndTubeRecovery.h"
#include "vurex/units/RatingHeatShellAndTubeThermosiphon.h"
#include "vurex/units/Selector.h"
#include "vurex/units/Separator.h"
#include "vurex/units/Splitter.h"
#include "vurex/units/UnitRegistration.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <typeindex>

namespace {

using namespace unittest;
// The table from UnitTypeTable.h is the expected list, so a change to the registered types or
// aliases has to be made there as well.
TEST(UnitRegistrationTest, TypesAndAliasesAreListedInTheirOrder) {
  typetable::expectRegisteredAsTabled(unittypes::entries());
  // Each name once.
  for (const typetable::ListedType& e : unittypes::entries()) {
    // The count runs over the factory's whole list, not just the units, so a name registered a
    // second time by something else fails here too.
    const auto& all = NodeFactory::typeDescriptors();
    EXPECT_EQ(std::count_if(all.begin(), all.end(),
                            [&](const TypeDescriptor& d) { return d.name == e.name; }),
              1)
        << e.name;
    EXPECT_TRUE(NodeFactory::typeDescriptor(e.name).quantityOptions.empty()) << e.name;
  }
}

// The descriptors are what a caller can learn about a type before creating it. Two types advertise
// an integer option, two a string option, and the last loop holds the remaining table entries to
// none, so a new option on a unit type must be added to this test.
TEST(UnitRegistrationTest, OnlyTheParameterisedTypesAdvertiseAnOption) {
  // The divider copies its inlet unscaled to a single outlet; a separator
  // needs two.
  const std::pair<const char*, int> outletCounts[] = {{"Separator", 2}, {"Divider", 1}};
  for (const auto& [type, least] : outletCounts) {
    SCOPED_TRACE(type);
    const TypeDescriptor& d = NodeFactory::typeDescriptor(type);
    // The size is asserted, not merely expected, because the next lines index the first element.
    ASSERT_EQ(d.integerOptions.size(), 1u);
    EXPECT_TRUE(d.stringOptions.empty());
    const IntegerOption& nOutlets = d.integerOptions[0];
    EXPECT_EQ(nOutlets.name, "nOutlets");
    EXPECT_EQ(nOutlets.description, "The number of outlets");
    // This is the value advertised to a caller. The factory does not fill it in when the setting
    // is missing, as TheFactoryAppliesNoAdvertisedValue shows.
    EXPECT_EQ(nOutlets.value, 2);
    EXPECT_EQ(nOutlets.min, least);
    EXPECT_EQ(nOutlets.max, 100); // a hundred outlets
  }

  struct Row {
    const char* type;
    const char* value;
  };
  // The two flash types share the option's name, description and enumerator and differ just in the
  // advertised stream.
  const Row flashes[] = {{.type = "FlashSplitter", .value = "StreamIdealLiquidSolid"},
                         {.type = "FlashDegasser", .value = "StreamIdealLiquidVapor"}};
  for (const Row& row : flashes) {
    SCOPED_TRACE(row.type);
    const TypeDescriptor& d = NodeFactory::typeDescriptor(row.type);
    EXPECT_TRUE(d.integerOptions.empty());
    ASSERT_EQ(d.stringOptions.size(), 1u);
    EXPECT_EQ(d.stringOptions[0].name, "embeddedTypeStream");
    EXPECT_EQ(d.stringOptions[0].description, "internal flash type");
    EXPECT_EQ(d.stringOptions[0].value, row.value);
    EXPECT_EQ(d.stringOptions[0].enumerator, "streamEnum");
    // The value list the option names is published nowhere and checks no
    // value: what bounds the option is the stream types the flash can
    // embed, and the value it advertises must be one of them.
    EXPECT_EQ(NodeFactory::typeDescriptor(row.value).category, "stream");
  }

  for (const typetable::ListedType& e : unittypes::entries()) {
    const std::string name = e.name;
    // Whole names are compared, so an alias of one of these four is not skipped: it must advertise
    // no option, even though its base does.
    if (name == "Separator" || name == "Divider" || name == "FlashSplitter" ||
        name == "FlashDegasser")
      continue;
    SCOPED_TRACE(name);
    const TypeDescriptor& d = NodeFactory::typeDescriptor(name);
    EXPECT_TRUE(d.integerOptions.empty());
    EXPECT_TRUE(d.stringOptions.empty());
  }
}

// ---- creation -------------------------------------------------------------------------------

class UnitCreationTest : public UnitTest {
 protected:
  // The settings are taken by value, so the tag and description written here do not reach the
  // caller's copy. The null argument is the place of the store, which makes this a new object and
  // not a restored one; the root stands in both of the last two places.
  std::unique_ptr<Node> create(const std::string& type, Defaults defaults) {
    defaults.tag = "U1";
    defaults.description = "created by name";
    return NodeFactory::create(type, std::move(defaults), root_.newId(), nullptr, &root_, &root_);
  }
  // Created nodes are given pointers to this root. As a fixture member it outlives the local nodes
  // of a test body, which are destroyed before it.
  Node root_{Defaults("FS", "test flowsheet"), 0, nullptr, nullptr, nullptr};
};

// The result holds a single setting and no tag; create() adds the tag and description afterwards.
Defaults integerSetting(const std::string& name, int value) {
  Defaults d;
  d.setInteger(name, value);
  return d;
}

Defaults stringSetting(const std::string& name, const std::string& value) {
  Defaults d;
  d.setString(name, value);
  return d;
}

// A preset fills in a setting that the caller left out and never replaces one that was given:
// Separator<3> yields 3 outlets with empty settings, but 4 when nOutlets is set to 4. The created
// object reports its base's name, so the alias leaves no trace in type().
TEST_F(UnitCreationTest, AnAliasAddsItsPresetWhereTheCallerSetNothing) {
  struct Row {
    const char* name;
    const char* type;
    Defaults settings;
    // Zero marks a flash row; the test loop uses this field to choose which class to expect.
    int nOutlets;       // for a separator
    const char* stream; // for a flash router
  };
  // clang-format off
  const Row rows[] = {
      {.name = "three outlets preset",      .type = "Separator<3>", .settings = Defaults(),                     .nOutlets = 3, .stream = ""},
      {.name = "the caller's outlets win",  .type = "Separator<3>", .settings = integerSetting("nOutlets", 4),  .nOutlets = 4, .stream = ""},
      {.name = "two outlets preset",        .type = "Separator<2>", .settings = Defaults(),                     .nOutlets = 2, .stream = ""},
      {.name = "ideal liquid-vapour drum",  .type = "FlashDegasser<StreamIdealLiquidVapor>", .settings = Defaults(), .nOutlets = 0, .stream = "StreamIdealLiquidVapor"},
      {.name = "NRTL liquid-vapour drum",   .type = "FlashDegasser<StreamNrtl1LiquidVapor>", .settings = Defaults(), .nOutlets = 0, .stream = "StreamNrtl1LiquidVapor"},
      {.name = "the caller's stream wins",  .type = "FlashDegasser<StreamNrtl1LiquidVapor>", .settings = stringSetting("embeddedTypeStream", "StreamIdealLiquidVapor"), .nOutlets = 0, .stream = "StreamIdealLiquidVapor"},
      {.name = "liquid-solid-vapour split", .type = "FlashSplitter<StreamIdealLiquidSolidVapor>", .settings = Defaults(), .nOutlets = 0, .stream = "StreamIdealLiquidSolidVapor"},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The row's settings are copied on the way into create(), so the const table stays as written.
    const std::unique_ptr<Node> node = create(row.type, row.settings);
    if (row.nOutlets > 0) {
      const auto* separator = dynamic_cast<const Separator*>(node.get());
      ASSERT_NE(separator, nullptr);
      // The value is read from the built object and not from its settings, which proves that the
      // preset reached the constructor.
      EXPECT_EQ(separator->nOutlets.value(), row.nOutlets);
      EXPECT_EQ(separator->type(), "Separator");
    } else if (const auto* degasser = dynamic_cast<const FlashDegasser*>(node.get())) {
      EXPECT_EQ(degasser->embeddedTypeStream.value(), row.stream);
      EXPECT_EQ(degasser->type(), "FlashDegasser");
    } else {
      // A node that is neither a separator row nor a FlashDegasser must be a FlashSplitter. The
      // assertion stops the test before a null pointer is used if it is something else.
      const auto* splitter = dynamic_cast<const FlashSplitter*>(node.get());
      ASSERT_NE(splitter, nullptr);
      EXPECT_EQ(splitter->embeddedTypeStream.value(), row.stream);
      EXPECT_EQ(splitter->type(), "FlashSplitter");
    }
  }
}

// An advertised value is information, not a default. Separator advertises 2 outlets, yet creating
// it without nOutlets fails in its constructor with -1. An alias succeeds where its base fails
// here because its preset supplies the setting.
TEST_F(UnitCreationTest, TheFactoryAppliesNoAdvertisedValue) {
  // Created by their own names without the setting, the classes fail as
  // they do when built directly; the error passes through unchanged.
  const std::string unknownStream =
      thrownBy("NodeFactory::create") + "Object factory error: Unsupported type: type  not found\n";
  struct Row {
    const char* type;
    std::string message;
  };
  // clang-format off
  const Row rows[] = {
      {.type = "Separator",     .message = thrownBy("Object::retrieveInteger") + "Generic Run-Time error: Integer parameter nOutlets = -1 must be stricly greater than 1\n"},
      {.type = "FlashSplitter", .message = unknownStream + calledFrom("FlashSplitter::FlashSplitter")},
      {.type = "FlashDegasser", .message = unknownStream + calledFrom("FlashDegasser::FlashDegasser")},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    // The whole text is compared, so a line added by the factory on the way out, such as a further
    // "Called from function", would fail the row.
    EXPECT_EQ(messageOf([&] { create(row.type, Defaults()); }), row.message);
  }
}

// A check that a node is of class T.
template <class T>
bool isA(const Node& node) {
  // typeid on a reference to a polymorphic object gives its dynamic type, so this accepts exactly
  // T. A dynamic_cast would also accept a class derived from T and miss a name wired to the wrong
  // subclass.
  return std::type_index(typeid(node)) == std::type_index(typeid(T));
}

// The rows map base names to classes, and the second loop covers the aliases. Settings appear
// where the constructor cannot do without them: Separator, FlashSplitter and FlashDegasser.
// MultiReaction<2> looks like an alias but is a name of its own, since the object reports it
// unchanged.
TEST_F(UnitCreationTest, EveryNameBuildsItsOwnClassAndReportsItsBaseName) {
  struct Row {
    const char* type;
    Defaults settings;
    // Holding the check as a function lets a single loop test a different class for each row.
    std::function<bool(const Node&)> isClass;
  };
  const Defaults none;
  const Defaults twoOutlets = integerSetting("nOutlets", 2);
  const Defaults liquidVapour = stringSetting("embeddedTypeStream", "StreamIdealLiquidVapor");
  const Defaults liquidSolid = stringSetting("embeddedTypeStream", "StreamIdealLiquidSolid");
  // clang-format off
  const Row rows[] = {
      {"Divider", none, isA<Divider>},
      {"Mixer", none, isA<Mixer>},
      {"Separator", twoOutlets, isA<Separator>},
      {"FlashDrum", none, isA<FlashDrum>},
      {"Degasser", none, isA<Degasser>},
      {"Splitter", none, isA<Splitter>},
      {"FlashSplitter", liquidSolid, isA<FlashSplitter>},
      {"HtuNtu", none, isA<HtuNtu>},
      {"Multiplier", none, isA<Multiplier>},
      {"Exchanger", none, isA<Exchanger>},
      {"Compressor", none, isA<Compressor>},
      {"MultiExchanger", none, isA<MultiExchanger>},
      {"FlashDegasser", liquidVapour, isA<FlashDegasser>},
      {"HeatTransfer", none, isA<HeatTransfer>},
      {"RatingHeatShellAndTubeThermosiphon", none, isA<RatingHeatShellAndTubeThermosiphon>},
      {"RatingHeatShellAndTubeHeater", none, isA<RatingHeatShellAndTubeHeater>},
      {"RatingHeatShellAndTubeFallingFilmReboiler", none, isA<RatingHeatShellAndTubeFallingFilmReboiler>},
      {"RatingHeatShellAndTubeRecovery", none, isA<RatingHeatShellAndTubeRecovery>},
      {"Pipe", none, isA<Pipe>},
      {"Pump", none, isA<Pump>},
      {"Selector", none, isA<Selector>},
      {"MultiReaction<2>", none, isA<MultiReaction<2>>},
      {"MultiReactionTransfer", none, isA<MultiReactionTransfer>},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    const std::unique_ptr<Node> node = create(row.type, row.settings);
    ASSERT_NE(node, nullptr);
    // The streamed class name tells which class was built when the check fails.
    EXPECT_TRUE(row.isClass(*node)) << typeid(*node).name();
    EXPECT_EQ(node->type(), row.type);
  }
  // Every alias builds its base's class and reports the base's name.
  for (const typetable::ListedType& e : unittypes::entries()) {
    if (!e.isAlias()) continue;
    SCOPED_TRACE(e.name);
    // The settings are empty on purpose: an alias of a type that requires a setting can be built
    // here only if its preset provides it.
    const std::unique_ptr<Node> node = create(e.name, Defaults());
    EXPECT_EQ(node->type(), e.base);
  }
}

// ---- restoring --------------------------------------------------------------------------------

// The reads that the creator made while restoring, without their table ids.
std::vector<std::string> readsOf(const RecordingStore& store) {
  // The order of the calls is kept, because the restoring test compares it.
  std::vector<std::string> reads;
  for (const std::string& call : store.calls) {
    // rfind with position 0 tests for a prefix, and the second rfind cuts off the last word. A
    // call recorded as "read QV 100" becomes "read QV", so the expected list does not depend on
    // ids.
    if (call.rfind("read ", 0) == 0) reads.push_back(call.substr(0, call.rfind(' ')));
  }
  return reads;
}

// The alias matters only at creation. Saving writes the base name and the stream setting, and
// restoring uses those two. The NRTL stream is chosen because it differs from the advertised
// StreamIdealLiquidVapor; with the ideal one, a restore that fell back to the advertised value
// would go unnoticed.
TEST_F(UnitCreationTest, AUnitMadeUnderAnAliasIsRestoredUnderItsBaseName) {
  RecordingStore store;
  store.firstFreeId = 100;
  const std::unique_ptr<Node> made = create("FlashDegasser<StreamNrtl1LiquidVapor>", Defaults());
  // insert() returns the id under which the store holds the node, and the restore needs the same
  // id.
  const int id = made->insert(store);
  EXPECT_EQ(store.nodes.at(id).type, "FlashDegasser");
  // The stored setting, not the alias and not the advertised value, is
  // what comes back.
  store.calls.clear();
  // The calls recorded while saving are cleared first, so that the reads counted below come from
  // this creation alone. The settings are empty, hence the stream name can come only from the
  // store.
  const std::unique_ptr<Node> restored =
      NodeFactory::create(store.nodes.at(id).type, Defaults(), id, &store, nullptr, nullptr);
  const auto* degasser = dynamic_cast<const FlashDegasser*>(restored.get());
  ASSERT_NE(degasser, nullptr);
  EXPECT_EQ(degasser->type(), "FlashDegasser");
  EXPECT_EQ(degasser->embeddedTypeStream.value(), "StreamNrtl1LiquidVapor");
  // The creator reads the quantities, then the options: the last seven
  // reads, after what the constructor read itself.
  const std::vector<std::string> reads = readsOf(store);
  // The range below starts seven elements before the end, which is valid only if there are that
  // many.
  ASSERT_GE(reads.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(reads.end() - 7, reads.end()),
            (std::vector<std::string>{"read Q", "read QV", "read QM", "read I", "read IV", "read S",
                                      "read SV"}));
}

// A restore that fails must give the same error through the factory as through the constructor.
// The expected text is therefore taken from a direct construction with the same arguments and not
// written out.
TEST_F(UnitCreationTest, AFailingRestorePassesTheClassErrorOnUnchanged) {
  RecordingStore store;
  store.firstFreeId = 100;
  const std::unique_ptr<Node> made = create("Separator", integerSetting("nOutlets", 3));
  const int id = made->insert(store);
  // A stored separator without its number of outlets.
  ASSERT_EQ(store.integers.erase({id, "nOutlets"}), 1u);
  const std::string direct =
      messageOf([&] { Separator separator(Defaults(), id, &store, nullptr, nullptr); });
  // Without this check the test would also pass if neither way threw, since both texts would then
  // be "(nothing thrown)".
  EXPECT_NE(direct, "(nothing thrown)");
  EXPECT_EQ(messageOf([&] {
              NodeFactory::create("Separator", Defaults(), id, &store, nullptr, nullptr);
            }),
            direct);
}

TEST_F(UnitCreationTest, ANewUnitReadsNothing) {
  // Without a store the creator builds the object and reads nothing: the
  // settings it was given are what the object holds.
  const std::unique_ptr<Node> node = create("Separator", integerSetting("nOutlets", 5));
  // The cast to a reference throws std::bad_cast if the node is of another class, so no null check
  // is needed.
  EXPECT_EQ(dynamic_cast<const Separator&>(*node).nOutlets.value(), 5);
}

// ---- embedded option objects by name ------------------------------------------------------------

TEST_F(UnitCreationTest, UnitsCreateTheirEmbeddedObjectsByName) {
  struct Row {
    const char* first;
    const char* second;
  };
  // clang-format off
  const Row ratings[] = {
      {.first = "RatingHeatShellAndTubeThermosiphon",        .second = "RatingHeatShellAndTubeRecovery"},
      {.first = "RatingHeatShellAndTubeHeater",              .second = "RatingHeatShellAndTubeFallingFilmReboiler"},
  };
  // clang-format on
  for (const Row& row : ratings) {
    SCOPED_TRACE(row.first);
    Defaults settings;
    settings.setString("processSide", "P1");
    // The count and the indexed names belong together: with 2, the indices 0 and 1 are set below.
    settings.setInteger("nRatings", 2);
    settings.setString("embeddedTypeRatings[0]", row.first);
    settings.setString("embeddedTypeRatings[1]", row.second);
    const std::unique_ptr<Node> node = create("HeatTransfer", settings);
    const auto& unit = dynamic_cast<const HeatTransfer&>(*node);
    ASSERT_EQ(unit.ratings.size(), 2u);
    EXPECT_EQ(unit.ratings[0]->type(), row.first);
    EXPECT_EQ(unit.ratings[1]->type(), row.second);
    // The tag of an embedded object is the member's name with its index, not the type it was
    // created from.
    EXPECT_EQ(unit.ratings[1]->tag(), "ratings[1]");
  }

  Defaults settings;
  // MultiExchanger follows the same scheme with its own setting names, whose spelling must match
  // exactly, including the lower-case m.
  settings.setInteger("nmultiReactions", 1);
  settings.setString("embeddedTypemultiReactions[0]", "MultiReaction<2>");
  const std::unique_ptr<Node> node = create("MultiExchanger", settings);
  const auto& exchanger = dynamic_cast<const MultiExchanger&>(*node);
  ASSERT_EQ(exchanger.multiReactions.size(), 1u);
  // The class and the reported name are checked separately, because type() alone would not show
  // which class was built.
  EXPECT_TRUE(isA<MultiReaction<2>>(*exchanger.multiReactions[0]));
  EXPECT_EQ(exchanger.multiReactions[0]->type(), "MultiReaction<2>");
}

// ---- the guard
// ------------------------------------------------------------------------------------

// Counted from the guards held when the test starts: the registration's own,
// and those that other tests of the process keep for its lifetime.
TEST(UnitGuardTest, FurtherGuardsOnlyCount) {
  const std::size_t types = NodeFactory::typeDescriptors().size();
  const int units = UnitRegistration::types.count();
  EXPECT_GE(units, 1) << "the registration's own guard";
  const int multiReactions = MultiReactionRegistration::types.count();
  {
    const UnitRegistration::Guard another;
    EXPECT_EQ(UnitRegistration::types.count(), units + 1);
    // A unit guard also takes a guard on the multi-reaction types, so both counts rise by one and
    // fall by one together.
    EXPECT_EQ(MultiReactionRegistration::types.count(), multiReactions + 1);
    EXPECT_EQ(NodeFactory::typeDescriptors().size(), types);
  }
  EXPECT_EQ(UnitRegistration::types.count(), units);
  EXPECT_EQ(MultiReactionRegistration::types.count(), multiReactions);
}

// Letting the count reach zero must leave the types registered and usable. The child shares no
// memory with the test process, so the other tests keep their guards. Its exit code is the only
// verdict the parent gets, hence the flag instead of EXPECT macros. std::_Exit ends the child
// without running static destructors, so guards already counted out here are not released a second
// time.
TEST(UnitGuardTest, LastGuardRemovesNothing) {
  // In a child process: every guard held is released there only.
  EXPECT_EXIT(
      {
        while (UnitRegistration::types.count() > 0)
          UnitRegistration::types.leave();
        bool kept = true;
        kept = kept && typetable::registeredRun(unittypes::entries()) ==
                           typetable::namesOf(unittypes::entries());
        fillKernelComponents();
        for (const typetable::ListedType& e : unittypes::entries()) {
          // Aliases and entries of other categories are left out; what is tried here is that each
          // base unit can still be created.
          if (e.category != "unit" || e.isAlias()) continue;
          Defaults settings(e.name, "");
          // The same two settings go to each type, so the loop needs no table of requirements; a
          // type without such a setting must still be created with them present.
          settings.setInteger("nOutlets", 2)
              .setString("embeddedTypeStream", "StreamIdealLiquidVapor");
          try {
            NodeFactory::create(e.name, settings, 0, nullptr, nullptr, nullptr);
          } catch (const Error& error) {
            // The failure is printed and the loop goes on, so one run names each type that raised
            // an Error and not just the first.
            std::fprintf(stderr, "%s: %s", e.name.c_str(), error.message().c_str());
            kept = false;
          }
        }
        std::_Exit(kept ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

} // namespace
