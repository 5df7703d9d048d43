#pragma once
// FlashVl: the vapour-liquid flash, the single-phase flash plus the unknown
// "alfa", the molar fraction of the stream in phase 0 (the vapour, or the
// first liquid of a liquid-liquid stream).
//
// With the K-values K_i = y_i / x_i in kVL_, the total composition z is
// split by the Rachford-Rice substitution
//   x_i = z_i / (1 + alfa (K_i - 1)),  y_i = K_i x_i
// and the stream closes the split with the residual sum (y_i - x_i), which
// calculateResidualsRrg corrects so that
//   - a mixture that is all vapour for these K-values (sum z/K <= 1 < sum K z)
//     has its root at alfa = 1, one that is all liquid (sum K z <= 1 <
//     sum z/K) at alfa = 0: the sum's value at that end is taken off in
//     proportion to alfa (to 1 - alfa for the liquid), so that the residual
//     still measures how far the K-values are past the phase boundary;
//   - with every K-value 1 the residual keeps slope 1 in alfa;
//   - outside [alfamin_, alfamax_], the range in which no x_i or y_i exceeds
//     1, the sum follows its tangent at the nearer bound (beyond a pole of
//     the split it would have roots of its own), and alfa is penalised by
//     (1 + |res|) d^2, d its distance to the range, subtracted above the
//     range and added below it: the residual falls with alfa, so it has no
//     root outside the range and pushes alfa back into it. The bounds, the
//     tangent and |res| carry their derivatives in every unknown, so the
//     residual differentiates exactly except where it is not smooth: where
//     the component that sets a bound changes, where a bound reaches 0 or 1,
//     at the bounds themselves and at res = 0 outside the range.
//   - in the stream's own solve, a split whose slope in alfa, sum (y_i -
//     x_i)^2 / z_i, is below 0.01 (a nearly pure feed at its dew or bubble
//     point) is scaled by 0.01 over that slope, a constant: the tolerance
//     then holds alfa, not only the compositions' difference.
//   In mode PA the residual is the plain sum.
// FlashVl never changes the K-values itself: fillkvl (empty here) is for the
// flashes derived from it, and the streams may write kVL_ in their estimates.
//
// The owning stream sets phaseIndexV_ and phaseIndexL_ once its phases exist,
// calls calculateSplit in its prepare_residuals and writes the Rachford-Rice
// residual as its first equilibrium residual. All fractions are
// dimensionless.

#include "vurex/core/Vector.h"
#include "vurex/streams/Flash.h"
#include "vurex/value/Value.h"

#include <cstddef>
#include <vector>

class FlashVl : public Flash {
 public:
  // --- construction ---------------------------------------------------------------
  // Objective "FlashVl"; one K-value (1) and one x and y (0) per component of
  // the present component list; alfa 0.5.
  FlashVl();
  ~FlashVl() override;

  // --- objective ------------------------------------------------------------------
  // Fills kVL_ at P [Pa] and T [K]; `estimate` when called for the starting
  // values. Nothing here.
  virtual void fillkvl(const Vurex::Value& P, const Vurex::Value& T, bool estimate);

  // --- split ----------------------------------------------------------------------
  // x, y, their sums, zk_, kz_, the bounds and the clipped alfa from alfa_
  // and kVL_ (zk_ and kz_ stay 0 in mode PA). Without `splitResidual`, where no
  // Rachford-Rice residual is to follow, zk_ and kz_ stay 0 and the bounds
  // as they were: only that residual reads them.
  void calculateSplit(const Vector& z, bool splitResidual = true);
  // alfamin_ and alfamax_ for z and kVL_; a range narrower than 2.22e-12 is
  // widened to that, even beyond [0, 1]. A component whose x_i or y_i can
  // exceed 1 by no more than 1e-12 at any alfa in [0, 1] bounds nothing: a
  // lone one at its boiling point to round-off leaves [0, 1], and so does a
  // nearly pure one whose K-value is as close to 1.
  void computealfaminmax(const Vector& z);
  // The Rachford-Rice residual of the last split, corrected as above.
  Vurex::Value calculateResidualsRrg();
  // Whether the last calculateResidualsRrg was the sum of (y_i - x_i) over
  // a split inside its range, or its tangent and penalty outside it at a
  // bound set by one component's candidate or a constant, every component in
  // both phases (never in PA), and the corrections it then applied (above):
  // for all vapour or all liquid, for every K-value 1, and the constant
  // scale of a flat split.
  bool plainSplit() const { return plainSplit_; }
  struct SplitCorrections {
    bool allVapour = false;
    bool allLiquid = false;
    bool allOne = false;
    double scale = 1.0;
    // Outside the range: 1 above it, -1 below, 0 inside; the nearer bound's
    // value and the component whose candidate set it (the component count
    // or more: a constant).
    int outside = 0;
    double bound = 0.0;
    std::size_t boundComponent = 0;
  };
  const SplitCorrections& splitCorrections() const { return corrections_; }
  // alfa_ := the middle of [alfamin_, alfamax_], without derivatives.
  void midAlfa();
  // a into [0, 1], keeping its derivatives (unit slope at the bounds).
  void hardclipalfa(Vurex::Value& a);

