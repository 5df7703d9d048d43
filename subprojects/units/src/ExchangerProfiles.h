#pragma once
// The temperature-duty curves of the two sides of an exchanger, for sides
// whose curve bends: a phase change, or a heat capacity that varies by more
// than a factor of two over the duty. On such a side the end temperatures
// say nothing about the path between them: the curves can cross inside
// while both ends keep a positive approach. Here the maximum duty stops at
// the internal pinch and the mean temperature difference is summed over
// zones.
//
// Whether a side bends is judged from the states the end-temperature
// maximum duty flashes anyway, the inlet and the side at the other inlet's
// temperature: the phases present differ, two phases are present, or the
// heat capacities differ by more than a factor of two. When either side
// bends, both sides' curves are tables of PH flashes of private copies of
// their inlets at their outlet pressures, over the duty from the inlet up
// to the inlet at the other inlet's temperature:
//   - coarse: the range halved into 16 intervals, and further, down to
//     2^-14 of the range, where the phases at an interval's ends or middle
//     differ, so that phase boundaries, where the curves kink and pinches
//     sit, lie within 6e-5 of the range from a point;
//   - over the duties in use (up to the maximum duty on the coarse tables,
//     again when the sharper tables move it beyond): intervals wider than
//     2^-12 of the range halved while their middle lies more than 0.1 K
//     off the chord;
//   - around the pinch: flashes of both sides at the pinch's place and
//     halfway to the zone bounds beside it, and the maximum duty found
//     again, up to 6 times until it settles to 1e-12 of the range.
// Between points a curve is its chord. Each flash starts at the chord's
// temperature.
//
// Zones: at a hot-side duty Q the zones run between the points of both
// tables (the cold side's mapped onto the hot side's duty: Q - c / eta
// counter-current, c / eta co-current) and the two ends. The difference of
// two piecewise-straight curves is smallest at a point, so the smallest
// approach and the maximum duty are exact for the tables; the mean
// difference is the duty over the sum of each zone's duty over its mean
// (MTDoption) difference.
//
// A rating of outlets set elsewhere (the heat-transfer unit) sharpens both
// tables over the whole duty and refines them at the pinch, where a
// crossing is an error.
//
// Cost: nothing where no side bends. Where one does, once per calculation
// about 40 flashes per side for the coarse tables with one phase boundary,
// a few to a few tens for the duties in use, and up to 36 around the pinch
// (about 160 flashes for a wet gas against boiling water). For the area
// balance ("UA") the duty is then solved on the tables alone and the
// outlets flashed once.

#include "vurex/core/Model.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/UnitSolverTolerances.h"
#include "vurex/value/Value.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vurex::Units {

// One point of a side's curve: the duty exchanged from the inlet [W], the
// temperature there [K] and the phases present (bit i: phase at position i
// has a positive fraction).
struct ProfilePoint {
  double q = 0.0;
  double T = 0.0;
  unsigned phases = 0;
  double S = 0.0; // the side's entropy flow there [W/K]
};

// PH flashes of one side: a private copy of the inlet at the outlet
// pressure with the inlet's enthalpy flow changed by the duty. Flash
// failures are recorded on the unit, named after the side.
class SideFlash {
 public:
  // sign -1: the side gives the duty (hot); +1: it takes it (cold).
  SideFlash(Model& unit, Stream& probe, const Stream& inlet, const Vurex::Value& P, double sign,
            std::string name);
  // The side after the duty q [W]; the flash starts at `guess` [K] when
  // that is positive, else where the last one ended.
  ProfilePoint at(double q, double guess = 0.0);

 private:
  Model& unit_;
  Stream& probe_;
  Vurex::Value hflux_;
  Vurex::Value P_;
  double sign_;
  std::string name_;
};

// The phases of `stream` present (bit i: the phase at position i).
unsigned presentPhases(Stream& stream);

// Whether a side's curve bends between its inlet and its state at the
// other inlet's temperature (`farEnd`): the phases present differ, two
// phases are present at an end, or the heat capacity of one end exceeds
// the other's by more than a factor of two.
bool sideBends(Stream& inlet, Stream& farEnd);

inline constexpr double temperatureResolution = UnitSolverTolerances::temperatureResolution;

// Whether a flow option has a direction along which the curves are
// followed ("forward", "backward"); "mixed" and the like have none.
inline bool followsAPath(const std::string& flowOption) {
  return flowOption == "forward" || flowOption == "backward";
}

// A copy of `inlet` named `name`, whose flashes trace a side's curve
// without touching the unit's own streams.
std::unique_ptr<Stream> profileProbe(const Stream& inlet, const char* name, const char* caller);

// MTD [K] takes the zone-wise mean difference `zones` [K]: scaled, so that it
// keeps the partials the end formula gave it where that value is usable.
void takeZoneMean(Vurex::Value& MTD, double zones);

