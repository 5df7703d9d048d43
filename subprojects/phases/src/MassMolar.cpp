#include "vurex/phases/MassMolar.h"

#include "Composition.h"
#include "PhysicalUnits.h"

#include "vurex/components/ListComponents.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

#include <string>

using Vurex::Value;

namespace Phase {

namespace {

// Molecular weight of component i, kg/kmol.
Value mwOf(std::size_t i) {
  return components[static_cast<int>(i)]->mw();
}

double molecularWeight(int j) {
  return components[j]->mw().value();
}

double inverseMolecularWeight(int j) {
  return 1.0 / components[j]->mw().value();
}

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

// The setters dispatch on the mode to the vector the mode fixes.
enum class Target { x, w, ndotcomps, mdotcomps };

} // namespace

MassMolar::MassMolar(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Mass(std::move(defaults), id, store, parent, root),
      AMW("AMW", "Average molecular weight", 18.0, "kg/kmol", this),
      ndot("ndot", "Molar flow", 555.5555555555555, "kmol/h", this), mw_(0.0, "kg/kmol"),
      sumwmw_(0.0, "kmol/kg") {
  addQuantity(AMW);
  addQuantity(ndot);
  const double n = NCOMPONENTS;
  addComponentVector(x, "x", "molar fraction", adimensionalOne / n);
  addComponentVector(ndotcomps, "ndotcomps", "molar flow",
                     Value(555.5555555555555 / n, units::molarFlow));
}

MassMolar::~MassMolar() = default;

void MassMolar::calculate(int) {
  requireComponents("Phase::MassMolar::calculate");
  VUREX_TRACE(verbosity_, 3, "Phase::MassMolar::calculate", "Entered");
  calculateNx_();
}

Mass::MassBalanceMode MassMolar::representation() const {
  return MassBalanceMode::Nx;
}

Value& MassMolar::totalFlow() {
  return ndot;
}

const Value& MassMolar::flow(int i) const {
  requireComponents("Phase::MassMolar::flow");
  return ndotcomps.at(static_cast<std::size_t>(i));
}

Value& MassMolar::flow(int i) {
  requireComponents("Phase::MassMolar::flow");
  return ndotcomps[static_cast<std::size_t>(i)];
}

Value& MassMolar::frac(int i) {
  requireComponents("Phase::MassMolar::frac");
  return x[static_cast<std::size_t>(i)];
}

std::vector<Quantity>& MassMolar::fracs() {
  requireComponents("Phase::MassMolar::fracs");
  return x;
}

// ---- molecular weight of the mixture ------------------------------------------------------

Value& MassMolar::mww() {
  try {
    sumwmw_.clear();
    for (std::size_t i = 0; i < w.size(); ++i)
      sumwmw_ += w.at(i) / mwOf(i);
    if (isZero(sumwmw_))
      mw_.clear();
    else
      mw_ = adimensionalOne / sumwmw_;
  } catch (Error& e) {
    e.appendCaller("Phase::MassMolar::mww");
    throw;
  }
  return mw_;
}

Value& MassMolar::mwx() {
  try {
    mw_.clear();
    for (std::size_t i = 0; i < x.size(); ++i)
      mw_ += x.at(i) * mwOf(i);
  } catch (Error& e) {
    e.appendCaller("Phase::MassMolar::mwx");
    throw;
  }
  VUREX_TRACE(verbosity_, 4, "Phase::MassMolar::mwx", "Done, mw_ = " << mw_);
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
    mdotcomps[i] = ndotcomps[i] * mwOf(i);
  }
  wFromFlows_();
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
    ndotcomps[i] = mdotcomps[i] / mwOf(i);
  }
  xFromFlows_();
}

// ---- the six mode calculations ----------------------------------------------------------------

void MassMolar::calculateNx_() {
  VUREX_TRACE(verbosity_, 3, "Phase::MassMolar::calculateNx_", "Entered");
  try {
    balanceFromX_(Given::ndot);
  } catch (Error& e) {
    e.appendCaller("Phase::MassMolar::calculateNx_");
    throw;
  }
}

