// A compressor followed by an intercooler that separates the condensate.

#include "vurex/flowsheet/CompressionStage.h"

#include "vurex/flowsheet/FlowsheetTypeNames.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

using Vurex::Utility::withCallerTrail;

// Builds a fixed chain: S02 enters the compressor C, S03 carries its outlet to COOL, and COOL
// splits into the gas S04 and the condensate S05.
CompressionStage::CompressionStage(Defaults defaults, int id, Persistency* store, Node* parent,
                                   Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      FlowSheet(defaults, id, store, parent, root) {
  constexpr const char* self = "CompressionStage::CompressionStage";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    maxNIn = 1;
    maxNOut = 2;
    inletRequired(0);
    // With a store, the FlowSheet constructor has already gone through its rebuild from storage.
    // The definitions below are for a new object only and would otherwise add the same tags again.
    if (store != nullptr) return;
    VUREX_TRACE(verbosity_, 3, self, "Define unit operations");
    // The units come before the streams, because each stream names the units it joins. The
    // terminators "source" and "sink" already exist, added by the FlowSheet constructor.
    addUnit("Compressor", defaults.forChild("C", "Compressor"));
    addUnit("FlashDegasser<StreamIdealLiquidVapor>", defaults.forChild("COOL", "Intercooler"));
    VUREX_TRACE(verbosity_, 3, self, "Define stream objects and connect");
    addStream("StreamVapor", defaults.forChild("S03", "Compressed mixture"), "C", "out", "COOL",
              "in");
    VUREX_TRACE(verbosity_, 4, self, "Setting input streams");
    addStream("StreamVapor", defaults.forChild("S02", "Low pressure gas inlet"), "source", "out",
              "C", "in");
    VUREX_TRACE(verbosity_, 4, self, "Setting output streams");
    // A stream to "sink" also becomes an outlet of the whole stage. The order of these two calls
    // decides the outer port numbers, with the gas before the condensate.
    addStream("StreamVapor", defaults.forChild("S04", "Compressed gas outlet"), "COOL", "vapor",
              "sink", "in");
    addStream("StreamLiquid", defaults.forChild("S05", "Condensate outlet"), "COOL", "condensate",
              "sink", "in");
  });
}

CompressionStage::~CompressionStage() = default;

const std::string& CompressionStage::type() const {
  return FlowsheetTypeNames::compressionStage;
}
