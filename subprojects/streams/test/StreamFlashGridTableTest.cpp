// Fresh streams flashed over every grid (FlashGrid.h: the five feeds, the
// CO2/CH4 envelope, the natural gas and two near-critical grids) in PT, then
// in PH and PS from 20 K below and above, each answer checked by criteria
// computed beside the stream. For Peng-Robinson and Redlich-Kwong-Soave the
// checks use the textbook flash (vurex/test/TextbookFlash.h), written from
// the published equations: every present phase's density a root of the
// equation (|P(rho) - P| <= 1e-10 P), equal fugacities to 1e-8, the mass
// balance to 1e-10 with phase fractions in [0, 1], no trial phase below a
// tangent-plane distance of -1e-8 from any present phase, the same split as
// the textbook PT flash at the answer's temperature (vapour fraction to
// 1e-6, a single phase's density to 1e-6), the totals H and S of the phases
// present, and PH and PS set-points (the textbook H and S at the grid
// state) recovering T to 1e-8. PC-SAFT has no textbook flash here: its
// answers are checked on its own model's equations evaluated directly
// (FlashGridChecks.h), its split against a fresh PT stream at the answer's
// temperature, and its PH and PS set-points are those of its PT answer.
//
// A row ending with an error counts as an error; one whose split carries
// the stream's warning that three phases form there counts apart (a state
// no two-phase stream holds); one ending without either whose check fails
// is a false success. The targets: no false
// success, at most 1 % of the rows ending with an error, and at most 1 % of
// the PH and PS rows taking the fallback path (their search on T around
// the PT flash failing). The summary of every grid and mode, with a few
// failing rows, goes to standard output.

#include "../src/PhaseEquilibrium.h"
#include "FlashGrid.h"
#include "FlashGridChecks.h"
#include "StreamTwoTestFixture.h"

#include "vurex/phases/Gerg2004.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/test/TextbookComponents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace flashtest {
namespace {

const char* const modes[] = {"PT", "PH", "PS"};

Phase::MassMolarProperties& totalOf(Stream& stream) {
  return *stream.totalProperties();
}

// ---- one row ----------------------------------------------------------------------------

struct Row {
  std::string grid;
  const char* mode;
  double T, P;  // the grid state; T is what PH and PS must find
  double start; // the first temperature
};

std::string describe(const Row& row) {
  std::ostringstream text;
  text << row.grid << ", " << row.mode << " at " << row.T << " K, " << row.P << " Pa";
  if (std::string(row.mode) != "PT") text << " from " << row.start << " K";
  return text.str();
}

// The phase-0 vapour fraction, compositions and molar densities of an answer,
// with the phases present.
struct Phases {
  Answer a;
  bool present[2] = {false, false};
  double rho[2] = {0.0, 0.0};
  std::vector<double> comp[2];
};

Phases phasesOf(Stream& stream) {
  Phases p;
  p.a = answerOf(stream);
  p.present[0] = p.a.alfa > 1e-8;
  p.present[1] = p.a.alfa < 1.0 - 1e-8;
  p.comp[0] = normalised(p.a.y);
  p.comp[1] = normalised(p.a.x);
  Phase::Generic* phases[2] = {p.a.phase0, p.a.phase1};
  for (int k = 0; k < 2; ++k)
    if (Phase::EosInterface* eos = eosOf(phases[k]))
      p.rho[k] = molarDensity(*eos, p.a.T, p.comp[k]);
  return p;
}

// The first failed check of an answer, empty if none.
using Finding = std::string;

std::string number(double v) {
  std::ostringstream text;
  text.precision(10);
  text << v;
  return text.str();
}

// Checks shared by every model: the balance and the fractions.
Finding balance(const Phases& p) {
  const Answer& a = p.a;
  if (!(a.alfa >= -1e-10 && a.alfa <= 1.0 + 1e-10))
    return "vapour fraction " + number(a.alfa) + " outside [0, 1]";
  for (std::size_t i = 0; i < a.z.size(); ++i) {
    const double balance = a.alfa * a.y[i] + (1.0 - a.alfa) * a.x[i] - a.z[i];
    if (!(std::fabs(balance) <= 1e-10)) return "mass balance of component " + std::to_string(i);
  }
  return {};
}

// The split of a PT answer in comparable form: the fraction of the lighter
// phase and, for one phase, its density.
struct Split {
  bool twoPhase;
  double lighterFraction;
  double density; // one phase
};

Finding sameSplit(const Split& answer, const Split& independent) {
  if (answer.twoPhase != independent.twoPhase)
    return std::string("the independent PT flash finds ") +
           (independent.twoPhase ? "two phases" : "one phase");
  if (answer.twoPhase) {
    if (!(std::fabs(answer.lighterFraction - independent.lighterFraction) <= 1e-6))
      return "vapour fraction " + number(answer.lighterFraction) + ", the independent PT's " +
             number(independent.lighterFraction);
  } else if (!(std::fabs(answer.density / independent.density - 1.0) <= 1e-6)) {
    return "density " + number(answer.density) + " kmol/m3, the independent PT's " +
           number(independent.density);
  }
  return {};
}

Split splitOf(const Phases& p) {
  if (p.present[0] && p.present[1]) {
    const bool firstLighter = p.rho[0] < p.rho[1];
    return {true, firstLighter ? p.a.alfa : 1.0 - p.a.alfa, 0.0};
  }
  return {false, 1.0, p.rho[p.present[0] ? 0 : 1]};
}

// ---- checks by the textbook flash (Peng-Robinson, Redlich-Kwong-Soave) --------------------

class TextbookChecks {
 public:
  TextbookChecks(GridModel model, const std::vector<double>& z)
      : present_(textbook::presentIn(z)),
        flash_(model == GridModel::pengRobinson ? textbook::Cubic::pengRobinson()
                                                : textbook::Cubic::redlichKwongSoave(),
               present_.species) {}

  // The set-points of the grid state.
  textbook::FlashAnswer at(double T, double P) { return flash_.pt(T, P, present_.z); }