void MassMolar::calculateMx_() {
  VUREX_TRACE(verbosity_, 3, "Phase::MassMolar::calculateMx_", "Entered");
  try {
    balanceFromX_(Given::mdot);
  } catch (Error& e) {
    e.appendCaller("Phase::MassMolar::calculateMx_");
    throw;
  }
}

void MassMolar::calculateNw_() {
  VUREX_TRACE(verbosity_, 3, "Phase::MassMolar::calculateNw_", "Entered");
  try {
    balanceFromW_(Given::ndot);
  } catch (Error& e) {
    e.appendCaller("Phase::MassMolar::calculateNw_");
    throw;
  }
}

void MassMolar::calculateMw_() {
  VUREX_TRACE(verbosity_, 3, "Phase::MassMolar::calculateMw_", "Entered");
  try {
    balanceFromW_(Given::mdot);
  } catch (Error& e) {
    e.appendCaller("Phase::MassMolar::calculateMw_");
    throw;
  }
}

void MassMolar::calculateN_() {
  VUREX_TRACE(verbosity_, 3, "Phase::MassMolar::calculateN_", "Entered");
  try {
    ndot.clear();
    for (std::size_t i = 0; i < ndotcomps.size(); ++i) {
      VUREX_TRACE(verbosity_, 4, "Phase::MassMolar::calculateN_",
                  "ndotcomps[" << i << "] = " << ndotcomps[i]);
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
      mdotcomps[i] = ndotcomps[i] * mwOf(i);
    }
    AMW = mwx();
    otherTotal_(Given::ndot);
    wFromFlows_();
  } catch (Error& e) {
    e.appendCaller("Phase::MassMolar::calculateN_");
    throw;
  }
}

void MassMolar::calculateM_() {
  VUREX_TRACE(verbosity_, 3, "Phase::MassMolar::calculateM_", "Entered");
  try {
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
      ndotcomps[i] = mdotcomps[i] / mwOf(i);
    }
    AMW = mww();
    otherTotal_(Given::mdot);
    xFromFlows_();
  } catch (Error& e) {
    e.appendCaller("Phase::MassMolar::calculateM_");
    throw;
  }
}

void MassMolar::calculateX(MassBalanceMode mode) {
  requireComponents("Phase::MassMolar::calculateX");
  VUREX_TRACE(verbosity_, 3, "Phase::MassMolar::calculateX",
              "Entered with " << MassBalanceMode::entry(mode).first);
  try {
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
      modeError("Phase::MassMolar::calculateX", mode);
    }
  } catch (Error& e) {
    e.appendCaller("Phase::MassMolar::calculateX");
    throw;
  }
}

// ---- composition ----------------------------------------------------------------------------

void MassMolar::clearComposition(MassBalanceMode mode) {
  requireComponents("Phase::MassMolar::clearComposition");
  VUREX_TRACE(verbosity_, 3, "Phase::MassMolar::clearComposition", "Entered");
  try {
    for (std::size_t i = 0; i < x.size(); ++i) {
      switch (mode) {
      case MassBalanceMode::Nx:
      case MassBalanceMode::Mx:
        x[i] = adimensionalZero;
        break;
      case MassBalanceMode::Nw:
      case MassBalanceMode::Mw:
        w[i] = adimensionalZero;
        break;
      case MassBalanceMode::N:
        ndotcomps[i].clear();
        break;
      case MassBalanceMode::M:
        mdotcomps[i].clear();
        break;
      default:
        modeError("Phase::MassMolar::clearComposition", mode);
      }
    }
  } catch (Error& e) {
    e.appendCaller("Phase::MassMolar::clearComposition");
    throw;
  }
}

namespace {

// The vector a mode fixes, or a mode error from `function`.
Target targetOf(Vurex::Utility::MassBalanceMode mode, const char* function) {
  using Mode = Vurex::Utility::MassBalanceMode;
  switch (mode) {
  case Mode::Nx:
  case Mode::Mx:
    return Target::x;
  case Mode::Nw:
  case Mode::Mw:
    return Target::w;
  case Mode::N:
    return Target::ndotcomps;
  case Mode::M:
    return Target::mdotcomps;
  default:
    throw ErrorSmartEnum(function, "massbalance", Mode::entry(mode).first.c_str());
  }
}

} // namespace

