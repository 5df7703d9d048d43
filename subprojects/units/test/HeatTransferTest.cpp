// The heat-transfer unit: its settings, the duties, temperatures,
// approaches and mean temperature difference of go, its failures, the
// order in which it rates its ratings, and the store round trip.

#include "HeatTransferTestSupport.h"
#include "SideCurveTestSupport.h"
#include "UnitMessages.h"

#include "../../persistency/test/RecordingStore.h"
#include "vurex/test/ErrorMessage.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace unittest;
using ::testing::EndsWith;
using ::testing::HasSubstr;

class HeatTransferTest : public UnitTest {};

// The calculations a flash drum's go counts on its own.
int countOfOneGo(FlashDrum& drum) {
  const int before = drum.calculations();
  drum.go(1, 0);
  return drum.calculations() - before;
}

TEST_F(HeatTransferTest, NewUnitHasTheDefaultsAndTheProcessSideOfItsSettings) {
  Exchanger x;
  HeatTransfer& u = x.unit();
  EXPECT_EQ(u.type(), "HeatTransfer");
  EXPECT_EQ(u.eta.value(), 1.0);
  EXPECT_EQ(u.T1.value(), 298.15);
  EXPECT_EQ(u.T2.value(), 298.15);
  EXPECT_EQ(u.factor.value(), 1.0);
  EXPECT_EQ(u.flowoption1.value(), "forward");
  EXPECT_EQ(u.flowoption2.value(), "backward");
  EXPECT_EQ(u.MTDoption.value(), "LmtdClipped");
  EXPECT_EQ(u.nRatings.value(), 0);
  EXPECT_TRUE(u.ratings.empty());
  EXPECT_EQ(u.processSide.value(), "P1");
  EXPECT_EQ(u.in1(), nullptr) << "no stream before the first go";

  u.setup();
  EXPECT_TRUE(u.eta.input());
  for (const char* tag : {"T1", "T2", "duty1", "duty2", "heat_losses", "deltaT1", "deltaT2", "MTD",
                          "approach1", "approach2", "factor"})
    EXPECT_TRUE(u.Q(tag).output()) << tag;
}

TEST_F(HeatTransferTest, RatingCountSetting) {
  struct Row {
    const char* name;
    int nRatings;
    const char* type; // of rating 0, none when null
    int count;        // expected nRatings, when nothing is thrown
    const char* error;
  };
  // clang-format off
  const Row rows[] = {
      {.name = "one rating without a type", .nRatings = 1, .type = nullptr, .count = 0,
       .error = "type unspecified for ratings[0]"},
      {.name = "the upper bound", .nRatings = INT_MAX, .type = nullptr, .count = 0,
       .error = "Integer parameter nRatings = 2147483647 must be stricly smaller than 2147483647"},
      {.name = "negative", .nRatings = -5, .type = nullptr, .count = 0, .error = nullptr},
      {.name = "one heater", .nRatings = 1, .type = "RatingHeatShellAndTubeHeater", .count = 1,
       .error = nullptr},
  };
  // clang-format on
  registerHeatTransferTypes();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Defaults settings;
    settings.setInteger("nRatings", row.nRatings);
    if (row.type != nullptr) settings.setString("embeddedTypeRatings[0]", row.type);
    std::unique_ptr<HeatTransfer> unit;
    const std::string message = messageOf([&] { unit = rootUnit<HeatTransfer>("U", settings); });
    if (row.error != nullptr) {
      EXPECT_THAT(message, HasSubstr(row.error));
      EXPECT_THAT(message, EndsWith(calledFrom("HeatTransfer::HeatTransfer")));
      continue;
    }
    ASSERT_EQ(message, "(nothing thrown)");
    EXPECT_EQ(unit->nRatings.value(), row.count);
    ASSERT_EQ(unit->ratings.size(), static_cast<std::size_t>(row.count));
    if (row.count > 0) {
      EXPECT_EQ(unit->ratings[0]->type(), row.type);
      EXPECT_EQ(unit->ratings[0]->tag(), "ratings[0]");
      EXPECT_EQ(unit->S("embeddedTypeRatings[0]"), " ");
    }
  }
}

