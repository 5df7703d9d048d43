#include "vurex/phases/EosPcsaft.h"

#include "PhysicalUnits.h"

#include "vurex/components/ListComponents.h"
#include "vurex/core/Engineering.h"
#include "vurex/phases/Jet2.h"
#include "vurex/phases/PcsaftUniversal.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/SmartEnum.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <iostream>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace Phase {

// ---- the process-wide parameter tables --------------------------------------------------

int PcsaftParameters::ncomp = 0;
double PcsaftParameters::m[NC] = {};
double PcsaftParameters::sigma[NC] = {};
double PcsaftParameters::epsk[NC] = {};
double PcsaftParameters::kij[NC][NC] = {};

void PcsaftParameters::resize(int nc) {
  withCallerTrail("Phase::PcsaftParameters::resize", [&] {
    assert(nc >= 0);
    assert(nc <= NC);
    ncomp = nc;
    for (int i = 0; i < nc; ++i)
      for (int j = 0; j < nc; ++j)
        kij[i][j] = 0.0;
  });
}

// ---- the equation of state ---------------------------------------------------------------

namespace {

using Scalar = EosPcsaft::Scalar;
constexpr int nl = PcsaftUniversal::nl;

// The dispersion factor C1 = (1 + Z_hc of the hard chain + its eta derivative)^-1
// and its first two eta derivatives, at packing fraction eta for the mean
// segment number mbar; u = (1 - eta)(2 - eta).
struct Dispersion {
  Scalar C1;
  Scalar C2;
  Scalar f1; // (8 eta - 2 eta^2) / (1 - eta)^4
  Scalar f2; // (20 eta - 27 eta^2 + 12 eta^3 - 2 eta^4) / u^2
};

Dispersion dispersion(const Scalar& eta, const Scalar& mbar) {
  const Scalar e1 = 1.0 - eta;
  const Scalar e1_4 = e1 * e1 * e1 * e1;
  const Scalar u = e1 * (2.0 - eta);
  const Scalar eta2 = eta * eta;
  const Scalar eta3 = eta2 * eta;
  Dispersion d;
  d.f1 = (8.0 * eta - 2.0 * eta2) / e1_4;
  d.f2 = (20.0 * eta - 27.0 * eta2 + 12.0 * eta3 - 2.0 * eta3 * eta) / (u * u);
  d.C1 = 1.0 / (1.0 + mbar * d.f1 + (1.0 - mbar) * d.f2);
  d.C2 = -d.C1 * d.C1 *
         (mbar * (-4.0 * eta2 + 20.0 * eta + 8.0) / (e1_4 * e1) +
          (1.0 - mbar) * (2.0 * eta3 + 12.0 * eta2 - 48.0 * eta + 40.0) / (u * u * u));
  return d;
}

// dC2/deta.
Scalar dispersionC3(const Dispersion& d, const Scalar& eta, const Scalar& mbar) {
  const Scalar e1 = 1.0 - eta;
  const Scalar e1_2 = e1 * e1;
  const Scalar u = e1 * (2.0 - eta);
  const Scalar u2 = u * u;
  const Scalar eta2 = eta * eta;
  const Scalar eta3 = eta2 * eta;
  return 2.0 * d.C2 * d.C2 / d.C1 -
         d.C1 * d.C1 *
             (mbar * (-12.0 * eta2 + 72.0 * eta + 60.0) / (e1_2 * e1_2 * e1_2) +
              (1.0 - mbar) *
                  (-6.0 * eta3 * eta - 48.0 * eta3 + 288.0 * eta2 - 480.0 * eta + 264.0) /
                  (u2 * u2));
}

// The dispersion integrals I1 = sum_l a_l eta^l and I2 = sum_l b_l eta^l.
struct Integrals {
  Scalar I1;
  Scalar I2;
};

Integrals dispersionIntegrals(const Scalar (&a)[nl], const Scalar (&b)[nl], const Scalar& eta) {
  Integrals sums{0.0, 0.0};
  Scalar etaL = 1.0;
  for (std::size_t l = 0; l < nl; ++l) {
    sums.I1 += a[l] * etaL;
    sums.I2 += b[l] * etaL;
    etaL *= eta;
  }
  return sums;
}

} // namespace

