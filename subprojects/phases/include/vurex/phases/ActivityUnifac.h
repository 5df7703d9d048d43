#pragma once
// Phase::Activity::Unifac: the UNIFAC (VLE) activity model of a liquid phase
// ("PhaseUnifac"). Every component is cut into subgroups (the process-wide
// map of ActivityParameters.h, read when the model is built); ln gamma_i is
// a combinatorial part from the sizes and surfaces of the molecules and a
// residual part from the interactions of the groups (tables of
// UnifacTables.h). With S the subgroups of the mixture, nu_k(i) the count of
// subgroup k in component i and T in K:
//
//   r_i = sum_k nu_k(i) R_k,  q_i = sum_k nu_k(i) Q_k
//   V_i = r_i / sum_j x_j r_j,  F_i = q_i / sum_j x_j q_j
//   ln gamma_i^C = 1 - V_i + ln V_i - 5 q_i (1 - V_i/F_i + ln(V_i/F_i))
//   Psi_kl = exp(-a_{main(k) main(l)} / T)
//   ln Gamma_k = Q_k (1 - ln sum_m Theta_m Psi_mk
//                      - sum_m Theta_m Psi_km / sum_n Theta_n Psi_nm)
//   ln gamma_i^R = sum_k nu_k(i) (ln Gamma_k - ln Gamma_k(i))
//
// Source: A. Fredenslund, R. L. Jones and J. M. Prausnitz, Group-Contribution
// Estimation of Activity Coefficients in Nonideal Liquid Mixtures, AIChE J.
// 21, 1086 (1975).
//
// with Theta the surface fractions of the groups in the mixture, and
// Gamma_k(i) the same in pure component i. A component referred to Henry's
// law gets gamma 1 and still counts in V, F, X and Theta. The excess
// enthalpy, entropy and heat capacity are not computed: they stay 0, so H, S
// and Cp are those of the ideal solution.
//
// Source: the UNIFAC (VLE) tables of UnifacTables.h (Hansen et al., Ind.
// Eng. Chem. Res. 30, 2352 (1991), and the later revisions).
//
// The map must hold the components of the list under the indices 0 to n-1;
// a missing index makes construction raise std::out_of_range ("invalid
// map<K, T> key"). Each setTemperature first checks that the map held as
// many components as the list has and that every component has a positive
// volume and surface, and raises ErrorRunTime otherwise, before any
// per-component value is read.
//
// The groups are held by their position in S (ascending subgroup number);
// all storage is sized when the model is built. Trace lines of level 5 show
// the construction and every intermediate value of each prepare.

#include "vurex/phases/ActivityModel.h"
#include "vurex/phases/PhaseActivity.h"
#include "vurex/phases/PhaseGeneric.h"

#include <cstddef>
#include <vector>

namespace Phase::Activity {

class Unifac : public Model {
 public:
  Unifac();
  ~Unifac() override;

  // --- Interface ------------------------------------------------------------------
  // Psi of every pair of groups and ln Gamma_k(i) of the pure components.
  void setTemperature(const Vurex::Value& T) override;
  // gamma of every component; the excess properties are left as they are.
  void calculateExcess(const Vector& x) override;

 private:
  // The steps of construction: S from the map; R, Q and a of its groups;
  // nu, r and q of the components; X0 and Theta0 of the pure components;
  // the storage of every prepare.
  void collectSubgroups_();
  void readGroupParameters_();
  void countComponentGroups_();
  void pureGroupFractions_();
  void pureSurfaceFractions_();
  void sizeWorkspace_();
  // The steps of calculateExcess: V, F and ln gamma^C; X and Theta of the
  // mixture; ln Gamma of its groups and ln gamma^R; gamma.
  void combinatorialPart_(const Vector& x);
  void mixtureSurfaceFractions_(const Vector& x);
  void residualPart_();
  void activityCoefficients_();
  // Positions: component i and group s (of S) -> i ns + s; groups k, l -> k ns + l.
  std::size_t at(int i, std::size_t s) const { return static_cast<std::size_t>(i) * ns_ + s; }
  std::size_t pair(std::size_t k, std::size_t l) const { return k * ns_ + l; }
  // ln Gamma of every group of S into out[0 .. ns_-1], for the surface
  // fractions theta(m) of the groups (pure component or mixture).
  template <class ThetaOf>
  void groupActivities(const char* self, const ThetaOf& theta, Scalar* out);

  int nc_;                        // components in the map when built
  std::size_t ns_;                // groups in S
  std::vector<int> subgroups_;    // S, ascending
  std::vector<double> nu_;        // counts, per component and group
  std::vector<double> R_, Q_;     // per group
  std::vector<double> a_;         // a of the main groups of each ordered pair, K
  std::vector<double> r_, q_;     // per component
  std::vector<double> X0_;        // group fractions in each pure component
  std::vector<double> Theta0_;    // surface fractions in each pure component
  std::vector<Scalar> X_;         // group fractions in the mixture
  std::vector<Scalar> V_, F_;     // per component
  std::vector<Scalar> Psi_;       // per ordered pair of groups
  std::vector<Scalar> logGAMMAi_; // per component and group
  std::vector<Scalar> logGammaC_; // per component
  std::vector<Scalar> Theta_;     // surface fractions in the mixture
  std::vector<Scalar> logGAMMA_;  // per group, in the mixture
  std::vector<Scalar> logGammaR_; // per component
  std::vector<Scalar> psiSum_;    // scratch: sum_n Theta_n Psi_nm per group m
};

} // namespace Phase::Activity

template <>
struct PhaseGenericNames<Phase::Activity::Unifac> {
  static constexpr const char* typeName = "PhaseUnifac";
  static constexpr const char* className = "PhaseGeneric<class Phase::Activity::Unifac>";
};

extern template class PhaseGeneric<Phase::Activity::Unifac>;
extern template class PhaseActivity<Phase::Activity::Unifac>;
