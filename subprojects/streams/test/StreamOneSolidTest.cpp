// The fluid-plus-solid stream: the split of the inert solids at each
// evaluation, fractions and compositions by phase index, layout, refused
// phase types and modes, the objective's name, clone, a PH flash in which
// the solid's enthalpy counts, and the flash Jacobian against finite
// differences.

#include "FlashJacobianCheck.h"
#include "StreamSolidTestSupport.h"

#include "vurex/test/ErrorMessage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace solidtest {
namespace {

using ::testing::HasSubstr;

// Exercises a stream that holds one fluid phase and one inert solid phase, built by
// makeStreamOneSolid over a named fluid type. The fixture fills the component list before a test
// body runs and empties it afterwards, so the streams, which are created inside the bodies, find
// it filled. A test writes a composition on the total phase through setTotal or feed, and
// prepare_residuals or calculate then derives the fractions and compositions of the two phases
// from it. The solution and derivative tests first calculate a PT state and use its results as
// set-point or starting point for a PH problem.
class StreamOneSolidTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerSolidTestTypes();
    fillSolidComponents();
  }
  // The component list is not a member of the fixture and outlives it, so it is emptied here to
  // keep one test's components out of the next.
  void TearDown() override { components.clear(); }
};

// Writes the values as given, without normalising or clipping, so that a test can pass
// compositions that sum to 0.8 or hold negative entries. The length of z sets how many entries are
// written, and it must not exceed the number of components.
void setTotal(Stream& stream, const std::vector<double>& z) {
  for (std::size_t i = 0; i < z.size(); ++i)
    stream.totalPhase()->fracs()[i] = Value(z[i]);
}

// Feed of 1 kmol/s of composition z at P [Pa] and T [K] in `mode`.
void feed(Stream& stream, const std::vector<double>& z, double P, double T,
          const char* mode = "PT") {
  // Only the total phase receives the composition. The fluid and solid compositions follow from
  // the split during the calculation.
  setTotal(stream, z);
  stream.totalPhase()->totalFlow() = Value(1.0, "kmol/s");
  stream.pressure = Value(P, "Pa");
  // In PT mode this is the set-point; in PH mode it is only the temperature from which the
  // solution starts.
  stream.temperature = Value(T, "K");
  stream.flashoption = std::string(mode);
}

// ---- the split of the solids --------------------------------------------------------------------

TEST_F(StreamOneSolidTest, EachEvaluationSplitsTheSolidsOffTheTotalComposition) {
  // One total composition with the split expected from it. Each phase fraction is the plain sum of
  // the positive entries of its components, not divided by the overall total, and x is each
  // positive entry over that sum. In the row "both", the fluid sum is 0.2 + 0.3 = 0.5, which gives
  // x = 0.4 and 0.6, and the solid sum is 0.1 + 0.4 = 0.5, which gives 0.2 and 0.8. In the last
  // row the entries -0.1 and -0.2 count as zero, so the fractions are 0.4 and 0.3.
  struct Row {
    const char* name;
    std::vector<double> z; // CH4, H2O, N2, Ash, Salt
    double fluidFraction;
    std::vector<double> fluidX;
    double solidFraction;
    std::vector<double> solidX;
  };
  // clang-format off
  const Row rows[] = {
      {.name = "all solid",          .z = {0, 0, 0, 0.2, 0.6},         .fluidFraction = 0.0, .fluidX = {0, 0, 0, 0, 0},         .solidFraction = 0.8, .solidX = {0, 0, 0, 0.25, 0.75}},
      {.name = "no solid",           .z = {0.3, 0.5, 0, 0, 0},         .fluidFraction = 0.8, .fluidX = {0.375, 0.625, 0, 0, 0}, .solidFraction = 0.0, .solidX = {0, 0, 0, 0, 0}},
      {.name = "both",               .z = {0.2, 0.3, 0, 0.1, 0.4},     .fluidFraction = 0.5, .fluidX = {0.4, 0.6, 0, 0, 0},     .solidFraction = 0.5, .solidX = {0, 0, 0, 0.2, 0.8}},
      {.name = "non-positive x",     .z = {0.4, -0.1, 0, 0.3, -0.2},   .fluidFraction = 0.4, .fluidX = {1, 0, 0, 0, 0},         .solidFraction = 0.3, .solidX = {0, 0, 0, 1, 0}},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto stream = makeStreamOneSolid("PhaseIdeal<vapor>");
    // Stale values the split must overwrite.
    for (std::size_t i = 0; i < 5; ++i) {
      // No row expects 0.9 in either phase, so an entry that the split leaves untouched fails the
      // comparison, including those of an empty phase, which must become 0 and not a division by
      // zero.
      stream->fluidPhase().x[i] = Value(0.9);
      stream->solidPhase().x[i] = Value(0.9);
    }
    setTotal(*stream, row.z);
    stream->prepare_residuals();
    EXPECT_NEAR(stream->fluidPhase().fraction.value(), row.fluidFraction, 1e-15);
    EXPECT_NEAR(stream->solidPhase().fraction.value(), row.solidFraction, 1e-15);
    // Adds up the expected fluid composition: 1 when there is fluid, 0 in the row "all solid".
    double sum = 0.0;
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_NEAR(stream->fluidPhase().x[i].value(), row.fluidX[i], 1e-15) << i;
      EXPECT_NEAR(stream->solidPhase().x[i].value(), row.solidX[i], 1e-15) << i;
      sum += row.fluidX[i];
    }
    // The flash's composition total is the fluid's sum, 0 without fluid.
    EXPECT_NEAR(stream->xSum().value(), sum, 1e-15);
    // Addresses are compared, not values: the accessors must return the stream's own variables, so
    // that writing through the reference changes the stream.
    EXPECT_EQ(&stream->eosRoot(PhaseIndex::vapor), &stream->xSum());
    EXPECT_EQ(&stream->Fraction(PhaseIndex::vapor, true), &stream->fluidPhase().fraction);
    EXPECT_EQ(&stream->Fraction(PhaseIndex::solid1, false), &stream->solidPhase().fraction);
  }
}

