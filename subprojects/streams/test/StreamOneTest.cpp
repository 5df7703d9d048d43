// The single-phase stream: construction over its phase type, the flash
// problem it states, its flash in every mode it takes, agreement of the
// modes and of the density root with a textbook Peng-Robinson, the skipped
// flash, clone, refused modes and phase types, and the Jacobian its flash
// packs.

#include "FlashJacobianCheck.h"
#include "FlashTestFixture.h"

#include "vurex/phases/EosInterface.h"
#include "vurex/test/ErrorMessage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace flashtest {
namespace {

using ::testing::HasSubstr;

// Exercises a stream whose single phase is at the same time its total phase, over ideal and
// Peng-Robinson phase types. Tests build a stream with makeStreamOne, fill in composition, flow,
// pressure and temperature with specify, which also selects mode PT, and then change the mode or
// set-points where they need to. The mode, skip and Jacobian tests calculate a PT state first and
// reuse its enthalpy, entropy, volume or density root. A separate textbook solution of the cubic
// equation checks the density root independently of the library.
class StreamOneTest : public KernelComponentsTest {};

// A stream of 1 kmol/s with the composition x at P and T in mode PT.
void specify(StreamOne& stream, const std::vector<double>& x, double P, double T) {
  // The composition goes straight into the phase, since there is no separate total phase to split
  // it from. It is not normalised.
  for (std::size_t i = 0; i < x.size(); ++i)
    stream.phase().x[i] = Value(x[i]);
  stream.phase().ndot = Value(1.0, "kmol/s");
  stream.pressure = pascal(P);
  stream.temperature = kelvin(T);
  // A test that wants another mode has to set the option after this call, because it is reset to
  // PT here.
  stream.flashoption = std::string("PT");
}

// Gives access to the density root of the phase's property model. The cast to a reference throws
// for a model without this interface; the tests here call it for Peng-Robinson only.
Phase::EosInterface& eos(StreamOne& stream) {
  return dynamic_cast<Phase::EosInterface&>(stream.phase().model());
}

// Mole fractions of the five components, which add up to 1.
const std::vector<double> air{0.1, 0.2, 0.05, 0.5, 0.15};
// Pure second component, so the textbook comparison reads its constants from position 1 of the
// component list.
const std::vector<double> methane{0.0, 1.0, 0.0, 0.0, 0.0};

// ---- construction ---------------------------------------------------------------------------

TEST_F(StreamOneTest, ObjectiveIsNamedAfterThePhaseAndTheFullTag) {
  // The parent puts "R:" in front of the stream's tag, and it has to outlive the streams created
  // in the loop.
  Object root(Defaults("R", "root"), 0, nullptr, nullptr, nullptr);
  struct Case {
    const char* phaseType;
    const char* name;
  };
  // clang-format off
  const Case cases[] = {
      {.phaseType = "PhaseIdeal<vapor>",        .name = "single phase Flash objective function/StreamOne[vapor:PhaseIdeal<vapor>]:R:S1"},
      {.phaseType = "PhaseIdeal<liquid>",       .name = "single phase Flash objective function/StreamOne[liquid:PhaseIdeal<liquid>]:R:S1"},
      {.phaseType = "PhasePengRobinson<vapor>", .name = "single phase Flash objective function/StreamOne[vapor:PhasePengRobinson<vapor>]:R:S1"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phaseType);
    const auto stream = makeStreamOne(c.phaseType, "S1", &root);
    EXPECT_EQ(stream->name(), c.name);
    // The stream is its own objective function, which is why its name() carries the objective's
    // name.
    EXPECT_EQ(stream->objective(), stream.get());
  }
  // Without creation settings the option falls back to one blank, which
  // names no phase type.
  EXPECT_THAT(messageOf([&] { StreamOne(Defaults("S1", "default"), 0, nullptr, &root, &root); }),
              HasSubstr("Object factory error: Unsupported type: type   not found\n"));
}

TEST_F(StreamOneTest, ItsOnePhaseIsTheTotalPhaseAtPositionZero) {
  struct Case {
    const char* phaseType;
    PhaseIndex index;
    // The ideal types have two unknowns; Peng-Robinson has one more.
    unsigned unknowns;
  };
  // clang-format off
  const Case cases[] = {
      {.phaseType = "PhaseIdeal<vapor>",        .index = PhaseIndex::vapor,   .unknowns = 2},
      {.phaseType = "PhaseIdeal<liquid>",       .index = PhaseIndex::liquid1, .unknowns = 2},
      {.phaseType = "PhaseIdeal<solid>",        .index = PhaseIndex::solid1,  .unknowns = 2},
      {.phaseType = "PhasePengRobinson<vapor>", .index = PhaseIndex::vapor,   .unknowns = 3},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phaseType);
    const auto stream = makeStreamOne(c.phaseType);
    EXPECT_EQ(stream->type(), "StreamOne");
    EXPECT_EQ(stream->embeddedTypePhase.description(), "Type of the embedded phase");
    EXPECT_EQ(stream->category(), 2);
    ASSERT_EQ(stream->phases().size(), 1u);
    EXPECT_EQ(stream->phases()[0], stream->totalPhase());
    // The phase list, totalPhase() and phase() must lead to one and the same object, so a value
    // written through one is seen through the others.
    EXPECT_EQ(stream->totalPhase(), &stream->phase());
    EXPECT_EQ(stream->phase().tag(), "Tphase");
    EXPECT_EQ(stream->phase().phaseIndex(), c.index);
    // The phase reports its type without the template argument, so the expected text is cut at
    // '<': "PhaseIdeal<vapor>" has it at position 10, which leaves "PhaseIdeal".
    EXPECT_EQ(stream->phase().type(),
              std::string(c.phaseType).substr(0, std::string(c.phaseType).find('<')));
    EXPECT_EQ(stream->representation(), Vurex::Utility::MassBalanceMode::Nx);
    // The flash problem: 2 or 3 unknowns and as many residuals.
    EXPECT_EQ(stream->size(), c.unknowns);
    EXPECT_EQ(stream->solver().size(), static_cast<int>(c.unknowns));
    specify(*stream, air, 2e5, 320.0);
    // The residuals are requested here without calculate, so the unknowns get their starting
    // values from this call first.
    stream->estimate(stream->pressure, stream->temperature);
    std::vector<Value> residuals(c.unknowns);
    EXPECT_EQ(stream->calculateResiduals(residuals, 0), c.unknowns);
    std::vector<Value> none;
    // With one phase there are no equilibrium conditions. The call returns 0, so an empty vector
    // is large enough.
    EXPECT_EQ(stream->calculateResidualsEquilibrium(none, 0), 0);
  }
}

