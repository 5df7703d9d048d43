// The registration of the reaction types and of the two multi-phase
// reactions: descriptors in their order, aliases, the classes created by
// name, restoring from a store, and the counted guards.

#include "ReactionTestSupport.h"

#include "../../persistency/test/RecordingStore.h"

#include "vurex/test/RegisteredTypes.h"
#include "vurex/units/MultiReaction.h"
#include "vurex/units/MultiReactionRegistration.h"
#include "vurex/units/MultiReactionTransfer.h"
#include "vurex/units/ReactionEquilibrium.h"
#include "vurex/units/ReactionOxidationCO.h"
#include "vurex/units/ReactionOxidationEquilibriumCH4.h"
#include "vurex/units/ReactionOxidationEquilibriumN2.h"
#include "vurex/units/ReactionOxidationHydrocarbon.h"
#include "vurex/units/ReactionOxidationMeOH.h"
#include "vurex/units/ReactionOxidationN2.h"
#include "vurex/units/ReactionOxidationNH3.h"
#include "vurex/units/ReactionOxidationPhenol.h"
#include "vurex/units/ReactionReformingC2H6.h"
#include "vurex/units/ReactionReformingC3H8.h"
#include "vurex/units/ReactionReformingCH4.h"
#include "vurex/units/ReactionReformingEquilibriumC2H6.h"
#include "vurex/units/ReactionReformingEquilibriumC3H8.h"
#include "vurex/units/ReactionReformingEquilibriumCH4.h"
#include "vurex/units/ReactionReformingEquilibriumMeOH.h"
#include "vurex/units/ReactionReformingMeOH.h"
#include "vurex/units/ReactionRegistration.h"
#include "vurex/units/ReactionSynthesisEquilibriumNH3.h"
#include "vurex/units/ReactionSynthesisNH3.h"
#include "vurex/units/ReactionWaterGasC.h"
#include "vurex/units/ReactionWaterGasShift.h"
#include "vurex/units/ReactionWaterGasShiftEquilibrium.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <typeindex>

