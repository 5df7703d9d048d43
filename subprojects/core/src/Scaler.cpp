/*
 * Maps a variable between an interval in x and one in y, by a choice of curves. setup stores the
 * bounds and derives the constants of the chosen mode; X maps forwards, x maps backwards, and dX
 * and dx are the slopes of those two maps. All four read the constants, so setup must have
 * succeeded first, and a change to one formula has to be carried into the other three.
 */
#include "vurex/core/Scaler.h"

#include "vurex/utility/Error.h"

#include <atomic>
#include <cmath>
#include <string>

namespace {

constexpr double pi_2 = 1.5707963267948966;
// The mid-point of the rational and arctangentpower maps is treated apart:
// closer than 100 double epsilons counts as "at the mid-point".
constexpr double midTolerance = 2.220446049250313e-14;
constexpr double midNudge = 2.220446049250313e-13; // 1000 epsilons
// The rational map's inverse takes x from the nearer end where |a| (about
// the distance to that end over half the interval) lies below this.
constexpr double nearEnd = 1e-4;

// The id of the next setup.
std::atomic<std::uint64_t> nextScalerId{1};

// Gives 0 for zero, so the power maps return exactly the mid-point there.
double sign(double v) {
  return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0);
}

// Refuses, for a map of `mode` (power, log), bounds `name`min and `name`max
// that are zero or of opposite signs.
void requireOneSignedBounds(const char* function, const char* name, double min, double max,
                            const char* mode) {
  const auto refuse = [&](const std::string& what) {
    throw ErrorScaler(function, (what + " with Vurex::Utility::ScalingMode::" + mode).c_str());
  };
  const std::string bound = name;
  if (min == 0.0) refuse(bound + "min must be non-null");
  if (max == 0.0) refuse(bound + "max must be non-null");
  if (min * max <= 0.0) refuse(bound + "min and " + bound + "max must have the same sign");
}

} // namespace

Scaler::Scaler(Mode mode, double xmin, double xmax, double ymin, double ymax) {
  setup(mode, xmin, xmax, ymin, ymax);
}

// The members are written before the checks, so a setup that throws leaves the new bounds and a
// new id behind, with the derived constants not renewed.
void Scaler::setup(Mode mode, double xmin, double xmax, double ymin, double ymax) {
  using enum Vurex::Utility::ScalingModeValues::Value;
  constexpr const char* self = "Scaler::setup";

  // Relaxed order is enough: the id only has to be unique, and no other data is published through
  // it.
  id_ = nextScalerId.fetch_add(1, std::memory_order_relaxed);
  mode_ = mode;
  xmin_ = xmin;
  xmax_ = xmax;
  ymin_ = ymin;
  ymax_ = ymax;
  xmid_ = (xmin + xmax) / 2.0;
  ymid_ = (ymin + ymax) / 2.0;
  deltax_ = xmax - xmin;
  deltay_ = ymax - ymin;

  if (xmin == xmax) throw ErrorScaler(self, "xmin and xmax must be different");
  if (ymin == ymax) throw ErrorScaler(self, "ymin and ymax must be different");

  switch (static_cast<int>(mode)) {
  case noscaling:
  case linear:
    break;
  case power:
    requireOneSignedBounds(self, "x", xmin, xmax, "power");
    requireOneSignedBounds(self, "y", ymin, ymax, "power");
    // Chosen so that both ends match. For x from 1 to 100 and y from 1 to 10, p_ = ln 0.1 / ln
    // 0.01 = 0.5; then X(25) = 10 * sqrt(0.25) = 5.
    p_ = std::log(ymin / ymax) / std::log(xmin / xmax);
    pinv_ = 1.0 / p_;
    break;
  case arctangent:
    // At x = xmax the angle in X is p_, whose tangent is deltay / 2, so the curve ends exactly at
    // ymax.
    p_ = std::atan(deltay_ / 2.0);
    break;
  case arctangentExclusive:
    // The angle reaches a right angle at the ends of x, where the tangent has its poles: x must
    // stay strictly inside. The y bounds act only through their mid-point.
    p_ = pi_2;
    break;
  case arctangentpower:
    p_ = std::atan(deltay_ / 2.0);
    // The exponent keeps the ends in place, since |t| is 1 there, and flattens the curve at the
    // mid-point.
    q_ = 1.5;
    break;
  case rational:
    // Sets the steepness only; xmin and xmax are poles of this map, so y is not confined to its
    // bounds.
    p_ = deltay_ / 10.0;
    break;
  case log:
    // Only x needs bounds of one sign: y enters linearly, so ymin may be 0. With x from 1 to 100
    // and y from 0 to 1, X(10) is 0.5.
    requireOneSignedBounds(self, "x", xmin, xmax, "log");
    logRange_ = std::log(xmax / xmin);
    break;
  default:
    throwUnknownMode(self);
  }
}