TEST_F(StreamOneTest, FractionIsOneAndXThePhasesCompositionForAnyPhase) {
  const auto stream = makeStreamOne("PhaseIdeal<vapor>");
  // The stream holds a vapour, yet a liquid and a solid index must give the same answers, which
  // shows that the index is ignored.
  for (PhaseIndex index : {PhaseIndex(PhaseIndex::vapor), PhaseIndex(PhaseIndex::liquid1),
                           PhaseIndex(PhaseIndex::solid3)}) {
    SCOPED_TRACE(PhaseIndex::entry(index).first);
    EXPECT_EQ(stream->Fraction(index, false).value(), 1.0);
    EXPECT_EQ(stream->Fraction(index, true).value(), 1.0);
    EXPECT_EQ(stream->phaseFraction(&stream->phase()).value(), 1.0);
    // The returned Vector refers to the phase's own elements, as the address comparison below
    // proves, so it is not an independent copy of the composition.
    const Vector x = stream->X(index);
    ASSERT_EQ(x.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
      EXPECT_EQ(&x[i], &stream->phase().x[i]);
  }
}

TEST_F(StreamOneTest, PrepareSumsTheCompositionWithoutNormalising) {
  const auto stream = makeStreamOne("PhasePengRobinson<vapor>");
  specify(*stream, {0.1, 0.3, 0.1, 0.2, 0.1}, 2e5, 320.0);
  stream->prepare_residuals();
  // The entries add up to 0.1 + 0.3 + 0.1 + 0.2 + 0.1 = 0.8, and the sum is returned for a vapour
  // and a liquid index alike. The comparison allows for rounding in the addition.
  EXPECT_DOUBLE_EQ(stream->eosRoot(PhaseIndex::vapor).value(), 0.8);
  EXPECT_DOUBLE_EQ(stream->eosRoot(PhaseIndex::liquid2).value(), 0.8);
  // Normalising would have turned 0.3 into 0.375.
  EXPECT_DOUBLE_EQ(stream->phase().x[1].value(), 0.3);
}

TEST_F(StreamOneTest, CloneIsAStreamOneOverTheSamePhaseType) {
  const auto liquid = makeStreamOne("PhaseIdeal<liquid>");
  specify(*liquid, air, 2e5, 300.0);
  // Calculating before cloning gives the phase an enthalpy, so the comparison below covers a
  // result as well as the inputs.
  liquid->calculate(1);
  ASSERT_TRUE(liquid->errors().empty());
  const std::unique_ptr<Node> node = liquid->clone();
  // The pointer cast gives null for a wrong type, and the assertion after it ends the test before
  // the pointer is used.
  auto* copy = dynamic_cast<StreamOne*>(node.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->type(), "StreamOne");
  EXPECT_EQ(copy->embeddedTypePhase.value(), "PhaseIdeal<liquid>");
  EXPECT_EQ(copy->phase().phaseIndex(), PhaseIndex::liquid1);
  EXPECT_EQ(copy->tag(), "S1");
  EXPECT_EQ(copy->temperature.value(), 300.0);
  EXPECT_EQ(copy->pressure.value(), 2e5);
  EXPECT_EQ(copy->phase().H.value(), liquid->phase().H.value());
  EXPECT_EQ(copy->phase().x[3].value(), liquid->phase().x[3].value());
  // The copy is its own stream.
  copy->temperature = kelvin(310.0);
  EXPECT_EQ(liquid->temperature.value(), 300.0);
}

// The message names Tphase, the tag of the total phase, because the embedded phase takes that
// place in this stream.
TEST_F(StreamOneTest, PhaseTypesWithoutAPropertyModelAreRefused) {
  const std::string message = messageOf([&] { makeStreamOne("PhaseTotal"); });
  EXPECT_EQ(message, "Error was thrown by function: StreamOne::StreamOne\n"
                     "Dynamic cast error: Unsupported conversion of model Tphase of type: "
                     "PhaseTotal to type: Phase::Generic\n");
}

// ---- flash modes ---------------------------------------------------------------------------

TEST_F(StreamOneTest, VapourFractionModesAreRefusedAndLeaveTheOption) {
  for (const char* mode : {"PA", "SA"}) {
    SCOPED_TRACE(mode);
    const auto stream = makeStreamOne("PhaseIdeal<vapor>");
    specify(*stream, air, 2e5, 300.0);
    stream->flashoption = std::string(mode);
    // FlashMode(0) names no mode of its own, so the stream reads the option. That is why the
    // message quotes the text stored there.
    const std::string message = messageOf([&] { stream->setFlash(FlashMode(0)); });
    EXPECT_THAT(message,
                HasSubstr("Smart enumerator error: Unrecognized Flash mode: " + std::string(mode)));
    EXPECT_THAT(message, HasSubstr("Called from function: Stream::setFlash\n"));

    // Now the refused mode comes as the argument while the option holds a valid one. The option
    // must still read PH afterwards, so the refusal has to happen before it is overwritten.
    stream->flashoption = std::string("PH");
    EXPECT_THAT(messageOf([&] { stream->setFlash(FlashMode::fromString(mode)); }),
                HasSubstr("Called from function: Stream::setFlash\n"));
    EXPECT_EQ(stream->flashoption.value(), "PH");
  }
}

TEST_F(StreamOneTest, PTLeavesTemperatureAndPressureOnTheSetPoints) {
  for (const char* phaseType : {"PhaseIdeal<vapor>", "PhaseIdeal<liquid>", "PhaseIdeal<solid>",
                                "PhasePengRobinson<vapor>"}) {
    SCOPED_TRACE(phaseType);
    const auto stream = makeStreamOne(phaseType);
    specify(*stream, air, 3e5, 330.0);
    stream->calculate(1);
    EXPECT_TRUE(stream->errors().empty()) << stream->errors().front();
    // The set-points must come back bit for bit, so plain equality is used. P() is instead held to
    // a relative 1e-9, which is 3e-4 Pa here.
    EXPECT_EQ(stream->temperature.value(), 330.0);
    EXPECT_EQ(stream->pressure.value(), 3e5);
    EXPECT_NEAR(stream->P().value(), 3e5, 1e-9 * 3e5);
    EXPECT_EQ(stream->calculations(), 1);
  }
}

// The textbook Peng-Robinson density of a pure component: the largest root
// of the cubic in Z, polished by Newton steps.
double textbookVapourDensity(const ComponentGeneric& c, double P, double T) {
  // Per kmol, so with P in Pa and T in K the result is in kmol/m³. The caller's relative tolerance
  // of 1e-7 makes the last digit matter: a change of 0.1 shifts R by about 1.2e-5.
  constexpr double R = 8314.4;
  const double Tc = c.Tc().value();
  const double Pc = c.Pc().value();
  const double w = c.omega().value();
  const double m = 0.37464 + 1.54226 * w - 0.26992 * w * w;
  // At T = Tc the square root is 1 and alpha becomes 1; below Tc it exceeds 1 for a positive m,
  // which strengthens the attraction term a.
  const double alpha = std::pow(1.0 + m * (1.0 - std::sqrt(T / Tc)), 2);
  const double a = 0.4572355289 * R * R * Tc * Tc / Pc * alpha;
  const double b = 0.0777960739 * R * Tc / Pc;
  const double A = a * P / (R * T * R * T);
  const double B = b * P / (R * T);
  // The ideal-gas value is the starting point, on the vapour side of the cubic.
  double Z = 1.0;
  // The number of steps is fixed, with no convergence test. Once f is practically zero, further
  // steps hardly move Z.
  for (int k = 0; k < 50; ++k) {
    const double f =
        Z * Z * Z - (1.0 - B) * Z * Z + (A - 3 * B * B - 2 * B) * Z - (A * B - B * B - B * B * B);
    // Derivative of f with respect to Z, so its coefficients must be kept in step with the cubic
    // above.
    const double d = 3 * Z * Z - 2 * (1.0 - B) * Z + (A - 3 * B * B - 2 * B);
    Z -= f / d;
  }
  return P / (Z * R * T);
}

TEST_F(StreamOneTest, PengRobinsonRootAgreesWithTheTextbook) {
  const auto stream = makeStreamOne("PhasePengRobinson<vapor>");
  specify(*stream, methane, 5e6, 300.0);
  stream->calculate(1);
  ASSERT_TRUE(stream->errors().empty()) << stream->errors().front();
  const double reference = textbookVapourDensity(*components[1], 5e6, 300.0);
  // The phase stores the volume per kmol, so its inverse is the density to compare.
  EXPECT_NEAR(1.0 / stream->phase().v.value(), reference, 1e-7 * reference);
}

// The PT state that the other modes have to recover: phase type, composition, pressure in Pa and
// temperature in K.
struct ModeCase {
  const char* phaseType;
  std::vector<double> x;
  double P;
  double T;
};

// From a PT state, each other mode with that state's totals as set-points
// finds its temperature and pressure again from another start.
TEST_F(StreamOneTest, ModesAgreeWithThePTState) {
  // clang-format off
  const ModeCase cases[] = {
      {.phaseType = "PhaseIdeal<vapor>",        .x = air,     .P = 2e5, .T = 320.0},
      {.phaseType = "PhasePengRobinson<vapor>", .x = methane, .P = 5e6, .T = 300.0},
  };
  // clang-format on
  for (const ModeCase& c : cases) {
    const auto reference = makeStreamOne(c.phaseType);
    specify(*reference, c.x, c.P, c.T);
    reference->calculate(1);
    ASSERT_TRUE(reference->errors().empty());
    for (const char* mode : {"PH", "PS", "RH", "RT"}) {
      SCOPED_TRACE(std::string(c.phaseType) + " " + mode);
      const auto stream = makeStreamOne(c.phaseType);
      specify(*stream, c.x, c.P, c.T);
      Phase::Generic& phase = stream->phase();
      // H, S and v are copied for each mode alike, and the mode decides which of them act as
      // set-points.
      phase.H = reference->phase().H;
      phase.S = reference->phase().S;
      phase.v = reference->phase().v;
      stream->flashoption = std::string(mode);
      // RH and RT fix the density, so pressure is an unknown there; PH and PS fix the pressure,
      // which therefore has to stay at its exact value.
      const bool densityMode = mode[0] == 'R';
      const bool temperatureFixed = std::string(mode) == "RT";
      // The start: the quantities the mode does not fix are off by 10 %.
      if (!temperatureFixed) stream->temperature = kelvin(1.1 * c.T);
      if (densityMode) stream->pressure = pascal(0.9 * c.P);
      stream->calculate(1);
      EXPECT_TRUE(stream->errors().empty()) << stream->errors().front();
      EXPECT_NEAR(stream->temperature.value(), c.T, 1e-6 * c.T);
      EXPECT_NEAR(stream->pressure.value(), c.P, 1e-6 * c.P);
      // At least one iteration shows that the state was solved for and not just left over from the
      // start.
      EXPECT_GT(stream->niterFlash.value(), 0);
    }
  }
}

// The bound applies to the size of the flow and includes the bound itself: plus and minus 2.22e-14
// kmol/s skip the flash, while twice that amount runs it.
TEST_F(StreamOneTest, StreamWithoutFlowSkipsItsFlash) {
  struct Case {
    const char* name;
    double flow;
    bool skipped;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "at_the_bound",    .flow = 2.220446049250313e-14, .skipped = true},
      {.name = "negative_bound",  .flow = -2.220446049250313e-14, .skipped = true},
      {.name = "above_the_bound", .flow = 4.440892098500626e-14, .skipped = false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto stream = makeStreamOne("PhasePengRobinson<vapor>");
    specify(*stream, methane, 5e6, 300.0);
    stream->calculate(1);
    const double root = eos(*stream).beta().value();
    // Half the converged root serves as a marker. A flash that runs restores the full root,
    // whereas a skipped one leaves the half in place.
    eos(*stream).beta() = Value(0.5 * root);
    stream->phase().ndot = Value(c.flow, "kmol/s");
    stream->phase().x[1] = Value(1.0);
    stream->calculate(1);
    if (c.skipped) {
      // Unscaled and scaled again by the skipped solve: equal to rounding.
      EXPECT_DOUBLE_EQ(eos(*stream).beta().value(), 0.5 * root);
      // The counter describes the latest calculate, so a skipped flash reads 0 even though the
      // stream was calculated before.
      EXPECT_EQ(stream->niterFlash.value(), 0);
    } else {
      EXPECT_NEAR(eos(*stream).beta().value(), root, 1e-7 * root);
      EXPECT_GT(stream->niterFlash.value(), 0);
    }
  }
}

// ---- derivatives ------------------------------------------------------------------------------

TEST_F(StreamOneTest, PackedJacobianMatchesFiniteDifferencesOfTheResiduals) {
  // The two modes differ in both set-points: pressure and enthalpy in one, density and temperature
  // in the other.
  for (const char* mode : {"PH", "RT"}) {
    SCOPED_TRACE(mode);
    const auto reference = makeStreamOne("PhasePengRobinson<vapor>");
    specify(*reference, methane, 5e6, 300.0);
    reference->calculate(1);
    const auto stream = makeStreamOne("PhasePengRobinson<vapor>");
    specify(*stream, methane, 5e6, 300.0);
    stream->calculate(1);
    // The set-points are written after the stream's own calculation, so they are what the
    // residuals of the new mode are measured against.
    stream->phase().H = reference->phase().H;
    stream->phase().v = reference->phase().v;
    // Only the problem statement changes here. Nothing is solved again, so the check evaluates the
    // residuals around the converged PT state.
    stream->setFlash(FlashMode::fromString(mode));
    // A point off the solution.
    flashtest::expectJacobianMatchesFiniteDifferences(
        *stream, {1.05, 0.97, 1.02}, [] {}, 1e-6);
  }
}

} // namespace
} // namespace flashtest
