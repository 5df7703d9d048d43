#pragma once
// SolverNleRecipes: a globally convergent Newton method for F(x) = 0.
//
// Each iteration computes the Newton step p = -J⁻¹·F and takes it in full when
// it reduces the merit function f(x) = 0.5·Σ F_i²; otherwise it backtracks
// along p with a quadratic, then cubic, model of f (line search). Steps longer
// than stpmax = stepFactor·max(|x₀|, n) are shortened to that length first.
// With the largest residual as merit (setMerit) the line search halves the
// step instead; a held unknown (setHeldUnknown) stays out of every step.
//
// Convergence: max |F_i| < TOLF (0.01·TOLF at the start point, which then
// needs no Jacobian), or a relative step below TOLX. The result codes and
// their texts are listed by message(). Numerical trouble never throws: it
// ends solve() with a code; errors raised by the objective pass through,
// except, in monotone mode, at a line-search trial, which they reject.
// On every return the objective's unscalex has been called with the final x,
// so the model's unknowns hold the result.
//
// The step's arrays are allocated by the first solve() after a resize(), the
// Jacobian by its first evaluation; none after that (apart from the sparse
// factorisation).

#include "vurex/core/Automatic.h"
#include "vurex/core/Numeric.h"

#include <limits>
#include <optional>
#include <vector>

class SolverNleRecipes : public virtual SolverNleInterface {
 public:
  // The code of a solve ended by its stall window (see
  // SolverNleInterface::setStallWindow).
  static constexpr int stalled = 4;
  // The code of a solve ended by its iteration limit.
  static constexpr int iterationLimit = 2;
  // The code of a solve whose Newton step left no direction to search: every
  // element zero or not a number (a residual or derivative that is).
  static constexpr int noDirection = 9;

  explicit SolverNleRecipes(ObjectiveNleInterface* objective);

  void resize(int n) override;
  void setTolerances(double ALF, double TOLX, double TOLF, double TOLMIN) override;
  double ssq(const double* F) const override;
  int solve() override;
  std::string message(int code) const override;
  // What ended a solve whose answer its owner judged unconverged, for that
  // owner's failure message: the texts of message() for the failure codes;
  // the others, whose texts speak of convergence, by what the iteration did.
  std::string stopReason(int code) const;

  // --- tolerances ---------------------------------------------------------
  double ALF() const { return ALF_; }
  double TOLX() const { return TOLX_; }
  double TOLF() const { return TOLF_; }
  double TOLMIN() const { return TOLMIN_; }
  double residualTolerance() const override { return TOLF_; }
  // The step limit of the last solve.
  double stpmax() const { return stpmax_; }
  // The moves of the scaled unknowns in the last two iterations of the last
  // solve (after its line search, less before it): lastStep() that of the
  // last, stepBefore() that of the one before; recordedSteps() how many of
  // the two that solve took (0, 1 or 2). Where the steps of a converged
  // solve shrink by halves it met a root its residuals only touch.
  const std::vector<double>& lastStep() const { return lastStep_; }
  const std::vector<double>& stepBefore() const { return stepBefore_; }
  int recordedSteps() const { return recordedSteps_; }

  // --- line search -------------------------------------------------------
  // By default a trial after the first is compared with the trial before it,
  // so an accepted step may raise f above its value at the start of the
  // iteration. Monotone: every trial is compared with f at the start of the
  // iteration, so f never rises.
  void setMonotone(bool monotone) { monotone_ = monotone; }
  bool monotone() const { return monotone_; }
  // Without monotone mode the merit may grow from one iteration to the next
  // without bound, until a Jacobian turns singular far from any solution. A
  // finite limit g rejects every trial whose f exceeds g times the least f
  // met at the start of an iteration of this solve (the line search goes on
  // shortening the step). Infinite by default.
  void setGrowthLimit(double limit) { growthLimit_ = limit; }
  double growthLimit() const { return growthLimit_; }
  // Near the root of a large system the Newton step can be shorter than
  // TOLX times the unknowns; the line search then ends with x reset to the
  // start of the iteration (-5), just above the residual tolerance, unless
  // the step meets the tolerance (always taken). With this set, such a step
  // is taken whenever it lowers f enough. Off by default: the flashes rely
  // on the -5 to hand over to their fallback.
  void setTakeShortSteps(bool take) { takeShortSteps_ = take; }

