// Cost of the differentiation scalar and of dimensioned arithmetic with 0, 3
// (dense) and 20 (sparse) derivative directions, with the number of heap
// allocations per operation counted by a global operator new.
#include "vurex/value/Value.h"

#include "vurex/test/AllocationCounter.h"

#include <benchmark/benchmark.h>

using allocationcounter::allocations;

namespace {

using Scalar = GenericActive<double>;
using Vurex::Value;

// Operands with a derivative in every direction in force.
Scalar operand(double x, double slope, int n) {
  Scalar a(x);
  // Direction i gets slope * (i + 1), so the directions carry different derivatives: slope 0.1
  // with n = 3 gives 0.1, 0.2 and 0.3. With n = 0 none is set.
  for (int i = 0; i < n; ++i)
    a.setDerivative(i, slope * (i + 1));
  return a;
}

template <class T>
struct Operands;

template <>
struct Operands<Scalar> {
  // The flag is ignored, as a bare scalar has no units; it is taken so that run can construct
  // either specialisation alike.
  Operands(int n, bool) : x(operand(1.5, 0.1, n)), y(operand(2.5, 0.2, n)) {}
  Scalar x, y;
};

template <>
struct Operands<Value> {
  // Lengths and times for the algebra, dimensionless for the functions.
  Operands(int n, bool adimensional)
      : x(operand(1.5, 0.1, n),
          adimensional ? adimensionalUnits : UnitArray(0, 0, 0, 1, 0, 0, 0, 0, 0)),
        y(operand(2.5, 0.2, n),
          adimensional ? adimensionalUnits : UnitArray(0, 0, 0, 1, 0, 0, 0, 0, 0)) {}
  Value x, y;
};

template <class T>
T add(const T& x, const T& y) {
  return x + y;
}
template <class T>
T multiply(const T& x, const T& y) {
  return x * y;
}
template <class T>
T divide(const T& x, const T& y) {
  return x / y;
}
// The one-operand functions take an unused second operand to fit the signature run expects of F.
template <class T>
T expOf(const T& x, const T&) {
  return exp(x);
}
template <class T>
T logOf(const T& x, const T&) {
  return log(x);
}
template <class T>
T powOf(const T& x, const T&) {
  return pow(x, 2.5);
}

template <class T, T (*F)(const T&, const T&), bool Adimensional>
void run(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // The n directions must be in force before the operands set derivatives in them, and the inner
  // block destroys the operands before the state is popped.
  pushActiveState(n);
  {
    const Operands<T> o(n, Adimensional);
    // Read after the operands are built, so their own allocations stay out of the count.
    const long before = allocations.load();
    for (auto _ : state) {
      T r = F(o.x, o.y);
      benchmark::DoNotOptimize(r);
    }
    state.counters["allocs/op"] = benchmark::Counter(
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
  }
  popActiveState();
}

// The name joins type and operation, and each Arg appends its direction count, as in Scalar/add/0,
// Scalar/add/3 and Scalar/add/20.
#define VUREX_BENCH(T, name, f, adim)                                                              \
  BENCHMARK(run<T, f<T>, adim>)->Name(#T "/" name)->Arg(0)->Arg(3)->Arg(20)

VUREX_BENCH(Scalar, "add", add, false);
VUREX_BENCH(Scalar, "multiply", multiply, false);
VUREX_BENCH(Scalar, "divide", divide, false);
VUREX_BENCH(Scalar, "exp", expOf, false);
VUREX_BENCH(Scalar, "log", logOf, false);
VUREX_BENCH(Scalar, "pow", powOf, false);
VUREX_BENCH(Value, "add", add, false);
VUREX_BENCH(Value, "multiply", multiply, false);
VUREX_BENCH(Value, "divide", divide, false);
// An exponential or logarithm has no meaning for a quantity with units, hence the true from here
// on.
VUREX_BENCH(Value, "exp", expOf, true);
VUREX_BENCH(Value, "log", logOf, true);
VUREX_BENCH(Value, "pow", powOf, true);

} // namespace

BENCHMARK_MAIN();
