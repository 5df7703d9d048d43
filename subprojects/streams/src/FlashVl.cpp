// The vapour-liquid flash: Rachford-Rice split, bounds of the phase fraction
// and the corrected Rachford-Rice residual.

#include "vurex/streams/FlashVl.h"

#include "SplitDenominator.h"

#include "vurex/components/ListComponents.h"
#include "vurex/streams/FlashTolerances.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/SmartEnum.h"
#include "vurex/value/Formula.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

using Vurex::Value;
using Vurex::Streams::numberOf;
using Vurex::Streams::splitDenominator;
using Vurex::Utility::FlashMode;
using Vurex::Utility::withCallerTrail;

namespace {

// Double-precision epsilon: keeps the split finite for K_i <= 0 at alfa = 1.
constexpr double epsilon = std::numeric_limits<double>::epsilon();
constexpr double oneTolerance = FlashTolerances::unitKValue;
constexpr double boilingTolerance = FlashTolerances::roundOffKValue;
constexpr double flatSlope = FlashTolerances::flatSplitSlope;
constexpr double narrowestRange = FlashTolerances::narrowestSplitRange;
constexpr double halfNarrowestRange = 0.5 * narrowestRange;

// Scaler of alfa.
constexpr double alfaScaledMin = 1.0;
constexpr double alfaScaledMax = 100.0;

std::size_t componentCount() {
  return static_cast<std::size_t>(NCOMPONENTS);
}

// What the sum of the split tells beside its value.
struct SplitSum {
  bool allOne = true; // every K-value of a present component near 1
  bool stays = false; // a component that stays in phase 1
  double slope = 0.0; // the split's slope in alfa, sum (y_i - x_i)^2 / z_i
  int present = 0;    // the components present
};

// Adds sum (y_i - x_i) over the present components to `res` (-x_i for one
// that stays in phase 1) at split fraction a.
SplitSum sumOfSplit(const std::vector<Value>& xL, const std::vector<Value>& yV,
                    const std::vector<Value>& kVL, double a, Value& res) {
  SplitSum sum;
  for (std::size_t i = 0; i < componentCount(); ++i) {
    const Value& x = xL[i];
    const Value& y = yV[i];
    if (!(x.value() + y.value() > 0.0)) continue;
    ++sum.present;
    const double K = kVL[i].value();
    if (K > 0.0) {
      res += y - x;
      if (std::fabs(K - 1.0) > oneTolerance) sum.allOne = false;
      const double d = y.value() - x.value();
      const double z = a * y.value() + (1.0 - a) * x.value();
      if (z > 0.0) sum.slope += d * d / z;
    } else {
      res -= x;
      sum.stays = true;
    }
  }
  return sum;
}

} // namespace

FlashVl::FlashVl()
    : zk_(0.0), kz_(0.0), den_(0.0), kVL_(componentCount(), adimensionalOne), fractionL_(0.5),
      ySum_(0.0), alfa_(0.5), alfaClipped_(0.5), xL_(componentCount(), adimensionalZero),
      yV_(componentCount(), adimensionalZero), none_(0.0), alfaminBound_(0.0), alfamaxBound_(1.0),
      rrBound_(0.0), rrSlope_(0.0) {
  setName("FlashVl");
}

FlashVl::~FlashVl() = default;

void FlashVl::fillkvl(const Value&, const Value&, bool) {}

// ---- split ------------------------------------------------------------------------------------

namespace {

// The other phase's share of the whole, 1 - a, written once over the number
// type (vurex/value/Formula.h).
const auto complement = [](const auto& a) { return 1.0 - a; };

// The split of each component at alfa: x_i = z_i / den and y_i = K_i x_i,
// den the split denominator; a component without a positive K-value stays in
// phase 1 (y_i = 0, x_i = z_i / (1 - alfa + epsilon)); an absent one is in
// neither. The sums of x and y, with `sums` those of K_i z_i and z_i / K_i,
// and den of the last component with a positive K-value beside them.
// Written once over the number type N: Value, or double where no
// derivatives are in force (the numbers of the same steps).
template <class N, class Z, class Ks, class Out>
struct SplitOfComponents {
  const Z& z;
  const Ks& K;
  Out &x, &y;
  N &den, &kz, &zk, &xSum, &ySum;

