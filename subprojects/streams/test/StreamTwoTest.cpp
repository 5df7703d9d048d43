// The two-phase stream: construction over its two phase types and the
// refused ones, the objective's name and unknowns, the flash modes and set-points
// with the vapour-fraction modes, the solution into the phases, clone,
// restore and the ideal pre-solution.

#include "StreamTwoTestFixture.h"

#include "../../persistency/test/RecordingStore.h"

#include "vurex/test/ErrorMessage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace flashtest {
namespace {

using ::testing::HasSubstr;

// Gives the stream templates one plain function signature, so a case table can hold different
// stream types side by side as a `Maker`. The same root goes in for both trailing node arguments;
// it may be null, as in the tests that don't look at the objective's full name.
template <class F>
std::unique_ptr<Stream> make(const Defaults& defaults, Node* root) {
  return std::make_unique<StreamTwo<F>>(defaults, 0, nullptr, root, root);
}
using Maker = std::unique_ptr<Stream> (*)(const Defaults&, Node*);

// ---- construction ---------------------------------------------------------------------------

// The registered name a phase answers to in the form of `name`: an alias
// names the type and the phase type ("typeP") it presets; the activity
// phase types have no alias and are liquids by themselves.
std::string createdAs(Phase::Mass& phase, const std::string& name) {
  // A name without a bracket is compared with the bare type. Otherwise the name is rebuilt from
  // its two parts: for "PhaseIdeal<vapor>" the phase must report type "PhaseIdeal" and "typeP"
  // equal to "vapor", or the comparison with the requested name fails.
  if (name.find('<') == std::string::npos) return phase.type();
  return phase.type() + "<" + phase.S("typeP") + ">";
}

// Runs the supported combinations of flash and phase types through one set of checks. Tags and
// descriptions are expected to be the same in every row, while the phase indices and the number of
// unknowns follow from the types.
TEST_F(StreamTwoTest, PhasesFollowTheirTypesUnderFixedTags) {
  struct Case {
    const char* name;
    Maker make;
    PhaseTypes types;
    const char* type;
    PhaseIndex index0;
    PhaseIndex index1;
    // Size of the flash objective. T, P and alfa make 3, the Peng-Robinson pair adds 2 densities,
    // and the Tx streams add one K-value for each of the 5 components, which gives 3, 8 or 10.
    unsigned unknowns;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "StreamIdealLiquidVapor",        .make = make<FlashVlT>,  .types = idealVapourLiquid, .type = "StreamVlT",  .index0 = PhaseIndex::vapor,   .index1 = PhaseIndex::liquid1, .unknowns = 3},
      {.name = "ideal StreamVl",                .make = make<FlashVl>,   .types = idealVapourLiquid, .type = "StreamVl",   .index0 = PhaseIndex::vapor,   .index1 = PhaseIndex::liquid1, .unknowns = 3},
      {.name = "ideal StreamVlTx",              .make = make<FlashVlTx>, .types = idealVapourLiquid, .type = "StreamVlTx", .index0 = PhaseIndex::vapor,   .index1 = PhaseIndex::liquid1, .unknowns = 3 + 5},
      {.name = "StreamPengRobinsonLiquidVapor", .make = make<FlashVlTx>, .types = pengRobinson,      .type = "StreamVlTx", .index0 = PhaseIndex::vapor,   .index1 = PhaseIndex::liquid1, .unknowns = 3 + 2 + 5},
      {.name = "two ideal liquids",             .make = make<FlashLlTx>, .types = idealLiquids,      .type = "StreamLlTx", .index0 = PhaseIndex::liquid1, .index1 = PhaseIndex::liquid2, .unknowns = 3 + 5},
      {.name = "StreamNrtl1LiquidLiquid",       .make = make<FlashLlTx>, .types = nrtl1Liquids,      .type = "StreamLlTx", .index0 = PhaseIndex::liquid1, .index1 = PhaseIndex::liquid2, .unknowns = 3 + 5},
      {.name = "StreamNrtl2LiquidLiquid",       .make = make<FlashLlTx>, .types = nrtl2Liquids,      .type = "StreamLlTx", .index0 = PhaseIndex::liquid1, .index1 = PhaseIndex::liquid2, .unknowns = 3 + 5},
      {.name = "StreamNrtl1LiquidVapor",        .make = make<FlashVlTx>, .types = nrtl1VapourLiquid, .type = "StreamVlTx", .index0 = PhaseIndex::vapor,   .index1 = PhaseIndex::liquid1, .unknowns = 3 + 5},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<Stream> stream = c.make(twoPhaseDefaults(c.types), nullptr);
    EXPECT_EQ(stream->type(), c.type);
    EXPECT_EQ(stream->category(), 2);
    EXPECT_EQ(stream->representation(), Vurex::Utility::MassBalanceMode::Nx);
    EXPECT_EQ(stream->S("embeddedTypePhase[0]"), c.types.phase0);
    EXPECT_EQ(stream->S("embeddedTypePhase[1]"), c.types.phase1);

    Phase::Mass& total = *stream->totalPhase();
    EXPECT_EQ(total.tag(), "Tphase");
    EXPECT_EQ(total.description(), "Total phase");
    EXPECT_EQ(total.type(), "PhaseTotal");
    // The total phase must point back to the stream that owns it. The cast is to a reference, so a
    // phase of another class throws std::bad_cast here instead of yielding a null pointer.
    EXPECT_EQ(dynamic_cast<Phase::Total&>(total).stream(), stream.get());
    // Fatal on a wrong count, because the next two lines index the phases without a check.
    ASSERT_EQ(stream->phases().size(), 2u);
    Phase::Mass& phase0 = *stream->phases()[0];
    Phase::Mass& phase1 = *stream->phases()[1];
    // Position decides the tag, not the kind of phase: with two liquids, phase 0 is still "Vphase"
    // although its index is liquid1. Code that needs the real kind has to ask phaseIndex().
    EXPECT_EQ(phase0.tag(), "Vphase");
    EXPECT_EQ(phase0.description(), "Vapor phase");
    EXPECT_EQ(phase1.tag(), "Lphase");
    EXPECT_EQ(phase1.description(), "Liquid phase");
    EXPECT_EQ(createdAs(phase0, c.types.phase0), c.types.phase0);
    EXPECT_EQ(createdAs(phase1, c.types.phase1), c.types.phase1);
    EXPECT_EQ(phase0.phaseIndex(), c.index0);
    EXPECT_EQ(phase1.phaseIndex(), c.index1);
    // The reverse lookup, from phase index to position. For the liquid-liquid rows liquid1 must
    // lead to position 0, whereas for the vapour-liquid rows it leads to position 1.
    EXPECT_EQ(stream->findPhaseIndex(c.index0), 0);
    EXPECT_EQ(stream->findPhaseIndex(c.index1), 1);

    // The flash: "T", "P", the densities, "alfa", then the K-values.
    ObjectiveNleAd& objective = *stream->objective();
    // Fatal, since the name checks below use c.unknowns as an index into this objective.
    ASSERT_EQ(objective.size(), c.unknowns);
    EXPECT_EQ(stream->solver().size(), static_cast<int>(c.unknowns));
    // The densities sit between P and alfa. With 10 unknowns they take positions 2 and 3 and push
    // alfa to 4; with 3 or 8 unknowns there are none and alfa follows P at position 2.
    const unsigned alfa = c.unknowns > 8 ? 4 : 2;
    EXPECT_EQ(objective.unknownName(alfa), "alfa");
    // With 3 unknowns the last one is alfa itself. In the larger objectives the K-values close the
    // list, so the last name belongs to the last component, O2.
    if (c.unknowns > 3) {
      EXPECT_EQ(objective.unknownName(c.unknowns - 1), "kVL[O2]");
    }
  }
}

