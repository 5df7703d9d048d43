// Everything PC-SAFT gives comes from its one residual Helmholtz energy: the
// energy against the closed form of a pure hard-chain fluid, and the slopes,
// residual properties and solver derivatives taken from it against finite
// differences, with a component at fraction exactly 0.

#include "EosTestSupport.h"

#include "vurex/phases/EosPcsaft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

// A namespace of this file's own: the test programs build as unity builds.
namespace pcsaftenergytest {

namespace {

using namespace eostest;
using Phase::PcsaftParameters;

constexpr int NC = PcsaftParameters::NC;

using Probe = Phase::EosPcsaft;

struct Fluid {
  double m, sigma, epsk; // -, A, K
};

void clearTables() {
  PcsaftParameters::ncomp = 0;
  for (int i = 0; i < NC; ++i) {
    PcsaftParameters::m[i] = PcsaftParameters::sigma[i] = PcsaftParameters::epsk[i] = 0.0;
    for (int j = 0; j < NC; ++j)
      PcsaftParameters::kij[i][j] = 0.0;
  }
}

class PcsaftEnergy : public ComponentsFixture {
 protected:
  void SetUp() override {
    ComponentsFixture::SetUp();
    clearTables();
  }
  void TearDown() override {
    clearTables();
    ComponentsFixture::TearDown();
  }
  static void useFluids(const std::vector<Fluid>& fluids) {
    for (std::size_t i = 0; i < fluids.size(); ++i) {
      const std::string name = "C" + std::to_string(i);
      components.add(makeComponent(name.c_str(), 300.0, 4e6, 0.1));
      PcsaftParameters::m[i] = fluids[i].m;
      PcsaftParameters::sigma[i] = fluids[i].sigma;
      PcsaftParameters::epsk[i] = fluids[i].epsk;
    }
    PcsaftParameters::resize(static_cast<int>(fluids.size()));
  }
};

// Without dispersion (eps = 0) a pure fluid of m segments is a hard chain,
// whose energy and compressibility have a closed form in eta alone, derived
// by hand from the hard-sphere energy (4 eta - 3 eta^2)/(1 - eta)^2 and the
// contact value g = (1 - eta/2)/(1 - eta)^3:
//   a = m (4 eta - 3 eta^2)/(1 - eta)^2 - (m - 1) ln g
//   Z = 1 + m (4 eta - 2 eta^2)/(1 - eta)^3 - (m - 1)(3 eta/(1 - eta) - eta/(2 - eta))
TEST_F(PcsaftEnergy, PureHardChainAgainstItsClosedForm) {
  const struct {
    double m, eta;
  } rows[] = {{1.0, 0.05}, {1.0, 0.4}, {1.6069, 0.05}, {1.6069, 0.3}, {3.0, 0.2}, {3.0, 0.45}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.m) + " " + std::to_string(row.eta));
    components.clear();
    useFluids({{.m = row.m, .sigma = 3.5, .epsk = 0.0}});
    const double eta = row.eta, e1 = 1.0 - eta;
    const double a = row.m * (4.0 * eta - 3.0 * eta * eta) / (e1 * e1) -
                     (row.m - 1.0) * std::log((1.0 - eta / 2.0) / (e1 * e1 * e1));
    const double Z = 1.0 + row.m * (4.0 * eta - 2.0 * eta * eta) / (e1 * e1 * e1) -
                     (row.m - 1.0) * (3.0 * eta / e1 - eta / (2.0 - eta));
    Probe eos;
    Composition x{1.0};
    const Value T = kelvin(300.0);
    eos.precompute(T, x.view());
    EXPECT_NEAR(eos.helmholtz(Value(1.0), T, Value(eta)).value(), a, 1e-13 * std::abs(a));
    const double P = eos.pressure(Value(eta)).value();
    EXPECT_NEAR(P / (eos.molarDensity().value() * 8314.41 * 300.0), Z, 1e-13 * Z);
  }
}

// Methane, ethane and a third fluid that is absent (fraction exactly 0).
class PcsaftMixture : public PcsaftEnergy {
 protected:
  void SetUp() override {
    PcsaftEnergy::SetUp();
    useFluids({{1.0, 3.7039, 150.03}, {1.6069, 3.5206, 191.42}, {2.0729, 2.7852, 169.21}});
  }
  static constexpr double T0 = 250.0;
  const std::vector<double> fractions{0.6, 0.4, 0.0};
};

