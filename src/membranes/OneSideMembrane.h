#pragma once
// OneSideMembrane: the common part of the one-feed, two-product gas-membrane
// modules with concentrated parameters (Membrane12Rtsc, Membrane12Cstr). The
// feed enters the retentate (high-pressure) compartment; the permeate leaves
// on outlet 1 ("permeate" = "out1"), the retentate on outlet 2 ("retentate"
// = "out2"); further inlets ("in2", ...) are mixed into the feed.
//
// A module does not solve its permeation equations. Before every separator
// calculation it turns the permeances, the area, the compartment pressures
// and the stage-cut estimate "stageCutEst" into the fraction s_i of every
// component that goes to the permeate; afterwards it reports the stage cut
// that results. The enclosing flowsheet closes "stageCutEst" on "stageCut".
// All arithmetic is on dimensioned differentiable values, so the simultaneous
// solution sees how the fractions depend on the estimate.
//
// Inputs that have no permeation in them never abort the calculation and
// never give a NaN; the first rule that applies wins:
//   - "Ppermeate" not > 0: "delta", every permeation factor and every s_i
//     are 0, and the error "Ppermeate must be greater than 0" is recorded;
//   - total inlet flow not above the streams' zero flow
//     (Stream::zeroFlowFlash: a rounding's residue behind a stage that
//     carries its whole feed is no feed) or permeance_i * "A" not > 0:
//     permeationFactor_i and s_i are 0;
//   - "stageCutEst" not > 0 while "delta" times the permeating share of the
//     feed exceeds 1: s_i at the positive root of the closure instead, as
//     a stage cut of 0 closes the closure too but is no answer there;
//   - "stageCutEst" or "delta" not > 0 otherwise: s_i is 0;
//   - the model's own rule (the CSTR module: "stageCutEst" not < 1 gives 1).
// A fraction above one (possible with RTSC) sends the whole component to
// the permeate: the outlet-2 fraction is set to 0 before the separator's
// normalisation, so the result does not depend on earlier calculations.
//
// A stage cut below half that positive root after the calculation (the
// stage sits near the closure's root 0 although permeation is driven) is
// recorded as the error "dead stage: ...". A stage cut of 1 (the whole feed
// permeates) where the closure falls below the cut just short of 1 (the
// permeation factors and the pressure ratio cannot carry the whole feed
// through) is recorded as the error "full stage: ...".
//
// One calculation advances "nCalculations" by two (the separator's count and
// the module's own). Without a stream on "feed" the module records
// "no inlet connected, nothing to do" and changes nothing.

#include "vurex/persistency/Quantity.h"
#include "vurex/units/Separator.h"

#include <vector>

class OneSideMembrane : public Separator {
 public:
  // The qualified names of the concrete class's operations, for trace lines
  // and error trails.
  struct OperationNames {
    const char* constructor;
    const char* go;
    const char* preCalculate;
    const char* postCalculate;
    const char* residuals;
  };

  ~OneSideMembrane() override;

  // --- VertexBase -------------------------------------------------------------------
  // pre_calculate, Separator::go, post_calculate, then one more count.
  void evaluate(int solutionMode, unsigned level) override;

  // --- objective ----------------------------------------------------------------------
  // The separator's residuals (the module adds none), with a trace line of
  // the estimate and the stage cut.
  void calculateResidualsLocal() override;

  // --- Model ---------------------------------------------------------------------------
  // "stageCutEst = <value>: a stage cut outside 0 to 1" for such an
  // estimate (StageCutStart.h).
  std::string unsoundStart() const override;
  // With `on`, every sequential pass starts the stage from the positive root
  // of its stage-cut closure for the feed it gets (true).
  bool startFromOwnAnswer(bool on) override;

