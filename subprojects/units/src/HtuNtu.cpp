// The packed column: construction, the loading and flooding points, the
// mass-transfer coefficient and the packed-bed correlations. The
// calculation itself is in HtuNtuCalculation.cpp.

#include "vurex/units/HtuNtu.h"

#include "vurex/components/Diffusivity.h"
#include "vurex/components/ListComponents.h"
#include "vurex/units/Packing.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

#include <cmath>
#include <optional>
#include <string>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace {

// The constant is built on the first call and then shared by reference, so it depends on no
// initialisation order between source files. It carries its unit into the correlations.
const Value& gravity() {
  static const Value g(9.806, "m/s2");
  return g;
}

// Pi over 4 for crossSection_, while designDiameter_ uses pi for the inverse. The two must agree,
// because sizeDiameter_ recomputes Ac from the designed D: D = 1 m gives Ac = 0.7854 m2, and back
// to 1 m.
constexpr double quarterCircle = 0.7853981633974483;
constexpr double circle = 3.141592653589793;
// liquidFilm_ raises lower surface tensions to this value, which keeps the unchecked division in
// WeL away from zero.
constexpr double sigmaFloor = 0.03; // N/m

// The probe of the loading-point start: 0.0001 m/s times 1.01^k below
// 100 m/s, accepted below 1000 m/s in magnitude; a start whose correlation
// is NaN or above 100000 m/s in magnitude is probed.
constexpr double probeStart = 0.0001;
// Steps of 1 % from 0.0001 to 100 m/s mean at most about 1390 evaluations of the correlation.
constexpr double probeFactor = 1.01;
constexpr double probeEnd = 100.0;
constexpr double probeAccepted = 1000.0;
constexpr double startRejected = 100000.0;

// Flow parameter of the loading and flooding correlations.
Value flowParameter(const HtuNtu& u) {
  // Divides by V without a check: evaluate turns away feeds without gas flow before this is
  // reached. With L/V = 2, rhov = 1 and rhol = 1000 the result is about 0.063, well below the 0.4
  // at which both correlations change their constants.
  return u.L / u.V * sqrt(u.rhov / u.rhol);
}
} // namespace

