// The two-side linear-average membrane module: its exchanger configuration,
// items and ports, the settings it refuses, the transferred fractions of the
// closed-form model and their limits outside its domain, the pressure ratio
// and mean temperature, what one calculation leaves in the outlets, and the
// derivatives of the model's results.

#include "LinearMembraneTestSupport.h"

#include "vurex/test/ErrorMessage.h"
#include "vurex/test/JacobianCheck.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace membrane22lineartest {

namespace {

using namespace membranetest;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

constexpr double GPU = 3.3464279057284493e-13; // kmol/(m2*s*Pa)
constexpr std::size_t ch4 = 1;

TEST_F(MembraneTest, LinearModuleAsCreated) {
  LinearModuleCase c(referenceFeed(), referenceSweep());
  Membrane22Linear& u = c.unit;
  EXPECT_EQ(u.type(), "Membrane22Linear");
  EXPECT_EQ(u.nStreams.value(), 2);
  EXPECT_EQ(u.nmultiReactions.value(), 1);
  ASSERT_EQ(u.multiReactions.size(), 1u);
  EXPECT_EQ(u.multiReactions[0]->type(), "MultiReactionTransfer");
  EXPECT_EQ(u.option.value(), "Ts");
  ASSERT_EQ(u.U.size(), 2u);
  for (const Quantity& q : u.U)
    EXPECT_DOUBLE_EQ(q.value(), 0.01);
  for (const Quantity& theta : u.transfer().theta) {
    EXPECT_EQ(theta.value(), 0.5);
    EXPECT_FALSE(theta.input());
    EXPECT_TRUE(theta.output());
  }

  struct Item {
    const char* tag;
    double value;
    bool input, output;
  };
  // clang-format off
  const Item items[] = {
      {.tag = "deltaPretentate",     .value = 0.0,  .input = true,  .output = false},
      {.tag = "deltaPpermeate",      .value = 0.0,  .input = true,  .output = false},
      {.tag = "Tavg",                .value = 0.0,  .input = false, .output = false},
      {.tag = "stageCutEst",         .value = 0.5,  .input = true,  .output = true},
      {.tag = "stageCut",            .value = 0.1,  .input = false, .output = true},
      {.tag = "delta",               .value = 1.0,  .input = false, .output = true},
      {.tag = "N",                   .value = 0.0,  .input = true,  .output = false},
      {.tag = "A",                   .value = 10.0, .input = true,  .output = true},
      {.tag = "permeance[0]",        .value = GPU,  .input = true,  .output = false},
      {.tag = "permeance[4]",        .value = GPU,  .input = true,  .output = false},
      {.tag = "permeationFactor[0]", .value = 1.0,  .input = false, .output = true},
      {.tag = "permeationFactor[4]", .value = 1.0,  .input = false, .output = true},
      {.tag = "lambda[0]",           .value = 1.0,  .input = false, .output = true},
      {.tag = "lambda[4]",           .value = 1.0,  .input = false, .output = true},
  };
  // clang-format on
  for (const Item& item : items) {
    SCOPED_TRACE(item.tag);
    const Quantity& q = *u.quantities().at(item.tag);
    EXPECT_NEAR(q.value(), item.value, 1e-15 * std::fabs(item.value));
    EXPECT_EQ(q.input(), item.input);
    EXPECT_EQ(q.output(), item.output);
  }
  EXPECT_EQ(u.quantities().at("permeance[1]")->description(),
            "Permeance for each component of " + components[1]->name());
  EXPECT_EQ(u.quantities().at("stageCutEst")->description(), "Estimated stage cut");

  // The module's port names reach the streams attached by them.
  struct Port {
    const char* synonym;
    const char* port;
    const Stream* stream;
  };
  // clang-format off
  const Port ports[] = {
      {.synonym = "retein",  .port = "in1",  .stream = &c.r},
      {.synonym = "permin",  .port = "in2",  .stream = &c.p},
      {.synonym = "reteout", .port = "out1", .stream = &c.ro},
      {.synonym = "permout", .port = "out2", .stream = &c.po},
  };
  // clang-format on
  for (const Port& port : ports) {
    SCOPED_TRACE(port.synonym);
    std::string name = port.synonym;
    u.translate(name);
    EXPECT_EQ(name, port.port);
    const unsigned index = name.back() == '1' ? 0u : 1u;
    EXPECT_EQ(name.rfind("in", 0) == 0 ? u.inlet(index) : u.outlet(index), port.stream);
  }
}

TEST_F(MembraneTest, LinearModuleRefusesAnotherExchangerConfiguration) {
  struct Case {
    const char* name;
    std::function<void(Defaults&)> settings;
    const char* error;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "another multi-phase reaction",
       .settings = [](Defaults& d) { d.setString("embeddedTypemultiReactions[0]", "MultiReaction<2>"); },
       .error = "Dynamic cast error: "},
      {.name = "no multi-phase reaction",
       .settings = [](Defaults& d) { d.setInteger("nmultiReactions", 0); },
       .error = "Generic Run-Time error: integer option nmultiReactions = 0 unsupported, at least 1 required\n"},
      {.name = "three couples",
       .settings = [](Defaults& d) { d.setInteger("nStreams", 3); },
       .error = "Generic Run-Time error: integer option nStreams = 3 unsupported, 2 required\n"},
      {.name = "an unknown driving force",
       .settings = [](Defaults& d) { d.setString("drivingForce", "inlet"); },
       .error = "Generic Run-Time error: string option drivingForce = inlet unsupported, mean, outlet or bounded required\n"},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Defaults defaults("GM", "membrane");
    k.settings(defaults);
    const std::string message = messageOf(
        [&] { NodeFactory::create("Membrane22Linear", defaults, 0, nullptr, nullptr, nullptr); });
    EXPECT_THAT(message, StartsWith("Error was thrown by function: "
                                    "Membrane22Linear::Membrane22Linear\n" +
                                    std::string(k.error)));
  }
  // What the caller leaves out is added; what the caller gives is kept.
  Defaults given("GM", "membrane");
  given.setInteger("nmultiReactions", 2);
  given.setString("embeddedTypemultiReactions[1]", "MultiReaction<2>");
  std::unique_ptr<Node> node =
      NodeFactory::create("Membrane22Linear", given, 0, nullptr, nullptr, nullptr);
  const auto& u = dynamic_cast<const Membrane22Linear&>(*node);
  EXPECT_EQ(u.nmultiReactions.value(), 2);
  EXPECT_EQ(u.nStreams.value(), 2);
  EXPECT_EQ(u.multiReactions[0]->type(), "MultiReactionTransfer");
}