TEST_F(HeatTransferTest, GoReadsTheProcessSideTemperaturesAndDuties) {
  Exchanger x;
  x.go();
  EXPECT_TRUE(x.unit().errors().empty()) << x.unit().errors().front();
  EXPECT_NEAR(x.q("T1"), 370.0, 1e-9);
  EXPECT_NEAR(x.q("T2"), 410.0, 1e-9);
  EXPECT_NEAR(x.q("deltaT1"), -20.0, 1e-9);
  EXPECT_NEAR(x.q("deltaT2"), 10.0, 1e-9);
  EXPECT_EQ(x.q("duty1"), x.process().duty.value());
  EXPECT_LT(x.q("duty1"), 0.0) << "the process side is heated";
  EXPECT_EQ(x.unit().in1(), &x.in1());
  EXPECT_EQ(x.unit().out1(), &x.out1());
  EXPECT_EQ(x.unit().in2(), &x.in2());
  EXPECT_EQ(x.unit().out2(), &x.out2());
  EXPECT_EQ(x.unit().processUnit(), &x.process());
}

TEST_F(HeatTransferTest, ApproachesFollowTheFlowDirections) {
  struct Row {
    const char* first;
    const char* second;
    double approach1;
    double approach2;
  };
  // clang-format off
  const Row rows[] = {
      {.first = "forward",  .second = "backward", .approach1 = 50.0, .approach2 = 60.0},
      {.first = "backward", .second = "forward",  .approach1 = 50.0, .approach2 = 60.0},
      {.first = "backward", .second = "backward", .approach1 = 40.0, .approach2 = 70.0},
      {.first = "forward",  .second = "forward",  .approach1 = 40.0, .approach2 = 70.0},
      {.first = "mixed",    .second = "forward",  .approach1 = 40.0, .approach2 = 50.0},
      {.first = "mixed",    .second = "backward", .approach1 = 40.0, .approach2 = 50.0},
      {.first = "forward",  .second = "mixed",    .approach1 = 40.0, .approach2 = 40.0},
      {.first = "backward", .second = "mixed",    .approach1 = 40.0, .approach2 = 40.0},
      {.first = "mixed",    .second = "mixed",    .approach1 = 40.0, .approach2 = 40.0},
  };
  // clang-format on
  Exchanger x;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.first) + ", " + row.second);
    x.unit().flowoption1 = std::string(row.first);
    x.unit().flowoption2 = std::string(row.second);
    x.go();
    EXPECT_NEAR(x.q("approach1"), row.approach1, 1e-9);
    EXPECT_NEAR(x.q("approach2"), row.approach2, 1e-9);
    if (row.approach1 == 50.0 && row.approach2 == 60.0) {
      EXPECT_NEAR(x.q("MTD"), 54.8481, 1e-4);
      EXPECT_NEAR(x.q("MTD"), 10.0 / std::log(1.2), 1e-9);
    }
  }
}

TEST_F(HeatTransferTest, UnknownFlowDirectionIsABrowsingError) {
  Exchanger x;
  x.unit().flowoption1 = std::string("Forward");
  x.process().go(1, 0);
  EXPECT_EQ(messageOf([&] { x.unit().evaluate(1, 0); }),
            thrownBy("HeatTransfer::calculateApproaches_") +
                "Model browsing error: Object backward not found in model U of type Flow "
                "Direction option second side\n" +
                calledFrom("HeatTransfer::go"));
}

