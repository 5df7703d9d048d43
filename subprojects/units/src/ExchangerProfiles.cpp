// The temperature-duty curves of an exchanger's sides.

#include "ExchangerProfiles.h"

#include "PrivateFlash.h"

#include "vurex/core/Engineering.h"
#include "vurex/persistency/Cast.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/utility/SmartEnum.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

namespace Vurex::Units {

namespace {

// Each half of the side's range is split in two down to this depth (8
// intervals in all), and further, down to maximumDepth, where the phases
// at the two ends differ or the middle lies off the chord by more than
// `straightness` [K].
constexpr int minimumDepth = 3;
constexpr int maximumDepth = 20;
constexpr double straightness = 0.01;
constexpr int pinchRefinements = 6;
// A phase is present above this fraction: the flashes leave an absent
// phase at up to about 1e-10.
constexpr double presentFraction = 1e-8;
// A side bends when the heat capacity flow of one half of its duty range
// differs from the other's by more than this factor.
constexpr double capacityRatio = 2.0;

} // namespace

// ---- one side's flashes ---------------------------------------------------------------------

SideFlash::SideFlash(Model& unit, Stream& probe, const Stream& inlet, const Value& P, double sign,
                     std::string name)
    : unit_(unit), probe_(probe), P_(P), sign_(sign), name_(std::move(name)) {
  probe_ = inlet;
  const auto& phase = *my_cast<const Phase::MassMolarProperties*>(inlet.totalPhase(), "SideFlash");
  hflux_ = phase.mdot * phase.h;
  probe_.pressure = P_;
  probe_.setFlash(Vurex::Utility::FlashMode::PH);
}

ProfilePoint SideFlash::at(double q) {
  auto& phase = *my_cast<Phase::MassMolarProperties*>(probe_.totalPhase(), "SideFlash::at");
  phase.H = (hflux_ + Value(sign_ * q, "W")) / phase.ndot;
  probe_.pressure = P_;
  probe_.estimate(P_, probe_.temperature);
  flashPrivateStream(unit_, probe_, name_);
  ProfilePoint point{.q = q, .T = probe_.temperature.value(), .phases = 0};
  const auto& phases = probe_.phases();
  for (std::size_t i = 0; i < phases.size() && i < 32; ++i)
    if (probe_.phaseFraction(phases[i]).value() > presentFraction) point.phases |= 1u << i;
  return point;
}

// ---- one side's curve -----------------------------------------------------------------------

void SideProfile::sample(SideFlash& flash, double end) {
  const ProfilePoint first = flash.at(0.0);
  const ProfilePoint middle = flash.at(0.5 * end);
  const ProfilePoint last = flash.at(end);
  points_ = {first, middle, last};
  const auto twoPhase = [](const ProfilePoint& p) { return std::popcount(p.phases) > 1; };
  const double lower = std::fabs(middle.T - first.T);
  const double upper = std::fabs(last.T - middle.T);
  // Heat capacity flows of the halves go as the inverse of their spans.
  const bool capacityVaries = lower > capacityRatio * upper || upper > capacityRatio * lower;
  bends_ = first.phases != middle.phases || middle.phases != last.phases || twoPhase(first) ||
           twoPhase(middle) || twoPhase(last) || capacityVaries;
}

void SideProfile::refine(SideFlash& flash) {
  const ProfilePoint first = points_.front();
  const ProfilePoint middle = points_[1];
  const ProfilePoint last = points_.back();
  points_.clear();
  points_.push_back(first);
  split_(flash, first, middle, 1);
  points_.push_back(middle);
  split_(flash, middle, last, 1);
  points_.push_back(last);
}

void SideProfile::split_(SideFlash& flash, const ProfilePoint& a, const ProfilePoint& b,
                         int depth) {
  const ProfilePoint mid = flash.at(0.5 * (a.q + b.q));
  const bool boundary = a.phases != b.phases;
  const bool bent = std::fabs(mid.T - 0.5 * (a.T + b.T)) > straightness;
  const bool coarse = depth < minimumDepth;
  if (depth < maximumDepth && (coarse || boundary || bent)) {
    split_(flash, a, mid, depth + 1);
    points_.push_back(mid);
    split_(flash, mid, b, depth + 1);
  } else {
    points_.push_back(mid);
  }
}

void SideProfile::insert(const ProfilePoint& point) {
  const auto at = std::lower_bound(points_.begin(), points_.end(), point.q,
                                   [](const ProfilePoint& p, double d) { return p.q < d; });
  if (at != points_.end() && at->q == point.q) return;
  points_.insert(at, point);
}

double SideProfile::temperature(double q) const {
  if (q <= points_.front().q) return points_.front().T;
  if (q >= points_.back().q) return points_.back().T;
  const auto after = std::upper_bound(points_.begin(), points_.end(), q,
                                      [](double d, const ProfilePoint& p) { return d < p.q; });
  const ProfilePoint& b = *after;
  const ProfilePoint& a = *(after - 1);
  if (b.q == a.q) return b.T;
  return a.T + (b.T - a.T) * (q - a.q) / (b.q - a.q);
}

// ---- both sides -----------------------------------------------------------------------------

std::vector<double> ExchangerProfiles::bounds_(double Q) const {
  std::vector<double> q{0.0, Q};
  for (const ProfilePoint& p : hot.points())
    if (p.q > 0.0 && p.q < Q) q.push_back(p.q);
  if (eta_ > 0.0) {
    for (const ProfilePoint& p : cold.points()) {
      const double h = counter_ ? Q - p.q / eta_ : p.q / eta_;
      if (h > 0.0 && h < Q) q.push_back(h);
    }
  }
  std::sort(q.begin(), q.end());
  q.erase(std::unique(q.begin(), q.end()), q.end());
  return q;
}

double ExchangerProfiles::smallestApproach(double Q) const {
  double smallest = std::numeric_limits<double>::infinity();
  for (double q : bounds_(Q))
    smallest = std::min(smallest, hot.temperature(q) - cold.temperature(coldDuty_(q, Q)));
  return smallest;
}

double ExchangerProfiles::maximumDuty(double end, SideFlash& hotFlash, SideFlash& coldFlash) {
  double Q = tableMaximum_(end);
  // Between points the curves are chords: at the pinch the tables are made
  // exact by flashes of both sides there, until the duty settles.
  for (int k = 0; k < pinchRefinements && Q > 0.0; ++k) {
    const double q = pinchPlace_(Q);
    hot.insert(hotFlash.at(q));
    cold.insert(coldFlash.at(coldDuty_(q, Q)));
    const double next = tableMaximum_(end);
    const bool settled = std::fabs(next - Q) <= 1e-12 * end;
    Q = next;
    if (settled) break;
  }
  return Q;
}

double ExchangerProfiles::pinchPlace_(double Q) const {
  double smallest = std::numeric_limits<double>::infinity();
  double place = Q;
  for (double q : bounds_(Q)) {
    const double d = hot.temperature(q) - cold.temperature(coldDuty_(q, Q));
    if (d < smallest) {
      smallest = d;
      place = q;
    }
  }
  return place;
}

double ExchangerProfiles::tableMaximum_(double end) const {
  if (smallestApproach(end) >= 0.0) return end;
  // The smallest approach falls as the duty grows: halve down to the duty
  // at which it reaches 0.
  double lo = 0.0;
  double hi = end;
  for (int k = 0; k < 60 && hi - lo > 4.0 * std::numeric_limits<double>::epsilon() * end; ++k) {
    const double mid = 0.5 * (lo + hi);
    (smallestApproach(mid) >= 0.0 ? lo : hi) = mid;
  }
  return lo;
}

double ExchangerProfiles::meanDifference(double Q, const std::string& option) const {
  constexpr double eps = std::numeric_limits<double>::epsilon();
  const std::vector<double> q = bounds_(Q);
  double resistance = 0.0; // sum of duty over difference [W/K]
  double before = hot.temperature(q.front()) - cold.temperature(coldDuty_(q.front(), Q));
  if (!(before > 0.0)) return eps;
  for (std::size_t i = 1; i < q.size(); ++i) {
    const double after = hot.temperature(q[i]) - cold.temperature(coldDuty_(q[i], Q));
    if (!(after > 0.0)) return eps;
    Value mean;
    calculateAverage(option, Value(before, "K"), Value(after, "K"), mean);
    resistance += (q[i] - q[i - 1]) / mean.value();
    before = after;
  }
  if (!(resistance > 0.0)) return eps;
  return std::max(Q / resistance, eps);
}

} // namespace Vurex::Units