// The inlets and quantities that give the symbols of the model for CO2:
// the feed (N1, x1 of CO2, the rest N2) at delta bar, the sweep (N2, x2 of
// CO2) at 1 bar, 10 m2 and the CO2 permeance that gives f.
struct Symbols {
  const char* name;
  double S, delta, f;
  double N1, N2; // kmol/s
  double x1, x2;
};

void setSymbols(LinearModuleCase& c, const Symbols& s) {
  Membrane22Linear& u = c.unit;
  molarFeed(
      c.r, {.z = {s.x1, 0.0, 0.0, 1.0 - s.x1, 0.0}, .ndot = s.N1, .T = 298.15, .P = s.delta * 1e5});
  molarFeed(c.p, {.z = {s.x2, 0.0, 0.0, 1.0 - s.x2, 0.0}, .ndot = s.N2, .T = 298.15, .P = 1e5});
  u.stageCutEst = Value(s.S);
  u.A = Value(10.0, "m2");
  u.permeance[co2] = Value(s.f * (s.N1 + s.N2) / (10.0 * 1e5) / GPU, "GPU");
  u.permeance[n2] = Value(50.0, "GPU");
}

// The component balance that theta_i solves: the transferred flow equals
// f_i times the difference of the mean partial pressures (over the mean
// permeate pressure), each side's fraction the mean of inlet and outlet.
double balanceDefect(const LinearModuleCase& c, std::size_t i) {
  const Membrane22Linear& u = c.unit;
  const double S = u.stageCutEst.value(), N = u.N.value(), l = u.lambda[i].value();
  const double theta = c.unit.transfer().theta[i].value();
  const double x1 = fractionOf(c.r, i), x2 = fractionOf(c.p, i);
  const double x1out = (1 - theta) * l / (1 - S), x2out = theta * l / S;
  const double lhs = theta * l - ndotOf(c.p) * x2 / N;
  const double rhs =
      u.permeationFactor[i].value() * (u.delta.value() * (x1 + x1out) / 2 - (x2 + x2out) / 2);
  return lhs - rhs;
}

TEST_F(MembraneTest, LinearModuleTransfersTheClosedFormShares) {
  struct Case {
    Symbols symbols;
    double lambda, theta; // of CO2
  };
  // clang-format off
  const Case cases[] = {
      {.symbols = {.name = "with sweep", .S = 0.3, .delta = 4.0,  .f = 0.2,  .N1 = 1.0, .N2 = 0.25, .x1 = 0.5, .x2 = 0.2},
       .lambda = 0.44, .theta = 0.5625},
      {.symbols = {.name = "no sweep",   .S = 0.2, .delta = 10.0, .f = 0.05, .N1 = 1.0, .N2 = 0.0,  .x1 = 0.4, .x2 = 0.0},
       .lambda = 0.4,  .theta = 0.72 / 1.84},
  };
  // clang-format on
  for (const Case& k : cases) {
    const Symbols& s = k.symbols;
    SCOPED_TRACE(s.name);
    LinearModuleCase c(referenceFeed(), referenceSweep());
    setSymbols(c, s);
    c.unit.go(1, 0);
    const Membrane22Linear& u = c.unit;
    EXPECT_TRUE(u.errors().empty()) << ::testing::PrintToString(u.errors());
    EXPECT_NEAR(u.delta.value(), s.delta, 1e-15 * s.delta);
    EXPECT_NEAR(u.N.value(), s.N1 + s.N2, 1e-15);
    EXPECT_NEAR(u.permeationFactor[co2].value(), s.f, 1e-14 * s.f);
    EXPECT_NEAR(u.lambda[co2].value(), k.lambda, 1e-14 * k.lambda);
    EXPECT_NEAR(c.theta(co2).value(), k.theta, 1e-14 * k.theta);
    // N2 solves the same balance; CH4 is in neither feed.
    for (const std::size_t i : {co2, n2})
      EXPECT_NEAR(balanceDefect(c, i), 0.0, 1e-14) << i;
    EXPECT_EQ(c.theta(ch4).value(), 0.5);
    EXPECT_EQ(u.lambda[ch4].value(), 0.0);
    double cut = 0.0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(NCOMPONENTS); ++i)
      cut += u.lambda[i].value() * c.theta(i).value();
    // The shares of both feeds leave as permeate; less the sweep, the
    // feed's share moved.
    EXPECT_NEAR(u.permeateShare().value(), cut, 1e-15);
    EXPECT_NEAR(u.stageCut.value(), (cut * (s.N1 + s.N2) - s.N2) / s.N1, 1e-14);
  }
}