// A side's temperature against its duty, piecewise straight.
class SideProfile {
 public:
  // The coarse table from 0 to `end` [W]: 16 intervals, and the phase
  // boundaries located. Tin, Tend [K]: the temperatures expected at the
  // two ends, where the flashes start.
  void build(SideFlash& flash, double end, double Tin, double Tend);
  // The intervals that start below `upTo` [W] halved while their middle
  // lies off the chord.
  void sharpen(SideFlash& flash, double upTo);
  // Duty [W] up to which the table is sharpened.
  double sharpUpTo() const { return sharpUpTo_; }
  // One more point (none when its duty is a point already).
  void insert(const ProfilePoint& point);
  // T [K] at the duty q [W], straight between points, held beyond the ends.
  double temperature(double q) const;
  // The entropy a side whose enthalpy and entropy agree takes up from the
  // first point to the duty q [W] along the chords' temperatures,
  // `sign` dq / T [W/K] (sign -1: the side gives the duty).
  double chordEntropy(double q, double sign) const;
  // The side's entropy flow [W/K] at the duty q [W]: the points' own; between
  // them the chord's entropy with the points' departure from it shared out
  // along the duty.
  double entropy(double q, double sign) const;
  const std::vector<ProfilePoint>& points() const { return points_; }

 private:
  // The points before and after q, which lies strictly inside the table.
  std::pair<const ProfilePoint&, const ProfilePoint&> around_(double q) const;
  // The points strictly between a and b, in order, by halving; with
  // `straighten` also where the middle lies off the chord.
  void split_(SideFlash& flash, const ProfilePoint& a, const ProfilePoint& b, bool straighten);
  std::vector<ProfilePoint> points_;
  double end_ = 0.0;
  double sharpUpTo_ = 0.0;
};

// Both sides' curves of one exchanger and what follows from them.
class ExchangerProfiles {
 public:
  // counter: the sides flow against each other; eta: cold duty over hot.
  void set(bool counter, double eta) {
    counter_ = counter;
    eta_ = eta;
  }
  SideProfile hot;
  SideProfile cold;
  // The smallest hot-minus-cold temperature [K] along the exchanger at the
  // hot-side duty Q [W].
  double smallestApproach(double Q) const;
  // The largest hot-side duty in (0, end] [W] at which the curves do not
  // cross; `end` itself when they do not cross there. On the way the
  // tables are sharpened over the duties in use and refined at the pinch.
  double maximumDuty(double end, SideFlash& hotFlash, SideFlash& coldFlash);
  // Where the curves come closest at the hot-side duty Q [W], with the
  // tables sharpened over all of Q and refined there until the approach
  // settles: for a rating of outlets set elsewhere.
  struct Pinch {
    double q = 0.0;     // hot-side duty there [W]
    double hotT = 0.0;  // K
    double coldT = 0.0; // K
  };
  Pinch pinch(double Q, SideFlash& hotFlash, SideFlash& coldFlash);
  // One zone at a hot-side duty and what it generates: the hot side's
  // entropy flow change over it plus the cold side's, the heat lost (the
  // share 1 - eta of the hot side's) leaving at the hot side's colder end.
  struct Zone {
    double from = 0.0, to = 0.0;         // hot-side duty at its bounds [W]
    double hotFrom = 0.0, hotTo = 0.0;   // hot side's T there [K]
    double coldFrom = 0.0, coldTo = 0.0; // cold side's T there [K]
    double generation = 0.0;             // W/K
    double throughFlow = 0.0;            // |S| + |H| / T of its four states [W/K]
    // Each side's entropy change less its chord's: what its model's
    // enthalpy and entropy disagree by there [W/K].
    double hotDeparture = 0.0, coldDeparture = 0.0;
  };
  // The zones at the hot-side duty Q [W]; hotIn, coldIn: the inlets'
  // enthalpy flows [W].
  std::vector<Zone> zones(double Q, double hotIn, double coldIn) const;
  // Q over the sum over zones of each zone's duty over its mean difference
  // by `option` (as calculateAverage) [K]; machine epsilon when the curves
  // touch or cross.
  double meanDifference(double Q, const std::string& option) const;

 private:
  // Flashes of both sides at the place of the smallest approach at Q and
  // halfway to the zone bounds beside it.
  void refineAtPinch_(double Q, SideFlash& hotFlash, SideFlash& coldFlash);
  // maximumDuty on the tables as they are.
  double tableMaximum_(double end) const;
  // The index of the zone bound `q` (of bounds_(Q)) with the smallest
  // approach at Q.
  std::size_t pinchIndex_(const std::vector<double>& q, double Q) const;
  // Hot-side duties of the zone bounds at Q, ascending, from 0 to Q.
  std::vector<double> bounds_(double Q) const;
  // Cold side's duty at the place where the hot side has given q of Q.
  double coldDuty_(double q, double Q) const { return eta_ * (counter_ ? Q - q : q); }
  bool counter_ = true;
  double eta_ = 1.0;
};

} // namespace Vurex::Units
