// The counter-current capture case Ferlan2010Fig7aCounterflow at high
// capture against a continuous counter-current plug-flow module solved here:
// every stage count calculates without error, and capture and permeate
// purity approach the continuous module as the stages multiply. Besides, the
// RTSC counter-current module is refused for the case.

#include "CaseTestSupport.h"

#include "cases/Ferlan2010Fig7aCounterflow.h"
#include "vurex/utility/Error.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace fig7acounterflowconvergencetest {

namespace {

using casetest::CaseTest;
using casetest::newCase;
using casetest::options;

using Fig7aCounterflowConvergenceTest = CaseTest;

// ---- the continuous module ----------------------------------------------------------------
//
// A two-component (CO2, N2) counter-current hollow-fibre module in plug flow
// on both sides, solution-diffusion permeation J_i = Q_i (pr x_i - pp y_i)
// per unit area. With z from the feed's end (0) to the sweep's end (1), the
// retentate flows n_i run with z, the permeate flows m_i against it:
//   dn_i/dz = -A J_i,   dm_i/dz = -A J_i,
//   n_i(0) = feed_i,    m_i(1) = sweep_i,
// the pressures linear: pr = Pf - dPr z, pp = Ps - dPp (1 - z). Shot from the
// sweep's end, where the permeate is known, over s = 1 - z, the retentate
// outlet (its logarithms) is found by Newton so that the retentate reaches
// the feed; the integration is RK4 with step doubling, the layer at the
// sweep's end resolved by the step control.
struct Module {
  std::array<double, 2> Q;     // kmol/(m2 s Pa)
  double A;                    // m2
  double Pf, dPr;              // retentate inlet pressure and drop, Pa
  double Ps, dPp;              // sweep pressure and permeate drop, Pa
  std::array<double, 2> feed;  // kmol/s
  std::array<double, 2> sweep; // kmol/s
};

using Flows = std::array<double, 4>; // retentate CO2, N2, permeate CO2, N2

Flows derivative(const Module& m, double s, const Flows& f) {
  const double z = 1.0 - s;
  const double pr = m.Pf - m.dPr * z;
  const double pp = m.Ps - m.dPp * (1.0 - z);
  const double nr = f[0] + f[1];
  const double np = f[2] + f[3];
  Flows d{};
  for (int i = 0; i < 2; ++i) {
    const double flux = m.A * m.Q[i] * (pr * f[i] / nr - pp * f[2 + i] / np);
    d[i] = flux;     // d n_i / ds
    d[2 + i] = flux; // d m_i / ds
  }
  return d;
}

Flows rk4Step(const Module& m, double s, const Flows& f, double h) {
  const auto along = [](const Flows& a, const Flows& b, double c) {
    Flows r{};
    for (int i = 0; i < 4; ++i)
      r[i] = a[i] + c * b[i];
    return r;
  };
  const Flows k1 = derivative(m, s, f);
  const Flows k2 = derivative(m, s + h / 2, along(f, k1, h / 2));
  const Flows k3 = derivative(m, s + h / 2, along(f, k2, h / 2));
  const Flows k4 = derivative(m, s + h, along(f, k3, h));
  Flows r{};
  for (int i = 0; i < 4; ++i)
    r[i] = f[i] + h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
  return r;
}

// From the sweep's end to the feed's end, each step's relative error below
// 1e-11.
Flows integrate(const Module& m, Flows f) {
  constexpr double tolerance = 1e-11;
  double s = 0.0;
  double h = 1e-7;
  while (s < 1.0) {
    h = std::min(h, 1.0 - s);
    const Flows whole = rk4Step(m, s, f, h);
    const Flows halves = rk4Step(m, s + h / 2, rk4Step(m, s, f, h / 2), h / 2);
    double error = 0.0;
    for (int i = 0; i < 4; ++i)
      error = std::max(error, std::fabs(whole[i] - halves[i]) / (std::fabs(halves[i]) + 1e-300));
    if (!std::isfinite(error)) return {NAN, NAN, NAN, NAN};
    if (error < tolerance) {
      s += h;
      f = halves;
      h *= std::min(4.0, 0.9 * std::pow(tolerance / (error + 1e-300), 0.2));
    } else {
      h *= std::max(0.1, 0.9 * std::pow(tolerance / error, 0.2));
    }
  }
  return f;
}

struct Solution {
  double capture; // 1 - retentate CO2 / feed CO2
  double purity;  // CO2 fraction of the permeate product
};

Solution solveContinuous(const Module& m) {
  // The unknowns: the logarithms of the retentate outlet flows; the
  // residuals: the logarithms of the retentate flows reached at the feed's
  // end over the feed's.
  std::array<double, 2> u = {std::log(0.01 * m.feed[0]), std::log(0.8 * m.feed[1])};
  Flows end{};
  const auto residuals = [&](const std::array<double, 2>& at, std::array<double, 2>& r) {
    end = integrate(m, {std::exp(at[0]), std::exp(at[1]), m.sweep[0], m.sweep[1]});
    for (int i = 0; i < 2; ++i)
      r[i] = std::log(end[i] / m.feed[i]);
    // A retentate outlet too lean lets the permeate lose more than it holds.
    return std::isfinite(r[0]) && std::isfinite(r[1]) && end[2] > 0.0 && end[3] > 0.0;
  };
  std::array<double, 2> r{};
  EXPECT_TRUE(residuals(u, r));
  for (int iteration = 0; iteration < 60; ++iteration) {
    const double size = std::fabs(r[0]) + std::fabs(r[1]);
    if (size < 1e-12) {
      const double outletCO2 = std::exp(u[0]);
      return {1.0 - outletCO2 / m.feed[0], end[2] / (end[2] + end[3])};
    }
    double J[2][2];
    for (int j = 0; j < 2; ++j) {
      std::array<double, 2> moved = u;
      moved[j] += 1e-7;
      std::array<double, 2> rm{};
      residuals(moved, rm);
      for (int i = 0; i < 2; ++i)
        J[i][j] = (rm[i] - r[i]) / 1e-7;
    }
    residuals(u, r); // back to the point itself
    const double det = J[0][0] * J[1][1] - J[0][1] * J[1][0];
    const double d0 = (r[0] * J[1][1] - r[1] * J[0][1]) / det;
    const double d1 = (J[0][0] * r[1] - J[1][0] * r[0]) / det;
    // Halved until the residuals shrink and every flow stays positive.
    double factor = std::min(1.0, 2.0 / std::max(std::fabs(d0), std::fabs(d1)));
    bool moved = false;
    for (int k = 0; k < 40 && !moved; ++k, factor /= 2) {
      const std::array<double, 2> trial = {u[0] - factor * d0, u[1] - factor * d1};
      std::array<double, 2> rt{};
      if (residuals(trial, rt) && std::fabs(rt[0]) + std::fabs(rt[1]) < size) {
        u = trial;
        r = rt;
        moved = true;
      }
    }
    if (!moved) break;
  }
  ADD_FAILURE() << "the continuous module did not converge";
  return {NAN, NAN};
}

// ---- the case -----------------------------------------------------------------------------

// The inputs of a point, as "new" takes them (SI).
struct Point {
  const char* name;
  double area;          // GM.A
  double feedPressure;  // C1.P
  double sweepPressure; // PERMEATESWEEP.P
  double feedCO2;       // FEED x[CO2], the rest N2
};

// The continuous module of a case's own inputs: the membrane's permeances,
// area and drops, the blower's outlet pressure, the feed and the sweep.
Module moduleOf(Object& made, const Point& point) {
  const double feed = made.Q("FEED:Tphase.ndot").value();
  const double sweep = made.Q("PERMEATESWEEP:Tphase.ndot").value();
  const double sweepCO2 = made.Q("PERMEATESWEEP:Tphase.x", casetest::CO2).value();
  return {.Q = {made.Q("GM.permeance", casetest::CO2).value(),
                made.Q("GM.permeance", casetest::N2).value()},
          .A = point.area,
          .Pf = point.feedPressure,
          .dPr = made.Q("GM.deltaPretentate").value(),
          .Ps = point.sweepPressure,
          .dPp = made.Q("GM.deltaPpermeate").value(),
          .feed = {feed * point.feedCO2, feed * (1.0 - point.feedCO2)},
          .sweep = {sweep * sweepCO2, sweep * (1.0 - sweepCO2)}};
}

// The case with `stages` stages at `point`, calculated; its errors, capture
// and permeate purity.
struct Calculated {
  std::vector<std::string> errors;
  Solution solution;
  Module module;
};

Calculated calculateAt(const Point& point, int stages) {
  auto made = newCase("Ferlan2010Fig7aCounterflow", options({}, {{"stages", stages}}));
  made->Q("GM.A").scalar() = point.area;
  made->Q("C1.P").scalar() = point.feedPressure;
  made->Q("PERMEATESWEEP.P").scalar() = point.sweepPressure;
  made->Q("FEED:Tphase.x", casetest::CO2).scalar() = point.feedCO2;
  made->Q("FEED:Tphase.x", casetest::N2).scalar() = 1.0 - point.feedCO2;
  casetest::printed([&] {
    made->calculate(0);
    made->reportMessages();
  });
  const double feedCO2 = made->Q("FEED:Tphase.ndotcomps", casetest::CO2).value();
  const double retentateCO2 = made->Q("RETENTATE:Tphase.ndotcomps", casetest::CO2).value();
  return {made->errors(),
          {1.0 - retentateCO2 / feedCO2, made->Q("PERMEATE:Tphase.x", casetest::CO2).value()},
          moduleOf(*made, point)};
}

// The three points where the linear average failed at every stage count
// (the first two) or at 40 and more; the capture of the continuous module
// there is 0.998065, 0.998691 and 0.995532.
const Point points[] = {
    {.name = "GM.A 1.2e7 m2, sweep at 0.2 bar",
     .area = 1.2e7,
     .feedPressure = 1.1e5,
     .sweepPressure = 0.2e5,
     .feedCO2 = 0.13},
    {.name = "GM.A 5e6 m2, C1.P 2 bar, 20 % CO2",
     .area = 5e6,
     .feedPressure = 2e5,
     .sweepPressure = 0.27e5,
     .feedCO2 = 0.2},
    {.name = "GM.A 9e6 m2, C1.P 1.3 bar",
     .area = 9e6,
     .feedPressure = 1.3e5,
     .sweepPressure = 0.27e5,
     .feedCO2 = 0.13},
};

// At every stage count the deviation from the continuous module stays
// within a second-order envelope, 4 % at 5 stages (0.01 % at 80).
double envelope(int stages) {
  const double ratio = 5.0 / stages;
  return 0.04 * ratio * ratio;
}

void expectConverging(const Point& point, const std::vector<int>& stageCounts) {
  SCOPED_TRACE(point.name);
  Solution continuous{};
  bool solved = false;
  for (int stages : stageCounts) {
    SCOPED_TRACE(std::to_string(stages) + " stages");
    const Calculated case_ = calculateAt(point, stages);
    EXPECT_EQ(case_.errors, std::vector<std::string>{});
    if (!solved) {
      continuous = solveContinuous(case_.module);
      solved = true;
      std::printf("%-36s continuous: capture %.6f, purity %.6f\n", point.name, continuous.capture,
                  continuous.purity);
    }
    const double captureDeviation = case_.solution.capture - continuous.capture;
    const double purityDeviation = case_.solution.purity - continuous.purity;
    std::printf("%-36s %3d stages: %zu errors, capture %.6f (%+.2e), purity %.6f (%+.2e)\n",
                point.name, stages, case_.errors.size(), case_.solution.capture, captureDeviation,
                case_.solution.purity, purityDeviation);
    EXPECT_LT(std::fabs(captureDeviation), envelope(stages));
    EXPECT_LT(std::fabs(purityDeviation), envelope(stages));
  }
}

// The continuous module reproduces the capture of the points above from the
// case's inputs: the reference is the module the cascade discretises.
TEST_F(Fig7aCounterflowConvergenceTest, ContinuousModuleCapturesAtThePoints) {
  const double capture[] = {0.998065, 0.998691, 0.995532};
  auto made = newCase("Ferlan2010Fig7aCounterflow");
  for (std::size_t k = 0; k < std::size(points); ++k) {
    SCOPED_TRACE(points[k].name);
    EXPECT_NEAR(solveContinuous(moduleOf(*made, points[k])).capture, capture[k], 1e-6);
  }
}

// 5 to 40 stages at every point, 80 at the one that calculates fastest.
TEST_F(Fig7aCounterflowConvergenceTest, CaptureAndPurityApproachTheContinuousModule) {
  expectConverging(points[0], {5, 10, 20, 40});
  expectConverging(points[1], {5, 10, 20, 40});
  expectConverging(points[2], {5, 10, 20, 40, 80});
}

// 80 stages at the other two points (some 6 s each), where the passes from
// the sweep stall short of the stages near the product and the cascade
// passes again from the permeation accumulated.
TEST_F(Fig7aCounterflowConvergenceTest, EightyStagesAtTheFirstTwoPoints) {
  expectConverging(points[0], {80});
  expectConverging(points[1], {80});
}

// Every point from 5 to 80 stages (some two minutes): run by name.
TEST_F(Fig7aCounterflowConvergenceTest, DISABLED_EveryPointFromFiveToEightyStages) {
  for (const Point& point : points)
    expectConverging(point, {5, 7, 10, 15, 20, 30, 40, 60, 80});
}

// An RTSC counter-current module cannot take the sweep's CO2 back within
// what the sweep holds: the case refuses it when it is made.
TEST_F(Fig7aCounterflowConvergenceTest, RtscCounterCurrentModuleIsRefused) {
  try {
    newCase("Ferlan2010Fig7aCounterflow",
            options({{"typeX", "MembraneMulti22RtscCounterflow"}}, {{"stages", 12}}));
    ADD_FAILURE() << "made";
  } catch (const Error& e) {
    EXPECT_NE(e.message().find("typeX = MembraneMulti22RtscCounterflow unsupported"),
              std::string::npos)
        << e.message();
    EXPECT_NE(e.message().find("more CO2 than the sweep holds"), std::string::npos) << e.message();
  }
}

} // namespace

} // namespace fig7acounterflowconvergencetest