namespace {

using namespace reactiontest;

// Compares the registered reaction types with tables of expected rows, and then checks the objects
// created under their names. The rows are read once and serve both the descriptor tests and the
// last test, which looks at what remains when the guards are gone. The creation tests need a
// filled component table; the restoring tests insert a node into a recording store and create it
// again from the type kept there. The guard counts belong to the whole process, so they are
// compared with their values at the start or changed in a child process only.
const std::vector<typetable::ListedType>& reactionRows() {
  static const std::vector<typetable::ListedType> rows = typetable::read(VUREX_REACTION_TYPE_TABLE);
  return rows;
}

// The two multi-phase reactions close the unit types.
const std::vector<typetable::ListedType>& multiReactionRows() {
  // The slice is taken by position and needs at least two rows; a unit type added at the end of
  // that table would shift it.
  static const std::vector<typetable::ListedType> rows = [] {
    const std::vector<typetable::ListedType> units = typetable::read(VUREX_UNIT_TYPE_TABLE);
    return std::vector<typetable::ListedType>(units.end() - 2, units.end());
  }();
  return rows;
}

// No reaction lists a string or quantity option; of them only the
// hydrocarbon combustion lists integer options.
void expectOnlyTheHydrocarbonHasOptions(const std::vector<typetable::ListedType>& rows) {
  // Goes by the names of the given rows, so a type that is registered but not in the table is not
  // looked at here.
  for (const typetable::ListedType& e : rows) {
    SCOPED_TRACE(e.name);
    const TypeDescriptor& d = NodeFactory::typeDescriptor(e.name);
    EXPECT_TRUE(d.stringOptions.empty());
    EXPECT_TRUE(d.quantityOptions.empty());
    // The exception has its two integer options checked one by one in the next test.
    if (e.name != "ReactionOxidationHydrocarbon") {
      EXPECT_TRUE(d.integerOptions.empty());
    }
  }
}

TEST(ReactionRegistrationTest, DescriptorsAreListedInTheirOrder) {
  typetable::expectRegisteredAsTabled(reactionRows());
  expectOnlyTheHydrocarbonHasOptions(reactionRows());

  const std::vector<IntegerOption>& options =
      NodeFactory::typeDescriptor("ReactionOxidationHydrocarbon").integerOptions;
  // Has to stop the test on a wrong size, because both entries are indexed next.
  ASSERT_EQ(options.size(), 2u);
  // Comparing the JSON form covers all that the option writes out in one check. The 1 and 4 are
  // methane, which the bare name gives in the alias test below.
  EXPECT_EQ(options[0].toJson(), IntegerOption("x", "number of Carbon atoms", 1, 0, 998).toJson());
  EXPECT_EQ(options[1].toJson(),
            IntegerOption("y", "number of Hydrogen atoms", 4, 0, 998).toJson());
}

TEST(ReactionRegistrationTest, MultiPhaseReactionsAreListedAsOptions) {
  // Confirms that the slice of the last two rows starts where it should before the rows are used.
  ASSERT_EQ(multiReactionRows().front().name, "MultiReaction<2>");
  typetable::expectRegisteredAsTabled(multiReactionRows());
  expectOnlyTheHydrocarbonHasOptions(multiReactionRows());
}

class CreationTest : public WithComponents {
 protected:
  // Creating a reaction looks up its species, so the table is filled before each test.
  void SetUp() override { fillComponents(allSpecies()); }
};

// x and y are the atom counts expected on the created reaction, after presets and the caller's
// setting.
struct AliasCase {
  const char* name;
  int callerX; // -1: no setting
  int x;
  int y;
};

// An alias only fills in what the caller left open. With x = 2 given, ReactionOxidationCH4 keeps
// its preset y = 4 and becomes the combustion of C2H4.
TEST_F(CreationTest, AliasesPresetTheHydrocarbon) {
  // clang-format off
  const AliasCase cases[] = {
      {.name = "ReactionOxidationHydrocarbon",       .callerX = -1, .x = 1,  .y = 4},
      {.name = "ReactionOxidationC",                 .callerX = -1, .x = 1,  .y = 0},
      {.name = "ReactionOxidationH2",                .callerX = -1, .x = 0,  .y = 2},
      {.name = "ReactionOxidationCH4",               .callerX = -1, .x = 1,  .y = 4},
      {.name = "ReactionOxidationCH4",               .callerX = 2,  .x = 2,  .y = 4},
      {.name = "ReactionOxidationC2H6",              .callerX = -1, .x = 2,  .y = 6},
      {.name = "ReactionOxidationC2H4",              .callerX = -1, .x = 2,  .y = 4},
      {.name = "ReactionOxidationHydrocarbon<3,8>",  .callerX = -1, .x = 3,  .y = 8},
      {.name = "ReactionOxidationHydrocarbon<4,10>", .callerX = -1, .x = 4,  .y = 10},
      {.name = "ReactionOxidationHydrocarbon<5,12>", .callerX = -1, .x = 5,  .y = 12},
      {.name = "ReactionOxidationHydrocarbon<6,14>", .callerX = -1, .x = 6,  .y = 14},
      {.name = "ReactionOxidationNaphthalene",       .callerX = -1, .x = 10, .y = 8},
  };
  // clang-format on
  for (const AliasCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " x " + std::to_string(c.callerX));
    Defaults defaults("R1", "reaction");
    // Zero is a valid count, as for hydrogen with x = 0, so only a negative number means that
    // nothing is set.
    if (c.callerX >= 0) defaults.setInteger("x", c.callerX);
    const auto r = create<ReactionOxidationHydrocarbon>(c.name, defaults);
    ASSERT_NE(r, nullptr);
    // The object reports the base name and not the alias; the store records this name, and x and y
    // tell the fuels apart.
    EXPECT_EQ(r->type(), "ReactionOxidationHydrocarbon");
    EXPECT_EQ(r->x.value(), c.x);
    EXPECT_EQ(r->y.value(), c.y);
    // The key component is found through the formula made from the counts: 2 and 4 give C2H4.
    const int key = components.lookup(ReactionOxidationHydrocarbon::formula(c.x, c.y));
    EXPECT_EQ(r->keycomp.value(), key);
    // The reaction is written for one molecule of fuel, whatever its size.
    EXPECT_EQ(r->coeff[static_cast<std::size_t>(key)].value(), -1.0);
  }
}

// A type_index is used because the type_info that typeid yields cannot be copied into a table.
struct ClassCase {
  const char* name;
  std::type_index type;
  bool equilibrium;
};

