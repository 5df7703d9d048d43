#pragma once
// Helpers of the tests of the reboiler zone, the cross-flow reboiler, the
// decanter, the liquid-ring vacuum pump and the pressure-swing unit:
//   - a fixture that saves the global component list and the NRTL2 tables
//     and restores them after the test, with lists beyond the kernel's five
//     (the species of the reaction tests) and an ideal NRTL2 liquid;
//   - the creation settings of a zone with one thermosiphon rating;
//   - a host flowsheet that holds the unit under test, fed by streams from
//     its source and emptied into its sink through the unit's ports.

#include <memory>
#include <string>
#include <vector>

#include "../../units/test/ReactionTestSupport.h"
#include "SolutionTestSupport.h"
#include "vurex/phases/ActivityParameters.h"
#include "vurex/units/ReactionRegistration.h"
#include "vurex/utility/Error.h"

namespace compositetest {

using namespace flowsheettest;
using Vurex::Value;

// The seven components the pressure-swing unit names.
inline const std::vector<std::string>& hydrogenList() {
  static const std::vector<std::string> names{"H2O", "N2", "O2", "CH4", "CO", "CO2", "H2"};
  return names;
}

// Nine components with water among them: the kernel's five and four more.
inline const std::vector<std::string>& nineComponents() {
  static const std::vector<std::string> names{"CO2", "CH4", "H2O", "N2",  "O2",
                                              "CO",  "NH3", "H2",  "C2H6"};
  return names;
}

// Mole fractions by component name over the current list (others 0).
inline std::vector<double> fractionsOf(const std::vector<std::pair<std::string, double>>& named) {
  std::vector<double> z(static_cast<std::size_t>(NCOMPONENTS), 0.0);
  for (const auto& [name, x] : named)
    z[static_cast<std::size_t>(components.lookup(name))] = x;
  return z;
}

// Saves the global component list (by names) and the NRTL2 tables before the
// test and puts them back afterwards; every test starts on the kernel's five.
class CompositeUnitTest : public FlowsheetTest {
 protected:
  void SetUp() override {
    for (int i = 0; i < NCOMPONENTS; ++i)
      savedNames_.push_back(components[i]->name());
    savedNrtl2_ = {ParametersNrtl2::aTable(), ParametersNrtl2::bTable(), ParametersNrtl2::cTable(),
                   ParametersNrtl2::dTable(), ParametersNrtl2::eTable(), ParametersNrtl2::fTable()};
    FlowsheetTest::SetUp();
    static const ReactionRegistration::Guard reactionTypes;
    idealNrtl2();
  }
  void TearDown() override {
    FlowsheetTest::TearDown();
    reactiontest::fillComponents(savedNames_);
    std::vector<std::vector<double>*> tables = nrtl2Tables();
    for (std::size_t k = 0; k < tables.size(); ++k)
      *tables[k] = savedNrtl2_[k];
  }

  // Replaces the component list (kernel names and reaction-test species).
  static void useComponents(const std::vector<std::string>& names) {
    reactiontest::fillComponents(names);
    idealNrtl2();
  }

  // Every NRTL2 interaction parameter 0 over the current list: an ideal
  // liquid.
  static void idealNrtl2() {
    const auto n = static_cast<std::size_t>(NCOMPONENTS);
    for (std::vector<double>* table : nrtl2Tables())
      table->assign(n * n, 0.0);
  }

 private:
  static std::vector<std::vector<double>*> nrtl2Tables() {
    return {&ParametersNrtl2::aTable(), &ParametersNrtl2::bTable(), &ParametersNrtl2::cTable(),
            &ParametersNrtl2::dTable(), &ParametersNrtl2::eTable(), &ParametersNrtl2::fTable()};
  }
  std::vector<std::string> savedNames_;
  std::vector<std::vector<double>> savedNrtl2_;
  // The first calculation of a flowsheet writes its schedule files here.
  InTemporaryDirectory directory_;
};

// The steam and condensate streams of a zone as ideal vapour (the tests'
// stand-in for the IAPWS phases); the host's streams on those ports are
// "StreamVapor" to match.
inline Defaults withIdealSteam(Defaults defaults) {
  defaults.setString("embeddedTypePhase", "PhaseIdeal<vapor>");
  return defaults;
}

// A zone's (or reboiler's) settings: one thermosiphon rating on the hot side.
inline Defaults withThermosiphon(Defaults defaults) {
  defaults.setInteger("nRatings", 1);
  defaults.setString("embeddedTypeRatings[0]", "RatingHeatShellAndTubeThermosiphon");
  return defaults;
}

// Runs `f`; an Error it raises fails the test with its message (GoogleTest
// cannot print an exception that is no std::exception).
template <class F>
void withoutError(F&& f) {
  try {
    f();
  } catch (const Error& e) {
    ADD_FAILURE() << e.message();
  }
}

// A host flowsheet holding one unit of a registered type under the tag "U".
struct Host {
  Host(const std::string& type, Defaults settings) {
    fs = makeRoot("TestFlowSheet", Defaults("HOST", "host flowsheet"));
    settings.tag = "U";
    settings.description = "unit under test";
    fs->addUnit(type, settings);
  }
  template <class U>
  U& unit() {
    return dynamic_cast<U&>(fs->at("U"));
  }
  Stream& stream(const std::string& tag) { return dynamic_cast<Stream&>(fs->at(tag)); }
  // A feed from the host's source into `port` of the unit.
  Stream& feedInto(const std::string& type, const std::string& tag, const std::string& port) {
    fs->addStream(type, Defaults(tag, "feed " + tag), "source", "out", "U", port);
    return stream(tag);
  }
  // A product from `port` of the unit to the host's sink.
  Stream& productOf(const std::string& type, const std::string& tag, const std::string& port) {
    fs->addStream(type, Defaults(tag, "product " + tag), "U", port, "sink", "in");
    return stream(tag);
  }
  std::unique_ptr<TestFlowSheet> fs;
};

} // namespace compositetest
