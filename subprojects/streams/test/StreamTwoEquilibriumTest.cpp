// The equilibrium block of the two-phase streams: how many residuals each
// instance writes, the ideal and solid K-value residuals, the corrections of
// the liquid-liquid stream for a vanishing phase, and the estimates from
// the correlations and from the phases.

#include "StreamTwoTestFixture.h"

#include "vurex/value/Active.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace flashtest {
namespace {

constexpr double T0 = 330.0;
constexpr double P0 = 5e5;

double idealK(int i, double P = P0, double T = T0) {
  return components[i]->kvli(kelvin(T), pascal(P)).value();
}

// A stream at T0, P0 with the wet-gas feed, split once at alfa 0.4.
template <class F>
std::unique_ptr<OpenStreamTwo<F>> splitStream(PhaseTypes types) {
  auto stream = makeStreamTwo<F>(types);
  feed(*stream, wetGas(), P0, T0);
  stream->setFlash(FlashMode(0));
  stream->T() = kelvin(T0);
  stream->Pflash() = pascal(P0);
  stream->alfa() = Value(0.4);
  for (std::size_t i = 0; i < 5; ++i)
    stream->kVL()[i] = Value(idealK(static_cast<int>(i)));
  // The second split sees every component present (the correlation
  // K-values of a StreamVlT in PT skip the absent ones).
  stream->prepare_residuals();
  stream->prepare_residuals();
  // The density roots of equation-of-state phases, as the flash evaluates
  // them before the equilibrium block.
  stream->estimateEos(pascal(P0), kelvin(T0));
  std::vector<Value> eos(2);
  stream->calculateResidualsEos(eos, 0);
  return stream;
}

// ---- the block --------------------------------------------------------------------------------

// The block from offset 3 of 12 slots; the Rachford-Rice residual of the
// same split into rachfordRice.
template <class F>
int evaluateBlock(PhaseTypes types, std::vector<Value>& f, double& rachfordRice) {
  auto stream = splitStream<F>(types);
  rachfordRice = stream->calculateResidualsRrg().value();
  return stream->calculateResidualsEquilibrium(f, 3);
}

TEST_F(StreamTwoTest, EquilibriumBlockIsRachfordRiceThenOneResidualPerComponent) {
  struct Case {
    const char* name;
    int (*evaluate)(PhaseTypes, std::vector<Value>&, double&);
    PhaseTypes types;
    int count;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "StreamVl",   .evaluate = evaluateBlock<FlashVl>,   .types = idealVapourLiquid, .count = 1},
      {.name = "StreamVlT",  .evaluate = evaluateBlock<FlashVlT>,  .types = idealVapourLiquid, .count = 1},
      {.name = "StreamVlTx", .evaluate = evaluateBlock<FlashVlTx>, .types = idealVapourLiquid, .count = 6},
      {.name = "StreamLlTx", .evaluate = evaluateBlock<FlashLlTx>, .types = idealLiquids,      .count = 6},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Value> f(12, Value(99.0));
    double rachfordRice = 0.0;
    EXPECT_EQ(c.evaluate(c.types, f, rachfordRice), c.count);
    EXPECT_EQ(f[3].value(), rachfordRice);
    EXPECT_NE(rachfordRice, 0.0);
    for (std::size_t i = 0; i < f.size(); ++i) {
      const bool written = i >= 3 && i < 3 + static_cast<std::size_t>(c.count);
      if (!written) {
        EXPECT_EQ(f[i].value(), 99.0) << "slot " << i;
      }
    }
  }
}

TEST_F(StreamTwoTest, IdealResidualIsTheLogarithmOfKOverTheCorrelation) {
  struct Case {
    const char* name;
    double factor; // K over the correlation's K-value
    double residual;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "the correlation", .factor = 1.0, .residual = 0.0},
      {.name = "twice",           .factor = 2.0, .residual = std::log(2.0)},
      {.name = "half",            .factor = 0.5, .residual = -std::log(2.0)},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Peng-Robinson phases: their fugacities would give other residuals.
    auto stream = splitStream<FlashVlTx>(pengRobinson);
    stream->setIdeal(true);
    for (std::size_t i = 0; i < 5; ++i)
      stream->kVL()[i] = Value(c.factor * idealK(static_cast<int>(i)));
    std::vector<Value> f(6);
    stream->calculateResidualsEquilibrium(f, 0);
    for (std::size_t i = 0; i < 5; ++i)
      EXPECT_NEAR(f[1 + i].value(), c.residual, 1e-12) << components[int(i)]->name();
  }
}

