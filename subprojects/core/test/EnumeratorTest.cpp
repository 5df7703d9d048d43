/*
 * Checks that an Enumerator holds a name, a description and an ordered list of options, and that a
 * copy stands on its own. Both tests add options one by one and read them back through the
 * iterators of EnumeratorInterface.
 */
#include "vurex/core/Enumerator.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Vurex::Core::Enumerator;
using Option = Enumerator::Option;

// Gathers the options into a vector, so one EXPECT_EQ compares count, order and contents together.
std::vector<Option> options(const Vurex::Utility::EnumeratorInterface& e) {
  return {e.begin(), e.end()};
}

TEST(CoreEnumerator, KeepsOptionsInTheOrderOfAdding) {
  Enumerator empty("MembraneType2", "Two-inlets, two-outlets membrane module");
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_EQ(empty.begin(), empty.end());

  Enumerator types("MembraneType1", "One-inlet, two-outlets membrane module");
  // The third option repeats the first name with another description, so a size of 3 shows that
  // nothing is merged by name.
  const std::vector<Option> added{{"Membrane12Rtsc", "Membrane12Rtsc"},
                                  {"Membrane12Linear", "Linear module"},
                                  {"Membrane12Rtsc", "Duplicate kept"}};
  for (const Option& o : added)
    types.add(o);
  EXPECT_EQ(types.name(), "MembraneType1");
  EXPECT_EQ(types.description(), "One-inlet, two-outlets membrane module");
  EXPECT_EQ(types.size(), 3u);
  EXPECT_EQ(options(types), added);
}

TEST(CoreEnumerator, CopiesAreIndependentValues) {
  Enumerator original("MembraneTypeCounterFlow", "Counter-flow membrane module");
  original.add({"a", "A"});
  original.add({"b", "B"});
  const Vurex::Utility::EnumeratorInterface& view = original;

  // The static type here is the interface, so this is not the copy constructor used on the next
  // line. Both copies are taken before "c" is added.
  Enumerator throughInterface(view);
  Enumerator copy(original);
  original.add({"c", "C"});

  for (const Enumerator* e : {&throughInterface, &copy}) {
    EXPECT_EQ(e->name(), "MembraneTypeCounterFlow");
    EXPECT_EQ(e->description(), "Counter-flow membrane module");
    EXPECT_EQ(options(*e), (std::vector<Option>{{"a", "A"}, {"b", "B"}}));
  }
  EXPECT_EQ(original.size(), 3u);
  EXPECT_EQ(throughInterface.toJson(),
            "{\"name\":\"MembraneTypeCounterFlow\",\"description\":\"Counter-flow membrane "
            "module\",\"options\":[{\"name\":\"a\",\"description\":\"A\"},{\"name\":\"b\","
            "\"description\":\"B\"}]}");
}

} // namespace
