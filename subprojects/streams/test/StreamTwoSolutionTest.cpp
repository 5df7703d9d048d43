// Solutions of the two-phase streams against independent checks: ideal
// fugacities against correlation K-values, the boiling point of water,
// single-phase feeds, the modes against their PT state, Peng-Robinson
// equilibrium against a textbook Peng-Robinson in plain doubles, and the
// flash Jacobians against finite differences.

#include "FlashJacobianCheck.h"
#include "StreamTwoTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace flashtest {
namespace {

void expectNoErrors(const Stream& stream) {
  EXPECT_TRUE(stream.errors().empty()) << stream.errors().front();
}

// ---- ideal phases -------------------------------------------------------------------------------

// Over ideal phases the fugacity ratio is the correlation's K-value, so the
// K-value unknowns end where the correlations put them.
TEST_F(StreamTwoTest, IdealFugacitiesAgreeWithCorrelationKValues) {
  const auto correlation = makeStreamTwo<FlashVlT>(idealVapourLiquid);
  const auto fugacities = makeStreamTwo<FlashVlTx>(idealVapourLiquid);
  for (Stream* stream :
       {static_cast<Stream*>(correlation.get()), static_cast<Stream*>(fugacities.get())}) {
    feed(*stream, wetGas(), 5e5, 330.0);
    stream->calculate(1);
    expectNoErrors(*stream);
  }
  const double alfa = correlation->phase0().fraction.value();
  EXPECT_GT(alfa, 0.1);
  EXPECT_LT(alfa, 0.9);
  EXPECT_NEAR(fugacities->phase0().fraction.value(), alfa, 1e-8);
  EXPECT_NEAR(fugacities->phase1().fraction.value(), 1.0 - alfa, 1e-8);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(fugacities->phase0().x[i].value(), correlation->phase0().x[i].value(), 1e-8);
    EXPECT_NEAR(fugacities->phase1().x[i].value(), correlation->phase1().x[i].value(), 1e-8);
  }
}

TEST_F(StreamTwoTest, WaterAtAFixedVapourFractionBoilsWhereItsKValueIsOne) {
  const auto stream = makeStreamTwo<FlashVlT>(idealVapourLiquid);
  feed(*stream, {0.0, 0.0, 1.0, 0.0, 0.0}, 101325.0, 360.0, "PA");
  stream->phase0().fraction = Value(0.5);
  stream->calculate(1);
  expectNoErrors(*stream);
  const double T = stream->temperature.value();
  const double K = components[2]->kvli(kelvin(T), pascal(101325.0)).value();
  EXPECT_NEAR(K, 1.0, 1e-5);
  // At the normal boiling point the correlation gives 0.99936.
  EXPECT_NEAR(components[2]->kvli(kelvin(373.15), pascal(101325.0)).value(), 0.99936, 1e-5);
  EXPECT_GT(T, 373.15);
  EXPECT_LT(T, 373.2);
  EXPECT_EQ(stream->phase0().fraction.value(), 0.5);
  EXPECT_NEAR(stream->phase1().fraction.value(), 0.5, 1e-12);
}

TEST_F(StreamTwoTest, FeedsOutsideTheTwoPhaseRegionEndInOnePhase) {
  struct Case {
    const char* name;
    std::vector<double> z;
    double P;
    double T;
    double fraction0;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "above the dew point",    .z = wetGas(),                       .P = 5e5, .T = 450.0, .fraction0 = 1.0},
      {.name = "below the bubble point", .z = {0.0, 1e-5, 1.0 - 1e-5, 0, 0}, .P = 5e5, .T = 300.0, .fraction0 = 0.0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto stream = makeStreamTwo<FlashVlT>(idealVapourLiquid);
    feed(*stream, c.z, c.P, c.T);
    stream->calculate(1);
    expectNoErrors(*stream);
    EXPECT_NEAR(stream->phase0().fraction.value(), c.fraction0, 1e-8);
    EXPECT_NEAR(stream->phase1().fraction.value(), 1.0 - c.fraction0, 1e-8);
    // The remaining phase has the feed's composition.
    Phase::Generic& remaining = c.fraction0 == 1.0 ? stream->phase0() : stream->phase1();
    for (std::size_t i = 0; i < 5; ++i)
      EXPECT_NEAR(remaining.x[i].value(), c.z[i], 1e-10);
  }
}

