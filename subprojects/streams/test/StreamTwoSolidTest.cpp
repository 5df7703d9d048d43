// The two-fluid-plus-solid streams: the solids split off and the shares of
// the whole stream, the inert equilibrium residual without fluid, the
// residual of a solid's K-value, estimates and initialisation from the
// phase fractions, fractions and compositions by phase index, refused phase
// types, trace lines, the objective's name, solutions against the two-phase
// stream and the mass balance, clone and restore, and the flash Jacobian
// against finite differences.

#include "FlashJacobianCheck.h"
#include "StreamSolidTestSupport.h"

#include "../../persistency/test/RecordingStore.h"

#include "vurex/test/ErrorMessage.h"
#include "vurex/value/Active.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace solidtest {
namespace {

using flashtest::idealVapourLiquid;
using ::testing::HasSubstr;

// Runs against the shared component list, which holds CH4, H2O, N2, Ash and Salt at indices 0 to
// 4; the tests below address components by these positions, with 3 and 4 as the solids.
class StreamTwoSolidTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerSolidTestTypes();
    fillSolidComponents();
  }
  // Emptying the shared list keeps the five components of one test from reaching the next one in
  // the same program.
  void TearDown() override { components.clear(); }
};

// CH4, H2O, N2 that split into vapour and a water-rich liquid at 1.5 bar and
// 360 K, and the same fluid beside 0.2 of the inert "Ash".
const std::vector<double> wetFluid{0.3, 0.5, 0.2, 0.0, 0.0};
const std::vector<double> wetFluidWithAsh{0.24, 0.4, 0.16, 0.2, 0.0};

void expectNoErrors(const Stream& stream) {
  // The streamed message is evaluated just when the expectation fails, so front() is not called on
  // an empty error list.
  EXPECT_TRUE(stream.errors().empty()) << stream.errors().front();
}

// ---- the solids split off -----------------------------------------------------------------------

