#pragma once
// Phase::Pcsaft: the property model of the "PhasePcsaft" phases. It is the
// ideal model with the pressure, the molar density and the fugacity
// coefficients of PC-SAFT (EosPcsaft); enthalpy, entropy and heat capacity
// are the ideal-gas values plus PC-SAFT's residual parts, for a liquid as for
// a vapour (the residual parts lead from the ideal gas to the root, as in the
// cubic models); transport stays that of the ideal model.
//
// The density unknown beta() is the packing fraction, driven by the stream's
// flash: estimate starts it at the packing fraction of the ideal model's
// density (the ideal gas for a vapour, the ideal liquid for a liquid), and the
// bounds let a vapour move in [0, pi/(3 sqrt 2)], the packing of close-packed
// spheres, and a liquid in [0, 1]. The bounds do not separate the roots: the
// root is the one the flash reaches from the estimate. For each beta() the
// caller runs prepare or calculate_P_ (precompute and pressure), then
// preparefugacity and calculate_rho_, which read that state.
//
// The parameters come from the process-wide tables of PcsaftParameters;
// building a model sets their component count to that of the list (at most
// NC, else an assertion ends the program) and zeroes k_ij of the components
// in use. The component list must not change while the model exists.

#include "vurex/phases/EosPcsaft.h"
#include "vurex/phases/Ideal.h"
#include "vurex/phases/PhaseGeneric.h"

namespace Phase {

class Pcsaft : public Ideal, public virtual EosPcsaft {
 public:
  Pcsaft();
  ~Pcsaft() override;

  // --- Generic::Interface ---------------------------------------------------------
  // precompute (T [K], x).
  void prepare(const Vurex::Value& T, const Vector& x) override;
  // ln phi of PC-SAFT at the state of the last calculate_P_, for a vapour and
  // a liquid alike.
  void preparefugacity(const Vurex::Value& P, const Vurex::Value& T, const Vector& x,
                       const Vurex::Value& sumx) override;
  // precompute (T, x) and the pressure at beta() [Pa]; the density argument
  // is not read.
  const Vurex::Value& calculate_P_(const Vurex::Value& rho, const Vurex::Value& T, const Vector& x,
                                   const Vurex::Value& sumx) override;
  // The molar density of the last pressure evaluation [kmol/m3]; then the
  // residual properties at P [Pa] and that state.
  const Vurex::Value& calculate_rho_(const Vurex::Value& P, const Vurex::Value& T,
                                     const Vector& x) override;
  // Ideal-gas values plus the residual parts of the last calculateResiduals.
  const Vurex::Value& calculate_H_(const Vurex::Value& P, const Vurex::Value& T,
                                   const Vector& x) override;
  const Vurex::Value& calculate_S_(const Vurex::Value& P, const Vurex::Value& T,
                                   const Vector& x) override;
  const Vurex::Value& calculate_Cp_(const Vurex::Value& P, const Vurex::Value& T,
                                    const Vector& x) override;
  EosInterface* equationOfState() override { return this; }
  // calculate_H_ or calculate_S_ in dense form: the ideal gas's part and the
  // residual one.
  bool caloricPartials(EosInterface::Caloric which, double P, double T, double beta, double sumx,
                       const std::vector<double>& x, EosInterface::ResultPartials& q) override;

  // --- the equation-of-state interface ---------------------------------------------
  // beta() = the packing fraction of the ideal model's density at P [Pa],
  // T [K] and x for the model's phase type; the phaseType argument is not read.
  void estimate(const Vurex::Value& P, const Vurex::Value& T, const Vector& x,
                int phaseType) override;
};

} // namespace Phase

template <>
struct PhaseGenericNames<Phase::Pcsaft> {
  static constexpr const char* typeName = "PhasePcsaft";
  static constexpr const char* className = "PhaseGeneric<class Phase::Pcsaft>";
};

extern template class PhaseGeneric<Phase::Pcsaft>;
