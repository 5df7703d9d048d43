// The registration of the stream types: the descriptors in their order, the
// class and phases behind every name over the kernel's components,
// restoring from a store, and the counted guard.
//
// The tables list every expected name. The rows of the classes that are not
// built yet (`needs`) may be missing; a test that meets such a row checks
// all others and then reports it as skipped, naming what is missing.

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

// One registered name: a type with its options, or an alias of `base` with
// its presets (`phase1` only for the bases with two fluid phases).
struct Entry {
  const char* name;
  const char* description;
  Options options = Options::none;
  const char* base = "";
  const char* phase0 = "";
  const char* phase1 = "";
  const char* needs = ""; // the class, while it is not built yet
};

constexpr const char* water = "StreamIapwsLiquidVapor";

// clang-format off
const Entry streamEntries[] = {
    {.name = "StreamSimpleLiquid", .description = "Simple, mass-balance only stream with one liquid phase"},
    {.name = "StreamSimpleSolid", .description = "Simple, mass-balance only stream with one solid phase"},
    {.name = "StreamSimpleVapor", .description = "Simple, mass-balance only stream with one vapor phase"},
    {.name = "StreamSimpleLiquidSolid", .description = "Simple, mass-balance only stream with one liquid and one solid phase"},
    {.name = "StreamSimpleLiquidSolidVapor", .description = "Simple, mass-balance only stream with one liquid, one solid and one vapor phase"},
    {.name = "StreamOne", .description = "Parameterized single-phase stream", .options = Options::onePhase},
    {.name = "StreamVapor", .description = "Ideal stream with one vapor phase", .base = "StreamOne", .phase0 = "PhaseIdeal<vapor>"},
    {.name = "StreamLiquid", .description = "Ideal stream with one liquid phase", .base = "StreamOne", .phase0 = "PhaseIdeal<liquid>"},
    {.name = "StreamSolid", .description = "Ideal stream with one solid phase", .base = "StreamOne", .phase0 = "PhaseIdeal<solid>"},
    {.name = "StreamKwongRedlichSoaveVapor", .description = "Stream based on the Kwong-Redlich-Soave equation of state with one vapor phase", .base = "StreamOne", .phase0 = "PhaseKwongRedlichSoave<vapor>"},
    {.name = "StreamKwongRedlichSoaveLiquid", .description = "Stream based on the Kwong-Redlich-Soave equation of state with one liquid phase", .base = "StreamOne", .phase0 = "PhaseKwongRedlichSoave<liquid>"},
    {.name = "StreamPengRobinsonVapor", .description = "Stream based on the Peng-Robinson equation of state with one vapor phase", .base = "StreamOne", .phase0 = "PhasePengRobinson<vapor>"},
    {.name = "StreamPengRobinsonLiquid", .description = "Stream based on the Peng-Robinson equation of state with one liquid phase", .base = "StreamOne", .phase0 = "PhasePengRobinson<liquid>"},
    {.name = "StreamNrtl1Liquid", .description = "Stream based on the Non Random Two Liquids activity coefficient model in the original formulation with temperature-independent bij, with one liquid phase", .base = "StreamOne", .phase0 = "PhaseNrtl1"},
    {.name = "StreamNrtl2Liquid", .description = "Stream based on the Non Random Two Liquids activity coefficient model with temperature-dependent bij and alfaij, with one liquid phase", .base = "StreamOne", .phase0 = "PhaseNrtl2"},
    {.name = "StreamUnifacLiquid", .description = "Stream based on the UNIFAC activity coefficient model, with one liquid phase", .base = "StreamOne", .phase0 = "PhaseUnifac"},
    {.name = "StreamPcsaftVapor", .description = "Stream based on the PC-SAFT equation of state with one vapor phase", .base = "StreamOne", .phase0 = "PhasePcsaft<vapor>"},
    {.name = "StreamPcsaftLiquid", .description = "Stream based on the PC-SAFT equation of state with one liquid phase", .base = "StreamOne", .phase0 = "PhasePcsaft<liquid>"},
    {.name = "StreamGerg2004Vapor", .description = "Stream based on the GERG-2004 equation of state with one vapor phase see PhaseGerg2004 for limitations", .base = "StreamOne", .phase0 = "PhaseGerg2004<vapor>"},
    {.name = "StreamGerg2004Liquid", .description = "Stream based on the GERG-2004 equation of state with one liquid phase see PhaseGerg2004 for limitations", .base = "StreamOne", .phase0 = "PhaseGerg2004<liquid>"},
    {.name = "StreamIapwsVapor", .description = "Stream based on the IAPWS-95 equation of state with one vapor phase", .base = "StreamOne", .phase0 = "PhaseIapws<vapor>"},
    {.name = "StreamIapwsLiquid", .description = "Stream based on the IAPWS-95 equation of state with one liquid phase", .base = "StreamOne", .phase0 = "PhaseIapws<liquid>"},
    {.name = "StreamVl", .description = "Parameterized two-phase stream with kvli independent from temperature and composition", .options = Options::vapourLiquid},
    {.name = "StreamVlT", .description = "Parameterized two-phase stream with kvli dependent from temperature but not from composition", .options = Options::vapourLiquid},
    {.name = "StreamVlTx", .description = "Parameterized vapor-liquid stream with with kvli dependent from temperature and composition", .options = Options::vapourLiquid},
    {.name = "StreamLlTx", .description = "Parametrized liquid-liquid stream with with kvli dependent from temperature and composition", .options = Options::liquidLiquid},
    {.name = "StreamTabularLiquidLiquid", .description = "aaaaaaaaaaaaaaa"},
    {.name = "StreamTabularLiquidVapor", .description = "aaaaaaaaaaaaaaa"},
    {.name = "StreamNrtl1LiquidLiquid", .description = "Stream based on the Non Random Two Liquids activity coefficient model in the original formulation with temperature-independent bij, with two liquids", .base = "StreamLlTx", .phase0 = "PhaseNrtl1", .phase1 = "PhaseNrtl1"},
    {.name = "StreamNrtl2LiquidLiquid", .description = "Stream based on the Non Random Two Liquids activity coefficient model in the original formulation with temperature-dependent bij and alfaij, with two liquids", .base = "StreamLlTx", .phase0 = "PhaseNrtl2", .phase1 = "PhaseNrtl2"},
    {.name = "StreamIdealLiquidVapor", .description = "Ideal stream with one liquid and one vapor phase", .base = "StreamVlT", .phase0 = "PhaseIdeal<vapor>", .phase1 = "PhaseIdeal<liquid>"},
    {.name = "StreamNrtl1LiquidVapor", .description = "Stream based on the Non Random Two Liquids activity coefficient model in the original formulation with temperature-independent bij, with one liquid and one vapor phase", .base = "StreamVlTx", .phase0 = "PhaseIdeal<vapor>", .phase1 = "PhaseNrtl1"},
    {.name = "StreamNrtl2LiquidVapor", .description = "Stream based on the Non Random Two Liquids activity coefficient model with temperature-dependent bij and alfaij, with one liquid and one vapor phase", .base = "StreamVlTx", .phase0 = "PhaseIdeal<vapor>", .phase1 = "PhaseNrtl2"},
    {.name = "StreamUnifacLiquidVapor", .description = "Stream based on the UNIFAC activity coefficient model, with one liquid and one vapor phase", .base = "StreamVlTx", .phase0 = "PhaseIdeal<vapor>", .phase1 = "PhaseUnifac"},
    {.name = "StreamKwongRedlichSoaveLiquidVapor", .description = "Stream based on the Kwong-Redlich-Soave equation of state with one liquid and one vapor phase", .base = "StreamVlTx", .phase0 = "PhaseKwongRedlichSoave<vapor>", .phase1 = "PhaseKwongRedlichSoave<liquid>"},
    {.name = "StreamPengRobinsonLiquidVapor", .description = "Stream based on the Peng-Robinson equation of state with one liquid and one vapor phase", .base = "StreamVlTx", .phase0 = "PhasePengRobinson<vapor>", .phase1 = "PhasePengRobinson<liquid>"},
    {.name = "StreamPcsaftLiquidVapor", .description = "Stream based on the PC-SAFT equation of state with one liquid and one vapor phase", .base = "StreamVlTx", .phase0 = "PhasePcsaft<vapor>", .phase1 = "PhasePcsaft<liquid>"},
    {.name = "StreamGerg2004LiquidVapor", .description = "Stream based on the GERG-2004 equation of state with one liquid and one vapor phase", .base = "StreamVlTx", .phase0 = "PhaseGerg2004<vapor>", .phase1 = "PhaseGerg2004<liquid>"},
    {.name = "StreamOneSolid", .description = "Parameterized stream with a single fluid phase and one solid phase", .options = Options::oneFluidPhase},
    {.name = "StreamIdealSolidVapor", .description = "Ideal stream with one solid and one vapor phase", .base = "StreamOneSolid", .phase0 = "PhaseIdeal<vapor>"},
    {.name = "StreamIdealLiquidSolid", .description = "Ideal stream with one liquid and one solid phase", .base = "StreamOneSolid", .phase0 = "PhaseIdeal<liquid>"},
    {.name = "StreamKwongRedlichSoaveSolidVapor", .description = "Stream based on the Kwong-Redlich-Soave equation of state with one solid and one vapor phase", .base = "StreamOneSolid", .phase0 = "PhaseKwongRedlichSoave<vapor>"},
    {.name = "StreamNrtl1LiquidSolid", .description = "Stream based on the Non Random Two Liquids activity coefficient model in the original formulation with temperature-independent bij, with one liquid and one solid phase", .base = "StreamOneSolid", .phase0 = "PhaseNrtl1"},
    {.name = "StreamNrtl2LiquidSolid", .description = "Stream based on the Non Random Two Liquids activity coefficient model with temperature-dependent bij and alfaij, with one liquid and one solid phase", .base = "StreamOneSolid", .phase0 = "PhaseNrtl2"},
    {.name = "StreamSolidVlT", .description = "Parameterized three-phase stream with two fluid phases and one solid phase and with kvli dependent from temperature but not from composition", .options = Options::vapourLiquid},
    {.name = "StreamSolidVlTx", .description = "Parameterized three-phase stream with two fluid phases and one solid phase and with kvli dependent from temperature and from composition", .options = Options::vapourLiquid},
    {.name = "StreamIdealLiquidSolidVapor", .description = "Ideal stream with one liquid, one solid and one vapor phase", .base = "StreamSolidVlT", .phase0 = "PhaseIdeal<vapor>", .phase1 = "PhaseIdeal<liquid>"},
    {.name = "StreamKwongRedlichSoaveLiquidSolidVapor", .description = "Stream based on the Kwong-Redlich-Soave equation of state with one liquid, one solid and one vapor phase", .base = "StreamSolidVlTx", .phase0 = "PhaseKwongRedlichSoave<vapor>", .phase1 = "PhaseKwongRedlichSoave<liquid>"},
    {.name = "StreamNrtl1LiquidSolidVapor", .description = "Stream based on the Non Random Two Liquids activity coefficient model in the original formulation with temperature-independent bij, with one liquid, one solid and one vapor phase", .base = "StreamSolidVlTx", .phase0 = "PhaseIdeal<vapor>", .phase1 = "PhaseNrtl1"},
    {.name = "StreamNrtl2LiquidSolidVapor", .description = "Stream based on the Non Random Two Liquids activity coefficient model with temperature-dependent bij and alfaij, with one liquid, one solid and one vapor phase", .base = "StreamSolidVlTx", .phase0 = "PhaseIdeal<vapor>", .phase1 = "PhaseNrtl2"},
    {.name = "StreamIapwsLiquidVapor", .description = "Stream based on the IAPWS-95 equation of state with one liquid and one vapor phase", .needs = water},
};
// clang-format on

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

