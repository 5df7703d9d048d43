// PH and PS set-points beyond what a model reaches between the flash's
// temperature bounds (50 and 1500 K) are refused with an error naming the
// bound they lie beyond, after the search on the temperature and a bracket
// check at the bound, or (where the Newton steps of the first attempt reach
// them beyond the bound) answered there with the warning that the state
// lies outside the models' range; set-points just inside still meet their
// temperature. CH4/n-butane 70/30 at 5 MPa in Peng-Robinson, PC-SAFT and
// GERG-2004. Each set-point is the enthalpy or entropy of a fresh PT flash
// of the same stream at a temperature (the invariant: PT and PH or PS
// agree), moved beyond the bound:
//   - above the upper bound by a tenth of the span between the coldest
//     state and the upper bound;
//   - below the coldest state by 1.3e8 J/kmol or 1e6 J/(kmol K). The
//     coldest state is the lower bound in Peng-Robinson, 100 K in PC-SAFT
//     and GERG-2004, whose PT flashes of this feed have no answer at 50 K.
//     From 100 K down to 50 K those would take a heat capacity of
//     2.6e6 J/(kmol K) (1.3e8 J/kmol over 50 K; for the entropy 1e6 / ln 2,
//     1.4e6), more than ten times that of the liquid (about 8e4 from the
//     liquids' own, CH4 about 55 and n-butane about 130 J/(mol K) near
//     their boiling points), so no state between the bounds meets them.

#include "FlashGrid.h"
#include "PcsaftPureReference.h"
#include "StreamTwoTestFixture.h"

#include "vurex/phases/MassMolarProperties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace flashtest {
namespace unreachablesetpoint {

Phase::MassMolarProperties& totalOf(Stream& stream) {
  return *stream.totalProperties();
}

// CH4 and n-butane, with their PC-SAFT parameters (Gross and Sadowski, 2001).
class UnreachableSetPointTest : public ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    components.add(new purecomps::methane("CH4"));
    components.add(makeCriticalComponent("n-butane", 425.12, 37.96e5, 0.200));
    const pcsaftreference::Fluid fluids[] = {pcsaftreference::methane, pcsaftreference::nButane};
    setPcsaftParameters(fluids);
  }
  void TearDown() override {
    clearPcsaftParameters();
    ComponentsTest::TearDown();
  }
};

const std::vector<double> feedFractions{0.7, 0.3};
constexpr double pressure = 5e6;         // Pa
constexpr double enthalpyBeyond = 1.3e8; // J/kmol
constexpr double entropyBeyond = 1e6;    // J/(kmol K)

struct Caloric {
  double H; // J/kmol
  double S; // J/(kmol K)
};

// The totals of a PT flash of a fresh stream of `model` at T [K].
Caloric ptCaloric(GridModel model, double T) {
  const auto stream = makeGridStream(model);
  feed(*stream, feedFractions, pressure, T);
  stream->calculate(1);
  EXPECT_TRUE(stream->errors().empty()) << "PT at " << T << " K: " << stream->errors().front();
  return {totalOf(*stream).H.value(), totalOf(*stream).S.value()};
}

enum class Where { belowTheColdest, justAboveTheColdest, justBelowUpperBound, aboveUpperBound };

const char* describe(Where where) {
  switch (where) {
  case Where::belowTheColdest:
    return "below the coldest state";
  case Where::justAboveTheColdest:
    return "just above the coldest state";
  case Where::justBelowUpperBound:
    return "just below the upper bound";
  case Where::aboveUpperBound:
    return "above the upper bound";
  }
  return "";
}

void expectMet(Stream& stream, double T) {
  ASSERT_TRUE(stream.errors().empty()) << stream.errors().front();
  EXPECT_NEAR(stream.temperature.value(), T, 1e-6 * T);
}

// Refused with an error naming the bound; or, where Newton's steps in the
// flash's own mode reach the set-point beyond the bound (they are not held
// to the bounds), that answer with the warning that it lies outside the
// models' range. Never an answer between the bounds.
void expectRefused(Stream& stream, bool below) {
  const std::string bound =
      below ? "lower temperature bound 50 K" : "upper temperature bound 1500 K";
  if (stream.errors().empty()) {
    const double T = stream.temperature.value();
    EXPECT_TRUE(below ? T < minimumTemperature.value() : T > maximumTemperature.value()) << T;
    ASSERT_FALSE(stream.warnings().empty());
    EXPECT_NE(stream.warnings().front().find("outside the range of validity"), std::string::npos)
        << stream.warnings().front();
    return;
  }
  const std::string& error = stream.errors().front();
  EXPECT_NE(error.find(bound), std::string::npos) << error;
  EXPECT_NE(error.find(below ? "below" : "above"), std::string::npos) << error;
}

struct Model {
  GridModel model;
  double coldest; // K
};

TEST_F(UnreachableSetPointTest, SetPointsBeyondTheTemperatureBoundsAreRefusedNamingTheBound) {
  const double lowerBound = minimumTemperature.value();
  const double upperBound = maximumTemperature.value();
  const Model models[] = {{GridModel::pengRobinson, lowerBound},
                          {GridModel::pcsaft, 100.0},
                          {GridModel::gerg2004, 100.0}};
  for (const Model& m : models) {
    const Caloric coldest = ptCaloric(m.model, m.coldest);
    const Caloric upper = ptCaloric(m.model, upperBound);
    for (const char* mode : {"PH", "PS"}) {
      const bool ph = std::string(mode) == "PH";
      const double atColdest = ph ? coldest.H : coldest.S;
      const double atUpper = ph ? upper.H : upper.S;
      ASSERT_GT(atUpper, atColdest);
      for (Where where : {Where::belowTheColdest, Where::justAboveTheColdest,
                          Where::justBelowUpperBound, Where::aboveUpperBound}) {
        SCOPED_TRACE(std::string(gridModelName(m.model)) + " " + mode + ", set-point " +
                     describe(where));
        double setPoint = 0.0;
        double T = 0.0; // the temperature the set-point must find; 0 where refused
        switch (where) {
        case Where::belowTheColdest:
          setPoint = atColdest - (ph ? enthalpyBeyond : entropyBeyond);
          break;
        case Where::justAboveTheColdest:
          T = m.coldest + 2.0;
          break;
        case Where::justBelowUpperBound:
          T = upperBound - 2.0;
          break;
        case Where::aboveUpperBound:
          setPoint = atUpper + 0.1 * (atUpper - atColdest);
          break;
        }
        if (T > 0.0) {
          const Caloric inside = ptCaloric(m.model, T);
          setPoint = ph ? inside.H : inside.S;
        }
        // Started in the middle of the range, as a stream with no answer yet.
        const auto stream = makeGridStream(m.model);
        feed(*stream, feedFractions, pressure, 300.0, mode);
        if (ph)
          totalOf(*stream).H = perKmol(setPoint);
        else
          totalOf(*stream).S = perKmolKelvin(setPoint);
        stream->calculate(1);
        if (T > 0.0)
          expectMet(*stream, T);
        else
          expectRefused(*stream, where == Where::belowTheColdest);
      }
    }
  }
}

} // namespace unreachablesetpoint
} // namespace flashtest
