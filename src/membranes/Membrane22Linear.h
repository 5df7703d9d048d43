#pragma once
// Membrane22Linear: the two-feed, two-product gas-membrane module with the
// closed-form "linear average" permeation model. A retentate compartment fed
// at "retein" (in1) and left at "reteout" (out1) faces a permeate
// compartment fed by a sweep at "permin" (in2) and left at "permout" (out2).
//
// With the estimate S ("stageCutEst") of the share of both feeds that leaves
// on the permeate side, each side's mole fraction taken as the mean of its
// inlet and outlet value and each side's pressure as the mean of a linear
// profile, the component balance
//   theta_i lambda_i - N2 x2_i / N
//     = f_i [delta (x1_i + x1'_i) / 2 - (x2_i + x2'_i) / 2],
//   x1'_i = (1 - theta_i) lambda_i / (1 - S),  x2'_i = theta_i lambda_i / S
// has the exact solution
//   theta_i = [lambda_i + (1 - S) x1_i - (1 - S) x2_i / delta
//              + 2 (1 - S) N2 x2_i / (N f_i delta)]
//           / (lambda_i [1 + ((1 - S) / delta) (2 / f_i + 1 / S)])
// with N = N1 + N2, lambda_i = (n1_i + n2_i) / N, the pressure ratio
// delta = (P1 - deltaPretentate / 2) / (P2 - deltaPpermeate / 2) and the
// permeation factor f_i = permeance_i A (P2 - deltaPpermeate / 2) / N.
// With the string option "drivingForce" = "outlet" both compartments are
// perfectly mixed instead: each side's mole fraction is its outlet value,
//   theta_i lambda_i - N2 x2_i / N = f_i [delta x1'_i - x2'_i],
// whose exact solution
//   theta_i = [lambda_i + (1 - S) N2 x2_i / (N f_i delta)]
//           / (lambda_i [1 + ((1 - S) / delta) (1 / f_i + 1 / S)])
// lies in [0, 1] for every 0 < S < 1: a stage can move at most what its
// feeds hold, however large it is. Where a sweep of another composition
// than the local permeate enters, the mean of the linear model keeps half
// of the sweep's fraction in the driving force and asks for more than the
// sweep holds; the mixed stage is only first-order accurate in the stage
// count but never bounded. "mean" (the default, and the value of a module
// stored without the option) is the linear average above.
//
// "bounded" weighs each compartment's inlet and outlet fractions by the
// length of the stage against the relaxation of that component's fraction:
// with a the weight of the retentate inlet and b that of the sweep,
//   x1m_i = a x1_i + (1 - a) x1'_i,  x2m_i = b x2_i + (1 - b) x2'_i,
//   theta_i lambda_i - N2 x2_i / N = f_i [delta x1m_i - x2m_i],
//   theta_i = [(1 - S) N2 x2_i / (N f_i delta) + a (1 - S) x1_i
//              + (1 - a) lambda_i - b (1 - S) x2_i / delta]
//           / (lambda_i [(1 - S) / (f_i delta) + 1 - a
//                        + (1 - b) (1 - S) / (delta S)]),
// a = 1 / (16 + mu1^4)^(1/4) with mu1 = f_i delta N / N1 and
// b = 1 / (16 + mu2^4)^(1/4) with mu2 = f_i N / N2 (0 for an inlet without
// flow). A stage short against the relaxation keeps the linear average
// (a and b within mu^4 / 512 of 1/2, so the cascade stays second order in
// its stage count); in a long one the weights tend to 1 / mu, the inlet's
// weight in the mean of an exponential profile. Since a < N1 / (N f_i
// delta) and b < N2 / (N f_i), both outlets stay positive: theta_i lies in
// [0, 1] for every 0 < S < 1, wherever the sweep enters and however large
// the stage, which the linear average cannot promise where a CO2-rich
// sweep meets a lean retentate at high capture.
//
// theta_i is the share of component i's combined feed that the embedded
// MultiReactionTransfer moves to the permeate side; it is not clipped, the
// transfer bounds its rates by one common factor (an error of the module).
// permeateShare() = sum lambda_i theta_i, the permeate side's share of N as
// the transfer applied it, is what S estimates: the holding flowsheet
// equates "stageCutEst" with it. "stageCut" is the feed's share moved,
// (permeate - sweep) / feed.
//
// Outside the formula's domain, the first rule that applies wins:
// - no flow at all (N not above 0): f_i and lambda_i 0, every theta_i 0.5,
//   so "stageCut" and permeateShare() are 0 (the transfer records its own
//   bypass);
// - a mean permeate pressure not above 0: "delta" and every f_i 0, and the
//   calculation records "mean permeate pressure must be greater than 0";
// - a component in neither feed: theta_i 0.5;
// - f_i = 0 (no permeance, area or permeate pressure): the limit
//   theta_i = n2_i / (n1_i + n2_i), nothing crosses the membrane;
// - S = 0: the limit theta_i = 0, with zero derivatives.
// An estimate S of exactly 0 or 1 meets the closure S = permeateShare()
// whatever the stage (nothing or everything moves), and a solve meets it to
// its tolerance a rounding inside; where the closure probed just inside
// that bound leads away from it, an estimate within the probe of the bound
// is the error "dead stage: stage cut <S> ..." or "full stage: stage cut
// <S> ...".
//
// The module is a two-couple MultiExchanger (calculation mode "Ts", wall
// coefficient 0.01 W/(m2*K) per side, MTDoption "LmtdClipped") with one
// multi-phase reaction, a MultiReactionTransfer. One calculation (go) adds
// two to "nCalculations": the exchanger's count and the module's own.

