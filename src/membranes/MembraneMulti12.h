#pragma once
// MembraneMulti12: the free-flow, multi-stage one-side membrane model, a
// flowsheet of "stages" one-side modules (type "typeV", tags GM1 ... GMn) in
// series on the retentate side, whose permeates the mixer "MIX" collects:
//
//   FEED -> GM1 -> RETENTATE1 -> GM2 -> ... -> GMn -> RETENTATE
//           GMi -> PERMEATEi -> MIX -> PERMEATE
//
// Ports: "feed" = "in1" (FEED), "permeate" = "out1" (PERMEATE), "retentate"
// = "out2" (RETENTATE), so the flowsheet can take a module's place.
//
// Before every pass the flowsheet's area and retentate pressure drop are
// divided evenly among the stages, and its permeate pressure and permeances
// are copied to every stage; on the first pass of a new flowsheet each
// stage's "stageCutEst" starts at 1 - v^(1/n), v the flowsheet's
// "stageCut". After every pass "stageCut" is the permeate's molar flow over
// the feed's. One assignment per stage closes "stageCutEst" on the stage's
// "stageCut". The arrangement has no recycle, hence no cut. Its own go
// passes until every estimate has closed relative to its stage cut, as its
// simultaneous solve would close it, or ends with an error.

#include "vurex/flowsheet/FlowSheet.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Type.h"
#include "vurex/persistency/TypeName.h"

#include <string>
#include <vector>

struct StageInputs;

class MembraneMulti12 : public FlowSheet {
 public:
  // "stages" must lie strictly between 1 and 2147483647 (10 when missing);
  // "typeV" names the stage type ("Membrane12Rtsc" when missing). Without a
  // store the stages, the mixer and the streams are created.
  MembraneMulti12(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~MembraneMulti12() override;

  static constexpr const char* typeName = "MembraneMulti12";
  const std::string& type() const override { return typeNameOf<MembraneMulti12>(); }

  // The tag of stage i, 1 <= i <= n: "GM" and i.
  std::string stagename(int i) const;

  // --- FlowSheet ------------------------------------------------------------------------
  void pre(int solutionMode, unsigned level) override;
  void post(int solutionMode, unsigned level) override;
  void makeUserEquations(AssignmentPosition& position) override;
  // The stage quantities that pre writes become outputs of the stages; no
  // cut, and the flowsheet's own setup is not run.
  void setup() override;
  // Its stage cuts may be a few parts per million of the feed: closed
  // relative to their size on its own go (true).
  bool closesAssignmentsRelatively() const override;
  // The stages' inputs that pre sets lose their input flag first.
  void deriveInputs() override;
  // The stages' area share, retentate drop share, permeate pressure and
  // permeances.
  std::vector<const Vurex::Value*> numbersSetOnParts() override;

  // --- value items, in declaration order --------------------------------------------------
  // the stage type
  String VUREX_ITEM(typeV, "the type of the membrane model", "Membrane12Rtsc");
  // total membrane area [m2], input
  Quantity VUREX_ITEM(A, "Membrane area", 1.0, "m2", Role::input, Range::positive);
  // total retentate drop [bar], input
  Quantity VUREX_ITEM(deltaPretentate, "Retentate pressure drop", 0.0, "bar", Role::input,
                      Sign::difference);
  std::vector<Quantity> permeance; // "permeance[i]" [GPU]
  // permeate compartment [bar], input
  Quantity VUREX_ITEM(Ppermeate, "Pressure of permeate compartment", 1.0, "bar", Role::input,
                      Range::positive);
  // permeate flow over feed flow, output
  Quantity VUREX_ITEM(stageCut, "Fraction of feed to permeate", 0.5, "", Role::output);
  // number of stages n
  Integer VUREX_ITEM(stages, "total number of stages", -1);

 private:
  // The quantities of one stage that the flowsheet reads and writes, found
  // once (the stages never change after construction).
  struct StageLinks {
    Vurex::Value* stageCutEst = nullptr; // null for a type without it
    Vurex::Value* stageCut = nullptr;    // found by makeUserEquations
    Vurex::Value* deltaPretentate = nullptr;
    Vurex::Value* A = nullptr;
    Vurex::Value* Ppermeate = nullptr;
    std::vector<Vurex::Value*> permeance;
    std::string equationName;
  };

  Object& stage_(int i, const char* caller);
  std::vector<StageLinks>& stageLinks_(const char* caller);
  // What pre sets on the stages, as the module's inputs give it now.
  StageInputs stageInputs_(const char* caller);

  std::vector<StageLinks> links_;
};
