// The water model's property sweep allocates nothing on the heap once the
// model exists, with and without derivative directions (the counter of the
// allocation test program sees every operator new).

#include "IapwsTestSupport.h"

#include "vurex/test/AllocationCounter.h"

using allocationcounter::allocations;
using allocationcounter::counting;

namespace phasetest::iapws {
namespace {

// Every property of one state, in the order a phase and a flash ask.
void sweep(Phase::Iapws& model, const Value& P, const Value& T, const Vector& x) {
  model.calculate_P_(adimensionalOne, T, x, adimensionalOne);
  model.calculate_rho_(P, T, x);
  model.calculate_H_(P, T, x);
  model.calculate_S_(P, T, x);
  model.calculate_Cp_(P, T, x);
  model.preparefugacity(P, T, x, adimensionalOne);
  model.fugacity_(0);
  model.estimate(P, T, PhaseType::vapor);
  model.estimate(P, T, PhaseType::liquid);
}

TEST_F(IapwsTest, PropertySweepAllocatesNothing) {
  for (int directions : {0, 3}) {
    SCOPED_TRACE(directions);
    Phase::Iapws model;
    model.setPhaseType(PhaseType::liquid);
    std::vector<Value> fractions{Value(1.0)};
    const Vector x(fractions);
    ActiveStateScope state(directions);
    Value T = kelvin(500.0), P = pascal(5e6);
    if (directions > 0) {
      T.scalar().seed(0);
      P.scalar().seed(1);
    }
    model.estimate(P, T, PhaseType::liquid);
    sweep(model, P, T, x); // warm-up: the model's constants are built once
    allocations = 0;
    counting = true;
    sweep(model, P, T, x);
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    if (directions > 0) {
      EXPECT_NE(model.calculate_Cp_(P, T, x).scalar().derivative(0), 0.0); // they did flow
      T.scalar().unseed(0);
      P.scalar().unseed(1);
    }
  }
}

} // namespace
} // namespace phasetest::iapws
