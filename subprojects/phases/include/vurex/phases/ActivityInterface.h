#pragma once
// Phase::Activity::Interface: what an activity-coefficient model holds for
// the temperature and composition of its last prepare: the activity
// coefficient of every component and the molar excess properties.
//
// A model first obtains gE/(R T) and its first two temperature derivatives
// at constant composition, then derives the rest by fixed relations
// (setExcessFromGibbs):
//
//   hE/(R T)  = -T d(gE/RT)/dT            (hE = -R T^2 d(gE/RT)/dT)
//   sE/(R T)  = (hE/(R T) - gE/(R T)) / T (sE = (hE - gE) / T)
//   cpE/(R T) = -2 d(gE/RT)/dT - T d2(gE/RT)/dT2   (cpE = dhE/dT)
//
// The temperature derivatives are the model's own analytic ones; every
// quantity is a differentiation scalar as well, so the derivatives along the
// solver's directions (temperature, composition) flow through all of them.
// Values stay as the last calculateExcess left them; all are 0 after
// construction and the temperature has no unit until the first one is set.

#include "vurex/core/Vector.h"
#include "vurex/value/Value.h"

#include <cstddef>
#include <vector>

namespace Phase::Activity {

class Interface {
 public:
  using Scalar = GenericActive<double>;

  // --- construction ----------------------------------------------------------------
  // One activity coefficient (0) per component of the global list.
  Interface();
  virtual ~Interface();

  // --- what a model computes ------------------------------------------------------
  // Stores T [K] (value and derivatives). Every override calls this body
  // first, then computes its temperature-dependent state. A temperature
  // whose units differ from the first one raises ErrorUnit.
  virtual void setTemperature(const Vurex::Value& T) = 0;
  // At the temperature of the last setTemperature: the activity coefficients
  // and, where the model computes them, the excess properties for the mole
  // fractions x (taken as they are, not normalised).
  virtual void calculateExcess(const Vector& x) = 0;

  // --- results --------------------------------------------------------------------
  // No bounds check.
  Scalar& gamma(int i) { return gamma_[static_cast<std::size_t>(i)]; }
  const Scalar& gamma(int i) const { return gamma_[static_cast<std::size_t>(i)]; }
  Vurex::Value& hE() { return HE_; }   // J/kmol
  Vurex::Value& cpE() { return CPE_; } // J/(kmol*K)
  Vurex::Value& sE() { return SE_; }   // J/(kmol*K)
  const Scalar& T() const { return T_; }
  // gE/(R T) and its temperature derivatives [1/K, 1/K^2].
  const Scalar& scaledGE() const { return gE_; }
  const Scalar& scaledDgEdT() const { return dgEdT_; }
  const Scalar& scaledD2gEdT2() const { return d2gEdT2_; }

 protected:
  // hE_, sE_, cpE_, HE_, SE_, CPE_ from gE_, dgEdT_ and d2gEdT2_, in this order.
  void setExcessFromGibbs();

  std::vector<Scalar> gamma_; // per component
  Scalar T_;                  // K
  Vurex::Value Tvalue_;       // the same temperature with its unit
  Vurex::Value HE_;           // J/kmol
  Vurex::Value CPE_;          // J/(kmol*K)
  Vurex::Value SE_;           // J/(kmol*K)
  Scalar gE_;                 // gE/(R T)
  Scalar dgEdT_;              // d(gE/RT)/dT, 1/K
  Scalar d2gEdT2_;            // d2(gE/RT)/dT2, 1/K^2
  Scalar hE_;                 // hE/(R T)
  Scalar cpE_;                // cpE/(R T), 1/K
  Scalar sE_;                 // sE/(R T), 1/K
};

} // namespace Phase::Activity
