// The tray ratings of a column section: the base, the tray geometry and the
// sieve-tray flooding and weeping verdicts.

#include "vurex/flowsheet/RatingColumn.h"

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>

#include "vurex/flowsheet/ColumnSection.h"
#include "vurex/flowsheet/FlowsheetTypeNames.h"
#include "vurex/flowsheet/RatingColumnTray.h"
#include "vurex/flowsheet/RatingColumnTraySieve.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace {

constexpr double pi = std::numbers::pi;

// x when 0 < x, else the dimensionless 0 (so also for NaN).
Value positivePart(const Value& x) {
  return 0.0 < x.value() ? x : adimensionalZero;
}

// A warning on `model` when the strict comparison holds.
struct RangeCheck {
  // The number is compared without its unit, so value and bound must be given in the same unit.
  double value;
  bool below; // true: warn below the bound, false: above it
  double bound;
  const char* message;
};

// Each entry tests one side, so a quantity with a lower and an upper limit needs two entries. Both
// comparisons are strict: a value equal to its bound gives no warning, and neither does NaN.
void warnOutOfRange(Model& model, std::initializer_list<RangeCheck> checks) {
  for (const RangeCheck& c : checks)
    if (c.below ? c.value < c.bound : c.value > c.bound) model.addWarning(c.message);
}

std::string notFinite(const char* what, double value) {
  std::ostringstream text;
  text << what << " = ";
  if (std::isnan(value))
    text << "NaN"; // without the sign bit that a printed NaN may show
  else
    text << value;
  text << " is not a finite number";
  return text.str();
}
} // namespace

// ---- RatingColumn ---------------------------------------------------------------------------

RatingColumn::RatingColumn(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root) {
  constexpr const char* self = "RatingColumn::RatingColumn";
  VUREX_TRACE(verbosity_ + traceOffset, 3, self, "Entered with " << id);
}

RatingColumn::~RatingColumn() = default;

int RatingColumn::category() const {
  return 5;
}

// The entries point at this object's own members, so the list must not outlive the object. Derived
// ratings call this version first and append their own inputs.
std::vector<InputBounds::PartBound> RatingColumn::boundedInputs() const {
  return {{&Dc, InputBounds::Range::positive}, {&eta, InputBounds::Range::fraction}};
}

// ---- RatingColumnTray -----------------------------------------------------------------------

RatingColumnTray::RatingColumnTray(Defaults defaults, int id, Persistency* store, Node* parent,
                                   Node* root)
    : RatingColumn(defaults, id, store, parent, root) {}

RatingColumnTray::~RatingColumnTray() = default;

std::vector<InputBounds::PartBound> RatingColumnTray::boundedInputs() const {
  std::vector<InputBounds::PartBound> bounded = RatingColumn::boundedInputs();
  for (const Quantity* q : {&H, &lw, &hcl, &d, &p})
    bounded.emplace_back(q, InputBounds::Range::positive);
  // The weir height may be zero, unlike the other tray dimensions, which must be positive.
  bounded.emplace_back(&hw, InputBounds::Range::nonNegative);
  return bounded;
}

// Tests both conditions before returning, so a tray with a bad weir and a bad pitch reports two
// errors at once.
bool RatingColumnTray::geometryPossible() {
  // A chord no shorter than the diameter leaves no active area (and the
  // arcsine no real angle); holes no farther apart than wide overlap.
  bool possible = true;
  // Written as a negated "less than" so that a NaN length or diameter is refused too; the pitch
  // test below is built the same way.
  if (!(lw.value() < Dc.value())) {
    std::ostringstream text;
    text << "Weir length lw = " << lw.value()
         << " m must be below the internal column diameter Dc = " << Dc.value() << " m";
    addError(text.str());
    possible = false;
  }
  if (!(p.value() > d.value())) {
    std::ostringstream text;
    text << "Hole pitch p = " << p.value() << " m must be above the hole diameter d = " << d.value()
         << " m";
    addError(text.str());
    possible = false;
  }
  return possible;
}