// The reduced densities at eta_: rho = eta / zeta3t_ [A^-3], zeta_n = rho
// zeta_nt_, mbar = zeta0t_ / (pi/6), and 1 - eta.
struct EosPcsaft::Packing {
  Scalar eta;
  Scalar rho;
  Scalar zeta0;
  Scalar zeta1;
  Scalar zeta2;
  Scalar mbar;
  Scalar e1;
};

EosPcsaft::EosPcsaft() = default;

EosPcsaft::~EosPcsaft() = default;

EosPcsaft::Packing EosPcsaft::packing() const {
  Packing p;
  p.eta = eta_;
  p.rho = eta_ / zeta3t_;
  p.zeta0 = p.rho * zeta0t_;
  p.zeta1 = p.rho * zeta1t_;
  p.zeta2 = p.rho * zeta2t_;
  p.mbar = zeta0t_ / (pi_ / 6.0);
  p.e1 = 1.0 - eta_;
  return p;
}

// ---- temperature and composition ---------------------------------------------------------

void EosPcsaft::precompute(const Value& T, const Vector& x) {
  constexpr const char* self = "Phase::EosPcsaft::precompute";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered with T = " << T << " ncomp = " << ncomp);
    T_ = T.scalar();
    for (int i = 0; i < ncomp; ++i) {
      x_[i] = x[static_cast<std::size_t>(i)].scalar();
      VUREX_TRACE(verbosity_, 4, self, "x[" << i << "] = " << x_[i].value());
    }
    mixtureTerms();
  });
}

void EosPcsaft::mixtureTerms() {
  const auto& A = PcsaftUniversal::a;
  const auto& B = PcsaftUniversal::b;
  const int n = ncomp;

  for (int i = 0; i < n; ++i) {
    m_[i] = m[i];
    d_[i] = sigma[i] * (1.0 - 0.12 * exp(-3.0 * epsk[i] / T_));
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      sigmaij_[i][j] = (sigma[i] + sigma[j]) / 2.0;
      epsij_[i][j] = (1.0 - kij[i][j]) * std::sqrt(epsk[i] * epsk[j]);
    }

  Scalar mbar = 0.0;
  zeta0t_ = 0.0;
  zeta1t_ = 0.0;
  zeta2t_ = 0.0;
  zeta3t_ = 0.0;
  for (int i = 0; i < n; ++i) {
    const Scalar xm = x_[i] * m_[i];
    const Scalar& d = d_[i];
    mbar += xm;
    zeta0t_ += xm;
    zeta1t_ += xm * d;
    zeta2t_ += xm * d * d;
    zeta3t_ += xm * d * d * d;
  }
  zeta0t_ *= pi_ / 6.0;
  zeta1t_ *= pi_ / 6.0;
  zeta2t_ *= pi_ / 6.0;
  zeta3t_ *= pi_ / 6.0;

  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      dij_[i][j] = d_[i] * d_[j] / (d_[i] + d_[j]);

  // a_l = a_0l + (1 - 1/mbar) a_1l + (1 - 1/mbar)(1 - 2/mbar) a_2l, and its
  // derivative by x_i through mbar.
  const Scalar c1 = 1.0 - 1.0 / mbar;
  const Scalar c2 = c1 * (1.0 - 2.0 / mbar);
  const Scalar mbar2 = mbar * mbar;
  const Scalar mbar3 = mbar2 * mbar;
  for (std::size_t l = 0; l < nl; ++l) {
    a_[l] = A[0][l] + c1 * A[1][l] + c2 * A[2][l];
    b_[l] = B[0][l] + c1 * B[1][l] + c2 * B[2][l];
    for (int i = 0; i < n; ++i) {
      const Scalar dc1 = m_[i] / mbar2;
      const Scalar dc2 = 3.0 * m_[i] / mbar2 - 4.0 * m_[i] / mbar3;
      dadx_[l][i] = dc1 * A[1][l] + dc2 * A[2][l];
      dbdx_[l][i] = dc1 * B[1][l] + dc2 * B[2][l];
    }
  }

  const Scalar invT = 1.0 / T_;
  m2es3_ = 0.0;
  m2e2s3_ = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double s = sigmaij_[i][j];
      const Scalar w = x_[i] * x_[j] * (m_[i] * m_[j] * s * s * s);
      const Scalar e = epsij_[i][j] * invT;
      m2es3_ += w * e;
      m2e2s3_ += w * e * e;
    }
}

