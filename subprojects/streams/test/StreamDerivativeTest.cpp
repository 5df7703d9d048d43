// The property half of the flash with equation-of-state phases: the
// automatic derivatives of the totals and of the equation-of-state
// residuals agree with central finite differences in every unknown of the
// flash (temperature, pressure, the reduced densities and the vapour
// fraction) and in the stream's composition, which reach the phases through
// the flash's K-values and split; and the totals are consistent with each
// other: dH = T dS along an isobar on which the vapour sits at its density
// root, and dG/dP = V.

#include "StreamTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace streamtest {
namespace {

using DerivativeTest = StreamTest;

constexpr std::size_t outputCount = 5;
const char* const outputNames[outputCount] = {"H", "S", "rho", "residual[0]", "residual[1]"};

struct Evaluation {
  std::array<double, outputCount> values{};
  std::array<double, outputCount> derivatives{};
};

// The residuals and totals in the order a flash evaluates them.
Evaluation evaluate(TwoPhaseTestStream& stream) {
  Evaluation e;
  std::vector<Vurex::Value> residuals(2);
  stream.prepare_residuals();
  stream.calculateResidualsEos(residuals, 0);
  const Vurex::Value* results[outputCount] = {&stream.calculateTotalH(), &stream.calculateTotalS(),
                                              &stream.calculateTotalRho(), &residuals[0],
                                              &residuals[1]};
  for (std::size_t k = 0; k < outputCount; ++k) {
    e.values[k] = results[k]->value();
    e.derivatives[k] = numdir > 0 ? results[k]->scalar().derivative(0) : 0.0;
  }
  return e;
}

struct Variable {
  std::string name;
  std::function<Vurex::Value&(TwoPhaseTestStream&)> of;
  double relativeStep;
};

std::vector<Variable> variables() {
  std::vector<Variable> list{
      {"T", [](TwoPhaseTestStream& s) -> Vurex::Value& { return s.flashT(); }, 1e-4},
      {"P", [](TwoPhaseTestStream& s) -> Vurex::Value& { return s.flashP(); }, 1e-4},
      {"beta vapour", [](TwoPhaseTestStream& s) -> Vurex::Value& { return s.krs(0).beta(); }, 1e-4},
      {"beta liquid", [](TwoPhaseTestStream& s) -> Vurex::Value& { return s.krs(1).beta(); }, 1e-5},
      {"alfa", [](TwoPhaseTestStream& s) -> Vurex::Value& { return s.alfa(); }, 1e-4},
  };
  for (std::size_t i = 0; i < 5; ++i) {
    list.push_back({"z[" + std::to_string(i) + "]",
                    [i](TwoPhaseTestStream& s) -> Vurex::Value& { return s.total().x[i]; }, 1e-4});
  }
  return list;
}

// Fourth-order central difference of output k by the variable.
double finiteDifference(TwoPhaseTestStream& stream, const Variable& variable, std::size_t k) {
  Vurex::Value& x = variable.of(stream);
  const double x0 = x.value();
  const double h = variable.relativeStep * std::abs(x0);
  const auto at = [&](double value) {
    x.scalar().setValue(value);
    return evaluate(stream).values[k];
  };
  const double d = (-at(x0 + 2 * h) + 8 * at(x0 + h) - 8 * at(x0 - h) + at(x0 - 2 * h)) / (12 * h);
  x.scalar().setValue(x0);
  return d;
}

TEST_F(DerivativeTest, AutomaticDerivativesMatchFiniteDifferences) {
  for (int mode : {int(FlashMode::PT), int(FlashMode::RH)}) {
    for (const Variable& variable : variables()) {
      SCOPED_TRACE(FlashMode::entry(mode).first + " by " + variable.name);
      const auto stream = krsStream(mode);
      Vurex::Value& x = variable.of(*stream);
      pushActiveState(1);
      x.scalar().seed(0);
      const Evaluation automatic = evaluate(*stream);
      x.scalar().unseed(0);
      popActiveState();
      for (std::size_t k = 0; k < outputCount; ++k) {
        const double numeric = finiteDifference(*stream, variable, k);
        // Scale of a derivative of this output by this variable, so that
        // derivatives near zero are judged against the size of the others.
        const double scale =
            std::max({std::abs(automatic.derivatives[k]), std::abs(numeric),
                      1e-3 * std::abs(automatic.values[k]) / std::max(std::abs(x.value()), 1e-3)});
        EXPECT_LE(std::abs(automatic.derivatives[k] - numeric), 1e-6 * scale)
            << outputNames[k] << ": automatic " << automatic.derivatives[k] << ", numeric "
            << numeric;
      }
    }
  }
}

// Drives the vapour's reduced density to its root at P_ (mode PT with
// Pset_ = P_), by Newton steps with the automatic slope of its residual.
void solveVapourDensity(TwoPhaseTestStream& stream) {
  stream.setFlash_(FlashMode::PT, stream.flashP(), stream.flashT(), true);
  Vurex::Value& beta = stream.krs(0).beta();
  std::vector<Vurex::Value> residuals(2);
  for (int iteration = 0; iteration < 50; ++iteration) {
    pushActiveState(1);
    beta.scalar().seed(0);
    stream.prepare_residuals();
    stream.calculateResidualsEos(residuals, 0);
    const double r = residuals[0].value();
    const double slope = residuals[0].scalar().derivative(0);
    beta.scalar().unseed(0);
    popActiveState();
    beta.scalar().setValue(beta.value() - r / slope);
    if (std::abs(r) < 1e-14) break;
  }
  stream.prepare_residuals();
  stream.calculateResidualsEos(residuals, 0);
  ASSERT_LT(std::abs(residuals[0].value()), 1e-12);
}

// Fourth-order central difference of f at x with step h.
double centralDifference(const std::function<double(double)>& f, double x, double h) {
  return (f(x - 2 * h) - 8 * f(x - h) + 8 * f(x + h) - f(x + 2 * h)) / (12 * h);
}

// With the vapour at its density root: dH = T dS along an isobar and
// dG/dP = V along an isotherm, for the stream's totals. (The liquid is
// given no share: its model's enthalpy and entropy are checked with the
// phase models. All in the vapour, the flash's split gives the vapour the
// stream's composition whatever the K-values, so the path keeps its
// composition.)
TEST_F(DerivativeTest, TotalsAreConsistentAtTheDensityRoot) {
  const auto stream = krsStream(FlashMode::PT);
  stream->alfa() = Vurex::Value(1.0);
  const double T0 = stream->flashT().value();
  const double P0 = stream->flashP().value();
  const auto setState = [&](double T, double P) {
    stream->flashT().scalar().setValue(T);
    stream->flashP().scalar().setValue(P);
    solveVapourDensity(*stream);
  };
  const auto H = [&](double T) {
    setState(T, P0);
    return stream->calculateTotalH().value();
  };
  const auto S = [&](double T) {
    setState(T, P0);
    stream->calculateTotalH();
    return stream->calculateTotalS().value();
  };
  const auto G = [&](double P) {
    setState(T0, P);
    const double h = stream->calculateTotalH().value();
    return h - T0 * stream->calculateTotalS().value();
  };
  const double dHdT = centralDifference(H, T0, 0.05);
  const double dSdT = centralDifference(S, T0, 0.05);
  EXPECT_NEAR(dHdT, T0 * dSdT, 1e-6 * std::abs(dHdT));
  const double dGdP = centralDifference(G, P0, 50.0);
  setState(T0, P0);
  const double V = 1.0 / stream->calculateTotalRho().value();
  EXPECT_NEAR(dGdP, V, 1e-6 * V);
}

} // namespace
} // namespace streamtest
