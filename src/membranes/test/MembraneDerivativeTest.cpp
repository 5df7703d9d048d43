// Derivatives of the membrane models: the split fractions with respect to
// the stage-cut estimate, and the Jacobian of a multi-stage cascade's
// simultaneous system, against central differences.

#include "MembraneTestSupport.h"
#include "SolutionTestSupport.h"

#include "membranes/Membrane12Cstr.h"
#include "membranes/Membrane12Rtsc.h"
#include "membranes/MembraneMulti12.h"
#include "vurex/test/JacobianCheck.h"

#include <gmock/gmock.h>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace membranederivativetest {

namespace {

using namespace membranetest;

struct EstimateRow {
  const char* name;
  bool cstr;
  double area; // m2
  double stageCutEst;
};

// d s_i / d stageCutEst for every component, by the seeded direction and
// by fourth-order central differences of the calculated fractions.
template <class M>
void expectSplitDerivatives(const EstimateRow& row) {
  OneSideCase<M> c;
  c.unit.A = Value(row.area, "m2");
  c.unit.stageCutEst = Value(row.stageCutEst);
  Value& theta = c.unit.stageCutEst;
  const double x0 = theta.value();
  const double h = 1e-4 * x0;
  pushActiveState(1);
  theta.scalar().seed(0);
  c.unit.go(1, 0);
  std::vector<double> automatic;
  for (std::size_t i = 0; i < 5; ++i)
    automatic.push_back(c.unit.outSplit[0][i].scalar().derivative(0));
  const double cutDerivative = c.unit.stageCut.scalar().derivative(0);
  theta.scalar().unseed(0);
  popActiveState();
  const auto at = [&](double v) {
    theta = Value(v);
    c.unit.go(1, 0);
    std::vector<double> s;
    for (std::size_t i = 0; i < 5; ++i)
      s.push_back(c.unit.outSplit[0][i].value());
    s.push_back(c.unit.stageCut.value());
    return s;
  };
  const std::vector<double> p2 = at(x0 + 2 * h), p1 = at(x0 + h), m1 = at(x0 - h),
                            m2 = at(x0 - 2 * h);
  automatic.push_back(cutDerivative);
  for (std::size_t i = 0; i < automatic.size(); ++i) {
    const double numeric = (-p2[i] + 8 * p1[i] - 8 * m1[i] + m2[i]) / (12 * h);
    EXPECT_NEAR(automatic[i], numeric, 1e-6 * std::max(1.0, std::fabs(numeric)))
        << (i < 5 ? "s_" + std::to_string(i) : std::string("stageCut"));
  }
}

TEST_F(MembraneTest, SplitFractionsFollowTheStageCutEstimateExactly) {
  // clang-format off
  const EstimateRow rows[] = {
      {.name = "RTSC near the solution",    .cstr = false, .area = 100.0, .stageCutEst = 0.13},
      {.name = "RTSC far from it",          .cstr = false, .area = 100.0, .stageCutEst = 0.6},
      {.name = "RTSC, CO2 permeates fully", .cstr = false, .area = 300.0, .stageCutEst = 0.4},
      {.name = "CSTR near the solution",    .cstr = true,  .area = 100.0, .stageCutEst = 0.11},
      {.name = "CSTR far from it",          .cstr = true,  .area = 100.0, .stageCutEst = 0.6},
  };
  // clang-format on
  for (const EstimateRow& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.cstr) {
      expectSplitDerivatives<Membrane12Cstr>(row);
    } else {
      expectSplitDerivatives<Membrane12Rtsc>(row);
    }
  }
}

TEST_F(MembraneTest, CascadeJacobianAgreesWithDifferencesAwayFromTheSolution) {
  flowsheettest::InTemporaryDirectory directory;
  for (const char* typeV : {"Membrane12Rtsc", "Membrane12Cstr"}) {
    SCOPED_TRACE(typeV);
    Defaults settings("M", "cascade");
    settings.setInteger("stages", 3);
    settings.setString("typeV", typeV);
    auto fs = flowsheettest::makeRoot<MembraneMulti12>("MembraneMulti12", settings);
    setReferencePermeances(*fs);
    fs->A = Value(100.0, "m2");
    referenceFeed(dynamic_cast<Stream&>(fs->at("FEED")));
    fs->setup();
    fs->go(1, 0); // sequential passes: a start near the solution
    fs->setup_of();
    // The three assignments, then the flash unknowns of the feed, of both
    // outlets of every stage and of the mixer's outlet.
    ASSERT_GT(fs->size(), 3u + 8u);
    const std::vector<double> x = jacobiancheck::scaledStartMovedBy(*fs, {1.02, 0.97, 1.01, 0.99});
    const std::vector<double> f = jacobiancheck::expectJacobianMatchesDifferencesAt(
        *fs, x, {.relativeStep = 1e-5, .stepFloor = 1.0, .tolerance = 1e-6});
    EXPECT_GT(jacobiancheck::squaredNorm(f), 1e-12); // not converged
    EXPECT_THAT(fs->warnings(),
                ::testing::Not(::testing::Contains(::testing::HasSubstr("degenerate equation"))));
  }
}

} // namespace

} // namespace membranederivativetest
