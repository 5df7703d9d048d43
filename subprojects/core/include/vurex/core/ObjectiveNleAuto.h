#pragma once
// ObjectiveNleAuto: the objective of a model written with automatically
// differentiated values.
//
// The model registers pointers to its unknowns (dimensioned values that live
// in the model) and computes one residual per unknown in calculateResiduals.
// Before an evaluation with a Jacobian the objective opens a differentiation
// state with one direction per unknown and seeds unknown i in direction i, so
// that after the residual code has run, the derivatives the residuals carry
// are exactly the columns of the Jacobian: column i belongs to unknown i.
//
// The unknowns' values are the solver's variables as they are (scalex does
// nothing): owners fill the solver's x with init() before every solve.
//
// Every evaluation leaves the differentiation state stack as it found it and
// the unknowns unseeded, also when the residual code throws.

#include "vurex/core/ObjectiveNleInterface.h"
#include "vurex/value/Value.h"

#include <string>
#include <vector>

class ObjectiveNleAuto : public ObjectiveNleInterface {
 public:
  explicit ObjectiveNleAuto(const std::string& name);

  // --- evaluation ---------------------------------------------------------
  // prepare_, calculateResiduals, packResults_; an Error escaping them gets
  // this operation appended as caller.
  void operator()(double* x, double* f, JacobianMatrix* J) override;
  void scalex(double*) override {}
  // Writes x into the unknowns (derivatives cleared) and evaluates the
  // residuals once more, so that the model holds the state of x.
  void unscalex(double* x) override;
  // Neither map changes x.
  void roundTripScaling(double*) override {}

  // The model's residual code: fills residuals[offset ...] at the present
  // values of the unknowns; returns the number of residuals written.
  virtual unsigned calculateResiduals(std::vector<Vurex::Value>& residuals, unsigned offset) = 0;
  virtual unsigned size() const;

  // --- unknowns -----------------------------------------------------------
  // Appends an unknown (not owned) and one residual slot; returns size().
  unsigned addUnknown(Vurex::Value* unknown, const std::string& name);
  // Room for `count` unknowns in all, so that an objective that knows its
  // size holds no more than it needs.
  void reserveUnknowns(unsigned count);
  void replaceUnknown(unsigned i, Vurex::Value* unknown, const std::string& name);
  Vurex::Value* unknown(unsigned i) const { return xp_[i]; }
  const std::string& unknownName(unsigned i) const { return names_[i]; }

  // Seeds unknown i as the independent variable of direction i.
  void activate(unsigned i);
  // Ends the seeding of every unknown.
  void inactivate();
  // Plain value (SI) of unknown i; its derivatives (and so its seed) stay.
  void setUnknownValue(unsigned i, double value);
  // Assigns a dimensioned value to unknown i: marks it as input, checks units.
  void setUnknown(unsigned i, const Vurex::Value& value);
  // Every unknown i takes x[i] with cleared derivatives.
  void assignUnknowns(const double* x);
  // Clears the derivatives of every unknown, values kept.
  void clearderivatives();

  // Copies the unknowns' present values (SI) into x. An unknown without a
  // pointer leaves x[i] as it is; returns true when there was any.
  bool init(double* x) const;

  // Residual offset + i becomes a dimensionless 0 that carries the
  // derivatives of unknown i (a unit row in a seeded evaluation, so a Newton
  // step leaves the unknown unchanged). Returns the number of unknowns.
  unsigned zero_residuals(std::vector<Vurex::Value>& residuals, unsigned offset) const;

 protected:
  // Opens the differentiation state (when J is given), seeds the unknowns and
  // writes x into their values.
  virtual void prepare_(double* x, JacobianMatrix* J);
  // Residual values into f and, with J, the Jacobian from the derivatives;
  // then closes the state opened by prepare_.
  virtual void packResults_(double* x, double* f, JacobianMatrix* J);
  // The residual code of one evaluation: calculateResiduals into the own slots.
  virtual void evaluateResiduals_() { calculateResiduals(residuals, 0); }
  // One evaluation at x: prepare_, evaluateResiduals_, packResults_; the
  // differentiation state is closed on every way out.
  void evaluate_(double* x, double* f, JacobianMatrix* J);
  // Opens a differentiation state with one direction per unknown and writes x
  // into the unknowns with cleared derivatives; the caller's ActiveStateGuard
  // closes the state.
  void loadUnknowns_(const double* x);

  // The differentiation state of one evaluation: opened with n directions,
  // closed (unknowns unseeded, state popped) at most once.
  void openActiveState_(int directions);
  void closeActiveState_();

  // Closes the evaluation's state on every way out of a scope.
  class ActiveStateGuard {
   public:
    explicit ActiveStateGuard(ObjectiveNleAuto& objective) : objective_(objective) {}
    ActiveStateGuard(const ActiveStateGuard&) = delete;
    ActiveStateGuard& operator=(const ActiveStateGuard&) = delete;
    ~ActiveStateGuard() { objective_.closeActiveState_(); }

   private:
    ObjectiveNleAuto& objective_;
  };

  std::vector<Vurex::Value*> xp_;
  std::vector<std::string> names_;
  std::vector<Vurex::Value> residuals;
  // Jacobian fill: the factor of each column and the sum of the magnitudes
  // written into it (kept between calls so a fill allocates nothing).
  std::vector<double> columnScales_;
  std::vector<double> columnSums_;

 private:
  bool stateOpen_ = false;
};
