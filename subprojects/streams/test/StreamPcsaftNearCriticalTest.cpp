// Pure methane, ethane, nitrogen and n-butane in PC-SAFT near the model's
// own critical point, each state checked against an independent PC-SAFT
// written from the paper (PcsaftPureReference.h): its critical pressure Pc,
// and at 0.90 to 0.9999 Pc the saturation temperature Tsat from equal
// fugacities of its vapour and liquid roots.
//
// The grids of each fluid:
//   PT       the two-phase stream at Tsat -+ 1e-4 ... 0.1 K: one phase, on
//            the root of least Gibbs energy (the liquid's below Tsat, the
//            vapour's above), named by its kind, the other fraction 0;
//   PH, PS   the same states from their set-points, started 20 K below and
//            above;
//   band     PH and PS inside the two-phase band (vapour fractions 0.001,
//            0.5, 0.999) from 20 K below and above: Tsat, the fraction by
//            the lever rule, both saturated roots;
//   vapour,  the one-phase streams at the same states: the root of their
//   liquid   own kind (the least dense root for a vapour, the densest for a
//            liquid), or the error that their kind has none.
// The set-points are the reference's residual H and S over the ideal gas's
// (the components' ideal-gas correlations, an ideal vapour stream).
//
// A row ending with an error counts as an error; one ending without an
// error whose check fails is a false success. None may be false; errors
// only at 0.9999 Pc (within 1e-4 of the critical point) and at most 0.1 %
// of a grid. The summary of every grid goes to standard output.

#include "FlashGrid.h"
#include "PcsaftPureReference.h"
#include "StreamTwoTestFixture.h"

#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/StreamOne.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace flashtest {
namespace pcsaftnearcritical {

namespace ref = pcsaftreference;

const ref::Fluid fluids[] = {ref::methane, ref::ethane, ref::nitrogen, ref::nButane};

Phase::MassMolarProperties& totalOf(Stream& stream) {
  return *stream.totalProperties();
}

std::string number(double v) {
  std::ostringstream text;
  text.precision(10);
  text << v;
  return text.str();
}

// The molar density [kmol/m3] of an equation-of-state phase at T.
double densityOf(Phase::Generic& phase, double T) {
  Phase::EosInterface& eos = *phase.model().equationOfState();
  std::vector<Value> x;
  for (const Quantity& q : phase.x)
    x.push_back(Value(q.value()));
  eos.precompute(kelvin(T), Vector(x));
  return eos.rho_(eos.beta(), Value(1.0)).value();
}

// What a state of the reference is: T, P, the phases' packing fractions and
// the vapour fraction.
struct State {
  double T, P;
  double vapourFraction; // 0 all liquid, 1 all vapour
  double vapour, liquid; // packing fractions (of the phases present)
};

// H [J/kmol] and S [J/(kmol K)] of the state: the ideal gas's (an ideal
// vapour stream) plus the reference's residual parts of its phases.
struct Caloric {
  double H, S;
};

class NearCriticalPcsaftTest : public ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    components.add(new purecomps::methane("CH4"));
    components.add(makeCriticalComponent("ethane", 305.32, 48.72e5, 0.099));
    components.add(new purecomps::N2("N2", true));
    components.add(makeCriticalComponent("n-butane", 425.12, 37.96e5, 0.200));
    setPcsaftParameters(fluids);
  }
  void TearDown() override {
    clearPcsaftParameters();
    ComponentsTest::TearDown();
  }

  static std::vector<double> pure(int i) {
    std::vector<double> z(4, 0.0);
    z[static_cast<std::size_t>(i)] = 1.0;
    return z;
  }

  Caloric caloricOf(int i, const State& s) {
    const std::unique_ptr<StreamOne> ideal = makeStreamOne("PhaseIdeal<vapor>");
    feed(*ideal, pure(i), s.P, s.T);
    ideal->calculate(1);
    EXPECT_TRUE(ideal->errors().empty());
    Caloric c{totalOf(*ideal).H.value(), totalOf(*ideal).S.value()};
    const ref::PureFluid fluid(fluids[i], s.T);
    const auto add = [&](double share, double eta) {
      if (share <= 0.0) return;
      const ref::Residual r = ref::residualOf(fluids[i], s.T, fluid.molarDensity(eta));
      c.H += share * r.h;
      c.S += share * r.s;
    };
    add(s.vapourFraction, s.vapour);
    add(1.0 - s.vapourFraction, s.liquid);
    return c;
  }

  // The first failed check of a two-phase stream's answer to the state s
  // of fluid i in `mode`, on the reference at the answer's temperature. One
  // phase: the root of least Gibbs energy, in the liquid's place where its
  // reduced density lies above the model's critical one (else the
  // vapour's), the other fraction exactly 0. The band: the saturation
  // temperature, both saturated roots, the lever rule's fraction. PH and
  // PS: the set-point s holds, met by the reference's H or S at the answer.
  std::string checkTwoPhase(Stream& stream, int i, const State& s, const std::string& mode) {
    const ref::Fluid& f = fluids[i];
    auto& vapour = dynamic_cast<Phase::Generic&>(*stream.phases()[0]);
    auto& liquid = dynamic_cast<Phase::Generic&>(*stream.phases()[1]);
    const double alfa = vapour.fraction.value();
    const double T = stream.temperature.value();
    if (!(alfa >= 0.0 && alfa <= 1.0)) return "vapour fraction " + number(alfa);
    const bool band = s.vapourFraction > 0.0 && s.vapourFraction < 1.0;
    if ((mode == "PT" || band) && !(std::fabs(T - s.T) <= 1e-6))
      return "ends at " + number(T) + " K";
    const ref::PureFluid fluid(f, T);
    const auto sameRoot = [&](Phase::Generic& phase, double eta, const char* kind) -> std::string {
      const double rho = densityOf(phase, T);
      const double expected = fluid.molarDensity(eta);
      if (std::fabs(rho / expected - 1.0) <= 1e-6) return {};
      return std::string(kind) + " at " + number(rho) + " kmol/m3, the root " + number(expected);
    };
    State answer = s;
    if (band) {
      if (!(std::fabs(alfa - s.vapourFraction) <= 1e-6))
        return "vapour fraction " + number(alfa) + ", the lever rule's " + number(s.vapourFraction);
      std::string finding = sameRoot(vapour, s.vapour, "vapour");
      if (finding.empty()) finding = sameRoot(liquid, s.liquid, "liquid");
      if (!finding.empty()) return finding;
    } else {
      const ref::Roots roots = ref::rootsAt(fluid, s.P);
      double eta = roots.vapour ? *roots.vapour : *roots.liquid;
      if (roots.vapour && roots.liquid && fluid.lnPhi(*roots.liquid) < fluid.lnPhi(*roots.vapour))
        eta = *roots.liquid;
      Phase::EosInterface& eos = *liquid.model().equationOfState();
      const std::vector<double> z = pure(i);
      std::vector<Value> x(z.begin(), z.end());
      eos.precompute(kelvin(T), Vector(x));
      const bool dense = eta > eos.betac(Value(1.0)).value();
      if (alfa != (dense ? 0.0 : 1.0))
        return "vapour fraction " + number(alfa) + " for a reduced density " + number(eta) +
               (dense ? " above" : " at or below") + " the model's critical one";
      const std::string finding =
          sameRoot(dense ? liquid : vapour, eta, dense ? "liquid" : "vapour");
      if (!finding.empty()) return finding;
      answer = {T, s.P, 1.0, eta, eta};
    }
    if (mode == "PT") return {};
    const Caloric set = caloricOf(i, s);
    const Caloric at = caloricOf(i, answer);
    const double scale = 1e-8 * std::fabs(set.H);
    if (mode == "PH" && !(std::fabs(at.H - set.H) <= scale))
      return "H of the answer on the reference off its set-point by " + number(at.H - set.H);
    if (mode == "PS" && !(std::fabs(at.S - set.S) * T <= scale))
      return "S of the answer on the reference off its set-point by " + number(at.S - set.S);
    return {};
  }
};

