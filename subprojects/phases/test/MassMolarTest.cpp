// The molar phase: the six modes with their zero-flow cases, the setters on
// every basis, the tolerant purity test, mixing with mass-only phases and
// the error texts.

#include "PhasesSupport.h"

#include "../src/PhysicalUnits.h"

#include <optional>

namespace phasetest {
namespace {

namespace units = Phase::units;

using MolarPhaseTest = TwoGases; // 44 and 16 kg/kmol

// Inputs left empty keep the phase's defaults; flows in kg/s and kmol/s.
struct MolarModeCase {
  const char* name;
  Mode mode;
  std::vector<double> x, w, ndotcomps, mdotcomps;
  std::optional<double> ndot, mdot;
  // expected
  std::vector<double> xAfter, wAfter, ndotcompsAfter, mdotcompsAfter;
  double ndotAfter, mdotAfter, amwAfter;
};

TEST_F(MolarPhaseTest, ModesKeepMassAndMolarSidesConsistent) {
  const double amwW = 1.0 / (0.5 / 44 + 0.5 / 16); // of w = (0.5, 0.5)
  const MolarModeCase cases[] = {
      {"Nx",
       Mode::Nx,
       {0.5, 0.5},
       {},
       {},
       {},
       1.0,
       {},
       {0.5, 0.5},
       {22.0 / 30, 8.0 / 30},
       {0.5, 0.5},
       {22, 8},
       1,
       30,
       30},
      {"Nx normalises x first",
       Mode::Nx,
       {1, 3},
       {},
       {},
       {},
       2.0,
       {},
       {0.25, 0.75},
       {22.0 / 46, 24.0 / 46},
       {0.5, 1.5},
       {22, 24},
       2,
       46,
       23},
      {"Mx",
       Mode::Mx,
       {0.5, 0.5},
       {},
       {},
       {},
       {},
       60.0,
       {0.5, 0.5},
       {22.0 / 30, 8.0 / 30},
       {1, 1},
       {44, 16},
       2,
       60,
       30},
      {"Nw",
       Mode::Nw,
       {},
       {22, 8},
       {},
       {},
       1.0,
       {},
       {0.5, 0.5},
       {22.0 / 30, 8.0 / 30},
       {0.5, 0.5},
       {22, 8},
       1,
       30,
       30},
      {"Mw",
       Mode::Mw,
       {},
       {2, 2},
       {},
       {},
       {},
       10.0,
       {16.0 / 60, 44.0 / 60},
       {0.5, 0.5},
       {5.0 / 44, 5.0 / 16},
       {5, 5},
       10 / amwW,
       10,
       amwW},
      {"N",
       Mode::N,
       {},
       {},
       {1, 3},
       {},
       {},
       {},
       {0.25, 0.75},
       {44.0 / 92, 48.0 / 92},
       {1, 3},
       {44, 48},
       4,
       92,
       23},
      {"M",
       Mode::M,
       {},
       {},
       {},
       {22, 8},
       {},
       {},
       {0.5, 0.5},
       {22.0 / 30, 8.0 / 30},
       {0.5, 0.5},
       {22, 8},
       1,
       30,
       30},
      // Zero flows: mode N leaves uniform fractions, mode M zero fractions.
      {"N without flow",
       Mode::N,
       {0.9, 0.1},
       {0.9, 0.1},
       {0, 0},
       {7, 7},
       5.0,
       5.0,
       {0.5, 0.5},
       {0.5, 0.5},
       {0, 0},
       {0, 0},
       0,
       0,
       18},
      {"M without flow",
       Mode::M,
       {0.9, 0.1},
       {0.9, 0.1},
       {7, 7},
       {0, 0},
       5.0,
       5.0,
       {0, 0},
       {0, 0},
       {0, 0},
       {0, 0},
       0,
       0,
       18},
      // No fractions: the flows are cleared, the given total and fractions stay.
      {"Mx without fractions",
       Mode::Mx,
       {0, 0},
       {0.9, 0.1},
       {7, 7},
       {7, 7},
       5.0,
       6.0,
       {0, 0},
       {0, 0},
       {0, 0},
       {0, 0},
       0,
       6,
       18},
      {"Nx without fractions",
       Mode::Nx,
       {0, 0},
       {0.9, 0.1},
       {7, 7},
       {7, 7},
       5.0,
       6.0,
       {0, 0},
       {0, 0},
       {0, 0},
       {0, 0},
       5,
       0,
       18},
      {"Nw without fractions",
       Mode::Nw,
       {0.9, 0.1},
       {0, 0},
       {7, 7},
       {7, 7},
       5.0,
       6.0,
       {0, 0},
       {0, 0},
       {0, 0},
       {0, 0},
       5,
       0,
       18},
      {"Mw without fractions",
       Mode::Mw,
       {0.9, 0.1},
       {0, 0},
       {7, 7},
       {7, 7},
       5.0,
       6.0,
       {0, 0},
       {0, 0},
       {0, 0},
       {0, 0},
       0,
       6,
       18},
  };
  for (const MolarModeCase& c : cases) {
    MolarPhase phase("p");
    if (!c.x.empty()) setValues(phase.x, c.x, units::adimensional);
    if (!c.w.empty()) setValues(phase.w, c.w, units::adimensional);
    if (!c.ndotcomps.empty()) setValues(phase.ndotcomps, c.ndotcomps, units::molarFlow);
    if (!c.mdotcomps.empty()) setValues(phase.mdotcomps, c.mdotcomps, units::massFlow);
    if (c.ndot) phase.ndot = Value(*c.ndot, units::molarFlow);
    if (c.mdot) phase.mdot = Value(*c.mdot, units::massFlow);
    phase.calculateX(c.mode);
    const std::string name = c.name;
    expectValues(phase.x, c.xAfter, name + " x");
    expectValues(phase.w, c.wAfter, name + " w");
    expectValues(phase.ndotcomps, c.ndotcompsAfter, name + " ndotcomps");
    expectValues(phase.mdotcomps, c.mdotcompsAfter, name + " mdotcomps");
    EXPECT_NEAR(phase.ndot.value(), c.ndotAfter, 1e-12) << name;
    EXPECT_NEAR(phase.mdot.value(), c.mdotAfter, 1e-12) << name;
    EXPECT_NEAR(phase.AMW.value(), c.amwAfter, 1e-12) << name;
  }
}

TEST_F(MolarPhaseTest, CalculateAppliesModeNxAndTheInterfaceIsMolar) {
  MolarPhase phase("p");
  setValues(phase.x, {0.5, 0.5}, units::adimensional);
  phase.ndot = Value(1.0, units::molarFlow);
  phase.calculate(0);
  EXPECT_DOUBLE_EQ(phase.mdot.value(), 30.0);
  EXPECT_EQ(phase.representation(), Mode::Nx);
  EXPECT_EQ(&phase.totalFlow(), static_cast<Value*>(&phase.ndot));
  EXPECT_EQ(&phase.flow(1), static_cast<Value*>(&phase.ndotcomps[1]));
  EXPECT_EQ(&phase.frac(1), static_cast<Value*>(&phase.x[1]));
  EXPECT_EQ(&phase.fracs(), &phase.x);
  EXPECT_THROW(std::as_const(phase).flow(2), std::out_of_range);
}

TEST_F(MolarPhaseTest, DefaultsAndRegisteredQuantities) {
  MolarPhase phase("p");
  EXPECT_DOUBLE_EQ(phase.AMW.value(), 18.0);
  EXPECT_DOUBLE_EQ(phase.ndot.value(), 555.5555555555555 / 3600.0);
  // Per second, unlike ndot's per hour.
  expectValues(phase.ndotcomps, {555.5555555555555 / 2, 555.5555555555555 / 2}, "ndotcomps");
  expectValues(phase.x, {0.5, 0.5}, "x");
  EXPECT_EQ(phase.x[0].description(), "molar fraction of A");
  EXPECT_EQ(&phase.Q("ndotcomps[1]"), static_cast<Value*>(&phase.ndotcomps[1]));
  EXPECT_EQ(&phase.Q("AMW"), static_cast<Value*>(&phase.AMW));
  EXPECT_EQ(&phase.Q("x", "B"), static_cast<Value*>(&phase.x[1]));
}

struct MolarSetterCase {
  const char* name;
  std::function<void(Phase::MassMolar&, Mode)> set;
  std::vector<double> x, w, ndotcomps, mdotcomps; // expected per basis
};

TEST_F(MolarPhaseTest, SettersOnEveryBasis) {
  const double ix = 1.0 / 44, iy = 1.0 / 16, s = ix + iy; // inverse weights
  const MolarSetterCase cases[] = {
      {"equimass",
       [](Phase::MassMolar& p, Mode m) { p.setEquimass(m); },
       {ix / s, iy / s},
       {0.5, 0.5},
       {ix, iy},
       {1, 1}},
      {"equimass no key",
       [](Phase::MassMolar& p, Mode m) { p.setEquimassNoKey(m, 0); },
       {0, 1},
       {0, 1},
       {0, iy},
       {0, 1}},
      {"equimolar",
       [](Phase::MassMolar& p, Mode m) { p.setEquimolar(m); },
       {0.5, 0.5},
       {44.0 / 60, 16.0 / 60},
       {1, 1},
       {44, 16}},
      {"equimolar no key",
       [](Phase::MassMolar& p, Mode m) { p.setEquimolarNoKey(m, 1); },
       {1, 0},
       {1, 0},
       {1, 0},
       {44, 0}},
      {"pure",
       [](Phase::MassMolar& p, Mode m) { p.setPure(m, 1); },
       {0, 1},
       {0, 1},
       {0, 1},
       {0, 1}},
      {"impure",
       [](Phase::MassMolar& p, Mode m) { p.setImpure(m, 0, 0.125); },
       {0.875, 0.125},
       {0.875, 0.125},
       {0.875, 0.125},
       {0.875, 0.125}},
  };
  for (const MolarSetterCase& c : cases) {
    for (int m = 1; m <= 6; ++m) {
      MolarPhase phase("p");
      // Markers that show which vector a setter left alone.
      setValues(phase.x, {-1, -1}, units::adimensional);
      setValues(phase.w, {-1, -1}, units::adimensional);
      setValues(phase.ndotcomps, {-1, -1}, units::molarFlow);
      setValues(phase.mdotcomps, {-1, -1}, units::massFlow);
      const Mode mode(m);
      c.set(phase, mode);
      const std::string name = std::string(c.name) + " in " + Mode::entry(mode).first;
      const std::vector<double> untouched = {-1, -1};
      const bool onX = m <= 2, onW = m == 3 || m == 4;
      expectValues(phase.x, onX ? c.x : untouched, name + " x");
      expectValues(phase.w, onW ? c.w : untouched, name + " w");
      expectValues(phase.ndotcomps, m == 5 ? c.ndotcomps : untouched, name + " ndotcomps");
      expectValues(phase.mdotcomps, m == 6 ? c.mdotcomps : untouched, name + " mdotcomps");
    }
  }
}

TEST_F(MolarPhaseTest, EquimassThenCalculateGivesEqualMassFractions) {
  MolarPhase phase("p");
  phase.setEquimass(Mode::Nx);
  phase.calculate(0);
  expectValues(phase.w, {0.5, 0.5}, "w");
}

TEST_F(MolarPhaseTest, IsPureWithTolerance) {
  fillToys({44.0, 16.0, 28.0});
  const struct {
    std::vector<double> x;
    bool pure;
  } cases[] = {
      {{0.9999999999999999, 1e-16, 0}, true},
      {{0, 0, 1}, true},
      {{1, 0, -1e-3}, true}, // negative fractions count as zero
      {{0.999, 0.001, 0}, false},
      {{1, 1, 0}, false},
      {{0, 0, 0}, false},
      {{1, std::nan(""), 0}, false},
  };
  for (const auto& c : cases) {
    MolarPhase phase("p");
    setValues(phase.x, c.x, units::adimensional);
    EXPECT_EQ(phase.isPure(), c.pure) << c.x[0] << ", " << c.x[1] << ", " << c.x[2];
  }
}

TEST_F(MolarPhaseTest, MixingWithMolarAndMassOnlyPhases) {
  MolarPhase a("a");
  setValues(a.ndotcomps, {1, 1}, units::molarFlow);
  a.calculateX(Mode::N);

  MolarPhase molar("m");
  setValues(molar.ndotcomps, {1, 0}, units::molarFlow);
  molar.calculateX(Mode::N);
  a += molar; // molar flows added, recomputed in mode N
  expectValues(a.ndotcomps, {2, 1}, "molar ndotcomps");
  EXPECT_DOUBLE_EQ(a.ndot.value(), 3.0);
  EXPECT_DOUBLE_EQ(a.mdot.value(), 104.0);

  MassPhase massOnly("mass");
  setValues(massOnly.mdotcomps, {0, 16}, units::massFlow);
  a += massOnly; // mass flows added, recomputed in mode M
  expectValues(a.mdotcomps, {88, 32}, "mass mdotcomps");
  expectValues(a.ndotcomps, {2, 2}, "mass ndotcomps");
  EXPECT_DOUBLE_EQ(a.ndot.value(), 4.0);
  expectValues(a.x, {0.5, 0.5}, "mass x");

  setValues(molar.ndotcomps, {3, 1}, units::molarFlow);
  a -= molar; // component 0 would go negative: clamped at 0
  expectValues(a.ndotcomps, {0, 1}, "-= ndotcomps");
  EXPECT_DOUBLE_EQ(a.ndot.value(), 1.0);
  expectValues(a.x, {0, 1}, "-= x");

  a *= Value(3.0);
  EXPECT_DOUBLE_EQ(a.ndot.value(), 3.0);
  EXPECT_DOUBLE_EQ(a.mdot.value(), 48.0);
  expectValues(a.ndotcomps, {0, 3}, "*= ndotcomps");
  expectValues(a.mdotcomps, {0, 48}, "*= mdotcomps");
  EXPECT_DOUBLE_EQ(a.AMW.value(), 16.0);
}

TEST_F(MolarPhaseTest, AddComponentsAddsMolarFlows) {
  MolarPhase a("a");
  MolarPhase b("b");
  setValues(a.ndotcomps, {1, 1}, units::molarFlow);
  setValues(b.ndotcomps, {2, 4}, units::molarFlow);
  a.addComponents(b, 0, 1);
  expectValues(a.ndotcomps, {3, 1}, "ndotcomps");
  EXPECT_DOUBLE_EQ(a.ndot.value(), 4.0); // recomputed in mode N
}

TEST_F(MolarPhaseTest, MixtureMolecularWeights) {
  MolarPhase phase("p");
  setValues(phase.x, {0.25, 0.75}, units::adimensional);
  EXPECT_DOUBLE_EQ(phase.mwx().value(), 23.0);
  setValues(phase.w, {0.5, 0.5}, units::adimensional);
  EXPECT_DOUBLE_EQ(phase.mww().value(), 1.0 / (0.5 / 44 + 0.5 / 16));
  setValues(phase.w, {0, 0}, units::adimensional);
  EXPECT_EQ(phase.mww().value(), 0.0);
}

TEST(MolarPhaseErrors, IndexTextsOfTheSetters) {
  fillKernelComponents();
  MolarPhase phase("p");
  EXPECT_EQ(errorOf([&] { phase.setPure(Mode::Nx, -1); }),
            "Error was thrown by function: Phase::MassMolar::setPure\n"
            "Generic Run-Time error: Wrong component index = -1  NCOMPONENTS = 5\n"
            "Called from function: Phase::MassMolar::setPure\n");
  const struct {
    const char* function;
    std::function<void()> call;
  } bare[] = {
      {"setImpure", [&] { phase.setImpure(Mode::N, 5, 0.1); }},
      {"setEquimassNoKey", [&] { phase.setEquimassNoKey(Mode::M, 5); }},
      {"setEquimolarNoKey", [&] { phase.setEquimolarNoKey(Mode::Nw, 5); }},
  };
  for (const auto& c : bare) {
    const std::string fn = std::string("Phase::MassMolar::") + c.function;
    EXPECT_EQ(errorOf(c.call), "Error was thrown by function: " + fn +
                                   "\nGeneric Run-Time error: 5\nCalled from function: " + fn +
                                   "\n");
  }
  // The index is checked before the mode.
  EXPECT_NE(errorOf([&] { phase.setPure(Mode(0), 7); }).find("Wrong component index = 7"),
            std::string::npos);
  components.clear();
}

TEST(MolarPhaseErrors, ModeErrors) {
  fillToys({44.0, 16.0});
  MolarPhase phase("p");
  for (int bad : {0, 7}) {
    const struct {
      const char* function;
      std::function<void()> call;
    } cases[] = {
        {"calculateX", [&] { phase.calculateX(Mode(bad)); }},
        {"clearComposition", [&] { phase.clearComposition(Mode(bad)); }},
        {"setEquimass", [&] { phase.setEquimass(Mode(bad)); }},
        {"setEquimolar", [&] { phase.setEquimolar(Mode(bad)); }},
        {"setPure", [&] { phase.setPure(Mode(bad), 0); }},
        {"setImpure", [&] { phase.setImpure(Mode(bad), 0, 0.1); }},
        {"setEquimassNoKey", [&] { phase.setEquimassNoKey(Mode(bad), 0); }},
        {"setEquimolarNoKey", [&] { phase.setEquimolarNoKey(Mode(bad), 0); }},
    };
    for (const auto& c : cases) {
      const std::string fn = std::string("Phase::MassMolar::") + c.function;
      EXPECT_EQ(errorOf(c.call), "Error was thrown by function: " + fn +
                                     "\nSmart enumerator error: Unrecognized massbalance: Null"
                                     "\nCalled from function: " +
                                     fn + "\n");
    }
  }
  components.clear();
}

TEST(MolarPhaseErrors, ClearCompositionPerMode) {
  fillToys({44.0, 16.0});
  for (int m = 1; m <= 6; ++m) {
    MolarPhase phase("p");
    phase.clearComposition(Mode(m));
    const std::vector<double> zero = {0, 0};
    EXPECT_EQ(phase.x[0].value() == 0, m <= 2) << m;
    EXPECT_EQ(phase.w[0].value() == 0, m == 3 || m == 4) << m;
    EXPECT_EQ(phase.ndotcomps[0].value() == 0, m == 5) << m;
    EXPECT_EQ(phase.mdotcomps[0].value() == 0, m == 6) << m;
    EXPECT_GT(phase.ndot.value(), 0) << m; // totals untouched
  }
  components.clear();
}

TEST(MolarPhaseErrors, NoComponents) {
  fillToys({44.0, 16.0});
  MolarPhase phase("p");
  components.clear();
  const struct {
    const char* function;
    std::function<void()> call;
  } cases[] = {
      {"calculate", [&] { phase.calculate(0); }},
      {"calculateX", [&] { phase.calculateX(Mode::Nx); }},
      {"clearComposition", [&] { phase.clearComposition(Mode::Nx); }},
      {"flow", [&] { phase.flow(0); }},
      {"flow", [&] { std::as_const(phase).flow(0); }},
      {"frac", [&] { phase.frac(0); }},
      {"fracs", [&] { phase.fracs(); }},
      {"isPure", [&] { phase.isPure(); }},
      {"setEquimolar", [&] { phase.setEquimolar(Mode::Nx); }},
      {"setEquimass", [&] { phase.setEquimass(Mode::Nx); }},
      {"setPure", [&] { phase.setPure(Mode::Nx, 0); }},
      {"setImpure", [&] { phase.setImpure(Mode::Nx, 0, 0.1); }},
      {"setEquimolarNoKey", [&] { phase.setEquimolarNoKey(Mode::Nx, 0); }},
      {"setEquimassNoKey", [&] { phase.setEquimassNoKey(Mode::Nx, 0); }},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorOf(c.call), std::string("Error was thrown by function: Phase::MassMolar::") +
                                   c.function +
                                   "\nGeneric Run-Time error: No components defined\n");
  }
}

} // namespace
} // namespace phasetest
