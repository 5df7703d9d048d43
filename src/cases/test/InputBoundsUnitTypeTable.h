#pragma once
// The table of the unit-type bounds tests: every registered unit type and
// composite unit type, each input item at 0, a negative value, 1e30, NaN and
// an infinity, its expected outcome from the item's declared bounds and from
// the range physics gives what the item stands for; the small host flowsheets
// that feed the types.

#include "CaseTestSupport.h"
#include "FlowsheetTestSupport.h"
#include "ReactionTestSupport.h"

#include "vurex/core/VertexBase.h"
#include "vurex/phases/ActivityParameters.h"
#include "vurex/phases/PcsaftParameters.h"
#include "vurex/units/Selector.h"
#include "vurex/utility/Error.h"

#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace inputboundsunittype {

inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();
inline constexpr double inf = std::numeric_limits<double>::infinity();
inline constexpr double probes[] = {0.0, -1.0, 1e30, nan, inf};

// ---- the physical ranges, by what an item stands for ---------------------------------

enum class Physical { none, positive, fraction, share, nonNegative };

// The range physics gives an input by its tag: efficiencies, yields and
// power factors in (0, 1]; shares, splits and purges in [0, 1]; lengths,
// diameters, areas, permeances, voltages and absolute temperatures and
// pressures above 0; a wall thickness and the heat-transfer coefficient of
// a couple of streams not below 0.
inline Physical physicalRange(const std::string& tag) {
  static const std::vector<std::pair<std::regex, Physical>> table{
      {std::regex("eta[A-Za-z]*|theta|cosphi"), Physical::fraction},
      {std::regex("outSplit.*|purge|share.*|split.*"), Physical::share},
      {std::regex("A|L|de|di|D|V|permeance.*|alfa|T|P|Ppermeate|Pout|areaRatio"),
       Physical::positive},
      // A wall of no thickness; a couple of streams that exchange no heat.
      {std::regex("s|U"), Physical::nonNegative},
  };
  for (const auto& [pattern, range] : table)
    if (std::regex_match(tag, pattern)) return range;
  return Physical::none;
}

// Whether `x` is more of what the item stands for than any plant holds: no
// area, length, diameter or wall reaches 1e20 m (the solar system spans about
// 1e13 m), no temperature 1e20 K, no pressure 1e20 Pa (the centre of the sun
// holds about 2.5e16 Pa), no heat-transfer coefficient or voltage anything
// like it; no packing's coefficients (between about 0.1 and 4 in the
// published tables) or specific area (40 to 1000 1/m) either.
inline bool beyondAnyPlant(const std::string& tag, double x) {
  static const std::regex magnitudes("A|L|de|di|D|V|T|P|Ppermeate|Pout|s|U|ap|CL|CG|CS|CFl|CP0");
  return x >= 1e20 && std::regex_match(tag, magnitudes);
}

inline bool physicallyRefused(Physical range, double x) {
  if (!std::isfinite(x)) return true;
  switch (range) {
  case Physical::none:
    return false;
  case Physical::positive:
    return !(x > 0.0);
  case Physical::fraction:
    return !(x > 0.0 && x <= 1.0);
  case Physical::share:
    return !(x >= 0.0 && x <= 1.0);
  case Physical::nonNegative:
    return !(x >= 0.0);
  }
  return false;
}

// ---- the hosts ---------------------------------------------------------------------------

// The activity models' parameter sets for the hosts' liquids, the sets of
// before put back afterwards: every NRTL interaction 0 and every component
// one water group of UNIFAC, so that each activity liquid is ideal.
class IdealActivityParameters {
 public:
  IdealActivityParameters() : savedUnifac_(unifacComponentSubgroupsMap()) {
    for (const std::vector<double>* table : tables())
      saved_.push_back(*table);
    const auto n = static_cast<std::size_t>(NCOMPONENTS);
    for (std::vector<double>* table : tables())
      table->assign(n * n, 0.0);
    unifacComponentSubgroupsMap().clear();
    for (int i = 0; i < NCOMPONENTS; ++i)
      unifacComponentSubgroupsMap()[i] = {{16, 1}};
  }
  ~IdealActivityParameters() {
    const std::vector<std::vector<double>*> now = tables();
    for (std::size_t k = 0; k < now.size(); ++k)
      *now[k] = saved_[k];
    unifacComponentSubgroupsMap() = savedUnifac_;
  }
  IdealActivityParameters(const IdealActivityParameters&) = delete;
  IdealActivityParameters& operator=(const IdealActivityParameters&) = delete;