// A grid's tally.
struct Tally {
  int rows = 0, errors = 0, falseSuccesses = 0, errorsAwayFromCritical = 0;
  std::vector<std::string> examples;
  void note(const std::string& text) {
    if (examples.size() < 4) examples.push_back(text);
  }
};

// The first failed check of a one-phase stream of `kind` at (T, P): the
// root of its kind, or an error where there is none.
std::string checkOnePhase(Stream& stream, const ref::Fluid& f, double T, double P, bool vapour,
                          const std::optional<double>& root) {
  auto& phase = dynamic_cast<Phase::Generic&>(*stream.phases()[0]);
  if (!root) return "no root of its kind, but no error: " + number(densityOf(phase, T));
  const ref::PureFluid fluid(f, T);
  const double rho = densityOf(phase, T);
  const double expected = fluid.molarDensity(*root);
  if (std::fabs(rho / expected - 1.0) <= 1e-6) return {};
  return std::string(vapour ? "vapour" : "liquid") + " stream at " + number(rho) +
         " kmol/m3, the root of its kind " + number(expected) + " (P " + number(P) + " Pa)";
}

TEST_F(NearCriticalPcsaftTest, StatesNearTheModelsCriticalPointPassEveryCheck) {
  const double fractionsOfPc[] = {0.90, 0.95, 0.98, 0.99, 0.995, 0.998, 0.999, 0.9995, 0.9999};
  const double offsets[] = {1e-4, 1e-3, 1e-2, 0.1};
  const double bandFractions[] = {0.001, 0.5, 0.999};
  std::map<std::string, Tally> tallies;
  std::vector<std::string> order;
  const auto tally = [&](const std::string& key) -> Tally& {
    if (!tallies.count(key)) order.push_back(key);
    return tallies[key];
  };
  for (int i = 0; i < 4; ++i) {
    const ref::Fluid& f = fluids[i];
    const std::vector<double> z = pure(i);
    const ref::Critical critical = ref::criticalPoint(f);
    for (double share : fractionsOfPc) {
      const double P = share * critical.P;
      const bool atCritical = share > 0.9998;
      const std::optional<ref::Saturation> sat = ref::saturation(f, critical, P);
      ASSERT_TRUE(sat) << f.name << " at " << P;
      // A row: flash, then the check where it ended without error.
      const auto row = [&](const std::string& grid, const std::string& where, auto&& flash,
                           auto&& check) {
        Tally& t = tally(std::string(f.name) + " " + grid);
        ++t.rows;
        const std::string error = flash();
        if (!error.empty()) {
          ++t.errors;
          if (!atCritical) ++t.errorsAwayFromCritical;
          t.note("error " + where + ": " + error);
          return;
        }
        const std::string finding = check();
        if (finding.empty()) return;
        ++t.falseSuccesses;
        t.note("false " + where + ": " + finding);
      };
      std::vector<State> states;
      for (double d : offsets)
        for (double sign : {-1.0, 1.0}) {
          const double T = sat->T + sign * d;
          const ref::PureFluid fluid(f, T);
          const ref::Roots roots = ref::rootsAt(fluid, P);
          // The root of least Gibbs energy.
          State s{T, P, sign > 0.0 ? 1.0 : 0.0, roots.vapour.value_or(0.0),
                  roots.liquid.value_or(0.0)};
          if (roots.loop && roots.vapour && roots.liquid) {
            const bool vapourStable = fluid.lnPhi(*roots.vapour) < fluid.lnPhi(*roots.liquid);
            ASSERT_EQ(vapourStable, sign > 0.0) << f.name << " " << T << " " << P;
          }
          states.push_back(s);
          const std::string where = number(T) + " K, " + number(P) + " Pa";
          // The one-phase streams.
          for (bool vapour : {true, false}) {
            const std::optional<double> own = roots.loop ? (vapour ? roots.vapour : roots.liquid)
                                              : vapour   ? roots.vapour
                                              : *roots.liquid >= critical.eta ? roots.liquid
                                                                              : std::nullopt;
            std::unique_ptr<StreamOne> one =
                makeStreamOne(vapour ? "PhasePcsaft<vapor>" : "PhasePcsaft<liquid>");
            row(
                vapour ? "vapour stream" : "liquid stream", where,
                [&]() -> std::string {
                  feed(*one, z, P, T);
                  one->calculate(1);
                  if (one->errors().empty()) return {};
                  // Refused for want of a root of its kind: right where the
                  // reference has none.
                  if (!own) return {};
                  return one->errors().front();
                },
                [&]() -> std::string {
                  if (!one->errors().empty()) return {};
                  return checkOnePhase(*one, f, T, P, vapour, own);
                });
          }
        }
      for (double beta : bandFractions)
        states.push_back({sat->T, P, beta, sat->vapour, sat->liquid});
      for (const State& s : states) {
        const bool band = s.vapourFraction > 0.0 && s.vapourFraction < 1.0;
        const std::string where =
            number(s.T) + " K, " + number(P) + " Pa, vapour fraction " + number(s.vapourFraction);
        if (!band) {
          auto stream = makeGridStream(GridModel::pcsaft);
          row(
              "PT", where,
              [&]() -> std::string {
                feed(*stream, z, P, s.T);
                stream->calculate(1);
                return stream->errors().empty() ? std::string() : stream->errors().front();
              },
              [&] { return checkTwoPhase(*stream, i, s, "PT"); });
        }
        const Caloric c = caloricOf(i, s);
        for (const char* mode : {"PH", "PS"})
          for (double start : {-20.0, 20.0}) {
            auto stream = makeGridStream(GridModel::pcsaft);
            row(
                std::string(band ? "band " : "") + mode, where + " from " + number(start) + " K",
                [&]() -> std::string {
                  feed(*stream, z, P, s.T + start, mode);
                  totalOf(*stream).H = Value(c.H, "J/kmol");
                  totalOf(*stream).S = Value(c.S, "J/kmol/K");
                  stream->calculate(1);
                  return stream->errors().empty() ? std::string() : stream->errors().front();
                },
                [&] { return checkTwoPhase(*stream, i, s, mode); });
          }
      }
    }
  }
  std::cout << "PC-SAFT near its critical point: rows, errors, false successes\n";
  for (const std::string& key : order) {
    const Tally& t = tallies[key];
    std::cout << "  " << key << ": " << t.rows << ", " << t.errors << ", " << t.falseSuccesses
              << "\n";
    for (const std::string& e : t.examples)
      std::cout << "    " << e << "\n";
    EXPECT_EQ(t.falseSuccesses, 0) << key;
    EXPECT_EQ(t.errorsAwayFromCritical, 0) << key;
    EXPECT_LE(t.errors, 0.001 * t.rows) << key;
  }
}

} // namespace pcsaftnearcritical
} // namespace flashtest
