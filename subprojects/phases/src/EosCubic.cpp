#include "vurex/phases/EosCubic.h"

#include "vurex/components/ListComponents.h"
#include "vurex/core/Engineering.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/SmartEnum.h"

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace Phase::EosCubic {

namespace {

const std::string& phaseTypeName(int phaseType) {
  return Vurex::Utility::PhaseType::entry(phaseType).first;
}

std::size_t at(int i) {
  return static_cast<std::size_t>(i);
}

} // namespace

// ---- construction ----------------------------------------------------------------

Interface::Interface(double omegaA, double omegaB, double betaCritical)
    : aUnit_(1.0, "kg/m3"), sqrtai_(at(NCOMPONENTS)), dai_(at(NCOMPONENTS)), d2ai_(at(NCOMPONENTS)),
      amixi_(at(NCOMPONENTS)), damixi_(at(NCOMPONENTS)), d2amixi_(at(NCOMPONENTS)),
      gi_(at(NCOMPONENTS)), hi_(at(NCOMPONENTS)), A_(0.0, "Pa*m6/kmol2"), AT_(0.0, "Pa*m6/kmol2/K"),
      ATT_(0.0, "Pa*m6/kmol2/K2"), Omega_a_(omegaA), Omega_b_(omegaB), B_(0.0, "m3/kmol"),
      aTMolar_(AT_) {
  // The accumulators of Amixi carry the units of sqrt(a aUnit_) and its T derivatives.
  const Value kelvin(1.0, "K");
  sum0_ = sqrt(A_ * aUnit_);
  sum1_ = sum0_ / kelvin;
  sum2_ = sum1_ / kelvin;
  betac_ = Value(betaCritical);
  betaVaporMax_ = 1.2 * betaCritical;
  betaLiquidMin_ = 0.8 * betaCritical;
}

Interface::~Interface() = default;

// ---- preparation -----------------------------------------------------------------

void Interface::precompute(const Value& T, const Vector& x) {
  constexpr const char* self = "Phase::EosCubic::Interface::precompute";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered with T = " << T);
    for (int i = 0; i < NCOMPONENTS; ++i) {
      const Value ai = a(i, T, dai_[at(i)], d2ai_[at(i)]);
      const Value& dai = dai_[at(i)];
      Value& si = sqrtai_[at(i)];
      si = sqrt(ai * aUnit_);
      // The factors of the mixing sums' derivatives (see Amixi), scaled like si.
      gi_[at(i)] = dai * aUnit_ / (2.0 * si);
      hi_[at(i)] = (d2ai_[at(i)] - dai * dai * aUnit_ / (2.0 * si * si)) * aUnit_ / (2.0 * si);
    }
    for (int j = 0; j < NCOMPONENTS; ++j) {
      amixi_[at(j)] = Amixi(x, j);
      VUREX_TRACE(verbosity_, 4, self,
                  "sqrtai_[" << j << "] " << sqrtai_[at(j)] << " amixi_[" << j << "] "
                             << amixi_[at(j)]);
    }
    Amix(x);
    Bmix(x);
  });
}

// With s_i = sqrt(a_i) and primes for T derivatives, the mixing sum of k is
// sum_i x_i s_i s_k, and its T derivatives are those of s_i s_k:
//   (s_i s_k)'  = s_i g_k + s_k g_i,                 g = a' / (2 s)
//   (s_i s_k)'' = s_i h_k + 2 g_i g_k + s_k h_i,      h = a'' / (2 s) - a'^2 / (4 s^3)
// so each sum factors into sums over i of x_i s_i, x_i g_i and x_i h_i. With
// the stored s_i = sqrt(a_i aUnit_) every product of two of them is divided
// by aUnit_ once to turn it back into an a.
Value Interface::Amixi(const Vector& x, int k) {
  constexpr const char* self = "Phase::EosCubic::Interface::Amixi";
  return withCallerTrail(self, [&] {
    sum0_.clear();
    sum1_.clear();
    sum2_.clear();
    for (int i = 0; i < NCOMPONENTS; ++i) {
      const Value& xi = x[at(i)];
      if (xi.value() == 0.0) continue;
      sum0_ += xi * sqrtai_[at(i)];
      sum1_ += xi * gi_[at(i)];
      sum2_ += xi * hi_[at(i)];
    }
    const Value& sk = sqrtai_[at(k)];
    const Value& gk = gi_[at(k)];
    const Value& hk = hi_[at(k)];
    damixi_[at(k)] = (gk * sum0_ + sk * sum1_) / aUnit_;
    d2amixi_[at(k)] = (hk * sum0_ + 2.0 * gk * sum1_ + sk * sum2_) / aUnit_;
    return sk * sum0_ / aUnit_;
  });
}

