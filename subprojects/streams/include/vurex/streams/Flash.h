#pragma once
// Flash: the single-phase flash, a stream's flash stated as a system of
// nonlinear equations and solved by its own Newton solver.
//
// Unknowns, in order: "T" (log scaler, 50..1500 K -> 1..10), "P" (log,
// 1..101325 Pa -> 1..10), then the further unknowns the stream hands to
// addUnknowns, named "beta[k]" (the reduced densities of its
// equation-of-state phases, rational scaler over their bounds -> 1..10). The
// multi-phase flashes append their own unknowns after these.
//
// Residuals, in order, all dimensionless:
//   f[i]      flash mode: PT, RT  1000 (Tset - T) / 298.15 K
//                         PH, RH  (H + h0) / (Hset + h0) - 1
//                         PS      (S + s0) / (Sset + s0) - 1
//             where the offset h0 (s0) is 1 J/kmol (1 J/(kmol*K)) while the
//             set-point is below 0.1 in magnitude, so that a zero set-point
//             gives H / (1 J/kmol) instead of a division by zero;
//   f[i + 1]  pressure: RH, RT  P / 101325 Pa - Prho / 101325 Pa with Prho the
//             stream's pressure at the density set-point; SA the entropy
//             residual above; otherwise P / 101325 Pa - Pset / 101325 Pa;
//   f[i + 2]  the stream's equation-of-state residuals, then its equilibrium
//             residuals.
// A flash whose stream carries no flow is skipped: every residual is 0 plus
// the derivatives of its own unknown, so the solver stops at once and a
// system that embeds the flash keeps a regular Jacobian.
//
// The flash of a stream with one phase keeps that phase's composition in x_
// (the phase's "x" quantities, not owned) and its sum in xSum_.
//
// Units: temperatures K, pressures Pa, molar enthalpy J/kmol, molar entropy
// J/(kmol*K), molar density kmol/m3.

#include "vurex/core/ObjectiveNleAd.h"
#include "vurex/core/SolverNleRecipes.h"
#include "vurex/core/Vector.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/streams/FlashBase.h"
#include "vurex/value/Value.h"

#include <string>
#include <vector>

class Flash : public ObjectiveNleAd, public virtual FlashBase {
 public:
  // --- construction ---------------------------------------------------------------
  // Objective "single phase Flash objective function"; a solver of size 0
  // until addUnknowns.
  Flash();
  ~Flash() override;
  Flash(const Flash&) = delete;
  Flash& operator=(const Flash&) = delete;

  // --- objective ------------------------------------------------------------------
  // prepare_residuals, then the residuals above from `offset` on; returns
  // the count of flash-mode, pressure and equation-of-state residuals.
  unsigned calculateResiduals(std::vector<Vurex::Value>& residuals, unsigned offset) override;
  // The first residual. PA, SA and unknown modes raise ErrorSmartEnum
  // "Flash mode".
  virtual Vurex::Value calculateResidualsFlashMode();
  // P_ into [1e-5 Pa, 1e10 Pa] and T_ into [50 K, 1500 K]; NaN to the maximum.
  virtual void clip_();

  // --- FlashBase: the flash's half ----------------------------------------------------
  void prepare_Flash_residuals() override {}
  // Nothing to estimate for a single phase.
  void estimateEquilibrium(const Vurex::Value& P, const Vurex::Value& T) override;
  // PT (P, T), PH (P, H), RH (rho, H), RT (rho, T), PS (P, S). The mode is
  // stored first; other modes store no set-point and raise ErrorSmartEnum
  // "Flash mode" only when `strict`.
  void setFlash_(int mode, const Vurex::Value& first, const Vurex::Value& second,
                 bool strict) override;
  // Skip flag into zero_residuals_; simultaneous: 0 without solving;
  // otherwise solve from the unknowns' values, clip, return the code.
  int solveFlash(bool simultaneous, bool skip) override;
  std::string solverMessage(int code) override;
  // Registers "T", "P" and "beta[k]" and tunes the solver (size k + 2, step
  // factor 0.5, default TOLMIN, its other tolerances and its iteration limit
  // from FlashTolerances). The lists are emptied.
  void addUnknowns(Unknowns unknowns, Bounds lower, Bounds upper) override;
  SolverNleInterface& solver() override { return solver_; }
  int iterations() override { return solver_.iterations(); }
  // Starting values by mode: PT (Pset, Tset); PA, PH, PS (Pset, T); RH, SA
  // (P, T); RT (P, Tset). Then estimateEos and estimateEquilibrium at the
  // estimates P, T. A mode outside 1..7 raises ErrorSmartEnum.
  void estimate(const Vurex::Value& P, const Vurex::Value& T) override;
  // What estimate does for a start that sets every unknown itself: the
  // iteration count reset, nothing estimated.
  void restartIterations() { solver_.resetIterations(); }
  // 1 for any phase.
  Vurex::Value& Fraction(PhaseIndex index, bool clipped) override;
  // The single phase's composition for any phase.
  Vector X(PhaseIndex index) override;
  // xSum_ for any phase.
  Vurex::Value& eosRoot(PhaseIndex index) override;
  bool converged() override;
  double setPointMiss() override;

  // --- inert solids ---------------------------------------------------------------
  // Splits totalx into the fluid part fluidx and the solid part solidx (solid
  // components, ComponentGeneric::isSolid), each renormalised to sum 1, and
  // returns the fractions of the two parts in fluidFraction and
  // inertFraction. Components absent from totalx are 0 in both.
  void calculateInertSolids(std::vector<Quantity>& totalx, std::vector<Quantity>& solidx,
                            Vector fluidx, Vurex::Value& inertFraction,
                            Vurex::Value& fluidFraction);

 protected:
  // Replaces the bounds of the k-th further unknown (beta[k]), `unknown`.
  void setDensityBounds_(unsigned k, Vurex::Value* unknown, double lower, double upper);
  // The second residual (see above).
  Vurex::Value calculateResidualsPressure();
  // (S + s0) / (Sset + s0) - 1, with the offset rule.
  Vurex::Value entropyResidual_();
  // The first and second residuals of mode PT at T [K] and P [Pa] on any
  // number with the arithmetic of double.
  template <class Number>
  static Number temperatureRow_(const Number& T, double Tset) {
    return temperatureResidualScale * (Tset - T) / referenceTemperature.value();
  }
  template <class Number>
  static Number pressureRow_(const Number& P, double Pset) {
    return P / referencePressure.value() - Pset / referencePressure.value();
  }
  // The temperature residual is 1000 K over the reference temperature: 1 K
  // off gives 3.35.
  static constexpr double temperatureResidualScale = 1000.0;

  Vurex::Value hOffset_; // J/kmol
  Vurex::Value sOffset_; // J/(kmol*K)
  Vurex::Value xSum_;    // sum of the single phase's mole fractions
  std::vector<Quantity>* x_ = nullptr;

 private:
  // The Newton solver of the flash; estimate resets its iteration count.
  class Solver : public SolverNleRecipesAutomatic {
   public:
    explicit Solver(ObjectiveNleInterface* objective)
        : SolverNleInterface(objective), SolverNleRecipesAutomatic(0, objective) {}
    void resetIterations() { iterations_ = 0; }
  };

  Solver solver_;
  Vurex::Value one_; // what Fraction hands out
};