// ---- layout, fractions and compositions by phase index ------------------------------------------

TEST_F(StreamOneSolidTest, PhasesAndTheirIndicesFollowTheFluidType) {
  // The solid's index depends on the fluid type. It is solid1 beside a vapour or a liquid, but
  // moves to solid2 when the fluid type is itself a solid and takes solid1. The number of unknowns
  // depends on the property model: 2 for the ideal types and 3 for Kwong-Redlich-Soave.
  struct Row {
    const char* name;
    const char* fluidType;
    PhaseIndex fluidIndex;
    PhaseIndex solidIndex;
    PhaseIndex absent; // an index the stream does not have
    unsigned unknowns;
  };
  // clang-format off
  const Row rows[] = {
      {.name = "StreamIdealSolidVapor",             .fluidType = "PhaseIdeal<vapor>",             .fluidIndex = PhaseIndex::vapor,   .solidIndex = PhaseIndex::solid1, .absent = PhaseIndex::liquid1, .unknowns = 2},
      {.name = "StreamIdealLiquidSolid",            .fluidType = "PhaseIdeal<liquid>",            .fluidIndex = PhaseIndex::liquid1, .solidIndex = PhaseIndex::solid1, .absent = PhaseIndex::vapor,   .unknowns = 2},
      {.name = "StreamKwongRedlichSoaveSolidVapor", .fluidType = "PhaseKwongRedlichSoave<vapor>", .fluidIndex = PhaseIndex::vapor,   .solidIndex = PhaseIndex::solid1, .absent = PhaseIndex::liquid1, .unknowns = 3},
      {.name = "a solid fluid type",                .fluidType = "PhaseIdeal<solid>",             .fluidIndex = PhaseIndex::solid1,  .solidIndex = PhaseIndex::solid2, .absent = PhaseIndex::vapor,   .unknowns = 2},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto stream = makeStreamOneSolid(row.fluidType);
    EXPECT_EQ(stream->type(), "StreamOneSolid");
    EXPECT_EQ(stream->embeddedTypePhase.description(), "Type of the embedded fluid phase");
    EXPECT_EQ(stream->category(), 2);
    EXPECT_EQ(stream->representation(), Vurex::Utility::MassBalanceMode::Nx);
    EXPECT_EQ(stream->totalPhase()->tag(), "Tphase");
    EXPECT_EQ(stream->totalPhase()->type(), "PhaseTotal");
    EXPECT_EQ(dynamic_cast<Phase::Total&>(*stream->totalPhase()).stream(), stream.get());
    ASSERT_EQ(stream->phases().size(), 2u);
    EXPECT_EQ(stream->phases()[0], &stream->fluidPhase());
    EXPECT_EQ(stream->phases()[1], &stream->solidPhase());
    EXPECT_EQ(stream->fluidPhase().tag(), "Xphase");
    EXPECT_EQ(stream->fluidPhase().description(), "Fluid phase");
    EXPECT_EQ(stream->solidPhase().tag(), "Sphase");
    EXPECT_EQ(stream->solidPhase().description(), "Solid phase");
    // The type name comes without its template argument, which is kept in the parameter typeP, so
    // the full name is put together from both.
    EXPECT_EQ(stream->solidPhase().type() + "<" +
                  static_cast<Phase::Mass&>(stream->solidPhase()).S("typeP") + ">",
              "PhaseIdeal<solid>");
    EXPECT_EQ(stream->fluidPhase().phaseIndex(), row.fluidIndex);
    EXPECT_EQ(stream->solidPhase().phaseIndex(), row.solidIndex);
    EXPECT_EQ(stream->size(), row.unknowns);

    // The four numbers differ, so a lookup that mixes up the phases cannot pass, and they are
    // exact in binary, which allows plain equality.
    stream->fluidPhase().fraction = Value(0.25);
    stream->solidPhase().fraction = Value(0.75);
    stream->solidPhase().x[3] = Value(0.5);
    stream->fluidPhase().x[0] = Value(0.125);
    EXPECT_EQ(stream->Fraction(row.fluidIndex, false).value(), 0.25);
    EXPECT_EQ(stream->Fraction(row.solidIndex, true).value(), 0.75);
    EXPECT_EQ(stream->X(row.fluidIndex)[0].value(), 0.125);
    EXPECT_EQ(stream->X(row.solidIndex)[3].value(), 0.5);
    // An index the stream lacks is treated in two ways: its fraction reads as 0, while asking for
    // its composition throws.
    EXPECT_EQ(stream->Fraction(row.absent, false).value(), 0.0);
    EXPECT_EQ(messageOf([&] { stream->X(row.absent); }),
              "Error was thrown by function: StreamOneSolid::X\n"
              "Model browsing error: Unsupported option " +
                  PhaseIndex::entry(row.absent).first +
                  " for String PhaseIndex in model S1 of type StreamOneSolid\n");
  }
}

