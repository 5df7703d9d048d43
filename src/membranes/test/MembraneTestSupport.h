#pragma once
// The harness of the membrane tests: the registered types (streams, units,
// flowsheets and the membrane models), the reference feed, a one-side module
// between three streams of a test flowsheet and the comparison helpers.

#include "FlowsheetTestSupport.h"
#include "UnitTestSupport.h"

#include "membranes/MembraneRegistration.h"
#include "membranes/OneSideMembrane.h"
#include "vurex/phases/MassMolar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace membranetest {

using unittest::TestFlowsheet;
using Vurex::Value;

// The kernel's components in list order.
enum Component : std::size_t { CO2 = 0, CH4 = 1, H2O = 2, N2 = 3, O2 = 4 };

inline void registerMembraneTestTypes() {
  static const bool done = [] {
    flowsheettest::registerTestTypes();
    static const MembraneRegistration::Guard membraneTypes;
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

} // namespace membranetest
