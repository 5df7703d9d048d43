// The model type that the end-to-end tests of the study commands create,
// store and study. Linked only into the test build of the kernel program.
//
//   "StudyTestCase" (flowsheet): quantities T [K], P [Pa], the result "duty"
//       [W] = 1000 W/K * (T - 298.15 K) + 0.01 m3/s * P, the iteration count
//       "NITER" (the number of calculations of this run, from 1), and two
//       thresholds that inject failures: above "errorAbove" [K] the
//       calculation records an error (and leaves a wrong duty), above
//       "throwAbove" [K] it raises one. Both default to 1e9 K.

#include <string>

#include "vurex/core/Model.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Type.h"
#include "vurex/utility/Error.h"

namespace {

class StudyTestCase : public Model {
 public:
  StudyTestCase(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Model(std::move(defaults), id, store, parent, root) {
    typeName_ = "StudyTestCase";
    addQuantity(T);
    addQuantity(P);
    addQuantity(duty);
    addQuantity(errorAbove);
    addQuantity(throwAbove);
    addInteger(NITER);
  }

  int category() const override { return 4; }

  void calculate(int) override {
    resetErrors();
    NITER = ++calculations_;
    if (T.value() > throwAbove.value())
      throw ErrorRunTime("StudyTestCase::calculate", "temperature above throwAbove");
    if (T.value() > errorAbove.value()) {
      duty = Value(-1.0, "W");
      addError("temperature above errorAbove");
    } else {
      duty = Value(1000.0, "W/K") * (T - Value(298.15, "K")) + Value(0.01, "m3/s") * P;
    }
    incrementCalculations();
  }

  void setup() override {}
  void initializeNonPersistents() override {}
  ObjectiveNleAd* objective() override { return nullptr; }

  Quantity T{"T", "Temperature", 300.0, "K", this};
  Quantity P{"P", "Pressure", 1.0e5, "Pa", this};
  Quantity duty{"duty", "Heat duty", 0.0, "W", this};
  Quantity errorAbove{"errorAbove", "Temperature above which a calculation fails", 1e9, "K", this};
  Quantity throwAbove{"throwAbove", "Temperature above which a calculation raises", 1e9, "K", this};
  Integer NITER{"NITER", "Iterations", 0, this};

 private:
  int calculations_ = 0;
};

struct Registration {
  Registration() {
    NodeFactory::registerType<StudyTestCase>("StudyTestCase", "Case of the study tests",
                                             "flowsheet", true);
  }
};

const Registration registration;

} // namespace
