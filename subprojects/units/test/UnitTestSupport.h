#pragma once
// The harness of the unit-operation tests:
//   - the kernel's five components (CO2, CH4, H2O, N2, O2) for every test;
//   - streams created by their registered type names;
//   - a test flowsheet: the parent node of the streams and units it creates
//     (so that a unit sits inside a tree, as check() needs), attach by port
//     name, feeds and readers of errors, warnings and quantities by tag.
//
// The stream and phase types are those of the libraries' registration
// (registerTypes()).

#include "vurex/components/ListComponents.h"
#include "vurex/persistency/Defaults.h"
#include "vurex/persistency/Node.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/phases/PhaseTypesGuard.h"
#include "vurex/streams/Stream.h"
#include "vurex/streams/StreamTypesGuard.h"
#include "vurex/test/KernelComponents.h"
#include "vurex/test/UnitValues.h"
#include "vurex/units/Connectivity.h"
#include "vurex/utility/Diagnostic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace unittest {

using Vurex::Value;
using FlashMode = Vurex::Utility::FlashMode;
using PhaseIndex = Vurex::Utility::PhaseIndex;
using PhaseType = Vurex::Utility::PhaseType;

// ---- types -------------------------------------------------------------------------------

// The phase and stream types the unit tests create, by the library's own
// registration.
inline void registerTypes() {
  static const bool done = [] {
    ::registerPhaseTypes();
    ::registerStreamTypes();
    return true;
  }();
  (void)done;
}

// ---- feeds ---------------------------------------------------------------------------------

// A feed of mole fractions z at T [K] and P [Pa], flashed at PT, scaled to
// the mass flow mdot [kg/s] (scaling keeps T, P and the phase split). Its
// messages are those of its flash at that flow, as a flowsheet's pass
// leaves a feed's: the first flash at a kilomole a second gives none.
inline void feed(Stream& stream, const std::vector<double>& z, double mdot, double T, double P) {
  Phase::Mass& total = *stream.totalPhase();
  for (std::size_t i = 0; i < z.size(); ++i)
    total.frac(static_cast<int>(i)) = Value(z[i]);
  total.totalFlow() = Value(1.0, total.totalFlow().units());
  stream.temperature = kelvin(T);
  stream.pressure = pascal(P);
  stream.flashoption = std::string("PT");
  stream.flowoption = Vurex::Utility::MassBalanceMode::entry(stream.representation()).first;
  stream.go(1, 0);
  if (total.mdot.value() > 0.0) stream *= Value(mdot / total.mdot.value());
  stream.resetErrors();
  stream.go(1, 0);
}

// The kernel's components: a dry gas, a wet gas that splits into vapour and
// a water-rich liquid at a few bar and 330 K, and pure methane.
inline const std::vector<double>& dryGas() {
  static const std::vector<double> z{0.1, 0.7, 0.0, 0.15, 0.05};
  return z;
}
inline const std::vector<double>& wetGas() {
  static const std::vector<double> z{0.1, 0.4, 0.4, 0.08, 0.02};
  return z;
}

// ---- readers -------------------------------------------------------------------------------

inline double mdotOf(const Stream& stream) {
  return stream.totalPhase()->mdot.value();
}

inline double hOf(const Stream& stream) {
  return stream.totalProperties()->h.value();
}

inline std::vector<std::string> errorsOf(const Model& model) {
  return model.errors();
}
inline std::vector<std::string> warningsOf(const Model& model) {
  return model.warnings();
}

// The value (SI) of a quantity of `object` found by its tag path.
inline double quantity(Object& object, const std::string& path) {
  return object.Q(path).value();
}

// ---- the test flowsheet ------------------------------------------------------------------

// Stands in for a flowsheet: the root node of the streams and units it
// creates, which it owns. Units are built directly from their creation
// settings, streams by registered type name.
class TestFlowsheet {
 public:
  TestFlowsheet() : root_(Defaults("FS", "test flowsheet"), 0, nullptr, nullptr, nullptr) {
    registerTypes();
  }
  ~TestFlowsheet() {
    units_.clear();
    streams_.clear();
  }

  Node& root() { return root_; }

  // A new stream of the registered type `type`, inside the tree.
  Stream& stream(const std::string& type, const std::string& tag) {
    std::unique_ptr<Node> node = NodeFactory::create(type, Defaults(tag, "test stream"),
                                                     root_.newId(), nullptr, &root_, &root_);
    auto* stream = dynamic_cast<Stream*>(node.get());
    EXPECT_NE(stream, nullptr) << type << " is no stream";
    streams_.push_back(std::move(node));
    return *stream;
  }

  // A stream outside the tree's id range (as if it belonged to another case).
  Stream& strayStream(const std::string& type, const std::string& tag) {
    std::unique_ptr<Node> node =
        NodeFactory::create(type, Defaults(tag, "stray stream"), 100000, nullptr, nullptr, nullptr);
    auto* stream = dynamic_cast<Stream*>(node.get());
    streams_.push_back(std::move(node));
    return *stream;
  }

  // A new unit U built from `defaults` (tag "U1" unless given), inside the
  // tree.
  template <class U>
  U& unit(Defaults defaults = Defaults("U1", "test unit")) {
    auto made = std::make_unique<U>(defaults, root_.newId(), nullptr, &root_, &root_);
    U& unit = *made;
    units_.push_back(std::move(made));
    return unit;
  }

  // Attaches `stream` at `port` of `unit`; returns the port name as attach
  // leaves it (the chosen number for "in" and "out").
  static std::string attach(Connectivity& unit, Stream& stream, std::string port) {
    unit.attach(&stream, port);
    return port;
  }

 private:
  Node root_;
  std::vector<std::unique_ptr<Node>> streams_;
  std::vector<std::unique_ptr<Node>> units_;
};

// ---- fixture --------------------------------------------------------------------------------

class UnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fillKernelComponents();
    registerTypes();
  }
  void TearDown() override {
    components.clear();
    globalVerbosity = 2;
  }
};

// A unit built on its own, as the root of its own tree.
template <class U>
std::unique_ptr<U> rootUnit(const std::string& tag, Defaults defaults = Defaults()) {
  defaults.tag = tag;
  defaults.description = "test unit";
  return std::make_unique<U>(defaults, 0, nullptr, nullptr, nullptr);
}

} // namespace unittest
