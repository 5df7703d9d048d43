// A unit gives one answer whichever route solves it: its own go, the
// sequential pass of a flowsheet that hosts it, that flowsheet's
// simultaneous solve after its sequential pass, and its simultaneous solve
// alone, from outlets never calculated. Each row is a unit on a stream kind
// of an equation of state (Peng-Robinson, Soave-Redlich-Kwong, GERG-2004),
// two-phase and one-phase, at an inlet of one fluid component (CO2; methane
// with the kernel's other components at zero fraction) or of two. A
// two-phase kind in one phase gives the state of the one-phase kind of that
// phase; a pure component split into two phases sits on its saturation
// line, where both phases have one Gibbs energy, at the saturation
// temperature of an independent cubic (CubicSaturationReference.h). A
// one-phase answer has that cubic's density at its T and P; GERG-2004
// methane held at 34 MPa, the density of the published equation evaluated
// on its own. Among the rows, methane at 34 MPa above its critical
// temperature: on the vapour kinds a fluid far denser than the critical
// density. Every route leaves a lone phase in the same phase slot, the one
// the naming rule gives a pure fluid's density; a one-phase mixture on a
// cubic has no second phase by the independent cubic's tangent-plane test.

#include "FlowsheetTestSupport.h"

#include "vurex/test/CubicSaturationReference.h"
#include "vurex/units/FlashDrumBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace routeagreementtest {
namespace {

using namespace flowsheettest;

constexpr double bar = 1e5;
// Outlet numbers of two routes, and a state against its reference.
constexpr double agreement = 1e-6;

// Mole fractions over CO2, CH4, H2O, N2, O2.
const std::vector<double> co2{1, 0, 0, 0, 0};
const std::vector<double> methane{0, 1, 0, 0, 0};
const std::vector<double> co2Methane{0.5, 0.5, 0, 0, 0};

enum class Unit { drum, valve, pipe };
// What the outlet holds: vapour, liquid, or both phases of a pure component.
enum class Outlet { vapor, liquid, saturated };

struct Family {
  const char* model; // stream type stem
  std::optional<cubicreference::Cubic> cubic;
  // The compressibility factor at the critical point of the cubic whose
  // critical density names a lone phase (liquid above it, vapour below):
  // Peng-Robinson's root of its critical conditions, 0.3074013, and
  // Soave-Redlich-Kwong's 1/3, which GERG-2004 takes (its density unknown is
  // that cubic's).
  double criticalCompressibility;
};
const Family families[] = {
    {"StreamPengRobinson", cubicreference::Cubic::pengRobinson, 0.3074013},
    {"StreamKwongRedlichSoave", cubicreference::Cubic::soaveRedlichKwong, 1.0 / 3.0},
    {"StreamGerg2004", std::nullopt, 1.0 / 3.0}};

struct Row {
  Unit unit;
  const std::vector<double>* z;
  double T;    // K, inlet
  double P;    // Pa, inlet
  double Tout; // K, of a drum
  double Pout; // Pa, of a drum or a valve
  Outlet outlet;
  // Whether the row holds on GERG-2004 as on the cubics: a mixture that
  // GERG-2004 splits where the cubics (without interaction parameters) keep
  // one phase is a row of the cubics alone.
  bool onGerg2004 = true;
};

std::string label(const Row& row, const std::string& type) {
  const char* units[] = {"drum PT", "valve", "pipe"};
  std::string text = std::string(units[static_cast<int>(row.unit)]) + " " + type + " from " +
                     std::to_string(row.T) + " K, " + std::to_string(row.P) + " Pa";
  if (row.unit == Unit::drum) text += " to " + std::to_string(row.Tout) + " K";
  if (row.unit != Unit::pipe) text += " at " + std::to_string(row.Pout) + " Pa";
  return text;
}

// What a route leaves: the outlet's state and every message of the unit,
// its outlet and its host.
struct Answer {
  double T = 0.0, P = 0.0, h = 0.0, s = 0.0;
  double rho = 0.0; // kmol/m3
  std::set<std::string> messages;
  bool failed = false;
  std::vector<double> phaseG;       // J/kg, of each phase holding something
  std::vector<std::string> holding; // the tags of the phases holding something
};

// source -> F -> U -> P -> sink, U set by the row.
class Host {
 public:
  Host(const Row& row, const std::string& type) {
    fs_ = makeRoot("TestFlowSheet", Defaults("FS", "host"));
    fs_->addUnit(row.unit == Unit::pipe ? "Pipe" : "FlashDrum", Defaults("U", "unit"));
    fs_->addStream(type, Defaults("F", "feed"), "source", "out", "U", "in");
    fs_->addStream(type, Defaults("P", "product"), "U", "out", "sink", "in");
    feed(stream("F"), *row.z, row.unit == Unit::pipe ? 0.1 : 1.0, row.T, row.P);
    auto& unit = dynamic_cast<FlashDrumBase&>(fs_->at("U"));
    if (row.unit == Unit::drum) {
      unit.option = std::string("PT");
      unit.T = Vurex::Value(row.Tout, "K");
      unit.P = Vurex::Value(row.Pout, "Pa");
    } else if (row.unit == Unit::valve) {
      unit.option = std::string("PH");
      unit.P = Vurex::Value(row.Pout, "Pa");
      unit.duty = Vurex::Value(0.0, "W");
    }
    fs_->setup();
  }
  TestFlowSheet& flowsheet() { return *fs_; }
  Model& unit() { return dynamic_cast<Model&>(fs_->at("U")); }

