/*
 * Computes liquid activity coefficients and excess properties with the NRTL model, in two
 * parameter forms that differ in how tau and alpha depend on temperature. setTemperature() asks
 * the form for both and stores tau, G and their first two temperature derivatives for each pair;
 * calculateExcess() then combines these with the composition into sums per component, the excess
 * Gibbs energy and gamma. The arrays are members that later steps read back, so a new temperature
 * needs setTemperature() before calculateExcess().
 */
#include "vurex/phases/ActivityNrtl.h"

#include "PhaseGenericImpl.h"

#include "vurex/components/ListComponents.h"
#include "vurex/phases/ActivityParameters.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

#include <string>

namespace Phase::Activity {

using Vurex::Value;
using Vurex::Utility::withCallerTrail;
using Scalar = Interface::Scalar;

namespace {

constexpr Model::TraceNames nrtlNames = {
    "Phase::Activity::Nrtl::prepare",
    "Phase::Activity::Nrtl::preparefugacity",
    "Phase::Activity::Nrtl::calculate_H_",
    "Phase::Activity::Nrtl::calculate_S_",
};

// Shifts kelvin to degrees Celsius in the alpha of the second form.
constexpr double celsiusZero = 273.15;

// The parameter set must be a matrix over the current component list. Its
// size is rounded from the entries of one table, so each table is also
// checked to reach the last pair read, (n-1, n-2): no table is read outside
// its entries. Both checks come before any entry is read.
template <class... Tables>
void requireSize(const char* self, int size, const char* condition, const Tables&... tables) {
  if (NCOMPONENTS != size) throw ErrorRunTime(self, condition);
  // For n = 3 the last pair read is (2, 1) at index 7, so 8 entries are needed; a table of 7 also
  // rounds to order 3 and is stopped only here. The last diagonal entry may be absent, as
  // setTemperature() never reads the diagonal.
  const std::size_t needed = static_cast<std::size_t>(NCOMPONENTS * NCOMPONENTS - 1);
  if (((tables.size() < needed) || ...)) {
    const std::string text = "parameter tables shorter than " + std::to_string(needed) + " entries";
    throw ErrorRunTime(self, text.c_str());
  }
}

void requireNrtl1(const char* self) {
  requireSize(self, ParametersNrtl1::size(), "NCOMPONENTS == ParametersNrtl1::size()",
              ParametersNrtl1::alfaTable(), ParametersNrtl1::bTable());
}

void requireNrtl2(const char* self) {
  requireSize(self, ParametersNrtl2::size(), "NCOMPONENTS == ParametersNrtl2::size()",
              ParametersNrtl2::aTable(), ParametersNrtl2::bTable(), ParametersNrtl2::cTable(),
              ParametersNrtl2::dTable(), ParametersNrtl2::eTable(), ParametersNrtl2::fTable());
}

} // namespace

// ---- construction ----------------------------------------------------------------------------

Nrtl::Nrtl()
    : Model(nrtlNames), n_(NCOMPONENTS), tau_(static_cast<std::size_t>(n_ * n_)), G_(tau_.size()),
      sumG_(static_cast<std::size_t>(n_)), sumGtau_(sumG_.size()), ratio_(sumG_.size()),
      dtau_(tau_.size()), d2tau_(tau_.size()), dG_(tau_.size()), d2G_(tau_.size()),
      dsumG_(sumG_.size()), d2sumG_(sumG_.size()), dsumGtau_(sumG_.size()),
      d2sumGtau_(sumG_.size()) {}

Nrtl::~Nrtl() {
  constexpr const char* self = "Phase::Activity::Nrtl::~Nrtl";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

// ---- temperature -----------------------------------------------------------------------------

void Nrtl::setTemperature(const Value& T) {
  constexpr const char* self = "Phase::Activity::Nrtl::setTemperature";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    // The base call sets T_, which computeTau() and alfa() read.
    Phase::Activity::Interface::setTemperature(T);
    Scalar a, da, d2a;
    for (int i = 0; i < n_; ++i) {
      for (int j = 0; j < n_; ++j) {
        const std::size_t ij = at(i, j);
        // A component does not interact with itself: tau = 0 and G = 1 at any temperature, so the
        // derivatives vanish and the parameter tables are not touched.
        if (i == j) {
          tau_[ij] = 0.0;
          dtau_[ij] = 0.0;
          d2tau_[ij] = 0.0;
          G_[ij] = 1.0;
          dG_[ij] = 0.0;
          d2G_[ij] = 0.0;
          continue;
        }
        tau_[ij] = computeTau(i, j, dtau_[ij], d2tau_[ij]);
        a = alfa(i, j, da, d2a);
        const Scalar& tau = tau_[ij];
        G_[ij] = exp(-(a * tau));
        VUREX_TRACE(verbosity_, 3, self, "G(" << i << ", " << j << ") = " << G_[ij].value());
        // u = alpha tau: G = exp(-u), G' = -G u', G'' = G (u'^2 - u'').
        const Scalar du = da * tau + a * dtau_[ij];
        const Scalar d2u = d2a * tau + 2.0 * da * dtau_[ij] + a * d2tau_[ij];
        dG_[ij] = -(G_[ij] * du);
        d2G_[ij] = G_[ij] * (du * du - d2u);
      }
    }
  });
}

