// A program of two translation units that both hold the flowsheet and unit
// registration guards (this one and FlowsheetUnitGuardSecondUnit.cpp), beside
// the registrations' own units: every body ran once, flowsheet types first,
// and each counter counts every guard.

#include "vurex/persistency/NodeFactory.h"

#include "vurex/flowsheet/FlowsheetRegistration.h"
#include "vurex/units/MultiReactionRegistration.h"
#include "vurex/units/UnitRegistration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

const FlowsheetRegistration::Guard flowsheetTypes;
const UnitRegistration::Guard unitTypes;

std::ptrdiff_t position(const std::string& name) {
  const auto& all = NodeFactory::typeDescriptors();
  return std::find_if(all.begin(), all.end(),
                      [&](const TypeDescriptor& d) { return d.name == name; }) -
         all.begin();
}

TEST(FlowsheetUnitGuardTest, EachBodyRanOnceWhateverHoldsAGuard) {
  // Two guards here and one in each registration's own unit.
  EXPECT_EQ(FlowsheetRegistration::types.count(), 3);
  EXPECT_EQ(UnitRegistration::types.count(), 3);
  EXPECT_EQ(MultiReactionRegistration::types.count(), 3);

  const auto& all = NodeFactory::typeDescriptors();
  for (const char* name :
       {"Terminator", "Column", "ColumnSection", "RatingColumnTraySieve", "Divider", "Separator<3>",
        "Selector", "MultiReaction<2>", "MultiReactionTransfer"}) {
    EXPECT_EQ(std::count_if(all.begin(), all.end(),
                            [&](const TypeDescriptor& d) { return d.name == name; }),
              1)
        << name;
  }
  // Flowsheet types, then unit types, then the multi-phase reactions.
  EXPECT_EQ(position("Terminator"), 0);
  EXPECT_EQ(position("ReboilerCrossFlow"), 1);
  EXPECT_EQ(position("Decanter"), 2);
  EXPECT_EQ(position("LiquidRingVacuumPump"), 3);
  EXPECT_EQ(position("PressureSwingAbsorption"), 4);
  EXPECT_EQ(position("Column"), 5);
  EXPECT_EQ(position("ColumnSection"), 6);
  EXPECT_EQ(position("RatingColumnTraySieve"), 7);
  EXPECT_EQ(position("Zone"), 8);
  EXPECT_EQ(position("MultiStage"), position("Zone") + 1);
  EXPECT_EQ(position("Divider"), position("MultiCompressorIntercooled3") + 1);
  EXPECT_EQ(position("MultiReaction<2>"), position("Selector") + 1);
  EXPECT_EQ(position("MultiReactionTransfer"), position("Selector") + 2);
}

} // namespace
