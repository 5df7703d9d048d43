// The corrected pressure of the equation-of-state contract, driven by a stub
// equation of state whose pressure, slope and pseudo-critical temperature the
// test fixes.

#include "EosTestSupport.h"

#include "vurex/phases/DensityRoot.h"
#include "vurex/phases/EosInterface.h"
#include "vurex/utility/Error.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace {

using namespace eostest;
using Vurex::Utility::PhaseType;

// P(beta) = 1e6 Pa + 1e7 Pa * beta; betac 0.3, bounds 0.36 and 0.24;
// Tcm 350 K. The slope dP/dbeta it reports is R T / (50 b) + excess +
// gain * (beta - slopeBeta), so `excess` is the limiting slope at slopeBeta.
class StubEos : public Phase::EosInterface {
 public:
  StubEos() {
    betac_ = Value(0.3);
    betaVaporMax_ = 0.36;
    betaLiquidMin_ = 0.24;
  }

  double excess = 0.0;
  double gain = 0.0;
  double slopeBeta = 0.0;
  bool failInEos = false;

  const Value& betac(const Value&) override { return betac_; }
  void estimate(const Value&, const Value&, const Vector&, int) override {}
  void precompute(const Value&, const Vector&) override {}
  Value rho_(const Value& beta, const Value& s) override { return s * beta / b_; }
  Value eos(const Value&, const Value& beta, const Value&) override {
    if (failInEos) throw ErrorRunTime("StubEos::eos", "stub failure");
    return pascal(1e6) + pascal(1e7) * beta;
  }
  Value dpdbeta(const Value& T, const Value& beta, const Value& s) override {
    return gasConstant * T * rho_(1.0, s) / 50.0 + pascal(excess) +
           pascal(gain) * (beta - slopeBeta);
  }
  Value dpdv(const Value&, const Value&, const Value&) override { return Value(); }
  Value dpdT(const Value&, const Value&, const Value&) override { return Value(); }
  Value Tcm(const Value&) override { return kelvin(350.0); }
  void preparefugacity_eos(const Value&, const Value&, const Vector&, const Value&, int,
                           std::vector<Value>&) override {}
  Value helmholtz(const Value&, const Value&, const Value&) override { return Value(); }
  Value helmholtzi(const Value&, const Value&, const Value&, int) override { return Value(); }
  Value helmholtzT(const Value&, const Value&, const Value&) override { return Value(); }
  Value helmholtzT2(const Value&, const Value&, const Value&) override { return Value(); }

 private:
  Value b_ = Value(0.05, "m3/kmol");
};

// Pressure and its derivative by beta (beta seeded as the one direction).
struct Result {
  double P;
  double dPdbeta;
};

Result correctedPressure(StubEos& eos, int phaseType, double T, double beta) {
  Composition x{1.0};
  pushActiveState(1);
  eos.beta() = Value(beta);
  eos.beta().scalar().seed(0);
  Value P;
  eos.calculatePressureEos_(kelvin(T), x.view(), 1.0, phaseType, P);
  const Result result{P.checkuom("Pa"), P.scalar().derivative(0)};
  eos.beta().scalar().unseed(0);
  popActiveState();
  return result;
}