  void operator()(const N& alfa, bool sums) {
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (!(numberOf(z[i]) > 0.0)) {
        x[i] = N(0.0);
        y[i] = N(0.0);
        continue;
      }
      if (numberOf(K[i]) > 0.0) {
        den = splitDenominator(alfa, K[i]);
        x[i] = z[i] / den;
        y[i] = K[i] * x[i];
        if (sums) {
          kz += K[i] * z[i];
          zk += z[i] / K[i];
        }
      } else {
        y[i] = N(0.0);
        x[i] = z[i] / ((1.0 - alfa) + epsilon);
        if (sums) {
          kz += K[i] * z[i];
          zk += z[i] / (K[i] + epsilon);
        }
      }
      xSum += x[i];
      ySum += y[i];
    }
  }
};

// Whether every value of v is a plain fraction: no units.
template <class Values>
bool adimensional(const Values& v) {
  for (std::size_t i = 0; i < v.size(); ++i)
    if (!v[i].units().isAdimensional()) return false;
  return true;
}

} // namespace

void FlashVl::calculateSplit(const Vector& z, bool splitResidual) {
  kz_.clear();
  zk_.clear();
  xSum_.clear();
  ySum_.clear();
  if (splitResidual) computealfaminmax(z);
  alfaClipped_ = alfa_;
  hardclipalfa(alfaClipped_);
  const bool sums = splitResidual && flashMode_ != FlashMode::PA;
  if (!splitOnNumbers_(z, sums)) {
    using Split = SplitOfComponents<Value, Vector, std::vector<Value>, std::vector<Value>>;
    Split{z, kVL_, xL_, yV_, den_, kz_, zk_, xSum_, ySum_}(alfa_, sums);
  }
  if (sums) tangentOutsideRange_(z);
}

// The split on plain numbers, in place on the values' numbers, where no
// derivatives are in force and every number of it is a fraction without
// units, as the split's results are; false, with nothing changed, elsewhere.
bool FlashVl::splitOnNumbers_(const Vector& z, bool sums) {
  const std::size_t n = componentCount();
  if (getNumdir() != 0 || z.size() != n || kVL_.size() != n || xL_.size() != n || yV_.size() != n ||
      !adimensional(z) || !adimensional(kVL_) || !adimensional(xL_) || !adimensional(yV_))
    return false;
  for (const Value* v : {&alfa_, &den_, &kz_, &zk_, &xSum_, &ySum_})
    if (!v->units().isAdimensional()) return false;
  using Z = const Vurex::NumbersOf<const Vector>;
  using Ks = const Vurex::NumbersOf<const std::vector<Value>>;
  using Out = Vurex::NumbersOf<std::vector<Value>>;
  Z zs(z);
  Ks Kvalues(kVL_);
  Out xs(xL_), ys(yV_);
  double den = den_.value(), kz = kz_.value(), zk = zk_.value(), xSum = xSum_.value(),
         ySum = ySum_.value();
  SplitOfComponents<double, Z, Ks, Out>{zs, Kvalues, xs, ys, den, kz, zk, xSum, ySum}(alfa_.value(),
                                                                                      sums);
  den_.scalar() = den;
  kz_.scalar() = kz;
  zk_.scalar() = zk;
  xSum_.scalar() = xSum;
  ySum_.scalar() = ySum;
  return true;
}

bool FlashVl::outsideRange_() const {
  const double alfa = alfa_.value();
  return alfa > alfamax_ || alfa < alfamin_;
}

const Value& FlashVl::nearerBound_() const {
  return alfa_.value() > alfamax_ ? alfamaxBound_ : alfaminBound_;
}

void FlashVl::tangentOutsideRange_(const Vector& z) {
  if (!outsideRange_()) return;
  // Beyond the nearest pole of the split the sum of (y_i - x_i) changes sign
  // again and has roots of its own, with negative mole fractions. Outside
  // [alfamin_, alfamax_] the residual therefore follows the tangent of the
  // sum at the nearer bound, where every denominator is positive: it falls
  // with alfa and keeps the sign of its value at the bound. The bound moves
  // with the K-values and z, so it enters with its derivatives: the tangent
  // then differentiates exactly in every unknown.
  const Value& bound = nearerBound_();
  rrBound_.clear();
  rrSlope_.clear();
  for (std::size_t i = 0; i < componentCount(); ++i) {
    const Value& zi = z[i];
    if (!(zi.value() > 0.0)) continue;
    const Value& K = kVL_[i];
    if (K.value() > 0.0) {
      const Value den = splitDenominator(bound, K);
      const Value term = (K - 1.0) * zi / den;
      rrBound_ += term;
      rrSlope_ -= (K - 1.0) * term / den;
    } else {
      const Value den = (1.0 - bound) + epsilon;
      rrBound_ -= zi / den;
      rrSlope_ -= zi / (den * den);
    }
  }
}

