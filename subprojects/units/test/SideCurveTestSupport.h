#pragma once
// A side of an exchanger along its heat-exchange path, rebuilt by the
// tests with flashes of their own, independently of the unit's curves.

#include "UnitTestSupport.h"

#include "vurex/phases/MassMolarProperties.h"

#include <string>
#include <vector>

namespace unittest {

// One side's temperature after a duty q [W] leaves (sign -1, hot) or enters
// (+1, cold) it: `stream`, fed like the inlet (z, mdot [kg/s], T [K]) at
// the outlet pressure P [Pa], flashed at the changed enthalpy.
class SideCurve {
 public:
  SideCurve(Stream& stream, const std::vector<double>& z, double mdot, double T, double P,
            double sign)
      : stream_(stream), sign_(sign) {
    feed(stream_, z, mdot, T, P);
    flux_ = mdotOf(stream_) * hOf(stream_);
    ndot_ = stream_.totalProperties()->ndot.value();
    stream_.flashoption = std::string("PH");
  }
  double T(double q) {
    auto& phase = *stream_.totalProperties();
    phase.H = Value((flux_ + sign_ * q) / ndot_, "J/kmol");
    stream_.go(1, 0);
    failed_ = failed_ || !stream_.errors().empty();
    return stream_.temperature.value();
  }
  // A flash of the curve recorded an error.
  bool failed() const { return failed_; }

 private:
  Stream& stream_;
  double sign_;
  double flux_ = 0.0;
  double ndot_ = 0.0;
  bool failed_ = false;
};

// The entropy flow of a stream [W/K].
inline double entropyFlow(const Stream& s) {
  return mdotOf(s) * s.totalProperties()->s.value();
}

} // namespace unittest
