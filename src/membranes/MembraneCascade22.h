#pragma once
// MembraneCascade22<Stage>: what every cascade of two-side membrane modules
// shares, whatever its stage model (Membrane22Rtsc, Membrane22Linear). A
// cascade of n ("stages", at least 2) stages "GM1" ... "GMn" behaves as one
// long two-side module: "FEED" enters the first stage's retentate side from
// the cascade's inlet "in1" ("retein"), "PERMEATESWEEP" a permeate side from
// "in2" ("permin"); the retentate product leaves the last stage at "out1"
// ("reteout"), the permeate product at "out2" ("permout"). Before every pass
// each stage gets A / n, both compartment drops over n and the cascade's
// permeances; after it "stageCut" is the permeate product's molar flow less
// the sweep's over that of the feed (0 without a feed).
//
// Two arrangements, built by the derived classes' constructors:
// - co-current: retentate and permeate both run from "GM1" to "GMn"; the
//   sweep enters "GM1", the permeate product is "PERMEATE" n; no cycle.
// - counter-current: the permeate runs back from "GMn" to "GM1"; the sweep
//   enters "GMn", the permeate product is "PERMEATE" 1. The interstage
//   permeates "PERMEATE" 2 ... n are the torn streams of the sequential
//   solution: setup cuts them, and before the first pass of a cascade that
//   was never calculated each torn half "PERMEATE" i "bis" starts as the
//   sweep on the cascade's inlet "in2", its pressure lowered by (i - 1) / n
//   of the permeate drop. So the cascade must sit inside a flowsheet that
//   feeds "in2": alone it fails with "the inlet is not connected".
//
// A new cascade hands its creation settings to every stage. The string
// setting "sweepStageDrivingForce" goes to the stage that the sweep enters
// alone, as its "drivingForce" (see Membrane22Linear; stage models without
// that setting ignore it): there the permeate composition jumps from the
// sweep's to that of the local permeation within a sliver of the module, a
// profile that a mean of inlet and outlet misses and a perfectly mixed
// stage bounds, while the smooth profiles of the other stages keep their
// mean.
//
// The stages and the streams exist only in a new cascade; a restored one
// gets them back from the store, each stage with its own "drivingForce".

#include "vurex/flowsheet/FlowSheet.h"
#include "vurex/persistency/Quantity.h"

#include <string>
#include <vector>

struct StageInputs;

class Stream;

template <class Stage>
class MembraneCascade22 : public FlowSheet {
 public:
  ~MembraneCascade22() override;

  // "GM" followed by i, for 1 <= i <= n (reported invariants otherwise).
  std::string stagename(int i) const;
  // Stage i as the module it is; ErrorDynamicCast naming `caller` otherwise.
  Stage& stage(int i, const char* caller);

  // The tag of the permeate product, the stream on "out2".
  virtual const std::string& permeateProduct() const = 0;
  // The stages' inputs that the cascade sets lose their input flag first.
  void deriveInputs() override;
  // The stages' area and drop shares and permeances.
  std::vector<const Vurex::Value*> numbersSetOnParts() override;

  std::vector<Quantity> permeance; // "permeance[i]" [GPU], handed to every stage
  // membrane area of the cascade [m2]
  Quantity VUREX_ITEM(A, "Membrane area", 1.0, "m2", Role::input, Range::positive);
  // whole retentate drop [Pa]
  Quantity VUREX_ITEM(deltaPretentate, "Retentate compartment pressure drop", 0.0, "Pa",
                      Role::input, Sign::difference);
  // whole permeate drop [Pa]
  Quantity VUREX_ITEM(deltaPpermeate, "Permeate compartment pressure drop", 0.0, "Pa", Role::input,
                      Sign::difference);
  // (permeate - sweep) over feed
  Quantity VUREX_ITEM(stageCut, "Fraction of feed to permeate", 0.1, "", Role::output);
  // n
  Integer VUREX_ITEM(stages, "total number of stages", 10);

 protected:
  enum class Flow { coCurrent, counterCurrent };

  // The items and "stages" (default 10, 1 < n < 2147483647), errors named
  // after `constructor`, the most derived class's.
  MembraneCascade22(const char* constructor, Defaults defaults, int id, Persistency* store,
                    Node* parent, Node* root);