void FlashVl::computealfaminmax(const Vector& z) {
  static constexpr const char* self = "FlashVl::computealfaminmax";
  withCallerTrail(self, [&] {
    alfamin_ = 0.0;
    alfamax_ = 1.0;
    // The components whose candidates set the bounds (none: 0 and 1).
    std::size_t lower = componentCount();
    std::size_t upper = componentCount();
    for (std::size_t i = 0; i < componentCount(); ++i) {
      const double zi = std::min(z[i].value(), 1.0);
      if (!(zi > 0.0)) continue;
      const double K = kVL_[i].value();
      // A component whose x_i (K < 1, largest at alfa = 1) or y_i (K > 1,
      // largest at alfa = 0) exceeds 1 by no more than round-off anywhere
      // bounds nothing. A lone one at its boiling point is such a component,
      // and so is one nearly pure with traces of others below the round-off
      // of its own fraction: its candidate is then a ratio of two round-offs,
      // which may cut the answer off.
      if (K > 0.0 && !((K < 1.0 ? zi / K : K * zi) - 1.0 > boilingTolerance)) continue;
      // y_i <= 1 bounds alfa from above when K < 1, x_i <= 1 from below
      // otherwise. A NaN candidate (K = 1, z = 1) never compares true.
      if (K < 1.0) {
        const double candidate = (zi - 1.0) / (K - 1.0);
        if (candidate < alfamax_) {
          alfamax_ = candidate;
          upper = i;
        }
      } else {
        const double candidate = (K * zi - 1.0) / (K - 1.0);
        if (candidate > alfamin_) {
          alfamin_ = candidate;
          lower = i;
        }
      }
    }
    if (std::isnan(alfamin_)) alfamin_ = 0.0;
    if (std::isnan(alfamax_)) alfamax_ = 1.0;
    alfamaxSource_ = std::clamp(alfamax_, 0.0, 1.0) == alfamax_ ? upper : componentCount();
    alfaminSource_ = std::clamp(alfamin_, 0.0, 1.0) == alfamin_ ? lower : componentCount();
    alfamaxBound_ = boundWithDerivatives_(z, upper, alfamax_);
    alfaminBound_ = boundWithDerivatives_(z, lower, alfamin_);
    if (alfamax_ - alfamin_ < narrowestRange) {
      alfaminSource_ = alfamaxSource_ = componentCount() + 1;
      const bool minBelow = alfamin_ <= alfamax_;
      alfamin_ = std::min(alfamin_, alfamax_) - halfNarrowestRange;
      alfaminBound_ = (minBelow ? alfaminBound_ : alfamaxBound_) - halfNarrowestRange;
      const bool maxAbove = alfamax_ >= alfamin_;
      alfamax_ = std::max(alfamax_, alfamin_) + halfNarrowestRange;
      alfamaxBound_ = (maxAbove ? alfamaxBound_ : alfaminBound_) + halfNarrowestRange;
    }
    VUREX_TRACE(traceVerbosity(), 4, self, "alfamin_ = " << alfamin_ << " alfamax_ = " << alfamax_);
  });
}

Value FlashVl::boundWithDerivatives_(const Vector& z, std::size_t component, double& bound) const {
  // A bound clipped into [0, 1], or set by no component, is a constant.
  const double clipped = std::clamp(bound, 0.0, 1.0);
  if (component >= componentCount() || clipped != bound) {
    bound = clipped;
    return Value(clipped);
  }
  const Value& K = kVL_[component];
  const Value zi = z[component].value() < 1.0 ? Value(z[component]) : adimensionalOne;
  return K.value() < 1.0 ? (zi - 1.0) / (K - 1.0) : (K * zi - 1.0) / (K - 1.0);
}

void FlashVl::hardclipalfa(Value& a) {
  static constexpr const char* self = "FlashVl::hardclipalfa";
  withCallerTrail(self, [&] {
    // The bound plus the derivatives of a: slope 1 at the bounds, so the
    // Jacobian keeps a column for alfa.
    if (a.value() < 0.0) {
      a = adimensionalZero + a.scalar().derivativePart();
    } else if (a.value() > 1.0) {
      a = adimensionalOne + a.scalar().derivativePart();
    }
  });
}

