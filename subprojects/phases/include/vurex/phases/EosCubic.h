#pragma once
// Cubic equations of state on the equation-of-state contract.
//
// Phase::EosCubic::Interface implements Phase::EosInterface once for every
// cubic. A model supplies only its pure-component parameters a_i(T), b_i, its
// pressure function P(T, v, a, b) with two derivatives, and its attractive
// integral I(v, b) = (1/R) * integral from v to infinity of dv' / D(v', b),
// where a / D is the attraction term of the pressure. Everything else follows
// from those:
//
//   mixing     A = sum_i sum_j x_i x_j sqrt(a_i a_j)  (no k_ij),  B = sum_i x_i b_i
//   per mole   s = sum x,  a = A / s^2,  b = B / s,  v = B / (beta s)
//   Helmholtz  A^r / (R T) = s ln(V / (V - B)) - A I(V, B) / T,  V = B / beta
//   ln phi_i   d(A^r / R T)/dn_i at constant T, V  -  ln Z
//
// A and B are of degree two and one in the amounts, so the Helmholtz energy
// and the residual properties belong to the amounts in x, s times the molar
// values. Because I(lV, lB) = I(V, B) / l, its derivative by B needed for
// ln phi is -(I + V dI/dV) / B.
//
// The square roots of the a_i are kept multiplied by 1 kg/m3 (`aUnit_`): a_i
// has an odd exponent of the metre, a_i * kg/m3 has only even exponents.
//
// Phase::EosCubic::KwongPengRedlichRobinsonSoave is the generic two-parameter
// cubic P = R T / (v - b) - a / ((v + d1 b)(v + d2 b)) with the Soave alpha
// function a_i = Omega_a R^2 Tc^2 / Pc (1 + m (1 - sqrt(T / Tc)))^2; its
// concrete models give d1, d2 and the slope m(omega).
//
// State: precompute (T, x) must run before the pressure, density, Helmholtz
// and fugacity operations for the same T and x; helmholtzT and helmholtzT2
// reuse the attractive integral of the preceding helmholtz or helmholtzi.

#include "vurex/phases/EosInterface.h"

#include <vector>

namespace Phase::EosCubic {

class Interface : public virtual Diagnostic, public virtual EosInterface {
 public:
  // --- construction ---------------------------------------------------------------
  // The model constants Omega_a, Omega_b and the critical reduced density;
  // the bounds become 1.2 betac (vapour) and 0.8 betac (liquid). The
  // per-component vectors take the size of the component list, which must
  // not change afterwards.
  Interface(double omegaA, double omegaB, double betaCritical);
  ~Interface() override;

  // --- model operations (v, a, b per mole) ----------------------------------------
  // a_i [Pa*m6/kmol2] at T [K]; writes da_i/dT and d2a_i/dT2.
  virtual Vurex::Value a(int i, const Vurex::Value& T, Vurex::Value& dadT,
                         Vurex::Value& d2adT2) = 0;
  // b_i [m3/kmol].
  virtual Vurex::Value b(int i) = 0;
  // Pressure [Pa], dP/dv at constant T, dP/dT at constant v.
  virtual Vurex::Value eos(const Vurex::Value& T, const Vurex::Value& v, const Vurex::Value& a,
                           const Vurex::Value& b) = 0;
  virtual Vurex::Value deosdv(const Vurex::Value& T, const Vurex::Value& v, const Vurex::Value& a,
                              const Vurex::Value& b) = 0;
  // Takes da/dT per mole from aTMolar_ (set by dpdT).
  virtual Vurex::Value deosdT(const Vurex::Value& T, const Vurex::Value& v, const Vurex::Value& a,
                              const Vurex::Value& b) = 0;
  // I(v, b) [kmol/J] and dI/dv.
  virtual Vurex::Value attractiveIntegral(const Vurex::Value& v, const Vurex::Value& b) = 0;
  virtual Vurex::Value dattractiveIntegraldv(const Vurex::Value& v, const Vurex::Value& b) = 0;