 private:
  static std::vector<std::vector<double>*> tables() {
    return {&ParametersNrtl1::alfaTable(), &ParametersNrtl1::bTable(), &ParametersNrtl2::aTable(),
            &ParametersNrtl2::bTable(),    &ParametersNrtl2::cTable(), &ParametersNrtl2::dTable(),
            &ParametersNrtl2::eTable(),    &ParametersNrtl2::fTable()};
  }
  std::vector<std::vector<double>> saved_;
  std::map<int, UnifacSubgroups> savedUnifac_;
};

// A case test with the test unit types registered and ideal activity
// parameters in place for the hosts' activity-model drums.
class BoundsHostTest : public casetest::CaseTest {
 protected:
  void SetUp() override {
    casetest::CaseTest::SetUp();
    flowsheettest::registerTestTypes();
    activityParameters_.emplace();
  }
  void TearDown() override {
    activityParameters_.reset();
    casetest::CaseTest::TearDown();
  }

 private:
  std::optional<IdealActivityParameters> activityParameters_;
};

// A bounds host test with Gross and Sadowski's PC-SAFT parameters of the
// kernel's components (CO2, CH4, H2O, N2, O2), water without its
// association terms.
class PcsaftHostTest : public BoundsHostTest {
 protected:
  void SetUp() override {
    BoundsHostTest::SetUp();
    const double parameters[][3] = {{2.0729, 2.7852, 169.21},
                                    {1.0, 3.7039, 150.03},
                                    {1.0656, 3.0007, 366.51},
                                    {1.2053, 3.3130, 90.96},
                                    {1.1217, 3.2098, 114.96}};
    int i = 0;
    for (const auto& [m, sigma, epsk] : parameters) {
      Phase::PcsaftParameters::m[i] = m;
      Phase::PcsaftParameters::sigma[i] = sigma;
      Phase::PcsaftParameters::epsk[i] = epsk;
      ++i;
    }
    Phase::PcsaftParameters::resize(i);
  }
  void TearDown() override {
    for (int i = 0; i < Phase::PcsaftParameters::NC; ++i)
      Phase::PcsaftParameters::m[i] = Phase::PcsaftParameters::sigma[i] =
          Phase::PcsaftParameters::epsk[i] = 0.0;
    Phase::PcsaftParameters::resize(0);
    BoundsHostTest::TearDown();
  }
};

// A feed of its own: mole fractions, T [K], P [Pa], mass flow [kg/s] and,
// where it is not the host's, its stream type.
struct Feed {
  std::vector<double> z;
  double T;
  double P;
  double mdot = 1.0;
  std::string streamType = "";
};

// How a type is fed: its inlets and outlets (ports in1.., out1..) with one
// stream type, the feed of every inlet and settings of the unit. Where the
// inlets differ, `feeds` gives each its own; where the outlets do,
// `outletTypes` gives each its stream type; `settings` adds creation
// settings beyond the descriptor's; `components` names the component list
// of a unit that needs another than the kernel's five (the mole fractions
// then follow its order); `neighbours` adds units and streams the unit
// works with to the host.
struct Fixture {
  int inlets = 1;
  int outlets = 1;
  std::string streamType = flowsheettest::streamType;
  std::vector<double> z = unittest::wetGas();
  double T = 330.0; // K
  double P = 3e5;   // Pa
  std::function<void(VertexBase&)> prepare = {};
  std::vector<Feed> feeds = {};
  std::vector<std::string> outletTypes = {};
  std::function<void(Defaults&)> settings = {};
  std::vector<std::string> components = {};
  std::function<void(flowsheettest::TestFlowSheet&)> neighbours = {};
};

// The global component list replaced by `names` for as long as it lives,
// the list before put back afterwards.
class ComponentListInUse {
 public:
  explicit ComponentListInUse(const std::vector<std::string>& names) {
    for (int i = 0; i < NCOMPONENTS; ++i)
      saved_.push_back(components[i]->name());
    reactiontest::fillComponents(names);
  }
  ~ComponentListInUse() { reactiontest::fillComponents(saved_); }
  ComponentListInUse(const ComponentListInUse&) = delete;
  ComponentListInUse& operator=(const ComponentListInUse&) = delete;

