#pragma once
// The harness of the membrane tests: the types they create by name (streams,
// phases, units, reactions, the terminator, the test flowsheets and the
// membrane models, each by its library's own registration), the reference
// feed and sweep, feeds given as molar flows, a one-side module between three
// streams of a test flowsheet, a small test flowsheet that feeds both inlets
// of a two-side membrane model placed in it, and the comparison and trace
// helpers.

#include "FlowsheetTestSupport.h"
#include "SolutionTestSupport.h"
#include "UnitTestSupport.h"

#include "membranes/MembraneRegistration.h"
#include "membranes/OneSideMembrane.h"
#include "vurex/components/ListComponents.h"
#include "vurex/phases/MassMolar.h"
#include "vurex/units/MultiReactionRegistration.h"
#include "vurex/units/ReactionRegistration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace membranetest {

using flowsheettest::TestFlowSheet;
using unittest::TestFlowsheet;
using Vurex::Value;

// The kernel's components in list order.
enum Component : std::size_t { CO2 = 0, CH4 = 1, H2O = 2, N2 = 3, O2 = 4 };

// Every type the membrane tests create by name.
inline void registerMembraneTestTypes() {
  static const bool done = [] {
    flowsheettest::registerTestTypes();
    static const ReactionRegistration::Guard reactions;
    static const MultiReactionRegistration::Guard multiReactions;
    static const MembraneRegistration::Guard membranes;
    return true;
  }();
  (void)done;
}

// The reference gas: 15 % CO2 and 85 % N2 (mole fractions).
inline const std::vector<double>& referenceGas() {
  static const std::vector<double> z{0.15, 0.0, 0.0, 0.85, 0.0};
  return z;
}
inline const std::vector<double>& nitrogen() {
  static const std::vector<double> z{0.0, 0.0, 0.0, 1.0, 0.0};
  return z;
}

// A feed of mole fractions z with the molar flow ndot [kmol/s], flashed at
// T [K] and P [Pa].
inline void molarFeed(Stream& stream, const std::vector<double>& z, double ndot, double T,
                      double P) {
  Phase::Mass& total = *stream.totalPhase();
  for (std::size_t i = 0; i < z.size(); ++i)
    total.frac(static_cast<int>(i)) = Value(z[i]);
  total.totalFlow() = Value(ndot, "kmol/s");
  stream.temperature = kelvin(T);
  stream.pressure = pascal(P);
  stream.flashoption = std::string("PT");
  stream.flowoption = Vurex::Utility::MassBalanceMode::entry(stream.representation()).first;
  stream.go(1, 0);
}

// The reference feed: 0.01 kmol/s of the reference gas at 298.15 K, 5 bar.
inline void referenceFeed(Stream& stream) {
  molarFeed(stream, referenceGas(), 0.01, 298.15, 5e5);
}

inline double molarFlow(const Stream& stream) {
  return stream.totalPhase()->totalFlow().value();
}
inline double componentFlow(const Stream& stream, std::size_t i) {
  return stream.totalPhase()->flow(static_cast<int>(i)).value();
}
inline double moleFraction(const Stream& stream, std::size_t i) {
  return stream.totalPhase()->frac(static_cast<int>(i)).value();
}

inline double relativeDifference(double a, double b) {
  const double scale = std::max(std::fabs(a), std::fabs(b));
  return scale == 0.0 ? 0.0 : std::fabs(a - b) / scale;
}

// The reference permeances: CO2 1000 GPU, N2 50 GPU, the others 1 GPU.
template <class Unit>
void setReferencePermeances(Unit& unit) {
  unit.permeance[CO2] = Value(1000.0, "GPU");
  unit.permeance[N2] = Value(50.0, "GPU");
}

// A one-side module M ("GM") of a test flowsheet with the reference feed on
// "feed", the permeate on "permeate" and the retentate on "retentate", the
// reference permeances, "Ppermeate" 1 bar and no pressure drop.
template <class M>
struct OneSideCase {
  TestFlowsheet fs;
  M& unit;
  Stream& feed;
  Stream& permeate;
  Stream& retentate;

