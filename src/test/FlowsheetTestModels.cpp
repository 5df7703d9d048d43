// A flowsheet case type for the end-to-end tests of the kernel program,
// linked only into its test build (rivelt_test):
//
//   "KernelTestPlant" (flowsheet): the feed F1 into the mixer M1, the
//       stream S1 from M1 to the mixer M2 and the product P; its setup cuts
//       S1. Calculating it writes "nCuts", the number of cut records whose
//       two streams name each other, so a test sees whether a restored case
//       re-created its cuts.
//   "KernelTestUnits" (flowsheet): one unit of each kind that bounds its
//       inputs, unconnected (a compressor C, a pump PU, an exchanger HX, a
//       heat-transfer unit HT with a shell-and-tube heater rating, a
//       multi-stream exchanger MX, a pipe L, a packed column A and a
//       distillation column K of 4 stages with a sieve-tray rating), so
//       that `new` can be asked to set any of those inputs; it is never
//       calculated.

#include <string>

#include "vurex/flowsheet/FlowSheet.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/streams/Stream.h"

namespace {

class KernelTestPlant : public FlowSheet {
 public:
  KernelTestPlant(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
        FlowSheet(defaults, id, store, parent, root) {
    addQuantity(nCuts);
    if (store != nullptr) return;
    addUnit("Mixer", defaults.forChild("M1", "first mixer"));
    addUnit("Mixer", defaults.forChild("M2", "second mixer"));
    const std::string type = "StreamIdealLiquidVapor";
    addStream(type, defaults.forChild("F1", "feed"), "source", "out", "M1", "in");
    addStream(type, defaults.forChild("S1", "between the mixers"), "M1", "out", "M2", "in");
    addStream(type, defaults.forChild("P", "product"), "M2", "out", "sink", "in");
  }
  const std::string& type() const override {
    static const std::string name = "KernelTestPlant";
    return name;
  }
  void pre(int, unsigned) override {}
  void post(int, unsigned) override {}
  void makeUserEquations(AssignmentPosition&) override {}

  void setup() override {
    addCut("S1");
    FlowSheet::setup();
  }
  void calculate(int) override {
    int matched = 0;
    for (const auto& [tag, cut] : cuts()) {
      if (cut->in()->tag() == tag && cut->out()->S("cutsource") == tag &&
          cut->in()->S("cutdest") == cut->out()->tag())
        ++matched;
    }
    nCuts = Vurex::Value(static_cast<double>(matched));
    incrementCalculations();
  }
  // The drawing of flowsheets is not there yet: the generic picture.
  bool printSvg(const std::string& fileName, bool tiny, bool raster, unsigned offset) override {
    return Model::printSvg(fileName, tiny, raster, offset);
  }

  Quantity nCuts{"nCuts", "Cut records re-created", 0.0, "", this};
};

class KernelTestUnits : public FlowSheet {
 public:
  KernelTestUnits(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
        FlowSheet(defaults, id, store, parent, root) {
    if (store != nullptr) return;
    addUnit("Compressor", defaults.forChild("C", "compressor"));
    addUnit("Pump", defaults.forChild("PU", "pump"));
    addUnit("Exchanger", defaults.forChild("HX", "exchanger"));
    addUnit("HeatTransfer",
            defaults.forChild("HT", "heat-transfer unit")
                .replaceInteger("nRatings", 1)
                .replaceString("embeddedTypeRatings[0]", "RatingHeatShellAndTubeHeater"));
    addUnit("MultiExchanger", defaults.forChild("MX", "multi-stream exchanger"));
    addUnit("Pipe", defaults.forChild("L", "pipe"));
    addUnit("HtuNtu", defaults.forChild("A", "packed column"));
    addUnit("Column", defaults.forChild("K", "distillation column")
                          .replaceInteger("stages", 4)
                          .replaceInteger("feedStage", 2)
                          .replaceString("typeU", "StreamIdealLiquidVapor")
                          .replaceInteger("nRatings", 1)
                          .replaceString("embeddedTypeRatings[0]", "RatingColumnTraySieve")
                          .replaceString("ratingTarget[0]", "ENRICH"));
  }
  const std::string& type() const override {
    static const std::string name = "KernelTestUnits";
    return name;
  }
  void pre(int, unsigned) override {}
  void post(int, unsigned) override {}
  void makeUserEquations(AssignmentPosition&) override {}
  // Only the column's own setup (it tears its recycles, so the case can be
  // drawn) and the heat-transfer unit's (it tells which items of its rating
  // are inputs).
  void setup() override {
    for (const char* unit : {"K", "HT"})
      dynamic_cast<Model&>(at(unit)).setup();
  }
  void calculate(int) override {}
  bool printSvg(const std::string& fileName, bool tiny, bool raster, unsigned offset) override {
    return Model::printSvg(fileName, tiny, raster, offset);
  }
};

// The terminator and the units come from the kernel's own registrations.
struct Registration {
  Registration() {
    NodeFactory::registerType<KernelTestPlant>("KernelTestPlant", "Flowsheet of the kernel tests",
                                               "flowsheet", true);
    NodeFactory::registerType<KernelTestUnits>(
        "KernelTestUnits", "Units of the kernel tests, unconnected", "flowsheet", true);
  }
};

const Registration registration;

} // namespace
