// The stream's own flash (PT, PH, PS) of a two-phase equation-of-state
// stream takes its Jacobian from the dense evaluation where the split is the
// plain one and the models have the dense form, and from the solver scalar
// otherwise. Both are the same derivatives of the same residuals: each row
// below evaluates the flash's objective at one point with the dense
// evaluation on and off and compares the residuals (to 1e-12 of the larger
// of 1 and the value) and every Jacobian entry (to 1e-12 relative, or 1e-14
// absolute where an entry is 0 to rounding), and checks whether the dense
// evaluation gave the Jacobian.
//
// The points: the converged PT answer, and the unknowns moved off it (the
// densities up, the K-values alternating, alfa inside its range); a single
// vapour's split carries the Rachford-Rice row's correction for it. PH and PS take the PT answer's
// enthalpy or entropy as their set-point. The feeds hold components at fraction exactly 0 (water
// and oxygen, and nitrogen in CO2/CH4), whose rows and columns must come out the same as the
// others. Where a phase's reduced density is put on the other side of the
// critical one (a vapour above it at a temperature below the pseudo-critical
// one, a liquid below it), or on a flat or falling piece of the loop, its
// model corrects the pressure, and the dense pressure row is the corrected one.

#include "FlashGrid.h"
#include "StreamTwoTestFixture.h"