TEST_F(StreamTwoSolidTest, EachEvaluationSplitsTheSolidsOffAndScalesTheShares) {
  struct Row {
    const char* name;
    std::vector<double> z; // CH4, H2O, N2, Ash, Salt
    // fluidFraction is the sum of the first three z. solidX is the solid part of z divided by 1 -
    // fluidFraction, as 0.1 / 0.2 = 0.5 in the last row, and stays 0 where there is no solid to
    // divide by.
    double fluidFraction;
    std::vector<double> solidX;
  };
  // clang-format off
  const Row rows[] = {
      {.name = "all solid",  .z = {0, 0, 0, 0.25, 0.75}, .fluidFraction = 0.0, .solidX = {0, 0, 0, 0.25, 0.75}},
      {.name = "no solid",   .z = {0.3, 0.5, 0.2, 0, 0}, .fluidFraction = 1.0, .solidX = {0, 0, 0, 0, 0}},
      {.name = "both",       .z = {0.24, 0.4, 0.16, 0.1, 0.1}, .fluidFraction = 0.8, .solidX = {0, 0, 0, 0.5, 0.5}},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto stream = makeStreamTwoSolid<FlashVlT>(idealVapourLiquid);
    flashtest::feed(*stream, row.z, 1.5e5, 360.0);
    stream->setFlash(FlashMode(0));
    // The K-values of the correlations at 360 K and 1.5 bar.
    stream->estimate(stream->pressure, stream->temperature);
    // Set after the estimate, so that the evaluation sees 0.4 whatever the estimate left in alfa.
    stream->alfa() = Value(0.4);
    // This one evaluation has to bring the solid split, the fluid composition and the shares up to
    // date; no solver runs in this test.
    stream->prepare_residuals();
    const double phi = row.fluidFraction;
    EXPECT_NEAR(stream->fluidFraction().value(), phi, 1e-15);
    EXPECT_NEAR(stream->solidPhase().fraction.value(), 1.0 - phi, 1e-15);
    // alfa is the vapour share of the fluid alone, and the whole stream's share is alfa times the
    // fluid fraction. With phi 0.8 that is 0.32 vapour and 0.48 liquid, which with 0.2 solid add
    // up to 1. Since 0.4 lies inside 0..1, the clipped and unclipped shares agree.
    EXPECT_NEAR(stream->vaporFraction().value(), 0.4 * phi, 1e-15);
    EXPECT_NEAR(stream->vaporFractionClipped().value(), 0.4 * phi, 1e-15);
    EXPECT_NEAR(stream->liquidFraction().value(), 0.6 * phi, 1e-15);
    EXPECT_NEAR(stream->liquidFractionClipped().value(), 0.6 * phi, 1e-15);
    for (std::size_t i = 0; i < 5; ++i) {
      // The factor (i < 3) turns the solids' entries into 0, and the test on phi avoids 0 / 0 for
      // the all-solid row. In the last row CH4 gives 0.24 / 0.8 = 0.3.
      EXPECT_NEAR(stream->zFluid()[i].value(), phi > 0.0 ? row.z[i] / phi * (i < 3) : 0.0, 1e-15);
      EXPECT_NEAR(stream->solidPhase().x[i].value(), row.solidX[i], 1e-15);
    }
    EXPECT_NEAR(stream->Fraction(PhaseIndex::solid1, false).value(), 1.0 - phi, 1e-15);
    EXPECT_NEAR(stream->Fraction(PhaseIndex::solid1, true).value(), 1.0 - phi, 1e-15);
    // Comparing addresses shows that the clipped solid fraction is the phase's own member, handed
    // out by reference and not as a copy.
    EXPECT_EQ(&stream->Fraction(PhaseIndex::solid1, true), &stream->solidPhase().fraction);
    EXPECT_EQ(stream->X(stream->solidPhase().phaseIndex())[3].value(), row.solidX[3]);

    // The equilibrium residual: without fluid 0 with the slope of alfa.
    std::vector<Value> f(1);
    // One derivative direction is opened and alfa is seeded in it, so derivative(0) of the
    // residual is its slope in alfa. The slope is read before the seed and the state are taken
    // back, and both are undone before the next row builds its stream.
    pushActiveState(1);
    stream->alfa().scalar().seed(0);
    stream->calculateResidualsEquilibrium(f, 0);
    const double slope = f[0].scalar().derivative(0);
    stream->alfa().scalar().unseed(0);
    popActiveState();
    // Without fluid there is nothing to split and alfa has no effect on the stream. A residual of
    // 0 with slope 1 leaves alfa where it is in a Newton step and keeps its row of the Jacobian
    // from being all zeros.
    if (phi == 0.0) {
      EXPECT_EQ(f[0].value(), 0.0);
      EXPECT_EQ(slope, 1.0);
    } else {
      // With fluid present 0.4 is not the solution of the split, so a zero here would mean that
      // the branch without fluid was taken.
      EXPECT_NE(f[0].value(), 0.0);
    }
  }
}

// A solid has no vapour-liquid equilibrium, yet its K-value remains an unknown of this flash and
// needs an equation. That equation is K = 0, approached from a tiny positive start.
TEST_F(StreamTwoSolidTest, SolidKValueIsItsOwnResidualAndStartsAtTheSmallestValue) {
  const auto stream = makeStreamTwoSolid<FlashVlTx>(idealVapourLiquid);
  flashtest::feed(*stream, wetFluidWithAsh, 1.5e5, 360.0);
  stream->setFlash(FlashMode(0));
  stream->initializeNonPersistents();
  stream->estimateFlash();
  // The start is positive rather than 0, and it holds for Salt as well, although the feed contains
  // none.
  EXPECT_EQ(stream->kVL()[3].value(), 1e-100);
  EXPECT_EQ(stream->kVL()[4].value(), 1e-100);
  EXPECT_GT(stream->kVL()[0].value(), 1.0);
  // A value far from the start shows that the residual follows the K-value itself; 0.125 is exact
  // in binary, which allows the exact comparison below.
  stream->kVL()[3] = Value(0.125);
  stream->prepare_residuals();
  std::vector<Value> f(7);
  // The residuals are written from offset 1, and the result is their number, not the next free
  // index: one equation for the split plus five for the K-values. Component i's K-value residual
  // is therefore at 1 + 1 + i, and f needs 1 + 6 = 7 places.
  EXPECT_EQ(stream->calculateResidualsEquilibrium(f, 1), 6);
  EXPECT_EQ(f[1 + 1 + 3].value(), 0.125);
  EXPECT_EQ(f[1 + 1 + 4].value(), 1e-100);
}

