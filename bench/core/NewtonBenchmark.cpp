// Newton solves of the Broyden tridiagonal system
//   F_i = (3 - 2 x_i) x_i - x_{i-1} - 2 x_{i+1} + 1,   x_0 = -1,
// a sparse, banded nonlinear system, with the exact Jacobian from automatic
// derivatives; and the Jacobian fill and solve alone around the size where
// the matrix changes from dense to sparse storage (100 unknowns).
//
// A sparse solve should cost in proportion to the unknowns: the counter
// "time_per_unknown" (seconds per unknown and solve) stays about the same
// from 1,000 to 100,000 unknowns.

#include "vurex/core/JacobianMatrix.h"
#include "vurex/core/ObjectiveNleAuto.h"
#include "vurex/core/SolverNleRecipes.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using Vurex::Value;

class BroydenTridiagonal : public ObjectiveNleAuto {
 public:
  explicit BroydenTridiagonal(int n) : ObjectiveNleAuto("broyden"), x_(n, Value(-1.0)) {
    for (int i = 0; i < n; ++i)
      addUnknown(&x_[i], "x[" + std::to_string(i) + "]");
  }
  unsigned calculateResiduals(std::vector<Value>& r, unsigned offset) override {
    const int n = static_cast<int>(x_.size());
    for (int i = 0; i < n; ++i) {
      Value t = (3.0 - 2.0 * x_[i]) * x_[i] + 1.0;
      if (i > 0) t -= x_[i - 1];
      if (i + 1 < n) t -= 2.0 * x_[i + 1];
      r[offset + i] = t;
    }
    return static_cast<unsigned>(n);
  }
  void restart() {
    for (Value& v : x_)
      v.scalar() = -1.0;
  }

 private:
  std::vector<Value> x_;
};

void Newton(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  BroydenTridiagonal objective(n);
  SolverNleRecipesAutomatic solver(n, &objective);
  int code = 0;
  for (auto _ : state) {
    objective.restart();
    objective.init(solver.x());
    code = solver.solve();
  }
  state.counters["iterations"] = solver.iterations() + 1;
  state.counters["jacobians"] = solver.jacobianEvaluations();
  state.counters["code"] = code;
  state.counters["sparse"] = solver.J().isSparse();
  state.counters["time_per_unknown"] = benchmark::Counter(
      n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  if (code != 0) state.SkipWithError(solver.message(code).c_str());
}
BENCHMARK(Newton)->Arg(50)->Arg(99)->Arg(100)->Arg(200)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(
    benchmark::kMillisecond);

// Fill a tridiagonal Jacobian element by element and solve it once.
void FillAndSolve(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  JacobianMatrix J;
  J.resize(n);
  std::vector<double> b(n);
  for (auto _ : state) {
    J.zero();
    for (int c = 0; c < n; ++c) {
      if (c > 0) J.setElement(c - 1, c, -2.0);
      J.setElement(c, c, 5.0);
      if (c + 1 < n) J.setElement(c + 1, c, -1.0);
    }
    std::fill(b.begin(), b.end(), 1.0);
    benchmark::DoNotOptimize(J.solve(b.data()));
  }
  state.counters["sparse"] = J.isSparse();
}
BENCHMARK(FillAndSolve)->Arg(20)->Arg(50)->Arg(80)->Arg(99)->Arg(100)->Arg(150)->Arg(200)->Arg(400);

} // namespace

BENCHMARK_MAIN();
