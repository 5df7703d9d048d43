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
//   amountDerivatives    dA/dx_k (and the Hessian by the fractions) on the
//                        energy's own numbers: a hyper-dual number in (T,
//                        rho) over a dual number in the fractions, one
//                        evaluation over the mixture kept for T and x, in
//                        place of dual numbers in the fractions over nested
//                        duals in rho and T.
// The constants are those EosPcsaft works with (its k_B N_A is R).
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
  static constexpr double avogadro = 6.022045e23;              // 1/mol
  static constexpr double boltzmann = 8.31441 / 6.022045e23;   // J/K
  static constexpr double perKmol = 1e-30 * avogadro * 1000.0; // A^-3 per kmol/m3
  static constexpr double gasConstant = boltzmann * avogadro * 1000.0; // J/(kmol K)
  static constexpr bool fractionsAsGiven = true;

  PcsaftEnergy() { energy_.load(); }
  int count() const { return PcsaftParameters::ncomp; }
  const PcsaftHelmholtz& helmholtz() const { return energy_; }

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

  template <class Number>
  Number reportedPressure(const Number& P) const {
    if constexpr (std::is_same_v<Number, double>)
      return smoothPositiveActive(GenericActive<double>(P)).value();
    else
      return smoothPositiveNumber(P);
  }

  // dA/dx_k into byAmount[k] on X, the evaluator's plain numbers or its
  // numbers in (rho, T) to second order (Dual<Dual<double, 2>, 2>, rho
  // direction 0); with hessian (plain X only) d2A/dx_k dx_l, with columns
  // only those columns l (the others 0).
  template <class X, class Hessian, class Columns>
  void amountDerivatives(const X& rho, const X& T, const double* x, X* byAmount, Hessian* hessian,
                         const Columns* columns) const {
    const int n = count();
    const auto withWidth = [&](auto width) {
      constexpr int M = decltype(width)::value;
      if constexpr (std::is_same_v<X, double>)
        plainAmountDerivatives<M>(rho, T, x, byAmount, hessian, columns);
      else
        secondOrderAmountDerivatives<M>(Vurex::valueOf(rho), Vurex::valueOf(T), x, byAmount);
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

  // T the hyper-dual variable 0 and the number density 1, the fractions the
  // inner dual's directions: each of A's derivatives to second order in T
  // and rho carries its derivatives by the fractions.
  template <int M, class X>
  void secondOrderAmountDerivatives(double rho, double T, const double* x, X* byAmount) const {
    static_assert(std::is_same_v<X, Vurex::Dual<Vurex::Dual<double, 2>, 2>>,
                  "the evaluator's numbers in rho and T to second order");
    using Inner = Vurex::Dual<double, M>;
    using Thermal = PcsaftHelmholtz::Mixture<Vurex::Hyperdual<Inner, 1>, Inner>;
    Kept<Thermal>& kept = std::get<Kept<Thermal>>(thermal_);
    const int n = count();
    if (!kept.holds(T, x, n)) {
      Inner fractions[NC];
      for (int i = 0; i < n; ++i)
        fractions[i] = Inner::variable(x[i], i);
      Vurex::Hyperdual<Inner, 1> t{Inner(T)};
      t[0] = Inner(1.0);
      energy_.mixture(t, fractions, kept.mixture);
      kept.keep(T, x, n);
    }
    Vurex::Hyperdual<Inner, 2> density{Inner(rho * perKmol)};
    density[1] = Inner(1.0);
    const Vurex::Hyperdual<Inner, 2> a = energy_(density, kept.mixture);
    constexpr double r1 = perKmol, r2 = perKmol * perKmol;
    for (int k = 0; k < n; ++k) {
      // Direction 0 of X is rho, 1 is T.
      const double byRho = a[1][k] * r1, byT = a[0][k];
      X& d = byAmount[k];
      d.value() = Vurex::Dual<double, 2>(a.value()[k]);
      d.value()[0] = byRho;
      d.value()[1] = byT;
      d[0] = Vurex::Dual<double, 2>(byRho);
      d[0][0] = a.hessian(1, 1)[k] * r2;
      d[0][1] = a.hessian(0, 1)[k] * r1;
      d[1] = Vurex::Dual<double, 2>(byT);
      d[1][0] = d[0][1];
      d[1][1] = a.hessian(0, 0)[k];
    }
  }

  PcsaftHelmholtz energy_;
  mutable Kept<PcsaftHelmholtz::Mixture<double, double>> plain_;
  mutable std::tuple<Kept<PcsaftHelmholtz::Mixture<Vurex::Hyperdual<Vurex::Dual<double, 2>, 1>,
                                                   Vurex::Dual<double, 2>>>,
                     Kept<PcsaftHelmholtz::Mixture<Vurex::Hyperdual<Vurex::Dual<double, 5>, 1>,
                                                   Vurex::Dual<double, 5>>>,
                     Kept<PcsaftHelmholtz::Mixture<Vurex::Hyperdual<Vurex::Dual<double, NC>, 1>,
                                                   Vurex::Dual<double, NC>>>>
      thermal_;
};

} // namespace Phase
