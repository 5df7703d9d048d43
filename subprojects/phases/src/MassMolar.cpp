#include "vurex/phases/MassMolar.h"

#include "Composition.h"
#include "PhysicalUnits.h"

#include "vurex/components/ListComponents.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

#include <string>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace Phase {

namespace {

// A test against 0 that counts a NaN as non-zero.
bool isZero(const Value& v) {
  return v.value() == 0.0;
}

void clearAll(std::vector<Quantity>& v) {
  for (Quantity& q : v)
    q.clear();
}

Value sumOf(const std::vector<Quantity>& v) {
  Value s = adimensionalZero;
  for (const Quantity& q : v)
    s += q;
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
    mw_.clear();
    for (std::size_t i = 0; i < x.size(); ++i)
      mw_ += x.at(i) * componentMolarMass(static_cast<int>(i));
  });
  VUREX_TRACE(verbosity_, 4, self, "Done, mw_ = " << mw_);
  return mw_;
}

// ---- pieces the mode calculations share ----------------------------------------------------

void MassMolar::otherTotal_(Given given) {
  if (given == Given::ndot)
    mdot = ndot * AMW;
  else if (isZero(AMW))
    ndot.clear();
  else
    ndot = mdot / AMW;
}

void MassMolar::wFromFlows_() {
  for (std::size_t i = 0; i < w.size(); ++i)
    w[i] = isZero(mdot) ? adimensionalZero : mdotcomps[i] / mdot;
}

void MassMolar::xFromFlows_() {
  for (std::size_t i = 0; i < x.size(); ++i)
    x[i] = isZero(ndot) ? adimensionalZero : ndotcomps[i] / ndot;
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
  divideAll(x, s);
  AMW = mwx();
  otherTotal_(given);
  for (std::size_t i = 0; i < x.size(); ++i) {
    ndotcomps[i] = ndot * x[i];
    mdotcomps[i] = ndotcomps[i] * componentMolarMass(static_cast<int>(i));
  }
  wFromFlows_();
}

bool MassMolar::plainBalanceFromX_(Given given) {
  const InternedUnits adimensional = units::interned<units::adimensional>(),
                      molarFlow = units::interned<units::molarFlow>(),
                      massFlow = units::interned<units::massFlow>(),
                      molarMass = units::interned<units::molarMass>();
  if (getNumdir() != 0) return false;
  const auto all = [](const std::vector<Quantity>& v, InternedUnits u) {
    for (const Quantity& q : v)
      if (q.units() != u) return false;
    return true;
  };
  if (ndot.units() != molarFlow || mdot.units() != massFlow || AMW.units() != molarMass ||
      mw_.units() != molarMass || !all(x, adimensional) || !all(w, adimensional) ||
      !all(ndotcomps, molarFlow) || !all(mdotcomps, massFlow) || ndotcomps.size() < x.size() ||
      mdotcomps.size() < x.size() || mdotcomps.size() < w.size())
    return false;
  molarMasses_.resize(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    const Value mw = componentMolarMass(static_cast<int>(i));
    if (mw.units() != molarMass) return false;
    molarMasses_[i] = mw.value();
  }
  double s = 0.0;
  for (const Quantity& q : x)
    s += q.value();
  if (s == 0.0) return false;
  for (Quantity& q : x)
    q.scalar() = q.value() / s;
  double mw = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i)
    mw += x[i].value() * molarMasses_[i];
  mw_.scalar() = mw;
  VUREX_TRACE(verbosity_, 4, "Phase::MassMolar::mwx", "Done, mw_ = " << mw_);
  AMW.scalar() = mw;
  if (given == Given::ndot)
    mdot.scalar() = ndot.value() * mw;
  else if (mw == 0.0)
    ndot.clear();
  else
    ndot.scalar() = mdot.value() / mw;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double flow = ndot.value() * x[i].value();
    ndotcomps[i].scalar() = flow;
    mdotcomps[i].scalar() = flow * molarMasses_[i];
  }
  const double total = mdot.value();
  for (std::size_t i = 0; i < w.size(); ++i)
    w[i].scalar() = total == 0.0 ? 0.0 : mdotcomps[i].value() / total;
  return true;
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
