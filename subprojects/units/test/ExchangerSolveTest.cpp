// The exchangers' own Newton solves that end at round-off: a converged solve
// records no solver warning, a solve that stalls short of its solution keeps
// it.

#include "ExchangerTestSupport.h"

#include "vurex/units/Exchanger.h"
#include "vurex/units/MultiExchanger.h"

#include <gtest/gtest.h>

namespace {

using namespace exchangertest;

const Feed hotGas{.z = {0.1, 0.7, 0.0, 0.15, 0.05}, .mdot = 1.0, .T = 400.0, .P = 5e5};
const Feed coldGas{.z = {0.0, 0.0, 0.0, 0.79, 0.21}, .mdot = 1.5, .T = 300.0, .P = 3e5};

const char* const dubious = "convergence on deltax; dubious convergence";

struct SolveCase {
  const char* name;
  double hotFlow; // kg/s
  double U;       // W/(m2*K)
  double A;       // m2
  std::vector<std::string> warnings;
};

// The duty balance in W stalls at about 1e-15 of the duties, above the
// solver's absolute tolerance: the solver ends with a reservation.
TEST_F(UnitTest, MultiExchangerConvergedAtRoundOffRecordsNoWarning) {
  // clang-format off
  const SolveCase cases[] = {
      {.name = "local minimum", .hotFlow = 1.0,  .U = 100.0, .A = 10.0, .warnings = {}},
      {.name = "step too small", .hotFlow = 10.0, .U = 100.0, .A = 10.0, .warnings = {}},
  };
  // clang-format on
  for (const SolveCase& k : cases) {
    Feed hot = hotGas;
    hot.mdot = k.hotFlow;
    ExchangerCase<MultiExchanger> c(Defaults("MX", "test exchanger"), {hot, coldGas});
    MultiExchanger& u = c.unit;
    u.A = Value(k.A, "m2");
    u.go(1, 0);
    EXPECT_EQ(u.warnings(), k.warnings) << k.name;
    EXPECT_TRUE(u.errors().empty()) << k.name;
    const double d0 = u.duty[0].value();
    EXPECT_NEAR(d0 + u.duty[1].value(), 0.0, 1e-11 * d0) << k.name;
  }
}

TEST_F(UnitTest, ExchangerConvergedAtRoundOffRecordsNoWarning) {
  // clang-format off
  const SolveCase cases[] = {
      // The area residual in m2 of a million square metres rounds above the tolerance.
      {.name = "large area", .hotFlow = 1.0, .U = 1e-3,  .A = 1e6,   .warnings = {}},
      // The hot outlet pinches at the cold inlet: 3e-7 of the area is left.
      {.name = "pinched",    .hotFlow = 0.3, .U = 100.0, .A = 100.0, .warnings = {dubious}},
  };
  // clang-format on
  for (const SolveCase& k : cases) {
    Feed hot = hotGas;
    hot.mdot = k.hotFlow;
    ExchangerCase<Exchanger> c(Defaults("HX", "test exchanger"), {hot, coldGas});
    Exchanger& u = c.unit;
    u.U = Value(k.U, "W/(m2*K)");
    u.A = Value(k.A, "m2");
    testing::internal::CaptureStdout();
    u.go(1, 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(u.warnings(), k.warnings) << k.name;
    EXPECT_TRUE(u.errors().empty()) << k.name;
    const double q = u.dutyhot.value();
    EXPECT_NEAR(q, k.U * k.A * u.MTD.value(), 1e-6 * q) << k.name;
  }
}

} // namespace
