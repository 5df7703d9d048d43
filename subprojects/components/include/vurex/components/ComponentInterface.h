#pragma once
// The constants of a pure component, all as dimensioned values in SI units.

#include "vurex/value/Value.h"

class ComponentInterface {
 public:
  virtual ~ComponentInterface() = default;

  virtual Vurex::Value mw() const = 0;      // kg/kmol, molecular weight
  virtual Vurex::Value Pc() const = 0;      // Pa, critical pressure
  virtual Vurex::Value Tc() const = 0;      // K, critical temperature
  virtual Vurex::Value vc() const = 0;      // m3/kmol, critical volume
  virtual Vurex::Value zc() const = 0;      // critical compressibility
  virtual Vurex::Value omega() const = 0;   // acentric factor
  virtual Vurex::Value diffvol() const = 0; // diffusion volume
  virtual Vurex::Value vb() const = 0;      // m3/kmol, at normal boiling
  virtual Vurex::Value dh0() const = 0;     // J/kmol, enthalpy of formation
  virtual Vurex::Value dg0() const = 0;     // J/kmol, Gibbs energy of formation
};