// The objectives load_ and flood_ get a reference to this unit, and the solvers get the addresses
// of the objectives. Loading has one unknown, uVS; flooding has two, uVFl and hLFl.
HtuNtu::HtuNtu(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      Connectivity(defaults, id, store, parent, root), load_(*this), flood_(*this),
      loadSolver_(1, &load_), floodSolver_(2, &flood_) {
  constexpr const char* self = "HtuNtu::HtuNtu";
  VUREX_TRACE(verbosity_, 3, self, "Entered with " << id);
  withCallerTrail(self, [&] {
    maxNIn = 2;
    maxNOut = 2;
    inletRequired(0);
    inletRequired(1);
    if (NCOMPONENTS == 0) throw ErrorRunTime(self, "no components defined");
    // Rated, the diameter and the height are given; designed, they are results.
    boundInput(D, InputBounds::Range::positive,
               [this] { return hydraulics_calc.value() == "Rating"; });
    boundInput(H, InputBounds::Range::positive,
               [this] { return masstransfer_calc.value() == "Rating"; });
    // Every packing of the published tables has coefficients between about
    // 0.1 and 4 and a specific area between about 40 and 1000 1/m: far
    // above those a number is a slip, and the correlations mean nothing.
    for (const Quantity* coefficient : {&CL, &CG, &CS, &CFl, &CP0})
      boundMost(*coefficient, 100.0);
    boundMost(ap, 1e4);
    readOptions(store);
    addComponentVector(KVL, "KVL", "Volatility", Value(0.0));
    addComponentVector(Hcomps, "Hcomps", "Packing height for component", Value(0.0, "m"));
    // The splits are both input and result. designHeight_ reads them as the requirement, and
    // achievedSplits_ later overwrites them with what the products contain, so a second design
    // starts from the achieved values unless they are set again.
    addComponentVector(outSplit[0], "outSplit[0]", "Split to vapor outlet", Value(0.5));
    addComponentVector(outSplit[1], "outSplit[1]", "Split to liquid outlet", Value(0.5));
  });
}

HtuNtu::~HtuNtu() = default;

void HtuNtu::calculate(int level) {
  run(1, static_cast<unsigned>(level));
}

// The gas product leaves at the top and the liquid product at the bottom; any other port name,
// known or not, falls through to west.
VertexBase::Location HtuNtu::locationFromPort(const std::string& port) const {
  if (port == "out1") return north;
  if (port == "out2") return south;
  return west;
}

// ---- loading and flooding points -----------------------------------------------------------

Value HtuNtu::initialLoadEstimate_() {
  // Reads psiS, so calculateLoad_ must set it first.
  constexpr const char* self = "HtuNtu::initialLoadEstimate_";
  Value start;
  // A positive uVFl comes from the flooding design in sizeDiameter_ or from an earlier
  // calculation. The start is then the mean of twice the gas velocity and uVFl: uV = 1 and uVFl =
  // 2 give 2 m/s.
  if (uVFl.value() > 0.0) {
    start = 0.5 * (2.0 * uV + uVFl);
  } else {
    // The loading-point correlation at twice the present gas velocity, with
    // the lengths made adimensional so that their fractional powers can be
    // taken without losing the derivatives.
    const Value uL2 = 2.0 * rhov * L * uV / (V * rhol);
    const Value temp = 12.0 * mul * uL2 / (gravity() * rhol) / Value(1.0, "m2");
    VUREX_TRACE(verbosity_, 4, self, "temp = " << temp);
    const Value a = ap * Value(1.0, "m");
    // With epsilon = 0.95, a = 200 and temp = 1.2e-8 the bracket is about 0.393 - 0.032 = 0.36. It
    // shrinks as the liquid load grows. The last factor restores the velocity unit.
    start = sqrt(gravity() / psiS) *
            (epsilon / pow(a, 1.0 / 6.0) - sqrt(a) * pow(temp, 1.0 / 3.0)) * pow(temp, 1.0 / 6.0) *
            sqrt(rhol / rhov) * Value(1.0, "m/s");
  }
  const double atStart = load_.uVScalc(start.value());
  // NaN needs its own test because it compares false with every limit. For the same reason a NaN
  // inside the probe loop is passed over, not accepted.
  if (std::isnan(atStart) || std::fabs(atStart) > startRejected) {
    // The lowest accepted velocity wins. If none is accepted, start stays as it was and the solver
    // begins from it.
    for (double B = probeStart; B < probeEnd; B *= probeFactor) {
      const double value = load_.uVScalc(B);
      VUREX_TRACE(verbosity_, 4, self, "guess: uVS = " << B << " value = " << value);
      if (std::fabs(value) < probeAccepted) {
        start = Value(B, "m/s");
        break;
      }
    }
  }
  return start;
}

// Solves for the gas velocity at the loading point. Flows, densities, viscosities and uV must
// already be set, which operatingProperties_ and sizeDiameter_ do.
void HtuNtu::calculateLoad_() {
  constexpr const char* self = "HtuNtu::calculateLoad_";
  withCallerTrail(self, [&] {
    const Value LV = flowParameter(*this);
    VUREX_TRACE(verbosity_, 4, self, "LV = " << LV);
    Value CSactual = CS;
    double nS = -0.326;
    // Above 0.4 both the constant and the exponent change. At mul / muv = 50 the factor on CS is
    // 0.695 * 1.86 = 1.29. The local copy leaves the packing's own CS untouched.
    if (LV.value() > 0.4) {
      CSactual = 0.695 * CS * pow(mul / muv, 0.1588);
      nS = -0.723;
    }
    VUREX_TRACE(verbosity_, 4, self,
                "CSactual = " << CSactual << " CS = " << CS << " mul = " << mul
                              << " muv = " << muv);
    // nS is negative, so the exponent is positive, 0.652 or 1.446, and psiS rises with the flow
    // parameter.
    psiS = gravity() / (CSactual * CSactual) * pow(LV * pow(mul / muv, 0.4), -2.0 * nS);
    VUREX_TRACE(verbosity_, 4, self, "psiS = " << psiS);
    uVS = initialLoadEstimate_();
    VUREX_TRACE(verbosity_, 4, self,
                "initial estimate: uVS = " << uVS
                                           << " initial value = " << load_.uVScalc(uVS.value()));
    loadSolver_.x()[0] = uVS.value();
    load_.setObjectiveVerbosity(0);
    const int code = loadSolver_.solve();
    // The sign of the code separates warnings from errors. Neither stops the calculation: uVS
    // takes the solver's last value even after a failure, and the recorded errors mark it.
    if (code < 0) addWarning(loadSolver_.message(code));
    if (code > 0) addError(loadSolver_.message(code));
    if (loadSolver_.failed()) addError("load convergence failure in HtuNtu::calculateLoad_;");
    uVS = Value(loadSolver_.x()[0], "m/s");
    NITER_load = loadSolver_.iterations();
  });
}

// uVFl and hLFl are starting values on entry and results on exit, so each caller must set both
// first. A diameter design runs this twice: once to size the column, then again from 2 uVS to rate
// it.
void HtuNtu::calculateFlood_() {
  constexpr const char* self = "HtuNtu::calculateFlood_";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 4, self,
                "rhol = " << rhol << " rhov = " << rhov << " mul = " << mul << " muv = " << muv
                          << " V = " << V << " L = " << L);
    const Value LV = flowParameter(*this);
    VUREX_TRACE(verbosity_, 4, self, "LV = " << LV);
    Value CFlactual = CFl;
    double nFl = -0.194;
    if (LV.value() > 0.4) {
      CFlactual = 0.6244 * CFl * pow(mul / muv, 0.1028);
      nFl = -0.708;
    }
    // With LV = 0.06, mul / muv = 50 and CFl = 2: 9.806 / 4 * (0.06 * 2.19)^0.388 is about 1.11.
    psiFl = gravity() / (CFlactual * CFlactual) * pow(LV * pow(mul / muv, 0.2), -2.0 * nFl);
    VUREX_TRACE(verbosity_, 4, self, "psiFl = " << psiFl);
    floodSolver_.x()[0] = uVFl.value();
    floodSolver_.x()[1] = hLFl.value();
    flood_.setObjectiveVerbosity(0);
    const int code = floodSolver_.solve();
    if (code < 0) addWarning(floodSolver_.message(code));
    if (code > 0) addError(floodSolver_.message(code));
    if (floodSolver_.failed()) addError("flood convergence failure;");
    NITER_flood = floodSolver_.iterations();
    uVFl = Value(floodSolver_.x()[0], "m/s");
    hLFl = Value(floodSolver_.x()[1]);
  });
}

