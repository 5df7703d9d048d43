// What the Figure 7a and 7b CO2-capture cases share: their results, the
// machines' set-points, the flue gas and the results after every pass.

#include "cases/Fig7aCapture.h"

#include "vurex/components/ListComponents.h"

#include <string>

Fig7aCapture::Fig7aCapture(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      CaseFlowSheet(defaults, id, store, parent, root) {}

Fig7aCapture::~Fig7aCapture() = default;

void Fig7aCapture::makeUserEquations(AssignmentPosition&) {}

void Fig7aCapture::addResults() {
  addRecoveryAndPurity();
  markResultOutputs({&powerC1, &powerC2, &power});
}

void Fig7aCapture::setMachines() {
  // The blower's outlet pressure is given. (A named string: assigning the
  // one-letter literal trips a false -Wrestrict of GCC 12.)
  static const std::string outletPressureGiven = "P";
  S("C1.option") = outletPressureGiven;
  setInput("C1.P", 1.1, "bar");
  setInput("C1.theta", 0.7, "");
  setInput("C1.etaM", 0.95, "");
  setInput("C1.etaE", 0.98, "");
  setVacuumPump();
}

void Fig7aCapture::setVacuumPump() {
  setInput("C2.P", 1.0, "bar");
  setInput("C2.T", 313.15, "K");
  setInput("C2.theta", 0.685, "");
  setInput("C2.etaM", 0.95, "");
  setInput("C2.etaE", 0.98, "");
}

void Fig7aCapture::specifyFeed(const char* caller) {
  specifyStream(caller, {.stream = "FEED",
                         .P = 1.0,
                         .T = 293.15,
                         .flow = 20.5139298908,
                         .fractions = {{"CO2", 0.13}, {"N2", 0.87}}});
}

void Fig7aCapture::computeResults(const char* caller) {
  runPost(caller, [&] {
    for (int i = 0; i < NCOMPONENTS; ++i)
      setRecoveryAndPurity(i, shareOfFeed(componentFlow("RETENTATE", i), componentFlow("FEED", i)),
                           moleFraction("RETENTATE", i));
    powerC1 = Q("C1.We");
    powerC2 = Q("C2.We");
    power = powerC1 + powerC2;
  });
}