// The refusal comes from the constructor, and the tag Xphase in the message shows that the fluid
// phase failed the cast.
TEST_F(StreamOneSolidTest, PhaseTypesWithoutAPropertyModelAreRefused) {
  // A total phase passes Stream::addPhase but has no property model.
  EXPECT_EQ(messageOf([] { makeStreamOneSolid("PhaseTotal"); }),
            "Error was thrown by function: StreamOneSolid::StreamOneSolid\n"
            "Dynamic cast error: Unsupported conversion of model Xphase of type: PhaseTotal to "
            "type: Phase::Generic\n");
}

TEST_F(StreamOneSolidTest, ObjectiveNamesTheFluidTypeAndTheFullTag) {
  // The parent supplies the "R:" part of the full tag. It is declared ahead of the loop, so it
  // outlives the streams that point to it.
  Object root(Defaults("R", "root"), 0, nullptr, nullptr, nullptr);
  struct Row {
    const char* fluidType;
    const char* name;
  };
  // clang-format off
  const Row rows[] = {
      {.fluidType = "PhaseIdeal<vapor>",  .name = "single phase Flash objective function/StreamOneSolid[vapor:PhaseIdeal<vapor>]:R:S1"},
      {.fluidType = "PhaseIdeal<liquid>", .name = "single phase Flash objective function/StreamOneSolid[liquid:PhaseIdeal<liquid>]:R:S1"},
  };
  // clang-format on
  for (const Row& row : rows) {
    const auto stream = makeStreamOneSolid(row.fluidType, "S1", &root);
    EXPECT_EQ(stream->objective()->name(), row.name);
  }
}

TEST_F(StreamOneSolidTest, VapourFractionModesAreRefusedByTheStream) {
  for (const char* mode : {"PA", "SA"}) {
    SCOPED_TRACE(mode);
    const auto stream = makeStreamOneSolid("PhaseIdeal<vapor>");
    // The mode is converted inside the lambda as well, so the check for Stream::setFlash below is
    // what proves that the stream refused it and not the conversion.
    const std::string message = messageOf([&] { stream->setFlash(FlashMode::fromString(mode)); });
    EXPECT_THAT(message, HasSubstr("Flash mode"));
    EXPECT_THAT(message, HasSubstr("Stream::setFlash"));
    EXPECT_EQ(stream->flashoption.value(), "PT");
  }
}

// ---- solution -----------------------------------------------------------------------------------

