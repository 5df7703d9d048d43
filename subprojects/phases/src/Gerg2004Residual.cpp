#include "vurex/phases/Gerg2004Residual.h"

#include <array>
#include <cmath>

namespace Phase {

namespace {

using Vurex::Dual;

// The gradient of d into the first N entries of g, the rest 0.
template <int N>
Gerg2004Residual::Gradient widened(const Dual<double, N>& d) {
  Gerg2004Residual::Gradient g(d.value());
  for (int k = 0; k < N; ++k)
    g[k] = d[k];
  return g;
}

// Variable `inner` of N at the value x, and at the same time variable
// `outer` (0 or 1) of the two outer levels: the derivatives by rho and T to
// second order, each with its full gradient.
template <int N>
Dual<Dual<Dual<double, N>, 2>, 2> byDensityAndTemperature(double x, int inner, int outer) {
  using Inner = Dual<double, N>;
  using Middle = Dual<Inner, 2>;
  Middle m(Inner::variable(x, inner));
  if (outer >= 0) m[outer] = Inner(1.0);
  Dual<Middle, 2> r(m);
  if (outer >= 0) r[outer] = Middle(1.0);
  return r;
}

} // namespace

template <int N>
void Gerg2004Residual::evaluateWith(double rho, double T, const double* amounts,
                                    Results& results) const {
  using D = Dual<double, N>;
  const int count = energy_.count();
  constexpr double R = gasConstant;

  // A and its rho-T derivatives to second order.
  using Deep = Dual<Dual<D, 2>, 2>;
  std::array<Deep, NC> n;
  for (int k = 0; k < count; ++k)
    n[static_cast<std::size_t>(k)] = byDensityAndTemperature<N>(amounts[k], 2 + k, -1);
  const Deep A = energy_.reducedResidual(byDensityAndTemperature<N>(rho, 0, 0),
                                         byDensityAndTemperature<N>(T, 1, 1), n.data());
  const D& a = A.value().value();
  const D& aR = A.value()[0];
  const D& aT = A.value()[1];
  const D& aRR = A[0][0];
  const D& aRT = A[0][1];
  const D& aTT = A[1][1];

  const D r = D::variable(rho, 0), t = D::variable(T, 1);
  const D dA = r * aR; // delta alphar_delta
  const D pressure = R * (r * t * (1.0 + dA));
  const D dPdrho = R * (t * (1.0 + 2.0 * dA + r * r * aRR));
  const D dPdT = R * (r * (1.0 + dA + t * r * aRT));
  results.pressure = widened(pressure);
  results.dPdrho = widened(dPdrho);
  results.dPdT = widened(dPdT);
  results.sVolume = widened(D(-R) * (a + t * aT));
  results.hVolume = widened(D(-R) * (t * t * aT));
  results.cpResidual =
      widened(D(-R) * (t * t * aTT + 2.0 * t * aT) + t * dPdT * dPdT / (r * r * dPdrho) - R);

  results.densityTerm = widened(dA);
  results.fugacitiesFilled = false;
}

template <int N>
void Gerg2004Residual::fugacitiesWith(double rho, double T, const double* amounts,
                                      Results& results) const {
  using D = Dual<double, N>;
  const int count = energy_.count();
  // ln phi_k = d(n A)/dn_k at constant T and V - ln Z = A + n dA/dn_k +
  // rho A_rho - ln Z (rho = n / V moves with n_k), from A's Hessian.
  std::array<Vurex::Dual2<N>, NC> m;
  D total(0.0);
  for (int k = 0; k < count; ++k) {
    m[static_cast<std::size_t>(k)] = Vurex::variable2<N>(amounts[k], 2 + k);
    total += D::variable(amounts[k], 2 + k);
  }
  const Vurex::Dual2<N> B = energy_.reducedResidual(Vurex::variable2<N>(rho, 0),
                                                    Vurex::variable2<N>(T, 1), m.data());
  D dA(results.densityTerm.value());
  for (int k = 0; k < N; ++k)
    dA[k] = results.densityTerm[k];
  const D lnZ = log(1.0 + dA);
  for (int k = 0; k < count; ++k)
    results.lnphi[static_cast<std::size_t>(k)] = widened(B.value() + total * B[2 + k] + dA - lnZ);
  results.fugacitiesFilled = true;
}

// The direction count a template parameter: the smallest instance that
// holds rho, T and every amount.
#define VUREX_GERG2004_DISPATCH(function)                                                        \
  switch (size()) {                                                                              \
  case 3: return function<3>(rho, T, amounts, results);                                          \
  case 4: return function<4>(rho, T, amounts, results);                                          \
  case 5: return function<5>(rho, T, amounts, results);                                          \
  case 6: return function<6>(rho, T, amounts, results);                                          \
  case 7: return function<7>(rho, T, amounts, results);                                          \
  case 8: return function<8>(rho, T, amounts, results);                                          \
  case 9:                                                                                        \
  case 10: return function<10>(rho, T, amounts, results);                                        \
  case 11:                                                                                       \
  case 12: return function<12>(rho, T, amounts, results);                                        \
  case 13:                                                                                       \
  case 14: return function<14>(rho, T, amounts, results);                                        \
  case 15:                                                                                       \
  case 16: return function<16>(rho, T, amounts, results);                                        \
  default: return function<maxSize>(rho, T, amounts, results);                                   \
  }

void Gerg2004Residual::evaluate(double rho, double T, const double* amounts,
                                Results& results) const {
  VUREX_GERG2004_DISPATCH(evaluateWith)
}

void Gerg2004Residual::addFugacities(double rho, double T, const double* amounts,
                                     Results& results) const {
  VUREX_GERG2004_DISPATCH(fugacitiesWith)
}

#undef VUREX_GERG2004_DISPATCH

} // namespace Phase