// ---- estimates and initialisation from the phase fractions --------------------------------------

TEST_F(StreamTwoSolidTest, InitialisationTakesAlfaAndTheSharesFromThePhaseFractions) {
  struct Row {
    const char* name;
    double vapour, liquid, solid;
    // alfa is the vapour fraction over the fluid share: 0.3 / (1 - 0.2) = 0.375. A solid fraction
    // of 1 or more leaves no fluid to divide by, and alfa becomes 0.5. The third row has no vapour
    // or liquid either, but its solid of 0.4 leaves a fluid share of 0.6, so alfa is 0 / 0.6 = 0.
    double alfa;
  };
  // clang-format off
  const Row rows[] = {
      {.name = "all solid",             .vapour = 0.0, .liquid = 0.0, .solid = 1.0, .alfa = 0.5},
      {.name = "more than all solid",   .vapour = 0.2, .liquid = 0.0, .solid = 1.1, .alfa = 0.5},
      {.name = "no vapour, no liquid",  .vapour = 0.0, .liquid = 0.0, .solid = 0.4, .alfa = 0.0},
      {.name = "three phases",          .vapour = 0.3, .liquid = 0.5, .solid = 0.2, .alfa = 0.375},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto stream = makeStreamTwoSolid<FlashVlT>(idealVapourLiquid);
    stream->vapourPhase().fraction = Value(row.vapour);
    stream->liquidPhase().fraction = Value(row.liquid);
    stream->solidPhase().fraction = Value(row.solid);
    // No feed is set, so the three phase fractions written above are what the results have to come
    // from.
    stream->initializeNonPersistents();
    EXPECT_DOUBLE_EQ(stream->alfa().value(), row.alfa);
    // The fluid share is not clipped: a solid fraction of 1.1 gives -0.1, and both vapour shares
    // are then 0.5 * -0.1 = -0.05. Clipping acts on alfa, not on its product with the fluid share.
    const double phi = 1.0 - row.solid;
    EXPECT_DOUBLE_EQ(stream->fluidFraction().value(), phi);
    EXPECT_DOUBLE_EQ(stream->vaporFraction().value(), row.alfa * phi);
    EXPECT_DOUBLE_EQ(stream->vaporFractionClipped().value(), row.alfa * phi);
    EXPECT_DOUBLE_EQ(stream->liquidFraction().value(), (1.0 - row.alfa) * phi);
    EXPECT_DOUBLE_EQ(stream->liquidFractionClipped().value(), (1.0 - row.alfa) * phi);
  }
}

TEST_F(StreamTwoSolidTest, VapourFractionEstimateFollowsThePhaseFractions) {
  struct Row {
    const char* name;
    double vapour, liquid, solid;
    // The rule differs from the initialisation above in one case: a vapour fraction of 0 gives
    // alfa 0 even when all is solid, where initialisation gives 0.5. Otherwise 0.2 / (1 - 0.2) =
    // 0.25, and vapour beside a solid fraction of 1 falls back to 0.5.
    double alfa;
  };
  // clang-format off
  const Row rows[] = {
      {.name = "no vapour",        .vapour = 0.0, .liquid = 0.0, .solid = 1.0, .alfa = 0.0},
      {.name = "vapour and solid", .vapour = 0.2, .liquid = 0.6, .solid = 0.2, .alfa = 0.25},
      {.name = "solid only",       .vapour = 0.2, .liquid = 0.0, .solid = 1.0, .alfa = 0.5},
  };
  // clang-format on
  for (const char* mode : {"PA", "SA"}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(mode) + " " + row.name);
      const auto stream = makeStreamTwoSolid<FlashVlT>(idealVapourLiquid);
      flashtest::feed(*stream, wetFluidWithAsh, 1.5e5, 360.0, mode);
      stream->vapourPhase().fraction = Value(row.vapour);
      stream->liquidPhase().fraction = Value(row.liquid);
      stream->solidPhase().fraction = Value(row.solid);
      stream->setFlash(FlashMode(0));
      // The estimate reads the phase fractions for alfa and then overwrites the solid's with the
      // 0.2 of the feed, whatever the row had put there. That is why the fractions are written
      // again before estimateFlash.
      stream->estimateEquilibrium(stream->pressure, stream->temperature);
      EXPECT_DOUBLE_EQ(stream->alfa().value(), row.alfa);
      // The split follows: the solid from the total composition.
      EXPECT_NEAR(stream->solidPhase().fraction.value(), 0.2, 1e-15);
      EXPECT_NEAR(stream->fluidFraction().value(), 0.8, 1e-15);
      // estimateFlash applies the same rule.
      stream->vapourPhase().fraction = Value(row.vapour);
      stream->liquidPhase().fraction = Value(row.liquid);
      stream->solidPhase().fraction = Value(row.solid);
      stream->estimateFlash();
      EXPECT_DOUBLE_EQ(stream->alfa().value(), row.alfa);
      // The shares are taken over from the phase fractions, not computed as alfa times the fluid
      // share. In the last row that product would be 0.5 * 0 = 0, while the share stays 0.2.
      EXPECT_EQ(stream->vaporFraction().value(), row.vapour);
      EXPECT_EQ(stream->liquidFractionClipped().value(), row.liquid);
    }
  }
}