  explicit OneSideCase(Defaults defaults = Defaults("GM", "test membrane"))
      : unit(fs.unit<M>(defaults)), feed(fs.stream("StreamVapor", "FEED")),
        permeate(fs.stream("StreamVapor", "PERMEATE")),
        retentate(fs.stream("StreamVapor", "RETENTATE")) {
    referenceFeed(feed);
    TestFlowsheet::attach(unit, feed, "feed");
    TestFlowsheet::attach(unit, permeate, "permeate");
    TestFlowsheet::attach(unit, retentate, "retentate");
    setReferencePermeances(unit);
  }

  double split(std::size_t i) const { return unit.outSplit[0][i].value(); }

  // Calculates until "stageCutEst" equals "stageCut" (secant steps on the
  // difference), as the enclosing flowsheet's assignment makes it.
  void closeStageCut() {
    double x0 = unit.stageCutEst.value();
    unit.go(1, 0);
    double f0 = unit.stageCut.value() - x0;
    double x1 = unit.stageCut.value();
    for (int k = 0; k < 100; ++k) {
      unit.stageCutEst = Value(x1);
      unit.go(1, 0);
      const double f1 = unit.stageCut.value() - x1;
      if (std::fabs(f1) < 1e-15) return;
      const double x2 = x1 - f1 * (x1 - x0) / (f1 - f0);
      x0 = x1;
      f0 = f1;
      x1 = x2;
    }
    ADD_FAILURE() << "stage cut not closed";
  }
};

class MembraneTest : public unittest::UnitTest {
 protected:
  void SetUp() override {
    unittest::UnitTest::SetUp();
    registerMembraneTestTypes();
  }
};

// Components: 0 CO2, 1 CH4, 2 H2O, 3 N2, 4 O2.
constexpr std::size_t co2 = 0;
constexpr std::size_t n2 = 3;

// A gas of mole fractions z at T [K] and P [Pa] with the molar flow ndot
// [kmol/s].
struct Gas {
  std::vector<double> z;
  double ndot;
  double T;
  double P;
};

// The reference feed and sweep.
inline Gas referenceFeed() {
  return {.z = {0.15, 0.0, 0.0, 0.85, 0.0}, .ndot = 0.01, .T = 298.15, .P = 5e5};
}
inline Gas referenceSweep() {
  return {.z = {0.0, 0.0, 0.0, 1.0, 0.0}, .ndot = 0.001, .T = 298.15, .P = 1e5};
}

inline const Phase::MassMolar& molar(const Stream& stream) {
  return dynamic_cast<const Phase::MassMolar&>(*stream.totalPhase());
}
inline double ndotOf(const Stream& stream) {
  return molar(stream).ndot.value();
}
inline double flowOf(const Stream& stream, std::size_t i) {
  return molar(stream).ndotcomps[i].value();
}
inline double fractionOf(const Stream& stream, std::size_t i) {
  return molar(stream).x[i].value();
}

// Sets `stream` to `gas` (flashed at PT); a gas without flow keeps its
// fractions.
inline void molarFeed(Stream& stream, const Gas& gas) {
  unittest::feed(stream, gas.z, 1.0, gas.T, gas.P);
  stream *= Value(gas.ndot / ndotOf(stream));
  stream.go(1, 0);
}

// Permeances CO2 1000 GPU and N2 50 GPU, the others left as they are.
template <class M>
void referencePermeances(M& model) {
  model.permeance[co2] = Value(1000.0, "GPU");
  model.permeance[n2] = Value(50.0, "GPU");
}

// Whether every quantity of `object` (and of its subtree) is a number.
inline bool allFinite(const Node& node) {
  if (const auto* object = dynamic_cast<const Object*>(&node)) {
    for (const auto& [tag, q] : object->quantities()) {
      if (!std::isfinite(q->value())) return false;
    }
  }
  for (const auto& [tag, child] : node.children()) {
    if (!allFinite(*child)) return false;
  }
  return true;
}