// ---- pressure ---------------------------------------------------------------------------

Value EosPcsaft::pressure(const Value& dens) {
  constexpr const char* self = "Phase::EosPcsaft::pressure";
  return withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered with dens = " << dens);
    eta_ = dens.scalar();
    compressibility();
    P_ = smoothPositiveActive(P_);
    return Value(P_, units::pressure);
  });
}

// With c = d_i d_j / (d_i + d_j), the contact value and its eta derivatives
// (zeta_2 is proportional to eta at constant T and x):
//   g   = 1/(1-eta) + 3 c zeta2/(1-eta)^2 + 2 (c zeta2)^2/(1-eta)^3
//   g'  = 1/(1-eta)^2 + 3 c zeta2 (1+eta)/(eta (1-eta)^3) + (c zeta2/(1-eta)^2)^2 (4+2eta)/eta
//   g'' = 2/(1-eta)^3 + 6 c zeta2 (2+eta)/(eta (1-eta)^4)
//         + (2 c zeta2/eta)^2 (1 + 4eta + eta^2)/(1-eta)^5
Scalar EosPcsaft::compressibility() {
  const Packing p = packing();
  const Scalar& eta = p.eta;
  const Scalar& z0 = p.zeta0;
  const Scalar& z1 = p.zeta1;
  const Scalar& z2 = p.zeta2;
  const Scalar& e1 = p.e1;
  const Scalar e1_2 = e1 * e1;
  const Scalar e1_3 = e1_2 * e1;
  const Scalar e1_4 = e1_3 * e1;
  const int n = ncomp;

  // Hard chain: the contact values and the chain term.
  Scalar Zch = 0.0;
  Scalar dZch = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const Scalar cz2 = dij_[i][j] * z2;
      const Scalar g = 1.0 / e1 + 3.0 * cz2 / e1_2 + 2.0 * cz2 * cz2 / e1_3;
      ghs_[i][j] = g;
      if (i != j) continue;
      const Scalar q = cz2 / e1_2;
      const Scalar g1 =
          1.0 / e1_2 + 3.0 * cz2 * (1.0 + eta) / (eta * e1_3) + q * q * (4.0 + 2.0 * eta) / eta;
      const Scalar r = 2.0 * cz2 / eta;
      const Scalar g2 = 2.0 / e1_3 + 6.0 * cz2 * (2.0 + eta) / (eta * e1_4) +
                        r * r * (1.0 + 4.0 * eta + eta * eta) / (e1_4 * e1);
      const Scalar lnG1 = g1 / g; // d ln g / d eta
      const Scalar w = x_[i] * (1.0 - m_[i]);
      Zch += w * eta * lnG1;
      dZch += w * (lnG1 + eta * g2 / g - eta * lnG1 * lnG1);
    }

  // Hard spheres.
  const Scalar z2cube = z2 * z2 * z2;
  const Scalar Zhs = eta / e1 + 3.0 * z1 * z2 / (z0 * e1_2) + (3.0 - eta) * z2cube / (z0 * e1_3);
  const Scalar dZhs = 1.0 / e1_2 + 3.0 * z1 * z2 * (1.0 + eta) / (z0 * eta * e1_3) +
                      6.0 * z2cube / (z0 * eta * e1_4);

  // Power sums: I2 and the eta derivatives J = d(eta I)/d eta, K = dJ/d eta.
  Scalar I2 = 0.0, J1 = 0.0, J2 = 0.0, K1 = 0.0, K2 = 0.0;
  Scalar etaL = 1.0;       // eta^l
  Scalar etaLMinus1 = 0.0; // eta^(l-1), for l >= 1: the l = 0 terms of K are 0
  for (std::size_t l = 0; l < nl; ++l) {
    const double l1 = double(l) + 1.0;
    const double ll1 = l1 * double(l);
    I2 += b_[l] * etaL;
    J1 += l1 * a_[l] * etaL;
    J2 += l1 * b_[l] * etaL;
    if (l > 0) {
      K1 += ll1 * a_[l] * etaLMinus1;
      K2 += ll1 * b_[l] * etaLMinus1;
    }
    etaLMinus1 = etaL;
    etaL *= eta;
  }

  // Dispersion.
  const Scalar& mbar = p.mbar;
  const Dispersion c = dispersion(eta, mbar);
  const Scalar C3 = dispersionC3(c, eta, mbar);
  const Scalar& rho = p.rho;
  const Scalar pirho = pi_ * rho;
  const Scalar Zdisp =
      -2.0 * pirho * J1 * m2es3_ - pirho * mbar * m2e2s3_ * (c.C1 * J2 + c.C2 * eta * I2);
  const Scalar dZdisp = Zdisp / eta - 2.0 * pirho * K1 * m2es3_ -
                        pirho * mbar * m2e2s3_ * (c.C1 * K2 + 2.0 * c.C2 * J2 + C3 * eta * I2);

  const Scalar Z = 1.0 + mbar * Zhs + Zch + Zdisp;
  const Scalar dZ = mbar * dZhs + dZch + dZdisp;
  P_ = Z * kB_ * T_ * rho / 1e-30;
  dPdeta_ = kB_ * T_ * (rho * dZ + Z * rho / eta) / 1e-30;
  return Z;
}

