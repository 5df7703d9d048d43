// The UNIFAC (VLE) tables compiled into the program: sample values, the
// zeros of what they lack, and their structure.

#include "vurex/phases/UnifacTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

using Phase::Activity::UnifacTables;

// The parameters are directed: a(1, 2) is 86.02 while a(2, 1) is -35.36, so a swap of the indices
// shows up. Values are compared exactly, without a tolerance. A returned 0 does not tell a stored
// zero (22, 23) from a missing pair (2, 27); InteractionStructure looks at the rows for that.
TEST(UnifacTables, InteractionParameters) {
  // clang-format off
  const struct { int m, n; double a; } cases[] = {
      {1, 2, 86.02},   {2, 1, -35.36},  {1, 3, 61.13},    {3, 1, -11.12},   {1, 7, 1318},
      {7, 1, 300},     {3, 7, 903.8},   {7, 3, 362.3},    {5, 7, 353.5},    {7, 5, -229.1},
      {8, 24, 1827},   {24, 8, 10000},  {42, 43, -2166},  {43, 42, 745.3},
      // held with the digits of the public table
      {13, 16, 5422.2998}, {16, 11, 2888.6001}, {25, 39, 5143.1401},
      // the pairs of the four highest main groups
      {51, 1, 456.19},  {1, 51, 699.13},  {55, 1, 245.21},  {1, 55, 808.59},
      {55, 2, 384.45},  {2, 55, 200.94},  {55, 3, 47.05},   {3, 55, 360.82},
      {55, 4, 347.13},  {4, 55, 233.51},  {55, 5, 72.19},   {5, 55, 215.81},
      {55, 6, 265.75},  {6, 55, 150.02},  {55, 7, 627.39},  {7, 55, -255.63},
      {55, 24, 75.04},  {24, 55, 585.19}, {84, 1, 125.36},  {1, 84, -1243},
      {84, 2, -391.81}, {2, 84, -861.46}, {84, 5, 111.65},  {5, 84, -1840.8},
      {84, 85, 1517.5}, {85, 84, -1869.9}, {85, 1, 221.56}, {1, 85, 637.65},
      {85, 2, 629.96},  {2, 85, 424.93},  {85, 5, 122.19},  {5, 85, 56.298},
      // present with 0, absent, the same main group, main group 0
      {22, 23, 0},  {23, 22, 0},  {2, 27, 0},  {27, 2, 0},  {7, 7, 0},  {1, 0, 0},  {0, 1, 0},
  };
  // clang-format on
  for (const auto& c : cases)
    EXPECT_EQ(UnifacTables::a(c.m, c.n), c.a) << c.m << ", " << c.n;
}

// Subgroup numbers and main group numbers run separately: subgroup 178 belongs to main group 84. A
// number that is not in the tables gives main group 0 with R and Q 0. Q alone does not show
// absence, since subgroup 4 is present with Q = 0.
TEST(UnifacTables, Subgroups) {
  // clang-format off
  const struct { int k, mainGroup; double R, Q; } cases[] = {
      {1, 1, 0.9011, 0.848},    {2, 1, 0.6744, 0.54},    {4, 1, 0.2195, 0},
      {10, 3, 0.3652, 0.12},    {16, 7, 0.92, 1.4},      {78, 42, 1.6035, 1.2632},
      {109, 51, 1.0567, 0.732}, {118, 55, 2.6869, 2.12}, {119, 55, 2.4595, 1.808},
      {178, 84, 2.026, 0.868},  {179, 85, 5.774, 4.932},
      {110, 0, 0, 0}, {0, 0, 0, 0}, {180, 0, 0, 0}, // not in the tables
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(UnifacTables::mainGroup(c.k), c.mainGroup) << c.k;
    EXPECT_EQ(UnifacTables::R(c.k), c.R) << c.k;
    EXPECT_EQ(UnifacTables::Q(c.k), c.Q) << c.k;
  }
}