// ---- layout, refused types, names ------------------------------------------------------------

TEST_F(StreamTwoSolidTest, PhasesAndUnknownsOfBothInstances) {
  struct Row {
    const char* name;
    std::unique_ptr<Stream> stream;
    const char* type;
    // The correlation flash has three unknowns. The fugacity flash adds two more and then one
    // K-value for each of the five components, solids included.
    unsigned unknowns;
  };
  Row rows[] = {
      {"StreamIdealLiquidSolidVapor", makeStreamTwoSolid<FlashVlT>(idealVapourLiquid),
       "StreamSolidVlT", 3},
      {"StreamKwongRedlichSoaveLiquidSolidVapor", makeStreamTwoSolid<FlashVlTx>(krsFluids),
       "StreamSolidVlTx", 3 + 2 + 5},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    Stream& stream = *row.stream;
    EXPECT_EQ(stream.type(), row.type);
    EXPECT_EQ(stream.representation(), Vurex::Utility::MassBalanceMode::Nx);
    ASSERT_EQ(stream.phases().size(), 3u);
    const char* tags[] = {"Vphase", "Lphase", "Sphase"};
    const PhaseIndex indices[] = {PhaseIndex::vapor, PhaseIndex::liquid1, PhaseIndex::solid1};
    // The order is fixed as vapour, liquid, solid, and code that indexes phases() depends on it.
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(stream.phases()[i]->tag(), tags[i]);
      EXPECT_EQ(stream.phases()[i]->phaseIndex(), indices[i]);
    }
    EXPECT_EQ(stream.totalPhase()->type(), "PhaseTotal");
    EXPECT_EQ(stream.objective()->size(), row.unknowns);
    // alfa is the last of three unknowns, or number 4 of ten, followed by the five K-values at 5
    // to 9.
    EXPECT_EQ(stream.objective()->unknownName(row.unknowns > 3 ? 4 : 2), "alfa");
  }
}