const Vurex::Utility::SmartEnumEntry& Scaler::modeName() const {
  return Mode::entry(mode_);
}

// Must never return: the mapping functions have no return value after calling it.
void Scaler::throwUnknownMode(const char* function) const {
  throw ErrorSmartEnum(function, "scaling mode", modeName().first.c_str());
}

double Scaler::X(double x) const {
  using enum Vurex::Utility::ScalingModeValues::Value;
  switch (static_cast<int>(mode_)) {
  case noscaling:
    return x;
  case linear:
    return (x - xmin_) / deltax_ * deltay_ + ymin_;
  case power:
    return ymax_ * std::pow(x / xmax_, p_);
  case arctangent:
  case arctangentExclusive:
    return std::tan(2.0 * p_ * (x - xmid_) / deltax_) + ymid_;
  case arctangentpower: {
    const double t = 2.0 * std::tan(2.0 * p_ * (x - xmid_) / deltax_) / deltay_;
    return ymid_ + sign(t) * std::pow(std::fabs(t), q_) * deltay_ / 2.0;
  }
  case rational:
    // With x from 0 to 1 and y from 0 to 10, p_ is 1 and X(0.75) = 5 + 0.25 / (0.75 * 0.25) =
    // 6.333.
    return ymid_ + p_ * (x - xmid_) / ((x - xmin_) * (xmax_ - x));
  case log:
    return ymin_ + deltay_ * std::log(x / xmin_) / logRange_;
  default:
    throwUnknownMode("Scaler::X");
  }
}

double Scaler::x(double y) const {
  using enum Vurex::Utility::ScalingModeValues::Value;
  switch (static_cast<int>(mode_)) {
  case noscaling:
    return y;
  case linear:
    return (y - ymin_) * deltax_ / deltay_ + xmin_;
  case power:
    return xmax_ * std::pow(y / ymax_, pinv_);
  case arctangent:
  case arctangentExclusive:
    return xmid_ + std::atan(y - ymid_) * deltax_ / (2.0 * p_);
  case arctangentpower: {
    const double s = 2.0 * (y - ymid_) / deltay_;
    const double T = sign(s) * std::pow(std::fabs(s), 1.0 / q_) * deltay_ / 2.0;
    return xmid_ + std::atan(T) * deltax_ / (2.0 * p_);
  }
  case rational: {
    // Avoids dividing by zero in the next step.
    if (std::fabs(y - ymid_) < midTolerance) return xmid_;
    const double a = p_ / ((y - ymid_) * deltax_);
    const double root = std::sqrt(a * a + 1.0);
    // Close to an end, from that end: the distance to it is
    // (deltax / 2) (|a| - a^2 / (root + 1)), without the difference of
    // nearly equal terms that leaves x with the absolute rounding of the
    // mid-point, more than 1e-12 of its distance to the end below
    // nearEnd (a thin gas's reduced density near xmin = 0).
    if (std::fabs(a) < nearEnd) {
      const double distance = (deltax_ / 2.0) * (std::fabs(a) - a * a / (root + 1.0));
      return a > 0.0 ? xmax_ - distance : xmin_ + distance;
    }
    // The inverse solves a quadratic, and the sign of a picks the root inside the interval.
    // Continuing the example of X, y = 6.333 gives a = 0.75 and root = 1.25, so x = 0.5 + 0.5 *
    // 0.5 = 0.75.
    if (a > 0.0) return xmid_ + (deltax_ / 2.0) * (root - a);
    return xmid_ + (deltax_ / 2.0) * (-a - root);
  }
  case log:
    return xmin_ * std::exp(logRange_ * (y - ymin_) / deltay_);
  default:
    throwUnknownMode("Scaler::x");
  }
}