const Value& Interface::Amix(const Vector& x) {
  constexpr const char* self = "Phase::EosCubic::Interface::Amix";
  return withCallerTrail(self, [&]() -> const Value& {
    A_.clear();
    AT_.clear();
    ATT_.clear();
    for (int i = 0; i < NCOMPONENTS; ++i) {
      const Value& xi = x[at(i)];
      VUREX_TRACE(verbosity_, 4, self,
                  "x[" << i << "] " << xi << " Amixi[" << i << "] " << amixi_[at(i)]);
      if (xi.value() == 0.0) continue;
      A_ += xi * amixi_[at(i)];
      AT_ += xi * damixi_[at(i)];
      ATT_ += xi * d2amixi_[at(i)];
    }
    return A_;
  });
}

const Value& Interface::Bmix(const Vector& x) {
  constexpr const char* self = "Phase::EosCubic::Interface::Bmix";
  return withCallerTrail(self, [&]() -> const Value& {
    B_.clear();
    for (int i = 0; i < NCOMPONENTS; ++i) {
      // A fraction at 0 adds nothing to B but its slope b_i along x_i.
      const Value& xi = x[at(i)];
      const Value bi = b(i);
      VUREX_TRACE(verbosity_, 4, self, "x[" << i << "] " << xi << " b[" << i << "] " << bi);
      B_ += xi * bi;
    }
    return B_;
  });
}

// ---- the equation-of-state contract ------------------------------------------------

const Value& Interface::betac(const Value&) {
  return betac_;
}

void Interface::estimate(const Value& P, const Value& T, const Vector& x, int phaseType) {
  constexpr const char* self = "Phase::EosCubic::Interface::estimate";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered");
    Value s(0.0);
    for (int i = 0; i < NCOMPONENTS; ++i)
      s += x[at(i)];
    if (phaseType == Vurex::Utility::PhaseType::vapor) {
      // Reduced density of the ideal gas: P b / (R T).
      precompute(T, x);
      beta_ = P / (rho_(1.0, s) * gasConstant * T);
    } else {
      // 2/3 at the mean critical temperature, rising toward 1 as T falls.
      Value meanTc(0.0, "K");
      for (int j = 0; j < NCOMPONENTS; ++j)
        meanTc += x[at(j)] * components[j]->Tc();
      beta_ = 2.0 / (2.0 + T * s / meanTc);
    }
    VUREX_TRACE(verbosity_, 4, self, "Done beta = " << beta_);
  });
}

Value Interface::rho_(const Value& beta, const Value& s) {
  constexpr const char* self = "Phase::EosCubic::Interface::rho_";
  return withCallerTrail(self, [&] {
    Value rho = s * beta / B_;
    VUREX_TRACE(verbosity_, 4, self,
                "sumx = " << s << " beta = " << beta << " B_ = " << B_ << " rho = " << rho);
    return rho;
  });
}

Value Interface::eos(const Value& T, const Value& beta, const Value& sumx) {
  VUREX_TRACE(verbosity_, 3, "Phase::EosCubic::Interface::eos",
              "Entered with sumx = " << sumx << " beta = " << beta << " B_ = " << B_);
  return eos(T, B_ / (beta * sumx), A_ / (sumx * sumx), B_ / sumx);
}

Value Interface::dpdbeta(const Value& T, const Value& beta, const Value& sumx) {
  return -deosdv(T, B_ / (beta * sumx), A_ / (sumx * sumx), B_ / sumx) * B_ / (sumx * beta * beta);
}

