/*
 * Checks the registry of named flow patterns and the geometry of the patterns it creates. A
 * pattern is a grid of nx columns by ny rows in which each cell has one direction, and row 0 is at
 * the top, so upward flow leaves through it. The tests create patterns by name through
 * flowPatternFactory(), or build small ones from arrow text, and compare directions, inlets and
 * outlets with hand-written expectations. The factory is shared by the tests, so one that tries to
 * change it also checks that its size stays the same.
 */
#include "vurex/core/FlowPattern.h"
#include "vurex/core/ObjectFactory0.h"

#include "vurex/utility/Error.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Vurex::Utility::Direction;
using Cells = std::vector<std::pair<int, int>>; // (column, row), by row then column

// The row loop is the outer one, so cells come out by row, then by column. Vector comparison is
// ordered, hence expected lists must be written in the same order.
Cells inletCells(const FlowPattern& p) {
  Cells cells;
  for (int j = 0; j < p.ny(); ++j)
    for (int i = 0; i < p.nx(); ++i)
      if (p.isInlet(i, j)) cells.emplace_back(i, j);
  return cells;
}

Cells outletCells(const FlowPattern& p) {
  Cells cells;
  for (int j = 0; j < p.ny(); ++j)
    for (int i = 0; i < p.nx(); ++i)
      if (p.isOutlet(i, j)) cells.emplace_back(i, j);
  return cells;
}

Cells row(int j, int nx) {
  Cells cells;
  for (int i = 0; i < nx; ++i)
    cells.emplace_back(i, j);
  return cells;
}

// Walking down a single column gives rising row numbers, which is also the order in which the
// scans above meet these cells.
Cells column(int i, int ny) {
  Cells cells;
  for (int j = 0; j < ny; ++j)
    cells.emplace_back(i, j);
  return cells;
}

TEST(FlowPattern, RegistryHoldsTheThirtyEightPatterns) {
  struct Case {
    const char* name;
    int nx, ny;
    Direction direction; // of cell (0, 0)
  };
  const Direction up = Direction::up, down = Direction::down, left = Direction::left,
                  right = Direction::right;
  const Case cases[] = {
      {"FlowPatternUp<2,1>", 2, 1, up},          {"FlowPatternRight<2,1>", 2, 1, right},
      {"FlowPatternUp<2,2>", 2, 2, up},          {"FlowPatternRight<2,2>", 2, 2, right},
      {"FlowPatternUp<3,2>", 3, 2, up},          {"FlowPatternRight<3,2>", 3, 2, right},
      {"FlowPatternUp<4,2>", 4, 2, up},          {"FlowPatternRight<4,2>", 4, 2, right},
      {"FlowPatternUp<4,3>", 4, 3, up},          {"FlowPatternRight<4,3>", 4, 3, right},
      {"FlowPatternUp<8,3>", 8, 3, up},          {"FlowPatternRight<8,3>", 8, 3, right},
      {"FlowPatternUp<8,4>", 8, 4, up},          {"FlowPatternRight<8,4>", 8, 4, right},
      {"FlowPatternUp<10,5>", 10, 5, up},        {"FlowPatternRight<10,5>", 10, 5, right},
      {"FlowPatternUp<12,8>", 12, 8, up},        {"FlowPatternRight<12,8>", 12, 8, right},
      {"FlowPatternUp<16,12>", 16, 12, up},      {"FlowPatternRight<16,12>", 16, 12, right},
      {"FlowPatternUp<4,4>", 4, 4, up},          {"FlowPatternDown<4,4>", 4, 4, down},
      {"FlowPatternLeft<4,4>", 4, 4, left},      {"FlowPatternRight<4,4>", 4, 4, right},
      {"FlowPatternUp<6,6>", 6, 6, up},          {"FlowPatternDown<6,6>", 6, 6, down},
      {"FlowPatternLeft<6,6>", 6, 6, left},      {"FlowPatternRight<6,6>", 6, 6, right},
      {"FlowPatternUp<6,4>", 6, 4, up},          {"FlowPatternDown<6,4>", 6, 4, down},
      {"FlowPatternLeft<6,4>", 6, 4, left},      {"FlowPatternRight<6,4>", 6, 4, right},
      {"FlowPatternSpiralRight66", 6, 6, right}, {"FlowPatternSpiralRight96", 9, 6, right},
      {"FlowPatternUp<9,6>", 9, 6, up},          {"FlowPatternRight<9,6>", 9, 6, right},
      {"FlowPatternUp<12,6>", 12, 6, up},        {"FlowPatternRight<12,6>", 12, 6, right},
  };
  const ObjectFactory0& factory = flowPatternFactory();
  // Equal sizes, together with the lookup of each distinct name below, show that the registry
  // holds these names and no others.
  EXPECT_EQ(factory.size(), std::size(cases));
  for (const Case& c : cases) {
    ASSERT_TRUE(factory.contains(c.name)) << c.name;
    const std::unique_ptr<FlowPattern> p = factory.create(c.name);
    // ASSERT rather than EXPECT, as the lines below dereference the pointer.
    ASSERT_NE(p, nullptr) << c.name;
    EXPECT_EQ(p->nx(), c.nx) << c.name;
    EXPECT_EQ(p->ny(), c.ny) << c.name;
    EXPECT_EQ(p->direction(0, 0), c.direction) << c.name;
  }
  // Names are compared as exact text, so a space after the comma makes another, unknown name.
  EXPECT_FALSE(factory.contains("FlowPatternUp<2, 1>"));
}

