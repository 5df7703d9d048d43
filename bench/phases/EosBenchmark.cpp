// Cost of one full state of an equation-of-state phase as a flash repeats it
// for every Newton iterate: prepare, the pressure (calculate_P_), the density
// and the residual parts (calculate_rho_), H, S, Cp and ln phi of every
// component. The models are reached only through the phase interface, so the
// benchmark measures whatever each model does behind it.
//
// Arguments: the number of components (the kernel's five, CO2 0.1, CH4 0.8,
// H2O 0, N2 0.07, O2 0.03 at 300 K, reduced density 0.05; two: the first two
// of them; twelve: a natural gas) and the number of derivative directions in
// force. T, the reduced density and then the fractions are seeded, one
// direction each, as far as the directions go; directions beyond the seeded
// variables stay in force but carry nothing. Each iteration moves T by 1e-9 K
// so that no model can reuse the previous state.
//
// Every state is consistent: rho, H, S, Cp and ln phi are taken at the
// pressure that calculate_P_ gives at (T, reduced density), as a converged
// flash takes them, so that the numbers can be checked against another code.
//
// Counters: "failures", iterations whose results were not all finite;
// "allocs/state", heap allocations per state; for the
// cubic models "vsTextbook", the CPU time per state over that of a textbook
// Peng-Robinson state in plain doubles on the same inputs (TextbookPengRobinson
// below), the two timed in alternating blocks; for Peng-Robinson "lnphiGap",
// the largest difference between the model's ln phi and the textbook's at the
// same state (rounding, some 1e-12, when both are right).

#include "vurex/phases/Eos.h"
#include "vurex/phases/Gerg2004.h"
#include "vurex/phases/Pcsaft.h"

#include "vurex/test/AllocationCounter.h"
#include "vurex/test/CriticalComponents.h"
#include "vurex/test/InterleavedCpuTimer.h"
#include "vurex/test/KernelComponents.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

using Vurex::Value;

// --- inputs ---------------------------------------------------------------------------

// The twelve-component natural gas: the kernel's five and seven alkanes, with
// their critical constants and acentric factors.
void fillNaturalGas() {
  fillKernelComponents();
  const struct {
    const char* name;
    double Tc, Pc, omega;
  } alkanes[] = {
      {"ethane", 305.322, 4.872e6, 0.099},  {"propane", 369.825, 4.248e6, 0.152},
      {"n-butane", 425.125, 3.796e6, 0.2},  {"isobutane", 407.817, 3.640e6, 0.184},
      {"n-pentane", 469.7, 3.370e6, 0.251}, {"isopentane", 460.35, 3.378e6, 0.227},
      {"n-hexane", 507.82, 3.034e6, 0.3},
  };
  for (const auto& a : alkanes)
    components.add(makeCriticalComponent(a.name, a.Tc, a.Pc, a.omega));
}

// Component list and fractions of a benchmark of nc components.
std::vector<double> fillComponents(int nc) {
  if (nc == 12) {
    fillNaturalGas();
    return {0.02, 0.80, 0.0, 0.03, 0.005, 0.07, 0.035, 0.012, 0.01, 0.006, 0.005, 0.007};
  }
  if (nc == 2) {
    components.clear();
    components.add(new purecomps::CO2("CO2", true));
    components.add(new purecomps::methane("CH4"));
    return {0.1, 0.9};
  }
  fillKernelComponents();
  return {0.1, 0.8, 0.0, 0.07, 0.03};
}

// PC-SAFT segment number, diameter [A] and energy [K] of the kernel's components.
void setPcsaftParameters(int nc) {
  const double parameters[5][3] = {{2.0729, 2.7852, 169.21},
                                   {1.0, 3.7039, 150.03},
                                   {1.0656, 3.0007, 366.51},
                                   {1.2053, 3.313, 90.96},
                                   {1.1217, 3.2098, 114.96}};
  Phase::PcsaftParameters::resize(nc);
  for (int i = 0; i < nc; ++i) {
    Phase::PcsaftParameters::m[i] = parameters[i][0];
    Phase::PcsaftParameters::sigma[i] = parameters[i][1];
    Phase::PcsaftParameters::epsk[i] = parameters[i][2];
  }
}

// A vapour at 300 K and reduced density 0.05 with T, the reduced density and
// as many fractions as the directions allow seeded; its pressure is the one
// the model gives there.
template <class Model>
struct SeededVapour {
  SeededVapour(Model& model, const std::vector<double>& fractionValues, int directions)
      : fractions(fractionValues.begin(), fractionValues.end()), x(fractions) {
    model.setPhaseType(Vurex::Utility::PhaseType::vapor);
    model.beta() = Value(0.05);
    if (directions > 0) T.scalar().seed(0);
    if (directions > 1) model.beta().scalar().seed(1);
    for (std::size_t i = 0; i < fractions.size() && static_cast<int>(i) + 2 < directions; ++i)
      fractions[i].scalar().seed(static_cast<int>(2 + i));
    sumx = x.sum();
  }

