#pragma once
// Definitions of Phase::HelmholtzResidual (HelmholtzResidual.h), for the
// source that instantiates it for a model.

#include "vurex/phases/HelmholtzResidual.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

namespace Phase {

namespace helmholtz_detail {

using Vurex::Dual;

// Whether the model's alphar takes the amounts as the fractions of one
// kmol, as given (Energy::fractionsAsGiven), rather than being of degree 0
// in them.
template <class Energy>
constexpr bool takesFractionsAsGiven() {
  if constexpr (requires { Energy::fractionsAsGiven; })
    return Energy::fractionsAsGiven;
  else
    return false;
}

// P as the model reports it (Energy::reportedPressure, e.g. kept positive),
// else P itself.
template <class Energy, class Number>
Number reported(const Energy& energy, const Number& P) {
  if constexpr (requires { energy.reportedPressure(P); })
    return energy.reportedPressure(P);
  else
    return P;
}
template <class Energy>
constexpr bool reportsItsOwnPressure() {
  return requires(const Energy& energy, double P) {
    energy.reportedPressure(P);
  };
}

// Whether the model gives A and its derivatives by rho and T to second
// order with their gradients of size G itself (stateDerivatives).
template <class Energy, int G>
constexpr bool ownStateDerivatives() {
  return requires(const Energy& energy, const double* n, std::array<Dual<double, G>, 6>& d) {
    energy.stateDerivatives(0.0, 0.0, n, d);
  };
}

// P = rho R T (1 + rho A_rho) and dP/drho = R T (1 + 2 rho A_rho +
// rho^2 A_rhorho) over any number type, dA = rho A_rho.
template <class N>
N pressureOf(double R, const N& rho, const N& T, const N& dA) {
  return R * (rho * T * (1.0 + dA));
}
template <class N>
N densitySlopeOf(double R, const N& rho, const N& T, const N& dA, const N& aRR) {
  return R * (T * (1.0 + 2.0 * dA + rho * rho * aRR));
}

// Variable k of G at the value x; with G = 0 the plain value.
template <int G>
Dual<double, G> variable(double x, int k) {
  if constexpr (G == 0)
    return Dual<double, G>(x);
  else
    return Dual<double, G>::variable(x, k);
}

// Numbers carrying the derivatives by rho and T (directions 0 and 1) to the
// given order, one nesting level per order.
template <int Order>
struct ByDensityAndTemperature {
  using type = Dual<typename ByDensityAndTemperature<Order - 1>::type, 2>;
};
template <>
struct ByDensityAndTemperature<0> {
  using type = double;
};
template <int Order>
using Jet = typename ByDensityAndTemperature<Order>::type;

// Variable k (0: rho, 1: T) at the value x, seeded at every level.
template <int Order>
Jet<Order> seeded(double x, int k) {
  if constexpr (Order == 0) {
    return x;
  } else {
    Jet<Order> r(seeded<Order - 1>(x, k));
    r[k] = Jet<Order - 1>(1.0);
    return r;
  }
}

// The derivative of x i times by rho and j times by T, i + j at most x's
// order.
template <class X>
double partial(const X& x, int i, int j) {
  if constexpr (!Vurex::IsDual<X>::value) {
    return x;
  } else {
    if (i > 0) return partial(x[0], i - 1, j);
    if (j > 0) return partial(x[1], i, j - 1);
    return partial(x.value(), 0, 0);
  }
}

} // namespace helmholtz_detail

// A's derivatives by rho and T to third order come from one evaluation on
// numbers of rho and T alone, with the amounts plain; their derivatives by
// the amounts to second order in rho and T in closed form from the same term
// sums (the model's amountDerivatives). A model with its own
// stateDerivatives gives them all at once.
template <class Energy>
template <int N, int G>
void HelmholtzResidual<Energy>::evaluateWith(double rho, double T, const double* amounts,
                                             Results& results) const {
  using namespace helmholtz_detail;
  using D = Dual<double, G>;
  constexpr double R = gasConstant;

  // The results from d^(i+j) A / drho^i dT^j to i + j = 2 with their
  // gradients by (rho, T, n).
  const auto fill = [&](const D& a, const D& aR, const D& aT, const D& aRR, const D& aRT,
                        const D& aTT) __attribute__((always_inline)) {
    const D r = variable<G>(rho, 0), t = variable<G>(T, 1);
    const D dA = r * aR; // delta alphar_delta
    const D pressure = pressureOf(R, r, t, dA);
    const D dPdrho = densitySlopeOf(R, r, t, dA, aRR);
    const D dPdT = R * (r * (1.0 + dA + t * r * aRT));
    results.pressure = Vurex::widened<Gradient>(reported(energy_, pressure));
    results.dPdrho = Vurex::widened<Gradient>(dPdrho);
    results.dPdT = Vurex::widened<Gradient>(dPdT);
    results.sVolume = Vurex::widened<Gradient>(D(-R) * (a + t * aT));
    results.hVolume = Vurex::widened<Gradient>(D(-R) * (t * t * aT));
    results.cpResidual = Vurex::widened<Gradient>(D(-R) * (t * t * aTT + 2.0 * t * aT) +
                                                  t * dPdT * dPdT / (r * r * dPdrho) - R);

    results.reduced = Vurex::widened<Gradient>(a);
    results.densityTerm = Vurex::widened<Gradient>(dA);
    results.byDensity = Vurex::widened<Gradient>(aR);
    results.byTemperature = Vurex::widened<Gradient>(aT);
    results.fugacitiesFilled = false;
  };
  if constexpr (ownStateDerivatives<Energy, G>()) {
    StateDerivatives<G> d;
    energy_.stateDerivatives(rho, T, amounts, d);
    fill(d[0], d[1], d[2], d[3], d[4], d[5]);
  } else {
    const int count = energy_.count();
    constexpr int order = G == 0 ? 2 : 3;
    const Jet<order> A =
        energy_.reducedResidual(seeded<order>(rho, 0), seeded<order>(T, 1), amounts);
    std::array<Jet<2>, NC> byAmount;
    if constexpr (G > 0)
      amountDerivatives(seeded<2>(rho, 0), seeded<2>(T, 1), amounts, byAmount.data());
    const auto derivative = [&](int i, int j) {
      D r(partial(A, i, j));
      if constexpr (G > 0) {
        r[0] = partial(A, i + 1, j);
        r[1] = partial(A, i, j + 1);
        for (int k = 0; k < count; ++k)
          r[2 + k] = partial(byAmount[static_cast<std::size_t>(k)], i, j);
      }
      return r;
    };
    fill(derivative(0, 0), derivative(1, 0), derivative(0, 1), derivative(2, 0), derivative(1, 1),
         derivative(0, 2));
  }
}

// A_TT as evaluateWith forms it.
template <class Energy>
template <int N, int G>
void HelmholtzResidual<Energy>::curvatureWith(double rho, double T, const double* amounts,
                                              Gradient& aTT) const {
  using namespace helmholtz_detail;
  if constexpr (ownStateDerivatives<Energy, G>()) {
    StateDerivatives<G> d;
    energy_.stateDerivatives(rho, T, amounts, d);
    aTT = Vurex::widened<Gradient>(d[5]);
  } else {
    constexpr int order = G == 0 ? 2 : 3;
    const Jet<order> A =
        energy_.reducedResidual(seeded<order>(rho, 0), seeded<order>(T, 1), amounts);
    Dual<double, G> r(partial(A, 0, 2));
    if constexpr (G > 0) {
      std::array<Jet<2>, NC> byAmount;
      amountDerivatives(seeded<2>(rho, 0), seeded<2>(T, 1), amounts, byAmount.data());
      r[0] = partial(A, 1, 2);
      r[1] = partial(A, 0, 3);
      for (int k = 0; k < energy_.count(); ++k)
        r[2 + k] = partial(byAmount[static_cast<std::size_t>(k)], 0, 2);
    }
    aTT = Vurex::widened<Gradient>(r);
  }
}

// The pressure and slope of evaluateWith, from A's derivatives on numbers
// carrying those by rho alone to second order (or the model's own
// densityDerivatives).
template <class Energy>
void HelmholtzResidual<Energy>::pressureAlongDensity(double rho, double T, const double* amounts,
                                                     double& P, double& dPdrho) const {
  using namespace helmholtz_detail;
  double aR = 0.0, aRR = 0.0;
  if constexpr (requires { energy_.densityDerivatives(rho, T, amounts, aR, aRR); }) {
    energy_.densityDerivatives(rho, T, amounts, aR, aRR);
  } else {
    using X = Dual<Dual<double, 1>, 1>;
    X r(Dual<double, 1>::variable(rho, 0));
    r[0] = Dual<double, 1>(1.0);
    const X A = energy_.reducedResidual(r, X(T), amounts);
    aR = A[0].value();
    aRR = A[0][0];
  }
  constexpr double R = gasConstant;
  const double dA = rho * aR; // delta alphar_delta
  P = reported(energy_, pressureOf(R, rho, T, dA));
  dPdrho = densitySlopeOf(R, rho, T, dA, aRR);
}

namespace helmholtz_detail {

// Z = P / (rho R T) of a pressure P, over any number type: on a dual number
// of no direction where P is plain, so that the quotient rounds as on the
// gradients' numbers (a times 1 / b).
template <class N>
N compressibilityOf(double R, const N& P, const N& rho, const N& T) {
  return P / (rho * R * T);
}

// ln phi_k = A + n dA/dn_k + rho A_rho - ln Z of every fluid k, over any
// number type N, into out(k, ln phi_k); derivativeOf(k) is dA/dn_k and
// amountOf(k) n_k. Where A takes the fractions as given, sum_j n_j dA/dn_j
// takes the place of the derivative of the total amount.
template <class Energy, class N, class Derivative, class Amount, class Out>
void lnPhiInto(int count, const N& A, const N& dA, const N& lnZ, const Derivative& derivativeOf,
               const Amount& amountOf, const Out& out) {
  if constexpr (takesFractionsAsGiven<Energy>()) {
    std::array<N, Energy::NC> derivatives;
    N weighted(0.0);
    for (int j = 0; j < count; ++j) {
      derivatives[static_cast<std::size_t>(j)] = derivativeOf(j);
      weighted += amountOf(j) * derivatives[static_cast<std::size_t>(j)];
    }
    for (int k = 0; k < count; ++k)
      out(k, A + derivatives[static_cast<std::size_t>(k)] - weighted + dA - lnZ);
  } else {
    N total(0.0);
    for (int k = 0; k < count; ++k)
      total += amountOf(k);
    for (int k = 0; k < count; ++k)
      out(k, A + total * derivativeOf(k) + dA - lnZ);
  }
}

// Z = 1 + rho A_rho with its gradient (dA = rho A_rho); for a model that
// reports its own pressure, Z of that pressure, which stands for it (and is
// taken as it is for ln Z, which 1 + (Z - 1) would round at a small Z), and
// dA moved to Z - 1.
template <class Energy, int G, class Results>
Dual<double, G> compressibility(const Results& results, double rho, double T, Dual<double, G>& dA) {
  if constexpr (reportsItsOwnPressure<Energy>()) {
    Dual<double, G> P(results.pressure.value());
    for (int k = 0; k < G; ++k)
      P[k] = results.pressure[k];
    const Dual<double, G> Z = compressibilityOf(HelmholtzResidual<Energy>::gasConstant, P,
                                                variable<G>(rho, 0), variable<G>(T, 1));
    dA = Z - 1.0;
    return Z;
  } else {
    return 1.0 + dA;
  }
}

} // namespace helmholtz_detail

// ln phi_k = d(n A)/dn_k at constant T and V - ln Z = A + n dA/dn_k +
// rho A_rho - ln Z (rho = n / V moves with n_k). Its gradient by the amounts
// needs A's Hessian by them; its entries by rho and T are the amount entries
// of the gradients of A_rho and A_T, which the evaluation holds.
template <class Energy>
template <int N, int G>
void HelmholtzResidual<Energy>::fugacitiesWith(double rho, double T, const double* amounts,
                                               Results& results, const Columns* columns,
                                               bool withoutLnZ) const {
  using namespace helmholtz_detail;
  using D = Dual<double, G>;
  const int count = energy_.count();
  std::array<double, NC> byAmount{};
  Hessian hessian;
  amountDerivatives(rho, T, amounts, byAmount.data(), G > 0 ? &hessian : nullptr, columns);
  D dA(results.densityTerm.value());
  D A(results.reduced.value());
  for (int k = 0; k < G; ++k) {
    dA[k] = results.densityTerm[k];
    A[k] = results.reduced[k];
  }
  const D Z = withoutLnZ ? 1.0 + dA : compressibility<Energy>(results, rho, T, dA);
  results.lnZAtHeldPressure = !(Z.value() > 0.0);
  const D lnZ = withoutLnZ || results.lnZAtHeldPressure ? D(0.0) : log(Z);
  // dA/dn_k with its gradient.
  const auto derivativeOf = [&](int k) {
    const std::size_t i = static_cast<std::size_t>(k);
    D derivative(byAmount[i]);
    if constexpr (G > 0) {
      derivative[0] = results.byDensity[2 + k];
      derivative[1] = results.byTemperature[2 + k];
      for (int j = 0; j < count; ++j)
        derivative[2 + j] = hessian[i][static_cast<std::size_t>(j)];
    }
    return derivative;
  };
  lnPhiInto<Energy>(
      count, A, dA, lnZ, derivativeOf, [&](int k) { return variable<G>(amounts[k], 2 + k); },
      [&](int k, const D& lnphi) {
        results.lnphi[static_cast<std::size_t>(k)] = Vurex::widened<Gradient>(lnphi);
      });
  results.fugacitiesFilled = true;
}

// On dual numbers in the amounts (direction k: amount k) over X: the first
// derivatives on one level over X, the Hessian on two levels over plain rho
// and T.
template <class Energy>
template <class X>
void HelmholtzResidual<Energy>::amountDerivatives(const X& rho, const X& T, const double* amounts,
                                                  X* byAmount, Hessian* hessian,
                                                  const Columns* columns) const {
  if constexpr (requires {
                  energy_.amountDerivatives(rho, T, amounts, byAmount, hessian, columns);
                }) {
    energy_.amountDerivatives(rho, T, amounts, byAmount, hessian, columns);
  } else {
    using Vurex::Dual;
    const int count = energy_.count();
    using Y = Dual<X, NC>;
    std::array<Y, NC> n;
    for (int k = 0; k < count; ++k)
      n[static_cast<std::size_t>(k)] = Y::variable(X(amounts[k]), k);
    const Y A = energy_.reducedResidual(Y(rho), Y(T), n.data());
    for (int k = 0; k < count; ++k)
      byAmount[k] = A[k];
    if (hessian == nullptr) return;
    using H = Dual<Dual<double, NC>, NC>;
    std::array<H, NC> m;
    for (int k = 0; k < count; ++k) {
      H& v = m[static_cast<std::size_t>(k)];
      v = H::variable(Dual<double, NC>::variable(amounts[k], k), k);
    }
    const H B = energy_.reducedResidual(H(Vurex::valueOf(rho)), H(Vurex::valueOf(T)), m.data());
    for (int k = 0; k < count; ++k)
      for (int l = 0; l < count; ++l)
        (*hessian)[static_cast<std::size_t>(k)][static_cast<std::size_t>(l)] =
            columns == nullptr || (*columns)[static_cast<std::size_t>(l)] ? B[k][l] : 0.0;
  }
}

// The direction count a template parameter: the smallest instance that
// holds rho, T and every amount; without gradients none.
template <class Energy>
template <class Call>
void HelmholtzResidual<Energy>::dispatch(bool gradients, Call&& call) const {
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
      return with(std::integral_constant<int, std::min(3, maxSize)>());
    case 4:
      return with(std::integral_constant<int, std::min(4, maxSize)>());
    case 5:
      return with(std::integral_constant<int, std::min(5, maxSize)>());
    case 6:
      return with(std::integral_constant<int, std::min(6, maxSize)>());
    case 7:
      return with(std::integral_constant<int, std::min(7, maxSize)>());
    default:
      return with(std::integral_constant<int, std::min(8, maxSize)>());
    }
  }
  if (s <= 10) return with(std::integral_constant<int, std::min(10, maxSize)>());
  if (s <= 12) return with(std::integral_constant<int, std::min(12, maxSize)>());
  if (s <= 14) return with(std::integral_constant<int, std::min(14, maxSize)>());
  if (s <= 16) return with(std::integral_constant<int, std::min(16, maxSize)>());
  return with(std::integral_constant<int, maxSize>());
}

