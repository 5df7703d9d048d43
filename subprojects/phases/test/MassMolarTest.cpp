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
  // An empty vector means "do not write", which differs from {0, 0}: the latter overwrites the
  // default with zeros, as the cases without flow need.
  std::vector<double> x = {}, w = {}, ndotcomps = {}, mdotcomps = {};
  // Optional for the same reason: an unset total leaves the default in place, whereas 0.0 would be
  // a given total.
  std::optional<double> ndot = {}, mdot = {};
  // expected
  std::vector<double> xAfter, wAfter, ndotcompsAfter, mdotcompsAfter;
  double ndotAfter, mdotAfter, amwAfter;
};

// Each case writes its inputs, runs one mode and checks all seven results. For Mx with x = (0.5,
// 0.5) and mdot 60, AMW is 22 + 8 = 30, ndot 60 / 30 = 2, and the component flows are {1, 1}
// kmol/s or {44, 16} kg/s. In the cases without flow or fractions AMW is expected to stay at its
// default of 18.
TEST_F(MolarPhaseTest, ModesKeepMassAndMolarSidesConsistent) {
  // From mass fractions the mixture weight is a harmonic mean, here 704 / 30 or about 23.47, not
  // the arithmetic 30. Mode Mw thus turns 10 kg/s into 10 / 23.47, about 0.426 kmol/s.
  const double amwW = 1.0 / (0.5 / 44 + 0.5 / 16); // of w = (0.5, 0.5)
  // clang-format off
  const MolarModeCase cases[] = {
      {.name = "Nx", .mode = Mode::Nx, .x = {0.5, 0.5}, .ndot = 1.0,
       .xAfter = {0.5, 0.5}, .wAfter = {22.0 / 30, 8.0 / 30}, .ndotcompsAfter = {0.5, 0.5},
       .mdotcompsAfter = {22, 8}, .ndotAfter = 1, .mdotAfter = 30, .amwAfter = 30},
      {.name = "Nx normalises x first", .mode = Mode::Nx, .x = {1, 3}, .ndot = 2.0,
       .xAfter = {0.25, 0.75}, .wAfter = {22.0 / 46, 24.0 / 46}, .ndotcompsAfter = {0.5, 1.5},
       .mdotcompsAfter = {22, 24}, .ndotAfter = 2, .mdotAfter = 46, .amwAfter = 23},
      {.name = "Mx", .mode = Mode::Mx, .x = {0.5, 0.5}, .mdot = 60.0,
       .xAfter = {0.5, 0.5}, .wAfter = {22.0 / 30, 8.0 / 30}, .ndotcompsAfter = {1, 1},
       .mdotcompsAfter = {44, 16}, .ndotAfter = 2, .mdotAfter = 60, .amwAfter = 30},
      {.name = "Nw", .mode = Mode::Nw, .w = {22, 8}, .ndot = 1.0,
       .xAfter = {0.5, 0.5}, .wAfter = {22.0 / 30, 8.0 / 30}, .ndotcompsAfter = {0.5, 0.5},
       .mdotcompsAfter = {22, 8}, .ndotAfter = 1, .mdotAfter = 30, .amwAfter = 30},
      {.name = "Mw", .mode = Mode::Mw, .w = {2, 2}, .mdot = 10.0,
       .xAfter = {16.0 / 60, 44.0 / 60}, .wAfter = {0.5, 0.5},
       .ndotcompsAfter = {5.0 / 44, 5.0 / 16}, .mdotcompsAfter = {5, 5}, .ndotAfter = 10 / amwW,
       .mdotAfter = 10, .amwAfter = amwW},
      {.name = "N", .mode = Mode::N, .ndotcomps = {1, 3},
       .xAfter = {0.25, 0.75}, .wAfter = {44.0 / 92, 48.0 / 92}, .ndotcompsAfter = {1, 3},
       .mdotcompsAfter = {44, 48}, .ndotAfter = 4, .mdotAfter = 92, .amwAfter = 23},
      {.name = "M", .mode = Mode::M, .mdotcomps = {22, 8},
       .xAfter = {0.5, 0.5}, .wAfter = {22.0 / 30, 8.0 / 30}, .ndotcompsAfter = {0.5, 0.5},
       .mdotcompsAfter = {22, 8}, .ndotAfter = 1, .mdotAfter = 30, .amwAfter = 30},
      // Zero flows: mode N leaves uniform fractions, mode M zero fractions.
      {.name = "N without flow", .mode = Mode::N, .x = {0.9, 0.1}, .w = {0.9, 0.1},
       .ndotcomps = {0, 0}, .mdotcomps = {7, 7}, .ndot = 5.0, .mdot = 5.0,
       .xAfter = {0.5, 0.5}, .wAfter = {0.5, 0.5}, .ndotcompsAfter = {0, 0},
       .mdotcompsAfter = {0, 0}, .ndotAfter = 0, .mdotAfter = 0, .amwAfter = 18},
      {.name = "M without flow", .mode = Mode::M, .x = {0.9, 0.1}, .w = {0.9, 0.1},
       .ndotcomps = {7, 7}, .mdotcomps = {0, 0}, .ndot = 5.0, .mdot = 5.0,
       .xAfter = {0, 0}, .wAfter = {0, 0}, .ndotcompsAfter = {0, 0}, .mdotcompsAfter = {0, 0},
       .ndotAfter = 0, .mdotAfter = 0, .amwAfter = 18},
      // No fractions: the flows are cleared, the given total and fractions stay.
      {.name = "Mx without fractions", .mode = Mode::Mx, .x = {0, 0}, .w = {0.9, 0.1},
       .ndotcomps = {7, 7}, .mdotcomps = {7, 7}, .ndot = 5.0, .mdot = 6.0,
       .xAfter = {0, 0}, .wAfter = {0, 0}, .ndotcompsAfter = {0, 0}, .mdotcompsAfter = {0, 0},
       .ndotAfter = 0, .mdotAfter = 6, .amwAfter = 18},
      {.name = "Nx without fractions", .mode = Mode::Nx, .x = {0, 0}, .w = {0.9, 0.1},
       .ndotcomps = {7, 7}, .mdotcomps = {7, 7}, .ndot = 5.0, .mdot = 6.0,
       .xAfter = {0, 0}, .wAfter = {0, 0}, .ndotcompsAfter = {0, 0}, .mdotcompsAfter = {0, 0},
       .ndotAfter = 5, .mdotAfter = 0, .amwAfter = 18},
      {.name = "Nw without fractions", .mode = Mode::Nw, .x = {0.9, 0.1}, .w = {0, 0},
       .ndotcomps = {7, 7}, .mdotcomps = {7, 7}, .ndot = 5.0, .mdot = 6.0,
       .xAfter = {0, 0}, .wAfter = {0, 0}, .ndotcompsAfter = {0, 0}, .mdotcompsAfter = {0, 0},
       .ndotAfter = 5, .mdotAfter = 0, .amwAfter = 18},
      {.name = "Mw without fractions", .mode = Mode::Mw, .x = {0.9, 0.1}, .w = {0, 0},
       .ndotcomps = {7, 7}, .mdotcomps = {7, 7}, .ndot = 5.0, .mdot = 6.0,
       .xAfter = {0, 0}, .wAfter = {0, 0}, .ndotcompsAfter = {0, 0}, .mdotcompsAfter = {0, 0},
       .ndotAfter = 0, .mdotAfter = 6, .amwAfter = 18},
  };
  // clang-format on
  for (const MolarModeCase& c : cases) {
    // A new phase per case, so that inputs a case leaves out really are the defaults and not
    // results of the case before.
    MolarPhase phase("p");
    // All inputs go in before calculateX. The 7s and 5s in the cases without flow or fractions are
    // stale values for quantities the mode does not fix; any that survive show that the mode
    // failed to overwrite them.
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
    // An absolute tolerance, since expected values such as 10 / amwW are reached by another
    // sequence of roundings than in the phase; it also suits an expected 0.
    EXPECT_NEAR(phase.ndot.value(), c.ndotAfter, 1e-12) << name;
    EXPECT_NEAR(phase.mdot.value(), c.mdotAfter, 1e-12) << name;
    EXPECT_NEAR(phase.AMW.value(), c.amwAfter, 1e-12) << name;
  }
}

