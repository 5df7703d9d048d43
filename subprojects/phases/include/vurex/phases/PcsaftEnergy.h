#pragma once
// Phase::PcsaftEnergy: PC-SAFT's reduced residual Helmholtz energy
// (PcsaftHelmholtz) of the process-wide parameter tables in the variables of
// the generic residual evaluator (HelmholtzResidual.h): the molar density
// rho [kmol/m3], T [K] and the fractions as given (not normalised), with the
// evaluator's optional parts that PC-SAFT has:
//   fractionsAsGiven     a_res is not of degree 0 in the amounts;
//   densityDerivatives   A_rho, A_rhorho at plain rho for a density search,
//                        over the mixture of the last T and x, kept;
//   reportedPressure     the pressure kept positive (smoothPositive*);
//   stateDerivatives     A and its derivatives by rho and T to second
//                        order, each with its gradient by rho, T and the
//                        fractions: one hyper-dual number in (T, rho) over a
//                        dual number in every variable, over the mixture
//                        kept for T and x, in place of nested duals in rho
//                        and T and dual numbers in the fractions over them;
//   amountDerivatives    dA/dx_k and the Hessian by the fractions at a plain
//                        state, on a hyper-dual number in the fractions.
// Beside them the map from PC-SAFT's density unknown, the packing fraction
// eta = rho packingPerDensity(T, x), to the molar density rho.
// The constants are the energy's (its k_B N_A is R).
//
// Not thread-safe: the kept mixtures are the energy's own scratch.

#include "vurex/core/Engineering.h"
#include "vurex/phases/PcsaftHelmholtz.h"
#include "vurex/phases/PcsaftParameters.h"
#include "vurex/value/Dual.h"
#include "vurex/value/Hyperdual.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <type_traits>

namespace Phase {

class PcsaftEnergy {
 public:
  static constexpr int NC = PcsaftParameters::NC;
  static constexpr double perKmol = PcsaftHelmholtz::perKmol;         // A^-3 per kmol/m3
  static constexpr double gasConstant = PcsaftHelmholtz::gasConstant; // J/(kmol K)
  static constexpr bool fractionsAsGiven = true;

  PcsaftEnergy() { energy_.load(); }
  int count() const { return PcsaftParameters::ncomp; }

  template <class X, class W = X>
  X reducedResidual(const X& rho, const X& T, const W* x) const {
    return energy_(T, rho * perKmol, x);
  }

  // A_rho [m3/kmol] and A_rhorho [(m3/kmol)^2] at plain rho, T and x.
  void densityDerivatives(double rho, double T, const double* x, double& aR, double& aRR) const {
    if (!plain_.holds(T, x, count())) {
      energy_.mixture(T, x, plain_.mixture);
      plain_.keep(T, x, count());
    }
    using Number = Vurex::Hyperdual<double, 1>;
    const Number a = energy_(Number::variable(rho * perKmol, 0), plain_.mixture);
    aR = a[0] * perKmol;
    aRR = a.hessian(0, 0) * perKmol * perKmol;
  }

  // The packing fraction of one kmol/m3 at T [K] and the fractions x,
  // (pi/6) N_A sum_i x_i m_i d_i(T)^3 [m3/kmol], over any number type of T
  // and x (d_i moves with T).
  template <class X>
  X packingPerDensity(const X& T, const X* x) const {
    return energy_.mixture(T, x).zetat[3] * perKmol;
  }

  template <class Number>
  Number reportedPressure(const Number& P) const {
    if constexpr (std::is_same_v<Number, double>)
      return smoothPositiveActive(GenericActive<double>(P)).value();
    else
      return smoothPositiveNumber(P);
  }

  // A, A_rho, A_T, A_rhorho, A_rhoT, A_TT [(m3/kmol)^i K^-j] at plain rho, T
  // and x into d, each with its gradient by (rho, T, x_0 ..) (G = 0: values
  // only): one hyper-dual number in (T, rho) over a dual number of W
  // directions (0 with G = 0, else the fewest of 4, 7 and 2 + NC that hold
  // rho, T and every fraction), over the mixture kept for T and x.
  template <int G>
  void stateDerivatives(double rho, double T, const double* x,
                        std::array<Vurex::Dual<double, G>, 6>& d) const {
    const int n = count();
    const auto withWidth = [&](auto width) {
      stateDerivativesWith<decltype(width)::value>(rho, T, x, d);
    };
    if constexpr (G == 0)
      withWidth(std::integral_constant<int, 0>{});
    else if (2 + n <= 4)
      withWidth(std::integral_constant<int, 4>{});
    else if (2 + n <= 7)
      withWidth(std::integral_constant<int, 7>{});
    else
      withWidth(std::integral_constant<int, 2 + NC>{});
  }

