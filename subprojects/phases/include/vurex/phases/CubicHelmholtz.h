#pragma once
// The residual Helmholtz energy of a two-parameter cubic equation of state
//
//   P = R T / (v - b) - a(T) / ((v + d1 b) (v + d2 b)),
//
// for the amounts n_i [kmol] in the volume V [m3] at the temperature T [K],
// divided by R T:
//
//   A_res / (R T) = -n ln(1 - B / V) - A J(V, B) / T,
//   J(V, B) = ln((1 + d1 B / V) / (1 + d2 B / V)) / (R B (d1 - d2))   (d1 != d2)
//           = 1 / (R (V + d1 B))                                    (d1 == d2),
//
// J being (1/R) times the integral from V to infinity of dV' / ((V' + d1 B)(V' + d2 B)).
// The mixture follows the quadratic rule for a without binary interaction
// parameters and the linear rule for b,
//
//   n = sum_i n_i,   B = sum_i n_i b_i,
//   A = sum_i sum_j n_i n_j sqrt(a_i a_j) = (sum_i n_i sqrt(a_i))^2,
//
// and every a_i follows the Soave temperature function (G. Soave, Chem. Eng.
// Sci. 27, 1197 (1972); KwongRedlichSoave.h)
//
//   sqrt(a_i) = sqrt(ac_i) (1 + m_i (1 - sqrt(T / Tc_i))),   ac_i = Omega_a R^2 Tc_i^2 / Pc_i,
//
// so that m_i = 0 gives an a_i independent of temperature (Van der Waals).
//
// The functions are written once over any number type N with the arithmetic
// of double: evaluated on nested Vurex::Dual numbers they give the pressure,
// the residual properties, ln phi and all their derivatives in temperature,
// volume and amounts. Only the components listed in `inUse` enter the sums.

#include <cmath>
#include <vector>

namespace Phase::EosCubic {

struct CubicConstants {
  // Pure-component constants of one component: b_i and the two coefficients
  // of sqrt(a_i) = constant - root sqrt(T), that is
  //   constant = sqrt(ac_i) (1 + m_i),  root = sqrt(ac_i) m_i / sqrt(Tc_i).
  struct Pure {
    double b = 0.0;        // m3/kmol
    double constant = 0.0; // sqrt(Pa m6)/kmol
    double root = 0.0;     // sqrt(Pa m6)/kmol/sqrt(K)
  };

  double R = 8314.4; // J/(kmol K)
  double d1 = 0.0;
  double d2 = 0.0;
  std::vector<Pure> pure; // by component index
  std::vector<int> inUse; // indices of the components in the sums
};

// The sums over the amounts that the mixing rules take, all linear in the
// n_i; sqrt(a_i) being linear in sqrt(T), sum_i n_i sqrt(a_i) =
// constantPart - sqrt(T) rootPart.
template <class N>
struct CubicAmountSums {
  N n;
  N B;
  N constantPart;
  N rootPart;
};

// Over the components `inUse` (by index, in order); `amount(i)` gives n_i
// as an N.
template <class N, class Amount>
CubicAmountSums<N> cubicAmountSums(const CubicConstants& c, const std::vector<int>& inUse,
                                   const Amount& amount) {
  CubicAmountSums<N> sums{N(0.0), N(0.0), N(0.0), N(0.0)};
  for (int i : inUse) {
    const CubicConstants::Pure& pure = c.pure[static_cast<std::size_t>(i)];
    const N ni = amount(i);
    sums.n += ni;
    sums.B += ni * pure.b;
    sums.constantPart += ni * pure.constant;
    sums.rootPart += ni * pure.root;
  }
  return sums;
}

// Over the constants' components in use.
template <class N, class Amount>
CubicAmountSums<N> cubicAmountSums(const CubicConstants& c, const Amount& amount) {
  return cubicAmountSums<N>(c, c.inUse, amount);
}

// A = (sum_i n_i sqrt(a_i))^2 at T [Pa m6]. The sums may be numbers of a
// lower level than T, V and the result (constants along the outer levels).
template <class N, class S>
N cubicAttraction(const CubicAmountSums<S>& sums, const N& T) {
  using std::sqrt;
  const N sqrtA = sums.constantPart - sqrt(T) * sums.rootPart;
  return sqrtA * sqrtA;
}

// J(V, B) [kmol/J].
template <class N, class S>
N attractiveIntegral(const CubicConstants& c, const N& V, const S& B) {
  using std::log;
  if (c.d1 == c.d2) return 1.0 / (c.R * (V + c.d1 * B));
  return log((1.0 + c.d1 * B / V) / (1.0 + c.d2 * B / V)) / (c.R * B * (c.d1 - c.d2));
}

// A_res / (R T) [-] of the amounts whose sums are given. T may be a number
// of a lower level than V (a constant along V's directions).
template <class N, class Temperature, class S>
N cubicResidualHelmholtz(const CubicConstants& c, const Temperature& T, const N& V,
                         const CubicAmountSums<S>& sums) {
  using std::log;
  return -sums.n * log(1.0 - sums.B / V) -
         cubicAttraction(sums, T) * attractiveIntegral(c, V, sums.B) / T;
}

// P = R T (n / V - d(A_res / R T)/dV) [Pa] from the energy's V derivative
// rV [1/m3].
template <class N, class S>
N cubicPressure(const CubicConstants& c, const N& T, const N& V, const S& n, const N& rV) {
  return c.R * T * (N(n) / V - rV);
}

} // namespace Phase::EosCubic
