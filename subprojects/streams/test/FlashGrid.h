#pragma once
// The grid of states over which the vapour-liquid streams are flashed by the
// grid tests and the flash benchmark: five feeds of the kernel's components
// (CO2, CH4, H2O, N2, O2; no water) at 34 (T, P) points around and away
// from their phase envelopes; a gas condensate and natural gases of light
// alkanes around their upper dew lines and critical points; and the stream
// types that flash them.

#include "FlashTestFixture.h"
#include "StreamTwoTestSupport.h"

#include "vurex/phases/PcsaftParameters.h"
#include "vurex/test/CriticalComponents.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace flashtest {

struct GridFeed {
  const char* name;
  std::vector<double> z; // CO2, CH4, H2O, N2, O2
};

inline const std::vector<GridFeed>& gridFeeds() {
  static const std::vector<GridFeed> feeds{
      {"CO2/CH4 50/50", {0.5, 0.5, 0.0, 0.0, 0.0}},
      {"CO2/N2/O2 80/15/5", {0.8, 0.0, 0.0, 0.15, 0.05}},
      {"CO2/CH4/N2/O2 10/70/15/5", {0.1, 0.7, 0.0, 0.15, 0.05}},
      {"CH4/N2 90/10", {0.0, 0.9, 0.0, 0.1, 0.0}},
      {"CO2/CH4/N2 30/60/10", {0.3, 0.6, 0.0, 0.1, 0.0}},
  };
  return feeds;
}

struct GridPoint {
  double T; // K
  double P; // Pa
};

// Eight temperatures at four pressures, and two more points.
inline const std::vector<GridPoint>& gridPoints() {
  static const std::vector<GridPoint> points = [] {
    std::vector<GridPoint> p;
    for (double P : {5e5, 2e6, 4e6, 5e6})
      for (double T : {200.0, 215.0, 220.0, 230.0, 240.0, 250.0, 265.0, 300.0})
        p.push_back({T, P});
    p.push_back({230.0, 3e6});
    p.push_back({250.0, 7e6});
    return p;
  }();
  return points;
}

// Around the envelope of CO2/CH4 50/50: 195 to 265 K every 5 K at 2 and 4 MPa.
inline const std::vector<GridPoint>& envelopePoints() {
  static const std::vector<GridPoint> points = [] {
    std::vector<GridPoint> p;
    for (double P : {2e6, 4e6})
      for (int k = 0; k <= 14; ++k)
        p.push_back({195.0 + 5.0 * k, P});
    return p;
  }();
  return points;
}

// A natural gas over the same components: CO2/CH4/N2 6/90/4.
inline const std::vector<double>& naturalGas() {
  static const std::vector<double> z{0.06, 0.90, 0.0, 0.04, 0.0};
  return z;
}

// The natural gas's grid: 21 temperatures 150 to 350 K every 10 K at seven
// pressures 0.5, 1, 2, 3, 5, 7 and 10 MPa (147 states), from the liquid
// through the envelope to the dense and the light gas.
inline const std::vector<GridPoint>& naturalGasPoints() {
  static const std::vector<GridPoint> points = [] {
    std::vector<GridPoint> p;
    for (double P : {5e5, 1e6, 2e6, 3e6, 5e6, 7e6, 1e7})
      for (int k = 0; k <= 20; ++k)
        p.push_back({150.0 + 10.0 * k, P});
    return p;
  }();
  return points;
}

// A feed over a grid of states.
struct Grid {
  std::string name;
  std::vector<double> z;
  std::vector<GridPoint> points;
};

// T0 to T1 [K] in nT steps at P0 to P1 [Pa] in nP steps, both ends included.
inline std::vector<GridPoint> rectangle(double T0, double T1, int nT, double P0, double P1,
                                        int nP) {
  std::vector<GridPoint> p;
  for (int j = 0; j <= nP; ++j)
    for (int k = 0; k <= nT; ++k)
      p.push_back({T0 + (T1 - T0) * k / nT, P0 + (P1 - P0) * j / nP});
  return p;
}

