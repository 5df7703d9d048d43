// Derivatives the rating models carry against central finite differences,
// in the phase quantities they read ("mdot", "vdot", "rho", "cp"), away
// from the switches of the correlations. The Dukler reading carries none:
// U2 of the condensing shell follows the condensate density but not its
// flow.

#include "HeatTransferTestSupport.h"

#include "vurex/value/Active.h"

#include <functional>

namespace {

using namespace unittest;

// Solves an exchanger once and then differentiates single results of its rating with respect to
// single stream quantities, in two ways. The helper below takes a live quantity and a function
// that recalculates the rating, and returns the carried derivative beside the numeric one. The
// table test demands that both agree; the last test takes a pair where they must differ.
struct DerivativePair {
  double automatic;
  double numeric;
};

// d f / d x by the seeded direction and by fourth-order differences.
DerivativePair derivatives(Value& x, const std::function<Value()>& f) {
  const double x0 = x.value();
  // The step scales with the value, 2e-4 for x0 = 2, so x must not be zero: the quotient below
  // would then be 0 / 0.
  const double h = 1e-4 * std::abs(x0);
  // Pushed before x is seeded and popped after the last evaluation; the two calls belong together.
  pushActiveState(1);
  x.scalar().seed(0);
  const double automatic = f().scalar().derivative(0);
  // The direction is cleared first, so that the evaluations below only move the value of x.
  x.scalar().unseed(0);
  auto at = [&](double v) {
    x.scalar().setValue(v);
    return f().value();
  };
  // The weights cancel the error terms below h^4. For f = x^2 at 1 the sum is 32h - 8h = 24h, and
  // over 12h that gives 2.
  const double numeric =
      (-at(x0 + 2 * h) + 8 * at(x0 + h) - 8 * at(x0 - h) + at(x0 - 2 * h)) / (12 * h);
  // x refers to a quantity in use by the caller, so the shifted value must not stay behind.
  x.scalar().setValue(x0);
  popActiveState();
  return {automatic, numeric};
}

class RatingDerivativeTest : public UnitTest {};

TEST_F(RatingDerivativeTest, ResultsFollowThePhaseQuantities) {
  struct Row {
    const char* rating;
    bool liquidUtility; // hot water instead of condensing steam
    const char* stream; // of the exchanger: in1, out1, in2, out2
    const char* quantity;
    const char* result;
  };
  // clang-format off
  const Row rows[] = {
      {.rating = "RatingHeatShellAndTubeHeater", .liquidUtility = false, .stream = "in1", .quantity = "Tphase.mdot", .result = "U1"},
      {.rating = "RatingHeatShellAndTubeHeater", .liquidUtility = false, .stream = "in1", .quantity = "Tphase.rho", .result = "deltaP_1"},
      {.rating = "RatingHeatShellAndTubeHeater", .liquidUtility = false, .stream = "out1", .quantity = "Lphase.cp", .result = "U1"},
      {.rating = "RatingHeatShellAndTubeHeater", .liquidUtility = false, .stream = "in1", .quantity = "Tphase.vdot", .result = "deltaP_F1"},
      {.rating = "RatingHeatShellAndTubeHeater", .liquidUtility = false, .stream = "in2", .quantity = "Tphase.vdot", .result = "deltaP_2"},
      {.rating = "RatingHeatShellAndTubeHeater", .liquidUtility = false, .stream = "in2", .quantity = "Tphase.rho", .result = "deltaP_2"},
      {.rating = "RatingHeatShellAndTubeHeater", .liquidUtility = false, .stream = "out2", .quantity = "Tphase.rho", .result = "U2"},
      {.rating = "RatingHeatShellAndTubeThermosiphon", .liquidUtility = false, .stream = "out1", .quantity = "Vphase.mdot", .result = "U1"},
      {.rating = "RatingHeatShellAndTubeThermosiphon", .liquidUtility = false, .stream = "out1", .quantity = "Vphase.vdot", .result = "deltaP_1"},
      {.rating = "RatingHeatShellAndTubeThermosiphon", .liquidUtility = false, .stream = "out1", .quantity = "Vphase.rho", .result = "deltaP_1"},
      {.rating = "RatingHeatShellAndTubeThermosiphon", .liquidUtility = false, .stream = "in1", .quantity = "Tphase.mdot", .result = "U1"},
      {.rating = "RatingHeatShellAndTubeRecovery", .liquidUtility = true, .stream = "in2", .quantity = "Tphase.vdot", .result = "U2"},
      {.rating = "RatingHeatShellAndTubeRecovery", .liquidUtility = true, .stream = "out2", .quantity = "Tphase.rho", .result = "deltaP_2"},
      {.rating = "RatingHeatShellAndTubeRecovery", .liquidUtility = true, .stream = "in2", .quantity = "Tphase.cp", .result = "U2"},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.rating) + " d" + row.result + "/d" + row.stream + "." +
                 row.quantity);
    // Each row builds its own exchanger, so no state passes from one row to the next.
    ExchangerCase plant;
    plant.ratings = {row.rating};
    if (row.liquidUtility) {
      plant.utilityIn = plant.utilityOut = "StreamLiquid";
      plant.utilityP = 10e5;
    }
    Exchanger x(plant);
    // The geometry has to be in place before go(), which solves the state the derivatives are
    // taken around.
    reboilerGeometry(x.rating(0));
    x.go();
    ASSERT_TRUE(x.rating(0).errors().empty()) << x.rating(0).errors().front();
    const std::string s = row.stream;
    // Whatever is not one of the first three names ends up at out2.
    Stream& stream = s == "in1"    ? x.in1()
                     : s == "out1" ? x.out1()
                     : s == "in2"  ? x.in2()
                                   : x.out2();
    ShellAndTube& r = x.rating(0);
    // preCalculate() reads the shifted stream quantity again and rewrites the result. The stream
    // itself is not solved anew, so the derivative is that of the rating alone.
    const DerivativePair d = derivatives(stream.Q(row.quantity), [&] {
      r.preCalculate();
      return Value(r.Q(row.result));
    });
    // Without this a result that ignores the quantity would pass below as 0 against 0.
    EXPECT_NE(d.numeric, 0.0);
    EXPECT_NEAR(d.automatic, d.numeric, 1e-6 * std::abs(d.numeric))
        << "automatic " << d.automatic << " numeric " << d.numeric;
  }
}

// This pair is left out of the table above, since the agreement asked for there cannot hold for
// it.
TEST_F(RatingDerivativeTest, CondensingFilmCoefficientIgnoresTheCondensateFlow) {
  ExchangerCase plant;
  plant.ratings = {"RatingHeatShellAndTubeHeater"};
  Exchanger x(plant);
  reboilerGeometry(x.rating(0));
  x.go();
  ShellAndTube& r = x.rating(0);
  const DerivativePair d = derivatives(x.out2().Q("Tphase.mdot"), [&] {
    r.preCalculate();
    return Value(r.U2);
  });
  // Compared exactly: a tolerance could hide a small derivative that is carried after all.
  EXPECT_EQ(d.automatic, 0.0) << "the reading carries no derivatives";
  EXPECT_NE(d.numeric, 0.0) << "the reading itself changes with the flow";
}

} // namespace