// The same balance with each side's fraction at its outlet (perfectly mixed
// compartments).
double outletBalanceDefect(const LinearModuleCase& c, std::size_t i) {
  const Membrane22Linear& u = c.unit;
  const double S = u.stageCutEst.value(), N = u.N.value(), l = u.lambda[i].value();
  const double theta = c.unit.transfer().theta[i].value();
  const double x1out = (1 - theta) * l / (1 - S), x2out = theta * l / S;
  const double lhs = theta * l - ndotOf(c.p) * fractionOf(c.p, i) / N;
  return lhs - u.permeationFactor[i].value() * (u.delta.value() * x1out - x2out);
}

// The same balance with each side's fraction weighted between inlet and
// outlet: the inlet's weight 1 / (16 + mu^4)^(1/4), mu the stage's length in
// relaxation lengths of that fraction, f delta N / N1 on the retentate side
// and f N / N2 on the sweep's (0 without a sweep).
double boundedBalanceDefect(const LinearModuleCase& c, std::size_t i) {
  const Membrane22Linear& u = c.unit;
  const double S = u.stageCutEst.value(), N = u.N.value(), l = u.lambda[i].value();
  const double f = u.permeationFactor[i].value(), delta = u.delta.value();
  const double theta = c.unit.transfer().theta[i].value();
  const double x1 = fractionOf(c.r, i), x2 = fractionOf(c.p, i);
  const double x1out = (1 - theta) * l / (1 - S), x2out = theta * l / S;
  const auto weight = [](double mu) { return std::pow(16.0 + std::pow(mu, 4), -0.25); };
  const double a = weight(f * delta * N / ndotOf(c.r));
  const double b = ndotOf(c.p) > 0.0 ? weight(f * N / ndotOf(c.p)) : 0.0;
  const double lhs = theta * l - ndotOf(c.p) * x2 / N;
  const double rhs = f * (delta * (a * x1 + (1 - a) * x1out) - (b * x2 + (1 - b) * x2out));
  return lhs - rhs;
}

// With "drivingForce" "bounded" the shares solve the weighted balance and
// stay in [0, 1] however large the stage, also where the mean of inlet and
// outlet is bounded; a stage short against the relaxation keeps the mean's
// shares.
TEST_F(MembraneTest, BoundedModuleSolvesItsWeightedBalanceAndMovesNoMoreThanItsFeedsHold) {
  struct Case {
    Symbols symbols;
    double meanTolerance; // |theta - the mean's theta| of CO2; < 0: not compared
  };
  // clang-format off
  const Case cases[] = {
      // mu 0.04 and 0.16: the weights 1/2 within 2e-6
      {.symbols = {.name = "short stage",           .S = 0.05, .delta = 4.0,  .f = 0.01,  .N1 = 1.0,  .N2 = 0.25, .x1 = 0.5,   .x2 = 0.2},
       .meanTolerance = 1e-6},
      {.symbols = {.name = "with sweep",            .S = 0.3,  .delta = 4.0,  .f = 0.2,   .N1 = 1.0,  .N2 = 0.25, .x1 = 0.5,   .x2 = 0.2},
       .meanTolerance = -1.0},
      {.symbols = {.name = "no sweep",              .S = 0.2,  .delta = 10.0, .f = 0.05,  .N1 = 1.0,  .N2 = 0.0,  .x1 = 0.4,   .x2 = 0.0},
       .meanTolerance = -1.0},
      {.symbols = {.name = "rich sweep, lean end",  .S = 0.01, .delta = 3.75, .f = 0.4,   .N1 = 15.0, .N2 = 0.01, .x1 = 0.026, .x2 = 0.5},
       .meanTolerance = -1.0},
      {.symbols = {.name = "rich sweep, huge stage", .S = 0.5, .delta = 3.75, .f = 1e3,   .N1 = 15.0, .N2 = 0.01, .x1 = 0.026, .x2 = 0.5},
       .meanTolerance = -1.0},
  };
  // clang-format on
  for (const Case& k : cases) {
    const Symbols& s = k.symbols;
    SCOPED_TRACE(s.name);
    LinearModuleCase c(referenceFeed(), referenceSweep(), "bounded");
    setSymbols(c, s);
    c.unit.go(1, 0);
    const Membrane22Linear& u = c.unit;
    EXPECT_TRUE(u.errors().empty()) << ::testing::PrintToString(u.errors());
    EXPECT_EQ(u.transfer().factor.value(), 1.0);
    for (const std::size_t i : {co2, n2}) {
      SCOPED_TRACE(components[static_cast<int>(i)]->name());
      EXPECT_NEAR(boundedBalanceDefect(c, i), 0.0, 1e-14 * (1.0 + s.f));
      EXPECT_GE(c.theta(i).value(), 0.0);
      EXPECT_LE(c.theta(i).value(), 1.0);
      EXPECT_GE(flowOf(c.ro, i), 0.0);
      EXPECT_GE(flowOf(c.po, i), 0.0);
    }
    if (k.meanTolerance >= 0.0) {
      LinearModuleCase mean(referenceFeed(), referenceSweep());
      setSymbols(mean, s);
      mean.unit.go(1, 0);
      EXPECT_NEAR(c.theta(co2).value(), mean.theta(co2).value(), k.meanTolerance);
    }
  }
}