// ---- modes against their PT state -------------------------------------------------------------

template <class F>
void expectModesFindThePTState(PhaseTypes types, const std::vector<double>& z, double P, double T,
                               const std::vector<const char*>& modes) {
  const auto reference = makeStreamTwo<F>(types);
  feed(*reference, z, P, T);
  reference->calculate(1);
  expectNoErrors(*reference);
  const double alfa = reference->phase0().fraction.value();
  ASSERT_GT(alfa, 0.05);
  ASSERT_LT(alfa, 0.95);
  const auto& totals = *reference->totalProperties();
  for (const char* mode : modes) {
    SCOPED_TRACE(mode);
    const auto stream = makeStreamTwo<F>(types);
    feed(*stream, z, P, T, mode);
    auto& total = *stream->totalProperties();
    total.H = totals.H;
    total.S = totals.S;
    total.v = totals.v;
    // The start: what the mode leaves free is off.
    if (std::string(mode) != "RT") stream->temperature = kelvin(T - 8.0);
    if (mode[0] == 'R') stream->pressure = pascal(0.9 * P);
    stream->calculate(1);
    expectNoErrors(*stream);
    EXPECT_NEAR(stream->temperature.value(), T, 1e-6 * T);
    EXPECT_NEAR(stream->pressure.value(), P, 1e-6 * P);
    EXPECT_NEAR(stream->phase0().fraction.value(), alfa, 1e-6);
  }
}

TEST_F(StreamTwoTest, ModesWithTheTotalsOfATwoPhasePTStateFindIt) {
  {
    SCOPED_TRACE("StreamIdealLiquidVapor");
    expectModesFindThePTState<FlashVlT>(idealVapourLiquid, wetGas(), 5e5, 330.0, {"PH", "PS"});
  }
  {
    SCOPED_TRACE("StreamPengRobinsonLiquidVapor");
    expectModesFindThePTState<FlashVlTx>(pengRobinson, wetGas(), 5e5, 330.0, {"PH", "RH", "RT"});
  }
}

// ---- Peng-Robinson against the textbook ---------------------------------------------------------

// The textbook Peng-Robinson in plain doubles (no binary interaction): ln phi
// of every component at T [K], P [Pa] on the vapour (largest) or liquid
// (smallest) root.
std::vector<double> textbookLnPhi(double T, double P, const std::vector<double>& x, bool vapour) {
  constexpr double R = 8314.4;
  const std::size_t n = x.size();
  std::vector<double> a(n), b(n);
  for (std::size_t i = 0; i < n; ++i) {
    const ComponentGeneric& c = *components[static_cast<int>(i)];
    const double Tc = c.Tc().value();
    const double Pc = c.Pc().value();
    const double w = c.omega().value();
    const double m = 0.37464 + 1.54226 * w - 0.26992 * w * w;
    const double alpha = std::pow(1.0 + m * (1.0 - std::sqrt(T / Tc)), 2);
    a[i] = 0.4572355289 * R * R * Tc * Tc / Pc * alpha;
    b[i] = 0.0777960739 * R * Tc / Pc;
  }
  double am = 0.0, bm = 0.0;
  std::vector<double> sumA(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    bm += x[i] * b[i];
    for (std::size_t j = 0; j < n; ++j)
      sumA[i] += x[j] * std::sqrt(a[i] * a[j]);
    am += x[i] * sumA[i];
  }
  const double A = am * P / (R * T * R * T);
  const double B = bm * P / (R * T);
  // Z^3 - (1 - B) Z^2 + (A - 3B^2 - 2B) Z - (AB - B^2 - B^3) = 0 by Newton
  // from the ideal gas (vapour) or from B (liquid).
  const auto f = [&](double Z) {
    return ((Z - (1.0 - B)) * Z + (A - 3 * B * B - 2 * B)) * Z - (A * B - B * B - B * B * B);
  };
  const auto df = [&](double Z) { return (3 * Z - 2 * (1.0 - B)) * Z + (A - 3 * B * B - 2 * B); };
  double Z = vapour ? 1.0 : B * 1.01;
  for (int k = 0; k < 200; ++k)
    Z -= f(Z) / df(Z);
  std::vector<double> lnphi(n);
  const double s2 = std::sqrt(2.0);
  for (std::size_t i = 0; i < n; ++i)
    lnphi[i] = b[i] / bm * (Z - 1.0) - std::log(Z - B) -
               A / (2.0 * s2 * B) * (2.0 * sumA[i] / am - b[i] / bm) *
                   std::log((Z + (1.0 + s2) * B) / (Z + (1.0 - s2) * B));
  return lnphi;
}

