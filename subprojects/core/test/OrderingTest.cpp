/*
 * Checks three ways of ordering the points of a grid: plain counting, a reflected Gray code and a
 * spiral from a chosen start. A point is one integer whose first digit is the least significant,
 * and a round is its place in the visiting order. A small factory hides the concrete class, so one
 * loop body puts the same demands to the three. Tables pin exact sequences on small grids; the
 * conversion test needs no table, because it holds id(), round(), decode(), coordinate() and the
 * stateful walk of next() and done() against one another.
 */
#include "vurex/core/Ordering.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "vurex/utility/Error.h"

namespace {

enum class Kind { Lexicographical, Gray, Spiral };

// `start` reaches the spiral alone; the other two orderings ignore it, so a caller may pass the
// same start for any kind.
std::unique_ptr<Ordering> make(Kind kind, const std::vector<int>& counts, int start = 0) {
  switch (kind) {
  case Kind::Lexicographical:
    return std::make_unique<OrderingLexicographical>(counts);
  case Kind::Gray:
    return std::make_unique<OrderingReflectedGray>(counts);
  case Kind::Spiral:
    return std::make_unique<OrderingSpiral>(counts, start);
  }
  return nullptr;
}

// Reads the order through id() and not next(), so the sequence tables test the direct conversion,
// not the walk.
std::vector<int> visits(Ordering& ordering) {
  std::vector<int> points;
  for (int r = 0; r < ordering.maxRound(); ++r)
    points.push_back(ordering.id(r));
  return points;
}

// Digits of each round's point, for a spiral over two coordinates.
std::vector<std::vector<int>> digitsOfRounds(Ordering& ordering) {
  std::vector<std::vector<int>> digits;
  for (int r = 0; r < ordering.maxRound(); ++r)
    digits.push_back(ordering.decode(ordering.id(r)));
  return digits;
}

} // namespace

