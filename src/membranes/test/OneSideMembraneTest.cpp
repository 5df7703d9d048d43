// The one-side membrane modules: construction, split fractions, pressures,
// guards against inputs without permeation, and the permeation physics.

#include "MembraneTestSupport.h"

#include "membranes/Membrane12Cstr.h"
#include "membranes/Membrane12Rtsc.h"

namespace {

using namespace membranetest;

TEST_F(MembraneTest, Scratch) {
  for (double A : {100.0}) {
    OneSideCase<Membrane12Rtsc> r;
    r.unit.A = Value(A, "m2");
    r.closeStageCut();
    std::printf("RTSC %.12f %.10f\n", r.unit.stageCut.value(), moleFraction(r.permeate, CO2));
    OneSideCase<Membrane12Cstr> c;
    c.unit.A = Value(A, "m2");
    c.closeStageCut();
    std::printf("CSTR %.12f %.10f %.10f\n", c.unit.stageCut.value(), moleFraction(c.permeate, CO2), moleFraction(c.retentate, CO2));
    for (const auto& e : c.unit.errors()) std::printf("err %s\n", e.c_str());
    for (const auto& e : c.unit.warnings()) std::printf("warn %s\n", e.c_str());
  }
}

} // namespace
