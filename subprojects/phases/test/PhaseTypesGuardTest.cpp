// The registration of the phase types: the descriptors in their order, the
// value lists of "typeP", the class and phase type behind every name, the
// names the factory refuses, restoring from a store, and the counted guard.

#include "PhasesSupport.h"

#include "../../persistency/test/RecordingStore.h"

#include "vurex/persistency/NodeFactory.h"
#include "vurex/phases/ActivityNrtl.h"
#include "vurex/phases/ActivityUnifac.h"
#include "vurex/phases/Gerg2004.h"
#include "vurex/phases/Iapws.h"
#include "vurex/phases/Pcsaft.h"
#include "vurex/phases/PhaseActivity.h"
#include "vurex/phases/PhaseGeneric.h"
#include "vurex/phases/PhaseSimple.h"
#include "vurex/phases/PhaseTotal.h"
#include "vurex/phases/PhaseTypesGuard.h"
#include "vurex/test/ErrorMessage.h"
#include "vurex/test/RegisteredTypes.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <iterator>
#include <typeindex>

namespace {

using phasetest::PhaseType;
using ::testing::ElementsAreArray;
using Vurex::Value;

// The table is read on the first call and kept in a function-local static, so the loops below can
// call this repeatedly and hold references into the rows without reading the file again.
const std::vector<typetable::ListedType>& phaseRows() {
  static const std::vector<typetable::ListedType> rows =
      typetable::read(VUREX_TYPE_TABLE_DIR "/phase-types.tsv");
  return rows;
}

std::vector<std::string> expectedNames() {
  return typetable::namesOf(phaseRows());
}

// The names of the factory's first entries of category "phase", as many as
// the registration enters, in the factory's order. Test-only phase types
// that other tests of this program enter come later.
std::vector<std::string> registeredPhases() {
  // The cap on the number of names makes this a prefix of the phase entries: a type missing from
  // the registration shortens the list or lets a later test type move up into it, and the
  // comparison with the table fails in both cases. Duplicates entered after the prefix do not show
  // here.
  std::vector<std::string> names;
  for (const TypeDescriptor& d : NodeFactory::typeDescriptors()) {
    if (d.category == "phase" && names.size() < phaseRows().size()) names.push_back(d.name);
  }
  return names;
}

TEST(PhaseTypesTest, DescriptorsAreListedInTheirOrder) {
  EXPECT_THAT(registeredPhases(), ElementsAreArray(expectedNames()));
  typetable::expectRegisteredAsTabled(phaseRows());
  for (const typetable::ListedType& row : phaseRows()) {
    SCOPED_TRACE(row.name);
    const TypeDescriptor& d = NodeFactory::typeDescriptor(row.name);
    // The phase types offer neither integer nor quantity options, aliases included. The string
    // options are left to the next test.
    EXPECT_TRUE(d.integerOptions.empty());
    EXPECT_TRUE(d.quantityOptions.empty());
  }
}

// A type offers as "typeP" the phase types of its aliases: all three on
// "phaseTypeEnum", vapour and liquid on "phaseTypeEnum1", none without
// aliases; an alias presets it, so it lists none.
TEST(PhaseTypesTest, TheTypePOfATypeOffersThePhaseTypesOfItsAliases) {
  // Aliases are skipped as subjects and visited in the inner loop instead, where those whose base
  // is the current type contribute their presets in table order.
  for (const typetable::ListedType& type : phaseRows()) {
    if (type.isAlias()) continue;
    SCOPED_TRACE(type.name);
    std::vector<std::string> offered;
    for (const typetable::ListedType& alias : phaseRows()) {
      // For the base "PhaseIdeal" the rows whose base column names it pass this filter, and their
      // presets gather into "vapor", "liquid", "solid".
      if (alias.base != type.name) continue;
      EXPECT_TRUE(NodeFactory::typeDescriptor(alias.name).stringOptions.empty()) << alias.name;
      for (const auto& [option, value] : alias.presets) {
        EXPECT_EQ(option, "typeP");
        offered.push_back(value);
      }
    }
    const TypeDescriptor& d = NodeFactory::typeDescriptor(type.name);
    // No aliases means that there is no choice of phase type to offer, so the descriptor must have
    // no string option at all, and the list comparison below does not apply.
    if (offered.empty()) {
      EXPECT_TRUE(d.stringOptions.empty());
      continue;
    }
    // Three presets select the full list and any other number the list of two, so a type with a
    // single alias fails the comparison below rather than passing unnoticed.
    const Vurex::Core::Enumerator& list = offered.size() == 3 ? phaseTypeEnum() : phaseTypeEnum1();
    std::vector<std::string> listed;
    for (const auto& option : list)
      listed.push_back(option.first);
    // Order counts as well as content: the aliases must stand in the table in the same order as
    // the options in the enumerator.
    EXPECT_EQ(offered, listed);
    // An assertion rather than an expectation, because the next line reads element 0.
    ASSERT_EQ(d.stringOptions.size(), 1u);
    // Comparing the JSON forms covers the fields that are written there in one step. The expected
    // option carries "vapor" for a type with aliases whichever of the two lists it refers to.
    EXPECT_EQ(d.stringOptions[0].toJson(),
              StringOption("typeP", "phase type", "vapor", list.name()).toJson());
  }
}

TEST(PhaseTypesTest, ValueListsOfThePhaseType) {
  using Options = std::vector<Vurex::Core::Enumerator::Option>;
  const Vurex::Core::Enumerator& all = phaseTypeEnum();
  EXPECT_EQ(all.name(), "phaseTypeEnum");
  EXPECT_EQ(all.description(), "phase types");
  // The enumerator is copied into a vector of its options so that names, descriptions and order
  // are compared together.
  EXPECT_EQ(Options(all.begin(), all.end()),
            (Options{{"vapor", "Vapor"}, {"liquid", "Liquid"}, {"solid", "Solid"}}));
  const Vurex::Core::Enumerator& fluid = phaseTypeEnum1();
  EXPECT_EQ(fluid.name(), "phaseTypeEnum1");
  EXPECT_EQ(fluid.description(), "vapor or liquid phase types");
  EXPECT_EQ(Options(fluid.begin(), fluid.end()),
            (Options{{"vapor", "Vapor"}, {"liquid", "Liquid"}}));
  // The option names are those of the phase type that the phases read.
  int position = 0;
  for (const auto& option : all) {
    SCOPED_TRACE(option.first);
    // The position is raised before the comparison, so "vapor" must convert to 1, "liquid" to 2
    // and "solid" to 3. That leaves 0 free for phases without a phase type, as the creation cases
    // below expect of the total phases.
    EXPECT_EQ(int(PhaseType::fromString(option.first)), ++position);
  }
}

// The component list is global to the program, so it is filled before a phase is created and
// emptied afterwards to keep one test's components from reaching the next.
class PhaseCreationTest : public ::testing::Test {
 protected:
  void SetUp() override { fillKernelComponents(); }
  void TearDown() override { components.clear(); }
};

// With a null callerTypeP the option is left unset rather than set to an empty text, so the preset
// of an alias or the type's own default decides. The id 0 and the null store mean that nothing is
// restored.
std::unique_ptr<Node> create(const std::string& name, const char* callerTypeP = nullptr) {
  Defaults defaults("P", "phase");
  if (callerTypeP != nullptr) defaults.setString("typeP", callerTypeP);
  return NodeFactory::create(name, defaults, 0, nullptr, nullptr, nullptr);
}

// The phase type of the model of a phase over a property model, else 0.
int modelPhaseType(Node& phase) {
  // The pointer cast yields null for a phase without a property model, which gives 0. The
  // reference cast to the model throws std::bad_cast if the model does not derive from the ideal
  // one, and the test then fails.
  auto* generic = dynamic_cast<Phase::Generic*>(&phase);
  return generic == nullptr ? 0 : int(dynamic_cast<Phase::Ideal&>(generic->model()).phaseType());
}

template <class M>
using Cubic = PhaseGeneric<Phase::Eos<M>>;

// The class is held as std::type_index because std::type_info itself cannot be copied into a table
// row.
struct CreationCase {
  const char* name;
  const char* callerTypeP; // nullptr: the caller sets none
  std::type_index type;
  const char* reports;
  int phaseType; // of the phase, and of its model where it has one
};

// The cases fix the precedence of the phase type. Without a caller's setting the alias decides, so
// "PhaseSimple<solid>" is solid; with "vapor" from the caller the same name gives a vapour phase.
// Plain names fall back to a default that differs by class: "PhaseSimple" is vapour, "PhaseIdeal"
// liquid.
TEST_F(PhaseCreationTest, EveryNameCreatesItsClassWithItsPhaseType) {
  using Nrtl1 = PhaseActivity<Phase::Activity::Nrtl1>;
  using Nrtl2 = PhaseActivity<Phase::Activity::Nrtl2>;
  using Unifac = PhaseActivity<Phase::Activity::Unifac>;
  constexpr int vapor = PhaseType::vapor;
  constexpr int liquid = PhaseType::liquid;
  constexpr int solid = PhaseType::solid;
  // clang-format off
  const CreationCase cases[] = {
      {.name = "PhaseSimpleTotal",    .callerTypeP = nullptr,  .type = typeid(PhaseSimpleTotal), .reports = "PhaseSimpleTotal", .phaseType = 0},
      {.name = "PhaseSimple",         .callerTypeP = nullptr,  .type = typeid(PhaseSimple), .reports = "PhaseSimple", .phaseType = vapor},
      {.name = "PhaseSimple<liquid>", .callerTypeP = nullptr,  .type = typeid(PhaseSimple), .reports = "PhaseSimple", .phaseType = liquid},
      {.name = "PhaseSimple<solid>",  .callerTypeP = nullptr,  .type = typeid(PhaseSimple), .reports = "PhaseSimple", .phaseType = solid},
      {.name = "PhaseSimple<solid>",  .callerTypeP = "vapor",  .type = typeid(PhaseSimple), .reports = "PhaseSimple", .phaseType = vapor},
      {.name = "PhaseTotal",          .callerTypeP = nullptr,  .type = typeid(PhaseTotal), .reports = "PhaseTotal", .phaseType = 0},
      {.name = "PhaseIdeal",          .callerTypeP = nullptr,  .type = typeid(PhaseGeneric<Phase::Ideal>), .reports = "PhaseIdeal", .phaseType = liquid},
      {.name = "PhaseIdeal<vapor>",   .callerTypeP = nullptr,  .type = typeid(PhaseGeneric<Phase::Ideal>), .reports = "PhaseIdeal", .phaseType = vapor},
      {.name = "PhaseIdeal<liquid>",  .callerTypeP = nullptr,  .type = typeid(PhaseGeneric<Phase::Ideal>), .reports = "PhaseIdeal", .phaseType = liquid},
      {.name = "PhaseIdeal<solid>",   .callerTypeP = nullptr,  .type = typeid(PhaseGeneric<Phase::Ideal>), .reports = "PhaseIdeal", .phaseType = solid},
      {.name = "PhaseIdeal<solid>",   .callerTypeP = "liquid", .type = typeid(PhaseGeneric<Phase::Ideal>), .reports = "PhaseIdeal", .phaseType = liquid},
      {.name = "PhaseIapws<vapor>",   .callerTypeP = nullptr,  .type = typeid(PhaseGeneric<Phase::Iapws>), .reports = "PhaseIapws", .phaseType = vapor},
      {.name = "PhaseIapws<liquid>",  .callerTypeP = nullptr,  .type = typeid(PhaseGeneric<Phase::Iapws>), .reports = "PhaseIapws", .phaseType = liquid},
      {.name = "PhaseNrtl1",          .callerTypeP = nullptr,  .type = typeid(Nrtl1), .reports = "PhaseNrtl1", .phaseType = liquid},
      {.name = "PhaseNrtl2",          .callerTypeP = nullptr,  .type = typeid(Nrtl2), .reports = "PhaseNrtl2", .phaseType = liquid},
      {.name = "PhaseUnifac",         .callerTypeP = nullptr,  .type = typeid(Unifac), .reports = "PhaseUnifac", .phaseType = liquid},
      {.name = "PhasePcsaft<vapor>",  .callerTypeP = nullptr,  .type = typeid(PhaseGeneric<Phase::Pcsaft>), .reports = "PhasePcsaft", .phaseType = vapor},
      {.name = "PhasePcsaft<liquid>", .callerTypeP = nullptr,  .type = typeid(PhaseGeneric<Phase::Pcsaft>), .reports = "PhasePcsaft", .phaseType = liquid},
      {.name = "PhaseGerg2004<vapor>",  .callerTypeP = nullptr, .type = typeid(PhaseGeneric<Phase::Gerg2004>), .reports = "PhaseGerg2004", .phaseType = vapor},
      {.name = "PhaseGerg2004<liquid>", .callerTypeP = nullptr, .type = typeid(PhaseGeneric<Phase::Gerg2004>), .reports = "PhaseGerg2004", .phaseType = liquid},
      {.name = "PhaseVanDerWaals<vapor>",  .callerTypeP = nullptr, .type = typeid(Cubic<Phase::EosCubic::VanDerWaals>), .reports = "PhaseVanDerWaals", .phaseType = vapor},
      {.name = "PhaseVanDerWaals<liquid>", .callerTypeP = nullptr, .type = typeid(Cubic<Phase::EosCubic::VanDerWaals>), .reports = "PhaseVanDerWaals", .phaseType = liquid},
      {.name = "PhasePengRobinson<vapor>",  .callerTypeP = nullptr, .type = typeid(Cubic<Phase::EosCubic::PengRobinson>), .reports = "PhasePengRobinson", .phaseType = vapor},
      {.name = "PhasePengRobinson<liquid>", .callerTypeP = nullptr, .type = typeid(Cubic<Phase::EosCubic::PengRobinson>), .reports = "PhasePengRobinson", .phaseType = liquid},
      {.name = "PhaseKwongRedlichSoave<vapor>",  .callerTypeP = nullptr, .type = typeid(Cubic<Phase::EosCubic::KwongRedlichSoave>), .reports = "PhaseKwongRedlichSoave", .phaseType = vapor},
      {.name = "PhaseKwongRedlichSoave<liquid>", .callerTypeP = nullptr, .type = typeid(Cubic<Phase::EosCubic::KwongRedlichSoave>), .reports = "PhaseKwongRedlichSoave", .phaseType = liquid},
  };
  // clang-format on
  for (const CreationCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " typeP " + (c.callerTypeP ? c.callerTypeP : "(none)"));
    const std::unique_ptr<Node> node = create(c.name, c.callerTypeP);
    // Stops the test here, since the lines below dereference the node.
    ASSERT_NE(node, nullptr);
    // Applied to the dereferenced node, typeid gives the dynamic class, so a class merely derived
    // from the expected one would fail.
    EXPECT_EQ(std::type_index(typeid(*node)), c.type);
    // The node reports the base name without the alias suffix: "PhaseIdeal<vapor>" reports
    // "PhaseIdeal".
    EXPECT_EQ(node->type(), c.reports);
    auto& phase = dynamic_cast<Phase::Mass&>(*node);
    EXPECT_EQ(int(phase.phaseType()), c.phaseType);
    // Phase and model each answer for their own phase type, so a setting that reached the phase
    // but not its model would show up here.
    if (dynamic_cast<Phase::Generic*>(node.get()) != nullptr) {
      EXPECT_EQ(modelPhaseType(*node), c.phaseType);
    }
  }
}

