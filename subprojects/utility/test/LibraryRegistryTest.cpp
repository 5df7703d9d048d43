/*
 * Checks the banner that LibraryRegistry prints and the lifetime of its list of entries. Each
 * entry takes two lines, a centred name and a rights text, sorted by order, and four closing lines
 * follow. Initialisation and finalisation are counted, so the tests must keep them balanced with
 * the fixture, which holds one reference while a test body runs.
 */
#include "vurex/utility/LibraryRegistry.h"

#include "vurex/utility/Diagnostic.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// A final newline adds no extra element, but an empty line ended by its own newline does, which is
// how the banner's blank last line gets counted.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    result.push_back(line);
  return result;
}

std::string printed() {
  testing::internal::CaptureStdout();
  LibraryRegistry::printBanner();
  return testing::internal::GetCapturedStdout();
}

// Each test works on a fresh list holding only the framework's entry.
struct Registry : ::testing::Test {
  // Takes the one reference that TearDown gives back; a test that finalises in its body must
  // initialise again before it ends.
  void SetUp() override { LibraryRegistry::initialize(); }
  void TearDown() override {
    LibraryRegistry::finalize();
    globalVerbosity = 2;
  }
};

const std::string frame = " * " + std::string(76, '*');

TEST_F(Registry, BannerListsEntriesByOrderInTenLines) {
  LibraryRegistry::add("Kernel 2.0", "kernel rights", 20);
  LibraryRegistry::add("Models 00.01.0118 [2016/01/07 16:59:01]", "model rights", 10);

  const std::string text = printed();
  const std::vector<std::string> got = lines(text);
  // Three entries of two lines each plus four closing lines. Models comes before Kernel although
  // it was added later, because 10 is below 20.
  ASSERT_EQ(got.size(), 10u) << text;
  EXPECT_NE(got[0].find(VUREX_VERSION), std::string::npos);
  EXPECT_NE(got[2].find("Models 00.01.0118"), std::string::npos);
  EXPECT_EQ(got[3], " * model rights");
  EXPECT_NE(got[4].find(" Kernel 2.0 "), std::string::npos);
  EXPECT_EQ(got[5], " * kernel rights");
  for (int i : {0, 2, 4})
    EXPECT_EQ(got[i].size(), 79u) << got[i];
  EXPECT_EQ(got[6], frame);
  EXPECT_EQ(got[7].rfind(" * ", 0), 0u);
  EXPECT_GT(got[7].size(), 3u);
  EXPECT_EQ(got[8], frame);
  EXPECT_EQ(got[9], "");
  EXPECT_EQ(text.back(), '\n');
  // The framework's rights line is one plain line.
  EXPECT_EQ(got[1].rfind(" * ", 0), 0u);
  EXPECT_GT(got[1].size(), 3u);
}

TEST_F(Registry, NameLineCentresTheName) {
  struct Case {
    std::size_t length;
    std::size_t left, right;
  };
  // The prefix takes 3 of the 79 columns and the spaces around the name 2, leaving 74 minus the
  // length for asterisks, with the odd one on the right. Length 39 leaves 35, split 17 and 18;
  // length 75 leaves none, and the line grows to 80.
  const Case cases[] = {
      {46, 14, 14}, {39, 17, 18}, {72, 1, 1}, {71, 1, 2}, {73, 0, 1}, {75, 0, 0}, {1, 36, 37},
  };
  for (const Case& c : cases) {
    // Drops the fixture's only reference, which empties the list; otherwise the names from earlier
    // rows, also at order -1, would stay ahead of this one.
    LibraryRegistry::finalize();
    LibraryRegistry::initialize();
    // Order -1 puts the entry first, before the framework's.
    const std::string name(c.length, 'n');
    LibraryRegistry::add(name, "t", -1);
    const std::string first = lines(printed()).at(0);
    const std::string expected =
        " * " + std::string(c.left, '*') + " " + name + " " + std::string(c.right, '*');
    EXPECT_EQ(first, expected) << "length " << c.length;
    if (c.length <= 72) {
      EXPECT_EQ(first.size(), 79u) << "length " << c.length;
    }
  }
}

TEST_F(Registry, EqualOrdersKeepRegistrationOrder) {
  // B goes in first so that sorting by name would give a different result from keeping the order
  // of registration.
  LibraryRegistry::add("B", "b", 5);
  LibraryRegistry::add("A", "a", 5);
  const std::vector<std::string> got = lines(printed());
  ASSERT_EQ(got.size(), 10u);
  EXPECT_EQ(got[3], " * b");
  EXPECT_EQ(got[5], " * a");
}

TEST_F(Registry, OnlyTheFirstInitialisationActsAndTheLastFinalisationClears) {
  globalVerbosity = 7;
  LibraryRegistry::initialize(); // second reference: no new framework entry
  // A second initialisation that acted would have reset the value to 2, as the one after the list
  // is destroyed does.
  EXPECT_EQ(globalVerbosity, 7);
  LibraryRegistry::add("Gone", "soon", 1);
  LibraryRegistry::finalize();
  // Two references are held here, from SetUp and from this test, so only this second call brings
  // the count to zero.
  LibraryRegistry::finalize(); // list destroyed
  LibraryRegistry::initialize();
  EXPECT_EQ(globalVerbosity, 2);
  EXPECT_EQ(lines(printed()).size(), 6u); // the framework's entry and the four closing lines
}

TEST_F(Registry, EntriesAddedBeforeInitialisationAreKept) {
  // Releases the fixture's reference so that the next entry is added while nothing is initialised.
  LibraryRegistry::finalize();
  LibraryRegistry::add("Early", "registered first", 10);
  LibraryRegistry::initialize();
  const std::vector<std::string> got = lines(printed());
  // Two entries of two lines plus four closing lines; the framework's still comes first, so its
  // order decides and not its later arrival.
  ASSERT_EQ(got.size(), 8u);
  EXPECT_NE(got[0].find(VUREX_VERSION), std::string::npos);
  EXPECT_EQ(got[3], " * registered first");
}

} // namespace
