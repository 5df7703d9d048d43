#include "vurex/phases/MassMolar.h"

#include "Composition.h"
#include "PhysicalUnits.h"

#include "vurex/components/ListComponents.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/value/Formula.h"

#include <array>
#include <string>
#include <utility>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace Phase {

namespace {

// A test against 0 that counts a NaN as non-zero; the units of a formula are
// those of its path with flows.
bool isZero(const Value& v) {
  return v.value() == 0.0;
}
bool isZero(double v) {
  return v == 0.0;
}
bool isZero(const Vurex::UnitsOnly&) {
  return false;
}

// 0, the units kept.
void clearNumber(Value& v) {
  v.clear();
}
void clearNumber(double& v) {
  v = 0.0;
}
void clearNumber(Vurex::UnitsOnly&) {}

// The formulas of the balances, written once over the number type N
// (vurex/value/Formula.h); `mass(i)` gives the molar mass of component i.

// mw = sum_i x_i mw_i.
template <class N, class Fractions, class Mass>
void molarMassOf(const Fractions& x, const Mass& mass, N& mw) {
  clearNumber(mw);
  for (std::size_t i = 0; i < x.size(); ++i)
    mw += x[i] * mass(i);
}

// The total not given, from the molar mass: mdot = ndot mw, or
// ndot = mdot / mw (0 when mw is 0).
template <class N>
void otherTotalOf(bool ndotGiven, const N& mw, N& ndot, N& mdot) {
  if (ndotGiven)
    mdot = ndot * mw;
  else if (isZero(mw))
    clearNumber(ndot);
  else
    ndot = mdot / mw;
}

// fractions_i = flows_i / total, 0 without flow.
template <class N, class Fractions>
void fractionsOf(const Fractions& flows, const N& total, Fractions& fractions) {
  for (std::size_t i = 0; i < fractions.size(); ++i)
    fractions[i] = isZero(total) ? N(0.0) : flows[i] / total;
}

// Modes Nx and Mx from fractions x of sum s (not 0): x normalised, AMW and
// mw their molar mass, the total not given, the component flows and w.
template <class N, class Fractions, class Mass>
struct BalanceFromX {
  Fractions &x, &ndotcomps, &mdotcomps, &w;
  N &AMW, &mw, &ndot, &mdot;

  void operator()(bool ndotGiven, const N& s, const Mass& mass) {
    for (std::size_t i = 0; i < x.size(); ++i)
      x[i] /= s;
    molarMassOf(x, mass, mw);
    AMW = mw;
    otherTotalOf(ndotGiven, AMW, ndot, mdot);
    for (std::size_t i = 0; i < x.size(); ++i) {
      ndotcomps[i] = ndot * x[i];
      mdotcomps[i] = ndotcomps[i] * mass(i);
    }
    fractionsOf(mdotcomps, mdot, w);
  }
};

void clearAll(std::vector<Quantity>& v) {
  for (Quantity& q : v)
    q.clear();
}

// The sum of the numbers v, over the number type N.
template <class N = Value, class Numbers>
N sumOf(const Numbers& v) {
  N s(0.0);
  for (std::size_t i = 0; i < v.size(); ++i)
    s += v[i];
  return s;
}

void divideAll(std::vector<Quantity>& v, const Value& s) {
  for (Quantity& q : v)
    q /= s;
}

using composition::Basis;

// The vector of `phase` that holds `basis`: x and w as fractions, ndotcomps
// in kmol/s, mdotcomps in kg/s.
std::vector<Quantity>& holding(MassMolar& phase, Basis basis) {
  switch (basis) {
  case Basis::molarFraction:
    return phase.x;
  case Basis::massFraction:
    return phase.w;
  case Basis::molarFlow:
    return phase.ndotcomps;
  default:
    return phase.mdotcomps;
  }
}
} // namespace