TEST_F(StreamTwoSolidTest, ObjectiveNamesTheLiquidTypeFirst) {
  // The parent's tag supplies the "case" in front of the stream's own tag in the names below.
  Object root(Defaults("case", "root"), 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(makeStreamTwoSolid<FlashVlT>(idealVapourLiquid, "S1", &root)->name(),
            "FlashVlT/StreamTwoSolid[Liquid:PhaseIdeal<liquid>, Vapor:PhaseIdeal<vapor>]:case:S1");
  EXPECT_EQ(makeStreamTwoSolid<FlashVlTx>(krsFluids, "S1", &root)->name(),
            "FlashVlTx/StreamTwoSolid[Liquid:PhaseKwongRedlichSoave<liquid>, "
            "Vapor:PhaseKwongRedlichSoave<vapor>]:case:S1");
}

TEST_F(StreamTwoSolidTest, UnknownPhaseIndexIsRefusedByXOnly) {
  // X has to return a composition and so throws for a phase the stream lacks, whereas Fraction
  // answers 0 for the same index. eosRoot likewise answers 0 for the solid, which the stream does
  // have.
  const auto stream = makeStreamTwoSolid<FlashVlT>(idealVapourLiquid);
  EXPECT_EQ(messageOf([&] { stream->X(PhaseIndex::liquid2); }),
            "Error was thrown by function: StreamTwoSolid<class FlashVlT>::X\n"
            "Model browsing error: Unsupported option liquid2 for String PhaseIndex in model S1 "
            "of type StreamSolidVlT\n");
  EXPECT_EQ(stream->Fraction(PhaseIndex::liquid2, false).value(), 0.0);
  EXPECT_EQ(stream->eosRoot(PhaseIndex::solid1).value(), 0.0);
}

TEST_F(StreamTwoSolidTest, FluidPhaseTypesThatAreSolidOrWithoutModelAreRefused) {
  struct Row {
    const char* name;
    // Slot 0 takes the vapour type and slot 1 the liquid type. A solid type is refused by its
    // name, while PhaseTotal fails later, at the cast to Phase::Generic, and so has another
    // message.
    flashtest::PhaseTypes types;
    std::string message;
  };
  // clang-format off
  const Row rows[] = {
      {.name = "solid vapour slot", .types = {"PhaseIdeal<solid>", "PhaseIdeal<liquid>"},
       .message = "Error was thrown by function: StreamTwoSolid<class FlashVlTx>::StreamTwoSolid\n"
                  "Model browsing error: Unsupported option PhaseIdeal<solid> for String "
                  "embeddedTypePhase[0] in model S1 of type StreamSolidVlTx\n"},
      {.name = "solid liquid slot", .types = {"PhaseIdeal<vapor>", "PhaseIdeal<solid>"},
       .message = "Error was thrown by function: StreamTwoSolid<class FlashVlTx>::StreamTwoSolid\n"
                  "Model browsing error: Unsupported option PhaseIdeal<solid> for String "
                  "embeddedTypePhase[1] in model S1 of type StreamSolidVlTx\n"},
      {.name = "total phase",       .types = {"PhaseIdeal<vapor>", "PhaseTotal"},
       .message = "Error was thrown by function: StreamTwoSolid<class FlashVlTx>::StreamTwoSolid\n"
                  "Dynamic cast error: Unsupported conversion of model Lphase of type: PhaseTotal "
                  "to type: Phase::Generic\n"},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The constructor throws, so no stream comes out of the lambda. The whole text is compared,
    // including the slot number and the closing line break.
    EXPECT_EQ(messageOf([&] { makeStreamTwoSolid<FlashVlTx>(row.types); }), row.message);
  }
}

TEST_F(StreamTwoSolidTest, RefusedModeLeavesTheFlashOptionAlone) {
  const auto stream = makeStreamTwoSolid<FlashVlT>(idealVapourLiquid);
  stream->flashoption = std::string("PA");
  // The mode has to be checked before anything is written, or a refused call would leave the
  // option and the mode in disagreement. An accepted mode does write its name into the option, as
  // SA shows below.
  EXPECT_THAT(messageOf([&] { stream->setFlash(FlashMode(9)); }), HasSubstr("Flash mode"));
  EXPECT_EQ(stream->flashoption.value(), "PA");
  stream->setFlash(FlashMode::SA);
  EXPECT_EQ(stream->flashoption.value(), "SA");
  // Writing the mode directly goes round the check in setFlash, so updateFlash has to refuse an
  // unknown mode itself.
  stream->mode() = 9;
  EXPECT_THAT(messageOf([&] { stream->updateFlash(); }),
              HasSubstr("StreamTwoSolid<class FlashVlT>::updateFlash"));
}

TEST_F(StreamTwoSolidTest, OnlyTheFugacityInstanceTracesItsInitialisation) {
  // Both streams have the same ideal phases, so the flash type alone accounts for the difference
  // in output.
  const auto correlation = makeStreamTwoSolid<FlashVlT>(idealVapourLiquid);
  const auto fugacity = makeStreamTwoSolid<FlashVlTx>(idealVapourLiquid);
  for (Stream* stream :
       {static_cast<Stream*>(correlation.get()), static_cast<Stream*>(fugacity.get())}) {
    flashtest::feed(*stream, wetFluidWithAsh, 1.5e5, 360.0);
  }
  // The second round shows that the trace comes with repeated initialisation too, not just with
  // the first. Each capture is ended before the next begins, because GoogleTest allows one stdout
  // capture at a time.
  for (int round = 0; round < 2; ++round) {
    ::testing::internal::CaptureStdout();
    correlation->initializeNonPersistents();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ::testing::internal::CaptureStdout();
    fugacity->initializeNonPersistents();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("Entered for S1 with Flash type = FlashVlTx"));
    EXPECT_THAT(out, HasSubstr("Initializing KVLs"));
    EXPECT_THAT(out, HasSubstr("Done"));
  }
}

