#include "vurex/phases/Mass.h"

#include "Composition.h"
#include "PhysicalUnits.h"

#include "vurex/components/ListComponents.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

#include <cassert>
#include <string>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace Phase {

namespace {

using composition::Basis;

// A mass phase holds only the mass fractions, fixed in mode Mw, and the mass
// flows (kg/s), fixed in mode M; any other mode is an error from `function`.
Basis massBasisOf(Vurex::Utility::MassBalanceMode mode, const char* function) {
  using Mode = Vurex::Utility::MassBalanceMode;
  if (mode != Mode::Mw && mode != Mode::M) composition::modeError(function, mode);
  return composition::basisOf(mode, function);
}
} // namespace

// ---- construction ------------------------------------------------------------------

Mass::Mass(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(std::move(defaults), id, store, parent, root), phaseType_(0) {
  constexpr const char* self = "Phase::Mass::Mass";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  if (NCOMPONENTS == 0) throw ErrorRunTime(self, "no components defined");
  addVariables();
  readOptions(store);
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

Mass::~Mass() = default;

void Mass::addVariables() {
  const double n = NCOMPONENTS;
  addComponentVector(w, "w", "mass fraction", adimensionalOne / n);
  addComponentVector(mdotcomps, "mdotcomps", "mass flow", Value(10000.0 / n, "kg/h"));
  for (Quantity& q : w)
    q.setOutput();
}

// ---- checks --------------------------------------------------------------------------

void Mass::requireComponents(const char* function) {
  composition::requireComponents(function);
}

void Mass::requireIndex(const char* function, int i) {
  composition::requireIndex(function, i);
}

void Mass::requireComponentsIn_(const char* member) const {
  // The name is put together only for the error.
  if (NCOMPONENTS == 0) requireComponents((phaseClassName() + "::" + member).c_str());
}

void Mass::modeError(const char* function, MassBalanceMode mode) {
  composition::modeError(function, mode);
}

// ---- Model operations ------------------------------------------------------------------

int Mass::category() const {
  return 1;
}

void Mass::calculate(int) {
  constexpr const char* self = "Phase::Mass::calculate";
  requireComponents(self);
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  Mass::calculateMw_();
}

void Mass::setup() {
  constexpr const char* self = "Phase::Mass::setup";
  requireComponents(self);
  VUREX_TRACE(verbosity_, 3, self, "Entered");
}

ObjectiveNleAd* Mass::objective() {
  return nullptr;
}

// ---- mode calculations -----------------------------------------------------------------

void Mass::calculateMw_() {
  constexpr const char* self = "Phase::Mass::calculateMw_";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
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
  });
}

void Mass::calculateM_() {
  constexpr const char* self = "Phase::Mass::calculateM_";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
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
  });
}

void Mass::calculateX(MassBalanceMode mode) {
  constexpr const char* self = "Phase::Mass::calculateX";
  requireComponents(self);
  VUREX_TRACE(verbosity_, 3, self, "Entered with " << MassBalanceMode::entry(mode).first);
  withCallerTrail(self, [&] {
    switch (mode) {
    case MassBalanceMode::Mw:
      calculateMw_();
      break;
    case MassBalanceMode::M:
      calculateM_();
      break;
    default:
      modeError(self, mode);
    }
  });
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
  return represented().total;
}

const Value& Mass::flow(int i) const {
  requireComponentsIn_("flow");
  return const_cast<Mass*>(this)->represented().flows.at(static_cast<std::size_t>(i));
}

Value& Mass::flow(int i) {
  requireComponentsIn_("flow");
  return represented().flows[static_cast<std::size_t>(i)];
}

Value& Mass::frac(int i) {
  requireComponentsIn_("frac");
  return represented().fractions[static_cast<std::size_t>(i)];
}

std::vector<Quantity>& Mass::fracs() {
  requireComponentsIn_("fracs");
  return represented().fractions;
}

Mass::Represented Mass::represented() {
  return {mdot, mdotcomps, w};
}

std::string Mass::phaseClassName() const {
  return "Phase::Mass";
}