TEST(Ordering, VisitsPointsInItsOrder) {
  struct Case {
    Kind kind;
    std::vector<int> counts;
    int start;
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      {Kind::Lexicographical, {3, 3}, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {Kind::Gray, {3, 3}, 0, {0, 1, 2, 5, 4, 3, 6, 7, 8}},
      {Kind::Gray, {2, 2, 2}, 0, {0, 1, 3, 2, 6, 7, 5, 4}},
      {Kind::Lexicographical, {5}, 0, {0, 1, 2, 3, 4}},
      {Kind::Gray, {5}, 0, {0, 1, 2, 3, 4}},
      {Kind::Spiral, {5}, 0, {0, 1, 2, 3, 4}},
      // From 1 the nearest box already holds the unvisited 0.
      {Kind::Spiral, {5}, 2, {2, 1, 0, 3, 4}},
      // (c0, c1) = (1,1), (0,0), (1,0), (2,0), (2,1), (1,2), (0,1), (0,2), (2,2)
      {Kind::Spiral, {3, 3}, 4, {4, 0, 1, 2, 5, 7, 3, 6, 8}},
  };
  for (const Case& c : cases) {
    auto ordering = make(c.kind, c.counts, c.start);
    SCOPED_TRACE(ordering->name());
    EXPECT_EQ(visits(*ordering), c.expected);
    EXPECT_EQ(ordering->start(), c.expected.front());
  }
}

TEST(Ordering, SpiralAroundTheCentreListsItsCoordinates) {
  OrderingSpiral spiral({3, 3}, 4);
  const std::vector<std::vector<int>> expected = {{1, 1}, {0, 0}, {1, 0}, {2, 0}, {2, 1},
                                                  {1, 2}, {0, 1}, {0, 2}, {2, 2}};
  EXPECT_EQ(digitsOfRounds(spiral), expected);
}

// next() from the start walks id(1), id(2), ... and then reports done; round()
// inverts id(); every point is visited once; coordinate(r, j) is digit k-1-j.
TEST(Ordering, ConversionsAgreeWithTheWalk) {
  const std::vector<std::vector<int>> grids = {
      {1},       {4},       {3, 3}, {4, 3},          {2, 3, 4}, {4, 1, 3},
      {2, 2, 2}, {3, 2, 2}, {5, 4}, {2, 2, 2, 2, 2}, {1, 1}};
  for (Kind kind : {Kind::Lexicographical, Kind::Gray, Kind::Spiral}) {
    for (const auto& counts : grids) {
      OrderingLexicographical grid(counts);
      // The middle point number, which suits the spiral: 12 / 2 = 6 on {4, 3} is the point {2, 1}.
      // For the grid {1} it is 0, the one point there is.
      const int centre = grid.maxRound() / 2;
      auto ordering = make(kind, counts, centre);
      SCOPED_TRACE(ordering->name() + " over " + std::to_string(counts.size()) + " digits, " +
                   std::to_string(ordering->maxRound()) + " points");
      const int n = ordering->maxRound();
      std::set<int> seen;
      std::vector<int> previousDigits;
      for (int r = 0; r < n; ++r) {
        const int point = ordering->id(r);
        seen.insert(point);
        EXPECT_EQ(ordering->round(point), r);
        const std::vector<int> digits = ordering->decode(point);
        for (int j = 0; j < ordering->k(); ++j)
          EXPECT_EQ(ordering->coordinate(r, j), digits[ordering->k() - 1 - j]);
        // Round 0 has no predecessor to compare with. On {3, 3} the Gray code goes from 2 = {2, 0}
        // to 5 = {2, 1}, a distance of 1, where plain counting goes to 3 = {0, 1}, a distance of
        // 3.
        if (kind == Kind::Gray && r > 0) {
          // One coordinate changes, by one step.
          int distance = 0;
          for (int i = 0; i < ordering->k(); ++i)
            distance += std::abs(digits[i] - previousDigits[i]);
          EXPECT_EQ(distance, 1) << "round " << r;
        }
        previousDigits = digits;
      }
      EXPECT_EQ(static_cast<int>(seen.size()), n);

      // The walk has state, so it gets an ordering of its own, standing on the start. Calling
      // id(r) on it between steps also demands that the conversion leave the walk's position
      // alone.
      auto walker = make(kind, counts, centre);
      EXPECT_FALSE(walker->done());
      for (int r = 1; r < n; ++r) {
        EXPECT_EQ(walker->next(), walker->id(r)) << "round " << r;
        EXPECT_FALSE(walker->done()) << "round " << r;
      }
      // done() turns true on the step past the last point, not on reaching it; a grid of one point
      // therefore needs one next() as well.
      walker->next();
      EXPECT_TRUE(walker->done());
    }
  }
}

TEST(Ordering, CountOfOneKeepsItsCoordinateZero) {
  for (Kind kind : {Kind::Lexicographical, Kind::Gray, Kind::Spiral}) {
    auto ordering = make(kind, {3, 1, 2}, 0);
    for (int r = 0; r < ordering->maxRound(); ++r)
      EXPECT_EQ(ordering->decode(ordering->id(r))[1], 0) << ordering->name() << " round " << r;
  }
}

TEST(Ordering, GridArithmetic) {
  OrderingLexicographical ordering({4, 3});
  EXPECT_EQ(ordering.maxRound(), 12);
  EXPECT_EQ(ordering.encode({3, 2}), 11);
  EXPECT_EQ(ordering.decode(11), (std::vector<int>{3, 2}));
  // This point settles the digit order: 1 + 1·4 = 5, where a most significant first digit would
  // give 1·3 + 1 = 4. The point {3, 2} gives 11 either way.
  EXPECT_EQ(ordering.encode({1, 1}), 5);
  EXPECT_EQ(ordering.decode(5), (std::vector<int>{1, 1}));
}

TEST(Ordering, NamesAndStarts) {
  EXPECT_EQ(OrderingLexicographical({2}).name(), "lexicographical ordering");
  EXPECT_EQ(OrderingReflectedGray({2}).name(), "reflected mixed-radix Gray code");
  OrderingSpiral spiral({4, 5}, 10);
  EXPECT_EQ(spiral.name(), "pseudo-spiral");
  EXPECT_EQ(spiral.start(), 10);
  EXPECT_EQ(spiral.coordinates(), (std::vector<int>{2, 2}));
}

TEST(Ordering, RefusesGridsAndArgumentsOutsideIt) {
  // No digits, a zero count, a negative count, and a product near 1e15, which a 32-bit int cannot
  // hold.
  const std::vector<std::vector<int>> badGrids = {{}, {3, 0}, {-1}, {99999, 99999, 99999}};
  for (const auto& counts : badGrids) {
    // Braces matter here: with parentheses the statement would declare a variable named counts
    // instead of constructing from the list.
    EXPECT_THROW(OrderingLexicographical{counts}, ErrorRunTime);
    EXPECT_THROW(OrderingReflectedGray{counts}, ErrorRunTime);
    EXPECT_THROW((OrderingSpiral{counts, 0}), ErrorRunTime);
  }
  EXPECT_THROW((OrderingSpiral{{3, 3}, 9}), ErrorRunTime);
  for (Kind kind : {Kind::Lexicographical, Kind::Gray, Kind::Spiral}) {
    auto ordering = make(kind, {3, 3}, 0);
    EXPECT_THROW(ordering->id(9), ErrorRunTime);
    EXPECT_THROW(ordering->id(-1), ErrorRunTime);
    EXPECT_THROW(ordering->round(9), ErrorRunTime);
    EXPECT_THROW(ordering->coordinate(0, 2), ErrorRunTime);
  }
}
