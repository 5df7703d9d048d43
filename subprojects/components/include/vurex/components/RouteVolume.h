#pragma once
// Molar densities of a pure component as liquid, vapour and solid, kmol/m3.

#include "vurex/utility/Diagnostic.h"
#include "vurex/value/Value.h"

class RouteVolumeLiquid : public virtual Diagnostic {
 public:
  // Liquid density at T (K) and P (Pa); partial derivatives *drholdt in
  // kmol/(m3*K) and *drholdp in kmol/(m3*Pa).
  virtual Vurex::Value rhol(const Vurex::Value& T, const Vurex::Value& P, double* drholdt = nullptr,
                            double* drholdp = nullptr) const = 0;
};

class RouteVolumeVapor {
 public:
  virtual ~RouteVolumeVapor() = default;
  // Pressure (Pa) from molar density rho (kmol/m3) and T (K), in plain numbers.
  virtual double pv(double rho, double T, double* dpdrho = nullptr,
                    double* dpdt = nullptr) const = 0;
  // Vapour density at T (K) and P (Pa); partial derivatives in kmol/(m3*K)
  // and kmol/(m3*Pa).
  virtual Vurex::Value rhov(const Vurex::Value& T, const Vurex::Value& P, double* drhovdt = nullptr,
                            double* drhovdp = nullptr) const = 0;
};

class RouteVolumeSolid {
 public:
  virtual ~RouteVolumeSolid() = default;
  virtual Vurex::Value rhos() const = 0;
  // The state, when a caller gives it, does not change the solid density.
  Vurex::Value rhos(const Vurex::Value&, const Vurex::Value&) const { return rhos(); }
};
