#pragma once
// Dimensioned test inputs written the way the tables state them.

#include "vurex/value/Value.h"

inline Vurex::Value kelvin(double t) {
  return Vurex::Value(t, "K");
}
inline Vurex::Value pascal(double p) {
  return Vurex::Value(p, "Pa");
}
