#pragma once
// Saturation and liquid heat shared by the route bundles `dippr` and `pdippr`:
// vapour pressure from an extended Antoine equation, heat of vaporisation by
// Clapeyron's equation, liquid heat properties as the vapour's minus
// vaporisation. The vapour heat and both densities are the bundle's other
// routes, reached through the shared virtual bases.
//
// Vapour pressure outside the Antoine range [Tmin, Tmax):
//   below Tmin  Clausius-Clapeyron with a heat of vaporisation linear in T,
//               from dhvl0 at 0 K to the Antoine slope's value at Tmin;
//   from Tmax   Clausius-Clapeyron with the constant heat at Tmax.
// Value and first derivative are continuous at both bounds.

#include "vurex/components/RouteHeat.h"
#include "vurex/components/RouteSaturation.h"
#include "vurex/components/RouteVolume.h"

#include <array>

class AntoineSaturation : public virtual RouteSaturation,
                          public virtual RouteHeatLiquid,
                          public virtual RouteHeatVapor,
                          public virtual RouteVolumeVapor,
                          public virtual RouteVolumeLiquid {
 public:
  // A trace line of three intermediate values: its level and the text before
  // each value. No line is printed when the first text is null.
  struct TraceLine {
    int level = 0;
    std::array<const char*, 3> labels{};
  };

  // What a bundle calls its operations in traces and error trails, and how it
  // words the trace lines of its liquid heat.
  struct Traces {
    const char* psat;
    const char* dhvl;
    const char* hl;
    const char* sl;
    const char* cpl;
    bool hlEntered;     // hl traces "Entered with T = " at level 2
    TraceLine hlParts;  // psat, hv and dhvl of hl
    TraceLine cplParts; // cpv, dhvl and its slope of cpl
  };

  // dhvl0: heat of vaporisation at 0 K, a value of the dimension of "J/kg"
  // (ErrorUnit otherwise) whose number is used as J/kmol. `traces` must
  // outlive the object (a constant of the bundle).
  AntoineSaturation(const Vurex::Value& dhvl0, const AntoineSet& antoine, const Traces& traces);

  // ---- saturation
  Vurex::Value psat(const Vurex::Value& T, double* dpsatdt = nullptr,
                    double* d2psatdt2 = nullptr) const override;
  // Clapeyron: dhvl = T psat' (vv - vl) at the saturation pressure; dhvl0
  // where the vapour pressure falls below RouteSaturation::minimumPressure.
  Vurex::Value dhvl(const Vurex::Value& T, double* ddhvldt = nullptr) const override;
  // The Antoine set's [Tmin, Tmax).
  bool saturationRange(double& Tmin, double& Tmax) const override {
    Tmin = antoine_[7];
    Tmax = antoine_[8];
    return true;
  }

  // ---- liquid heat: the vapour's at the saturation pressure less the heat
  // (or entropy) of vaporisation; P is not used.
  Vurex::Value hl(const Vurex::Value& T, const Vurex::Value& P) const override;
  // s_l(T) = s_v(T, psat(T)) - dhvl(T) / T, with psat floored at
  // RouteSaturation::minimumPressure. Its Gibbs energy h_l - T s_l =
  // h_v - T s_v(T, psat) is the ideal-gas one plus R T ln(psat / P), as the
  // fugacity coefficient psat / P of the ideal liquid has it.
  Vurex::Value sl(const Vurex::Value& T, const Vurex::Value& P) const override;
  // cpv at the reference pressure less the slope of dhvl, each with its
  // temperature derivative.
  Vurex::Value cpl(const Vurex::Value& T, const Vurex::Value& P) const override;

 private:
  // d2(dhvl)/dT2 at t [K] in J/(kmol K2), by fourth-order central differences
  // of the written slope d(dhvl)/dT (second-order one-sided ones where the
  // stencil would cross Tmin or Tmax): the density routes give no second
  // derivatives.
  double dhvlCurvature(double t) const;

  AntoineSet antoine_;
  double dhvl0_; // J/kmol
  const Traces& traces_;
};