 private:
  std::vector<std::string> saved_;
};

inline const std::vector<double> water{0.0, 0.0, 1.0, 0.0, 0.0};

// The hosts of the types, on the kernel's five components unless a host
// names its own list.
inline const std::map<std::string, Fixture>& fixtures() {
  // The two-side membranes: a retentate feed at 10 bar, a small sweep at 1 bar.
  static const Fixture twoSideMembraneHost{
      2,
      2,
      "StreamVapor",
      unittest::dryGas(),
      300.0,
      10e5,
      {},
      {{unittest::dryGas(), 300.0, 10e5}, {unittest::dryGas(), 300.0, 1e5, 0.01}}};
  // The decanter's setup fixes the splits of nine components: a cold
  // two-phase feed of them at 30 bar, as its own test feeds it.
  static const std::vector<std::string> nine{"CO2", "CH4", "H2O", "N2",  "O2",
                                             "CO",  "NH3", "H2",  "C2H6"};
  static const Fixture decanterHost{
      .inlets = 1,
      .outlets = 3,
      .streamType = "StreamIdealLiquidVapor",
      .z = {0.15, 0.05, 0.30, 0.05, 0.02, 0.05, 0.10, 0.03, 0.25},
      .T = 260.0,
      .P = 30e5,
      .outletTypes = {"StreamVapor", "StreamIdealLiquidVapor", "StreamIdealLiquidVapor"},
      .components = nine};
  // The pressure-swing unit purifies hydrogen: a reformer gas at 20 bar on
  // the seven components it names.
  static const Fixture pressureSwingHost{
      .inlets = 1,
      .outlets = 2,
      .streamType = "StreamIdealLiquidVapor",
      .z = {0.01, 0.02, 0.0, 0.04, 0.1, 0.08, 0.75}, // H2O N2 O2 CH4 CO CO2 H2
      .T = 310.0,
      .P = 2e6,
      .components = {"H2O", "N2", "O2", "CH4", "CO", "CO2", "H2"}};
  // The utility side of an exchanger: steam at 4 bar condensed at 410 K
  // against the host's drum P, which boils a water-rich feed at 370 K and
  // 1 atm.
  static const Fixture heatTransferHost{
      .inlets = 1,
      .outlets = 1,
      .streamType = "StreamVapor",
      .z = water,
      .T = 420.0,
      .P = 4e5,
      .prepare =
          [](VertexBase& unit) {
            unit.Q("T").set(410.0, "K");
            unit.Q("P").set(4e5, "Pa");
          },
      .feeds = {{water, 420.0, 4e5, 0.1}},
      .outletTypes = {"StreamLiquid"},
      .settings = [](Defaults& d) { d.setString("processSide", "P"); },
      .neighbours =
          [](flowsheettest::TestFlowSheet& host) {
            host.addUnit("FlashDrum", Defaults("P", "process side"));
            const std::string type = "StreamIdealLiquidVapor";
            host.addStream(type, Defaults("PIN", "process feed"), "source", "out", "P", "in1");
            host.addStream(type, Defaults("POUT", "process product"), "P", "out1", "sink", "in");
            unittest::feed(dynamic_cast<Stream&>(host.at("PIN")), {0.01, 0.01, 0.98, 0.0, 0.0}, 1.0,
                           350.0, 101325.0);
            auto& drum = dynamic_cast<VertexBase&>(host.at("P"));
            drum.S("option") = std::string("PT");
            drum.Q("T").set(370.0, "K");
            drum.Q("P").set(101325.0, "Pa");
          }};
  // Water at 2 bar boiled by steam at 5 bar on the IAPWS streams, one
  // thermosiphon rating per zone in a 0.6 m shell of five baffles.
  static const Fixture reboilerHost{
      .inlets = 2,
      .outlets = 2,
      .streamType = "StreamNrtl2LiquidSolidVapor",
      .z = water,
      .T = 385.0,
      .P = 2e5,
      .prepare =
          [](VertexBase& unit) {
            unit.Q("coldP").set(1.8e5, "Pa");
            unit.Q("coldAlfa").set(0.2, "");
            unit.Q("N").set(120.0, "");
            unit.Q("L").set(3.0, "m");
            for (int j = 0; j < unit.I("zones"); ++j) {
              const std::string rating = "HX[" + std::to_string(j) + "].HOT:ratings[0].";
              unit.Q(rating + "D").set(0.6, "m");
              unit.Q(rating + "b").set(5.0, "");
              unit.Q(rating + "c").set(0.25, "");
              unit.Q(rating + "d1").set(0.15, "m");
            }
          },
      .feeds = {{water, 385.0, 2e5}, {water, 440.0, 5e5, 0.5, "StreamIapwsVapor"}},
      .outletTypes = {"StreamNrtl2LiquidSolidVapor", "StreamIapwsLiquid"}};
  static const std::map<std::string, Fixture> table{
      {"HeatTransfer", heatTransferHost},
      {"ReboilerCrossFlow", reboilerHost},
      {"Decanter", decanterHost},
      {"PressureSwingAbsorption", pressureSwingHost},
      {"Mixer", {2, 1}},
      {"Divider", {1, 2}},
      {"Separator<2>", {1, 2}},
      {"Separator<3>", {1, 3}},
      {"Separator", {1, 2}},
      {"FlashDrum", {1, 1}},
      {"Degasser", {1, 2}},
      {"Splitter", {1, 2}},
      {"Multiplier", {1, 1}},
      {"Selector",
       {1, 1, flowsheettest::streamType, unittest::wetGas(), 330.0, 3e5,
        [](VertexBase& unit) { dynamic_cast<Selector&>(unit).selectedInlet = 0; }}},
      {"FlashDegasser", {1, 2}},
      {"FlashDegasser<StreamIdealLiquidVapor>", {1, 2}},
      {"Compressor", {1, 1, "StreamVapor", unittest::dryGas(), 300.0, 1e5}},
      {"Pump", {1, 1, "StreamLiquid", water, 300.0, 1e5}},
      {"Pipe", {1, 1, "StreamLiquid", water, 300.0, 3e5}},
      {"Exchanger", {2, 2, "StreamVapor", unittest::dryGas(), 400.0, 3e5}},
      {"MultiCompressorIntercooled1", {1, 1, "StreamVapor", unittest::dryGas(), 300.0, 1e5}},
      {"MultiCompressorIntercooled2", {1, 1, "StreamVapor", unittest::dryGas(), 300.0, 1e5}},
      {"MultiCompressorIntercooled3", {1, 1, "StreamVapor", unittest::dryGas(), 300.0, 1e5}},
      {"Membrane12Rtsc", {1, 2, "StreamVapor", unittest::dryGas(), 300.0, 10e5}},
      {"Membrane12Cstr", {1, 2, "StreamVapor", unittest::dryGas(), 300.0, 10e5}},
      {"MembraneMulti12", {1, 2, "StreamVapor", unittest::dryGas(), 300.0, 10e5}},
      {"MembraneMulti12<Membrane12Rtsc>", {1, 2, "StreamVapor", unittest::dryGas(), 300.0, 10e5}},
      {"MembraneMulti12<Membrane12Cstr>", {1, 2, "StreamVapor", unittest::dryGas(), 300.0, 10e5}},
      // The activity-model drums on ideal parameter sets; the vapour of a
      // liquid-solid-vapour drum leaves as a plain vapour.
      // The generic drum on the phases of its default internal stream.
      {"FlashSplitter", {1, 2, "StreamIdealLiquidSolid"}},
      {"FlashSplitter<StreamIdealLiquidSolid>", {1, 2, "StreamIdealLiquidSolid"}},
      {"FlashSplitter<StreamIdealLiquidSolidVapor>", {1, 3, "StreamIdealLiquidSolidVapor"}},
      {"FlashDegasser<StreamIdealSolidVapor>", {1, 2, "StreamIdealSolidVapor"}},
      {"FlashDegasser<StreamNrtl1LiquidVapor>", {1, 2, "StreamNrtl1LiquidVapor"}},
      {"FlashDegasser<StreamNrtl2LiquidVapor>", {1, 2, "StreamNrtl2LiquidVapor"}},
      {"FlashDegasser<StreamUnifacLiquidVapor>", {1, 2, "StreamUnifacLiquidVapor"}},
      // The Kwong-Redlich-Soave drums at their default set-points, 298.15 K
      // and 1 atm, both outlets of the drum's stream type.
      {"FlashDegasser<StreamKwongRedlichSoaveLiquidVapor>",
       {1, 2, "StreamKwongRedlichSoaveLiquidVapor"}},
      {"FlashDegasser<StreamKwongRedlichSoaveLiquidSolidVapor>",
       {1, 2, "StreamKwongRedlichSoaveLiquidSolidVapor"}},
      {"FlashDegasser<StreamIdealLiquidSolidVapor>",
       {1,
        2,
        "StreamIdealLiquidSolidVapor",
        unittest::wetGas(),
        330.0,
        3e5,
        {},
        {},
        {"StreamVapor", "StreamIdealLiquidSolidVapor"}}},
      {"FlashDegasser<StreamNrtl1LiquidSolidVapor>",
       {1,
        2,
        "StreamNrtl1LiquidSolidVapor",
        unittest::wetGas(),
        330.0,
        3e5,
        {},
        {},
        {"StreamVapor", "StreamNrtl1LiquidSolidVapor"}}},
      {"FlashDegasser<StreamNrtl2LiquidSolidVapor>",
       {1,
        2,
        "StreamNrtl2LiquidSolidVapor",
        unittest::wetGas(),
        330.0,
        3e5,
        {},
        {},
        {"StreamVapor", "StreamNrtl2LiquidSolidVapor"}}},
      {"LiquidRingVacuumPump", {2, 2}},
      // One stage of the default cascade: the wet gas down against a second
      // feed of it up, through an ideal liquid-vapour degasser.
      {"MultiStage", {2, 2}},
      // One stage, as a column makes it: the wet gas as a vapour from
      // below, water from above.
      {"ColumnSection",
       {2,
        2,
        "StreamVapor",
        unittest::wetGas(),
        380.0,
        3e5,
        {},
        {{unittest::wetGas(), 380.0, 3e5}, {water, 330.0, 3e5, 1.0, "StreamLiquid"}},
        {"StreamVapor", "StreamLiquid"},
        [](Defaults& d) {
          d.setString("typeT", "FlashDegasser<StreamIdealLiquidVapor>");
          d.setString("typeU", "StreamLiquid");
          d.setString("typeV", "StreamVapor");
        }}},
      {"CompressionStage", {1, 2, "StreamVapor", unittest::dryGas(), 300.0, 1e5}},
      {"MultiExchanger", {2, 2, "StreamVapor", unittest::dryGas(), 400.0, 3e5}},
      {"Membrane22Rtsc", twoSideMembraneHost},
      {"Membrane22Linear", twoSideMembraneHost},
      {"MembraneMulti22RtscCoflow", twoSideMembraneHost},
      {"MembraneMulti22RtscCounterflow", twoSideMembraneHost},
      {"MembraneMulti22LinearCoflow", twoSideMembraneHost},
      {"MembraneMulti22LinearCounterflow", twoSideMembraneHost},
      // Biogas and air into the engine.
      {"ICE",
       {2,
        1,
        "StreamVapor",
        unittest::dryGas(),
        300.0,
        101325.0,
        {},
        {{{0.4, 0.55, 0.05, 0.0, 0.0}, 313.15, 101325.0, 0.1},
         {{0.00029, 0.0, 0.03, 0.76571, 0.2040}, 293.15, 101325.0, 1.3}},
        {"StreamIdealLiquidVapor"}}},
      // Dry gas against water in the packed column.
      {"HtuNtu",
       {2,
        2,
        flowsheettest::streamType,
        unittest::dryGas(),
        300.0,
        3e5,
        {},
        {{unittest::dryGas(), 300.0, 1e5, 0.5}, {water, 300.0, 1e5, 5.0}}}},
      // A water-rich liquid heated by steam (an ideal vapour, as the zone's
      // own steam phase is made here).
      {"Zone",
       {2,
        2,
        "StreamNrtl2LiquidSolidVapor",
        unittest::wetGas(),
        370.0,
        2e5,
        [](VertexBase& zone) {
          zone.Q("COLD.P").set(2e5, "Pa");
          zone.Q("COLD.alfa").set(0.2, "");
          zone.S("HOT.option") = std::string("DT");
          zone.Q("HOT.deltaP").set(2e4, "Pa");
          zone.Q("HOT.T").set(420.0, "K");
        },
        {{{0.02, 0.02, 0.94, 0.01, 0.01}, 370.0, 2e5},
         {{0.0, 0.0, 1.0, 0.0, 0.0}, 440.0, 5e5, 0.5, "StreamVapor"}},
        {"StreamNrtl2LiquidSolidVapor", "StreamVapor"},
        [](Defaults& d) { d.setString("embeddedTypePhase", "PhaseIdeal<vapor>"); }}},
      // Water with a little CO2 stripped at 1 bar.
      {"Column",
       {1,
        3,
        flowsheettest::streamType,
        {0.02, 0.0, 0.98, 0.0, 0.0},
        350.0,
        1e5,
        {},
        {},
        {"StreamVapor", "StreamLiquid", "StreamLiquid"},
        [](Defaults& d) {
          d.setString("typeU", "StreamIdealLiquidVapor");
          d.setString("typeW", "StreamLiquid");
        }}},
  };
  return table;
}

