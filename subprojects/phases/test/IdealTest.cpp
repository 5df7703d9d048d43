// The ideal property model: its mixing rules against the pure-component
// routes, the placeholders of the phase types it does not model, the
// fugacity terms and the derivatives it carries.

#include "PhasesSupport.h"

#include "../src/PhysicalUnits.h"

#include "vurex/phases/RouteReuse.h"

#include <algorithm>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace phasetest::idealtest {
namespace {

namespace units = Phase::units;

// The model and the fractions it is handed, as a phase would hand them.
struct Mixture {
  explicit Mixture(PhaseType type, std::vector<double> fractions) {
    model.setPhaseType(type);
    for (double f : fractions)
      x.emplace_back(f);
  }
  Vector view() { return Vector(x); }

  Phase::Ideal model;
  std::vector<Value> x;
};

const ComponentGeneric& comp(int i) {
  return *components[i];
}

const Value T400 = Value(400.0, "K");
const Value P2 = Value(2e5, "Pa");
const Value T280 = Value(280.0, "K");
const Value P50 = Value(5e6, "Pa");
const double R = 8314.4;

using IdealModelTest = BuiltInComponents;

TEST_F(IdealModelTest, EquimolarBinaryVapour) {
  Mixture m(PhaseType::vapor, {0.5, 0.5, 0, 0, 0});
  const double h1 = comp(0).hv(T400, P2).value(), h2 = comp(1).hv(T400, P2).value();
  const double s1 = comp(0).sv(T400, P2).value(), s2 = comp(1).sv(T400, P2).value();
  const double cp1 = comp(0).cpv(T400, P2).value(), cp2 = comp(1).cpv(T400, P2).value();
  EXPECT_DOUBLE_EQ(m.model.calculate_H_(P2, T400, m.view()).value(), 0.5 * (h1 + h2));
  EXPECT_DOUBLE_EQ(m.model.calculate_S_(P2, T400, m.view()).value(),
                   0.5 * (s1 + s2) + R * std::log(2.0));
  EXPECT_DOUBLE_EQ(m.model.calculate_Cp_(P2, T400, m.view()).value(), 0.5 * (cp1 + cp2));
  EXPECT_DOUBLE_EQ(m.model.calculate_rho_(P2, T400, m.view()).value(), 2e5 / (R * 400));
  EXPECT_EQ(m.model.calculate_H_(P2, T400, m.view()).units(), units::molarEnthalpy);
  EXPECT_EQ(m.model.calculate_S_(P2, T400, m.view()).units(), units::molarEntropy);
}

TEST_F(IdealModelTest, CondensedDensitiesAddVolumes) {
  const Value rhoCO2 = comp(0).rhol(T280, P50), rhoH2O = comp(2).rhol(T280, P50);
  Mixture liquid(PhaseType::liquid, {0.3, 0, 0.7, 0, 0});
  EXPECT_DOUBLE_EQ(liquid.model.calculate_rho_(P50, T280, liquid.view()).value(),
                   1 / (0.3 / rhoCO2.value() + 0.7 / rhoH2O.value()));
  Mixture solid(PhaseType::solid, {0.3, 0, 0.7, 0, 0});
  EXPECT_DOUBLE_EQ(solid.model.calculate_rho_(P50, T280, solid.view()).value(),
                   1 / (0.3 / comp(0).rhos().value() + 0.7 / comp(2).rhos().value()));
}

TEST_F(IdealModelTest, ZeroFractionsAreSkipped) {
  // A zero fraction would otherwise bring 0 ln 0 into the entropy.
  for (int type : {1, 2, 3, 4}) {
    Mixture m(PhaseType(type), {0, 0.25, 0, 0.75, 0});
    const double S = m.model.calculate_S_(P2, T280, m.view()).value();
    EXPECT_TRUE(std::isfinite(S)) << type;
    EXPECT_TRUE(std::isfinite(m.model.calculate_H_(P2, T280, m.view()).value())) << type;
  }
}

TEST_F(IdealModelTest, PressureFromDensityScalesWithTheAmount) {
  Mixture m(PhaseType::vapor, {0.2, 0.2, 0, 0, 0});
  const Value rho(2.0, units::molarDensity);
  EXPECT_DOUBLE_EQ(m.model.calculate_P_(rho, T400, m.view(), Value(1.0)).value(), 2 * R * 400);
  EXPECT_DOUBLE_EQ(m.model.calculate_P_(rho, T400, m.view(), Value(0.5)).value(), R * 400);
  EXPECT_EQ(m.model.calculate_P_(rho, T400, m.view(), Value(0.5)).units(), units::pressure);
}

TEST_F(IdealModelTest, FugacityTerms) {
  for (int type : {1, 2, 3, 4}) {
    Mixture m(PhaseType(type), {1, 0, 0, 0, 0}); // every component, whatever its fraction
    m.model.preparefugacity(P2, T280, m.view(), Value(1.0));
    const bool condensed = type == PhaseType::liquid || type == PhaseType::solid;
    for (int i = 0; i < NCOMPONENTS; ++i) {
      const double expected = condensed ? std::log(comp(i).kvli(T280, P2).value()) : 0.0;
      EXPECT_DOUBLE_EQ(m.model.fugacity_(i).value(), expected) << type << " " << comp(i).name();
      EXPECT_TRUE(m.model.fugacity_(i).units().isAll(0));
    }
  }
  // The Henry components take their K-value from the solubility data.
  EXPECT_TRUE(comp(0).hasHenry() && comp(3).hasHenry() && comp(4).hasHenry());
}

TEST_F(IdealModelTest, PlaceholdersOfTheOtherPhaseTypes) {
  const std::vector<double> x = {0.5, 0.5, 0, 0, 0};
  Mixture other(PhaseType(4), x);
  Vector v = other.view();
  EXPECT_EQ(other.model.calculate_H_(P2, T400, v).value(), 0.0);
  EXPECT_EQ(other.model.calculate_Cp_(P2, T400, v).value(), 0.0);
  EXPECT_DOUBLE_EQ(other.model.calculate_S_(P2, T400, v).value(), R * std::log(2.0));
  EXPECT_EQ(other.model.calculate_rho_(P2, T400, v).value(), 0.0);
  EXPECT_EQ(other.model.calculate_rho_(P2, T400, v).units(), units::molarDensity);

  const struct {
    PhaseType type;
    double mu, kappa, sigma;
  } cases[] = {
      {PhaseType(4), 1e10, 1e10, 0},
      {PhaseType::solid, 1e10, 1e10, 0},
  };
  for (const auto& c : cases) {
    Mixture m(c.type, x);
    EXPECT_EQ(m.model.mu_(T400, P2, m.view()).value(), c.mu) << c.type;
    EXPECT_EQ(m.model.kappa_(T400, P2, m.view()).value(), c.kappa) << c.type;
    EXPECT_EQ(m.model.sigma_(T400, P2, m.view()).value(), c.sigma) << c.type;
    EXPECT_EQ(m.model.mu_(T400, P2, m.view()).units(), units::viscosity);
    EXPECT_EQ(m.model.kappa_(T400, P2, m.view()).units(), units::conductivity);
    EXPECT_EQ(m.model.sigma_(T400, P2, m.view()).units(), units::surfaceTension);
  }
  Mixture vapour(PhaseType::vapor, x);
  EXPECT_EQ(vapour.model.sigma_(T400, P2, vapour.view()).value(), 0.0);
}

TEST_F(IdealModelTest, PureComponentsGiveTheirOwnTransportProperties) {
  Mixture vapour(PhaseType::vapor, {0, 0, 0, 1, 0});
  EXPECT_NEAR(vapour.model.mu_(T400, P2, vapour.view()).value(), comp(3).muv(T400).value(),
              1e-15 * comp(3).muv(T400).value());
  EXPECT_NEAR(vapour.model.kappa_(T400, P2, vapour.view()).value(), comp(3).kv(T400).value(),
              1e-15 * comp(3).kv(T400).value());

  Mixture liquid(PhaseType::liquid, {0, 0, 1, 0, 0});
  const double mul = comp(2).mul(T280).value(), kl = comp(2).kl(T280).value();
  const double sigma = comp(2).sigma(T280).value();
  EXPECT_NEAR(liquid.model.mu_(T280, P50, liquid.view()).value(), mul, 1e-14 * mul);
  EXPECT_NEAR(liquid.model.kappa_(T280, P50, liquid.view()).value(), kl, 1e-14 * kl);
  EXPECT_NEAR(liquid.model.sigma_(T280, P50, liquid.view()).value(), sigma, 1e-14 * sigma);
}

TEST_F(IdealModelTest, BinaryTransportMixingRules) {
  const double x1 = 0.3, x2 = 0.7;
  Mixture vapour(PhaseType::vapor, {x1, x2, 0, 0, 0});
  const double m1 = comp(0).muv(T400).value(), m2 = comp(1).muv(T400).value();
  const double M1 = comp(0).mw().value(), M2 = comp(1).mw().value();
  // Wilke's rule in its usual form.
  const auto wilke = [](double mi, double mj, double Mi, double Mj) {
    const double a = 1 + std::sqrt(mi / mj) * std::pow(Mj / Mi, 0.25);
    return a * a / std::sqrt(8 * (1 + Mi / Mj));
  };
  const double mu =
      x1 * m1 / (x1 + x2 * wilke(m1, m2, M1, M2)) + x2 * m2 / (x2 + x1 * wilke(m2, m1, M2, M1));
  EXPECT_NEAR(vapour.model.mu_(T400, P2, vapour.view()).value(), mu, 1e-14 * mu);

  // The conductivity's weighting has M_j / M_i in its denominator.
  const double k1 = comp(0).kv(T400).value(), k2 = comp(1).kv(T400).value();
  const auto phi = [](double mi, double mj, double Mi, double Mj) {
    const double a = 1 + std::sqrt(mi / mj * std::sqrt(Mj / Mi));
    return a * a / std::sqrt(8 * (1 + Mj / Mi));
  };
  const double kappa =
      x1 * k1 / (x1 + x2 * phi(m1, m2, M1, M2)) + x2 * k2 / (x2 + x1 * phi(m2, m1, M2, M1));
  EXPECT_NEAR(vapour.model.kappa_(T400, P2, vapour.view()).value(), kappa, 1e-14 * kappa);

  Mixture liquid(PhaseType::liquid, {x1, 0, x2, 0, 0});
  const double l1 = comp(0).mul(T280).value(), l2 = comp(2).mul(T280).value();
  EXPECT_NEAR(liquid.model.mu_(T280, P50, liquid.view()).value(),
              std::exp(x1 * std::log(l1) + x2 * std::log(l2)), 1e-14 * l2);
  const double kl1 = comp(0).kl(T280).value(), kl2 = comp(2).kl(T280).value();
  const double kl = std::pow(x1 / std::pow(kl1, 3.4) + x2 / std::pow(kl2, 3.4), -1 / 3.4);
  EXPECT_NEAR(liquid.model.kappa_(T280, P50, liquid.view()).value(), kl, 1e-14 * kl);
  const double e1 = x1 / comp(0).rhol(T280, P50).value(), e2 = x2 / comp(2).rhol(T280, P50).value();
  const double s1 = comp(0).sigma(T280).value(), s2 = comp(2).sigma(T280).value();
  const double sigma = std::pow((std::pow(s1, 0.25) * e1 + std::pow(s2, 0.25) * e2) / (e1 + e2), 4);
  EXPECT_NEAR(liquid.model.sigma_(T280, P50, liquid.view()).value(), sigma, 1e-14 * sigma);
}

TEST(IdealModelViscosity, IdenticalGasesKeepTheirViscosity) {
  fillToys({44.0, 44.0});
  const double pure = components[0]->muv(T400).value();
  for (const std::vector<double>& x : {std::vector<double>{0.5, 0.5}, {0.3, 0.7}}) {
    Mixture m(PhaseType::vapor, x);
    const double mu = m.model.mu_(T400, P2, m.view()).value();
    EXPECT_LE(std::abs(mu - pure), 1e-15 * pure) << x[0] << " mixture " << mu << " pure " << pure;
  }
  components.clear();
}

TEST_F(IdealModelTest, UnitErrorsNameTheOperation) {
  Mixture m(PhaseType::vapor, {1, 0, 0, 0, 0});
  const Value notAPressure(1.0, units::molarFlow);
  const struct {
    const char* function;
    std::function<void()> call;
  } cases[] = {
      {"Phase::Ideal::calculate_rho_",
       [&] { m.model.calculate_rho_(notAPressure, T400, m.view()); }},
      {"Phase::Ideal::calculate_P_",
       [&] { m.model.calculate_P_(notAPressure, T400, m.view(), Value(1.0)); }},
  };
  for (const auto& c : cases) {
    const std::string message = errorOf(c.call);
    EXPECT_NE(message.find("incompatible units"), std::string::npos) << message;
    EXPECT_NE(message.find(std::string("Called from function: ") + c.function + "\n"),
              std::string::npos)
        << message;
  }
}

// ---- derivatives --------------------------------------------------------------------

// A property of the state (T, P, x) as the model computes it.
using Property = std::function<Value(Phase::Ideal&, const Value&, const Value&, const Vector&)>;

struct State {
  PhaseType type;
  double T, P;
  std::vector<double> x;
};

// The property at the state with variable k (0: T, 1: P, 2 + i: x_i) moved by
// delta; with `seed` that variable is the one derivative direction.
std::pair<double, double> evaluate(const Property& f, const State& s, int k, double delta,
                                   bool seed) {
  Phase::Ideal model;
  model.setPhaseType(s.type);
  std::vector<Value> vars = {Value(s.T, "K"), Value(s.P, "Pa")};
  for (double xi : s.x)
    vars.emplace_back(xi);
  vars[static_cast<std::size_t>(k)].scalar().setValue(vars[static_cast<std::size_t>(k)].value() +
                                                      delta);
  if (seed) vars[static_cast<std::size_t>(k)].scalar().seed(0);
  std::vector<Value> x(vars.begin() + 2, vars.end());
  if (seed && k >= 2) x[static_cast<std::size_t>(k - 2)].scalar().seed(0);
  const Value r = f(model, vars[0], vars[1], Vector(x));
  return {r.value(), seed ? r.scalar().derivative(0) : 0.0};
}

// The properties the derivative tests read.
const Property enthalpy = [](Phase::Ideal& m, const Value& T, const Value& P, const Vector& x) {
  return m.calculate_H_(P, T, x);
};
const Property entropy = [](Phase::Ideal& m, const Value& T, const Value& P, const Vector& x) {
  return m.calculate_S_(P, T, x);
};
const Property heatCapacity = [](Phase::Ideal& m, const Value& T, const Value& P, const Vector& x) {
  return m.calculate_Cp_(P, T, x);
};
const Property density = [](Phase::Ideal& m, const Value& T, const Value& P, const Vector& x) {
  return m.calculate_rho_(P, T, x);
};
const Property molarVolume = [](Phase::Ideal& m, const Value& T, const Value& P, const Vector& x) {
  return Value(1.0) / m.calculate_rho_(P, T, x);
};
const Property conductivity = [](Phase::Ideal& m, const Value& T, const Value& P, const Vector& x) {
  return m.kappa_(T, P, x);
};

struct NamedProperty {
  const char* name;
  Property f;
};
const NamedProperty everyProperty[] = {{"H", enthalpy},
                                       {"S", entropy},
                                       {"Cp", heatCapacity},
                                       {"rho", density},
                                       {"kappa", conductivity}};

TEST_F(IdealModelTest, DerivativesAgreeWithFiniteDifferences) {
  const struct {
    const char* name;
    Property f;
  } properties[] = {{"H", enthalpy}, {"S", entropy}, {"rho", density}};
  const State states[] = {
      {PhaseType::vapor, 400.0, 2e5, {0.1, 0.3, 0.2, 0.25, 0.15}},
      {PhaseType::liquid, 280.0, 5e6, {0.1, 0.3, 0.2, 0.25, 0.15}},
  };
  const char* variables[] = {"T", "P", "x0", "x1", "x2", "x3", "x4"};
  for (const State& s : states) {
    for (const auto& p : properties) {
      for (int k = 0; k < 7; ++k) {
        pushActiveState(1);
        const auto [value, derivative] = evaluate(p.f, s, k, 0.0, true);
        popActiveState();
        const double var = k == 0 ? s.T : k == 1 ? s.P : s.x[static_cast<std::size_t>(k - 2)];
        const double h = 1e-4 * var;
        const double fd = centralDifference(
            [&](double d) { return evaluate(p.f, s, k, d, false).first; }, 0.0, h);
        EXPECT_LT(relativeError(derivative, fd, 1e-4 * std::abs(value) / var), 1e-6)
            << PhaseType::entry(s.type).first << " " << p.name << " d/d" << variables[k]
            << ": carried " << derivative << " finite difference " << fd;
      }
    }
  }
}

// A fraction of exactly 0 is where a component enters or leaves a phase: the
// solver's Jacobian needs the slope along it there. The model takes the
// fractions as they come (it does not renormalise them), so the carried
// partial by x_k at x_k = 0 must equal the one-sided difference of moving x_k
// alone to h, extrapolated from h and h/2 for the liquid's conductivity, the
// one property here that is not linear in each fraction; as that one turns
// steeply where a component conducts poorly, the step is a small part of the
// scale over which the property changes by its own size. The vapour's
// conductivity is a plain number, without derivatives.
TEST_F(IdealModelTest, DerivativesAlongAnAbsentComponentAgreeWithOneSidedDifferences) {
  const struct {
    const char* name;
    Property f;
    bool liquidOnly;
  } properties[] = {
      {"H", enthalpy, false},
      {"Cp", heatCapacity, false},
      {"V", molarVolume, false},
      {"kappa", conductivity, true},
  };
  // Kernel components CO2, CH4, H2O, N2, O2; each zero is one column.
  const State states[] = {
      {PhaseType::vapor, 400.0, 2e5, {0.4, 0, 0.6, 0, 0}},
      {PhaseType::vapor, 300.0, 1e6, {0, 0.9, 0, 0.1, 0}},
      {PhaseType::liquid, 280.0, 5e6, {0.3, 0, 0.7, 0, 0}},
      {PhaseType::liquid, 150.0, 2e6, {0, 0.3, 0, 0.7, 0}},
      {PhaseType::solid, 250.0, 1e5, {0, 0, 1, 0, 0}},
  };
  for (const State& s : states) {
    for (const auto& p : properties) {
      if (p.liquidOnly && s.type != PhaseType::liquid) continue;
      for (std::size_t i = 0; i < s.x.size(); ++i) {
        if (s.x[i] != 0.0) continue;
        const int k = static_cast<int>(i) + 2;
        pushActiveState(1);
        const auto [value, derivative] = evaluate(p.f, s, k, 0.0, true);
        popActiveState();
        const auto secant = [&](double step) {
          return (evaluate(p.f, s, k, step, false).first - value) / step;
        };
        const double h = std::min(1e-3, 1e-4 * std::abs(value / secant(1e-6)));
        const double fd = 2 * secant(h / 2) - secant(h);
        // The slope leaves the value as it is without derivatives, bit for bit.
        EXPECT_EQ(value, evaluate(p.f, s, k, 0.0, false).first)
            << PhaseType::entry(s.type).first << " " << p.name << " x" << i;
        EXPECT_LT(relativeError(derivative, fd, 1e-9 * std::abs(value)), 1e-6)
            << PhaseType::entry(s.type).first << " " << p.name << " d/dx" << i
            << " at x = 0: carried " << derivative << " one-sided difference " << fd;
      }
    }
  }
}

// The entropy of mixing -R x ln x has an unbounded slope at x = 0, and no
// finite number stands for it: the slope of S along an absent component is
// left out (0) rather than handing the solver an infinity or a NaN. The one-
// sided differences grow without bound as the step shrinks, by R ln 10 per
// decade.
TEST_F(IdealModelTest, EntropySlopeAlongAnAbsentComponentStaysFinite) {
  const State states[] = {
      {PhaseType::vapor, 400.0, 2e5, {0.4, 0, 0.6, 0, 0}},
      {PhaseType::liquid, 280.0, 5e6, {0.3, 0, 0.7, 0, 0}},
  };
  for (const State& s : states) {
    const int k = 3; // methane, absent
    pushActiveState(1);
    const auto [value, derivative] = evaluate(entropy, s, k, 0.0, true);
    popActiveState();
    EXPECT_TRUE(std::isfinite(value) && std::isfinite(derivative))
        << PhaseType::entry(s.type).first << " S " << value << " dS/dx " << derivative;
    const auto secant = [&](double step) {
      return (evaluate(entropy, s, k, step, false).first - value) / step;
    };
    EXPECT_NEAR(secant(1e-8) - secant(1e-7), R * std::log(10.0), 1e-3 * R)
        << PhaseType::entry(s.type).first;
  }
}

// A phase with no component present (every fraction 0) has a value of
// density 0 and a liquid conductivity without bound; its slopes must still be
// numbers: an infinity or a NaN in one Jacobian entry spoils the whole step.
TEST_F(IdealModelTest, AnEmptyPhaseKeepsFiniteSlopes) {
  for (const PhaseType type : {PhaseType::vapor, PhaseType::liquid, PhaseType::solid}) {
    const State s{type, 280.0, 1e6, {0, 0, 0, 0, 0}};
    for (const auto& p : everyProperty) {
      for (int k = 2; k < 7; ++k) {
        pushActiveState(1);
        const double derivative = evaluate(p.f, s, k, 0.0, true).second;
        popActiveState();
        EXPECT_TRUE(std::isfinite(derivative)) << PhaseType::entry(type).first << " " << p.name
                                               << " d/dx" << k - 2 << " " << derivative;
      }
    }
  }
}

// A gas whose heat, volume and conductivity routes fail, by an error or by
// a NaN, as a component's correlations may outside their range.
class FailingGas : public ToyGas {
 public:
  enum class Failure { error, notANumber };
  FailingGas(const std::string& name, Failure failure)
      : RouteHeatVaporDippr(nullptr, cpig()), RouteVolumeLiquidDippr(nullptr, dnl()),
        ToyGas(name, 44.0), failure_(failure) {}