void EosPcsaft::calculatePressureEos_(const Value& T, const Vector& x, const Value&, int,
                                      Value& result) {
  constexpr const char* self = "Phase::EosPcsaft::calculatePressureEos_";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered with beta_ = " << beta_);
    precompute(T, x);
    result = pressure(beta_);
    VUREX_TRACE(verbosity_, 4, self, "P = " << result);
  });
}

// ---- density ----------------------------------------------------------------------------

void EosPcsaft::setbeta(const Value& density) {
  constexpr const char* self = "Phase::EosPcsaft::setbeta";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered with density = " << density);
    beta_ = Value(density.scalar() * zeta3t_ * perKmol_, units::adimensional);
  });
}

Value EosPcsaft::molarDensity() {
  return Value(eta_ / (zeta3t_ * perKmol_), units::molarDensity);
}

Value EosPcsaft::rho_(const Value&, const Value&) {
  return Value(beta_.scalar() * (1.0 / (zeta3t_ * perKmol_)), units::molarDensity);
}

// ---- the remaining interface slots ----------------------------------------------------------

Value EosPcsaft::eos(const Value&, const Value& beta, const Value&) {
  return pressure(beta);
}

Value EosPcsaft::dpdbeta(const Value&, const Value&, const Value&) {
  return Value(dPdeta_, units::pressure);
}

void EosPcsaft::estimate(const Value&, const Value&, const Vector&, int phaseType) {
  constexpr const char* self = "Phase::EosPcsaft::estimate";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered");
    beta_ = Value(phaseType == Vurex::Utility::PhaseType::vapor ? 1e-5 : 0.5);
  });
}

// A correlation of the critical packing fraction of a pure fluid in its
// segment number, mixed linearly in the fractions.
const Value& EosPcsaft::betac(const Value& sumx) {
  constexpr const char* self = "Phase::EosPcsaft::betac";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  betac_ = 0.0;
  for (int i = 0; i < ncomp; ++i) {
    const double mi = m_[i];
    const double betaci = std::pow(10.0, -0.240371 * std::log10(mi) - 0.705191) -
                          0.08333636 * std::pow(0.5119087, mi) - 0.0123;
    std::cout << "betac[" << i << "] = " << betaci << std::endl;
    betac_ += x_[i] * betaci;
  }
  VUREX_TRACE(verbosity_, 3, self, "betac = " << betac_);
  betac_ /= sumx;
  return betac_;
}

