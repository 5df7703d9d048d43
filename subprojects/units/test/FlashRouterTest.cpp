// The flash splitter and the flash degasser: the flash drum core on an
// internal mixed stream whose phases are routed to the outlets. Ports and
// synonyms, routing, the starting temperature, the empty mixture, the
// construction without a stream type, and the restore from a store.

#include "UnitMessages.h"
#include "UnitTestSupport.h"

#include "../../persistency/test/RecordingStore.h"
#include "vurex/components/PureComponents.h"
#include "vurex/test/ErrorMessage.h"
#include "vurex/units/FlashDegasser.h"
#include "vurex/units/FlashSplitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace flashroutertest {

namespace {

using namespace unittest;

constexpr double bar = 1e5;

// Water that stays solid: the solid streams put it into their solid phase.
class Ice : public purecomps::water {
 public:
  using purecomps::water::water;
  bool isSolid() const override { return true; }
};

// The kernel's gas with a tenth of ice.
const std::vector<double> slurry{0.1, 0.35, 0.35, 0.08, 0.02, 0.1};

Defaults routerSettings(const std::string& tag, const std::string& streamType) {
  Defaults defaults(tag, "test flash router");
  if (!streamType.empty()) defaults.setString("embeddedTypeStream", streamType);
  return defaults;
}

double totalFlowOf(Stream& stream) {
  return stream.totalPhase()->totalFlow().value();
}

// A flash router U (FlashSplitter, FlashDegasser) with an internal stream
// of `streamType`, one feed per {mdot, T, P} of composition z and one
// outlet per type in `outletTypes`, attached by the port names `ports`.
template <class U>
struct RouterCase {
  TestFlowsheet fs;
  U& unit;
  std::vector<Stream*> ins;
  std::vector<Stream*> outs;