Value Interface::dpdv(const Value& T, const Value& beta, const Value& sumx) {
  return deosdv(T, B_ / (beta * sumx), A_ / (sumx * sumx), B_ / sumx) / sumx;
}

Value Interface::dpdT(const Value& T, const Value& beta, const Value& sumx) {
  // The models read da/dT per mole; AT_ belongs to the amounts in x.
  aTMolar_ = AT_ / (sumx * sumx);
  return deosdT(T, B_ / (beta * sumx), A_ / (sumx * sumx), B_ / sumx);
}

// a and b of the mixture read as the critical values of one component.
Value Interface::Tcm(const Value& sumx) {
  return Omega_b_ * A_ / (gasConstant * B_ * Omega_a_ * sumx);
}

// ---- Helmholtz energy ----------------------------------------------------------------

Value Interface::helmholtz(const Value& sumx, const Value& T, const Value& beta) {
  constexpr const char* self = "Phase::EosCubic::Interface::helmholtz";
  return withCallerTrail(self, [&] {
    const Value V = B_ / beta;
    attractive_ = attractiveIntegral(V, B_);
    return sumx * log(V / (V - B_)) - A_ * attractive_ / T;
  });
}

Value Interface::helmholtzi(const Value& sumx, const Value& T, const Value& beta, int i) {
  constexpr const char* self = "Phase::EosCubic::Interface::helmholtzi";
  return withCallerTrail(self, [&] {
    const Value V = B_ / beta;
    attractive_ = attractiveIntegral(V, B_);
    const Value dIdV = dattractiveIntegraldv(V, B_);
    // d(s ln(V/(V-B)))/dn_i = ln(V/(V-B)) + s b_i / (V - B); the derivative of
    // I by B is -(I + V dI/dV) / B.
    return log(V / (V - B_)) + b(i) * (sumx / (V - B_) + A_ * (attractive_ + V * dIdV) / (B_ * T)) -
           2.0 * amixi_[at(i)] * attractive_ / T;
  });
}

Value Interface::helmholtzT(const Value&, const Value& T, const Value&) {
  constexpr const char* self = "Phase::EosCubic::Interface::helmholtzT";
  return withCallerTrail(self, [&] { return (A_ / T - AT_) * attractive_ / T; });
}

Value Interface::helmholtzT2(const Value&, const Value& T, const Value&) {
  constexpr const char* self = "Phase::EosCubic::Interface::helmholtzT2";
  return withCallerTrail(self, [&] { return (2.0 * (AT_ - A_ / T) / T - ATT_) * attractive_ / T; });
}

// ---- fugacity coefficients -----------------------------------------------------------

void Interface::preparefugacity_eos(const Value& P, const Value& T, const Vector&,
                                    const Value& sumx, int phaseType, std::vector<Value>& lnphi) {
  constexpr const char* self = "Phase::EosCubic::Interface::preparefugacity_eos";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered for " << phaseTypeName(phaseType));
    VUREX_TRACE(verbosity_, 4, self, "Pres = " << P << " Pcalc_ = " << Pcalc_);
    const Value Ppositive = smoothPositive(P);
    const Value Z = Ppositive / (rho_(beta_, sumx) * gasConstant * T);
    lnphiCommon_ = -log(Z);
    if (phaseType == Vurex::Utility::PhaseType::liquid) {
      // A liquid whose pressure the correction raised keeps the fugacity of
      // its uncorrected state, referred to the specified pressure.
      Value ratio(1.0);
      if (Pcalc_ > P) ratio = smoothPositive(Pcalc_) / Ppositive;
      VUREX_TRACE(verbosity_, 4, self,
                  "Pcalc / Pres = " << Pcalc_.value() / P.value() << " ratio = " << ratio);
      lnphiCommon_ += log(ratio);
    }
    VUREX_TRACE(verbosity_, 4, self, "helmholtzi isIdeal = " << lnphiCommon_);
    for (int i = 0; i < NCOMPONENTS; ++i)
      lnphi[at(i)] = lnphiCommon_ + helmholtzi(sumx, T, beta_, i);
  });
}

// ---- the generic two-parameter cubic -------------------------------------------------

