/*
 * Holds the unknowns of a nonlinear system as raw Value pointers that it does not delete, each
 * with a name and a residual slot, and evaluates the residuals with an optional Jacobian by
 * automatic differentiation. An evaluation runs prepare_, evaluateResiduals_ and packResults_ in
 * that order: numbers go into the unknowns, the residuals are calculated, then values and
 * derivatives are copied out. When a Jacobian is wanted, unknown i is seeded in direction i.
 * stateOpen_ records whether a pushed active state still has to be popped.
 */
#include "vurex/core/ObjectiveNleAuto.h"

#include "vurex/core/JacobianMatrix.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Error.h"

#include <cassert>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

ObjectiveNleAuto::ObjectiveNleAuto(const std::string& name) : ObjectiveNleInterface(name) {
  VUREX_TRACE(traceVerbosity(), 1, "ObjectiveNleAuto::ObjectiveNleAuto", "Entered for " << name);
}

unsigned ObjectiveNleAuto::size() const {
  assert(xp_.size() == residuals.size());
  return static_cast<unsigned>(xp_.size());
}

// Grows the three parallel vectors together so that one index serves them all. The result is the
// new count, not the index: the first unknown sits at index 0 and the call returns 1.
unsigned ObjectiveNleAuto::addUnknown(Value* unknown, const std::string& name) {
  xp_.push_back(unknown);
  names_.push_back(name);
  residuals.emplace_back();
  return size();
}

void ObjectiveNleAuto::reserveUnknowns(unsigned count) {
  xp_.reserve(count);
  names_.reserve(count);
  residuals.reserve(count);
}

// Slot i must already exist, as the index is not checked. Residual i keeps its contents.
void ObjectiveNleAuto::replaceUnknown(unsigned i, Value* unknown, const std::string& name) {
  xp_[i] = unknown;
  names_[i] = name;
}

void ObjectiveNleAuto::activate(unsigned i) {
  xp_[i]->scalar().seed(static_cast<int>(i));
}

void ObjectiveNleAuto::inactivate() {
  VUREX_TRACE(traceVerbosity(), 1, "ObjectiveNleAuto::inactivate", "Entered");
  for (unsigned i = 0; i < xp_.size(); ++i) {
    // A slot may be null here and in init; assigning values or clearing derivatives needs every
    // pointer set.
    if (xp_[i]) xp_[i]->scalar().unseed(static_cast<int>(i));
  }
}

void ObjectiveNleAuto::setUnknownValue(unsigned i, double value) {
  xp_[i]->scalar().setValue(value);
}

void ObjectiveNleAuto::setUnknown(unsigned i, const Value& value) {
  xp_[i]->set(value);
}

void ObjectiveNleAuto::assignUnknowns(const double* x) {
  // On the scalar: a plain number carries no units, the unknown keeps its own.
  for (unsigned i = 0; i < xp_.size(); ++i)
    xp_[i]->scalar() = x[i];
}

void ObjectiveNleAuto::clearderivatives() {
  VUREX_TRACE(traceVerbosity(), 1, "ObjectiveNleAuto::clearderivatives", "Entered");
  for (Value* unknown : xp_)
    unknown->scalar().clearDerivatives();
}

// True means that at least one unknown has no Value, so true is the failure case. For such a slot
// x[i] is not written and keeps what the caller had there.
bool ObjectiveNleAuto::init(double* x) const {
  bool missing = false;
  for (unsigned i = 0; i < xp_.size(); ++i) {
    if (xp_[i]) {
      x[i] = xp_[i]->value();
      VUREX_TRACE(traceVerbosity(), 2, "ObjectiveNleAuto::init",
                  "Initting unknown[" << i << "] " << names_[i] << " = " << x[i]);
    } else {
      missing = true;
      VUREX_TRACE(traceVerbosity(), 2, "ObjectiveNleAuto::init",
                  "Impossible to init unknown[" << i << "] " << names_[i]);
    }
  }
  return missing;
}

// y must already hold offset + size() elements, since nothing is resized here. The returned count
// lets a caller advance: offset 4 with 3 unknowns fills y[4] to y[6], and the next block starts at
// 7.
unsigned ObjectiveNleAuto::zero_residuals(std::vector<Value>& y, unsigned offset) const {
  for (unsigned i = 0; i < xp_.size(); ++i) {
    VUREX_TRACE(traceVerbosity(), 2, "ObjectiveNleAuto::zero_residuals",
                "xp_[" << i << "] = " << xp_[i]->scalar().toString());
    y[offset + i] = adimensionalZero + xp_[i]->scalar().derivativePart();
    VUREX_TRACE(traceVerbosity(), 2, "ObjectiveNleAuto::zero_residuals",
                "y[" << offset + i << "] = " << y[offset + i].scalar().toString());
  }
  return static_cast<unsigned>(xp_.size());
}

