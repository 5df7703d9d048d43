#pragma once
// Storage of a component's constants. vc is not stored: it follows from
// zc, Tc and Pc. rhoc is checked and kept but not offered.

#include "vurex/components/ComponentInterface.h"

class ComponentBase : public virtual ComponentInterface {
 public:
  // Units are checked (ErrorUnit on a mismatch), then the ranges are asserted:
  // mw, Pc, Tc, rhoc, vb, zc > 0 and every constant < 1E34.
  ComponentBase(const GenericValue<GenericActive<double>>& mw,      // kg/kmol
                const GenericValue<GenericActive<double>>& Pc,      // Pa
                const GenericValue<GenericActive<double>>& Tc,      // K
                const GenericValue<GenericActive<double>>& rhoc,    // kg/m3
                const GenericValue<GenericActive<double>>& diffvol, // -
                const GenericValue<GenericActive<double>>& vb,      // m3/kmol
                const GenericValue<GenericActive<double>>& dh0,     // J/kmol
                const GenericValue<GenericActive<double>>& dg0,     // J/kmol
                const GenericValue<GenericActive<double>>& zc,      // -
                const GenericValue<GenericActive<double>>& omega);  // -

  GenericValue<GenericActive<double>> mw() const override { return mw_; }
  GenericValue<GenericActive<double>> Pc() const override { return Pc_; }
  GenericValue<GenericActive<double>> Tc() const override { return Tc_; }
  GenericValue<GenericActive<double>> vc() const override;
  GenericValue<GenericActive<double>> zc() const override { return zc_; }
  GenericValue<GenericActive<double>> omega() const override { return omega_; }
  GenericValue<GenericActive<double>> diffvol() const override { return diffvol_; }
  GenericValue<GenericActive<double>> vb() const override { return vb_; }
  GenericValue<GenericActive<double>> dh0() const override { return dh0_; }
  GenericValue<GenericActive<double>> dg0() const override { return dg0_; }

 private:
  GenericValue<GenericActive<double>> mw_;
  GenericValue<GenericActive<double>> Pc_;
  GenericValue<GenericActive<double>> Tc_;
  GenericValue<GenericActive<double>> rhoc_;
  GenericValue<GenericActive<double>> diffvol_;
  GenericValue<GenericActive<double>> vb_;
  GenericValue<GenericActive<double>> zc_;
  GenericValue<GenericActive<double>> dh0_;
  GenericValue<GenericActive<double>> dg0_;
  GenericValue<GenericActive<double>> omega_;
};
