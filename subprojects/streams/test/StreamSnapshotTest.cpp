// A snapshot of a stream, put back after a flash, gives the next flash the
// same start: that flash repeats the first one to the bit (every number and
// integer of the stream's tree, and the errors it adds), whether the flash
// converges or fails, on one- and two-phase kinds, in PT and PH, from a
// fresh stream or from one that holds an answer; and so does the stream
// after the search for why its set-point is unreachable, which flashes it
// afresh and puts its own snapshot back. The invariant is the first flash.
//
// Nitrogen cooled by 280 kJ/kg at 20 bar from 300 K lies below what the
// vapour kinds reach (N2 saturates at 115.6 K there): their flash fails, the
// stream's rescue moving its density's range; the two-phase kinds answer it
// in two phases. CO2 heated by 150 kJ/kg from 240 K at 20 bar boils past
// what the liquid kind holds.

#include "FlashGrid.h"
#include "FlashTestFixture.h"

#include "vurex/core/TreeSnapshot.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/phases/MassMolarProperties.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace streamsnapshottest {
namespace {

using Vurex::Value;

class StreamSnapshotTest : public flashtest::KernelPcsaftComponentsTest {};

// CO2, CH4, H2O, N2, O2.
const std::vector<double> nitrogen{0, 0, 0, 1, 0};
const std::vector<double> co2{1, 0, 0, 0, 0};
const std::vector<double> water{0, 0, 1, 0, 0};
const std::vector<double> gas{0.1, 0.7, 0, 0.15, 0.05};

// 1 kmol/s of fractions z at T [K] and P [Pa] in a stream of `type`.
std::unique_ptr<Stream> fed(const char* type, const std::vector<double>& z, double T, double P) {
  return flashtest::makeFedStream(type, "snapshot", z, T, P);
}

// Every number and integer of the tree under `node`, by path, as bits.
void gather(const Node& node, const std::string& path,
            std::vector<std::pair<std::string, std::uint64_t>>& out) {
  const std::string at = path + node.tag() + ".";
  if (const auto* object = dynamic_cast<const Object*>(&node)) {
    for (const auto& [tag, quantity] : object->quantities())
      out.emplace_back(at + tag, std::bit_cast<std::uint64_t>(quantity->value()));
    for (const auto& [tag, vector] : object->quantityVectors())
      for (std::size_t i = 0; i < vector->value().size(); ++i)
        out.emplace_back(at + tag + "[" + std::to_string(i) + "]",
                         std::bit_cast<std::uint64_t>(vector->value()[i].value()));
    for (const auto& [tag, integer] : object->integers())
      out.emplace_back(at + tag, static_cast<std::uint64_t>(integer->value()));
  }
  for (const auto& [tag, child] : node.children())
    gather(*child, at, out);
}

struct Flashed {
  std::vector<std::pair<std::string, std::uint64_t>> numbers;
  std::vector<std::string> errors; // those the flash added
};

Flashed flash(Stream& stream) {
  const std::size_t before = stream.errors().size();
  stream.calculate(1);
  Flashed result;
  gather(stream, "", result.numbers);
  result.errors.assign(stream.errors().begin() + static_cast<std::ptrdiff_t>(before),
                       stream.errors().end());
  return result;
}

TEST_F(StreamSnapshotTest, APutBackSnapshotGivesTheSameNextFlashToTheBit) {
  struct Row {
    const char* type;
    const std::vector<double>& z;
    double T, P; // the feed's, K and Pa
    double dh;   // J/kg: the PH set-point from the feed's enthalpy; 0 PT
    bool converges;
  };
  // clang-format off
  const Row rows[] = {
      {"StreamPengRobinsonVapor",            nitrogen, 300.0, 20e5,        0.0, true},
      {"StreamPengRobinsonVapor",            nitrogen, 300.0, 20e5,    -100e3,  true},
      {"StreamPengRobinsonVapor",            nitrogen, 300.0, 20e5,    -280e3,  false},
      {"StreamKwongRedlichSoaveVapor",       nitrogen, 300.0, 20e5,    -280e3,  false},
      {"StreamPcsaftVapor",                  nitrogen, 300.0, 20e5,    -280e3,  false},
      {"StreamGerg2004Vapor",                nitrogen, 300.0, 20e5,    -100e3,  true},
      {"StreamGerg2004Vapor",                nitrogen, 300.0, 20e5,    -280e3,  false},
      {"StreamPengRobinsonLiquid",           co2,      240.0, 20e5,     150e3,  false},
      {"StreamPengRobinsonLiquidVapor",      gas,      250.0, 50e5,        0.0, true},
      {"StreamPengRobinsonLiquidVapor",      nitrogen, 300.0, 20e5,    -280e3,  true},
      {"StreamKwongRedlichSoaveLiquidVapor", gas,      250.0, 50e5,    -100e3,  true},
      {"StreamPcsaftLiquidVapor",            co2,      290.0, 60e5,     -50e3,  true},
      {"StreamGerg2004LiquidVapor",          gas,      250.0, 50e5,        0.0, true},
      {"StreamGerg2004LiquidVapor",          nitrogen, 300.0, 20e5,    -280e3,  true},
      {"StreamIapwsLiquid",                  water,    300.0, 1e5,      100e3,  true},
      {"StreamIapwsLiquidVapor",             water,    300.0, 1e5,     1000e3,  true},
  };
  // clang-format on
  for (const Row& row : rows)
    for (const bool answered : {false, true})
      for (const bool causeSought : {false, true}) {
        SCOPED_TRACE(std::string(row.type) + (row.dh == 0.0 ? " PT" : " PH") + ", dh " +
                     std::to_string(row.dh) + (answered ? ", from an answer" : ", fresh") +
                     (causeSought ? ", the cause sought in between" : ""));
        const std::unique_ptr<Stream> stream = fed(row.type, row.z, row.T, row.P);
        stream->calculate(1);
        ASSERT_TRUE(stream->errors().empty()) << stream->errors().front();
        if (row.dh != 0.0) {
          Phase::MassMolarProperties& total = *stream->totalProperties();
          const double molarMass = total.H.value() / total.h.value();
          total.H = Value(total.H.value() + row.dh * molarMass, "J/kmol");
          stream->flashoption = std::string("PH");
        }
        if (!answered) stream->setPristine();
        const Vurex::Core::TreeSnapshot snapshot(*stream);
        const Flashed first = flash(*stream);
        EXPECT_EQ(first.errors.empty(), row.converges);
        snapshot.restore();
        if (causeSought) (void)stream->unreachableState();
        const Flashed again = flash(*stream);
        EXPECT_EQ(again.errors, first.errors);
        ASSERT_EQ(again.numbers.size(), first.numbers.size());
        for (std::size_t i = 0; i < first.numbers.size(); ++i)
          EXPECT_EQ(again.numbers[i], first.numbers[i]) << first.numbers[i].first;
      }
}

} // namespace
} // namespace streamsnapshottest