KwongPengRedlichRobinsonSoave::KwongPengRedlichRobinsonSoave(double omegaA, double omegaB,
                                                             double betaCritical, double d1,
                                                             double d2)
    : Interface(omegaA, omegaB, betaCritical), d1_(d1), d2_(d2) {}

KwongPengRedlichRobinsonSoave::~KwongPengRedlichRobinsonSoave() = default;

Value KwongPengRedlichRobinsonSoave::a(int i, const Value& T, Value& dadT, Value& d2adT2) {
  constexpr const char* self = "Phase::EosCubic::KwongPengRedlichRobinsonSoave::a";
  return withCallerTrail(self, [&] {
    const ComponentGeneric& c = *components[i];
    const Value Tc = c.Tc();
    const Value Pc = c.Pc();
    const Value& R = gasConstant;
    const Value m = alphaSlope(c.omega());
    const Value q = sqrt(T / Tc);
    const Value root = 1.0 + m * (1.0 - q); // sqrt(alpha)
    const Value RR = R * R;
    dadT = -Omega_a_ * m * RR * Tc * root / (Pc * q);
    d2adT2 = Omega_a_ * m * RR * root / (2.0 * Pc * q * q * q) +
             Omega_a_ * m * m * RR * Tc / (2.0 * Pc * T);
    return Omega_a_ * RR * Tc * Tc * root * root / Pc;
  });
}

Value KwongPengRedlichRobinsonSoave::b(int i) {
  const ComponentGeneric& c = *components[i];
  return Omega_b_ * gasConstant * c.Tc() / c.Pc();
}

Value KwongPengRedlichRobinsonSoave::eos(const Value& T, const Value& v, const Value& a,
                                         const Value& b) {
  constexpr const char* self = "Phase::EosCubic::KwongPengRedlichRobinsonSoave::eos";
  return withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered with v = " << v << " a = " << a << " b = " << b);
    const Value repulsive = gasConstant * T / (v - b);
    const Value v1 = v + d1_ * b;
    const Value v2 = v + d2_ * b;
    const Value attraction = a / v1 / v2;
    VUREX_TRACE(verbosity_, 4, self, "R * T / (v - b) = " << repulsive);
    VUREX_TRACE(verbosity_, 4, self, "v + d1_ * b = " << v1);
    VUREX_TRACE(verbosity_, 4, self, "v + d2_ * b = " << v2);
    VUREX_TRACE(verbosity_, 4, self, "a / (v + d1_ * b) / (v + d2_ * b) = " << attraction);
    return repulsive - attraction;
  });
}

Value KwongPengRedlichRobinsonSoave::deosdv(const Value& T, const Value& v, const Value& a,
                                            const Value& b) {
  constexpr const char* self = "Phase::EosCubic::KwongPengRedlichRobinsonSoave::deosdv";
  return withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered with v = " << v << " a = " << a << " b = " << b);
    const Value vb = v - b;
    const Value v1 = v + d1_ * b;
    const Value v2 = v + d2_ * b;
    Value result = -gasConstant * T / (vb * vb) + a / (v1 * v1 * v2) + a / (v1 * v2 * v2);
    VUREX_TRACE(verbosity_, 4, self, "deosdv = " << result);
    return result;
  });
}

Value KwongPengRedlichRobinsonSoave::deosdT(const Value&, const Value& v, const Value&,
                                            const Value& b) {
  constexpr const char* self = "Phase::EosCubic::KwongPengRedlichRobinsonSoave::deosdT";
  return withCallerTrail(
      self, [&] { return gasConstant / (v - b) - aTMolar_ / ((v + d1_ * b) * (v + d2_ * b)); });
}

Value KwongPengRedlichRobinsonSoave::attractiveIntegral(const Value& v, const Value& b) {
  return log((1.0 + d1_ * b / v) / (1.0 + d2_ * b / v)) / (gasConstant * b * (d1_ - d2_));
}

Value KwongPengRedlichRobinsonSoave::dattractiveIntegraldv(const Value& v, const Value& b) {
  return -1.0 / (gasConstant * (v + d1_ * b) * (v + d2_ * b));
}

} // namespace Phase::EosCubic
