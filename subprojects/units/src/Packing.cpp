// The table of dumped packings.

#include "vurex/units/Packing.h"

namespace Vurex::Units {

// Keeps eight dumped packings in one constant table and finds a row by its name. The table is a
// local static, built on the first call and handed out by reference after that, so a reference to
// a row stays valid while the program runs. The lookup returns a copy of the row instead.
const std::array<Packing, 8>& packings() {
  // clang-format off
  static const std::array<Packing, 8> table{{
      {.name = "Ceramic BerlSaddle 25",  .ap = 260,   .epsilon = 0.68,  .CS = 2.454, .CFl = 1.899, .CP0 = 1.329, .CL = 1.246, .CG = 0.387},
      {.name = "Ceramic BerlSaddle 13",  .ap = 545,   .epsilon = 0.65,  .CS = 2.42,  .CFl = 2.5,   .CP0 = 1.42,  .CL = 1.364, .CG = 0.232},
      {.name = "Ceramic RaschigRing 50", .ap = 95,    .epsilon = 0.83,  .CS = 2.482, .CFl = 1.547, .CP0 = 1.22,  .CL = 1.416, .CG = 0.21},
      {.name = "Ceramic RaschigRing 25", .ap = 190,   .epsilon = 0.68,  .CS = 2.454, .CFl = 1.899, .CP0 = 1.329, .CL = 1.361, .CG = 0.412},
      {.name = "Plastic PallRing 50",    .ap = 111.1, .epsilon = 0.919, .CS = 2.816, .CFl = 1.757, .CP0 = 0.698, .CL = 1.239, .CG = 0.368},
      {.name = "Plastic PallRing 35",    .ap = 151.1, .epsilon = 0.906, .CS = 2.654, .CFl = 1.742, .CP0 = 0.927, .CL = 0.856, .CG = 0.38},
      {.name = "Plastic PallRing 25",    .ap = 225,   .epsilon = 0.887, .CS = 2.696, .CFl = 2.064, .CP0 = 0.865, .CL = 0.905, .CG = 0.446},
      {.name = "Metallic PallRing 50",   .ap = 112.6, .epsilon = 0.951, .CS = 2.725, .CFl = 1.58,  .CP0 = 0.763, .CL = 1.192, .CG = 0.41},
  }};
  // clang-format on
  return table;
}

std::optional<Packing> findPacking(const std::string& name) {
  // The comparison is exact, including case and spaces: "Plastic PallRing 25" finds its row,
  // "PallRing 25" finds none.
  for (const Packing& row : packings())
    if (row.name == name) return row;
  // An unknown name is no error here: the caller must test the optional before reading it.
  return std::nullopt;
}

} // namespace Vurex::Units
