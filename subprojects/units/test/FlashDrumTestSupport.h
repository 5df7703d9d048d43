#pragma once
// The flash drum tests' cases: a drum of class D (FlashDrum, Pump) in a test
// flowsheet with its feeds and its outlet, built from creation settings.

#include "UnitTestSupport.h"

#include "vurex/units/FlashDrum.h"

#include <string>
#include <vector>

namespace unittest {

// Settings of a drum with the embedded reactions `types` ("" none).
inline Defaults drumSettings(const std::vector<std::string>& types = {},
                             const std::string& tag = "DRUM") {
  Defaults defaults(tag, "test drum");
  if (!types.empty()) defaults.setInteger("nReactions", static_cast<int>(types.size()));
  for (std::size_t i = 0; i < types.size(); ++i)
    defaults.setString("embeddedTypeReactions[" + std::to_string(i) + "]", types[i]);
  return defaults;
}

// One inlet per feed {mdot [kg/s], T [K], P [Pa]} of composition z, and out1.
struct Feed {
  double mdot;
  double T;
  double P;
};

template <class D = FlashDrum>
struct DrumCase {
  TestFlowsheet fs;
  D& unit;
  std::vector<Stream*> ins;
  Stream& out;

  DrumCase(const std::vector<Feed>& feeds, const std::vector<double>& z = wetGas(),
           const std::string& type = "StreamIdealLiquidVapor", Defaults settings = drumSettings())
      : unit(fs.unit<D>(settings)), out(fs.stream(type, "OUT")) {
    for (std::size_t k = 0; k < feeds.size(); ++k) {
      ins.push_back(&fs.stream(type, "IN" + std::to_string(k)));
      feed(*ins.back(), z, feeds[k].mdot, feeds[k].T, feeds[k].P);
      TestFlowsheet::attach(unit, *ins.back(), "in");
    }
    TestFlowsheet::attach(unit, out, "out");
  }
  double q(const std::string& tag) { return unit.Q(tag).value(); }
  void set(const std::string& tag, double value, const char* units = "") {
    unit.Q(tag) = Value(value, units);
  }
  bool hasError(const std::string& text) const { return contains(unit.errors(), text); }
  bool hasWarning(const std::string& text) const { return contains(unit.warnings(), text); }
  static bool contains(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
  }
};

} // namespace unittest