// ---- residual Helmholtz energy and fugacity coefficients --------------------------------------

Scalar EosPcsaft::hardSphereHelmholtz(const Packing& p) const {
  const Scalar& eta = p.eta;
  const Scalar z2cube = p.zeta2 * p.zeta2 * p.zeta2;
  return (3.0 * p.zeta1 * p.zeta2 / p.e1 + z2cube / (eta * p.e1 * p.e1) +
          (z2cube / (eta * eta) - p.zeta0) * log(p.e1)) /
         p.zeta0;
}

template <class N>
N EosPcsaft::residualHelmholtz(const N& T, const N& rho) const {
  const auto& A = PcsaftUniversal::a;
  const auto& B = PcsaftUniversal::b;
  const int n = ncomp;
  N d[NC];
  N zeta[4];
  Scalar mbar = 0.0;
  for (int i = 0; i < n; ++i) {
    d[i] = sigma[i] * (1.0 - 0.12 * exp(-3.0 * epsk[i] / T));
    const Scalar xm = x_[i] * m_[i];
    mbar += xm;
    N dn = 1.0;
    for (N& z : zeta) {
      z += xm * dn;
      dn *= d[i];
    }
  }
  for (N& z : zeta)
    z *= (pi_ / 6.0) * rho;
  const N& eta = zeta[3];
  const N e1 = 1.0 - eta;

  const N z2cube = zeta[2] * zeta[2] * zeta[2];
  const N hardSphere = (3.0 * zeta[1] * zeta[2] / e1 + z2cube / (eta * e1 * e1) +
                        (z2cube / (eta * eta) - zeta[0]) * log(e1)) /
                       zeta[0];
  N chain = 0.0;
  for (int i = 0; i < n; ++i) {
    const N cz2 = 0.5 * d[i] * zeta[2];
    const N g = 1.0 / e1 + 3.0 * cz2 / (e1 * e1) + 2.0 * cz2 * cz2 / (e1 * e1 * e1);
    chain += x_[i] * (1.0 - m_[i]) * log(g);
  }

  // The dispersion integrals, with a_l(mbar) and b_l(mbar).
  const Scalar c1 = 1.0 - 1.0 / mbar;
  const Scalar c2 = c1 * (1.0 - 2.0 / mbar);
  N I1 = 0.0, I2 = 0.0, etaL = 1.0;
  for (std::size_t l = 0; l < nl; ++l) {
    I1 += (A[0][l] + c1 * A[1][l] + c2 * A[2][l]) * etaL;
    I2 += (B[0][l] + c1 * B[1][l] + c2 * B[2][l]) * etaL;
    etaL *= eta;
  }
  const N eta2 = eta * eta;
  const N u = e1 * (2.0 - eta);
  const N C1 =
      1.0 /
      (1.0 + mbar * (8.0 * eta - 2.0 * eta2) / (e1 * e1 * e1 * e1) +
       (1.0 - mbar) * (20.0 * eta - 27.0 * eta2 + 12.0 * eta2 * eta - 2.0 * eta2 * eta2) / (u * u));
  // The double sums depend on T only through the factors 1/T and 1/T^2.
  Scalar m2es3T = 0.0, m2e2s3T2 = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double s = sigmaij_[i][j];
      const double e = epsij_[i][j];
      const Scalar w = x_[i] * x_[j] * (m_[i] * m_[j] * s * s * s);
      m2es3T += w * e;
      m2e2s3T2 += w * (e * e);
    }
  const N invT = 1.0 / T;
  const N m2es3 = m2es3T * invT;
  const N m2e2s3 = m2e2s3T2 * (invT * invT);
  const N pirho = pi_ * rho;
  return mbar * hardSphere + chain - 2.0 * pirho * I1 * m2es3 - pirho * mbar * C1 * I2 * m2e2s3;
}

