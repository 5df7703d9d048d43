// The cross-flow reboiler: its structure for one, two and three zones, the
// setup of the zones, the set-points pre passes down, the assignments
// of makeUserEquations, a missing number of zones and a restored reboiler.

#include "CompositeUnitTestSupport.h"

#include "../../persistency/test/RecordingStore.h"
#include "vurex/flowsheet/ReboilerCrossFlow.h"
#include "vurex/flowsheet/Zone.h"
#include "vurex/units/Divider.h"

namespace {

using namespace compositetest;

class ReboilerCrossFlowTest : public CompositeUnitTest {
 protected:
  std::unique_ptr<ReboilerCrossFlow> make(int zones) {
    return makeRoot<ReboilerCrossFlow>(
        "ReboilerCrossFlow",
        withThermosiphon(Defaults("R", "reboiler")).setInteger("zones", zones));
  }
  // The assignments makeUserEquations makes, in their order.
  static std::vector<const Assignment*> userAssignments(ReboilerCrossFlow& r) {
    auto position = r.firstAssignment();
    r.makeUserEquations(position);
    std::vector<const Assignment*> list;
    for (const auto& a : r.assignments())
      list.push_back(a.get());
    return list;
  }
  static std::vector<std::string> assignmentNames(const ReboilerCrossFlow& r) {
    std::vector<std::string> names;
    for (const auto& a : r.assignments())
      names.push_back(a->tag);
    return names;
  }
};

struct StructureRow {
  int zones;
  std::vector<double> pressureShares; // after setup
  std::vector<double> vapourShares;   // COLD.alfa / coldAlfa after pre
  std::vector<std::string> assignments;
};

// clang-format off
const StructureRow structureRows[] = {
    {.zones = 1, .pressureShares = {0.8}, .vapourShares = {1.0},
     .assignments = {"distribute area", "balance pressures"}},
    {.zones = 2, .pressureShares = {0.8, 0.2}, .vapourShares = {0.0, 1.0},
     .assignments = {"flow partition", "distribute area", "balance pressures",
                     "distribute area", "balance pressures"}},
    {.zones = 3, .pressureShares = {0.8, 0.1, 0.1}, .vapourShares = {0.0, 0.5, 1.0},
     .assignments = {"flow partition", "distribute area", "balance pressures",
                     "flow partition", "distribute area", "balance pressures",
                     "distribute area", "balance pressures"}},
};
// clang-format on

TEST_F(ReboilerCrossFlowTest, ZonesSharesVapourProfileAndAssignments) {
  for (const StructureRow& row : structureRows) {
    SCOPED_TRACE("zones = " + std::to_string(row.zones));
    auto r = make(row.zones);
    EXPECT_EQ(r->zones.value(), row.zones);
    EXPECT_EQ(r->I("SPLIT.nOutlets"), row.zones);
    EXPECT_EQ(dynamic_cast<Divider&>(r->at("SPLIT")).nOut.value(), row.zones);
    EXPECT_EQ(r->maxNIn.value(), 4);
    EXPECT_EQ(r->maxNOut.value(), 4);
    // Three streams per zone but one, and SL, STMIN, the last A and WATOU.
    EXPECT_EQ(r->children().size(),
              static_cast<std::size_t>(2 + 2 + row.zones + 3 * row.zones - 1 + 4));
    r->setup();
    r->coldAlfa.set(0.4, "");
    for (int j = 0; j < row.zones; ++j) {
      SCOPED_TRACE("zone " + std::to_string(j));
      Zone& hx = r->zone(j);
      EXPECT_NEAR(r->deltaPfraction[static_cast<std::size_t>(j)].value(),
                  row.pressureShares[static_cast<std::size_t>(j)], 1e-15);
      EXPECT_EQ(hx.S("HOT.option"), "DT");
      EXPECT_EQ(hx.S("COLD.option"), "PA");
      EXPECT_DOUBLE_EQ(hx.Q("HOT.deltaP").value(), 20000.0);
      EXPECT_TRUE(hx.Q("HOT.deltaP").input());
    }
    withoutError([&] { r->pre(1, 0); });
    for (int j = 0; j < row.zones; ++j)
      EXPECT_DOUBLE_EQ(r->zone(j).Q("COLD.alfa").value(),
                       0.4 * row.vapourShares[static_cast<std::size_t>(j)]);
    // The same assignments in the same order on every pass.
    for (int pass = 0; pass < 2; ++pass) {
      auto position = r->firstAssignment();
      withoutError([&] { r->makeSequentialAssembly(position); });
      EXPECT_EQ(assignmentNames(*r), row.assignments);
      EXPECT_EQ(position, r->assignments().end());
    }
  }
}

TEST_F(ReboilerCrossFlowTest, AssignmentsCarryTheirTextsAndKeepEqualZonesSplit) {
  auto r = make(3);
  r->setup();
  for (int j = 0; j < 3; ++j) {
    r->zone(j).Q("HOT.factor") = Value(1.7);
    r->zone(j).Q("HOT:ratings[0].Areq") = Value(2.0 + j, "m2");
    r->zone(j).Q("HOT:ratings[0].deltaP_1") = Value(1000.0 * (1 + j), "Pa");
  }
  r->Q("SPLIT.outSplit", 0) = Value(0.3);
  r->Q("SPLIT.outSplit", 1) = Value(0.5);
  r->L.set(6.0, "m");
  const std::vector<const Assignment*> list = userAssignments(*r);
  ASSERT_EQ(list.size(), 8u);
  EXPECT_EQ(list[0]->expression, "Q(\"SPLIT.outSplit\", j) * hx->Q(\"HOT.factor\") / steamFactor");
  EXPECT_EQ(list[1]->expression, "hx->Q(\"HOT:ratings[0].Areq\") / Areq");
  EXPECT_EQ(list[2]->expression, "hx->Q(\"HOT:ratings[0].deltaP_1\") / deltaP_1");
  // Equal steam factors: the split fractions stay.
  EXPECT_DOUBLE_EQ(r->factor.value(), 1.7);
  EXPECT_DOUBLE_EQ(list[0]->RHS.value(), 0.3);
  EXPECT_DOUBLE_EQ(list[3]->RHS.value(), 0.5);
  // Shares of area and pressure drop; the length follows the present share.
  EXPECT_DOUBLE_EQ(r->Areq.value(), 9.0);
  EXPECT_DOUBLE_EQ(list[1]->RHS.value(), 2.0 / 9.0);
  EXPECT_DOUBLE_EQ(list[7]->RHS.value(), 3000.0 / 6000.0);
  for (int j = 0; j < 3; ++j)
    EXPECT_DOUBLE_EQ(r->zone(j).Q("HOT:ratings[0].L").value(),
                     6.0 * r->Lfraction[static_cast<std::size_t>(j)].value());
  EXPECT_TRUE(r->Lfraction[0].output());
  EXPECT_FALSE(r->Lfraction[0].input());
}

// Each zone's new share of the steam is the share of all the steam needed
// that it needs: zone j needs split_j x factor_j of the steam given, so by
// hand, shares 0.9, 0.05 and the rest 0.05 at factors 3, 0 and 0 give the
// first zone 0.9 x 3 / 2.7 = 1 and the others 0; 0.3, 0.5 and 0.2 at 1, 2
// and 4 give 0.3 / 2.1, 1.0 / 2.1 and, the divider's rest, 0.8 / 2.1. Over
// the plain mean of the factors the first would be 2.7, past any share.
TEST_F(ReboilerCrossFlowTest, SteamSharesAreTheSharesOfTheSteamTheZonesNeed) {
  struct Row {
    double split0, split1;
    double factors[3];
    double share0, share1;
  };
  const Row rows[] = {
      {0.9, 0.05, {3.0, 0.0, 0.0}, 1.0, 0.0},
      {0.3, 0.5, {1.0, 2.0, 4.0}, 0.3 / 2.1, 1.0 / 2.1},
  };
  for (const Row& row : rows) {
    auto r = make(3);
    r->setup();
    for (int j = 0; j < 3; ++j)
      r->zone(j).Q("HOT.factor") = Value(row.factors[j]);
    r->Q("SPLIT.outSplit", 0) = Value(row.split0);
    r->Q("SPLIT.outSplit", 1) = Value(row.split1);
    const std::vector<const Assignment*> list = userAssignments(*r);
    ASSERT_EQ(list.size(), 8u);
    EXPECT_NEAR(list[0]->RHS.value(), row.share0, 1e-15);
    EXPECT_NEAR(list[3]->RHS.value(), row.share1, 1e-15);
  }
}

struct SteamRow {
  double steamPressure; // Pa
  double condensing;    // K
};

TEST_F(ReboilerCrossFlowTest, PrePassesPressuresGeometryAndCondensingTemperature) {
  // clang-format off
  const SteamRow rows[] = {
      {.steamPressure = 5e5,      .condensing = 423.6587},
      {.steamPressure = 121325.0, .condensing = 373.2918},
  };
  // clang-format on
  for (const SteamRow& row : rows) {
    SCOPED_TRACE(row.steamPressure);
    auto r = make(3);
    r->setup();
    r->Q("SL.P") = Value(3e5, "Pa");
    r->Q("STMIN.P") = Value(row.steamPressure, "Pa");
    r->coldP.set(2e5, "Pa");
    r->N.set(120.0, "");
    r->L.set(3.0, "m");
    r->R1f.set(1e-4, "m2*K/W");
    r->Lfraction[1] = Value(0.5);
    const std::string trace = printed([&] { r->pre(1, 0); });
    EXPECT_THAT(trace, ::testing::HasSubstr("ReboilerCrossFlow::pre"));
    EXPECT_THAT(trace, ::testing::HasSubstr("Entered for R"));
    EXPECT_THAT(trace, ::testing::HasSubstr("Done"));
    const double pressures[] = {2.2e5, 2.1e5, 2.0e5};
    for (int j = 0; j < 3; ++j) {
      SCOPED_TRACE(j);
      Zone& hx = r->zone(j);
      EXPECT_NEAR(hx.Q("COLD.P").value(), pressures[j], 1e-9);
      EXPECT_NEAR(hx.Q("HOT.T").value(), row.condensing, 5e-5);
      EXPECT_EQ(hx.Q("HOT.T").unitString(), "K");
      EXPECT_DOUBLE_EQ(hx.Q("HOT:ratings[0].N").value(), 120.0);
      EXPECT_DOUBLE_EQ(hx.Q("HOT:ratings[0].L").value(),
                       3.0 * r->Lfraction[static_cast<std::size_t>(j)].value());
      EXPECT_DOUBLE_EQ(hx.Q("HOT:ratings[0].de").value(), 0.025);
      EXPECT_DOUBLE_EQ(hx.Q("HOT:ratings[0].s").value(), 0.002);
      EXPECT_DOUBLE_EQ(hx.Q("HOT:ratings[0].R1f").value(), 1e-4);
      EXPECT_DOUBLE_EQ(hx.Q("HOT:ratings[0].R2f").value(), 0.0);
    }
  }
}

// The tube geometry and fouling passed down to the zones' ratings no tube
// can have are refused with an error naming the reboiler's own item, and
// nothing is calculated; the smallest values a tube can have are taken.
TEST_F(ReboilerCrossFlowTest, ImpossiblePassedGeometryIsRefused) {
  struct Row {
    const char* tag;
    double value;
    const char* unit;
    std::string error; // none: taken
  };
  // clang-format off
  const Row rows[] = {
      {.tag = "N",   .value = 0.0,   .unit = "",       .error = "N = 0: Number of tubes must be above 0"},
      {.tag = "L",   .value = -1.0,  .unit = "m",      .error = "L = -1: Length of tubes must be above 0"},
      {.tag = "de",  .value = 0.0,   .unit = "m",      .error = "de = 0: Tube external diameter must be above 0"},
      {.tag = "s",   .value = -1e-3, .unit = "m",      .error = "s = -0.001: Tube thickness must be 0 or more"},
      {.tag = "R1f", .value = -1e-4, .unit = "m2*K/W", .error = "R1f = -0.0001: Process side fouling thermal resistance must be 0 or more"},
      {.tag = "R2f", .value = -1e-4, .unit = "m2*K/W", .error = "R2f = -0.0001: Utility side fouling thermal resistance must be 0 or more"},
      {.tag = "s",   .value = 0.0,   .unit = "m",      .error = ""},
      {.tag = "R2f", .value = 0.0,   .unit = "m2*K/W", .error = ""},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.tag) + " " + std::to_string(row.value));
    auto r = make(2);
    r->setup();
    r->coldP.set(2e5, "Pa");
    Value& item = r->Q(row.tag);
    item = Value(row.value, row.unit);
    if (row.error.empty()) {
      EXPECT_EQ(r->inputBounds().refusal(item, row.value), "");
      continue;
    }
    r->go(1, 0);
    EXPECT_EQ(r->errors(), std::vector<std::string>{row.error});
    EXPECT_EQ(r->calculations(), 0);
  }
}

