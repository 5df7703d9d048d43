/*
 * Checks how the global component list numbers, finds and forgets components. The fixture refills
 * the list before each test and clears it afterwards, so a test may empty or extend it freely.
 */
#include "Support.h"

#include "vurex/utility/Error.h"

namespace {

std::string lookupError(const std::string& name) {
  try {
    components.lookup(name);
  } catch (ErrorNoComponent& e) {
    return e.message();
  }
  return "no error";
}

using ListComponentsTest = KernelComponents;

TEST_F(ListComponentsTest, LookupGivesTheKernelOrder) {
  ASSERT_EQ(NCOMPONENTS, 5);
  const char* names[] = {"CO2", "CH4", "H2O", "N2", "O2"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(components.lookup(names[i]), i);
    EXPECT_EQ(components[i]->index(), i);
    EXPECT_EQ(components[i]->name(), names[i]);
    EXPECT_EQ(components.lookupComponent(names[i]), components[i]);
  }
}

TEST_F(ListComponentsTest, UnknownNamesRaiseNoComponent) {
  EXPECT_EQ(lookupError("co2"), "Error was thrown by function: ListComponents::lookup\n"
                                "Non-existing component error: Component co2 not found in "
                                "component list\n");
  // An empty name is reported like other unknown names, which leaves two spaces between
  // "Component" and "not".
  EXPECT_EQ(lookupError(""), "Error was thrown by function: ListComponents::lookup\n"
                             "Non-existing component error: Component  not found in "
                             "component list\n");
  EXPECT_THROW(components.lookupComponent("Water"), ErrorNoComponent);
}

TEST_F(ListComponentsTest, ClearEmptiesAndNumberingRestarts) {
  components.clear();
  EXPECT_EQ(NCOMPONENTS, 0);
  EXPECT_THROW(components.lookup("CO2"), ErrorNoComponent);
  components.clear(); // clearing an empty list is harmless
  EXPECT_EQ(NCOMPONENTS, 0);

  auto* n2 = new purecomps::N2("N2", false);
  // The index is -1 until add() gives the component its position.
  EXPECT_EQ(n2->index(), -1);
  components.add(n2);
  components.add(new purecomps::water("H2O"));
  EXPECT_EQ(NCOMPONENTS, 2);
  EXPECT_EQ(components.lookup("N2"), 0);
  EXPECT_EQ(components.lookup("H2O"), 1);
  EXPECT_EQ(n2->index(), 0);
}

TEST_F(ListComponentsTest, ASecondComponentOfTheSameNameTakesTheName) {
  components.add(new purecomps::CO2("CO2", false));
  EXPECT_EQ(NCOMPONENTS, 6);
  // Lookup by name now gives the newest entry, at position 5, while position 0 can still be
  // reached by index. The Henry flag tells the two apart, since it is on in the kernel's component
  // and off in the added one.
  EXPECT_EQ(components.lookup("CO2"), 5);
  EXPECT_EQ(components[0]->index(), 0); // the first stays listed under its own index
  EXPECT_TRUE(components[0]->hasHenry());
  EXPECT_FALSE(components[5]->hasHenry());
}

} // namespace
