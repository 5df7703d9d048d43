#pragma once
// The second-law account of a unit operation: the entropy it generates,
// reported on a trace line at level 1 and warned about when negative.
//
//   generation = sum over outlets of mdot s - sum over inlets of mdot s
//                + heat the streams give up / T at which it leaves them
// Shaft work carries no entropy. Heat exchanged with the surroundings is
// taken to cross the boundary at the outlet temperature: for a stream heated
// or cooled at constant pressure the generation is then never negative
// (dS = dH / T along the path, T on the far side of the outlet's), so a
// negative value is the model's or the unit's fault, not the choice of a
// source temperature.
//
// The check: a generation below -relativeTolerance times the entropy flow
// through the unit warns, naming the unit, the amount and what the unit can
// tell of the cause. The entropy flow through the unit is the sum over its
// streams of |mdot s| + |mdot h| / T, so that a reference state at which s
// is close to 0 does not make round-off look like a fault. A part of a
// composite unit is judged against the entropy flow through each unit that
// holds it as well: a generation within relativeTolerance of any of them is
// round-off, however large a share of the part's own trace of a flow.

#include "vurex/core/Model.h"
#include "vurex/units/UnitSolverTolerances.h"

#include <string>

class Connectivity;
class Stream;

namespace Vurex::Units {

class EntropyAccount {
 public:
  static constexpr double relativeTolerance = UnitSolverTolerances::entropyShare;

  // The streams' total phases must carry molar properties; a stream without
  // them makes the account unknown (nothing is reported or warned).
  void inlet(const Stream& stream);
  void outlet(const Stream& stream);
  // Every stream connected at the unit's inlets and outlets.
  void streamsOf(const Connectivity& unit);
  // A flow of mass mdot [kg/s] with specific entropy s [J/(kg*K)] and
  // enthalpy h [J/kg] at T [K], entering (outlet false) or leaving.
  void flow(double mdot, double s, double h, double T, bool outlet);
  // Heat [W] the streams give up to the surroundings at T [K] (negative: heat
  // they take up).
  void heatRejected(double Q, double T);

  bool known() const { return known_; }
  // [W/K]
  double generation() const { return out_ - in_ + heat_; }
  double throughFlow() const { return scale_; }
  bool negative() const { return known_ && generation() < -relativeTolerance * scale_; }

  // The trace line (level 1) alone, for a unit that judges the generation
  // itself.
  void trace(int verbosity, const char* caller) const;
  // The trace line and, when negative(), the warning
  //   "<caller>: negative entropy generation <x> W/K (<cause>)"
  // with "cause unknown" where `cause` is empty.
  void report(Model& unit, int verbosity, const char* caller, const std::string& cause) const;
  // Whether `unit` holds the warning of report.
  static bool warned(const Model& unit);

 private:
  void add_(const Stream& stream, bool outlet);
  double in_ = 0.0;
  double out_ = 0.0;
  double heat_ = 0.0;
  double scale_ = 0.0;
  bool known_ = true;
};

// The causes a unit can name.
inline constexpr const char* gasCompressedWithoutWork = "a gas's pressure raised without work";
inline constexpr const char* isenthalpicCompression = "an isenthalpic compression";
inline constexpr const char* outletOutsideItsRange =
    "an outlet outside the range of validity of its model";

// Whether `stream` holds vapour: a vapour phase with a share of its flow
// above the vanished fraction.
bool holdsVapour(Stream& stream);

// Whether a stream at an inlet of `unit` holds vapour.
bool feedHoldsVapour(const Connectivity& unit);

// The cause text when a stream at an inlet of `unit` holds vapour that the
// stream the unit flashes its feed into (`flashed`) has no phase for, so
// that the flash forces it into a condensed phase; "" otherwise.
std::string vapourWithoutPhaseCause(const Connectivity& unit, Stream& flashed);

// The departure [W/K] of a stream's entropy change from the one its enthalpy
// change implies at constant pressure and heat capacity,
//   mdot (s_out - s_in) - mdot (h_out - h_in) ln(T_out / T_in) / (T_out - T_in),
// for one side that neither changes phase nor pressure (0 otherwise, or
// without molar properties). A consistent model keeps it to second order in
// the change of heat capacity; a model whose enthalpy and entropy disagree
// shows it at first order.
double modelDeparture(const Stream& in, const Stream& out);

// The cause text of a departure of `stream` (its tag), or "" when the
// departure does not explain a share of `generation` (< 0).
std::string departureCause(const Stream& stream, double departure, double generation);

// The mixing entropy [W/K] that a split of the streams at the inlets of
// `unit` into those at its outlets removes, every stream taken as an ideal
// solution of its total composition:
//   R (sum_i N_i ln(N_i / N) - sum over outlets of sum_i n_i ln x_i),
// N_i the inlets' summed component flows [kmol/s]. Never above 0 (up to
// round-off); 0 where a stream carries no molar properties.
double unmixingEntropy(const Connectivity& unit);

// The cause text of a split whose unmixing explains half of a negative
// `generation` [W/K] or more, or "".
std::string unmixingCause(double unmixing, double generation);

} // namespace Vurex::Units