// ---- composition -----------------------------------------------------------------------------

void Nrtl::calculateExcess(const Vector& x) {
  constexpr const char* self = "Phase::Activity::Nrtl::calculateExcess";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    // Leaves sumG_ and ratio_ for activityCoefficients_(), and gE_ with its derivatives for
    // setExcessFromGibbs(); neither may come earlier.
    scaledExcessGibbs_(x);
    setExcessFromGibbs();
    VUREX_TRACE(verbosity_, 4, self,
                "T() = " << T_.value() << " sE_ = " << sE_.value() << " hE_ = " << hE_.value()
                         << " gE_ = " << gE_.value());
    activityCoefficients_(x);
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

// gE = sum of x_i C_i / S_i, with C_i and S_i from componentSums_(). The derivatives are the
// quotient rule applied twice to C / S at constant composition.
void Nrtl::scaledExcessGibbs_(const Vector& x) {
  gE_ = 0.0;
  dgEdT_ = 0.0;
  d2gEdT2_ = 0.0;
  for (int i = 0; i < n_; ++i) {
    const std::size_t ui = static_cast<std::size_t>(i);
    componentSums_(i, x);
    const Scalar& S = sumG_[ui];
    const Scalar& dS = dsumG_[ui];
    const Scalar& d2S = d2sumG_[ui];
    const Scalar& C = sumGtau_[ui];
    const Scalar& dC = dsumGtau_[ui];
    const Scalar& d2C = d2sumGtau_[ui];
    ratio_[ui] = C / S;
    const Scalar& xi = x[ui].scalar();
    gE_ += xi * ratio_[ui];
    dgEdT_ += xi * (dC / S - dS * C / (S * S));
    d2gEdT2_ +=
        xi * (d2C / S - (2.0 * dS * dC + d2S * C) / (S * S) + 2.0 * dS * dS * C / (S * S * S));
  }
}

// Sums over column i: S_i = sum of x_j G_ji and C_i = sum of x_j G_ji tau_ji, with the product
// rule for the derivatives. The callers divide by S_i; as G_ii = 1 it is at least x_i for
// fractions of 0 or more, but a composition of zeros would make it 0.
void Nrtl::componentSums_(int i, const Vector& x) {
  const std::size_t ui = static_cast<std::size_t>(i);
  Scalar& S = sumG_[ui];
  Scalar& dS = dsumG_[ui];
  Scalar& d2S = d2sumG_[ui];
  Scalar& C = sumGtau_[ui];
  Scalar& dC = dsumGtau_[ui];
  Scalar& d2C = d2sumGtau_[ui];
  S = 0.0;
  dS = 0.0;
  d2S = 0.0;
  C = 0.0;
  dC = 0.0;
  d2C = 0.0;
  for (int j = 0; j < n_; ++j) {
    const std::size_t ji = at(j, i);
    const Scalar& xj = x[static_cast<std::size_t>(j)].scalar();
    const Scalar xG = xj * G_[ji];
    const Scalar xdG = xj * dG_[ji];
    const Scalar xd2G = xj * d2G_[ji];
    S += xG;
    dS += xdG;
    d2S += xd2G;
    C += xG * tau_[ji];
    dC += xdG * tau_[ji] + xG * dtau_[ji];
    d2C += xd2G * tau_[ji] + 2.0 * xdG * dtau_[ji] + xG * d2tau_[ji];
  }
}

void Nrtl::activityCoefficients_(const Vector& x) {
  constexpr const char* self = "Phase::Activity::Nrtl::calculateExcess";
  for (int i = 0; i < n_; ++i) {
    Scalar& gamma = gamma_[static_cast<std::size_t>(i)];
    // A Henry component keeps gamma = 1, so its ln phi comes from the K-value alone, while its
    // fraction still enters the sums of the others.
    if (components[i]->hasHenry()) {
      gamma = 1.0;
    } else {
      Scalar lnGamma = ratio_[static_cast<std::size_t>(i)];
      for (int j = 0; j < n_; ++j) {
        const std::size_t uj = static_cast<std::size_t>(j);
        const std::size_t ij = at(i, j);
        // G and tau are taken along row i here, but along column i in componentSums_(). For a
        // trace of component 1 in pure component 0, ratio_[1] is tau_01 and the sum leaves G_10
        // tau_10: with tau_01 = 1, tau_10 = 0.5 and alpha = 0.3, ln gamma = 1 + 0.861 * 0.5 = 1.43
        // and gamma = 4.18.
        lnGamma += x[uj].scalar() * G_[ij] / sumG_[uj] * (tau_[ij] - ratio_[uj]);
      }
      gamma = exp(lnGamma);
    }
    VUREX_TRACE(verbosity_, 5, self, "gamma[" << i << "] = " << gamma.toString());
  }
}

// ---- the two parameter forms -------------------------------------------------------------------

Scalar Nrtl1::alfa(int i, int j, Scalar& dalfa, Scalar& d2alfa) const {
  requireNrtl1("Phase::Activity::Nrtl1::alfa");
  dalfa = 0.0;
  d2alfa = 0.0;
  return ParametersNrtl1::alfa(i, j);
}

Scalar Nrtl1::computeTau(int i, int j, Scalar& dtau, Scalar& d2tau) const {
  constexpr const char* self = "Phase::Activity::Nrtl1::computeTau";
  requireNrtl1(self);
  const double b = ParametersNrtl1::b(i, j);
  // With b = 300 K at T = 300 K: tau = 1, dtau = -1/300 per K and d2tau = 2/300^2 = 2.2e-5 per
  // K^2.
  const Scalar tau = b / T_;
  VUREX_TRACE(verbosity_, 3, self, "tau(" << i << ", " << j << ") = " << tau.value());
  dtau = -tau / T_;         // -b/T^2
  d2tau = -2.0 * dtau / T_; // 2b/T^3
  return tau;
}

Scalar Nrtl2::alfa(int i, int j, Scalar& dalfa, Scalar& d2alfa) const {
  requireNrtl2("Phase::Activity::Nrtl2::alfa");
  const double d = ParametersNrtl2::d(i, j);
  // alpha is linear in T: c = 0.3 and d = 0.001 give 0.35 at 323.15 K, with slope d and no
  // curvature.
  dalfa = d;
  d2alfa = 0.0;
  return ParametersNrtl2::c(i, j) + d * (T_ - celsiusZero);
}

Scalar Nrtl2::computeTau(int i, int j, Scalar& dtau, Scalar& d2tau) const {
  requireNrtl2("Phase::Activity::Nrtl2::computeTau");
  const double b = ParametersNrtl2::b(i, j);
  const double e = ParametersNrtl2::e(i, j);
  const double f = ParametersNrtl2::f(i, j);
  const Scalar invT = 1.0 / T_;
  // With a, e and f at 0, tau and both derivatives reduce to those of the first form.
  dtau = (e - b * invT) * invT + f;           // -b/T^2 + e/T + f
  d2tau = (2.0 * b * invT - e) * invT * invT; // 2b/T^3 - e/T^2
  return ParametersNrtl2::a(i, j) + b * invT + e * log(T_) + f * T_;
}

} // namespace Phase::Activity

// Explicit instantiation emits the wrappers' members for both forms in this unit, so code that
// sees only their declarations can link.
template class PhaseGeneric<Phase::Activity::Nrtl1>;
template class PhaseGeneric<Phase::Activity::Nrtl2>;
template class PhaseActivity<Phase::Activity::Nrtl1>;
template class PhaseActivity<Phase::Activity::Nrtl2>;
