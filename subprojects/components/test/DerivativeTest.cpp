// Temperature derivatives: those the results carry automatically and those
// the routes write through their optional outputs, against finite
// differences of the values, inside and outside the correlation ranges.

#include "Support.h"

#include <cmath>
#include <functional>
#include <vector>

namespace {

using Derivatives = KernelComponents;

const Value P1 = Value(2e5, "Pa");

// A property of a component as a function of the temperature.
struct Property {
  const char* name;
  std::function<Value(const ComponentGeneric&, const Value&)> f;
};

const std::vector<Property> carried = {
    {"psat", [](const ComponentGeneric& c, const Value& T) { return c.psat(T); }},
    {"dhvl", [](const ComponentGeneric& c, const Value& T) { return c.dhvl(T); }},
    {"hv", [](const ComponentGeneric& c, const Value& T) { return c.hv(T, P1); }},
    {"sv", [](const ComponentGeneric& c, const Value& T) { return c.sv(T, P1); }},
    {"cpv", [](const ComponentGeneric& c, const Value& T) { return c.cpv(T, P1); }},
    {"hl", [](const ComponentGeneric& c, const Value& T) { return c.hl(T, P1); }},
    {"sl", [](const ComponentGeneric& c, const Value& T) { return c.sl(T, P1); }},
    {"gv", [](const ComponentGeneric& c, const Value& T) { return c.gv(T, P1); }},
    {"rhov", [](const ComponentGeneric& c, const Value& T) { return c.rhov(T, P1); }},
    {"hs", [](const ComponentGeneric& c, const Value& T) { return c.hs(T, P1); }},
    {"kvli", [](const ComponentGeneric& c, const Value& T) { return c.kvli(T, P1); }},
};

// Temperatures below, inside and above the ranges of every component.
const double temperatures[] = {40.0,  70.0,  120.0, 180.0, 250.0, 298.15,
                               350.0, 460.0, 600.0, 700.0, 900.0, 1200.0};

// |a - b| relative to the larger of the two, or to the value's scale per
// kelvin where a derivative is next to nothing.
double derivativeError(double a, double b, double value, double T) {
  return relativeError(a, b, 1e-4 * std::abs(value) / T);
}

void expectCarried(const ComponentGeneric& c, const Property& p, double T) {
  const auto [value, derivative] = automatic([&](const Value& t) { return p.f(c, t); }, T);
  const auto f = [&](double t) { return p.f(c, kelvin(t)).value(); };
  EXPECT_EQ(value, f(T));
  const double fd = centralDifference(f, T, 1e-4 * T);
  EXPECT_LT(derivativeError(derivative, fd, value, T), 1e-6)
      << c.name() << " " << p.name << " at " << T << " K: carried " << derivative << " fd " << fd;
}

// The liquid's Cp carries -d2(dhvl)/dT2, which comes from differences of the
// written slope of dhvl. Far below the Antoine ranges (40 K, 70 K) that slope
// is a sum of nearly cancelling terms, and both its differences and those of
// cpl here are noisy to some 1e-5 of the value's scale per kelvin (the
// liquid's model states hold it to 1e-8).
TEST_F(Derivatives, LiquidHeatCapacityCarriesItsSlope) {
  for (int i = 0; i < NCOMPONENTS; ++i) {
    const ComponentGeneric& c = *components[i];
    for (double T : temperatures) {
      const auto [value, derivative] = automatic([&](const Value& t) { return c.cpl(t, P1); }, T);
      const auto f = [&](double t) { return c.cpl(kelvin(t), P1).value(); };
      const double fd = centralDifference(f, T, 1e-4 * T);
      EXPECT_LT(derivativeError(derivative, fd, value, T), 1e-4)
          << c.name() << " cpl at " << T << " K: carried " << derivative << " fd " << fd;
    }
  }
}

TEST_F(Derivatives, CarriedByTheResults) {
  for (int i = 0; i < NCOMPONENTS; ++i) {
    for (const Property& p : carried) {
      for (double T : temperatures)
        expectCarried(*components[i], p, T);
    }
  }
}

TEST_F(Derivatives, CarriedByTheDipprForms) {
  const Property cpv{"cpv", [](const ComponentGeneric& c, const Value& T) { return c.cpv(T, P1); }};
  const Property rhol{"rhol",
                      [](const ComponentGeneric& c, const Value& T) { return c.rhol(T, P1); }};
  for (const char* name : {"CO2", "CH4", "N2", "O2"}) {
    for (double T : temperatures) {
      expectCarried(component(name), cpv, T);
      expectCarried(component(name), rhol, T);
    }
  }
}

// Far below the heat-capacity sets' ranges the exponentials of the DIPPR
// form overflow; the terms they carry vanish there, and values and carried
// derivatives stay finite and consistent.
TEST_F(Derivatives, VapourHeatFarBelowTheRange) {
  const Property heat[] = {
      {"hv", [](const ComponentGeneric& c, const Value& T) { return c.hv(T, P1); }},
      {"sv", [](const ComponentGeneric& c, const Value& T) { return c.sv(T, P1); }},
      {"cpv", [](const ComponentGeneric& c, const Value& T) { return c.cpv(T, P1); }},
      {"gv", [](const ComponentGeneric& c, const Value& T) { return c.gv(T, P1); }},
  };
  for (const char* name : {"CO2", "CH4", "N2", "O2"}) {
    for (const Property& p : heat) {
      for (double T : {0.5, 2.0, 5.0, 8.0, 12.0})
        expectCarried(component(name), p, T);
    }
  }
}

// A temperature that depends on several unknowns of a solve (in the inline
// slots and in the sparse list of more than five): each unknown's derivative
// of a heat property is the temperature's derivative times the one carried
// along T alone (chain rule), and unknowns T does not depend on keep 0.
TEST_F(Derivatives, CarriedAlongEveryDirectionOfTheTemperature) {
  const Property heat[] = {
      {"hv", [](const ComponentGeneric& c, const Value& T) { return c.hv(T, P1); }},
      {"sv", [](const ComponentGeneric& c, const Value& T) { return c.sv(T, P1); }},
  };
  // T = sum of w_k x_k with every x_k at the same temperature and the
  // weights summing to 1 exactly, so T is that temperature.
  const std::vector<std::vector<double>> weightSets = {
      {0.5, 0.0, 0.5},
      {0.5, 0.0, 0.25, 0.0, 0.0, 0.125, 0.0, 0.125},
  };
  for (const std::vector<double>& w : weightSets) {
    const int n = static_cast<int>(w.size());
    for (int i = 0; i < NCOMPONENTS; ++i) {
      const ComponentGeneric& c = *components[i];
      for (const Property& p : heat) {
        for (double t : {250.0, 460.0, 900.0}) {
          const auto [value, alongT] = automatic([&](const Value& T) { return p.f(c, T); }, t);
          pushActiveState(n);
          std::vector<Value> x(w.size(), kelvin(t));
          Value T = kelvin(0.0);
          for (int k = 0; k < n; ++k) {
            x[static_cast<std::size_t>(k)].scalar().seed(k);
            T += w[static_cast<std::size_t>(k)] * x[static_cast<std::size_t>(k)];
          }
          const Value r = p.f(c, T);
          EXPECT_EQ(r.value(), value) << c.name() << " " << p.name << " at " << t << " K";
          for (int k = 0; k < n; ++k) {
            const double expected = w[static_cast<std::size_t>(k)] * alongT;
            EXPECT_LE(std::abs(r.scalar().derivative(k) - expected), 1e-12 * std::abs(alongT))
                << c.name() << " " << p.name << " at " << t << " K, unknown " << k << " of " << n;
          }
          for (int k = 0; k < n; ++k)
            x[static_cast<std::size_t>(k)].scalar().unseed(k);
          popActiveState();
        }
      }
    }
  }
}

TEST_F(Derivatives, WrittenThroughTheOutputs) {
  for (int i = 0; i < NCOMPONENTS; ++i) {
    const ComponentGeneric& c = *components[i];
    for (double T : temperatures) {
      const double h = 1e-4 * T;
      double d1 = 0, d2 = 0, ddhvl = 0, drhol = 0, drhovdt = 0, drhovdp = 0;
      c.psat(kelvin(T), &d1, &d2);
      c.dhvl(kelvin(T), &ddhvl);
      c.rhol(kelvin(T), P1, &drhol);
      c.rhov(kelvin(T), P1, &drhovdt, &drhovdp);
      const auto psat = [&](double t) { return c.psat(kelvin(t)).value(); };
      const auto dpsat = [&](double t) {
        double d = 0;
        c.psat(kelvin(t), &d);
        return d;
      };
      const auto dhvl = [&](double t) { return c.dhvl(kelvin(t)).value(); };
      const auto rhol = [&](double t) { return c.rhol(kelvin(t), P1).value(); };
      const auto rhovT = [&](double t) { return c.rhov(kelvin(t), P1).value(); };
      const auto rhovP = [&](double p) { return c.rhov(kelvin(T), pascal(p)).value(); };
      const struct {
        const char* name;
        double written, fd, scale;
      } cases[] = {
          {"dpsatdt", d1, centralDifference(psat, T, h), psat(T)},
          {"d2psatdt2", d2, centralDifference(dpsat, T, h), psat(T)},
          {"ddhvldt", ddhvl, centralDifference(dhvl, T, h), dhvl(T)},
          {"drholdt", drhol, centralDifference(rhol, T, h), rhol(T)},
          {"drhovdt", drhovdt, centralDifference(rhovT, T, h), rhovT(T)},
          {"drhovdp", drhovdp, centralDifference(rhovP, 2e5, 1.0), rhovT(T) * T / 2e5},
      };
      for (const auto& k : cases) {
        EXPECT_LT(derivativeError(k.written, k.fd, k.scale, T), 1e-6)
            << c.name() << " " << k.name << " at " << T << " K: written " << k.written << " fd "
            << k.fd;
      }
    }
  }
}

// These results are plain numbers with units: nothing is carried.
TEST_F(Derivatives, NotCarried) {
  const Property plain[] = {
      {"muv", [](const ComponentGeneric& c, const Value& T) { return c.muv(T); }},
      {"mul", [](const ComponentGeneric& c, const Value& T) { return c.mul(T); }},
      {"kv", [](const ComponentGeneric& c, const Value& T) { return c.kv(T); }},
      {"kl", [](const ComponentGeneric& c, const Value& T) { return c.kl(T); }},
      {"sigma", [](const ComponentGeneric& c, const Value& T) { return c.sigma(T); }},
  };
  for (int i = 0; i < NCOMPONENTS; ++i) {
    for (const Property& p : plain) {
      EXPECT_EQ(automatic([&](const Value& T) { return p.f(*components[i], T); }, 300).second, 0.0)
          << components[i]->name() << " " << p.name;
    }
  }
}

} // namespace
