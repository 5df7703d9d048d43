/*
 * Computes a liquid's molar density from a DIPPR correlation, rho = A / B^(1 + (1 - T/C)^D), with
 * its slope in temperature. Strictly between the two bounds the result depends on T and carries
 * its derivatives; at a bound or beyond it, the density is held constant and the slope is zero.
 * Pressure plays no part, so its slope is written as zero.
 */
#include "vurex/components/RouteVolumeLiquidDippr.h"

#include "RouteSupport.h"

#include <cassert>
#include <cmath>

using namespace routes;

RouteVolumeLiquidDippr::RouteVolumeLiquidDippr(const ComponentInterface* owner,
                                               const Parameters& dnldip)
    : dnldip_(dnldip), component_(owner) {}

Value RouteVolumeLiquidDippr::rhol(const Value& T, const Value&, double* drholdt,
                                   double* drholdp) const {
  constexpr const char* self = "RouteVolumeLiquidDippr::rhol";
  assert(dnldip_[1] > 0.0);
  const double A = dnldip_[0], B = dnldip_[1], C = dnldip_[2], D = dnldip_[3];
  const double Tmin = dnldip_[5], Tmax = dnldip_[6];
  const Active& tau = scalarIn(T, kelvin());
  const double t = tau.value();
  VUREX_TRACE(verbosity_ - 10, 2, self,
              "Entered T = " << T << " TT = " << t << " [" << Tmin << ", " << Tmax << "]");

  // A / B^(1 + (1 - t/C)^D) at a bound, as a constant.
  const auto held = [&](double bound) {
    return A / std::pow(B, 1.0 + std::pow(1.0 - bound / C, D));
  };

  Active rho;
  double derT = 0.0;
  // C = 0 selects a constant density A, and testing it first keeps T / C from dividing by zero.
  if (C == 0.0) {
    rho = A;
  } else if (Tmin < t && t < Tmax) {
    rho = A / exp((1.0 + pow(1.0 - tau / C, D)) * std::log(B));
    // The minus signs of the exponent and of -1/C cancel; log(B) sets the sign, negative for B <
    // 1.
    derT = D * A * std::log(B) * std::pow(1.0 - t / C, D - 1.0) *
           std::pow(B, -(1.0 + std::pow(1.0 - t / C, D))) / C;
  } else if (t <= Tmin) {
    rho = held(Tmin);
  } else {
    rho = held(Tmax);
  }
  if (drholdt) *drholdt = derT;
  if (drholdp) *drholdp = 0.0;
  if (globalVerbosity + verbosity_ - 10 >= 3) {
    std::ostream& out = Vurex::Utility::traceHead(std::cout, self, 3);
    out << "rho = " << rho.value();
    if (drholdt) out << " derT = " << derT;
    out << std::endl;
  }
  return make(rho, kmolPerCubicMetre());
}