  Finding check(Stream& stream, const Phases& p) {
    textbook::CubicMixture& m = flash_.mixture();
    const Answer& a = p.a;
    m.setState(a.T, a.P);
    const double R = textbook::gasConstant;
    std::vector<double> comp[2], lnphi[2];
    double Z[2] = {0.0, 0.0};
    for (int k = 0; k < 2; ++k) {
      if (!p.present[k]) continue;
      comp[k] = normalised(pick(p.comp[k]));
      const double P = m.pressure(comp[k], p.rho[k]);
      if (!(std::fabs(P - a.P) <= 1e-10 * a.P))
        return "phase " + std::to_string(k) + " at " + number(p.rho[k]) +
               " kmol/m3 is no root: the equation gives " + number(P) + " Pa";
      Z[k] = a.P / (p.rho[k] * R * a.T);
      lnphi[k] = m.lnPhi(comp[k].data(), textbook::Root::leastGibbs, nullptr, Z[k]);
    }
    if (p.present[0] && p.present[1]) {
      for (std::size_t i = 0; i < comp[0].size(); ++i) {
        const double difference =
            std::log(comp[0][i]) + lnphi[0][i] - std::log(comp[1][i]) - lnphi[1][i];
        if (!(std::fabs(difference) <= 1e-8))
          return "fugacities of component " + std::to_string(present_.index[i]) + " differ by " +
                 number(difference) + " in ln";
      }
    }
    for (int k = 0; k < 2; ++k) {
      if (!p.present[k]) continue;
      const double tm = flash_.lowestTangentPlaneDistance(comp[k], Z[k], -1e-8);
      if (!(tm >= -1e-8))
        return "a trial phase lies " + number(tm) + " below the tangent plane of phase " +
               std::to_string(k);
    }
    // The totals of the phases present, clipped fractions; a lone present
    // phase holds the whole amount (the shares add up to 1).
    const double alfa = std::clamp(a.alfa, 0.0, 1.0);
    const bool both = p.present[0] && p.present[1];
    double H = 0.0, S = 0.0;
    for (int k = 0; k < 2; ++k) {
      if (!p.present[k]) continue;
      const double share = !both ? 1.0 : k == 0 ? alfa : 1.0 - alfa;
      H += share * (m.idealEnthalpy(comp[k]) + m.residualEnthalpy(comp[k], Z[k]));
      S += share * (m.idealEntropy(comp[k]) + m.residualEntropy(comp[k], Z[k]));
    }
    const double scale = std::max(std::fabs(H - m.formationEnthalpy(present_.z)), R * a.T);
    const double Hstream = totalOf(stream).H.value();
    const double Sstream = totalOf(stream).S.value();
    if (!(std::fabs(Hstream - H) <= 1e-8 * scale))
      return "total H " + number(Hstream) + " J/kmol, of its phases " + number(H);
    if (!(std::fabs(Sstream - S) * a.T <= 1e-8 * scale))
      return "total S " + number(Sstream) + " J/(kmol K), of its phases " + number(S);
    const textbook::FlashAnswer independent = flash_.pt(a.T, a.P, present_.z);
    if (!independent.converged) return "the independent PT flash finds no answer";
    const Split reference{independent.twoPhase, independent.twoPhase ? independent.beta : 1.0,
                          m.density(independent.Zv)};
    return sameSplit(splitOf(p), reference);
  }

 private:
  std::vector<double> pick(const std::vector<double>& all) const {
    std::vector<double> v;
    for (int i : present_.index)
      v.push_back(all[static_cast<std::size_t>(i)]);
    return v;
  }

  textbook::Present present_;
  textbook::Flash flash_;
};

// ---- checks on the model's own equations (PC-SAFT, GERG-2004) ---------------------------

// The trial phases of the stability check take their fluid's vapour or
// liquid root (fluidRoots): a multiparameter equation's stable roots inside
// its two-phase region, which no fluid has, would put them far below any
// tangent plane.
Finding checkOnTheModel(const Phases& p) {
  const Answer& a = p.a;
  Phase::Generic* phases[2] = {a.phase0, a.phase1};
  std::vector<double> lnphi[2];
  // The answer's densities, before trials move the models.
  double betas[2] = {0.0, 0.0};
  for (int k = 0; k < 2; ++k) {
    if (!p.present[k]) continue;
    Phase::EosInterface& eos = *eosOf(phases[k]);
    std::vector<Value> xv = values(p.comp[k]);
    const Value t = kelvin(a.T);
    eos.precompute(t, Vector(xv));
    const double beta = betas[k] = eos.beta().value();
    const double P = eos.eos(t, Value(beta), Value(1.0)).value();
    if (!(std::fabs(P - a.P) <= 1e-10 * a.P))
      return "phase " + std::to_string(k) + " at " + number(p.rho[k]) +
             " kmol/m3 is no root: the model gives " + number(P) + " Pa";
    lnphi[k] = lnPhiAt(phases[k], a.T, a.P, p.comp[k], beta);
  }
  if (p.present[0] && p.present[1]) {
    for (std::size_t i = 0; i < a.z.size(); ++i) {
      if (!(a.z[i] > 0.0)) continue;
      const double difference =
          std::log(p.comp[0][i]) + lnphi[0][i] - std::log(p.comp[1][i]) - lnphi[1][i];
      if (!(std::fabs(difference) <= 1e-8))
        return "fugacities of component " + std::to_string(i) + " differ by " + number(difference) +
               " in ln";
    }
  }
  for (int k = 0; k < 2; ++k) {
    if (!p.present[k]) continue;
    Answer own = a;
    own.z = p.comp[k];
    const double tm = lowestTangentPlaneDistance(own, phases[k], betas[k], a.phase0);
    if (!(tm >= -1e-8))
      return "a trial phase lies " + number(tm) + " below the tangent plane of phase " +
             std::to_string(k);
  }
  return {};
}

// The split of a PH or PS answer against a fresh PT stream of `model` at the
// answer's temperature; nothing where that stream ends with an error.
Finding sameSplitAsFreshPt(GridModel model, const std::vector<double>& z, double P,
                           const Phases& phases) {
  const auto independent = makeGridStream(model);
  feed(*independent, z, P, phases.a.T);
  independent->calculate(1);
  if (!independent->errors().empty()) return {};
  return sameSplit(splitOf(phases), splitOf(phasesOf(*independent)));
}

// The stream's warning that three phases form at its state, or empty.
std::string threePhaseWarning(Stream& stream) {
  for (const std::string& warning : stream.warnings())
    if (warning.find("three phases form") != std::string::npos) return warning;
  return {};
}

// ---- one row flashed and checked ------------------------------------------------------

struct Outcome {
  std::string error; // the stream's first error, empty if none
  // Its warning that three phases form at the state, empty if none.
  std::string threePhases;
  Phases phases;
  Finding finding; // the first failed check of an answer without error
};

// Flashes a fresh `stream` of feed z at `row` (PH and PS at the set-points
// H and S) and checks its answer: the balance, the temperature PH and PS
// must find, and the textbook's checks where given, else the model's own.
Outcome flashAndCheck(Stream& stream, const std::vector<double>& z, const Row& row,
                      const std::optional<Value>& H, const std::optional<Value>& S,
                      TextbookChecks* textbookChecks) {
  const bool pt = std::string(row.mode) == "PT";
  feed(stream, z, row.P, row.start, row.mode);
  if (!pt) {
    totalOf(stream).H = *H;
    totalOf(stream).S = *S;
  }
  stream.calculate(1);
  Outcome outcome;
  if (!stream.errors().empty()) {
    outcome.error = stream.errors().front();
    return outcome;
  }
  // A split beside which a third phase forms is no answer of the stream:
  // its warning says so, as an error would, and no check applies.
  outcome.threePhases = threePhaseWarning(stream);
  if (!outcome.threePhases.empty()) return outcome;
  outcome.phases = phasesOf(stream);
  const Phases& phases = outcome.phases;
  Finding& finding = outcome.finding;
  finding = balance(phases);
  if (finding.empty() && !pt && !(std::fabs(phases.a.T - row.T) <= 1e-8 * row.T))
    finding = "ends at " + number(phases.a.T) + " K";
  if (finding.empty())
    finding = textbookChecks ? textbookChecks->check(stream, phases) : checkOnTheModel(phases);
  return outcome;
}

// ---- the table --------------------------------------------------------------------------

struct Tally {
  int rows = 0, errors = 0, falseSuccesses = 0, withoutSetPoint = 0, fallbacks = 0;
  int threePhases = 0;
  std::vector<std::string> examples;
  void note(const std::string& what) {
    if (examples.size() < 3) examples.push_back(what);
  }
};

// Every row of `grids` in `model`; prints the tally and checks the targets:
// no false success, at most `errorShare` of the rows ending with an error
// and at most `fallbackShare` of the PH and PS rows taking the fallback.
// The cubic models are checked by the textbook flash, the others on their
// own equations.
void runGrids(GridModel model, const std::vector<Grid>& grids, double errorShare = 0.01,
              double fallbackShare = 0.01) {
  std::map<std::string, Tally> tallies; // by grid and mode
  std::vector<std::string> order;
  for (const Grid& grid : grids) {
    std::optional<TextbookChecks> textbookChecks;
    if (model == GridModel::pengRobinson || model == GridModel::redlichKwongSoave)
      textbookChecks.emplace(model, grid.z);
    for (const GridPoint& point : grid.points) {
      // The set-points of the state.
      std::optional<Value> H, S;
      if (textbookChecks) {
        const textbook::FlashAnswer reference = textbookChecks->at(point.T, point.P);
        if (reference.converged) {
          H = Value(reference.H, "J/kmol");
          S = Value(reference.S, "J/(kmol*K)");
        }
      }
      for (const char* mode : modes) {
        const bool pt = std::string(mode) == "PT";
        const std::string key = grid.name + " " + mode;
        if (!tallies.count(key)) order.push_back(key);
        Tally& tally = tallies[key];
        for (double offset : pt ? std::vector<double>{0.0} : std::vector<double>{-20.0, 20.0}) {
          const Row row{grid.name, mode, point.T, point.P, point.T + offset};
          if (!pt && !H) {
            ++tally.withoutSetPoint;
            continue;
          }
          auto stream = makeGridStream(model);
          const Outcome outcome = flashAndCheck(*stream, grid.z, row, H, S,
                                                textbookChecks ? &*textbookChecks : nullptr);
          ++tally.rows;
          if (!pt && stream->flashRescued()) {
            ++tally.fallbacks;
            tally.note("fallback: " + describe(row));
          }
          if (!outcome.error.empty()) {
            ++tally.errors;
            tally.note("error: " + describe(row) + ": " + outcome.error);
            continue;
          }
          const bool threePhases = !outcome.threePhases.empty();
          if (threePhases) {
            ++tally.threePhases;
            tally.note("three phases: " + describe(row));
          }
          const Phases& phases = outcome.phases;
          Finding finding = outcome.finding;
          if (finding.empty() && !textbookChecks && !pt && !threePhases)
            finding = sameSplitAsFreshPt(model, grid.z, point.P, phases);
          if (pt && !textbookChecks && !H) {
            // PC-SAFT, GERG-2004: the PT answer gives the set-points, a
            // split beside a third phase included.
            H = totalOf(*stream).H;
            S = totalOf(*stream).S;
          }
          if (!finding.empty()) {
            ++tally.falseSuccesses;
            tally.note("false success: " + describe(row) + ": " + finding);
          }
        }
      }
    }
  }
  int rows = 0, errors = 0, falseSuccesses = 0, setPointRows = 0, fallbacks = 0;
  std::cout << gridModelName(model)
            << ": rows, errors, false successes, without set-point, fallbacks, three phases\n";
  for (const std::string& key : order) {
    const Tally& t = tallies[key];
    rows += t.rows;
    errors += t.errors;
    falseSuccesses += t.falseSuccesses;
    if (key.substr(key.size() - 3) != " PT") setPointRows += t.rows;
    fallbacks += t.fallbacks;
    std::cout << "  " << key << ": " << t.rows << ", " << t.errors << ", " << t.falseSuccesses
              << ", " << t.withoutSetPoint << ", " << t.fallbacks << ", " << t.threePhases << "\n";
    for (const std::string& e : t.examples)
      std::cout << "    " << e << "\n";
    EXPECT_EQ(t.falseSuccesses, 0) << key;
  }
  std::cout << "  all: " << rows << ", " << errors << ", " << falseSuccesses << ", " << fallbacks
            << std::endl;
  EXPECT_LE(errors, errorShare * rows);
  EXPECT_LE(fallbacks, fallbackShare * setPointRows);
}

class FlashGridTableTest : public StreamTwoTest {
 protected:
  void SetUp() override {
    StreamTwoTest::SetUp();
    setPcsaftParameters();
  }

