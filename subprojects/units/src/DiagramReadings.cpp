// The fits of the Dukler and Kunz-Yerazunis diagrams.

#include "vurex/units/DiagramReadings.h"

#include <cmath>

namespace Vurex::Units {

namespace {

// Coefficients of x^0 .. x^4 of A0 .. A3, x = ln Pr.
constexpr double dukler[4][5] = {
    {1.27346, 0.0271973, -0.404618, 0.240238, -0.0406225},
    {-0.611585, -0.0694313, 0.176594, -0.0839349, 0.0133009},
    {0.0551427, 0.0184078, -0.0239206, 0.0101763, -0.00157213},
    {-0.00144767, -0.000855002, 0.00105621, -0.000453168, 0.0000751577},
};

double horner(const double (&row)[5], double x) {
  return (((row[4] * x + row[3]) * x + row[2]) * x + row[1]) * x + row[0];
}

} // namespace

double duklerReading(double Pr, double Re) {
  if (Pr < 0.5 || Pr > 10.0) return 0.0;
  const double x = std::log(Pr);
  const double y = std::log(Re);
  const double a0 = horner(dukler[0], x);
  const double a1 = horner(dukler[1], x);
  const double a2 = horner(dukler[2], x);
  const double a3 = horner(dukler[3], x);
  return std::exp(((a3 * y + a2) * y + a1) * y + a0) -
         (0.253126 + 0.0135191 * Pr - 0.000337906 * Pr * Pr);
}

double kunzYerazunisReading(double Re, double Pr) {
  if (Re < 10.0 || Re > 100000.0 || Pr < 1.0 || Pr > 1000.0) return 0.0;
  const double a = std::log10(Re);
  const double c = std::log10(Pr);
  // The arc tangent blends the low- and high-Reynolds branches in log-log
  // coordinates around a = 2.44218 - 1.15207 c.
  const double D =
      std::atan((a - (2.44218 - 1.15207 * c)) * (0.286347 * c + 0.439599)) / 3.14159265;
  const double y1 =
      ((0.047577 - 0.112754 * c) * c - 0.613718) * a + (0.197783 * c - 0.0809519) * c + 0.614201;
  const double y2 =
      ((0.0140499 - 0.00307804 * c) * c + 0.290747) * a + (0.0255274 * c + 0.127306) * c - 1.0811;
  return std::pow(10.0, (0.5 - D) * y1 + (0.5 + D) * y2);
}

} // namespace Vurex::Units
