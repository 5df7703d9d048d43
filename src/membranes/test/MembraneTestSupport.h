#pragma once
// The harness of the membrane tests: the types they create by name (streams,
// phases, units, reactions, the terminator, the test flowsheets and the
// membrane models, each by its library's own registration), feeds given as
// molar flows, the reference feed and sweep, and a small test flowsheet
// that feeds both inlets of a two-side membrane model placed in it.

#include "../../../subprojects/flowsheet/test/FlowsheetTestSupport.h"
#include "../../../subprojects/flowsheet/test/SolutionTestSupport.h"

#include "membranes/MembraneRegistration.h"

#include "vurex/components/ListComponents.h"
#include "vurex/phases/MassMolar.h"
#include "vurex/units/MultiReactionRegistration.h"
#include "vurex/units/ReactionRegistration.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace membranetest {

using flowsheettest::TestFlowSheet;
using Vurex::Value;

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

// Relative difference of a and b against the larger magnitude (0 for two
// zeros).
inline double relative(double a, double b) {
  const double scale = std::max(std::fabs(a), std::fabs(b));
  return scale == 0.0 ? 0.0 : std::fabs(a - b) / scale;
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

// The membrane tests' fixture: the kernel's components and the types.
class MembraneTest : public unittest::UnitTest {
 protected:
  void SetUp() override {
    unittest::UnitTest::SetUp();
    registerMembraneTestTypes();
  }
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

} // namespace membranetest
