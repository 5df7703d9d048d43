#pragma once
// SolverNleInterface: the abstract nonlinear-equation solver of the
// equation-oriented models (flashes, units, exchangers, flowsheets).
//
// It holds the variable vector x (in the objective's scaled variables), the
// residual vector F_ and the Jacobian J of one objective, and the settings of
// the Newton iteration. A concrete solver combines the Newton algorithm
// (SolverNleRecipes) with exactly one Jacobian mixin: Numeric (forward finite
// differences) or Automatic (derivatives packed by the objective); this class
// is their shared virtual base.
//
// Calling order of an owner: construct with the objective; resize to its size;
// optionally setStepFactor, setMaxIterations, setTolerances, setMerit,
// setHeldUnknown (a SettingsScope sets them for a sub-solve); put the start
// point into x() (ObjectiveNleAuto::init); solve; read the result code,
// message, failed() and iterations().
//
// Trace rule of the solver classes: a line of level k prints when
// globalVerbosity + verbosity - 3 > k (verifySolution has its own thresholds).

#include "vurex/core/JacobianMatrix.h"
#include "vurex/utility/Diagnostic.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

class ObjectiveNleInterface;

// The largest residual found by verifySolution: its index and value.
struct ResidualMaximum {
  int index = 0;
  double value = 0.0;

  // |value|, infinite where it is not a number: a merit every finite
  // residual beats.
  double magnitudeOrInfinity() const {
    return std::isnan(value) ? std::numeric_limits<double>::infinity() : std::fabs(value);
  }
};

// The largest of F[0..n) in magnitude, a value that is not a number being
// the largest (the first one found); the first one on ties.
ResidualMaximum largestMagnitudeOrNaN(const double* F, int n);
// The same over F[i] / scales[i], the value so scaled: a row judged against
// an infinite scale counts for nothing while its residual is finite, and as
// not a number where it is not (a row that broke down decides whatever its
// scale).
ResidualMaximum largestScaledMagnitudeOrNaN(const double* F, const double* scales, int n);

class SolverNleInterface : public Diagnostic {
 public:
  explicit SolverNleInterface(ObjectiveNleInterface* objective);
  SolverNleInterface(const SolverNleInterface&) = delete;
  SolverNleInterface& operator=(const SolverNleInterface&) = delete;
  ~SolverNleInterface() override = default;

  // --- size and settings --------------------------------------------------
  // Reallocates x and F_ for n unknowns (nothing happens for the present
  // size). J takes its storage, dense or sparse, on its first use after
  // that: an owner that never solves holds none.
  virtual void resize(int n);
  // Each argument replaces its tolerance unless it is exactly 0.
  virtual void setTolerances(double ALF, double TOLX, double TOLF, double TOLMIN) = 0;
  void setStepFactor(double factor) { stepFactor_ = factor; }
  void setMaxIterations(int count) { maxIterations_ = count; }
  // A solve that supports it ends, as failed, when its largest residual has
  // not halved within this many iterations: a start out of Newton's reach
  // shows it long before the iteration limit. 0 (the default) never ends it
  // so.
  void setStallWindow(int iterations) { stallWindow_ = iterations; }
  // The largest |F_i| below which a solve has converged (set through
  // setTolerances).
  virtual double residualTolerance() const = 0;

  // What the line search accepts a trial on.
  enum class Merit {
    // 0.5·Σ F_i², lowered enough for the step taken (the default).
    halfSumOfSquares,
    // The largest |F_i|, NaN counting as infinite, lowered at all. It is not
    // smooth: a rejected trial halves the step (at most `halvings` times of
    // the settings, halvingsOfTheLargestResidual by default) and no step is
    // too short, but none that fails all these trials is taken.
    largestResidual,
  };
  void setMerit(Merit merit) { merit_ = merit; }
  Merit merit() const { return merit_; }
  static constexpr int halvingsOfTheLargestResidual = 4;

  // An unknown the Newton steps leave where it is: row `row` of the
  // Jacobian becomes that unknown's unit row and residual `row` is left
  // out. Unknown -1 (the default) holds none.
  struct HeldUnknown {
    int unknown = -1;
    int row = -1;
  };
  void setHeldUnknown(HeldUnknown held) { held_ = held; }
  HeldUnknown heldUnknown() const { return held_; }