// The name lists phase 1 first, after "Liquid:", and phase 0 second, after "Vapor:". These labels
// are fixed text: the third case has a liquid as phase 0 and still expects
// "Vapor:PhaseIdeal<liquid>". The ending ":R:S1" is the path from the root to the stream.
TEST_F(StreamTwoTest, ObjectiveNamesTheLiquidTypeFirst) {
  // Declared ahead of the loop so that it outlives the streams, which are built with its address
  // and destroyed at the end of each pass.
  Object root(Defaults("R", "root"), 0, nullptr, nullptr, nullptr);
  struct Case {
    Maker make;
    PhaseTypes types;
    const char* name;
  };
  // clang-format off
  const Case cases[] = {
      {.make = make<FlashVlT>,  .types = idealVapourLiquid, .name = "FlashVlT/StreamTwo[Liquid:PhaseIdeal<liquid>, Vapor:PhaseIdeal<vapor>]:R:S1"},
      {.make = make<FlashVlTx>, .types = pengRobinson,      .name = "FlashVlTx/StreamTwo[Liquid:PhasePengRobinson<liquid>, Vapor:PhasePengRobinson<vapor>]:R:S1"},
      {.make = make<FlashVl>,   .types = idealLiquids,      .name = "FlashVl/StreamTwo[Liquid:PhaseIdeal<liquid>, Vapor:PhaseIdeal<liquid>]:R:S1"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<Stream> stream = c.make(twoPhaseDefaults(c.types), &root);
    EXPECT_EQ(stream->objective()->name(), c.name);
  }
}

// The refusals come from different stages of construction. An empty type already fails in the node
// factory, a total phase is created but cannot be converted to Phase::Generic, and a second vapour
// is turned away when it is added to the stream. Two liquids are a valid pair, so there is no such
// case for them.
TEST_F(StreamTwoTest, PhaseTypesTheFlashCannotUseAreRefused) {
  struct Case {
    const char* name;
    Maker make;
    Defaults defaults;
    std::vector<std::string> parts;
  };
  // PhaseTotal is a type the factory knows, so the failure appears at the conversion. The message
  // carries the tag of the position, Vphase here and Lphase when the total phase is given as phase
  // 1.
  Defaults totalAsPhase = twoPhaseDefaults({"PhaseTotal", "PhaseIdeal<liquid>"});
  Defaults twoVapours = twoPhaseDefaults({"PhaseIdeal<vapor>", "PhaseIdeal<vapor>"});
  Defaults totalAsPhase1 = twoPhaseDefaults({"PhaseIdeal<liquid>", "PhaseTotal"});
  // clang-format off
  const Case cases[] = {
      {.name = "no options", .make = make<FlashVlT>, .defaults = Defaults("S1", "no options"),
       .parts = {"Error was thrown by function: NodeFactory::create\n"
                 "Object factory error: Unsupported type: type   not found\n"}},
      {.name = "total phase as phase 0", .make = make<FlashVlT>, .defaults = totalAsPhase,
       .parts = {"Error was thrown by function: StreamTwo<class FlashVlT>::StreamTwo\n"
                 "Dynamic cast error: Unsupported conversion of model Vphase of type: PhaseTotal "
                 "to type: Phase::Generic\n"}},
      {.name = "total phase as phase 1", .make = make<FlashLlTx>, .defaults = totalAsPhase1,
       .parts = {"Error was thrown by function: StreamTwo<class FlashLlTx>::StreamTwo\n"
                 "Dynamic cast error: Unsupported conversion of model Lphase of type: PhaseTotal "
                 "to type: Phase::Generic\n"}},
      {.name = "two vapours", .make = make<FlashVlTx>, .defaults = twoVapours,
       .parts = {"Error was thrown by function: Stream::addPhase\n", "vphases_ < 1"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The stream is built inside the lambda so that messageOf can turn the constructor's exception
    // into text. If nothing were thrown, the text would be "(nothing thrown)" and the parts would
    // not be found in it.
    const std::string message = messageOf([&] { c.make(c.defaults, nullptr); });
    for (const std::string& part : c.parts)
      EXPECT_THAT(message, HasSubstr(part));
  }
}

// ---- flash mode and set-points ----------------------------------------------------------------

TEST_F(StreamTwoTest, VapourFractionModesTakeTheFractionOfPhase0AsSetPoint) {
  const auto stream = makeStreamTwo<FlashVlT>(idealVapourLiquid);
  feed(*stream, wetGas(), 2e5, 330.0, "PA");
  // Must be set before setFlash, which reads the fraction of phase 0 as the alfa set-point.
  // FlashMode(0) names no mode of its own, so the mode comes from the flash option "PA" that was
  // passed to feed.
  stream->phase0().fraction = Value(0.3);
  stream->setFlash(FlashMode(0));
  EXPECT_EQ(stream->mode(), FlashMode::PA);
  EXPECT_EQ(stream->Pset().value(), 2e5);
  EXPECT_EQ(stream->alfaset().value(), 0.3);
  EXPECT_EQ(stream->flashoption.value(), "PA");

  // SA: the total phase's molar entropy instead of the pressure.
  stream->totalProperties()->S = perKmolKelvin(-2.5e4);
  // A new value before the second call shows that the set-point is read afresh each time: 0.6 must
  // replace the 0.3 taken under PA. The explicit mode SA also has to overwrite the option text
  // "PA".
  stream->phase0().fraction = Value(0.6);
  stream->setFlash(FlashMode::SA);
  EXPECT_EQ(stream->mode(), FlashMode::SA);
  EXPECT_EQ(stream->alfaset().value(), 0.6);
  EXPECT_EQ(stream->flashoption.value(), "SA");
}

// The option text must change after the flash has accepted the mode, not before. When PH is
// refused on a StreamLlTx that started with "PT", the option still reads "PT", so a failed call
// does not leave it naming a mode the flash cannot run.
TEST_F(StreamTwoTest, FlashOptionChangesOnlyOnceTheFlashHasTakenTheMode) {
  struct Case {
    const char* name;
    Maker make;
    PhaseTypes types;
    const char* before;
    // A non-zero mode is requested explicitly. Zero leaves the choice to the option in `before`,
    // which is how an unusable option text such as "XY" reaches the flash.
    int mode;
    std::vector<std::string> parts; // of the error; none: no error
    const char* after;
  };
  // Fragments of the error trace. "Called from" names the stream function the exception passed
  // through, and "Error was thrown by" names the flash function where it started, so a refused row
  // checks both ends of the path.
  const std::string vlT = "Called from function: StreamTwo<class FlashVlT>::setFlash\n";
  const std::string llTx = "Called from function: StreamTwo<class FlashLlTx>::setFlash\n";
  const std::string refusedByLlTx = "Error was thrown by function: FlashLlTx::setFlash_\n";
  // clang-format off
  const Case cases[] = {
      {.name = "PH on a StreamVlT",         .make = make<FlashVlT>,  .types = idealVapourLiquid, .before = "PT", .mode = FlashMode::PH, .parts = {},                                                  .after = "PH"},
      {.name = "PA on a StreamVlT",         .make = make<FlashVlT>,  .types = idealVapourLiquid, .before = "PT", .mode = FlashMode::PA, .parts = {},                                                  .after = "PA"},
      {.name = "PH on a StreamLlTx",        .make = make<FlashLlTx>, .types = idealLiquids,      .before = "PT", .mode = FlashMode::PH, .parts = {refusedByLlTx, "Unrecognized Flash mode: PH", llTx}, .after = "PT"},
      {.name = "PA on a StreamLlTx",        .make = make<FlashLlTx>, .types = idealLiquids,      .before = "PT", .mode = FlashMode::PA, .parts = {refusedByLlTx, "Unrecognized Flash mode: PA", llTx}, .after = "PT"},
      {.name = "option PH on a StreamLlTx", .make = make<FlashLlTx>, .types = idealLiquids,      .before = "PH", .mode = 0,             .parts = {refusedByLlTx, "Unrecognized Flash mode: PH", llTx}, .after = "PH"},
      {.name = "option naming no mode",     .make = make<FlashVlT>,  .types = idealVapourLiquid, .before = "XY", .mode = 0,             .parts = {"Unrecognized Flash mode: Null", vlT},               .after = "XY"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<Stream> stream = c.make(twoPhaseDefaults(c.types), nullptr);
    feed(*stream, wetGas(), 2e5, 330.0, c.before);
    const std::string message = messageOf([&] { stream->setFlash(FlashMode(c.mode)); });
    // With no expected parts the loop below checks nothing, so success needs its own test against
    // the text messageOf returns when no exception came.
    if (c.parts.empty()) {
      EXPECT_EQ(message, "(nothing thrown)");
    }
    for (const std::string& part : c.parts)
      EXPECT_THAT(message, HasSubstr(part));
    EXPECT_EQ(stream->flashoption.value(), c.after);
  }
}

// FlashVl takes PA in setFlash without complaint, and mode() already reports it. The refusal comes
// when the residuals are evaluated, so a successful setFlash does not prove that this stream can
// solve the mode.
TEST_F(StreamTwoTest, StreamVlRefusesPAAtTheFirstResidualEvaluation) {
  const auto stream = makeStreamTwo<FlashVl>(idealVapourLiquid);
  feed(*stream, wetGas(), 2e5, 330.0, "PA");
  stream->setFlash(FlashMode(0));
  EXPECT_EQ(stream->mode(), FlashMode::PA);
  const std::string message = messageOf([&] { stream->residualsNow(); });
  EXPECT_THAT(message,
              HasSubstr("Error was thrown by function: Flash::calculateResidualsFlashMode\n"
                        "Smart enumerator error: Unrecognized Flash mode: PA\n"));
}

// ---- the solution into the phases -----------------------------------------------------------

TEST_F(StreamTwoTest, UpdateFlashWritesCompositionsAndFractionsByMode) {
  struct Case {
    const char* mode;
    // Expected fraction of phase 0 after the update: the clipped alfa of 0.45 where the fraction
    // is a result, or the 0.3 set beforehand where it is the set-point.
    double fraction0;
  };
  // clang-format off
  const Case cases[] = {
      {.mode = "PT", .fraction0 = 0.45},
      {.mode = "PH", .fraction0 = 0.45},
      {.mode = "PA", .fraction0 = 0.3},   // the set-point stays
      {.mode = "SA", .fraction0 = 0.3},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const auto stream = makeStreamTwo<FlashVlT>(idealVapourLiquid);
    stream->phase0().fraction = Value(0.3);
    stream->mode() = FlashMode::fromString(c.mode);
    // The raw and the clipped alfa differ on purpose, so the result shows which one is used. Phase
    // 1 gets 1 - 0.45 = 0.55 in every mode. In PA and SA phase 0 keeps 0.3, so these hand-set
    // fractions do not add up to 1.
    stream->alfa() = Value(0.2);
    stream->alfaClipped() = Value(0.45);
    // These compositions sum to 1.5 and 0.75. They must arrive in the phases unchanged, which
    // shows that updateFlash copies them without normalising.
    for (std::size_t i = 0; i < 5; ++i) {
      stream->yV()[i] = Value(0.1 * double(i + 1));
      stream->xL()[i] = Value(0.05 * double(i + 1));
    }
    stream->updateFlash();
    EXPECT_DOUBLE_EQ(stream->phase0().fraction.value(), c.fraction0);
    EXPECT_DOUBLE_EQ(stream->phase1().fraction.value(), 0.55);
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(stream->phase0().x[i].value(), 0.1 * double(i + 1));
      EXPECT_EQ(stream->phase1().x[i].value(), 0.05 * double(i + 1));
    }
  }
}

// Pins the order inside updateFlash: compositions are copied first, then the mode is examined.
// After the exception the phases therefore hold new compositions beside old fractions, here x =
// 0.7 with the fraction still at 0.3.
TEST_F(StreamTwoTest, UpdateFlashRefusesAnUnknownModeAfterCopyingTheCompositions) {
  const auto stream = makeStreamTwo<FlashVl>(idealVapourLiquid);
  stream->mode() = 9;
  stream->yV()[2] = Value(0.7);
  stream->xL()[2] = Value(0.2);
  stream->phase0().fraction = Value(0.3);
  const std::string message = messageOf([&] { stream->updateFlash(); });
  EXPECT_EQ(message, "Error was thrown by function: StreamTwo<class FlashVl>::updateFlash\n"
                     "Error type: Smart enumerator error: Unrecognized Flash mode in model S1: "
                     "Null\n"
                     "Called from function: StreamTwo<class FlashVl>::updateFlash\n");
  EXPECT_EQ(stream->phase0().x[2].value(), 0.7);
  EXPECT_EQ(stream->phase1().x[2].value(), 0.2);
  EXPECT_EQ(stream->phase0().fraction.value(), 0.3);
}

// ---- life cycle ----------------------------------------------------------------------------

TEST_F(StreamTwoTest, CloneAndRestoreKeepPhaseTypesAndValues) {
  const auto source = makeStreamTwo<FlashVlT>(idealVapourLiquid);
  feed(*source, wetGas(), 3e5, 340.0);
  source->phase0().fraction = Value(0.3);
  source->phase1().fraction = Value(0.7);
  source->phase0().x[1] = Value(0.8);
  source->phase1().x[2] = Value(0.9);

  RecordingStore store;
  store.firstFreeId = 10;
  // The returned id identifies the stored stream and is handed to the constructor of the restored
  // one below.
  const int id = source->insert(store);
  const std::unique_ptr<Node> cloned = source->clone();
  // Restored without creation settings: the phase types come from the store.
  auto restored = std::make_unique<OpenStreamTwo<FlashVlT>>(Defaults("S1", "restored"), &store, id);
  restored->readQuantities(store);

  struct Case {
    const char* name;
    StreamTwo<FlashVlT>* stream;
  };
  const Case cases[] = {
      {.name = "clone", .stream = dynamic_cast<StreamTwo<FlashVlT>*>(cloned.get())},
      {.name = "restored", .stream = restored.get()},
  };
  // The clone is changed at the end of its pass, before the restored stream is checked. The
  // restored stream must still show 0.3 and 340 K then, so the two copies cannot share values
  // either.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The clone arrives as a Node, and its cast gives null if the dynamic type is not the same
    // stream template. The check is fatal because the next line dereferences the pointer.
    ASSERT_NE(c.stream, nullptr);
    StreamTwo<FlashVlT>& copy = *c.stream;
    EXPECT_EQ(copy.type(), "StreamVlT");
    EXPECT_EQ(copy.embeddedTypePhase[0].value(), "PhaseIdeal<vapor>");
    EXPECT_EQ(copy.embeddedTypePhase[1].value(), "PhaseIdeal<liquid>");
    EXPECT_EQ(copy.phase0().phaseIndex(), PhaseIndex::vapor);
    EXPECT_EQ(copy.phase1().phaseIndex(), PhaseIndex::liquid1);
    EXPECT_EQ(copy.temperature.value(), 340.0);
    EXPECT_EQ(copy.pressure.value(), 3e5);
    EXPECT_EQ(copy.phase0().fraction.value(), 0.3);
    EXPECT_EQ(copy.phase1().fraction.value(), 0.7);
    EXPECT_EQ(copy.phase0().x[1].value(), 0.8);
    EXPECT_EQ(copy.phase1().x[2].value(), 0.9);
    EXPECT_EQ(copy.totalPhase()->fracs()[2].value(), wetGas()[2]);
    // Fraction() and P() are compared after this call, when the working values of the flash have
    // to match the persistent ones: 0.3 for the vapour, 0.7 for the liquid and 3e5 Pa.
    copy.initializeNonPersistents();
    EXPECT_EQ(copy.Fraction(PhaseIndex::vapor, false).value(), 0.3);
    EXPECT_DOUBLE_EQ(copy.Fraction(PhaseIndex::liquid1, false).value(), 0.7);
    EXPECT_EQ(copy.P().value(), 3e5);
    // The copy is a stream of its own.
    copy.phase0().fraction = Value(0.9);
    copy.temperature = kelvin(300.0);
  }
  // The loop has set the fraction of phase 0 to 0.9, yet alfa stays at 0.3. The flash holds its
  // own value, which does not follow a later change to the phase. The source keeps its 0.3 and 340
  // K as well.
  EXPECT_EQ(restored->alfa().value(), 0.3);
  EXPECT_DOUBLE_EQ(restored->fractionL().value(), 0.7);
  EXPECT_EQ(source->phase0().fraction.value(), 0.3);
  EXPECT_EQ(source->temperature.value(), 340.0);
}

// ---- the ideal pre-solution -------------------------------------------------------------------

TEST_F(StreamTwoTest, OnlyAStreamVlTxSolvesAnIdealPreSolution) {
  struct Case {
    const char* name;
    Maker make;
    PhaseTypes types;
    bool solves;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "StreamVl",                      .make = make<FlashVl>,   .types = idealVapourLiquid, .solves = false},
      {.name = "StreamVlT",                     .make = make<FlashVlT>,  .types = idealVapourLiquid, .solves = false},
      {.name = "StreamLlTx",                    .make = make<FlashLlTx>, .types = idealLiquids,      .solves = false},
      {.name = "StreamPengRobinsonLiquidVapor", .make = make<FlashVlTx>, .types = pengRobinson,      .solves = true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<Stream> stream = c.make(twoPhaseDefaults(c.types), nullptr);
    feed(*stream, wetGas(), 5e5, 330.0);
    // Mode, total composition and estimate are prepared by hand in place of calculate(). No solve
    // has run before the pre-solution, so a later iteration count of 0 means that nothing was
    // solved.
    stream->setFlash(FlashMode(0));
    stream->totalPhase()->calculateX(Vurex::Utility::MassBalanceMode::Nx);
    stream->estimate(stream->pressure, stream->temperature);
    const bool idealBefore = stream->isIdeal();
    auto* flash = dynamic_cast<FlashVl*>(stream.get());
    ASSERT_NE(flash, nullptr);
    ObjectiveNleAd& objective = *stream->objective();
    std::vector<double> before(objective.size());
    // init writes the current unknowns into the array. Taking this snapshot before and after the
    // call allows an exact comparison, so a stream without a pre-solution must leave every unknown
    // untouched.
    objective.init(before.data());

    stream->precompute_isIdeal();

    std::vector<double> after(objective.size());
    objective.init(after.data());
    // The pre-solution may work with ideal residuals, but the flag has to be back at its earlier
    // value afterwards. Otherwise the Peng-Robinson stream would go on as an ideal one.
    EXPECT_EQ(stream->isIdeal(), idealBefore);
    if (!c.solves) {
      EXPECT_EQ(after, before);
      EXPECT_EQ(stream->iterations(), 0);
      continue;
    }
    EXPECT_FALSE(stream->isIdeal());
    EXPECT_GT(stream->iterations(), 0);
    // Solved with the ideal residuals: the K-values are the correlations'.
    for (int i = 0; i < NCOMPONENTS; ++i) {
      // T, P, two densities and alfa fill positions 0 to 4, so the K-values start at 5. This
      // offset fits the Peng-Robinson row, the one case that gets this far.
      const double K = objective.unknown(static_cast<unsigned>(5 + i))->value();
      const double ideal = components[i]->kvli(kelvin(330.0), pascal(5e5)).value();
      // The tolerance is relative because K-values differ widely in size between components; a
      // fixed one would be too loose for the small values or too strict for the large ones.
      EXPECT_NEAR(K, ideal, 1e-6 * ideal) << components[i]->name();
    }
  }
}

} // namespace
} // namespace flashtest