// ---- mass transfer -----------------------------------------------------------------------------

Value HtuNtu::calculateKog_(int i, const Value& MG, const Value& ML, const Value& diffusionVolume,
                            const Value& Ki) {
  // Both the height design and the rating take their coefficient from here. It relies on dh, uL,
  // hL and ReG, so the hydraulic diameter, hold-up and liquid film must be calculated first.
  constexpr const char* self = "HtuNtu::calculateKog_";
  VUREX_TRACE(verbosity_, 3, self, "Entered for component = " << i);
  return withCallerTrail(self, [&] {
    const ComponentGeneric& component = *components[i];
    const Value DG = diffusivityFuller(component, T, P, MG, diffusionVolume);
    VUREX_TRACE(verbosity_, 4, self, "DG = " << DG);
    const Value DL = diffusivityWilkeChang(component, T);
    VUREX_TRACE(verbosity_, 4, self, "DL = " << DL);
    const Value ScG = muv / rhov / DG;
    VUREX_TRACE(verbosity_, 4, self, "ScG = " << ScG);
    // Gas side; the free void below the hold-up is floored at 0.
    const Value freeVoid = epsilon.value() > hL.value() ? Value(epsilon - hL) : Value(0.0);
    // KG has no usable value when freeVoid is 0; it enters the resistance only under the test
    // further down. The root of ap / dh is taken on plain numbers and its unit put back.
    const Value KG = CG / sqrt(freeVoid) * Value(std::sqrt(ap.value() / dh.value()), "1/m") * DG *
                     pow(ReG, 0.75) * pow(ScG, 1.0 / 3.0) * rhov / MG;
    VUREX_TRACE(verbosity_, 4, self,
                "rhov = " << rhov << " CG = " << CG << " epsilon = " << epsilon << " hL = " << hL
                          << " ap = " << ap << " dh = " << dh << " ReG = " << ReG
                          << " VMW = " << MG);
    VUREX_TRACE(verbosity_, 4, self, "KG = " << KG);
    // hL and dh are divisors here, so both must be above zero.
    const Value KL = CL * std::pow(12.0, 1.0 / 6.0) *
                     Value(std::sqrt(uL.value() * DL.value() / (hL.value() * dh.value())), "m/s") *
                     rhol / ML;
    VUREX_TRACE(verbosity_, 4, self, "KL = " << KL);
    // Resistances in series; without free void the gas side offers none.
    Value resistance = Ki / KL;
    // With Ki = 2, KL = 0.01 and KG = 0.002 the resistances are 200 and 500, and KOG is 1 / 700 =
    // 0.00143.
    if (freeVoid.value() > 0.0) resistance += 1.0 / KG;
    const Value KOG = 1.0 / resistance;
    VUREX_TRACE(verbosity_, 4, self, "KOG = " << KOG);
    return KOG;
  });
}

// ---- packing and packed-bed correlations -------------------------------------------------------

