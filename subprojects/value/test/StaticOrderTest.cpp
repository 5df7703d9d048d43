/*
 * Compares the numbers and unit texts that earlyReading holds with the expected SI results, such
 * as 100000 for the pressure.
 */
#include "EarlyStatic.h"

#include <gtest/gtest.h>

namespace {

TEST(StaticOrder, ValuesWorkInTheEarliestStaticInitialiser) {
  EXPECT_EQ(earlyReading.bar, 100000);
  EXPECT_EQ(earlyReading.barUnits, "m^-1 kg s^-2");
  EXPECT_EQ(earlyReading.gasConstant, 8314.4);
  EXPECT_EQ(earlyReading.gasConstantUnits, "kmol^-1 m^2 kg K^-1 s^-2");
  EXPECT_EQ(earlyReading.concentrationUnits, "kmol m^-3");
}

} // namespace
