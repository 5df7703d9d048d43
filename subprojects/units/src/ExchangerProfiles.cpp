// The temperature-duty curves of an exchanger's sides.

#include "ExchangerProfiles.h"

#include "PrivateFlash.h"

#include "vurex/core/BracketHalving.h"
#include "vurex/core/Engineering.h"
#include "vurex/persistency/Cast.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/FlashTolerances.h"
#include "vurex/units/UnitSolverTolerances.h"
#include "vurex/utility/SmartEnum.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

namespace Vurex::Units {

using Vurex::Core::Bracket;
using Vurex::Core::halveBracket;

namespace {

// The table's widths, as fractions of the side's range: halved without
// condition down to coarsestWidth, where phases differ down to finestWidth,
// where the middle lies more than `straightness` [K] off the chord down to
// straightWidth.
constexpr double coarsestWidth = Vurex::Units::UnitSolverTolerances::profileCoarsestWidth;
constexpr double finestWidth = Vurex::Units::UnitSolverTolerances::profileFinestWidth;
constexpr double straightness = Vurex::Units::UnitSolverTolerances::profileStraightness;
constexpr double straightWidth = Vurex::Units::UnitSolverTolerances::profileStraightWidth;
// Caps both refinement loops, in maximumDuty and in pinch. A pass flashes at most 3 places on both
// sides, so 6 passes cost at most 6 * 3 * 2 = 36 flashes.
constexpr int pinchRefinements = 6;
// A phase is present above the fraction at which the flash counts it
// vanished: the flashes leave an absent phase at up to about 1e-10.
constexpr double presentFraction = FlashTolerances::vanishedFraction;
// A side bends when its heat capacity at one end exceeds that at the other
// by more than this factor.
constexpr double capacityRatio = 2.0;

} // namespace

// ---- one side's flashes ---------------------------------------------------------------------

SideFlash::SideFlash(Model& unit, Stream& probe, const Stream& inlet, const Value& P, double sign,
                     std::string name)
    : unit_(unit), probe_(probe), P_(P), sign_(sign), name_(std::move(name)) {
  // The probe takes over the inlet's whole state first; pressure and flash mode are set afterwards
  // so that the copy does not overwrite them.
  probe_ = inlet;
  const auto& phase = inlet.totalProperties("SideFlash");
  hflux_ = phase.mdot * phase.h;
  probe_.pressure = P_;
  probe_.setFlash(Vurex::Utility::FlashMode::PH);
}

// Each point starts from the inlet's enthalpy flow, not from the previous point, so points can be
// asked for in any order and errors do not add up. With 5000 W at the inlet and a duty of 1000 W,
// a hot side (sign -1) is flashed at 4000 W and a cold side at 6000 W, divided by the molar flow.
ProfilePoint SideFlash::at(double q, double guess) {
  auto& phase = probe_.totalProperties("SideFlash::at");
  phase.H = (hflux_ + Value(sign_ * q, "W")) / phase.ndot;
  probe_.pressure = P_;
  if (guess > 0.0) probe_.estimate(P_, Value(guess, "K"));
  flashPrivateStream(unit_, probe_, name_, Repeats::once);
  return {.q = q,
          .T = probe_.temperature.value(),
          .phases = presentPhases(probe_),
          .S = (phase.mdot * phase.s).value()};
}

// ---- one side's curve -----------------------------------------------------------------------

unsigned presentPhases(Stream& stream) {
  // Phases 0 and 2 present give 1 + 4 = 5. Positions from 32 on are ignored, because a shift by
  // the width of the mask or more is undefined.
  unsigned present = 0;
  const auto& phases = stream.phases();
  for (std::size_t i = 0; i < phases.size() && i < 32; ++i)
    if (stream.phaseFraction(phases[i]).value() > presentFraction) present |= 1u << i;
  return present;
}

// Two phases at both ends count as a bend even when the masks agree, since the side then changes
// phase along the way. The heat capacities decide only between equal single phases, and only when
// both are positive: 2.1 against 1.0 bends, exactly 2.0 against 1.0 does not.
bool sideBends(Stream& inlet, Stream& farEnd) {
  const unsigned in = presentPhases(inlet);
  const unsigned far = presentPhases(farEnd);
  if (in != far || std::popcount(in) > 1 || std::popcount(far) > 1) return true;
  const auto cp = [](const Stream& s) { return s.totalProperties("sideBends").cp.value(); };
  const double a = cp(inlet);
  const double b = cp(farEnd);
  return a > 0.0 && b > 0.0 && (a > capacityRatio * b || b > capacityRatio * a);
}

// Starts the table anew, so earlier sharpening and inserted points are lost and sharpUpTo_ returns
// to 0. split_ measures its widths against end_, which therefore has to be set before it runs. It
// adds only inner points; the two ends are added here, around its call, to keep the duties
// ascending.
void SideProfile::build(SideFlash& flash, double end, double Tin, double Tend) {
  end_ = end;
  sharpUpTo_ = 0.0;
  const ProfilePoint first = flash.at(0.0, Tin);
  const ProfilePoint last = flash.at(end, Tend);
  points_.clear();
  points_.push_back(first);
  split_(flash, first, last, false);
  points_.push_back(last);
}

// Rebuilds the table from the old one, splitting only intervals that start in [from, upTo). Others
// are copied unchanged, so a second call with a larger duty does not flash the sharpened part
// again.
void SideProfile::sharpen(SideFlash& flash, double upTo) {
  if (upTo <= sharpUpTo_) return;
  const std::vector<ProfilePoint> coarse = std::move(points_);
  // The old limit is kept apart because sharpUpTo_ moves inside the loop; comparing with the
  // moving value would test later intervals against a different start.
  const double from = sharpUpTo_;
  points_.clear();
  for (std::size_t i = 0; i + 1 < coarse.size(); ++i) {
    points_.push_back(coarse[i]);
    const ProfilePoint& a = coarse[i];
    const ProfilePoint& b = coarse[i + 1];
    if (a.q >= from && a.q < upTo) {
      split_(flash, a, b, true);
      // The last interval split may reach beyond upTo, and its far end then counts as sharpened
      // too. With points at 40 and 60 and upTo = 50, the limit becomes 60.
      sharpUpTo_ = std::max(upTo, b.q);
    }
  }
  points_.push_back(coarse.back());
}

// Recursion appends the left half, the middle, then the right half, which keeps points_ sorted
// without a sort; a and b themselves are left to the caller. The middle is kept even when no
// condition asks for more halving, so an interval of exactly coarsestWidth still ends as two
// halves.
void SideProfile::split_(SideFlash& flash, const ProfilePoint& a, const ProfilePoint& b,
                         bool straighten) {
  const double width = b.q - a.q;
  // Ends the recursion at a phase boundary, which would otherwise be halved forever. Written as a
  // negation, it also stops on a width that is NaN, and on every interval when end_ is 0.
  if (!(width > end_ * finestWidth)) return;
  // The chord of an interval this narrow is the curve.
  if (straighten && a.phases == b.phases && !(width > end_ * straightWidth)) return;
  const ProfilePoint mid = flash.at(a.q + 0.5 * width, 0.5 * (a.T + b.T));
  const bool coarse = width > end_ * coarsestWidth;
  // A middle with other phases than both ends is also a boundary: a two-phase stretch may lie
  // wholly inside the interval while its ends look alike.
  const bool boundary = a.phases != b.phases || mid.phases != a.phases;
  const bool bent = straighten && std::fabs(mid.T - 0.5 * (a.T + b.T)) > straightness;
  if (coarse || boundary || bent) split_(flash, a, mid, straighten);
  points_.push_back(mid);
  if (coarse || boundary || bent) split_(flash, mid, b, straighten);
}

// Keeps the table sorted and its duties distinct, which the searches and the chord slopes rely on.
// An existing point wins over a new one at the same duty. Insertion may move the storage, so
// references from around_ do not outlive it.
void SideProfile::insert(const ProfilePoint& point) {
  const auto at = std::lower_bound(points_.begin(), points_.end(), point.q,
                                   [](const ProfilePoint& p, double d) { return p.q < d; });
  if (at != points_.end() && at->q == point.q) return;
  points_.insert(at, point);
}

// Needs q at or above the first point's duty and below the last one's; otherwise one of the two
// iterators would leave the table. The callers return at the ends beforehand. At a point's own
// duty, that point is the first of the pair.
std::pair<const ProfilePoint&, const ProfilePoint&> SideProfile::around_(double q) const {
  const auto after = std::upper_bound(points_.begin(), points_.end(), q,
                                      [](double d, const ProfilePoint& p) { return d < p.q; });
  return {*(after - 1), *after};
}

double SideProfile::temperature(double q) const {
  if (q <= points_.front().q) return points_.front().T;
  if (q >= points_.back().q) return points_.back().T;
  const auto [a, b] = around_(q);
  if (b.q == a.q) return b.T;
  // Between 300 K at 0 W and 320 K at 100 W, a duty of 25 W gives 300 + 20 * 25 / 100 = 305 K.
  return a.T + (b.T - a.T) * (q - a.q) / (b.q - a.q);
}

namespace {

// The integral of dq / T [W/K] from a's duty to q along the chord from a to b.
double chordIntegral(const ProfilePoint& a, const ProfilePoint& b, double q) {
  const double dq = q - a.q;
  if (dq == 0.0 || b.q == a.q) return 0.0;
  const double slope = (b.T - a.T) / (b.q - a.q);
  // A level chord, as for a pure substance boiling, would make the formula below 0 / 0; its limit
  // is the duty over the one temperature, so 300 W at 300 K give 1 W/K.
  if (slope == 0.0) return dq / a.T;
  // ln(T / a.T) / slope, without the cancellation of a nearly flat chord.
  return std::log1p(slope * dq / a.T) / slope;
}

} // namespace

// Adds whole chords up to the interval that contains q and cuts that last one at q. The sum counts
// from 0 at the first point, so only differences between two duties compare with those of
// entropy().
double SideProfile::chordEntropy(double q, double sign) const {
  q = std::clamp(q, points_.front().q, points_.back().q);
  double sum = 0.0;
  for (std::size_t k = 0; k + 1 < points_.size() && points_[k].q < q; ++k)
    sum += chordIntegral(points_[k], points_[k + 1], std::min(q, points_[k + 1].q));
  return sign * sum;
}

double SideProfile::entropy(double q, double sign) const {
  if (q <= points_.front().q) return points_.front().S;
  if (q >= points_.back().q) return points_.back().S;
  const auto [a, b] = around_(q);
  if (b.q == a.q) return b.S;
  // What the flashed entropies change by beyond the chord's integral. Sharing it out in proportion
  // to the duty makes the result meet a.S and b.S exactly, so the curve is continuous across
  // points. With a.S = 10, b.S = 20 and a chord change of 9.5, the departure is 0.5, of which 0.25
  // is added halfway.
  const double departure = b.S - a.S - sign * chordIntegral(a, b, b.q);
  return a.S + sign * chordIntegral(a, b, q) + departure * (q - a.q) / (b.q - a.q);
}

// ---- both sides -----------------------------------------------------------------------------

std::vector<ExchangerProfiles::Zone> ExchangerProfiles::zones(double Q, double hotIn,
                                                              double coldIn) const {
  const std::vector<double> q = bounds_(Q);
  std::vector<Zone> found;
  found.reserve(q.size());
  for (std::size_t k = 0; k + 1 < q.size(); ++k) {
    Zone z;
    z.from = q[k];
    z.to = q[k + 1];
    const double c0 = coldDuty_(z.from, Q);
    const double c1 = coldDuty_(z.to, Q);
    // Counter-current, the cold duty falls as the hot duty grows, so the order is restored before
    // the entropy change is taken. With Q = 100, eta = 0.9 and a zone from 20 to 30, c0 = 72 and
    // c1 = 63; the cold side gains entropy from 63 to 72, and the zone loses 0.1 * 10 = 1 W.
    const double lo = std::min(c0, c1);
    const double hi = std::max(c0, c1);
    z.hotFrom = hot.temperature(z.from);
    z.hotTo = hot.temperature(z.to);
    z.coldFrom = cold.temperature(c0);
    z.coldTo = cold.temperature(c1);
    const double hotChange = hot.entropy(z.to, -1.0) - hot.entropy(z.from, -1.0);
    const double coldChange = cold.entropy(hi, 1.0) - cold.entropy(lo, 1.0);
    const double lost = (1.0 - eta_) * (z.to - z.from);
    z.generation = hotChange + coldChange + lost / z.hotTo;
    z.hotDeparture = hotChange - (hot.chordEntropy(z.to, -1.0) - hot.chordEntropy(z.from, -1.0));
    z.coldDeparture = coldChange - (cold.chordEntropy(hi, 1.0) - cold.chordEntropy(lo, 1.0));
    const auto through = [](double S, double H, double T) {
      return std::fabs(S) + std::fabs(H) / T;
    };
    // Sums absolute values, so the four states do not cancel as they do in the generation. The
    // enthalpy flows follow from the inlets: the hot side's falls by its duty, the cold side's
    // rises by its own.
    z.throughFlow = through(hot.entropy(z.from, -1.0), hotIn - z.from, z.hotFrom) +
                    through(hot.entropy(z.to, -1.0), hotIn - z.to, z.hotTo) +
                    through(cold.entropy(lo, 1.0), coldIn + lo, cold.temperature(lo)) +
                    through(cold.entropy(hi, 1.0), coldIn + hi, cold.temperature(hi)) +
                    std::fabs(lost) / z.hotTo;
    found.push_back(z);
  }
  return found;
}

// Inverts coldDuty_ for the cold points: with Q = 100, eta = 0.8 and counter flow, a cold point at
// 40 W lies at 100 - 40 / 0.8 = 50 W. With eta at 0 the division is skipped; the cold duty is then
// 0 everywhere. A Q of 0 leaves a single bound once duplicates are removed, hence no zone.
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

// Alternates between finding the duty on the tables and adding flashes where that duty says they
// matter. Both tables are changed, so the result belongs to the tables as they stand on return.
double ExchangerProfiles::maximumDuty(double end, SideFlash& hotFlash, SideFlash& coldFlash) {
  double Q = tableMaximum_(end);
  // The curves straightened over the duties in use, which the coarse tables
  // put at Q: again where the sharper tables move Q beyond them.
  for (int k = 0; k < 4 && Q > 0.0; ++k) {
    if (hot.sharpUpTo() >= Q && cold.sharpUpTo() >= eta_ * Q) break;
    hot.sharpen(hotFlash, Q);
    cold.sharpen(coldFlash, eta_ * Q);
    Q = tableMaximum_(end);
  }
  // Between points the curves are chords: around the pinch the tables get
  // flashes of both sides at the pinch's place and halfway to the zone
  // bounds beside it, until the duty settles.
  for (int k = 0; k < pinchRefinements && Q > 0.0; ++k) {
    refineAtPinch_(Q, hotFlash, coldFlash);
    const double next = tableMaximum_(end);
    // The tolerance is a fraction of the full range, like the width of the halving in
    // tableMaximum_, and not of Q, which may be small.
    const bool settled =
        std::fabs(next - Q) <= Vurex::Units::UnitSolverTolerances::pinchSettled * end;
    Q = next;
    if (settled) break;
  }
  return Q;
}

// Unlike maximumDuty, the duty stays fixed and the approach is what has to settle. The
// temperatures returned may be crossed; nothing here rejects that.
ExchangerProfiles::Pinch ExchangerProfiles::pinch(double Q, SideFlash& hotFlash,
                                                  SideFlash& coldFlash) {
  hot.sharpen(hotFlash, Q);
  cold.sharpen(coldFlash, eta_ * Q);
  double approach = smallestApproach(Q);
  for (int k = 0; k < pinchRefinements && Q > 0.0; ++k) {
    refineAtPinch_(Q, hotFlash, coldFlash);
    const double next = smallestApproach(Q);
    const bool settled = std::fabs(next - approach) <= temperatureResolution;
    approach = next;
    if (settled) break;
  }
  // The bounds are taken again because the refinement added points, which shifts indices found
  // before.
  const std::vector<double> q = bounds_(Q);
  const double at = q[pinchIndex_(q, Q)];
  return {.q = at, .hotT = hot.temperature(at), .coldT = cold.temperature(coldDuty_(at, Q))};
}

// With bounds 0, 40, 60 and 100 and the pinch at 60, the places are 60, 50 and 80; at either end
// one neighbour is left out. The places are fixed before the first insertion, which already
// changes the curves.
void ExchangerProfiles::refineAtPinch_(double Q, SideFlash& hotFlash, SideFlash& coldFlash) {
  const std::vector<double> q = bounds_(Q);
  const std::size_t i = pinchIndex_(q, Q);
  std::vector<double> places{q[i]};
  if (i > 0) places.push_back(0.5 * (q[i - 1] + q[i]));
  if (i + 1 < q.size()) places.push_back(0.5 * (q[i] + q[i + 1]));
  for (double place : places) {
    const double c = coldDuty_(place, Q);
    hot.insert(hotFlash.at(place, hot.temperature(place)));
    cold.insert(coldFlash.at(c, cold.temperature(c)));
  }
}

std::size_t ExchangerProfiles::pinchIndex_(const std::vector<double>& q, double Q) const {
  double smallest = std::numeric_limits<double>::infinity();
  std::size_t index = 0;
  for (std::size_t i = 0; i < q.size(); ++i) {
    const double d = hot.temperature(q[i]) - cold.temperature(coldDuty_(q[i], Q));
    // A tie keeps the first bound, the one at the smallest hot duty.
    if (d < smallest) {
      smallest = d;
      index = i;
    }
  }
  return index;
}

double ExchangerProfiles::tableMaximum_(double end) const {
  if (smallestApproach(end) >= 0.0) return end;
  // The smallest approach falls as the duty grows: halve down to the duty
  // at which it reaches 0.
  Bracket bracket{0.0, end, -1.0, 1.0};
  halveBracket(
      bracket, [&](double q) { return smallestApproach(q) >= 0.0 ? -1.0 : 1.0; },
      Vurex::Units::UnitSolverTolerances::pinchWidth * end,
      Vurex::Units::UnitSolverTolerances::pinchHalvings);
  return bracket.lo;
}

// Zones of 60 W at 20 K and 40 W at 10 K give 3 + 4 = 7 W/K, so the mean is 100 / 7 = 14.3 K. A
// difference that is zero, negative or NaN at any bound ends the sum with epsilon, as does a Q of
// 0, which has no zones.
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

std::unique_ptr<Stream> profileProbe(const Stream& inlet, const char* name, const char* caller) {
  std::unique_ptr<Node> node = inlet.clone();
  // The node keeps ownership during the cast, so a throw there still frees the copy. It lets go
  // only after the probe has taken over, or the stream would be deleted twice.
  std::unique_ptr<Stream> probe(my_cast<Stream*>(node.get(), caller));
  node.release();
  probe->setTag(name);
  return probe;
}

void takeZoneMean(Vurex::Value& MTD, double zones) {
  if (MTD.value() != 0.0 && std::isfinite(MTD.value())) {
    // The factor is a plain number, so value and partials scale alike: 20 K with a partial of 0.5
    // and a zone mean of 15 K become 15 K and 0.375. From zero or a non-finite value no such
    // factor exists.
    MTD = MTD * (zones / MTD.value());
  } else {
    MTD = Vurex::Value(zones, "K");
  }
}

} // namespace Vurex::Units
