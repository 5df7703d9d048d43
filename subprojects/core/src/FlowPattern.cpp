/*
 * Works out which cells of a grid a flow enters and leaves, either from one direction shared by
 * the whole grid or from an arrow in each cell. Column i of row j is cell j * nx + i, and row 0 is
 * the top, so flowing up means towards smaller j. The arrow maps of the two spiral patterns stand
 * at the end and go to their base class.
 */
#include "vurex/core/FlowPattern.h"

#include <cassert>

using Vurex::Utility::Direction;

// The casts keep i and j used when NDEBUG removes the assertions.
void FlowPattern::checkCell(int i, int j) const {
  assert(i >= 0);
  assert(j >= 0);
  assert(i < Nx_);
  assert(j < Ny_);
  (void)i;
  (void)j;
}

namespace flowpattern {

// Vertical flow has one end per column and horizontal flow one per row: a grid with nx = 4 and ny
// = 2 has 4 ends for up and 2 for right.
int uniformEnds(Direction direction, int nx, int ny) {
  return direction == Direction::up || direction == Direction::down ? nx : ny;
}

// The inlet is the side the flow comes from, so up enters at the bottom row, ny - 1.
bool uniformIsInlet(Direction direction, int i, int j, int nx, int ny) {
  switch (direction) {
  case Direction::up:
    return j == ny - 1;
  case Direction::down:
    return j == 0;
  case Direction::left:
    return i == nx - 1;
  case Direction::right:
    return i == 0;
  }
  return false;
}

bool uniformIsOutlet(Direction direction, int i, int j, int nx, int ny) {
  switch (direction) {
  case Direction::up:
    return j == 0;
  case Direction::down:
    return j == ny - 1;
  case Direction::left:
    return i == 0;
  case Direction::right:
    return i == nx - 1;
  }
  return false;
}

void markAscii(const std::string* pattern, int nx, int ny, bool* inlet, bool* outlet) {
  const std::size_t NX = static_cast<std::size_t>(nx);
  for (int i = 0; i < ny; ++i) {
    assert(pattern[i].size() == NX);
  }
  const int cells = nx * ny;
  // Each cell starts as an inlet because the arrows below can only clear that flag.
  for (int k = 0; k < cells; ++k) {
    inlet[k] = true;
    outlet[k] = false;
  }
  // Every arrow either feeds its neighbour (which is then no inlet) or
  // leaves the grid (its own cell is then an outlet).
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      const int cell = j * nx + i;
      switch (pattern[j][static_cast<std::size_t>(i)]) {
      case '^':
        if (j > 0) {
          inlet[cell - nx] = false;
        } else {
          outlet[cell] = true;
        }
        break;
      case 'v':
        if (j < ny - 1) {
          inlet[cell + nx] = false;
        } else {
          outlet[cell] = true;
        }
        break;
      case '>':
        if (i < nx - 1) {
          inlet[cell + 1] = false;
        } else {
          outlet[cell] = true;
        }
        break;
      case '<':
        if (i > 0) {
          inlet[cell - 1] = false;
        } else {
          outlet[cell] = true;
        }
        break;
      default:
        assert(false);
      }
    }
  }
}

Direction asciiDirection(char c) {
  switch (c) {
  case '^':
    return Direction::up;
  case 'v':
    return Direction::down;
  case '>':
    return Direction::right;
  case '<':
    return Direction::left;
  default:
    assert(false);
  }
  // Reached only when assertions are compiled out; an unknown character then gives the
  // value-initialised Direction.
  return Direction();
}

int countFlags(const bool* flags, std::size_t n) {
  int count = 0;
  for (std::size_t k = 0; k < n; ++k)
    count += flags[k] ? 1 : 0;
  return count;
}

} // namespace flowpattern

// Two equal groups of three columns: the flow enters at the bottom of columns 0 and 3, rises,
// crosses right at the top, falls, crosses right at the bottom and leaves at the top of columns 2
// and 5.
constinit const std::array<std::string_view, 6> flowPatternSpiralRight66Rows{
    ">v^>v^", "^v^^v^", "^v^^v^", "^v^^v^", "^v^^v^", "^>^^>^"};

constinit const std::array<std::string_view, 6> flowPatternSpiralRight96Rows{
    ">v^>v^>v^", "^v^^v^^v^", "^v^^v^^v^", "^v^^v^^v^", "^v^^v^^v^", "^>^^>^^v^"};

FlowPatternSpiralRight66::FlowPatternSpiralRight66()
    : FlowPatternAscii<6, 6>(flowPatternSpiralRight66Rows) {}

// The template arguments are columns, then rows: 6 strings of 9 characters.
FlowPatternSpiralRight96::FlowPatternSpiralRight96()
    : FlowPatternAscii<9, 6>(flowPatternSpiralRight96Rows) {}