// A row whose class is not built yet and which is not registered.
bool missing(const Entry& e) {
  return *e.needs != '\0' && !streamtest::isRegistered(e.name);
}

// The rows to check, and the names of the missing ones.
struct Rows {
  std::vector<const Entry*> present;
  std::vector<std::string> names; // of the present rows
  std::string missing;            // "name (needs class), ..."
};

Rows rows(bool aliasesOnly = false) {
  Rows result;
  for (const Entry& e : streamEntries) {
    if (aliasesOnly && *e.base == '\0') continue;
    if (missing(e)) {
      result.missing +=
          std::string(result.missing.empty() ? "" : ", ") + e.name + " (needs " + e.needs + ")";
      continue;
    }
    result.present.push_back(&e);
    result.names.emplace_back(e.name);
  }
  return result;
}

// The names of the factory's first `count` entries of category `category`.
std::vector<std::string> registered(const std::string& category, std::size_t count) {
  std::vector<std::string> names;
  for (const TypeDescriptor& d : NodeFactory::typeDescriptors()) {
    if (d.category == category && names.size() < count) names.push_back(d.name);
  }
  return names;
}

TEST(StreamTypesTest, DescriptorsAreListedInTheirOrder) {
  const Rows expected = rows();
  EXPECT_THAT(registered("stream", expected.names.size()), ElementsAreArray(expected.names));
  for (const Entry* e : expected.present) {
    SCOPED_TRACE(e->name);
    const TypeDescriptor& d = NodeFactory::typeDescriptor(e->name);
    EXPECT_EQ(d.description, e->description);
    EXPECT_EQ(d.category, "stream");
    EXPECT_FALSE(d.instantiable);
    EXPECT_EQ(d.icon, "stream");
    const IconInfo& icon = NodeFactory::icon(e->name);
    EXPECT_EQ(icon.name, "stream");
    EXPECT_EQ(icon.width, 100.0);
    EXPECT_EQ(icon.height, 100.0);
    EXPECT_TRUE(d.integerOptions.empty());
    EXPECT_TRUE(d.quantityOptions.empty());
    // An alias presets every option of its base, so it lists none.
    const std::vector<StringOption> options = optionsOf(e->options);
    ASSERT_EQ(d.stringOptions.size(), options.size());
    for (std::size_t k = 0; k < options.size(); ++k)
      EXPECT_EQ(d.stringOptions[k].toJson(), options[k].toJson());
  }
  if (!expected.missing.empty()) GTEST_SKIP() << "not registered yet: " << expected.missing;
}

