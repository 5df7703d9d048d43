// The pressure-swing unit: recovery by option, the splits from recovery and
// purity, the separator and flash settings, the range warnings, a list
// without hydrogen, its ports, limits and drawing sides, and a solved unit.

#include "CompositeUnitTestSupport.h"

#include "../../persistency/test/RecordingStore.h"
#include "vurex/flowsheet/PressureSwingAbsorption.h"

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace pressureswingabsorptiontest {

namespace {

using namespace compositetest;

// Tests the hydrogen separation at two levels. Most tests set the feed stream S01 directly and
// call pre or post by hand: pre turns feed, option, recovery and purity into separator splits and
// flash settings, and post checks the feed against its ranges and counts the calculation. The
// others place the unit in a host to check its ports and one full solution. The component list is
// shared by the whole program, so a test that needs hydrogen sets its list before it builds the
// unit.
const std::string streamType = "StreamIdealLiquidVapor";

// Leaves the component list as the base fixture has it, so tests written directly on this class
// start without hydrogen unless they set a list themselves.
class PressureSwingAbsorptionTest : public CompositeUnitTest {
 protected:
  // The unit is its own root here, without a surrounding flowsheet. Its tag "PSA" is the model
  // name that the error messages quote.
  static std::unique_ptr<PressureSwingAbsorption> make() {
    return makeRoot<PressureSwingAbsorption>("PressureSwingAbsorption",
                                             Defaults("PSA", "hydrogen unit"));
  }
};

// On the seven-component list, a unit whose feed S01 holds `hydrogen` with
// the impurities in fixed shares, at T and P set as plain values.
class FedUnitTest : public PressureSwingAbsorptionTest {
 protected:
  // The list has to be set before the unit is made, since compositions and splits are indexed by
  // component.
  void SetUp() override {
    PressureSwingAbsorptionTest::SetUp();
    useComponents(hydrogenList());
    unit = make();
  }
  // The impurity shares add up to 1, so the fractions sum to 1 for any hydrogen content. For 0.75
  // the rest is 0.25, which gives CO 0.1, CO2 0.075, CH4 0.05, and N2 and H2O 0.0125 each. O2 is
  // in the list but gets no share.
  void feedAt(double P, double T, double hydrogen) {
    const double rest = 1.0 - hydrogen;
    // clang-format off
    const std::vector<double> z = fractionsOf({
        {"H2", hydrogen}, {"CO", 0.4 * rest}, {"CO2", 0.3 * rest}, {"CH4", 0.2 * rest},
        {"N2", 0.05 * rest}, {"H2O", 0.05 * rest}});
    // clang-format on
    for (int i = 0; i < NCOMPONENTS; ++i)
      unit->Q("S01:Tphase.x", i) = Value(z[static_cast<std::size_t>(i)]);
    // Written straight into the stream, without solving its state: pre and post can thus be tried
    // at values such as a pressure of 0.
    unit->Q("S01.P") = Value(P, "Pa");
    unit->Q("S01.T") = Value(T, "K");
  }
  // Row 0 of the splits belongs to the separator's first outlet, the one that leads to the
  // hydrogen product, so each entry is the share of a component that ends up there.
  std::vector<double> splits() {
    std::vector<double> s;
    for (int i = 0; i < NCOMPONENTS; ++i)
      s.push_back(unit->Q("SEPARATOR.outSplit", 0, i).value());
    return s;
  }
  std::unique_ptr<PressureSwingAbsorption> unit;
};

struct RecoveryRow {
  const char* name;
  std::string option;
  double pressure; // Pa
  double recovery;
};

// The calculated recovery is 1 - 10^(-0.07 - 0.7 P / 1.5 MPa). At P = 0 that is 1 - 10^-0.07 =
// 0.14886, and at 1.5 MPa it is 1 - 10^-0.77 = 0.83018. With "fixed" the pressure has no
// influence.
TEST_F(FedUnitTest, RecoveryByOption) {
  // clang-format off
  const RecoveryRow rows[] = {
      {.name = "vacuum",     .option = "calculated", .pressure = 0.0,   .recovery = 0.14886},
      {.name = "1 MPa",      .option = "calculated", .pressure = 1e6,   .recovery = 0.70937},
      {.name = "1.5 MPa",    .option = "calculated", .pressure = 1.5e6, .recovery = 0.8301756},
      {.name = "fixed at 0", .option = "fixed",      .pressure = 0.0,   .recovery = 0.7},
      {.name = "fixed",      .option = "fixed",      .pressure = 1.5e6, .recovery = 0.7},
  };
  // clang-format on
  for (const RecoveryRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Set anew in every row, because a "calculated" row overwrites the member and the "fixed" rows
    // need to find 0.7 again.
    unit->recovery = Value(0.7);
    unit->option = row.option;
    feedAt(row.pressure, 300.0, 0.75);
    withoutError([&] { unit->pre(1, 0); });
    EXPECT_NEAR(unit->recovery.value(), row.recovery, 5e-6);
    // The hydrogen split is the recovery itself, in both modes.
    EXPECT_DOUBLE_EQ(unit->Q("SEPARATOR.outSplit", 0, "H2").value(), unit->recovery.value());
    EXPECT_FALSE(unit->recovery.input());
    EXPECT_FALSE(unit->recovery.output());
  }
}

TEST_F(FedUnitTest, AnUnknownOptionFailsBeforeAnySplitChanges) {
  feedAt(1e6, 300.0, 0.75);
  // A successful pass with the default option comes first, so that there are known splits and a
  // known recovery to compare with.
  withoutError([&] { unit->pre(1, 0); });
  const std::vector<double> before = splits();
  const double recovery = unit->recovery.value();
  unit->option = "Fixed";
  // The new pressure makes the comparison tell something: had the recovery been calculated again,
  // it would have moved from 0.70937 to 0.83018. The option is matched with its case, so "Fixed"
  // is not "fixed".
  unit->Q("S01.P") = Value(1.5e6, "Pa");
  const std::string message = messageOf([&] { unit->pre(1, 0); });
  EXPECT_THAT(message, ::testing::HasSubstr("Model browsing error: Object Fixed not found in "
                                            "model PSA of type Recovery mode"));
  EXPECT_THAT(message, ::testing::HasSubstr("Called from function: PressureSwingAbsorption::pre"));
  EXPECT_EQ(splits(), before);
  EXPECT_EQ(unit->recovery.value(), recovery);
}

struct SplitRow {
  const char* name;
  double hydrogen; // feed mole fraction
  double recovery;
  double purity;
  double impuritySplit;
};

TEST_F(FedUnitTest, SplitsFromRecoveryAndPurity) {
  // clang-format off
  const SplitRow rows[] = {
      {.name = "syngas",        .hydrogen = 0.75, .recovery = 0.8, .purity = 0.999,   .impuritySplit = 0.0024024024},
      {.name = "lean",          .hydrogen = 0.3,  .recovery = 0.6, .purity = 0.99,    .impuritySplit = 0.3 * 0.6 * 0.01 / (0.99 * 0.7)},
      {.name = "pure hydrogen", .hydrogen = 1.0,  .recovery = 0.8, .purity = 0.99999, .impuritySplit = 0.0},
  };
  // clang-format on
  unit->option = "fixed";
  for (const SplitRow& row : rows) {
    SCOPED_TRACE(row.name);
    unit->recovery = Value(row.recovery);
    unit->purity = Value(row.purity);
    feedAt(1e6, 300.0, row.hydrogen);
    withoutError([&] { unit->pre(1, 0); });
    for (const std::string& name : hydrogenList()) {
      // All impurities share one split, whatever their own fraction in the feed, so a single
      // number per row is enough.
      const double expected = name == "H2" ? row.recovery : row.impuritySplit;
      EXPECT_NEAR(unit->Q("SEPARATOR.outSplit", 0, name).value(), expected, 1e-10) << name;
    }
  }
}

TEST_F(FedUnitTest, SeparatorAndFlashSettings) {
  feedAt(2e6, 305.0, 0.75);
  // Sets the flag beforehand, so the check below can tell a change of value alone from an
  // assignment that also resets the flag.
  unit->Q("SEPARATOR.T").setInput();
  withoutError([&] { unit->pre(1, 0); });
  EXPECT_EQ(unit->S("SEPARATOR.option"), "D");
  EXPECT_DOUBLE_EQ(unit->Q("SEPARATOR.deltaP").value(), 40000.0);
  // The separator works at the temperature of the feed, here 305 K.
  EXPECT_DOUBLE_EQ(unit->Q("SEPARATOR.T").value(), 305.0);
  EXPECT_TRUE(unit->Q("SEPARATOR.T").input()) << "pre leaves the flags";
  EXPECT_EQ(unit->S("F2.option"), "PT");
  // The flash settings do not follow the feed: the solved unit at the end, fed at 310 K instead of
  // 305 K, reaches the same pressure and temperature in its tail stream.
  EXPECT_NEAR(unit->Q("F2.P").value(), 115114.51, 5e-3);
  EXPECT_DOUBLE_EQ(unit->Q("F2.T").value(), 313.15);
}

struct WarningRow {
  const char* name;
  double P; // Pa
  double T; // K
  double hydrogen;
  std::vector<std::string> warnings;
};

// Each limit is tried on the value and just beyond it. The comparisons are strict: a feed exactly
// on a limit gives no warning. The last row breaks three ranges at once and fixes the order of the
// warnings as pressure, temperature, hydrogen.
TEST_F(FedUnitTest, RangeWarnings) {
  // The thresholds exactly, as the unit table gives them.
  const double pHigh = (Value(300.0, "psi") + Value(1.0, "atm")).value();
  // Built from the same units as the limits, because the "on" rows need the identical
  // floating-point number; a rounded literal could fall on the wrong side. The two checks below
  // tie the sums to plain numbers: 50 psi is 344737.86 Pa, and with 101325 Pa for the atmosphere
  // that makes 446062.86 Pa.
  const double pLow = (Value(50.0, "psi") + Value(1.0, "atm")).value();
  EXPECT_NEAR(pHigh, 2169752.19, 5e-3);
  EXPECT_NEAR(pLow, 446062.86, 5e-3);
  // clang-format off
  const WarningRow rows[] = {
      {.name = "inside",         .P = 1e6,        .T = 300.0,  .hydrogen = 0.5,  .warnings = {}},
      {.name = "1 bar",          .P = 1e5,        .T = 300.0,  .hydrogen = 0.5,  .warnings = {"Warning: inlet pressure too low"}},
      {.name = "on high P",      .P = pHigh,      .T = 300.0,  .hydrogen = 0.5,  .warnings = {}},
      {.name = "above high P",   .P = pHigh + 1,  .T = 300.0,  .hydrogen = 0.5,  .warnings = {"Warning: inlet pressure too high"}},
      {.name = "on low P",       .P = pLow,       .T = 300.0,  .hydrogen = 0.5,  .warnings = {}},
      {.name = "below low P",    .P = pLow - 1,   .T = 300.0,  .hydrogen = 0.5,  .warnings = {"Warning: inlet pressure too low"}},
      {.name = "on high T",      .P = 1e6,        .T = 323.15, .hydrogen = 0.5,  .warnings = {}},
      {.name = "above high T",   .P = 1e6,        .T = 323.16, .hydrogen = 0.5,  .warnings = {"Warning: inlet temperature too high"}},
      {.name = "on low T",       .P = 1e6,        .T = 277.15, .hydrogen = 0.5,  .warnings = {}},
      {.name = "below low T",    .P = 1e6,        .T = 277.14, .hydrogen = 0.5,  .warnings = {"Warning: inlet temperature too low"}},
      {.name = "on high H2",     .P = 1e6,        .T = 300.0,  .hydrogen = 0.99999, .warnings = {}},
      {.name = "pure H2",        .P = 1e6,        .T = 300.0,  .hydrogen = 1.0,  .warnings = {"Warning: inlet hydrogen concentration too high"}},
      {.name = "on low H2",      .P = 1e6,        .T = 300.0,  .hydrogen = 0.25, .warnings = {}},
      {.name = "below low H2",   .P = 1e6,        .T = 300.0,  .hydrogen = 0.24, .warnings = {"Warning: inlet hydrogen concentration too low"}},
      {.name = "all out",        .P = 3e6,        .T = 270.0,  .hydrogen = 0.1,
       .warnings = {"Warning: inlet pressure too high", "Warning: inlet temperature too low",
                    "Warning: inlet hydrogen concentration too low"}},
  };
  // clang-format on
  for (const WarningRow& row : rows) {
    SCOPED_TRACE(row.name);
    // One unit serves all rows, and its warnings would otherwise pile up from row to row.
    unit->resetErrors();
    feedAt(row.P, row.T, row.hydrogen);
    const int before = unit->calculations();
    // Called without pre, since the ranges concern only the feed. A warning is no error: the
    // calculation is still counted.
    withoutError([&] { unit->post(1, 0); });
    EXPECT_EQ(unit->warnings(), row.warnings);
    EXPECT_EQ(unit->calculations(), before + 1);
  }
}

TEST_F(PressureSwingAbsorptionTest, TheKernelListHasNoHydrogen) {
  auto unit = make();
  Stream& feedStream = dynamic_cast<Stream&>(unit->at("S01"));
  // At 1e5 Pa the feed lies below the lower pressure limit, while 300 K is within the temperature
  // range. So post has exactly one warning to give before it reaches the hydrogen check.
  feed(feedStream, unittest::dryGas(), 1.0, 300.0, 1e5);
  // The fixed recovery needs no formula, but pre still has to look up hydrogen for the splits.
  unit->option = "fixed";
  const std::string pre = messageOf([&] { unit->pre(1, 0); });
  EXPECT_THAT(pre, ::testing::HasSubstr("Non-existing component error: Component H2 not found in "
                                        "component list"));
  EXPECT_THAT(pre, ::testing::HasSubstr("Called from function: PressureSwingAbsorption::pre"));
  // Steps before the hydrogen look-up are done.
  EXPECT_EQ(unit->S("SEPARATOR.option"), "D");
  EXPECT_DOUBLE_EQ(unit->Q("SEPARATOR.T").value(), 300.0);
  // post adds the pressure warning, then fails at the hydrogen check
  // without counting.
  const int before = unit->calculations();
  const std::string post = messageOf([&] { unit->post(1, 0); });
  EXPECT_THAT(post, ::testing::HasSubstr("Component H2 not found"));
  EXPECT_THAT(post, ::testing::HasSubstr("Called from function: PressureSwingAbsorption::post"));
  EXPECT_EQ(unit->warnings(), std::vector<std::string>{"Warning: inlet pressure too low"});
  // The counter is raised only after the checks, so a calculation that fails in them is not
  // counted.
  EXPECT_EQ(unit->calculations(), before);
}

// Lists of the seven names less one: pre fails at the first look-up of the
// missing name; the splits set before it stay set.
struct MissingRow {
  std::string missing;
  // The rows reveal the order of the look-ups: hydrogen first, then H2O, N2, O2, CH4, CO and CO2.
  // Without CH4 the first three impurities are already set when pre stops; without CO2, five are.
  std::vector<std::string> setBefore; // impurity splits already set
};

TEST_F(PressureSwingAbsorptionTest, AMissingComponentStopsPreAtItsLookUp) {
  // clang-format off
  const MissingRow rows[] = {
      {.missing = "H2",  .setBefore = {}},
      {.missing = "H2O", .setBefore = {}},
      {.missing = "CH4", .setBefore = {"H2O", "N2", "O2"}},
      {.missing = "CO2", .setBefore = {"H2O", "N2", "O2", "CH4", "CO"}},
  };
  // clang-format on
  for (const MissingRow& row : rows) {
    SCOPED_TRACE(row.missing);
    std::vector<std::string> names;
    for (const std::string& name : hydrogenList())
      if (name != row.missing) names.push_back(name);
    // Must come before make, as the unit is to be built on the shortened list.
    useComponents(names);
    auto unit = make();
    unit->option = "fixed";
    // With hydrogen at 0.75, recovery 0.7 and purity 0.99999, the impurity split is about 2.1e-5:
    // small, but clearly not negative. Without hydrogen in the list there is no entry to write.
    if (row.missing != "H2") unit->Q("S01:Tphase.x", "H2") = Value(0.75);
    // -1 marks a split as untouched, since the shares that pre sets here cannot be negative.
    for (const std::string& name : names)
      if (name != "H2") unit->Q("SEPARATOR.outSplit", 0, name) = Value(-1.0);
    const std::string message = messageOf([&] { unit->pre(1, 0); });
    EXPECT_THAT(message, ::testing::HasSubstr("Non-existing component error: Component " +
                                              row.missing + " not found in component list"));
    EXPECT_THAT(message,
                ::testing::HasSubstr("Called from function: PressureSwingAbsorption::pre"));
    for (const std::string& name : names) {
      if (name == "H2") continue;
      const bool set =
          std::find(row.setBefore.begin(), row.setBefore.end(), name) != row.setBefore.end();
      // Checks both directions: names in setBefore must have lost the marker, and the others must
      // still have it.
      EXPECT_EQ(unit->Q("SEPARATOR.outSplit", 0, name).value() >= 0.0, set) << name;
    }
  }
}

// Outside names are translated to numbered ports: "in" to in1, "h2" to out1 and "offgas" to out2.
// Inside, the separator's first outlet goes straight to the sink as the product, while the second
// passes the flash before it leaves as the tail.
TEST_F(PressureSwingAbsorptionTest, PortsSynonymsAndSides) {
  Host host("PressureSwingAbsorption", Defaults());
  auto& unit = host.unit<PressureSwingAbsorption>();
  host.feedInto(streamType, "FEED", "in");
  host.productOf(streamType, "PRODUCT", "h2");
  host.productOf(streamType, "TAIL", "offgas");
  // Asks by the numbered port, although the streams were connected by synonym, so the translation
  // must have taken place at the connection.
  EXPECT_EQ(unit.edgeFromPort("in1"), "FEED");
  EXPECT_EQ(unit.edgeFromPort("out1"), "PRODUCT");
  EXPECT_EQ(unit.edgeFromPort("out2"), "TAIL");
  struct Row {
    std::string tag;
    // Unit and port in one string, joined by a blank just as the checks below join the stream's
    // own records.
    std::string from; // unit and port
    std::string to;
  };
  // clang-format off
  const Row streams[] = {
      {.tag = "S03", .from = "SEPARATOR out2", .to = "F2 in1"},
      {.tag = "S01", .from = "source out1",    .to = "SEPARATOR in1"},
      {.tag = "S02", .from = "SEPARATOR out1", .to = "sink in1"},
      {.tag = "S04", .from = "F2 out1",        .to = "sink in2"},
  };
  // clang-format on
  for (const Row& row : streams) {
    const Object& s = unit.at(row.tag);
    EXPECT_EQ(s.S("fromTAG") + " " + s.S("fromPort"), row.from) << row.tag;
    EXPECT_EQ(s.S("toTAG") + " " + s.S("toPort"), row.to) << row.tag;
  }
  EXPECT_EQ(unit.at("SEPARATOR").type(), "Separator");
  EXPECT_EQ(unit.I("SEPARATOR.nOutlets"), 2);
  EXPECT_EQ(unit.at("F2").type(), "FlashDrum");
  // clang-format off
  const std::pair<std::string, VertexBase::Location> sides[] = {
      {"out1", VertexBase::north}, {"out2", VertexBase::south}, {"in1", VertexBase::west},
      {"out3", VertexBase::west},  {"out", VertexBase::west},   {"out12", VertexBase::west}};
  // clang-format on
  for (const auto& [port, side] : sides)
    EXPECT_EQ(unit.locationFromPort(port), side) << port;
}

TEST_F(PressureSwingAbsorptionTest, MembersAndLimitsSurviveAStore) {
  auto unit = make();
  EXPECT_EQ(unit->maxNIn.value(), 2);
  EXPECT_EQ(unit->maxNOut.value(), 4);
  EXPECT_DOUBLE_EQ(unit->recovery.value(), 0.7);
  EXPECT_DOUBLE_EQ(unit->purity.value(), 0.99999);
  EXPECT_EQ(unit->option.value(), "calculated");
  // The constructor gives 2, so reading 3 after the restore shows that the stored value won.
  unit->maxNIn = 3; // stored values, not the constructor's
  unit->option = "fixed";
  unit->purity = Value(0.999);
  RecordingStore store;
  store.firstFreeId = 1000;
  const int id = unit->insert(store);
  // Empty Defaults leave the store as the source of all the values checked below.
  const std::unique_ptr<Node> node =
      NodeFactory::create("PressureSwingAbsorption", Defaults(), id, &store, nullptr, nullptr);
  auto& restored = dynamic_cast<PressureSwingAbsorption&>(*node);
  EXPECT_EQ(restored.maxNIn.value(), 3);
  EXPECT_EQ(restored.maxNOut.value(), 4);
  EXPECT_EQ(restored.option.value(), "fixed");
  EXPECT_DOUBLE_EQ(restored.purity.value(), 0.999);
  // The restored unit has to take its children from the store and must not build a second set
  // beside them.
  EXPECT_EQ(restored.children().size(), unit->children().size());
  for (const auto& [synonym, port] :
       std::vector<std::pair<std::string, std::string>>{{"h2", "out1"}, {"offgas", "out2"}}) {
    std::string name = synonym;
    // The argument is replaced in place by the port name. The synonyms have to work in a restored
    // unit as well as in a newly built one.
    restored.translate(name);
    EXPECT_EQ(name, port);
  }
}

// Solved on the seven-component list: the product holds hydrogen at the
// purity, the recovered share of the feed's hydrogen, and every component
// that enters leaves.
TEST_F(PressureSwingAbsorptionTest, SolvedUnitDeliversPurityAndRecovery) {
  useComponents(hydrogenList());
  Host host("PressureSwingAbsorption", Defaults());
  Stream& in = host.feedInto(streamType, "FEED", "in1");
  Stream& product = host.productOf(streamType, "PRODUCT", "h2");
  Stream& tail = host.productOf(streamType, "TAIL", "offgas");
  // clang-format off
  feed(in, fractionsOf({{"H2", 0.75}, {"CO", 0.1}, {"CO2", 0.08}, {"CH4", 0.04},
                        {"N2", 0.02}, {"H2O", 0.01}}), 1.0, 310.0, 2e6);
  // clang-format on
  auto& unit = host.unit<PressureSwingAbsorption>();
  // Changed before the calculation, because pre derives the impurity splits from it.
  unit.purity = Value(0.999);
  withoutError([&] {
    // The host is set up before it is run, and the unit is solved as one of its parts, together
    // with the streams around it.
    host.fs->setup();
    host.fs->go(1, 0);
  });
  EXPECT_TRUE(unit.errors().empty()) << ::testing::PrintToString(unit.errors());
  // The feed lies inside all ranges: 2 MPa is below the upper limit of about 2.17 MPa, and 310 K
  // and 0.75 hydrogen are well within theirs.
  EXPECT_TRUE(unit.warnings().empty()) << ::testing::PrintToString(unit.warnings());
  const int h2 = components.lookup("H2");
  const Phase::Mass& productPhase = *product.totalPhase();
  // Follows from the split formula: the product holds impurities and hydrogen in the ratio 0.001
  // to 0.999, whatever the recovery.
  EXPECT_NEAR(product.Q("Tphase.x", "H2").value(), 0.999, 1e-12);
  // The exponent is -0.07 - 0.9333 = -1.0033 at 2 MPa, which gives a recovery of about 0.9008.
  EXPECT_NEAR(unit.recovery.value(), 1.0 - std::pow(10.0, -0.07 - 0.7 * 2e6 / 1.5e6), 1e-12);
  // The tolerance is relative to the hydrogen fed, so the check does not depend on the size of the
  // flow.
  EXPECT_NEAR(productPhase.flow(h2).value(),
              unit.recovery.value() * in.totalPhase()->flow(h2).value(),
              1e-12 * in.totalPhase()->flow(h2).value());
  for (int j = 0; j < NCOMPONENTS; ++j) {
    SCOPED_TRACE(components[j]->name());
    const double fed = in.totalPhase()->flow(j).value();
    // The small term added to the flow keeps the tolerance above zero for a component that is not
    // fed, such as O2 here.
    EXPECT_NEAR(fed, productPhase.flow(j).value() + tail.totalPhase()->flow(j).value(),
                1e-12 * (fed + 1e-12));
  }
  // A positive deltaP of the separator is a pressure drop: the product leaves at 2000000 - 40000 =
  // 1960000 Pa. The tail instead has the pressure and temperature set for the flash.
  EXPECT_NEAR(product.Q("P").value(), 2e6 - 4e4, 1e-6);
  EXPECT_NEAR(tail.Q("P").value(), 115114.51, 5e-3);
  EXPECT_NEAR(tail.Q("T").value(), 313.15, 1e-9);
}

} // namespace

} // namespace pressureswingabsorptiontest
