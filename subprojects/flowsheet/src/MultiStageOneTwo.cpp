// The one-two multi-stage arrangement: stages in series whose second
// outlets meet in one mixer.

#include "vurex/flowsheet/MultiStageOneTwo.h"

#include <climits>
#include <iostream>
#include <string>

#include "vurex/flowsheet/FlowsheetTypeNames.h"
#include "vurex/flowsheet/MultiStage.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Text.h"

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace {

// The stream of the letter of `couple` leaving stage i: A[i] or B[i].
std::string stageStream(unsigned couple, int i) {
  // The index is kept for the last stage too, unlike in MultiStage::streamname(), because the
  // products here have the names OUT1 and OUT2.
  return indexToLetter(couple) + "[" + std::to_string(i) + "]";
}
} // namespace

// Builds a chain in which out1 of a stage feeds in1 of the next, while each out2 goes to the mixer
// MIX. With three stages, A[0] and A[1] link the chain, and B[0], B[1] and B[2] meet in MIX. The
// chain ends in OUT1 and the mixer in OUT2.
MultiStageOneTwo::MultiStageOneTwo(Defaults defaults, int id, Persistency* store, Node* parent,
                                   Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      FlowSheet(defaults, id, store, parent, root) {
  constexpr const char* self = "MultiStageOneTwo::MultiStageOneTwo";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << tag() << " with " << defaults);
  // The single inlet is FEED; the two outlets are OUT1 and OUT2.
  maxNIn = 1;
  maxNOut = 2;
  inletRequired(0);
  setIcon(MultiStage::icon.name, MultiStage::icon.width, MultiStage::icon.height);
  nStage = retrieveInteger(defaults, id, store, "nStage", 0, INT_MAX, 1);
  typeT = retrieveString(defaults, id, store, typeT.tag(), typeT.value());
  typeU = retrieveString(defaults, id, store, typeU.tag(), typeU.value());
  typeV = retrieveString(defaults, id, store, typeV.tag(), typeV.value());
  addQuantities(deltaP, "deltaP", "Pressure difference", 2, Value(0.0, "Pa"), Sign::difference);
  // A unit read from a store has its settings and deltaP by now, and the construction below is
  // skipped.
  if (store != nullptr) return;

  const int n = nStage.value();
  VUREX_TRACE(verbosity_, 3, self, "Define unit operations");
  for (int i = 0; i < n; ++i) {
    VUREX_TRACE(verbosity_, 4, self, "Defining stage " << i);
    addUnit(typeT.value(),
            defaults.forChild(MultiStage::stagename(i), "Stage " + std::to_string(i)));
  }
  // Added even for a single stage, so the second product leaves through MIX whatever the stage
  // count, and added before the loop that connects streams to it.
  addUnit("Mixer", defaults.forChild("MIX", "Mix crossflow streams"));

  VUREX_TRACE(verbosity_, 3, self, "Define stream objects and connect");
  for (int i = 0; i < n; ++i) {
    const std::string stage = MultiStage::stagename(i);
    // The last stage has no successor; its out1 is connected to the sink as OUT1 further down.
    if (i < n - 1) {
      VUREX_TRACE(verbosity_, 4, self, "Connecting stream " << stageStream(0, i));
      addStream(typeU.value(),
                defaults.forChild(stageStream(0, i), "stream from stage " + std::to_string(i) +
                                                         " to stage " + std::to_string(i + 1)),
                stage, "out1", MultiStage::stagename(i + 1), "in1");
    }
    VUREX_TRACE(verbosity_, 4, self,
                "Connecting crossflow stream " << stageStream(1, i) << " to MIX");
    // The crossflow streams share the one port "in" of the mixer, so the number of stages needs no
    // matching port numbers.
    addStream(
        typeV.value(),
        defaults.forChild(stageStream(1, i), "crossflow stream from stage " + std::to_string(i)),
        stage, "out2", "MIX", "in");
  }
  VUREX_TRACE(verbosity_, 4, self, "Setting input stream");
  // With one stage, FEED and OUT1 both belong to S[0] and no A stream exists.
  addStream(typeU.value(), defaults.forChild("FEED", "feed to stage 0"), "source", "out",
            MultiStage::stagename(0), "in1");
  VUREX_TRACE(verbosity_, 4, self, "Setting output streams");
  addStream(typeU.value(), defaults.forChild("OUT1", "product from stage " + std::to_string(n - 1)),
            MultiStage::stagename(n - 1), "out1", "sink", "in");
  addStream(typeV.value(), defaults.forChild("OUT2", "crossflow product"), "MIX", "out", "sink",
            "in");
}

MultiStageOneTwo::~MultiStageOneTwo() {
  VUREX_TRACE(verbosity_, 3, "MultiStageOneTwo::~MultiStageOneTwo", "Entered for " << tag());
}

const std::string& MultiStageOneTwo::type() const {
  return FlowsheetTypeNames::multiStageOneTwo;
}

int MultiStageOneTwo::sequential() const {
  // Printed whatever the verbosity: callers read the iteration count here.
  std::cout << "MultiStageOneTwo::sequential = " << 3 << std::endl;
  // A fixed count, independent of nStage, since the chain has no recycle whose closure would take
  // longer with more stages. The printed 3 is a separate literal and has to be changed with this
  // one.
  return 3;
}

// Needs no cuts, unlike MultiStage::setup(): the streams run only forward, from stage to stage and
// into MIX. It draws the graph once and then sets up the units.
// MultiCompressorIntercooled::setup() relies on this method for its whole setup.
void MultiStageOneTwo::setup() {
  constexpr const char* self = "MultiStageOneTwo::setup";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 2, self, "Output graph in AT&T DOT format");
    printDot(tag() + "_Q1.dot", parentId());
    VUREX_TRACE(verbosity_, 4, self, "Calling flowsheet::setup to initialize any subflowsheet");
    FlowSheet::setup();
  });
}