// Creation over the kernel's five components.
using StreamCreationTest = streamtest::StreamTest;

std::unique_ptr<Node> create(const std::string& name, const Defaults& defaults) {
  return NodeFactory::create(name, defaults, 0, nullptr, nullptr, nullptr);
}

// The class of each base type with options, and whether it adds an ideal
// solid phase after its fluid phases.
struct Base {
  std::type_index type;
  bool solid;
};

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
  const std::size_t open = phaseType.find('<');
  if (open == std::string::npos) return {phaseType, "liquid"};
  return {phaseType.substr(0, open), phaseType.substr(open + 1, phaseType.size() - open - 2)};
}

const std::string& typeP(const Phase::Mass& phase) {
  // The phase's entropy hides the string item accessor.
  return static_cast<const Object&>(phase).S("typeP");
}

TEST_F(StreamCreationTest, AliasesPresetTheirPhases) {
  const Rows aliases = rows(true);
  for (const Entry* e : aliases.present) {
    SCOPED_TRACE(e->name);
    const std::unique_ptr<Node> node = create(e->name, Defaults("S1", "stream"));
    ASSERT_NE(node, nullptr);
    const Base& base = bases().at(e->base);
    EXPECT_EQ(std::type_index(typeid(*node)), base.type);
    EXPECT_EQ(node->type(), e->base);
    auto& stream = dynamic_cast<Stream&>(*node);
    std::vector<std::string> phases = {e->phase0};
    if (*e->phase1 != '\0') {
      phases.emplace_back(e->phase1);
      EXPECT_EQ(stream.Object::S("embeddedTypePhase[0]"), e->phase0);
      EXPECT_EQ(stream.Object::S("embeddedTypePhase[1]"), e->phase1);
    } else {
      EXPECT_EQ(stream.Object::S("embeddedTypePhase"), e->phase0);
    }
    if (base.solid) phases.emplace_back("PhaseIdeal<solid>");
    ASSERT_EQ(stream.phases().size(), phases.size());
    for (std::size_t i = 0; i < phases.size(); ++i) {
      SCOPED_TRACE(phases[i]);
      const auto [type, phaseType] = reportedPhase(phases[i]);
      EXPECT_EQ(stream.phases()[i]->type(), type);
      EXPECT_EQ(typeP(*stream.phases()[i]), phaseType);
    }
  }
  if (!aliases.missing.empty()) GTEST_SKIP() << "not registered yet: " << aliases.missing;
}