// The unit's settings: the descriptor's options at their listed values; a
// cross-flow reboiler also needs its zones and a rating, which it does not
// list.
inline Defaults settingsOf(const TypeDescriptor& d) {
  Defaults defaults("U", "unit under test");
  // Two stages of a staged unit say what ten would, in a fifth of the time.
  for (const IntegerOption& o : d.integerOptions)
    defaults.setInteger(o.name, o.name == "stages" ? o.min : o.value);
  for (const StringOption& o : d.stringOptions)
    defaults.setString(o.name, o.value);
  if (d.name == "ReboilerCrossFlow") {
    defaults.setInteger("zones", 1);
    defaults.setInteger("nRatings", 1);
    defaults.setString("embeddedTypeRatings[0]", "RatingHeatShellAndTubeThermosiphon");
  }
  return defaults;
}

struct Host {
  // Outlives the flowsheet, whose phases are sized by the list.
  std::optional<ComponentListInUse> componentList;
  std::unique_ptr<flowsheettest::TestFlowSheet> fs;
  VertexBase* unit = nullptr;

  Host(const TypeDescriptor& d, const Fixture& fixture) {
    if (!fixture.components.empty()) componentList.emplace(fixture.components);
    fs = flowsheettest::makeRoot("TestFlowSheet", Defaults("HOST", "host flowsheet"));
    Defaults settings = settingsOf(d);
    if (fixture.settings) fixture.settings(settings);
    fs->addUnit(d.name, settings);
    for (int k = 1; k <= fixture.inlets; ++k) {
      const std::string tag = "IN" + std::to_string(k);
      // The second inlet of a two-sided unit is its cold side.
      Feed feed{fixture.z, k == 2 ? fixture.T - 30.0 : fixture.T, fixture.P};
      if (static_cast<std::size_t>(k) <= fixture.feeds.size()) feed = fixture.feeds[k - 1];
      fs->addStream(feed.streamType.empty() ? fixture.streamType : feed.streamType,
                    Defaults(tag, "feed"), "source", "out", "U", "in" + std::to_string(k));
      auto& in = dynamic_cast<Stream&>(fs->at(tag));
      unittest::feed(in, feed.z, feed.mdot, feed.T, feed.P);
    }
    for (int k = 1; k <= fixture.outlets; ++k) {
      const bool own = static_cast<std::size_t>(k) <= fixture.outletTypes.size();
      fs->addStream(own ? fixture.outletTypes[k - 1] : fixture.streamType,
                    Defaults("OUT" + std::to_string(k), "product"), "U", "out" + std::to_string(k),
                    "sink", "in");
    }
    if (fixture.neighbours) fixture.neighbours(*fs);
    unit = &dynamic_cast<VertexBase&>(fs->at("U"));
    if (fixture.prepare) fixture.prepare(*unit);
    fs->setup();
  }
};