// ---- solutions
// ------------------------------------------------------------------------------------

TEST_F(StreamTwoSolidTest, FluidSplitsAsInTheTwoPhaseStreamScaledByTheFluidFraction) {
  const auto twoPhase = flashtest::makeStreamTwo<FlashVlT>(idealVapourLiquid);
  flashtest::feed(*twoPhase, wetFluid, 1.5e5, 360.0);
  twoPhase->calculate(1);
  expectNoErrors(*twoPhase);
  const double alfa = twoPhase->phase0().fraction.value();
  // The reference must hold both phases, well away from the bounds; with a vanished phase the
  // comparison below would say little about the split.
  ASSERT_GT(alfa, 0.1);
  ASSERT_LT(alfa, 0.95);
  struct Row {
    const char* name;
    // A reference, so a row must name a vector that outlives the array; both feeds are constants
    // at namespace scope.
    const std::vector<double>& z;
    double fluidFraction;
  };
  const Row rows[] = {{"no solid", wetFluid, 1.0}, {"with ash", wetFluidWithAsh, 0.8}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto stream = makeStreamTwoSolid<FlashVlT>(idealVapourLiquid);
    flashtest::feed(*stream, row.z, 1.5e5, 360.0);
    stream->calculate(1);
    expectNoErrors(*stream);
    // Both flashes solve to the solver's tolerance.
    EXPECT_NEAR(stream->alfa().value(), alfa, 1e-7);
    // The solid dilutes the phases without changing their split: alfa and the compositions equal
    // those of the two-phase stream, and the shares shrink by the fluid fraction.
    EXPECT_NEAR(stream->vapourPhase().fraction.value(), alfa * row.fluidFraction, 1e-7);
    EXPECT_NEAR(stream->liquidPhase().fraction.value(), (1.0 - alfa) * row.fluidFraction, 1e-7);
    // The solid share follows from the feed by summation and not from the iteration, hence the
    // much tighter tolerance.
    EXPECT_NEAR(stream->solidPhase().fraction.value(), 1.0 - row.fluidFraction, 1e-12);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(stream->vapourPhase().x[i].value(), twoPhase->phase0().x[i].value(), 1e-7);
      EXPECT_NEAR(stream->liquidPhase().x[i].value(), twoPhase->phase1().x[i].value(), 1e-7);
    }
    // The phases add up to the stream, component by component (the balance
    // normalises each phase's composition, which the split leaves to the
    // solver's tolerance).
    for (std::size_t i = 0; i < 5; ++i) {
      double sum = 0.0;
      for (Phase::Mass* phase : stream->phases())
        sum += phase->fraction.value() * phase->fracs()[i].value();
      EXPECT_NEAR(sum, row.z[i], 1e-8) << i;
    }
  }
}

TEST_F(StreamTwoSolidTest, FixedVapourFractionIsASetPointOfTheWholeStream) {
  const auto stream = makeStreamTwoSolid<FlashVlT>(idealVapourLiquid);
  flashtest::feed(*stream, wetFluidWithAsh, 1.5e5, 360.0, "PA");
  // The set point counts against the whole stream, ash included. With a fluid share of 0.8 it
  // means alfa = 0.4 / 0.8 = 0.5 and leaves 0.8 - 0.4 = 0.4 for the liquid.
  stream->vapourPhase().fraction = Value(0.4);
  stream->calculate(1);
  expectNoErrors(*stream);
  // The set point itself must come back untouched, hence the exact comparison; the share computed
  // from alfa meets it within the solver's tolerance.
  EXPECT_EQ(stream->vapourPhase().fraction.value(), 0.4);
  EXPECT_EQ(stream->liquidPhase().fraction.value(), stream->liquidFractionClipped().value());
  EXPECT_NEAR(stream->vaporFraction().value(), 0.4, 1e-8);
  EXPECT_NEAR(stream->liquidPhase().fraction.value(), 0.4, 1e-8);
  EXPECT_NEAR(stream->alfa().value(), 0.5, 1e-8);
}