// The solid's enthalpy counts in the total, so a PH flash on the enthalpy of
// a PT state finds that state's temperature.
TEST_F(StreamOneSolidTest, EnthalpyFlashWithASolidFindsTheTemperatureOfItsPTState) {
  struct Row {
    const char* fluidType;
    double T;
  };
  const Row rows[] = {{"PhaseIdeal<vapor>", 420.0}, {"PhaseKwongRedlichSoave<vapor>", 350.0}};
  // Ash, at 0.4, is the only solid present, so the split must give a solid fraction of 0.4 and a
  // fluid fraction of 0.6.
  const std::vector<double> z{0.3, 0.1, 0.2, 0.4, 0.0};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fluidType);
    const auto reference = makeStreamOneSolid(row.fluidType);
    feed(*reference, z, 5e5, row.T);
    reference->calculate(1);
    // A failed flash shows up in errors() here. The streamed front() is evaluated only if the
    // assertion fails, so it is not called on an empty list.
    ASSERT_TRUE(reference->errors().empty()) << reference->errors().front();
    EXPECT_NEAR(reference->solidPhase().fraction.value(), 0.4, 1e-14);
    EXPECT_NEAR(reference->fluidPhase().fraction.value(), 0.6, 1e-14);
    // The phase flows add up to the total.
    EXPECT_NEAR(reference->solidPhase().ndot.value() + reference->fluidPhase().ndot.value(), 1.0,
                1e-14);
    const auto& total = *reference->totalProperties();
    const double hSolid = reference->solidPhase().H.value();
    const double hFluid = reference->fluidPhase().H.value();
    // The total enthalpy is the sum of the phase enthalpies weighted by the phase fractions. The
    // tolerance is relative because the value can be large.
    EXPECT_NEAR(total.H.value(), 0.4 * hSolid + 0.6 * hFluid, 1e-9 * std::fabs(total.H.value()));

    const auto stream = makeStreamOneSolid(row.fluidType);
    // Starting 40 K below the answer, at 380 K and 310 K for the two rows, means that the
    // temperature has to be found and is not simply left in place.
    feed(*stream, z, 5e5, row.T - 40.0, "PH");
    // This set-point is all that tells the second stream about the reference temperature.
    stream->totalProperties()->H = total.H;
    stream->calculate(1);
    ASSERT_TRUE(stream->errors().empty()) << stream->errors().front();
    EXPECT_NEAR(stream->temperature.value(), row.T, 1e-6);
    EXPECT_EQ(stream->flashoption.value(), "PH");
  }
}

TEST_F(StreamOneSolidTest, CloneKeepsTheFluidTypeAndTheValues) {
  const auto stream = makeStreamOneSolid("PhaseIdeal<liquid>");
  feed(*stream, {0.0, 0.5, 0.0, 0.5, 0.0}, 2e5, 330.0);
  stream->calculate(1);
  // The node owns the clone, so it must live as long as the reference below. The cast to a
  // reference throws if the clone has another type.
  const std::unique_ptr<Node> node = stream->clone();
  auto& copy = dynamic_cast<StreamOneSolid&>(*node);
  EXPECT_EQ(copy.type(), "StreamOneSolid");
  EXPECT_EQ(copy.embeddedTypePhase.value(), "PhaseIdeal<liquid>");
  EXPECT_EQ(copy.fluidPhase().phaseIndex(), PhaseIndex::liquid1);
  EXPECT_EQ(copy.temperature.value(), 330.0);
  EXPECT_EQ(copy.pressure.value(), 2e5);
  // The solid fraction was never entered by the test but came from the split, so this shows that
  // calculated values are carried over as well as inputs.
  EXPECT_EQ(copy.solidPhase().Q("fraction").value(), 0.5);
  EXPECT_EQ(copy.totalPhase()->fracs()[3].value(), 0.5);
}

// ---- derivatives --------------------------------------------------------------------------------

TEST_F(StreamOneSolidTest, EnthalpyFlashJacobianMatchesFiniteDifferences) {
  const auto stream = makeStreamOneSolid("PhaseKwongRedlichSoave<vapor>");
  feed(*stream, {0.3, 0.1, 0.2, 0.4, 0.0}, 5e5, 350.0);
  stream->calculate(1);
  ASSERT_TRUE(stream->errors().empty()) << stream->errors().front();
  // The PT solution provides a converged state first. Switching the mode afterwards restates the
  // problem as PH without solving it again.
  stream->setFlash(FlashMode::PH);
  // The list of three values passed below has to match the number of unknowns, so a different size
  // stops the test here.
  ASSERT_EQ(stream->size(), 3u);
  flashtest::expectJacobianMatchesFiniteDifferences(
      *stream, {1.03, 0.98, 1.02}, [] {}, 1e-6);
}

} // namespace
} // namespace solidtest