// With "drivingForce" "outlet" the shares solve the outlet balance and stay
// in [0, 1] however large the stage: a sweep richer in CO2 than the lean
// retentate it meets (the end of a counter-current module where a
// CO2-bearing sweep enters) loses at most the CO2 it holds, where the mean
// of inlet and outlet asks for more and is bounded by the transfer.
TEST_F(MembraneTest, MixedModuleSolvesItsOutletBalanceAndMovesNoMoreThanItsFeedsHold) {
  struct Case {
    Symbols symbols;
    double theta;     // of CO2, derived by hand from the outlet balance; < 0: not derived
    bool meanBounded; // the mean of inlet and outlet exceeds the sweep's CO2
  };
  // clang-format off
  const Case cases[] = {
      // [0.44 + 0.7 * 0.05 / (1.25 * 0.2 * 4)] / (0.44 * (1 + 0.7 / 4 * (5 + 10 / 3))) = 285 / 649
      {.symbols = {.name = "with sweep",            .S = 0.3,  .delta = 4.0,  .f = 0.2,   .N1 = 1.0,  .N2 = 0.25, .x1 = 0.5,   .x2 = 0.2},
       .theta = 285.0 / 649.0, .meanBounded = false},
      // 1 / (1 + 0.8 / 10 * (20 + 5)) = 1 / 3
      {.symbols = {.name = "no sweep",              .S = 0.2,  .delta = 10.0, .f = 0.05,  .N1 = 1.0,  .N2 = 0.0,  .x1 = 0.4,   .x2 = 0.0},
       .theta = 1.0 / 3.0, .meanBounded = false},
      {.symbols = {.name = "rich sweep, lean end",  .S = 0.01, .delta = 3.75, .f = 0.4,   .N1 = 15.0, .N2 = 0.01, .x1 = 0.026, .x2 = 0.5},
       .theta = -1.0, .meanBounded = true},
      {.symbols = {.name = "rich sweep, huge stage", .S = 0.5, .delta = 3.75, .f = 1e3,   .N1 = 15.0, .N2 = 0.01, .x1 = 0.026, .x2 = 0.5},
       .theta = -1.0, .meanBounded = true},
  };
  // clang-format on
  for (const Case& k : cases) {
    const Symbols& s = k.symbols;
    SCOPED_TRACE(s.name);
    LinearModuleCase c(referenceFeed(), referenceSweep(), "outlet");
    setSymbols(c, s);
    c.unit.evaluate(1, 0);
    const Membrane22Linear& u = c.unit;
    EXPECT_EQ(u.drivingForce.value(), "outlet");
    EXPECT_TRUE(u.errors().empty()) << ::testing::PrintToString(u.errors());
    EXPECT_EQ(u.transfer().factor.value(), 1.0);
    if (k.theta >= 0.0) {
      EXPECT_NEAR(c.theta(co2).value(), k.theta, 1e-14);
    }
    for (const std::size_t i : {co2, n2}) {
      SCOPED_TRACE(components[static_cast<int>(i)]->name());
      // Round-off of the right side's terms, f times fractions.
      EXPECT_NEAR(outletBalanceDefect(c, i), 0.0, 1e-14 * (1.0 + s.f));
      EXPECT_GE(c.theta(i).value(), 0.0);
      EXPECT_LE(c.theta(i).value(), 1.0);
      EXPECT_GE(flowOf(c.ro, i), 0.0);
      EXPECT_GE(flowOf(c.po, i), 0.0);
    }

    // The module's default, the mean of inlet and outlet.
    LinearModuleCase mean(referenceFeed(), referenceSweep());
    setSymbols(mean, s);
    mean.unit.evaluate(1, 0);
    EXPECT_EQ(mean.unit.drivingForce.value(), "mean");
    EXPECT_NEAR(balanceDefect(mean, co2), 0.0, 1e-12);
    const std::vector<std::string> bounded{
        "permeation of CO2 exceeds its sweep in GM: linear average beyond its range next to a "
        "sweep of another composition (drivingForce bounded or outlet)"};
    EXPECT_EQ(mean.unit.errors(), k.meanBounded ? bounded : std::vector<std::string>{});
  }
}

// An outlet or bounded stage stays within its feeds for every estimate
// between 0 and 1, whatever its size: bounded by an estimate outside, it
// names the estimate instead of advising more stages. With S = 1.5 and the
// symbols of "with sweep" above (lambda of CO2 0.44), by hand:
// - outlet: theta = (0.44 - 0.025) / (0.44 * (1 - 0.125 * (5 + 2 / 3)))
//   = 3.3 > 1, the feed would lose more CO2 than it holds;
// - bounded: a = b = 0.8 / 6.9632^(1/4) = 0.4925 (u1 = 0.8, f delta = 0.8;
//   u2 = 0.2, f = 0.2), theta = (-0.025 - 0.1231 + 0.2233 + 0.0123)
//   / (0.44 * (-0.625 + 0.5075 - 0.0423)) = -1.24 < 0, the sweep would.
TEST_F(MembraneTest, StageBoundedByItsEstimateNamesItInsteadOfMoreStages) {
  const Symbols symbols{.name = "with sweep, S 1.5",
                        .S = 1.5,
                        .delta = 4.0,
                        .f = 0.2,
                        .N1 = 1.0,
                        .N2 = 0.25,
                        .x1 = 0.5,
                        .x2 = 0.2};
  const struct {
    const char* force;
    std::string error;
  } cases[] = {
      {"outlet", "permeation of CO2 exceeds its feed in GM: stage-cut estimate 1.5 outside 0 to "
                 "1 (drivingForce outlet keeps the stage within its feeds otherwise)"},
      {"bounded", "permeation of CO2 exceeds its sweep in GM: stage-cut estimate 1.5 outside 0 "
                  "to 1 (drivingForce bounded keeps the stage within its feeds otherwise)"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.force);
    LinearModuleCase c(referenceFeed(), referenceSweep(), k.force);
    setSymbols(c, symbols);
    c.unit.go(1, 0);
    EXPECT_LT(c.unit.transfer().factor.value(), 1.0);
    EXPECT_THAT(c.unit.errors(), Contains(k.error));
  }
}

