// A residual evaluation of the flash drum allocates nothing on the heap once
// the drum has run: its reactions, in series and in parallel, with an
// equilibrium rate among the unknowns, with and without derivatives. This
// file is its own test program, so that the counter sees no other test.

#include "FlashDrumTestSupport.h"

#include "vurex/test/AllocationCounter.h"
#include "vurex/units/FlashDrum.h"
#include "vurex/units/ReactionEquilibrium.h"
#include "vurex/units/ReactionRegistration.h"
#include "vurex/units/ReactionYield.h"
#include "vurex/value/Active.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using allocationcounter::allocations;
using allocationcounter::counting;

namespace {

using namespace unittest;

// Allocations of one residual evaluation of the drum (its own code, not the
// objective's set-up of the derivative directions around it), after one to
// warm up; with `directions` derivative directions in force.
long allocationsOf(FlashDrum& drum, int directions) {
  pushActiveState(directions);
  drum.calculateResidualsLocal();
  allocations = 0;
  counting = true;
  drum.calculateResidualsLocal();
  counting = false;
  popActiveState();
  return allocations.load();
}

TEST_F(UnitTest, FlashDrumResidualsAllocateNothing) {
  struct Case {
    const char* name;
    const char* mode;
  };
  const Case cases[] = {{.name = "series", .mode = "series"},
                        {.name = "parallel", .mode = "parallel"}};
  counting = false;
  const ReactionRegistration::Guard reactionTypes;
  for (const Case& k : cases) {
    // A reforming of a quarter of the carbon dioxide back to methane and
    // oxygen, and the combustion at equilibrium, on a wet gas at 600 K.
    DrumCase<> c({{2.0, 600.0, 5e5}}, wetGas(), "StreamIdealLiquidVapor",
                 drumSettings({"ReactionYield", "ReactionOxidationEquilibriumCH4"}));
    c.unit.T = kelvin(600.0);
    c.unit.P = pascal(5e5);
    c.unit.reactionMode = std::string(k.mode);
    c.unit.setup();
    auto& plain = dynamic_cast<ReactionYield&>(*c.unit.reactions[0]);
    for (const auto& [name, nu] :
         {std::pair{"CH4", 1.0}, {"O2", 2.0}, {"CO2", -1.0}, {"H2O", -2.0}})
      plain.setCoefficient(name, nu);
    plain.keycomp = components.lookup("CO2");
    plain.z = Value(0.25);
    dynamic_cast<ReactionEquilibrium&>(*c.unit.reactions[1]).deltaT = kelvin(3000.0);
    c.unit.calculate(0);
    ASSERT_TRUE(c.unit.errors().empty()) << k.name << ": " << c.unit.errors().front();
    // A tenth below the solution's rate: no component runs out.
    auto& equilibrium = *c.unit.reactions[1];
    equilibrium.conv = equilibrium.conv * 0.9;
    EXPECT_EQ(allocationsOf(c.unit, 0), 0) << k.name;
    EXPECT_EQ(allocationsOf(c.unit, static_cast<int>(c.unit.size())), 0)
        << k.name << " with derivatives";
  }
}

} // namespace
