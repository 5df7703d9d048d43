// The mass-based phase: its two modes, the composition setters, the purity
// test, the arithmetic and the errors.

#include "PhasesSupport.h"

#include "../src/PhysicalUnits.h"

namespace phasetest {
namespace {

namespace units = Phase::units;

using MassPhaseTest = TwoGases;

// Ties the unit constants to the unit parser: each text is parsed and its exponents are compared
// with the constant used all over these tests. A wrong exponent in the table would otherwise
// surface as a confusing failure elsewhere. No fixture is needed, as no phase is built.
TEST(PhaseUnits, ExponentsMatchTheUnitTable) {
  const struct {
    const char* text;
    UnitArray units;
  } cases[] = {
      {"kg/s", units::massFlow},
      {"kmol/s", units::molarFlow},
      {"Pa", units::pressure},
      {"kmol/m3", units::molarDensity},
      {"m3/kmol", units::molarVolume},
      {"J/kmol", units::molarEnthalpy},
      {"J/(kmol*K)", units::molarEntropy},
      {"Pa*s", units::viscosity},
      {"W/(m*K)", units::conductivity},
      {"N/m", units::surfaceTension},
      {"", units::adimensional},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Value(1.0, c.text).units(), c.units) << c.text;
}

// Every case gives both w and mdotcomps, although a mode uses only one of them. The other holds
// 9s, and mdot is 99 in mode M, so that a value the mode fails to recompute stands out.
struct MassModeCase {
  const char* name;
  Mode mode;
  std::vector<double> w;         // given mass fractions
  std::vector<double> mdotcomps; // given component flows, kg/s
  double mdot;                   // given total, kg/s
  std::vector<double> wAfter;
  std::vector<double> mdotcompsAfter;
  double mdotAfter;
};

// Mode Mw normalises {2, 2} to {0.5, 0.5} and splits 10 kg/s into {5, 5}. Mode M sums {3, 1} to 4
// and divides, giving {0.75, 0.25}. Where the sum is 0 the results are zeros instead of NaN: Mw
// keeps the given total of 10, while M replaces 99 by the sum 0.
TEST_F(MassPhaseTest, ModesComputeWhatTheyDoNotFix) {
  const MassModeCase cases[] = {
      {"Mw normalises w", Mode::Mw, {2, 2}, {9, 9}, 10, {0.5, 0.5}, {5, 5}, 10},
      {"Mw without fractions", Mode::Mw, {0, 0}, {9, 9}, 10, {0, 0}, {0, 0}, 10},
      {"M", Mode::M, {9, 9}, {3, 1}, 99, {0.75, 0.25}, {3, 1}, 4},
      {"M without flow", Mode::M, {9, 9}, {0, 0}, 99, {0, 0}, {0, 0}, 0},
  };
  for (const MassModeCase& c : cases) {
    MassPhase phase("p");
    setValues(phase.w, c.w, units::adimensional);
    setValues(phase.mdotcomps, c.mdotcomps, units::massFlow);
    phase.mdot = Value(c.mdot, units::massFlow);
    phase.calculateX(c.mode);
    expectValues(phase.w, c.wAfter, std::string(c.name) + " w");
    expectValues(phase.mdotcomps, c.mdotcompsAfter, std::string(c.name) + " mdotcomps");
    EXPECT_DOUBLE_EQ(phase.mdot.value(), c.mdotAfter) << c.name;
  }
}

TEST_F(MassPhaseTest, CalculateAppliesModeMw) {
  MassPhase phase("p");
  setValues(phase.w, {1, 3}, units::adimensional);
  phase.mdot = Value(8.0, units::massFlow);
  // {1, 3} is normalised to {0.25, 0.75} and multiplied by 8 kg/s. The flows {2, 6} show that
  // calculate works in mode Mw, the mode representation reports.
  phase.calculate(0);
  expectValues(phase.mdotcomps, {2, 6}, "mdotcomps");
  EXPECT_EQ(phase.representation(), Mode::Mw);
  // Addresses are compared: totalFlow and fracs must give access to the members themselves, not to
  // copies.
  EXPECT_EQ(&phase.totalFlow(), static_cast<Value*>(&phase.mdot));
  EXPECT_EQ(&phase.fracs(), &phase.w);
}

TEST_F(MassPhaseTest, DefaultsAndRegisteredQuantities) {
  MassPhase phase("p");
  EXPECT_EQ(phase.category(), 1);
  EXPECT_EQ(phase.objective(), nullptr);
  EXPECT_EQ(phase.phaseType(), 0);
  EXPECT_DOUBLE_EQ(phase.fraction.value(), 1.0);
  // 10000 kg/h in SI units; each of the two components gets half of it, in line with the fractions
  // of 0.5.
  EXPECT_DOUBLE_EQ(phase.mdot.value(), 10000.0 / 3600.0);
  expectValues(phase.w, {0.5, 0.5}, "w");
  expectValues(phase.mdotcomps, {5000.0 / 3600.0, 5000.0 / 3600.0}, "mdotcomps");
  // Fractions are flagged for output while the component flows are not, though both can be found
  // by tag.
  EXPECT_TRUE(phase.fraction.output());
  EXPECT_TRUE(phase.w[1].output());
  EXPECT_FALSE(phase.mdotcomps[1].output());
  EXPECT_EQ(phase.w[1].tag(), "w[1]");
  EXPECT_EQ(phase.mdotcomps[0].description(), "mass flow of A");
  EXPECT_EQ(&phase.Q("mdotcomps[1]"), static_cast<Value*>(&phase.mdotcomps[1]));
  EXPECT_EQ(&phase.Q("fraction"), static_cast<Value*>(&phase.fraction));
}

// Unlike the molar setter table, each case names the one mode it runs in, because the mass phase
// accepts only Mw and M. The mode also tells which vector the expected numbers belong to.
struct SetterCase {
  const char* name;
  std::function<void(Phase::Mass&)> set;
  Mode mode;
  std::vector<double> expected; // w, or mdotcomps in kg/s
};

TEST_F(MassPhaseTest, SettersWriteWhatTheModeFixes) {
  // Mass fractions of an equimolar mixture: one kmol of each weighs 44 + 16 = 60 kg. In mode M the
  // same setter writes the masses 44 and 16 kg/s undivided.
  const double a = 44.0 / 60.0, b = 16.0 / 60.0;
  using Mass = Phase::Mass;
  // clang-format off
  const SetterCase cases[] = {
      {"equimass", [](Mass& p) { p.setEquimass(Mode::Mw); }, Mode::Mw, {0.5, 0.5}},
      {"equimass", [](Mass& p) { p.setEquimass(Mode::M); }, Mode::M, {1, 1}},
      {"equimass no key", [](Mass& p) { p.setEquimassNoKey(Mode::Mw, 0); }, Mode::Mw, {0, 1}},
      {"equimass no key", [](Mass& p) { p.setEquimassNoKey(Mode::M, 1); }, Mode::M, {1, 0}},
      {"equimolar", [](Mass& p) { p.setEquimolar(Mode::Mw); }, Mode::Mw, {a, b}},
      {"equimolar", [](Mass& p) { p.setEquimolar(Mode::M); }, Mode::M, {44, 16}},
      {"equimolar no key", [](Mass& p) { p.setEquimolarNoKey(Mode::Mw, 1); }, Mode::Mw, {1, 0}},
      {"equimolar no key", [](Mass& p) { p.setEquimolarNoKey(Mode::M, 0); }, Mode::M, {0, 16}},
      {"pure", [](Mass& p) { p.setPure(Mode::Mw, 1); }, Mode::Mw, {0, 1}},
      {"pure", [](Mass& p) { p.setPure(Mode::M, 0); }, Mode::M, {1, 0}},
      {"impure", [](Mass& p) { p.setImpure(Mode::Mw, 0, 0.1); }, Mode::Mw, {0.9, 0.1}},
      {"impure", [](Mass& p) { p.setImpure(Mode::M, 1, 0.2); }, Mode::M, {0.2, 0.8}},
      {"impure beyond 1/(N-1)", [](Mass& p) { p.setImpure(Mode::Mw, 0, 1.5); }, Mode::Mw, {-0.5, 1.5}},
  };
  // clang-format on
  for (const SetterCase& c : cases) {
    MassPhase phase("p");
    // A total that differs from the default, to show that the setters neither change mdot nor
    // scale by it: equimass in mode M still writes 1 kg/s for each component.
    phase.mdot = Value(7.0, units::massFlow);
    c.set(phase);
    const std::string name = std::string(c.name) + (c.mode == Mode::M ? " (M)" : " (Mw)");
    // An impurity of 1.5 is expected to pass through unclamped, leaving 1 - 1.5 = -0.5 for the
    // key. A range check added to setImpure would break that case.
    if (c.mode == Mode::Mw) {
      expectValues(phase.w, c.expected, name);
      EXPECT_DOUBLE_EQ(phase.mdot.value(), 7.0) << name; // totals untouched
    } else {
      expectValues(phase.mdotcomps, c.expected, name);
      // The setter must write flows with their dimension; a bare number would have the right value
      // but the wrong units.
      EXPECT_EQ(phase.mdotcomps[0].units(), units::massFlow) << name;
    }
  }
}

// Here the key is component 1, so the setter writes w = (0.25, 0.75), and the normalisation in
// calculate has to keep the sum at 1.
TEST_F(MassPhaseTest, ImpureThenCalculateSumsToOne) {
  MassPhase phase("p");
  phase.setImpure(Mode::Mw, 1, 0.25);
  phase.calculate(0);
  EXPECT_DOUBLE_EQ(phase.w[0].value() + phase.w[1].value(), 1.0);
}

// In contrast to the molar phase, any trace counts: 1e-15 beside 1 - 1e-15 is already impure. Two
// full fractions, none at all, or a NaN next to a 1 are not pure either.
TEST_F(MassPhaseTest, IsPureWithoutTolerance) {
  const struct {
    std::vector<double> w;
    bool pure;
  } cases[] = {
      {{1.0 - 1e-15, 1e-15}, false},
      {{0, 1}, true},
      {{1, 0}, true},
      {{1, 1}, false},
      {{0, 0}, false},
      {{0.5, 0.5}, false},
      {{std::nan(""), 1}, false},
  };
  for (const auto& c : cases) {
    MassPhase phase("p");
    setValues(phase.w, c.w, units::adimensional);
    EXPECT_EQ(phase.isPure(), c.pure) << c.w[0] << ", " << c.w[1];
  }
}

// The steps build on each other, all of them acting on a. The total and w must follow the
// component flows after each one, and fraction must stay as set.
TEST_F(MassPhaseTest, ArithmeticOnComponentFlows) {
  MassPhase a("a");
  MassPhase b("b");
  setValues(a.mdotcomps, {3, 1}, units::massFlow);
  setValues(b.mdotcomps, {1, 3}, units::massFlow);
  // Differs from the default of 1, so a reset by the operators would be noticed.
  a.fraction = Value(0.3);

  a += b;
  expectValues(a.mdotcomps, {4, 4}, "+= mdotcomps");
  EXPECT_DOUBLE_EQ(a.mdot.value(), 8.0);
  expectValues(a.w, {0.5, 0.5}, "+= w");
  EXPECT_DOUBLE_EQ(a.fraction.value(), 0.3);

  setValues(b.mdotcomps, {1, 5}, units::massFlow);
  // {4, 4} - {1, 5} is {3, -1}, and the negative flow is clamped to 0. The total is summed after
  // the clamp, 3, and not 8 - 6 = 2; w then becomes (1, 0).
  a -= b;
  expectValues(a.mdotcomps, {3, 0}, "-= clamps at zero");
  EXPECT_DOUBLE_EQ(a.mdot.value(), 3.0);
  expectValues(a.w, {1, 0}, "-= w");

  // Flows and total double, and the fractions stay because all flows grow by the same factor.
  a *= Value(2.0);
  expectValues(a.mdotcomps, {6, 0}, "*= mdotcomps");
  EXPECT_DOUBLE_EQ(a.mdot.value(), 6.0);
  expectValues(a.w, {1, 0}, "*= keeps w");
}

TEST_F(MassPhaseTest, AddComponentsAddsARange) {
  MassPhase a("a");
  MassPhase b("b");
  setValues(a.mdotcomps, {1, 1}, units::massFlow);
  setValues(b.mdotcomps, {2, 4}, units::massFlow);
  // The range is half open: (1, 2) adds component 1 only, so {1, 1} becomes {1, 5} and not {3, 5}.
  a.addComponents(b, 1, 2);
  expectValues(a.mdotcomps, {1, 5}, "mdotcomps");
  EXPECT_DOUBLE_EQ(a.mdot.value(), 6.0); // recomputed in mode M
}

TEST_F(MassPhaseTest, PhaseTypeAndIndex) {
  MassPhase phase("p");
  phase.setPhaseType(PhaseType::solid);
  EXPECT_EQ(phase.phaseType(), PhaseType::solid);
  // The second argument is an offset from the given index: liquid1 moved on by 2 is liquid3.
  phase.setPhaseIndex(Vurex::Utility::PhaseIndex::liquid1, 2);
  EXPECT_EQ(phase.phaseIndex(), Vurex::Utility::PhaseIndex::liquid3);
}

TEST_F(MassPhaseTest, FlowOnlyModes) {
  // Maps each mode to the one that fixes component flows on the same total basis: 1 and 3 go to 5,
  // 2 and 4 go to 6, while 5 and 6 map to themselves.
  const struct {
    int mode;
    int flowonly;
  } cases[] = {{1, 5}, {2, 6}, {3, 5}, {4, 6}, {5, 5}, {6, 6}};
  for (const auto& c : cases)
    EXPECT_EQ(Phase::flowonly(Mode(c.mode)), c.flowonly) << c.mode;
  for (int bad : {0, 7}) {
    const std::string message = errorOf([bad] { Phase::flowonly(Mode(bad)); });
    // flowonly names itself once; there is no "Called from function" line as in the errors of the
    // phase methods.
    EXPECT_EQ(message, "Error was thrown by function: Phase::flowonly\n"
                       "Smart enumerator error: Unrecognized massbalance: Null\n");
  }
}

// A mass phase has no molar side, so modes that are valid for other phases, such as Nx, are errors
// here and reported by name. A number outside the modes, like 9, appears as Null. The indices
// given are valid, which leaves the mode as the only cause.
TEST_F(MassPhaseTest, ModeErrorsNameTheOperationTwice) {
  MassPhase phase("p");
  const struct {
    const char* function;
    std::function<void()> call;
    const char* mode;
  } cases[] = {
      {"Phase::Mass::calculateX", [&] { phase.calculateX(Mode::Nx); }, "Nx"},
      {"Phase::Mass::clearComposition", [&] { phase.clearComposition(Mode::N); }, "N"},
      {"Phase::Mass::setEquimass", [&] { phase.setEquimass(Mode::Mx); }, "Mx"},
      {"Phase::Mass::setPure", [&] { phase.setPure(Mode::Nw, 0); }, "Nw"},
      {"Phase::Mass::setImpure", [&] { phase.setImpure(Mode(9), 0, 0.1); }, "Null"},
  };
  for (const auto& c : cases) {
    const std::string fn = c.function;
    EXPECT_EQ(errorOf(c.call), "Error was thrown by function: " + fn +
                                   "\nSmart enumerator error: Unrecognized massbalance: " + c.mode +
                                   "\nCalled from function: " + fn + "\n");
  }
}

// With two components, 2 is the first index too high and -1 the first too low. The last case also
// has a mode the mass phase does not accept; that the index is reported shows it is checked before
// the mode.
TEST_F(MassPhaseTest, IndexErrorsAreTheBareIndex) {
  MassPhase phase("p");
  const struct {
    const char* function;
    std::function<void()> call;
    const char* index;
  } cases[] = {
      {"Phase::Mass::setPure", [&] { phase.setPure(Mode::M, 2); }, "2"},
      {"Phase::Mass::setPure", [&] { phase.setPure(Mode::Mw, -1); }, "-1"},
      {"Phase::Mass::setImpure", [&] { phase.setImpure(Mode::Mw, 5, 0.1); }, "5"},
      {"Phase::Mass::setEquimassNoKey", [&] { phase.setEquimassNoKey(Mode::M, -1); }, "-1"},
      {"Phase::Mass::setEquimolarNoKey", [&] { phase.setEquimolarNoKey(Mode::Nx, 2); }, "2"},
  };
  for (const auto& c : cases) {
    const std::string fn = c.function;
    EXPECT_EQ(errorOf(c.call), "Error was thrown by function: " + fn +
                                   "\nGeneric Run-Time error: " + c.index +
                                   "\nCalled from function: " + fn + "\n");
  }
}

TEST_F(MassPhaseTest, UnitErrorsGetTheCallerAppended) {
  MassPhase phase("p");
  // Changes the dimension of the total, so that mode Mw meets kmol/s where it works with kg/s.
  phase.mdot.setUnits(units::molarFlow); // a flow of the wrong kind
  // Only parts of the text are searched, since its beginning comes from the unit arithmetic. The
  // two appended lines must follow each other from the inside out: calculateMw_ first, then
  // calculateX which called it.
  const std::string message = errorOf([&] { phase.calculateX(Mode::Mw); });
  EXPECT_NE(message.find("incompatible units"), std::string::npos) << message;
  EXPECT_NE(message.find("Called from function: Phase::Mass::calculateMw_\n"
                         "Called from function: Phase::Mass::calculateX\n"),
            std::string::npos)
      << message;
}

TEST(MassPhaseWithoutComponents, ConstructionAndOperationsFail) {
  components.clear();
  // The constructor already fails without components and has its own text, with a small "no",
  // unlike the other operations below.
  EXPECT_EQ(errorOf([] { MassPhase phase("p"); }),
            "Error was thrown by function: Phase::Mass::Mass\n"
            "Generic Run-Time error: no components defined\n");

  // Both phases are built while components exist, since the constructor would throw otherwise.
  // Only then is the list emptied, so that the calls below reach the check in each operation;
  // other serves as the right-hand side of the operators.
  fillToys({44.0, 16.0});
  MassPhase phase("p");
  MassPhase other("o");
  components.clear();
  const Value P = pascal(1e5), T = kelvin(300);
  const struct {
    const char* function;
    std::function<void()> call;
  } cases[] = {
      {"calculate", [&] { phase.calculate(0); }},
      {"setup", [&] { phase.setup(); }},
      {"calculateX", [&] { phase.calculateX(Mode::Mw); }},
      {"calculateProperties", [&] { phase.calculateProperties(P, T, true); }},
      {"clearComposition", [&] { phase.clearComposition(Mode::Mw); }},
      {"flow", [&] { phase.flow(0); }},
      {"flow", [&] { std::as_const(phase).flow(0); }},
      {"frac", [&] { phase.frac(0); }},
      {"fracs", [&] { phase.fracs(); }},
      {"isPure", [&] { phase.isPure(); }},
      {"setEquimolar", [&] { phase.setEquimolar(Mode::Mw); }},
      {"setEquimass", [&] { phase.setEquimass(Mode::Mw); }},
      {"setPure", [&] { phase.setPure(Mode::Mw, 0); }},
      {"setImpure", [&] { phase.setImpure(Mode::Mw, 0, 0.1); }},
      {"setEquimolarNoKey", [&] { phase.setEquimolarNoKey(Mode::Mw, 0); }},
      {"setEquimassNoKey", [&] { phase.setEquimassNoKey(Mode::Mw, 0); }},
      {"operator +=", [&] { phase += other; }},
      {"operator -=", [&] { phase -= other; }},
      {"operator *=", [&] { phase *= Value(2.0); }},
      {"addComponents", [&] { phase.addComponents(other, 0, 0); }},
  };
  // Every operation must name itself as spelled in the table, operators included with their space,
  // and stop at this check without appending a caller line.
  for (const auto& c : cases) {
    EXPECT_EQ(errorOf(c.call), std::string("Error was thrown by function: Phase::Mass::") +
                                   c.function +
                                   "\nGeneric Run-Time error: No components defined\n");
  }
}

} // namespace
} // namespace phasetest