  Value hv(const Value&, const Value&) const override { return fail(units::molarEnthalpy); }
  Value sv(const Value&, const Value&) const override { return fail(units::molarEntropy); }
  Value cpv(const Value&, const Value&) const override { return fail(units::molarEntropy); }
  Value hl(const Value&, const Value&) const override { return fail(units::molarEnthalpy); }
  Value sl(const Value&, const Value&) const override { return fail(units::molarEntropy); }
  Value cpl(const Value&, const Value&) const override { return fail(units::molarEntropy); }
  Value rhol(const Value&, const Value&, double*, double*) const override {
    return fail(units::molarDensity);
  }
  Value kl(const Value&) const override { return fail(units::conductivity); }

 private:
  Value fail(const UnitArray& units) const {
    if (failure_ == Failure::error) throw ErrorRunTime("FailingGas", "out of range");
    return Value(std::nan(""), units);
  }
  Failure failure_;
};

// An absent component whose routes fail leaves a sound state as it is: the
// same values as with a sound twin in its place, finite slopes, no error.
TEST(IdealModelAbsentComponent, FailingRoutesLeaveTheStateSound) {
  const State states[] = {
      {PhaseType::vapor, 300.0, 1e5, {1, 0}},
      {PhaseType::liquid, 250.0, 5e6, {0.6, 0}},
  };
  const int k = 3; // the second gas
  for (const FailingGas::Failure failure :
       {FailingGas::Failure::error, FailingGas::Failure::notANumber}) {
    for (const State& s : states) {
      for (const auto& p : everyProperty) {
        const auto withSecond = [&](bool failing) {
          components.clear();
          components.add(new ToyGas("A", 44.0));
          if (failing)
            components.add(new FailingGas("B", failure));
          else
            components.add(new ToyGas("B", 44.0));
          pushActiveState(1);
          const auto r = evaluate(p.f, s, k, 0.0, true);
          popActiveState();
          components.clear();
          return r;
        };
        const auto sound = withSecond(false);
        std::pair<double, double> failing{};
        ASSERT_NO_THROW(failing = withSecond(true)) << p.name;
        const std::string row = std::string(PhaseType::entry(s.type).first) + " " + p.name +
                                (failure == FailingGas::Failure::error ? " error" : " NaN");
        EXPECT_EQ(failing.first, sound.first) << row;
        EXPECT_TRUE(std::isfinite(failing.second)) << row << ": " << failing.second;
      }
    }
  }
}

// The phases of a stream share each component's route values at the stream's
// T and P while a RouteReuse scope is open: a phase must read there what its
// own evaluation gives, to the bit, whatever phase of whatever composition
// evaluated the routes before it, at the same state or at another one. With
// derivatives in force nothing plain is handed out: the ideal gas's enthalpy
// keeps its slope by T, the heat capacity, where plain values were kept.
TEST_F(IdealModelTest, ReusedRouteValuesAreTheRoutesOwn) {
  const State states[] = {
      {PhaseType::vapor, 400.0, 2e5, {0.1, 0.3, 0.2, 0.25, 0.15}},
      {PhaseType::vapor, 280.0, 2e5, {0.4, 0.0, 0.1, 0.5, 0.0}},
      {PhaseType::vapor, 280.0, 5e6, {0.1, 0.3, 0.2, 0.25, 0.15}},
      {PhaseType::liquid, 280.0, 5e6, {0.4, 0.0, 0.1, 0.5, 0.0}},
      {PhaseType::liquid, 400.0, 5e6, {0.1, 0.3, 0.2, 0.25, 0.15}},
      {PhaseType::vapor, 400.0, 2e5, {0.4, 0.0, 0.1, 0.5, 0.0}},
  };
  const NamedProperty caloric[] = {{"H", enthalpy}, {"S", entropy}, {"Cp", heatCapacity}};
  std::vector<double> alone;
  for (const State& s : states)
    for (const NamedProperty& p : caloric)
      alone.push_back(evaluate(p.f, s, 0, 0.0, false).first);
  const Phase::RouteReuse reuse;
  std::size_t row = 0;
  for (const State& s : states) {
    // Another composition at the same state evaluates the routes first.
    State other = s;
    std::reverse(other.x.begin(), other.x.end());
    for (const NamedProperty& p : caloric) {
      evaluate(p.f, other, 0, 0.0, false);
      EXPECT_EQ(evaluate(p.f, s, 0, 0.0, false).first, alone[row++])
          << PhaseType::entry(s.type).first << " " << p.name << " at " << s.T << " K";
    }
    if (s.type != PhaseType::vapor) continue;
    pushActiveState(1);
    const double slope = evaluate(enthalpy, s, 0, 0.0, true).second;
    popActiveState();
    const double Cp = evaluate(heatCapacity, s, 0, 0.0, false).first;
    EXPECT_NEAR(slope, Cp, 1e-9 * std::abs(Cp)) << "vapour at " << s.T << " K";
  }
}

} // namespace
} // namespace phasetest::idealtest