// Fills in the tray areas and warns about unusual proportions. The result tells calculate whether
// to go on: false means that errors were added and the areas were not updated.
bool RatingColumnTray::calculateGeometry() {
  constexpr const char* self = "RatingColumnTray::calculateGeometry";
  VUREX_TRACE(verbosity_ + traceOffset, 3, self, "Entered for " << fullTag());
  bool possible = false;
  withCallerTrail(self, [&] {
    possible = geometryPossible();
    // This return leaves only the lambda; the captured flag carries the verdict out to the caller.
    if (!possible) return;
    Ac = Dc * Dc * (pi / 4.0);
    // Angle at the column centre that the weir chord spans. The arcsine needs lw / Dc of at most
    // 1, which geometryPossible has just ensured.
    theta = 2.0 * asin(lw / Dc);
    // Area of the circular segment behind the weir. For Dc = 1 m and lw = 0.7 m, theta is 1.551
    // and the segment 0.0689 m2; taking one off each side of the 0.785 m2 cross-section leaves Aac
    // = 0.648 m2.
    Ad = Dc * Dc / 8.0 * (theta - sin(theta));
    Aac = Ac - 2.0 * Ad;
    // Distance between the two parallel weir chords, 0.714 m in the same example.
    lL = sqrt(Dc * Dc - lw * lw);
    // Share of hole area for holes on a triangular pitch, pi / (2 sqrt(3)) * (d / p)^2. A pitch of
    // three diameters gives 0.907 / 9 = 0.101, inside the range of 0.045 to 0.15 checked below.
    phi = d * d / p / p * pi / 2.0 / std::sqrt(3.0);
    Ah = phi * Ac;
    // clang-format off
    warnOutOfRange(*this, {
        {H.value(),             true,  0.3,   "Out of range tray spacing: too low"},
        {H.value(),             false, 0.6,   "Out of range tray spacing: too high"},
        {(lw / Dc).value(),     true,  0.5,   "Out of range weir length: ratio to internal column diameter too low"},
        {(lw / Dc).value(),     false, 0.85,  "Out of range weir length: ratio to internal column diameter too high"},
        {hw.value(),            true,  0.02,  "Out of range weir height: too low"},
        {hw.value(),            false, 0.1,   "Out of range weir height: too high"},
        {(hcl / hw).value(),    true,  0.7,   "Out of range skirt clearance: ratio to weir height too low"},
        {(hcl / hw).value(),    false, 0.9,   "Out of range skirt clearance: ratio to weir height too high"},
        {phi.value(),           true,  0.045, "Out of range relative free area: too low"},
        {phi.value(),           false, 0.15,  "Out of range relative free area: too high"},
    });
    // clang-format on
  });
  VUREX_TRACE(verbosity_ + traceOffset, 4, self, "Done");
  return possible;
}

// ---- RatingColumnTraySieve ------------------------------------------------------------------

RatingColumnTraySieve::RatingColumnTraySieve(Defaults defaults, int id, Persistency* store,
                                             Node* parent, Node* root)
    : RatingColumnTray(defaults, id, store, parent, root) {}

RatingColumnTraySieve::~RatingColumnTraySieve() = default;

const std::string& RatingColumnTraySieve::type() const {
  return FlowsheetTypeNames::ratingColumnTraySieve;
}

// Both arguments must be positive for a useful result, as the fit takes the logarithm of FLG. For
// H = 0.5 m and FLG = 0.1, s is 500 and x is -2.303, which gives about 0.082 m/s.
Value RatingColumnTraySieve::capacityFactor(const Value& H, const Value& FLG) {
  // Fair's flooding diagram for sieve trays: a cubic in ln(FLG) whose
  // coefficients are linear in the tray spacing in millimetres.
  const Value s = H / Value(1.0, "m") * 1000.0;
  const Value x = log(FLG);
  const Value a0 = s * 3.00232e-5 + 0.0140453;
  const Value a1 = s * -3.09381e-5 - 0.00625024;
  const Value a2 = s * 4.04865e-6 + 0.000799395;
  const Value a3 = s * 1.1074e-6 + 0.000452841;
  // Horner form of the cubic. At FLG = 1 the logarithm is zero and only a0 remains.
  return (((a3 * x + a2) * x + a1) * x + a0) * Value(1.0, "m/s");
}

Value RatingColumnTraySieve::holeAreaFactor(const Value& phi) {
  if (phi.value() < 1.0) return 2.71804797 * pow(phi, 0.4355359815);
  return Value(1.0);
}

