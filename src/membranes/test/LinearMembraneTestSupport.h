#pragma once
// The harness of the linear-average membrane tests: a module between four
// streams of a unit-test tree, a cascade made alone by its registered type,
// the streams of a cascade in their order of creation, and the first-order
// derivative of a result with respect to a seeded value, by the automatic
// differentiation and by fourth-order central differences.

#include "MembraneTestSupport.h"

#include "membranes/Membrane22Linear.h"
#include "membranes/MembraneMulti22Linear.h"

#include "vurex/units/MultiReactionTransfer.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace membranetest {

// The creation settings of a module "GM", with its "drivingForce" where
// given.
inline Defaults moduleSettings(const std::string& drivingForce) {
  Defaults defaults("GM", "membrane");
  if (!drivingForce.empty()) defaults.setString("drivingForce", drivingForce);
  return defaults;
}

// A module "GM" in a unit-test tree with the streams R (retein), P
// (permin), RO (reteout) and PO (permout).
struct LinearModuleCase {
  unittest::TestFlowsheet fs;
  Membrane22Linear& unit;
  Stream& r;
  Stream& p;
  Stream& ro;
  Stream& po;

  explicit LinearModuleCase(const Gas& feed, const Gas& sweep, const std::string& drivingForce = "")
      : unit(fs.unit<Membrane22Linear>(moduleSettings(drivingForce))),
        r(fs.stream("StreamVapor", "R")), p(fs.stream("StreamVapor", "P")),
        ro(fs.stream("StreamVapor", "RO")), po(fs.stream("StreamVapor", "PO")) {
    molarFeed(r, feed);
    molarFeed(p, sweep);
    unittest::TestFlowsheet::attach(unit, r, "retein");
    unittest::TestFlowsheet::attach(unit, p, "permin");
    unittest::TestFlowsheet::attach(unit, ro, "reteout");
    unittest::TestFlowsheet::attach(unit, po, "permout");
  }
  Quantity& theta(std::size_t i) const { return unit.transfer().theta[i]; }
};

// A cascade of `type` with n stages (the option left out for n = 0) and
// the string settings `strings`, the root of its own tree.
inline std::unique_ptr<MembraneMulti22Linear>
makeLinearCascade(const std::string& type, int n,
                  const std::vector<std::pair<std::string, std::string>>& strings = {}) {
  Defaults defaults("CASCADE", "membrane cascade");
  if (n > 0) defaults.setInteger("stages", n);
  for (const auto& [name, value] : strings)
    defaults.setString(name, value);
  std::unique_ptr<Node> node = NodeFactory::create(type, defaults, 0, nullptr, nullptr, nullptr);
  auto* cascade = dynamic_cast<MembraneMulti22Linear*>(node.get());
  if (cascade == nullptr) throw std::runtime_error(type + " is no linear cascade");
  node.release();
  return std::unique_ptr<MembraneMulti22Linear>(cascade);
}

// A stream of a cascade as it was built.
struct Wire {
  std::string tag;
  std::string from, fromPort, to, toPort;
  bool operator==(const Wire&) const = default;
};

inline void PrintTo(const Wire& w, std::ostream* out) {
  *out << w.tag << ": " << w.from << " " << w.fromPort << " -> " << w.to << " " << w.toPort;
}

// The stream children of `flowsheet` in the order of their creation
// (ascending ids).
inline std::vector<Wire> wiringOf(const FlowSheet& flowsheet) {
  std::vector<std::pair<int, Wire>> streams;
  for (const auto& [tag, child] : flowsheet.children()) {
    if (const auto* s = dynamic_cast<const Stream*>(child.get())) {
      streams.push_back(
          {s->id(), {tag, s->S("fromTAG"), s->S("fromPort"), s->S("toTAG"), s->S("toPort")}});
    }
  }
  std::sort(streams.begin(), streams.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Wire> wires;
  for (const auto& [id, wire] : streams)
    wires.push_back(wire);
  return wires;
}

// d results / d x at the present point: by seeding x (one direction) and
// running `evaluate`, and by fourth-order central differences of step
// h = relativeStep |x|. `evaluate` recomputes the results from x and
// returns them; x is set back afterwards.
struct Derivatives {
  std::vector<double> automatic;
  std::vector<double> numeric;
  std::vector<double> values;
};

inline Derivatives derivativesAlong(Value& x, const std::function<std::vector<Value>()>& evaluate,
                                    double relativeStep = 1e-5) {
  Derivatives d;
  pushActiveState(1);
  x.scalar().seed(0);
  const std::vector<Value> seeded = evaluate();
  for (const Value& v : seeded) {
    d.automatic.push_back(v.scalar().derivative(0));
    d.values.push_back(v.value());
  }
  x.scalar().unseed(0);
  popActiveState();
  const double x0 = x.value();
  const double h = relativeStep * std::fabs(x0);
  const auto at = [&](double v) {
    x.scalar().setValue(v);
    std::vector<double> r;
    for (const Value& value : evaluate())
      r.push_back(value.value());
    return r;
  };
  const std::vector<double> p2 = at(x0 + 2 * h), p1 = at(x0 + h), m1 = at(x0 - h),
                            m2 = at(x0 - 2 * h);
  x.scalar().setValue(x0);
  evaluate();
  for (std::size_t k = 0; k < p1.size(); ++k)
    d.numeric.push_back((-p2[k] + 8 * p1[k] - 8 * m1[k] + m2[k]) / (12 * h));
  return d;
}

} // namespace membranetest