TEST(EosInterface, CorrectedPressure) {
  // Pcalc = 1e6 + 1e7 beta; Pcm = 4e6 at betac 0.3.
  const struct {
    const char* what;
    int phaseType;
    double T, beta, excess, gain;
    double P, dPdbeta;
  } cases[] = {
      {"vapour above Tcm, wrong side: never corrected", PhaseType::vapor, 400, 0.35, -1e6, 0, 4.5e6,
       1e7},
      {"vapour, steep enough", PhaseType::vapor, 300, 0.1, 2e6, 0, 2e6, 1e7},
      {"vapour, too flat: steep continuation", PhaseType::vapor, 300, 0.1, -0.5e6, 0,
       2e6 + 0.5e6 / 2.6, 0.5e6 / (0.26 * 0.26 * 10)},
      {"vapour, too flat, slope term with its own derivative", PhaseType::vapor, 300, 0.1, -0.5e6,
       3e6, 2e6 + 0.5e6 / 2.6, (3e6 * -0.26 + 0.5e6) / (0.26 * 0.26 * 10)},
      {"vapour, zero slope is not too flat", PhaseType::vapor, 300, 0.1, 0, 0, 2e6, 1e7},
      {"vapour at betac: right side", PhaseType::vapor, 300, 0.3, 1e6, 0, 4e6, 1e7},
      {"vapour, wrong side, steep", PhaseType::vapor, 300, 0.35, 2e6, 0, 4e6 * 6,
       -4e6 * -0.06 / 1e-4},
      {"vapour, wrong side, flat", PhaseType::vapor, 300, 0.35, -1e6, 0, 4e6 + 1e7, 1e6 / 1e-3},
      {"liquid, steep enough", PhaseType::liquid, 300, 0.5, 2e6, 0, 6e6, 1e7},
      {"liquid, too flat", PhaseType::liquid, 300, 0.5, -1e6, 0, 6e6 - 1e6 / 2.6,
       1e6 / (0.26 * 0.26 * 10)},
      {"liquid at betac: right side", PhaseType::liquid, 300, 0.3, 1e6, 0, 4e6, 1e7},
      {"liquid, wrong side above Tcm is examined", PhaseType::liquid, 400, 0.27, 1e6, 0, 5e5,
       4e6 * 3 * 0.25 / 0.06},
      {"liquid, wrong side, zero slope takes the cubic fall", PhaseType::liquid, 300, 0.27, 0, 0,
       5e5, 4e6 * 3 * 0.25 / 0.06},
      {"liquid at its bound falls to 0", PhaseType::liquid, 300, 0.24, 1e6, 0, 0, 0},
      {"liquid, wrong side, flat", PhaseType::liquid, 300, 0.27, -1e6, 0, 4e6 - 1e6 / 0.3,
       1e6 / (0.03 * 0.03 * 10)},
      {"solid, flat: the vapour bound", PhaseType::solid, 300, 0.5, -1e6, 0, 6e6 - 1e6 / 1.4,
       1e6 / (0.14 * 0.14 * 10)},
      {"solid above betac, steep: unchanged", PhaseType::solid, 300, 0.35, 1e6, 0, 4.5e6, 1e7},
      {"solid above Tcm", PhaseType::solid, 400, 0.5, -1e6, 0, 6e6, 1e7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StubEos eos;
    eos.excess = c.excess;
    eos.gain = c.gain;
    eos.slopeBeta = c.beta;
    const Result r = correctedPressure(eos, c.phaseType, c.T, c.beta);
    EXPECT_NEAR(r.P, c.P, 1e-6 + 1e-9 * std::abs(c.P));
    EXPECT_NEAR(r.dPdbeta, c.dPdbeta, 1e-6 * std::abs(c.dPdbeta) + 1e-3);
    // The uncorrected pressure and the pressure at betac are kept.
    EXPECT_NEAR(eos.Pcalc().value(), 1e6 + 1e7 * c.beta, 1e-6);
    EXPECT_NEAR(eos.Pcm().value(), 4e6, 1e-6);
  }
}

TEST(EosInterface, ErrorsNameTheCaller) {
  StubEos eos;
  eos.failInEos = true;
  eos.beta() = Value(0.1);
  Composition x{1.0};
  Value P;
  try {
    eos.calculatePressureEos_(kelvin(300), x.view(), 1.0, PhaseType::vapor, P);
    FAIL() << "no error";
  } catch (ErrorRunTime& e) {
    EXPECT_NE(e.message().find("stub failure"), std::string::npos);
    EXPECT_NE(e.message().find("Called from function: Phase::EosInterface::calculatePressureEos_"),
              std::string::npos);
  }
}

// The stub along its own pressure line, with its true slope, recording the
// composition it was prepared at.
class RecordingEos : public StubEos {
 public:
  std::vector<double> prepared;
  void precompute(const Value&, const Vector& x) override {
    prepared.clear();
    for (std::size_t i = 0; i < x.size(); ++i)
      prepared.push_back(x[i].value());
  }
  bool plainPressure(double, double beta, double& P, double& slope) override {
    P = 1e6 + 1e7 * beta;
    slope = 1e7;
    return true;
  }
};

// Amounts in any proportion reach the model as fractions summing to 1; the
// root is the stub's, (3e6 - 1e6) / 1e7 = 0.2 at 3 MPa, on the vapour's side
// above the pseudo-critical temperature.
TEST(EosInterface, DensityRootOfAmountsPreparesTheFractions) {
  const struct {
    const char* name;
    std::vector<double> amounts;
  } rows[] = {{"fractions", {0.25, 0.75}}, {"flows", {2.0, 6.0}}, {"small", {1e-3, 3e-3}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RecordingEos eos;
    eos.beta() = Value(0.1);
    Composition amounts(row.amounts);
    const double root = Phase::stableDensityRootOfAmounts(eos, PhaseType::vapor, pascal(3e6),
                                                          kelvin(400.0), amounts.view());
    EXPECT_NEAR(root, 0.2, 1e-12);
    ASSERT_EQ(eos.prepared.size(), 2U);
    EXPECT_NEAR(eos.prepared[0], 0.25, 1e-15);
    EXPECT_NEAR(eos.prepared[1], 0.75, 1e-15);
  }
}

} // namespace