  // The most derived constructor's part: for a new cascade (no store) the
  // stages and the streams of `flow`, traced as `constructor`; always the
  // four port synonyms.
  void build_(Flow flow, const Defaults& defaults, Persistency* store, const char* constructor);
  // Every stage's area, drops and permeances from the cascade's.
  void passToStages_(const char* caller);
  // "stageCut" from the permeate product, then the calculation count.
  void collectStageCut_(const char* caller);
  // The quantities that pre sets on every stage lose their input flag.
  void markStageInputsAsOutputs_(const char* caller);
  // What the cascade sets on the stages, as its inputs give it now.
  StageInputs stageInputs_(const char* caller);

  // --- counter-current ---------------------------------------------------------------
  // setup: the stage flags, then the interstage permeates cut, traced ten
  // levels below the usual ones (shown at every ordinary verbosity).
  void setupCounterCurrent_(const char* caller);
  // The torn halves from the sweep on "in2" (first pass only). With
  // `permeateOrder` each takes the pressure it has downstream of the stages
  // between it and the sweep, lowered by (n - i + 1) / n of the permeate
  // drop; without, by (i - 1) / n, as a cascade always started.
  void startTornPermeates_(const char* caller, bool permeateOrder = false);
  // n + n / 2.
  int counterCurrentPasses_() const;
  // After a sequential pass: each stage's permeate inlet and outlet as the
  // pass left them.
  void recordPermeateSides_(const char* caller);
  // Before the next pass: the torn permeates from the sweep's end on, each
  // the outlet of its stage moved by the change of that stage's inlet since
  // the pass (component flows and pressure; the molar enthalpy stays the
  // outlet's), so that the permeate side balances every stage's permeation
  // of the pass at once instead of one stage further per pass. A
  // component's flow stays within half and twice its outlet's. False, and
  // nothing done, without a pass recorded since the start.
  bool accumulateTornPermeates_(const char* caller);

  // The stages, found once by tag with the flows that every post reads
  // (the children keep their places; cuts add and remove only "bis"
  // streams).
  const std::vector<Stage*>& stageUnits_(const char* caller);

 private:
  // The stages, each with the cascade's creation settings; the one the sweep
  // enters (`sweepStage`) takes "sweepStageDrivingForce", where given, as its
  // "drivingForce".
  void addStages_(const Defaults& defaults, int sweepStage);
  // A "StreamVapor" stream of the cascade.
  void addStream_(const Defaults& defaults, const std::string& tag, const std::string& description,
                  const std::string& fromTag, const std::string& fromPort, const std::string& toTag,
                  const std::string& toPort);
  void wireCoCurrent_(const Defaults& defaults, const char* constructor);
  void wireCounterCurrent_(const Defaults& defaults, const char* constructor);

  // The registered type of the stages and the source that the stage-name
  // invariants name.
  static const char* stageType_();
  static const char* source_();

  std::vector<Stage*> stageList_;
  // A permeate side's pressure [Pa] and component flows [kmol/s].
  struct PermeateState {
    Vurex::Value P;
    std::vector<Vurex::Value> flows;
  };
  static PermeateState permeateState_(const Stream& stream);
  // Stage i's at i - 1, from the last recorded pass.
  std::vector<PermeateState> recordedInlets_;
  std::vector<PermeateState> recordedOutlets_;
  const Vurex::Value* feedFlow_ = nullptr;
  const Vurex::Value* sweepFlow_ = nullptr;
  const Vurex::Value* permeateFlow_ = nullptr;
};

class Membrane22Rtsc;
class Membrane22Linear;
template <>
const char* MembraneCascade22<Membrane22Rtsc>::stageType_();
template <>
const char* MembraneCascade22<Membrane22Rtsc>::source_();
template <>
const char* MembraneCascade22<Membrane22Linear>::stageType_();
template <>
const char* MembraneCascade22<Membrane22Linear>::source_();
extern template class MembraneCascade22<Membrane22Rtsc>;
extern template class MembraneCascade22<Membrane22Linear>;
