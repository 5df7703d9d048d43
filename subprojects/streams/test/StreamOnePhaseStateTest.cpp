// The state check of a single-phase water stream by its own model: it is
// judged against IAPWS-95's saturation pressure, and the bubble or dew
// pressure in its warning is the model's.
//
// Expected saturation pressures from outside the code: the IAPWS-IF97
// tables (0.93220 MPa at 450 K, 0.010546 MPa at 320 K).

#include "FlashTestFixture.h"

#include "vurex/persistency/NodeFactory.h"
#include "vurex/streams/StreamOne.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <string>

namespace streamonephasestatetest {

namespace {

using Vurex::Value;

constexpr std::size_t waterIndex = 2;

class PhaseStateTest : public flashtest::KernelComponentsTest {};

// A stream of registered type `type` holding 1 kmol/s of one component at
// T [K] and P [Pa], flashed at them.
std::unique_ptr<StreamOne> flashedPure(const std::string& type, std::size_t component, double T,
                                       double P) {
  std::unique_ptr<Node> node =
      NodeFactory::create(type, Defaults("S", "pure"), 0, nullptr, nullptr, nullptr);
  std::unique_ptr<StreamOne> stream(&dynamic_cast<StreamOne&>(*node.release()));
  Phase::Mass& total = *stream->totalPhase();
  for (int i = 0; i < 5; ++i)
    total.frac(i) = Value(static_cast<std::size_t>(i) == component ? 1.0 : 0.0);
  total.totalFlow() = Value(1.0, total.totalFlow().units());
  stream->temperature = Value(T, "K");
  stream->pressure = Value(P, "Pa");
  stream->flashoption = std::string("PT");
  stream->calculate(1);
  return stream;
}

// The pressure quoted in a phase-state warning ("... pressure <p> Pa)").
double quotedPressure(const std::string& message) {
  static const std::regex quoted("pressure ([0-9.e+-]+) Pa\\)");
  std::smatch match;
  if (!std::regex_search(message, match, quoted)) return 0.0;
  return std::strtod(match[1].str().c_str(), nullptr);
}

TEST_F(PhaseStateTest, WaterIsJudgedByItsModelsSaturation) {
  struct Row {
    const char* name;
    const char* type;
    std::size_t component;
    double T, P;
    const char* says;  // "" silent
    double saturation; // Pa, from the tables
    double tolerance;  // relative
  };
  // clang-format off
  const Row rows[] = {
      {"water liquid at 450 K, 1 bar",  "StreamIapwsLiquid",        waterIndex, 450.0,  1e5, "is above its bubble point", 9.3220e5, 1e-3},
      {"steam at 320 K, 0.15 bar",      "StreamIapwsVapor",         waterIndex, 320.0,  1.5e4, "is below its dew point",    1.0546e4, 1e-3},
      {"water liquid at 300 K, 1 bar",  "StreamIapwsLiquid",        waterIndex, 300.0,  1e5, "",                          0.0,      0.0},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::unique_ptr<StreamOne> stream = flashedPure(row.type, row.component, row.T, row.P);
    ASSERT_TRUE(stream->errors().empty()) << stream->errors().front();
    const std::string& message = stream->phaseStateMessage();
    if (*row.says == '\0') {
      EXPECT_EQ(message, "");
      continue;
    }
    EXPECT_NE(message.find(row.says), std::string::npos) << message;
    EXPECT_NEAR(quotedPressure(message), row.saturation, row.tolerance * row.saturation) << message;
  }
}

} // namespace
} // namespace streamonephasestatetest