// Modes Nx and Mx run on plain numbers where no derivatives are in force:
// every quantity must come out as the dimensioned steps give it (with
// directions in force), to the bit, fractions summing to 1 or not, with and
// without flow.
TEST_F(MolarPhaseTest, PlainFractionModesAreTheDimensionedOnesToTheBit) {
  // Sums of 0.8, 4 and 3 make the normalisation of x do real work, while 0.3 and 0.7 are already
  // normalised up to rounding. {1, 3} with a total of 0.37, for example, becomes x = (0.25, 0.75)
  // with flows 0.0925 and 0.2775 kmol/s.
  const struct {
    const char* name;
    Mode mode;
    std::vector<double> x;
    double total; // ndot in kmol/s (Nx), mdot in kg/s (Mx)
  } rows[] = {{"Nx", Mode::Nx, {0.3, 0.5}, 1.7},
              {"Nx", Mode::Nx, {1.0, 3.0}, 0.37},
              {"Nx without flow", Mode::Nx, {0.1, 0.0}, 0.0},
              {"Mx", Mode::Mx, {0.3, 0.7}, 1.7},
              {"Mx", Mode::Mx, {1.0, 2.0}, 13.1},
              {"Mx without flow", Mode::Mx, {0.1, 0.0}, 0.0}};
  for (const auto& row : rows) {
    const auto run = [&](int directions) {
      // Must be in force before the phase is built and until its values are read, so that one run
      // is entirely plain and the other entirely dimensioned.
      ActiveStateScope scope(directions);
      MolarPhase phase("p");
      setValues(phase.x, row.x, units::adimensional);
      // The given total depends on the mode: Nx starts from ndot and Mx from mdot. The other total
      // keeps its default and is an output of the calculation.
      if (row.mode == Mode::Nx)
        phase.ndot = Value(row.total, units::molarFlow);
      else
        phase.mdot = Value(row.total, units::massFlow);
      phase.calculateX(row.mode);
      // Flattened in a fixed order, so the index in a failure message can be traced back: 0-1 x,
      // 2-3 w, 4-5 ndotcomps, 6-7 mdotcomps, then 8 ndot, 9 mdot and 10 AMW.
      std::vector<double> out;
      for (const std::vector<Quantity>* v :
           {&phase.x, &phase.w, &phase.ndotcomps, &phase.mdotcomps})
        for (const Quantity& q : *v)
          out.push_back(q.value());
      for (const Quantity* q : {&phase.ndot, &phase.mdot, &phase.AMW})
        out.push_back(q->value());
      return out;
    };
    const std::vector<double> plain = run(0), dimensioned = run(1);
    // ASSERT rather than EXPECT: the loop below indexes both vectors by the size of the first, so
    // it must not run on different lengths.
    ASSERT_EQ(plain.size(), dimensioned.size()) << row.name;
    for (std::size_t k = 0; k < plain.size(); ++k)
      EXPECT_EQ(plain[k], dimensioned[k]) << row.name << " " << row.total << ", result " << k;
  }
}

