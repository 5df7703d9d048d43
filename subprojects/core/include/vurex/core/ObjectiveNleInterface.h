#pragma once
// ObjectiveNleInterface: the contract between a model that owns a square
// system of nonlinear equations and the Newton solvers.
//
// The solver sees only plain arrays: x holds the n unknowns in the objective's
// scaled variables, f receives the n residuals, J (optional) the Jacobian
// dF_i/dx_j. The calling order is fixed: scalex(x) once at the start of a
// solve (x holding physical values), operator()(x, f, J or null) at every
// point evaluated, and unscalex(x) on every way out, converged or not.
//
// Trace rule of the objective classes: a line of level k prints when
// globalVerbosity + traceVerbosity() - 3 > k, traceVerbosity() being the
// Diagnostic verbosity plus the objective's own verbosity.

#include "vurex/utility/Diagnostic.h"

#include <string>
#include <utility>

class JacobianMatrix;

class ObjectiveNleInterface : public virtual Diagnostic {
 public:
  // --- evaluation ---------------------------------------------------------
  // Residuals f (n doubles) at x and, when J is not null, the Jacobian.
  virtual void operator()(double* x, double* f, JacobianMatrix* J) = 0;
  // Physical to scaled values, in place.
  virtual void scalex(double* x) = 0;
  // Scaled to physical values, in place; leaves the model at x.
  virtual void unscalex(double* x) = 0;
  // As unscalex, right after operator() evaluated the residuals alone at the
  // same x, which left the model there: objectives whose unscalex evaluates
  // the residuals once more override it to skip that evaluation.
  virtual void unscaleEvaluated(double* x) { unscalex(x); }
  // x as unscalex followed by scalex leaves it (the rounding of the round
  // trip, which the Newton iterates carry), without leaving the model at x:
  // objectives whose unscalex evaluates the residuals override it to skip
  // that evaluation.
  virtual void roundTripScaling(double* x) {
    unscalex(x);
    scalex(x);
  }
  // Where a check starts from the unknowns' present physical values (a
  // scaled objective's), writes them into x and returns true; any other
  // objective is checked at x as it is and returns false.
  virtual bool startAtUnknowns(double* /*x*/) { return false; }

  // --- naming -------------------------------------------------------------
  const std::string& name() const { return name_; }
  void setName(const std::string& name) { name_ = name; }
  // name becomes name + "/" + tag.
  void appendName(const std::string& tag) { name_ += "/" + tag; }

  // --- verbosity ----------------------------------------------------------
  // The objective's own verbosity, added to the Diagnostic verbosity.
  void setObjectiveVerbosity(int verbosity) { objectiveVerbosity_ = verbosity; }
  int objectiveVerbosity() const { return objectiveVerbosity_; }

 protected:
  explicit ObjectiveNleInterface(std::string name = {}) : name_(std::move(name)) {}

  // Offset for VUREX_TRACE that realises "global + verbosity - 3 > level".
  int traceVerbosity() const { return verbosity_ + objectiveVerbosity_ - 4; }

 private:
  int objectiveVerbosity_ = 0;
  std::string name_;
};