void EosPcsaft::helmholtzResidual() {
  ares_ = residualHelmholtz(T_, eta_ / zeta3t_);
}

// With a the reduced residual Helmholtz energy per molecule at (T, rho):
//   s_res = -R (T a_T + a) + R ln Z,  h_res = -R T^2 a_T + P / rho - R T,
//   cp_res = -R T (T a_TT + 2 a_T) + T (dP/dT)^2 / (rho^2 dP/drho) - R,
// derivatives at constant rho and T, Z = P / (rho R T) of the pressure given.
void EosPcsaft::calculateResiduals(const Value& P, const Value&, const Value& sumx) {
  constexpr const char* self = "Phase::EosPcsaft::calculateResiduals";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered");
    using Jet = Jet2<Scalar>;
    const Scalar rho = eta_ / zeta3t_;
    const Jet a = residualHelmholtz(Jet::variable(T_, true), Jet::variable(rho, false));
    const double R = kB_ * NA_ * 1000.0;    // J/(kmol K)
    const Scalar rhoMolar = rho / perKmol_; // kmol/m3
    // dP/dT at constant rho from P = rho k T (1 + rho a_rho), in Pa/K.
    const Scalar dPdT = rho * kB_ * (1.0 + rho * a.dv() + T_ * rho * a.duv()) / 1e-30;
    // dP/drho at constant T in Pa m3/kmol.
    const Scalar dPdrho = dPdeta_ * zeta3t_ * perKmol_;
    const Scalar Z = P.scalar() / (rhoMolar * R * T_);
    const Scalar sVolume = -R * (T_ * a.du() + a.value());
    const Scalar s = sVolume + R * log(Z);
    const Scalar h = -R * T_ * T_ * a.du() + P.scalar() / rhoMolar - R * T_;
    const Scalar cp = -R * T_ * (T_ * a.duu() + 2.0 * a.du()) +
                      T_ * dPdT * dPdT / (rhoMolar * rhoMolar * dPdrho) - R;
    sResidual_ = sumx * Value(s, units::molarEntropy);
    hResidual_ = sumx * Value(h, units::molarEnthalpy);
    cpResidual_ = sumx * Value(cp, units::molarEntropy);
    VUREX_TRACE(verbosity_, 4, self,
                "sResidual_ = " << sResidual_ << " hResidual_ = " << hResidual_);
  });
}

