/*
 * Holds a list of correlation coefficients, some closed by two temperature limits, and evaluates
 * it as a polynomial in ln x. The scalar form keeps derivatives, the plain one does not.
 */
#include "vurex/components/Parameters.h"

#include "vurex/utility/Error.h"

#include <cassert>
#include <cmath>
#include <string>

using Vurex::Value;

Parameters::Parameters(double A, double B, double C, double D, double E, double Tmin, double Tmax)
    : v_{A, B, C, D, E, Tmin, Tmax} {
  for ([[maybe_unused]] double elem : v_)
    assert(elem < 1E34);
  assert(v_[5] != 0.0);
  assert(v_[6] != 0.0);
}

// The first value is given times 100: 0.036 is stored as 0.00036.
Parameters::Parameters(double a, double b) : v_{a / 100.0, b} {}

Parameters::Parameters(double c0, double c1, double c2, double c3, double c4, double c5)
    : v_{c0, c1, c2, c3, c4, c5} {}

Parameters Parameters::polynomial(std::vector<double> coefficients) {
  return Parameters(std::move(coefficients));
}

// Without force this reads two entries, so the list must hold at least two.
bool Parameters::isNonZero(bool force) const {
  return force || v_[0] != 0.0 || v_[1] != 0.0;
}

namespace {
// A calculation that strays to a non-positive argument (a temperature below
// 0 K on a solver's trial point) ends with an error the caller can report.
void requirePositiveArgument(double x) {
  // The negated test also catches NaN, which x <= 0.0 would let through.
  if (!(x > 0.0)) {
    const std::string text = "logarithm of a value not above 0: " + std::to_string(x);
    throw ErrorRunTime("Parameters::polynomialLn", text.c_str());
  }
}
} // namespace

Value Parameters::polynomialLn(const Value& x) const {
  requirePositiveArgument(x.value());
  assert(!v_.empty());
  const Value L = log(x);
  // Horner's scheme, highest power first: coefficients 1, 2, 3 at L = 2 give 3, then 8, then 17.
  Value r(v_.back());
  for (int i = size() - 2; i >= 0; --i)
    r = r * L + v_[static_cast<std::size_t>(i)];
  return r;
}

double Parameters::polynomialLn(double x) const {
  requirePositiveArgument(x);
  assert(!v_.empty());
  const double L = std::log(x);
  double r = v_.back();
  for (int i = size() - 2; i >= 0; --i)
    r = r * L + v_[static_cast<std::size_t>(i)];
  return r;
}
