// The membrane models in the node factory: their records in the order of
// the type listing, their options and icons, the once-only registration and
// the aliases that preset the stage type.

#include "MembraneTestSupport.h"
#include "SolutionTestSupport.h"

#include "membranes/MembraneMulti12.h"
#include "vurex/test/ErrorMessage.h"
#include "vurex/test/RegisteredTypes.h"

#include <gmock/gmock.h>

#include <algorithm>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace membraneregistrationtest {

namespace {

using namespace membranetest;

// A row's options; its descriptor and icon are in the family's data file.
struct Row {
  const char* name;
  std::vector<std::string> integerOptions;
  std::vector<std::string> stringOptions;
};

// clang-format off
const Row rows[] = {
    {.name = "Membrane12Rtsc",                  .integerOptions = {},         .stringOptions = {}},
    {.name = "Membrane12Cstr",                  .integerOptions = {},         .stringOptions = {}},
    {.name = "MembraneMulti12",                 .integerOptions = {"stages"}, .stringOptions = {"typeV"}},
    {.name = "MembraneMulti12<Membrane12Rtsc>", .integerOptions = {"stages"}, .stringOptions = {}},
    {.name = "MembraneMulti12<Membrane12Cstr>", .integerOptions = {"stages"}, .stringOptions = {}},
    {.name = "Membrane22Rtsc",                  .integerOptions = {},         .stringOptions = {}},
    {.name = "Membrane22Linear",                .integerOptions = {},         .stringOptions = {"drivingForce"}},
    {.name = "MembraneMulti22RtscCoflow",       .integerOptions = {"stages"}, .stringOptions = {}},
    {.name = "MembraneMulti22RtscCounterflow",  .integerOptions = {"stages"}, .stringOptions = {}},
    {.name = "MembraneMulti22LinearCoflow",     .integerOptions = {"stages"}, .stringOptions = {"drivingForce", "sweepStageDrivingForce"}},
    {.name = "MembraneMulti22LinearCounterflow", .integerOptions = {"stages"}, .stringOptions = {"drivingForce", "sweepStageDrivingForce"}},
};
// clang-format on

TEST_F(MembraneTest, TypesAreRegisteredInTheirOrderAsBuildingBlocks) {
  const std::vector<typetable::ListedType> listed =
      typetable::read(VUREX_TYPE_TABLE_DIR "/membrane-types.tsv");
  typetable::expectRegisteredAsTabled(listed);
  ASSERT_EQ(listed.size(), std::size(rows));
  for (std::size_t k = 0; k < std::size(rows); ++k) {
    const Row& row = rows[k];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(listed[k].name, row.name);
    const TypeDescriptor& d = NodeFactory::typeDescriptor(row.name);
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
      // The smallest and largest values accepted: a module of 200 stages
      // calculates in about a minute.
      EXPECT_EQ(o.min, 2);
      EXPECT_EQ(o.max, 200);
    }
  }
  const StringOption& typeV = NodeFactory::typeDescriptor("MembraneMulti12").stringOptions.at(0);
  EXPECT_EQ(typeV.description, "the type of the membrane model");
  EXPECT_EQ(typeV.value, "Membrane12Rtsc");
  EXPECT_EQ(typeV.enumerator, "MembraneType1");
}

TEST_F(MembraneTest, SecondRegistrationRegistersNothing) {
  const std::size_t before = NodeFactory::typeDescriptors().size();
  const int registrations = MembraneRegistration::types.count();
  ASSERT_GE(registrations, 1);
  EXPECT_EQ(messageOf([] { MembraneRegistration::types.enter(); }), "(nothing thrown)");
  EXPECT_EQ(MembraneRegistration::types.count(), registrations + 1);
  EXPECT_EQ(NodeFactory::typeDescriptors().size(), before);
  MembraneRegistration::types.leave();
  EXPECT_EQ(MembraneRegistration::types.count(), registrations);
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
