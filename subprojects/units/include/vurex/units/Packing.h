#pragma once
// The dumped packings a packed column can hold: eight named rows of seven
// constants each (specific surface ap [1/m], void fraction epsilon and the
// adimensional coefficients of the loading point CS, the flooding point
// CFl, the pressure drop CP0 and the liquid-side and gas-side mass transfer
// CL and CG).
//
// A packing is found by its whole name, byte for byte: case, blanks and
// length count.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Vurex::Units {

struct Packing {
  std::string_view name;
  double ap; // 1/m
  double epsilon;
  double CS;
  double CFl;
  double CP0;
  double CL;
  double CG;
};

// The table, in its order.
const std::array<Packing, 8>& packings();

// The row whose name equals `name`, or none.
std::optional<Packing> findPacking(const std::string& name);

} // namespace Vurex::Units
