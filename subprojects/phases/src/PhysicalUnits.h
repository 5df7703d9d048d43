#pragma once
// Unit exponents of the quantities the phases compute, so that hot paths
// build dimensioned values without looking unit texts up in the unit table.
// Order: amount, angle, current, length, luminous intensity, mass,
// temperature, time, money.

#include "vurex/value/Units.h"

namespace Phase::units {

inline constexpr UnitArray adimensional(0);
inline constexpr UnitArray massFlow(0, 0, 0, 0, 0, 1, 0, -1, 0);            // kg/s
inline constexpr UnitArray molarFlow(1, 0, 0, 0, 0, 0, 0, -1, 0);           // kmol/s
inline constexpr UnitArray molarMass(-1, 0, 0, 0, 0, 1, 0, 0, 0);           // kg/kmol
inline constexpr UnitArray massDensity(0, 0, 0, -3, 0, 1, 0, 0, 0);         // kg/m3
inline constexpr UnitArray volumeFlow(0, 0, 0, 3, 0, 0, 0, -1, 0);          // m3/s
inline constexpr UnitArray pressure(0, 0, 0, -1, 0, 1, 0, -2, 0);           // Pa
inline constexpr UnitArray molarDensity(1, 0, 0, -3, 0, 0, 0, 0, 0);        // kmol/m3
inline constexpr UnitArray molarVolume(-1, 0, 0, 3, 0, 0, 0, 0, 0);         // m3/kmol
inline constexpr UnitArray molarEnthalpy(-1, 0, 0, 2, 0, 1, 0, -2, 0);      // J/kmol
inline constexpr UnitArray molarEntropy(-1, 0, 0, 2, 0, 1, -1, -2, 0);      // J/(kmol*K)
inline constexpr UnitArray specificEnthalpy(0, 0, 0, 2, 0, 0, 0, -2, 0);    // J/kg
inline constexpr UnitArray specificEntropy(0, 0, 0, 2, 0, 0, -1, -2, 0);    // J/(kg*K)
inline constexpr UnitArray viscosity(0, 0, 0, -1, 0, 1, 0, -1, 0);          // Pa*s
inline constexpr UnitArray conductivity(0, 0, 0, 1, 0, 1, -1, -3, 0);       // W/(m*K)
inline constexpr UnitArray surfaceTension(0, 0, 0, 0, 0, 1, 0, -2, 0);      // N/m
inline constexpr UnitArray temperature(0, 0, 0, 0, 0, 0, 1, 0, 0);          // K
inline constexpr UnitArray perKelvin(0, 0, 0, 0, 0, 0, -1, 0, 0);           // 1/K
inline constexpr UnitArray perKelvin2(0, 0, 0, 0, 0, 0, -2, 0, 0);          // 1/K2
inline constexpr UnitArray pressurePerKelvin(0, 0, 0, -1, 0, 1, -1, -2, 0); // Pa/K
inline constexpr UnitArray pressurePerVolume(1, 0, 0, -4, 0, 1, 0, -2, 0);  // Pa*kmol/m3

// The record of one of the sets above, looked up in the unit table once.
template <const UnitArray& units>
InternedUnits interned() {
  static const InternedUnits record(units);
  return record;
}

} // namespace Phase::units