TEST_F(StreamTwoTest, PengRobinsonEquilibriumHasEqualTextbookFugacities) {
  components.clear();
  components.add(new purecomps::CO2("CO2", true));
  components.add(new purecomps::methane("CH4"));
  const double T = 230.0;
  const double P = 4e6;
  const auto stream = makeStreamTwo<FlashVlTx>(pengRobinson);
  feed(*stream, {0.5, 0.5}, P, T);
  stream->calculate(1);
  expectNoErrors(*stream);
  const double alfa = stream->phase0().fraction.value();
  EXPECT_GT(alfa, 0.01);
  EXPECT_LT(alfa, 0.99);
  std::vector<double> y(2), x(2);
  for (std::size_t i = 0; i < 2; ++i) {
    y[i] = stream->phase0().x[i].value();
    x[i] = stream->phase1().x[i].value();
  }
  EXPECT_NEAR(y[0] + y[1], 1.0, 1e-9);
  EXPECT_NEAR(x[0] + x[1], 1.0, 1e-9);
  // Two different phases, methane-rich above.
  EXPECT_GT(y[1] - x[1], 0.1);
  const std::vector<double> lnphiV = textbookLnPhi(T, P, y, true);
  const std::vector<double> lnphiL = textbookLnPhi(T, P, x, false);
  for (std::size_t i = 0; i < 2; ++i)
    EXPECT_NEAR(std::log(y[i]) + lnphiV[i], std::log(x[i]) + lnphiL[i], 1e-6)
        << components[int(i)]->name();
}

// ---- derivatives --------------------------------------------------------------------------------

TEST_F(StreamTwoTest, PengRobinsonFlashJacobianMatchesFiniteDifferences) {
  for (const char* mode : {"PT", "PH"}) {
    SCOPED_TRACE(mode);
    const auto stream = makeStreamTwo<FlashVlTx>(pengRobinson);
    feed(*stream, wetGas(), 5e5, 330.0);
    stream->calculate(1);
    expectNoErrors(*stream);
    stream->setFlash(FlashMode::fromString(mode));
    // T, P, the two densities, alfa, then the K-values; alfa stays inside its
    // admissible range.
    expectJacobianMatchesFiniteDifferences(
        *stream, {1.01, 0.98, 1.02, 0.99, 0.97, 1.02, 0.98, 1.01, 0.99, 1.02}, [&] {
          EXPECT_GT(stream->alfa().value(), stream->alfamin() + 1e-3);
          EXPECT_LT(stream->alfa().value(), stream->alfamax() - 1e-3);
        });
  }
}

// Two ideal liquids whose split leaves phase 1 vanishing (sum z/K < 1), so
// that the correction of the liquid-liquid stream is active.
TEST_F(StreamTwoTest, LiquidLiquidJacobianWithAVanishingPhaseMatchesFiniteDifferences) {
  const auto stream = makeStreamTwo<FlashLlTx>(idealLiquids);
  feed(*stream, wetGas(), 5e5, 330.0);
  stream->setFlash(FlashMode(0));
  stream->totalPhase()->calculateX(Vurex::Utility::MassBalanceMode::Nx);
  stream->estimate(stream->pressure, stream->temperature);
  const std::vector<double> K{3.0, 2.5, 1.5, 4.0, 2.0};
  for (std::size_t i = 0; i < 5; ++i)
    stream->kVL()[i] = Value(K[i]);
  stream->alfa() = Value(0.6);
  stream->prepare_residuals();
  expectJacobianMatchesFiniteDifferences(*stream, {}, [&] {
    EXPECT_LT(stream->zk().value(), 0.99);
    EXPECT_GT(stream->kz().value(), 1.01);
  });
}

} // namespace
} // namespace flashtest
