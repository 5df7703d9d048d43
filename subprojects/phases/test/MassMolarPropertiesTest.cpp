// The derived properties of a phase: their relations after
// calculateProperties, the mixing of enthalpy and entropy by molar flow and
// the scaling of flows.

#include "PhasesSupport.h"

#include "../src/PhysicalUnits.h"

namespace phasetest {
namespace {

namespace units = Phase::units;

using PropertiesTest = TwoGases;

// A vapour of the two gases with the given component molar flows (kmol/s).
std::unique_ptr<IdealPhase> vapour(const std::vector<double>& ndotcomps) {
  // Only the component molar flows are written here. Mode N then derives totals, fractions, mass
  // flows and AMW from them: {1, 3} with weights 44 and 16 gives ndot 4, mdot 44 + 48 = 92 and AMW
  // 92 / 4 = 23, numbers the tests below rely on.
  auto phase = std::make_unique<IdealPhase>("v");
  setValues(phase->ndotcomps, ndotcomps, units::molarFlow);
  phase->calculateX(Mode::N);
  return phase;
}

// Reads each default through its tag, so a renamed tag fails as well as a changed value. Values
// are in SI units: the volume flow of 10 m3/h is stored as 10 / 3600 m3/s, and 0.018 m3/kmol is 18
// kg/kmol over 1000 kg/m3.
TEST_F(PropertiesTest, DefaultsAndTags) {
  IdealPhase phase("p");
  const struct {
    const char* tag;
    double si;
    const char* description;
  } cases[] = {
      {"vdot", 10.0 / 3600, "Volume flow"},
      {"v", 0.018, "Molar volume"},
      {"rho", 1000, "Mass Density"},
      {"h", 18, "Specific Enthalpy by mass"},
      {"H", 1, "Specific Enthalpy by moles"},
      {"cp", 4186.8, "Specific Heat by mass"},
      {"Cp", 232.60000000000002, "Specific Heat by moles"},
      {"s", 0, "Specific Entropy by mass"},
      {"S", 0, "Specific Entropy by moles"},
      {"g", 0, "Specific Gibbs free energy by mass"},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(phase.Q(c.tag).value(), c.si) << c.tag;
    EXPECT_EQ(phase.element<Quantity>(c.tag).description(), c.description);
  }
}

TEST_F(PropertiesTest, CalculatePropertiesFillsConsistentValues) {
  auto phase = vapour({1, 3});
  const Value P = pascal(2e5), T = kelvin(400);
  // With true as the last argument H is computed; the second call below passes false to keep a
  // given H.
  phase->calculateProperties(P, T, true);
  const double amw = phase->AMW.value();
  // Ideal gas law P / (R T) with R = 8314.4 J/(kmol K): about 0.0601 kmol/m3, hence v near 16.63
  // m3/kmol and, with AMW 23, rho near 1.383 kg/m3.
  const double molarDensity = 2e5 / (8314.4 * 400);
  EXPECT_DOUBLE_EQ(phase->rho.value(), molarDensity * amw);
  EXPECT_DOUBLE_EQ(phase->v.value(), 1 / molarDensity);
  EXPECT_DOUBLE_EQ(phase->vdot.value(), phase->mdot.value() / phase->rho.value());
  // H, S and Cp are compared with the phase's own calculate_ methods, so these lines check that
  // the results are stored, not that the correlations are right.
  EXPECT_DOUBLE_EQ(phase->H.value(), phase->calculate_H(P, T).value());
  EXPECT_DOUBLE_EQ(phase->S.value(), phase->calculate_S(P, T).value());
  EXPECT_DOUBLE_EQ(phase->Cp.value(), phase->calculate_Cp(P, T).value());
  // Mass-based values are the molar ones divided by AMW in kg/kmol, which turns J/kmol into J/kg.
  EXPECT_DOUBLE_EQ(phase->h.value(), phase->H.value() / amw);
  EXPECT_DOUBLE_EQ(phase->s.value(), phase->S.value() / amw);
  EXPECT_DOUBLE_EQ(phase->cp.value(), phase->Cp.value() / amw);
  // g = h - T s on the mass basis, with T = 400 K written out.
  EXPECT_DOUBLE_EQ(phase->g.value(), phase->h.value() - 400 * phase->s.value());

  // An enthalpy given rather than computed is kept, and h follows it.
  phase->H = Value(1234.0, units::molarEnthalpy);
  // P and T are unchanged, so a recomputed H would show up as the earlier value instead of 1234; h
  // must become 1234 / 23.
  phase->calculateProperties(P, T, false);
  EXPECT_EQ(phase->H.value(), 1234.0);
  EXPECT_DOUBLE_EQ(phase->h.value(), 1234.0 / amw);
}

// Where no derivatives are in force the arithmetic of the properties runs on
// plain numbers: every property must be what the dimensioned steps give
// (with directions in force), to the bit.
TEST_F(PropertiesTest, PlainPropertiesAreTheDimensionedOnesToTheBit) {
  const struct {
    std::vector<double> ndotcomps; // kmol/s
    double P, T;                   // Pa, K
  } rows[] = {{{1, 3}, 2e5, 400}, {{0.3, 0.7}, 3.3e6, 273.15}, {{2.5, 0.0}, 1e4, 1234.5}};
  for (const auto& row : rows) {
    const auto run = [&](int directions) {
      // The scope comes before the phase so that its construction, mode N and the properties all
      // run with the same number of directions.
      ActiveStateScope scope(directions);
      auto phase = vapour(row.ndotcomps);
      phase->calculateProperties(pascal(row.P), kelvin(row.T), true);
      std::vector<double> out;
      // The order here gives the index printed on failure: 0 is rho, 1 v, 2 vdot, 3 H, 4 S, 5 Cp,
      // 6 h, 7 s, 8 cp and 9 g.
      for (const Quantity* q : {&phase->rho, &phase->v, &phase->vdot, &phase->H, &phase->S,
                                &phase->Cp, &phase->h, &phase->s, &phase->cp, &phase->g})
        out.push_back(q->value());
      return out;
    };
    const std::vector<double> plain = run(0), dimensioned = run(1);
    // EXPECT_EQ is deliberate: EXPECT_DOUBLE_EQ accepts a few units in the last place and would
    // hide a different order of operations.
    for (std::size_t k = 0; k < plain.size(); ++k)
      EXPECT_EQ(plain[k], dimensioned[k]) << row.P << " Pa " << row.T << " K, result " << k;
  }
}

// The weights are the molar flows 1 and 3: H = (1 * 1000 + 3 * 2000) / 4 = 1750 and S = (1 * 10 +
// 3 * 30) / 4 = 25. The mass-based h and s must then be rebuilt with the AMW of the mixture, 92 /
// 4 = 23.
TEST_F(PropertiesTest, AddingMixesEnthalpyAndEntropyByMolarFlow) {
  auto a = vapour({1, 0});
  auto b = vapour({0, 3});
  a->H = Value(1000.0, units::molarEnthalpy);
  b->H = Value(2000.0, units::molarEnthalpy);
  a->S = Value(10.0, units::molarEntropy);
  b->S = Value(30.0, units::molarEntropy);
  // Only a gets a density of its own; after the addition it must still be 5, and vdot is the new
  // mass flow over it, 92 / 5 = 18.4 m3/s.
  a->rho = Value(5.0, "kg/m3");
  *a += *b;
  EXPECT_DOUBLE_EQ(a->H.value(), 1750.0);
  EXPECT_DOUBLE_EQ(a->S.value(), 25.0);
  EXPECT_DOUBLE_EQ(a->ndot.value(), 4.0);
  EXPECT_DOUBLE_EQ(a->AMW.value(), 23.0);
  EXPECT_DOUBLE_EQ(a->h.value(), 1750.0 / 23.0);
  EXPECT_DOUBLE_EQ(a->s.value(), 25.0 / 23.0);
  EXPECT_DOUBLE_EQ(a->rho.value(), 5.0);               // not mixed
  EXPECT_DOUBLE_EQ(a->vdot.value(), 4.0 * 23.0 / 5.0); // follows the new flow
}

TEST_F(PropertiesTest, ZeroFlowsAndSubtractionClearTheMixedValues) {
  {
    // With no flow on either side there is no weight to divide by. The old H of 1000 and h of 10
    // must be replaced by 0; a NaN from 0 / 0 would fail the comparisons too.
    auto a = vapour({0, 0});
    auto b = vapour({0, 0});
    a->H = Value(1000.0, units::molarEnthalpy);
    a->h = Value(10.0, "J/kg");
    *a += *b;
    EXPECT_EQ(a->H.value(), 0.0);
    EXPECT_EQ(a->S.value(), 0.0);
    EXPECT_EQ(a->h.value(), 0.0);
    EXPECT_EQ(a->s.value(), 0.0);
  }
  {
    // Equal flows cancel exactly, so the total after the subtraction is 0 and the same clearing
    // applies.
    auto a = vapour({1, 1});
    auto b = vapour({1, 1});
    a->H = Value(1000.0, units::molarEnthalpy);
    *a -= *b; // nothing left
    EXPECT_EQ(a->H.value(), 0.0);
    EXPECT_EQ(a->S.value(), 0.0);
    EXPECT_EQ(a->h.value(), 0.0);
  }
  {
    // Subtraction takes the enthalpy flow away: (4 * 1000 - 1 * 400) / 3 = 1200. The flows left
    // are {2, 1}, so AMW is (88 + 16) / 3 and h must use that new weight.
    auto a = vapour({3, 1});
    auto b = vapour({1, 0});
    a->H = Value(1000.0, units::molarEnthalpy);
    b->H = Value(400.0, units::molarEnthalpy);
    *a -= *b;
    EXPECT_DOUBLE_EQ(a->H.value(), (4000.0 - 400.0) / 3.0);
    EXPECT_DOUBLE_EQ(a->h.value(), a->H.value() / a->AMW.value());
  }
}

TEST_F(PropertiesTest, ScalingDoublesFlowsAndKeepsIntensiveValues) {
  auto phase = vapour({1, 3});
  phase->calculateProperties(pascal(2e5), kelvin(400), true);
  const std::vector<std::string> intensive = {"rho", "h", "H", "cp", "Cp", "s", "S", "g", "AMW"};
  std::vector<double> before;
  for (const std::string& tag : intensive)
    before.push_back(phase->Q(tag).value());
  // The flows are saved first because operator *= changes the phase in place.
  const double vdot = phase->vdot.value(), mdot = phase->mdot.value();

  *phase *= Value(2.0);
  EXPECT_DOUBLE_EQ(phase->vdot.value(), 2 * vdot);
  EXPECT_DOUBLE_EQ(phase->mdot.value(), 2 * mdot);
  EXPECT_DOUBLE_EQ(phase->ndot.value(), 8.0);
  expectValues(phase->ndotcomps, {2, 6}, "ndotcomps");
  expectValues(phase->mdotcomps, {88, 96}, "mdotcomps");
  // Exact comparison: scaling must leave these values as they were, without even a rounding
  // difference.
  for (std::size_t i = 0; i < intensive.size(); ++i)
    EXPECT_EQ(phase->Q(intensive[i]).value(), before[i]) << intensive[i];
}

TEST_F(PropertiesTest, ModeCalculationsSetTheVolumeFlow) {
  auto phase = vapour({1, 3});
  // The density matches the 92 kg/s of the phase, so vdot is 92 / 23 = 4 m3/s.
  phase->rho = Value(23.0, "kg/m3");
  phase->calculateX(Mode::Nx);
  EXPECT_DOUBLE_EQ(phase->vdot.value(), 4.0);
  phase->rho = Value(0.0, "kg/m3");
  for (int m = 1; m <= 6; ++m) {
    // Set to a non-zero value in every round, otherwise the 0 left by the previous mode would let
    // a mode pass that does not touch vdot.
    phase->vdot = Value(1.0, "m3/h");
    phase->calculateX(Mode(m));
    EXPECT_EQ(phase->vdot.value(), 0.0) << m; // no density: cleared
  }
}

// Pr = cp mu / kappa with cp per kg, hence the division of the molar Cp by the mixture weight 23.
// The result comes back through the third argument and must carry no dimension, that is, every
// unit exponent is 0.
TEST_F(PropertiesTest, PrandtlNumber) {
  auto phase = vapour({1, 3});
  const Value P = pascal(2e5), T = kelvin(400);
  Value pr;
  phase->prandtl(P, T, pr);
  const double expected = phase->calculate_Cp(P, T).value() * phase->mu(P, T).value() /
                          phase->kappa(P, T).value() / 23.0;
  EXPECT_DOUBLE_EQ(pr.value(), expected);
  EXPECT_TRUE(pr.units().isAll(0));
}

} // namespace
} // namespace phasetest