  void run(GridModel model, const std::vector<Grid>& grids) { runGrids(model, grids); }
};

// Every row of the cubic models passes or fails honestly; the summary lists
// the rows that fail.
TEST_F(FlashGridTableTest, PengRobinsonRowsPassEveryCheck) {
  run(GridModel::pengRobinson, allGrids());
}

TEST_F(FlashGridTableTest, RedlichKwongSoaveRowsPassEveryCheck) {
  run(GridModel::redlichKwongSoave, allGrids());
}

// Every PC-SAFT row takes some six minutes, too long for the default run:
// run it with --gtest_also_run_disabled_tests. The default run holds two of
// its grids: the methane/nitrogen feed, whose PH and PS rows once ended with
// a vapour fraction just beyond 1 in the totals, and the CO2/CH4 envelope.
TEST_F(FlashGridTableTest, DISABLED_PcsaftRowsPassEveryCheck) {
  run(GridModel::pcsaft, allGrids());
}

TEST_F(FlashGridTableTest, PcsaftRowsOfTwoGridsPassEveryCheck) {
  std::vector<Grid> grids;
  for (const Grid& grid : allGrids())
    if (grid.name == "CH4/N2 90/10" || grid.name == "CO2/CH4 50/50 envelope") grids.push_back(grid);
  ASSERT_EQ(grids.size(), 2u);
  run(GridModel::pcsaft, grids);
}

// The natural gas's cold, dense states in GERG-2004, 150 to 170 K at 3 to
// 10 MPa, a compressed liquid. The vapour's density starts from the cubic's
// estimate, where GERG-2004's own pressure is negative: its ln phi took
// ln Z of that and was NaN, and 11 of these PT states ended with a NaN
// residual. PT, and PH and PS from 20 K below and above, pass every check.
TEST_F(FlashGridTableTest, Gerg2004ColdDenseNaturalGasRowsPassEveryCheck) {
  Grid grid{"natural gas CO2/CH4/N2 6/90/4", naturalGas(), {}};
  for (double P : {3e6, 5e6, 7e6, 1e7})
    for (double T : {150.0, 160.0, 170.0})
      grid.points.push_back({T, P});
  runGrids(GridModel::gerg2004, {grid}, 0.0);
}

// States a few tenths of a kelvin and a megapascal from the mixtures'
// critical points, each two-phase in the textbook flash, where a fresh
// stream's split once ended with an error: successive substitution
// circling its answer with accelerated steps (CO2/CH4 at 252 and 254 K),
// crawling towards it (256 K), or drawn to the trivial solution from the
// trial phase of the lowest tangent-plane distance alone (CO2/N2 at
// 297 K). PC-SAFT's CO2/CH4 at 7.9 MPa likewise circles its answer at 251.7
// to 251.9 K, where Newton's method on ln K once got no Jacobian
// from PC-SAFT: PT at 251.8 K, and PS at 252 K from 272 K, whose search on
// the temperature passes there, ended with errors. PT, and PH and PS from
// 20 K below and above, end without an error and pass every check of the
// table; PC-SAFT's set-points are those of its PT answer, and its PH and PS
// answers split as a fresh PT stream does at their temperature.
TEST_F(FlashGridTableTest, NearCriticalSplitsPassEveryCheck) {
  struct NearCriticalRow {
    GridModel model;
    std::vector<double> z;
    double T, P;
  };
  const std::vector<double> co2Methane{0.5, 0.5, 0.0, 0.0, 0.0};
  const std::vector<double> co2Nitrogen{0.9, 0.0, 0.0, 0.1, 0.0};
  const NearCriticalRow rows[] = {
      {GridModel::pengRobinson, co2Methane, 252.0, 7.7e6},
      {GridModel::pengRobinson, co2Methane, 254.0, 7.7e6},
      {GridModel::pengRobinson, co2Methane, 256.0, 8.0e6},
      {GridModel::redlichKwongSoave, co2Methane, 252.0, 7.7e6},
      {GridModel::redlichKwongSoave, co2Methane, 258.0, 7.8e6},
      {GridModel::redlichKwongSoave, co2Nitrogen, 297.0, 8.9e6},
      {GridModel::pcsaft, co2Methane, 251.8, 7.9e6},
      {GridModel::pcsaft, co2Methane, 252.0, 7.9e6},
  };
  for (const NearCriticalRow& nearCritical : rows) {
    std::optional<TextbookChecks> checks;
    std::optional<Value> H, S;
    if (nearCritical.model != GridModel::pcsaft) {
      checks.emplace(nearCritical.model, nearCritical.z);
      const textbook::FlashAnswer reference = checks->at(nearCritical.T, nearCritical.P);
      ASSERT_TRUE(reference.converged && reference.twoPhase);
      H = Value(reference.H, "J/kmol");
      S = Value(reference.S, "J/(kmol*K)");
    }
    for (const char* mode : modes) {
      const bool pt = std::string(mode) == "PT";
      if (!pt && !H) break; // the PT answer that gives them failed
      for (double offset : pt ? std::vector<double>{0.0} : std::vector<double>{-20.0, 20.0}) {
        const Row row{gridModelName(nearCritical.model), mode, nearCritical.T, nearCritical.P,
                      nearCritical.T + offset};
        SCOPED_TRACE(describe(row));
        const auto stream = makeGridStream(nearCritical.model);
        const Outcome outcome =
            flashAndCheck(*stream, nearCritical.z, row, H, S, checks ? &*checks : nullptr);
        EXPECT_EQ(outcome.error, "");
        if (!outcome.error.empty()) continue;
        Finding finding = outcome.finding;
        if (finding.empty() && !checks && !pt)
          finding = sameSplitAsFreshPt(nearCritical.model, nearCritical.z, nearCritical.P,
                                       outcome.phases);
        EXPECT_EQ(finding, "");
        if (pt && !checks) {
          H = totalOf(*stream).H;
          S = totalOf(*stream).S;
        }
      }
    }
  }
}

// The Jacobian of the split's equations in ln K, on which Newton's method
// finishes a substitution that circles its answer near a critical point,
// against differences of the objective's own residuals, at the textbook
// flash's K-values of near-critical splits (PC-SAFT's, which has no
// textbook flash here, at those of its own PT answer) and 2 % off them:
// every entry,
// over the rows and columns of the present components only. So close to
// the critical point (CO2/N2 at 297 K) the third derivatives are large:
// central differences at h and h/2 (h = 4e-6 in ln K), extrapolated to
// h = 0 (Richardson), err by about 1e-9 there.
TEST_F(FlashGridTableTest, LnKSplitJacobianMatchesDifferences) {
  struct JacobianRow {
    GridModel model;
    std::vector<double> z;
    double T, P;
    double offset; // added to every present ln K of the answer
  };
  const std::vector<double> co2Methane{0.5, 0.5, 0.0, 0.0, 0.0};
  const std::vector<double> co2Nitrogen{0.9, 0.0, 0.0, 0.1, 0.0};
  const JacobianRow rows[] = {
      {GridModel::pengRobinson, co2Methane, 254.0, 7.7e6, 0.0},
      {GridModel::pengRobinson, co2Methane, 256.0, 8.0e6, 0.02},
      {GridModel::redlichKwongSoave, co2Nitrogen, 297.0, 8.9e6, 0.0},
      {GridModel::redlichKwongSoave, co2Methane, 258.0, 7.8e6, -0.02},
      {GridModel::pcsaft, co2Methane, 252.0, 7.9e6, 0.0},
      {GridModel::pcsaft, co2Methane, 251.5, 7.9e6, -0.02},
  };
  constexpr double h = 4e-6;
  for (const JacobianRow& row : rows) {
    SCOPED_TRACE(std::string(gridModelName(row.model)) + " at " + std::to_string(row.T) + " K");
    const textbook::Present present = textbook::presentIn(row.z);
    std::vector<double> lnK(row.z.size(), 0.0);
    if (row.model == GridModel::pcsaft) {
      const auto pt = makeGridStream(row.model);
      feed(*pt, row.z, row.P, row.T);
      pt->calculate(1);
      ASSERT_TRUE(pt->errors().empty());
      const Answer answer = answerOf(*pt);
      for (int i : present.index) {
        const auto k = static_cast<std::size_t>(i);
        lnK[k] = std::log(answer.y[k] / answer.x[k]) + row.offset;
      }
    } else {
      TextbookChecks checks(row.model, row.z);
      const textbook::FlashAnswer reference = checks.at(row.T, row.P);
      ASSERT_TRUE(reference.converged && reference.twoPhase);
      for (std::size_t k = 0; k < present.index.size(); ++k)
        lnK[static_cast<std::size_t>(present.index[k])] = std::log(reference.K[k]) + row.offset;
    }

    auto stream = makeGridStream(row.model);
    auto& two = dynamic_cast<StreamTwo<FlashVlTx>&>(*stream);
    const Vurex::Streams::SidedModel vapour{&two.phase0().model(), two.phase0().phaseType()};
    const Vurex::Streams::SidedModel liquid{&two.phase1().model(), two.phase1().phaseType()};
    Vurex::Streams::FugacityProbe probe(pascal(row.P), kelvin(row.T));
    Vurex::Streams::LnKSplit split(probe, vapour, liquid, row.z, lnK, false);
    const int m = split.size();
    ASSERT_EQ(m, static_cast<int>(present.index.size()));
    const auto at = [&](int i) { return static_cast<std::size_t>(i); };

    std::vector<double> x(at(m)), r(at(m));
    split.unknowns(x.data());
    JacobianMatrix J;
    J.resize(m);
    split(x.data(), r.data(), &J);
    double largest = 0.0;
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < m; ++j)
        largest = std::max(largest, std::fabs(J.at(i, j)));
    // Central differences of every residual along unknown j with step s.
    const auto central = [&](int j, double s) {
      std::vector<double> shifted = x, up(at(m)), down(at(m)), d(at(m));
      shifted[at(j)] = x[at(j)] + s;
      split(shifted.data(), up.data(), nullptr);
      shifted[at(j)] = x[at(j)] - s;
      split(shifted.data(), down.data(), nullptr);
      for (int i = 0; i < m; ++i)
        d[at(i)] = (up[at(i)] - down[at(i)]) / (2.0 * s);
      return d;
    };
    for (int j = 0; j < m; ++j) {
      const std::vector<double> coarse = central(j, h);
      const std::vector<double> fine = central(j, 0.5 * h);
      for (int i = 0; i < m; ++i) {
        const double extrapolated = (4.0 * fine[at(i)] - coarse[at(i)]) / 3.0;
        EXPECT_NEAR(J.at(i, j), extrapolated, 1e-5 * largest) << "entry " << i << ", " << j;
      }
    }
  }
}