Value FlashVl::calculateResidualsRrg() {
  Value res = adimensionalZero;
  plainSplit_ = false;
  const auto [allOne, stays, slope, present] = sumOfSplit(xL_, yV_, kVL_, alfa_.value(), res);
  if (flashMode_ == FlashMode::PA) return res;
  const bool allVapour = zk_.value() <= 1.0 && kz_.value() > 1.0;
  const bool allLiquid = zk_.value() > 1.0 && kz_.value() <= 1.0;
  const bool flat =
      ownSolve_ && present > 1 && !outsideRange_() && slope > 0.0 && slope < flatSlope;
  const bool above = alfa_.value() > alfamax_;
  const int outside = outsideRange_() ? (above ? 1 : -1) : 0;
  const std::size_t source = above ? alfamaxSource_ : alfaminSource_;
  plainSplit_ = !stays && (outside == 0 || source <= componentCount());
  corrections_ = {
      allVapour, allLiquid, allOne, flat ? flatSlope / slope : 1.0, outside, nearerBound_().value(),
      source};
  if (outsideRange_()) res = rrBound_ + rrSlope_ * (alfa_ - nearerBound_());
  // All vapour: at alfa = 1 the uncorrected residual is 1 - zk; all liquid:
  // at alfa = 0 it is kz - 1. Each is taken off in proportion to alfa's way
  // towards that end, so the root stays there and the residual keeps growing
  // with the distance from the phase boundary wherever alfa is not at it.
  // Taken off whole, it would leave a nearly pure split (whose sum hardly
  // moves with alfa) a residual the size of its traces over the whole
  // single-phase range, a temperature there the solver could not tell from
  // the boundary, and phase compositions that do not add up to 1.
  if (allVapour) {
    res -= alfa_ * (1.0 - zk_);
  } else if (allLiquid) {
    res -= (1.0 - alfa_) * (kz_ - 1.0);
  }
  if (allOne) res += alfa_.scalar().derivativePart();
  // Where the split hardly moves with alfa (a nearly pure feed at its dew or
  // bubble point: the slope is about the minor components' share) its
  // tolerance would leave alfa far off, with phase compositions that do not
  // add up to 1. In the stream's own solve the residual is scaled by a
  // constant up to a slope of flatSlope: the Newton steps stay the same, the
  // tolerance holds alfa. A simultaneous solve keeps the split as it is.
  if (flat) res = res * corrections_.scale;
  // The residual falls as alfa grows, so the penalty lowers it above the
  // range and raises it below: either way it pushes alfa back inside and
  // adds no root outside the range.
  if (outsideRange_()) {
    const Value d = nearerBound_() - alfa_;
    const Value penalty = (1.0 + fabs(res)) * d * d;
    res = above ? res - penalty : res + penalty;
  }
  return res;
}

int FlashVl::solveFlash(bool simultaneous, bool skip) {
  ownSolve_ = !simultaneous;
  return Flash::solveFlash(simultaneous, skip);
}

void FlashVl::midAlfa() {
  alfa_ = Value((alfamin_ + alfamax_) * 0.5);
}

// ---- FlashBase --------------------------------------------------------------------------------

void FlashVl::addUnknowns(Unknowns unknowns, Bounds lower, Bounds upper) {
  const int densities = static_cast<int>(unknowns.size());
  Flash::addUnknowns(std::move(unknowns), std::move(lower), std::move(upper));
  alfaUnknown_ = densities + 2;
  addUnknown(&alfa_, Scaler(Scaler::Mode::arctangent, 0.0, 1.0, alfaScaledMin, alfaScaledMax),
             "alfa");
  solver().resize(densities + 3);
}

void FlashVl::estimate(const Value& P, const Value& T) {
  static constexpr const char* self = "FlashVl::estimate";
  withCallerTrail(self, [&] {
    fillkvl(P, T, true);
    Flash::estimate(P, T);
  });
}

Value& FlashVl::Fraction(PhaseIndex index, bool clipped) {
  Value& phase0 = clipped ? alfaClipped_ : alfa_;
  if (index == phaseIndexV_) return phase0;
  if (index == phaseIndexL_) {
    Vurex::evaluateInto(fractionL_, complement, phase0);
    return fractionL_;
  }
  none_ = adimensionalZero;
  return none_;
}

Vector FlashVl::X(PhaseIndex index) {
  return index == phaseIndexV_ ? Vector(yV_) : Vector(xL_);
}

Value& FlashVl::eosRoot(PhaseIndex index) {
  if (index == phaseIndexV_) return ySum_;
  if (index == phaseIndexL_) return xSum_;
  none_ = adimensionalZero;
  return none_;
}
