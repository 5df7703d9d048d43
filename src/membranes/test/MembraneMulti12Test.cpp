#include "MembraneTestSupport.h"
#include "SolutionTestSupport.h"

#include "membranes/MembraneMulti12.h"

namespace {

using namespace membranetest;

TEST_F(MembraneTest, DISABLED_ScratchMulti) {
  flowsheettest::InTemporaryDirectory dir;
  for (const char* type : {"Membrane12Rtsc", "Membrane12Cstr"})
  for (int n : {2, 10}) {
    Defaults d("M", "multi");
    d.setInteger("stages", n);
    d.setString("typeV", type);
    auto fs = flowsheettest::makeRoot<MembraneMulti12>("MembraneMulti12", d);
    fs->permeance[CO2] = Value(1000.0, "GPU");
    fs->permeance[N2] = Value(50.0, "GPU");
    fs->A = Value(100.0, "m2");
    referenceFeed(dynamic_cast<Stream&>(fs->at("FEED")));
    fs->setup();
    fs->calculate(0);
    std::printf("%s %d %.12f NITER %d\n", type, n, fs->stageCut.value(), fs->NITER.value());
    for (const auto& e : fs->errors()) std::printf("err %s\n", e.c_str());
    for (const auto& e : fs->warnings()) std::printf("warn %s\n", e.c_str());
  }
}

} // namespace