TEST_F(MembraneTest, LinearModuleOutsideTheFormulasDomain) {
  struct Case {
    const char* name;
    Symbols symbols;
    double co2Permeance; // GPU, < 0: as the symbols give it
    double dPp;          // Pa
    bool noFlow;
    const char* unitError;
    // theta of CO2 and N2: "sweep share" n2 / (n1 + n2), a number, or the
    // formula's (-1)
    enum class Theta { formula, sweepShare, zero, half } theta;
  };
  const Symbols sweep{
      .name = "", .S = 0.3, .delta = 4.0, .f = 0.2, .N1 = 1.0, .N2 = 0.25, .x1 = 0.5, .x2 = 0.2};
  Symbols dry = sweep;
  dry.N2 = 0.0;
  dry.x2 = 0.0;
  Symbols noEstimate = sweep;
  noEstimate.S = 0.0;
  using T = Case::Theta;
  // clang-format off
  const Case cases[] = {
      {.name = "no mean permeate pressure", .symbols = sweep,      .co2Permeance = -1,  .dPp = 2e5,   .noFlow = false, .unitError = "mean permeate pressure must be greater than 0", .theta = T::sweepShare},
      {.name = "no stage cut estimate",     .symbols = noEstimate, .co2Permeance = -1,  .dPp = 0.0,   .noFlow = false, .unitError = nullptr, .theta = T::zero},
      {.name = "no flow at all",            .symbols = sweep,      .co2Permeance = -1,  .dPp = 0.0,   .noFlow = true,  .unitError = nullptr, .theta = T::half},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    LinearModuleCase c(referenceFeed(), referenceSweep());
    setSymbols(c, k.symbols);
    if (k.noFlow) {
      // Empty feeds of the reference gases (the exchanger's own solution
      // does not settle for empty feeds of richer CO2 mixtures).
      molarFeed(c.r, {.z = referenceFeed().z, .ndot = 0.0, .T = 300.0, .P = 5e5});
      molarFeed(c.p, {.z = referenceSweep().z, .ndot = 0.0, .T = 350.0, .P = 1e5});
    }
    Membrane22Linear& u = c.unit;
    if (k.co2Permeance >= 0.0) u.permeance[co2] = Value(k.co2Permeance, "GPU");
    u.deltaPpermeate = Value(k.dPp, "Pa");
    // The pressure of the sweep as the seeded direction: the limits carry
    // the derivatives of their own expressions.
    pushActiveState(1);
    c.p.pressure.scalar().seed(0);
    u.evaluate(1, 0);
    c.p.pressure.scalar().unseed(0);
    popActiveState();
    for (const std::size_t i : {co2, n2}) {
      SCOPED_TRACE(components[static_cast<int>(i)]->name());
      const double n1 = flowOf(c.r, i), n2flow = flowOf(c.p, i);
      const Quantity& theta = c.theta(i);
      switch (k.theta) {
      case T::sweepShare:
        if (i == co2 || k.unitError != nullptr) {
          EXPECT_NEAR(theta.value(), n2flow / (n1 + n2flow), 1e-15);
          EXPECT_EQ(theta.scalar().derivative(0), 0.0);
          // Nothing crosses the membrane.
          EXPECT_NEAR(flowOf(c.po, i), n2flow, 1e-15);
        }
        break;
      case T::zero:
        EXPECT_EQ(theta.value(), 0.0);
        EXPECT_EQ(theta.scalar().derivative(0), 0.0);
        break;
      case T::half:
        EXPECT_EQ(theta.value(), 0.5);
        EXPECT_EQ(u.permeationFactor[i].value(), 0.0);
        EXPECT_EQ(u.lambda[i].value(), 0.0);
        break;
      case T::formula:
        break;
      }
    }
    if (k.dPp > 0.0) {
      EXPECT_EQ(u.delta.value(), 0.0);
      for (const Quantity& f : u.permeationFactor)
        EXPECT_EQ(f.value(), 0.0);
    }
    if (k.unitError != nullptr) {
      EXPECT_THAT(u.errors(), Contains(k.unitError));
    } else {
      EXPECT_THAT(u.errors(), Not(Contains(HasSubstr("mean permeate pressure"))));
    }
    if (k.noFlow) {
      EXPECT_EQ(u.stageCut.value(), 0.0);
      EXPECT_EQ(u.Tavg.value(), 298.15);
      EXPECT_THAT(u.transfer().errors(), Contains("Zero inlet streams, bypassing block"));
      for (std::size_t i = 0; i < static_cast<std::size_t>(NCOMPONENTS); ++i)
        EXPECT_EQ(flowOf(c.po, i), 0.0);
    }
    EXPECT_TRUE(allFinite(u));
    EXPECT_TRUE(allFinite(c.po));
    EXPECT_TRUE(allFinite(c.ro));
  }
  // A permeance not above 0 is no membrane's: refused, with or without a
  // sweep.
  for (const Symbols& symbols : {sweep, dry}) {
    LinearModuleCase c(referenceFeed(), referenceSweep());
    setSymbols(c, symbols);
    c.unit.permeance[co2] = Value(0.0, "GPU");
    c.unit.evaluate(1, 0);
    ASSERT_EQ(c.unit.errors().size(), 1U);
    EXPECT_EQ(c.unit.errors().front().rfind("permeance[" + std::to_string(co2) + "] = 0: ", 0), 0U)
        << c.unit.errors().front();
  }
}