// A name must be registered as a whole. "PhaseNrtl1<liquid>" is refused although "PhaseNrtl1"
// creates a liquid phase, and "PhaseIapws<solid>" although its vapour and liquid aliases exist.
TEST_F(PhaseCreationTest, NamesWithoutARegistrationAreRefused) {
  for (const char* name : {"PhaseIapws<solid>", "PhaseNrtl1<liquid>", "PhaseTotal<vapor>",
                           "PhasePcsaft<solid>", "PhaseIdeal<plasma>"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(messageOf([&] { create(name); }),
              "Error was thrown by function: NodeFactory::create\n"
              "Object factory error: Unsupported type: type " +
                  std::string(name) + " not found\n");
  }
}

// Inserts `node` into `store` and creates it again by the type the store recorded.
std::unique_ptr<Node> roundTrip(Node& node, RecordingStore& store) {
  // The defaults passed on are empty and the recorded type carries no alias suffix, so the phase
  // type can come back through the store alone. The call to at() throws if the insertion recorded
  // nothing under the returned id.
  const int id = node.insert(store);
  return NodeFactory::create(store.nodes.at(id).type, Defaults(), id, &store, nullptr, nullptr);
}

// The vapour row of "PhaseIdeal" is the telling one: its plain name defaults to liquid, so losing
// the stored "typeP" would bring the phase back as liquid.
TEST_F(PhaseCreationTest, StoredPhasesComeBackAsTheirClass) {
  struct Row {
    const char* createdAs;
    const char* stored;
    std::type_index type;
    const char* typeP;
  };
  // clang-format off
  const Row rows[] = {
      {.createdAs = "PhaseNrtl2",            .stored = "PhaseNrtl2",        .type = typeid(PhaseActivity<Phase::Activity::Nrtl2>), .typeP = "liquid"},
      {.createdAs = "PhaseIdeal<vapor>",     .stored = "PhaseIdeal",        .type = typeid(PhaseGeneric<Phase::Ideal>), .typeP = "vapor"},
      {.createdAs = "PhasePengRobinson<vapor>", .stored = "PhasePengRobinson", .type = typeid(Cubic<Phase::EosCubic::PengRobinson>), .typeP = "vapor"},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.createdAs);
    // A fresh store for each row keeps the first entry, checked below, from belonging to an
    // earlier phase.
    RecordingStore store;
    const std::unique_ptr<Node> made = create(row.createdAs);
    auto& phase = dynamic_cast<Phase::Generic&>(*made);
    // Both numbers, 2.5 and 0.625, are exact in binary, so the restored values can be compared for
    // equality without a tolerance. They are set before the insertion, which is what records them.
    phase.ndot = Value(2.5, "kmol/s");
    phase.x[2] = Value(0.625);
    const std::unique_ptr<Node> node = roundTrip(*made, store);
    EXPECT_EQ(store.nodes.begin()->second.type, row.stored);
    EXPECT_EQ(std::type_index(typeid(*node)), row.type);
    auto& restored = dynamic_cast<Phase::Generic&>(*node);
    EXPECT_EQ(restored.type(), row.stored);
    // The phase's entropy hides the string item accessor.
    EXPECT_EQ(static_cast<const Object&>(restored).S("typeP"), row.typeP);
    EXPECT_EQ(restored.ndot.value(), 2.5);
    EXPECT_EQ(restored.x[2].value(), 0.625);
  }
}

