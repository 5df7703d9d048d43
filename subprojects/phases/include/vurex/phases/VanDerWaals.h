#pragma once
// The Van der Waals equation of state:
//   P = R T / (v - b) - a / v^2,  a_i = Omega_a R^2 Tc_i^2 / Pc_i (no T dependence),
//   b_i = Omega_b R Tc_i / Pc_i,  Omega_a = 27/64, Omega_b = 1/8, betac = 1/3:
// the cubic with d1 = d2 = 0 and a temperature function of slope 0.
//
// Source: J. D. van der Waals, Over de Continuiteit van den Gas- en
// Vloeistoftoestand, thesis, Leiden (1873).

#include "vurex/phases/EosCubic.h"

namespace Phase::EosCubic {

class VanDerWaals : public Interface {
 public:
  VanDerWaals();
  ~VanDerWaals() override;

  // 0 whatever omega: a does not depend on T.
  Vurex::Value alphaSlope(const Vurex::Value& omega) override;
};

} // namespace Phase::EosCubic