// The feed factor scales the utility's own flash to the duty the balance
// asks of it: factor x Q2 = duty2 for a hotter utility, -duty1 for a colder
// one, and a feed is never scaled below nothing. Where both sides give up
// heat, or both take it up, no feed closes the balance: an error naming
// both duties, not a factor that looks sound. The process side is the
// water-rich feed at 350 K, heated to 370 K or cooled to 330 K; the utility
// condensing steam from 420 K to 410 K at 4 bar (saturated at 416.8 K),
// steam heated, or cooling water warmed from 300 to 320 K.
TEST_F(HeatTransferTest, EfficiencyAndFeedFactor) {
  struct Row {
    const char* name;
    double eta;
    double processT;
    double utilityFeedT;
    double utilityT;
    double duty2PerDuty1;
    bool factorOnDuty2;          // the hotter utility gives duty2; a colder one takes -duty1
    bool coolingWater = false;   // a liquid utility
    const char* error = nullptr; // a part of the unit's error, if it ends with one
    bool closes = true;          // whether a feed of the utility closes the balance
  };
  // clang-format off
  const Row rows[] = {
      {.name = "eta 1", .eta = 1.0, .processT = 370.0, .utilityFeedT = 420.0, .utilityT = 410.0,
       .duty2PerDuty1 = -1.0, .factorOnDuty2 = true},
      {.name = "eta 0.8", .eta = 0.8, .processT = 370.0, .utilityFeedT = 420.0, .utilityT = 410.0,
       .duty2PerDuty1 = -1.25, .factorOnDuty2 = true},
      {.name = "cooling water", .eta = 1.0, .processT = 330.0, .utilityFeedT = 300.0, .utilityT = 320.0,
       .duty2PerDuty1 = -1.0, .factorOnDuty2 = false, .coolingWater = true},
      // Vapour at 350 K condensed at 410 K gives up its latent heat: the
      // factor closes, but the utility leaves hotter than the process inlet.
      {.name = "equal inlet temperatures", .eta = 0.8, .processT = 370.0, .utilityFeedT = 350.0,
       .utilityT = 410.0, .duty2PerDuty1 = -1.25, .factorOnDuty2 = false,
       .error = "the temperatures cross at an end of the exchanger"},
      {.name = "steam heated with the process side", .eta = 1.0, .processT = 370.0,
       .utilityFeedT = 420.0, .utilityT = 430.0, .duty2PerDuty1 = -1.0, .factorOnDuty2 = true,
       .error = "both sides take up heat (the utility side's own duty -", .closes = false},
      {.name = "steam condensed as the process side cools", .eta = 1.0, .processT = 330.0,
       .utilityFeedT = 420.0, .utilityT = 410.0, .duty2PerDuty1 = -1.0, .factorOnDuty2 = true,
       .error = "both sides give up heat (the utility side's own duty ", .closes = false},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ExchangerCase plant;
    plant.processT = row.processT;
    plant.utilityFeedT = row.utilityFeedT;
    plant.utilityT = row.utilityT;
    if (row.coolingWater) plant.utilityIn = "StreamLiquid";
    if (row.utilityT > 416.8) plant.utilityOut = "StreamVapor";
    Exchanger x(plant);
    x.unit().eta = Value(row.eta);
    // The unit's own computation: a go in error would put the numbers from
    // before back.
    x.process().go(1, 0);
    x.unit().run(1, 0, false);
    const double duty1 = x.q("duty1");
    const double Q2 = x.q("duty");
    EXPECT_NEAR(x.q("duty2"), row.duty2PerDuty1 * duty1, 1e-9 * std::abs(duty1));
    EXPECT_NEAR(x.q("heat_losses"), (row.duty2PerDuty1 + 1.0) * duty1, 1e-6 * std::abs(duty1));
    const std::vector<std::string>& errors = x.unit().errors();
    const auto holding = [&errors](const std::string& text) {
      return std::find_if(errors.begin(), errors.end(), [&text](const std::string& e) {
        return e.find(text) != std::string::npos;
      });
    };
    const auto refusal = holding("no feed of the utility closes the heat balance");
    EXPECT_EQ(refusal != errors.end(), !row.closes) << ::testing::PrintToString(errors);
    if (row.error != nullptr) {
      const auto error = holding(row.error);
      EXPECT_TRUE(error != errors.end()) << ::testing::PrintToString(errors);
      if (!row.closes && refusal != errors.end()) {
        EXPECT_THAT(*refusal, HasSubstr("W, the process side's "));
      }
    } else {
      EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    }
    if (!row.closes) continue;
    const double asked = row.factorOnDuty2 ? x.q("duty2") : -duty1;
    EXPECT_GT(x.q("factor"), 0.0);
    EXPECT_NEAR(x.q("factor") * Q2, asked, 1e-12 * std::abs(asked));
  }
}