  SeededVapour(const SeededVapour&) = delete; // x views fractions
  SeededVapour& operator=(const SeededVapour&) = delete;

  std::vector<Value> fractions;
  Vector x;
  Value T{300.0, "K"};
  Value P{1.0, "Pa"};
  Value sumx;
  const Value unusedDensity{1.0, "kmol/m3"};
};

// One full state; the sum of every result (finite when all are).
template <class Model>
double fullState(Model& model, SeededVapour<Model>& vapour) {
  model.prepare(vapour.T, vapour.x);
  const double P =
      model.calculate_P_(vapour.unusedDensity, vapour.T, vapour.x, vapour.sumx).value();
  vapour.P.scalar().setValue(P);
  double check = P;
  check += model.calculate_rho_(vapour.P, vapour.T, vapour.x).value();
  check += model.calculate_H_(vapour.P, vapour.T, vapour.x).value();
  check += model.calculate_S_(vapour.P, vapour.T, vapour.x).value();
  check += model.calculate_Cp_(vapour.P, vapour.T, vapour.x).value();
  model.preparefugacity(vapour.P, vapour.T, vapour.x, vapour.sumx);
  for (int i = 0; i < NCOMPONENTS; ++i)
    check += model.fugacity_(i).value();
  return check;
}

// --- the textbook Peng-Robinson state ---------------------------------------------------

// Z, the residual enthalpy, entropy and heat capacity and ln phi of a
// Peng-Robinson mixture at T and molar volume v, as a textbook writes them
// for one state, in plain doubles.
struct TextbookPengRobinson {
  static constexpr double R = 8314.4;
  static constexpr int maxComponents = 12;

  int nc = 0;
  std::array<double, maxComponents> Tc{}, Pc{}, m{}, x{}, lnphi{};
  double Z = 0.0, H = 0.0, S = 0.0, Cp = 0.0;

  TextbookPengRobinson() {
    nc = NCOMPONENTS;
    for (int i = 0; i < nc; ++i) {
      const ComponentGeneric& c = *components[i];
      Tc[i] = c.Tc().value();
      Pc[i] = c.Pc().value();
      const double w = c.omega().value();
      m[i] = w < 0.5 ? 0.37464 + w * (1.54226 - 0.26992 * w)
                     : 0.3796 + w * (1.485 + w * (0.01666 * w - 0.1644));
    }
  }

  double evaluate(double T, double beta, const std::vector<double>& fractions) {
    const double sqrt2 = std::sqrt(2.0);
    std::array<double, maxComponents> sa{}, dsa{}, d2sa{}, b{};
    double s = 0.0, sT = 0.0, sTT = 0.0, bm = 0.0;
    for (int i = 0; i < nc; ++i) {
      x[i] = fractions[static_cast<std::size_t>(i)];
      const double q = std::sqrt(T / Tc[i]);
      const double ac = 0.4572355289 * R * R * Tc[i] * Tc[i] / Pc[i];
      const double root = 1.0 + m[i] * (1.0 - q);
      sa[i] = std::sqrt(ac) * root;
      dsa[i] = -std::sqrt(ac) * m[i] * q / (2.0 * T);
      d2sa[i] = std::sqrt(ac) * m[i] * q / (4.0 * T * T);
      b[i] = 0.0777960739 * R * Tc[i] / Pc[i];
      s += x[i] * sa[i];
      sT += x[i] * dsa[i];
      sTT += x[i] * d2sa[i];
      bm += x[i] * b[i];
    }
    const double a = s * s, aT = 2.0 * s * sT, aTT = 2.0 * (sT * sT + s * sTT);
    const double v = bm / beta;
    const double D = v * v + 2.0 * bm * v - bm * bm;
    const double P = R * T / (v - bm) - a / D;
    Z = P * v / (R * T);
    const double Bs = P * bm / (R * T);
    const double L = std::log((Z + (1.0 + sqrt2) * Bs) / (Z + (1.0 - sqrt2) * Bs));
    H = R * T * (Z - 1.0) + (T * aT - a) / (2.0 * sqrt2 * bm) * L;
    S = R * std::log(Z - Bs) + aT / (2.0 * sqrt2 * bm) * L;
    const double dPdT = R / (v - bm) - aT / D;
    const double dPdv = -R * T / ((v - bm) * (v - bm)) + a * (2.0 * v + 2.0 * bm) / (D * D);
    Cp = T * aTT / (2.0 * sqrt2 * bm) * L - T * dPdT * dPdT / dPdv - R;
    const double A = a * P / (R * R * T * T);
    for (int i = 0; i < nc; ++i)
      lnphi[i] = b[i] / bm * (Z - 1.0) - std::log(Z - Bs) -
                 A / (2.0 * sqrt2 * Bs) * (2.0 * sa[i] * s / a - b[i] / bm) *
                     std::log((Z + (1.0 + sqrt2) * Bs) / (Z + (1.0 - sqrt2) * Bs));
    double check = P + H + S + Cp;
    for (int i = 0; i < nc; ++i)
      check += lnphi[i];
    return check;
  }
};

