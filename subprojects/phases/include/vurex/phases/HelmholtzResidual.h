#pragma once
// Phase::HelmholtzResidual<Energy>: what a phase needs from the residual part
// of a model given by its reduced residual Helmholtz energy alone, every
// result taken from that one function by dual numbers, in plain doubles.
//
// The state is the molar density rho [kmol/m3], the temperature T [K] and
// the amounts n_k of the mixture's fluids (not normalised). Every result
// carries its partial derivatives by (rho, T, n_0 .. n_{count-1}) in its
// first size() gradient entries, for the caller to carry over onto its own
// variables (chainRule). With A = alphar(rho, T, n) and R the model's gas
// constant [J/(kmol K)]:
//
//   P          = rho R T (1 + rho A_rho)
//   dP/drho    = R T (1 + 2 rho A_rho + rho^2 A_rhorho)
//   dP/dT      = rho R (1 + rho A_rho + rho T A_rhoT)
//   sVolume    = -R (A + T A_T)                   (s - s_ig at T and rho)
//   hVolume    = -R T^2 A_T                       (h - h_ig - (P / rho - R T))
//   cpResidual = -R (T^2 A_TT + 2 T A_T) + T (dP/dT)^2 / (rho^2 dP/drho) - R
//   ln phi_k   = A + n dA/dn_k + rho A_rho - ln Z,  Z = 1 + rho A_rho,
//
// the first three terms d(n A)/dn_k at constant T and volume.
//
// What the model supplies (Energy):
//   static constexpr int NC                  the most fluids of a mixture
//   static constexpr double gasConstant      R [J/(kmol K)]
//   int count() const                        the fluids of this mixture
//   X reducedResidual(rho, T, const W* n)    alphar over any number type X
//                                            of rho and T with double's
//                                            arithmetic (nested Vurex::Dual),
//                                            the amounts plain or of a lower
//                                            level W
// optionally
//   static constexpr bool fractionsAsGiven   true where alphar takes the
//                                            amounts as the fractions of one
//                                            kmol as they are given (not
//                                            normalised, so not of degree 0
//                                            in them): ln phi_k is then
//                                            A + dA/dn_k - sum_j n_j dA/dn_j
//                                            + rho A_rho - ln Z
//   densityDerivatives(rho, T, n, aR, aRR)   A_rho and A_rhorho at plain rho,
//                                            T and n, for pressureAlongDensity
//                                            (asked at one T and n many
//                                            times): a model that keeps what
//                                            depends on T and n alone from one
//                                            call to the next
//   X reportedPressure(const X& P)           the pressure the model reports
//                                            for its own P on any such number
//                                            or a double (e.g. kept
//                                            positive): the results' pressure,
//                                            and its Z = P / (rho R T) in ln
//                                            phi in place of 1 + rho A_rho
//   stateDerivatives(rho, T, n, d)           A, A_rho, A_T, A_rhorho, A_rhoT
//                                            and A_TT at plain rho, T, n into
//                                            d, a std::array of six
//                                            Vurex::Dual<double, G>, each
//                                            with its gradient by (rho, T,
//                                            n_0 ..) (G = 0: values only),
//                                            from one evaluation on the
//                                            model's own numbers: in place of
//                                            the evaluation in rho and T and
//                                            the amounts' derivatives on it
//   reducedWithAmountDerivatives(rho, T, n, a, byAmount)
//                                            A and dA/dn_k at plain rho, T, n:
//                                            with the pressure there, ln
//                                            phi's values without the whole
//                                            evaluation (plainFugacities)
// and, where it has them in closed form for cost,
//   amountDerivatives(rho, T, n, byAmount, hessian, columns)
//                                            alphar's derivatives by the
//                                            amounts on such numbers, and its
//                                            Hessian by them (plain; with
//                                            columns only those columns);
//                                            without it they are taken on
//                                            dual numbers in the amounts
//                                            (reducedResidual with W = X)
//
// The derivatives of A by rho and T to third order come from one evaluation
// on nested dual numbers of rho and T alone; those by the amounts, and A's
// Hessian by the amounts that the gradient of ln phi needs, from the model's
// amountDerivatives on the same numbers where it has them (then no number
// carries the amounts as directions through the terms), else from dual
// numbers in the amounts over those of rho and T. The gradients are Dual<double, N>,
// N a template parameter chosen from the fluid count at run time, so no
// evaluation allocates.
//
// Instances: Energy = Phase::Gerg2004Helmholtz (Gerg2004Residual, compiled
// once in the library).

#include "vurex/value/Dual.h"

#include <array>
#include <utility>

namespace Phase {

template <class Energy>
class HelmholtzResidual {
 public:
  static constexpr int NC = Energy::NC;
  static constexpr int maxSize = 2 + NC;
  static constexpr double gasConstant = Energy::gasConstant;

  // A value with its partial derivatives by (rho, T, n_0 ..).
  using Gradient = Vurex::Dual<double, maxSize>;

