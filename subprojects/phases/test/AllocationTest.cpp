// Property evaluation of an ideal phase allocates nothing on the heap once
// the phase exists, with and without derivative directions. A global
// operator new counts the allocations inside the measured window; this file
// is its own test program so that the counter sees no other test.

#include "PhasesSupport.h"

#include "../src/PhysicalUnits.h"

#include "vurex/test/AllocationCounter.h"

using allocationcounter::allocations;
using allocationcounter::counting;

namespace phasetest {
namespace {

namespace units = Phase::units;

// Every property operation of the phase, as a stream's flash would ask.
void evaluateAll(IdealPhase& phase, const Value& P, const Value& T) {
  phase.calculateProperties(P, T, true);
  phase.calculate_P(phase.calculate_rho(P, T), T);
  phase.mu(P, T);
  phase.kappa(P, T);
  phase.sigma(P, T);
  phase.prepare(T);
  phase.preparefugacity(P, T);
  for (int i = 0; i < NCOMPONENTS; ++i)
    phase.fugacity(i);
}

long allocationsOf(IdealPhase& phase, const Value& P, const Value& T) {
  evaluateAll(phase, P, T); // warm-up: lazily built tables of the libraries
  allocations = 0;
  counting = true;
  evaluateAll(phase, P, T);
  counting = false;
  return allocations.load();
}

using PropertyAllocations = BuiltInComponents;

TEST_F(PropertyAllocations, TheCounterSeesAnAllocation) {
  allocations = 0;
  counting = true;
  void* p = ::operator new(16); // a direct call is never elided
  counting = false;
  ::operator delete(p);
  EXPECT_EQ(allocations.load(), 1);
}

TEST_F(PropertyAllocations, NoneWithoutDerivatives) {
  for (PhaseType type : {PhaseType(PhaseType::vapor), PhaseType(PhaseType::liquid)}) {
    IdealPhase phase("p", type);
    setValues(phase.x, {0.2, 0.2, 0.2, 0.2, 0.2}, units::adimensional);
    EXPECT_EQ(allocationsOf(phase, pascal(2e5), kelvin(300)), 0) << type;
  }
}

TEST_F(PropertyAllocations, NoneWithDenseDerivatives) {
  for (PhaseType type : {PhaseType(PhaseType::vapor), PhaseType(PhaseType::liquid)}) {
    IdealPhase phase("p", type);
    setValues(phase.x, {0.2, 0.2, 0.2, 0.2, 0.2}, units::adimensional);
    pushActiveState(5);
    Value T = kelvin(300), P = pascal(2e5);
    T.scalar().seed(0);
    P.scalar().seed(1);
    for (int i = 0; i < 3; ++i)
      phase.x[static_cast<std::size_t>(i)].scalar().seed(2 + i);
    EXPECT_EQ(allocationsOf(phase, P, T), 0) << type;
    EXPECT_NE(phase.H.scalar().derivative(0), 0.0); // the derivatives did flow
    T.scalar().unseed(0);
    P.scalar().unseed(1);
    for (int i = 0; i < 3; ++i)
      phase.x[static_cast<std::size_t>(i)].scalar().unseed(2 + i);
    popActiveState();
  }
}

} // namespace
} // namespace phasetest
