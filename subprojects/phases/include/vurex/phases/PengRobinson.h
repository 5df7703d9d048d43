#pragma once
// The Peng-Robinson equation of state: the generic two-parameter cubic with
// d1 = 1 + sqrt(2), d2 = 1 - sqrt(2), so the attraction term is
// a / (v^2 + 2 b v - b^2),
//   Omega_a = 0.4572355289, Omega_b = 0.0777960739, betac = 0.25321709393744,
//   m(omega) = 0.37464 + 1.54226 omega - 0.26992 omega^2              (omega < 0.5)
//   m(omega) = 0.3796 + 1.485 omega - 0.1644 omega^2 + 0.01666 omega^3 (otherwise).
//
// Source: D.-Y. Peng and D. B. Robinson, A New Two-Constant Equation of
// State, Ind. Eng. Chem. Fundam. 15, 59 (1976); the second m(omega), for
// heavier components, from D. B. Robinson and D.-Y. Peng, GPA Research
// Report RR-28 (1978).

#include "vurex/phases/EosCubic.h"

namespace Phase::EosCubic {

class PengRobinson : public KwongPengRedlichRobinsonSoave {
 public:
  PengRobinson();
  ~PengRobinson() override;

  // A NaN omega takes the cubic form.
  Vurex::Value alphaSlope(const Vurex::Value& omega) override;
};

} // namespace Phase::EosCubic