  RouterCase(const std::string& streamType, const std::vector<std::string>& outletTypes,
             const std::vector<std::string>& ports, const std::vector<double>& z,
             const std::vector<std::vector<double>>& feeds)
      : unit(fs.unit<U>(routerSettings("ROUTER", streamType))) {
    for (std::size_t k = 0; k < feeds.size(); ++k) {
      ins.push_back(&fs.stream(streamType, "IN" + std::to_string(k)));
      feed(*ins.back(), z, feeds[k][0], feeds[k][1], feeds[k][2]);
      TestFlowsheet::attach(unit, *ins.back(), "in");
    }
    for (std::size_t k = 0; k < outletTypes.size(); ++k) {
      outs.push_back(&fs.stream(outletTypes[k], "OUT" + std::to_string(k + 1)));
      TestFlowsheet::attach(unit, *outs.back(), ports[k]);
    }
  }
  void clearFeeds() {
    for (Stream* in : ins) {
      in->totalPhase()->totalFlow().clear();
      in->calculateXnoFlash(Vurex::Utility::MassBalanceMode::Nx);
    }
  }
};

struct SplitterCase : RouterCase<FlashSplitter> {
  explicit SplitterCase(const std::vector<std::vector<double>>& feeds = {{2.0, 330.0, 5 * bar}})
      : RouterCase("StreamIdealLiquidSolid", {"StreamLiquid", "StreamSolid"}, {"liquid1", "solid1"},
                   slurry, feeds) {}
};

struct DegasserCase : RouterCase<FlashDegasser> {
  explicit DegasserCase(const std::vector<double>& z = wetGas(),
                        const std::vector<std::vector<double>>& feeds = {{2.0, 330.0, 5 * bar}})
      : RouterCase("StreamIdealLiquidVapor", {"StreamVapor", "StreamLiquid"},
                   {"vapor", "condensate"}, z, feeds) {}
};

class FlashRouterTest : public UnitTest {
 protected:
  void SetUp() override {
    UnitTest::SetUp();
    components.add(new Ice("Ice"));
  }
};

// ---- ports ------------------------------------------------------------------------------------

TEST_F(FlashRouterTest, PortsAndTheirSides) {
  SplitterCase splitter;
  DegasserCase degasser;
  // The synonyms the outlets were attached by took the numbered ports.
  EXPECT_EQ(splitter.unit.outlet(0), splitter.outs[0]);
  EXPECT_EQ(splitter.unit.outlet(1), splitter.outs[1]);
  EXPECT_EQ(degasser.unit.outlet(0), degasser.outs[0]);
  EXPECT_EQ(degasser.unit.outlet(1), degasser.outs[1]);
  struct Case {
    const char* port;
    VertexBase::Location splitter;
    VertexBase::Location degasser;
  };
  // clang-format off
  const Case cases[] = {
      {.port = "out1",  .splitter = VertexBase::north, .degasser = VertexBase::north},
      {.port = "out2",  .splitter = VertexBase::south, .degasser = VertexBase::south},
      {.port = "out3",  .splitter = VertexBase::south, .degasser = VertexBase::west},
      {.port = "in1",   .splitter = VertexBase::west,  .degasser = VertexBase::west},
      {.port = "vapor", .splitter = VertexBase::west,  .degasser = VertexBase::west},
  };
  // clang-format on
  for (const Case& k : cases) {
    EXPECT_EQ(splitter.unit.locationFromPort(k.port), k.splitter) << k.port;
    EXPECT_EQ(degasser.unit.locationFromPort(k.port), k.degasser) << k.port;
  }
}

TEST_F(FlashRouterTest, ConstructionNeedsAStreamType) {
  // Without the setting the stream type is empty, and the node factory
  // cannot make the internal stream; a type that is no stream is refused.
  struct Case {
    const char* name;
    const char* type;
    std::string splitter;
    std::string degasser;
  };
  const std::string factory =
      thrownBy("NodeFactory::create") + "Object factory error: Unsupported type: type  not found\n";
  const auto cast = [](const std::string& unit, const std::string& tag) {
    return thrownBy(unit + "::" + unit) + "Dynamic cast error: Unsupported conversion of model " +
           tag + " of type: ReactionYield to type: Stream\n";
  };
  const Case cases[] = {
      {.name = "no setting",
       .type = "",
       .splitter = factory + calledFrom("FlashSplitter::FlashSplitter"),
       .degasser = factory + calledFrom("FlashDegasser::FlashDegasser")},
      {.name = "no stream",
       .type = "ReactionYield",
       .splitter = cast("FlashSplitter", "STREAM") + calledFrom("FlashSplitter::FlashSplitter"),
       .degasser = cast("FlashDegasser", "") + calledFrom("FlashDegasser::FlashDegasser")},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(messageOf([&] { rootUnit<FlashSplitter>("FS", routerSettings("FS", k.type)); }),
              k.splitter)
        << k.name;
    EXPECT_EQ(messageOf([&] { rootUnit<FlashDegasser>("FD", routerSettings("FD", k.type)); }),
              k.degasser)
        << k.name;
  }
}

// ---- flash splitter ---------------------------------------------------------------------------

TEST_F(FlashRouterTest, FlashSplitterSendsLiquidAndSolidToTheirOutlets) {
  SplitterCase c;
  c.unit.T = kelvin(300.0);
  c.unit.calculate(0);
  ASSERT_TRUE(c.unit.errors().empty()) << c.unit.errors().front();
  EXPECT_EQ(c.unit.calculations(), 2);
  Stream& mixed = c.unit.internalStream();
  EXPECT_EQ(mixed.tag(), "STREAM");
  const int ice = components.lookup("Ice");
  Stream& liquid = *c.outs[0];
  Stream& solid = *c.outs[1];
  const Phase::Mass& liquidIn = *mixed.findPhase(PhaseIndex::liquid1);
  const Phase::Mass& solidIn = *mixed.findPhase(PhaseIndex::solid1);
  for (int j = 0; j < NCOMPONENTS; ++j) {
    EXPECT_NEAR(liquid.totalPhase()->flow(j).value(),
                const_cast<Phase::Mass&>(liquidIn).flow(j).value(), 1e-15)
        << j;
    EXPECT_NEAR(solid.totalPhase()->flow(j).value(),
                const_cast<Phase::Mass&>(solidIn).flow(j).value(), 1e-15)
        << j;
  }
  EXPECT_NEAR(solid.totalPhase()->frac(ice).value(), 1.0, 1e-12);
  EXPECT_NEAR(liquid.totalPhase()->frac(ice).value(), 0.0, 1e-12);
  EXPECT_NEAR(totalFlowOf(liquid) + totalFlowOf(solid), totalFlowOf(*c.ins[0]), 1e-12);
  for (Stream* out : c.outs) {
    EXPECT_EQ(out->temperature.value(), 300.0) << out->tag();
    EXPECT_EQ(out->pressure.value(), 101325.0) << out->tag();
  }
  EXPECT_NEAR(c.unit.energyBalance().value(), c.unit.duty.value(), 0.0);
}

// Runs a calculation that stops right after the starting temperature: a
// pressure letter the core refuses (go itself, as a simultaneous solve calls
// it, lets the error pass).
template <class U>
void stopAfterTheStart(U& unit) {
  const std::string option = unit.option.value();
  unit.option = std::string("XT");
  EXPECT_NE(messageOf([&] { unit.evaluate(1, 0); }), "(nothing thrown)");
  unit.option = option;
}

TEST_F(FlashRouterTest, FirstCalculationStartsAtTheMeanInletTemperature) {
  struct Case {
    const char* name;
    double T;     // the unit's T [K]
    double start; // the internal stream's first temperature [K]
  };
  const Case cases[] = {
      {.name = "default T", .T = 298.15, .start = 375.0},
      {.name = "T set", .T = 350.0, .start = 350.0},
  };
  for (const Case& k : cases) {
    SplitterCase c({{1.0, 300.0, 5 * bar}, {3.0, 400.0, 5 * bar}});
    c.unit.T = kelvin(k.T);
    stopAfterTheStart(c.unit);
    EXPECT_NEAR(c.unit.Tavg.value(), 375.0, 1e-9) << k.name;
    EXPECT_NEAR(c.unit.internalStream().temperature.value(), k.start, 1e-9) << k.name;
    // Once calculated, the internal stream keeps its temperature.
    c.unit.calculate(0);
    ASSERT_TRUE(c.unit.errors().empty()) << k.name << ": " << c.unit.errors().front();
    c.unit.internalStream().temperature = kelvin(333.0);
    stopAfterTheStart(c.unit);
    EXPECT_EQ(c.unit.internalStream().temperature.value(), 333.0) << k.name;
  }
}

// ---- flash degasser ---------------------------------------------------------------------------

TEST_F(FlashRouterTest, FlashDegasserSeparatesVapourAndCondensate) {
  // A two-phase flash at 330 K and 2 bar, and water alone at 300 K and
  // 1 bar that stays liquid.
  struct Case {
    const char* name;
    std::vector<double> z;
    double T;
    double P;
    bool twoPhase;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "two phases",  .z = wetGas(),                  .T = 330.0, .P = 2 * bar, .twoPhase = true},
      {.name = "all liquid",  .z = {0.0, 0.0, 1.0, 0.0, 0.0}, .T = 300.0, .P = 1 * bar, .twoPhase = false},
  };
  // clang-format on
  for (const Case& k : cases) {
    DegasserCase c(k.z, {{2.0, k.T, 5 * bar}});
    c.unit.T = kelvin(k.T);
    c.unit.P = pascal(k.P);
    c.unit.calculate(0);
    ASSERT_TRUE(c.unit.errors().empty()) << k.name << ": " << c.unit.errors().front();
    EXPECT_EQ(c.unit.calculations(), 2) << k.name;
    Stream& mixed = c.unit.internalStream();
    EXPECT_EQ(mixed.tag(), "") << k.name;
    Stream& vapour = *c.outs[0];
    Stream& condensate = *c.outs[1];
    const double alfa = c.unit.alfa.value();
    if (k.twoPhase) {
      EXPECT_GT(alfa, 0.01) << k.name;
      EXPECT_LT(alfa, 0.99) << k.name;
    } else {
      EXPECT_NEAR(alfa, 0.0, 1e-9) << k.name;
    }
    const double total = totalFlowOf(*c.ins[0]);
    EXPECT_NEAR(totalFlowOf(vapour), alfa * total, 1e-12 * total) << k.name;
    EXPECT_NEAR(totalFlowOf(condensate), (1.0 - alfa) * total, 1e-12 * total) << k.name;
    Phase::Mass& gas = *mixed.findPhase(PhaseIndex::vapor);
    for (int j = 0; j < NCOMPONENTS; ++j)
      EXPECT_NEAR(vapour.totalPhase()->flow(j).value(), gas.flow(j).value(), 1e-15)
          << k.name << " " << j;
    EXPECT_EQ(condensate.findPhase(PhaseIndex::liquid1)->fraction.value(), 1.0) << k.name;
    for (Stream* out : c.outs) {
      EXPECT_EQ(out->pressure.value(), k.P) << k.name << " " << out->tag();
      EXPECT_NEAR(out->temperature.value(), k.T, 1e-9) << k.name << " " << out->tag();
    }
    // The core's duty: the heat the flash from 5 bar took out.
    const auto h = [](Stream& s) { return s.totalProperties()->h.value() * mdotOf(s); };
    EXPECT_NEAR(c.unit.duty.value(), h(*c.ins[0]) - h(mixed), 1e-9 * std::fabs(h(mixed)) + 1e-6)
        << k.name;
    EXPECT_NEAR(c.unit.energyBalance().value(), c.unit.duty.value(), 0.0) << k.name;
  }
}