TEST(FlowPattern, RegistryRefusesDuplicatesAndUnknownNames) {
  ObjectFactory0& factory = flowPatternFactory();
  const std::size_t before = factory.size();
  try {
    // Offers a downward pattern under a name held by an upward one, so the direction read
    // afterwards tells which creator survived.
    factory.Register("FlowPatternUp<2,1>",
                     [] { return std::unique_ptr<FlowPattern>(new FlowPatternDown<2, 1>()); });
    ADD_FAILURE();
  } catch (const ErrorObjectFactory& e) {
    EXPECT_EQ(e.message(), "Error was thrown by function: ObjectFactory0::Register\n"
                           "Object factory error: Unsupported type: FlowPatternUp<2,1>\n");
  }
  // The first registration stays.
  EXPECT_EQ(factory.create("FlowPatternUp<2,1>")->direction(1, 0), Direction::up);
  // Registering the whole set again meets names already held and must throw, leaving the size as
  // it was.
  EXPECT_THROW(registerFlowPatterns(), ErrorObjectFactory);
  EXPECT_EQ(factory.size(), before);
  // A well-formed name that was not registered raises an error instead of giving a null pointer.
  EXPECT_THROW(factory.create("FlowPatternUp<3,3>"), ErrorObjectFactory);
}

TEST(FlowPattern, InletsAndOutlets) {
  struct Case {
    const char* name;
    Cells inlets, outlets;
  };
  // A cell is an inlet when no neighbour flows into it, not merely because it lies on the edge. In
  // the last row of the 96 spiral, "^>^^>^^v^", cell (2, 5) points up from the bottom edge but is
  // fed by the '>' at (1, 5), so it is not listed. Cell (7, 5) points down out of the grid and is
  // therefore an outlet.
  const Case cases[] = {
      {"FlowPatternRight<2,1>", {{0, 0}}, {{1, 0}}},
      {"FlowPatternUp<4,2>", row(1, 4), row(0, 4)},
      {"FlowPatternUp<2,1>", row(0, 2), row(0, 2)}, // one row: every cell is both
      {"FlowPatternDown<6,4>", row(0, 6), row(3, 6)},
      {"FlowPatternLeft<6,4>", column(5, 4), column(0, 4)},
      {"FlowPatternRight<4,3>", column(0, 3), column(3, 3)},
      {"FlowPatternSpiralRight66", {{0, 5}, {3, 5}}, {{2, 0}, {5, 0}}},
      {"FlowPatternSpiralRight96",
       {{0, 5}, {3, 5}, {6, 5}, {8, 5}},
       {{2, 0}, {5, 0}, {8, 0}, {7, 5}}},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<FlowPattern> p = flowPatternFactory().create(c.name);
    EXPECT_EQ(inletCells(*p), c.inlets) << c.name;
    EXPECT_EQ(outletCells(*p), c.outlets) << c.name;
    // The counts come from separate methods, so they are checked against the same lists as the
    // per-cell answers.
    EXPECT_EQ(p->inlets(), static_cast<int>(c.inlets.size())) << c.name;
    EXPECT_EQ(p->outlets(), static_cast<int>(c.outlets.size())) << c.name;
  }
}