// The largest difference between the model's ln phi and the textbook's at
// 300 K and the vapour's reduced density.
template <class Model>
double lnphiGap(Model& model, SeededVapour<Model>& vapour, TextbookPengRobinson& textbook,
                const std::vector<double>& fractions) {
  vapour.T.scalar().setValue(300.0);
  fullState(model, vapour);
  textbook.evaluate(300.0, 0.05, fractions);
  double gap = 0.0;
  for (int i = 0; i < NCOMPONENTS; ++i)
    gap = std::max(gap, std::abs(model.fugacity_(i).value() - textbook.lnphi[i]));
  return gap;
}

// --- the benchmarks --------------------------------------------------------------------

template <class Model, bool compareWithTextbook>
void FullState(benchmark::State& state) {
  const int nc = static_cast<int>(state.range(0));
  const int directions = static_cast<int>(state.range(1));
  const std::vector<double> fractions = fillComponents(nc);
  if constexpr (std::is_same_v<Model, Phase::Pcsaft>) setPcsaftParameters(nc);
  TextbookPengRobinson textbook;
  benchsupport::InterleavedCpuTimer timer(256);
  {
    pushActiveState(directions);
    Model model;
    SeededVapour<Model> vapour(model, fractions, directions);
    double failures = 0.0;
    long iteration = 0;
    long allocations = 0;
    for (auto _ : state) {
      vapour.T.scalar().setValue(300.0 + 1e-9 * static_cast<double>(++iteration % 1024));
      const long allocationsBefore = allocationcounter::allocations.load();
      const double check = fullState(model, vapour);
      allocations += allocationcounter::allocations.load() - allocationsBefore;
      if (!std::isfinite(check)) failures += 1.0;
      benchmark::DoNotOptimize(check);
      if constexpr (compareWithTextbook)
        timer.tick(state, [&](long k) {
          benchmark::DoNotOptimize(
              textbook.evaluate(300.0 + 1e-9 * static_cast<double>(k % 1024), 0.05, fractions));
        });
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["failures"] = failures;
    state.counters["allocs/state"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    if constexpr (compareWithTextbook) {
      state.counters["vsTextbook"] = timer.ratio();
      if constexpr (std::is_same_v<Model, Phase::Eos<Phase::EosCubic::PengRobinson>>)
        state.counters["lnphiGap"] = lnphiGap(model, vapour, textbook, fractions);
    }
    popActiveState();
  }
  components.clear();
}

void PengRobinson(benchmark::State& state) {
  FullState<Phase::Eos<Phase::EosCubic::PengRobinson>, true>(state);
}
void KwongRedlichSoave(benchmark::State& state) {
  FullState<Phase::Eos<Phase::EosCubic::KwongRedlichSoave>, true>(state);
}
void Pcsaft(benchmark::State& state) {
  FullState<Phase::Pcsaft, false>(state);
}
void Gerg2004(benchmark::State& state) {
  FullState<Phase::Gerg2004, false>(state);
}

void TextbookPengRobinsonState(benchmark::State& state) {
  const std::vector<double> fractions = fillComponents(static_cast<int>(state.range(0)));
  TextbookPengRobinson textbook;
  long iteration = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        textbook.evaluate(300.0 + 1e-9 * static_cast<double>(++iteration % 1024), 0.05, fractions));
  state.SetItemsProcessed(state.iterations());
  components.clear();
}

BENCHMARK(PengRobinson)->ArgsProduct({{2, 5, 12}, {0, 5, 7, 14}});
BENCHMARK(KwongRedlichSoave)->ArgsProduct({{2, 5, 12}, {0, 5, 7, 14}});
BENCHMARK(Pcsaft)->ArgsProduct({{2, 5}, {0, 5, 7, 14}});
BENCHMARK(Gerg2004)->ArgsProduct({{5, 12}, {0, 5, 7, 14}});
BENCHMARK(TextbookPengRobinsonState)->Arg(2)->Arg(5)->Arg(12);

} // namespace

BENCHMARK_MAIN();
