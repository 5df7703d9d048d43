// What the two membrane test beds share.

#include "cases/MembraneTestBed.h"

#include "vurex/utility/Diagnostic.h"

MembraneTestBed::MembraneTestBed(Defaults defaults, int id, Persistency* store, Node* parent,
                                 Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      CaseFlowSheet(defaults, id, store, parent, root) {}

MembraneTestBed::~MembraneTestBed() = default;

// typeT is resolved before the build because it names the type of GM. With a store, the option and
// the results are still set up, but GM and the streams are not built here.
void MembraneTestBed::makeBed(const char* caller, Defaults& defaults, int id, Persistency* store,
                              const std::string& defaultType,
                              const std::vector<StreamSpec>& streams) {
  resolveOption(typeT, defaults, id, store, defaultType);
  addRecoveryAndPurity();
  // The empty list means that a test bed adds no result quantities of its own, such as powers, to
  // recovery and purity.
  markResultOutputs({});
  if (store == nullptr)
    build(caller, defaults, {{"GM", typeT.value(), "Gas membrane unit"}}, streams);
}

void MembraneTestBed::setMembrane() {
  setInput("GM.permeance", 0, 100.0, "GPU");
  // CH4: with 100 GPU for CO2 this makes a CO2/CH4 selectivity of 100 / (10 / 3) = 30.
  setInput("GM.permeance", 1, 10.0 / 3.0, "GPU");
  setInput("GM.permeance", 2, 150.0, "GPU");
  setInput("GM.permeance", 3, 2.0, "GPU");
  setInput("GM.A", 20.0, "m2");
  setInput("GM.deltaPretentate", 0.5, "bar");
}

// The five fractions add up to 1 (0.6 + 0.34 + 0.058 + 0.001 + 0.001); keep that sum when changing
// one of them.
void MembraneTestBed::specifyFeed(const char* caller, double temperature) {
  specifyStream(
      caller,
      {.stream = "FEED",
       .P = 6.5,
       .T = temperature,
       .flow = 0.001,
       .fractions = {{"CH4", 0.6}, {"CO2", 0.34}, {"H2O", 0.058}, {"N2", 0.001}, {"O2", 0.001}}});
}

// The estimate is looked up by its path, so GM must exist and be of a type that has a stageCutEst.
void MembraneTestBed::addStageCutClosure(AssignmentPosition& position,
                                         const Vurex::Value& estimated,
                                         const std::string& rhsText) {
  addUserEquation(position, Q("GM.stageCutEst"), estimated,
                  "Equate calculated stage cut with its estimate", rhsText);
}