 private:
  // Backtracking along p from xold; updates x, F_ and f, F_ and f always
  // those of the returned x. Returns 0 (step accepted), -4 (plateau), -5
  // (step below its minimum, x reset to xold and evaluated there again), 8
  // (step length became NaN) or 9 (no usable direction).
  // The Newton step of an iteration from x: f, F_ and J at x, the gradient
  // g_ of f, xold_ = x and p_ = -J⁻¹·F (a held unknown left out). Returns
  // the factorisation's code, 0 unless J is singular. `evaluated`: F_ and J
  // hold x's already (the start evaluated with the Jacobian).
  int newtonStep_(double& f, bool evaluated = false);
  // The code that ends the solve after the line search returned `check`
  // with merit f: 0 where the residuals or the step meet their tolerances,
  // else the line search's failure (-1 where f is at a minimum); none where
  // the iteration goes on.
  std::optional<int> stepVerdict_(int check, double f) const;
  int lnsrch_(double fold, double& f, double stpmax);
  // Ends a line search with x back at xold and the residuals there, not
  // those of the last trial: the convergence test reads them, and the model
  // holds this point; f is their merit. Returns -5.
  int backToStart_(double& f);
  // The line search of the largest residual (see SolverNleInterface::Merit)
  // from xold, whose merit is `fold`: 0 with the first trial that lowers
  // it, else -5 with x reset to xold and evaluated there again. f is the
  // merit of the returned x.
  int halvingSearch_(double fold, double& f);
  // The largest |F_i|, infinite where one is NaN.
  double largestMagnitude_() const;
  // The merit at a trial point of a monotone line search or of the largest
  // residual; infinite when the objective raises an error there.
  double trialMerit_();
  // Throws ErrorRunTime, before anything is evaluated, for a held unknown
  // or row outside the system: the owner's fault.
  void checkHeldUnknown_() const;
  // Row held_.row of J becomes held_.unknown's unit row and p_ leaves that
  // residual out (nothing when no unknown is held).
  void holdUnknown_();
  // unscalex with the final x (only unscaleEvaluated where the last
  // evaluation, of the residuals alone, was at x), then the code
  int finish(int code);
  // The largest residual at the last halving and the iterations since.
  struct StallWatch {
    double reference;
    int iterations;
  };
  // Whether the largest residual after an iteration ends the solve.
  bool stalled_(StallWatch& watch, double largest) const;
  // The progress line of an iteration (global + solver verbosity >= 3): the
  // iteration and f; for a scaled objective also " max residual: " max |F_i|
  // and, when that unknown is a quantity, " in " and its full tag.
  void progressLine_(double f) const;

  double ALF_ = 1e-4;    // sufficient-decrease fraction of the line search
  double TOLX_ = 1e-8;   // relative step; also sets the smallest line-search step
  double TOLF_ = 1e-5;   // largest residual magnitude; relative plateau tolerance
  double TOLMIN_ = 1e-6; // spurious convergence to a minimum of f
  // A backtrack shortens the step to no less than this fraction of the last
  // trial's, and a trial point the model cannot evaluate (monotone mode) to
  // exactly this fraction.
  static constexpr double smallestBacktrack = 0.1;
  // g_, p_ and xold_ sized for the present n.
  void sizeStepArrays_();
  std::vector<double> g_;    // gradient of f at the start of the iteration
  std::vector<double> p_;    // Newton step, then search direction
  std::vector<double> xold_; // x at the start of the iteration
  // The moves of the last two iterations (lastStep, stepBefore).
  std::vector<double> lastStep_;
  std::vector<double> stepBefore_;
  int recordedSteps_ = 0;
  // Records the move of the iteration just ended, x_ less xold_.
  void recordStep_();
  double stpmax_ = 0.0;
  bool monotone_ = false;
  bool takeShortSteps_ = false;
  // The last evaluation was of the residuals alone at x (set by the line
  // search of the largest residual, whose trials are such evaluations).
  bool modelAtX_ = false;
  double growthLimit_ = std::numeric_limits<double>::infinity();
  double leastMerit_ = std::numeric_limits<double>::infinity(); // of this solve
};

class SolverNleRecipesAutomatic : public SolverNleRecipes, public Automatic {
 public:
  SolverNleRecipesAutomatic(int n, ObjectiveNleInterface* objective);
};

class SolverNleRecipesNumeric : public SolverNleRecipes, public Numeric {
 public:
  SolverNleRecipesNumeric(int n, ObjectiveNleInterface* objective);
  void resize(int n) override;
};