MassMolar::MassMolar(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Mass(std::move(defaults), id, store, parent, root), mw_(0.0, "kg/kmol"),
      sumwmw_(0.0, "kmol/kg") {
  const double n = NCOMPONENTS;
  addComponentVector(x, "x", "molar fraction", adimensionalOne / n);
  addComponentVector(ndotcomps, "ndotcomps", "molar flow",
                     Value(555.5555555555555 / n, units::molarFlow));
}

MassMolar::~MassMolar() = default;

void MassMolar::calculate(int) {
  constexpr const char* self = "Phase::MassMolar::calculate";
  requireComponents(self);
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  calculateNx_();
}

Mass::MassBalanceMode MassMolar::representation() const {
  return MassBalanceMode::Nx;
}

Mass::Represented MassMolar::represented() {
  return {ndot, ndotcomps, x};
}

std::string MassMolar::phaseClassName() const {
  return "Phase::MassMolar";
}

std::vector<Quantity>& MassMolar::fixedBy(MassBalanceMode mode, const char* function) {
  return holding(*this, composition::basisOf(mode, function));
}

// ---- molecular weights ------------------------------------------------------------------

Value MassMolar::componentMolarMass(int i) const {
  return components[i]->mw();
}

Value& MassMolar::mww() {
  constexpr const char* self = "Phase::MassMolar::mww";
  withCallerTrail(self, [&] {
    sumwmw_.clear();
    for (std::size_t i = 0; i < w.size(); ++i)
      sumwmw_ += w.at(i) / componentMolarMass(static_cast<int>(i));
    if (isZero(sumwmw_))
      mw_.clear();
    else
      mw_ = adimensionalOne / sumwmw_;
  });
  return mw_;
}

Value& MassMolar::mwx() {
  constexpr const char* self = "Phase::MassMolar::mwx";
  withCallerTrail(self, [&] {
    molarMassOf(
        x, [&](std::size_t i) { return componentMolarMass(static_cast<int>(i)); }, mw_);
  });
  VUREX_TRACE(verbosity_, 4, self, "Done, mw_ = " << mw_);
  return mw_;
}

// ---- pieces the mode calculations share ----------------------------------------------------

void MassMolar::otherTotal_(Given given) {
  otherTotalOf<Value>(given == Given::ndot, AMW, ndot, mdot);
}

void MassMolar::wFromFlows_() {
  fractionsOf<Value>(mdotcomps, mdot, w);
}

void MassMolar::xFromFlows_() {
  fractionsOf<Value>(ndotcomps, ndot, x);
}

void MassMolar::balanceFromX_(Given given) {
  if (plainBalanceFromX_(given)) return;
  const Value s = sumOf(x);
  if (isZero(s)) {
    (given == Given::ndot ? mdot : ndot).clear();
    clearAll(mdotcomps);
    clearAll(ndotcomps);
    clearAll(w);
    return;
  }
  const auto mass = [&](std::size_t i) { return componentMolarMass(static_cast<int>(i)); };
  using Balance = BalanceFromX<Value, std::vector<Quantity>, decltype(mass)>;
  Balance{x, ndotcomps, mdotcomps, w, AMW, mw_, ndot, mdot}(given == Given::ndot, s, mass);
  VUREX_TRACE(verbosity_, 4, "Phase::MassMolar::balanceFromX_", "Done, mw_ = " << mw_);
}

namespace {

// Whether the quantities of v have one set of units, the first's.
bool uniformUnits(const std::vector<Quantity>& v) {
  for (const Quantity& q : v)
    if (q.units() != v.front().units()) return false;
  return true;
}

} // namespace

// The balance on plain numbers, in place on the quantities' numbers. Every
// vector has one set of units for all its components, so the units of one
// component are those of all.
bool MassMolar::plainBalanceFromX_(Given given) {
  const std::size_t n = x.size();
  if (getNumdir() != 0 || n == 0 || ndotcomps.size() != n || mdotcomps.size() != n ||
      w.size() != n || !uniformUnits(x) || !uniformUnits(ndotcomps) || !uniformUnits(mdotcomps) ||
      !uniformUnits(w))
    return false;
  using Numbers = Vurex::NumbersOf<std::vector<Quantity>>;
  Numbers xs(x), ns(ndotcomps), ms(mdotcomps), ws(w);
  const double s = sumOf<double>(std::as_const(xs));
  if (s == 0.0 || !plainMolarMasses_() || !plainBalanceUnitsFit_(given)) return false;
  double amw = AMW.value(), mw = mw_.value(), nd = ndot.value(), md = mdot.value();
  const auto mass = [&](std::size_t i) { return plainMasses_[i]; };
  BalanceFromX<double, Numbers, decltype(mass)>{xs, ns, ms, ws, amw, mw, nd, md}(
      given == Given::ndot, s, mass);
  AMW.scalar() = amw;
  mw_.scalar() = mw;
  ndot.scalar() = nd;
  mdot.scalar() = md;
  VUREX_TRACE(verbosity_, 4, "Phase::MassMolar::balanceFromX_", "Done, mw_ = " << mw_);
  return true;
}

bool MassMolar::plainMolarMasses_() {
  plainMasses_.resize(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    const Value mass = componentMolarMass(static_cast<int>(i));
    if (i == 0) plainMassUnits_ = mass.units();
    if (mass.units() != plainMassUnits_) return false;
    plainMasses_[i] = mass.value();
  }
  return true;
}

namespace {

// Everything the units of the balance depend on: the given total and the
// units of every number it reads and writes.
struct BalanceUnitsKey {
  bool ndotGiven = false;
  std::array<InternedUnits, 9> units;
  bool operator==(const BalanceUnitsKey&) const = default;
};

} // namespace

// The balance of the first component on UnitsOnly, once per set of units.
bool MassMolar::plainBalanceUnitsFit_(Given given) const {
  using Vurex::UnitsOnly;
  using Vurex::formula::fits;
  const BalanceUnitsKey key{given == Given::ndot,
                            {x[0].units(), ndotcomps[0].units(), mdotcomps[0].units(), w[0].units(),
                             AMW.units(), mw_.units(), ndot.units(), mdot.units(),
                             plainMassUnits_}};
  return Vurex::formula::rememberedUnits<BalanceUnitsKey, BalanceUnitsKey, bool>(key, [&] {
    using Fractions = std::array<UnitsOnly, 1>;
    Fractions ux{UnitsOnly::of(x[0])}, un{UnitsOnly::of(ndotcomps[0])},
        um{UnitsOnly::of(mdotcomps[0])}, uw{UnitsOnly::of(w[0])};
    UnitsOnly amw = UnitsOnly::of(AMW), mw = UnitsOnly::of(mw_), nd = UnitsOnly::of(ndot),
              md = UnitsOnly::of(mdot);
    const auto mass = [&](std::size_t) { return UnitsOnly(plainMassUnits_); };
    BalanceFromX<UnitsOnly, Fractions, decltype(mass)>{ux, un, um, uw, amw, mw, nd, md}(
        key.ndotGiven, sumOf<UnitsOnly>(ux), mass);
    return fits(x[0], ux[0]) && fits(ndotcomps[0], un[0]) && fits(mdotcomps[0], um[0]) &&
           fits(w[0], uw[0]) && fits(AMW, amw) && fits(mw_, mw) && fits(ndot, nd) && fits(mdot, md);
  });
}

void MassMolar::balanceFromW_(Given given) {
  const Value s = sumOf(w);
  if (isZero(s)) {
    (given == Given::ndot ? mdot : ndot).clear();
    clearAll(mdotcomps);
    clearAll(ndotcomps);
    clearAll(x);
    return;
  }
  divideAll(w, s);
  AMW = mww();
  otherTotal_(given);
  for (std::size_t i = 0; i < w.size(); ++i) {
    mdotcomps[i] = w[i] * mdot;
    ndotcomps[i] = mdotcomps[i] / componentMolarMass(static_cast<int>(i));
  }
  xFromFlows_();
}

// ---- the six mode calculations ----------------------------------------------------------------

void MassMolar::calculateNx_() {
  constexpr const char* self = "Phase::MassMolar::calculateNx_";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] { balanceFromX_(Given::ndot); });
}

