// Inputs outside the range of what they stand for, set on a unit that has
// calculated once (as a stored case holds them): each row's input is 0, a
// negative value, 1e30, NaN or an infinity, with what physics says of it:
//   refused   the unit declares the range: an error naming the item, the
//             unit calculates nothing;
//   error     within the declared range but no answer exists, or the
//             answer lies where its property model means nothing: an error
//             of the unit;
//   warned    an answer outside its model's range of validity: no error, a
//             warning of the outlet naming the range;
//   accepted  a possible value: no error.
// The ranges of validity are the published ones of the components'
// ideal-gas heat capacities (DIPPR equation 107: CO2 50 to 5000 K, CH4 50 to
// 1500 K).
// Whatever the outcome, nothing is thrown, no number of the unit is left
// NaN or infinite, and a unit that ends with errors keeps the numbers it had
// before (the outputs of its first calculation).

#include "FlashDrumTestSupport.h"

#include "vurex/units/Compressor.h"
#include "vurex/units/Connectivity.h"
#include "vurex/units/Divider.h"
#include "vurex/units/EntropyGeneration.h"
#include "vurex/units/Pump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace inputrangetabletest {

namespace {

using namespace unittest;

constexpr double bar = 1e5;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
const std::vector<double> water{0.0, 0.0, 1.0, 0.0, 0.0};

enum class Outcome { refused, error, warned, accepted };

// Every number of the unit's own items, tag by tag.
std::vector<std::pair<std::string, double>> numbersOf(const Object& unit) {
  std::vector<std::pair<std::string, double>> numbers;
  for (const auto& [tag, quantity] : unit.quantities())
    numbers.emplace_back(tag, quantity->value());
  return numbers;
}

bool same(double a, double b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

// A unit calculated once from a valid set of inputs, in a test flowsheet.
struct Bench {
  virtual ~Bench() = default;
  virtual VertexBase& unit() = 0;
  virtual void calculate() = 0;
};

template <class D>
struct DrumBench : Bench {
  DrumCase<D> c;
  DrumBench(const std::vector<Feed>& feeds, const std::vector<double>& z, const std::string& type,
            const std::string& tag)
      : c(feeds, z, type, drumSettings({}, tag)) {}
  VertexBase& unit() override { return c.unit; }
  void calculate() override { c.unit.calculate(0); }
};

std::unique_ptr<Bench> flashDrum() {
  auto bench = std::make_unique<DrumBench<FlashDrum>>(std::vector<Feed>{{1.0, 330.0, 3 * bar}},
                                                      wetGas(), "StreamIdealLiquidVapor", "DRUM");
  bench->c.unit.option = std::string("PT");
  bench->c.set("T", 330.0, "K");
  bench->c.set("P", 3 * bar, "Pa");
  return bench;
}

std::unique_ptr<Bench> pump() {
  auto bench = std::make_unique<DrumBench<Pump>>(std::vector<Feed>{{3.0, 300.0, 1 * bar}}, water,
                                                 "StreamLiquid", "PUMP");
  bench->c.unit.option = std::string("PT");
  bench->c.set("T", 300.0, "K");
  bench->c.set("P", 5 * bar, "Pa");
  return bench;
}

std::unique_ptr<Bench> compressor() {
  auto bench = std::make_unique<DrumBench<Compressor>>(std::vector<Feed>{{1.0, 300.0, 1 * bar}},
                                                       dryGas(), "StreamVapor", "COMP");
  bench->c.unit.option = std::string("P");
  bench->c.set("P", 5 * bar, "Pa");
  return bench;
}

struct DividerBench : Bench {
  TestFlowsheet fs;
  Divider& divider;
  DividerBench() : divider(fs.unit<Divider>(Defaults("TEE", "test divider"))) {
    Stream& in = fs.stream("StreamIdealLiquidVapor", "IN");
    feed(in, dryGas(), 2.0, 300.0, 2 * bar);
    TestFlowsheet::attach(divider, in, "in1");
    for (const char* tag : {"O1", "O2"})
      TestFlowsheet::attach(divider, fs.stream("StreamIdealLiquidVapor", tag), "out");
    divider.outSplit[0] = Vurex::Value(0.4);
  }
  VertexBase& unit() override { return divider; }
  void calculate() override { divider.calculate(0); }
};

std::unique_ptr<Bench> divider() {
  return std::make_unique<DividerBench>();
}

struct Row {
  const char* unit;
  std::function<std::unique_ptr<Bench>()> make;
  const char* item;
  double value;
  Outcome outcome;
  const char* names = nullptr; // a part of the error or warning, where it names a range
};

// Whether one of `messages` contains `text`.
bool holds(const std::vector<std::string>& messages, const std::string& text) {
  for (const std::string& message : messages)
    if (message.find(text) != std::string::npos) return true;
  return false;
}

// The warnings of the unit's outlets.
std::vector<std::string> outletWarnings(VertexBase& unit) {
  std::vector<std::string> warnings;
  for (EdgeBase* edge : dynamic_cast<Connectivity&>(unit).connectedOutlets())
    for (const std::string& warning : dynamic_cast<Model&>(*edge).warnings())
      warnings.push_back(warning);
  return warnings;
}

std::string label(const Row& row) {
  return std::string(row.unit) + " " + row.item + " = " + std::to_string(row.value);
}

TEST_F(UnitTest, InputsOutsideTheirRangeAreErrorsThatLeaveTheUnitAsItWas) {
  using enum Outcome;
  // clang-format off
  const Row rows[] = {
      // A flash at a temperature or pressure: both above 0, and finite; no
      // plant holds 1e30 K (the hottest stars' cores reach about 1e10 K).
      {"flash drum PT", flashDrum, "T", 0.0, refused},
      {"flash drum PT", flashDrum, "T", -10.0, refused},
      {"flash drum PT", flashDrum, "T", 1e30, refused},
      {"flash drum PT", flashDrum, "T", nan, refused},
      {"flash drum PT", flashDrum, "T", inf, refused},
      // Outside the range of validity of its model: above it the correlation
      // extrapolates, below it there is no fluid to speak of.
      {"flash drum PT", flashDrum, "T", 2000.0, warned, "CH4's ideal-gas heat capacity (50 to 1500 K)"},
      {"flash drum PT", flashDrum, "T", 1.5, error, "CO2's ideal-gas heat capacity (50 to 5000 K)"},
      {"flash drum PT", flashDrum, "P", 0.0, refused},
      {"flash drum PT", flashDrum, "P", -1e5, refused},
      {"flash drum PT", flashDrum, "P", nan, refused},
      {"flash drum PT", flashDrum, "P", -inf, refused},
      // The limit share of a K option: read by no P option.
      {"flash drum PT", flashDrum, "beta", 0.0, accepted},
      {"flash drum PT", flashDrum, "beta", 1e30, accepted},
      // A pump: efficiencies in (0, 1], a motor's voltage above 0 and far
      // below 1e30 V (transmission lines carry about 1e6 V).
      {"pump", pump, "P", 0.0, refused},
      {"pump", pump, "P", -5e5, refused},
      {"pump", pump, "etaM", 0.0, refused},
      {"pump", pump, "etaM", -0.3, refused},
      {"pump", pump, "etaM", 1e30, refused},
      {"pump", pump, "etaM", nan, refused},
      {"pump", pump, "etaE", inf, refused},
      {"pump", pump, "V", 0.0, refused},
      {"pump", pump, "V", -380.0, refused},
      {"pump", pump, "V", 1e30, refused},
      {"pump", pump, "V", nan, refused},
      {"pump", pump, "cosphi", 0.0, refused},
      // An outlet the pump sets below where water's vapour pressure is
      // correlated (its triple point): judged as any outlet.
      {"pump", pump, "T", 250.0, warned, "H2O's vapour pressure (from 273.16 K)"},
      {"pump", pump, "T", 1.5, warned, "H2O's vapour pressure (from 273.16 K)"},
      // A compressor: its isentropic yield in (0, 1]; no plant holds 1e30 Pa
      // (the centre of the sun about 2.5e16 Pa).
      {"compressor", compressor, "theta", 0.0, refused},
      {"compressor", compressor, "theta", -0.3, refused},
      {"compressor", compressor, "theta", 1e30, refused},
      {"compressor", compressor, "theta", nan, refused},
      {"compressor", compressor, "theta", inf, refused},
      {"compressor", compressor, "P", 0.0, refused},
      {"compressor", compressor, "P", 1e30, refused},
      {"compressor", compressor, "P", inf, refused},
      // A divider: each split in [0, 1]; 0 sends nothing to that outlet.
      {"divider", divider, "outSplit[0]", 0.0, accepted},
      {"divider", divider, "outSplit[0]", -0.3, refused},
      {"divider", divider, "outSplit[0]", 1.5, refused},
      {"divider", divider, "outSplit[0]", 1e30, refused},
      {"divider", divider, "outSplit[0]", nan, refused},
      {"divider", divider, "outSplit[1]", -inf, refused},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(label(row));
    std::unique_ptr<Bench> bench = row.make();
    VertexBase& unit = bench->unit();
    bench->calculate();
    ASSERT_TRUE(unit.errors().empty()) << unit.errors().front();
    const auto before = numbersOf(unit);
    Vurex::Value& item = unit.Q(row.item);
    item.scalar() = row.value;
    ASSERT_NO_THROW(bench->calculate());
    const std::vector<std::string>& errors = unit.errors();
    switch (row.outcome) {
    case refused:
      ASSERT_FALSE(errors.empty());
      EXPECT_EQ(errors.front().rfind(std::string(row.item) + " = ", 0), 0u) << errors.front();
      break;
    case error:
      EXPECT_FALSE(errors.empty());
      if (row.names != nullptr) {
        EXPECT_TRUE(holds(errors, std::string("range of validity of ") + row.names))
            << ::testing::PrintToString(errors);
      }
      break;
    case warned:
      EXPECT_TRUE(errors.empty()) << errors.front();
      EXPECT_TRUE(holds(outletWarnings(unit), std::string("range of validity of ") + row.names))
          << ::testing::PrintToString(outletWarnings(unit));
      // The second law missed, if at all, for the outlet's range.
      for (const std::string& warning : unit.warnings())
        if (warning.find("negative entropy generation") != std::string::npos) {
          EXPECT_NE(warning.find(Vurex::Units::outletOutsideItsRange), std::string::npos)
              << warning;
        }
      break;
    case accepted:
      EXPECT_TRUE(errors.empty()) << errors.front();
      break;
    }
    for (const auto& [tag, number] : numbersOf(unit)) {
      if (tag == row.item) continue;
      EXPECT_TRUE(std::isfinite(number)) << tag << " = " << number;
    }
    if (!errors.empty()) {
      // Every number as the first calculation left it, the input excepted.
      for (const auto& [tag, number] : before) {
        if (tag == row.item) continue;
        EXPECT_TRUE(same(unit.Q(tag).value(), number)) << tag;
      }
    }
  }
}

// A divider's splits that together exceed 1 are scaled, with a warning
// naming each one it changed.
TEST_F(UnitTest, DividerScalesSplitsAboveOneWithAWarning) {
  TestFlowsheet fs;
  Defaults settings("TEE", "test divider");
  settings.setInteger("nOutlets", 3);
  auto& tee = fs.unit<Divider>(settings);
  Stream& in = fs.stream("StreamVapor", "IN");
  feed(in, dryGas(), 2.0, 300.0, 2 * bar);
  TestFlowsheet::attach(tee, in, "in1");
  for (const char* tag : {"O1", "O2", "O3"})
    TestFlowsheet::attach(tee, fs.stream("StreamVapor", tag), "out");
  tee.outSplit[0] = Vurex::Value(0.75);
  tee.outSplit[1] = Vurex::Value(0.5);
  tee.calculate(0);
  EXPECT_TRUE(tee.errors().empty());
  EXPECT_EQ(tee.warnings(),
            (std::vector<std::string>{
                "Split fractions to outlets rescaled: outSplit[0] = 0.75 taken as 0.6",
                "Split fractions to outlets rescaled: outSplit[1] = 0.5 taken as 0.4"}));
}

} // namespace
} // namespace inputrangetabletest
