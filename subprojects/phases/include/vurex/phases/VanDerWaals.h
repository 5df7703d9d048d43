#pragma once
// The Van der Waals equation of state:
//   P = R T / (v - b) - a / v^2,  a_i = Omega_a R^2 Tc_i^2 / Pc_i (no T dependence),
//   b_i = Omega_b R Tc_i / Pc_i,  Omega_a = 27/64, Omega_b = 1/8, betac = 1/3.
// The volume functions are evaluated over one common denominator.

#include "vurex/phases/EosCubic.h"

namespace Phase::EosCubic {

class VanDerWaals : public Interface {
 public:
  VanDerWaals();
  ~VanDerWaals() override;

  using Interface::eos;
  // a_i [Pa*m6/kmol2]; both T derivatives 0 with their units.
  Vurex::Value a(int i, const Vurex::Value& T, Vurex::Value& dadT, Vurex::Value& d2adT2) override;
  Vurex::Value b(int i) override;
  Vurex::Value eos(const Vurex::Value& T, const Vurex::Value& v, const Vurex::Value& a,
                   const Vurex::Value& b) override;
  Vurex::Value deosdv(const Vurex::Value& T, const Vurex::Value& v, const Vurex::Value& a,
                      const Vurex::Value& b) override;
  Vurex::Value deosdT(const Vurex::Value& T, const Vurex::Value& v, const Vurex::Value& a,
                      const Vurex::Value& b) override;
  // 1 / (R v) and its derivative.
  Vurex::Value attractiveIntegral(const Vurex::Value& v, const Vurex::Value& b) override;
  Vurex::Value dattractiveIntegraldv(const Vurex::Value& v, const Vurex::Value& b) override;
};

} // namespace Phase::EosCubic