  struct Results {
    Gradient pressure;      // Pa
    Gradient dPdrho;        // Pa m3/kmol
    Gradient dPdT;          // Pa/K
    Gradient sVolume;       // J/(kmol K)
    Gradient hVolume;       // J/kmol
    Gradient cpResidual;    // J/(kmol K)
    Gradient densityTerm;   // rho A_rho = Z - 1
    Gradient byDensity;     // A_rho
    Gradient byTemperature; // A_T
    Gradient reduced;       // A
    bool gradients = true;  // false: every gradient entry 0
    bool fugacitiesFilled = false;
    std::array<Gradient, NC> lnphi; // by position in the mixture, once added
    // Where the model's own Z is not positive (a density off every root,
    // with a negative pressure) ln phi lacks its -ln Z: the phase takes it at
    // the pressure it is held to, as its residual entropy does.
    bool lnZAtHeldPressure = false;
  };

  // The model built from the arguments.
  template <class... Arguments>
  explicit HelmholtzResidual(Arguments&&... arguments)
      : energy_(std::forward<Arguments>(arguments)...) {}

  // Number of variables: rho, T and one amount per fluid.
  int size() const { return 2 + energy_.count(); }
  const Energy& energy() const { return energy_; }
  Energy& energy() { return energy_; }

  // Evaluates the state but ln phi; amounts[k] is the amount of fluid k of
  // the mixture. Without gradients only the values are formed.
  void evaluate(double rho, double T, const double* amounts, Results& results,
                bool gradients = true) const;
  // A_TT [1/K2] at the state, which no result of evaluate needs alone.
  Gradient curvature(double rho, double T, const double* amounts, bool gradients = true) const;
  // P [Pa] and dP/drho [Pa m3/kmol] alone, values only, from A's first two
  // derivatives by rho at fixed T and amounts: what a density root's search
  // reads at every point it tries.
  void pressureAlongDensity(double rho, double T, const double* amounts, double& P,
                            double& dPdrho) const;
  // Adds ln phi to the results of evaluate at the same state. With columns,
  // only ln phi's derivatives by the amounts k with columns[k] set are formed
  // (the others 0).
  using Columns = std::array<bool, NC>;
  // alphar's second derivatives by every two amounts.
  using Hessian = std::array<std::array<double, NC>, NC>;
  void addFugacities(double rho, double T, const double* amounts, Results& results,
                     const Columns* columns = nullptr) const;
  // ln phi of every fluid (by position) into lnphi, values only, at plain
  // rho, T and amounts, from A and its amount derivatives alone (the
  // model's reducedWithAmountDerivatives) and P [Pa], the pressure there as
  // pressureAlongDensity gives it; heldLnZ as the results'
  // lnZAtHeldPressure. False, nothing written, for a model without them.
  bool plainFugacities(double rho, double T, const double* amounts, double P,
                       std::array<double, NC>& lnphi, bool& heldLnZ) const;
  static constexpr bool givesPlainFugacities = requires(const Energy& energy, double a, double* n) {
    energy.reducedWithAmountDerivatives(0.0, 0.0, n, a, n);
  };
  // d(n A)/dn_k [-] at constant T and volume of every fluid k (by position),
  // with the gradients of the results of evaluate at the same state: ln phi_k
  // + ln Z of the model's own Z, formed without ln Z (so where the model
  // reports a pressure of its own, or its Z is not positive, too).
  std::array<Gradient, NC> amountDerivativesOfTotal(double rho, double T, const double* amounts,
                                                    const Results& results) const;

 private:
  // Calls call(N, G) with the direction count N for size() and the gradient
  // size G (N, or 0 without gradients) as integral constants.
  template <class Call>
  void dispatch(bool gradients, Call&& call) const;
  // A, A_rho, A_T, A_rhorho, A_rhoT, A_TT with gradients of size G.
  template <int G>
  using StateDerivatives = std::array<Vurex::Dual<double, G>, 6>;
  template <int N, int G>
  void evaluateWith(double rho, double T, const double* amounts, Results& results) const;
  template <int N, int G>
  void curvatureWith(double rho, double T, const double* amounts, Gradient& aTT) const;
  // alphar's derivatives by the amounts on numbers X of rho and T, into
  // byAmount[0 .. count()-1], and with hessian its Hessian by them (with
  // columns only those columns): the model's own where it has them.
  template <class X>
  void amountDerivatives(const X& rho, const X& T, const double* amounts, X* byAmount,
                         Hessian* hessian = nullptr, const Columns* columns = nullptr) const;
  // withoutLnZ: d(n A)/dn_k into results.lnphi in place of ln phi.
  template <int N, int G>
  void fugacitiesWith(double rho, double T, const double* amounts, Results& results,
                      const Columns* columns, bool withoutLnZ = false) const;

  Energy energy_;
};

} // namespace Phase
