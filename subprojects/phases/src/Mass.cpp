#include "vurex/phases/Mass.h"

#include "Composition.h"
#include "PhysicalUnits.h"

#include "vurex/components/ListComponents.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

#include <cassert>
#include <string>

using Vurex::Value;

namespace Phase {

namespace {

// Plain molecular weight of component j, kg/kmol.
double molecularWeight(int j) {
  return components[j]->mw().value();
}

} // namespace

// ---- construction ------------------------------------------------------------------

Mass::Mass(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(std::move(defaults), id, store, parent, root),
      fraction("fraction", "phase fraction", 1.0, "", this),
      mdot("mdot", "mass flow", 10000.0, "kg/h", this), phaseType_(0) {
  VUREX_TRACE(verbosity_, 3, "Phase::Mass::Mass", "Entered");
  if (NCOMPONENTS == 0) throw ErrorRunTime("Phase::Mass::Mass", "no components defined");
  addVariables();
  readOptions(store);
  VUREX_TRACE(verbosity_, 4, "Phase::Mass::Mass", "Done");
}

Mass::~Mass() = default;

void Mass::addVariables() {
  addQuantity(fraction);
  addQuantity(mdot);
  const double n = NCOMPONENTS;
  addComponentVector(w, "w", "mass fraction", adimensionalOne / n);
  addComponentVector(mdotcomps, "mdotcomps", "mass flow", Value(10000.0 / n, "kg/h"));
  fraction.setOutput();
  mdot.setOutput();
  for (Quantity& q : w)
    q.setOutput();
}

// ---- checks --------------------------------------------------------------------------

void Mass::requireComponents(const char* function) {
  if (NCOMPONENTS == 0) throw ErrorRunTime(function, "No components defined");
}

void Mass::requireIndex(const char* function, int i) {
  if (i < 0 || i >= NCOMPONENTS) throw ErrorRunTime(function, std::to_string(i).c_str());
}

void Mass::modeError(const char* function, MassBalanceMode mode) {
  throw ErrorSmartEnum(function, "massbalance", MassBalanceMode::entry(mode).first.c_str());
}

// ---- Model operations ------------------------------------------------------------------

int Mass::category() const {
  return 1;
}

void Mass::calculate(int) {
  requireComponents("Phase::Mass::calculate");
  VUREX_TRACE(verbosity_, 3, "Phase::Mass::calculate", "Entered");
  Mass::calculateMw_();
}

void Mass::setup() {
  requireComponents("Phase::Mass::setup");
  VUREX_TRACE(verbosity_, 3, "Phase::Mass::setup", "Entered");
}

ObjectiveNleAd* Mass::objective() {
  return nullptr;
}

// ---- mode calculations -----------------------------------------------------------------

void Mass::calculateMw_() {
  VUREX_TRACE(verbosity_, 3, "Phase::Mass::calculateMw_", "Entered");
  try {
    Value s = adimensionalZero;
    for (const Quantity& q : w)
      s += q;
    if (s.value() != 0.0 || s.isNan()) {
      for (std::size_t i = 0; i < w.size(); ++i) {
        w[i] /= s;
        mdotcomps[i] = mdot * w[i];
      }
    } else {
      for (Quantity& q : mdotcomps)
        q.clear();
    }
  } catch (Error& e) {
    e.appendCaller("Phase::Mass::calculateMw_");
    throw;
  }
}

void Mass::calculateM_() {
  VUREX_TRACE(verbosity_, 3, "Phase::Mass::calculateM_", "Entered");
  try {
    mdot.clear();
    for (const Quantity& q : mdotcomps)
      mdot += q;
    if (mdot.value() != 0.0 || mdot.isNan()) {
      for (std::size_t i = 0; i < w.size(); ++i)
        w[i] = mdotcomps[i] / mdot;
    } else {
      for (Quantity& q : w)
        q.clear();
    }
  } catch (Error& e) {
    e.appendCaller("Phase::Mass::calculateM_");
    throw;
  }
}

void Mass::calculateX(MassBalanceMode mode) {
  requireComponents("Phase::Mass::calculateX");
  VUREX_TRACE(verbosity_, 3, "Phase::Mass::calculateX",
              "Entered with " << MassBalanceMode::entry(mode).first);
  try {
    switch (mode) {
    case MassBalanceMode::Mw:
      calculateMw_();
      break;
    case MassBalanceMode::M:
      calculateM_();
      break;
    default:
      modeError("Phase::Mass::calculateX", mode);
    }
  } catch (Error& e) {
    e.appendCaller("Phase::Mass::calculateX");
    throw;
  }
}

// ---- simple accessors ------------------------------------------------------------------

void Mass::setPhaseType(PhaseType type) {
  VUREX_TRACE(verbosity_, 3, "Phase::Mass::setPhaseType", "Entered");
  phaseType_ = type;
}

Mass::MassBalanceMode Mass::representation() const {
  return MassBalanceMode::Mw;
}

Value& Mass::totalFlow() {
  return mdot;
}

const Value& Mass::flow(int i) const {
  requireComponents("Phase::Mass::flow");
  return mdotcomps.at(static_cast<std::size_t>(i));
}

Value& Mass::flow(int i) {
  requireComponents("Phase::Mass::flow");
  return mdotcomps[static_cast<std::size_t>(i)];
}

Value& Mass::frac(int i) {
  requireComponents("Phase::Mass::frac");
  return w[static_cast<std::size_t>(i)];
}

std::vector<Quantity>& Mass::fracs() {
  requireComponents("Phase::Mass::fracs");
  return w;
}

void Mass::calculateProperties(const Value&, const Value&, bool writeH) {
  requireComponents("Phase::Mass::calculateProperties");
  VUREX_TRACE(verbosity_, 3, "Phase::Mass::calculateProperties",
              "Entered with writeH = " << (writeH ? "true" : "false"));
}

void Mass::setPhaseIndex(PhaseIndex base, int offset) {
  phaseIndex_ = base;
  phaseIndex_ += offset;
}

// ---- composition -----------------------------------------------------------------------

void Mass::clearComposition(MassBalanceMode mode) {
  requireComponents("Phase::Mass::clearComposition");
  VUREX_TRACE(verbosity_, 3, "Phase::Mass::clearComposition", "Entered");
  try {
    for (std::size_t i = 0; i < w.size(); ++i) {
      switch (mode) {
      case MassBalanceMode::Mw:
        w[i] = adimensionalZero;
        break;
      case MassBalanceMode::M:
        mdotcomps[i].clear();
        break;
      default:
        modeError("Phase::Mass::clearComposition", mode);
      }
    }
  } catch (Error& e) {
    e.appendCaller("Phase::Mass::clearComposition");
    throw;
  }
}

// In mode Mw the setters write w, in mode M mdotcomps in kg/s.
void Mass::setEquimass(MassBalanceMode mode) {
  requireComponents("Phase::Mass::setEquimass");
  VUREX_TRACE(verbosity_, 3, "Phase::Mass::setEquimass", "Entered");
  try {
    const double n = NCOMPONENTS;
    if (mode == MassBalanceMode::Mw)
      composition::fill(w, units::adimensional, [n](int) { return 1.0 / n; });
    else if (mode == MassBalanceMode::M)
      composition::fill(mdotcomps, units::massFlow, [](int) { return 1.0; });
    else
      modeError("Phase::Mass::setEquimass", mode);
  } catch (Error& e) {
    e.appendCaller("Phase::Mass::setEquimass");
    throw;
  }
}

void Mass::setEquimassNoKey(MassBalanceMode mode, int i) {
  requireComponents("Phase::Mass::setEquimassNoKey");
  VUREX_TRACE(verbosity_, 3, "Phase::Mass::setEquimassNoKey", "Entered");
  try {
    requireIndex("Phase::Mass::setEquimassNoKey", i);
    // A single component, being the key, leaves nothing to share: all zero.
    const double others = NCOMPONENTS - 1;
    if (mode == MassBalanceMode::Mw)
      composition::fill(
          w, units::adimensional, [others](int) { return others > 0 ? 1.0 / others : 0.0; }, i);
    else if (mode == MassBalanceMode::M)
      composition::fill(
          mdotcomps, units::massFlow, [](int) { return 1.0; }, i);
    else
      modeError("Phase::Mass::setEquimassNoKey", mode);
  } catch (Error& e) {
    e.appendCaller("Phase::Mass::setEquimassNoKey");
    throw;
  }
}

void Mass::setEquimolar(MassBalanceMode mode) {
  requireComponents("Phase::Mass::setEquimolar");
  VUREX_TRACE(verbosity_, 3, "Phase::Mass::setEquimolar", "Entered");
  try {
    if (mode == MassBalanceMode::Mw) {
      composition::fill(w, units::adimensional, molecularWeight);
      composition::normalize(w);
    } else if (mode == MassBalanceMode::M) {
      composition::fill(mdotcomps, units::massFlow, molecularWeight);
    } else {
      modeError("Phase::Mass::setEquimolar", mode);
    }
  } catch (Error& e) {
    e.appendCaller("Phase::Mass::setEquimolar");
    throw;
  }
}

void Mass::setEquimolarNoKey(MassBalanceMode mode, int i) {
  requireComponents("Phase::Mass::setEquimolarNoKey");
  VUREX_TRACE(verbosity_, 3, "Phase::Mass::setEquimolarNoKey", "Entered");
  try {
    requireIndex("Phase::Mass::setEquimolarNoKey", i);
    if (mode == MassBalanceMode::Mw) {
      composition::fill(w, units::adimensional, molecularWeight, i);
      composition::normalize(w);
    } else if (mode == MassBalanceMode::M) {
      composition::fill(mdotcomps, units::massFlow, molecularWeight, i);
    } else {
      modeError("Phase::Mass::setEquimolarNoKey", mode);
    }
  } catch (Error& e) {
    e.appendCaller("Phase::Mass::setEquimolarNoKey");
    throw;
  }
}

void Mass::setPure(MassBalanceMode mode, int i) {
  requireComponents("Phase::Mass::setPure");
  VUREX_TRACE(verbosity_, 3, "Phase::Mass::setPure", "Entered");
  try {
    requireIndex("Phase::Mass::setPure", i);
    if (mode == MassBalanceMode::Mw)
      composition::pure(w, units::adimensional, i);
    else if (mode == MassBalanceMode::M)
      composition::pure(mdotcomps, units::massFlow, i);
    else
      modeError("Phase::Mass::setPure", mode);
  } catch (Error& e) {
    e.appendCaller("Phase::Mass::setPure");
    throw;
  }
}

void Mass::setImpure(MassBalanceMode mode, int i, double e) {
  requireComponents("Phase::Mass::setImpure");
  VUREX_TRACE(verbosity_, 3, "Phase::Mass::setImpure", "Entered");
  try {
    requireIndex("Phase::Mass::setImpure", i);
    if (mode == MassBalanceMode::Mw)
      composition::impure(w, units::adimensional, i, e);
    else if (mode == MassBalanceMode::M)
      composition::impure(mdotcomps, units::massFlow, i, e);
    else
      modeError("Phase::Mass::setImpure", mode);
  } catch (Error& error) {
    error.appendCaller("Phase::Mass::setImpure");
    throw;
  }
}

bool Mass::isPure() const {
  requireComponents("Phase::Mass::isPure");
  bool pure = false;
  for (const Quantity& q : w) {
    const double f = q.value();
    if (f == 1.0) {
      if (pure) return false;
      pure = true;
    } else if (f != 0.0) {
      return false; // NaN included
    }
  }
  return pure;
}

// ---- arithmetic ------------------------------------------------------------------------

Mass& Mass::operator+=(const Mass& other) {
  requireComponents("Phase::Mass::operator +=");
  VUREX_TRACE(verbosity_, 3, "Phase::Mass::operator +=", "Entered");
  try {
    for (std::size_t i = 0; i < mdotcomps.size(); ++i)
      mdotcomps[i] += other.mdotcomps.at(i);
    calculateM_();
  } catch (Error& e) {
    e.appendCaller("Phase::Mass::operator +=");
    throw;
  }
  return *this;
}

Mass& Mass::operator-=(const Mass& other) {
  requireComponents("Phase::Mass::operator -=");
  VUREX_TRACE(verbosity_, 3, "Phase::Mass::operator -=", "Entered");
  try {
    for (std::size_t i = 0; i < mdotcomps.size(); ++i) {
      const Quantity& o = other.mdotcomps.at(i);
      if (mdotcomps[i].value() < o.value())
        mdotcomps[i].clear();
      else
        mdotcomps[i] -= o;
    }
    calculateM_();
  } catch (Error& e) {
    e.appendCaller("Phase::Mass::operator -=");
    throw;
  }
  return *this;
}

Mass& Mass::operator*=(const Value& factor) {
  requireComponents("Phase::Mass::operator *=");
  VUREX_TRACE(verbosity_, 3, "Phase::Mass::operator *=", "Entered with factor = " << factor);
  try {
    mdot *= factor;
    for (Quantity& q : mdotcomps)
      q *= factor;
  } catch (Error& e) {
    e.appendCaller("Phase::Mass::operator *=");
    throw;
  }
  return *this;
}

void Mass::addComponents(const Mass& rhs, int first, int last) {
  requireComponents("Phase::Mass::addComponents");
  VUREX_TRACE(verbosity_, 3, "Phase::Mass::addComponents", "Entered");
  try {
    assert(representation() == rhs.representation());
    for (int i = first; i < last; ++i)
      flow(i) += rhs.flow(i);
    calculateX(flowonly(representation()));
  } catch (Error& e) {
    e.appendCaller("Phase::Mass::addComponents");
    throw;
  }
}

Vurex::Utility::MassBalanceMode flowonly(Vurex::Utility::MassBalanceMode mode) {
  using Mode = Vurex::Utility::MassBalanceMode;
  switch (mode) {
  case Mode::Mx:
  case Mode::Mw:
  case Mode::M:
    return Mode::M;
  case Mode::Nx:
  case Mode::Nw:
  case Mode::N:
    return Mode::N;
  default:
    throw ErrorSmartEnum("Phase::flowonly", "massbalance", Mode::entry(mode).first.c_str());
  }
}

} // namespace Phase