TEST_F(MolarPhaseTest, CalculateAppliesModeNxAndTheInterfaceIsMolar) {
  MolarPhase phase("p");
  setValues(phase.x, {0.5, 0.5}, units::adimensional);
  phase.ndot = Value(1.0, units::molarFlow);
  // No mode is passed, so the result shows which one calculate uses: 1 kmol/s at AMW 30 gives 30
  // kg/s, as in mode Nx.
  phase.calculate(0);
  EXPECT_DOUBLE_EQ(phase.mdot.value(), 30.0);
  EXPECT_EQ(phase.representation(), Mode::Nx);
  // The addresses are compared, not the values: the interface must hand out the phase's own ndot,
  // ndotcomps and x, so that writing through it changes the phase. The casts are there because the
  // members are Quantity objects seen as Value.
  EXPECT_EQ(&phase.totalFlow(), static_cast<Value*>(&phase.ndot));
  EXPECT_EQ(&phase.flow(1), static_cast<Value*>(&phase.ndotcomps[1]));
  EXPECT_EQ(&phase.frac(1), static_cast<Value*>(&phase.x[1]));
  EXPECT_EQ(&phase.fracs(), &phase.x);
  // std::as_const selects the const overload. With two components index 2 is the first one out of
  // range.
  EXPECT_THROW(std::as_const(phase).flow(2), std::out_of_range);
}