// ---- the routes that solve a hosted unit --------------------------------------------------

// The unit's own go; its host's sequential pass alone; its host's
// calculation (the sequential pass, then the simultaneous solve); and the
// simultaneous solve with no sequential pass first, from the outlets as
// they were made.
// The unit's go, its host's sequential pass, its host's calculation (the
// simultaneous solve from the pass's answer), that solve alone from outlets
// never calculated, and the unit's own calculate (a composite's is its
// flowsheet's, the sequential pass then the simultaneous solve).
enum class Route { go, sequential, flowsheet, fresh, own };

inline const char* routeName(Route route) {
  switch (route) {
  case Route::go:
    return "go";
  case Route::sequential:
    return "sequential";
  case Route::flowsheet:
    return "flowsheet";
  case Route::fresh:
    return "simultaneous from fresh";
  case Route::own:
    return "its own calculate";
  }
  return "";
}

// Solves the host's unit by `route`.
inline void solveBy(Host& host, Route route) {
  switch (route) {
  case Route::go:
    host.unit->go(1, 0);
    break;
  case Route::sequential:
    host.fs->evaluate(1, 0);
    break;
  case Route::flowsheet:
    host.fs->calculate(0);
    break;
  case Route::fresh:
    host.fs->NITER = 0;
    host.fs->calculate(0);
    break;
  case Route::own:
    host.unit->calculate(0);
    break;
  }
}