TEST_F(HeatTransferTest, GoFailures) {
  struct Row {
    const char* name;
    const char* processSide;
    int processInlets;
    int utilityInlets;
    const char* text;        // the message without the trail
    bool readsInlet2;        // the unit's own inlet was bound before the failure
    bool flashCounts = true; // the unit's flash ran (it has an inlet)
  };
  // clang-format off
  const Row rows[] = {
      {.name = "no such unit", .processSide = "NOPE", .processInlets = 1, .utilityInlets = 1,
       .text = "non-existant tag NOPE", .readsInlet2 = false},
      {.name = "a stream", .processSide = "S1", .processInlets = 1, .utilityInlets = 1,
       .text = "Dynamic cast error: Unsupported conversion of model S1", .readsInlet2 = false},
      {.name = "process drum with two inlets", .processSide = "P1", .processInlets = 2,
       .utilityInlets = 1,
       .text = "Dynamic cast error: Unsupported conversion of model P1 of type: FlashDrum to type: Many*",
       .readsInlet2 = true},
      {.name = "unit without an inlet", .processSide = "P1", .processInlets = 1, .utilityInlets = 0,
       .text = "Generic Run-Time error: nIn.value() == 1 in units/src/HeatTransfer",
       .readsInlet2 = false, .flashCounts = false},
      {.name = "unit with two inlets", .processSide = "P1", .processInlets = 1, .utilityInlets = 2,
       .text = "Generic Run-Time error: nIn.value() == 1 in units/src/HeatTransfer",
       .readsInlet2 = false},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ExchangerCase plant;
    plant.processSide = row.processSide;
    plant.processInlets = row.processInlets;
    plant.utilityInlets = row.utilityInlets;
    Exchanger x(plant);
    const int flashCount = countOfOneGo(x.process());
    const int before = x.unit().calculations();
    const std::string message = messageOf([&] { x.unit().evaluate(1, 0); });
    EXPECT_THAT(message, HasSubstr(row.text));
    EXPECT_THAT(message, HasSubstr("HeatTransfer::go"));
    EXPECT_THAT(message, EndsWith(calledFrom("HeatTransfer::go")));
    EXPECT_EQ(x.unit().in2() != nullptr, row.readsInlet2);
    EXPECT_EQ(x.unit().in1(), nullptr) << "no process stream read";
    EXPECT_EQ(x.q("duty1"), 0.0);
    EXPECT_EQ(x.unit().calculations(), before + (row.flashCounts ? flashCount : 0))
        << "only the flash's own count";
  }
}

TEST_F(HeatTransferTest, RatingsAreRatedInIndexOrderWithTheSameDutyAndMtd) {
  ExchangerCase plant;
  plant.ratings = {"RatingHeatShellAndTubeHeater", "RatingHeatShellAndTubeThermosiphon"};
  Exchanger x(plant);
  x.unit().setup();
  globalVerbosity = 3;
  ::testing::internal::CaptureStdout();
  x.go();
  const std::string trace = ::testing::internal::GetCapturedStdout();
  globalVerbosity = 2;
  const std::size_t first = trace.find("RatingHeat::rate");
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(trace.find("Entered for FS:U:ratings[0]", first),
            trace.find("Entered for FS:U:ratings[1]", first));
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ShellAndTube& r = x.rating(i);
    const double expected = std::abs(x.q("duty2") / (r.U.value() * r.Ft.value() * x.q("MTD")));
    EXPECT_NEAR(r.Areq.value(), expected, 1e-12 * expected);
    EXPECT_NEAR(r.excessArea.value(), r.A.value() / expected, 1e-12);
    EXPECT_EQ(r.calculations(), 1);
  }
}

TEST_F(HeatTransferTest, ErrorInARatingStopsTheRatingsAndTheCount) {
  ExchangerCase plant;
  plant.ratings = {"RatingHeatShellAndTubeHeater", "RatingHeatShellAndTubeHeater"};
  Exchanger x(plant);
  x.rating<TubesSensible>(0).correlation = std::string("dittusBoelter");
  const int flashCount = countOfOneGo(x.process());
  const int before = x.unit().calculations();
  const std::string message = messageOf([&] { x.unit().evaluate(1, 0); });
  EXPECT_THAT(message, HasSubstr("Object dittusBoelter not found"));
  EXPECT_THAT(message, EndsWith(calledFrom("RatingHeatShellAndTubeHeater::preCalculate") +
                                calledFrom("HeatTransfer::go")));
  EXPECT_EQ(x.unit().calculations(), before + flashCount) << "the flash's count only";
  EXPECT_EQ(x.rating(0).calculations(), 0);
  EXPECT_EQ(x.rating(1).calculations(), 0);
  EXPECT_EQ(x.rating(1).Areq.value(), 10.0) << "rating 1 not rated";

  x.rating<TubesSensible>(0).correlation = std::string("DittusBoelter");
  x.unit().go(1, 0);
  EXPECT_EQ(x.unit().calculations(), before + 2 * flashCount + 1) << "the flash's and the unit's";
}

