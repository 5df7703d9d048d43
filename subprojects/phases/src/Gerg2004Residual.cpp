#include "vurex/phases/Gerg2004Residual.h"

#include <array>
#include <cmath>
#include <type_traits>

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

// Variable k of G at the value x; with G = 0 the plain value.
template <int G>
Dual<double, G> variable(double x, int k) {
  if constexpr (G == 0)
    return Dual<double, 0>(x);
  else
    return Dual<double, G>::variable(x, k);
}

// Variable `inner` of G at the value x, and at the same time variable
// `outer` (0 or 1) of the two outer levels: the derivatives by rho and T to
// second order, each with its full gradient.
template <int G>
Dual<Dual<Dual<double, G>, 2>, 2> byDensityAndTemperature(double x, int inner, int outer) {
  using Inner = Dual<double, G>;
  using Middle = Dual<Inner, 2>;
  Middle m(variable<G>(x, inner));
  m[outer] = Inner(1.0);
  Dual<Middle, 2> r(m);
  r[outer] = Middle(1.0);
  return r;
}

} // namespace

template <int N, int G>
[[gnu::flatten]] void Gerg2004Residual::evaluateWith(double rho, double T, const double* amounts,
                                                     Results& results) const {
  using D = Dual<double, G>;
  const int count = energy_.count();
  constexpr double R = gasConstant;

  // A and its rho-T derivatives to second order.
  using Deep = Dual<Dual<D, 2>, 2>;
  std::array<D, NC> n;
  for (int k = 0; k < count; ++k)
    n[static_cast<std::size_t>(k)] = variable<G>(amounts[k], 2 + k);
  const Deep A = energy_.reducedResidual(byDensityAndTemperature<G>(rho, 0, 0),
                                         byDensityAndTemperature<G>(T, 1, 1), n.data());
  const D& a = A.value().value();
  const D& aR = A.value()[0];
  const D& aT = A.value()[1];
  const D& aRR = A[0][0];
  const D& aRT = A[0][1];
  const D& aTT = A[1][1];

  const D r = variable<G>(rho, 0), t = variable<G>(T, 1);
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
  results.byDensity = widened(aR);
  results.byTemperature = widened(aT);
  results.fugacitiesFilled = false;
}

template <int N, int G>
[[gnu::flatten]] void Gerg2004Residual::fugacitiesWith(double rho, double T, const double* amounts,
                                                       Results& results) const {
  using D = Dual<double, G>;
  const int count = energy_.count();
  // ln phi_k = d(n A)/dn_k at constant T and V - ln Z = A + n dA/dn_k +
  // rho A_rho - ln Z (rho = n / V moves with n_k), from A's Hessian.
  // Both levels carry the amounts only: d/dn_k of A and of its gradient by
  // the amounts, the rows of A's Hessian that ln phi needs. Its rows by rho
  // and T are the amount entries of the gradients of A_rho and A_T, which
  // the evaluation holds.
  constexpr int amountsOnly = G == 0 ? 0 : N - 2;
  using Inner = Dual<double, amountsOnly>;
  using ByAmounts = Dual<Inner, N - 2>;
  std::array<ByAmounts, NC> m;
  for (int k = 0; k < count; ++k) {
    ByAmounts a(variable<amountsOnly>(amounts[k], k));
    a[k] = Inner(1.0);
    m[static_cast<std::size_t>(k)] = a;
  }
  const ByAmounts B = energy_.reducedResidual(ByAmounts(rho), ByAmounts(T), m.data());
  // A number by (rho, T, n) from its value and amount gradient, with the
  // given entries by rho and T.
  const auto full = [&](const Inner& byAmounts, double byRho, double byT) {
    D r(byAmounts.value());
    if constexpr (G > 0) {
      r[0] = byRho;
      r[1] = byT;
      for (int j = 0; j < count; ++j)
        r[2 + j] = byAmounts[j];
    }
    return r;
  };
  D total(0.0);
  for (int k = 0; k < count; ++k)
    total += variable<G>(amounts[k], 2 + k);
  D dA(results.densityTerm.value());
  for (int k = 0; k < G; ++k)
    dA[k] = results.densityTerm[k];
  const D lnZ = log(1.0 + dA);
  const D A = full(B.value(), results.byDensity.value(), results.byTemperature.value());
  for (int k = 0; k < count; ++k) {
    const D byAmount = full(B[k], results.byDensity[2 + k], results.byTemperature[2 + k]);
    results.lnphi[static_cast<std::size_t>(k)] = widened(A + total * byAmount + dA - lnZ);
  }
  results.fugacitiesFilled = true;
}

// The direction count a template parameter: the smallest instance that
// holds rho, T and every amount; without gradients none.
template <class Call>
void Gerg2004Residual::dispatch(bool gradients, Call&& call) const {
  const auto with = [&](auto n) {
    constexpr int N = decltype(n)::value;
    if (gradients)
      call(std::integral_constant<int, N>(), std::integral_constant<int, N>());
    else
      call(std::integral_constant<int, N>(), std::integral_constant<int, 0>());
  };
  const int s = size();
  if (s <= 8) {
    switch (s) {
    case 3:
      return with(std::integral_constant<int, 3>());
    case 4:
      return with(std::integral_constant<int, 4>());
    case 5:
      return with(std::integral_constant<int, 5>());
    case 6:
      return with(std::integral_constant<int, 6>());
    case 7:
      return with(std::integral_constant<int, 7>());
    default:
      return with(std::integral_constant<int, 8>());
    }
  }
  if (s <= 10) return with(std::integral_constant<int, 10>());
  if (s <= 12) return with(std::integral_constant<int, 12>());
  if (s <= 14) return with(std::integral_constant<int, 14>());
  if (s <= 16) return with(std::integral_constant<int, 16>());
  return with(std::integral_constant<int, maxSize>());
}

void Gerg2004Residual::evaluate(double rho, double T, const double* amounts, Results& results,
                                bool gradients) const {
  results.gradients = gradients;
  dispatch(gradients, [&](auto n, auto g) {
    evaluateWith<decltype(n)::value, decltype(g)::value>(rho, T, amounts, results);
  });
}

void Gerg2004Residual::addFugacities(double rho, double T, const double* amounts,
                                     Results& results) const {
  dispatch(results.gradients, [&](auto n, auto g) {
    fugacitiesWith<decltype(n)::value, decltype(g)::value>(rho, T, amounts, results);
  });
}

} // namespace Phase
