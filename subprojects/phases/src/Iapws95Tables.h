#pragma once
// The IAPWS-95 coefficients as compiled into the program: the members of
// data/iapws95.json turned into constants at build time (data/JsonRows.cmake),
// in the file's order. Whole-numbered exponents and parameters are held as
// integers. An absent gamma0 (ideal terms 1 to 3) is 0 here.

#include <algorithm>

namespace iapws95_tables {

struct Reducing {
  double Tc;   // K
  double rhoc; // kg/m3
  double R;    // kJ/(kg K), specific gas constant
  double M;    // kg/kmol
};

// n0 ln(1 - exp(-gamma0 tau)) for i = 4..8; terms 1 to 3 are the constant,
// the tau and the ln tau terms.
struct IdealTerm {
  int i;
  double n0;
  double gamma0;
};

// n delta^d tau^t
struct PolynomialTerm {
  int i;
  double n;
  int d;
  double t;
};

// n delta^d tau^t exp(-delta^c)
struct ExponentialTerm {
  int i;
  double n;
  int c;
  int d;
  int t;
};

// n delta^d tau^t exp(-alpha (delta - epsilon)^2 - beta (tau - gamma)^2)
struct GaussianTerm {
  int i;
  double n;
  int d;
  int t;
  int alpha;
  int beta;
  double gamma;
  int epsilon;
};

// n Delta^b delta psi, with
//   theta = (1 - tau) + A ((delta - 1)^2)^(1 / (2 beta)),
//   Delta = theta^2 + B ((delta - 1)^2)^a,
//   psi = exp(-C (delta - 1)^2 - D (tau - 1)^2).
struct NonanalyticTerm {
  int i;
  double n;
  double a;
  double b;
  double B;
  int C;
  int D;
  double A;
  double beta;
};

inline constexpr Reducing reducingRows[] = {
#include "iapws95/reducing.inc"
};
inline constexpr Reducing reducing = reducingRows[0];
// The specific and molar gas constants of the formulation.
inline constexpr double gasConstantMass = 1000.0 * reducing.R;           // J/(kg K)
inline constexpr double gasConstantMolar = gasConstantMass * reducing.M; // J/(kmol K)

inline constexpr IdealTerm ideal[] = {
#include "iapws95/ideal.inc"
};

inline constexpr PolynomialTerm polynomial[] = {
#include "iapws95/polynomial.inc"
};

inline constexpr ExponentialTerm exponential[] = {
#include "iapws95/exponential.inc"
};

inline constexpr GaussianTerm gaussian[] = {
#include "iapws95/gaussian.inc"
};

inline constexpr NonanalyticTerm nonanalytic[] = {
#include "iapws95/nonanalytic.inc"
};

// Largest exponents, which size the power tables of an evaluation.
inline constexpr int maxDeltaExponent = [] {
  int m = 0;
  for (const PolynomialTerm& term : polynomial)
    m = std::max(m, term.d);
  for (const ExponentialTerm& term : exponential)
    m = std::max(m, term.d);
  for (const GaussianTerm& term : gaussian)
    m = std::max(m, term.d);
  return m;
}();
inline constexpr int maxExponentialC = [] {
  int m = 0;
  for (const ExponentialTerm& term : exponential)
    m = std::max(m, term.c);
  return m;
}();
inline constexpr int maxTauExponent = [] {
  int m = 0;
  for (const ExponentialTerm& term : exponential)
    m = std::max(m, term.t);
  for (const GaussianTerm& term : gaussian)
    m = std::max(m, term.t);
  return m;
}();

} // namespace iapws95_tables