#include "membranes/TwoSideMembrane.h"

#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/TypeName.h"

#include <string>

class Membrane22Linear : public TwoSideMembrane {
 public:
  // The settings "nmultiReactions" 1, "nStreams" 2 and
  // "embeddedTypemultiReactions[0]" "MultiReactionTransfer" where the caller
  // gave none. ErrorRunTime when the exchanger has other than two couples or
  // no multi-phase reaction, or "drivingForce" is neither "mean" nor
  // "outlet"; ErrorDynamicCast when its first one is not a
  // MultiReactionTransfer.
  Membrane22Linear(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Membrane22Linear() override;

  // --- objective ------------------------------------------------------------------
  // The exchanger's residuals; the module adds none.
  void calculateResidualsLocal() override;
  // The exchanger's unknowns, registered once per object.
  void setup_of() override;

  // --- Model -----------------------------------------------------------------------
  // "stageCutEst = <value>: a stage cut outside 0 to 1" for such an
  // estimate (StageCutStart.h).
  std::string unsoundStart() const override;
  // With `on`, every sequential pass starts the stage from its answer for
  // the feeds it gets: the positive root of its stage-cut closure, exactly 1
  // where the closure carries both feeds through (true).
  bool startFromOwnAnswer(bool on) override;

  // --- Model -----------------------------------------------------------------------
  static constexpr const char* typeName = "Membrane22Linear";
  const std::string& type() const override { return typeNameOf<Membrane22Linear>(); }

  // S
  Quantity VUREX_ITEM(stageCutEst, "Estimated stage cut", 0.5, "");
  // "mean", "outlet" or "bounded" (the stored description names the first
  // two, as every stored module has it)
  String VUREX_ITEM(drivingForce, "mole fractions of the driving force: mean or outlet", "mean");

 private:
  // Started from its own answer: "stageCutEst" at closureRoot_ where the
  // closure has a positive root, as it was otherwise.
  void startSequentialPass_(const Feeds& feeds) override;
  // The closed-form theta_i with the domain rules above.
  void setShares_(const Feeds& feeds, const char* caller) override;
  // theta_i at the estimate S.
  Vurex::Value componentShare_(std::size_t i, const Vurex::Value& S, const Feeds& feeds) const;
  // sum lambda_i theta_i at the estimate S, as a plain number.
  double permeateShareAt_(double S, const Feeds& feeds) const;
  // At an estimate within the probe of 0 or 1 (UnitSolverTolerances::
  // stageCutProbe), where the closure probed just inside leads away from
  // it: "dead stage: stage cut <S> ..." or "full stage: stage cut <S> ...",
  // with the pressure ratio and the probe; empty otherwise.
  std::string boundCutVerdict_(const Feeds& feeds) const;
  // The smallest estimate S in (0, 1] where the closure permeateShare(S) =
  // S stops leading upwards: 1 where it still does just below 1; 0 where it
  // does not lead away from 0 (no flow, no pressure ratio, a dead stage).
  double closureRoot_(const Feeds& feeds) const;
  std::string stageCutBoundError_() const override { return boundCutError_; }
  // Where the linear average would take more from the sweep than it holds,
  // the stage is no longer than the permeate's fall from the sweep's
  // fraction, which keeps its length against the stage's own permeate when
  // the stages multiply (next to the sweep of a counter-current cascade,
  // whatever the stage count): "linear average beyond its range next to a
  // sweep of another composition (drivingForce bounded or outlet)". With
  // the outlet or bounded driving force and an estimate S outside (0, 1),
  // "stage-cut estimate <S> outside 0 to 1 (drivingForce <force> keeps the
  // stage within its feeds otherwise)". The default advice otherwise.
  std::string boundAdvice_(int side) const override;

  enum class Driving { mean, outlet, bounded };
  Driving driving_ = Driving::mean; // "drivingForce"
  // boundCutVerdict_ of the last calculation.
  std::string boundCutError_;
  // Set by startFromOwnAnswer.
  bool ownStart_ = false;
};