// A grid stream's two sides and the tangent plane of its vapour side at a
// feed: where the trials below start.
struct FeedRow {
  GridModel model;
  std::vector<double> z;
  double T, P;
};

std::string describe(const FeedRow& row) {
  return std::string(gridModelName(row.model)) + " at " + std::to_string(row.T) + " K, " +
         std::to_string(row.P) + " Pa";
}

struct PlaneAtFeed {
  explicit PlaneAtFeed(const FeedRow& row)
      : stream(makeGridStream(row.model)), probe(pascal(row.P), kelvin(row.T)) {
    auto& two = dynamic_cast<StreamTwo<FlashVlTx>&>(*stream);
    sides[0] = {&two.phase0().model(), two.phase0().phaseType()};
    sides[1] = {&two.phase1().model(), two.phase1().phaseType()};
    lnPhiAtFeed = probe.lnPhi(sides[0], row.z, lnphiZ, true);
    if (lnPhiAtFeed) plane.reset(probe, row.z, lnphiZ, &sides[0]);
  }
  PlaneAtFeed(const PlaneAtFeed&) = delete;
  PlaneAtFeed& operator=(const PlaneAtFeed&) = delete;

  std::unique_ptr<Stream> stream;
  Vurex::Streams::SidedModel sides[2];
  Vurex::Streams::FugacityProbe probe;
  std::vector<double> lnphiZ;
  bool lnPhiAtFeed = false;
  Vurex::Streams::TangentPlane plane;
};