TEST_F(MembraneTest, LinearModuleAtAStageCutOfZeroOrOneIsAnErrorWhereItsEquationsLeadAway) {
  // Without a sweep (lambda_i = x1_i) the closed form near the bounds,
  // derived by hand: theta_i / S -> 2 delta as S -> 0, so the closure
  // S = sum lambda_i theta_i leaves 0 where 2 delta > 1; and
  // 1 - sum lambda_i theta_i -> (1 - S) K with
  // K = (1 + 2 sum x1_i / f_i) / delta - 1 as S -> 1, so it leaves 1 where
  // K > 1. An estimate at a bound the closure leaves is a dead or a full
  // stage; one it does not leave is the stage's answer. So is an estimate a
  // rounding inside the bound, where a solve meets the closure to its
  // tolerance.
  struct Row {
    const char* name;
    double S, delta, area; // area in m2, 0: as the symbols give it
  };
  // clang-format off
  const Row rows[] = {
      {.name = "cut 0 at a pressure ratio of 4",   .S = 0.0, .delta = 4.0, .area = 0.0},
      {.name = "cut 0 at a pressure ratio of 0.4", .S = 0.0, .delta = 0.4, .area = 0.0},
      {.name = "cut 1 on a small area",            .S = 1.0, .delta = 4.0, .area = 0.0},
      {.name = "cut 1 on a large area",            .S = 1.0, .delta = 4.0, .area = 1e6},
      {.name = "cut 1e-10 at a pressure ratio of 4",   .S = 1e-10, .delta = 4.0, .area = 0.0},
      {.name = "cut 1e-10 at a pressure ratio of 0.4", .S = 1e-10, .delta = 0.4, .area = 0.0},
      {.name = "cut 1 - 1e-10 on a small area",        .S = 1.0 - 1e-10, .delta = 4.0, .area = 0.0},
      {.name = "cut 1 - 1e-10 on a large area",        .S = 1.0 - 1e-10, .delta = 4.0, .area = 1e6},
  };
  // clang-format on
  std::vector<bool> wrong;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LinearModuleCase c(referenceFeed(), referenceSweep());
    setSymbols(c, {.name = "",
                   .S = row.S,
                   .delta = row.delta,
                   .f = 0.2,
                   .N1 = 1.0,
                   .N2 = 0.0,
                   .x1 = 0.5,
                   .x2 = 0.0});
    Membrane22Linear& u = c.unit;
    if (row.area > 0.0) u.A = Value(row.area, "m2");
    u.evaluate(1, 0);
    bool leaves = 2.0 * row.delta > 1.0;
    if (row.S > 0.5) {
      double sum = 0.0;
      for (const std::size_t i : {co2, n2})
        sum += fractionOf(c.r, i) / u.permeationFactor[i].value();
      leaves = (1.0 + 2.0 * sum) / u.delta.value() - 1.0 > 1.0;
    }
    wrong.push_back(leaves);
    const char* verdict = row.S < 0.5 ? "dead stage: stage cut " : "full stage: stage cut ";
    if (leaves)
      EXPECT_THAT(u.errors(), Contains(HasSubstr(verdict)));
    else
      EXPECT_THAT(u.errors(), Not(Contains(HasSubstr("stage cut"))));
  }
  // Each bound is met both ways.
  EXPECT_EQ(wrong, (std::vector<bool>{true, false, true, false, true, false, true, false}));
}

TEST_F(MembraneTest, LinearModulePressureRatioAndMeanTemperature) {
  struct Case {
    const char* name;
    double P1, P2;   // Pa
    double dPr, dPp; // Pa
    double N1, N2;   // kmol/s
    double T1, T2;   // K
    double delta;
    double Tavg; // K
  };
  // clang-format off
  const Case cases[] = {
      {.name = "equal pressures",   .P1 = 2e5,    .P2 = 2e5, .dPr = 0.0, .dPp = 0.0, .N1 = 0.01, .N2 = 0.001, .T1 = 300.0, .T2 = 350.0, .delta = 1.0, .Tavg = (0.01 * 300.0 + 0.001 * 350.0) / 0.011},
      {.name = "retentate drop",    .P1 = 5.01e5, .P2 = 1e5, .dPr = 2e3, .dPp = 0.0, .N1 = 0.01, .N2 = 0.0,   .T1 = 300.0, .T2 = 350.0, .delta = 5.0, .Tavg = 300.0},
      {.name = "no flow",           .P1 = 5e5,    .P2 = 1e5, .dPr = 0.0, .dPp = 0.0, .N1 = 0.0,  .N2 = 0.0,   .T1 = 300.0, .T2 = 350.0, .delta = 5.0, .Tavg = 298.15},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    LinearModuleCase c(referenceFeed(), referenceSweep());
    molarFeed(c.r, {.z = referenceFeed().z, .ndot = k.N1, .T = k.T1, .P = k.P1});
    molarFeed(c.p, {.z = referenceSweep().z, .ndot = k.N2, .T = k.T2, .P = k.P2});
    Membrane22Linear& u = c.unit;
    u.deltaPretentate = Value(k.dPr, "Pa");
    u.deltaPpermeate = Value(k.dPp, "Pa");
    u.go(1, 0);
    EXPECT_NEAR(u.delta.value(), k.delta, 1e-14 * k.delta);
    EXPECT_NEAR(u.Tavg.value(), k.Tavg, 1e-12 * k.Tavg);
    // The weights are plain numbers: the derivatives follow T1 and T2 only.
    const double N = k.N1 + k.N2;
    if (N > 0.0) {
      for (Stream* s : {&c.r, &c.p}) {
        const Derivatives t = derivativesAlong(s->temperature, [&] {
          u.go(1, 0);
          return std::vector<Value>{u.Tavg};
        });
        EXPECT_NEAR(t.automatic[0], ndotOf(*s) / N, 1e-12);
      }
      auto& phase = dynamic_cast<Phase::MassMolar&>(*c.r.totalPhase());
      pushActiveState(1);
      phase.ndotcomps[n2].scalar().seed(0);
      phase.calculateX(Vurex::Utility::MassBalanceMode::N);
      u.go(1, 0);
      EXPECT_EQ(u.Tavg.scalar().derivative(0), 0.0);
      EXPECT_NE(u.N.scalar().derivative(0), 0.0);
      phase.ndotcomps[n2].scalar().unseed(0);
      popActiveState();
    }
  }
}