// Appends the messages of `model` and its parts: "error <path>: <text>" and
// "warning <path>: <text>", the parts' paths below `path`.
inline void collectMessages(const Model& model, const std::string& path,
                            std::vector<std::string>& found) {
  for (const std::string& error : model.errors())
    found.push_back("error " + path + ": " + error);
  for (const std::string& warning : model.warnings())
    found.push_back("warning " + path + ": " + warning);
  for (const auto& [tag, child] : model.children())
    if (const auto* part = dynamic_cast<const Model*>(child.get()))
      collectMessages(*part, path + ":" + tag, found);
}

// Hands `run` a fresh host of the type on the fixture for each route in
// turn (by default the unit's go and its host's calculation), under a trace
// naming the route; `run` solves it (solveBy) where its own steps say.
inline void onEveryRoute(const TypeDescriptor& d, const Fixture& fixture,
                         const std::function<void(Host&, Route)>& run,
                         std::initializer_list<Route> routes = {Route::go, Route::flowsheet}) {
  for (const Route route : routes) {
    SCOPED_TRACE(routeName(route));
    std::optional<Host> host;
    ASSERT_NO_THROW(host.emplace(d, fixture));
    run(*host, route);
  }
}

// ---- the items and the checks -------------------------------------------------------------

// The inputs of `unit` to probe, by path: its own input quantities, the
// first element of every input vector, and every item any bound refuses.
inline std::vector<std::string> probedItems(VertexBase& unit) {
  std::vector<std::string> paths;
  for (const auto& [tag, q] : unit.quantities()) {
    bool bounded = false;
    for (double probe : probes)
      bounded = bounded || !unit.inputBounds().refusal(*q, probe).empty() ||
                (q->range() != Range::any && !InputBounds::refusal(*q, q->range(), probe).empty());
    if (q->input() || bounded) paths.push_back(tag);
  }
  for (const auto& [tag, vector] : unit.quantityVectors())
    if (vector->input() && !vector->value().empty()) paths.push_back(tag + "[0]");
  return paths;
}

inline bool declaredRefused(VertexBase& unit, Vurex::Value& item, double x) {
  const auto* q = Quantity::of(item);
  if (q != nullptr && q->range() != Range::any && !InputBounds::refusal(*q, q->range(), x).empty())
    return true;
  return !unit.inputBounds().refusal(item, x).empty() || !std::isfinite(x);
}

// The first of the unit's numbers that is not finite, the probed item
// `skip` (a quantity, or a vector by its tag) excepted.
inline std::string nonFinite(const VertexBase& unit, const std::string& skip) {
  for (const auto& [tag, q] : unit.quantities())
    if (tag != skip && tag.rfind(skip + "[", 0) != 0 && !std::isfinite(q->value())) return tag;
  return "";
}

inline bool same(double a, double b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

inline bool namesItem(const std::vector<std::string>& errors, const std::string& path) {
  for (const std::string& error : errors)
    if (error.find(path + " = ") != std::string::npos) return true;
  return false;
}

} // namespace inputboundsunittype