TEST(FlowPattern, TextPatternsFollowTheirArrows) {
  struct Case {
    const char* name;
    const std::array<std::string_view, 6>& rows;
    int nx;
  };
  const Case cases[] = {
      {"FlowPatternSpiralRight66", flowPatternSpiralRight66Rows, 6},
      {"FlowPatternSpiralRight96", flowPatternSpiralRight96Rows, 9},
  };
  // The loop below takes its expectations from the same text the pattern is named after, so this
  // fixes one row of that text independently.
  EXPECT_EQ(flowPatternSpiralRight96Rows[5], "^>^^>^^v^");
  for (const Case& c : cases) {
    const std::unique_ptr<FlowPattern> p = flowPatternFactory().create(c.name);
    for (int j = 0; j < 6; ++j) {
      for (int i = 0; i < c.nx; ++i) {
        // The row comes first in the text, while direction() takes the column first.
        const char arrow = c.rows[j][i];
        const Direction expected = arrow == '^'   ? Direction::up
                                   : arrow == 'v' ? Direction::down
                                   : arrow == '>' ? Direction::right
                                                  : Direction::left;
        EXPECT_EQ(p->direction(i, j), expected) << c.name << " (" << i << ", " << j << ")";
      }
    }
  }
}

TEST(FlowPattern, CycleHasNeitherInletsNorOutlets) {
  // The flow runs (0, 0), (1, 0), (1, 1), (0, 1) and back to (0, 0), so each cell is fed by
  // another and none leads out of the grid.
  const FlowPatternAscii<2, 2> cycle({">v", "^<"});
  EXPECT_EQ(cycle.inlets(), 0);
  EXPECT_EQ(cycle.outlets(), 0);
  const FlowPatternAscii<3, 1> line({"<<<"});
  EXPECT_EQ(inletCells(line), (Cells{{2, 0}}));
  EXPECT_EQ(outletCells(line), (Cells{{0, 0}}));
  EXPECT_EQ(line.direction(1, 0), Direction::left);
}

// Each statement runs in a child process whose error output must match the given regular
// expression. The expected texts are the failed conditions, so the test needs a build with
// assertions enabled.
TEST(FlowPatternDeathTest, BrokenInvariantsAreAssertions) {
  const FlowPatternRight<2, 2> uniform;
  EXPECT_DEATH(uniform.direction(-1, 0), "i >= 0");
  // Row 2 is the first index past the end of a grid with two rows.
  EXPECT_DEATH(uniform.direction(0, 2), "j < Ny_");
  const FlowPatternAscii<2, 1> text({"><"});
  EXPECT_DEATH(text.direction(2, 0), "i < Nx_");
  // The extra parentheses keep the comma in the template arguments from splitting the macro's
  // arguments. Three arrows do not fit a width of 2.
  EXPECT_DEATH((FlowPatternAscii<2, 1>({">>>"})), "pattern\\[i\\].size\\(\\) == NX");
  EXPECT_DEATH((FlowPatternAscii<2, 1>({">x"})), "false");
}

} // namespace