TEST_F(MembraneTest, LinearModuleCalculation) {
  LinearModuleCase c(referenceFeed(), referenceSweep());
  Membrane22Linear& u = c.unit;
  u.A = Value(10.0, "m2");
  referencePermeances(u);
  u.stageCutEst = Value(0.12);
  u.deltaPretentate = Value(1e4, "Pa");
  u.deltaPpermeate = Value(2e3, "Pa");
  // The couples' drops come from the module's at every calculation.
  u.deltaP[0] = Value(7.0, "Pa");
  u.deltaP[1] = Value(9.0, "Pa");
  const auto before = u.calculations();
  u.go(1, 0);
  EXPECT_EQ(u.calculations(), before + 2);
  EXPECT_EQ(u.deltaP[0].value(), 1e4);
  EXPECT_EQ(u.deltaP[1].value(), 2e3);
  EXPECT_NEAR(c.ro.pressure.value(), 5e5 - 1e4, 1e-9);
  EXPECT_NEAR(c.po.pressure.value(), 1e5 - 2e3, 1e-9);
  EXPECT_TRUE(u.errors().empty()) << ::testing::PrintToString(u.errors());
  EXPECT_EQ(u.transfer().factor.value(), 1.0);

  double cut = 0.0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(NCOMPONENTS); ++i) {
    SCOPED_TRACE(components[static_cast<int>(i)]->name());
    const double both = flowOf(c.r, i) + flowOf(c.p, i);
    const double theta = c.theta(i).value();
    cut += u.lambda[i].value() * theta;
    EXPECT_NEAR(flowOf(c.po, i), theta * both, 1e-12 * both);
    EXPECT_LE(relativeDifference(flowOf(c.ro, i) + flowOf(c.po, i), both), 1e-12);
  }
  EXPECT_NEAR(u.permeateShare().value(), cut, 1e-15);
  EXPECT_NEAR(u.permeateShare().value(), ndotOf(c.po) / u.N.value(), 1e-12);
  EXPECT_NEAR(u.stageCut.value(), (ndotOf(c.po) - ndotOf(c.p)) / ndotOf(c.r), 1e-12);
  // CO2 permeates faster than N2.
  EXPECT_GT(fractionOf(c.po, co2), fractionOf(c.r, co2));

  // The unknowns are registered once.
  const unsigned unknowns = u.size();
  ASSERT_GT(unknowns, 1u);
  u.setup_of();
  u.setup_of();
  EXPECT_EQ(u.size(), unknowns);
  u.go(1, 0);
  EXPECT_EQ(u.size(), unknowns);
}

TEST_F(MembraneTest, LinearModuleSharesAboveOneAreBoundedByTheTransfer) {
  // Without sweep, S 0.5, delta 5 and a huge CO2 permeance give theta of
  // CO2 near (2 - S) / (1 + (1 - S) / (delta S)) = 1.25.
  LinearModuleCase c(referenceFeed(), referenceSweep());
  molarFeed(c.r, {.z = referenceFeed().z, .ndot = 0.01, .T = 298.15, .P = 5e5});
  molarFeed(c.p, {.z = referenceSweep().z, .ndot = 0.0, .T = 298.15, .P = 1e5});
  Membrane22Linear& u = c.unit;
  u.permeance[co2] = Value(1e9, "GPU");
  u.go(1, 0);
  EXPECT_GT(c.theta(co2).value(), 1.2);
  EXPECT_THAT(u.transfer().warnings(),
              Contains("Conversion too high for component CO2 in MultiReactionTransfer"));
  EXPECT_LT(u.transfer().factor.value(), 1.0);
  EXPECT_THAT(u.errors(), Contains("permeation of CO2 exceeds its feed in GM: module too large "
                                   "for its permeation model (less area)"));
  for (std::size_t i = 0; i < static_cast<std::size_t>(NCOMPONENTS); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(flowOf(c.ro, i), 0.0);
    EXPECT_GE(flowOf(c.po, i), 0.0);
    const double both = flowOf(c.r, i) + flowOf(c.p, i);
    EXPECT_LE(relativeDifference(flowOf(c.ro, i) + flowOf(c.po, i), both), 1e-12);
  }
}