bool HtuNtu::correlationHolds_(bool holds, const char* problem, const Quantity& target) {
  // Callers assign the target only when this returns true. Otherwise the old value stays, possibly
  // one from an earlier calculation, and later steps go on with it while the error stands. A NaN
  // passes the tests for "not zero" but fails those for "not negative".
  if (!holds)
    addError(std::string(problem) + " in the correlation of " + target.tag() + "; value kept");
  return holds;
}

namespace {

constexpr const char* zeroDenominator = "zero denominator";
constexpr const char* negativeBase = "negative base under a fractional power";
} // namespace

// Runs at each evaluation and overwrites all seven packing constants from the table row, so values
// set by hand do not survive. An unknown packing throws, as no correlation could follow.
void HtuNtu::setPacking_() {
  const auto row = Vurex::Units::findPacking(packing.value());
  if (!row) {
    throw ErrorBrowsing("HtuNtu::go", tag().c_str(), packing.description().c_str(),
                        packing.value().c_str());
  }
  ap = Value(row->ap, "1/m");
  epsilon = Value(row->epsilon);
  CS = Value(row->CS);
  CFl = Value(row->CFl);
  CP0 = Value(row->CP0);
  CL = Value(row->CL);
  CG = Value(row->CG);
}

void HtuNtu::hydraulicDiameter_() {
  // For epsilon = 0.95 and ap = 200 1/m this is 0.019 m.
  if (correlationHolds_(ap.value() != 0.0, zeroDenominator, dh)) dh = 4.0 * epsilon / ap;
}

void HtuNtu::referenceVelocity_() {
  const Value denominator = 6.0 * ap * ap * mul * L * rhov * epsilon;
  if (correlationHolds_(denominator.value() != 0.0, zeroDenominator, uVzero))
    uVzero = gravity() * rhol * rhol * V / denominator;
}

// Returns before the division when the denominator is zero, then checks the sign before the cube
// root. With mul = 0.001, uL = 0.01, ap = 200 and rhol = 1000 the base is 4.9e-4 and hL is 0.079.
void HtuNtu::holdUp_() {
  const Value denominator = gravity() * rhol;
  if (!correlationHolds_(denominator.value() != 0.0, zeroDenominator, hL)) return;
  const Value base = 12.0 * mul * uL * ap * ap / denominator;
  if (correlationHolds_(base.value() >= 0.0, negativeBase, hL)) hL = pow(base, 1.0 / 3.0);
}

// The hold-up formula at the loading velocity uLS, so liquidAtLoading_ must have run.
// pressureDrop_ divides by the result.
void HtuNtu::holdUpAtLoading_() {
  const Value denominator = gravity() * rhol;
  if (!correlationHolds_(denominator.value() != 0.0, zeroDenominator, hLS)) return;
  const Value base = 12.0 * mul * uLS * ap * ap / denominator;
  if (correlationHolds_(base.value() >= 0.0, negativeBase, hLS)) hLS = pow(base, 1.0 / 3.0);
}

// Turns the gas velocity at loading into the liquid's at the same L / V, so it must follow
// calculateLoad_: uVS = 2, L / V = 2, rhov = 1 and rhol = 1000 give 0.004 m/s.
void HtuNtu::liquidAtLoading_() {
  const Value denominator = V * rhol;
  if (correlationHolds_(denominator.value() != 0.0, zeroDenominator, uLS))
    uLS = rhov * L * uVS / denominator;
}

void HtuNtu::liquidAtFlooding_() {
  const Value denominator = V * rhol;
  if (correlationHolds_(denominator.value() != 0.0, zeroDenominator, uLFl))
    uLFl = rhov * L * uVFl / denominator;
}

void HtuNtu::liquidFilm_(const Value& sigma) {
  if (correlationHolds_(ap.value() != 0.0 && muv.value() != 0.0, zeroDenominator, ReG))
    ReG = uV * rhov / ap / muv;
  if (correlationHolds_(mul.value() != 0.0, zeroDenominator, ReL)) ReL = uL * dh * rhol / mul;
  if (correlationHolds_(dh.value() != 0.0, zeroDenominator, FrL)) FrL = uL * uL / gravity() / dh;
  const Value surfaceTension = sigma.value() < sigmaFloor ? Value(sigmaFloor, "N/m") : sigma;
  WeL = uL * uL * rhol * dh / surfaceTension;
  // ReL and FrL stand under negative powers and must not be zero, whereas WeL may be. A column
  // without liquid velocity therefore keeps its old ae, and the next test reports negative groups
  // separately.
  if (!correlationHolds_(ReL.value() != 0.0 && FrL.value() != 0.0 && ap.value() * dh.value() != 0.0,
                         zeroDenominator, ae))
    return;
  if (!correlationHolds_(ReL.value() > 0.0 && FrL.value() > 0.0 && WeL.value() >= 0.0 &&
                             ap.value() * dh.value() > 0.0,
                         negativeBase, ae))
    return;
  // After hydraulicDiameter_ the product ap * dh equals 4 epsilon, for example 3.8 at epsilon =
  // 0.95. The result scales the transfer units in both design and rating.
  ae = ap * 1.5 * pow(ReL, -0.2) * pow(FrL, -0.45) * pow(WeL, 0.75) / sqrt(ap * dh);
}