// Rates the section in target_ from the averages of its top and bottom values. The geometry comes
// first because the velocities need Aac and phi, and judge comes last because it reads FA and WA.
void RatingColumnTraySieve::calculate(int) {
  constexpr const char* self = "RatingColumnTraySieve::calculate";
  VUREX_TRACE(verbosity_ + traceOffset, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    if (target_ == nullptr) throw ErrorRunTime(self, "rating target not set");
    // An impossible geometry has already added its errors; stopping here keeps judge from adding
    // verdicts on ratios that were not recalculated.
    if (!calculateGeometry()) return;
    // clang-format off
    warnOutOfRange(*this, {
        {d.value(),       true,  0.004, "Out of range hole diameter: too low"},
        {d.value(),       false, 0.013, "Out of range hole diameter: too high"},
        {(p / d).value(), true,  2.5,   "Out of range hole pitch: ratio to hole diameter too low"},
        {(p / d).value(), false, 4.5,   "Out of range hole pitch: ratio to hole diameter too high"},
    });
    // clang-format on
    const ColumnSection& s = *target_;
    const Value rhoL = (s.rhoLtop + s.rhoLbtm) / 2.0;
    const Value rhoG = (s.rhoGtop + s.rhoGbtm) / 2.0;
    const Value L = (s.Ltop + s.Lbtm) / 2.0;
    const Value G = (s.Gtop + s.Gbtm) / 2.0;
    const Value sigma = (s.sigmaTop + s.sigmaBtm) / 2.0;

    // Mass flow over density over active area gives the vapour velocity that is compared with both
    // the flooding and the weeping limit.
    Un = G / rhoG / Aac;
    FLG = L / G * sqrt(rhoG / rhoL);
    const Value C = capacityFactor(H, FLG);
    const Value K = holeAreaFactor(phi);
    // The diagram holds for a surface tension of 0.02 N/m, where the correction is 1; at 0.04 N/m
    // the limit rises by 2^0.2, about 15 %.
    Unflood = K * C * pow(sigma / Value(0.02, "N/m"), 0.2) * sqrt((rhoL - rhoG) / rhoG);
    // clang-format off
    warnOutOfRange(*this, {
        {(hw / H).value(), false, 0.15,  "Can not apply Fair diagram: ratio of weir height to tray spacing too high"},
        {d.value(),        false, 0.013, "Can not apply Fair diagram: holes are too large"},
    });
    // clang-format on
    FA = Un / Unflood;
    // Margin left before the safe flooding limit eta: with FA = 0.6 and eta = 0.8 it is 0.25, and
    // from FA = 0.8 upwards it is 0 rather than negative.
    kGM = positivePart(1.0 - FA / eta);
    // Below 2.5 mm the surface tension at the hole sets the weeping velocity; from 2.5 mm upwards
    // gravity and the density difference do.
    if (d.value() < 0.0025) {
      Unweep = phi * sqrt(2.0 * sigma / (d * rhoG));
    } else {
      const Value g(gravity, "m/s2");
      Unweep = 0.37 * phi * sqrt(d * g * (rhoL - rhoG) * pow((rhoL - rhoG) / rhoG, 0.25) / rhoG);
    }
    WA = Un / Unweep;
    kGm = positivePart(1.0 - WA / eta);
    k = kLm * kLM * kGm * kGM;

    judge();
  });
  VUREX_TRACE(verbosity_ + traceOffset, 4, self, "Done");
}

// The tests run from worst to mildest, so each ratio yields at most one message. With eta = 0.8,
// FA = 0.9 gives the flooding warning and FA = 1.1 the error. Weeping is the mirror image, as too
// little vapour is the danger: WA = 1.1 lies below 1 / 0.8 = 1.25 and warns, while WA = 0.9 is an
// error.
void RatingColumnTraySieve::judge() {
  // A comparison with NaN is false, so a ratio that is not a finite number
  // would otherwise pass as within limits.
  if (!std::isfinite(FA.value()))
    addError(notFinite("Flooding approach FA", FA.value()));
  else if (FA.value() > 1.0)
    addError("Flooding limit reached");
  else if (FA.value() > eta.value())
    addWarning("Flooding safe limit reached");
  if (!std::isfinite(WA.value()))
    addError(notFinite("Weeping approach WA", WA.value()));
  else if (WA.value() < 1.0)
    addError("Weeping limit reached");
  else if (WA.value() < 1.0 / eta.value())
    addWarning("Weeping safe limit reached");
}
