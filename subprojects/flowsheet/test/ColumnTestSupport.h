#pragma once
// Helpers of the distillation tests: a two-component test list whose vapour
// pressures differ by a factor of three, a column or a section placed in a
// host flowsheet with its feed and product streams, and readers of the
// column's streams.

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MultiStageTestSupport.h"
#include "vurex/components/ComponentPdippr.h"
#include "vurex/flowsheet/Column.h"
#include "vurex/flowsheet/ColumnSection.h"
#include "vurex/flowsheet/RatingColumnTraySieve.h"
#include "vurex/phases/MassMolarProperties.h"

namespace columntest {

using namespace multistagetest;

// A water-like component whose vapour pressure is `volatility` times that
// of water at every temperature (the Antoine constant raised by its
// logarithm); all its other properties are water's.
inline ComponentGeneric* waterLike(const std::string& name, double volatility) {
  return new ComponentPdippr(
      name, Value(18.01528, "kg/kmol"), Value(2.2055e7, "Pa"), Value(647.13, "K"),
      Value(322.001937520331, "kg/m3"), Value(0.0), Value(0.0188308, "m3/kmol"),
      Value(-2.41814e8, "J/kmol"), Value(-2.2859e8, "J/kmol"), Value(5.2053e7, "J/kg"),
      Value(0.229), Value(0.344861),
      {73.649 + std::log(volatility), -7258.2, 0, 0, -7.3037, 4.1653e-6, 2, 273.16, 647.13},
      Parameters(-2558.7254408, 1954.64102748, -573.43988184, 81.5422031, -5.6045238, 0.14904476),
      Parameters(-0.432, 0.0057255, -8.078e-6, 1.861e-9, 0, 273.16, 633.15),
      Parameters(0.0021606, 0.76839, 3940.5, -445340, 0, 273.16, 1073.15),
      Parameters(-52.843, 3703.6, 5.866, -5.879e-29, 10, 273.16, 646.15),
      Parameters(6.1839e-7, 0.67779, 847.23, -73930, 0, 273.16, 1073.15),
      Parameters(0.18548, 2.717, -3.554, 2.047, 0, 273.16, 647.13), Parameters(0.0, 0.0));
}

// The light component (index 0) and the heavy one (index 1).
constexpr int light = 0;
constexpr int heavy = 1;

// The flowsheet fixture on the two-component list; the kernel's list comes
// back afterwards.
class TwoComponentTest : public FlowsheetTest {
 protected:
  void SetUp() override {
    FlowsheetTest::SetUp();
    components.clear();
    components.add(waterLike("LIGHT", 3.0));
    components.add(waterLike("HEAVY", 1.0));
  }
  void TearDown() override {
    fillKernelComponents();
    FlowsheetTest::TearDown();
  }
};

// Creation settings of a column.
inline Defaults columnSettings(int stages, int feedStage,
                               const std::map<std::string, std::string>& strings = {
                                   {"typeU", "StreamIdealLiquidVapor"},
                                   {"typeW", "StreamLiquid"}}) {
  Defaults d("COL", "column under test");
  // A negative count stands for a missing setting.
  if (stages >= 0) d.setInteger("stages", stages);
  if (feedStage >= 0) d.setInteger("feedStage", feedStage);
  for (const auto& [name, value] : strings)
    d.setString(name, value);
  return d;
}

// A host at id 700 holding the column "COL" (of registered type `type`) with its feed "F" and
// products "DV", "D" and "B" on the column's port synonyms.
struct ColumnHost {
  std::unique_ptr<TestFlowSheet> host;
  Column* column = nullptr;

  explicit ColumnHost(Defaults settings, bool connected = true,
                      const std::string& type = "Column") {
    host = makeRootAt("TestFlowSheet", Defaults("HOST", "host"), 700);
    host->addUnit(type, std::move(settings));
    column = &dynamic_cast<Column&>(host->at("COL"));
    if (!connected) return;
    host->addStream("StreamIdealLiquidVapor", Defaults("F", "feed"), "source", "out", "COL",
                    "feed");
    host->addStream("StreamVapor", Defaults("DV", "vapour distillate"), "COL", "vdistillate",
                    "sink", "in");
    host->addStream("StreamLiquid", Defaults("D", "liquid distillate"), "COL", "ldistillate",
                    "sink", "in");
    host->addStream("StreamLiquid", Defaults("B", "bottoms"), "COL", "bottom", "sink", "in");
  }
  Stream& stream(const std::string& tag) { return streamOf(*host, tag); }
  Stream& inner(const std::string& tag) { return streamOf(*column, tag); }
};

inline double ndotOf(Stream& stream) {
  return stream.Q("Tphase.ndot").value();
}
inline double ndotOf(Stream& stream, int component) {
  return ndotOf(stream) * stream.totalPhase()->frac(component).value();
}
inline double enthalpyFlowOf(Stream& stream) {
  return mdotOf(stream) * unittest::hOf(stream);
}

} // namespace columntest

namespace columntest {

// The temperature [K] between 280 and 640 K where the sum over the
// components of z_i K_i (bubble point) or z_i / K_i (dew point) at P [Pa]
// is 1, by bisection; the sum falls with T at the dew point and rises at the
// bubble point.
inline double phaseBoundaryTemperature(const std::vector<double>& z, double P, bool dew) {
  double low = 280.0;
  double high = 640.0;
  for (int k = 0; k < 100; ++k) {
    const double T = (low + high) / 2.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < z.size(); ++i) {
      const double K = components[static_cast<int>(i)]->kvli(kelvin(T), pascal(P)).value();
      sum += dew ? z[i] / K : z[i] * K;
    }
    ((dew ? sum > 1.0 : sum < 1.0) ? low : high) = T;
  }
  return (low + high) / 2.0;
}

// Where the liquid of mole fractions z starts to boil at P [Pa].
inline double bubbleTemperature(const std::vector<double>& z, double P) {
  return phaseBoundaryTemperature(z, P, false);
}

// Where the vapour of mole fractions z starts to condense at P [Pa].
inline double dewTemperature(const std::vector<double>& z, double P) {
  return phaseBoundaryTemperature(z, P, true);
}

// The temperature [K] at which the PT flash of `stream` (composition z,
// pressure P) has the molar vapour fraction `alfa`, by bisection between the
// bubble point and 40 K above it.
inline double temperatureAtVapourFraction(Stream& stream, const std::vector<double>& z, double P,
                                          double alfa) {
  double low = bubbleTemperature(z, P);
  double high = low + 40.0;
  for (int k = 0; k < 60; ++k) {
    const double T = (low + high) / 2.0;
    unittest::feed(stream, z, 1.0, T, P);
    const double fraction =
        dynamic_cast<FlashBase&>(stream).Fraction(Vurex::Utility::PhaseIndex::vapor, true).value();
    (fraction < alfa ? low : high) = T;
  }
  return (low + high) / 2.0;
}

} // namespace columntest