// Setters: x and w as fractions, ndotcomps in kmol/s, mdotcomps in kg/s.
void MassMolar::setEquimass(MassBalanceMode mode) {
  requireComponents("Phase::MassMolar::setEquimass");
  VUREX_TRACE(verbosity_, 3, "Phase::MassMolar::setEquimass", "Entered");
  try {
    const double n = NCOMPONENTS;
    switch (targetOf(mode, "Phase::MassMolar::setEquimass")) {
    case Target::x:
      composition::fill(x, units::adimensional, inverseMolecularWeight);
      composition::normalize(x);
      break;
    case Target::w:
      composition::fill(w, units::adimensional, [n](int) { return 1.0 / n; });
      break;
    case Target::ndotcomps:
      composition::fill(ndotcomps, units::molarFlow, inverseMolecularWeight);
      break;
    case Target::mdotcomps:
      composition::fill(mdotcomps, units::massFlow, [](int) { return 1.0; });
      break;
    }
  } catch (Error& e) {
    e.appendCaller("Phase::MassMolar::setEquimass");
    throw;
  }
}

void MassMolar::setEquimassNoKey(MassBalanceMode mode, int i) {
  requireComponents("Phase::MassMolar::setEquimassNoKey");
  VUREX_TRACE(verbosity_, 3, "Phase::MassMolar::setEquimassNoKey", "Entered");
  try {
    requireIndex("Phase::MassMolar::setEquimassNoKey", i);
    const double others = NCOMPONENTS - 1;
    switch (targetOf(mode, "Phase::MassMolar::setEquimassNoKey")) {
    case Target::x:
      composition::fill(x, units::adimensional, inverseMolecularWeight, i);
      composition::normalize(x);
      break;
    case Target::w:
      // A single component, being the key, leaves nothing to share: all zero.
      composition::fill(
          w, units::adimensional, [others](int) { return others > 0 ? 1.0 / others : 0.0; }, i);
      break;
    case Target::ndotcomps:
      composition::fill(ndotcomps, units::molarFlow, inverseMolecularWeight, i);
      break;
    case Target::mdotcomps:
      composition::fill(
          mdotcomps, units::massFlow, [](int) { return 1.0; }, i);
      break;
    }
  } catch (Error& e) {
    e.appendCaller("Phase::MassMolar::setEquimassNoKey");
    throw;
  }
}

void MassMolar::setEquimolar(MassBalanceMode mode) {
  requireComponents("Phase::MassMolar::setEquimolar");
  VUREX_TRACE(verbosity_, 3, "Phase::MassMolar::setEquimolar", "Entered");
  try {
    const double n = NCOMPONENTS;
    switch (targetOf(mode, "Phase::MassMolar::setEquimolar")) {
    case Target::x:
      composition::fill(x, units::adimensional, [n](int) { return 1.0 / n; });
      break;
    case Target::w:
      composition::fill(w, units::adimensional, molecularWeight);
      composition::normalize(w);
      break;
    case Target::ndotcomps:
      composition::fill(ndotcomps, units::molarFlow, [](int) { return 1.0; });
      break;
    case Target::mdotcomps:
      composition::fill(mdotcomps, units::massFlow, molecularWeight);
      break;
    }
  } catch (Error& e) {
    e.appendCaller("Phase::MassMolar::setEquimolar");
    throw;
  }
}

void MassMolar::setEquimolarNoKey(MassBalanceMode mode, int i) {
  requireComponents("Phase::MassMolar::setEquimolarNoKey");
  VUREX_TRACE(verbosity_, 3, "Phase::MassMolar::setEquimolarNoKey", "Entered");
  try {
    requireIndex("Phase::MassMolar::setEquimolarNoKey", i);
    const double others = NCOMPONENTS - 1;
    switch (targetOf(mode, "Phase::MassMolar::setEquimolarNoKey")) {
    case Target::x:
      composition::fill(
          x, units::adimensional, [others](int) { return others > 0 ? 1.0 / others : 0.0; }, i);
      break;
    case Target::w:
      composition::fill(w, units::adimensional, molecularWeight, i);
      composition::normalize(w);
      break;
    case Target::ndotcomps:
      composition::fill(
          ndotcomps, units::molarFlow, [](int) { return 1.0; }, i);
      break;
    case Target::mdotcomps:
      composition::fill(mdotcomps, units::massFlow, molecularWeight, i);
      break;
    }
  } catch (Error& e) {
    e.appendCaller("Phase::MassMolar::setEquimolarNoKey");
    throw;
  }
}

