// The membrane models in the node factory: their records in the order of
// the type listing, their options and icons, the once-only registration and
// the aliases that preset the stage type.

#include "MembraneTestSupport.h"
#include "SolutionTestSupport.h"

#include "membranes/MembraneMulti12.h"
#include "vurex/test/ErrorMessage.h"

#include <gmock/gmock.h>

#include <algorithm>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace membraneregistrationtest {

namespace {

using namespace membranetest;

struct Row {
  const char* name;
  const char* description;
  const char* category;
  std::vector<std::string> integerOptions;
  std::vector<std::string> stringOptions;
  const char* icon;
  double iconHeight; // every icon is 80 wide
};

// clang-format off
const Row rows[] = {
    {.name = "Membrane12Rtsc",                  .description = "Free flow, concentrated parameters RTSC membrane model",                                     .category = "unit",      .integerOptions = {},         .stringOptions = {},        .icon = "Membrane12", .iconHeight = 80.0},
    {.name = "Membrane12Cstr",                  .description = "Free flow, concentrated parameters CSTR membrane model",                                     .category = "unit",      .integerOptions = {},         .stringOptions = {},        .icon = "Membrane12", .iconHeight = 80.0},
    {.name = "MembraneMulti12",                 .description = "Free flow, multi-stage membrane model",                                                      .category = "flowsheet", .integerOptions = {"stages"}, .stringOptions = {"typeV"}, .icon = "Membrane12", .iconHeight = 80.0},
    {.name = "MembraneMulti12<Membrane12Rtsc>", .description = "Free flow, multi-stage RTSC membrane model",                                                 .category = "flowsheet", .integerOptions = {"stages"}, .stringOptions = {},        .icon = "Membrane12", .iconHeight = 80.0},
    {.name = "MembraneMulti12<Membrane12Cstr>", .description = "Free flow, multi-stage CSTR membrane model",                                                 .category = "flowsheet", .integerOptions = {"stages"}, .stringOptions = {},        .icon = "Membrane12", .iconHeight = 80.0},
    {.name = "Membrane22Rtsc",                  .description = "Two-feeds, two-products, RTSC, concentrated parameters membrane model",                      .category = "unit",      .integerOptions = {},         .stringOptions = {},        .icon = "Membrane22", .iconHeight = 40.0},
    {.name = "Membrane22Linear",                .description = "Two-feeds, two-products, linear average, concentrated parameters membrane model",            .category = "unit",      .integerOptions = {},         .stringOptions = {"drivingForce"}, .icon = "Membrane22", .iconHeight = 40.0},
    {.name = "MembraneMulti22RtscCoflow",       .description = "Two-feeds, two-products, RTSC, co-current, multi-stage membrane model",                      .category = "flowsheet", .integerOptions = {"stages"}, .stringOptions = {},        .icon = "Membrane22", .iconHeight = 40.0},
    {.name = "MembraneMulti22RtscCounterflow",  .description = "Two-feeds, two-products, RTSC, counter-current, multi-stage membrane model",                 .category = "flowsheet", .integerOptions = {"stages"}, .stringOptions = {},        .icon = "Membrane22", .iconHeight = 40.0},
    {.name = "MembraneMulti22LinearCoflow",     .description = "Two-feeds, two-products, linear average, co-current, multi-stage membrane model",           .category = "flowsheet", .integerOptions = {"stages"}, .stringOptions = {"drivingForce", "sweepStageDrivingForce"}, .icon = "Membrane22", .iconHeight = 40.0},
    {.name = "MembraneMulti22LinearCounterflow", .description = "Two-feeds, two-products, linear average, counter-current, multi-stage membrane model",     .category = "flowsheet", .integerOptions = {"stages"}, .stringOptions = {"drivingForce", "sweepStageDrivingForce"}, .icon = "Membrane22", .iconHeight = 40.0},
};
// clang-format on

TEST_F(MembraneTest, TypesAreRegisteredInTheirOrderAsBuildingBlocks) {
  const std::vector<TypeDescriptor>& all = NodeFactory::typeDescriptors();
  const auto first = std::find_if(
      all.begin(), all.end(), [](const TypeDescriptor& d) { return d.name == "Membrane12Rtsc"; });
  ASSERT_NE(first, all.end());
  ASSERT_GE(all.end() - first, static_cast<std::ptrdiff_t>(std::size(rows)));
  for (std::size_t k = 0; k < std::size(rows); ++k) {
    const Row& row = rows[k];
    const TypeDescriptor& d = *(first + static_cast<std::ptrdiff_t>(k));
    SCOPED_TRACE(row.name);
    EXPECT_EQ(d.name, row.name);
    EXPECT_EQ(d.description, row.description);
    EXPECT_EQ(d.category, row.category);
    EXPECT_FALSE(d.instantiable);
    EXPECT_TRUE(d.quantityOptions.empty());
    std::vector<std::string> integers, strings;
    for (const IntegerOption& o : d.integerOptions)
      integers.push_back(o.name);
    for (const StringOption& o : d.stringOptions)
      strings.push_back(o.name);
    EXPECT_EQ(integers, row.integerOptions);
    EXPECT_EQ(strings, row.stringOptions);
    for (const IntegerOption& o : d.integerOptions) {
      EXPECT_EQ(o.description, "total number of stages");
      EXPECT_EQ(o.value, 10);
      // The smallest and largest values the check accepts (it excludes 1
      // and 2147483647).
      EXPECT_EQ(o.min, 2);
      EXPECT_EQ(o.max, 2147483646);
    }
    const IconInfo& icon = NodeFactory::icon(row.name);
    EXPECT_EQ(d.icon, row.icon);
    EXPECT_EQ(icon.name, row.icon);
    EXPECT_EQ(icon.width, 80.0);
    EXPECT_EQ(icon.height, row.iconHeight);
  }
  const StringOption& typeV = NodeFactory::typeDescriptor("MembraneMulti12").stringOptions.at(0);
  EXPECT_EQ(typeV.description, "the type of the membrane model");
  EXPECT_EQ(typeV.value, "Membrane12Rtsc");
  EXPECT_EQ(typeV.enumerator, "MembraneType1");
}

TEST_F(MembraneTest, SecondRegistrationRegistersNothing) {
  const std::size_t before = NodeFactory::typeDescriptors().size();
  const int registrations = MembraneRegistration::registrations();
  ASSERT_GE(registrations, 1);
  EXPECT_EQ(messageOf([] { MembraneRegistration::registerMembraneTypes(); }), "(nothing thrown)");
  EXPECT_EQ(MembraneRegistration::registrations(), registrations + 1);
  EXPECT_EQ(NodeFactory::typeDescriptors().size(), before);
  MembraneRegistration::unregisterMembraneTypes();
  EXPECT_EQ(MembraneRegistration::registrations(), registrations);
  EXPECT_EQ(NodeFactory::typeDescriptors().size(), before);
}

TEST_F(MembraneTest, AliasesCreateMultiStageFlowsheetsOfTheirStageType) {
  flowsheettest::InTemporaryDirectory directory;
  for (const std::string stageType : {"Membrane12Rtsc", "Membrane12Cstr"}) {
    SCOPED_TRACE(stageType);
    auto fs = flowsheettest::makeRoot<MembraneMulti12>("MembraneMulti12<" + stageType + ">",
                                                       Defaults("M", "cascade"));
    EXPECT_EQ(fs->type(), "MembraneMulti12");
    EXPECT_EQ(fs->stages.value(), 10);
    for (int i = 1; i <= 10; ++i)
      EXPECT_EQ(fs->at(fs->stagename(i)).type(), stageType) << i;
  }
  // The caller's settings win over the alias's preset.
  Defaults settings("M", "cascade");
  settings.setString("typeV", "Membrane12Cstr");
  settings.setInteger("stages", 3);
  auto fs = flowsheettest::makeRoot<MembraneMulti12>("MembraneMulti12<Membrane12Rtsc>", settings);
  EXPECT_EQ(fs->stages.value(), 3);
  EXPECT_EQ(fs->at("GM3").type(), "Membrane12Cstr");
}

} // namespace

} // namespace membraneregistrationtest
