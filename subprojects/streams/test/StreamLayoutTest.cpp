// The stream object: its value items, phase layout and lookup, restore and
// clone, setphase and the flash unknowns handed over after construction.

#include "StreamTestFixture.h"

#include "../../persistency/test/RecordingStore.h"
#include "vurex/test/ErrorMessage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace streamtest {
namespace {

using ::testing::HasSubstr;

// Builds streams from a `Defaults` object that names their child phases, then reads them back
// through several views that have to agree: position, PhaseIndex, the phase map and the tables of
// value items. Refused layouts and options are judged by their error text, so the wording is part
// of what is tested. The restore test needs its order of calls: insert into the store, build again
// with the returned id, read the quantities, then initialise the non-persistent parts. Tests with
// case tables build a fresh stream per row, so no state passes between rows.
const std::string invariantText = "Generic Run-Time error: ";
// The path and the closing newline belong to the text compared, so the layout conditions match
// only while the error reports its source in exactly this form.
const std::string invariantSource = " in ../subprojects/streams/src/Stream\n";

// The whole message of a failed layout condition raised by `function`.
std::string invariantMessage(const std::string& function, const std::string& condition) {
  // For the second vapour this gives "Error was thrown by function: Stream::addPhase", a line
  // break, then "Generic Run-Time error: vphases_ < 1 in ../subprojects/streams/src/Stream" and a
  // final line break.
  return "Error was thrown by function: " + function + "\n" + invariantText + condition +
         invariantSource;
}

using LayoutTest = StreamTest;

TEST_F(LayoutTest, NewStreamItems) {
  const auto stream = makeStream(layout("PhaseIdeal<vapor>,PhaseIdeal<liquid>"));
  struct QuantityRow {
    const char* tag;
    double value;
    const char* unit;
    const char* description;
  };
  // Each element names its type because a braced list of plain braced rows would leave the loop no
  // element type to deduce.
  for (const QuantityRow& row : {QuantityRow{"T", 298.15, "K", "Temperature"},
                                 QuantityRow{"P", 101325.0, "Pa", "Pressure"}}) {
    const Quantity& q = *stream->quantities().at(row.tag);
    EXPECT_EQ(q.value(), row.value) << row.tag;
    // The expected unit passes through a Value of its own, so both sides carry the library's
    // spelling and the test does not depend on how it formats a unit.
    EXPECT_EQ(q.unitString(), Vurex::Value(1.0, row.unit).unitString()) << row.tag;
    EXPECT_EQ(q.description(), row.description) << row.tag;
    EXPECT_TRUE(q.output()) << row.tag;
  }
  const Integer& niter = *stream->integers().at("NITER_NLEFlash");
  // -1 can be no real count, so a new stream differs from one whose flash took zero iterations.
  EXPECT_EQ(niter.value(), -1);
  EXPECT_EQ(niter.description(), "Number of iterations for Flash");
  struct StringRow {
    const char* tag;
    const char* value;
    const char* description;
  };
  for (const StringRow& row : {StringRow{"flowoption", "Nx", "Feed stream flow configuration"},
                               StringRow{"flashoption", "PT", "Feed stream Flash configuration"}}) {
    const String& s = *stream->strings().at(row.tag);
    EXPECT_EQ(s.value(), row.value) << row.tag;
    EXPECT_EQ(s.description(), row.description) << row.tag;
  }
  EXPECT_EQ(stream->category(), 2);
  EXPECT_EQ(stream->maximumIterations(), 200);
}

// ---- layouts --------------------------------------------------------------------------

struct LayoutCase {
  const char* name;
  Defaults defaults;
  int nphases;
  // Compared as a sequence, so the pairs must stand in the order phasesMap() yields them, not by
  // position: LiquidsAndSolids lists liquid1 at position 1 before solid1 at position 0.
  std::vector<std::pair<int, int>> map; // (PhaseIndex, position)
  // The inverse of `map`: a pair (index, position) there means indices[position] == index here,
  // and there must be nphases entries, since the test reads that many.
  std::vector<int> indices;             // PhaseIndex by position
};

// Phases of one kind are numbered in the order they are listed, whatever stands between them:
// solid, liquid, solid gives solid1 at 0, liquid1 at 1 and solid2 at 2.
std::vector<LayoutCase> layoutCases() {
  return {
      {.name = "SingleVapour",
       .defaults = singleLayout("PhaseIdeal<vapor>"),
       .nphases = 1,
       .map = {{PhaseIndex::vapor, 0}},
       .indices = {PhaseIndex::vapor}},
      {.name = "VapourLiquid",
       .defaults = layout("PhaseIdeal<vapor>,PhaseIdeal<liquid>"),
       .nphases = 2,
       .map = {{PhaseIndex::vapor, 0}, {PhaseIndex::liquid1, 1}},
       .indices = {PhaseIndex::vapor, PhaseIndex::liquid1}},
      {.name = "TwoLiquids",
       .defaults = layout("PhaseIdeal<liquid>,PhaseIdeal<liquid>"),
       .nphases = 2,
       .map = {{PhaseIndex::liquid1, 0}, {PhaseIndex::liquid2, 1}},
       .indices = {PhaseIndex::liquid1, PhaseIndex::liquid2}},
      {.name = "LiquidsAndSolids",
       .defaults = layout("PhaseIdeal<solid>,PhaseIdeal<liquid>,PhaseIdeal<solid>"),
       .nphases = 3,
       .map = {{PhaseIndex::liquid1, 1}, {PhaseIndex::solid1, 0}, {PhaseIndex::solid2, 2}},
       .indices = {PhaseIndex::solid1, PhaseIndex::liquid1, PhaseIndex::solid2}},
  };
}

TEST_F(LayoutTest, PhasesAreEnteredByTheirType) {
  for (const LayoutCase& c : layoutCases()) {
    SCOPED_TRACE(c.name);
    const auto stream = makeStream(c.defaults);
    // Has to stop the test on a mismatch, because the loop below uses the expected count to index
    // both the stream's phases and `c.indices`.
    ASSERT_EQ(stream->nphases(), c.nphases);
    std::vector<std::pair<int, int>> map;
    for (const auto& [index, position] : stream->phasesMap())
      map.emplace_back(int(index), position);
    EXPECT_EQ(map, c.map);
    for (int i = 0; i < c.nphases; ++i) {
      EXPECT_EQ(int(stream->phaseIndex(i)), c.indices[std::size_t(i)]) << i;
      EXPECT_EQ(stream->phaseType(i), stream->phase(i)->phaseType()) << i;
      // The table keeps plain ints, so the value is turned back into a PhaseIndex for the lookups,
      // which must lead back to the position it came from.
      const PhaseIndex index(c.indices[std::size_t(i)]);
      EXPECT_EQ(stream->findPhase(index), stream->phase(i)) << i;
      EXPECT_EQ(stream->findPhaseIndex(index), i) << i;
    }
    EXPECT_EQ(stream->phases().size(), std::size_t(c.nphases));
  }
}

TEST_F(LayoutTest, SingleVapourIsItsOwnTotalPhase) {
  const auto stream = makeStream(singleLayout("PhaseIdeal<vapor>"));
  EXPECT_EQ(stream->findPhase(PhaseIndex::vapor), stream->totalPhase());
  // Asking for an absent phase raises no error: the pointer lookup answers null and the position
  // lookup -1. Callers have to test for these, unlike with setphase, which throws.
  EXPECT_EQ(stream->findPhase(PhaseIndex::liquid1), nullptr);
  EXPECT_EQ(stream->findPhaseIndex(PhaseIndex::liquid1), -1);
}

TEST_F(LayoutTest, SeparateTotalPhaseIsNoPhase) {
  const auto stream = makeStream(layout("PhaseIdeal<vapor>,PhaseIdeal<liquid>"));
  Phase::Mass* total = stream->totalPhase();
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(total->type(), "PhaseTotal");
  // Compares addresses, so it would catch the total phase itself entered in the list, not merely
  // another phase of the same type.
  EXPECT_EQ(std::count(stream->phases().begin(), stream->phases().end(), total), 0);
  for (const auto& [index, position] : stream->phasesMap())
    EXPECT_NE(stream->phase(position), total);
  // Linked: the total phase sums the stream's phases.
  EXPECT_EQ(dynamic_cast<PhaseTotal&>(*total).stream(), stream.get());
}

struct BrokenLayoutCase {
  const char* name;
  Defaults defaults;
  // The source text of the failed condition, matched exactly; rewording the condition in addPhase
  // means changing it here too.
  const char* condition;
};

// `type` n times, comma-separated.
std::string repeated(const std::string& type, int n) {
  // Every entry is followed by a comma, the last one too: n = 2 gives "type,type,", and n = 0
  // gives an empty string.
  std::string list;
  for (int i = 0; i < n; ++i)
    list += type + ",";
  return list;
}

// The counters are tested before the new phase is counted, so the limits are one vapour, three
// liquids and nine solids, and each of the first three rows goes one phase beyond its limit.
std::vector<BrokenLayoutCase> brokenLayouts() {
  Defaults tooFewSlots = layout("PhaseIdeal<vapor>,PhaseIdeal<liquid>");
  // With a single slot the vapour takes position 0 and the liquid would need position 1, where 1 <
  // 1 fails.
  tooFewSlots.setInteger("slots", 1);
  Defaults massStream = layout("PhaseIdeal<vapor>");
  // Only the stream is switched to this representation; the phase keeps its own, so the two
  // disagree as soon as it is added.
  massStream.setInteger("representation", Mode::Mw);
  return {
      {.name = "SecondVapour",
       .defaults = layout("PhaseIdeal<vapor>,PhaseIdeal<vapor>"),
       .condition = "vphases_ < 1"},
      {.name = "FourthLiquid",
       .defaults = layout("PhaseIdeal<liquid>,PhaseIdeal<liquid>,PhaseIdeal<liquid>,"
                          "PhaseIdeal<liquid>"),
       .condition = "lphases_ < 3"},
      {.name = "TenthSolid",
       .defaults = layout(repeated("PhaseIdeal<solid>", 10)),
       .condition = "sphases_ < 9"},
      {.name = "PositionOutside", .defaults = tooFewSlots, .condition = "index < phases().size()"},
      {.name = "RepresentationMismatch",
       .defaults = massStream,
       .condition = "representation() == Xphase->representation()"},
  };
}

TEST_F(LayoutTest, BrokenLayoutIsRefusedWithItsCondition) {
  for (const BrokenLayoutCase& c : brokenLayouts()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf([&] { makeStream(c.defaults); }),
              invariantMessage("Stream::addPhase", c.condition));
  }
}