// The tangent-plane test's trials, extrapolated every fifth step, against
// the conditions of their ends evaluated afresh: a trial that converges
// ends on a stationary point, ln W_i + ln phi_i(w) - d_i = 0, where
// tm = 1 - sum W; a trial of the reference's own side from the feed is the
// reference (tm = 0), and one that reaches the feed ends there with tm = 0
// within rounding. The vapour is the reference in every row, below and
// above the mixture's two-phase region.
TEST_F(FlashGridTableTest, TangentPlaneTrialsEndOnStationaryPointsOrTheReference) {
  const std::vector<double> co2Methane{0.5, 0.5, 0.0, 0.0, 0.0};
  const FeedRow rows[] = {
      {GridModel::pengRobinson, co2Methane, 230.0, 3e6},
      {GridModel::pengRobinson, co2Methane, 300.0, 5e6},
      {GridModel::redlichKwongSoave, naturalGas(), 200.0, 3e6},
      {GridModel::redlichKwongSoave, naturalGas(), 320.0, 1e6},
  };
  using Vurex::Streams::TangentPlane;
  // Inside the two-phase region the trials end away from the feed.
  int stationaryEnds = 0;
  for (const FeedRow& row : rows) {
    SCOPED_TRACE(describe(row));
    PlaneAtFeed at(row);
    ASSERT_TRUE(at.lnPhiAtFeed);
    const auto& sides = at.sides;
    auto& probe = at.probe;
    const std::vector<double>& lnphiZ = at.lnphiZ;
    TangentPlane& plane = at.plane;

    const TangentPlane::Trial feed = plane.run(sides[0], row.z, false);
    EXPECT_TRUE(feed.reached);
    EXPECT_EQ(feed.tm, 0.0);

    const std::vector<double> K = Vurex::Streams::wilsonKValues(row.P, row.T);
    std::vector<double> vapourLike(row.z.size()), liquidLike(row.z.size());
    for (std::size_t i = 0; i < row.z.size(); ++i) {
      vapourLike[i] = row.z[i] * K[i];
      liquidLike[i] = row.z[i] / K[i];
    }
    const struct {
      int side;
      const std::vector<double>& start;
    } trials[] = {{0, vapourLike}, {1, liquidLike}, {1, row.z}};
    for (const auto& t : trials) {
      const TangentPlane::Trial trial = plane.run(sides[t.side], t.start, false, t.side != 0);
      if (!trial.reached) continue;
      std::vector<double> w = trial.W;
      double sumW = 0.0;
      for (double v : w)
        sumW += v;
      for (double& v : w)
        v /= sumW;
      double distance = 0.0; // from the feed, squared
      for (std::size_t i = 0; i < w.size(); ++i)
        distance += (w[i] - row.z[i]) * (w[i] - row.z[i]);
      if (t.side == 0 && distance < 1e-12) {
        EXPECT_NEAR(trial.tm, 0.0, 1e-10) << "a trial at the feed";
        continue;
      }
      std::vector<double> lnphi;
      ASSERT_TRUE(probe.lnPhi(sides[t.side], w, lnphi, t.side != 0));
      double stationary = 0.0;
      for (std::size_t i = 0; i < w.size(); ++i) {
        if (!(row.z[i] > 0.0)) continue;
        const double d = std::log(row.z[i]) + lnphiZ[i];
        stationary = std::max(stationary, std::fabs(std::log(trial.W[i]) + lnphi[i] - d));
      }
      EXPECT_LT(stationary, 1e-8) << "trial of side " << t.side;
      EXPECT_NEAR(trial.tm, 1.0 - sumW, 1e-8) << "trial of side " << t.side;
      ++stationaryEnds;
    }
  }
  EXPECT_GE(stationaryEnds, 2);
}

// Whether the textbook cubic has a single root at feed z at (T, P): where
// it has, a model of either side takes the vapour reference's root on any
// root.
bool singleRootAtFeed(GridModel model, const std::vector<double>& z, double T, double P) {
  const textbook::Present present = textbook::presentIn(z);
  textbook::Flash flash(model == GridModel::pengRobinson ? textbook::Cubic::pengRobinson()
                                                         : textbook::Cubic::redlichKwongSoave(),
                        present.species);
  textbook::CubicMixture& m = flash.mixture();
  m.setState(T, P);
  const auto mix = m.mix(present.z.data());
  return m.roots(mix.A, mix.B).size() == 1;
}

// The liquid model's trial from the feed, on the root it finds, ends at the
// feed exactly where the textbook cubic has a single root there (with three,
// the liquid model takes its own). There the liquid model shares the
// reference's trivial solution: Wilson's liquid-like trial in it, stopped
// on its way there, tells what its whole run tells (below the threshold or
// not), and where the whole run ends at the feed the stopped one is within
// 1e-6 of it at tm = 0 within rounding. A stopped run where the trial
// forms a phase would hide it: the two-phase rows show it does not stop.
TEST_F(FlashGridTableTest, TrialsOfAModelSharingTheTrivialSolutionStopOnlyOnTheirWayToIt) {
  const std::vector<double> co2Methane{0.5, 0.5, 0.0, 0.0, 0.0};
  const std::vector<double> mostlyCo2{0.95, 0.05, 0.0, 0.0, 0.0};
  const FeedRow rows[] = {
      // Gases above their envelopes: the whole run ends at the feed.
      {GridModel::pengRobinson, naturalGas(), 300.0, 5e6},
      {GridModel::redlichKwongSoave, naturalGas(), 320.0, 1e6},
      // Three roots at the feed: the liquid model takes its own.
      {GridModel::pengRobinson, co2Methane, 230.0, 3e6},
      {GridModel::redlichKwongSoave, naturalGas(), 180.0, 3e6},
      {GridModel::pengRobinson, mostlyCo2, 250.0, 2.2e6},
      // A stable vapour whose liquid-like trial ends on a stationary point
      // of its own.
      {GridModel::redlichKwongSoave, naturalGas(), 200.0, 3e6},
      // Unstable feeds of one root: the trial forms a phase.
      {GridModel::pengRobinson, co2Methane, 250.0, 5e6},
      {GridModel::pengRobinson, naturalGas(), 192.0, 3.5e6},
      {GridModel::redlichKwongSoave, naturalGas(), 195.0, 4e6},
  };
  using Vurex::Streams::TangentPlane;
  constexpr double threshold = -1e-8;
  int shared = 0, notShared = 0;
  for (const FeedRow& row : rows) {
    SCOPED_TRACE(describe(row));
    PlaneAtFeed at(row);
    ASSERT_TRUE(at.lnPhiAtFeed);
    const auto& sides = at.sides;
    TangentPlane& plane = at.plane;
    const bool shares = singleRootAtFeed(row.model, row.z, row.T, row.P);
    EXPECT_EQ(plane.endedAtFeed(plane.run(sides[1], row.z, false)), shares);
    ++(shares ? shared : notShared);
    if (!shares) continue;
    const std::vector<double> K = Vurex::Streams::wilsonKValues(row.P, row.T);
    std::vector<double> liquidLike(row.z.size());
    for (std::size_t i = 0; i < row.z.size(); ++i)
      liquidLike[i] = row.z[i] / K[i];
    const TangentPlane::Trial whole = plane.run(sides[1], liquidLike, false);
    plane.shareTrivialSolution(sides[1]);
    const TangentPlane::Trial stopped = plane.run(sides[1], liquidLike, false);
    EXPECT_EQ(whole.tm < threshold, stopped.tm < threshold);
    EXPECT_EQ(whole.lowestTm < threshold, stopped.lowestTm < threshold);
    if (!plane.endedAtFeed(whole)) continue;
    double sumW = 0.0;
    for (double v : stopped.W)
      sumW += v;
    double distance = 0.0; // from the feed, squared
    for (std::size_t i = 0; i < row.z.size(); ++i)
      distance += (stopped.W[i] / sumW - row.z[i]) * (stopped.W[i] / sumW - row.z[i]);
    EXPECT_LT(distance, 1e-12);
    EXPECT_NEAR(stopped.tm, 0.0, 1e-10);
  }
  EXPECT_EQ(shared, 6);
  EXPECT_EQ(notShared, 3);
}