TEST_F(ReboilerCrossFlowTest, AMissingNumberOfZonesIsRefused) {
  const std::string message = messageOf([] {
    makeRoot<ReboilerCrossFlow>("ReboilerCrossFlow", withThermosiphon(Defaults("R", "reboiler")));
  });
  EXPECT_THAT(message,
              ::testing::HasSubstr("Integer parameter zones = -1 must be stricly greater than 0"));
}

TEST_F(ReboilerCrossFlowTest, ARestoredReboilerKeepsItsZonesAndCreatesNoChild) {
  auto r = make(2);
  RecordingStore store;
  store.firstFreeId = 1000;
  const int id = r->insert(store);
  const std::unique_ptr<Node> node =
      NodeFactory::create("ReboilerCrossFlow", Defaults(), id, &store, nullptr, nullptr);
  auto& restored = dynamic_cast<ReboilerCrossFlow&>(*node);
  EXPECT_EQ(restored.zones.value(), 2);
  EXPECT_EQ(restored.zoneCount(), 2);
  EXPECT_EQ(restored.children().size(), r->children().size());
  EXPECT_EQ(restored.deltaPfraction.size(), 2u);
  EXPECT_EQ(restored.maxNIn.value(), 4);
  EXPECT_TRUE(restored.A.output());
  // The restored zones' ratings bound the geometry passed down to them.
  EXPECT_EQ(restored.inputBounds().refusal(restored.L, -1.0), "Length of tubes must be above 0");
  std::string steam = "steam";
  restored.translate(steam);
  EXPECT_EQ(steam, "in2");
}

} // namespace

