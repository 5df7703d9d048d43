#pragma once
// Phase::Gerg2004Residual: what a phase needs from the residual part of
// GERG-2004, every result taken from the one energy (Gerg2004Helmholtz) by
// dual numbers, in plain doubles.
//
// The state is the molar density rho [kmol/m3], the temperature T [K] and
// the amounts n_k of the mixture's fluids (not normalised). Every result
// carries its partial derivatives by (rho, T, n_0 .. n_{count-1}) in its
// first size() gradient entries, for the caller to carry over onto its own
// variables (chainRule). With A = alphar(rho, T, n) and R = 8314.472
// J/(kmol K):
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
// The derivatives of A by rho and T to third order come from one evaluation
// on nested dual numbers of rho and T alone; their derivatives by the
// amounts, and A's Hessian by the amounts that the gradient of ln phi needs,
// in closed form from the same term sums (Gerg2004Helmholtz::
// amountDerivatives), so that no number carries the amounts as directions
// through the terms. The gradients are Dual<double, N>, N a template
// parameter chosen from the fluid count at run time, so no evaluation
// allocates.

#include "vurex/phases/Gerg2004Helmholtz.h"
#include "vurex/value/Dual.h"

#include <array>
#include <vector>

namespace Phase {

class Gerg2004Residual {
 public:
  static constexpr int NC = Gerg2004Data::NC;
  static constexpr int maxSize = 2 + NC;
  static constexpr double gasConstant = Gerg2004Helmholtz::gasConstant;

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

  // The mixture of the given fluids (indices into the data set, ascending).
  explicit Gerg2004Residual(const std::vector<int>& fluids) : energy_(fluids) {}

  // Number of variables: rho, T and one amount per fluid.
  int size() const { return 2 + energy_.count(); }
  const Gerg2004Helmholtz& energy() const { return energy_; }

  // Evaluates the state but ln phi; amounts[k] is the amount of fluid
  // energy().fluid(k). Without gradients only the values are formed.
  void evaluate(double rho, double T, const double* amounts, Results& results,
                bool gradients = true) const;
  // P [Pa] and dP/drho [Pa m3/kmol] alone, values only, from A's first two
  // derivatives by rho at fixed T and amounts: what a density root's search
  // reads at every point it tries.
  void pressureAlongDensity(double rho, double T, const double* amounts, double& P,
                            double& dPdrho) const;
  // Adds ln phi to the results of evaluate at the same state. With columns,
  // only ln phi's derivatives by the amounts k with columns[k] set are formed
  // (the others 0).
  using Columns = Gerg2004Helmholtz::Columns;
  void addFugacities(double rho, double T, const double* amounts, Results& results,
                     const Columns* columns = nullptr) const;

 private:
  // Calls call(N, G) with the direction count N for size() and the gradient
  // size G (N, or 0 without gradients) as integral constants.
  template <class Call>
  void dispatch(bool gradients, Call&& call) const;
  template <int N, int G>
  void evaluateWith(double rho, double T, const double* amounts, Results& results) const;
  template <int N, int G>
  void fugacitiesWith(double rho, double T, const double* amounts, Results& results,
                      const Columns* columns) const;

  Gerg2004Helmholtz energy_;
};

} // namespace Phase