// ---- single-phase streams ---------------------------------------------------------------

struct SinglePhaseRow {
  const char* phaseType;
  const char* feedName;
  std::vector<double> z;
  double T, P;
};

// A single-phase stream of `row` calculated in PT.
std::unique_ptr<StreamOne> singlePhase(const SinglePhaseRow& row) {
  auto stream = makeStreamOne(row.phaseType);
  for (std::size_t i = 0; i < row.z.size(); ++i)
    stream->phase().x[i] = Value(row.z[i]);
  stream->phase().ndot = Value(1.0, "kmol/s");
  stream->pressure = pascal(row.P);
  stream->temperature = kelvin(row.T);
  stream->calculate(1);
  return stream;
}

std::string describe(const SinglePhaseRow& row) {
  std::ostringstream text;
  text << row.phaseType << ", " << row.feedName << " at " << row.T << " K, " << row.P << " Pa";
  return text.str();
}

const std::vector<double> methane{0.0, 1.0, 0.0, 0.0, 0.0};

// Dense single-phase states, each with one root of its equation and stable:
// vapour streams of methane and the natural gas at 200-250 K and 6-20 MPa,
// and PC-SAFT liquids of CO2/CH4 80/20 at 200 K and 5-20 MPa, reach the
// root: the model's own pressure at the answer's density is the set
// pressure (and the textbook equation's, for the cubics), rising with it.
TEST_F(FlashGridTableTest, DenseSinglePhaseStreamsReachTheirRoot) {
  std::vector<SinglePhaseRow> rows;
  for (const char* type :
       {"PhasePengRobinson<vapor>", "PhaseKwongRedlichSoave<vapor>", "PhaseGerg2004<vapor>"})
    for (const auto& [name, z] :
         {std::pair{"CH4", methane}, std::pair{"natural gas", naturalGas()}})
      for (double T : {200.0, 225.0, 250.0})
        for (double P : {6e6, 10e6, 15e6, 20e6})
          rows.push_back({type, name, z, T, P});
  for (double P : {5e6, 10e6, 15e6, 20e6})
    rows.push_back({"PhasePcsaft<liquid>", "CO2/CH4 80/20", {0.8, 0.2, 0.0, 0.0, 0.0}, 200.0, P});
  for (const SinglePhaseRow& row : rows) {
    SCOPED_TRACE(describe(row));
    const auto stream = singlePhase(row);
    if (!stream->errors().empty()) {
      ADD_FAILURE() << stream->errors().front();
      continue;
    }
    Phase::EosInterface& eos = *eosOf(&stream->phase());
    const std::vector<double> x = normalised(row.z);
    std::vector<Value> xv = values(x);
    const Value t = kelvin(row.T);
    eos.precompute(t, Vector(xv));
    const double beta = eos.beta().value();
    EXPECT_NEAR(eos.eos(t, Value(beta), Value(1.0)).value(), row.P, 1e-10 * row.P);
    EXPECT_GT(pressureSlope(eos, row.T, x, beta), 0.0);
    const std::string type = row.phaseType;
    if (type == "PhasePengRobinson<vapor>" || type == "PhaseKwongRedlichSoave<vapor>") {
      const textbook::Present present = textbook::presentIn(row.z);
      textbook::CubicMixture m(type == "PhasePengRobinson<vapor>"
                                   ? textbook::Cubic::pengRobinson()
                                   : textbook::Cubic::redlichKwongSoave(),
                               present.species);
      m.setState(row.T, row.P);
      const double rho = molarDensity(eos, row.T, x);
      EXPECT_NEAR(m.pressure(normalised(present.z), rho), row.P, 1e-10 * row.P);
    }
  }
}

// A liquid stream at a state where its equation has no liquid root (methane
// at 300 K and 0.1 MPa, far above its critical temperature and far below
// its critical density) ends with an error.
TEST_F(FlashGridTableTest, LiquidStreamWithoutALiquidRootEndsWithAnError) {
  const SinglePhaseRow rows[] = {
      {"PhaseGerg2004<liquid>", "CH4", methane, 300.0, 1e5},
  };
  for (const SinglePhaseRow& row : rows) {
    SCOPED_TRACE(describe(row));
    const auto stream = singlePhase(row);
    EXPECT_FALSE(stream->errors().empty());
  }
}

// ---- a gas condensate and natural gases of light alkanes ----------------------------------

// The component list of the condensate and the natural gases of light
// alkanes (FlashGrid.h).
class LightAlkanesGridTableTest : public ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    fillLightAlkaneComponents();
  }
};

// The split of every state, PH and PS from 20 K away: no false success,
// and at most 0.1 % of the rows ending with an error. The whole grids take
// minutes: run them with --gtest_also_run_disabled_tests. The default run
// holds the condensate's band below its cricondenbar and across its
// critical point, and some of the natural gases' states.
TEST_F(LightAlkanesGridTableTest, DISABLED_CondensatePengRobinsonRowsPassEveryCheck) {
  runGrids(GridModel::pengRobinson, condensateGrids(), 0.001);
}

TEST_F(LightAlkanesGridTableTest, DISABLED_CondensateRedlichKwongSoaveRowsPassEveryCheck) {
  runGrids(GridModel::redlichKwongSoave, condensateGrids(), 0.001);
}

TEST_F(LightAlkanesGridTableTest, DISABLED_NaturalGasRowsPassEveryCheck) {
  for (GridModel model : {GridModel::gerg2004, GridModel::pengRobinson})
    runGrids(model, naturalGasGrids(), 0.001);
}

TEST_F(LightAlkanesGridTableTest, CondensateBandRowsPassEveryCheck) {
  for (GridModel model : {GridModel::pengRobinson, GridModel::redlichKwongSoave})
    runGrids(model, condensateBand(), 0.001);
}

TEST_F(LightAlkanesGridTableTest, NaturalGasRowsAroundTheCriticalPointPassEveryCheck) {
  // Every k-th state of each gas: a GERG-2004 flash takes some 0.1 s.
  const auto everyKth = [](std::size_t k) {
    std::vector<Grid> grids;
    for (const Grid& grid : naturalGasGrids()) {
      Grid some(grid);
      some.points.clear();
      for (std::size_t i = 0; i < grid.points.size(); i += k)
        some.points.push_back(grid.points[i]);
      grids.push_back(some);
    }
    return grids;
  };
  runGrids(GridModel::pengRobinson, everyKth(5), 0.001);
  runGrids(GridModel::gerg2004, everyKth(22), 0.001);
}