  // The settings above taken together, for a solve of different settings
  // inside another's (a residual tolerance of 0 keeps the present one).
  struct Settings {
    int maxIterations;
    int stallWindow;
    double stepFactor;
    double residualTolerance;
    Merit merit;
    HeldUnknown held;
    // The halvings of a step under the largest-residual merit.
    int halvings = halvingsOfTheLargestResidual;
    // A solve that takes its first step whatever its start (a polish step
    // past the tolerance) evaluates the start once, with the Jacobian,
    // where another evaluates the residuals first and then both.
    bool jacobianAtStart = false;
  };
  Settings settings() const;
  void apply(const Settings& settings);
  // Sets a solver's settings for its lifetime and puts back, on every way
  // out (an exception included), those it found and the record of the last
  // solve (iterations and evaluations): the solves in its scope are
  // another's sub-solves.
  class SettingsScope {
   public:
    SettingsScope(SolverNleInterface& solver, const Settings& settings);
    ~SettingsScope();
    SettingsScope(const SettingsScope&) = delete;
    SettingsScope& operator=(const SettingsScope&) = delete;

   private:
    SolverNleInterface& solver_;
    Settings kept_;
    int iterations_;
    int residualEvaluations_;
    int jacobianEvaluations_;
  };

  // --- evaluation ---------------------------------------------------------
  // Merit function of n residuals: 0.5·Σ F_i².
  virtual double ssq(const double* F) const = 0;
  // Residuals at x into F_ (one objective evaluation without a Jacobian);
  // returns ssq(F_).
  virtual double calculateF();
  // Residuals and Jacobian at x; returns ssq(F_).
  virtual double calculateFJ() = 0;

  // --- solution -----------------------------------------------------------
  // Runs the iteration from x; returns a result code (0 converged, negative
  // converged with reservations, positive failed).
  virtual int solve() = 0;
  virtual std::string message(int code) const = 0;
  // Re-evaluates the residuals at the objective's present values and reports
  // the largest (the first one on ties).
  virtual ResidualMaximum verifySolution() = 0;
  // The same for the residuals alone, where a solver's verifySolution also
  // fills its Jacobian: a check between steps that builds its own.
  virtual ResidualMaximum verifyResiduals() { return verifySolution(); }
  // Where verifyResiduals leaves the models as they stand and moves only the
  // unknowns (by their scaling's round trip), moves them so without the
  // evaluation and returns true; false where the check cannot be had
  // without it.
  virtual bool settleUnknowns() { return false; }
  // True when ssq of the residuals last evaluated exceeds 0.001, is NaN or is
  // not finite.
  bool failed() const;
  // Index and value of the largest |F_i| of the residuals last evaluated, a
  // residual that is not a number being the largest (the first one found);
  // what a convergence test reads.
  ResidualMaximum largestResidualOrNaN() const;

  // --- state --------------------------------------------------------------
  int size() const { return n_; }
  double* x() { return x_.data(); }
  const double* x() const { return x_.data(); }
  double* F() { return F_.data(); }
  const double* F() const { return F_.data(); }
  JacobianMatrix& J() { return jacobian_(); }
  ObjectiveNleInterface* objective() const { return objective_; }
  int maxIterations() const { return maxIterations_; }
  int stallWindow() const { return stallWindow_; }
  double stepFactor() const { return stepFactor_; }
  int halvings() const { return halvings_; }
  // Index of the iteration in progress; after solve, the iterations done.
  int iterations() const { return iterations_; }
  // Evaluations of the last solve (reset at its start).
  int residualEvaluations() const { return residualEvaluations_; }
  int jacobianEvaluations() const { return jacobianEvaluations_; }

 protected:
  // Offset for VUREX_TRACE that realises "global + verbosity - 3 > level".
  int traceVerbosity() const { return verbosity_ - 4; }
  void resetCounters() { residualEvaluations_ = jacobianEvaluations_ = 0; }
  // Index and value of the largest |F_i| (NaN passed over, first on ties).
  ResidualMaximum largestResidual() const;
  // The check of verifySolution from the scaled x: one evaluation (with J
  // when given) between scalex and unscalex (unscaleEvaluated with
  // `modelAtX`, J being null), the residuals traced under `self`; returns
  // the largest.
  ResidualMaximum verifyAt_(const char* self, JacobianMatrix* J, bool modelAtX = false);
  // J_, sized for the present n on its first use.
  JacobianMatrix& jacobian_();

  int n_ = 0;
  ObjectiveNleInterface* objective_;
  int maxIterations_ = 200;
  int stallWindow_ = 0;
  double stepFactor_ = 0.5;
  Merit merit_ = Merit::halfSumOfSquares;
  HeldUnknown held_;
  int halvings_ = halvingsOfTheLargestResidual;
  bool jacobianAtStart_ = false;
  int iterations_ = 0;
  std::vector<double> F_;
  std::vector<double> x_;
  JacobianMatrix J_;
  int residualEvaluations_ = 0;
  int jacobianEvaluations_ = 0;
};