// A root test flowsheet "FS" holding the two-side model "C" of `type`
// (with the creation settings `defaults`), fed at "retein" by "FEED" and at
// "permin" by "SWEEP"; the products "RET" ("reteout") and "PERM"
// ("permout") go to "sink".
class TestBed {
 public:
  TestBed(const std::string& type, Defaults defaults, const Gas& feed, const Gas& sweep) {
    registerMembraneTestTypes();
    fs = flowsheettest::makeRoot("TestFlowSheet", Defaults("FS", "membrane test bed"));
    defaults.tag = "C";
    defaults.description = "membrane model";
    fs->addUnit(type, defaults);
    fs->addStream("StreamVapor", Defaults("FEED", "feed"), "source", "out", "C", "retein");
    fs->addStream("StreamVapor", Defaults("SWEEP", "sweep"), "source", "out", "C", "permin");
    fs->addStream("StreamVapor", Defaults("RET", "retentate"), "C", "reteout", "sink", "in");
    fs->addStream("StreamVapor", Defaults("PERM", "permeate"), "C", "permout", "sink", "in");
    molarFeed(stream("FEED"), feed);
    molarFeed(stream("SWEEP"), sweep);
  }
  Stream& stream(const std::string& tag) { return dynamic_cast<Stream&>(fs->at(tag)); }
  template <class M>
  M& model() {
    return dynamic_cast<M&>(fs->at("C"));
  }

  std::unique_ptr<TestFlowSheet> fs;
};

// A trace line: the operation, its level and the start of its message.
struct TraceLine {
  std::string function;
  int level;
  std::string message;
};

// What `f` prints on standard output at the global verbosity `verbosity`
// (the verbosity is set back however `f` ends).
template <class F>
std::string printedAt(int verbosity, F f) {
  struct Restore {
    int saved = globalVerbosity;
    ~Restore() { globalVerbosity = saved; }
  } restore;
  globalVerbosity = verbosity;
  return flowsheettest::printed(f);
}

// Expects in `out`, printed at `verbosity`, each of `expected` whose level
// is at most `verbosity`, in that order, and none of the others.
inline void expectTraceLines(const std::string& out, const std::vector<TraceLine>& expected,
                             int verbosity) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  const auto startsWith = [](const std::string& line, const std::string& head) {
    return line.compare(0, head.size(), head) == 0;
  };
  auto next = lines.begin();
  for (const TraceLine& line : expected) {
    const std::string head = line.function + " " +
                             std::string(static_cast<std::size_t>(line.level), '*') + " " +
                             line.message;
    const auto is = [&](const std::string& printed) { return startsWith(printed, head); };
    if (line.level > verbosity) {
      EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), is))
          << head << " at verbosity " << verbosity;
      continue;
    }
    const auto found = std::find_if(next, lines.end(), is);
    EXPECT_TRUE(found != lines.end())
        << head << " at verbosity " << verbosity << " (in this order)\n"
        << out;
    if (found != lines.end()) next = found + 1;
  }
}

// The trace lines of one `go` of the two-side module `type` with full tag
// `fullTag`: go around pre_calculate (the lines `estimates` first, then the
// share and factor of every component), the exchanger and post_calculate.
inline std::vector<TraceLine> twoSideModuleTrace(const std::string& type,
                                                 const std::string& fullTag,
                                                 const std::vector<TraceLine>& estimates = {}) {
  const std::string go = type + "::go";
  const std::string pre = type + "::pre_calculate";
  const std::string post = type + "::post_calculate";
  const std::string entered = "Entered for " + fullTag;
  std::vector<TraceLine> expected = {{go, 3, entered}, {pre, 3, entered}};
  for (const TraceLine& line : estimates)
    expected.push_back({pre, line.level, line.message});
  for (int i = 0; i < NCOMPONENTS; ++i) {
    const std::string index = "[" + std::to_string(i) + "] = ";
    expected.push_back({pre, 5, "theta" + index});
    expected.push_back({pre, 5, "permeationFactor" + index});
  }
  // clang-format off
  expected.insert(expected.end(), {
      {pre,  4, "Done"},
      {post, 3, entered},
      {post, 4, "Done"},
      {go,   4, "Done"}});
  // clang-format on
  return expected;
}

} // namespace membranetest