  // --- the equation-of-state contract ---------------------------------------------
  const Vurex::Value& betac(const Vurex::Value& sumx) override;
  void estimate(const Vurex::Value& P, const Vurex::Value& T, const Vector& x,
                int phaseType) override;
  void precompute(const Vurex::Value& T, const Vector& x) override;
  Vurex::Value rho_(const Vurex::Value& beta, const Vurex::Value& s) override;
  Vurex::Value eos(const Vurex::Value& T, const Vurex::Value& beta,
                   const Vurex::Value& sumx) override;
  Vurex::Value dpdbeta(const Vurex::Value& T, const Vurex::Value& beta,
                       const Vurex::Value& sumx) override;
  Vurex::Value dpdv(const Vurex::Value& T, const Vurex::Value& beta,
                    const Vurex::Value& sumx) override;
  Vurex::Value dpdT(const Vurex::Value& T, const Vurex::Value& beta,
                    const Vurex::Value& sumx) override;
  Vurex::Value Tcm(const Vurex::Value& sumx) override;
  void preparefugacity_eos(const Vurex::Value& P, const Vurex::Value& T, const Vector& x,
                           const Vurex::Value& sumx, int phaseType,
                           std::vector<Vurex::Value>& lnphi) override;
  Vurex::Value helmholtz(const Vurex::Value& sumx, const Vurex::Value& T,
                         const Vurex::Value& beta) override;
  Vurex::Value helmholtzi(const Vurex::Value& sumx, const Vurex::Value& T, const Vurex::Value& beta,
                          int i) override;
  Vurex::Value helmholtzT(const Vurex::Value& sumx, const Vurex::Value& T,
                          const Vurex::Value& beta) override;
  Vurex::Value helmholtzT2(const Vurex::Value& sumx, const Vurex::Value& T,
                           const Vurex::Value& beta) override;

  // --- mixing ---------------------------------------------------------------------
  // sum_i x_i sqrt(a_i a_k); writes its T derivatives into damixi_[k], d2amixi_[k].
  Vurex::Value Amixi(const Vector& x, int k);
  // A_ (with AT_, ATT_) from amixi_; B_ from b(i).
  const Vurex::Value& Amix(const Vector& x);
  const Vurex::Value& Bmix(const Vector& x);

  // --- results of precompute ------------------------------------------------------
  const Vurex::Value& A() const { return A_; }
  const Vurex::Value& AT() const { return AT_; }
  const Vurex::Value& ATT() const { return ATT_; }
  const Vurex::Value& B() const { return B_; }
  const Vurex::Value& amixi(int i) const { return amixi_[static_cast<std::size_t>(i)]; }

 protected:
  Vurex::Value aUnit_; // 1 kg/m3
  std::vector<Vurex::Value> sqrtai_;
  std::vector<Vurex::Value> dai_;
  std::vector<Vurex::Value> d2ai_;
  std::vector<Vurex::Value> amixi_;
  std::vector<Vurex::Value> damixi_;
  std::vector<Vurex::Value> d2amixi_;
  // Factors of the mixing sums' T derivatives: a_i' / (2 s_i) and
  // a_i'' / (2 s_i) - a_i'^2 / (4 s_i^3), scaled like sqrtai_.
  std::vector<Vurex::Value> gi_;
  std::vector<Vurex::Value> hi_;
  Vurex::Value lnphiCommon_;
  Vurex::Value attractive_;
  Vurex::Value A_;   // Pa*m6/kmol2
  Vurex::Value AT_;  // Pa*m6/kmol2/K
  Vurex::Value ATT_; // Pa*m6/kmol2/K2
  double Omega_a_;
  double Omega_b_;
  Vurex::Value B_; // m3/kmol
  // dA/dT per mole (AT_ / sumx^2) of the current dpdT call, read by deosdT.
  Vurex::Value aTMolar_;

 private:
  // Accumulators of Amixi: sums of x_i sqrtai_, x_i gi_, x_i hi_.
  Vurex::Value sum0_;
  Vurex::Value sum1_;
  Vurex::Value sum2_;
};

class KwongPengRedlichRobinsonSoave : public Interface {
 public:
  // Omega_a, Omega_b, betac, and the volume shifts d1, d2 of the attraction
  // denominator (v + d1 b)(v + d2 b).
  KwongPengRedlichRobinsonSoave(double omegaA, double omegaB, double betaCritical, double d1,
                                double d2);
  ~KwongPengRedlichRobinsonSoave() override;

  using Interface::eos;
  Vurex::Value a(int i, const Vurex::Value& T, Vurex::Value& dadT, Vurex::Value& d2adT2) override;
  Vurex::Value b(int i) override;
  Vurex::Value eos(const Vurex::Value& T, const Vurex::Value& v, const Vurex::Value& a,
                   const Vurex::Value& b) override;
  Vurex::Value deosdv(const Vurex::Value& T, const Vurex::Value& v, const Vurex::Value& a,
                      const Vurex::Value& b) override;
  Vurex::Value deosdT(const Vurex::Value& T, const Vurex::Value& v, const Vurex::Value& a,
                      const Vurex::Value& b) override;
  Vurex::Value attractiveIntegral(const Vurex::Value& v, const Vurex::Value& b) override;
  Vurex::Value dattractiveIntegraldv(const Vurex::Value& v, const Vurex::Value& b) override;
  // Slope m of the alpha function from the acentric factor omega.
  virtual Vurex::Value alphaSlope(const Vurex::Value& omega) = 0;

 protected:
  Vurex::Value d1_;
  Vurex::Value d2_;
};

} // namespace Phase::EosCubic
