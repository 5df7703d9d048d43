#pragma once
// Stand-ins for the vertex tests: a concrete vertex whose stream balances and
// model balances the test sets, an edge that is nothing but a tag, and a
// fixture that fills the global component list.

#include "vurex/components/ListComponents.h"
#include "vurex/components/PureComponents.h"
#include "vurex/core/VertexBase.h"
#include "vurex/utility/Diagnostic.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace testvertex {

// What the vertex's streams report when calculateBalance runs [SI].
struct StreamBalances {
  double cmdot = 0.0;   // kg/s
  double mdotin = 0.0;  // kg/s
  double mdotout = 0.0; // kg/s
  double cduty = 0.0;   // W
};

class TestVertex : public VertexBase {
 public:
  explicit TestVertex(const std::string& tag)
      : Model(Defaults(tag, "test vertex"), 0, nullptr, nullptr, nullptr),
        VertexBase(Defaults(tag, "test vertex"), 0, nullptr, nullptr, nullptr) {}

  // --- Model --------------------------------------------------------------------
  void calculate(int) override {}
  void setup() override {}
  void initializeNonPersistents() override {}
  ObjectiveNleAd* objective() override { return nullptr; }

  // --- VertexBase -------------------------------------------------------------------
  void evaluate(int, unsigned) override {}
  bool check() override { return false; }
  void calculateBalance() override {
    ++balanceCalls;
    if (failBalance) throw ErrorRunTime("TestVertex::calculateBalance", "no streams");
    resetBalances();
    cmdot_ += Vurex::Value(streams.cmdot, cmdot_.units());
    mdotin_ += Vurex::Value(streams.mdotin, mdotin_.units());
    mdotout_ += Vurex::Value(streams.mdotout, mdotout_.units());
    cduty_ += Vurex::Value(streams.cduty, cduty_.units());
  }
  Vurex::Value massBalance() override {
    return expectedMass ? expectedMass() : VertexBase::massBalance();
  }
  Vurex::Value energyBalance() override {
    return expectedEnergy ? expectedEnergy() : VertexBase::energyBalance();
  }
  // Ports named "top" are drawn north; the rest as the base decides.
  Location locationFromPort(const std::string& port) const override {
    return port == "top" ? north : VertexBase::locationFromPort(port);
  }

  // --- test controls ----------------------------------------------------------------
  StreamBalances streams;
  bool failBalance = false;
  int balanceCalls = 0;
  std::function<Vurex::Value()> expectedMass;   // the model's own mass balance, if set
  std::function<Vurex::Value()> expectedEnergy; // the model's own energy balance, if set

  Quantity& cmdot() { return cmdot_; }
  Quantity& mdotin() { return mdotin_; }
  Quantity& mdotout() { return mdotout_; }
  Quantity& cduty() { return cduty_; }
  std::vector<Quantity>& mdotcomps() { return mdotcomps_; }
};

// An edge as attach sees it: a tagged item.
class TestEdge : public Item {
 public:
  explicit TestEdge(const std::string& tag) : Item(tag, "test edge", nullptr) {}
  const std::string& type() const override { return type_; }

 private:
  std::string type_ = "EdgeTest";
};

// Fills the component list with three components and empties it again.
class WithComponents : public ::testing::Test {
 protected:
  void SetUp() override {
    components.clear();
    components.add(new purecomps::CO2("CO2", false));
    components.add(new purecomps::methane("CH4"));
    components.add(new purecomps::N2("N2", false));
  }
  void TearDown() override {
    components.clear();
    globalVerbosity = 2;
  }
};

} // namespace testvertex
