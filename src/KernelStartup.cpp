// The kernel's start-up translation unit: the process-wide state that must
// exist before the program's entry, the kernel information record, and the
// kernel's start-up and shut-down.
//
// Static initialisation runs in the order of definition below. Each of the
// framework's initialisers is reference-counted, so its body runs once,
// here, whatever other translation units include the same header:
//   1. differentiation state (vurex/value/Active.h)
//   2. node factory storage (vurex/persistency/NodeFactory.h)
//   3. library registry: globalVerbosity 2, credits list, framework entry
//   4. flowsheet types        (flowsheet subproject)
//   5. unit types             (units subproject), the two multi-phase
//                                reactions last
//   6. stream types           (streams subproject)
//   7. phase types            (phases subproject)
//   8. reaction types         (units subproject)
//   9. membrane types         (the kernel's membrane models), with the
//                                model library's credits entry
//  10. the kernel information record (credits entry, order 20)
// The case catalogue is registered later, by initializeKernel.

// Included first and in this order, each in its own block so that sorting
// the includes keeps it: their static initialisers are 1 and 2 above.
#include "vurex/value/Active.h"

#include "vurex/persistency/NodeFactory.h"

#include "vurex/utility/LibraryRegistry.h"

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>

#include "KernelStartup.h"
#include "cases/CaseCatalogue.h"
#include "membranes/MembraneRegistration.h"
#include "vurex/components/ListComponents.h"
#include "vurex/components/PureComponents.h"
#include "vurex/core/Enumerator.h"
#include "vurex/core/Framework.h"
#include "vurex/core/IterationHistory.h"
#include "vurex/core/ObjectFactory0.h"
#include "vurex/flowsheet/FlowsheetRegistration.h"
#include "vurex/phases/PhaseTypesGuard.h"
#include "vurex/streams/StreamTypesGuard.h"
#include "vurex/units/ReactionRegistration.h"
#include "vurex/units/UnitRegistration.h"
#include "vurex/user/KernelInfo.h"

namespace {

const LibraryRegistry::Guard libraryRegistryGuard;

// Registrations 4 to 9, in this order.
// 4. flowsheet types
const FlowsheetRegistration::Guard flowsheetRegistrationGuard;
// 5. unit types, then the multi-phase reactions
const UnitRegistration::Guard unitRegistrationGuard;
// 6. stream types
const StreamTypesGuard streamTypesGuard;
// 7. phase types
const PhaseTypesGuard phaseTypesGuard;
// 8. reaction types: after the stream and phase types
const ReactionRegistration::Guard reactionRegistrationGuard;
// 9. membrane types and the model library's credits entry
const MembraneRegistration::Guard membraneRegistrationGuard;

// The flow-pattern registry (filled by the static initialiser of its own
// translation unit) and the two iteration histories of the flowsheet
// solution: used here, so that the program links them and both exist before
// the entry even when no command reaches them.
struct CoreRegistries {
  CoreRegistries() {
    flowPatternFactory();
    sequentialIterations();
    simultaneousIterations();
  }
};
const CoreRegistries coreRegistries;

KernelInfo kernelInfoRecord("Rivelt", "Process-modelling demo of gas-membrane separation",
                            "Copyright (C) 2015 the Rivelt developers. All rights reserved.",
                            "00.01.00 [2015/04/10 16:00:00]", "Test2<Membrane22Rtsc>",
                            "7a4c9e21-3f58-4d06-b8e1-5c02fa9d4b37");

KernelInfo& kernelInfo() {
  return kernelInfoRecord;
}

// An enumerator of membrane module types, each option described as its type
// is registered; a type that is not registered raises the node factory's
// error.
Vurex::Core::Enumerator membraneEnumerator(std::string name, std::string description,
                                           std::initializer_list<const char*> types) {
  Vurex::Core::Enumerator enumerator(std::move(name), std::move(description));
  for (const char* type : types)
    enumerator.add({type, NodeFactory::typeDescriptor(type).description});
  return enumerator;
}

} // namespace

void initializeKernel() {
  if (!initializeFramework()) return;
  registerCaseCatalogue();

  components.clear();
  components.add(new purecomps::CO2("CO2", true));
  components.add(new purecomps::methane("CH4"));
  components.add(new purecomps::water("H2O"));
  components.add(new purecomps::N2("N2", true));
  components.add(new purecomps::O2("O2", true));

  kernelInfo().addLanguage("en");
  kernelInfo().addEnumerator(
      membraneEnumerator("MembraneType1", "One-inlet, two-outlets membrane module",
                         {"Membrane12Rtsc", "Membrane12Cstr", "MembraneMulti12<Membrane12Rtsc>",
                          "MembraneMulti12<Membrane12Cstr>"}));
  kernelInfo().addEnumerator(
      membraneEnumerator("MembraneType2", "Two-inlets, two-outlets membrane module",
                         {"Membrane22Rtsc", "Membrane22Linear", "MembraneMulti22RtscCoflow",
                          "MembraneMulti22RtscCounterflow", "MembraneMulti22LinearCoflow",
                          "MembraneMulti22LinearCounterflow"}));
  kernelInfo().addEnumerator(
      membraneEnumerator("MembraneTypeCounterFlow", "Counter-flow membrane module",
                         {"MembraneMulti22RtscCounterflow", "MembraneMulti22LinearCounterflow"}));
  Vurex::Core::Enumerator drivingForce("DrivingForce",
                                       "Mole fractions of a linear stage's driving force");
  drivingForce.add({"mean", "the mean of inlet and outlet in each compartment"});
  drivingForce.add({"outlet", "the outlet of each compartment"});
  drivingForce.add({"bounded", "inlet and outlet weighed by the stage's length against the "
                               "relaxation of each fraction, within the feeds in any stage"});
  kernelInfo().addEnumerator(drivingForce);
  // The knock-out drums of the cases separate their water on ideal phases:
  // the other stream types of a flash drum end the cases' calculations
  // with errors (no binary parameters for their gases) or cannot be made
  // (no liquid phase to route).
  Vurex::Core::Enumerator drumStream("DrumStream",
                                     "Internal stream type of the cases' knock-out drums");
  drumStream.add({"StreamIdealLiquidVapor", "Ideal Liquid Vapor stream"});
  kernelInfo().addEnumerator(drumStream);
}

void uninitializeKernel() {
  if (uninitializeFramework()) components.clear();
}

void exitKernel(int status) {
  uninitializeKernel();
  std::exit(status);
}
