#pragma once
// Phase::MassMolarProperties: a molar phase with derived properties
//   vdot volume flow (m3/s)          v  molar volume (m3/kmol)
//   rho  mass density (kg/m3)        h  enthalpy by mass (J/kg)
//   H    enthalpy by moles (J/kmol)  cp heat capacity by mass (J/(kg*K))
//   Cp   heat capacity by moles      s  entropy by mass (J/(kg*K))
//   S    entropy by moles            g  Gibbs energy by mass (J/kg)
// and the abstract property operations through which a phase obtains them
// at a pressure and temperature given by the caller (its stream). A result
// returned by reference stays valid until the next call of the same kind.
//
// Note: the quantity member `S` hides Object's string lookups S(path) in this
// class and below; reach those as Object::S(path).

#include "vurex/phases/MassMolar.h"

namespace Phase {

class MassMolarProperties : public MassMolar {
 public:
  // --- construction -------------------------------------------------------------
  MassMolarProperties(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~MassMolarProperties() override;
  MassMolarProperties* asProperties() override { return this; }

  // --- overrides: each mode calculation also sets vdot = mdot / rho --------------
  void calculateMw_() override;
  void calculateM_() override;
  void calculateNx_() override;
  void calculateMx_() override;
  void calculateNw_() override;
  void calculateN_() override;
  // rho, v, vdot, H (when writeH), S, h, s, g, Cp and cp at P (Pa), T (K).
  void calculateProperties(const Vurex::Value& P, const Vurex::Value& T, bool writeH) override;
  // Also mixes H and S by molar flow when the other phase has properties.
  Mass& operator+=(const Mass& other) override;
  Mass& operator-=(const Mass& other) override;
  // Also scales vdot.
  Mass& operator*=(const Vurex::Value& factor) override;

  // --- property operations (pressure first, then temperature) ---------------------
  // Pressure (Pa) at molar density rho (kmol/m3) and T (K).
  virtual const Vurex::Value& calculate_P(const Vurex::Value& rho, const Vurex::Value& T) = 0;
  // Molar density (kmol/m3).
  virtual const Vurex::Value& calculate_rho(const Vurex::Value& P, const Vurex::Value& T) = 0;
  // Molar enthalpy (J/kmol).
  virtual const Vurex::Value& calculate_H(const Vurex::Value& P, const Vurex::Value& T) = 0;
  // Molar heat capacity (J/(kmol*K)).
  virtual const Vurex::Value& calculate_Cp(const Vurex::Value& P, const Vurex::Value& T) = 0;
  // Molar entropy (J/(kmol*K)).
  virtual const Vurex::Value& calculate_S(const Vurex::Value& P, const Vurex::Value& T) = 0;
  // Dynamic viscosity (Pa*s).
  virtual Vurex::Value mu(const Vurex::Value& P, const Vurex::Value& T) = 0;
  // Thermal conductivity (W/(m*K)).
  virtual Vurex::Value kappa(const Vurex::Value& P, const Vurex::Value& T) = 0;
  // Surface tension (N/m).
  virtual Vurex::Value sigma(const Vurex::Value& P, const Vurex::Value& T) = 0;
  // ln of the fugacity coefficient of component i, as last prepared.
  virtual const Vurex::Value& fugacity(int i) = 0;

  // Prandtl number Cp mu / kappa / AMW at (P, T), written into `result`.
  void prandtl(const Vurex::Value& P, const Vurex::Value& T, Vurex::Value& result);

  // --- the quantities -----------------------------------------------------------
  // , m3/s
  Quantity VUREX_ITEM(vdot, "Volume flow", 10.0, "m3/h");
  // , m3/kmol
  Quantity VUREX_ITEM(v, "Molar volume", 0.018, "m3/kmol");
  // , kg/m3
  Quantity VUREX_ITEM(rho, "Mass Density", 1000.0, "kg/m3");
  // , J/kg
  Quantity VUREX_ITEM(h, "Specific Enthalpy by mass", 18.0, "J/kg");
  // , J/kmol
  Quantity VUREX_ITEM(H, "Specific Enthalpy by moles", 1.0, "J/kmol");
  // , J/(kg*K)
  Quantity VUREX_ITEM(cp, "Specific Heat by mass", 4186.8, "J/kg/K");
  // , J/(kmol*K)
  Quantity VUREX_ITEM(Cp, "Specific Heat by moles", 4186.8 / 18.0, "J/kmol/K");
  // , J/(kg*K)
  Quantity VUREX_ITEM(s, "Specific Entropy by mass", 0.0, "J/kg/K");
  // , J/(kmol*K)
  Quantity VUREX_ITEM(S, "Specific Entropy by moles", 0.0, "J/kmol/K");
  // , J/kg
  Quantity VUREX_ITEM(g, "Specific Gibbs free energy by mass", 0.0, "J/kg");

 private:
  // vdot = mdot / rho, or cleared when rho is 0.
  void updateVdot_();
  // h = H / AMW and s = S / AMW, or both cleared when AMW is not positive.
  void updateMassSpecific_();
};
} // namespace Phase