TEST_F(LayoutTest, ChildThatIsNoPhaseIsRefused) {
  // P0 in the expected text is the tag of the first child; the restore test meets the same
  // numbering as P0 and P1.
  const std::string message = messageOf([] { makeStream(layout("NotAPhase")); });
  EXPECT_THAT(message, HasSubstr("Error was thrown by function: Stream::addPhase\n"));
  EXPECT_THAT(message, HasSubstr("Dynamic cast error: Unsupported conversion of model P0 of "
                                 "type: Object to type: Phase::Mass*\n"));
}

// ---- restore and clone ------------------------------------------------------------------

TEST_F(LayoutTest, RestoreFindsTheStoredPhasesAndOptions) {
  RecordingStore store;
  store.firstFreeId = 10;
  // Declared outside the block because the stored stream is destroyed at its end; the id and the
  // store are all that is left to restore from.
  int id = 0;
  {
    Defaults defaults = layout("RecordingIdeal<vapor>,RecordingIdeal<liquid>");
    defaults.setString("total", "RecordingTotal");
    const auto stored = makeStream(defaults);
    stored->flowoption = "Mx";
    stored->flashoption = "PH";
    stored->temperature = Vurex::Value(350.0, "K");
    stored->pressure = Vurex::Value(2e5, "Pa");
    // 0.25 and 0.75 differ from a new phase's 1 and from the equal share of 0.5, so either kind of
    // reset would show after the restore.
    stored->phase(0)->fraction = Vurex::Value(0.25);
    stored->phase(1)->fraction = Vurex::Value(0.75);
    id = stored->insert(store);
  }
  // Settings that would create other phase types: the stored children win.
  const auto restored = makeStream(layout("PhaseIdeal<vapor>,PhaseIdeal<liquid>"), id, &store);
  restored->readQuantities(store);
  // Two phases and the separate total phase; more would mean that the new settings had created
  // children beside the stored ones.
  EXPECT_EQ(restored->childrenCount(), 3u);
  EXPECT_EQ(restored->totalPhase()->type(), "RecordingTotal");
  EXPECT_EQ(restored->phase(0)->type(), "RecordingIdeal");
  EXPECT_EQ(restored->phase(1)->type(), "RecordingIdeal");
  EXPECT_EQ(restored->findPhaseIndex(PhaseIndex::liquid1), 1);
  EXPECT_EQ(restored->seenFlowoption, "Mx");
  EXPECT_EQ(restored->seenFlashoption, "PH");
  // Fractions kept (id >= 0): these are the stored phases, not new ones.
  EXPECT_EQ(restored->phase(0)->fraction.value(), 0.25);
  EXPECT_EQ(restored->phase(1)->fraction.value(), 0.75);

  // The log may hold entries from building the streams; emptied here, it shows just what the next
  // call initialises, which is each phase once, in order of position.
  initialisations().clear();
  restored->initializeNonPersistents();
  EXPECT_EQ(initialisations(), (std::vector<std::string>{"P0", "P1"}));
  EXPECT_EQ(restored->flashT().value(), 350.0);
  EXPECT_EQ(restored->flashP().value(), 2e5);
}

