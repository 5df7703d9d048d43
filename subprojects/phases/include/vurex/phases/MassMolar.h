#pragma once
// Phase::MassMolar: a phase on mass and molar bases. To Phase::Mass it adds
//   AMW        average molecular weight (kg/kmol)
//   ndot       total molar flow (kmol/s in SI)
//   x[i]       molar fractions
//   ndotcomps  component molar flows (kmol/s in SI)
// and keeps both descriptions consistent under all six mass-balance modes:
//   Nx: ndot and x given     Mx: mdot and x given     Nw: ndot and w given
//   Mw: mdot and w given     N:  ndotcomps given      M:  mdotcomps given
// After a mode calculation sum x = sum w = 1, ndotcomps = ndot x,
// mdotcomps = ndotcomps mw, AMW = sum x mw = 1 / sum (w / mw), mdot = ndot AMW
// (mw the componentMolarMass of each component),
// except in the zero-flow cases: no molar flow (mode N) leaves x = w = 1/N,
// no mass flow (mode M) leaves them 0.
//
// The representation is Nx: totalFlow, flow and frac/fracs give ndot,
// ndotcomps and x.

#include "vurex/phases/Mass.h"

namespace Phase {

class MassMolar : public Mass {
 public:
  // --- construction -------------------------------------------------------------
  // The Phase::Mass part, then AMW, ndot, x and ndotcomps.
  MassMolar(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~MassMolar() override;

  // --- overrides ----------------------------------------------------------------
  const MassMolar* asMolar() const override { return this; }
  // Mode Nx, through the virtual table.
  void calculate(int level) override;
  void calculateMw_() override;
  void calculateM_() override;
  MassBalanceMode representation() const override; // Nx
  void calculateX(MassBalanceMode mode) override;
  // Index error text: "Wrong component index = <i>  NCOMPONENTS = <N>".
  void setPure(MassBalanceMode mode, int i) override;
  // Exactly one molar fraction within 10 epsilon of 1, the others within
  // 10 epsilon of 0 (or negative).
  bool isPure() const override;
  // With a molar phase: molar component flows, then mode N; with a mass-only
  // phase: mass component flows, then mode M.
  Mass& operator+=(const Mass& other) override;
  Mass& operator-=(const Mass& other) override;
  // ndot, mdot and the component flows scaled; fractions and AMW kept.
  Mass& operator*=(const Vurex::Value& factor) override;

  // --- the remaining mode calculations -------------------------------------------
  virtual void calculateNx_();
  virtual void calculateMx_();
  virtual void calculateNw_();
  virtual void calculateN_();

  // --- molecular weights -------------------------------------------------------------
  // The molar mass by which this phase turns component i's moles into mass
  // [kg/kmol]: here the component's molecular weight. A phase whose property
  // model has its own molar mass answers with the model's, so that its mass
  // quantities agree with the model's.
  virtual Vurex::Value componentMolarMass(int i) const;
  // 1 / sum (w / mw), or 0 when the sum is 0; stored in and returned as mw_.
  Vurex::Value& mww();
  // sum x mw; stored in and returned as mw_.
  Vurex::Value& mwx();

  // --- the quantities -----------------------------------------------------------
  // , kg/kmol
  Quantity VUREX_ITEM(AMW, "Average molecular weight", 18.0, "kg/kmol");
  // , kmol/s
  Quantity VUREX_ITEM(ndot, "Molar flow", 555.5555555555555, "kmol/h");
  std::vector<Quantity> x;         // "x[i]", adimensional
  std::vector<Quantity> ndotcomps; // "ndotcomps[i]", kmol/s

 protected:
  Represented represented() override;          // ndot, ndotcomps, x
  std::string phaseClassName() const override; // "Phase::MassMolar"
  // Any of the six modes: x, w, ndotcomps or mdotcomps.
  std::vector<Quantity>& fixedBy(MassBalanceMode mode, const char* function) override;

  Vurex::Value mw_;     // result of mww and mwx, kg/kmol
  Vurex::Value sumwmw_; // work sum of mww, kmol/kg

 private:
  // The total flow a mode takes as given: ndot in Nx, Nw and N, mdot in Mx, Mw and M.
  enum class Given { ndot, mdot };
  // Modes Nx and Mx: normalise x, then derive AMW, the other total, the component
  // flows and w; with sum x = 0 everything derived is cleared instead.
  void balanceFromX_(Given given);
  // balanceFromX_'s formula on plain numbers, where no derivatives are in
  // force and the units of its results are those of the quantities they
  // enter. False, with nothing changed, elsewhere and for a sum of x of 0.
  bool plainBalanceFromX_(Given given);
  // The component molar masses into the scratch below; false unless they
  // have one set of units.
  bool plainMolarMasses_();
  // Whether the units of the balance's results are those of the quantities
  // they enter.
  bool plainBalanceUnitsFit_(Given given) const;
  // Modes Nw and Mw: the same from w.
  void balanceFromW_(Given given);
  // The total not given, from AMW: mdot = ndot AMW, or ndot = mdot / AMW (0 when AMW is 0).
  void otherTotal_(Given given);
  // w = mdotcomps / mdot, 0 with no mass flow.
  void wFromFlows_();
  // x = ndotcomps / ndot, 0 with no molar flow.
  void xFromFlows_();

  // Scratch of plainBalanceFromX_: the component molar masses and their units.
  std::vector<double> plainMasses_;
  InternedUnits plainMassUnits_;
};
} // namespace Phase
