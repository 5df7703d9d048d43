// Flashes of gases of the kernel's five components with little or much water
// at 280-400 K and 1-50 bar, on the vapour-liquid streams of each model. A
// model whose parameters are missing for a component in use refuses the flash
// with an error naming that component; no flash ends in NaN. No flash of a
// wet gas ends without an error on a trivial or unstable answer.

#include "FlashGrid.h"
#include "FlashGridChecks.h"
#include "StreamTwoTestFixture.h"

#include "vurex/phases/PcsaftParameters.h"
#include "vurex/utility/Error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace flashtest {
namespace {

using ::testing::HasSubstr;

// Each test starts and leaves PC-SAFT's tables as the kernel leaves them,
// whatever ran before it in the process.
class WetGasFlashTest : public StreamTwoTest {
 protected:
  void SetUp() override {
    StreamTwoTest::SetUp();
    clearPcsaftParameters();
  }
  void TearDown() override {
    clearPcsaftParameters();
    StreamTwoTest::TearDown();
  }
};

// CO2, CH4, H2O, N2, O2.
const std::vector<double> dryGas{0.1, 0.7, 0.0, 0.15, 0.05};
const std::vector<double> dilutelyWetGas{0.1, 0.69, 0.01, 0.15, 0.05};
const std::vector<double> wetMethane{0.0, 0.97, 0.03, 0.0, 0.0};
const std::vector<double> wetCo2{0.998, 0.0, 0.002, 0.0, 0.0};

std::unique_ptr<Stream> flashed(GridModel model, const std::vector<double>& z, double T, double P) {
  auto stream = makeGridStream(model);
  feed(*stream, z, P, T);
  stream->go(1, 0);
  return stream;
}

// The kernel leaves PC-SAFT's parameter tables empty: a flash must say which
// component has none instead of failing on a NaN density.
TEST_F(WetGasFlashTest, PcsaftWithoutParametersRefusesNamingTheComponent) {
  struct Row {
    const std::vector<double>* z;
    double T, P;
  };
  const Row rows[] = {
      {&wetGas(), 330.0, 3e5}, {&dryGas, 330.0, 3e5}, {&dilutelyWetGas, 280.0, 5e6}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.T) + " K, " + std::to_string(row.P) + " Pa");
    // The unit that flashes the stream records the error (its run catches it).
    try {
      flashed(GridModel::pcsaft, *row.z, row.T, row.P);
      ADD_FAILURE() << "the flash was not refused";
    } catch (const ErrorRunTime& e) {
      EXPECT_THAT(e.message(), HasSubstr("component CO2 has no PC-SAFT parameters"));
    }
  }
}

