#pragma once
// The Redlich-Kwong-Soave equation of state: the generic two-parameter cubic
// with d1 = 1, d2 = 0, so the attraction term is a / (v (v + b)),
//   Omega_a = 0.42747, Omega_b = 0.08664, betac = 0.25992,
//   m(omega) = 0.48 + 1.574 omega - 0.176 omega^2.
//
// Source: G. Soave, Equilibrium Constants from a Modified Redlich-Kwong
// Equation of State, Chem. Eng. Sci. 27, 1197 (1972).

#include "vurex/phases/EosCubic.h"

namespace Phase::EosCubic {

class KwongRedlichSoave : public KwongPengRedlichRobinsonSoave {
 public:
  KwongRedlichSoave();
  ~KwongRedlichSoave() override;

  Vurex::Value alphaSlope(const Vurex::Value& omega) override;
};

} // namespace Phase::EosCubic