  // --- quantities, in declaration order -------------------------------------------------
  std::vector<Quantity> permeance; // "permeance[i]" [GPU], input
  // permeate compartment [bar], input
  Quantity VUREX_ITEM(Ppermeate, "Pressure of permeate compartment", 1.0, "bar", Role::input,
                      Range::positive);
  // retentate drop [bar], input
  Quantity VUREX_ITEM(deltaPretentate, "Retentate pressure drop", 0.0, "bar", Role::input,
                      Sign::difference);
  // membrane area [m2], input
  Quantity VUREX_ITEM(A, "Membrane area", 1.0, "m2", Role::input, Range::positive);
  // estimated stage cut, input and output
  Quantity VUREX_ITEM(stageCutEst, "Estimated stage cut", 0.5, "");
  // retentate compartment [bar], output
  Quantity VUREX_ITEM(Pretentate, "Pressure of retentate compartment", 5.0, "bar", Role::output);
  // fraction of feed to permeate, output
  Quantity VUREX_ITEM(stageCut, "Fraction of feed to permeate", 0.1, "", Role::output);
  // pressure ratio, output
  Quantity VUREX_ITEM(delta, "Pressure ratio", 1.0, "", Role::output, Sign::difference);
  std::vector<Quantity> permeationFactor; // "permeationFactor[i]", output

 protected:
  OneSideMembrane(Defaults defaults, int id, Persistency* store, Node* parent, Node* root,
                  const OperationNames& names);

  // The fraction of a component sent to the permeate, from the pressure
  // ratio, the stage-cut estimate and the component's permeation factor,
  // all positive.
  virtual Vurex::Value permeateSplit(const Vurex::Value& pressureRatio,
                                     const Vurex::Value& cutEstimate,
                                     const Vurex::Value& factor) const = 0;
  // Whether the model gives a fraction without the formula (with the
  // fraction in `split`); called after the common guards.
  virtual bool splitWithoutFormula(const Vurex::Value& cutEstimate, Vurex::Value& split) const;

 private:
  // `solutionMode` as evaluate's: 1 for a sequential pass.
  void pre_calculate(int solutionMode);
  void post_calculate();

  // The steps of pre_calculate, `caller` naming it in traces and errors.
  // The retentate's pressure and its drop from the lowest inlet pressure
  // Pmin, the pressure ratio delta and the outlets' pressure drops.
  void setPressures_(const Vurex::Value& Pmin, const char* caller);
  // Each component's permeation factor from the total inlet flow N; 0 for
  // a stage not fed (fed_).
  void setPermeationFactors_(const Vurex::Value& N);
  // Each component's fraction to the permeate at the stage-cut estimate
  // theta.
  void setPermeateSplits_(const Vurex::Value& theta, const char* caller);

  // The fractions of the feed on inlet 1 that the stage cut sums over, as
  // plain numbers.
  std::vector<double> feedFractions_(const char* caller);
  // Whether the pressure ratio drives a permeating component through, so
  // that the stage-cut closure has a positive root besides 0.
  bool drivesPermeation_(const std::vector<double>& fractions) const;
  // The closure's relative excess at the stage cut t in (0, 1]: the share
  // of the feed that permeates at the estimate t, over t, less 1.
  double closureExcess_(const std::vector<double>& fractions, double t) const;
  // Whether the closure, probed just below a stage cut of 1, does not fall
  // short of it: the permeation factors and the pressure ratio carry the
  // whole feed through, and a stage cut of 1 is the stage's answer.
  bool carriesWholeFeed_(const std::vector<double>& fractions) const;
  // The smallest positive root of the stage-cut closure, from the current
  // pressure ratio and permeation factors: 1 exactly where the stage
  // carries its whole feed (carriesWholeFeed_), below the probe otherwise;
  // drivesPermeation_ must hold.
  double closureRoot_(const std::vector<double>& fractions) const;

  const OperationNames& names_;
  // The positive root of the stage-cut closure of the last calculation, 0
  // when nothing drives permeation.
  double positiveRoot_ = 0.0;
  // Set by pre_calculate when "Ppermeate" is not > 0; post_calculate records
  // the error (the separator clears the errors recorded before it).
  bool permeatePressureInvalid_ = false;
  // Likewise when the retentate's pressure drop leaves no pressure.
  bool retentatePressureInvalid_ = false;
  // Whether the inlets of the last calculation held any flow.
  bool fed_ = false;
  // Set by startFromOwnAnswer.
  bool ownStart_ = false;
};