TEST_F(LayoutTest, CloneHasItsOwnItems) {
  const auto source = makeStream(layout("PhaseIdeal<vapor>,PhaseIdeal<liquid>"));
  source->temperature = Vurex::Value(310.0, "K");
  const std::unique_ptr<Node> node = source->clone();
  // `node` keeps ownership, so `copy` is valid only as long as it lives. A cast to a reference
  // throws on a wrong type instead of giving null.
  auto& copy = dynamic_cast<TestStream&>(*node);
  EXPECT_EQ(copy.temperature.value(), 310.0);
  // Written through the tag table and read through the member: had clone copied the source's table
  // pointers, 400 K would land in the source and leave the copy at 310 K.
  copy.Object::Q("T") = Vurex::Value(400.0, "K");
  copy.Object::S("flashoption") = "PH";
  EXPECT_EQ(copy.temperature.value(), 400.0);
  EXPECT_EQ(copy.flashoption.value(), "PH");
  EXPECT_EQ(source->temperature.value(), 310.0);
  EXPECT_EQ(source->flashoption.value(), "PT");
  // The copy's tables hold its own items.
  EXPECT_EQ(copy.quantities().at("T"), &copy.temperature);
  EXPECT_EQ(copy.quantities().at("P"), &copy.pressure);
  EXPECT_EQ(copy.integers().at("NITER_NLEFlash"), &copy.niterFlash);
  EXPECT_EQ(copy.strings().at("flowoption"), &copy.flowoption);
  EXPECT_EQ(copy.strings().at("flashoption"), &copy.flashoption);
}