double Scaler::dX(double x) const {
  using enum Vurex::Utility::ScalingModeValues::Value;
  switch (static_cast<int>(mode_)) {
  case noscaling:
    return 1.0;
  case linear:
    return deltay_ / deltax_;
  case power:
    return p_ * ymax_ * std::pow(x / xmax_, p_) / x;
  case arctangent:
  case arctangentExclusive: {
    const double c = std::cos(2.0 * p_ * (x - xmid_) / deltax_);
    return 2.0 * p_ / (deltax_ * c * c);
  }
  case arctangentpower: {
    // |t|^(q-1) vanishes at the mid-point: never evaluate it exactly there.
    if (std::fabs(x - xmid_) < midTolerance) x += midNudge;
    const double theta = 2.0 * p_ * (x - xmid_) / deltax_;
    const double t = 2.0 * std::tan(theta) / deltay_;
    const double c = std::cos(theta);
    return 2.0 * p_ * q_ * std::pow(std::fabs(t), q_ - 1.0) / (deltax_ * c * c);
  }
  case rational: {
    const double u = x - xmin_;
    const double w = xmax_ - x;
    const double A = p_ * (x - xmid_);
    // Product rule on the three factors of X: the middle term comes from the numerator, the outer
    // two from the distances to the ends.
    return A / (w * w * u) + p_ / (u * w) - A / (u * u * w);
  }
  case log:
    return deltay_ / (logRange_ * x);
  default:
    throwUnknownMode("Scaler::dX");
  }
}

double Scaler::dx(double y) const {
  using enum Vurex::Utility::ScalingModeValues::Value;
  switch (static_cast<int>(mode_)) {
  case noscaling:
    return 1.0;
  case linear:
    return deltax_ / deltay_;
  case power:
    return pinv_ * xmax_ * std::pow(y / ymax_, pinv_) / y;
  case arctangent:
  case arctangentExclusive: {
    const double v = y - ymid_;
    return deltax_ / (2.0 * p_ * (1.0 + v * v));
  }
  case arctangentpower:
    // The reciprocal needs a slope other than 0, which is why dX steps away from the mid-point.
    return 1.0 / dX(x(y));
  case rational: {
    // The limit of the general formula, (xmid - xmin)(xmax - xmid) / p_, where v = 0 would divide
    // by zero. With x from 0 to 1 and p_ = 1 it is 0.25.
    if (std::fabs(y - ymid_) < midTolerance)
      return ((4.0 * xmid_ - 4.0 * xmax_) * xmin_ + 4.0 * xmid_ * xmax_ - 4.0 * xmid_ * xmid_) /
             p_ / 4.0;
    const double v = y - ymid_;
    const double b = p_ / (v * deltax_);
    // For y = 6.333 in the example of X, b is 0.75 and the slope 0.1125, the reciprocal of
    // dX(0.75) = 8.889.
    return -p_ / (deltax_ * v * v) * (std::fabs(b) / std::sqrt(b * b + 1.0) - 1.0) * deltax_ / 2.0;
  }
  case log: {
    const double L = logRange_;
    return L * xmin_ * std::exp(L * (y - ymin_) / deltay_) / deltay_;
  }
  default:
    throwUnknownMode("Scaler::dx");
  }
}