// The wet gas (water's partial pressure 1.2 bar at 3 bar, above its vapour
// pressure of 0.17 bar at 330 K) must condense water; the natural gas is a
// liquid at 150 K, 5 MPa and a gas at 330 K, 3 bar. Each answer without an
// error is checked on the model's own equations, evaluated directly: the
// material balance, equal fugacities of two phases, and no trial phase (from
// Wilson's K-values and from each component nearly pure, water among them)
// below the tangent plane of a present phase; a GERG-2004 answer lies near
// Peng-Robinson's (its vapour fraction within 0.05). GERG-2004's liquid water
// is denser than the co-volume of the cubic that reduces its density: its
// wet gases once found no liquid root to test a vapour with. Methane with 3 %
// water at 300 K and 10-50 bar lies far beyond its dew point (Wilson's
// K-values and water's vapour pressure agree): it splits into a vapour and
// a liquid of nearly pure water, and at 10 bar the vapour holds the water
// Raoult's law gives from IAPWS-95's vapour pressure (python3-iapws,
// IAPWS95(T=300, x=0).P: 3536.8068 Pa), raised by less than 8 %: the
// liquid's Poynting factor (+0.7 %, 18.07 cm3/mol over 10 bar) and water's
// fugacity coefficient in the compressed methane, some percent below 1
// (their attraction), raise it; the methane dissolved in the liquid (some
// 2e-4 by Henry's law) lowers it by as little. CO2 with 0.2 % water at
// 240-254 K splits off a liquid of nearly pure water (GERG-2004 has no ice;
// its liquid water there lies denser than the cubic's co-volume, beyond a
// loop of its pressure); the rest is a gas below CO2's vapour pressure and
// a liquid above it, where its gas is only metastable: 1.2825 MPa at
// 240 K, 1.3734 MPa at 242 K, 1.7850 MPa at 250 K, 2.0217 MPa at 254 K
// (the ancillary equation of Span and Wagner 1996, eq. 3.13, short python3
// script); at 250 K and 2 MPa the split is the independent GERG-2004's
// (gerg2004_split_reference.py). Every phase's density is a root of its
// model's own pressure.
TEST_F(WetGasFlashTest, AnswersWithoutAnErrorAreStableSplitsOrPhases) {
  const GridModel gerg = GridModel::gerg2004;
  const GridModel pr = GridModel::pengRobinson;
  constexpr int water = 2;
  struct Row {
    GridModel model;
    const char* feed;
    const std::vector<double>* z;
    double T, P;
    bool mustAnswer;
    double waterVapourPressure = 0.0; // Pa at T, IAPWS-95's; 0: none checked
    double co2VapourPressure = 0.0;   // Pa at T; 0: none checked
    // Phase 0's fraction and molar density [kmol/m3] from
    // gerg2004_split_reference.py; 0: none checked.
    double fraction0 = 0.0, density0 = 0.0;
  };
  const std::vector<double>& gas = naturalGas();
  const Row rows[] = {
      {gerg, "wet gas", &wetGas(), 300.0, 3e5, true},
      {gerg, "wet gas", &wetGas(), 330.0, 3e5, true},
      {gerg, "wet gas", &wetGas(), 350.0, 3e5, true},
      {gerg, "natural gas", &gas, 150.0, 5e6, true},
      {gerg, "natural gas", &gas, 330.0, 3e5, true},
      {gerg, "dry gas", &dryGas, 330.0, 3e5, true},
      {gerg, "methane with 3 % water", &wetMethane, 300.0, 10e5, true, 3536.8068},
      {gerg, "methane with 3 % water", &wetMethane, 300.0, 30e5, true},
      {gerg, "methane with 3 % water", &wetMethane, 300.0, 50e5, true},
      {gerg, "CO2 with 0.2 % water", &wetCo2, 240.0, 10e5, true, 0.0, 1.2825e6},
      {gerg, "CO2 with 0.2 % water", &wetCo2, 242.0, 24e5, true, 0.0, 1.3734e6},
      {gerg, "CO2 with 0.2 % water", &wetCo2, 250.0, 16e5, true, 0.0, 1.7850e6},
      {gerg, "CO2 with 0.2 % water", &wetCo2, 250.0, 20e5, true, 0.0, 1.7850e6, 0.9986933287,
       23.786328},
      {gerg, "CO2 with 0.2 % water", &wetCo2, 254.0, 26e5, true, 0.0, 2.0217e6},
      {pr, "wet gas", &wetGas(), 300.0, 3e5, true},
      {pr, "wet gas", &wetGas(), 330.0, 3e5, true},
      {pr, "wet gas", &wetGas(), 350.0, 3e5, true},
      {pr, "natural gas", &gas, 150.0, 5e6, true},
      {pr, "methane with 3 % water", &wetMethane, 300.0, 10e5, true},
  };
  // Water's content of the vapour over Raoult's, at most.
  constexpr double largestEnhancement = 1.08;
  // CO2's critical density [kmol/m3] (Span and Wagner 1996).
  constexpr double co2CriticalDensity = 10.6249;
  const auto vapourFraction = [](Stream& stream) { return answerOf(stream).alfa; };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(gridModelName(row.model)) + ", " + row.feed + " at " +
                 std::to_string(row.T) + " K, " + std::to_string(row.P) + " Pa");
    auto stream = makeGridStream(row.model);
    feed(*stream, *row.z, row.P, row.T);
    stream->calculate(1);
    if (!stream->errors().empty()) {
      EXPECT_FALSE(row.mustAnswer) << stream->errors().front();
      continue;
    }
    const Answer a = answerOf(*stream);
    ASSERT_GE(a.alfa, 0.0);
    ASSERT_LE(a.alfa, 1.0);
    for (std::size_t i = 0; i < a.z.size(); ++i)
      EXPECT_NEAR(a.alfa * a.y[i] + (1.0 - a.alfa) * a.x[i], a.z[i], 1e-10) << "component " << i;
    Phase::Generic* phases[2] = {a.phase0, a.phase1};
    const std::vector<double> comp[2] = {normalised(a.y), normalised(a.x)};
    const bool present[2] = {a.alfa > 1e-8, a.alfa < 1.0 - 1e-8};
    double beta[2] = {0.0, 0.0};
    double rho[2] = {0.0, 0.0}; // kmol/m3
    std::vector<double> lnphi[2];
    for (int k = 0; k < 2; ++k) {
      if (!present[k]) continue;
      beta[k] = eosOf(phases[k])->beta().value();
      // Each phase's density is a root of its model's own pressure.
      Phase::EosInterface& eos = *eosOf(phases[k]);
      std::vector<Value> xv = values(comp[k]);
      eos.precompute(kelvin(a.T), Vector(xv));
      EXPECT_NEAR(eos.eos(kelvin(a.T), Value(beta[k]), Value(1.0)).value() / a.P, 1.0, 1e-8)
          << "phase " << k;
      rho[k] = eos.rho_(Value(beta[k]), Value(1.0)).value();
      lnphi[k] = lnPhiAt(phases[k], a.T, a.P, comp[k], beta[k]);
    }
    if (present[0] && present[1]) {
      for (std::size_t i = 0; i < a.z.size(); ++i) {
        if (!(a.z[i] > 0.0)) continue;
        EXPECT_NEAR(std::log(comp[0][i]) + lnphi[0][i], std::log(comp[1][i]) + lnphi[1][i], 1e-8)
            << "component " << i;
      }
    }
    // GERG-2004 has stable roots inside the two-phase region that no fluid
    // has, where trials reach absurd fugacities (see the grid table test):
    // its trials are Wilson's and water, on the roots a fluid can have.
    const bool isGerg = row.model == gerg;
    const int onlyPure = isGerg ? water : -1;
    for (int k = 0; k < 2; ++k) {
      if (!present[k]) continue;
      Answer own = a;
      own.z = comp[k];
      for (Phase::Generic* trial : phases)
        EXPECT_GE(lowestTangentPlaneDistance(own, phases[k], beta[k], trial, onlyPure, isGerg),
                  -1e-8)
            << "phase " << k;
    }
    if (row.waterVapourPressure > 0.0) {
      ASSERT_TRUE(present[0] && present[1]);
      EXPECT_GT(comp[1][water], 0.99);
      const double raoult = row.waterVapourPressure / row.P;
      EXPECT_GE(comp[0][water], raoult);
      EXPECT_LE(comp[0][water], largestEnhancement * raoult);
    }
    if (row.co2VapourPressure > 0.0) {
      // Above CO2's vapour pressure its phase is a liquid (water's the
      // other), below it a gas.
      ASSERT_TRUE(present[0] && present[1]);
      EXPECT_GT(comp[0][0], 0.99);
      EXPECT_GT(comp[1][water], 0.99);
      EXPECT_EQ(rho[0] > co2CriticalDensity, row.P > row.co2VapourPressure) << rho[0] << " kmol/m3";
    }
    if (row.fraction0 > 0.0) {
      EXPECT_NEAR(a.alfa, row.fraction0, 1e-9);
      EXPECT_NEAR(rho[0] / row.density0, 1.0, 1e-6);
    }
    // Peng-Robinson holds that water dissolved in one liquid of CO2: no
    // reference for GERG-2004's two liquids.
    if (isGerg && row.co2VapourPressure == 0.0) {
      auto reference = makeGridStream(pr);
      feed(*reference, *row.z, row.P, row.T);
      reference->calculate(1);
      ASSERT_TRUE(reference->errors().empty());
      EXPECT_NEAR(a.alfa, vapourFraction(*reference), 0.05);
    }
  }
}

} // namespace
} // namespace flashtest
