#pragma once
// The table of the unit-type bounds tests: every registered unit type and
// composite unit type, each input item at 0, a negative value, 1e30, NaN and
// an infinity, its expected outcome from the item's declared bounds and from
// the range physics gives what the item stands for; the small host flowsheets
// that feed the types.

#include "CaseTestSupport.h"
#include "FlowsheetTestSupport.h"

#include "vurex/core/VertexBase.h"
#include "vurex/units/Selector.h"
#include "vurex/utility/Error.h"

#include <cmath>
#include <functional>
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

// How a type is fed: its inlets and outlets (ports in1.., out1..) with one
// stream type, the feed of every inlet and settings of the unit.
struct Fixture {
  int inlets = 1;
  int outlets = 1;
  std::string streamType = flowsheettest::streamType;
  std::vector<double> z = unittest::wetGas();
  double T = 330.0; // K
  double P = 3e5;   // Pa
  std::function<void(VertexBase&)> prepare = {};
};

inline const std::vector<double> water{0.0, 0.0, 1.0, 0.0, 0.0};

// The hosts of the types fed as most units are: the rest are checked
// unfed.
inline const std::map<std::string, Fixture>& fixtures() {
  static const std::map<std::string, Fixture> table{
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
      {"MembraneMulti12<Membrane12Rtsc>", {1, 2, "StreamVapor", unittest::dryGas(), 300.0, 10e5}},
      {"MembraneMulti12<Membrane12Cstr>", {1, 2, "StreamVapor", unittest::dryGas(), 300.0, 10e5}},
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
  std::unique_ptr<flowsheettest::TestFlowSheet> fs;
  VertexBase* unit = nullptr;

  Host(const TypeDescriptor& d, const Fixture& fixture) {
    fs = flowsheettest::makeRoot("TestFlowSheet", Defaults("HOST", "host flowsheet"));
    fs->addUnit(d.name, settingsOf(d));
    for (int k = 1; k <= fixture.inlets; ++k) {
      const std::string tag = "IN" + std::to_string(k);
      fs->addStream(fixture.streamType, Defaults(tag, "feed"), "source", "out", "U",
                    "in" + std::to_string(k));
      auto& in = dynamic_cast<Stream&>(fs->at(tag));
      // The second inlet of a two-sided unit is its cold side.
      const double T = k == 2 ? fixture.T - 30.0 : fixture.T;
      unittest::feed(in, fixture.z, 1.0, T, fixture.P);
    }
    for (int k = 1; k <= fixture.outlets; ++k)
      fs->addStream(fixture.streamType, Defaults("OUT" + std::to_string(k), "product"), "U",
                    "out" + std::to_string(k), "sink", "in");
    unit = &dynamic_cast<VertexBase&>(fs->at("U"));
    if (fixture.prepare) fixture.prepare(*unit);
    fs->setup();
  }
};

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
  const auto* q = dynamic_cast<const Quantity*>(&item);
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