TEST_F(FlashRouterTest, FlashDegasserNeedsBothOutlets) {
  TestFlowsheet fs;
  auto& unit = fs.unit<FlashDegasser>(routerSettings("FD", "StreamIdealLiquidVapor"));
  Stream& in = fs.stream("StreamIdealLiquidVapor", "IN");
  feed(in, wetGas(), 2.0, 330.0, 5 * bar);
  TestFlowsheet::attach(unit, in, "in");
  TestFlowsheet::attach(unit, fs.stream("StreamVapor", "GAS"), "vapor");
  unit.calculate(0);
  EXPECT_EQ(unit.errors(), std::vector<std::string>{"no outlet connected, nothing to do"});
  EXPECT_EQ(unit.calculations(), 0);
  // Without the wiring there is nothing to recompose.
  EXPECT_EQ(messageOf([&] { unit.initializeNonPersistents(); }), "(nothing thrown)");
}

// ---- both -------------------------------------------------------------------------------------

// The residuals the unit's last go left, and those the internal stream's
// flash writes now.
template <class U>
void expectFlashResidualsFromSlotZero(U& unit, const char* name) {
  ObjectiveNleAd& flash = *unit.internalStream().objective();
  const unsigned n = flash.size();
  ASSERT_EQ(unit.size(), n) << name;
  std::vector<Value> own(n);
  std::vector<Value> y(n);
  flash.calculateResiduals(own, 0);
  unit.calculateResiduals(y, 0);
  for (unsigned i = 0; i < n; ++i)
    EXPECT_EQ(y[i].value(), own[i].value()) << name << " " << unit.unknownName(i);
}

