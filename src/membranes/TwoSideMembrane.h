#pragma once
// TwoSideMembrane: the common part of the two-feed, two-product gas-membrane
// modules (Membrane22Rtsc, Membrane22Linear). A retentate compartment fed at
// "retein" (in1) and left at "reteout" (out1) faces a permeate compartment
// fed by a sweep at "permin" (in2) and left at "permout" (out2).
//
// The module is a two-couple MultiExchanger (calculation mode "Ts", wall
// coefficient 0.01 W/(m2*K) per side, MTDoption "LmtdClipped": a feed at the
// wall temperature is no singular point) whose one multi-phase reaction, a
// MultiReactionTransfer, moves the share theta_i of each component's
// combined inlet flow to the permeate side. Before every exchanger
// calculation the module sets both compartment drops, the mean pressures
// of linear profiles Pr = P(retein) - deltaPretentate / 2 and
// Pp = P(permin) - deltaPpermeate / 2, "delta" = Pr / Pp, "N", "Tavg", the
// permeation factors f_i = permeance_i A Pp / N and lambda_i =
// (nr_i + np_i) / N; the concrete model then gives every theta_i. After it,
// "stageCut" is the feed's share that the transfer actually applied moved
// to the permeate side: (permeate flow - sweep flow) / feed flow, 0 without
// a feed. permeateShare() is the permeate side's share of N, (permeate
// flow) / N, which is sum lambda_i theta_i when nothing is bounded and 0
// without flow: the quantity a stage-cut estimate of both feeds closes on.
// A transfer bounded by its factor
// records the error "permeation of <component> exceeds its feed in
// <path>: <advice>" ("sweep" when the permeate side would lose it), <path>
// the module's tags below the case, <advice> the model's (by default "stage
// too large for its permeation model (more stages or less area)" for a stage
// of a multi-stage module, "module too large for its permeation model (less
// area)" for a module of one stage).
//
// A combined inlet flow N not above 0 gives f_i and lambda_i 0; a mean
// permeate pressure not above 0 gives "delta" and every f_i 0 and records
// "mean permeate pressure must be greater than 0". One calculation (go) adds
// two to "nCalculations": the exchanger's count and the module's own.

#include "vurex/persistency/Quantity.h"
#include "vurex/units/MultiExchanger.h"

#include <string>
#include <vector>

class MultiReactionTransfer;
namespace Phase {
class MassMolar;
}

class TwoSideMembrane : public MultiExchanger {
 public:
  // The qualified names of the concrete class's operations, for trace lines
  // and error trails.
  struct OperationNames {
    const char* go;
    const char* preCalculate;
    const char* postCalculate;
  };

  ~TwoSideMembrane() override;

  // pre_calculate, MultiExchanger::go, post_calculate, then the count.
  void evaluate(int solutionMode, unsigned level) override;

  // The transfer the module drives (a child of the module).
  MultiReactionTransfer& transfer() const { return *transfer_; }
  // The permeate flow over both feeds' flow N after the last calculation,
  // with its derivatives; 0 before one.
  const Vurex::Value& permeateShare() const { return permeateShare_; }

  // in1 to out1 [Pa]
  Quantity VUREX_ITEM(deltaPretentate, "Retentate compartment pressure drop", 0.0, "Pa",
                      Role::input, Sign::difference);
  // in2 to out2 [Pa]
  Quantity VUREX_ITEM(deltaPpermeate, "Permeate compartment pressure drop", 0.0, "Pa", Role::input,
                      Sign::difference);
  // mole-weighted inlet temperature [K]
  Quantity VUREX_ITEM(Tavg, "Mol weighted average inlet temperature", 0.0, "K", Role::calculated);
  // (permeate - sweep) / feed
  Quantity VUREX_ITEM(stageCut, "Fraction of feed to permeate", 0.1, "", Role::output);
  // mean pressure ratio Pr / Pp
  Quantity VUREX_ITEM(delta, "Pressure ratio", 1.0, "", Role::output, Sign::difference);
  // both feeds' molar flow [kmol/s]
  Quantity VUREX_ITEM(N, "feeds total mole flow", 0.0, "kmol/s", Role::input, Range::nonNegative);
  std::vector<Quantity> permeance;        // "permeance[i]" [GPU]
  std::vector<Quantity> permeationFactor; // "permeationFactor[i]": permeance A Pp / N
  std::vector<Quantity> lambda;           // "lambda[i]": combined inlet fraction

 protected:
  // The molar totals of both inlets, as pre_calculate read them.
  struct Feeds {
    const Phase::MassMolar& retentate;
    const Phase::MassMolar& permeate;
    bool flowing; // N above 0
  };

  // What the module's exchanger configuration does to a setting the caller
  // passed: keep it (checked after construction) or replace it.
  enum class GivenSettings { kept, replaced };
  // `defaults` with the module's exchanger configuration: one multi-phase
  // reaction, a MultiReactionTransfer, and two couples.
  static Defaults withModuleConfiguration(Defaults defaults, GivenSettings given);

  // `defaults` already carry the module's exchanger configuration; the
  // concrete class registers the quantities in its own order.
  TwoSideMembrane(Defaults defaults, int id, Persistency* store, Node* parent, Node* root,
                  const OperationNames& names, bool requireInlets);

  // Registers permeance (bounded positive), permeationFactor and lambda in
  // this order, configures the exchanger, flags the quantities every module
  // has and names the ports' synonyms.
  void setUpModule_();

  // Calculation mode "Ts", the wall coefficients and the clipped log-mean
  // temperature difference ("LmtdClipped").
  void configureExchanger_();
  // Input and output flags of the quantities every module has.
  void flagQuantities_();
  // The transfer from the module's first multi-phase reaction; its shares
  // become outputs. ErrorDynamicCast naming `caller` for another class.
  void bindTransfer_(Model* reaction, const char* caller);

  // Before the shares of a sequential pass: the model may move its own
  // estimates to its answer for the feeds it gets (by default nothing).
  virtual void startSequentialPass_(const Feeds& feeds);
  // The transfer's theta_i from the feeds and the quantities set before.
  virtual void setShares_(const Feeds& feeds, const char* caller) = 0;
  // What a bounded transfer's error advises, `side` 0 where the feed would
  // lose a component, 1 where the sweep would: "stage too large for its
  // permeation model (more stages or less area)", "module too large for its
  // permeation model (less area)" for a module of one stage.
  virtual std::string boundAdvice_(int side) const;
  // The error of a stage cut at a bound that the model's own equations do
  // not lead to, found by the last setShares_; empty when there is none.
  virtual std::string stageCutBoundError_() const { return {}; }

 private:
  // `solutionMode` as evaluate's: 1 for a sequential pass.
  void pre_calculate(int solutionMode);
  void post_calculate();
  // The transfer's rates set to nothing.
  void clearTransfer_();
  // A transfer bounded in this calculation is an error naming the module
  // and the component that limited it: its stored results would rest on a
  // clipped permeation. Bounds of intermediate iterates are overwritten by
  // the next calculation and stay the transfer's warnings.
  void reportBoundedTransfer_();

  const OperationNames& names_;
  // Without a stream on "retein" or "permin", go records "no inlet
  // connected, nothing to do" and changes nothing.
  const bool requireInlets_;
  MultiReactionTransfer* transfer_ = nullptr;
  Vurex::Value permeateShare_{0.0};
  // The mean permeate pressure was not above 0 in the last pre_calculate.
  bool noPermeatePressure_ = false;
};
