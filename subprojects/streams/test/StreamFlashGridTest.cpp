// Flashes of the vapour-liquid and liquid-liquid streams over grids of
// states, each answer checked by invariants computed here, not by the
// flash: the closed mass balance, equal fugacities of a split, a
// mechanically stable density root for every phase present, a
// tangent-plane distance not below -1e-8 for a single-phase answer (by a
// successive-substitution search over every stable density root,
// FlashGridChecks.h), and PH and PS flashes that find the PT state's temperature again.

#include "FlashGrid.h"
#include "FlashGridChecks.h"
#include "StreamTwoTestFixture.h"

#include "vurex/phases/ActivityParameters.h"
#include "vurex/phases/EosInterface.h"
#include "vurex/streams/FlashVerdict.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace flashtest {
namespace {

// Every check of an answer; `fugacities` false for correlated K-values
// (the ideal stream), whose split follows the correlation instead.
void checkAnswer(Stream& stream, bool fugacities, bool twoLiquids = false) {
  ASSERT_TRUE(stream.errors().empty()) << stream.errors().front();
  const Answer a = answerOf(stream);
  // Mass balance.
  for (std::size_t i = 0; i < a.z.size(); ++i)
    EXPECT_NEAR(a.alfa * a.y[i] + (1.0 - a.alfa) * a.x[i], a.z[i], 1e-10) << "component " << i;
  // A phase whose fraction is within the flash's tolerance of 0 has
  // vanished: its composition is the incipient phase's.
  const bool phase0Present = a.alfa > 1e-8;
  const bool phase1Present = a.alfa < 1.0 - 1e-8;
  // Mechanically stable roots of the phases present.
  for (Phase::Generic* phase : {a.phase0, a.phase1}) {
    Phase::EosInterface* eos = eosOf(phase);
    if (eos == nullptr || !((phase == a.phase0 ? phase0Present : phase1Present))) continue;
    const std::vector<double>& comp = phase == a.phase0 ? a.y : a.x;
    EXPECT_GT(pressureSlope(*eos, a.T, normalised(comp), eos->beta().value()), 0.0) << phase->tag();
  }
  const double beta0 = eosOf(a.phase0) ? eosOf(a.phase0)->beta().value() : 0.0;
  const double beta1 = eosOf(a.phase1) ? eosOf(a.phase1)->beta().value() : 0.0;
  if (phase0Present && phase1Present) {
    // Two phases, not two copies of one; of a vapour and a liquid, the
    // vapour (phase 0) the lighter.
    double apart = 0.0;
    for (std::size_t i = 0; i < a.z.size(); ++i)
      apart = std::max(apart, std::fabs(a.y[i] - a.x[i]));
    EXPECT_GT(apart, 1e-6);
    if (!twoLiquids && eosOf(a.phase0) && eosOf(a.phase1)) {
      EXPECT_LT(molarDensity(*eosOf(a.phase0), a.T, normalised(a.y)),
                molarDensity(*eosOf(a.phase1), a.T, normalised(a.x)));
    }
    // Equal fugacities.
    for (int i = 0; i < NCOMPONENTS; ++i) {
      const auto k = static_cast<std::size_t>(i);
      if (!(a.z[k] > 0.0)) continue;
      double difference = 0.0;
      if (fugacities) {
        const std::vector<double> lnphi0 = lnPhiAt(a.phase0, a.T, a.P, a.y, beta0);
        const std::vector<double> lnphi1 = lnPhiAt(a.phase1, a.T, a.P, a.x, beta1);
        difference = std::log(a.y[k]) + lnphi0[k] - std::log(a.x[k]) - lnphi1[k];
      } else {
        difference = std::log(a.y[k] / a.x[k]) -
                     std::log(components[i]->kvli(kelvin(a.T), pascal(a.P)).value());
      }
      EXPECT_LT(std::fabs(difference), 1e-8) << components[i]->name();
    }
    return;
  }
  if (!fugacities) {
    // One phase of correlated K-values: the other cannot form.
    double zk = 0.0, kz = 0.0;
    for (int i = 0; i < NCOMPONENTS; ++i) {
      const auto k = static_cast<std::size_t>(i);
      const double K = components[i]->kvli(kelvin(a.T), pascal(a.P)).value();
      zk += a.z[k] / K;
      kz += a.z[k] * K;
    }
    EXPECT_LE(phase0Present ? zk : kz, 1.0 + 1e-10);
    return;
  }
  Phase::Generic* present = phase0Present ? a.phase0 : a.phase1;
  const double beta = phase0Present ? beta0 : beta1;
  // Every root of either model of a cubic or PC-SAFT pair is the same
  // equation; two liquids share their model.
  Phase::Generic* trial = twoLiquids ? a.phase1 : a.phase0;
  EXPECT_GE(lowestTangentPlaneDistance(a, present, beta, trial), -1e-8);
}

std::string describe(GridModel model, const char* feedName, double T, double P) {
  std::ostringstream text;
  text << gridModelName(model) << ", " << feedName << " at " << T << " K, " << P << " Pa";
  return text.str();
}

// ---- fixtures -----------------------------------------------------------------------------------

class FlashGridTest : public StreamTwoTest {
 protected:
  void SetUp() override {
    StreamTwoTest::SetUp();
    setPcsaftParameters();
  }
};

// A fresh stream of `model` flashed in PT at the feed, T and P.
std::unique_ptr<Stream> flashed(GridModel model, const std::vector<double>& z, double T, double P) {
  auto stream = makeGridStream(model);
  feed(*stream, z, P, T);
  stream->calculate(1);
  return stream;
}

// ---- the tables ---------------------------------------------------------------------------------

// Around the envelope of CO2/CH4, where the cubic streams' Newton solve
// alone ends at its iteration limit or on a single phase that is not stable.
TEST_F(FlashGridTest, CubicCarbonDioxideMethaneAcrossTheEnvelope) {
  const std::vector<double> z{0.5, 0.5, 0.0, 0.0, 0.0};
  for (GridModel model : {GridModel::pengRobinson, GridModel::redlichKwongSoave}) {
    for (const GridPoint& p : envelopePoints()) {
      SCOPED_TRACE(describe(model, "CO2/CH4 50/50", p.T, p.P));
      const auto stream = flashed(model, z, p.T, p.P);
      checkAnswer(*stream, true);
    }
  }
}

TEST_F(FlashGridTest, FiveFeedsOnTheGridOfStates) {
  for (GridModel model :
       {GridModel::pengRobinson, GridModel::redlichKwongSoave, GridModel::ideal}) {
    for (const GridFeed& f : gridFeeds()) {
      for (const GridPoint& p : gridPoints()) {
        SCOPED_TRACE(describe(model, f.name, p.T, p.P));
        const auto stream = flashed(model, f.z, p.T, p.P);
        checkAnswer(*stream, model != GridModel::ideal);
      }
    }
  }
}

// PC-SAFT over the same grid, with its many states (mostly at 0.5 MPa) above
// the pseudo-critical temperature of the incipient liquid, whose pressure
// equation has no root on its side of the critical density.
TEST_F(FlashGridTest, PcsaftOnTheGridOfStates) {
  for (const GridFeed& f : gridFeeds()) {
    for (const GridPoint& p : gridPoints()) {
      SCOPED_TRACE(describe(GridModel::pcsaft, f.name, p.T, p.P));
      const auto stream = flashed(GridModel::pcsaft, f.z, p.T, p.P);
      checkAnswer(*stream, true);
    }
  }
}

// PH or PS at the enthalpy and entropy of the PT answer `reference`, from
// `offset` K away, finds its temperature again, the answer passing every
// check.
std::unique_ptr<Stream> roundTripFrom(GridModel model, const std::vector<double>& z,
                                      const GridPoint& p, Stream& reference, const char* mode,
                                      double offset) {
  auto* total = reference.totalProperties();
  auto stream = makeGridStream(model);
  feed(*stream, z, p.P, p.T + offset, mode);
  auto* target = stream->totalProperties();
  target->H = total->H;
  target->S = total->S;
  stream->calculate(1);
  checkAnswer(*stream, model != GridModel::ideal);
  EXPECT_NEAR(stream->temperature.value(), p.T, 1e-8 * p.T);
  return stream;
}

// PH or PS at the enthalpy and entropy of a PT answer, from 15 K above and
// below, find its temperature again, each answer passing every check.
void roundTripsFromFifteenKelvinAway(GridModel model, const std::vector<const char*>& modes) {
  for (const GridFeed& f : gridFeeds()) {
    for (const GridPoint& p : gridPoints()) {
      const auto reference = flashed(model, f.z, p.T, p.P);
      ASSERT_TRUE(reference->errors().empty()) << describe(model, f.name, p.T, p.P);
      for (const char* mode : modes) {
        for (double offset : {-15.0, 15.0}) {
          SCOPED_TRACE(describe(model, f.name, p.T, p.P) + " " + mode + " from " +
                       std::to_string(offset) + " K");
          roundTripFrom(model, f.z, p, *reference, mode, offset);
        }
      }
    }
  }
}

TEST_F(FlashGridTest, PressureEnthalpyAndEntropyRoundTripsFromFifteenKelvinAway) {
  roundTripsFromFifteenKelvinAway(GridModel::ideal, {"PH", "PS"});
}

// The equation-of-state streams, one test a model and mode: each takes
// minutes.
TEST_F(FlashGridTest, PengRobinsonPressureEnthalpyRoundTrips) {
  roundTripsFromFifteenKelvinAway(GridModel::pengRobinson, {"PH"});
}

TEST_F(FlashGridTest, PengRobinsonPressureEntropyRoundTrips) {
  roundTripsFromFifteenKelvinAway(GridModel::pengRobinson, {"PS"});
}

TEST_F(FlashGridTest, RedlichKwongSoavePressureEnthalpyRoundTrips) {
  roundTripsFromFifteenKelvinAway(GridModel::redlichKwongSoave, {"PH"});
}

TEST_F(FlashGridTest, RedlichKwongSoavePressureEntropyRoundTrips) {
  roundTripsFromFifteenKelvinAway(GridModel::redlichKwongSoave, {"PS"});
}

// Two round trips of the Peng-Robinson stream that ended at another
// temperature. CO2/N2/O2 80/15/5 at 5 MPa and 220 K splits with the vapour
// fraction 0.1567498 (an independent Peng-Robinson flash, k_ij 0, by
// successive substitution on Rachford-Rice to |d ln K| < 1e-14); PH at its
// enthalpy finds 220 K again from either side. The 10/70/15/5 gas at 300 K
// and 2 bar, expanded at its entropy to 0.5 bar, is a single vapour near
// 212.2128 K: the PS answer of the two-phase stream is the one of the
// one-phase vapour stream, from every start.
TEST_F(FlashGridTest, PengRobinsonRoundTripsThatEndedElsewhere) {
  struct Row {
    const char* what;
    std::vector<double> z;
    double referenceT, referenceP; // the PT state whose H or S is the set-point
    const char* mode;
    double P, start;       // the round trip's pressure and first temperature
    double T;              // the temperature it must find; 0: the one-phase stream's
    double vapourFraction; // -1: not checked
  };
  const std::vector<double> co2Rich{0.8, 0.0, 0.0, 0.15, 0.05};
  const std::vector<double> gas{0.1, 0.7, 0.0, 0.15, 0.05};
  const Row rows[] = {
      {"PH from 235 K", co2Rich, 220.0, 5e6, "PH", 5e6, 235.0, 220.0, 0.1567498},
      {"PH from 205 K", co2Rich, 220.0, 5e6, "PH", 5e6, 205.0, 220.0, 0.1567498},
      {"PS from 300 K", gas, 300.0, 2e5, "PS", 5e4, 300.0, 0.0, 1.0},
      {"PS from 227 K", gas, 300.0, 2e5, "PS", 5e4, 227.2, 0.0, 1.0},
      {"PS from 197 K", gas, 300.0, 2e5, "PS", 5e4, 197.2, 0.0, 1.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const auto reference = flashed(GridModel::pengRobinson, row.z, row.referenceT, row.referenceP);
    ASSERT_TRUE(reference->errors().empty()) << reference->errors().front();
    const auto* total = reference->totalProperties();
    double T = row.T;
    if (T == 0.0) {
      auto one = makeStreamOne("PhasePengRobinson<vapor>");
      auto* phase = one->totalProperties();
      for (std::size_t i = 0; i < row.z.size(); ++i)
        one->phase().x[i] = Value(row.z[i]);
      one->phase().ndot = Value(1.0, "kmol/s");
      one->pressure = pascal(row.P);
      one->temperature = kelvin(row.start);
      one->flashoption = std::string(row.mode);
      phase->H = total->H;
      phase->S = total->S;
      one->calculate(1);
      ASSERT_TRUE(one->errors().empty()) << one->errors().front();
      T = one->temperature.value();
      EXPECT_NEAR(T, 212.2128, 1e-4);
    }
    auto stream = makeGridStream(GridModel::pengRobinson);
    feed(*stream, row.z, row.P, row.start, row.mode);
    auto* target = stream->totalProperties();
    target->H = total->H;
    target->S = total->S;
    stream->calculate(1);
    checkAnswer(*stream, true);
    EXPECT_NEAR(stream->temperature.value(), T, 1e-8 * T);
    if (row.vapourFraction >= 0.0) {
      EXPECT_NEAR(answerOf(*stream).alfa, row.vapourFraction, 1e-6);
    }
  }
}

// PC-SAFT CO2/CH4 50/50 (parameters of the 2001 paper, k_ij 0): states
// where the Newton solve alone ends on one phase or on the middle density
// root. At 230 K and 4 MPa an independent PC-SAFT flash gives the vapour
// fraction 0.4912, x = (0.7146, 0.2854), y = (0.2777, 0.7223). At 220 K and
// 4 MPa the Newton solve alone ends with the vapour and the liquid
// exchanged between the two models.
TEST_F(FlashGridTest, PcsaftCarbonDioxideMethaneSplits) {
  const std::vector<double> z{0.5, 0.5, 0.0, 0.0, 0.0};
  const GridPoint points[] = {{230.0, 4e6}, {200.0, 2e6}, {240.0, 3e6},
                              {250.0, 5e6}, {230.0, 2e6}, {220.0, 4e6}};
  for (const GridPoint& p : points) {
    SCOPED_TRACE(describe(GridModel::pcsaft, "CO2/CH4 50/50", p.T, p.P));
    const auto stream = flashed(GridModel::pcsaft, z, p.T, p.P);
    checkAnswer(*stream, true);
    if (p.T == 230.0 && p.P == 4e6) {
      const Answer a = answerOf(*stream);
      EXPECT_NEAR(a.alfa, 0.4912, 1e-4);
      EXPECT_NEAR(a.x[0], 0.7146, 1e-4);
      EXPECT_NEAR(a.y[0], 0.2777, 1e-4);
    }
  }
}

// PC-SAFT round trips in `mode` over CO2/CH4 50/50 (k_ij 0): the states
// where the Newton solve alone misses the split, a liquid and vapours on
// either side of the envelope.
void pcsaftRoundTrips(const char* mode) {
  const std::vector<double> z{0.5, 0.5, 0.0, 0.0, 0.0};
  const GridPoint points[] = {{230.0, 4e6}, {200.0, 2e6}, {240.0, 3e6}, {250.0, 5e6},
                              {230.0, 2e6}, {200.0, 5e6}, {265.0, 4e6}, {300.0, 5e6}};
  // The phase holding the whole feed, or -1 for a split.
  const auto soleHolder = [](const Answer& s) {
    return s.alfa <= 1e-8 ? 1 : s.alfa >= 1.0 - 1e-8 ? 0 : -1;
  };
  for (const GridPoint& p : points) {
    SCOPED_TRACE(describe(GridModel::pcsaft, "CO2/CH4 50/50", p.T, p.P));
    const auto reference = flashed(GridModel::pcsaft, z, p.T, p.P);
    checkAnswer(*reference, true);
    const Answer r = answerOf(*reference);
    for (double offset : {-15.0, 15.0}) {
      SCOPED_TRACE(std::string(mode) + " from " + std::to_string(offset) + " K");
      const auto stream = roundTripFrom(GridModel::pcsaft, z, p, *reference, mode, offset);
      // The state at (T, P) is one: the round trip's phases are the PT
      // answer's, with its vapour fraction and, for a single phase, its
      // density.
      const Answer a = answerOf(*stream);
      EXPECT_NEAR(a.alfa, r.alfa, 1e-6);
      if (soleHolder(r) < 0 || soleHolder(a) != soleHolder(r)) continue;
      const auto density = [&](const Answer& s) {
        const bool vapour = soleHolder(s) == 0;
        return molarDensity(*eosOf(vapour ? s.phase0 : s.phase1), p.T,
                            normalised(vapour ? s.y : s.x));
      };
      EXPECT_NEAR(density(a), density(r), 1e-6 * density(r));
    }
  }
}

// Each takes one to two minutes: from 15 K below, most flashes need the
// bracketed search on the temperature.
TEST_F(FlashGridTest, PcsaftPressureEnthalpyRoundTrips) {
  pcsaftRoundTrips("PH");
}

TEST_F(FlashGridTest, PcsaftPressureEntropyRoundTrips) {
  pcsaftRoundTrips("PS");
}

// Newton steps that polish a flash answer never leave it further from the
// solution than they found it: from PT answers moved off their solution
// (K-values, vapour fraction or a density scaled), the largest residual
// after the polish is not above the one before, both as the verdict judges
// it (the K-values of the three components the feed holds none of decide
// nothing) and over every row, all of which the steps solve.
TEST_F(FlashGridTest, PolishingNeverRaisesTheLargestResidual) {
  struct Row {
    const char* what;
    double T, P;
    std::function<void(OpenStreamTwo<FlashVlTx>&)> move;
  };
  const auto scaleK = [](double factor) {
    return [factor](OpenStreamTwo<FlashVlTx>& s) {
      for (Value& K : s.kVL())
        K = K * factor;
    };
  };
  const auto scaleBeta = [](int phase, double factor) {
    return [phase, factor](OpenStreamTwo<FlashVlTx>& s) {
      Phase::EosInterface* eos = eosOf(phase == 0 ? &s.phase0() : &s.phase1());
      eos->beta() = eos->beta() * factor;
    };
  };
  const Row rows[] = {
      {"two phases, K-values x 10", 230.0, 4e6, scaleK(10.0)},
      {"two phases, K-values x 0.1", 230.0, 4e6, scaleK(0.1)},
      {"two phases, vapour fraction 0.99", 230.0, 4e6,
       [](OpenStreamTwo<FlashVlTx>& s) { s.alfa() = Value(0.99); }},
      {"two phases, liquid density x 0.5", 230.0, 4e6, scaleBeta(1, 0.5)},
      {"two phases, vapour density x 3", 230.0, 4e6, scaleBeta(0, 3.0)},
      {"vapour, K-values x 0.2", 300.0, 5e6, scaleK(0.2)},
      {"vapour, density x 4", 300.0, 5e6, scaleBeta(0, 4.0)},
      {"liquid, K-values x 5", 200.0, 5e6, scaleK(5.0)},
      {"liquid, density x 0.3", 200.0, 5e6, scaleBeta(1, 0.3)},
  };
  const std::vector<double> z{0.5, 0.5, 0.0, 0.0, 0.0};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto stream = makeStreamTwo<FlashVlTx>(pengRobinson);
    feed(*stream, z, row.P, row.T);
    stream->calculate(1);
    ASSERT_TRUE(stream->errors().empty()) << stream->errors().front();
    row.move(*stream);
    FlashVerdict verdict = FlashVerdict::judge(*stream);
    const double before = verdict.largestResidual;
    const double beforeOnEveryRow = std::fabs(stream->solver().largestResidualOrNaN().value);
    stream->polish(verdict);
    const double afterOnEveryRow = std::fabs(FlashVerdict::residualMaximum(*stream).value);
    EXPECT_LE(std::fabs(FlashVerdict::decidingResidual(*stream).value), before);
    EXPECT_LE(afterOnEveryRow, beforeOnEveryRow);
  }
}

// The verdict on a single-phase PT answer with the other phase held absent,
// judged as a fresh stream's seed is (its caloric parts waiting, the held
// phase's pressure not evaluated), still fails the answer where the phase
// present is off its root or not a number, or where the held phase's own
// rows are off; as it stands, the answer passes.
TEST_F(FlashGridTest, VerdictOnAHeldSinglePhaseCatchesItsFaults) {
  struct Row {
    const char* what;
    std::function<void(OpenStreamTwo<FlashVlTx>&)> move;
    bool converged;
  };
  const auto scaleBeta = [](int phase, double factor) {
    return [phase, factor](OpenStreamTwo<FlashVlTx>& s) {
      Phase::EosInterface* eos = eosOf(phase == 0 ? &s.phase0() : &s.phase1());
      eos->beta() = eos->beta() * factor;
    };
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Row rows[] = {
      {"as it stands", [](OpenStreamTwo<FlashVlTx>&) {}, true},
      {"vapour density x 4", scaleBeta(0, 4.0), false},
      {"vapour density not a number", scaleBeta(0, nan), false},
      {"held liquid density x 2", scaleBeta(1, 2.0), false},
      {"held liquid density not a number", scaleBeta(1, nan), false},
      {"held K-values x 2",
       [](OpenStreamTwo<FlashVlTx>& s) {
         for (Value& K : s.kVL())
           K = K * 2.0;
       },
       false},
      {"vapour fraction 0.5", [](OpenStreamTwo<FlashVlTx>& s) { s.alfa() = Value(0.5); }, false},
  };
  const std::vector<double> z{0.5, 0.5, 0.0, 0.0, 0.0};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto stream = makeStreamTwo<FlashVlTx>(pengRobinson);
    feed(*stream, z, 5e6, 300.0);
    stream->calculate(1);
    ASSERT_TRUE(stream->errors().empty()) << stream->errors().front();
    ASSERT_EQ(stream->phaseOffItsPressureRow_(), &stream->phase1());
    row.move(*stream);
    stream->caloricPartsDeferred() = true;
    const FlashVerdict verdict = FlashVerdict::judge(*stream);
    stream->caloricPartsDeferred() = false;
    EXPECT_EQ(verdict.converged, row.converged) << verdict.reason;
  }
}

// A symmetric NRTL pair (tau_12 = tau_21 = 3, alpha 0.2) splits on the first
// calculation of a fresh stream, into liquids of equal activities x gamma,
// with gamma from the binary NRTL equations written out here.
TEST_F(ComponentsTest, FreshLiquidLiquidStreamSplitsOnItsFirstCalculation) {
  registerStreamTwoTypes();
  components.add(new purecomps::methane("A"));
  components.add(new purecomps::water("B"));
  constexpr double T = 300.0;
  constexpr double tau = 3.0;
  constexpr double alpha = 0.2;
  ParametersNrtl1::alfaTable() = {0.0, alpha, alpha, 0.0};
  ParametersNrtl1::bTable() = {0.0, tau * T, tau * T, 0.0};
  {
    auto stream = makeStreamTwo<FlashLlTx>(nrtl1Liquids);
    feed(*stream, {0.5, 0.5}, 1e5, T);
    stream->calculate(1);
    ASSERT_TRUE(stream->errors().empty()) << stream->errors().front();
    const Answer a = answerOf(*stream);
    const double G = std::exp(-alpha * tau);
    const auto activity = [&](double x1, int i) {
      const double x2 = 1.0 - x1;
      const double lnGamma1 =
          x2 * x2 * (tau * std::pow(G / (x1 + x2 * G), 2) + tau * G / std::pow(x2 + x1 * G, 2));
      const double lnGamma2 =
          x1 * x1 * (tau * std::pow(G / (x2 + x1 * G), 2) + tau * G / std::pow(x1 + x2 * G, 2));
      return i == 0 ? x1 * std::exp(lnGamma1) : x2 * std::exp(lnGamma2);
    };
    EXPECT_GT(std::fabs(a.y[0] - a.x[0]), 0.1);
    for (int i = 0; i < 2; ++i)
      EXPECT_NEAR(activity(a.y[0], i), activity(a.x[0], i), 1e-10) << i;
    for (std::size_t i = 0; i < 2; ++i)
      EXPECT_NEAR(a.alfa * a.y[i] + (1.0 - a.alfa) * a.x[i], a.z[i], 1e-10);
  }
  ParametersNrtl1::alfaTable().clear();
  ParametersNrtl1::bTable().clear();
}

// The message of a failed verdict keeps the historical text in front.
TEST(FlashVerdictTest, FailureMessageStartsWithTheHistoricalText) {
  FlashVerdict verdict;
  verdict.converged = false;
  verdict.reason = " largest residual 1e-3";
  EXPECT_EQ(verdict.message(),
            "Flash convergence failure in stream::calculate; largest residual 1e-3");
}

} // namespace
} // namespace flashtest