// A clone of a "StreamSolidVlT" and the stream restored from a store the
// source was inserted into, each with its name for the trace.
class SolidStreamCopies {
 public:
  // The source must already hold the state to be copied, since the insert and the clone both
  // happen here. Later changes to the source do not belong to the stored record.
  explicit SolidStreamCopies(StreamTwoSolid<FlashVlT>& source) {
    store_.firstFreeId = 10;
    const int id = source.insert(store_);
    cloned_ = source.clone();
    restored_ = std::make_unique<StreamTwoSolid<FlashVlT>>(Defaults("S1", "restored"), id, &store_,
                                                           nullptr, nullptr);
    restored_->readQuantities(store_);
  }
  // The restored stream was given the address of store_, so this object must stay in place.
  // Deleting the copy operations also keeps the compiler from supplying moves.
  SolidStreamCopies(const SolidStreamCopies&) = delete;
  SolidStreamCopies& operator=(const SolidStreamCopies&) = delete;

  // The pointers are not owning and are valid while this object lives. A clone of another type
  // gives a null pointer, which the callers check before use.
  std::vector<std::pair<const char*, StreamTwoSolid<FlashVlT>*>> rows() const {
    return {{"clone", dynamic_cast<StreamTwoSolid<FlashVlT>*>(cloned_.get())},
            {"restored", restored_.get()}};
  }

 private:
  // Declared first and so destroyed last, after the restored stream that was given its address.
  RecordingStore store_;
  std::unique_ptr<Node> cloned_;
  std::unique_ptr<StreamTwoSolid<FlashVlT>> restored_;
};

// A copy whose flash is solved at its start keeps the vapour fraction it was
// given, not the clipped alfa a new flash starts with.
TEST_F(StreamTwoSolidTest, CopiesSolvedAtTheirStartKeepTheirVapourFraction) {
  const auto source = makeStreamTwoSolid<FlashVlT>(idealVapourLiquid);
  flashtest::feed(*source, wetFluidWithAsh, 1.5e5, 360.0);
  source->calculate(1);
  expectNoErrors(*source);
  // Switched after the PT solution, so the enthalpy the stream now holds is the one at 360 K. The
  // PH flash of a copy therefore starts at its own answer.
  source->flashoption = std::string("PH");
  const double vapour = source->vapourPhase().fraction.value();
  // An alfa of 0.5 in a fluid share of 0.8 gives 0.4. The stored fraction has to differ clearly
  // from it, or a copy that had lost its fraction could pass unnoticed.
  ASSERT_GT(std::fabs(vapour - 0.4), 0.05);

  const SolidStreamCopies copies(*source);
  for (const auto& [name, stream] : copies.rows()) {
    SCOPED_TRACE(name);
    ASSERT_NE(stream, nullptr);
    StreamTwoSolid<FlashVlT>& copy = *stream;
    EXPECT_EQ(copy.type(), "StreamSolidVlT");
    // Initialisation rebuilds alfa and the shares from the phase fractions the copy carries, so it
    // comes before the first evaluation.
    copy.initializeNonPersistents();
    // A flash that converges at its start evaluates its residuals once and
    // writes that evaluation into the phases.
    copy.setFlash(FlashMode(0));
    copy.prepare_residuals();
    copy.updateFlash();
    EXPECT_NEAR(copy.vapourPhase().fraction.value(), vapour, 1e-9);
    EXPECT_NEAR(copy.liquidPhase().fraction.value(), source->liquidPhase().fraction.value(), 1e-9);
    // And so does the whole calculation.
    copy.calculate(1);
    expectNoErrors(copy);
    EXPECT_NEAR(copy.vapourPhase().fraction.value(), vapour, 1e-9);
    // The temperature is an unknown in PH and must come back to that of the PT solution.
    EXPECT_NEAR(copy.temperature.value(), 360.0, 1e-6);
  }
}

