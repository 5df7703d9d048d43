#pragma once
// The temperature-duty curves of the two sides of an exchanger, for sides
// whose curve bends: a phase change, or a heat capacity that varies by more
// than a factor of two over the duty. On such a side the end temperatures
// say nothing about the path between them: the curves can cross inside
// while both ends keep a positive approach. Here the maximum duty stops at
// the internal pinch and the mean temperature difference is summed over
// zones.
//
// Each side's curve is a table of PH flashes of a private copy of its
// inlet at its outlet pressure, over the duty from its inlet up to its
// inlet at the other inlet's temperature. Whether a side bends is judged
// from three points (inlet, middle, end): the phases present differ, two
// phases are present, or the halves' heat capacity flows differ by more
// than a factor of two. When either side bends, both get a full table:
// the range is halved three times (8 intervals), and every interval is
// halved further, down to 2^-20 of the range, while the phases at its ends
// differ or its middle lies more than 0.01 K off its chord. Phase
// boundaries, where the curves kink and pinches sit, so become points to
// within 1e-6 of the range. Between points the curve is its chord.
//
// Zones: at a hot-side duty Q the zones run between the points of both
// tables (the cold side's mapped onto the hot side's duty: Q - c / eta
// counter-current, c / eta co-current) and the two ends. The difference of
// two piecewise-straight curves is smallest at a point, so the smallest
// approach is exact for the tables. The chords stray from the curves by up
// to 0.01 K; at the pinch, where that would be a cross, both sides get a
// flash at the pinch's place and the maximum duty is found again, up to 6
// times until it settles to 1e-12.
//
// Cost, once per calculation: 3 flashes per side to judge whether it
// bends. When one does, about 8 flashes per side for a straight side, more
// where a side curves, about 20 per phase boundary, and 2 per refinement
// at the pinch. A
// residual evaluation then reads the tables only.

#include "vurex/core/Model.h"
#include "vurex/streams/Stream.h"
#include "vurex/value/Value.h"

#include <string>
#include <vector>

namespace Vurex::Units {

// One point of a side's curve: the duty exchanged from the inlet [W], the
// temperature there [K] and the phases present (bit i: phase at position i
// has a positive fraction).
struct ProfilePoint {
  double q = 0.0;
  double T = 0.0;
  unsigned phases = 0;
};

// PH flashes of one side: a private copy of the inlet at the outlet
// pressure with the inlet's enthalpy flow changed by the duty. Flash
// failures are recorded on the unit, named after the side.
class SideFlash {
 public:
  // sign -1: the side gives the duty (hot); +1: it takes it (cold).
  SideFlash(Model& unit, Stream& probe, const Stream& inlet, const Vurex::Value& P, double sign,
            std::string name);
  ProfilePoint at(double q);

 private:
  Model& unit_;
  Stream& probe_;
  Vurex::Value hflux_;
  Vurex::Value P_;
  double sign_;
  std::string name_;
};

// A side's temperature against its duty, piecewise straight.
class SideProfile {
 public:
  // Three points from 0 to `end` [W]: enough to tell whether it bends.
  void sample(SideFlash& flash, double end);
  bool bends() const { return bends_; }
  // The full table over the range of the last sample.
  void refine(SideFlash& flash);
  // One more point (none when its duty is a point already).
  void insert(const ProfilePoint& point);
  // T [K] at the duty q [W], straight between points, held beyond the ends.
  double temperature(double q) const;
  const std::vector<ProfilePoint>& points() const { return points_; }

 private:
  // The points strictly between a and b, in order, by halving.
  void split_(SideFlash& flash, const ProfilePoint& a, const ProfilePoint& b, int depth);
  std::vector<ProfilePoint> points_;
  bool bends_ = false;
};

// Both sides' curves of one exchanger and what follows from them.
class ExchangerProfiles {
 public:
  // counter: the sides flow against each other; eta: cold duty over hot.
  ExchangerProfiles() = default;
  void set(bool counter, double eta) {
    counter_ = counter;
    eta_ = eta;
  }
  SideProfile hot;
  SideProfile cold;
  bool bends() const { return hot.bends() || cold.bends(); }
  // The smallest hot-minus-cold temperature [K] along the exchanger at the
  // hot-side duty Q [W].
  double smallestApproach(double Q) const;
  // The largest hot-side duty in (0, end] [W] at which the curves do not
  // cross; `end` itself when they do not cross there. The tables get the
  // flashes of both sides at the pinch.
  double maximumDuty(double end, SideFlash& hotFlash, SideFlash& coldFlash);
  // Q over the sum over zones of each zone's duty over its mean difference
  // by `option` (as calculateAverage) [K]; machine epsilon when the curves
  // touch or cross.
  double meanDifference(double Q, const std::string& option) const;

 private:
  // maximumDuty on the tables as they are.
  double tableMaximum_(double end) const;
  // The hot-side duty at which the approach is smallest at Q.
  double pinchPlace_(double Q) const;
  // Hot-side duties of the zone bounds at Q, ascending, from 0 to Q.
  std::vector<double> bounds_(double Q) const;
  // Cold side's duty at the place where the hot side has given q of Q.
  double coldDuty_(double q, double Q) const { return eta_ * (counter_ ? Q - q : q); }
  bool counter_ = true;
  double eta_ = 1.0;
};

} // namespace Vurex::Units