// Every subgroup belongs to the main group of the published grouping.
TEST(UnifacTables, SubgroupsByMainGroup) {
  // clang-format off
  const std::vector<std::pair<int, std::vector<int>>> grouping = {
      {1, {1, 2, 3, 4}}, {2, {5, 6, 7, 8, 70}}, {3, {9, 10}}, {4, {11, 12, 13}}, {5, {14}},
      {6, {15}}, {7, {16}}, {8, {17}}, {9, {18, 19}}, {10, {20}}, {11, {21, 22}}, {12, {23}},
      {13, {24, 25, 26, 27}}, {14, {28, 29, 30}}, {15, {31, 32, 33}}, {16, {34, 35}}, {17, {36}},
      {18, {37, 38, 39}}, {19, {40, 41}}, {20, {42, 43}}, {21, {44, 45, 46}}, {22, {47, 48, 49}},
      {23, {50, 51}}, {24, {52}}, {25, {53}}, {26, {54, 55, 56}}, {27, {57}}, {28, {58}},
      {29, {59, 60}}, {30, {61}}, {31, {62}}, {32, {63}}, {33, {64}}, {34, {65, 66}}, {35, {67}},
      {36, {68}}, {37, {69}}, {38, {71}}, {39, {72, 73}}, {40, {74, 75, 76}}, {41, {77}},
      {42, {78, 79, 80, 81}}, {43, {82, 83, 84}}, {44, {85}},
      {45, {86, 87, 88, 89, 90, 91, 92, 93}}, {46, {94, 95, 96, 97, 98, 99}}, {47, {100, 101}},
      {48, {102, 103, 104}}, {49, {105}}, {50, {106, 107, 108}}, {51, {109}}, {55, {118, 119}},
      {84, {178}}, {85, {179}},
  };
  // clang-format on
  std::size_t count = 0;
  for (const auto& [mainGroup, subgroups] : grouping) {
    for (const int k : subgroups) {
      EXPECT_EQ(UnifacTables::mainGroup(k), mainGroup) << k;
      // R is 0 for a number the tables lack, so a positive R shows that the subgroup has data of
      // its own and not just a main group.
      EXPECT_GT(UnifacTables::R(k), 0.0) << k;
      ++count;
    }
  }
  // The list holds subgroups 1 to 109 and then 118, 119, 178 and 179, which makes 113. With the
  // table's own size equal to that, the table has no room for a subgroup the list leaves out.
  EXPECT_EQ(count, 113u);
  EXPECT_EQ(UnifacTables::subgroups().size(), 113u);
  // This has to stop the test on a mismatch, because the loop below indexes both sequences with
  // the same g. The loop also fixes the order: the main groups must come in the ascending order of
  // the list.
  ASSERT_EQ(UnifacTables::mainGroups().size(), grouping.size());
  for (std::size_t g = 0; g < grouping.size(); ++g)
    EXPECT_EQ(UnifacTables::mainGroups()[g].mainGroup, grouping[g].first);
}

// Checks the rows themselves, not the lookup a(m, n), so that it can see what the lookup hides:
// repeated rows, pairs held in one direction only, and zeros that are stored.
TEST(UnifacTables, InteractionStructure) {
  const auto rows = UnifacTables::interactions();
  EXPECT_EQ(rows.size(), 1270u);

  // `partners` keeps the direction, from m to each n, while `pairs` drops it. Looking up
  // partners[n] during the loop over the map may insert an empty set, which leaves a std::map's
  // iterators valid and makes the check fail as it should.
  std::map<int, std::set<int>> partners;
  std::set<std::pair<int, int>> pairs;
  for (const auto& row : rows) {
    // No row pairs a main group with itself; the 0 of a(7, 7) comes from the absence of a row.
    EXPECT_NE(row.m, row.n);
    partners[row.m].insert(row.n);
    // Ordering the two numbers makes both directions one entry: (24, 8) and (8, 24) both become
    // (8, 24).
    pairs.insert({std::min(row.m, row.n), std::max(row.m, row.n)});
  }
  // Half of the 1270 rows. Together with the check of both directions below, this rules out
  // repeated rows: 635 pairs in two directions already need all 1270.
  EXPECT_EQ(pairs.size(), 635u);
  // Both directions of every pair.
  for (const auto& [m, ns] : partners)
    for (const int n : ns)
      EXPECT_TRUE(partners[n].count(m) == 1) << m << ", " << n;
  // The grouping above has 54 main groups, so 53 partners means that main group 1 has parameters
  // with every other one.
  EXPECT_EQ(partners.at(1).size(), 53u);
  EXPECT_EQ(partners.at(51), std::set<int>{1});
  EXPECT_TRUE(partners.at(22).count(23) == 1); // present, with the value 0

  // Rows are compared by value alone. Among equal values std::minmax_element gives the first
  // smallest and the last largest, so with ties the pairs expected below would depend on the order
  // of the rows.
  const auto [low, high] = std::minmax_element(
      rows.begin(), rows.end(), [](const auto& l, const auto& r) { return l.a < r.a; });
  EXPECT_EQ(std::make_pair(high->m, high->n), std::make_pair(24, 8));
  EXPECT_EQ(high->a, 10000);
  EXPECT_EQ(std::make_pair(low->m, low->n), std::make_pair(42, 43));
  EXPECT_EQ(low->a, -2166);
}

} // namespace