// d a_res / d x_k at constant T and rho for every component k (kept in phi_
// until the chemical potentials are formed), then
//   ln phi_k = a_res + (Z - 1) + d a_res/dx_k - sum_j x_j d a_res/dx_j - ln Z.
void EosPcsaft::fugacityCoefficients() {
  const Packing p = packing();
  const Scalar& eta = p.eta;
  const Scalar& rho = p.rho;
  const Scalar& z0 = p.zeta0;
  const Scalar& z1 = p.zeta1;
  const Scalar& z2 = p.zeta2;
  const Scalar& e1 = p.e1;
  const Scalar& mbar = p.mbar;
  const Scalar e1_2 = e1 * e1;
  const Scalar e1_3 = e1_2 * e1;
  const Scalar eta2 = eta * eta;
  const Scalar z2sq = z2 * z2;
  const Scalar z2cube = z2sq * z2;
  const Scalar ln1 = log(e1);
  const Scalar ahs = hardSphereHelmholtz(p);
  const Scalar Z = P_ * 1e-30 / (rho * kB_ * T_);

  const auto [I1, I2] = dispersionIntegrals(a_, b_, eta);
  const Dispersion c = dispersion(eta, mbar);
  const Scalar pirho = pi_ * rho;
  const Scalar invT = 1.0 / T_;
  const int n = ncomp;

  for (int k = 0; k < n; ++k) {
    const double mk = m_[k];
    // d zeta_n / d x_k
    const Scalar zk0 = (pi_ / 6.0) * rho * mk;
    const Scalar zk1 = zk0 * d_[k];
    const Scalar zk2 = zk1 * d_[k];
    const Scalar zk3 = zk2 * d_[k];

    const Scalar ahsk =
        -zk0 / z0 * ahs +
        (3.0 * (zk1 * z2 + z1 * zk2) / e1 + 3.0 * z1 * z2 * zk3 / e1_2 +
         3.0 * z2sq * zk2 / (eta * e1_2) + z2cube * zk3 * (3.0 * eta - 1.0) / (eta2 * e1_3) +
         ((3.0 * z2sq * zk2 * eta - 2.0 * z2cube * zk3) / (eta2 * eta) - zk0) * ln1 +
         (z0 - z2cube / eta2) * zk3 / e1) /
            z0;

    Scalar chain = 0.0;
    for (int i = 0; i < n; ++i) {
      const Scalar& cii = dij_[i][i];
      const Scalar gk = zk3 / e1_2 + 3.0 * cii * (zk2 + 2.0 * z2 * zk3 / e1) / e1_2 +
                        cii * cii * z2 * (4.0 * zk2 + 6.0 * z2 * zk3 / e1) / e1_3;
      chain += x_[i] * (1.0 - m_[i]) * gk / ghs_[i][i];
    }
    const Scalar ahck = mk * ahs + mbar * ahsk + chain + (1.0 - mk) * log(ghs_[k][k]);

    // The l = 0 summands hold eta^-1 with the factor l = 0.
    Scalar I1k = 0.0, I2k = 0.0;
    Scalar etaLMinus1 = 1.0 / eta;
    Scalar etaL = 1.0;
    for (std::size_t l = 0; l < nl; ++l) {
      const Scalar lzk3 = double(l) * zk3 * etaLMinus1;
      I1k += a_[l] * lzk3 + dadx_[l][k] * etaL;
      I2k += b_[l] * lzk3 + dbdx_[l][k] * etaL;
      etaLMinus1 = etaL;
      etaL *= eta;
    }

    Scalar m2es3k = 0.0, m2e2s3k = 0.0;
    for (int i = 0; i < n; ++i) {
      const double s = sigmaij_[k][i];
      const Scalar w = x_[i] * (m_[i] * s * s * s);
      const Scalar e = epsij_[k][i] * invT;
      m2es3k += w * e;
      m2e2s3k += w * e * e;
    }
    m2es3k *= 2.0 * mk;
    m2e2s3k *= 2.0 * mk;

    const Scalar C1k = c.C2 * zk3 - c.C1 * c.C1 * mk * (c.f1 - c.f2);
    const Scalar adispk = -2.0 * pirho * (I1k * m2es3_ + I1 * m2es3k) -
                          pirho * ((mk * c.C1 + mbar * C1k) * I2 * m2e2s3_ +
                                   mbar * c.C1 * (I2k * m2e2s3_ + I2 * m2e2s3k));
    phi_[k] = ahck + adispk;
  }

  Scalar S = 0.0;
  for (int j = 0; j < n; ++j)
    S += x_[j] * phi_[j];
  const Scalar common = ares_ + (Z - 1.0) - S - log(Z);
  for (int k = 0; k < n; ++k)
    phi_[k] = exp(common + phi_[k]);
}

void EosPcsaft::preparefugacity_eos(const Value&, const Value&, const Vector&, const Value&, int,
                                    std::vector<Value>& lnphi) {
  constexpr const char* self = "Phase::EosPcsaft::preparefugacity_eos";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered");
    helmholtzResidual();
    fugacityCoefficients();
    // The caller's vector has one element per component of the list, which
    // the phase model keeps within the tables' capacity.
    const int count = std::min({NCOMPONENTS, NC, static_cast<int>(lnphi.size())});
    for (int k = 0; k < count; ++k)
      lnphi[static_cast<std::size_t>(k)] = Value(log(phi_[k]), units::adimensional);
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
}

} // namespace Phase