void MassMolar::setPure(MassBalanceMode mode, int i) {
  requireComponents("Phase::MassMolar::setPure");
  VUREX_TRACE(verbosity_, 3, "Phase::MassMolar::setPure", "Entered");
  try {
    if (i < 0 || i >= NCOMPONENTS) {
      const std::string text = "Wrong component index = " + std::to_string(i) +
                               "  NCOMPONENTS = " + std::to_string(NCOMPONENTS);
      throw ErrorRunTime("Phase::MassMolar::setPure", text.c_str());
    }
    switch (targetOf(mode, "Phase::MassMolar::setPure")) {
    case Target::x:
      composition::pure(x, units::adimensional, i);
      break;
    case Target::w:
      composition::pure(w, units::adimensional, i);
      break;
    case Target::ndotcomps:
      composition::pure(ndotcomps, units::molarFlow, i);
      break;
    case Target::mdotcomps:
      composition::pure(mdotcomps, units::massFlow, i);
      break;
    }
  } catch (Error& e) {
    e.appendCaller("Phase::MassMolar::setPure");
    throw;
  }
}

void MassMolar::setImpure(MassBalanceMode mode, int i, double e) {
  requireComponents("Phase::MassMolar::setImpure");
  VUREX_TRACE(verbosity_, 3, "Phase::MassMolar::setImpure", "Entered");
  try {
    requireIndex("Phase::MassMolar::setImpure", i);
    switch (targetOf(mode, "Phase::MassMolar::setImpure")) {
    case Target::x:
      composition::impure(x, units::adimensional, i, e);
      break;
    case Target::w:
      composition::impure(w, units::adimensional, i, e);
      break;
    case Target::ndotcomps:
      composition::impure(ndotcomps, units::molarFlow, i, e);
      break;
    case Target::mdotcomps:
      composition::impure(mdotcomps, units::massFlow, i, e);
      break;
    }
  } catch (Error& error) {
    error.appendCaller("Phase::MassMolar::setImpure");
    throw;
  }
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
  VUREX_TRACE(verbosity_, 3, "Phase::MassMolar::operator +=", "Entered");
  try {
    if (const auto* molar = dynamic_cast<const MassMolar*>(&other)) {
      for (std::size_t i = 0; i < ndotcomps.size(); ++i) {
        const Quantity& o = molar->ndotcomps.at(i);
        VUREX_TRACE(verbosity_, 4, "Phase::MassMolar::operator +=",
                    "Summing " << i << "-th component " << o << " to " << ndotcomps[i]);
        ndotcomps[i] += o;
      }
      calculateN_();
    } else {
      for (std::size_t i = 0; i < mdotcomps.size(); ++i)
        mdotcomps[i] += other.mdotcomps.at(i);
      calculateM_();
    }
  } catch (Error& e) {
    e.appendCaller("Phase::MassMolar::operator +=");
    throw;
  }
  VUREX_TRACE(verbosity_, 4, "Phase::MassMolar::operator +=", "Done");
  return *this;
}

Mass& MassMolar::operator-=(const Mass& other) {
  VUREX_TRACE(verbosity_, 3, "Phase::MassMolar::operator -=", "Entered");
  try {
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
  } catch (Error& e) {
    e.appendCaller("Phase::MassMolar::operator -=");
    throw;
  }
  return *this;
}

Mass& MassMolar::operator*=(const Value& factor) {
  VUREX_TRACE(verbosity_, 3, "Phase::MassMolar::operator *=", "Entered with factor = " << factor);
  try {
    ndot *= factor;
    mdot *= factor;
    for (Quantity& q : ndotcomps)
      q *= factor;
    for (Quantity& q : mdotcomps)
      q *= factor;
  } catch (Error& e) {
    e.appendCaller("Phase::MassMolar::operator *=");
    throw;
  }
  return *this;
}

} // namespace Phase
