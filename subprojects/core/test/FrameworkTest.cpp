/*
 * Checks the life cycle of the global framework state: initialising prints a banner, resets the
 * verbosity and pushes one active state, and uninitialising removes that state and empties the
 * component list. Both calls return whether they did anything, so a repeated call gives false and
 * changes nothing. The tests work on process-wide globals, which the fixture restores after each
 * of them.
 */
#include "vurex/core/Framework.h"

#include "vurex/components/ListComponents.h"
#include "vurex/components/PureComponents.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/value/Active.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // Moves on by one character after a match, so overlapping matches count too: "aa" occurs twice
  // in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

std::size_t states() {
  return activeStateStack->size();
}

// Every test leaves the framework uninitialised, as the process starts.
struct Framework : ::testing::Test {
  void TearDown() override {
    // Repeats until the call reports nothing left to undo. The list is then cleared separately,
    // because uninitialising a framework that was not initialised leaves the components alone.
    while (uninitializeFramework()) {
    }
    components.clear();
    globalVerbosity = 2;
  }
};

TEST_F(Framework, SecondInitialisationIsRefusedAndPrintsNothing) {
  // Added first but with the larger number, 20 against 10, so the banner must show it second.
  LibraryRegistry::add("Kernel 0.1", "Kernel rights line.", 20);
  LibraryRegistry::add("Rivelt 00.01.0118 [2016/01/07 16:59:01]", "Model library rights.", 10);
  const std::size_t before = states();
  // A value other than 2, so that the reset by the initialisation can be seen.
  globalVerbosity = 9;

  testing::internal::CaptureStdout();
  EXPECT_TRUE(initializeFramework());
  const std::string banner = testing::internal::GetCapturedStdout();
  EXPECT_EQ(globalVerbosity, 2);
  EXPECT_EQ(states(), before + 1);
  EXPECT_EQ(numdir, 0);
  EXPECT_TRUE(strict_ro);
  EXPECT_EQ(count(banner, "\n"), 10u) << banner;
  EXPECT_EQ(banner.find(" * "), 0u);
  EXPECT_NE(banner.find(VUREX_VERSION), std::string::npos);
  EXPECT_LT(banner.find("Rivelt 00.01.0118"), banner.find("Kernel 0.1"));

  // Set to 3 so that a refused call which still reset the verbosity would be noticed.
  globalVerbosity = 3;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(initializeFramework());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(globalVerbosity, 3);
  EXPECT_EQ(states(), before + 1);

  EXPECT_TRUE(uninitializeFramework());
  EXPECT_EQ(states(), before);
  EXPECT_FALSE(uninitializeFramework());
  EXPECT_EQ(states(), before);
}

TEST_F(Framework, UninitialisationEmptiesTheComponentListOnlyWhenInitialised) {
  components.add(new purecomps::CO2("CO2", false));
  EXPECT_FALSE(uninitializeFramework());
  EXPECT_EQ(NCOMPONENTS, 1);

  // Captured only to keep the banner out of the test's output.
  testing::internal::CaptureStdout();
  ASSERT_TRUE(initializeFramework());
  testing::internal::GetCapturedStdout();
  components.add(new purecomps::N2("N2", false));
  EXPECT_EQ(NCOMPONENTS, 2);
  EXPECT_TRUE(uninitializeFramework());
  EXPECT_EQ(NCOMPONENTS, 0);
}

TEST_F(Framework, ReinitialisationPrintsTheBannerAgain) {
  const std::size_t before = states();
  testing::internal::CaptureStdout();
  EXPECT_TRUE(initializeFramework());
  EXPECT_TRUE(uninitializeFramework());
  EXPECT_TRUE(initializeFramework());
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(count(printed, VUREX_VERSION), 2u) << printed;
  EXPECT_EQ(states(), before + 1);
  EXPECT_EQ(activeStateStack->back()->numdir_, 0);
}

} // namespace