TEST_F(MolarPhaseTest, DefaultsAndRegisteredQuantities) {
  MolarPhase phase("p");
  EXPECT_DOUBLE_EQ(phase.AMW.value(), 18.0);
  // 555.56 kmol/h is 10000 kg/h at the default weight of 18 kg/kmol.
  EXPECT_DOUBLE_EQ(phase.ndot.value(), 555.5555555555555 / 3600.0);
  // Per second, unlike ndot's per hour.
  expectValues(phase.ndotcomps, {555.5555555555555 / 2, 555.5555555555555 / 2}, "ndotcomps");
  expectValues(phase.x, {0.5, 0.5}, "x");
  EXPECT_EQ(phase.x[0].description(), "molar fraction of A");
  // A component quantity can be found by its indexed tag or by tag and component name; B is the
  // second component, so it leads to x[1]. Both must refer to the member itself.
  EXPECT_EQ(&phase.Q("ndotcomps[1]"), static_cast<Value*>(&phase.ndotcomps[1]));
  EXPECT_EQ(&phase.Q("AMW"), static_cast<Value*>(&phase.AMW));
  EXPECT_EQ(&phase.Q("x", "B"), static_cast<Value*>(&phase.x[1]));
}

struct MolarSetterCase {
  const char* name;
  // The mode is a parameter here because one case is run in all six modes.
  std::function<void(Phase::MassMolar&, Mode)> set;
  // One expectation for each basis; the mode decides which of the four applies, and the other
  // three vectors must stay untouched.
  std::vector<double> x, w, ndotcomps, mdotcomps; // expected per basis
};

TEST_F(MolarPhaseTest, SettersOnEveryBasis) {
  // Equal masses mean mole numbers in proportion to 1 / weight. So setEquimass gives x = (ix / s,
  // iy / s), about (0.267, 0.733), and in mode N 1 kg/s of each component, which is ix and iy
  // kmol/s.
  const double ix = 1.0 / 44, iy = 1.0 / 16, s = ix + iy; // inverse weights
  using Molar = Phase::MassMolar;
  // clang-format off
  const MolarSetterCase cases[] = {
      {.name = "equimass", .set = [](Molar& p, Mode m) { p.setEquimass(m); },
       .x = {ix / s, iy / s}, .w = {0.5, 0.5}, .ndotcomps = {ix, iy}, .mdotcomps = {1, 1}},
      {.name = "equimass no key", .set = [](Molar& p, Mode m) { p.setEquimassNoKey(m, 0); },
       .x = {0, 1}, .w = {0, 1}, .ndotcomps = {0, iy}, .mdotcomps = {0, 1}},
      {.name = "equimolar", .set = [](Molar& p, Mode m) { p.setEquimolar(m); },
       .x = {0.5, 0.5}, .w = {44.0 / 60, 16.0 / 60}, .ndotcomps = {1, 1}, .mdotcomps = {44, 16}},
      {.name = "equimolar no key", .set = [](Molar& p, Mode m) { p.setEquimolarNoKey(m, 1); },
       .x = {1, 0}, .w = {1, 0}, .ndotcomps = {1, 0}, .mdotcomps = {44, 0}},
      {.name = "pure", .set = [](Molar& p, Mode m) { p.setPure(m, 1); },
       .x = {0, 1}, .w = {0, 1}, .ndotcomps = {0, 1}, .mdotcomps = {0, 1}},
      {.name = "impure", .set = [](Molar& p, Mode m) { p.setImpure(m, 0, 0.125); },
       .x = {0.875, 0.125}, .w = {0.875, 0.125},
       .ndotcomps = {0.875, 0.125}, .mdotcomps = {0.875, 0.125}},
  };
  // clang-format on
  for (const MolarSetterCase& c : cases) {
    // The numbers 1 to 6 cover every valid mode: 1 and 2 fix x, 3 and 4 fix w, 5 fixes the molar
    // and 6 the mass component flows.
    for (int m = 1; m <= 6; ++m) {
      MolarPhase phase("p");
      // Markers that show which vector a setter left alone.
      setValues(phase.x, {-1, -1}, units::adimensional);
      setValues(phase.w, {-1, -1}, units::adimensional);
      setValues(phase.ndotcomps, {-1, -1}, units::molarFlow);
      setValues(phase.mdotcomps, {-1, -1}, units::massFlow);
      const Mode mode(m);
      // calculateX is left out on purpose: it would fill the other vectors and hide what the
      // setter itself wrote.
      c.set(phase, mode);
      const std::string name = std::string(c.name) + " in " + Mode::entry(mode).first;
      const std::vector<double> untouched = {-1, -1};
      const bool onX = m <= 2, onW = m == 3 || m == 4;
      // Pure and impure use the same numbers on every basis. With two components, an impurity of
      // 0.125 leaves 1 - 0.125 = 0.875 for the key, whether that is a fraction, kmol/s or kg/s.
      expectValues(phase.x, onX ? c.x : untouched, name + " x");
      expectValues(phase.w, onW ? c.w : untouched, name + " w");
      expectValues(phase.ndotcomps, m == 5 ? c.ndotcomps : untouched, name + " ndotcomps");
      expectValues(phase.mdotcomps, m == 6 ? c.mdotcomps : untouched, name + " mdotcomps");
    }
  }
}

