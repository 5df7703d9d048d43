/*
 * Checks the maps between a physical value x and its scaled value X, with their derivatives, for
 * the scaling modes. Known points pin single values; the round-trip test then needs no expected
 * numbers, because it plays X, x, dX and dx against one another and against a finite difference.
 * The remaining tests cover precision near the ends of the rational map and the errors of setup:
 * ranges are judged before the mode, and a mode that setup refused stays stored, so later calls of
 * the maps fail too.
 */
#include "vurex/core/Scaler.h"

#include "vurex/utility/Error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using Mode = Scaler::Mode;
using V = Vurex::Utility::ScalingModeValues;

// Evaluation points in the usual ranges of the modes.
struct MapCase {
  Mode mode;
  double xmin, xmax, ymin, ymax;
  double x;     // physical value
  double X;     // expected scaled value
  double slope; // expected dX(x); NaN when not checked
};

// Has to be tested with std::isnan, since NaN compares unequal even to itself.
const double unchecked = std::numeric_limits<double>::quiet_NaN();

TEST(Scaler, MapsKnownPoints) {
  // Worked values: 775 is the middle of 50 to 1500 and 5.5 that of 1 to 10. For the power mode
  // 100^0.5 = 10, so 25 maps to 5 with the slope 0.5 / 5 = 0.1.
  const MapCase cases[] = {
      {V::linear, 50, 1500, 1, 10, 775, 5.5, 9.0 / 1450.0},
      {V::linear, 50, 1500, 1, 10, 50, 1, unchecked},
      {V::linear, 50, 1500, 1, 10, 1500, 10, unchecked},
      {V::power, 1, 100, 1, 10, 25, 5, 0.1},
      {V::power, 1, 100, 1, 10, 1, 1, unchecked},
      {V::arctangent, 0, 2, 0, 2, 1, 1, unchecked},
      {V::arctangent, 0, 2, 0, 2, 2, 2, unchecked},
      {V::arctangent, 0, 2, 0, 2, 0, 0, unchecked},
      {V::arctangentpower, 0, 2, 0, 2, 2, 2, unchecked},
      {V::arctangentpower, 0, 2, 0, 2, 1, 1, unchecked},
      {V::log, 1, 1000, 0, 3, 10, 1, unchecked},
      {V::log, 1, 1000, 0, 3, 1000, 3, unchecked},
      {V::rational, 0, 2, 0, 10, 1, 5, unchecked},
      {V::noscaling, 0, 1, 0, 1, 42, 42, 1},
  };
  for (const MapCase& c : cases) {
    const Scaler s(c.mode, c.xmin, c.xmax, c.ymin, c.ymax);
    SCOPED_TRACE(s.modeName().first + " x = " + std::to_string(c.x));
    // The tolerance is relative for magnitudes above 1 and absolute below, so that an expected
    // value of 0 still leaves room for rounding.
    EXPECT_NEAR(s.X(c.x), c.X, 1e-12 * std::max(1.0, std::fabs(c.X)));
    EXPECT_NEAR(s.x(c.X), c.x, 1e-9 * std::max(1.0, std::fabs(c.x)));
    if (!std::isnan(c.slope)) {
      EXPECT_NEAR(s.dX(c.x), c.slope, 1e-15);
    }
  }
}

TEST(Scaler, PowerParameterAndRationalMidPoint) {
  // The exponent that turns the ratio 100 of the x range into the ratio 10 of the y range: ln 10 /
  // ln 100 = 0.5.
  EXPECT_DOUBLE_EQ(Scaler(V::power, 1, 100, 1, 10).parameter(), 0.5);
  const Scaler rational(V::rational, 0, 2, 0, 10);
  EXPECT_EQ(rational.x(5), 1.0);
  EXPECT_EQ(rational.dx(5), 1.0);
  // The bounds-exclusive modes map the open interval onto the real line.
  EXPECT_GT(rational.X(2.0 - 1e-9), 1e8);
  const Scaler exclusive(V::arctangentExclusive, 0, 2, 0, 2);
  EXPECT_LT(exclusive.x(-1e12), 1e-9);
  EXPECT_GT(exclusive.x(1e12), 2 - 1e-9);
}

// Every mode: x(X(x)) = x, dX(x)·dx(X(x)) = 1, and dX is the slope of X.
TEST(Scaler, RoundTripsAndInverseDerivatives) {
  struct Range {
    Mode mode;
    double xmin, xmax, ymin, ymax;
  };
  // The last two rows cover a power range that is negative throughout and a logarithm over six
  // decades whose scaled bounds include 0, which the logarithm allows for y but not for x.
  const Range ranges[] = {
      {V::noscaling, 50, 1500, 1, 10},
      {V::linear, 50, 1500, 1, 10},
      {V::power, 50, 1500, 1, 10},
      {V::arctangent, 50, 1500, 1, 10},
      {V::arctangentExclusive, 50, 1500, 1, 10},
      {V::arctangentpower, 50, 1500, 1, 10},
      {V::rational, 50, 1500, 1, 10},
      {V::log, 50, 1500, 1, 10},
      {V::power, -100, -1, -10, -1},
      {V::log, 1e-6, 1, -5, 0},
  };
  for (const Range& r : ranges) {
    const Scaler s(r.mode, r.xmin, r.xmax, r.ymin, r.ymax);
    // The fractions stay off 0 and 1, where the bounds-exclusive modes have no finite value;
    // 0.4999 and 0.5 test the middle and a point just beside it.
    for (double t : {0.013, 0.2, 0.4999, 0.5, 0.73, 0.987}) {
      const double x = r.xmin + t * (r.xmax - r.xmin);
      SCOPED_TRACE(s.modeName().first + " x = " + std::to_string(x));
      const double y = s.X(x);
      EXPECT_NEAR(s.x(y), x, 1e-9 * std::max(1.0, std::fabs(x)));
      EXPECT_NEAR(s.dX(x) * s.dx(y), 1.0, 1e-8);
      // The step stays small enough that x - h remains inside the range: in the logarithmic row
      // the lowest x is about 0.013 and h is 1e-6.
      const double h = 1e-6 * std::max(1.0, std::fabs(x));
      const double slope = (s.X(x + h) - s.X(x - h)) / (2 * h);
      EXPECT_NEAR(s.dX(x), slope, 1e-5 * std::max(1.0, std::fabs(slope)));
    }
  }
}

