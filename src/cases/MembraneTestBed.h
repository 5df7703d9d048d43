#pragma once
// MembraneTestBed: what the test beds Test and Test2 share: the option
// "typeT" naming the type of their one membrane unit GM, the results
// recovery and purity, GM's inputs and the feed, and the closure of a
// stage-cut estimate on the calculated stage cut.

#include "cases/CaseConventions.h"

#include <string>
#include <vector>

class MembraneTestBed : public CaseFlowSheet {
 public:
  ~MembraneTestBed() override;

  // the registered type of GM
  String VUREX_ITEM(typeT, optionDescription, "");

 protected:
  MembraneTestBed(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);

  // Resolves typeT (class default `defaultType`), makes recovery and purity
  // as outputs and, for a new case, builds GM of the type typeT and
  // `streams`. Runs in the constructor named `caller`.
  void makeBed(const char* caller, Defaults& defaults, int id, Persistency* store,
               const std::string& defaultType, const std::vector<StreamSpec>& streams);
  // GM's permeances of CO2, CH4, H2O and N2 (O2 keeps the unit's value),
  // its area and its retentate pressure drop.
  void setMembrane();
  // FEED: 6.5 bar at `temperature` [K], 0.001 kmol/s of the biogas-like
  // mixture of the five components.
  void specifyFeed(const char* caller, double temperature);
  // GM.stageCutEst := `estimated`, the quantity GM's estimate stands for
  // (written `rhsText` in the assignment).
  void addStageCutClosure(AssignmentPosition& position, const Vurex::Value& estimated,
                          const std::string& rhsText);
};
