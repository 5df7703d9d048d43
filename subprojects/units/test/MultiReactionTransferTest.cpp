// The phase-transfer reaction: the split of each component's combined flow
// between the two phases and the one factor that bounds the whole transfer.

#include "ReactionTestSupport.h"

#include "vurex/test/ErrorMessage.h"
#include "vurex/units/MultiReactionTransfer.h"

#include <gmock/gmock.h>

#include <array>

namespace {

using namespace reactiontest;
using ::testing::HasSubstr;

// Components: 0 CO2, 1 CH4, 2 H2O, 3 N2, 4 O2.
using Five = std::array<double, 5>;

// Fixture for a transfer between two sides. theta is the share of a component's combined flow that
// is meant to end up on side 1, so the amount moved from side 0 is theta * (n0 + n1) - n1, and a
// negative amount moves the other way. The result phases hold these changes with opposite signs,
// not the outlet flows.
class TransferTest : public WithComponents {
 protected:
  void SetUp() override { fillKernelComponents(); }

  void prepare(const Five& flows0, const Five& flows1, const Five& theta) {
    side0 = molarPhase(std::vector<double>(flows0.begin(), flows0.end()));
    side1 = molarPhase(std::vector<double>(flows1.begin(), flows1.end()));
    transfer = create<MultiReactionTransfer>("MultiReactionTransfer");
    transfer->outp[0] = side0.get();
    transfer->outp[1] = side1.get();
    // One theta per component, each written anew, so a row never depends on the default.
    for (std::size_t i = 0; i < 5; ++i)
      transfer->theta[i] = Value(theta[i]);
  }
  std::vector<double> result(int side) {
    return flows(*transfer->phases[static_cast<std::size_t>(side)]);
  }

