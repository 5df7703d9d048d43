#include "vurex/components/RouteVolumeVaporIdeal.h"

using Vurex::Value;

double RouteVolumeVaporIdeal::pv(double rho, double T, double* dpdrho, double* dpdt) const {
  constexpr double R = 8314.4;
  // The molar volume is floored so that an absurd density gives a finite pressure.
  const bool floored = rho >= 1e6;
  const double v = floored ? 1e-6 : 1.0 / rho;
  if (dpdrho) *dpdrho = floored ? 0.0 : R * T;
  if (dpdt) *dpdt = R / v;
  return R * T / v;
}

Value RouteVolumeVaporIdeal::rhov(const Value& T, const Value& P, double* drhovdt,
                                  double* drhovdp) const {
  const Value rho = P / gasConstant / T;
  if (drhovdt) *drhovdt = -rho.value() / T.value();
  if (drhovdp) *drhovdp = rho.value() / P.value();
  return rho;
}