// A rating's roles hold from its construction, before any set-up, and a
// stored case restores them as they were: the geometry and fouling are set by
// the user, the items with no role are the correction factor, the roughness
// and what the type does not compute, everything else is a result (U and A
// among them, though the rating base takes them as inputs).
TEST_F(HeatTransferTest, RatingRolesHoldFromConstructionAndThroughAStore) {
  const std::set<std::string> inputs = {"N", "m", "L", "de", "s",  "R1f", "R2f",
                                        "D", "b", "c", "ns", "d1", "d2"};
  struct Row {
    const char* type;
    std::set<std::string> neither;
  };
  const Row rows[] = {
      {"RatingHeatShellAndTubeThermosiphon", {"Ft", "eps"}},
      {"RatingHeatShellAndTubeHeater", {"Ft", "eps", "f", "h"}},
      {"RatingHeatShellAndTubeFallingFilmReboiler", {"Ft", "eps", "h", "Re_V1"}},
      {"RatingHeatShellAndTubeRecovery", {"Ft", "eps", "f", "h"}},
  };
  const auto expectRoles = [&](const RatingHeat& rating, const Row& row) {
    for (const auto& [tag, q] : rating.quantities()) {
      const bool input = inputs.count(tag) > 0;
      const bool output = !input && row.neither.count(tag) == 0;
      EXPECT_EQ(q->input(), input) << tag;
      EXPECT_EQ(q->output(), output) << tag;
    }
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    ExchangerCase plant;
    plant.ratings = {row.type};
    Exchanger x(plant);
    expectRoles(x.rating(0), row);
    RecordingStore store;
    store.firstFreeId = 100;
    const int id = x.unit().insert(store);
    HeatTransfer restored(Defaults(), id, &store, nullptr, nullptr);
    restored.readQuantities(store);
    ASSERT_EQ(restored.ratings.size(), 1U);
    expectRoles(*restored.ratings[0], row);
  }
}

TEST_F(HeatTransferTest, UnitAndRatingsSurviveAStoreRoundTrip) {
  ExchangerCase plant;
  plant.ratings = {"RatingHeatShellAndTubeThermosiphon",
                   "RatingHeatShellAndTubeFallingFilmReboiler"};
  Exchanger x(plant);
  x.unit().flowoption2 = std::string("mixed");
  x.unit().setup();
  for (std::size_t i = 0; i < 2; ++i)
    reboilerGeometry(x.rating(i));
  x.go();
  RecordingStore store;
  store.firstFreeId = 100;
  const int id = x.unit().insert(store);
  std::unique_ptr<HeatTransfer> restored;
  ASSERT_EQ(messageOf([&] {
              restored = std::make_unique<HeatTransfer>(Defaults(), id, &store, nullptr, nullptr);
            }),
            "(nothing thrown)");
  restored->readQuantities(store);

  EXPECT_EQ(restored->processSide.value(), "P1");
  EXPECT_EQ(restored->flowoption2.value(), "mixed");
  EXPECT_EQ(restored->nRatings.value(), 2);
  ASSERT_EQ(restored->ratings.size(), 2U);
  for (const char* tag : {"MTD", "duty2", "approach2", "factor"})
    EXPECT_EQ(restored->Q(tag).value(), x.q(tag)) << tag;
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    RatingHeat& copy = *restored->ratings[i];
    ShellAndTube& original = x.rating(i);
    EXPECT_EQ(copy.type(), original.type());
    EXPECT_EQ(copy.tag(), original.tag());
    for (const char* tag : {"U", "U1", "U2", "A", "Areq", "excessArea", "N", "km", "deltaP_2"})
      EXPECT_EQ(copy.Q(tag).value(), original.Q(tag).value()) << tag;
    EXPECT_TRUE(copy.Q("U1").output());
  }
  EXPECT_EQ(restored->ratings[0]->Q("deltaP_VL1").value(), x.rating(0).Q("deltaP_VL1").value());
  EXPECT_EQ(restored->ratings[1]->Q("Ky_L1").value(), x.rating(1).Q("Ky_L1").value());
}