void MassMolar::calculateMx_() {
  constexpr const char* self = "Phase::MassMolar::calculateMx_";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] { balanceFromX_(Given::mdot); });
}

void MassMolar::calculateNw_() {
  constexpr const char* self = "Phase::MassMolar::calculateNw_";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] { balanceFromW_(Given::ndot); });
}

void MassMolar::calculateMw_() {
  constexpr const char* self = "Phase::MassMolar::calculateMw_";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] { balanceFromW_(Given::mdot); });
}

void MassMolar::calculateN_() {
  constexpr const char* self = "Phase::MassMolar::calculateN_";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    ndot.clear();
    for (std::size_t i = 0; i < ndotcomps.size(); ++i) {
      VUREX_TRACE(verbosity_, 4, self, "ndotcomps[" << i << "] = " << ndotcomps[i]);
      ndot += ndotcomps[i];
    }
    if (isZero(ndot)) {
      // No molar flow: the composition becomes uniform.
      mdot.clear();
      ndot.clear();
      clearAll(mdotcomps);
      const Value uniform = adimensionalOne / static_cast<double>(NCOMPONENTS);
      for (std::size_t i = 0; i < x.size(); ++i) {
        w[i] = uniform;
        x[i] = uniform;
      }
      return;
    }
    for (std::size_t i = 0; i < x.size(); ++i) {
      x[i] = ndotcomps[i] / ndot;
      mdotcomps[i] = ndotcomps[i] * componentMolarMass(static_cast<int>(i));
    }
    AMW = mwx();
    otherTotal_(Given::ndot);
    wFromFlows_();
  });
}