TEST_F(FlashRouterTest, EmptyMixtureBypassesTheCore) {
  // After a calculation with flow the feeds run dry: the outlets carry
  // nothing, not the previous calculation's phases.
  SplitterCase splitter;
  DegasserCase degasser;
  splitter.unit.calculate(0);
  degasser.unit.calculate(0);
  ASSERT_GT(totalFlowOf(*splitter.outs[0]), 0.0);
  ASSERT_GT(totalFlowOf(*degasser.outs[0]), 0.0);
  const int niter = degasser.unit.NITER.value();
  splitter.clearFeeds();
  degasser.clearFeeds();
  splitter.unit.calculate(0);
  degasser.unit.calculate(0);
  const std::vector<std::string> bypass{"Empty inlet stream, bypassing block"};
  EXPECT_EQ(splitter.unit.warnings(), bypass);
  EXPECT_EQ(degasser.unit.warnings(), bypass);
  EXPECT_EQ(splitter.unit.calculations(), 3);
  EXPECT_EQ(degasser.unit.calculations(), 3);
  EXPECT_EQ(degasser.unit.NITER.value(), niter);
  for (Stream* out : splitter.outs)
    EXPECT_EQ(totalFlowOf(*out), 0.0) << "splitter " << out->tag();
  for (Stream* out : degasser.outs)
    EXPECT_EQ(totalFlowOf(*out), 0.0) << "degasser " << out->tag();
  // Simultaneous mode: the internal stream's flash residuals stand for the
  // unit's, from slot 0 (a second pass, once the empty stream's split has
  // settled).
  for (int pass = 0; pass < 2; ++pass) {
    splitter.unit.go(2, 0);
    degasser.unit.go(2, 0);
  }
  expectFlashResidualsFromSlotZero(splitter.unit, "splitter");
  expectFlashResidualsFromSlotZero(degasser.unit, "degasser");
}

// ---- restore ----------------------------------------------------------------------------------