// The heat-transfer unit rates outlets that its two flash drums set. Where
// a side boils or condenses, its curves, rebuilt here by PH flashes, can
// cross inside while both ends keep their approach: such an answer is an
// error that names the crossing. One that does not cross has the mean
// difference of its curves: the duty over the integral of dq / (Th - Tc)
// (trapezoids over 400 intervals of the test's flashes).
TEST_F(HeatTransferTest, RatesOnlyCurvesThatDoNotCross) {
  struct Row {
    double hotOutT;  // K, wet gas from 420 K at 3 bar (process side)
    double coldOutT; // K, water from 300 K at 3 bar, boiling near 406.7 K (utility side)
    bool counter;
    bool dry = false; // dry gas against pure water, liquid throughout: neither side bends
  };
  // clang-format off
  const Row rows[] = {
      {.hotOutT = 343.0, .coldOutT = 419.0, .counter = true},
      {.hotOutT = 343.0, .coldOutT = 410.0, .counter = true},
      {.hotOutT = 380.0, .coldOutT = 408.0, .counter = true},
      {.hotOutT = 330.0, .coldOutT = 400.0, .counter = true},
      {.hotOutT = 400.0, .coldOutT = 350.0, .counter = true},
      {.hotOutT = 410.0, .coldOutT = 360.0, .counter = false},
      {.hotOutT = 395.0, .coldOutT = 390.0, .counter = false},
      {.hotOutT = 400.0, .coldOutT = 405.0, .counter = false},
      {.hotOutT = 343.0, .coldOutT = 425.0, .counter = true},
      {.hotOutT = 400.0, .coldOutT = 405.0, .counter = false, .dry = true},
      {.hotOutT = 380.0, .coldOutT = 350.0, .counter = true, .dry = true},
  };
  // clang-format on
  // Water with 1 % nitrogen: a mixture, whose PH flash the ideal stream
  // solves inside the two-phase region too.
  const std::vector<double> wetWater{0.0, 0.0, 0.99, 0.01, 0.0};
  const std::string type = "StreamIdealLiquidVapor";
  for (const Row& r : rows) {
    const std::string name = std::to_string(r.hotOutT) + " K / " + std::to_string(r.coldOutT) +
                             (r.counter ? " K counter" : " K co") + (r.dry ? " dry" : "");
    ExchangerCase plant{.ratings = {"RatingHeatShellAndTubeRecovery"},
                        .processIn = type,
                        .processOut = type,
                        .processZ = r.dry ? dryGas() : wetGas(),
                        .processMdot = 1.0,
                        .processFeedT = 420.0,
                        .processT = r.hotOutT,
                        .processP = 3e5,
                        .utilityIn = type,
                        .utilityOut = type,
                        .utilityZ = r.dry ? water() : wetWater,
                        .utilityMdot = 0.3,
                        .utilityFeedT = 300.0,
                        .utilityT = r.coldOutT,
                        .utilityP = 3e5};
    Exchanger x(plant);
    x.unit().flowoption2 = std::string(r.counter ? "backward" : "forward");
    testing::internal::CaptureStdout();
    x.go();
    const auto flow = [](const Stream& s) { return mdotOf(s) * hOf(s); };
    const double given = flow(x.in1()) - flow(x.out1());
    const double taken = flow(x.out2()) - flow(x.in2());
    SideCurve hot(x.stream(type, "HOTCURVE"), r.dry ? dryGas() : wetGas(), 1.0, 420.0, 3e5, -1.0);
    SideCurve cold(x.stream(type, "COLDCURVE"), r.dry ? water() : wetWater, 0.3, 300.0, 3e5, 1.0);
    // At the place where the hot side has given the fraction u, the cold
    // side has taken 1 - u (counter-current) or u of its duty.
    constexpr int intervals = 400;
    double smallest = std::numeric_limits<double>::infinity();
    double resistance = 0.0; // integral of dq / (Th - Tc) [W/K]
    double before = 0.0;
    for (int i = 0; i <= intervals; ++i) {
      const double u = static_cast<double>(i) / intervals;
      const double d = hot.T(u * given) - cold.T((r.counter ? 1.0 - u : u) * taken);
      smallest = std::min(smallest, d);
      if (i > 0) resistance += 0.5 * (1.0 / before + 1.0 / d) * given / intervals;
      before = d;
    }
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(hot.failed() == false && cold.failed() == false) << name;
    ASSERT_GT(given, 0.0) << name;
    ASSERT_GT(taken, 0.0) << name;
    const std::vector<std::string> errors = x.unit().errors();
    if (smallest < 0.0) {
      const auto names = [](const std::string& e) {
        return e.find("curves cross inside the exchanger") != std::string::npos ||
               e.find("temperatures cross at an end") != std::string::npos;
      };
      EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), names))
          << name << ": crosses by " << smallest << " K with no error";
      continue;
    }
    EXPECT_TRUE(errors.empty()) << name << ": " << errors.front();
    // The process side is the hot one: the approaches, second minus first,
    // and the mean are negative.
    EXPECT_NEAR(-x.q("MTD"), given / resistance, 1e-2 * given / resistance) << name;
  }
}