// The setter has to convert to the basis of the mode: in Nx it writes x = (16/60, 44/60).
// Calculating back, 16/60 * 44 equals 44/60 * 16, so both mass fractions are 0.5.
TEST_F(MolarPhaseTest, EquimassThenCalculateGivesEqualMassFractions) {
  MolarPhase phase("p");
  phase.setEquimass(Mode::Nx);
  phase.calculate(0);
  expectValues(phase.w, {0.5, 0.5}, "w");
}

TEST_F(MolarPhaseTest, IsPureWithTolerance) {
  // Replaces the two components of the fixture by three. It has to happen before the phases in the
  // loop are built, whose x must hold three fractions.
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
  // A trace of 1e-16 still counts as pure, 0.001 does not. A composition of zeros has no pure
  // component, and a NaN beside a 1 must not pass as pure.
  for (const auto& c : cases) {
    MolarPhase phase("p");
    setValues(phase.x, c.x, units::adimensional);
    EXPECT_EQ(phase.isPure(), c.pure) << c.x[0] << ", " << c.x[1] << ", " << c.x[2];
  }
}

// One phase is carried through all the steps, so each expectation builds on the one before; a step
// cannot be moved or removed without recalculating those after it.
TEST_F(MolarPhaseTest, MixingWithMolarAndMassOnlyPhases) {
  MolarPhase a("a");
  setValues(a.ndotcomps, {1, 1}, units::molarFlow);
  a.calculateX(Mode::N);

  MolarPhase molar("m");
  setValues(molar.ndotcomps, {1, 0}, units::molarFlow);
  molar.calculateX(Mode::N);
  // {1, 1} + {1, 0} = {2, 1} kmol/s, thus ndot 3 and mdot 2 * 44 + 16 = 104.
  a += molar; // molar flows added, recomputed in mode N
  expectValues(a.ndotcomps, {2, 1}, "molar ndotcomps");
  EXPECT_DOUBLE_EQ(a.ndot.value(), 3.0);
  EXPECT_DOUBLE_EQ(a.mdot.value(), 104.0);

  MassPhase massOnly("mass");
  setValues(massOnly.mdotcomps, {0, 16}, units::massFlow);
  // The right-hand side has no molar flows, so the sum is formed on the mass side: {88, 16} + {0,
  // 16} = {88, 32} kg/s, which is {2, 2} kmol/s.
  a += massOnly; // mass flows added, recomputed in mode M
  expectValues(a.mdotcomps, {88, 32}, "mass mdotcomps");
  expectValues(a.ndotcomps, {2, 2}, "mass ndotcomps");
  EXPECT_DOUBLE_EQ(a.ndot.value(), 4.0);
  expectValues(a.x, {0.5, 0.5}, "mass x");

  // Only the component flows are changed and calculateX is not repeated, so the totals of molar
  // are those of its earlier flows. The subtraction is expected to follow the component flows.
  setValues(molar.ndotcomps, {3, 1}, units::molarFlow);
  // {2, 2} - {3, 1} is {-1, 1} before the clamp. The total of 1 is the sum after clamping, not the
  // difference of the totals.
  a -= molar; // component 0 would go negative: clamped at 0
  expectValues(a.ndotcomps, {0, 1}, "-= ndotcomps");
  EXPECT_DOUBLE_EQ(a.ndot.value(), 1.0);
  expectValues(a.x, {0, 1}, "-= x");

  // Scaling changes molar and mass flows alike: ndot 1 * 3 = 3 and mdot 16 * 3 = 48. Only
  // component 1 is left, so AMW is its weight, 16, and scaling must not alter it.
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
  // The end index is exclusive: (0, 1) adds component 0 alone, giving {3, 1} and not {3, 5}.
  a.addComponents(b, 0, 1);
  expectValues(a.ndotcomps, {3, 1}, "ndotcomps");
  EXPECT_DOUBLE_EQ(a.ndot.value(), 4.0); // recomputed in mode N
}