// Inserts the unit and the outlets into `store`, restores them from there
// (the unit of class U, the streams by their registered types), reconnects
// them to the original inlets and initialises the non-stored state.
template <class U>
struct Restored {
  std::unique_ptr<U> unit;
  std::vector<std::unique_ptr<Node>> outs;

  Restored(RouterCase<U>& c, const std::vector<std::string>& outletTypes, RecordingStore& store) {
    const int id = c.unit.insert(store);
    EXPECT_EQ(store.nodes.size(), 1U) << "only the unit itself is stored";
    std::vector<int> outIds;
    for (Stream* out : c.outs)
      outIds.push_back(out->insert(store));
    unit = std::make_unique<U>(Defaults(), id, &store, nullptr, nullptr);
    unit->readQuantities(store);
    for (std::size_t k = 0; k < outIds.size(); ++k) {
      outs.push_back(
          NodeFactory::create(outletTypes[k], Defaults(), outIds[k], &store, nullptr, nullptr));
      outs.back()->readQuantities(store);
      dynamic_cast<Stream&>(*outs.back()).initializeNonPersistents();
    }
    for (Stream* in : c.ins) {
      std::string port = "in";
      unit->attach(in, port);
    }
    for (auto& out : outs) {
      std::string port = "out";
      unit->attach(out.get(), port);
    }
    unit->initializeNonPersistents();
  }
  Stream& out(std::size_t k) { return dynamic_cast<Stream&>(*outs[k]); }
};

template <class U>
void expectRecomposed(U& original, U& restored, const char* name) {
  Stream& a = original.internalStream();
  Stream& b = restored.internalStream();
  EXPECT_EQ(b.temperature.value(), a.temperature.value()) << name;
  EXPECT_EQ(b.pressure.value(), a.pressure.value()) << name;
  ASSERT_EQ(b.nphases(), a.nphases()) << name;
  for (int p = 0; p < a.nphases(); ++p) {
    EXPECT_NEAR(b.phases()[p]->fraction.value(), a.phases()[p]->fraction.value(), 1e-12)
        << name << " phase " << p;
    for (int j = 0; j < NCOMPONENTS; ++j)
      EXPECT_NEAR(b.phases()[p]->frac(j).value(), a.phases()[p]->frac(j).value(), 1e-12)
          << name << " phase " << p << " component " << j;
  }
}

TEST_F(FlashRouterTest, RestoredRoutersRecomposeTheirInternalStream) {
  {
    SplitterCase c;
    c.unit.T = kelvin(300.0);
    c.unit.calculate(0);
    ASSERT_TRUE(c.unit.errors().empty()) << c.unit.errors().front();
    RecordingStore store;
    store.firstFreeId = 100;
    Restored<FlashSplitter> r(c, {"StreamLiquid", "StreamSolid"}, store);
    EXPECT_EQ(r.unit->embeddedTypeStream.value(), "StreamIdealLiquidSolid");
    expectRecomposed(c.unit, *r.unit, "splitter");
    r.unit->calculate(0);
    EXPECT_TRUE(r.unit->errors().empty()) << r.unit->errors().front();
    EXPECT_EQ(r.unit->internalStream().temperature.value(), 300.0);
    EXPECT_NEAR(totalFlowOf(r.out(1)), totalFlowOf(*c.outs[1]), 1e-15);
  }
  {
    DegasserCase c;
    c.unit.option = std::string("PH");
    c.unit.P = pascal(2 * bar);
    c.unit.calculate(0);
    ASSERT_TRUE(c.unit.errors().empty()) << c.unit.errors().front();
    const double T = c.unit.T.value();
    RecordingStore store;
    store.firstFreeId = 100;
    Restored<FlashDegasser> r(c, {"StreamVapor", "StreamLiquid"}, store);
    EXPECT_EQ(r.unit->embeddedTypeStream.value(), "StreamIdealLiquidVapor");
    expectRecomposed(c.unit, *r.unit, "degasser");
    // The next calculation starts from the recomposed solution.
    r.unit->calculate(0);
    EXPECT_TRUE(r.unit->errors().empty()) << r.unit->errors().front();
    EXPECT_LE(r.unit->NITER.value(), 1);
    EXPECT_NEAR(r.unit->T.value(), T, 1e-8);
    EXPECT_NEAR(totalFlowOf(r.out(0)), totalFlowOf(*c.outs[0]), 1e-12);
  }
}

} // namespace

} // namespace flashroutertest
