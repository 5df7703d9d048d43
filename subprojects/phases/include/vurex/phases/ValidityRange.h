#pragma once
// The states a property model holds at: an equation of state's published
// range of validity, or the temperatures its components' correlations were
// fitted on. A state outside is flagged by whoever checks final states;
// below the floor of a range that has one the model stands on nothing (no
// correlation or extrapolation reaches there and the fluid is long frozen),
// so a state there has no meaning at all.

#include <limits>
#include <string>
#include <string_view>

namespace Phase {

struct ValidityRange {
  // What the range belongs to, "IAPWS-95" or "N2" + "'s ideal-gas heat
  // capacity": views of names that outlive the range, joined only for a
  // state outside, as nearly every state lies inside.
  std::string_view source;
  std::string_view sourceDetail = "";
  double Tmin = 0.0;                                     // K
  double Tmax = std::numeric_limits<double>::infinity(); // K
  double Pmax = std::numeric_limits<double>::infinity(); // Pa
  double meaninglessBelow = 0.0; // K: a state below it means nothing, at or below Tmin

  // "outside the range of validity of <source><sourceDetail> (<Tmin> to
  // <Tmax> K, up to <Pmax> Pa)" where (T [K], P [Pa]) lies outside, "(from
  // <Tmin> K" for a range without an upper end; "" inside.
  std::string outside(double T, double P) const;
  // Whether a state at T [K] means nothing.
  bool meaningless(double T) const { return T < meaninglessBelow; }
};

} // namespace Phase