TEST_F(StreamTwoTest, SolidResidualIsItsKValue) {
  components.clear();
  components.add(new purecomps::methane("CH4"));
  components.add(new streamtest::SolidWater("H2O"));
  for (bool ideal : {true, false}) {
    SCOPED_TRACE(ideal ? "ideal" : "not ideal");
    auto stream = makeStreamTwo<FlashVlTx>(pengRobinson);
    feed(*stream, {0.6, 0.4}, P0, T0);
    stream->setFlash(FlashMode(0));
    stream->T() = kelvin(T0);
    stream->kVL()[0] = Value(20.0);
    stream->kVL()[1] = Value(1e-100);
    stream->prepare_residuals();
    stream->estimateEos(pascal(P0), kelvin(T0));
    std::vector<Value> f(3);
    stream->calculateResidualsEos(f, 0);
    stream->setIdeal(ideal);
    EXPECT_EQ(stream->calculateResidualsEquilibrium(f, 0), 3);
    EXPECT_EQ(f[2].value(), 1e-100);
    EXPECT_TRUE(std::isfinite(f[1].value()));
  }
}

// ---- the liquid-liquid corrections ------------------------------------------------------------

TEST_F(StreamTwoTest, LiquidLiquidCorrectionsFollowTheVanishingPhase) {
  struct Case {
    const char* name;
    double zk;
    double kz;
    std::vector<double> y; // phase 0
    std::vector<double> x; // phase 1
    std::vector<double> added;
  };
  const double ln2 = std::log(2.0);
  const double ln4 = std::log(4.0);
  // clang-format off
  const Case cases[] = {
      {.name = "phase 1 vanishes",   .zk = 0.5,  .kz = 1.5,  .y = {0.2, 0.8, 0, 0, 0}, .x = {0.5, 0.5, 0, 0, 0}, .added = {-ln2 * 0.2, -ln2 * 0.8, 0, 0, 0}},
      {.name = "sum z/K at 1",       .zk = 1.0,  .kz = 1.5,  .y = {0.2, 0.8, 0, 0, 0}, .x = {0.5, 0.5, 0, 0, 0}, .added = {0, 0, 0, 0, 0}},
      {.name = "phase 0 vanishes",   .zk = 1.5,  .kz = 0.25, .y = {0.2, 0.8, 0, 0, 0}, .x = {0, 0, 1, 0, 0},     .added = {0, 0, ln4, 0, 0}},
      {.name = "both",               .zk = 0.5,  .kz = 0.25, .y = {0.2, 0.8, 0, 0, 0}, .x = {0, 0.5, 0.5, 0, 0}, .added = {-ln2 * 0.2, -ln2 * 0.8 + ln4 * 0.5, ln4 * 0.5, 0, 0}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream = splitStream<FlashLlTx>(idealLiquids);
    for (std::size_t i = 0; i < 5; ++i) {
      stream->kVL()[i] = Value(1.0 + 0.5 * double(i));
      stream->yV()[i] = Value(c.y[i]);
      stream->xL()[i] = Value(c.x[i]);
    }
    stream->zkRef() = Value(c.zk);
    stream->kzRef() = Value(c.kz);
    std::vector<Value> f(6);
    stream->calculateResidualsEquilibrium(f, 0);
    // Over two ideal liquids the uncorrected residual is ln K.
    for (std::size_t i = 0; i < 5; ++i)
      EXPECT_NEAR(f[1 + i].value(), std::log(1.0 + 0.5 * double(i)) + c.added[i], 1e-12)
          << "component " << i;
  }
}

// A component that makes up the remaining phase alone: its residual keeps
// the slope of its own K-value, twice that of ln K alone.
TEST_F(StreamTwoTest, PureRemainingPhaseKeepsTheSlopeOfItsKValue) {
  struct Case {
    const char* name;
    double xk;
    double value;
    double slope; // d r_k / d ln K_k
  };
  const double ln4 = std::log(4.0);
  // clang-format off
  const Case cases[] = {
      {.name = "pure",        .xk = 1.0,        .value = std::log(3.0) + ln4,        .slope = 2.0},
      {.name = "almost pure", .xk = 1.0 - 1e-9, .value = std::log(3.0) + ln4 * (1.0 - 1e-9), .slope = 1.0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream = splitStream<FlashLlTx>(idealLiquids);
    for (std::size_t i = 0; i < 5; ++i) {
      stream->kVL()[i] = Value(3.0);
      stream->yV()[i] = Value(0.2);
      stream->xL()[i] = Value(0.0);
    }
    stream->xL()[2] = Value(c.xk);
    stream->xL()[3] = Value(1.0 - c.xk);
    stream->zkRef() = Value(1.5);
    stream->kzRef() = Value(0.25);
    std::vector<Value> f(6);
    pushActiveState(1);
    stream->kVL()[2].scalar().seed(0);
    stream->calculateResidualsEquilibrium(f, 0);
    const double slope = f[3].scalar().derivative(0) * 3.0;
    stream->kVL()[2].scalar().unseed(0);
    popActiveState();
    EXPECT_NEAR(f[3].value(), c.value, 1e-12);
    EXPECT_NEAR(slope, c.slope, 1e-12);
  }
}

// ---- estimates -------------------------------------------------------------------------------

TEST_F(StreamTwoTest, EquilibriumEstimateStartsInTheMiddleOfTheAdmissibleRange) {
  // K = 11 with z = 3/11 bounds alfa below by 0.2, K = 0.01 with z = 0.406
  // above by 0.6; the rest has K = 1.
  auto stream = makeStreamTwo<FlashVl>(idealVapourLiquid);
  const std::vector<double> z{3.0 / 11.0, 0.406, 1.0 - 3.0 / 11.0 - 0.406, 0.0, 0.0};
  feed(*stream, z, P0, T0);
  stream->setFlash(FlashMode(0));
  const std::vector<double> K{11.0, 0.01, 1.0, 1.0, 1.0};
  for (std::size_t i = 0; i < 5; ++i)
    stream->kVL()[i] = Value(K[i]);
  stream->estimateEquilibrium(pascal(P0), kelvin(T0));
  EXPECT_NEAR(stream->alfamin(), 0.2, 1e-12);
  EXPECT_NEAR(stream->alfamax(), 0.6, 1e-12);
  EXPECT_NEAR(stream->alfa().value(), 0.4, 1e-12);
  // The split follows the new alfa.
  EXPECT_NEAR(stream->xL()[0].value(), z[0] / (1.0 + 0.4 * 10.0), 1e-12);
  for (std::size_t i = 0; i < 5; ++i)
    EXPECT_EQ(stream->kVL()[i].value(), K[i]);
}

TEST_F(StreamTwoTest, EquilibriumEstimateByMode) {
  struct Case {
    const char* mode;
    double alfa;
    bool correlations; // K-values from the correlations at the estimates
  };
  // clang-format off
  const Case cases[] = {
      {.mode = "PA", .alfa = 0.3, .correlations = false},
      {.mode = "SA", .alfa = 0.3, .correlations = false},
      {.mode = "PT", .alfa = -1,  .correlations = true},
      {.mode = "PH", .alfa = -1,  .correlations = true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    auto stream = makeStreamTwo<FlashVlT>(idealVapourLiquid);
    feed(*stream, wetGas(), P0, T0, c.mode);
    stream->phase0().fraction = Value(0.3);
    stream->setFlash(FlashMode(0));
    for (Value& K : stream->kVL())
      K = Value(7.0);
    stream->estimateEquilibrium(pascal(2 * P0), kelvin(T0 + 10.0));
    for (int i = 0; i < NCOMPONENTS; ++i) {
      const double K = stream->kVL()[static_cast<std::size_t>(i)].value();
      EXPECT_EQ(K, c.correlations ? idealK(i, 2 * P0, T0 + 10.0) : 7.0);
    }
    if (c.alfa >= 0) {
      EXPECT_EQ(stream->alfa().value(), c.alfa);
    } else {
      EXPECT_DOUBLE_EQ(stream->alfa().value(), 0.5 * (stream->alfamin() + stream->alfamax()));
    }
    // The split is that of the new alfa.
    const double den = 1.0 + stream->alfa().value() * (7.0 - 1.0);
    if (!c.correlations) {
      EXPECT_NEAR(stream->xL()[0].value(), wetGas()[0] / den, 1e-14);
    }
  }
}

TEST_F(StreamTwoTest, FlashEstimateTakesThePhasesAndKValuesByFlashClass) {
  const std::vector<double> y{0.3, 0.5, 0.05, 0.1, 0.05};
  const std::vector<double> x{0.02, 0.01, 0.95, 0.01, 0.01};
  const auto load = [&](auto& stream) {
    feed(*stream, wetGas(), P0, T0);
    stream->setFlash(FlashMode(0));
    stream->T() = kelvin(T0);
    stream->Pflash() = pascal(P0);
    for (std::size_t i = 0; i < 5; ++i) {
      stream->phase0().x[i] = Value(y[i]);
      stream->phase1().x[i] = Value(x[i]);
      stream->kVL()[i] = Value(7.0);
    }
    stream->phase0().fraction = Value(0.35);
    stream->estimateFlash();
    EXPECT_EQ(stream->alfa().value(), 0.35);
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(stream->yV()[i].value(), y[i]);
      EXPECT_EQ(stream->xL()[i].value(), x[i]);
    }
    EXPECT_DOUBLE_EQ(stream->ySum().value(), 1.0);
    EXPECT_DOUBLE_EQ(stream->xSum().value(), 1.0);
  };
  {
    SCOPED_TRACE("StreamVl: K-values unchanged");
    auto stream = makeStreamTwo<FlashVl>(idealVapourLiquid);
    load(stream);
    for (const Value& K : stream->kVL())
      EXPECT_EQ(K.value(), 7.0);
  }
  {
    SCOPED_TRACE("StreamVlT: the correlations");
    auto stream = makeStreamTwo<FlashVlT>(idealVapourLiquid);
    load(stream);
    for (int i = 0; i < NCOMPONENTS; ++i)
      EXPECT_EQ(stream->kVL()[static_cast<std::size_t>(i)].value(), idealK(i));
  }
  {
    SCOPED_TRACE("StreamVlTx while ideal: the correlations");
    auto stream = makeStreamTwo<FlashVlTx>(pengRobinson);
    stream->setIdeal(true);
    load(stream);
    for (int i = 0; i < NCOMPONENTS; ++i)
      EXPECT_EQ(stream->kVL()[static_cast<std::size_t>(i)].value(), idealK(i));
  }
}

// The liquid-liquid stream starts every K-value at 1, and from the phases at
// their fugacity ratio (two Peng-Robinson liquids of different compositions).
TEST_F(StreamTwoTest, LiquidLiquidEstimatesFromOneAndFromTheFugacityRatio) {
  auto stream =
      makeStreamTwo<FlashLlTx>({"PhasePengRobinson<liquid>", "PhasePengRobinson<liquid>"});
  feed(*stream, wetGas(), P0, T0);
  stream->setFlash(FlashMode(0));
  stream->totalPhase()->calculateX(Vurex::Utility::MassBalanceMode::Nx);
  stream->estimate(pascal(P0), kelvin(T0));
  for (const Value& K : stream->kVL())
    EXPECT_EQ(K.value(), 1.0);

  const std::vector<double> y{0.3, 0.5, 0.05, 0.1, 0.05};
  const std::vector<double> x{0.02, 0.01, 0.95, 0.01, 0.01};
  for (std::size_t i = 0; i < 5; ++i) {
    stream->phase0().x[i] = Value(y[i]);
    stream->phase1().x[i] = Value(x[i]);
  }
  stream->estimateFlash();
  // The same fugacities through the phases' own interface.
  Phase::Generic& phase0 = stream->phase0();
  Phase::Generic& phase1 = stream->phase1();
  phase0.prepare(kelvin(T0));
  phase0.preparefugacity(pascal(P0), kelvin(T0));
  std::vector<double> lnphi0(5);
  for (int i = 0; i < 5; ++i)
    lnphi0[static_cast<std::size_t>(i)] = phase0.fugacity(i).value();
  phase1.prepare(kelvin(T0));
  phase1.preparefugacity(pascal(P0), kelvin(T0));
  for (int i = 0; i < 5; ++i) {
    const double expected =
        std::exp(phase1.fugacity(i).value() - lnphi0[static_cast<std::size_t>(i)]);
    EXPECT_NEAR(stream->kVL()[static_cast<std::size_t>(i)].value(), expected, 1e-12 * expected);
    EXPECT_GT(std::fabs(expected - 1.0), 1e-3);
  }
}

} // namespace
} // namespace flashtest
