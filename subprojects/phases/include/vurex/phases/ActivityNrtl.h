#pragma once
// The NRTL (non-random two-liquid) activity model of a liquid phase, in two
// parameter forms that share one implementation (Phase::Activity::Nrtl):
//
//   gE/(R T) = sum_i x_i C_i / S_i,   S_i = sum_j x_j G_ji,
//                                     C_i = sum_j x_j G_ji tau_ji,
//   ln gamma_i = C_i/S_i + sum_j (x_j G_ij / S_j) (tau_ij - C_j/S_j),
//   G_ij = exp(-alpha_ij tau_ij),  tau_ii = 0, G_ii = 1.
//
// Source: H. Renon and J. M. Prausnitz, Local Compositions in Thermodynamic
// Excess Functions for Liquid Mixtures, AIChE J. 14, 135 (1968).
//
// The forms differ in how they get alpha_ij and tau_ij (T in K) from the
// process-wide sets of ActivityParameters.h, with their first and second
// temperature derivatives:
//
//   Nrtl1 ("PhaseNrtl1"): alpha = alfa_ij;  tau = b_ij / T
//   Nrtl2 ("PhaseNrtl2"): alpha = c_ij + d_ij (T - 273.15);
//                         tau = a_ij + b_ij / T + e_ij ln T + f_ij T
//
// The temperature derivatives of gE/(R T) are carried analytically through
// tau, alpha and G, and give the excess enthalpy, entropy and heat capacity
// (ActivityInterface.h). The arrays are sized from NCOMPONENTS once, when the
// model is built; the component list must not change while it exists.
//
// A parameter set whose size is not NCOMPONENTS is refused with ErrorRunTime
// carrying the condition ("NCOMPONENTS == ParametersNrtl1::size()") at the
// first pair i != j, before any table entry is read; so is a set whose other
// tables hold fewer entries than its first. With one component no table is
// read at all. Nothing guards against S_i = 0 (all fractions 0).

#include "vurex/phases/ActivityModel.h"
#include "vurex/phases/PhaseActivity.h"
#include "vurex/phases/PhaseGeneric.h"

#include <cstddef>
#include <vector>

namespace Phase::Activity {

class Nrtl : public Model {
 public:
  Nrtl();
  ~Nrtl() override;

  // --- Interface ------------------------------------------------------------------
  // tau, G and their temperature derivatives for every pair.
  void setTemperature(const Vurex::Value& T) override;
  // gamma, gE/(R T) with its derivatives and the excess properties.
  void calculateExcess(const Vector& x) override;

  // --- pair parameters of the form --------------------------------------------------
  // alpha_ij; dalfa and d2alfa receive its first and second T-derivatives.
  virtual Scalar alfa(int i, int j, Scalar& dalfa, Scalar& d2alfa) const = 0;
  // tau_ij; dtau and d2tau receive its first and second T-derivatives.
  virtual Scalar computeTau(int i, int j, Scalar& dtau, Scalar& d2tau) const = 0;

 private:
  std::size_t at(int i, int j) const { return static_cast<std::size_t>(i * n_ + j); }
  // The steps of calculateExcess: gE/(R T) and its T-derivatives from the
  // sums S_i, C_i (componentSums_, with theirs) and their ratios; gamma.
  void scaledExcessGibbs_(const Vector& x);
  void componentSums_(int i, const Vector& x);
  void activityCoefficients_(const Vector& x);

  int n_; // NCOMPONENTS when built
  // Per pair (i n + j), at the last temperature.
  std::vector<Scalar> tau_;
  std::vector<Scalar> G_;
  // Per component, at the last composition: S_i, C_i and C_i / S_i.
  std::vector<Scalar> sumG_;
  std::vector<Scalar> sumGtau_;
  std::vector<Scalar> ratio_;
  // Temperature derivatives, first and second.
  std::vector<Scalar> dtau_;
  std::vector<Scalar> d2tau_;
  std::vector<Scalar> dG_;
  std::vector<Scalar> d2G_;
  std::vector<Scalar> dsumG_;
  std::vector<Scalar> d2sumG_;
  std::vector<Scalar> dsumGtau_;
  std::vector<Scalar> d2sumGtau_;
};

class Nrtl1 : public virtual Nrtl {
 public:
  Scalar alfa(int i, int j, Scalar& dalfa, Scalar& d2alfa) const override;
  Scalar computeTau(int i, int j, Scalar& dtau, Scalar& d2tau) const override;
};

class Nrtl2 : public virtual Nrtl {
 public:
  Scalar alfa(int i, int j, Scalar& dalfa, Scalar& d2alfa) const override;
  Scalar computeTau(int i, int j, Scalar& dtau, Scalar& d2tau) const override;
};

} // namespace Phase::Activity

template <>
struct PhaseGenericNames<Phase::Activity::Nrtl1> {
  static constexpr const char* typeName = "PhaseNrtl1";
  static constexpr const char* className = "PhaseGeneric<class Phase::Activity::Nrtl1>";
};

template <>
struct PhaseGenericNames<Phase::Activity::Nrtl2> {
  static constexpr const char* typeName = "PhaseNrtl2";
  static constexpr const char* className = "PhaseGeneric<class Phase::Activity::Nrtl2>";
};

extern template class PhaseGeneric<Phase::Activity::Nrtl1>;
extern template class PhaseGeneric<Phase::Activity::Nrtl2>;
extern template class PhaseActivity<Phase::Activity::Nrtl1>;
extern template class PhaseActivity<Phase::Activity::Nrtl2>;