// A go that reaches the unit before its process drum was ever calculated
// (as a pass of a flowsheet holding the unit first does) rates the drum's
// answer, not outlets never calculated: the drum is calculated first.
// Steam condensed from 420 K to 410 K at 4 bar (saturated at 416.8 K) on
// a two-phase stream of its own kind, so that the path between the ends is
// followed by flashes, heats the water-rich feed from 350 K to 370 K at
// 1 atm, counter-current. duty1 is the process side's enthalpy flow in
// less out; the mean difference is the utility's duty over the integral of
// dq / (Th - Tc) along the curves the test's own flashes rebuild
// (trapezoids over 400 intervals).
TEST_F(HeatTransferTest, GoBeforeTheProcessDrumRatesTheDrumsAnswer) {
  const std::string process = "StreamIdealLiquidVapor";
  for (const char* kind :
       {"StreamIdealLiquidVapor", "StreamPengRobinsonLiquidVapor", "StreamIapwsLiquidVapor"}) {
    SCOPED_TRACE(kind);
    Exchanger x(ExchangerCase{.utilityIn = kind, .utilityOut = kind});
    ASSERT_TRUE(x.process().isPristine());
    testing::internal::CaptureStdout();
    x.unit().go(1, 0);
    const auto flow = [](const Stream& s) { return mdotOf(s) * hOf(s); };
    const double heated = flow(x.out1()) - flow(x.in1());
    const double condensed = flow(x.in2()) - flow(x.out2());
    SideCurve hot(x.stream(kind, "HOTCURVE"), water(), 0.1, 420.0, 4e5, -1.0);
    SideCurve cold(x.stream(process, "COLDCURVE"), wetWater(), 1.0, 350.0, 101325.0, 1.0);
    constexpr int intervals = 400;
    double resistance = 0.0; // integral of dq / (Th - Tc) [W/K]
    double before = 0.0;
    for (int i = 0; i <= intervals; ++i) {
      const double u = static_cast<double>(i) / intervals;
      const double d = hot.T(u * condensed) - cold.T((1.0 - u) * heated);
      if (i > 0) resistance += 0.5 * (1.0 / before + 1.0 / d) * condensed / intervals;
      before = d;
    }
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(hot.failed() || cold.failed());
    const std::vector<std::string>& errors = x.unit().errors();
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    EXPECT_FALSE(x.process().isPristine());
    EXPECT_NEAR(x.out1().temperature.value(), 370.0, 1e-9);
    EXPECT_NEAR(x.q("T1"), 370.0, 1e-9);
    EXPECT_NEAR(x.q("T2"), 410.0, 1e-9);
    EXPECT_NEAR(-x.q("duty1"), heated, 1e-6 * heated);
    EXPECT_NEAR(x.q("MTD"), condensed / resistance, 1e-3 * condensed / resistance);
  }
}

// The flashes that follow a side's curve record their failures on the
// unit, and a failure met again further along is said once. The process
// drum's outlet is left as a stream never calculated (298.15 K, 10000 kg/h)
// after the drum's answer: the water-rich side then seems to take up some
// 15 MW, which no state of it below 1500 K, where its models' ranges end,
// holds (about 5 MW take 1 kg/s of it from 350 K to 1500 K as a vapour: to
// 373 K about 0.1 MW, boiling 2.26 MW, superheating 1127 K at about
// 2.3 kJ/(kg K) 2.6 MW).
TEST_F(HeatTransferTest, AProfileFlashFailingAgainIsNamedOnce) {
  const std::string kind = "StreamIdealLiquidVapor";
  Exchanger x(ExchangerCase{.utilityIn = kind, .utilityOut = kind});
  testing::internal::CaptureStdout();
  x.process().go(1, 0);
  x.out1() = x.stream(kind, "NEVER");
  x.unit().go(1, 0);
  testing::internal::GetCapturedStdout();
  const std::vector<std::string>& errors = x.unit().errors();
  ASSERT_FALSE(errors.empty());
  const std::set<std::string> distinct(errors.begin(), errors.end());
  EXPECT_EQ(distinct.size(), errors.size()) << ::testing::PrintToString(errors);
}