// CH4/n-butane 70/30 over the component list of the light alkanes.
const std::vector<double> methaneButane{0.7, 0.0, 0.0, 0.3, 0.0, 0.0, 0.0};

// The states where the flash once failed or answered a single phase that a
// stability test splits: the condensate near its upper dew line (265 K,
// 11 MPa; 250 K, 10 MPa; 225 K, 7.915 MPa) and within 1e-4 of its boundary
// by the critical point (245 K: 10.1242, 10.1262 MPa; RKS 10.1821 MPa), the
// natural gases by their critical points (GERG-2004: 240 K, 9 MPa; 234 K,
// 8.4 MPa; the gas of seven at 230 K, 8 MPa), and GERG-2004's CH4/n-butane
// 70/30 at 320 K and 13 MPa, whose vapour root lay just inside the bound of
// the flash's vapour density, where the seed moved it off the root. PT, PH
// and PS from 20 K away pass every check of the table; at the states within
// 1e-4 of the boundary an error is allowed, a false success is not.
// GERG-2004's vapour fractions are also those of an independent GERG-2004
// flash written from the published equations (0.830481 and 0.427849, to
// its six digits), and for CH4/n-butane of gerg2004_split_reference.py
// beside this file (0.5192039).
TEST_F(LightAlkanesGridTableTest, StatesThatOnceFailedPassEveryCheck) {
  struct State {
    GridModel model;
    const std::vector<double>* z;
    double T, P;
    bool nearBoundary;
    double vapourFraction; // independent, or none
  };
  constexpr double none = -1.0;
  const State states[] = {
      {GridModel::pengRobinson, &condensate, 265.0, 11e6, false, none},
      {GridModel::pengRobinson, &condensate, 250.0, 10e6, false, none},
      {GridModel::pengRobinson, &condensate, 225.0, 7.915e6, false, none},
      {GridModel::pengRobinson, &condensate, 245.0, 10.1242e6, true, none},
      {GridModel::pengRobinson, &condensate, 245.0, 10.1262e6, true, none},
      {GridModel::redlichKwongSoave, &condensate, 245.0, 10.1821e6, true, none},
      {GridModel::gerg2004, &sixComponentGas, 240.0, 9e6, false, 0.830481},
      {GridModel::gerg2004, &sixComponentGas, 234.0, 8.4e6, false, 0.427849},
      {GridModel::gerg2004, &sevenComponentGas, 230.0, 8e6, false, none},
      {GridModel::gerg2004, &methaneButane, 320.0, 13e6, false, 0.5192039},
  };
  for (const State& state : states) {
    SCOPED_TRACE(std::string(gridModelName(state.model)) + " at " + std::to_string(state.T) +
                 " K, " + std::to_string(state.P) + " Pa");
    const Grid grid{"once failed", *state.z, {{state.T, state.P}}};
    // One state: the share of its few rows that take the fallback says little.
    runGrids(state.model, {grid}, state.nearBoundary ? 1.0 : 0.0, 1.0);
    if (state.vapourFraction == none) continue;
    const auto stream = makeGridStream(state.model);
    feed(*stream, *state.z, state.P, state.T);
    stream->calculate(1);
    ASSERT_TRUE(stream->errors().empty());
    EXPECT_NEAR(answerOf(*stream).alfa, state.vapourFraction, 5e-7);
  }
}

// Around the envelopes of two methane mixtures, where the split's
// substitution once circled its answer, settled on a split with a vapour
// fraction far beyond 1 (a negative flash: CH4/n-butane at 327 K and
// 13 MPa, 125), or held the denser phase in the vapour's model (GERG-2004's
// CH4/CO2 at 213 K, 6 MPa): their Newton solves ended at the iteration
// limit. CH4/CO2 80/20 at 200-220 K and 4.6-6.4 MPa (GERG-2004);
// CH4/n-butane 70/30 at 320-330 K and 12.6-13.8 MPa, the upper edge of its
// envelope (the cubic models and GERG-2004). PT, and PH and PS from 20 K
// below and above: no false success, at most 0.1 % of the rows ending with
// an error, at most 1 % of the PH and PS rows taking the fallback (GERG-2004's
// search on T from 20 K below once held the liquid of its start where that
// liquid had no root left, on its corrected pressure alone).
// CH4, C2H6, C3H8, n-C4H10, n-C5H12, CO2, N2. Each grid and model is a test
// of its own, so that the runner spreads them.
Grid methaneCo2Grid() {
  const std::vector<double> methaneCo2{0.8, 0.0, 0.0, 0.0, 0.0, 0.2, 0.0};
  Grid grid{"CH4/CO2 80/20", methaneCo2, rectangle(200.0, 220.0, 10, 4.6e6, 6.4e6, 9)};
  grid.points.push_back({213.0, 6.0e6});
  return grid;
}

Grid methaneButaneGrid() {
  return {"CH4/n-butane 70/30", methaneButane, rectangle(320.0, 330.0, 10, 12.6e6, 13.8e6, 12)};
}

// The same grid's points below or above 13.25 MPa, for GERG-2004, whose
// checks take longest.
Grid methaneButaneHalf(bool lower) {
  Grid half = methaneButaneGrid();
  half.name += lower ? " to 13.2 MPa" : " from 13.3 MPa";
  std::erase_if(half.points, [lower](const GridPoint& p) { return (p.P < 13.25e6) != lower; });
  return half;
}

TEST_F(LightAlkanesGridTableTest, MethaneCo2AroundItsEnvelopePassesEveryCheck) {
  runGrids(GridModel::gerg2004, {methaneCo2Grid()}, 0.001);
}

TEST_F(LightAlkanesGridTableTest,
       MethaneButaneAroundItsEnvelopeToItsMiddlePassesEveryCheckInGerg2004) {
  runGrids(GridModel::gerg2004, {methaneButaneHalf(true)}, 0.001);
}

TEST_F(LightAlkanesGridTableTest,
       MethaneButaneAroundItsEnvelopeFromItsMiddlePassesEveryCheckInGerg2004) {
  runGrids(GridModel::gerg2004, {methaneButaneHalf(false)}, 0.001);
}

TEST_F(LightAlkanesGridTableTest, MethaneButaneAroundItsEnvelopePassesEveryCheckInTheCubics) {
  for (GridModel model : {GridModel::pengRobinson, GridModel::redlichKwongSoave})
    runGrids(model, {methaneButaneGrid()}, 0.001);
}

// The natural gas CO2/CH4/N2 6/90/4 across its envelope, 160-200 K at
// 1-5 MPa. GERG-2004's PH at the enthalpy of 190 K and 4 MPa (two phases)
// from 210 K once ended at 188.7735 K on a single vapour that a liquid trial
// on its own side of the critical density splits (its trials on any root
// slid onto the vapour's and the trivial solution). PT, and PH and PS from
// 20 K below and above, pass every check; GERG-2004's PH and PS answers
// split as a fresh PT stream does at their temperature. At most 1 % of the
// PH and PS rows take the fallback: GERG-2004's search on T from below
// once held the liquid of its start where its model had no liquid root
// left, on its corrected pressure alone, and took it at 9 % of them.
TEST_F(FlashGridTableTest, NaturalGasAcrossItsEnvelopePassesEveryCheck) {
  const Grid grid{"natural gas CO2/CH4/N2 6/90/4 envelope", naturalGas(),
                  rectangle(160.0, 200.0, 8, 1e6, 5e6, 8)};
  for (GridModel model : {GridModel::gerg2004, GridModel::pengRobinson})
    runGrids(model, {grid}, 0.001);
}

