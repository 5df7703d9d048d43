// The shell-and-tube geometry, the wall and the overall coefficient.

#include "vurex/units/ShellAndTube.h"

#include "vurex/streams/Stream.h"
#include "vurex/units/HeatTransfer.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

#include <cmath>
#include <sstream>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

// Rates a shell-and-tube exchanger from its dimensions. calculateGeometry turns the tube sizes
// into bore, flow area and transfer area, and preCalculate adds the wall, fouling and film
// resistances into one overall coefficient, so A and U become outputs. preCalculate needs di from
// calculateGeometry, with U1 and U2 already set. Temperatures and streams are not held here; they
// are fetched from the parent HeatTransfer unit at each call.
ShellAndTube::ShellAndTube(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : RatingHeat(defaults, id, store, parent, root) {
  constexpr const char* self = "ShellAndTube::ShellAndTube";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id);
  // The geometry gives the area and the films the coefficient.
  A.redeclare(Role::output);
  U.redeclare(Role::output);
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

ShellAndTube::~ShellAndTube() = default;

// Positive covers the divisors, such as m, L, de, U1 and U2; the quantities that may vanish, such
// as s and R1f, may be zero. c goes into acos(1 - 2c) in the zone method, which needs it between 0
// and 1.
std::vector<InputBounds::PartBound> ShellAndTube::boundedInputs() const {
  std::vector<InputBounds::PartBound> bounded = RatingHeat::boundedInputs();
  for (const Quantity* q : {&N, &m, &L, &de, &D, &d1, &d2, &U1, &U2})
    bounded.emplace_back(q, InputBounds::Range::positive);
  for (const Quantity* q : {&s, &R1f, &R2f, &b, &ns})
    bounded.emplace_back(q, InputBounds::Range::nonNegative);
  bounded.emplace_back(&c, InputBounds::Range::share);
  return bounded;
}

void ShellAndTube::calculateGeometry() {
  constexpr const char* self = "ShellAndTube::calculateGeometry";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id());
  withCallerTrail(self, [&] {
    // With de = 0.020 m and s = 0.002 m the bore is 0.016 m. The negated test below also rejects a
    // NaN.
    di = de - 2.0 * s;
    // A wall of half the external diameter or more leaves the tube no bore:
    // no flow area, wall resistance or tube-side film to rate.
    if (!(di.value() > 0.0)) {
      std::ostringstream text;
      text << "s = " << s.value() << ": Tube thickness leaves no bore in a tube of external "
           << "diameter " << de.value() << " m";
      throw ErrorRunTime(self, text.str().c_str());
    }
    At = N * di * di * pi / 4.0 / m;
    // Area on the mean diameter (di + de) / 2, the one Rm refers to as well: 100 tubes of
    // 0.016/0.020 m, 3 m long, give about 17 m2.
    A = N * (di + de) * pi * L / 2.0;
    theta = atan(h / L);
    ed = eps / di;
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

void ShellAndTube::preCalculate() {
  constexpr const char* self = "ShellAndTube::preCalculate";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id());
  withCallerTrail(self, [&] {
    HeatTransfer& unit = heatTransfer_(self);
    // Mean of the two sides' midway temperatures: 400 K less half of 40 K, and 320 K less half of
    // -20 K, give (380 + 330) / 2 = 355 K and km = 14.64 W/(m*K).
    const Value Tm = ((unit.T1 - unit.deltaT1 / 2.0) + unit.T2 - unit.deltaT2 / 2.0) / 2.0;
    km = (Tm / Value(50.0, "K") + 7.54) * Value(1.0, "W/(m*K)");
    Rm = (de + di) * log(de / di) / (4.0 * km);
    U = 1.0 / (Rm + R1f + R2f + 1.0 / U2 + 1.0 / U1);
    RatingHeat::preCalculate();
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

HeatTransfer& ShellAndTube::heatTransfer_(const char* caller) {
  return *my_cast<HeatTransfer*>(dynamic_cast<Node*>(parent()), caller);
}

namespace {

// A stream the unit has not set yet (no go so far) cannot be rated.
Stream& requireStream(Stream* stream, const char* caller) {
  // Throwing here lets callers use the reference without a null test; caller puts the accessor's
  // own name into the error.
  if (stream == nullptr)
    throw ErrorRunTime(caller, "the HeatTransfer unit has not been calculated");
  return *stream;
}
} // namespace

Stream& ShellAndTube::in1() {
  constexpr const char* self = "ShellAndTube::in1";
  return requireStream(heatTransfer_(self).in1(), self);
}

Stream& ShellAndTube::out1() {
  constexpr const char* self = "ShellAndTube::out1";
  return requireStream(heatTransfer_(self).out1(), self);
}

Stream& ShellAndTube::in2() {
  constexpr const char* self = "ShellAndTube::in2";
  return requireStream(heatTransfer_(self).in2(), self);
}

Stream& ShellAndTube::out2() {
  constexpr const char* self = "ShellAndTube::out2";
  return requireStream(heatTransfer_(self).out2(), self);
}
