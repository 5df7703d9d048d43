// The mass-balance-only streams: the phase each component goes to, the
// distribution of the flows over the phases and the fractions it gives, the
// flash modes that keep T and P, layout, the objective's name and clone.

#include "StreamSolidTestSupport.h"

#include "vurex/test/KernelComponents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace solidtest {
namespace {

// The component list is shared by the tests, so each test fills it after the types are registered
// here, and TearDown empties it so that the next one does not start with leftovers.
class StreamSimpleTest : public ::testing::Test {
 protected:
  void SetUp() override { registerSolidTestTypes(); }
  void TearDown() override { components.clear(); }
};

using Maker = std::function<std::unique_ptr<Stream>(const Defaults&, Node*)>;
// Wraps one choice of phase counts in a common function type, so that table rows can hold streams
// of different template instances. The counts stand for vapour, liquid and solid phases in that
// order, and the root may be null.
template <int NV, int NL, int NS>
Maker maker() {
  return [](const Defaults& defaults, Node* root) -> std::unique_ptr<Stream> {
    return std::make_unique<StreamSimple<NV, NL, NS>>(defaults, 0, nullptr, root, root);
  };
}

// Feed of the component mass flows [kg/s] at 300 K and 2 bar in `mode`.
void feed(Stream& stream, const std::vector<double>& flows, const char* mode = "PT") {
  Phase::Mass& total = *stream.totalPhase();
  // The flows become a total flow and mass fractions: 1 and 3 kg/s give 4 kg/s with fractions 0.25
  // and 0.75.
  double sum = 0.0;
  for (double f : flows)
    sum += f;
  // Without flow the division would be 0/0 and give NaN, so each of the five components gets 0.2
  // and the fractions still add up to 1.
  for (std::size_t i = 0; i < flows.size(); ++i)
    total.w[i] = Value(sum > 0.0 ? flows[i] / sum : 0.2);
  total.mdot = Value(sum, "kg/s");
  stream.temperature = kelvin(300.0);
  stream.pressure = pascal(2e5);
  stream.flashoption = std::string(mode);
}

// The table of component phases is static and follows the component list, so a row has to fill the
// list before it constructs a stream. The stream here has a liquid phase only, yet vapour and
// solid entries are expected too: the table depends on the components, not on the phases of the
// stream.
TEST_F(StreamSimpleTest, ComponentsGoToThePhaseOfTheirCriticalTemperatureOrToTheSolid) {
  using List = std::function<void()>;
  struct Row {
    const char* name;
    List fill;
    std::vector<int> phases;
  };
  const Row rows[] = {
      {"kernel: CO2, CH4, H2O, N2, O2",
       fillKernelComponents,
       {PhaseIndex::liquid1, PhaseIndex::vapor, PhaseIndex::liquid1, PhaseIndex::vapor,
        PhaseIndex::vapor}},
      {"at 298.15 K, a solid",
       [] {
         components.clear();
         components.add(new AmbientCritical("X"));
         components.add(new InertSolid("Ash"));
       },
       {PhaseIndex::liquid1, PhaseIndex::solid1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.fill();
    // Every construction rebuilds the table for the present list.
    const auto stream = maker<0, 1, 0>()(Defaults("S1", "simple"), nullptr);
    // A wrong size ends the test here, before the loop could index past the end of the table.
    ASSERT_EQ(StreamBaseSimple::componentPhase().size(), row.phases.size());
    for (std::size_t i = 0; i < row.phases.size(); ++i)
      EXPECT_EQ(StreamBaseSimple::componentPhase()[i], row.phases[i]) << i;
  }
  // The list of the last row is still in place. Its first component lies exactly on 298.15 K and
  // was expected as liquid, so the limit belongs to the liquid. The second lies above it and still
  // went to the solid, so being a solid outweighs the critical temperature.
  EXPECT_EQ(components[0]->Tc().value(), 298.15);
  EXPECT_GT(components[1]->Tc().value(), 298.15);
}

// A phase's fraction is its share of the total mass flow. In the row "every phase" 8 kg/s are fed:
// the vapour gets 1 + 1, the liquid 2 and the solid 3 + 1, hence 0.25, 0.25 and 0.5. Components
// whose own phase the stream lacks go to its first phase, and without flow the phases share
// equally.
TEST_F(StreamSimpleTest, FlowsGoWholeIntoOnePhaseEach) {
  struct Row {
    const char* name;
    Maker make;
    std::vector<double> flows; // CH4 (vapour), H2O (liquid), N2 (vapour), Ash, Salt (solid)
    std::vector<double> fractions;
    // The outer index is the phase in the stream's order, the inner one the component.
    std::vector<std::vector<double>> phaseFlows;
  };
  // clang-format off
  const Row rows[] = {
      {.name = "liquid-bound flow in a vapour stream", .make = maker<1, 0, 0>(), .flows = {0, 2, 0, 0, 0},
       .fractions = {1.0}, .phaseFlows = {{0, 2, 0, 0, 0}}},
      {.name = "vapour, liquid and solid",  .make = maker<1, 1, 1>(), .flows = {1, 3, 0, 0, 0},
       .fractions = {0.25, 0.75, 0.0}, .phaseFlows = {{1, 0, 0, 0, 0}, {0, 3, 0, 0, 0}, {0, 0, 0, 0, 0}}},
      {.name = "every phase",               .make = maker<1, 1, 1>(), .flows = {1, 2, 1, 3, 1},
       .fractions = {0.25, 0.25, 0.5}, .phaseFlows = {{1, 0, 1, 0, 0}, {0, 2, 0, 0, 0}, {0, 0, 0, 3, 1}}},
      {.name = "no solid in a solid stream", .make = maker<0, 0, 1>(), .flows = {1, 1, 0, 0, 0},
       .fractions = {1.0}, .phaseFlows = {{1, 1, 0, 0, 0}}},
      {.name = "vapour to the first phase", .make = maker<0, 1, 1>(), .flows = {1, 1, 0, 2, 0},
       .fractions = {0.5, 0.5}, .phaseFlows = {{1, 1, 0, 0, 0}, {0, 0, 0, 2, 0}}},
      {.name = "no flow, three phases",     .make = maker<1, 1, 1>(), .flows = {0, 0, 0, 0, 0},
       .fractions = {1.0 / 3, 1.0 / 3, 1.0 / 3}, .phaseFlows = {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}},
      {.name = "no flow, one phase",        .make = maker<0, 1, 0>(), .flows = {0, 0, 0, 0, 0},
       .fractions = {1.0}, .phaseFlows = {{0, 0, 0, 0, 0}}},
  };
  // clang-format on
  fillSolidComponents();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto stream = row.make(Defaults("S1", "simple"), nullptr);
    ASSERT_EQ(stream->phases().size(), row.fractions.size());
    // Stale flows the distribution must clear.
    for (Phase::Mass* phase : stream->phases())
      for (Quantity& flow : phase->mdotcomps)
        flow = Value(7.0, "kg/s");
    // Sets the total phase only, so the stale 7 kg/s stay in the phases until calculate
    // distributes the new flows.
    feed(*stream, row.flows);
    stream->calculate(1);
    for (std::size_t p = 0; p < row.fractions.size(); ++p) {
      Phase::Mass& phase = *stream->phases()[p];
      // In the rows without flow a plain quotient of phase and total flow would be NaN.
      EXPECT_FALSE(std::isnan(phase.fraction.value())) << p;
      EXPECT_NEAR(phase.fraction.value(), row.fractions[p], 1e-14) << p;
      for (std::size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(phase.mdotcomps[i].value(), row.phaseFlows[p][i], 1e-14) << p << " " << i;
    }
  }
}

// Without property models the energy and density modes have zero set-points:
// the stream stays at its T and P and keeps the mode asked for.
TEST_F(StreamSimpleTest, EveryModeKeepsTemperatureAndPressure) {
  fillSolidComponents();
  for (const char* mode : {"PT", "PH", "RH", "RT", "PS"}) {
    SCOPED_TRACE(mode);
    const auto stream = maker<1, 1, 1>()(Defaults("S1", "simple"), nullptr);
    feed(*stream, {1, 3, 0, 1, 0}, mode);
    // Replaces the 300 K and 2 bar set by feed, and must come before calculate, which has to leave
    // these values unchanged.
    stream->temperature = kelvin(345.0);
    stream->pressure = pascal(3.5e5);
    stream->calculate(1);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(stream->errors().empty()) << stream->errors().front();
    EXPECT_EQ(stream->temperature.value(), 345.0);
    EXPECT_EQ(stream->pressure.value(), 3.5e5);
    EXPECT_EQ(stream->flashoption.value(), mode);
    // The third phase is the solid; it holds 1 of the 5 kg/s fed.
    EXPECT_NEAR(stream->phases()[2]->fraction.value(), 0.2, 1e-14);
    // Given by number, too.
    stream->setFlash(FlashMode::fromString(mode));
    EXPECT_EQ(stream->flashoption.value(), mode);
  }
  // This stream is never given a mode, so the PT expected below is the one it starts with.
  const auto stream = maker<1, 0, 0>()(Defaults("S1", "simple"), nullptr);
  // These two modes are refused with an exception, and the refusal must leave the current mode as
  // it was.
  for (int mode : {int(FlashMode::PA), int(FlashMode::SA)}) {
    EXPECT_THROW(stream->setFlash(FlashMode(mode)), ErrorSmartEnum);
    EXPECT_EQ(stream->flashoption.value(), "PT");
  }
}

// The phases are expected in the order vapour, liquid, solid, with absent kinds left out and the
// index in the tag starting at 0 for each kind.
TEST_F(StreamSimpleTest, InstancesReportTheirNamesAndCreateTheirPhases) {
  // Declared before the streams that point to it, so it outlives them; its name R is part of the
  // objective's name.
  Object root(Defaults("R", "root"), 0, nullptr, nullptr, nullptr);
  struct Row {
    Maker make;
    const char* type;
    std::vector<std::string> tags;
    const char* objective;
  };
  // clang-format off
  const Row rows[] = {
      {.make = maker<0, 1, 0>(), .type = "StreamSimpleLiquid",           .tags = {"Lphase[0]"},                           .objective = "StreamSimple<0,1,0>:R:S1"},
      {.make = maker<0, 0, 1>(), .type = "StreamSimpleSolid",            .tags = {"Sphase[0]"},                           .objective = "StreamSimple<0,0,1>:R:S1"},
      {.make = maker<1, 0, 0>(), .type = "StreamSimpleVapor",            .tags = {"Vphase[0]"},                           .objective = "StreamSimple<1,0,0>:R:S1"},
      {.make = maker<0, 1, 1>(), .type = "StreamSimpleLiquidSolid",      .tags = {"Lphase[0]", "Sphase[0]"},              .objective = "StreamSimple<0,1,1>:R:S1"},
      {.make = maker<1, 1, 1>(), .type = "StreamSimpleLiquidSolidVapor", .tags = {"Vphase[0]", "Lphase[0]", "Sphase[0]"}, .objective = "StreamSimple<1,1,1>:R:S1"},
  };
  // clang-format on
  fillSolidComponents();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    const std::unique_ptr<Stream> stream = row.make(Defaults("S1", "simple"), &root);
    EXPECT_EQ(stream->type(), row.type);
    EXPECT_EQ(stream->representation(), Vurex::Utility::MassBalanceMode::Mw);
    EXPECT_EQ(stream->flowoption.value(), "Mw");
    EXPECT_EQ(stream->totalPhase()->type(), "PhaseSimpleTotal");
    ASSERT_EQ(stream->phases().size(), row.tags.size());
    for (std::size_t i = 0; i < row.tags.size(); ++i)
      EXPECT_EQ(stream->phases()[i]->tag(), row.tags[i]);
    // The size stays 2 whatever the number of phases.
    EXPECT_EQ(stream->objective()->size(), 2u);
    EXPECT_EQ(stream->objective()->name(),
              std::string("single phase Flash objective function/") + row.objective);
    // The copy comes back as a plain Node owned by the caller. The casts to references throw if it
    // is not a stream, so a wrong type cannot pass unnoticed.
    const std::unique_ptr<Node> copy = stream->clone();
    EXPECT_EQ(dynamic_cast<Model&>(*copy).type(), row.type);
    EXPECT_EQ(dynamic_cast<Stream&>(*copy).phases().size(), row.tags.size());
  }
}

} // namespace
} // namespace solidtest