namespace {

using namespace compositetest;
using unittest::mdotOf;

// A two-zone reboiler in a host, one thermosiphon rating per zone, heating
// water at 2 bar to its boiling point in the first zone and boiling it in
// the second, with steam at 5 bar on the IAPWS streams (the rating needs a
// vapour on its steam inlet and a liquid on its condensate outlet). Two
// zones keep every zone inlet liquid: after a vapour-fraction flash a boiling
// liquid-solid-vapour stream carries a trace of solid phase without density,
// so its total density is 0 and the acceleration drop of a zone fed by it
// is infinite.
class ReboilerPhysicsTest : public CompositeUnitTest {
 protected:
  static constexpr int zones = 2;
  void SetUp() override {
    CompositeUnitTest::SetUp();
    Defaults settings = withThermosiphon(Defaults());
    settings.setInteger("zones", zones);
    host = std::make_unique<Host>("ReboilerCrossFlow", settings);
    const std::string nrtl = "StreamNrtl2LiquidSolidVapor";
    liquid = &host->feedInto(nrtl, "L", "liquid");
    steam = &host->feedInto("StreamIapwsVapor", "S", "steam");
    mixture = &host->productOf(nrtl, "M", "mixture");
    water = &host->productOf("StreamIapwsLiquid", "W", "water");
    feed(*liquid, {0.0, 0.0, 1.0, 0.0, 0.0}, 1.0, 385.0, 2e5);
    feed(*steam, {0.0, 0.0, 1.0, 0.0, 0.0}, 0.5, 440.0, 5e5);
  }
  ReboilerCrossFlow& reboiler() { return host->unit<ReboilerCrossFlow>(); }
  std::unique_ptr<Host> host;
  Stream* liquid = nullptr;
  Stream* steam = nullptr;
  Stream* mixture = nullptr;
  Stream* water = nullptr;
};

TEST_F(ReboilerPhysicsTest, ConvergedZonesShareSteamLengthAndPressureDrop) {
  ReboilerCrossFlow& r = reboiler();
  r.coldP.set(1.8e5, "Pa");
  r.coldAlfa.set(0.2, "");
  r.N.set(120.0, "");
  r.L.set(3.0, "m");
  // The shell around the tubes: five baffles of 25 % cut in a 0.6 m shell.
  for (int j = 0; j < zones; ++j) {
    Zone& hx = r.zone(j);
    hx.Q("HOT:ratings[0].D") = Value(0.6, "m");
    hx.Q("HOT:ratings[0].b") = Value(5.0);
    hx.Q("HOT:ratings[0].c") = Value(0.25);
    hx.Q("HOT:ratings[0].d1") = Value(0.15, "m");
  }
  // A tight iteration tolerance: the assignments then hold to 1e-6.
  r.seqTol.set(1e-9, "");
  bool converged = false;
  withoutError([&] {
    host->fs->setup();
    // A pass that ends short of convergence is the start of the next
    // (through go, a failed calculation would give the numbers back).
    for (int pass = 0; pass < 40 && !converged; ++pass) {
      host->fs->evaluate(1, 0);
      converged = r.seqErr.value() < r.seqTol.value();
    }
  });
  ASSERT_TRUE(converged) << "seqErr " << r.seqErr.value();
  EXPECT_TRUE(r.errors().empty()) << ::testing::PrintToString(r.errors());
  for (int j = 0; j < zones; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(r.zone(j).at("HOT").at("ratings[0]").type(), "RatingHeatShellAndTubeThermosiphon");
    EXPECT_TRUE(r.zone(j).errors().empty()) << ::testing::PrintToString(r.zone(j).errors());
  }
  // Every assignment holds.
  const double tolerance = 1e-6;
  double lengthShares = 0.0;
  double pressureShares = 0.0;
  for (int j = 0; j < zones; ++j) {
    SCOPED_TRACE(j);
    Zone& hx = r.zone(j);
    const auto k = static_cast<std::size_t>(j);
    EXPECT_NEAR(hx.Q("HOT.factor").value(), r.factor.value(), tolerance * r.factor.value());
    EXPECT_NEAR(r.Lfraction[k].value(), hx.Q("HOT:ratings[0].Areq").value() / r.Areq.value(),
                tolerance);
    EXPECT_NEAR(r.deltaPfraction[k].value(),
                hx.Q("HOT:ratings[0].deltaP_1").value() / r.deltaP_1.value(), tolerance);
    lengthShares += r.Lfraction[k].value();
    pressureShares += r.deltaPfraction[k].value();
  }
  EXPECT_NEAR(lengthShares, 1.0, tolerance);
  EXPECT_NEAR(pressureShares, 1.0, tolerance);
  // The divider gives the last zone the rest of the steam.
  double splits = 0.0;
  for (const Value& f : dynamic_cast<Divider&>(r.at("SPLIT")).fractions())
    splits += f.value();
  EXPECT_NEAR(splits, 1.0, 1e-12);
  EXPECT_NEAR(r.zone(zones - 1).Q("COLD.P").value(), 1.8e5, tolerance * 1.8e5);
  EXPECT_NEAR(mixture->Q("P").value(), 1.8e5, tolerance * 1.8e5);
  // Each side keeps its mass: the process side from SL to the last zone's
  // outlet, the steam side from STMIN to WATOU.
  const auto massOf = [&](const char* tag) { return mdotOf(dynamic_cast<Stream&>(r.at(tag))); };
  const std::string last = "A[" + std::to_string(zones - 1) + "]";
  EXPECT_NEAR(massOf("SL"), massOf(last.c_str()), 1e-9 * massOf("SL"));
  EXPECT_NEAR(massOf("STMIN"), massOf("WATOU"), 1e-9 * massOf("STMIN"));
  EXPECT_NEAR(mdotOf(*liquid), mdotOf(*mixture), 1e-9 * mdotOf(*liquid));
  EXPECT_NEAR(mdotOf(*steam), mdotOf(*water), 1e-9 * mdotOf(*steam));
  // The reboiler boils: heat flows into the process side.
  EXPECT_LT(r.duty.value(), 0.0);
  EXPECT_GT(r.A.value(), 0.0);
}

} // namespace
