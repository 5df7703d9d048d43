#pragma once
// The universal constants of the PC-SAFT dispersion term (2001): a_{q,l} and
// b_{q,l} for q = 0, 1, 2 and l = 0..6, compiled into the program from the
// published table. They build the coefficients of the dispersion integrals
//   a_l(m) = a_{0,l} + (m-1)/m a_{1,l} + (m-1)(m-2)/m^2 a_{2,l}   (b_l alike)
//   I1 = sum_l a_l eta^l,  I2 = sum_l b_l eta^l.
// Source: J. Gross and G. Sadowski, Ind. Eng. Chem. Res. 40, 1244 (2001),
// Table 1, in the authors' full precision (Table 1 is its rounding).

#include <array>

namespace Phase {

struct PcsaftUniversal {
  static constexpr int nq = 3;
  static constexpr int nl = 7;
  // Indexed [q][l].
  using Table = std::array<std::array<double, nl>, nq>;
  static const Table a;
  static const Table b;
};

} // namespace Phase