void MassMolar::calculateM_() {
  constexpr const char* self = "Phase::MassMolar::calculateM_";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    mdot.clear();
    for (const Quantity& q : mdotcomps)
      mdot += q;
    if (isZero(mdot)) {
      // No mass flow: the composition becomes zero.
      mdot.clear();
      ndot.clear();
      clearAll(ndotcomps);
      clearAll(w);
      clearAll(x);
      return;
    }
    for (std::size_t i = 0; i < w.size(); ++i) {
      w[i] = mdotcomps[i] / mdot;
      ndotcomps[i] = mdotcomps[i] / componentMolarMass(static_cast<int>(i));
    }
    AMW = mww();
    otherTotal_(Given::mdot);
    xFromFlows_();
  });
}

void MassMolar::calculateX(MassBalanceMode mode) {
  constexpr const char* self = "Phase::MassMolar::calculateX";
  requireComponents(self);
  VUREX_TRACE(verbosity_, 3, self, "Entered with " << MassBalanceMode::entry(mode).first);
  withCallerTrail(self, [&] {
    switch (mode) {
    case MassBalanceMode::Nx:
      calculateNx_();
      break;
    case MassBalanceMode::Mx:
      calculateMx_();
      break;
    case MassBalanceMode::Nw:
      calculateNw_();
      break;
    case MassBalanceMode::Mw:
      calculateMw_();
      break;
    case MassBalanceMode::N:
      calculateN_();
      break;
    case MassBalanceMode::M:
      calculateM_();
      break;
    default:
      modeError(self, mode);
    }
  });
}

// ---- composition ----------------------------------------------------------------------------

void MassMolar::setPure(MassBalanceMode mode, int i) {
  // A molar phase words the index error with the component count.
  const auto checkedFixedBy = [&](const char* function) {
    if (i < 0 || i >= NCOMPONENTS) {
      const std::string text = "Wrong component index = " + std::to_string(i) +
                               "  NCOMPONENTS = " + std::to_string(NCOMPONENTS);
      throw ErrorRunTime(function, text.c_str());
    }
    std::vector<Quantity>& v = fixedBy(mode, function);
    return composition::Fixed{v, composition::basisOf(mode, function)};
  };
  composition::set(verbosity_, "Phase::MassMolar::setPure", std::nullopt, checkedFixedBy,
                   [&](composition::Fixed f) { composition::pure(f.v, f.basis, i); });
}

bool MassMolar::isPure() const {
  requireComponents("Phase::MassMolar::isPure");
  constexpr double tolerance = 2.220446049250313e-15; // ten times the double epsilon
  bool pure = false;
  for (const Quantity& q : x) {
    const double f = q.value();
    if (f > 1.0 - tolerance) {
      if (pure) return false;
      pure = true;
    } else if (!(f <= tolerance)) {
      return false; // a fraction between the two, or NaN
    }
  }
  return pure;
}

// ---- arithmetic -----------------------------------------------------------------------------

Mass& MassMolar::operator+=(const Mass& other) {
  constexpr const char* self = "Phase::MassMolar::operator +=";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    if (const auto* molar = dynamic_cast<const MassMolar*>(&other)) {
      for (std::size_t i = 0; i < ndotcomps.size(); ++i) {
        const Quantity& o = molar->ndotcomps.at(i);
        VUREX_TRACE(verbosity_, 4, self,
                    "Summing " << i << "-th component " << o << " to " << ndotcomps[i]);
        ndotcomps[i] += o;
      }
      calculateN_();
    } else {
      for (std::size_t i = 0; i < mdotcomps.size(); ++i)
        mdotcomps[i] += other.mdotcomps.at(i);
      calculateM_();
    }
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
  return *this;
}

Mass& MassMolar::operator-=(const Mass& other) {
  constexpr const char* self = "Phase::MassMolar::operator -=";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    const auto* molar = dynamic_cast<const MassMolar*>(&other);
    std::vector<Quantity>& mine = molar != nullptr ? ndotcomps : mdotcomps;
    const std::vector<Quantity>& theirs = molar != nullptr ? molar->ndotcomps : other.mdotcomps;
    for (std::size_t i = 0; i < mine.size(); ++i) {
      const Quantity& o = theirs.at(i);
      if (mine[i] < o)
        mine[i].clear();
      else
        mine[i] -= o;
    }
    if (molar != nullptr)
      calculateN_();
    else
      calculateM_();
  });
  return *this;
}

Mass& MassMolar::operator*=(const Value& factor) {
  constexpr const char* self = "Phase::MassMolar::operator *=";
  VUREX_TRACE(verbosity_, 3, self, "Entered with factor = " << factor);
  withCallerTrail(self, [&] {
    ndot *= factor;
    mdot *= factor;
    for (Quantity& q : ndotcomps)
      q *= factor;
    for (Quantity& q : mdotcomps)
      q *= factor;
  });
  return *this;
}
} // namespace Phase
