#pragma once
// The constants of a pure component, all as dimensioned values in SI units.

#include "vurex/value/Value.h"

class ComponentInterface {
 public:
  virtual ~ComponentInterface() = default;

  virtual GenericValue<GenericActive<double>> mw() const = 0;      // kg/kmol, molecular weight
  virtual GenericValue<GenericActive<double>> Pc() const = 0;      // Pa, critical pressure
  virtual GenericValue<GenericActive<double>> Tc() const = 0;      // K, critical temperature
  virtual GenericValue<GenericActive<double>> vc() const = 0;      // m3/kmol, critical volume
  virtual GenericValue<GenericActive<double>> zc() const = 0;      // critical compressibility
  virtual GenericValue<GenericActive<double>> omega() const = 0;   // acentric factor
  virtual GenericValue<GenericActive<double>> diffvol() const = 0; // diffusion volume
  virtual GenericValue<GenericActive<double>> vb() const = 0;      // m3/kmol, at normal boiling
  virtual GenericValue<GenericActive<double>> dh0() const = 0;     // J/kmol, enthalpy of formation
  virtual GenericValue<GenericActive<double>> dg0() const = 0; // J/kmol, Gibbs energy of formation
};