// Every grid: the five feeds, the CO2/CH4 envelope, the natural gas and two
// near-critical grids of 187 states each (11 temperatures at 17 pressures
// 0.1 MPa apart), where the phases' densities come close.
inline std::vector<Grid> allGrids() {
  std::vector<Grid> grids;
  for (const GridFeed& f : gridFeeds())
    grids.push_back({f.name, f.z, gridPoints()});
  grids.push_back({"CO2/CH4 50/50 envelope", {0.5, 0.5, 0.0, 0.0, 0.0}, envelopePoints()});
  grids.push_back({"natural gas CO2/CH4/N2 6/90/4", naturalGas(), naturalGasPoints()});
  grids.push_back({"near-critical CO2/CH4 50/50",
                   {0.5, 0.5, 0.0, 0.0, 0.0},
                   rectangle(250.0, 270.0, 10, 7.0e6, 8.6e6, 16)});
  grids.push_back({"near-critical CO2/N2 90/10",
                   {0.9, 0.0, 0.0, 0.1, 0.0},
                   rectangle(290.0, 300.0, 10, 8.0e6, 9.6e6, 16)});
  return grids;
}

// ---- a gas condensate and natural gases of light alkanes --------------------------------

// CH4, C2H6, C3H8, n-C4H10, n-C5H12, CO2, N2: the kernel's methane, carbon
// dioxide and nitrogen, the other alkanes from the critical constants and
// acentric factors of Poling, Prausnitz and O'Connell (5th ed., App. A),
// named as GERG-2004 knows them; the list replaces the global one.
inline void fillLightAlkaneComponents() {
  components.clear();
  components.add(new purecomps::methane("CH4"));
  components.add(makeCriticalComponent("ethane", 305.32, 48.72e5, 0.099));
  components.add(makeCriticalComponent("propane", 369.83, 42.48e5, 0.152));
  components.add(makeCriticalComponent("n-butane", 425.12, 37.96e5, 0.200));
  components.add(makeCriticalComponent("n-pentane", 469.70, 33.70e5, 0.252));
  components.add(new purecomps::CO2("CO2", true));
  components.add(new purecomps::N2("N2", true));
}

// A gas condensate CH4/C2H6/C3H8/nC4/nC5/CO2/N2 80/7/5/3/2/2/1. Its upper
// dew line (textbook flash) runs from about 230 K, 8.5 MPa through the
// critical point near 245 K, 10.12 MPa (Peng-Robinson; 10.18 MPa
// Redlich-Kwong-Soave) to the cricondenbar near 270 K, 11.3 MPa (11.5 MPa).
inline const std::vector<double> condensate{0.80, 0.07, 0.05, 0.03, 0.02, 0.02, 0.01};
// Natural gases: CH4/C2H6/C3H8/nC4/CO2/N2 80/8/5/3/2/2, critical near
// 235 K and 8.5 MPa, and a leaner one of seven components.
inline const std::vector<double> sixComponentGas{0.80, 0.08, 0.05, 0.03, 0.0, 0.02, 0.02};
inline const std::vector<double> sevenComponentGas{0.85, 0.07, 0.04, 0.015, 0.005, 0.01, 0.01};

// The condensate's whole grid: 200-400 K every 10 K at 1-15 MPa every
// 1 MPa, and the band of the upper dew line refined, 226-290 K every 2 K at
// 7.5-11.7 MPa every 0.1 MPa (1,734 states).
inline std::vector<Grid> condensateGrids() {
  return {
      {"condensate", condensate, rectangle(200.0, 400.0, 20, 1e6, 15e6, 14)},
      {"condensate upper dew line", condensate, rectangle(226.0, 290.0, 32, 7.5e6, 11.7e6, 42)}};
}

// Where the condensate's flash once failed most (a quarter of the states):
// 260-274 K every 2 K at 10.5-11.5 MPa every 0.25 MPa, below the
// cricondenbar; and a strip across the critical point, 241-249 K every
// 2 K at 9.8-10.4 MPa every 0.1 MPa.
inline std::vector<Grid> condensateBand() {
  return {{"condensate below the cricondenbar", condensate,
           rectangle(260.0, 274.0, 7, 10.5e6, 11.5e6, 4)},
          {"condensate at the critical point", condensate,
           rectangle(241.0, 249.0, 4, 9.8e6, 10.4e6, 6)}};
}

// The natural gases around their critical points: 226-246 K every 2 K at
// 7-9.6 MPa every 0.2 MPa (154 states each).
inline std::vector<Grid> naturalGasGrids() {
  return {{"natural gas of six", sixComponentGas, rectangle(226.0, 246.0, 10, 7e6, 9.6e6, 13)},
          {"natural gas of seven", sevenComponentGas, rectangle(226.0, 246.0, 10, 7e6, 9.6e6, 13)}};
}