  std::unique_ptr<PhaseTotal> side0;
  std::unique_ptr<PhaseTotal> side1;
  // Last member, so it is destroyed before the two sides it points to.
  std::unique_ptr<MultiReactionTransfer> transfer;
};

TEST_F(TransferTest, ItemsOfTheTransfer) {
  prepare({1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}, {0.5, 0.5, 0.5, 0.5, 0.5});
  // This object never passed through prepare, so the 0.5 and 1.0 below are the values set at
  // construction.
  const MultiReactionTransfer fresh(Defaults("T", ""), 0, nullptr, nullptr, nullptr);
  const Quantity& theta = *fresh.quantities().at("theta[2]");
  EXPECT_EQ(theta.value(), 0.5);
  EXPECT_EQ(theta.description(), "Fractional conversion or stage cut of H2O");
  EXPECT_TRUE(theta.input());
  const Quantity& factor = *fresh.quantities().at("factor");
  EXPECT_EQ(factor.value(), 1.0);
  EXPECT_EQ(factor.description(), "bounding factor to prevent negative flows");
  // The base brings 3 + 2 * 5 items; the transfer adds five theta and one factor, 19 in all.
  EXPECT_EQ(fresh.quantities().size(), 3u + 2u * 5u + 5u + 1u);
  EXPECT_EQ(fresh.type(), "MultiReactionTransfer");
}

struct TransferCase {
  const char* name;
  Five flows0;
  Five flows1;
  Five theta;
  // Scales the transfer of all components alike, so one component running short slows the others
  // too.
  double factor;
  Five out0; // inlet plus result, as the owner adds them
  Five out1;
  std::vector<std::string> warnings;
};

// In TooMuchFromSideZero, CO2 should move 1.5 * 3 = 4.5 but only 3 are there, so the factor is 3 /
// 4.5 = 2/3 and N2 moves 2 instead of 3. In ExcessOnBothSides, H2O should move -1 * 2 - 2 = -4,
// and side 1 holds 2, which lowers the factor further to 1/2.
TEST_F(TransferTest, TransferSplitsAndIsBoundedByOneFactor) {
  const double twoThirds = 1.0 / 1.5;
  // clang-format off
  const TransferCase cases[] = {
      {.name = "EqualSplit", .flows0 = {4, 2, 0, 6, 1}, .flows1 = {2, 0, 2, 0, 1}, .theta = {0.5, 0.5, 0.5, 0.5, 0.5},
       .factor = 1, .out0 = {3, 1, 1, 3, 1}, .out1 = {3, 1, 1, 3, 1}, .warnings = {}},
      {.name = "AllToSideOne", .flows0 = {4, 2, 0, 6, 1}, .flows1 = {2, 0, 2, 0, 1}, .theta = {1, 0.5, 0.5, 0.5, 0.5},
       .factor = 1, .out0 = {0, 1, 1, 3, 1}, .out1 = {6, 1, 1, 3, 1}, .warnings = {}},
      {.name = "TooMuchFromSideZero", .flows0 = {3, 2, 0, 6, 0}, .flows1 = {0, 0, 0, 0, 0}, .theta = {1.5, 0.5, 0.5, 0.5, 0.5},
       .factor = twoThirds, .out0 = {0, 2 - twoThirds, 0, 6 - 3 * twoThirds, 0},
       .out1 = {3, twoThirds, 0, 3 * twoThirds, 0},
       .warnings = {"Conversion too high for component CO2 in MultiReactionTransfer"}},
      // CO2 limits on side 0 (factor 2/3), then H2O on side 1 lower still (1/2).
      {.name = "ExcessOnBothSides", .flows0 = {2, 0, 0, 0, 0}, .flows1 = {0, 0, 2, 0, 0}, .theta = {1.5, 0.5, -1, 0.5, 0.5},
       .factor = 0.5, .out0 = {0.5, 0, 2, 0, 0}, .out1 = {1.5, 0, 0, 0, 0},
       .warnings = {"Conversion too high for component CO2 in MultiReactionTransfer",
                    "Conversion too high for component H2O in MultiReactionTransfer"}},
      // H2O on side 1 would allow 3/4, above the 1/2 already in force: not reported.
      {.name = "LaterExcessAboveTheFactor", .flows0 = {2, 0, 0, 0, 0}, .flows1 = {0, 0, 2, 0, 0},
       .theta = {2, 0.5, -1.0 / 3.0, 0.5, 0.5}, .factor = 0.5, .out0 = {0, 0, 4.0 / 3.0, 0, 0},
       .out1 = {2, 0, 2.0 / 3.0, 0, 0},
       .warnings = {"Conversion too high for component CO2 in MultiReactionTransfer"}},
      // Side 0 loses 1e-16 kmol/s of CO2 it never received: below the threshold.
      {.name = "TinyLossNeverBounded", .flows0 = {0, 0, 0, 1, 0}, .flows1 = {1e-16, 0, 0, 0, 0}, .theta = {2, 0.5, 0.5, 0.5, 0.5},
       .factor = 1, .out0 = {-1e-16, 0, 0, 0.5, 0}, .out1 = {2e-16, 0, 0, 0.5, 0}, .warnings = {}},
  };
  // clang-format on
  for (const TransferCase& c : cases) {
    SCOPED_TRACE(c.name);
    prepare(c.flows0, c.flows1, c.theta);
    transfer->calculate(0);
    // A bounded transfer is only a warning here, whereas the two-phase reaction reports the same
    // excess as an error.
    EXPECT_EQ(transfer->warnings(), c.warnings);
    EXPECT_TRUE(transfer->errors().empty());
    EXPECT_DOUBLE_EQ(transfer->factor.value(), c.factor);
    const std::vector<double> r0 = result(0);
    const std::vector<double> r1 = result(1);
    for (std::size_t i = 0; i < 5; ++i) {
      // The tolerance is wider than the flows of TinyLossNeverBounded, so that row is decided by
      // its factor and its empty warnings.
      EXPECT_NEAR(c.flows0[i] + r0[i], c.out0[i], 1e-15) << "side 0 component " << i;
      EXPECT_NEAR(c.flows1[i] + r1[i], c.out1[i], 1e-15) << "side 1 component " << i;
      // Exact equality is intended: both sides must get the same number with opposite sign, or the
      // transfer would create or lose material.
      EXPECT_EQ(r0[i], -r1[i]) << "what one side loses the other gains";
    }
    EXPECT_EQ(transfer->calculations(), 1);
    // The base's reaction items stay as they were.
    EXPECT_EQ(transfer->actz.value(), 0.0);
    EXPECT_EQ(transfer->conv.value(), 0.0);
  }
}

// No tolerance here: the bounded loss 4.5 * 2/3 has to round to exactly 3, so that side 0 ends at
// zero and not slightly below.
TEST_F(TransferTest, BoundedSideEndsExactlyEmpty) {
  prepare({3, 2, 0, 6, 0}, {0, 0, 0, 0, 0}, {1.5, 0.5, 0.5, 0.5, 0.5});
  transfer->calculate(0);
  EXPECT_EQ(side0->ndotcomps[0].value() + transfer->phases[0]->ndotcomps[0].value(), 0.0);
  EXPECT_EQ(transfer->factor.value(), 0.6666666666666666);
}

TEST_F(TransferTest, EmptySidesEndTheCalculationOnce) {
  prepare({3, 2, 0, 6, 0}, {0, 0, 0, 0, 0}, {0.25, 0.5, 0.5, 0.5, 0.5});
  transfer->calculate(0);
  const std::vector<double> before = result(1);
  // Components 0, 1 and 3 are the ones side 0 carried, and side 1 was empty from the start, so
  // nothing flows any more.
  side0->ndotcomps[0] = Value(0.0, "kmol/s");
  side0->ndotcomps[1] = Value(0.0, "kmol/s");
  side0->ndotcomps[3] = Value(0.0, "kmol/s");
  // The flows were written one by one, so the phase is recalculated from them before the next run.
  side0->calculateX(Mode::N);
  // With the old flows this theta would give a factor of 2/3, so the 1.0 checked below shows that
  // the bounding was not reached.
  transfer->theta[0] = Value(1.5);
  transfer->calculate(0);
  // One message for both sides together, unlike the two-phase reaction, which gives one per phase.
  EXPECT_EQ(transfer->errors(), std::vector<std::string>{"Zero inlet streams, bypassing block"});
  EXPECT_EQ(result(1), before);
  EXPECT_EQ(transfer->factor.value(), 1.0);
  // Only the first run counts; the second ended early and kept its earlier results.
  EXPECT_EQ(transfer->calculations(), 1);
}

// A plain TEST, because the fixture would fill the list that has to be empty here.
TEST(TransferConstructionTest, EmptyComponentListIsRefused) {
  components.clear();
  const std::string message =
      messageOf([] { MultiReactionTransfer t(Defaults("T", ""), 0, nullptr, nullptr, nullptr); });
  EXPECT_THAT(
      message,
      HasSubstr("Error was thrown by function: MultiReactionTransfer::MultiReactionTransfer\n"
                "Generic Run-Time error: no components defined\n"));
}

} // namespace