// ---- setphase -------------------------------------------------------------------------

TEST_F(LayoutTest, SetphasePutsEverythingIntoOnePhase) {
  const auto stream = makeStream(layout("PhaseIdeal<vapor>,PhaseIdeal<liquid>"));
  setComposition(stream->total(), {0.1, 0.2, 0.3, 0.25, 0.15});
  // Both phases start with compositions unlike the total's, so the values found later in the
  // liquid can only have come from the total, and the vapour's zeros only from setphase.
  setComposition(stream->molar(0), {0.5, 0.5, 0, 0, 0});
  setComposition(stream->molar(1), {0, 0, 0.5, 0.5, 0});
  stream->setphase(PhaseIndex::liquid1);
  EXPECT_EQ(stream->phase(1)->fraction.value(), 1.0);
  EXPECT_EQ(stream->phase(0)->fraction.value(), 0.0);
  const std::vector<double> total{0.1, 0.2, 0.3, 0.25, 0.15};
  for (std::size_t i = 0; i < total.size(); ++i) {
    EXPECT_EQ(stream->molar(1).x[i].value(), total[i]) << i;
    EXPECT_EQ(stream->molar(0).x[i].value(), 0.0) << i;
  }
}

TEST_F(LayoutTest, SetphaseToAMissingPhaseChangesNothing) {
  const auto stream = makeStream(layout("PhaseIdeal<vapor>,PhaseIdeal<liquid>", "Feed"));
  setComposition(stream->molar(0), {0.5, 0.5, 0, 0, 0});
  // 0.4 and 0.6 are neither 0, 1 nor equal shares, so a setphase that wrote anything to the
  // fractions before finding the phase missing would be seen.
  stream->phase(0)->fraction = Vurex::Value(0.4);
  stream->phase(1)->fraction = Vurex::Value(0.6);
  EXPECT_EQ(messageOf([&] { stream->setphase(PhaseIndex::liquid2); }),
            "Error was thrown by function: Stream::setphase\n"
            "Model browsing error: Unsupported option liquid2 for String PhaseIndex in model Feed "
            "of type TestStream\n");
  EXPECT_EQ(stream->phase(0)->fraction.value(), 0.4);
  EXPECT_EQ(stream->phase(1)->fraction.value(), 0.6);
  EXPECT_EQ(stream->molar(0).x[0].value(), 0.5);
}

