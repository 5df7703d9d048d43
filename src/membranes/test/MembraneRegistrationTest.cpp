// The registration of the two-side RTSC module and its cascades: their
// records in the type listing, in order, their icons and options, and a
// registration that runs once however often it is called.

#include "MembraneTestSupport.h"

#include "membranes/MembraneRegistration.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <climits>

namespace {

using namespace membranetest;

TEST_F(MembraneTest, TwoSideTypesAreListedInOrder) {
  struct Row {
    const char* name;
    const char* description;
    const char* category;
    bool stages;
  };
  // clang-format off
  const Row rows[] = {
      {.name = "Membrane22Rtsc",                 .description = "Two-feeds, two-products, RTSC, concentrated parameters membrane model",         .category = "unit",      .stages = false},
      {.name = "MembraneMulti22RtscCoflow",      .description = "Two-feeds, two-products, RTSC, co-current, multi-stage membrane model",     .category = "flowsheet", .stages = true},
      {.name = "MembraneMulti22RtscCounterflow", .description = "Two-feeds, two-products, RTSC, counter-current, multi-stage membrane model", .category = "flowsheet", .stages = true},
  };
  // clang-format on
  const std::vector<TypeDescriptor>& listed = NodeFactory::typeDescriptors();
  std::vector<std::size_t> positions;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto at = std::find_if(listed.begin(), listed.end(),
                                 [&](const TypeDescriptor& d) { return d.name == row.name; });
    ASSERT_NE(at, listed.end());
    positions.push_back(static_cast<std::size_t>(at - listed.begin()));
    EXPECT_EQ(at->description, row.description);
    EXPECT_EQ(at->category, row.category);
    EXPECT_FALSE(at->instantiable);
    EXPECT_TRUE(at->stringOptions.empty());
    EXPECT_TRUE(at->quantityOptions.empty());
    EXPECT_EQ(at->icon, "Membrane22");
    const IconInfo& icon = NodeFactory::icon(row.name);
    EXPECT_EQ(icon.name, "Membrane22");
    EXPECT_EQ(icon.width, 80.0);
    EXPECT_EQ(icon.height, 40.0);
    if (row.stages) {
      ASSERT_EQ(at->integerOptions.size(), 1u);
      const IntegerOption& stages = at->integerOptions[0];
      EXPECT_EQ(stages.name, "stages");
      EXPECT_EQ(stages.description, "total number of stages");
      EXPECT_EQ(stages.value, 10);
      EXPECT_EQ(stages.min, 1);
      EXPECT_EQ(stages.max, INT_MAX);
    } else {
      EXPECT_TRUE(at->integerOptions.empty());
    }
  }
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
}

TEST_F(MembraneTest, RegistrationRunsOnce) {
  const std::size_t types = NodeFactory::typeDescriptors().size();
  const int before = MembraneRegistration::registrations();
  EXPECT_GE(before, 1);
  {
    const MembraneRegistration::Guard again;
    EXPECT_EQ(MembraneRegistration::registrations(), before + 1);
  }
  EXPECT_EQ(MembraneRegistration::registrations(), before);
  EXPECT_EQ(NodeFactory::typeDescriptors().size(), types);
}

} // namespace
