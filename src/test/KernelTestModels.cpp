// Small model types that the end-to-end tests of the kernel program create,
// store, calculate and export. Linked only into the test build of the
// program (rivelt_test), whose static initialisation registers them.
//
//   "KernelTestCase" (flowsheet): string option "label", integer option
//       "stages" (1..9, default 2), quantities T [K], P [Pa], Tc [°C] and
//       the result "duty" [W]; one stream child "S<i>" per stage. Setting
//       it up sets P to 2 bar.
//   "StreamKernelTest" (stream): T, P and its total phase "Tphase".
//   "PhaseKernelTest" (phase): the total phase's molar flow "ndot".
//
// Calculating a case copies T and P to its streams and computes
// duty = 1000 W/K * (T - 298.15 K) * stages; the label "warn" adds a warning,
// "fail" makes the calculation throw and "vanish" removes the case from the
// store while it is calculated, as another command could.

#include <memory>
#include <string>

#include "vurex/core/Model.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/persistency/PersistencyOdbc.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Type.h"
#include "vurex/utility/Error.h"

namespace {

class LeafModel : public Model {
 public:
  using Model::Model;
  void calculate(int) override { incrementCalculations(); }
  void setup() override {}
  void initializeNonPersistents() override {}
  ObjectiveNleAd* objective() override { return nullptr; }
};

class PhaseKernelTest : public LeafModel {
 public:
  PhaseKernelTest(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : LeafModel(std::move(defaults), id, store, parent, root) {
    typeName_ = "PhaseKernelTest";
    addQuantity(ndot);
  }
  int category() const override { return 1; }

  Quantity ndot{"ndot", "Molar flow", 1.0, "kmol/s", this};
};

class StreamKernelTest : public LeafModel {
 public:
  StreamKernelTest(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : LeafModel(defaults, id, store, parent, root) {
    typeName_ = "StreamKernelTest";
    addQuantity(T);
    addQuantity(P);
    if (store == nullptr) addChild("PhaseKernelTest", defaults.forChild("Tphase", "Total phase"));
  }
  int category() const override { return 2; }

  Quantity T{"T", "Temperature", 300.0, "K", this};
  Quantity P{"P", "Pressure", 101325.0, "Pa", this};
};

class KernelTestCase : public Model {
 public:
  KernelTestCase(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Model(defaults, id, store, parent, root),
        label("label", "a label", retrieveString(defaults, id, store, "label", "plain"), this),
        stages("stages", "number of streams",
               retrieveInteger(defaults, id, store, "stages", 0, 10, 2), this) {
    typeName_ = "KernelTestCase";
    addString(label);
    addInteger(stages);
    addQuantity(T);
    addQuantity(P);
    addQuantity(duty);
    addQuantity(Tc);
    if (store == nullptr) {
      for (int i = 1; i <= stages.value(); ++i) {
        const std::string tag = "S" + std::to_string(i);
        addChild("StreamKernelTest", defaults.forChild(tag, "Stream " + std::to_string(i)));
      }
    }
  }

  int category() const override { return 4; }

  void calculate(int) override {
    resetErrors();
    if (label.value() == "fail") {
      throw ErrorRunTime("KernelTestCase::calculate", "failure asked for by the label");
    }
    for (const auto& [tag, child] : children()) {
      auto& stream = *my_cast<StreamKernelTest*>(child.get(), "KernelTestCase::calculate");
      stream.T = T;
      stream.P = P;
    }
    duty = Value(1000.0, "W/K") * (T - Value(298.15, "K")) * static_cast<double>(stages.value());
    if (label.value() == "warn") addWarning("label says warn");
    if (label.value() == "vanish") PersistencyOdbc("persistency").removeObject(id() - offset());
    incrementCalculations();
  }

  void setup() override { P = Value(2.0e5, "Pa"); }
  void initializeNonPersistents() override {}
  ObjectiveNleAd* objective() override { return nullptr; }

  String label;
  Integer stages;
  Quantity T{"T", "Temperature", 300.0, "K", this};
  Quantity P{"P", "Pressure", 1.0e5, "Pa", this};
  Quantity duty{"duty", "Heat duty", 0.0, "W", this};
  Quantity Tc{"Tc", "Coolant temperature", 25.0, "°C", this}; // given in another unit than SI
};

struct Registration {
  Registration() {
    NodeFactory::registerType<PhaseKernelTest>("PhaseKernelTest", "Phase of the kernel tests",
                                               "phase", false);
    NodeFactory::registerType<StreamKernelTest>("StreamKernelTest", "Stream of the kernel tests",
                                                "stream", false);
    NodeFactory::registerType<KernelTestCase>(
        "KernelTestCase", "Case of the kernel tests", "flowsheet", true,
        {IntegerOption("stages", "number of streams", 2, 1, 9)},
        {StringOption("label", "a label", "plain", "")});
  }
};

const Registration registration;

} // namespace