// The interface's slopes against differences of the energy and pressure,
// T, V and the amounts moving one at a time.
TEST_F(PcsaftMixture, InterfaceSlopesFromTheEnergy) {
  for (double eta : {0.01, 0.3}) {
    SCOPED_TRACE(eta);
    Probe eos;
    Composition x(fractions);
    eos.precompute(kelvin(T0), x.view());
    eos.pressure(Value(eta));
    const double rho = eos.molarDensity().value(); // kmol/m3
    const Value beta(eta), one(1.0);
    // At constant density, the energy and the pressure as T moves.
    const auto energyAt = [&](double t) { return eos.helmholtz(one, kelvin(t), beta).value(); };
    const auto pressureAtT = [&](double t) {
      Probe other;
      other.precompute(kelvin(t), x.view());
      other.setbeta(Value(rho, "kmol/m3"));
      return other.pressure(other.beta()).value();
    };
    // At constant T, the pressure as the volume V = 1 / rho of one kmol moves.
    const auto pressureAtV = [&](double v) {
      Probe other;
      other.precompute(kelvin(T0), x.view());
      other.setbeta(Value(1.0 / v, "kmol/m3"));
      return other.pressure(other.beta()).value();
    };
    const struct {
      const char* name;
      double model, differences, tolerance;
    } rows[] = {
        {"helmholtzT", eos.helmholtzT(one, kelvin(T0), beta).value(),
         firstDerivative(energyAt, T0, 0.1), 1e-9},
        {"helmholtzT2", eos.helmholtzT2(one, kelvin(T0), beta).value(),
         secondDerivative(energyAt, T0, 0.5), 1e-6},
        {"dpdT", eos.dpdT(kelvin(T0), beta, one).value(), firstDerivative(pressureAtT, T0, 0.1),
         1e-9},
        {"dpdv", eos.dpdv(kelvin(T0), beta, one).value(),
         firstDerivative(pressureAtV, 1.0 / rho, 1e-4 / rho), 1e-8},
        {"dpdbeta", eos.dpdbeta(kelvin(T0), beta, one).value(),
         firstDerivative([&](double e) { return eos.pressure(Value(e)).value(); }, eta, 1e-4 * eta),
         1e-8},
    };
    eos.pressure(beta);
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      EXPECT_LT(relativeError(row.model, row.differences), row.tolerance)
          << row.model << " " << row.differences;
    }

    // d(n a)/dn_i at constant T and V for every component, the absent one
    // included: n a of the amounts n in the volume of one kmol of the base.
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const auto amountsEnergy = [&](double ni) {
        std::vector<double> n = fractions;
        n[static_cast<std::size_t>(i)] = ni;
        const double N = n[0] + n[1] + n[2];
        Composition y({n[0] / N, n[1] / N, n[2] / N});
        Probe other;
        other.precompute(kelvin(T0), y.view());
        other.setbeta(Value(N * rho, "kmol/m3"));
        return other.helmholtz(Value(N), kelvin(T0), other.beta()).value();
      };
      const double expected = firstDerivative(amountsEnergy, fractions[std::size_t(i)], 1e-4);
      EXPECT_NEAR(eos.helmholtzi(one, kelvin(T0), beta, i).value(), expected, 1e-9);
    }
  }
}

// The solver's derivatives of the residual properties and of the pressure
// slope (second and third derivatives of the energy) against differences.
// Directions: 0 eta, 1 T, 2..4 the fractions, the last of them at 0.
TEST_F(PcsaftMixture, SolverDerivativesOfTheResidualProperties) {
  const Value P = pascal(2e6);
  const auto evaluate = [&](double eta, double t, const std::vector<double>& z, bool seeded) {
    Value etaValue(eta), T = kelvin(t);
    Composition x(z);
    if (seeded) {
      etaValue.scalar().seed(0);
      T.scalar().seed(1);
      for (int i = 0; i < 3; ++i)
        x.values[std::size_t(i)].scalar().seed(2 + i);
    }
    Probe eos;
    eos.precompute(T, x.view());
    eos.beta() = etaValue;
    eos.pressure(etaValue);
    eos.calculateResiduals(P, T, Value(1.0));
    std::vector<Value> lnphi(3);
    eos.preparefugacity_eos(P, T, x.view(), Value(1.0), 1, lnphi);
    return std::vector<Value>{eos.hResidual(),  eos.sResidual(),
                              eos.cpResidual(), eos.dpdbeta(T, etaValue, Value(1.0)),
                              lnphi[2],         eos.helmholtzi(Value(1.0), T, etaValue, 2)};
  };
  const char* names[] = {"h",
                         "s",
                         "cp",
                         "dP/deta",
                         "ln phi of the absent component",
                         "helmholtzi of the absent component"};

  pushActiveState(5);
  for (double eta : {0.01, 0.3}) {
    SCOPED_TRACE(eta);
    const std::vector<Value> ad = evaluate(eta, T0, fractions, true);
    for (int direction = 0; direction < 5; ++direction) {
      SCOPED_TRACE(direction);
      for (std::size_t r = 0; r < ad.size(); ++r) {
        SCOPED_TRACE(names[r]);
        const auto f = [&](double shift) {
          double e = eta, t = T0;
          std::vector<double> z = fractions;
          if (direction == 0) e += shift;
          if (direction == 1) t += shift;
          if (direction >= 2) z[std::size_t(direction - 2)] += shift;
          return evaluate(e, t, z, false)[r].value();
        };
        const double h = direction == 0 ? 1e-4 * eta : direction == 1 ? 1e-2 : 1e-4;
        const double expected = firstDerivative(f, 0.0, h);
        EXPECT_LT(relativeError(ad[r].scalar().derivative(direction), expected, 1e-6), 1e-7)
            << ad[r].scalar().derivative(direction) << " " << expected;
      }
    }
  }
  popActiveState();
}

} // namespace

} // namespace pcsaftenergytest