// mwx reads x and mww reads w, each straight from the vector without a calculateX in between. From
// x the mean is arithmetic, 0.25 * 44 + 0.75 * 16 = 23; from w it is harmonic, about 23.47.
TEST_F(MolarPhaseTest, MixtureMolecularWeights) {
  MolarPhase phase("p");
  setValues(phase.x, {0.25, 0.75}, units::adimensional);
  EXPECT_DOUBLE_EQ(phase.mwx().value(), 23.0);
  setValues(phase.w, {0.5, 0.5}, units::adimensional);
  EXPECT_DOUBLE_EQ(phase.mww().value(), 1.0 / (0.5 / 44 + 0.5 / 16));
  // Without mass fractions the sum in the denominator is 0; the expected answer is 0 and not
  // infinity.
  setValues(phase.w, {0, 0}, units::adimensional);
  EXPECT_EQ(phase.mww().value(), 0.0);
}

TEST(MolarPhaseErrors, IndexTextsOfTheSetters) {
  // No fixture here, so the test fills the global component list itself. It holds five components,
  // as the expected text says, which makes 4 the last valid index.
  fillKernelComponents();
  MolarPhase phase("p");
  EXPECT_EQ(errorOf([&] { phase.setPure(Mode::Nx, -1); }),
            "Error was thrown by function: Phase::MassMolar::setPure\n"
            "Generic Run-Time error: Wrong component index = -1  NCOMPONENTS = 5\n"
            "Called from function: Phase::MassMolar::setPure\n");
  // These three setters report just the index, while setPure adds a description and the component
  // count. The modes are all valid, so only the index 5 can cause the error.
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
  // The list is shared by all tests and has to be emptied by hand. A failed EXPECT does not leave
  // the function, so the line is still reached.
  components.clear();
}

TEST(MolarPhaseErrors, ModeErrors) {
  fillToys({44.0, 16.0});
  MolarPhase phase("p");
  // The neighbours of the valid range 1 to 6. Such a Mode can be constructed and is reported under
  // the name Null; the error comes only when an operation uses it.
  for (int bad : {0, 7}) {
    // The table is rebuilt for each bad value, and its lambdas capture bad by reference; they are
    // called within the same round of the loop. Indices are 0 throughout, so that only the mode is
    // wrong.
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
      // The function appears twice: once as the place of the error and once more in the line
      // appended as it passes on to the caller.
      EXPECT_EQ(errorOf(c.call), "Error was thrown by function: " + fn +
                                     "\nSmart enumerator error: Unrecognized massbalance: Null"
                                     "\nCalled from function: " +
                                     fn + "\n");
    }
  }
  components.clear();
}

// Clearing affects only the vector the mode fixes. Each comparison works in both directions: the
// value must be 0 in the matching modes and non-zero in the others, which relies on all four
// defaults being non-zero.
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
  // The phase has to exist before the list is emptied; the operations are then called on a phase
  // with vectors of two components but an empty global list.
  components.clear();
  // flow is listed twice for its non-const and const overloads. Modes and indices are otherwise
  // valid, so the missing components are the only cause of an error.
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
    // The text must name Phase::MassMolar and not a base class, and, unlike the mode and index
    // errors, it ends without a "Called from function" line.
    EXPECT_EQ(errorOf(c.call), std::string("Error was thrown by function: Phase::MassMolar::") +
                                   c.function +
                                   "\nGeneric Run-Time error: No components defined\n");
  }
}

} // namespace
} // namespace phasetest
