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
//                        state, on a hyper-dual number in the fractions;
//   reducedWithAmountDerivatives  A and dA/dx_k alone, on a dual number in
//                        the fractions, for ln phi's values.
// Beside them the map from PC-SAFT's density unknown, the packing fraction
// eta = rho packingPerDensity(T, x), to the molar density rho.
// The constants are the energy's (its k_B N_A is R).
//
// Not thread-safe: the kept mixtures are the energy's own scratch.

#include "vurex/core/Engineering.h"
#include "vurex/phases/PcsaftHelmholtz.h"
#include "vurex/phases/PcsaftParameters.h"
#include "vurex/utility/KeptByKey.h"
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

  PcsaftEnergy() { load(); }
  int count() const { return PcsaftParameters::ncomp; }
  // Reads the process-wide parameter tables again; whether they changed
  // (then no kept mixture holds).
  bool load() {
    if (!energy_.load()) return false;
    plain_.clear();
    std::apply([](auto&... kept) { (kept.clear(), ...); }, thermal_);
    return true;
  }
  // The energy in its own variables (T, the number density [A^-3], x).
  const PcsaftHelmholtz& function() const { return energy_; }

  template <class X, class W = X>
  X reducedResidual(const X& rho, const X& T, const W* x) const {
    return energy_(T, rho * perKmol, x);
  }

  // A_rho [m3/kmol] and A_rhorho [(m3/kmol)^2] at plain rho, T and x, over
  // the mixture kept for T and x: by the number density, the energy's own.
  void densityDerivatives(double rho, double T, const double* x, double& aR, double& aRR) const {
    using Number = Vurex::Hyperdual<double, 1>;
    const Number a = energy_(Number::variable(rho * perKmol, 0), plainMixture(T, x));
    aR = a[0] * perKmol;
    aRR = a.hessian(0, 0) * (perKmol * perKmol);
  }

  // zetat3 = (pi/6) sum_i x_i m_i d_i(T)^3 [A^3] at plain T and x, with its
  // gradient by (rho, T, x_0 ..) (G = 0: the value), from the mixture that
  // densityDerivatives (G = 0) or stateDerivatives keeps for T and x.
  template <int G>
  Vurex::Dual<double, G> segmentVolume(double T, const double* x) const {
    Vurex::Dual<double, G> v;
    if constexpr (G == 0)
      v = Vurex::Dual<double, G>(plainMixture(T, x).zetat[3]);
    else
      withWidthOf<G>([&](auto width) {
        const auto& zetat3 = thermalMixture<decltype(width)::value>(T, x).zetat[3].value();
        v = Vurex::Dual<double, G>(zetat3.value());
        for (int k = 0; k < 2 + count(); ++k)
          v[k] = zetat3[inner(k)];
      });
    return v;
  }

  // zeta3t = (pi/6) sum_i x_i m_i d_i(T)^3 [A^3] at T [K] and the fractions
  // x over any number type of T and x (d_i moves with T), and the packing
  // fraction of one kmol/m3, zeta3t N_A [m3/kmol].
  template <class X>
  X segmentVolumeOf(const X& T, const X* x) const {
    return energy_.mixture(T, x).zetat[3];
  }
  template <class X>
  X packingPerDensity(const X& T, const X* x) const {
    return segmentVolumeOf(T, x) * perKmol;
  }

  template <class Number>
  Number reportedPressure(const Number& P) const {
    // A plain pressure as a number without derivatives: the same clamp.
    if constexpr (std::is_same_v<Number, double>)
      return smoothPositiveNumber(Vurex::Dual<double, 0>(P)).value();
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
    withWidthOf<G>([&](auto width) {
      stateDerivativesWith<decltype(width)::value>(rho * perKmol, perKmol, T, x, d);
    });
  }

  // dA/dx_k into byAmount[k] at plain rho, T and x; with hessian
  // d2A/dx_k dx_l, with columns only those columns l (the others 0).
  template <class Hessian, class Columns>
  void amountDerivatives(double rho, double T, const double* x, double* byAmount, Hessian* hessian,
                         const Columns* columns) const {
    withAmountWidth([&](auto width) {
      plainAmountDerivatives<decltype(width)::value>(rho * perKmol, T, x, nullptr, byAmount,
                                                     hessian, columns);
    });
  }
  // A into a and dA/dx_k into byAmount[k] at plain rho, T and x: what ln phi's
  // values need beside A_rho.
  void reducedWithAmountDerivatives(double rho, double T, const double* x, double& a,
                                    double* byAmount) const {
    std::array<std::array<double, NC>, NC>* noHessian = nullptr;
    const std::array<bool, NC>* everyColumn = nullptr;
    withAmountWidth([&](auto width) {
      plainAmountDerivatives<decltype(width)::value>(rho * perKmol, T, x, &a, byAmount, noHessian,
                                                     everyColumn);
    });
  }

 private:
  // What a kept mixture depends on beyond the parameters (a store is the
  // model's own and forgets all at a load that changes them): T and the
  // fractions, bit for bit. A State is looked up as it stands; a Key copies it.
  struct State {
    double T;
    const double* x;
    int n;
  };
  struct Key {
    double T = 0.0;
    int n = 0;
    std::array<double, NC> x{};
    explicit Key(const State& s) : T(s.T), n(s.n) { std::copy(s.x, s.x + s.n, x.begin()); }
    bool operator==(const State& s) const {
      return T == s.T && n == s.n && PcsaftHelmholtz::sameBits(s.x, x.data(), n);
    }
  };
  template <class Mixture>
  using Kept = Vurex::Utility::KeptByKey<Key, Mixture>;

  // call(width) with the fewest of 2, 5 and NC fractions' directions that
  // hold every fraction, as an integral constant.
  template <class Call>
  void withAmountWidth(Call&& call) const {
    const int n = count();
    if (n <= 2)
      call(std::integral_constant<int, 2>{});
    else if (n <= 5)
      call(std::integral_constant<int, 5>{});
    else
      call(std::integral_constant<int, NC>{});
  }

  // At the number density `number` [A^-3]; A into *value where given.
  template <int M, class Hessian, class Columns>
  void plainAmountDerivatives(double number, double T, const double* x, double* value,
                              double* byAmount, Hessian* hessian, const Columns* columns) const {
    const int n = count();
    // A with the fractions as variables: first order where no Hessian is
    // asked, else second.
    const auto energyOf = [&]<class Number>(std::type_identity<Number>) {
      Number fractions[NC];
      for (int i = 0; i < n; ++i)
        fractions[i] = Number::variable(x[i], i);
      const Number a = energy_(T, number, fractions);
      if (value != nullptr) *value = a.value();
      for (int k = 0; k < n; ++k)
        byAmount[k] = a[k];
      return a;
    };
    if (hessian == nullptr) {
      energyOf(std::type_identity<Vurex::Dual<double, M>>{});
      return;
    }
    const auto a = energyOf(std::type_identity<Vurex::Hyperdual<double, M>>{});
    for (int k = 0; k < n; ++k) {
      for (int l = 0; l < n; ++l) {
        const bool wanted = columns == nullptr || (*columns)[static_cast<std::size_t>(l)];
        (*hessian)[static_cast<std::size_t>(k)][static_cast<std::size_t>(l)] =
            wanted ? a.hessian(k, l) : 0.0;
      }
    }
  }

  // The inner directions are T (0), the density (1) and fraction i (2 + i):
  // T first, where the mixture's terms in T alone take their narrow path;
  // the evaluator's variable k is inner direction inner(k). The hyper-dual
  // number's are T (0) and the number density (1).
  static constexpr int inner(int k) { return k < 2 ? 1 - k : k; }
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

  // call(width) with the inner directions W as an integral constant: 0 for
  // G = 0, else the fewest of 4, 7 and 2 + NC that hold rho, T and every
  // fraction.
  template <int G, class Call>
  void withWidthOf(Call&& call) const {
    const int n = count();
    if constexpr (G == 0)
      call(std::integral_constant<int, 0>{});
    else if (2 + n <= 4)
      call(std::integral_constant<int, 4>{});
    else if (2 + n <= 7)
      call(std::integral_constant<int, 7>{});
    else
      call(std::integral_constant<int, 2 + NC>{});
  }

  const PcsaftHelmholtz::Mixture<double, double>& plainMixture(double T, const double* x) const {
    return plain_.findOrFill(
        State{T, x, count()},
        [&](PcsaftHelmholtz::Mixture<double, double>& m) { energy_.mixture(T, x, m); });
  }

  template <int W>
  const Thermal<W>& thermalMixture(double T, const double* x) const {
    Kept<Thermal<W>>& kept = std::get<Kept<Thermal<W>>>(thermal_);
    const int n = count();
    return kept.findOrFill(State{T, x, n}, [&](Thermal<W>& mixture) {
      Inner<W> fractions[NC];
      for (int i = 0; i < n; ++i)
        fractions[i] = seeded<W>(x[i], 2 + i);
      Vurex::Hyperdual<Inner<W>, 1> t{seeded<W>(T, 0)};
      t[0] = Inner<W>(1.0);
      energy_.mixture(t, fractions, mixture);
    });
  }

  // At the number density `number` [A^-3], with r1 = d number / d rho of
  // the caller's density rho.
  template <int W, int G>
  void stateDerivativesWith(double number, double r1, double T, const double* x,
                            std::array<Vurex::Dual<double, G>, 6>& d) const {
    const int n = count();
    Inner<W> seed(number);
    if constexpr (W > 0) seed[1] = r1;
    Vurex::Hyperdual<Inner<W>, 2> density{seed};
    density[1] = Inner<W>(1.0);
    const Vurex::Hyperdual<Inner<W>, 2> a = energy_(density, thermalMixture<W>(T, x));
    const double r2 = r1 * r1;
    const Inner<W> byOrder[6] = {
        a.value(), a[1] * r1, a[0], a.hessian(1, 1) * r2, a.hessian(0, 1) * r1, a.hessian(0, 0)};
    for (int m = 0; m < 6; ++m) {
      Vurex::Dual<double, G>& out = d[static_cast<std::size_t>(m)];
      out = Vurex::Dual<double, G>(byOrder[m].value());
      if constexpr (G > 0)
        for (int v = 0; v < 2 + n; ++v)
          out[v] = byOrder[m][inner(v)];
    }
  }

  PcsaftHelmholtz energy_;
  mutable Kept<PcsaftHelmholtz::Mixture<double, double>> plain_;
  mutable std::tuple<Kept<Thermal<0>>, Kept<Thermal<4>>, Kept<Thermal<7>>, Kept<Thermal<2 + NC>>>
      thermal_;
};

} // namespace Phase