  // --- read access ----------------------------------------------------------------
  // sum z_i / K_i and sum K_i z_i of the last split, with derivatives.
  const Vurex::Value& zk() const { return zk_; }
  const Vurex::Value& kz() const { return kz_; }

  // --- FlashBase ------------------------------------------------------------------
  // Flash's; the split's residual is scaled where it is flat (see
  // calculateResidualsRrg) from a solve that is not simultaneous on until
  // the next solve.
  int solveFlash(bool simultaneous, bool skip) override;
  // Flash::addUnknowns, then "alfa" (arctangent, 0..1 -> 1..100); solver size
  // (density unknowns) + 3.
  void addUnknowns(Unknowns unknowns, Bounds lower, Bounds upper) override;
  // fillkvl (P, T, true), then Flash::estimate.
  void estimate(const Vurex::Value& P, const Vurex::Value& T) override;
  // Phase 0: alfa (clipped or not); phase 1: 1 - that; any other: 0.
  Vurex::Value& Fraction(PhaseIndex index, bool clipped) override;
  // y for phase 0, x otherwise.
  Vector X(PhaseIndex index) override;
  // Sum of y for phase 0, of x for phase 1, 0 otherwise.
  Vurex::Value& eosRoot(PhaseIndex index) override;

 protected:
  Vurex::Value zk_;
  Vurex::Value kz_;
  Vurex::Value den_; // split denominator of the last component handled
  double alfamin_ = 0.0;
  double alfamax_ = 1.0;
  std::vector<Vurex::Value> kVL_;
  PhaseIndex phaseIndexV_ = PhaseIndex::vapor;
  PhaseIndex phaseIndexL_ = PhaseIndex::liquid1;
  Vurex::Value fractionL_;
  Vurex::Value ySum_;
  Vurex::Value alfa_;
  Vurex::Value alfaClipped_;
  int alfaUnknown_ = -1;  // alfa_'s position among the flash's unknowns
  bool ownSolve_ = false; // the last solve was the stream's own
  bool plainSplit_ = false;
  SplitCorrections corrections_;
  std::vector<Vurex::Value> xL_;
  std::vector<Vurex::Value> yV_;

 private:
  // calculateSplit's loop over the components on plain numbers, where no
  // derivatives are in force and its numbers are fractions without units;
  // false, with nothing changed, elsewhere.
  bool splitOnNumbers_(const Vector& z, bool sums);
  // Outside [alfamin_, alfamax_] (not in mode PA): the sum of (y_i - x_i) at
  // the nearer bound and its slope in alfa, from z and kVL_.
  void tangentOutsideRange_(const Vector& z);
  bool outsideRange_() const;
  // alfaminBound_ or alfamaxBound_, whichever alfa_ is beyond.
  const Vurex::Value& nearerBound_() const;
  // The bound `bound` that `component`'s candidate set, with its derivatives
  // in K and z; `bound` is clipped into [0, 1], where it is a constant, as
  // it is when no component set it (component >= the component count).
  Vurex::Value boundWithDerivatives_(const Vector& z, std::size_t component, double& bound) const;

  Vurex::Value none_; // what Fraction and eosRoot hand out for other phases
  // alfamin_ and alfamax_ with their derivatives in the K-values and z.
  Vurex::Value alfaminBound_;
  Vurex::Value alfamaxBound_;
  // The components that set them (the component count: a constant; more:
  // a bound moved by the widening of a narrow range).
  std::size_t alfaminSource_ = 0;
  std::size_t alfamaxSource_ = 0;
  Vurex::Value rrBound_;
  Vurex::Value rrSlope_;
};