  Answer answer() {
    Answer a;
    Stream& out = stream("P");
    a.T = out.temperature.value();
    a.P = out.pressure.value();
    a.h = out.totalProperties()->h.value();
    a.s = out.totalProperties()->s.value();
    a.rho = 1.0 / out.totalProperties()->v.value();
    for (const auto* list : {&unit().errors(), &fs_->errors()})
      for (const std::string& m : *list)
        a.messages.insert("error: " + m);
    for (const auto* list : {&unit().warnings(), &out.warnings()})
      for (const std::string& m : *list)
        a.messages.insert("warning: " + m);
    a.failed = !unit().errors().empty() || !fs_->errors().empty();
    for (Phase::Mass* phase : out.phases()) {
      auto* p = dynamic_cast<Phase::MassMolarProperties*>(phase);
      if (p != nullptr && phase->fraction.value() > 1e-8) a.phaseG.push_back(p->g.value());
      if (phase->fraction.value() > 1e-8) a.holding.push_back(phase->tag());
    }
    return a;
  }

 private:
  Stream& stream(const std::string& tag) { return dynamic_cast<Stream&>(fs_->at(tag)); }
  std::unique_ptr<TestFlowSheet> fs_;
};

enum class Route { go, sequential, simultaneous, fresh };
const char* const routeNames[] = {"go", "sequential", "simultaneous", "simultaneous from fresh"};
constexpr int routes = 4;

Answer solve(const Row& row, const std::string& type, Route route) {
  Host host(row, type);
  switch (route) {
  case Route::go:
    host.unit().calculate(0);
    break;
  case Route::sequential:
    host.flowsheet().evaluate(1, 0);
    break;
  case Route::simultaneous:
    host.flowsheet().calculate(0); // a sequential pass, then the simultaneous solve
    break;
  case Route::fresh:
    // The simultaneous solve alone, from outlets never calculated.
    host.flowsheet().NITER = 0;
    host.flowsheet().calculate(0);
    break;
  }
  return host.answer();
}

bool near(double a, double b) {
  return std::fabs(a - b) <= agreement * std::max(std::fabs(a), std::fabs(b));
}

bool sameState(const Answer& a, const Answer& b) {
  return near(a.T, b.T) && near(a.P, b.P) && near(a.h, b.h) && near(a.s, b.s);
}

// The saturation temperature [K] of the kernel's CO2 at P [Pa] by the
// independent cubic, bisected on its saturation pressure.
double referenceSaturation(cubicreference::Cubic cubic, double P) {
  const cubicreference::CubicSaturation model(
      cubic,
      {{components[0]->Tc().value(), components[0]->Pc().value(), components[0]->omega().value()}});
  double low = 220.0;
  double high = 300.0;
  for (int k = 0; k < 200 && high - low > 1e-12 * high; ++k) {
    const double mid = 0.5 * (low + high);
    (model.purePressure(0, mid).value_or(0.0) < P ? low : high) = mid;
  }
  return 0.5 * (low + high);
}

// The molar density [kmol/m3] of a one-phase answer at its T and P by a
// calculation of its own, where there is one: the independent cubic's root
// of the answer's kind; for GERG-2004 methane at 34 MPa the published
// equation in 40 digits (phases/test/gerg2004_reference.py, density()).
std::optional<double> referenceDensity(const Family& family, const Row& row, const Answer& a) {
  if (family.cubic) {
    std::vector<cubicreference::Critical> criticals;
    for (int i = 0; i < NCOMPONENTS; ++i)
      criticals.push_back({components[i]->Tc().value(), components[i]->Pc().value(),
                           components[i]->omega().value()});
    const cubicreference::CubicSaturation model(*family.cubic, criticals);
    return model.molarDensity(*row.z, a.T, a.P, row.outlet == Outlet::vapor);
  }
  struct Published {
    double T, P, rho;
  };
  constexpr Published methaneAt34MPa[] = {
      {250.0, 340 * bar, 17.6104698442203},
      {300.0, 340 * bar, 14.1317564953717},
      {400.0, 340 * bar, 9.71095619374403},
  };
  if (row.z != &methane || row.unit != Unit::drum) return std::nullopt;
  for (const Published& p : methaneAt34MPa)
    if (p.T == row.Tout && p.P == row.Pout) return p.rho;
  return std::nullopt;
}

// Whether the independent cubic finds no second phase beside a one-phase
// answer of composition z at T [K], P [Pa] (Michelsen's tangent-plane test):
// successive substitution from the Wilson K-values on the vapour and on the
// liquid side ends at a trial whose tangent-plane distance 1 - sum W is not
// negative (the feed itself, or a trial above the plane).
bool independentlyStable(const cubicreference::CubicSaturation& model, const std::vector<double>& z,
                         double T, double P, bool vapour) {
  const std::vector<double> feed = model.lnPhi(z, T, P, vapour);
  for (const bool trialVapour : {true, false}) {
    std::vector<double> W(z.size());
    for (std::size_t i = 0; i < z.size(); ++i) {
      const double K = components[static_cast<int>(i)]->Pc().value() / P *
                       std::exp(5.373 * (1.0 + components[static_cast<int>(i)]->omega().value()) *
                                (1.0 - components[static_cast<int>(i)]->Tc().value() / T));
      W[i] = trialVapour ? z[i] * K : z[i] / K;
    }
    for (int k = 0; k < 2000; ++k) {
      double sum = 0.0;
      for (double w : W)
        sum += w;
      std::vector<double> w(W.size());
      for (std::size_t i = 0; i < W.size(); ++i)
        w[i] = W[i] / sum;
      const std::vector<double> trial = model.lnPhi(w, T, P, trialVapour);
      for (std::size_t i = 0; i < W.size(); ++i)
        W[i] = z[i] > 0.0 ? std::exp(std::log(z[i]) + feed[i] - trial[i]) : 0.0;
    }
    double sum = 0.0;
    for (double w : W)
      sum += w;
    if (1.0 - sum < -1e-10) return false;
  }
  return true;
}

// The models take R = 8314.4 J/(kmol K), the cubic reference CODATA's
// 8314.462618: their densities differ by 7.5e-6 of themselves.
constexpr double densityAgreement = 1e-5;

// The rows whose routes do not agree yet, by label, and why: tallied, not
// compared.
const std::map<std::string, std::string>& departures() {
  static const std::map<std::string, std::string> listed{};
  return listed;
}

// Runs, rows where every route agrees, where all fail, where only some
// fail, and answers without an error that miss their reference; and per
// route against go: both agree, both fail, one of the two fails, and that
// route's answers without an error that miss their reference.
struct RouteTally {
  int agree = 0, bothFail = 0, oneFails = 0, silentlyWrong = 0;
};
struct Tally {
  int runs = 0, agree = 0, allFail = 0, someRoutes = 0, silentlyWrong = 0;
  RouteTally byRoute[routes];
};

// Whether an answer without an error meets its references, each checked: a
// pure component split into two phases has one Gibbs energy in both, at the
// saturation temperature of the independent cubic; a one-phase answer has
// the density of a calculation of its own, where there is one, and on a
// two-phase kind (`onePhase` the one-phase kind's answer) that kind's
// state in a single phase, not two copies of it.
bool meetsReference(const Family& family, const Row& row, const Answer& a, const Answer* onePhase) {
  bool right = true;
  if (row.outlet == Outlet::saturated) {
    if (a.phaseG.size() != 2u) {
      ADD_FAILURE() << a.phaseG.size() << " phases holding something";
      return false;
    }
    EXPECT_TRUE(near(a.phaseG[0], a.phaseG[1])) << a.phaseG[0] << " " << a.phaseG[1];
    right = near(a.phaseG[0], a.phaseG[1]);
    if (family.cubic) {
      const double Tsat = referenceSaturation(*family.cubic, row.Pout);
      EXPECT_NEAR(a.T, Tsat, agreement * Tsat);
      right = right && near(a.T, Tsat);
    }
    return right;
  }
  if (family.cubic && row.z == &co2Methane) {
    std::vector<cubicreference::Critical> criticals;
    for (int i = 0; i < NCOMPONENTS; ++i)
      criticals.push_back({components[i]->Tc().value(), components[i]->Pc().value(),
                           components[i]->omega().value()});
    const cubicreference::CubicSaturation model(*family.cubic, criticals);
    const bool stable = independentlyStable(model, *row.z, a.T, a.P, row.outlet == Outlet::vapor);
    EXPECT_TRUE(stable) << "the independent cubic splits it";
    right = right && stable;
  }
  if (const std::optional<double> rho = referenceDensity(family, row, a)) {
    EXPECT_NEAR(a.rho, *rho, densityAgreement * *rho);
    right = std::fabs(a.rho - *rho) <= densityAgreement * *rho;
  }
  if (onePhase != nullptr && row.z != &co2Methane) {
    // The lone fluid's phase slot by the naming rule: the liquid's above
    // its cubic's critical density Pc / (Zc R Tc), the vapour's below.
    const int i = row.z == &co2 ? 0 : 1;
    const double rhoc = components[i]->Pc().value() /
                        (family.criticalCompressibility * 8314.4 * components[i]->Tc().value());
    const std::vector<std::string> named{a.rho > rhoc ? "Lphase" : "Vphase"};
    EXPECT_EQ(a.holding, named) << "density " << a.rho << " against the critical " << rhoc;
    right = right && a.holding == named;
  }
  if (onePhase != nullptr) {
    EXPECT_TRUE(sameState(a, *onePhase))
        << "T " << a.T << " against " << onePhase->T << ", h " << a.h << " against " << onePhase->h;
    EXPECT_EQ(a.phaseG.size(), 1u) << "phases holding something";
    right = right && sameState(a, *onePhase) && a.phaseG.size() == 1u;
  }
  return right;
}

// A route's answer counted against go's.
void countAgainstGo(RouteTally& tally, const Answer& a, const Answer& go, bool right) {
  if (a.failed != go.failed) {
    ++tally.oneFails;
  } else if (a.failed) {
    ++tally.bothFail;
  } else if (a.messages == go.messages && sameState(a, go) && a.holding == go.holding) {
    ++tally.agree;
  }
  if (!a.failed && !right) ++tally.silentlyWrong;
}

// Every route on every row, through the two-phase and one-phase kinds.
void runTable(const std::vector<Row>& rows) {
  using enum Outlet;
  std::map<std::string, Tally> tallies;
  for (const Row& row : rows) {
    for (const Family& family : families) {
      if (!family.cubic && !row.onGerg2004) continue;
      const std::string onePhase =
          std::string(family.model) + (row.outlet == liquid ? "Liquid" : "Vapor");
      const std::string twoPhase = std::string(family.model) + "LiquidVapor";
      for (const std::string& type : {twoPhase, onePhase}) {
        if (row.outlet == saturated && type == onePhase) continue;
        const std::string name = label(row, type);
        SCOPED_TRACE(name);
        const auto departure = departures().find(name);
        const bool listed = departure != departures().end();
        Tally& tally = tallies[type];
        ++tally.runs;
        Answer answers[routes];
        for (Route route : {Route::go, Route::sequential, Route::simultaneous, Route::fresh})
          answers[static_cast<int>(route)] = solve(row, type, route);
        const Answer& go = answers[0];
        bool agree = true;
        int failed = 0;
        for (int r = 0; r < routes; ++r) {
          SCOPED_TRACE(routeNames[r]);
          failed += answers[r].failed ? 1 : 0;
          agree = agree && answers[r].messages == go.messages &&
                  (answers[r].failed ||
                   (sameState(answers[r], go) && answers[r].holding == go.holding));
          if (listed) continue;
          EXPECT_EQ(answers[r].messages, go.messages);
          if (!answers[r].failed && !go.failed) {
            EXPECT_EQ(answers[r].holding, go.holding);
          }
          EXPECT_FALSE(answers[r].failed) << ::testing::PrintToString(answers[r].messages);
          if (r > 0 && !answers[r].failed && !go.failed) {
            EXPECT_TRUE(sameState(answers[r], go))
                << "T " << answers[r].T << " against " << go.T << ", h " << answers[r].h
                << " against " << go.h << ", s " << answers[r].s << " against " << go.s;
          }
        }
        // Still a departure; once the routes agree, the row leaves the list.
        if (listed) {
          EXPECT_FALSE(failed == 0 && agree) << "agrees now: " << departure->second;
        }
        // The reference of each answer without an error.
        std::optional<Answer> onePhaseAnswer;
        if (row.outlet != saturated && type == twoPhase) {
          // The one-phase kind's own go: its answer is this kind's.
          onePhaseAnswer = solve(row, onePhase, Route::go);
          ASSERT_FALSE(onePhaseAnswer->failed)
              << ::testing::PrintToString(onePhaseAnswer->messages);
        }
        bool right[routes];
        for (int r = 0; r < routes; ++r) {
          SCOPED_TRACE(routeNames[r]);
          right[r] =
              answers[r].failed ||
              meetsReference(family, row, answers[r], onePhaseAnswer ? &*onePhaseAnswer : nullptr);
        }
        if (failed == routes) {
          ++tally.allFail;
        } else if (failed > 0) {
          ++tally.someRoutes;
        } else if (agree) {
          ++tally.agree;
        }
        if (failed < routes && !std::all_of(right, right + routes, [](bool b) { return b; }))
          ++tally.silentlyWrong;
        for (int r = 0; r < routes; ++r)
          countAgainstGo(tally.byRoute[r], answers[r], go, right[r]);
      }
    }
  }
  for (const auto& [type, t] : tallies) {
    std::printf("%-36s runs %2d agree %2d all fail %2d some routes %2d silently wrong %2d\n",
                type.c_str(), t.runs, t.agree, t.allFail, t.someRoutes, t.silentlyWrong);
    for (int r = 0; r < routes; ++r)
      std::printf("  %-34s agree %2d both fail %2d one fails %2d silently wrong %2d\n",
                  routeNames[r], t.byRoute[r].agree, t.byRoute[r].bothFail, t.byRoute[r].oneFails,
                  t.byRoute[r].silentlyWrong);
  }
}

// The rows: a unit, its inlet and what its outlet holds.
const std::vector<Row>& table() {
  using enum Unit;
  using enum Outlet;
  // clang-format off
  static const std::vector<Row> rows = {
      // Liquid CO2 let down into its two-phase region, and each phase alone.
      {valve, &co2,        290.0, 60 * bar, 0.0,   20 * bar, saturated},
      {valve, &co2,        280.0, 60 * bar, 0.0,   30 * bar, saturated},
      {drum,  &co2,        300.0, 20 * bar, 300.0, 20 * bar, vapor},
      {drum,  &co2,        290.0, 60 * bar, 250.0, 60 * bar, liquid},
      {valve, &co2,        350.0, 60 * bar, 0.0,   20 * bar, vapor},
      {pipe,  &co2,        300.0, 20 * bar, 0.0,   0.0,      vapor},
      {pipe,  &co2,        250.0, 60 * bar, 0.0,   0.0,      liquid},
      // Methane, the kernel's other components at zero fraction.
      {drum,  &methane,    300.0, 10 * bar, 300.0, 10 * bar, vapor},
      {drum,  &methane,    250.0, 10 * bar, 400.0, 10 * bar, vapor},
      {valve, &methane,    300.0, 50 * bar, 0.0,   10 * bar, vapor},
      {pipe,  &methane,    300.0, 10 * bar, 0.0,   0.0,      vapor},
      // CO2 far above its critical temperature at 34 MPa, just denser than
      // the Soave cubic's critical density (GERG-2004's liquid slot) and
      // lighter than Peng-Robinson's (its vapour slot).
      {drum,  &co2,        500.0, 340 * bar, 500.0, 340 * bar, vapor},
      // Methane far denser than its critical density, above its critical
      // temperature: a supercritical fluid on the vapour kinds.
      {drum,  &methane,    300.0, 340 * bar, 300.0, 340 * bar, vapor},
      {drum,  &methane,    300.0, 340 * bar, 250.0, 340 * bar, vapor},
      {drum,  &methane,    300.0, 340 * bar, 400.0, 340 * bar, vapor},
      {valve, &methane,    300.0, 340 * bar, 0.0,   300 * bar, vapor},
      {pipe,  &methane,    300.0, 300 * bar, 0.0,   0.0,      vapor},
      // A mixture of two.
      {valve, &co2Methane, 300.0, 50 * bar, 0.0,   10 * bar, vapor},
      {drum,  &co2Methane, 300.0, 50 * bar, 320.0, 20 * bar, vapor},
      // Near the mixture's critical line: one dense phase on the cubics
      // (without interaction parameters their two-phase region ends below
      // it); GERG-2004 splits it (its dew pressure at 250 K lies near
      // 8.8 MPa).
      {drum,  &co2Methane, 250.0, 80 * bar, 250.0, 80 * bar, liquid, false},
  };
  // clang-format on
  return rows;
}

TEST_F(FlowsheetTest, EveryRouteGivesAUnitTheSameAnswerOnEveryEquationOfStateKind) {
  globalVerbosity = 0;
  runTable(table());
}

// Two drums side by side, each fed from the source: A holds pure CO2 as a
// lone vapour, B a CO2/CH4 mixture that is all vapour at its first set-point.
// Solved there, then B's drum cooled into the mixture's two-phase region and
// the case solved again from that answer: the simultaneous solve holds both
// lone phases, B's answer fails its verdict (a vapour that would split), and
// B alone lets its phase go; A keeps its own, which set free off its
// saturation finds no answer. Each product is the state of its unit's own go
// on the same feed.
class TwoDrums {
 public:
  TwoDrums(const std::string& type, const Row& a, const Row& b) {
    fs_ = makeRoot("TestFlowSheet", Defaults("FS", "host"));
    for (const auto& [tag, row] : {std::pair{"A", &a}, std::pair{"B", &b}}) {
      const std::string t = tag;
      fs_->addUnit("FlashDrum", Defaults("U" + t, "unit"));
      fs_->addStream(type, Defaults("F" + t, "feed"), "source", "out", "U" + t, "in");
      fs_->addStream(type, Defaults("P" + t, "product"), "U" + t, "out", "sink", "in");
      feed(dynamic_cast<Stream&>(fs_->at("F" + t)), *row->z, 1.0, row->T, row->P);
      setDrum(t, row->Tout, row->Pout);
    }
    fs_->setup();
  }
  void setDrum(const std::string& tag, double T, double P) {
    auto& unit = dynamic_cast<FlashDrumBase&>(fs_->at("U" + tag));
    unit.option = std::string("PT");
    unit.T = Vurex::Value(T, "K");
    unit.P = Vurex::Value(P, "Pa");
  }
  TestFlowSheet& flowsheet() { return *fs_; }
  // The product's state, and its errors with its unit's and the case's.
  Answer product(const std::string& tag) {
    Answer a;
    auto& out = dynamic_cast<Stream&>(fs_->at("P" + tag));
    a.T = out.temperature.value();
    a.P = out.pressure.value();
    a.h = out.totalProperties()->h.value();
    a.s = out.totalProperties()->s.value();
    for (const auto* list : {&fs_->errors(), &dynamic_cast<Model&>(fs_->at("U" + tag)).errors()})
      for (const std::string& m : *list)
        a.messages.insert("error: " + m);
    a.failed = !a.messages.empty();
    return a;
  }

