// The exchangers' own solves: a Newton solve that ends at round-off records
// no solver warning; the two-stream exchanger brackets a solve that stalls
// near its maximum duty, and takes inlets given the wrong way round as
// exchanged; their checks of a stopped solve judge no K-value of a
// component an outlet holds none of.

#include "../src/OutletPhases.h"
#include "../src/VerifiedSolveCode.h"
#include "ExchangerTestSupport.h"

#include "vurex/units/Exchanger.h"
#include "vurex/units/MultiExchanger.h"
#include "vurex/units/UnitSolverTolerances.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace exchangersolvetest {

namespace {

using namespace exchangertest;

const Feed hotGas{.z = {0.1, 0.7, 0.0, 0.15, 0.05}, .mdot = 1.0, .T = 400.0, .P = 5e5};
const Feed coldGas{.z = {0.0, 0.0, 0.0, 0.79, 0.21}, .mdot = 1.5, .T = 300.0, .P = 3e5};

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
      // The hot outlet pinches at the cold inlet: Newton's method stalls,
      // the bracketed duty converges.
      {.name = "pinched",    .hotFlow = 0.3, .U = 100.0, .A = 100.0, .warnings = {}},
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

// ---- solutions near the maximum duty ------------------------------------------------------

// The enthalpy flow [W] of `feedOf` flashed at T [K] by a probe stream of
// its own: the exchanger's outlets evaluated without the exchanger.
double enthalpyFlowAt(TestFlowsheet& fs, const Feed& feedOf, double T) {
  static int count = 0;
  Stream& probe = fs.stream("StreamVapor", "PROBE" + std::to_string(count++));
  feed(probe, feedOf.z, feedOf.mdot, T, feedOf.P);
  return ExchangerCase<Exchanger>::enthalpyFlow(probe);
}

// The temperature [K] in [low, high] at which the feed's enthalpy flow is
// `target` [W], by halving (the enthalpy rises with the temperature).
double temperatureAt(TestFlowsheet& fs, const Feed& feedOf, double target, double low,
                     double high) {
  while (high - low > 1e-10) {
    const double mid = 0.5 * (low + high);
    (enthalpyFlowAt(fs, feedOf, mid) < target ? low : high) = mid;
  }
  return 0.5 * (low + high);
}

// The counter-current duty [W] of U A from an independent solution of
// Q = U A LMTD(Q) on (0, maxduty), the outlet temperatures from probes.
double independentDuty(const Feed& hot, const Feed& cold, double UA) {
  TestFlowsheet fs;
  const double hotIn = enthalpyFlowAt(fs, hot, hot.T);
  const double coldIn = enthalpyFlowAt(fs, cold, cold.T);
  const double maxduty =
      std::min(hotIn - enthalpyFlowAt(fs, hot, cold.T), enthalpyFlowAt(fs, cold, hot.T) - coldIn);
  const auto g = [&](double Q) {
    const double Tho = temperatureAt(fs, hot, hotIn - Q, cold.T, hot.T);
    const double Tco = temperatureAt(fs, cold, coldIn + Q, cold.T, hot.T);
    const double a = hot.T - Tco, b = Tho - cold.T;
    const double lmtd = a <= 0.0 || b <= 0.0       ? 0.0
                        : std::fabs(a - b) < 1e-12 ? a
                                                   : (a - b) / std::log(a / b);
    return Q - UA * lmtd;
  };
  double low = 0.0, high = maxduty;
  while (high - low > 1e-12 * maxduty) {
    const double mid = 0.5 * (low + high);
    (g(mid) < 0.0 ? low : high) = mid;
  }
  return 0.5 * (low + high);
}

// Hot gas at 400 K and cold air at 300 K through 10 m2: cold-limited duties
// at many transfer units end just below the maximum duty, never beyond it,
// and the cold outlet never above the hot inlet.
TEST_F(UnitTest, ExchangerConvergesBelowTheMaximumDuty) {
  // clang-format off
  const struct { double U; double coldFlow; } rows[] = {
      {.U = 100.0, .coldFlow = 0.2}, {.U = 100.0, .coldFlow = 0.1}, {.U = 100.0, .coldFlow = 0.05},
      {.U = 1000.0, .coldFlow = 0.05}, {.U = 1e5, .coldFlow = 0.05},
  };
  // clang-format on
  for (const auto& row : rows) {
    const std::string name =
        "U " + std::to_string(row.U) + " cold flow " + std::to_string(row.coldFlow);
    Feed cold = coldGas;
    cold.mdot = row.coldFlow;
    ExchangerCase<Exchanger> c(Defaults("HX", "test exchanger"), {hotGas, cold});
    Exchanger& u = c.unit;
    u.U = Value(row.U, "W/(m2*K)");
    testing::internal::CaptureStdout();
    u.go(1, 0);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(u.errors().empty()) << name;
    EXPECT_TRUE(u.warnings().empty()) << name;
    const double q = u.dutyhot.value();
    EXPECT_NEAR(q, independentDuty(hotGas, cold, row.U * 10.0), 1e-6 * q) << name;
    EXPECT_LE(q, u.maxduty.value()) << name;
    EXPECT_LE(c.outs[1]->temperature.value(), 400.0) << name;
    EXPECT_GE(c.outs[0]->temperature.value(), 300.0) << name;
    // Each side's balance closes to its outlet flash's tolerance.
    for (std::size_t i = 0; i < 2; ++i) {
      const double in = ExchangerCase<Exchanger>::enthalpyFlow(*c.ins[i]);
      const double out = ExchangerCase<Exchanger>::enthalpyFlow(*c.outs[i]);
      EXPECT_NEAR(i == 0 ? in - out : out - in, q, 1e-6 * std::max(std::fabs(in), std::fabs(out)))
          << name << i;
    }
  }
}

// The hot stream attached at the cold inlet: a warning, then the outlets
// the exchanger gives with the inlets the right way round.
TEST_F(UnitTest, ExchangerTakesSwappedInletsAsExchanged) {
  for (double coldFlow : {1.5, 0.05}) {
    Feed cold = coldGas;
    cold.mdot = coldFlow;
    ExchangerCase<Exchanger> right(Defaults("HX", "test exchanger"), {hotGas, cold});
    ExchangerCase<Exchanger> swapped(Defaults("HX", "test exchanger"), {cold, hotGas});
    testing::internal::CaptureStdout();
    right.unit.go(1, 0);
    swapped.unit.go(1, 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(swapped.unit.warnings(),
              std::vector<std::string>{"Exchanger: potential hot/cold swap"})
        << coldFlow;
    EXPECT_TRUE(swapped.unit.errors().empty()) << coldFlow;
    EXPECT_NEAR(swapped.outs[0]->temperature.value(), right.outs[1]->temperature.value(), 1e-6)
        << coldFlow;
    EXPECT_NEAR(swapped.outs[1]->temperature.value(), right.outs[0]->temperature.value(), 1e-6)
        << coldFlow;
    EXPECT_NEAR(swapped.unit.dutyhot.value(), right.unit.dutyhot.value(),
                1e-9 * right.unit.dutyhot.value())
        << coldFlow;
  }
}

// The balance row of an exchanger (residual 0: a set outlet or wall
// temperature against the present one in K, the area U A MTD asks for
// against the set one in m2, the wall's heat balance in W) is judged on
// one scale, the magnitude of its terms and at least 1, whichever route
// solved it: by the unit's own check of a solve that stopped with a
// reservation, and by the flowsheet's verdict, which asks the unit for it
// (residualScale). Each exchanger is solved, then the set-point of its
// option is moved by a share of the solver's tolerance at that scale, the
// terms read off the answer: half of it is met, twice it is not.
template <class U>
struct BalanceRow {
  const char* name;
  std::function<void(U&)> specify;                      // the option and its set-point
  const char* moved;                                    // the set-point moved
  std::function<double(const ExchangerCase<U>&)> terms; // the row's, at the answer
};

// The code of a unit's own check that stops on a reservation.
constexpr int reservation = -1; // "converged to a local minimum"

// A unit solved by its own go, and a solver of its system set up as the
// unit's own, loaded with that answer; null, a failure recorded, where go
// leaves an error or its check does not pass the answer.
template <class U>
std::unique_ptr<SolverNleRecipesAutomatic> solverAtOwnAnswer(U& u) {
  testing::internal::CaptureStdout();
  u.go(1, 0);
  testing::internal::GetCapturedStdout();
  if (!u.errors().empty()) {
    ADD_FAILURE() << u.errors().front();
    return nullptr;
  }
  auto solver = std::make_unique<SolverNleRecipesAutomatic>(static_cast<int>(u.size()), &u);
  Vurex::Units::setUnitSolverTolerances(*solver);
  u.init(solver->x());
  if (Vurex::Units::verifiedSolveCode(*solver, reservation) != 0) {
    ADD_FAILURE() << "not converged before the move";
    return nullptr;
  }
  return solver;
}

template <class U>
void expectOneScaleOfTheBalanceRow(const std::vector<BalanceRow<U>>& rows) {
  for (const BalanceRow<U>& row : rows) {
    for (const double share : {0.5, 2.0}) {
      SCOPED_TRACE(std::string(row.name) + ", moved by " + std::to_string(share) +
                   " of the tolerance");
      ExchangerCase<U> c(Defaults("HX", "test exchanger"), {hotGas, coldGas});
      U& u = c.unit;
      row.specify(u);
      const std::unique_ptr<SolverNleRecipesAutomatic> own = solverAtOwnAnswer(u);
      ASSERT_NE(own, nullptr);
      SolverNleRecipesAutomatic& solver = *own;
      const double scale = std::max(row.terms(c), 1.0);
      u.Q(row.moved).scalar() += share * solver.TOLF() * scale;
      const bool met = share < 1.0;
      const int code = Vurex::Units::verifiedSolveCode(solver, reservation);
      EXPECT_EQ(code == 0, met) << "the unit's own check";
      // Read at the moved set-point, where the check evaluated the residuals.
      EXPECT_NEAR(u.residualScale(0), scale, 1e-9 * scale) << "the flowsheet's scale";
    }
  }
}

TEST_F(UnitTest, ExchangersJudgeTheirBalanceRowOnOneScale) {
  using HX = ExchangerCase<Exchanger>;
  using MX = ExchangerCase<MultiExchanger>;
  const auto option = [](const char* name, const char* item, double value, const char* unit) {
    return [=](auto& u) {
      u.option = std::string(name);
      u.Q(item).set(value, unit);
    };
  };
  // The hot side comes in at in1, so it leaves at out1.
  expectOneScaleOfTheBalanceRow<Exchanger>({
      {.name = "hot outlet at 350 K",
       .specify = option("Thot", "hotT", 350.0, "K"),
       .moved = "hotT",
       .terms = [](const HX& c) { return c.unit.hotT.value() + c.outs[0]->temperature.value(); }},
      {.name = "cold outlet at 320 K",
       .specify = option("Tcold", "coldT", 320.0, "K"),
       .moved = "coldT",
       .terms = [](const HX& c) { return c.unit.coldT.value() + c.outs[1]->temperature.value(); }},
      {.name = "area of 1000 m2",
       .specify = option("UA", "A", 1000.0, "m2"),
       .moved = "A",
       .terms =
           [](const HX& c) {
             const Exchanger& u = c.unit;
             const double area = u.dutyhot.value() / (u.U.value() * u.Ft.value() * u.MTD.value());
             return area + u.A.value();
           }},
      // Its terms a few thousandths of a square metre: judged against 1 m2.
      {.name = "area of 1e-3 m2",
       .specify = option("UA", "A", 1e-3, "m2"),
       .moved = "A",
       .terms = [](const HX& c) { return 2.0 * c.unit.A.value(); }},
  });
  expectOneScaleOfTheBalanceRow<MultiExchanger>({
      {.name = "wall at 320 K",
       .specify = option("Ts", "TsSet", 320.0, "K"),
       .moved = "TsSet",
       .terms = [](const MX& c) { return c.unit.TsSet.value() + c.unit.Ts.value(); }},
      {.name = "wall's heat balance",
       .specify = option("UA", "A", 10.0, "m2"),
       .moved = "netDuty",
       .terms =
           [](const MX& c) {
             const MultiExchanger& u = c.unit;
             return std::fabs(u.duty[0].value()) + std::fabs(u.duty[1].value()) +
                    std::fabs(u.netDuty.value());
           }},
  });
}

// A component an outlet holds none of decides nothing about the exchanger's
// answer: its K-value moves neither phase's amounts (x_k = z_k / (1 + alfa
// (K_k - 1)) is 0 whatever K_k) nor any other row. Each exchanger, its cold
// side air holding no CO2, CH4 or H2O on Peng-Robinson streams, is solved;
// then one of the cold outlet's K-values is moved off, and the unit's own
// check of a solve that stopped with a reservation judges that point on the
// unit's system of equations. An absent component's row far off leaves the
// solve converged; a present one's, or a row that is no finite number (ln 0:
// a computation that broke down), keeps the reservation.
template <class U>
void expectAbsentKValuesDecideNothing(const char* kind) {
  struct Row {
    const char* name;
    const char* component; // whose K-value on the cold outlet is moved
    double factor;         // on it; 0 sets it to 0
    bool converged;
  };
  const Row rows[] = {
      {.name = "absent, a thousandfold", .component = "CO2", .factor = 1e3, .converged = true},
      {.name = "absent, a thousandth", .component = "CH4", .factor = 1e-3, .converged = true},
      {.name = "present, twofold", .component = "N2", .factor = 2.0, .converged = false},
      {.name = "absent, ln K not finite", .component = "CO2", .factor = 0.0, .converged = false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(kind) + ": " + row.name);
    ExchangerCase<U> c(Defaults("HX", "test exchanger"), {hotGas, coldGas},
                       "StreamPengRobinsonLiquidVapor");
    U& u = c.unit;
    const std::unique_ptr<SolverNleRecipesAutomatic> own = solverAtOwnAnswer(u);
    ASSERT_NE(own, nullptr);
    SolverNleRecipesAutomatic& solver = *own;
    const ObjectiveNleAd& cold = *c.outs[1]->objective();
    const std::string moved = "kVL[" + std::string(row.component) + "]";
    bool found = false;
    for (unsigned i = 0; i < u.size(); ++i) {
      for (unsigned k = 0; k < cold.size(); ++k) {
        if (u.unknown(i) != cold.unknown(k) || cold.unknownName(k) != moved) continue;
        solver.x()[i] *= row.factor;
        found = true;
      }
    }
    ASSERT_TRUE(found) << moved;
    const int code = Vurex::Units::verifiedSolveCode(solver, reservation);
    EXPECT_EQ(code, row.converged ? 0 : reservation);
  }
}

TEST_F(UnitTest, ExchangersOwnSolveChecksJudgeNoKValueOfAnAbsentComponent) {
  expectAbsentKValuesDecideNothing<Exchanger>("Exchanger");
  expectAbsentKValuesDecideNothing<MultiExchanger>("MultiExchanger");
}

// The verdict a unit's own solve asks of its outlets, on the dry gas at
// 400 K and 3 bar on GERG-2004's two-phase kind, one vapour there: its own
// flash's answer stands and is left as it was to the last bit (every
// unknown of its flash, its h and s), while the split the exchangers' Newton
// steps once ended on (a vapour beside a "liquid" of the same composition at
// the vapour's density, 0.7 of it vapour) is refused, in the words the
// stream's own calculation gives a failed verdict.
TEST_F(UnitTest, AnOutletsVerdictRefusesASplitOfOneGasAndLeavesAnAnswerAsItWas) {
  struct Row {
    const char* name;
    bool split; // the split set by hand
  };
  const Row rows[] = {{"own flash", false}, {"split of one gas", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestFlowsheet fs;
    Stream& gas = fs.stream("StreamGerg2004LiquidVapor", "GAS");
    feed(gas, dryGas(), 1.0, 400.0, 3e5);
    ASSERT_TRUE(gas.errors().empty());
    ObjectiveNleAd& flash = *gas.objective();
    const auto unknown = [&](const std::string& name) -> Value& {
      for (unsigned i = 0; i < flash.size(); ++i)
        if (flash.unknownName(i) == name) return *flash.unknown(i);
      ADD_FAILURE() << "no unknown " << name;
      return *flash.unknown(0);
    };
    if (row.split) {
      unknown("beta[1]") = Value(unknown("beta[0]").value());
      unknown("alfa") = Value(0.7);
      for (unsigned i = 0; i < flash.size(); ++i)
        if (flash.unknownName(i).rfind("kVL", 0) == 0) *flash.unknown(i) = Value(1.0);
    }
    std::vector<double> before;
    for (unsigned i = 0; i < flash.size(); ++i)
      before.push_back(flash.unknown(i)->value());
    const double h = gas.totalProperties()->h.value();
    const double s = gas.totalProperties()->s.value();
    const std::string fault = Vurex::Units::outletVerdictFault({&gas});
    if (row.split) {
      EXPECT_EQ(fault.rfind("Flash convergence failure in stream::calculate;", 0), 0u) << fault;
      EXPECT_NE(fault.find(" in stream " + gas.fullTag()), std::string::npos) << fault;
      continue;
    }
    EXPECT_EQ(fault, "");
    for (unsigned i = 0; i < flash.size(); ++i)
      EXPECT_EQ(flash.unknown(i)->value(), before[i]) << flash.unknownName(i);
    EXPECT_EQ(gas.totalProperties()->h.value(), h);
    EXPECT_EQ(gas.totalProperties()->s.value(), s);
  }
}

} // namespace

} // namespace exchangersolvetest