// A value of the rational map close to an end, where x is a small number
// (a thin gas's reduced density over (0, 1)), comes back from its scaled
// value to the relative precision of the scaled value, at both ends.
TEST(Scaler, RationalInverseKeepsTheRelativePrecisionNearAnEnd) {
  const Scaler s(V::rational, 0, 1, 1, 10);
  for (double x : {1e-3, 1e-5, 1.19e-8, 3e-12, 1e-15}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(s.x(s.X(x)) / x, 1.0, 1e-14);
    // Near the upper end the distance to it keeps its precision.
    const double near1 = 1.0 - x;
    // Divides by 1.0 - near1 and not by x, because near1 is already rounded: for x = 1e-15 it lies
    // 9 · 1.11e-16 = 9.99e-16 below 1, off by 0.08 %. At that distance the inverse must return the
    // very same double to pass.
    EXPECT_NEAR((1.0 - s.x(s.X(near1))) / (1.0 - near1), 1.0, 1e-9);
  }
}

struct InvalidCase {
  // An int, so that the table can also hold a number that names no mode.
  int mode;
  double xmin, xmax, ymin, ymax;
  const char* text;
};

TEST(Scaler, RejectsInvalidRangesWithTheirMessages) {
  // The row with mode 9 and equal x bounds expects the range message, which fixes the order of the
  // checks: the bounds are compared before the mode is looked at.
  const InvalidCase cases[] = {
      {V::linear, 1, 1, 0, 1, "xmin and xmax must be different"},
      {9, 1, 1, 0, 1, "xmin and xmax must be different"},
      {V::linear, 0, 1, 2, 2, "ymin and ymax must be different"},
      {V::power, 0, 10, 1, 2, "xmin must be non-null with Vurex::Utility::ScalingMode::power"},
      {V::power, -10, 0, 1, 2, "xmax must be non-null with Vurex::Utility::ScalingMode::power"},
      {V::power, -1, 10, 1, 2,
       "xmin and xmax must have the same sign with Vurex::Utility::ScalingMode::power"},
      {V::power, 1, 10, 0, 2, "ymin must be non-null with Vurex::Utility::ScalingMode::power"},
      {V::power, 1, 10, 2, 0, "ymax must be non-null with Vurex::Utility::ScalingMode::power"},
      {V::power, 1, 10, -1, 2,
       "ymin and ymax must have the same sign with Vurex::Utility::ScalingMode::power"},
      {V::log, 0, 10, 1, 2, "xmin must be non-null with Vurex::Utility::ScalingMode::log"},
      {V::log, -10, 0, 1, 2, "xmax must be non-null with Vurex::Utility::ScalingMode::log"},
      {V::log, -1, 10, 1, 2,
       "xmin and xmax must have the same sign with Vurex::Utility::ScalingMode::log"},
  };
  for (const InvalidCase& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      Scaler(Mode(c.mode), c.xmin, c.xmax, c.ymin, c.ymax);
      ADD_FAILURE() << "no error";
    } catch (const ErrorScaler& e) {
      // The error names setup although the constructor was called, because the constructor leaves
      // the checking to it.
      EXPECT_EQ(e.message(), std::string("Error was thrown by function: Scaler::setup\n"
                                         "Error type: Scaler error") +
                                 c.text + "\n");
    }
  }
}

TEST(Scaler, UnknownModeRaisesSmartEnumErrorAfterTheRangeChecks) {
  try {
    // The bounds are valid here, so the unknown mode is what remains to be refused.
    Scaler(Mode(9), 0, 1, 0, 1);
    ADD_FAILURE() << "no error";
  } catch (const ErrorSmartEnum& e) {
    EXPECT_EQ(e.message(), "Error was thrown by function: Scaler::setup\n"
                           "Smart enumerator error: Unrecognized scaling mode: Null\n");
  }
  // setup stores the mode before it validates: the maps then refuse it too.
  Scaler s(V::linear, 0, 1, 0, 1);
  EXPECT_THROW(s.setup(Mode(9), 0, 1, 0, 1), ErrorSmartEnum);
  // Pairs each map with its name, since the error must name the map that was called and not setup.
  struct MapCall {
    const char* function;
    double (Scaler::*map)(double) const;
  };
  for (const MapCall& call :
       {MapCall{"Scaler::X", &Scaler::X}, MapCall{"Scaler::x", &Scaler::x},
        MapCall{"Scaler::dX", &Scaler::dX}, MapCall{"Scaler::dx", &Scaler::dx}}) {
    try {
      (s.*call.map)(0.5);
      ADD_FAILURE() << call.function;
    } catch (const ErrorSmartEnum& e) {
      EXPECT_EQ(e.message(), std::string("Error was thrown by function: ") + call.function +
                                 "\nSmart enumerator error: Unrecognized scaling mode: Null\n");
    }
  }
}

} // namespace
