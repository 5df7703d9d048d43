#pragma once
// Scaler: maps one physical variable x onto the variable y that a Newton solver
// works on, and back, together with the derivatives of both maps.
//
// The physical range [xmin, xmax] is mapped onto the scaled range [ymin, ymax]
// by one of the modes of Vurex::Utility::ScalingMode; for the modes that map an
// open interval onto the whole real line (arctangentExclusive, rational) the
// ends of the interval are never reached, so a solver working on y cannot leave
// the physical interval. For the modes without bounds the ends are only
// reference points.
//
// A scaled objective hands the solver y = X(x), reads y back with x(y) and
// multiplies every Jacobian column by dx(y) (chain rule).
//
// The maps do not check their argument: values outside a mode's domain give
// infinities or NaN.

#include "vurex/utility/SmartEnum.h"

#include <cstdint>

class Scaler {
 public:
  using Mode = Vurex::Utility::ScalingMode;

  // --- construction -------------------------------------------------------
  Scaler(Mode mode, double xmin, double xmax, double ymin, double ymax);

  // Stores mode and ranges, validates them and computes the mode parameter.
  // Throws ErrorScaler for an invalid range and ErrorSmartEnum for a mode
  // outside the enumerator.
  void setup(Mode mode, double xmin, double xmax, double ymin, double ymax);

  // --- maps ---------------------------------------------------------------
  double X(double x) const;  // scaled value of a physical value
  double x(double y) const;  // physical value of a scaled value
  double dX(double x) const; // dy/dx at the physical value x
  double dx(double y) const; // dx/dy at the scaled value y

  // --- properties ---------------------------------------------------------
  // (name, description) of the mode; ("Null", "Undefined") when out of range.
  const Vurex::Utility::SmartEnumEntry& modeName() const;
  Mode mode() const { return mode_; }
  double xmin() const { return xmin_; }
  double xmax() const { return xmax_; }
  double ymin() const { return ymin_; }
  double ymax() const { return ymax_; }
  double parameter() const { return p_; }
  // Names the maps: every setup takes a new one, a copy keeps it (never 0).
  std::uint64_t id() const { return id_; }

 private:
  [[noreturn]] void throwUnknownMode(const char* function) const;

  Mode mode_;
  double xmin_ = 0.0, xmax_ = 0.0;
  double ymin_ = 0.0, ymax_ = 0.0;
  double p_ = 0.0;    // mode parameter
  double pinv_ = 0.0; // 1/p, power mode
  double q_ = 0.0;    // exponent of the arctangentpower mode
  double xmid_ = 0.0, ymid_ = 0.0;
  double deltax_ = 0.0, deltay_ = 0.0;
  double logRange_ = 0.0; // log(xmax / xmin), log mode: taken once, not per value
  std::uint64_t id_ = 0;
};