// ---- postconstruct_ -----------------------------------------------------------------------

TEST_F(LayoutTest, NegativeIdSharesTheFractionsEqually) {
  struct Row {
    const char* name;
    int id;
    double expected;
  };
  // A new phase's own fraction is 1.
  for (const Row& row : {Row{.name = "negative", .id = -1, .expected = 1.0 / 3.0},
                         Row{.name = "zero", .id = 0, .expected = 1.0},
                         Row{.name = "positive", .id = 5, .expected = 1.0}}) {
    SCOPED_TRACE(row.name);
    const auto stream =
        makeStream(layout("PhaseIdeal<vapor>,PhaseIdeal<liquid>,PhaseIdeal<liquid>"), row.id);
    for (int i = 0; i < 3; ++i)
      EXPECT_DOUBLE_EQ(stream->phase(i)->fraction.value(), row.expected) << i;
  }
}

TEST_F(LayoutTest, EquationOfStatePhasesAddReducedDensityUnknowns) {
  const auto ideal = makeStream(layout("PhaseIdeal<vapor>,PhaseIdeal<liquid>"));
  EXPECT_TRUE(ideal->unknowns.empty());
  // The vapour-liquid flash: temperature, pressure and the vapour fraction.
  EXPECT_EQ(ideal->objective()->size(), 3u);

  const auto stream =
      makeStream(layout("PhaseKwongRedlichSoave<vapor>,PhaseKwongRedlichSoave<liquid>"));
  // The three lists run in parallel, entry k of each belonging to the same phase, and their sizes
  // must hold before they are indexed below.
  ASSERT_EQ(stream->unknowns.size(), 2u);
  ASSERT_EQ(stream->lower.size(), 2u);
  ASSERT_EQ(stream->upper.size(), 2u);
  EXPECT_EQ(&stream->unknowns[0].get(), &stream->krs(0).beta());
  EXPECT_EQ(&stream->unknowns[1].get(), &stream->krs(1).beta());
  EXPECT_EQ(stream->lower[0].get(), 0.0);
  // The two ranges overlap: the vapour's runs from 0 to 0.311904 and the liquid's from 0.207936 to
  // 1, so a value such as 0.25 is allowed to either phase.
  EXPECT_DOUBLE_EQ(stream->upper[0].get(), 0.311904);
  EXPECT_DOUBLE_EQ(stream->lower[1].get(), 0.207936);
  EXPECT_EQ(stream->upper[1].get(), 1.0);
  // The flash registered them after its temperature and pressure, over
  // those bounds.
  ObjectiveNleAd& flash = *stream->objective();
  // The three unknowns of the ideal flash plus two densities. Temperature and pressure hold 0 and
  // 1 and the densities 2 and 3, hence the 2 + k below, which leaves the vapour fraction at 4.
  ASSERT_EQ(flash.size(), 5u);
  for (unsigned k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(flash.unknown(2 + k), &stream->unknowns[k].get());
    EXPECT_EQ(flash.unknownName(2 + k), "beta[" + std::to_string(k) + "]");
    EXPECT_EQ(flash.scaler(2 + k).xmin(), stream->lower[k].get());
    EXPECT_EQ(flash.scaler(2 + k).xmax(), stream->upper[k].get());
  }
  // The bounds are the model's own values, not copies.
  stream->krs(0).betaVaporMax() = 0.3;
  stream->krs(1).betaLiquidMin() = 0.2;
  EXPECT_EQ(stream->upper[0].get(), 0.3);
  EXPECT_EQ(stream->lower[1].get(), 0.2);
}

} // namespace
} // namespace streamtest
