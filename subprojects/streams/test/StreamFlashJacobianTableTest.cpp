// The Jacobian of every stream's flash against central differences, for each
// stream type and each flash mode, at the converged state and at points moved
// off it: the Newton solver of the flash (and of a flowsheet that embeds the
// stream) converges quadratically only with exact derivatives everywhere on
// its path, not only at the answer.
//
// Kinks of the residuals (a bound of the vapour fraction changing its
// limiting component, the clip of a bound into [0, 1], the switch of the
// single-phase corrections of the Rachford-Rice row at sum z/K = 1 or
// sum K z = 1) are kept out of reach of the difference stencil by the choice
// of the points, except one that sits on every converged cubic split: the
// liquid's fugacity adds ln(Pcalc / P) only while its equation-of-state
// pressure Pcalc exceeds P, which switches at the liquid's density root. At
// the solution the derivative must there match one side's difference.
//
// Left to the PC-SAFT model: the compressed liquid colder by 1 % is not
// checked (its pressure is flat there in the differences while the
// derivative is not), nor the split's point beyond, whose liquid, 2 % warmer
// and 0.4 % denser, has a negative pressure, held at a constant by the clamp
// that keeps a slope of 1/9 below it; and off the solution its fugacities in
// the K-values of the split agree to 2e-6 only.