  // dA/dx_k into byAmount[k] at plain rho, T and x; with hessian
  // d2A/dx_k dx_l, with columns only those columns l (the others 0).
  template <class Hessian, class Columns>
  void amountDerivatives(double rho, double T, const double* x, double* byAmount, Hessian* hessian,
                         const Columns* columns) const {
    const int n = count();
    const auto withWidth = [&](auto width) {
      plainAmountDerivatives<decltype(width)::value>(rho, T, x, byAmount, hessian, columns);
    };
    if (n <= 2)
      withWidth(std::integral_constant<int, 2>{});
    else if (n <= 5)
      withWidth(std::integral_constant<int, 5>{});
    else
      withWidth(std::integral_constant<int, NC>{});
  }

 private:
  // A mixture kept for one T and composition.
  template <class Mixture>
  struct Kept {
    Mixture mixture;
    bool valid = false;
    double T = 0.0;
    std::array<double, NC> x{};
    bool holds(double t, const double* fractions, int n) const {
      return valid && T == t && std::equal(fractions, fractions + n, x.begin());
    }
    void keep(double t, const double* fractions, int n) {
      valid = true;
      T = t;
      std::copy(fractions, fractions + n, x.begin());
    }
  };

  template <int M, class Hessian, class Columns>
  void plainAmountDerivatives(double rho, double T, const double* x, double* byAmount,
                              Hessian* hessian, const Columns* columns) const {
    const int n = count();
    if (hessian == nullptr) {
      using Number = Vurex::Dual<double, M>;
      Number fractions[NC];
      for (int i = 0; i < n; ++i)
        fractions[i] = Number::variable(x[i], i);
      const Number a = energy_(T, rho * perKmol, fractions);
      for (int k = 0; k < n; ++k)
        byAmount[k] = a[k];
      return;
    }
    using Number = Vurex::Hyperdual<double, M>;
    Number fractions[NC];
    for (int i = 0; i < n; ++i)
      fractions[i] = Number::variable(x[i], i);
    const Number a = energy_(T, rho * perKmol, fractions);
    for (int k = 0; k < n; ++k) {
      byAmount[k] = a[k];
      for (int l = 0; l < n; ++l) {
        const bool wanted = columns == nullptr || (*columns)[static_cast<std::size_t>(l)];
        (*hessian)[static_cast<std::size_t>(k)][static_cast<std::size_t>(l)] =
            wanted ? a.hessian(k, l) : 0.0;
      }
    }
  }

  // The inner directions are the evaluator's variables: 0 the molar
  // density, 1 T, 2 + i fraction i; the hyper-dual number's are T (0) and
  // the number density (1).
  template <int W>
  using Inner = Vurex::Dual<double, W>;
  template <int W>
  using Thermal = PcsaftHelmholtz::Mixture<Vurex::Hyperdual<Inner<W>, 1>, Inner<W>>;
  template <int W>
  static Inner<W> seeded(double value, int k) {
    if constexpr (W == 0)
      return Inner<W>(value);
    else
      return Inner<W>::variable(value, k);
  }

  template <int W, int G>
  void stateDerivativesWith(double rho, double T, const double* x,
                            std::array<Vurex::Dual<double, G>, 6>& d) const {
    Kept<Thermal<W>>& kept = std::get<Kept<Thermal<W>>>(thermal_);
    const int n = count();
    if (!kept.holds(T, x, n)) {
      Inner<W> fractions[NC];
      for (int i = 0; i < n; ++i)
        fractions[i] = seeded<W>(x[i], 2 + i);
      Vurex::Hyperdual<Inner<W>, 1> t{seeded<W>(T, 1)};
      t[0] = Inner<W>(1.0);
      energy_.mixture(t, fractions, kept.mixture);
      kept.keep(T, x, n);
    }
    Inner<W> number(rho * perKmol);
    if constexpr (W > 0) number[0] = perKmol;
    Vurex::Hyperdual<Inner<W>, 2> density{number};
    density[1] = Inner<W>(1.0);
    const Vurex::Hyperdual<Inner<W>, 2> a = energy_(density, kept.mixture);
    constexpr double r1 = perKmol, r2 = perKmol * perKmol;
    const Inner<W> byOrder[6] = {
        a.value(), a[1] * r1, a[0], a.hessian(1, 1) * r2, a.hessian(0, 1) * r1, a.hessian(0, 0)};
    for (int m = 0; m < 6; ++m) {
      Vurex::Dual<double, G>& out = d[static_cast<std::size_t>(m)];
      out = Vurex::Dual<double, G>(byOrder[m].value());
      if constexpr (G > 0)
        for (int v = 0; v < 2 + n; ++v)
          out[v] = byOrder[m][v];
    }
  }

  PcsaftHelmholtz energy_;
  mutable Kept<PcsaftHelmholtz::Mixture<double, double>> plain_;
  mutable std::tuple<Kept<Thermal<0>>, Kept<Thermal<4>>, Kept<Thermal<7>>, Kept<Thermal<2 + NC>>>
      thermal_;
};

} // namespace Phase