// The Gibbs energy over RT of a stream's answer, sum z_i ln (x_i phi_i), from
// the model of a phase that holds something, evaluated directly at its
// density (equal fugacities make either phase of a split give it).
double gibbsOverRT(Stream& stream) {
  const Answer a = answerOf(stream);
  const bool vapour = a.alfa > 0.5;
  Phase::Generic* phase = vapour ? a.phase0 : a.phase1;
  const std::vector<double> x = normalised(vapour ? a.y : a.x);
  const std::vector<double> lnphi = lnPhiAt(phase, a.T, a.P, x, eosOf(phase)->beta().value());
  double g = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (a.z[i] > 0.0) g += a.z[i] * (std::log(x[i]) + lnphi[i]);
  return g;
}

// The cold natural gas in GERG-2004 has two splits at one state: the vapour
// beside a liquid of methane and beside a liquid of CO2 (its 6 %). A fresh
// PT flash once answered the one of higher Gibbs energy with no error
// (150 K, 1 MPa: the methane liquid, vapour fraction 0.570, 0.0108 RT above
// the CO2 liquid's 0.947, which warm starts from 5 and 10 K away reach;
// 175 K, 2.5 MPa and 180 K, 3 MPa the other way round), and PH and PS from
// 20 K away searched along the lower one for the higher one's set-point in
// vain. The fresh answer's Gibbs energy, evaluated on the model directly,
// is not above that of the answers the stream reaches from 5 and 10 K away,
// and PT, PH and PS at 150 K and 1 MPa pass every check of the table.
TEST_F(FlashGridTableTest, ColdNaturalGasTakesTheSplitOfLeastGibbsEnergy) {
  const GridPoint states[] = {{150.0, 1e6}, {175.0, 2.5e6}, {180.0, 3e6}};
  for (const GridPoint& state : states) {
    SCOPED_TRACE(std::to_string(state.T) + " K, " + std::to_string(state.P) + " Pa");
    const auto fresh = makeGridStream(GridModel::gerg2004);
    feed(*fresh, naturalGas(), state.P, state.T);
    fresh->calculate(1);
    ASSERT_TRUE(fresh->errors().empty());
    const double least = gibbsOverRT(*fresh);
    for (double offset : {-10.0, -5.0, 5.0, 10.0}) {
      const auto warm = makeGridStream(GridModel::gerg2004);
      feed(*warm, naturalGas(), state.P, state.T + offset);
      warm->calculate(1);
      warm->temperature = kelvin(state.T);
      warm->calculate(1);
      if (!warm->errors().empty()) continue;
      EXPECT_LE(least, gibbsOverRT(*warm) + 1e-9) << "from " << state.T + offset << " K";
    }
  }
  runGrids(GridModel::gerg2004, {{"cold natural gas", naturalGas(), {{150.0, 1e6}}}}, 0.0, 0.0);
}

// GERG-2004 over the whole natural-gas grid (147 states, 150-350 K at
// 0.5-10 MPa), the liquid, the envelope and the dense and light gas. From
// 20 K below, a search on T that held the cold liquid past its spinodal
// once crept tens of kelvin beyond the answer before coming back. PH and PS
// from 20 K below and from 20 K above both find the grid's temperature
// again (so land on the same answer) and pass every check on the model's
// own equations; at most 1 % of the rows end with an error.
TEST_F(FlashGridTableTest, Gerg2004NaturalGasRowsFromBothSidesPassEveryCheck) {
  const Grid grid{"natural gas CO2/CH4/N2 6/90/4", naturalGas(), naturalGasPoints()};
  runGrids(GridModel::gerg2004, {grid});
}

// The cold natural gas in GERG-2004 where a vapour and two liquids, one of
// methane and one of CO2, form: the best split of two phases leaves a
// liquid trial below its tangent plane, which a two-phase stream cannot
// hold. The trial's distance from each phase of the fresh PT answer, by
// the check here, is that of gerg2004_third_phase_reference.py (the
// independent GERG-2004 in 20 digits) at the answer's phase rounded to six
// digits: 130 K, 0.5 MPa (a methane liquid beside a little vapour; a CO2
// liquid at 33.13 kmol/m3) -0.844464; 135 K, 0.5 MPa -0.0080357 and
// 160 K, 1.5 MPa -0.0022539 (a vapour beside a CO2 liquid; a methane
// liquid). Each answer ends with an error or a warning saying so. At
// 135 K and 140 K, 1 MPa the two liquids alone are the answer: the script
// finds their fugacities equal (to 5e-13 at the answer's compositions), the
// densities there those of the answer, and a vapour trial against the
// methane liquid stationary above its plane (tm 0.269733 and 0.129548): no
// vapour forms. A vapour beside a CO2 liquid, or one liquid of the feed,
// once stood there, unstable. PT, PH and PS pass every other check of the
// table or carry it.
TEST_F(FlashGridTableTest, ColdNaturalGasOfThreePhasesIsNoTwoPhaseAnswer) {
  struct ThreePhaseRow {
    GridPoint state;
    double distance; // of the reference script
  };
  const ThreePhaseRow rows[] = {
      {{130.0, 5e5}, -0.844464}, {{135.0, 5e5}, -0.0080357}, {{160.0, 1.5e6}, -0.0022539}};
  struct TwoLiquidsRow {
    GridPoint state;
    double methaneLiquid, co2Liquid; // kmol/m3, of the reference script
  };
  const TwoLiquidsRow twoLiquids[] = {{{135.0, 1e6}, 24.177736, 32.781005},
                                      {{140.0, 1e6}, 23.701161, 32.412706}};
  Grid grid{"cold natural gas of three phases", naturalGas(), {}};
  // The gas flashed on GERG-2004 at `state`, which the grid keeps.
  const auto flashedAt = [&](const GridPoint& state) {
    grid.points.push_back(state);
    auto stream = makeGridStream(GridModel::gerg2004);
    feed(*stream, naturalGas(), state.P, state.T);
    stream->calculate(1);
    return stream;
  };
  for (const TwoLiquidsRow& row : twoLiquids) {
    const GridPoint& state = row.state;
    SCOPED_TRACE(std::to_string(state.T) + " K, " + std::to_string(state.P) + " Pa");
    const auto stream = flashedAt(state);
    EXPECT_TRUE(stream->errors().empty());
    EXPECT_EQ(threePhaseWarning(*stream), "");
    const Phases p = phasesOf(*stream);
    ASSERT_TRUE(p.present[0] && p.present[1]);
    EXPECT_NEAR(p.rho[0] / row.methaneLiquid, 1.0, 1e-6);
    EXPECT_NEAR(p.rho[1] / row.co2Liquid, 1.0, 1e-6);
  }
  for (const ThreePhaseRow& row : rows) {
    const GridPoint& state = row.state;
    SCOPED_TRACE(std::to_string(state.T) + " K, " + std::to_string(state.P) + " Pa");
    const auto stream = flashedAt(state);
    if (!stream->errors().empty()) continue;
    EXPECT_NE(threePhaseWarning(*stream), "");
    const Phases p = phasesOf(*stream);
    ASSERT_TRUE(p.present[0] && p.present[1]);
    const double betas[2] = {eosOf(p.a.phase0)->beta().value(), eosOf(p.a.phase1)->beta().value()};
    Phase::Generic* phases[2] = {p.a.phase0, p.a.phase1};
    for (int k = 0; k < 2; ++k) {
      Answer own = p.a;
      own.z = p.comp[k];
      const double tm = lowestTangentPlaneDistance(own, phases[k], betas[k], p.a.phase0);
      EXPECT_NEAR(tm, row.distance, 1e-3 * std::fabs(row.distance)) << "phase " << k;
    }
  }
  runGrids(GridModel::gerg2004, {grid}, 1.0, 1.0);
}

} // namespace
} // namespace flashtest
