// The IAPWS-95 water model: one evaluation of phi0 and phir with their
// gradients, and the full property sweep of one state as a phase asks for it
// (pressure, density, enthalpy, entropy, heat capacity, fugacity), liquid
// water at 500 K and 838.025 kg/m3.
//
// Argument: the solver's derivative directions in force (0: plain values;
// 3: temperature, pressure and the reduced density seeded, as a
// single-phase flash differentiates).

#include "vurex/phases/Iapws.h"

#include "vurex/components/ListComponents.h"
#include "vurex/components/PureComponents.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using Vurex::Value;
using Gradient = Phase::Iapws::Gradient;

// Seeds T, P and delta as directions 0, 1, 2 when n > 0, for the scope.
class Seeds {
 public:
  Seeds(int n, Value& T, Value& P, Value& delta) : n_(n), T_(T), P_(P), delta_(delta) {
    pushActiveState(n);
    if (n_ == 0) return;
    T_.scalar().seed(0);
    P_.scalar().seed(1);
    delta_.scalar().seed(2);
  }
  ~Seeds() {
    if (n_ > 0) {
      T_.scalar().unseed(0);
      P_.scalar().unseed(1);
      delta_.scalar().unseed(2);
    }
    popActiveState();
  }
  Seeds(const Seeds&) = delete;
  Seeds& operator=(const Seeds&) = delete;

 private:
  int n_;
  Value& T_;
  Value& P_;
  Value& delta_;
};

void IapwsHelmholtz(benchmark::State& state) {
  components.clear();
  components.add(new purecomps::water("H2O"));
  {
    Phase::Iapws model; // sets the two gradient entries in force
    Value T(500.0, "K"), P(10e6, "Pa");
    model.delta() = Value(838.025 / 322.0);
    const Seeds seeds(static_cast<int>(state.range(0)), T, P, model.delta());
    Gradient delta(model.delta().scalar()), tau(647.096 / T.scalar()), phi0, phir;
    delta[0] = 1.0;
    tau[1] = 1.0;
    for (auto _ : state) {
      Phase::Iapws::phi0(phi0, delta, tau);
      Phase::Iapws::phir(phir, delta, tau);
      benchmark::DoNotOptimize(phir[0].value());
    }
    state.SetItemsProcessed(state.iterations());
  }
  components.clear();
}

void IapwsPropertySweep(benchmark::State& state) {
  components.clear();
  components.add(new purecomps::water("H2O"));
  {
    Phase::Iapws model;
    model.setPhaseType(Vurex::Utility::PhaseType::liquid);
    Value T(500.0, "K"), P(10e6, "Pa");
    model.delta() = Value(838.025 / 322.0);
    const Seeds seeds(static_cast<int>(state.range(0)), T, P, model.delta());
    std::vector<Value> fractions{Value(1.0)};
    const Vector x(fractions);
    for (auto _ : state) {
      model.calculate_P_(adimensionalOne, T, x, adimensionalOne);
      model.calculate_rho_(P, T, x);
      model.calculate_H_(P, T, x);
      model.calculate_S_(P, T, x);
      model.calculate_Cp_(P, T, x);
      model.preparefugacity(P, T, x, adimensionalOne);
      benchmark::DoNotOptimize(model.fugacity_(0).value());
    }
    state.SetItemsProcessed(state.iterations());
  }
  components.clear();
}

BENCHMARK(IapwsHelmholtz)->Arg(0)->Arg(3);
BENCHMARK(IapwsPropertySweep)->Arg(0)->Arg(3);

} // namespace

BENCHMARK_MAIN();
