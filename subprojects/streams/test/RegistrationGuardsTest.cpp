// A program of two translation units that both hold the guards of the
// phase and stream registrations (this one and
// RegistrationGuardsSecondUnit.cpp), beside the registrations' own units:
// each body runs once, whatever unit is initialised first.

#include "vurex/persistency/NodeFactory.h"

#include "vurex/phases/PhaseTypesGuard.h"
#include "vurex/streams/StreamTypesGuard.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

const StreamTypesGuard streamTypesGuard;
const PhaseTypesGuard phaseTypesGuard;

TEST(RegistrationGuardsTest, EachBodyRunsOnceForEveryIncludingUnit) {
  // This unit, the second unit and the registrations' own units.
  EXPECT_EQ(streamTypeRegistrations(), 3);
  EXPECT_EQ(phaseTypeRegistrations(), 3);

  std::map<std::string, int> entries;
  std::map<std::string, int> categories;
  for (const TypeDescriptor& d : NodeFactory::typeDescriptors()) {
    ++entries[d.name];
    ++categories[d.category];
  }
  for (const auto& [name, count] : entries)
    EXPECT_EQ(count, 1) << name;
  EXPECT_EQ(categories["phase"], 31);
  EXPECT_GE(categories["stream"], 33);
  EXPECT_EQ(entries.count("StreamIdealLiquidVapor"), 1u);
  EXPECT_EQ(entries.count("PhaseIdeal<vapor>"), 1u);
}

} // namespace