// The names go through the common base ReactionYield, so a name tied to the wrong reaction class
// would still be created; the checks on the object must find it.
TEST_F(CreationTest, EveryNameCreatesItsOwnClass) {
  // clang-format off
  const ClassCase cases[] = {
      {"ReactionYield", typeid(ReactionYield), false},
      {"ReactionWaterGasShift", typeid(ReactionWaterGasShift), false},
      {"ReactionWaterGasC", typeid(ReactionWaterGasC), false},
      {"ReactionOxidationEquilibriumCH4", typeid(ReactionOxidationEquilibriumCH4), true},
      {"ReactionOxidationCO", typeid(ReactionOxidationCO), false},
      {"ReactionReformingCH4", typeid(ReactionReformingCH4), false},
      {"ReactionReformingC3H8", typeid(ReactionReformingC3H8), false},
      {"ReactionWaterGasShiftEquilibrium", typeid(ReactionWaterGasShiftEquilibrium), true},
      {"ReactionReformingEquilibriumCH4", typeid(ReactionReformingEquilibriumCH4), true},
      {"ReactionReformingEquilibriumC3H8", typeid(ReactionReformingEquilibriumC3H8), true},
      {"ReactionReformingC2H6", typeid(ReactionReformingC2H6), false},
      {"ReactionReformingEquilibriumC2H6", typeid(ReactionReformingEquilibriumC2H6), true},
      {"ReactionOxidationMeOH", typeid(ReactionOxidationMeOH), false},
      {"ReactionReformingMeOH", typeid(ReactionReformingMeOH), false},
      {"ReactionReformingEquilibriumMeOH", typeid(ReactionReformingEquilibriumMeOH), true},
      {"ReactionSynthesisNH3", typeid(ReactionSynthesisNH3), false},
      {"ReactionSynthesisEquilibriumNH3", typeid(ReactionSynthesisEquilibriumNH3), true},
      {"ReactionOxidationN2", typeid(ReactionOxidationN2), false},
      {"ReactionOxidationEquilibriumN2", typeid(ReactionOxidationEquilibriumN2), true},
      {"ReactionOxidationNH3", typeid(ReactionOxidationNH3), false},
      {"ReactionOxidationPhenol", typeid(ReactionOxidationPhenol), false},
      {"ReactionOxidationHydrocarbon", typeid(ReactionOxidationHydrocarbon), false},
  };
  // clang-format on
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = create<ReactionYield>(c.name);
    ASSERT_NE(r, nullptr);
    // typeid of the object gives its exact class, whereas a cast would also accept a class derived
    // from the expected one.
    EXPECT_EQ(std::type_index(typeid(*r)), c.type);
    EXPECT_EQ(r->type(), c.name);
    EXPECT_EQ(r->category(), 5);
    // The flag states whether the class descends from ReactionEquilibrium, and is checked both
    // ways: a plain yield reaction must fail the cast.
    EXPECT_EQ(dynamic_cast<ReactionEquilibrium*>(r.get()) != nullptr, c.equilibrium);
  }
  // These two are not ReactionYield rows, so they are created through their own classes.
  const auto two = create<MultiReaction<2>>("MultiReaction<2>");
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(std::type_index(typeid(*two)), std::type_index(typeid(MultiReaction<2>)));
  EXPECT_EQ(two->type(), "MultiReaction<2>");
  const auto transfer = create<MultiReactionTransfer>("MultiReactionTransfer");
  ASSERT_NE(transfer, nullptr);
  EXPECT_EQ(transfer->type(), "MultiReactionTransfer");
}

// Inserts `node` into `store` and creates it again from there by the type
// the store recorded.
std::unique_ptr<Node> roundTrip(Node& node, RecordingStore& store) {
  // insert() returns the id under which the node is found again in the store.
  const int id = node.insert(store);
  // Drops the calls made while inserting, so that the record holds those of the restoring alone.
  store.calls.clear();
  // The defaults are empty, so values that differ from the built-in ones can only come from the
  // store.
  return NodeFactory::create(store.nodes.at(id).type, Defaults(), id, &store, nullptr, nullptr);
}

// The reads of quantities and of options that a creator made last.
std::vector<std::string> lastReads(const RecordingStore& store) {
  std::vector<std::string> reads;
  // Keeps the calls that start with "read " and cuts off their last word: "read Q 7" would become
  // "read Q".
  for (const std::string& call : store.calls) {
    if (call.rfind("read ", 0) == 0) reads.push_back(call.substr(0, call.rfind(' ')));
  }
  // Takes the last seven reads, one for each entry of the list below; the store must have recorded
  // at least that many.
  return std::vector<std::string>(reads.end() - 7, reads.end());
}

// The order matters as well as the content: the quantity reads come first, then integers and
// strings.
const std::vector<std::string> quantitiesThenOptions = {"read Q",  "read QV", "read QM", "read I",
                                                        "read IV", "read S",  "read SV"};

