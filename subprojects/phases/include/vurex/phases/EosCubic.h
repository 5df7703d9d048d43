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
  using Value = GenericValue<GenericActive<double>>;

  // --- construction ---------------------------------------------------------------
  // The model constants Omega_a, Omega_b and the critical reduced density;
  // the bounds become 1.2 betac (vapour) and 0.8 betac (liquid). The
  // per-component vectors take the size of the component list, which must
  // not change afterwards.
  Interface(double omegaA, double omegaB, double betaCritical);
  ~Interface() override;

  // --- model operations (v, a, b per mole) ----------------------------------------
  // a_i [Pa*m6/kmol2] at T [K]; writes da_i/dT and d2a_i/dT2.
  virtual Value a(int i, const Value& T, Value& dadT, Value& d2adT2) = 0;
  // b_i [m3/kmol].
  virtual Value b(int i) = 0;
  // Pressure [Pa], dP/dv at constant T, dP/dT at constant v.
  virtual Value eos(const Value& T, const Value& v, const Value& a, const Value& b) = 0;
  virtual Value deosdv(const Value& T, const Value& v, const Value& a, const Value& b) = 0;
  // Takes da/dT per mole from aTMolar_ (set by dpdT).
  virtual Value deosdT(const Value& T, const Value& v, const Value& a, const Value& b) = 0;
  // I(v, b) [kmol/J] and dI/dv.
  virtual Value attractiveIntegral(const Value& v, const Value& b) = 0;
  virtual Value dattractiveIntegraldv(const Value& v, const Value& b) = 0;

  // --- the equation-of-state contract ---------------------------------------------
  const Value& betac(const Value& sumx) override;
  void estimate(const Value& P, const Value& T, const Vector& x, int phaseType) override;
  void precompute(const Value& T, const Vector& x) override;
  Value rho_(const Value& beta, const Value& s) override;
  Value eos(const Value& T, const Value& beta, const Value& sumx) override;
  Value dpdbeta(const Value& T, const Value& beta, const Value& sumx) override;
  Value dpdv(const Value& T, const Value& beta, const Value& sumx) override;
  Value dpdT(const Value& T, const Value& beta, const Value& sumx) override;
  Value Tcm(const Value& sumx) override;
  void preparefugacity_eos(const Value& P, const Value& T, const Vector& x, const Value& sumx,
                           int phaseType, std::vector<Value>& lnphi) override;
  Value helmholtz(const Value& sumx, const Value& T, const Value& beta) override;
  Value helmholtzi(const Value& sumx, const Value& T, const Value& beta, int i) override;
  Value helmholtzT(const Value& sumx, const Value& T, const Value& beta) override;
  Value helmholtzT2(const Value& sumx, const Value& T, const Value& beta) override;

  // --- mixing ---------------------------------------------------------------------
  // sum_i x_i sqrt(a_i a_k); writes its T derivatives into damixi_[k], d2amixi_[k].
  Value Amixi(const Vector& x, int k);
  // A_ (with AT_, ATT_) from amixi_; B_ from b(i).
  const Value& Amix(const Vector& x);
  const Value& Bmix(const Vector& x);

  // --- results of precompute ------------------------------------------------------
  const Value& A() const { return A_; }
  const Value& AT() const { return AT_; }
  const Value& ATT() const { return ATT_; }
  const Value& B() const { return B_; }
  const Value& amixi(int i) const { return amixi_[static_cast<std::size_t>(i)]; }

 protected:
  Value aUnit_; // 1 kg/m3
  std::vector<Value> sqrtai_;
  std::vector<Value> dai_;
  std::vector<Value> d2ai_;
  std::vector<Value> amixi_;
  std::vector<Value> damixi_;
  std::vector<Value> d2amixi_;
  // Factors of the mixing sums' T derivatives: a_i' / (2 s_i) and
  // a_i'' / (2 s_i) - a_i'^2 / (4 s_i^3), scaled like sqrtai_.
  std::vector<Value> gi_;
  std::vector<Value> hi_;
  Value lnphiCommon_;
  Value attractive_;
  Value A_;   // Pa*m6/kmol2
  Value AT_;  // Pa*m6/kmol2/K
  Value ATT_; // Pa*m6/kmol2/K2
  double Omega_a_;
  double Omega_b_;
  Value B_; // m3/kmol
  // dA/dT per mole (AT_ / sumx^2) of the current dpdT call, read by deosdT.
  Value aTMolar_;

 private:
  // Accumulators of Amixi: sums of x_i sqrtai_, x_i gi_, x_i hi_.
  Value sum0_;
  Value sum1_;
  Value sum2_;
};

class KwongPengRedlichRobinsonSoave : public Interface {
 public:
  // Omega_a, Omega_b, betac, and the volume shifts d1, d2 of the attraction
  // denominator (v + d1 b)(v + d2 b).
  KwongPengRedlichRobinsonSoave(double omegaA, double omegaB, double betaCritical, double d1,
                                double d2);
  ~KwongPengRedlichRobinsonSoave() override;

  using Interface::eos;
  Value a(int i, const Value& T, Value& dadT, Value& d2adT2) override;
  Value b(int i) override;
  Value eos(const Value& T, const Value& v, const Value& a, const Value& b) override;
  Value deosdv(const Value& T, const Value& v, const Value& a, const Value& b) override;
  Value deosdT(const Value& T, const Value& v, const Value& a, const Value& b) override;
  Value attractiveIntegral(const Value& v, const Value& b) override;
  Value dattractiveIntegraldv(const Value& v, const Value& b) override;
  // Slope m of the alpha function from the acentric factor omega.
  virtual Value alphaSlope(const Value& omega) = 0;

 protected:
  Value d1_;
  Value d2_;
};

} // namespace Phase::EosCubic