template <class Energy>
void HelmholtzResidual<Energy>::evaluate(double rho, double T, const double* amounts,
                                         Results& results, bool gradients) const {
  results.gradients = gradients;
  dispatch(gradients, [&](auto n, auto g) {
    evaluateWith<decltype(n)::value, decltype(g)::value>(rho, T, amounts, results);
  });
}

template <class Energy>
auto HelmholtzResidual<Energy>::curvature(double rho, double T, const double* amounts,
                                          bool gradients) const -> Gradient {
  Gradient aTT;
  dispatch(gradients, [&](auto n, auto g) {
    curvatureWith<decltype(n)::value, decltype(g)::value>(rho, T, amounts, aTT);
  });
  return aTT;
}

template <class Energy>
void HelmholtzResidual<Energy>::addFugacities(double rho, double T, const double* amounts,
                                              Results& results, const Columns* columns) const {
  dispatch(results.gradients, [&](auto n, auto g) {
    fugacitiesWith<decltype(n)::value, decltype(g)::value>(rho, T, amounts, results, columns);
  });
}

// As fugacitiesWith forms the values, rho A_rho = Z - 1 of that pressure,
// the quotient of Z on a dual number of no direction as there.
template <class Energy>
bool HelmholtzResidual<Energy>::plainFugacities(double rho, double T, const double* amounts,
                                                double P, std::array<double, NC>& lnphi,
                                                bool& heldLnZ) const {
  using namespace helmholtz_detail;
  if constexpr (givesPlainFugacities) {
    const int count = energy_.count();
    double A = 0.0;
    std::array<double, NC> byAmount{};
    energy_.reducedWithAmountDerivatives(rho, T, amounts, A, byAmount.data());
    using Plain = Dual<double, 0>;
    const double Z = compressibilityOf(gasConstant, Plain(P), Plain(rho), Plain(T)).value();
    heldLnZ = !(Z > 0.0);
    const double lnZ = heldLnZ ? 0.0 : std::log(Z);
    lnPhiInto<Energy>(
        count, A, Z - 1.0, lnZ, [&](int k) { return byAmount[static_cast<std::size_t>(k)]; },
        [&](int k) { return amounts[k]; },
        [&](int k, double value) { lnphi[static_cast<std::size_t>(k)] = value; });
    return true;
  } else {
    return false;
  }
}

// ln phi's terms without -ln Z and with the model's own rho A_rho.
template <class Energy>
auto HelmholtzResidual<Energy>::amountDerivativesOfTotal(double rho, double T,
                                                         const double* amounts,
                                                         const Results& results) const
    -> std::array<Gradient, NC> {
  Results total = results;
  dispatch(results.gradients, [&](auto n, auto g) {
    fugacitiesWith<decltype(n)::value, decltype(g)::value>(rho, T, amounts, total, nullptr, true);
  });
  return total.lnphi;
}

} // namespace Phase