void HtuNtu::designDiameter_() {
  if (correlationHolds_(Ac.value() >= 0.0, negativeBase, D))
    D = Value(std::sqrt(4.0 * Ac.value() / circle), "m");
}

void HtuNtu::crossSection_() {
  Ac = D * D * quarterCircle;
}

// The order is fixed: dp gives K, both give ReGdp, and that gives the dry resistance used by psi0
// and psiL. hL and hLS must be known from the earlier steps.
void HtuNtu::pressureDrop_() {
  if (correlationHolds_(ap.value() != 0.0, zeroDenominator, dp)) dp = 6.0 * (1.0 - epsilon) / ap;
  const Value wall = (1.0 - epsilon) * D;
  if (correlationHolds_(wall.value() != 0.0, zeroDenominator, K)) {
    // Wall correction: epsilon = 0.95 and ap = 200 give dp = 0.0015 m, and with D = 1 m the
    // denominator is 1.02 and K is 0.98. Narrower columns get a smaller K and so a larger drop.
    const Value denominator = 1.0 + (2.0 / 3.0) * dp / wall;
    if (correlationHolds_(denominator.value() != 0.0, zeroDenominator, K)) K = 1.0 / denominator;
  }
  if (correlationHolds_(muv.value() != 0.0 && epsilon.value() != 1.0, zeroDenominator, ReGdp))
    ReGdp = uV * dp * K * rhov / muv / (1.0 - epsilon);
  // The dry resistance of the bed, shared by the dry and the irrigated drop.
  const auto dryResistance = [&](const Quantity& target) -> std::optional<Value> {
    // The target is passed so that the error names the quantity left unchanged; a bad ReGdp is
    // thus reported for psi0 and again for psiL. At ReGdp = 1000 the bracket below is 0.064 +
    // 1.036 = 1.10.
    if (!correlationHolds_(ReGdp.value() != 0.0, zeroDenominator, target)) return std::nullopt;
    if (!correlationHolds_(ReGdp.value() > 0.0, negativeBase, target)) return std::nullopt;
    return CP0 * (64.0 / ReGdp + 1.8 * pow(ReGdp, -0.08));
  };
  if (const auto dry = dryResistance(psi0)) psi0 = *dry;
  Fv2 = uV * uV * rhov;
  const double eps = epsilon.value();
  if (correlationHolds_(eps != 0.0 && K.value() != 0.0, zeroDenominator, deltaP0))
    deltaP0 = 0.5 * H * psi0 * ap * Fv2 / epsilon / epsilon / epsilon / K;
  FrLdp = uL * uL * ap / gravity();
  const double a = ap.value();
  // The conditions run left to right and stop at the first failure, so psiL gets at most one error
  // and the powers below see only valid bases.
  if (const auto dry = dryResistance(psiL);
      dry &&
      correlationHolds_(eps != 0.0 && hLS.value() != 0.0 && a != 0.0, zeroDenominator, psiL) &&
      correlationHolds_(eps - hL.value() >= 0.0 && hL.value() / hLS.value() >= 0.0 &&
                            FrLdp.value() >= 0.0 && a > 0.0,
                        negativeBase, psiL)) {
    // The coefficient goes with ap as a plain number in 1/m, the unit setPacking_ gives it. For ap
    // = 200, c is 4.70; uL = 0.01 m/s makes FrLdp 0.00204 and the exponential 1.24.
    const double c = 13300.0 / std::pow(a, 1.5);
    psiL = *dry * pow((epsilon - hL) / epsilon, 1.5) * pow(hL / hLS, 0.3) * exp(c * sqrt(FrLdp));
  }
  const double freeVoid = eps - hL.value();
  if (correlationHolds_(freeVoid != 0.0 && K.value() != 0.0, zeroDenominator, deltaP)) {
    const Value open = epsilon - hL;
    // The void left by the liquid replaces the whole void of the dry drop. With epsilon = 0.95 and
    // hL = 0.08 the cube falls from 0.857 to 0.659, which alone raises the drop by 30 %.
    deltaP = 0.5 * H * psiL * ap * Fv2 / (open * open * open) / K;
  }
}