#include "vurex/core/JacobianMatrix.h"
#include "vurex/phases/EosInterface.h"
#include "vurex/phases/Generic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace flashtest::denseparity {
namespace {

class FlashDenseParityTest : public StreamTwoTest {
 protected:
  void SetUp() override {
    StreamTwoTest::SetUp();
    setPcsaftParameters();
  }
};

using EosStream = StreamTwo<FlashVlTx>;

struct Row {
  GridModel model;
  const char* feedName;
  std::vector<double> z;
  double T; // K
  double P; // Pa
  bool moved;
  bool dense;              // the plain split: the dense evaluation gives the Jacobian
  const char* mode = "PT"; // taken after the PT flash, its answer the set-point
  // Where set: alfa put there, beyond the bound on the side given (1 above,
  // -1 below), which the component named sets (none: a constant bound).
  double alfa = std::nan("");
  int outside = 0;
  const char* boundBy = nullptr;
  // Where set: the vapour's (the liquid's) reduced density put there, and
  // its model expected to correct the pressure.
  double betaVapour = std::nan("");
  double betaLiquid = std::nan("");
};

const char* const componentNames[] = {"CO2", "CH4", "H2O", "N2", "O2"};

const std::vector<double> acid{0.5, 0.5, 0.0, 0.0, 0.0};
const std::vector<double> nearlyPure{0.0, 0.995, 0.0, 0.005, 0.0};

// The unknowns off the answer by a factor chosen by name.
double factorOf(const std::string& unknown, std::size_t position) {
  if (unknown == "T") return 1.003;
  if (unknown == "P") return 0.99;
  if (unknown == "alfa") return 0.97;
  if (unknown.rfind("beta", 0) == 0) return 1.002;
  return position % 2 == 0 ? 1.01 : 0.99;
}

struct Evaluation {
  std::vector<double> f;
  JacobianMatrix J;
  long dense = 0; // dense Jacobians given by the evaluation
};

Evaluation evaluate(EosStream& stream, std::vector<double> x, bool useDense) {
  Evaluation e;
  const unsigned n = stream.size();
  e.f.resize(n);
  e.J.resize(static_cast<int>(n));
  stream.useDenseJacobian(useDense);
  const long before = stream.denseJacobians();
  stream(x.data(), e.f.data(), &e.J);
  e.dense = stream.denseJacobians() - before;
  return e;
}

void expectParity(const Row& row) {
  auto stream = makeGridStream(row.model);
  feed(*stream, row.z, row.P, row.T);
  stream->calculate(1);
  ASSERT_TRUE(stream->errors().empty()) << stream->errors().front();
  if (row.mode != nullptr) stream->setFlash(FlashMode::fromString(row.mode));
  auto& flash = dynamic_cast<EosStream&>(*stream);
  const unsigned n = flash.size();
  std::vector<double> x(n);
  flash.init(x.data());
  for (unsigned i = 0; i < n && row.moved; ++i)
    x[i] *= factorOf(flash.unknownName(i), i);
  for (unsigned i = 0; i < n && !std::isnan(row.alfa); ++i)
    if (flash.unknownName(i) == "alfa") x[i] = row.alfa;
  // The densities in the phases' order: the vapour's first.
  const double betas[] = {row.betaVapour, row.betaLiquid};
  int phase = 0;
  for (unsigned i = 0; i < n && phase < 2; ++i)
    if (flash.unknownName(i).rfind("beta", 0) == 0) {
      if (!std::isnan(betas[phase])) x[i] = betas[phase];
      ++phase;
    }
  flash.scalex(x.data());

  Evaluation reference = evaluate(flash, x, false);
  Evaluation dense = evaluate(flash, x, true);
  EXPECT_EQ(reference.dense, 0);
  EXPECT_EQ(dense.dense, row.dense ? 1 : 0);
  for (int p = 0; p < 2; ++p) {
    if (std::isnan(betas[p])) continue;
    auto* generic = dynamic_cast<Phase::Generic*>(flash.phases()[static_cast<std::size_t>(p)]);
    ASSERT_NE(generic, nullptr);
    Phase::EosInterface* eos = generic->model().equationOfState();
    ASSERT_NE(eos, nullptr);
    EXPECT_TRUE(eos->pressureCorrected()) << "phase " << p;
  }
  if (!std::isnan(row.alfa)) {
    const FlashVl::SplitCorrections& c = flash.splitCorrections();
    EXPECT_EQ(c.outside, row.outside);
    const std::size_t by = c.boundComponent;
    EXPECT_STREQ(by < row.z.size() ? componentNames[by] : "none",
                 row.boundBy != nullptr ? row.boundBy : "none");
  }
  double worst = 0.0;
  for (unsigned r = 0; r < n; ++r) {
    EXPECT_LE(std::fabs(dense.f[r] - reference.f[r]),
              1e-12 * std::max(1.0, std::fabs(reference.f[r])))
        << "residual " << r;
    // An entry formed by the cancellation of larger terms carries their
    // rounding: it is judged against the larger of itself and 1e-3 of the
    // row's largest entry, within 2e-12 (a few units in the last place of
    // the terms: the answer's own last digits move with those of its seeds).
    double rowScale = 0.0;
    for (unsigned c = 0; c < n; ++c)
      rowScale =
          std::max(rowScale, std::fabs(reference.J.at(static_cast<int>(r), static_cast<int>(c))));
    for (unsigned c = 0; c < n; ++c) {
      const double a = dense.J.at(static_cast<int>(r), static_cast<int>(c));
      const double b = reference.J.at(static_cast<int>(r), static_cast<int>(c));
      const double gap = std::fabs(a - b);
      // An entry that is 0 comes out as 0 or as the rounding of a
      // difference of equal terms.
      if (std::fabs(b) <= 1e-14 || std::fabs(a) <= 1e-14) {
        EXPECT_LE(gap, 1e-14) << "row " << r << " column " << flash.unknownName(c);
        continue;
      }
      const double relative = gap / std::max(std::fabs(b), 1e-3 * rowScale);
      worst = std::max(worst, relative);
      EXPECT_LE(relative, 2e-12) << "row " << r << " column " << flash.unknownName(c) << ": " << a
                                 << " against " << b;
    }
  }
  std::printf("%-20s %-14s %s %6.1f K %5.2f MPa %-6s dense %ld  largest relative gap %.2g\n",
              gridModelName(row.model), row.feedName, row.mode != nullptr ? row.mode : "--", row.T,
              row.P * 1e-6, row.moved ? "off" : "at", dense.dense, worst);
}

TEST_F(FlashDenseParityTest, DenseJacobianOfTheOwnFlashEqualsTheSolverScalars) {
  const GridModel pr = GridModel::pengRobinson;
  const GridModel rks = GridModel::redlichKwongSoave;
  const GridModel pcsaft = GridModel::pcsaft;
  const GridModel gerg = GridModel::gerg2004;
  const std::vector<double>& gas = naturalGas();
  // clang-format off
  const Row rows[] = {
      // Ordinary two-phase states.
      {pr,  "natural gas",   gas,  170.0, 2.0e6, false, true},
      {pr,  "natural gas",   gas,  170.0, 2.0e6, true,  true},
      {rks, "natural gas",   gas,  170.0, 2.0e6, true,  true},
      {pr,  "CO2/CH4 50/50", acid, 220.0, 4.0e6, false, true},
      {pr,  "CO2/CH4 50/50", acid, 220.0, 4.0e6, true,  true},
      {rks, "CO2/CH4 50/50", acid, 220.0, 4.0e6, true,  true},
      // Near the critical point of the split.
      {pr,  "CO2/CH4 50/50", acid, 260.0, 7.6e6, false, true},
      {pr,  "CO2/CH4 50/50", acid, 260.0, 7.6e6, true,  true},
      {rks, "CO2/CH4 50/50", acid, 250.0, 7.0e6, true,  true},
      // PC-SAFT, whose pressure is never corrected.
      {pcsaft, "natural gas",   gas,  170.0, 2.0e6, false, true},
      {pcsaft, "natural gas",   gas,  170.0, 2.0e6, true,  true},
      {pcsaft, "natural gas",   gas,  170.0, 2.0e6, true,  true, "PH"},
      {pcsaft, "natural gas",   gas,  170.0, 2.0e6, false, true, "PS"},
      {pcsaft, "CO2/CH4 50/50", acid, 220.0, 4.0e6, true,  true, "PH"},
      {pcsaft, "CO2/CH4 50/50", acid, 252.0, 7.9e6, false, true},
      {pcsaft, "CO2/CH4 50/50", acid, 252.0, 7.9e6, true,  true, "PS"},
      {pcsaft, "natural gas",   gas,  300.0, 5.0e5, true,  true, "PH"},
      {pcsaft, "natural gas",   gas,  170.0, 2.0e6, true,  true, "PT", -0.004, -1, "CH4"},
      {pcsaft, "CH4 99.5 %",    nearlyPure, 135.0, 5.0e5, true, true, "PS", 1.004, 1, "CH4"},
      // PH from the PT answer: the first row is the enthalpy's.
      {pr,  "natural gas",   gas,  170.0, 2.0e6, true,  true, "PH"},
      {rks, "CO2/CH4 50/50", acid, 220.0, 4.0e6, false, true, "PH"},
      {pr,  "CO2/CH4 50/50", acid, 260.0, 7.6e6, true,  true, "PH"},
      // PS likewise, the entropy's.
      {pr,  "natural gas",   gas,  170.0, 2.0e6, false, true, "PS"},
      {rks, "natural gas",   gas,  170.0, 2.0e6, true,  true, "PS"},
      {pr,  "CO2/CH4 50/50", acid, 260.0, 7.6e6, true,  true, "PS"},
      // A single vapour: the Rachford-Rice row is corrected for it.
      {pr,  "natural gas",   gas,  300.0, 5.0e5, false, true},
      {rks, "natural gas",   gas,  300.0, 5.0e5, true,  true},
      {pr,  "natural gas",   gas,  300.0, 5.0e5, true,  true, "PH"},
      // A liquid without a root on its side above its pseudo-critical
      // temperature: held absent by the fallback, with rows of its own, the
      // solver scalar's (the flash mode as the calculation leaves it).
      {pr,  "CO2/CH4 50/50", acid, 265.0, 5.0e5, true,  false, nullptr},
      // alfa beyond its range: the Rachford-Rice row is the tangent at the
      // nearer bound plus the penalty, the bound a constant or moving with the
      // K-value of the component whose candidate set it.
      {pr,  "natural gas",   gas,  170.0, 2.0e6, true,  true, "PT", 1.004,  1},
      {rks, "natural gas",   gas,  170.0, 2.0e6, true,  true, "PH", 1.004,  1},
      {pr,  "natural gas",   gas,  170.0, 2.0e6, true,  true, "PT", -0.004, -1, "CH4"},
      {pr,  "natural gas",   gas,  170.0, 2.0e6, false, true, "PS", -0.004, -1, "CH4"},
      {rks, "CO2/CH4 50/50", acid, 220.0, 4.0e6, true,  true, "PH", 0.05, -1, "CH4"},
      // A nearly pure methane between its bubble and dew points: its
      // candidate (z_CH4 near 1) sets the upper bound.
      {pr,  "CH4 99.5 %",    nearlyPure, 135.0, 5.0e5, false, true, "PT", 1.004, 1, "CH4"},
      {pr,  "CH4 99.5 %",    nearlyPure, 135.0, 5.0e5, false, true, "PH", 1.004, 1, "CH4"},
      {rks, "CH4 99.5 %",    nearlyPure, 135.0, 5.0e5, true,  true, "PS", 1.004, 1, "CH4"},
      // A vapour above its critical reduced density below its
      // pseudo-critical temperature: the pressure at betac, rising toward
      // the vapour's bound.
      {pr,  "natural gas",   gas,  170.0, 2.0e6, true,  true, "PT", NAN, 0, nullptr, 0.27},
      {rks, "natural gas",   gas,  170.0, 2.0e6, false, true, "PT", NAN, 0, nullptr, 0.28},
      {pr,  "natural gas",   gas,  170.0, 2.0e6, false, true, "PH", NAN, 0, nullptr, 0.27},
      {rks, "natural gas",   gas,  170.0, 2.0e6, true,  true, "PS", NAN, 0, nullptr, 0.28},
      // A liquid below it: the pressure at betac falling to 0 at the
      // liquid's bound, or the steep continuation where the slope there is
      // too flat; both phases corrected at once.
      {pr,  "natural gas",   gas,  170.0, 2.0e6, true,  true, "PT", NAN, 0, nullptr, NAN, 0.23},
      {rks, "natural gas",   gas,  170.0, 2.0e6, false, true, "PT", NAN, 0, nullptr, NAN, 0.24},
      {pr,  "CO2/CH4 50/50", acid, 220.0, 4.0e6, true,  true, "PH", NAN, 0, nullptr, NAN, 0.23},
      {rks, "CO2/CH4 50/50", acid, 220.0, 4.0e6, false, true, "PH", NAN, 0, nullptr, NAN, 0.24},
      {pr,  "natural gas",   gas,  170.0, 2.0e6, true,  true, "PS", NAN, 0, nullptr, 0.27, 0.23},
      // A liquid below it above its pseudo-critical temperature, where the
      // slope at betac is steep enough: the pressure at betac falling as the
      // cube of the distance to the liquid's bound.
      {pr,  "natural gas",   gas,  300.0, 5.0e5, true,  true, "PT", NAN, 0, nullptr, NAN, 0.23},
      {rks, "natural gas",   gas,  300.0, 5.0e5, false, true, "PH", NAN, 0, nullptr, NAN, 0.24},
      {pr,  "natural gas",   gas,  300.0, 5.0e5, true,  true, "PS", NAN, 0, nullptr, NAN, 0.22},
      // A vapour on the falling piece of the loop, on its own side of betac.
      {pr,  "natural gas",   gas,  170.0, 2.0e6, true,  true, "PT", NAN, 0, nullptr, 0.2},
      {rks, "natural gas",   gas,  170.0, 2.0e6, true,  true, "PH", NAN, 0, nullptr, 0.2},
      // GERG-2004: its own pressure and ln phi on the cubic's reduced
      // density, corrected with the cubic's betac and pseudo-critical
      // temperature.
      {gerg, "natural gas",   gas,  170.0, 2.0e6, false, true},
      {gerg, "natural gas",   gas,  170.0, 2.0e6, true,  true},
      {gerg, "CO2/CH4 50/50", acid, 220.0, 4.0e6, false, true},
      {gerg, "CO2/CH4 50/50", acid, 220.0, 4.0e6, true,  true},
      {gerg, "CO2/CH4 50/50", acid, 220.0, 4.0e6, false, true, "PH"},
      {gerg, "CO2/CH4 50/50", acid, 220.0, 4.0e6, true,  true, "PH"},
      {gerg, "natural gas",   gas,  170.0, 2.0e6, false, true, "PS"},
      {gerg, "CO2/CH4 50/50", acid, 220.0, 4.0e6, true,  true, "PS"},
      {gerg, "natural gas",   gas,  300.0, 5.0e5, true,  true},
      {gerg, "natural gas",   gas,  300.0, 5.0e5, false, true, "PH"},
      {gerg, "natural gas",   gas,  170.0, 2.0e6, true,  true, "PT", -0.004, -1, "CH4"},
      {gerg, "natural gas",   gas,  170.0, 2.0e6, true,  true, "PT", NAN, 0, nullptr, 0.28},
      {gerg, "natural gas",   gas,  170.0, 2.0e6, false, true, "PS", NAN, 0, nullptr, 0.28},
      {gerg, "natural gas",   gas,  300.0, 5.0e5, true,  true, "PT", NAN, 0, nullptr, NAN, 0.24},
      {gerg, "natural gas",   gas,  300.0, 5.0e5, false, true, "PH", NAN, 0, nullptr, NAN, 0.24},
      {gerg, "natural gas",   gas,  170.0, 2.0e6, true,  true, "PT", NAN, 0, nullptr, 0.2},
      // A vapour where GERG-2004's own pressure is negative: ln phi takes
      // ln Z at the pressure held.
      {gerg, "natural gas",   gas,  150.0, 3.0e6, true,  true, "PT", NAN, 0, nullptr, 0.26},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(gridModelName(row.model)) + " " + row.feedName + " at " +
                 std::to_string(row.T) + " K, " + std::to_string(row.P) + " Pa" +
                 (row.moved ? ", moved" : ""));
    expectParity(row);
  }
}

} // namespace
} // namespace flashtest::denseparity
