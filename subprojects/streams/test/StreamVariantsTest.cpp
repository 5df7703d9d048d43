// The stream aliases derived from phase model rows: names, descriptions,
// bases and presets by the rules of the shapes, and the listing order of
// variants with and without a place.

#include "vurex/streams/StreamVariants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using enum StreamShape;

// Two rows as a new model would bring them: "Foo" with vapour and liquid
// phase types, "Bar" a liquid-only model whose K-values do not depend on
// composition. Only the variants' words matter here, not the creators.
std::vector<PhaseModelRow> models() {
  return {
      {.creator = nullptr,
       .name = "PhaseFoo",
       .description = "phase based on foo",
       .phaseTypes = PhaseTypeChoice::fluid,
       .streamStem = "Stream based on foo",
       .streams = {{liquidVapor}, {vapor, 2}, {solidVapor, 0, nullptr, "Foo beside a solid"}}},
      {.creator = nullptr,
       .name = "PhaseBar",
       .description = "Liquid phase based on bar",
       .streamStem = "Stream based on bar,",
       .streams = {{liquid, 1}, {liquidLiquid}, {liquidSolidVapor, 0, "StreamBarThree"}},
       .compositionDependentK = false},
  };
}

TEST(StreamVariantsTest, AliasesFollowTheRulesOfTheirShapes) {
  struct Row {
    std::string name;
    std::string description;
    std::string base;
    std::vector<std::string> phases;
  };
  // Placed variants first (1, 2), then the others in the order of the rows.
  // clang-format off
  const Row expected[] = {
      {"StreamBarLiquid", "Stream based on bar, with one liquid phase", "StreamOne", {"PhaseBar"}},
      {"StreamFooVapor", "Stream based on foo with one vapor phase", "StreamOne", {"PhaseFoo<vapor>"}},
      {"StreamFooLiquidVapor", "Stream based on foo with one liquid and one vapor phase", "StreamVlTx", {"PhaseFoo<vapor>", "PhaseFoo<liquid>"}},
      {"StreamFooSolidVapor", "Foo beside a solid", "StreamOneSolid", {"PhaseFoo<vapor>"}},
      {"StreamBarLiquidLiquid", "Stream based on bar, with two liquids", "StreamLlTx", {"PhaseBar", "PhaseBar"}},
      {"StreamBarThree", "Stream based on bar, with one liquid, one solid and one vapor phase", "StreamSolidVlT", {"PhaseIdeal<vapor>", "PhaseBar"}},
  };
  // clang-format on
  const std::vector<StreamAlias> aliases = streamAliasesOf(models());
  ASSERT_EQ(aliases.size(), std::size(expected));
  for (std::size_t k = 0; k < aliases.size(); ++k) {
    SCOPED_TRACE(expected[k].name);
    EXPECT_EQ(aliases[k].name, expected[k].name);
    EXPECT_EQ(aliases[k].description, expected[k].description);
    EXPECT_EQ(aliases[k].base, expected[k].base);
    EXPECT_EQ(aliases[k].phases, expected[k].phases);
  }
}

} // namespace