 private:
  std::unique_ptr<TestFlowSheet> fs_;
};

TEST_F(FlowsheetTest, AFailedHoldSetsFreeOnlyTheStreamWhoseVerdictFails) {
  using enum Unit;
  using enum Outlet;
  globalVerbosity = 0;
  const std::vector<double> co2Rich{0.9, 0.1, 0, 0, 0};
  const std::vector<double> co2Methane8020{0.8, 0.2, 0, 0, 0};
  const Row lone{drum, &co2, 300.0, 20 * bar, 300.0, 20 * bar, vapor};
  struct Case {
    const char* name;
    Row mixture; // B at its second set-point (its first: its feed's T); its outlet kind unused
  };
  // clang-format off
  const Case cases[] = {
      {"CO2/CH4 90/10 from 350 to 240 K at 20 bar", {drum, &co2Rich,        350.0, 20 * bar, 240.0, 20 * bar, liquid}},
      {"CO2/CH4 90/10 from 350 to 230 K at 20 bar", {drum, &co2Rich,        350.0, 20 * bar, 230.0, 20 * bar, liquid}},
      {"CO2/CH4 90/10 from 350 to 250 K at 30 bar", {drum, &co2Rich,        350.0, 30 * bar, 250.0, 30 * bar, liquid}},
      {"CO2/CH4 80/20 from 350 to 230 K at 20 bar", {drum, &co2Methane8020, 350.0, 20 * bar, 230.0, 20 * bar, liquid}},
  };
  // clang-format on
  const std::string type = "StreamGerg2004LiquidVapor";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoDrums host(type, lone, c.mixture);
    host.setDrum("B", c.mixture.T, c.mixture.P);
    testing::internal::CaptureStdout();
    host.flowsheet().calculate(0);
    ASSERT_FALSE(host.product("B").failed) << *host.product("B").messages.begin();
    host.setDrum("B", c.mixture.Tout, c.mixture.Pout);
    host.flowsheet().resetErrors();
    host.flowsheet().calculate(0);
    testing::internal::GetCapturedStdout();
    for (const auto& [tag, row] : {std::pair{"A", &lone}, std::pair{"B", &c.mixture}}) {
      SCOPED_TRACE(tag);
      const Answer got = host.product(tag);
      const Answer go = solve(*row, type, Route::go);
      ASSERT_FALSE(go.failed) << *go.messages.begin();
      EXPECT_FALSE(got.failed) << *got.messages.begin();
      EXPECT_TRUE(sameState(got, go))
          << "T " << got.T << " against " << go.T << ", h " << got.h << " against " << go.h;
    }
  }
}

} // namespace
} // namespace routeagreementtest
