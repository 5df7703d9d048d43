#pragma once
// Flow patterns: how a fluid crosses a rectangular grid of cells.
//
// The grid has Nx columns and Ny rows; cell (i, j) is column i (0 at the
// left) and row j (0 at the top). Every cell has the direction in which the
// flow leaves it: up to row j - 1, down to row j + 1, left to column i - 1,
// right to column i + 1. A cell is an inlet when no cell's direction points
// into it (it takes feed from outside the grid), and an outlet when its own
// direction points out of the grid.
//
// Two families:
//   - uniform patterns (FlowPatternUp/Down/Left/Right<NX,NY>): one direction
//     for every cell;
//   - text patterns (FlowPatternAscii<NX,NY>): one character per cell, '^'
//     up, 'v' down, '>' right, '<' left, given as NY rows of NX characters.
// Patterns are immutable after construction. A cell outside the grid, a row
// of the wrong length or an unknown character is an assertion failure;
// isInlet and isOutlet make no bounds test at all.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "vurex/utility/SmartEnum.h"

class FlowPattern {
 public:
  virtual ~FlowPattern() = default;

  // --- cells ------------------------------------------------------------------------
  virtual int inlets() const = 0;
  virtual int outlets() const = 0;
  virtual Vurex::Utility::Direction direction(int i, int j) const = 0;
  virtual bool isInlet(int i, int j) const = 0;
  virtual bool isOutlet(int i, int j) const = 0;

  // --- size -------------------------------------------------------------------------
  int nx() const { return Nx_; }
  int ny() const { return Ny_; }

 protected:
  FlowPattern(int nx, int ny) : Nx_(nx), Ny_(ny) {}
  // Asserts that (i, j) lies inside the grid.
  void checkCell(int i, int j) const;

  int Nx_;
  int Ny_;
};

// ---- uniform patterns ---------------------------------------------------------------

namespace flowpattern {
// Shared by every size: the inlet and outlet edges of a uniform direction.
int uniformEnds(Vurex::Utility::Direction direction, int nx, int ny);
bool uniformIsInlet(Vurex::Utility::Direction direction, int i, int j, int nx, int ny);
bool uniformIsOutlet(Vurex::Utility::Direction direction, int i, int j, int nx, int ny);
} // namespace flowpattern

template <int NX, int NY>
class FlowPatternSimple : public FlowPattern {
 public:
  // Nx when the flow runs up or down, Ny when it runs left or right.
  int inlets() const override { return flowpattern::uniformEnds(direction_, Nx_, Ny_); }
  int outlets() const override { return flowpattern::uniformEnds(direction_, Nx_, Ny_); }
  Vurex::Utility::Direction direction(int i, int j) const override {
    checkCell(i, j);
    return direction_;
  }
  bool isInlet(int i, int j) const override {
    return flowpattern::uniformIsInlet(direction_, i, j, Nx_, Ny_);
  }
  bool isOutlet(int i, int j) const override {
    return flowpattern::uniformIsOutlet(direction_, i, j, Nx_, Ny_);
  }

 protected:
  explicit FlowPatternSimple(Vurex::Utility::Direction direction)
      : FlowPattern(NX, NY), direction_(direction) {}

 private:
  Vurex::Utility::Direction direction_;
};

template <int NX, int NY>
class FlowPatternUp : public FlowPatternSimple<NX, NY> {
 public:
  FlowPatternUp() : FlowPatternSimple<NX, NY>(Vurex::Utility::Direction::up) {}
};

template <int NX, int NY>
class FlowPatternDown : public FlowPatternSimple<NX, NY> {
 public:
  FlowPatternDown() : FlowPatternSimple<NX, NY>(Vurex::Utility::Direction::down) {}
};

template <int NX, int NY>
class FlowPatternLeft : public FlowPatternSimple<NX, NY> {
 public:
  FlowPatternLeft() : FlowPatternSimple<NX, NY>(Vurex::Utility::Direction::left) {}
};

template <int NX, int NY>
class FlowPatternRight : public FlowPatternSimple<NX, NY> {
 public:
  FlowPatternRight() : FlowPatternSimple<NX, NY>(Vurex::Utility::Direction::right) {}
};

// ---- text patterns ----------------------------------------------------------------

namespace flowpattern {
// The four direction characters: up, down, right, left.
inline constexpr std::array<char, 4> asciiCharacters{'^', 'v', '>', '<'};
// Checks the rows' lengths, then sets the inlet and outlet flags (nx * ny
// each, by row then column) from the arrows.
void markAscii(const std::string* pattern, int nx, int ny, bool* inlet, bool* outlet);
Vurex::Utility::Direction asciiDirection(char c);
int countFlags(const bool* flags, std::size_t n);
} // namespace flowpattern

template <int NX, int NY>
class FlowPatternAscii : public FlowPattern {
 public:
  explicit FlowPatternAscii(const std::array<std::string_view, NY>& pattern) : FlowPattern(NX, NY) {
    for (std::size_t j = 0; j < pattern.size(); ++j)
      rows_[j] = std::string(pattern[j]);
    flowpattern::markAscii(rows_.data(), NX, NY, inlet_.data(), outlet_.data());
  }

  int inlets() const override { return flowpattern::countFlags(inlet_.data(), inlet_.size()); }
  int outlets() const override { return flowpattern::countFlags(outlet_.data(), outlet_.size()); }
  Vurex::Utility::Direction direction(int i, int j) const override {
    checkCell(i, j);
    return flowpattern::asciiDirection(rows_[j][i]);
  }
  bool isInlet(int i, int j) const override { return inlet_[j * NX + i]; }
  bool isOutlet(int i, int j) const override { return outlet_[j * NX + i]; }

 private:
  std::array<std::string, NY> rows_;
  std::array<char, 4> characters_ = flowpattern::asciiCharacters;
  std::array<bool, NX * NY> inlet_{};
  std::array<bool, NX * NY> outlet_{};
};

// Two serpentines over six columns.
class FlowPatternSpiralRight66 : public FlowPatternAscii<6, 6> {
 public:
  FlowPatternSpiralRight66();
};

// Nine columns: the two serpentines of FlowPatternSpiralRight66, then a third
// that leaves through the bottom row, beside a last column running straight up.
class FlowPatternSpiralRight96 : public FlowPatternAscii<9, 6> {
 public:
  FlowPatternSpiralRight96();
};

// The rows of the two spiral patterns.
extern const std::array<std::string_view, 6> flowPatternSpiralRight66Rows;
extern const std::array<std::string_view, 6> flowPatternSpiralRight96Rows;
