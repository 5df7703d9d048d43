#pragma once
// Storage of a component's constants. vc is not stored: it follows from
// zc, Tc and Pc. rhoc is checked and kept but not offered.

#include "vurex/components/ComponentInterface.h"

class ComponentBase : public virtual ComponentInterface {
 public:
  // Units are checked (ErrorUnit on a mismatch), then the ranges are asserted:
  // mw, Pc, Tc, rhoc, vb, zc > 0 and every constant < 1E34.
  ComponentBase(const Vurex::Value& mw,      // kg/kmol
                const Vurex::Value& Pc,      // Pa
                const Vurex::Value& Tc,      // K
                const Vurex::Value& rhoc,    // kg/m3
                const Vurex::Value& diffvol, // -
                const Vurex::Value& vb,      // m3/kmol
                const Vurex::Value& dh0,     // J/kmol
                const Vurex::Value& dg0,     // J/kmol
                const Vurex::Value& zc,      // -
                const Vurex::Value& omega);  // -

  Vurex::Value mw() const override { return mw_; }
  Vurex::Value Pc() const override { return Pc_; }
  Vurex::Value Tc() const override { return Tc_; }
  Vurex::Value vc() const override;
  Vurex::Value zc() const override { return zc_; }
  Vurex::Value omega() const override { return omega_; }
  Vurex::Value diffvol() const override { return diffvol_; }
  Vurex::Value vb() const override { return vb_; }
  Vurex::Value dh0() const override { return dh0_; }
  Vurex::Value dg0() const override { return dg0_; }

 private:
  Vurex::Value mw_;
  Vurex::Value Pc_;
  Vurex::Value Tc_;
  Vurex::Value rhoc_;
  Vurex::Value diffvol_;
  Vurex::Value vb_;
  Vurex::Value zc_;
  Vurex::Value dh0_;
  Vurex::Value dg0_;
  Vurex::Value omega_;
};