std::vector<Quantity>& Mass::fixedBy(MassBalanceMode mode, const char* function) {
  return massBasisOf(mode, function) == Basis::massFraction ? w : mdotcomps;
}

void Mass::calculateProperties(const Value&, const Value&, bool writeH) {
  constexpr const char* self = "Phase::Mass::calculateProperties";
  requireComponents(self);
  VUREX_TRACE(verbosity_, 3, self, "Entered with writeH = " << (writeH ? "true" : "false"));
}

void Mass::setPhaseIndex(PhaseIndex base, int offset) {
  phaseIndex_ = base;
  phaseIndex_ += offset;
}

// ---- composition -----------------------------------------------------------------------

template <class Change>
void Mass::setComposition_(const char* setter, std::optional<int> index, MassBalanceMode mode,
                           Change change) {
  const std::string function = phaseClassName() + "::" + setter;
  const auto fixed = [&](const char* f) {
    std::vector<Quantity>& v = fixedBy(mode, f);
    return composition::Fixed{v, composition::basisOf(mode, f)};
  };
  composition::set(verbosity_, function.c_str(), index, fixed, change);
}

void Mass::clearComposition(MassBalanceMode mode) {
  setComposition_("clearComposition", std::nullopt, mode,
                  [&](composition::Fixed f) { composition::clear(f.v, f.basis); });
}

void Mass::setEquimass(MassBalanceMode mode) {
  setComposition_("setEquimass", std::nullopt, mode,
                  [&](composition::Fixed f) { composition::equimass(f.v, f.basis); });
}

void Mass::setEquimassNoKey(MassBalanceMode mode, int i) {
  setComposition_("setEquimassNoKey", i, mode,
                  [&](composition::Fixed f) { composition::equimass(f.v, f.basis, i); });
}

void Mass::setEquimolar(MassBalanceMode mode) {
  setComposition_("setEquimolar", std::nullopt, mode,
                  [&](composition::Fixed f) { composition::equimolar(f.v, f.basis); });
}

void Mass::setEquimolarNoKey(MassBalanceMode mode, int i) {
  setComposition_("setEquimolarNoKey", i, mode,
                  [&](composition::Fixed f) { composition::equimolar(f.v, f.basis, i); });
}

void Mass::setPure(MassBalanceMode mode, int i) {
  setComposition_("setPure", i, mode,
                  [&](composition::Fixed f) { composition::pure(f.v, f.basis, i); });
}

void Mass::setImpure(MassBalanceMode mode, int i, double e) {
  setComposition_("setImpure", i, mode,
                  [&](composition::Fixed f) { composition::impure(f.v, f.basis, i, e); });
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
  constexpr const char* self = "Phase::Mass::operator +=";
  requireComponents(self);
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    for (std::size_t i = 0; i < mdotcomps.size(); ++i)
      mdotcomps[i] += other.mdotcomps.at(i);
    calculateM_();
  });
  return *this;
}

Mass& Mass::operator-=(const Mass& other) {
  constexpr const char* self = "Phase::Mass::operator -=";
  requireComponents(self);
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    for (std::size_t i = 0; i < mdotcomps.size(); ++i) {
      const Quantity& o = other.mdotcomps.at(i);
      if (mdotcomps[i].value() < o.value())
        mdotcomps[i].clear();
      else
        mdotcomps[i] -= o;
    }
    calculateM_();
  });
  return *this;
}

Mass& Mass::operator*=(const Value& factor) {
  constexpr const char* self = "Phase::Mass::operator *=";
  requireComponents(self);
  VUREX_TRACE(verbosity_, 3, self, "Entered with factor = " << factor);
  withCallerTrail(self, [&] {
    mdot *= factor;
    for (Quantity& q : mdotcomps)
      q *= factor;
  });
  return *this;
}

void Mass::addComponents(const Mass& rhs, int first, int last) {
  constexpr const char* self = "Phase::Mass::addComponents";
  requireComponents(self);
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    assert(representation() == rhs.representation());
    for (int i = first; i < last; ++i)
      flow(i) += rhs.flow(i);
    calculateX(flowonly(representation()));
  });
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