TEST_F(StreamCreationTest, TypesWithoutOptionsCreateTheirClass) {
  struct Row {
    const char* name;
    std::type_index type;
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
    EXPECT_EQ(node->type(), c.name);
    auto& stream = dynamic_cast<Stream&>(*node);
    ASSERT_EQ(stream.phases().size(), c.phases.size());
    for (std::size_t i = 0; i < c.phases.size(); ++i) {
      EXPECT_EQ(stream.phases()[i]->type(), "PhaseSimple");
      EXPECT_EQ(typeP(*stream.phases()[i]), c.phases[i]);
    }
  }
}

TEST_F(StreamCreationTest, CallerSettingsWinOverPresets) {
  using Settings = std::vector<std::pair<std::string, std::string>>;
  struct Row {
    const char* name;
    Settings settings; // the caller's
    std::type_index type;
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
  for (const char* name : {"StreamOne", "StreamVlT"}) {
    SCOPED_TRACE(name);
    EXPECT_THAT(messageOf([&] { create(name, Defaults("S1", "stream")); }),
                ::testing::HasSubstr("not found"));
  }
}

TEST_F(StreamCreationTest, StoredAliasComesBackAsItsBaseType) {
  const auto made = create("StreamIdealLiquidVapor", Defaults("S1", "stream"));
  auto& stream = dynamic_cast<StreamTwo<FlashVlT>&>(*made);
  stream.temperature = Value(340.0, "K");
  stream.pressure = Value(3e5, "Pa");
  stream.phase0().fraction = Value(0.3);
  stream.phase1().x[2] = Value(0.9);

  RecordingStore store;
  store.firstFreeId = 10;
  const int id = made->insert(store);
  EXPECT_EQ(store.nodes.at(id).type, "StreamVlT");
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
  EXPECT_EQ(restored.temperature.value(), 340.0);
  EXPECT_EQ(restored.pressure.value(), 3e5);
  EXPECT_EQ(restored.phase0().fraction.value(), 0.3);
  EXPECT_EQ(restored.phase1().x[2].value(), 0.9);
}

TEST(StreamTypesGuardTest, FurtherGuardsOnlyCount) {
  const std::size_t types = NodeFactory::typeDescriptors().size();
  EXPECT_EQ(streamTypeRegistrations(), 1) << "the library's own guard";
  {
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