// Steam condensed from a vapour stream into a liquid one has no stream
// whose flashes follow it from end to end. At constant pressure a side's
// temperature rises with its enthalpy, so the hot side stays at or above
// its outlet and the cold side at or below its own: with the hot outlet at
// or above the cold outlet the curves cannot cross anywhere; below it they
// may, and the rating is an error. The condensate leaves below 416.8 K, the
// saturation temperature of water at 4 bar (steam tables), so each row
// condenses.
TEST_F(HeatTransferTest, CondensingBetweenSingleSideStreamTypesIsVouchedForByItsEnds) {
  struct Row {
    double utilityOutT; // K, steam from 420 K at 4 bar
    double processOutT; // K, wet water from 350 K at 1 atm
    bool counter;
    bool vouched;
  };
  // clang-format off
  const Row rows[] = {
      {.utilityOutT = 410.0, .processOutT = 370.0, .counter = true,  .vouched = true},
      {.utilityOutT = 370.0, .processOutT = 370.0, .counter = false, .vouched = true},
      {.utilityOutT = 360.0, .processOutT = 370.0, .counter = true,  .vouched = false},
      {.utilityOutT = 365.0, .processOutT = 372.0, .counter = true,  .vouched = false},
  };
  // clang-format on
  for (const Row& r : rows) {
    const std::string name = std::to_string(r.utilityOutT) + " K / " +
                             std::to_string(r.processOutT) + (r.counter ? " K counter" : " K co");
    SCOPED_TRACE(name);
    ExchangerCase plant{.processT = r.processOutT, .utilityT = r.utilityOutT};
    ASSERT_LT(plant.utilityT, 416.8);
    Exchanger x(plant);
    x.unit().flowoption2 = std::string(r.counter ? "backward" : "forward");
    x.go();
    ASSERT_EQ(x.in2().nphases(), 1);
    ASSERT_EQ(x.out2().nphases(), 1);
    const std::vector<std::string>& errors = x.unit().errors();
    if (r.vouched) {
      EXPECT_TRUE(errors.empty()) << errors.front();
      EXPECT_GE(x.out2().temperature.value(), x.out1().temperature.value());
      continue;
    }
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    std::ostringstream below;
    below << "the curves may cross: the hot outlet is " << r.processOutT - r.utilityOutT
          << " K below the cold outlet";
    EXPECT_THAT(errors.front(), HasSubstr(below.str()));
  }
}

// Inputs no heat-transfer unit or rating can have are refused with an
// error naming them on the unit, before anything is calculated: an
// efficiency outside (0, 1] (duty2 = -duty1 / eta), a tube length or
// diameter not above 0, a wall thickness or a fouling resistance below 0.
// A film coefficient the rating computes is no input.
TEST_F(HeatTransferTest, RefusesImpossibleInputs) {
  struct Row {
    const char* name;
    const char* tag;
    double value;
    const char* unit;
    bool ofRating;
    std::string error; // none: calculated
  };
  // clang-format off
  const Row rows[] = {
      {.name = "efficiency above 1",   .tag = "eta", .value = 1.5,  .unit = "",        .ofRating = false, .error = "eta = 1.5: Heat transfer efficiency process duty divided by utility duty must be above 0 and at most 1"},
      {.name = "no efficiency",        .tag = "eta", .value = 0.0,  .unit = "",        .ofRating = false, .error = "eta = 0: Heat transfer efficiency process duty divided by utility duty must be above 0 and at most 1"},
      {.name = "negative tube length", .tag = "L",   .value = -1.0, .unit = "m",       .ofRating = true,  .error = "L = -1: Length of tubes must be above 0"},
      {.name = "no tube diameter",     .tag = "de",  .value = 0.0,  .unit = "m",       .ofRating = true,  .error = "de = 0: Tube external diameter must be above 0"},
      {.name = "negative wall",        .tag = "s",   .value = -1e-3, .unit = "m",      .ofRating = true,  .error = "s = -0.001: Tube thickness must be 0 or more"},
      {.name = "negative fouling",     .tag = "R2f", .value = -1e-4, .unit = "m2*K/W", .ofRating = true,  .error = "R2f = -0.0001: Utility side fouling thermal resistance must be 0 or more"},
      {.name = "film coefficient a result", .tag = "U1", .value = -5.0, .unit = "W/(m2*K)", .ofRating = true, .error = ""},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ExchangerCase plant;
    plant.ratings = {"RatingHeatShellAndTubeHeater"};
    Exchanger x(plant);
    x.unit().setup();
    Model& owner = row.ofRating ? static_cast<Model&>(x.rating(0)) : x.unit();
    owner.Q(row.tag) = Value(row.value, row.unit);
    x.process().go(1, 0);
    const double before = x.out2().temperature.value();
    const int calculations = x.unit().calculations();
    x.unit().go(1, 0);
    if (row.error.empty()) {
      EXPECT_TRUE(x.unit().errors().empty()) << x.unit().errors().front();
      EXPECT_GT(x.rating(0).U1.value(), 0.0);
      continue;
    }
    EXPECT_EQ(x.unit().errors(), std::vector<std::string>{row.error});
    EXPECT_EQ(x.out2().temperature.value(), before);
    EXPECT_EQ(x.unit().calculations(), calculations);
    EXPECT_EQ(x.rating(0).calculations(), 0);
  }
}

} // namespace