TEST_F(MembraneTest, LinearModuleDerivativesAgreeWithDifferences) {
  // An interior point: both feeds carry both components, drops on both
  // sides, S away from the solution.
  Gas sweep = referenceSweep();
  sweep.z = {0.02, 0.0, 0.0, 0.98, 0.0};
  LinearModuleCase c(referenceFeed(), sweep);
  Membrane22Linear& u = c.unit;
  u.A = Value(10.0, "m2");
  referencePermeances(u);
  u.stageCutEst = Value(0.15);
  u.deltaPretentate = Value(1e4, "Pa");
  u.deltaPpermeate = Value(5e3, "Pa");
  auto& feed = dynamic_cast<Phase::MassMolar&>(*c.r.totalPhase());
  auto& permeate = dynamic_cast<Phase::MassMolar&>(*c.p.totalPhase());
  const auto results = [&] {
    feed.calculateX(Vurex::Utility::MassBalanceMode::N);
    permeate.calculateX(Vurex::Utility::MassBalanceMode::N);
    u.go(1, 0);
    std::vector<Value> r{u.delta, u.stageCut};
    for (const std::size_t i : {co2, n2}) {
      r.push_back(u.permeationFactor[i]);
      r.push_back(u.lambda[i]);
      r.push_back(u.transfer().theta[i]);
    }
    return r;
  };
  const char* const names[] = {"delta",     "stageCut", "f CO2",     "lambda CO2",
                               "theta CO2", "f N2",     "lambda N2", "theta N2"};
  struct Direction {
    const char* name;
    Value* x;
  };
  // clang-format off
  const Direction directions[] = {
      {.name = "P1",              .x = &c.r.pressure},
      {.name = "P2",              .x = &c.p.pressure},
      {.name = "A",               .x = &u.A},
      {.name = "permeance CO2",   .x = &u.permeance[co2]},
      {.name = "permeance N2",    .x = &u.permeance[n2]},
      {.name = "stageCutEst",     .x = &u.stageCutEst},
      {.name = "feed CO2 flow",   .x = &feed.ndotcomps[co2]},
      {.name = "feed N2 flow",    .x = &feed.ndotcomps[n2]},
      {.name = "sweep CO2 flow",  .x = &permeate.ndotcomps[co2]},
      {.name = "sweep N2 flow",   .x = &permeate.ndotcomps[n2]},
  };
  // clang-format on
  for (const Direction& d : directions) {
    SCOPED_TRACE(d.name);
    const Derivatives r = derivativesAlong(*d.x, results);
    bool moved = false;
    for (std::size_t k = 0; k < r.automatic.size(); ++k) {
      // Exact zeros leave only rounding in the differences.
      const double floor = 1e-8 * std::fabs(r.values[k] / d.x->value());
      EXPECT_NEAR(r.automatic[k], r.numeric[k], 1e-6 * std::fabs(r.numeric[k]) + floor) << names[k];
      moved = moved || r.automatic[k] != 0.0;
    }
    EXPECT_TRUE(moved);
  }
}

// The module's Jacobian at its solution where the sweep enters at the wall
// temperature, as at the sweep end of a counter-current cascade: a CO2-rich
// sweep gives its CO2 to a lean, warmer feed. The sweep's inlet approach is
// zero there, where a plain log-mean temperature difference has no
// derivative.
TEST_F(MembraneTest, LinearModuleJacobianWhereTheSweepEntersAtTheWallTemperature) {
  for (const char* force : {"outlet", "mean"}) {
    SCOPED_TRACE(force);
    Gas feed = referenceFeed();
    feed.z = {0.02, 0.0, 0.0, 0.98, 0.0};
    feed.T = 330.0;
    Gas sweep = referenceSweep();
    sweep.z = {0.9, 0.0, 0.0, 0.1, 0.0};
    sweep.ndot = 0.002;
    LinearModuleCase c(feed, sweep, force);
    c.unit.A = Value(10.0, "m2");
    referencePermeances(c.unit);
    c.unit.stageCutEst = Value(0.15);
    ASSERT_EQ(sweep.T, c.unit.TsSet.value());
    c.unit.go(1, 0);
    ASSERT_TRUE(c.unit.errors().empty()) << ::testing::PrintToString(c.unit.errors());
    ASSERT_LT(flowOf(c.po, co2), flowOf(c.p, co2)); // CO2 flows back into the retentate
    jacobiancheck::expectJacobianMatchesDifferencesAt(
        c.unit, jacobiancheck::scaledStartMovedBy(c.unit, {1.0}),
        {.relativeStep = 1e-5, .stepFloor = 1.0, .tolerance = 1e-6});
  }
}

// The trace lines of a calculation, each shown from its level on: go
// around pre_calculate (the estimate, then the shares and factors of every
// component), the exchanger and post_calculate.
TEST_F(MembraneTest, LinearModuleTraceLines) {
  for (int verbosity = 2; verbosity <= 5; ++verbosity) {
    SCOPED_TRACE(verbosity);
    LinearModuleCase c(referenceFeed(), referenceSweep());
    const std::string out = printedAt(verbosity, [&] { c.unit.go(1, 0); });
    expectTraceLines(
        out,
        twoSideModuleTrace("Membrane22Linear", c.unit.fullTag(), {{"", 5, "stageCutEst = 0.5"}}),
        verbosity);
  }
}

} // namespace

} // namespace membrane22lineartest