TEST(PhaseTypesGuardTest, FurtherRegistrationsOnlyCount) {
  // The total is taken beforehand because registeredPhases() stops at the expected number of names
  // and would miss entries appended a second time.
  const std::size_t types = NodeFactory::typeDescriptors().size();
  // The test starts from a count of 1, so any other test in this process that registers must also
  // release.
  EXPECT_EQ(phaseTypeRegistrations(), 1) << "the library's own guard";
  registerPhaseTypes();
  EXPECT_EQ(phaseTypeRegistrations(), 2);
  {
    // The guard counts up when constructed and down at the end of the block, taking the count from
    // 2 to 3 and back.
    const PhaseTypesGuard third;
    EXPECT_EQ(phaseTypeRegistrations(), 3);
  }
  // Balances the explicit registration above, from 2 to 1, and leaves the library's own
  // registration in place for later tests.
  unregisterPhaseTypes();
  EXPECT_EQ(phaseTypeRegistrations(), 1);
  EXPECT_EQ(NodeFactory::typeDescriptors().size(), types);
  EXPECT_THAT(registeredPhases(), ElementsAreArray(expectedNames()));
}

// At a count of 0 the descriptors must remain and creation must still work. The components are
// filled by hand because this test has no fixture. The result travels as the exit code, 0 if all
// checks held. std::_Exit ends the child without running destructors of static objects, so no
// further release follows, and the parent's count stays untouched.
TEST(PhaseTypesGuardTest, LastReleaseRemovesNothing) {
  // In a child process: the library's own guard is released there only.
  EXPECT_EXIT(
      {
        unregisterPhaseTypes();
        bool kept = phaseTypeRegistrations() == 0 && registeredPhases() == expectedNames();
        fillKernelComponents();
        kept = kept && create("PhaseIdeal<vapor>") != nullptr;
        std::_Exit(kept ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

} // namespace
