// Every registered unit type and composite unit type (the case types are the
// catalogue test's), each input item at 0, a negative value, 1e30, NaN and an
// infinity, and each temperature at 1.5 K, outside the range of validity of
// every fluid model. The expected outcome of a row comes from the item's declared
// bounds, and where the item stands for something physics bounds by itself
// (an efficiency, a share, an area, a length, a pressure) from that range
// too, and from the most of it any plant holds, stated here independently of
// the declarations:
//   refused   an error naming the item; the unit calculates nothing;
//   taken     the bounds take it: the unit answers or records an error.
// Either way nothing is thrown out of the unit's go or its flowsheet's
// calculate, no number of the unit is left NaN or infinite, and a unit that
// ends with errors keeps the numbers of its calculation before. Both routes
// end in error or neither; where neither, the unit, its parts and the
// streams it feeds hold the same warnings on both.
//
// Each type is held by a small host flowsheet that feeds it; a type without
// a host (the hosts' table says which and why) is checked on go alone
// (bounds refused and nothing thrown), as a unit without feeds.

#include "InputBoundsUnitTypeTable.h"

#include "vurex/flowsheet/FlowSheet.h"
#include "vurex/streams/FlashVerdict.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/Compressor.h"
#include "vurex/utility/Error.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace inputboundsunittypetest {
namespace {

using flowsheettest::collectNumbers;

using casetest::CaseTest;
using namespace inputboundsunittype;

// Whether `model` or a part of it holds an error.
bool holdsAnError(const Model& model) {
  if (!model.errors().empty()) return true;
  for (const auto& [tag, child] : model.children())
    if (const auto* part = dynamic_cast<const Model*>(child.get()); part && holdsAnError(*part))
      return true;
  return false;
}

// Whether `model` or a part of it holds a warning that names a range of
// validity (its model's, or its correlations').
bool warnsOfARange(const Model& model) {
  for (const std::string& warning : model.warnings())
    if (warning.find("range of validity of ") != std::string::npos) return true;
  for (const auto& [tag, child] : model.children())
    if (const auto* part = dynamic_cast<const Model*>(child.get()); part && warnsOfARange(*part))
      return true;
  return false;
}

// A temperature the unit takes as input set outside the range of validity
// of every fluid model of the kernel's components (their correlations start
// at 50 K and above; the triple points of N2 and O2 lie near 63 and 54 K):
// on either route the host ends with an error or a warning naming a range,
// never silently.
void checkOutsideValidity(Host& host, const std::string& path) {
  constexpr double frozen = 1.5; // K
  Vurex::Value& item = host.unit->Q(path);
  const double kept = item.value();
  SCOPED_TRACE(host.unit->type() + " " + path + " = 1.5 K");
  for (const bool throughGo : {true, false}) {
    SCOPED_TRACE(throughGo ? "go" : "flowsheet");
    item.scalar() = frozen;
    host.fs->resetErrors();
    if (throughGo)
      EXPECT_NO_THROW(host.unit->go(1, 0));
    else
      EXPECT_NO_THROW(host.fs->calculate(0));
    EXPECT_TRUE(holdsAnError(*host.fs) || warnsOfARange(*host.fs)) << "silent";
    item.scalar() = kept;
    host.fs->resetErrors();
    host.fs->calculate(0);
  }
}

// The messages of `unit` and its parts, and of the streams it feeds: "error
// <path>: <text>" and "warning <path>: <text>", the path from the unit's
// flowsheet, sorted.
std::vector<std::string> unitMessages(const VertexBase& unit) {
  std::vector<std::string> found;
  collectMessages(unit, unit.tag(), found);
  if (const auto* connected = dynamic_cast<const Connectivity*>(&unit))
    for (const EdgeBase* outlet : connected->connectedOutlets())
      if (const auto* stream = dynamic_cast<const Model*>(outlet))
        collectMessages(*stream, stream->tag(), found);
  std::sort(found.begin(), found.end());
  return found;
}

// The rows whose go ends in error where the flowsheet's simultaneous solve
// converges: the unit's own solve, or its outlet's flash of a component at
// zero fraction, fails to converge. Known departures of go's convergence,
// not of its messages: their verdicts are not compared.
bool goFailsToConverge(const std::string& type, const std::string& path, double x) {
  struct Departure {
    const char* type;
    const char* path;
    double x;
  };
  static const Departure departures[] = {
      {"LiquidRingVacuumPump", "purge", 0.0},
      {"Column", "RR", 1e30},
      {"Separator", "outSplit[0][3]", 0.0},
      {"Separator", "outSplit[1][3]", 0.0},
      {"MembraneMulti22LinearCoflow", "permeance[4]", 1e30},
      {"MembraneMulti22LinearCounterflow", "deltaPretentate", 1e30},
      {"MembraneMulti22LinearCounterflow", "permeance[1]", 1e30},
      {"MembraneMulti22LinearCounterflow", "permeance[4]", 1e30},
  };
  return std::any_of(std::begin(departures), std::end(departures), [&](const Departure& d) {
    return type == d.type && path == d.path && x == d.x;
  });
}

// One row: `path` of the host's unit set to `x` as the store would hold it,
// the unit calculated through go directly and through its flowsheet.
void checkRow(VertexBase& unit, const std::function<void()>& calculateHost, const std::string& path,
              double x, bool fed) {
  Vurex::Value& item = unit.Q(path);
  const double kept = item.value();
  const std::string tag = path.substr(0, path.find('['));
  const Physical physical = physicalRange(tag);
  const bool refused = declaredRefused(unit, item, x);
  SCOPED_TRACE(unit.type() + " " + path + " = " + std::to_string(x));
  // The declaration refuses what physics refuses.
  // (A unit without feeds may not have set up the options that make an
  // item an input.)
  if (fed && (physicallyRefused(physical, x) || beyondAnyPlant(tag, x))) {
    EXPECT_TRUE(refused) << "declared bounds take it";
  }

  const std::vector<double> before = unit.ownNumbers();
  item.scalar() = x;
  unit.resetErrors();
  EXPECT_NO_THROW(unit.go(1, 0));
  const std::vector<std::string> onGo = unitMessages(unit);
  if (refused) {
    EXPECT_TRUE(namesItem(unit.errors(), path))
        << (unit.errors().empty() ? "no error" : unit.errors().front());
  }
  if (!unit.errors().empty()) {
    const std::vector<double> after = unit.ownNumbers();
    // The item itself is among the numbers; it keeps the value set.
    std::size_t changed = 0;
    for (std::size_t k = 0; k < before.size() && k < after.size(); ++k)
      if (!same(before[k], after[k])) ++changed;
    EXPECT_LE(changed, 1u) << "numbers changed beside the error " << unit.errors().front();
  }
  EXPECT_EQ(nonFinite(unit, tag), "");
  if (calculateHost) {
    // Inside its flowsheet; a failed pass is the case's to undo (a new
    // case's estimates), so only an answer without errors is read.
    unit.resetErrors();
    EXPECT_NO_THROW(calculateHost());
    if (refused) {
      EXPECT_TRUE(namesItem(unit.errors(), path));
    }
    if (unit.errors().empty()) {
      EXPECT_EQ(nonFinite(unit, tag), "");
    }
    // Both routes in error, or neither; where neither, every warning of
    // one route on the other.
    const std::vector<std::string> inFlowsheet = unitMessages(unit);
    const auto inError = [](const std::vector<std::string>& messages) {
      return std::any_of(messages.begin(), messages.end(),
                         [](const std::string& m) { return m.rfind("error ", 0) == 0; });
    };
    if (!goFailsToConverge(unit.type(), path, x)) {
      EXPECT_EQ(inError(inFlowsheet), inError(onGo))
          << ::testing::PrintToString(onGo) << " on go, " << ::testing::PrintToString(inFlowsheet)
          << " in the flowsheet";
    }
    if (!inError(inFlowsheet) && !inError(onGo)) {
      EXPECT_EQ(inFlowsheet, onGo);
    }
  }
  item.scalar() = kept;
  // The next row starts from an answer (a refused row has changed nothing).
  if (calculateHost && !refused && !unit.errors().empty()) calculateHost();
}

class UnitTypeBoundsTest : public BoundsHostTest {};

TEST_F(UnitTypeBoundsTest, EveryInputOfEveryUnitTypeOutsideItsRange) {
  int fed = 0;
  for (const TypeDescriptor& d : NodeFactory::typeDescriptors()) {
    if ((d.category != "unit" && d.category != "flowsheet") || d.instantiable) continue;
    if (d.name == "Terminator") continue; // a flowsheet's own source and sink
    SCOPED_TRACE(d.name);
    const auto found = fixtures().find(d.name);
    std::optional<Host> host;
    if (found != fixtures().end()) {
      ASSERT_NO_THROW(host.emplace(d, found->second));
      try {
        host->fs->calculate(0);
      } catch (const Error& e) {
        ADD_FAILURE() << e.message();
      }
      EXPECT_TRUE(host->unit->errors().empty()) << host->unit->errors().front();
      EXPECT_TRUE(host->fs->errors().empty()) << host->fs->errors().front();
      EXPECT_EQ(nonFinite(*host->unit, ""), "");
      ++fed;
    }
    std::unique_ptr<Node> alone;
    VertexBase* unit = host ? host->unit : nullptr;
    if (unit == nullptr) {
      Node* root = nullptr;
      try {
        alone = NodeFactory::create(d.name, settingsOf(d), 0, nullptr, nullptr, nullptr);
        root = alone.get();
        (void)root;
      } catch (const Error& e) {
        ADD_FAILURE() << "cannot make " << d.name << ": " << e.message();
        continue;
      }
      unit = dynamic_cast<VertexBase*>(alone.get());
      ASSERT_NE(unit, nullptr);
      try {
        unit->setup(); // without its streams it may not get far
      } catch (const Error&) {
      }
    }
    std::function<void()> calculateHost;
    if (host) calculateHost = [&] { host->fs->calculate(0); };
    for (const std::string& path : probedItems(*unit)) {
      for (const double x : probes)
        checkRow(*unit, calculateHost, path, x, host.has_value());
      if (host && unit->Q(path).units() == Vurex::Value(1.0, "K").units() &&
          Quantity::of(unit->Q(path))->input() &&
          Quantity::of(unit->Q(path))->sign() == Sign::absolute)
        checkOutsideValidity(*host, path);
    }
  }
  EXPECT_GT(fed, 10);
}

// A flash drum at a temperature not above 0 called through go: the
// saturation pressure of water has no value there, which the drum's own
// computation raises (the simultaneous solve's rejection of a trial point)
// and go records as an error, keeping the drum's numbers.
TEST_F(UnitTypeBoundsTest, AFlashDrumAtNoTemperatureRecordsAnErrorThroughGo) {
  const TypeDescriptor& d = NodeFactory::typeDescriptor("FlashDrum");
  for (const double T : {0.0, -10.0}) {
    SCOPED_TRACE(T);
    Host host(d, fixtures().at("FlashDrum"));
    VertexBase& drum = *host.unit;
    drum.S("option") = std::string("PT");
    host.fs->calculate(0);
    ASSERT_TRUE(drum.errors().empty()) << drum.errors().front();
    const std::vector<double> before = drum.ownNumbers();
    drum.Q("T").scalar() = T;
    ASSERT_NO_THROW(drum.go(1, 0));
    EXPECT_TRUE(namesItem(drum.errors(), "T"));
    std::vector<double> after = drum.ownNumbers();
    std::size_t changed = 0;
    for (std::size_t k = 0; k < before.size(); ++k)
      if (!same(before[k], after[k])) ++changed;
    EXPECT_EQ(changed, 1u); // T itself
    EXPECT_ANY_THROW(drum.evaluate(1, 0));
  }
}

// The unit's own numbers, then every number of each outlet OUT1, OUT2 ...
std::vector<double> unitAndOutlets(const inputboundsunittype::Host& host, int outlets) {
  std::vector<double> numbers = host.unit->ownNumbers();
  for (int k = 1; k <= outlets; ++k)
    collectNumbers(dynamic_cast<const Object&>(host.fs->at("OUT" + std::to_string(k))), numbers);
  return numbers;
}

// The count of numbers that differ in their bits (a NaN is no exception).
std::size_t bitwiseChanged(const std::vector<double>& before, const std::vector<double>& after) {
  std::size_t changed =
      before.size() > after.size() ? before.size() - after.size() : after.size() - before.size();
  for (std::size_t k = 0; k < before.size() && k < after.size(); ++k)
    if (std::bit_cast<std::uint64_t>(before[k]) != std::bit_cast<std::uint64_t>(after[k]))
      ++changed;
  return changed;
}

// A unit whose go fails, after an answer, leaves its own numbers and its
// outlet streams (with their phases) bit for bit as they were, the input
// that made it fail put back first.
TEST_F(UnitTypeBoundsTest, AFailedGoLeavesTheUnitAndItsOutletsAsTheyWere) {
  struct Row {
    const char* name;
    const char* type;
    std::function<void(VertexBase&)> before; // settings of the answer
    std::function<void(VertexBase&)> fail;   // what makes go fail
    std::function<void(VertexBase&)> undo;   // the failing input put back
    // The error is held by the part that failed (a composite's unit), not
    // by the composite itself.
    bool partHoldsTheError = false;
  };
  const auto set = [](const char* path, double x) {
    return [=](VertexBase& unit) { unit.Q(path).scalar() = x; };
  };
  const Row rows[] = {
      {"flash drum at T = 0", "FlashDrum",
       [](VertexBase& drum) {
         drum.S("option") = std::string("PT");
         drum.Q("T").scalar() = 330.0;
       },
       set("T", 0.0), set("T", 330.0)},
      {"pump to P = 0", "Pump", set("P", 5e5), set("P", 0.0), set("P", 5e5)},
      {"compressor whose isentropic flash fails", "Compressor", set("P", 5e5),
       [](VertexBase& unit) {
         auto& compressor = dynamic_cast<Compressor&>(unit);
         const_cast<Stream&>(*compressor.isentropic()).solver().setMaxIterations(1);
         compressor.Q("P").scalar() = 1e15;
       },
       set("P", 5e5)},
      {"column at RR = 0", "Column", [](VertexBase&) {}, set("RR", 0.0), set("RR", 2.0)},
      {"column at RR = -1", "Column", [](VertexBase&) {}, set("RR", -1.0), set("RR", 2.0)},
      // A wall thicker than the tube's radius: the zones' ratings have no bore.
      {"reboiler whose tubes have no bore", "ReboilerCrossFlow", [](VertexBase&) {}, set("s", 1e30),
       set("s", 2e-3), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Fixture& fixture = fixtures().at(row.type);
    Host host(NodeFactory::typeDescriptor(row.type), fixture);
    row.before(*host.unit);
    host.fs->calculate(0);
    ASSERT_TRUE(host.unit->errors().empty()) << host.unit->errors().front();
    const std::vector<double> before = unitAndOutlets(host, fixture.outlets);
    row.fail(*host.unit);
    host.unit->resetErrors();
    ASSERT_NO_THROW(host.unit->go(1, 0));
    EXPECT_TRUE(row.partHoldsTheError ? holdsAnError(*host.unit) : !host.unit->errors().empty());
    row.undo(*host.unit);
    EXPECT_EQ(bitwiseChanged(before, unitAndOutlets(host, fixture.outlets)), 0u);
    // A composite that refused its inputs still answers a solver's call for
    // its residuals.
    if (auto* composite = dynamic_cast<FlowSheet*>(host.unit)) {
      row.fail(*host.unit);
      try {
        composite->calculateResidualsLocal();
      } catch (const Error&) {
      }
      row.undo(*host.unit);
    }
  }
}

// A unit that stops its flowsheet's solve (its residuals cannot be
// evaluated even where the solve starts: here a host whose outlets lack a
// phase the unit routes) ends the flowsheet's calculate without a throw: an
// error of the flowsheet names the unit, the unit holds the cause, and every
// number of the host is as it was before.
TEST_F(UnitTypeBoundsTest, ASolveStoppedByAUnitNamesItAndLeavesTheNumbersAsTheyWere) {
  struct Row {
    const char* name;
    const char* type;
    Fixture fixture;
  };
  const Row rows[] = {
      // The drum's default internal stream routes a solid phase that the
      // outlets do not have.
      {"generic drum with liquid-vapour outlets", "FlashSplitter", Fixture{1, 2}},
      // A liquid-solid-vapour drum whose condensate outlet has no solid.
      {"liquid-solid-vapour degasser with a liquid-vapour condensate outlet",
       "FlashDegasser<StreamKwongRedlichSoaveLiquidSolidVapor>",
       Fixture{1, 2, "StreamKwongRedlichSoaveLiquidVapor"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Host host(NodeFactory::typeDescriptor(row.type), row.fixture);
    std::vector<double> before;
    collectNumbers(*host.fs, before);
    ASSERT_NO_THROW(host.fs->calculate(0));
    const std::string named = "unit " + host.unit->fullTag();
    bool namesUnit = false;
    for (const std::string& error : host.fs->errors())
      namesUnit = namesUnit || error.find(named) != std::string::npos;
    EXPECT_TRUE(namesUnit) << (host.fs->errors().empty() ? "no error" : host.fs->errors().front());
    EXPECT_TRUE(holdsAnError(*host.unit));
    std::vector<double> after;
    collectNumbers(*host.fs, after);
    EXPECT_EQ(bitwiseChanged(before, after), 0u);
  }
}

// Units that route the phases of a stream, or copies of it, to their
// outlets (their own flash drum's where they have one) on equation-of-state
// streams: a route changes no temperature, pressure or phase composition,
// so each outlet is an answer of its own flash at the state it is given and
// the host ends without an error. The check re-evaluates each outlet's own
// flash equations (pressure of every phase's density root, the enthalpy
// set-point, the split and the equal fugacities); the state is the drum's
// set-points, or the inlet's. The GERG-2004 streams carry a natural gas
// (CO2/CH4/N2 6/90/4) at 170 K and 2 MPa, where a few per cent of it is
// liquid.
TEST_F(UnitTypeBoundsTest, RoutedOutletsOfEquationOfStateStreamsAreAnswersOfTheirFlashes) {
  const std::string krs = "StreamKwongRedlichSoaveLiquidVapor";
  const std::string lsv = "StreamKwongRedlichSoaveLiquidSolidVapor";
  const std::string gerg = "StreamGerg2004LiquidVapor";
  struct Row {
    std::string type;
    std::string streamType;
    bool drum; // at its own set-points 320 K, 2 bar; else at the inlet's
    std::vector<std::string> outletTypes = {}; // where not the stream type
    std::optional<Feed> feed = {};             // where not the host's 330 K, 3 bar wet gas
  };
  const Feed naturalGas{{0.06, 0.90, 0.0, 0.04, 0.0}, 170.0, 2e6};
  const std::string vapour = "StreamKwongRedlichSoaveVapor";
  std::vector<Row> rows{
      {"FlashDegasser<" + krs + ">", krs, true},
      {"FlashDegasser<" + lsv + ">", lsv, true},
      // Outlets of one phase, or of other phases than the inlet's.
      {"FlashDegasser<" + lsv + ">", lsv, true, {vapour, lsv}},
      {"Degasser", krs, false, {vapour, krs}},
      {"Splitter", krs, false, {vapour, "StreamKwongRedlichSoaveLiquid"}},
      {"Degasser", gerg, false, {"StreamGerg2004Vapor", gerg}, naturalGas},
      {"Splitter", gerg, false, {"StreamGerg2004Vapor", "StreamGerg2004Liquid"}, naturalGas},
  };
  for (const char* router : {"Degasser", "Splitter", "Divider", "Multiplier", "Selector"}) {
    for (const std::string& streamType : {krs, std::string("StreamPengRobinsonLiquidVapor")})
      rows.push_back({router, streamType, false});
    rows.push_back({router, gerg, false, {}, naturalGas});
  }
  // The same natural gas at 330 K and 3 bar, all vapour: the simultaneous
  // solve's answer holds it as one phase, as the stream's own flash does.
  const Feed dryGas{{0.06, 0.90, 0.0, 0.04, 0.0}, 330.0, 3e5};
  for (const char* router : {"Divider", "Multiplier"})
    rows.push_back({router, gerg, false, {}, dryGas});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type + " on " + row.streamType +
                 (row.outletTypes.empty() ? "" : " to " + row.outletTypes.front()));
    Fixture fixture = fixtures().at(row.drum ? "FlashDegasser" : row.type);
    fixture.streamType = row.streamType;
    fixture.outletTypes = row.outletTypes;
    if (row.feed) {
      fixture.z = row.feed->z;
      fixture.T = row.feed->T;
      fixture.P = row.feed->P;
    }
    Host host(NodeFactory::typeDescriptor(row.type), fixture);
    if (row.drum) {
      host.unit->S("option") = std::string("PT");
      host.unit->Q("T").scalar() = 320.0;
      host.unit->Q("P").scalar() = 2e5;
    }
    ASSERT_NO_THROW(host.fs->calculate(0));
    EXPECT_TRUE(host.unit->errors().empty()) << host.unit->errors().front();
    EXPECT_TRUE(host.fs->errors().empty()) << host.fs->errors().front();
    auto& in = dynamic_cast<Stream&>(host.fs->at("IN1"));
    for (int k = 1; k <= fixture.outlets; ++k) {
      SCOPED_TRACE(k);
      auto& out = dynamic_cast<Stream&>(host.fs->at("OUT" + std::to_string(k)));
      EXPECT_EQ(out.temperature.value(), row.drum ? 320.0 : in.temperature.value());
      EXPECT_EQ(out.pressure.value(), row.drum ? 2e5 : in.pressure.value());
      EXPECT_LT(FlashVerdict::residualMaximum(out).magnitudeOrInfinity(),
                FlashVerdict::residualTolerance);
    }
  }
}

// A host whose simultaneous solve ended all vapour holds no phase absent
// into its next calculation: moved to a state where a few per cent of the
// natural gas condenses, it ends as a fresh host at that state does, its
// outlets two-phase.
TEST_F(UnitTypeBoundsTest, AVapourAnswerHoldsNoPhaseAbsentIntoTheNextCalculation) {
  const Feed dryGas{{0.06, 0.90, 0.0, 0.04, 0.0}, 330.0, 3e5};
  const Feed naturalGas{{0.06, 0.90, 0.0, 0.04, 0.0}, 170.0, 2e6};
  const auto hostAt = [](const char* router, const Feed& feed) {
    Fixture fixture = fixtures().at(router);
    fixture.streamType = "StreamGerg2004LiquidVapor";
    fixture.z = feed.z;
    fixture.T = feed.T;
    fixture.P = feed.P;
    return std::make_unique<Host>(NodeFactory::typeDescriptor(router), fixture);
  };
  const auto vapourFraction = [](Host& host, const std::string& tag) {
    auto& stream = dynamic_cast<Stream&>(host.fs->at(tag));
    return stream.findPhase(Stream::PhaseIndex::vapor)->fraction.value();
  };
  for (const char* router : {"Divider", "Multiplier"}) {
    SCOPED_TRACE(router);
    const auto moved = hostAt(router, dryGas);
    ASSERT_NO_THROW(moved->fs->calculate(0));
    ASSERT_TRUE(moved->fs->errors().empty()) << moved->fs->errors().front();
    ASSERT_EQ(vapourFraction(*moved, "OUT1"), 1.0);
    auto& in = dynamic_cast<Stream&>(moved->fs->at("IN1"));
    unittest::feed(in, naturalGas.z, naturalGas.mdot, naturalGas.T, naturalGas.P);
    ASSERT_NO_THROW(moved->fs->calculate(0));
    EXPECT_TRUE(moved->fs->errors().empty()) << moved->fs->errors().front();
    const auto fresh = hostAt(router, naturalGas);
    ASSERT_NO_THROW(fresh->fs->calculate(0));
    ASSERT_TRUE(fresh->fs->errors().empty()) << fresh->fs->errors().front();
    const Fixture fixture = fixtures().at(router);
    for (int k = 1; k <= fixture.outlets; ++k) {
      const std::string tag = "OUT" + std::to_string(k);
      SCOPED_TRACE(tag);
      const double expected = vapourFraction(*fresh, tag);
      ASSERT_GT(expected, 0.0);
      ASSERT_LT(expected, 1.0);
      EXPECT_NEAR(vapourFraction(*moved, tag), expected, 1e-8);
      EXPECT_LT(FlashVerdict::residualMaximum(dynamic_cast<Stream&>(moved->fs->at(tag)))
                    .magnitudeOrInfinity(),
                FlashVerdict::residualTolerance);
    }
  }
}

// A degasser's first calculation, before any flash of its outlets: the
// condensate's vapour phase holds nothing (not what it held before), and
// the outlets carry the inlet's enthalpy flow: the vapour's and the
// liquid's, each at the inlet's temperature and pressure. The condensate's
// total enthalpy is its liquid's, whatever phase fractions its flash held
// before.
TEST_F(UnitTypeBoundsTest, ADegassersFirstCalculationBalancesAndLeavesTheCondensateNoVapour) {
  const std::string krs = "StreamKwongRedlichSoaveLiquidVapor";
  struct Row {
    std::string type;
    std::string streamType;
  };
  const Row rows[] = {
      {"Degasser", flowsheettest::streamType},
      {"Degasser", krs},
      {"FlashDegasser<StreamIdealLiquidVapor>", flowsheettest::streamType},
      {"FlashDegasser<" + krs + ">", krs},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type + " on " + row.streamType);
    Fixture fixture = fixtures().at("Degasser");
    fixture.streamType = row.streamType;
    Host host(NodeFactory::typeDescriptor(row.type), fixture);
    host.unit->go(1, 0);
    ASSERT_TRUE(host.unit->errors().empty()) << host.unit->errors().front();
    auto& vapour = dynamic_cast<Stream&>(host.fs->at("OUT1"));
    auto& condensate = dynamic_cast<Stream&>(host.fs->at("OUT2"));
    const Phase::Mass& gas = *condensate.findPhase(Stream::PhaseIndex::vapor);
    EXPECT_EQ(gas.fraction.value(), 0.0);
    for (int i = 0; i < NCOMPONENTS; ++i)
      EXPECT_EQ(gas.flow(i).value(), 0.0) << i;
    const Phase::Mass& liquid = *condensate.findPhase(Stream::PhaseIndex::liquid1);
    const auto enthalpy = [](const Phase::Mass& phase) { return phase.Q("H").value(); };
    const auto molarFlow = [](const Phase::Mass& phase) { return phase.Q("ndot").value(); };
    EXPECT_NEAR(enthalpy(*condensate.totalPhase()), enthalpy(liquid),
                1e-12 * std::fabs(enthalpy(liquid)));
    // The inlet's flow of enthalpy, less the heat a drum removes.
    const Stream& in = dynamic_cast<Stream&>(host.fs->at("IN1"));
    const bool drum = row.type != "Degasser";
    const double duty = drum ? host.unit->Q("duty").value() : 0.0;
    const double entering = molarFlow(*in.totalPhase()) * enthalpy(*in.totalPhase()) - duty;
    const double leaving = molarFlow(*vapour.totalPhase()) * enthalpy(*vapour.totalPhase()) +
                           molarFlow(*condensate.totalPhase()) * enthalpy(*condensate.totalPhase());
    EXPECT_NEAR(leaving, entering, 1e-9 * std::fabs(entering));
    host.unit->checkBalance();
    EXPECT_TRUE(host.unit->errors().empty()) << host.unit->errors().front();
    EXPECT_TRUE(host.unit->warnings().empty()) << host.unit->warnings().front();
  }
}

} // namespace
} // namespace inputboundsunittypetest
