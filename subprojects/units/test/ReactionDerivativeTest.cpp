// Derivatives carried by the reactions against central finite differences,
// away from the branch points of bounding and clipping: the target constant
// in the temperature (also against the van 't Hoff relation), the actual
// constant in the composition, the residual in the rate, and the outlet
// flows in the inlet flows and the conversion.

#include "ReactionTestSupport.h"

#include "vurex/units/ReactionEquilibrium.h"
#include "vurex/units/ReactionReformingEquilibriumCH4.h"
#include "vurex/units/ReactionWaterGasShiftEquilibrium.h"

#include <gmock/gmock.h>

#include <cmath>

namespace {

using namespace reactiontest;

void expectAgree(const DerivativePair& d, double tolerance) {
  EXPECT_NEAR(d.automatic, d.numeric, tolerance * std::max(1.0, std::abs(d.numeric)))
      << "automatic " << d.automatic << " numeric " << d.numeric;
}

class DerivativeTest : public WithComponents {
 protected:
  void SetUp() override { fillComponents(allSpecies()); }
  static std::size_t at(const char* name) {
    return static_cast<std::size_t>(components.lookup(name));
  }
};

TEST_F(DerivativeTest, TargetConstantInTemperature) {
  struct Row {
    const char* type;
    double T;
  };
  const Row rows[] = {{"ReactionReformingEquilibriumCH4", 900.0},
                      {"ReactionWaterGasShiftEquilibrium", 900.0},
                      {"ReactionWaterGasShiftEquilibrium", 450.0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.type) + " at " + std::to_string(row.T));
    const auto r = create<ReactionEquilibrium>(row.type);
    r->Teq = kelvin(row.T);
    const DerivativePair d = derivatives(r->Teq, 1e-3, [&] {
      r->calculateKSollwert();
      return Value(r->K);
    });
    expectAgree(d, 1e-7);
  }
}

TEST_F(DerivativeTest, TargetConstantFollowsTheReactionEnthalpy) {
  // d ln K / dT = sum nu_i h_i / (R T^2), h_i of the routes K is built from.
  const auto r = create<ReactionEquilibrium>("ReactionReformingEquilibriumCH4");
  const Value T = kelvin(850.0);
  const Value P0 = pascal(101325.0);
  r->Teq = T;
  const DerivativePair d = derivatives(r->Teq, 1e-3, [&] {
    r->calculateKSollwert();
    return log(r->K);
  });
  double dH = 0.0;
  for (int i = 0; i < NCOMPONENTS; ++i)
    dH += r->coeff[static_cast<std::size_t>(i)].value() * components[i]->hv(T, P0).value();
  EXPECT_NEAR(d.automatic, dH / (8314.4 * 850.0 * 850.0), 1e-9 * std::abs(d.automatic));
}

TEST_F(DerivativeTest, ActualConstantInComposition) {
  const auto r = create<ReactionEquilibrium>("ReactionReformingEquilibriumCH4");
  r->P = pascal(3e5);
  std::vector<Value> x(static_cast<std::size_t>(NCOMPONENTS), Value(0.0));
  x[at("CH4")] = Value(0.2);
  x[at("H2O")] = Value(0.4);
  x[at("CO")] = Value(0.1);
  x[at("H2")] = Value(0.3);
  // Also a trace of CO on the smooth continuation below 2e-5 Pa.
  for (const double co : {0.1, 4e-11}) {
    x[at("CO")] = Value(co);
    for (const char* name : {"CH4", "H2O", "CO", "H2"}) {
      SCOPED_TRACE(std::string(name) + " with CO " + std::to_string(co));
      const DerivativePair d =
          derivatives(x[at(name)], co < 1e-3 && std::string(name) == "CO" ? 1e-12 : 1e-6, [&] {
            r->calculateKIstWert(Vector(x));
            return Value(r->Kist);
          });
      expectAgree(d, 1e-6);
    }
  }
}

struct ResidualCase {
  const char* name;
  double conv;   // kmol/s
  bool solidOut; // carbon feed 0.5: bounding stops the rate there
  double K;
};

TEST_F(DerivativeTest, ResidualInTheRate) {
  // C + H2O = CO + H2 as an equilibrium reaction on a molar phase; the
  // residual as a function of conv through the reaction and the outlet
  // composition.
  // clang-format off
  const ResidualCase cases[] = {
      {.name = "Unclipped",            .conv = 0.2, .solidOut = false, .K = 5.0},
      {.name = "ClippedWeighted",      .conv = 0.8, .solidOut = true,  .K = 1e-3},
      {.name = "ClippedHeterogeneous", .conv = 0.8, .solidOut = true,  .K = 1e3},
  };
  // clang-format on
  for (const ResidualCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReactionEquilibrium r(Defaults("R1", "reaction"), 0, nullptr, nullptr, nullptr);
    r.setCoefficient("C", -1);
    r.setCoefficient("H2O", -1);
    r.setCoefficient("CO", 1);
    r.setCoefficient("H2", 1);
    r.keycomp = components.lookup("H2O");
    r.option = "conv";
    r.convUnknown_ = true;
    r.P = pascal(1e5);
    r.K = Value(c.K);
    std::vector<double> feed(static_cast<std::size_t>(NCOMPONENTS), 0.0);
    feed[at("C")] = c.solidOut ? 0.5 : 2.0;
    feed[at("H2O")] = 1.0;
    feed[at("CO")] = 0.1;
    feed[at("H2")] = 0.1;
    feed[at("N2")] = 1.0;
    r.conv = Value(c.conv, "kmol/s");
    const DerivativePair d = derivatives(r.conv, 1e-7, [&] {
      const auto phase = molarPhase(feed);
      r.setOut(*phase);
      r.calculate(0);
      r.calculateKIstWert(Vector(phase->x));
      Value y;
      r.calculateResidual(y);
      return y;
    });
    EXPECT_EQ(r.heterogeneousClip(), c.solidOut ? -1 : 0);
    expectAgree(d, 1e-6);
  }
}

TEST_F(DerivativeTest, OutletFlowsInInletFlowsAndConversion) {
  // CH4 + H2O = CO + 3 H2 at z = 0.6, unbounded.
  const auto r = create<ReactionYield>("ReactionReformingCH4");
  const std::vector<double> feed = [&] {
    std::vector<double> f(static_cast<std::size_t>(NCOMPONENTS), 0.0);
    f[at("CH4")] = 1.0;
    f[at("H2O")] = 3.0;
    f[at("CO")] = 0.2;
    f[at("N2")] = 0.5;
    return f;
  }();
  std::vector<Value> inlet;
  for (const double n : feed)
    inlet.emplace_back(n, "kmol/s");
  r->z = Value(0.6);
  const auto outlet = [&](std::size_t i) {
    return [&, i] {
      const auto phase = molarPhase(feed);
      for (std::size_t j = 0; j < inlet.size(); ++j)
        phase->ndotcomps[j] = inlet[j];
      r->setOut(*phase);
      r->calculate(0);
      return Value(phase->ndotcomps[i]);
    };
  };
  for (const char* out : {"CH4", "H2O", "CO", "H2"}) {
    SCOPED_TRACE(out);
    expectAgree(derivatives(r->z, 1e-6, outlet(at(out))), 1e-8);
    for (const char* in : {"CH4", "H2O"}) {
      SCOPED_TRACE(std::string("inlet ") + in);
      expectAgree(derivatives(inlet[at(in)], 1e-6, outlet(at(out))), 1e-8);
    }
  }
  EXPECT_TRUE(r->warnings().empty());
}

} // namespace