TEST_F(CreationTest, RestoredHydrocarbonComesBackUnderItsBaseName) {
  RecordingStore store;
  const auto made = create<ReactionOxidationHydrocarbon>("ReactionOxidationC2H4");
  // z and option are changed after creation, so finding them again shows that they were stored and
  // not preset.
  made->z = Value(0.75);
  made->option = "conv";
  const auto node = roundTrip(*made, store);
  // The alias is lost on storing, so the 2 and 4 checked below must come from the stored integers.
  EXPECT_EQ(store.nodes.begin()->second.type, "ReactionOxidationHydrocarbon");
  // The cast to a reference throws if another class came back, which fails the test at this point.
  auto& restored = dynamic_cast<ReactionOxidationHydrocarbon&>(*node);
  EXPECT_EQ(restored.x.value(), 2);
  EXPECT_EQ(restored.y.value(), 4);
  EXPECT_EQ(restored.keycomp.value(), components.lookup("C2H4"));
  EXPECT_EQ(restored.z.value(), 0.75);
  EXPECT_EQ(restored.option.value(), "conv");
  EXPECT_EQ(lastReads(store), quantitiesThenOptions);
}

TEST_F(CreationTest, RestoredMultiPhaseReactionsKeepTheirItems) {
  RecordingStore store;
  const auto made = create<MultiReactionTransfer>("MultiReactionTransfer");
  // A single element is set, to see that the array comes back with its values in place.
  made->theta[3] = Value(0.9);
  made->keyphase = 1;
  const auto node = roundTrip(*made, store);
  auto& restored = dynamic_cast<MultiReactionTransfer&>(*node);
  EXPECT_EQ(restored.type(), "MultiReactionTransfer");
  EXPECT_EQ(restored.theta[3].value(), 0.9);
  EXPECT_EQ(restored.keyphase.value(), 1);
  EXPECT_EQ(restored.childrenCount(), 0u) << "result phases are not stored";
  EXPECT_EQ(lastReads(store), quantitiesThenOptions);

  const auto two = create<MultiReaction<2>>("MultiReaction<2>");
  two->z = Value(0.4);
  // The store still holds the first reaction; this one is found by its own id.
  const auto again = roundTrip(*two, store);
  EXPECT_EQ(again->type(), "MultiReaction<2>");
  EXPECT_EQ(dynamic_cast<MultiReaction<2>&>(*again).z.value(), 0.4);
}

// A guard raises the count while it lives and gives it back at the end of its scope. The inner one
// shows that guards nest, and the two registrations count separately.
TEST(ReactionGuardTest, FurtherGuardsOnlyCount) {
  // The number of descriptors is the measure: it must not grow when a type set that is already
  // registered is entered again.
  const std::size_t types = NodeFactory::typeDescriptors().size();
  // Counted from the guards held when the test starts: the library's own,
  // and those that other tests of the process keep for its lifetime.
  const int reactions = ReactionRegistration::types.count();
  const int multiReactions = MultiReactionRegistration::types.count();
  EXPECT_GE(reactions, 1) << "this library's own guard";
  EXPECT_GE(multiReactions, 1);
  {
    const ReactionRegistration::Guard another;
    EXPECT_EQ(ReactionRegistration::types.count(), reactions + 1);
    {
      const ReactionRegistration::Guard third;
      EXPECT_EQ(ReactionRegistration::types.count(), reactions + 2);
    }
    const MultiReactionRegistration::Guard anotherMulti;
    EXPECT_EQ(MultiReactionRegistration::types.count(), multiReactions + 1);
    // Three more guards have been made by now, and still no type is listed twice.
    EXPECT_EQ(NodeFactory::typeDescriptors().size(), types);
  }
  // Back at the starting values, so every guard made here has released exactly one count.
  EXPECT_EQ(ReactionRegistration::types.count(), reactions);
  EXPECT_EQ(MultiReactionRegistration::types.count(), multiReactions);
}

// The child brings both counts to zero, then compares the registered names with the tables and
// creates a reaction through an alias. It reports by its exit code, 0 if everything was kept.
// _Exit ends it without running destructors of static objects, so no guard held there leaves a
// count that is already zero.
TEST(ReactionGuardTest, LastGuardRemovesNothing) {
  // In a child process: every guard held is released there only.
  EXPECT_EXIT(
      {
        while (ReactionRegistration::types.count() > 0)
          ReactionRegistration::types.leave();
        while (MultiReactionRegistration::types.count() > 0)
          MultiReactionRegistration::types.leave();
        bool kept = true;
        kept = kept &&
               typetable::registeredRun(reactionRows()) == typetable::namesOf(reactionRows()) &&
               typetable::registeredRun(multiReactionRows()) ==
                   typetable::namesOf(multiReactionRows());
        fillKernelComponents();
        kept = kept && NodeFactory::create("ReactionOxidationCH4", Defaults("R1", ""), 0, nullptr,
                                           nullptr, nullptr) != nullptr;
        std::_Exit(kept ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

} // namespace