// Gives the components in use, in order, the PC-SAFT parameters of the
// rows (anything with m, sigma and epsk), k_ij 0.
template <class Rows>
void setPcsaftParameters(const Rows& rows) {
  const int n = static_cast<int>(std::size(rows));
  Phase::PcsaftParameters::resize(n);
  int i = 0;
  for (const auto& row : rows) {
    Phase::PcsaftParameters::m[i] = row.m;
    Phase::PcsaftParameters::sigma[i] = row.sigma;
    Phase::PcsaftParameters::epsk[i] = row.epsk;
    ++i;
  }
}

// The PC-SAFT parameters of the kernel's components (Gross and Sadowski,
// 2001; water a non-associating stand-in, never in a feed here), k_ij 0.
inline void setPcsaftParameters() {
  struct Row {
    double m, sigma, epsk;
  };
  const Row rows[] = {{2.0729, 2.7852, 169.21},
                      {1.0000, 3.7039, 150.03},
                      {1.0656, 3.0007, 366.51},
                      {1.2053, 3.3130, 90.96},
                      {1.1217, 3.2098, 114.96}};
  setPcsaftParameters(rows);
}

// The tables as the kernel leaves them: no component in use, every
// parameter 0.
inline void clearPcsaftParameters() {
  Phase::PcsaftParameters::resize(0);
  std::fill(std::begin(Phase::PcsaftParameters::m), std::end(Phase::PcsaftParameters::m), 0.0);
  std::fill(std::begin(Phase::PcsaftParameters::sigma), std::end(Phase::PcsaftParameters::sigma),
            0.0);
  std::fill(std::begin(Phase::PcsaftParameters::epsk), std::end(Phase::PcsaftParameters::epsk),
            0.0);
}

// The kernel's five components with the grid streams' PC-SAFT parameters.
class KernelPcsaftComponentsTest : public KernelComponentsTest {
 protected:
  void SetUp() override {
    KernelComponentsTest::SetUp();
    setPcsaftParameters();
  }
  void TearDown() override {
    clearPcsaftParameters();
    KernelComponentsTest::TearDown();
  }
};

// The stream types of the grid.
enum class GridModel { pengRobinson, redlichKwongSoave, ideal, pcsaft, gerg2004 };

inline const char* gridModelName(GridModel model) {
  switch (model) {
  case GridModel::pengRobinson:
    return "Peng-Robinson";
  case GridModel::redlichKwongSoave:
    return "Redlich-Kwong-Soave";
  case GridModel::ideal:
    return "ideal";
  case GridModel::pcsaft:
    return "PC-SAFT";
  case GridModel::gerg2004:
    return "GERG-2004";
  }
  return "";
}

constexpr PhaseTypes redlichKwongSoave{"PhaseKwongRedlichSoave<vapor>",
                                       "PhaseKwongRedlichSoave<liquid>"};
constexpr PhaseTypes pcsaft{"PhasePcsaft<vapor>", "PhasePcsaft<liquid>"};
constexpr PhaseTypes gerg2004{"PhaseGerg2004<vapor>", "PhaseGerg2004<liquid>"};

inline std::unique_ptr<Stream> makeGridStream(GridModel model) {
  switch (model) {
  case GridModel::pengRobinson:
    return makeStreamTwo<FlashVlTx>(pengRobinson);
  case GridModel::redlichKwongSoave:
    return makeStreamTwo<FlashVlTx>(redlichKwongSoave);
  case GridModel::ideal:
    return makeStreamTwo<FlashVlT>(idealVapourLiquid);
  case GridModel::pcsaft:
    return makeStreamTwo<FlashVlTx>(pcsaft);
  case GridModel::gerg2004:
    return makeStreamTwo<FlashVlTx>(gerg2004);
  }
  return nullptr;
}

// A stream of registered type `type` holding 1 kmol/s of fractions z at T
// [K] and P [Pa], set for a PT flash and not yet flashed.
template <class StreamType = Stream>
std::unique_ptr<StreamType> makeFedStream(const std::string& type, const char* description,
                                          const std::vector<double>& z, double T, double P) {
  std::unique_ptr<Node> node =
      NodeFactory::create(type, Defaults("S", description), 0, nullptr, nullptr, nullptr);
  std::unique_ptr<StreamType> stream(&dynamic_cast<StreamType&>(*node.release()));
  Phase::Mass& total = *stream->totalPhase();
  for (std::size_t i = 0; i < z.size(); ++i)
    total.frac(static_cast<int>(i)) = Vurex::Value(z[i]);
  total.totalFlow() = Vurex::Value(1.0, total.totalFlow().units());
  stream->temperature = Vurex::Value(T, "K");
  stream->pressure = Vurex::Value(P, "Pa");
  stream->flashoption = std::string("PT");
  return stream;
}

} // namespace flashtest