void ObjectiveNleAuto::openActiveState_(int directions) {
  pushActiveState(directions);
  // Set only once the push has returned, so that a push that throws is not followed by a pop
  // without a partner.
  stateOpen_ = true;
}

void ObjectiveNleAuto::closeActiveState_() {
  // Makes a repeated close do nothing. The unknowns are unseeded before the state is popped, while
  // it is still the current one.
  if (!stateOpen_) return;
  stateOpen_ = false;
  inactivate();
  popActiveState();
}

void ObjectiveNleAuto::operator()(double* x, double* f, JacobianMatrix* J) {
  constexpr const char* self = "ObjectiveNleAuto::operator ()";
  withCallerTrail(self, [&] { evaluate_(x, f, J); });
}

void ObjectiveNleAuto::evaluate_(double* x, double* f, JacobianMatrix* J) {
  // Constructed before prepare_ can open a state, so its destructor runs on every way out, also
  // when a step throws.
  ActiveStateGuard guard(*this);
  prepare_(x, J);
  evaluateResiduals_();
  packResults_(x, f, J);
}

void ObjectiveNleAuto::loadUnknowns_(const double* x) {
  openActiveState_(static_cast<int>(size()));
  assignUnknowns(x);
  clearderivatives();
}

void ObjectiveNleAuto::prepare_(double* x, JacobianMatrix* J) {
  constexpr const char* self = "ObjectiveNleAuto::prepare_";
  const unsigned n = size();
  VUREX_TRACE(traceVerbosity(), 1, self, "Entered with size = " << n);
  // Without J no state is opened and no unknown is seeded; only the values are loaded.
  if (J) {
    VUREX_TRACE(traceVerbosity(), 2, self, "Setting " << n << " active variables");
    openActiveState_(static_cast<int>(n));
    for (unsigned i = 0; i < n; ++i) {
      VUREX_TRACE(traceVerbosity(), 2, self, "Activating unknown[" << i << "] " << names_[i]);
      activate(i);
    }
  }
  for (unsigned i = 0; i < n; ++i) {
    setUnknownValue(i, x[i]);
    VUREX_TRACE(traceVerbosity(), 2, self,
                "unknown[" << i << "] " << names_[i] << " = " << xp_[i]->scalar().toString());
  }
  VUREX_TRACE(traceVerbosity(), 2, self, "done");
}

void ObjectiveNleAuto::packResults_(double* /*x*/, double* f, JacobianMatrix* J) {
  constexpr const char* self = "ObjectiveNleAuto::packResults_";
  const unsigned n = size();
  for (unsigned i = 0; i < n; ++i) {
    f[i] = residuals[i].value();
    VUREX_TRACE(traceVerbosity(), 2, self, "y[" << i << "] = " << residuals[i].scalar().toString());
  }
  if (!J) return;
  assert(size() == static_cast<unsigned>(J->size()));
  columnScales_.assign(n, 1.0);
  if (!J->setFromDerivatives(residuals, columnScales_, columnSums_)) {
    VUREX_TRACE(traceVerbosity(), 1, self, "No storage for the Jacobian: out of memory");
  }
  for (unsigned i = 0; i < n; ++i) {
    // A sum of exactly 0 is read as a column without any derivative. This is only traced: the
    // evaluation still completes.
    if (columnSums_[i] == 0.0) {
      VUREX_TRACE(traceVerbosity(), 1, self,
                  "Variable " << i << " has no effect on any equation: singularity");
    }
  }
  // Must stay behind setFromDerivatives, which reads the residuals' derivatives while the active
  // state is open.
  closeActiveState_();
  VUREX_TRACE(traceVerbosity(), 2, self, "Unsetting " << n << " active variables");
}

// Evaluates the residuals at x with cleared derivatives and no seeds. x is only read; the outcome
// stays in the unknowns and in residuals.
void ObjectiveNleAuto::unscalex(double* x) {
  constexpr const char* self = "ObjectiveNleAuto::unscalex";
  withCallerTrail(self, [&] {
    ActiveStateGuard guard(*this);
    loadUnknowns_(x);
    calculateResiduals(residuals, 0);
  });
}
