#pragma once
// MembraneMulti22Rtsc: what the co-current and the counter-current cascades
// of two-side RTSC modules share. A cascade of n ("stages", at least 2)
// Membrane22Rtsc stages "GM1" ... "GMn" behaves as one long two-side module:
// "FEED" enters the first stage's retentate side from the cascade's inlet
// "in1" ("retein"), "PERMEATESWEEP" a permeate side from "in2" ("permin");
// the retentate product leaves the last stage at "out1" ("reteout"), the
// permeate product at "out2" ("permout"). Before every pass each stage gets
// A / n, both compartment drops over n and the cascade's permeances; after
// it "stageCut" is the permeate product's molar flow over that of feed plus
// sweep.
//
// The derived classes build the streams in their own order and name their
// permeate product; the stages and the streams exist only in a new cascade,
// a restored one gets them back from the store.

#include "vurex/flowsheet/FlowSheet.h"
#include "vurex/persistency/Quantity.h"

#include <string>
#include <vector>

class Membrane22Rtsc;

class MembraneMulti22Rtsc : public FlowSheet {
 public:
  ~MembraneMulti22Rtsc() override;

  // "GM" followed by i, for 1 <= i <= n (reported invariants otherwise).
  std::string stagename(int i) const;
  // Stage i as the module it is; ErrorDynamicCast naming `caller` otherwise.
  Membrane22Rtsc& stage(int i, const char* caller);

  // The tag of the permeate product, the stream on "out2".
  virtual const std::string& permeateProduct() const = 0;

  // No assignments of its own.
  void makeUserEquations(AssignmentPosition& position) override;

  std::vector<Quantity> permeance; // "permeance[i]" [GPU], handed to every stage
  Quantity A;                      // "A": membrane area of the cascade [m2]
  Quantity deltaPretentate;        // "deltaPretentate": whole retentate drop [Pa]
  Quantity deltaPpermeate;         // "deltaPpermeate": whole permeate drop [Pa]
  Quantity stageCut;               // "stageCut": permeate over feed plus sweep
  Integer stages;                  // "stages": n

 protected:
  // The items and "stages" (default 10, 1 < n < 2147483647), errors named
  // after `constructor`, the most derived class's.
  MembraneMulti22Rtsc(const char* constructor, Defaults defaults, int id, Persistency* store,
                      Node* parent, Node* root);

  // The n stages, "Gas membrane unit" each.
  void addStages_(const Defaults& defaults);
  // A "StreamVapor" stream of the cascade.
  void addStream_(const Defaults& defaults, const std::string& tag, const std::string& description,
                  const std::string& fromTag, const std::string& fromPort, const std::string& toTag,
                  const std::string& toPort);
  // The four port synonyms of the module.
  void registerPortSynonyms_();
  // Every stage's area, drops and permeances from the cascade's.
  void passToStages_(const std::string& permeate, const char* caller);
  // "stageCut" from the product `permeate` (the same on every call), then
  // the calculation count.
  void collectStageCut_(const std::string& permeate, const char* caller);
  // The quantities that pre sets on every stage lose their input flag.
  void markStageInputsAsOutputs_(const char* caller);

 private:
  // The stages and the flows that every pass reads, found once by tag (the
  // children keep their places; cuts add and remove only "bis" streams).
  void resolve_(const std::string& permeate, const char* caller);

  std::vector<Membrane22Rtsc*> stageUnits_;
  const Vurex::Value* feedFlow_ = nullptr;
  const Vurex::Value* sweepFlow_ = nullptr;
  const Vurex::Value* permeateFlow_ = nullptr;
};