// A copy recalculated in PT on another feed at the same temperature and
// pressure, as a flowsheet recalculating a stored case does, solves its own
// split instead of accepting the stored one with every K-value 1.
TEST_F(StreamTwoSolidTest, CopiesRecalculatedOnAnotherFeedSolveTheirOwnSplit) {
  // The fluid share is again 0.12 + 0.58 + 0.1 = 0.8, and the ash is the same. Only the fluid's
  // composition changes, with water at 0.58 / 0.8 = 0.725 instead of 0.5.
  const std::vector<double> wetter{0.12, 0.58, 0.1, 0.2, 0.0};
  const auto reference = makeStreamTwoSolid<FlashVlT>(idealVapourLiquid);
  flashtest::feed(*reference, wetter, 1.5e5, 360.0);
  reference->calculate(1);
  expectNoErrors(*reference);
  const double vapour = reference->vapourPhase().fraction.value();

  const auto source = makeStreamTwoSolid<FlashVlT>(idealVapourLiquid);
  flashtest::feed(*source, wetFluidWithAsh, 1.5e5, 360.0);
  source->calculate(1);
  expectNoErrors(*source);
  // The two answers lie more than 0.05 apart against a tolerance of 1e-5 below, so a copy that
  // kept the stored split would fail.
  ASSERT_GT(std::fabs(source->vapourPhase().fraction.value() - vapour), 0.05);

  const SolidStreamCopies copies(*source);
  for (const auto& [name, stream] : copies.rows()) {
    SCOPED_TRACE(name);
    ASSERT_NE(stream, nullptr);
    StreamTwoSolid<FlashVlT>& copy = *stream;
    copy.initializeNonPersistents();
    // The new feed is written after initialisation and leaves temperature and pressure alone, so
    // the composition is all that tells the copy its stored split no longer holds.
    for (std::size_t i = 0; i < wetter.size(); ++i)
      copy.totalPhase()->fracs()[i] = Value(wetter[i]);
    copy.calculate(1);
    expectNoErrors(copy);
    // Both flashes solve to the solver's tolerance from different starts;
    // the stored split is 0.3 away.
    EXPECT_NEAR(copy.vapourPhase().fraction.value(), vapour, 1e-5);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(copy.vapourPhase().x[i].value(), reference->vapourPhase().x[i].value(), 1e-5);
      EXPECT_NEAR(copy.liquidPhase().x[i].value(), reference->liquidPhase().x[i].value(), 1e-5);
    }
  }
}

// ---- derivatives --------------------------------------------------------------------------------

TEST_F(StreamTwoSolidTest, FugacityFlashWithASolidJacobianMatchesFiniteDifferences) {
  const auto stream = makeStreamTwoSolid<FlashVlTx>(krsFluids);
  flashtest::feed(*stream, wetFluidWithAsh, 1.5e5, 360.0);
  // Solving first gives the check a state with both fluid phases present; the bounds on alfa below
  // keep it away from the points where a phase vanishes.
  stream->calculate(1);
  expectNoErrors(*stream);
  ASSERT_GT(stream->alfa().value(), 0.1);
  ASSERT_LT(stream->alfa().value(), 0.95);
  for (const char* mode : {"PT", "PH"}) {
    SCOPED_TRACE(mode);
    // Both modes start from the same stream. The list below has one factor for each of the ten
    // unknowns and moves the first eight by up to 3 per cent; the last two belong to Ash and Salt.
    stream->setFlash(FlashMode::fromString(mode));
    // The solids' K-values stay where they are: at 1e-100 they sit at the
    // kink of the log scaler.
    flashtest::expectJacobianMatchesFiniteDifferences(
        *stream, {1.01, 0.98, 1.02, 0.99, 0.97, 1.02, 0.98, 1.01, 1.0, 1.0}, [&] {
          EXPECT_GT(stream->alfa().value(), stream->alfaClipped().value() - 1.0); // evaluated
        });
  }
}

} // namespace
} // namespace solidtest