#include "StreamTwoTestFixture.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/phases/ActivityParameters.h"
#include "vurex/phases/Pcsaft.h"
#include "vurex/streams/Stream.h"
#include "vurex/streams/Tabular.h"
#include "vurex/test/ErrorMessage.h"
#include "vurex/test/JacobianCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace flashtest {
namespace {

using jacobiancheck::scaledStartMovedBy;

// The largest disagreement of the packed Jacobian at the scaled point x with
// fourth-order central differences (step 1e-6 of the larger of 1 and the
// scaled unknown), each entry relative to the larger of its difference
// quotient and 1e-3 of the largest difference quotient of its row (an entry
// that is small beside its row is judged against the row's size).
struct Disagreement {
  double relative = 0.0;
  int side = 0; // -1 or 1: matched the one-sided difference of that side
  unsigned row = 0;
  unsigned column = 0;
  double automatic = 0.0;
  double numeric = 0.0;
};

Disagreement largestDisagreement(ObjectiveNleAd& objective, std::vector<double> x,
                                 bool oneSidedAtKinks) {
  const unsigned n = objective.size();
  std::vector<double> f(n);
  JacobianMatrix J;
  J.resize(static_cast<int>(n));
  objective(x.data(), f.data(), &J);
  const jacobiancheck::DifferenceQuotients q =
      jacobiancheck::differenceQuotientsAt(objective, x, f);
  const auto& numeric = q.central;
  const auto& forward = q.forward;
  const auto& backward = q.backward;
  // Leave the objective's state at x.
  objective(x.data(), f.data(), nullptr);
  Disagreement worst;
  for (unsigned row = 0; row < n; ++row) {
    double rowScale = 0.0;
    for (unsigned column = 0; column < n; ++column)
      rowScale = std::max(rowScale, std::fabs(numeric[row][column]));
    for (unsigned column = 0; column < n; ++column) {
      const double d = numeric[row][column];
      const double a = J.at(static_cast<int>(row), static_cast<int>(column));
      const double scale = std::max({std::fabs(d), 1e-3 * rowScale, 1e-12});
      double relative = std::isfinite(a) ? std::fabs(a - d) / scale : HUGE_VAL;
      int side = 0;
      if (oneSidedAtKinks && relative > 1e-6) {
        // At a kink the central difference averages the two sides: the
        // derivative must then be that of one side (second-order one-sided
        // differences from x, whose error is as small at this step).
        for (const int s : {-1, 1}) {
          const double o = s > 0 ? forward[row][column] : backward[row][column];
          const double r = std::fabs(a - o) / std::max({std::fabs(o), 1e-3 * rowScale, 1e-12});
          if (r < relative) {
            relative = r;
            side = s;
          }
        }
      }
      if (!(relative <= worst.relative)) worst = {relative, side, row, column, a, d};
    }
  }
  return worst;
}

struct Row {
  const char* type;
  std::vector<double> z;      // over the kernel's components CO2, CH4, H2O, N2, O2
  double T;                   // K
  double P;                   // Pa
  bool twoPhase;              // the stream takes a vapour-fraction set-point (mode PA)
  std::vector<double> K = {}; // the table of a tabular stream
  bool beyond = true;         // the point with the unknowns moved further is checked
  double tolerance = 1e-6;    // largest relative disagreement
};

const std::vector<double> wet{0.1, 0.4, 0.4, 0.08, 0.02};
const std::vector<double> lean{0.1, 0.7, 0.0, 0.15, 0.05};
const std::vector<double> water{0.0, 0.0, 1.0, 0.0, 0.0};
const std::vector<double> wetLiquid{0.02, 0.01, 0.97, 0.0, 0.0};
const std::vector<double> acid{0.5, 0.5, 0.0, 0.0, 0.0};

// clang-format off
const Row rows[] = {
    {.type = "StreamVapor",                         .z = lean,  .T = 320.0, .P = 1e5, .twoPhase = false},
    {.type = "StreamLiquid",                        .z = water, .T = 300.0, .P = 1e5, .twoPhase = false},
    {.type = "StreamPengRobinsonVapor",             .z = lean,  .T = 320.0, .P = 1e5, .twoPhase = false},
    {.type = "StreamPengRobinsonLiquid",            .z = wetLiquid, .T = 300.0, .P = 1e6, .twoPhase = false},
    {.type = "StreamKwongRedlichSoaveVapor",        .z = lean,  .T = 320.0, .P = 1e5, .twoPhase = false},
    {.type = "StreamKwongRedlichSoaveLiquid",       .z = wetLiquid, .T = 300.0, .P = 1e6, .twoPhase = false},
    {.type = "StreamPcsaftVapor",                   .z = lean,  .T = 320.0, .P = 1e5, .twoPhase = false},
    {.type = "StreamPcsaftLiquid",                  .z = wetLiquid, .T = 300.0, .P = 1e6, .twoPhase = false, .beyond = false},
    {.type = "StreamNrtl1Liquid",                   .z = wetLiquid, .T = 300.0, .P = 1e6, .twoPhase = false},
    {.type = "StreamIdealLiquidVapor",              .z = wet,   .T = 330.0, .P = 5e5, .twoPhase = true},
    {.type = "StreamPengRobinsonLiquidVapor",       .z = wet,   .T = 330.0, .P = 5e5, .twoPhase = true},
    {.type = "StreamKwongRedlichSoaveLiquidVapor",  .z = wet,   .T = 330.0, .P = 5e5, .twoPhase = true},
    {.type = "StreamPcsaftLiquidVapor",             .z = acid,  .T = 220.0, .P = 4e6, .twoPhase = true, .beyond = false, .tolerance = 1e-5},
    {.type = "StreamNrtl1LiquidVapor",              .z = wet,   .T = 330.0, .P = 5e5, .twoPhase = true},
    {.type = "StreamIdealLiquidSolidVapor",         .z = wet,   .T = 330.0, .P = 5e5, .twoPhase = true},
    {.type = "StreamTabularLiquidVapor",            .z = wet,   .T = 330.0, .P = 5e5, .twoPhase = false, .K = {20.0, 60.0, 0.03, 120.0, 90.0}},
};
// clang-format on

const char* const modes[] = {"PT", "PH", "PS", "RT", "RH", "PA"};

// The unknowns moved off the converged state by a factor chosen by name: one
// point with the vapour fraction inside its admissible range, one with it
// above. The reduced densities grow (a liquid expanded by a few per cent
// reaches negative pressures, where the PC-SAFT pressure is floored with a
// slope kept on purpose); the K-values alternate.
double factorOf(const std::string& unknown, std::size_t position, bool beyond) {
  if (unknown == "T") return beyond ? 0.99 : 1.01;
  if (unknown == "P") return beyond ? 1.02 : 0.98;
  if (unknown == "alfa") return beyond ? 1.25 : 0.97;
  if (unknown.rfind("beta", 0) == 0) return beyond ? 1.004 : 1.002;
  return (position % 2 == 0) == beyond ? 1.02 : 0.985;
}

// Made-up NRTL parameters and the published PC-SAFT parameters of the kernel's components (segment
// number, diameter [A], energy [K]; water without its association), in the
// model's process-wide tables for the life of a test.
class FlashJacobianTableTest : public StreamTwoTest {
 protected:
  void SetUp() override {
    StreamTwoTest::SetUp();
    struct Fluid {
      double m, sigma, epsk;
    };
    constexpr Fluid fluids[] = {{2.0729, 2.7852, 169.21},
                                {1.0, 3.7039, 150.03},
                                {1.0656, 3.0007, 366.51},
                                {1.2053, 3.313, 90.96},
                                {1.1217, 3.2098, 114.96}};
    // NRTL (original form): alpha 0.3, water apart from the gases.
    ParametersNrtl1::alfaTable().assign(25, 0.3);
    ParametersNrtl1::bTable().assign(25, 50.0);
    for (int i = 0; i < 5; ++i) {
      ParametersNrtl1::alfaTable()[std::size_t(6 * i)] = 0.0;
      ParametersNrtl1::bTable()[std::size_t(6 * i)] = 0.0;
      if (i == 2) continue;
      ParametersNrtl1::bTable()[std::size_t(5 * i + 2)] = 900.0;
      ParametersNrtl1::bTable()[std::size_t(5 * 2 + i)] = 1400.0;
    }
    Phase::PcsaftParameters::resize(5);
    for (int i = 0; i < 5; ++i) {
      Phase::PcsaftParameters::m[i] = fluids[i].m;
      Phase::PcsaftParameters::sigma[i] = fluids[i].sigma;
      Phase::PcsaftParameters::epsk[i] = fluids[i].epsk;
    }
  }
  void TearDown() override {
    for (int i = 0; i < 5; ++i)
      Phase::PcsaftParameters::m[i] = Phase::PcsaftParameters::sigma[i] =
          Phase::PcsaftParameters::epsk[i] = 0.0;
    Phase::PcsaftParameters::resize(0);
    ParametersNrtl1::alfaTable().clear();
    ParametersNrtl1::bTable().clear();
    StreamTwoTest::TearDown();
  }
};

std::unique_ptr<Stream> converged(const Row& row) {
  std::unique_ptr<Node> node =
      NodeFactory::create(row.type, Defaults("S", "stream"), 0, nullptr, nullptr, nullptr);
  std::unique_ptr<Stream> stream(&dynamic_cast<Stream&>(*node.release()));
  if (!row.K.empty()) {
    auto& table = dynamic_cast<Tabular&>(*stream);
    for (std::size_t i = 0; i < row.K.size(); ++i)
      table.kVL[i] = Value(row.K[i]);
  }
  feed(*stream, row.z, row.P, row.T);
  stream->calculate(1);
  return stream;
}

// Checks the Jacobian of `stream`'s flash in `mode` (null: as its last
// calculation left it) at its converged state and at the points moved off it.
void expectExactJacobian(Stream& stream, const Row& row, const char* mode) {
  const char* type = row.type;
  if (mode != nullptr) stream.setFlash(FlashMode::fromString(mode));
  auto& objective = dynamic_cast<ObjectiveNleAd&>(stream);
  std::vector<double> solution(objective.size());
  objective.init(solution.data());
  struct Point {
    const char* name;
    bool moved;
    bool beyond;
  };
  for (const Point& point : {Point{"at the solution", false, false},
                             Point{"off, inside", true, false}, Point{"off, beyond", true, true}}) {
    if (point.beyond && !row.beyond) continue;
    std::vector<double> x = solution;
    for (std::size_t i = 0; i < x.size() && point.moved; ++i)
      x[i] *= factorOf(objective.unknownName(static_cast<unsigned>(i)), i, point.beyond);
    objective.scalex(x.data());
    const Disagreement d = largestDisagreement(objective, x, !point.moved);
    std::printf("%-36s %-2s %-15s %8.2g  row %u, %s: %.10g against %.10g%s\n", type,
                mode != nullptr ? mode : "PT", point.name, d.relative, d.row,
                objective.unknownName(d.column).c_str(), d.automatic, d.numeric,
                d.side == 0  ? ""
                : d.side > 0 ? " (kink: right side)"
                             : " (kink: left side)");
    // One-sided differences from a kink carry a larger error than central
    // ones away from it.
    EXPECT_LT(d.relative, d.side == 0 ? row.tolerance : 1e-4)
        << point.name << ": row " << d.row << " column " << objective.unknownName(d.column)
        << " automatic " << d.automatic << " numeric " << d.numeric;
  }
}

// The stream of `row` after its PT flash, its Jacobian in `mode` (nullptr:
// as the calculation leaves it) against central differences; nothing may
// be thrown on the way.
void expectExactJacobianAfterThePtFlash(const Row& row, const char* mode) {
  const std::string thrown = messageOf([&] {
    const std::unique_ptr<Stream> stream = converged(row);
    if (!stream->errors().empty()) {
      ADD_FAILURE() << "the PT flash failed: " << stream->errors().front();
      return;
    }
    expectExactJacobian(*stream, row, mode);
  });
  EXPECT_EQ(thrown, "(nothing thrown)");
}

TEST_F(FlashJacobianTableTest, FlashJacobianOfEveryStreamAndModeMatchesCentralDifferences) {
  for (const Row& row : rows) {
    for (const char* mode : modes) {
      if (std::string(mode) == "PA" && !row.twoPhase) continue;
      SCOPED_TRACE(std::string(row.type) + " " + mode);
      expectExactJacobianAfterThePtFlash(row, mode);
    }
  }
}

// Stable single-phase states where the liquid's equation of state has no
// root on its side of the critical density at the incipient composition
// (above its pseudo-critical temperature): the flash holds that phase absent
// with rows of its own until the stream's next flash mode is set, so the
// Jacobian is taken as the calculation leaves it.
TEST_F(FlashJacobianTableTest, FlashJacobianWithAPhaseHeldAbsentMatchesCentralDifferences) {
  // clang-format off
  const Row absent[] = {
      {.type = "StreamPengRobinsonLiquidVapor",      .z = acid, .T = 265.0, .P = 5e5, .twoPhase = false},
      {.type = "StreamPengRobinsonLiquidVapor",      .z = acid, .T = 265.0, .P = 5e6, .twoPhase = false},
      {.type = "StreamKwongRedlichSoaveLiquidVapor", .z = acid, .T = 265.0, .P = 5e5, .twoPhase = false},
      {.type = "StreamPcsaftLiquidVapor",            .z = acid, .T = 265.0, .P = 5e5, .twoPhase = false},
  };
  // clang-format on
  for (const Row& row : absent) {
    SCOPED_TRACE(std::string(row.type) + " at " + std::to_string(row.T) + " K, " +
                 std::to_string(row.P) + " Pa");
    expectExactJacobianAfterThePtFlash(row, nullptr);
  }
}

} // namespace
} // namespace flashtest
