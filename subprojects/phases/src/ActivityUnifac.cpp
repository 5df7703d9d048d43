/*
 * Computes liquid activity coefficients from the functional groups of the components with the
 * UNIFAC method. The constructor turns the global subgroup counts into arrays that depend on
 * neither temperature nor composition; setTemperature() adds the interaction factors and each pure
 * component's group activities; calculateExcess() adds the composition and yields gamma from a
 * combinatorial part (size and shape) and a residual part (group interactions). Later calls
 * overwrite the arrays, so a new temperature needs setTemperature() before calculateExcess(), and
 * a change of the subgroup counts needs a new object.
 */
#include "vurex/phases/ActivityUnifac.h"

#include "PhaseGenericImpl.h"

#include "vurex/components/ListComponents.h"
#include "vurex/phases/ActivityParameters.h"
#include "vurex/phases/UnifacTables.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

#include <algorithm>
#include <set>
#include <string>

namespace Phase::Activity {

using Vurex::Value;
using Scalar = Interface::Scalar;

namespace {

constexpr Model::TraceNames unifacNames = {
    "Phase::Activity::Unifac::prepare",
    "Phase::Activity::Unifac::preparefugacity",
    "Phase::Activity::Unifac::calculate_H_",
    "Phase::Activity::Unifac::calculate_S_",
};

// The trace names of construction and of calculateExcess, whose steps
// trace under them.
constexpr const char* constructorName = "Phase::Activity::Unifac::Unifac";
constexpr const char* calculateExcessName = "Phase::Activity::Unifac::calculateExcess";

// The mole fraction of component i.
const Scalar& fractionOf(const Vector& x, int i) {
  return x[static_cast<std::size_t>(i)].scalar();
}

// Half the coordination number of the lattice, z = 10.
constexpr double halfCoordination = 5.0;

} // namespace

// ---- construction ------------------------------------------------------------------------------

Unifac::Unifac() : Model(unifacNames), nc_(unifacComponentCount()), ns_(0) {
  // The order matters: the subgroup list fixes ns_ and the column of each group, the sums over the
  // counts need R_ and Q_, and the pure fractions need the counts, X0_ before Theta0_.
  collectSubgroups_();
  readGroupParameters_();
  countComponentGroups_();
  pureGroupFractions_();
  pureSurfaceFractions_();
  sizeWorkspace_();
}

void Unifac::collectSubgroups_() {
  constexpr const char* self = constructorName;
  VUREX_TRACE(verbosity_, 5, self, "component subgroups:");
  std::set<int> present;
  int c = 0;
  for (const auto& [component, groups] : unifacComponentSubgroupsMap()) {
    VUREX_TRACE(verbosity_, 5, self, "component[" << c << "]: subgroups = {");
    for (const auto& [k, count] : groups) {
      VUREX_TRACE(verbosity_, 5, self, "  " << k << ": " << count);
      present.insert(k);
    }
    VUREX_TRACE(verbosity_, 5, self, "}");
    ++c;
  }
  // The set leaves each subgroup once and in ascending order, which the binary search in
  // countComponentGroups_() relies on. Components with subgroups {1, 2} and {2, 15} give the
  // columns 1, 2, 15.
  subgroups_.assign(present.begin(), present.end());
  ns_ = subgroups_.size();
  VUREX_TRACE(verbosity_, 5, self, "subgroups present:");
  for (const int k : subgroups_)
    VUREX_TRACE(verbosity_, 5, self, "  " << k);
}

void Unifac::readGroupParameters_() {
  R_.resize(ns_);
  Q_.resize(ns_);
  for (std::size_t s = 0; s < ns_; ++s) {
    R_[s] = UnifacTables::R(subgroups_[s]);
    Q_[s] = UnifacTables::Q(subgroups_[s]);
  }
  // Subgroups of one main group, and groups without a main group, do not
  // interact: a = 0 and Psi = 1 for them.
  a_.resize(ns_ * ns_);
  for (std::size_t k = 0; k < ns_; ++k)
    for (std::size_t l = 0; l < ns_; ++l)
      a_[pair(k, l)] = UnifacTables::a(UnifacTables::mainGroup(subgroups_[k]),
                                       UnifacTables::mainGroup(subgroups_[l]));
}

void Unifac::countComponentGroups_() {
  constexpr const char* self = constructorName;
  const std::size_t nc = static_cast<std::size_t>(nc_);
  // The components by their index in the list; a missing index raises.
  nu_.assign(nc * ns_, 0.0);
  r_.assign(nc, 0.0);
  q_.assign(nc, 0.0);
  VUREX_TRACE(verbosity_, 5, self, "normalized component volume and area parameters:");
  for (int i = 0; i < nc_; ++i) {
    const std::size_t ui = static_cast<std::size_t>(i);
    for (const auto& [k, count] : unifacSubgroupsOf(i)) {
      // collectSubgroups_() has put each k in the list, so the search lands on k itself and not on
      // the end.
      const std::size_t s = static_cast<std::size_t>(
          std::lower_bound(subgroups_.begin(), subgroups_.end(), k) - subgroups_.begin());
      nu_[at(i, s)] = count;
      r_[ui] += count * R_[s];
      q_[ui] += count * Q_[s];
    }
    VUREX_TRACE(verbosity_, 5, self, "  r[" << i << "] = " << r_[ui]);
    VUREX_TRACE(verbosity_, 5, self, "  q[" << i << "] = " << q_[ui]);
  }
}

void Unifac::pureGroupFractions_() {
  constexpr const char* self = constructorName;
  X0_.assign(static_cast<std::size_t>(nc_) * ns_, 0.0);
  VUREX_TRACE(verbosity_, 5, self, "subgroup molar fractions for all components:");
  for (int i = 0; i < nc_; ++i) {
    // D is the number of groups in one molecule: counts of 2 and 1 give the fractions 2/3 and 1/3.
    double D = 0.0;
    for (std::size_t s = 0; s < ns_; ++s)
      D += nu_[at(i, s)];
    for (std::size_t s = 0; s < ns_; ++s) {
      // Absent groups keep their 0; for a component without groups this also avoids 0 / 0.
      if (nu_[at(i, s)] == 0.0) continue;
      X0_[at(i, s)] = nu_[at(i, s)] / D;
      VUREX_TRACE(verbosity_, 5, self,
                  "  X0[" << i << "][" << subgroups_[s] << "] = " << X0_[at(i, s)]);
    }
  }
}

void Unifac::pureSurfaceFractions_() {
  constexpr const char* self = constructorName;
  Theta0_.assign(static_cast<std::size_t>(nc_) * ns_, 0.0);
  VUREX_TRACE(verbosity_, 5, self, "subgroup surface area fractions for all components:");
  for (int i = 0; i < nc_; ++i) {
    // Weights the group fractions with their surfaces: 2/3 and 1/3 with Q = 0.5 and 1 give D1 =
    // 2/3 and Theta0 = 0.5 for both. Where D1 is 0, q is 0 too, and setTemperature() rejects the
    // component before Theta0_ is used.
    double D1 = 0.0;
    for (std::size_t s = 0; s < ns_; ++s)
      D1 += X0_[at(i, s)] * Q_[s];
    VUREX_TRACE(verbosity_, 5, self, "den1 = " << D1);
    for (std::size_t s = 0; s < ns_; ++s) {
      if (nu_[at(i, s)] == 0.0) continue;
      Theta0_[at(i, s)] = Q_[s] * X0_[at(i, s)] / D1;
      VUREX_TRACE(verbosity_, 5, self,
                  "  Theta0[" << i << "][" << subgroups_[s] << "] = " << Theta0_[at(i, s)]);
    }
  }
}

void Unifac::sizeWorkspace_() {
  const std::size_t nc = static_cast<std::size_t>(nc_);
  X_.resize(ns_);
  V_.resize(nc);
  F_.resize(nc);
  Psi_.resize(ns_ * ns_);
  logGAMMAi_.resize(nc * ns_);
  logGammaC_.resize(nc);
  Theta_.resize(ns_);
  logGAMMA_.resize(ns_);
  logGammaR_.resize(nc);
  psiSum_.resize(ns_);
}

Unifac::~Unifac() {
  constexpr const char* self = "Phase::Activity::Unifac::~Unifac";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

// ---- group activities
// ----------------------------------------------------------------------------

template <class ThetaOf>
void Unifac::groupActivities(const char* self, const ThetaOf& theta, Scalar* out) {
  // The denominators of the second sum depend on m alone.
  for (std::size_t m = 0; m < ns_; ++m) {
    // psiSum_ is shared scratch, rewritten by each call. Working it out ahead keeps the cost at
    // the order of ns_^2 steps instead of ns_^3.
    Scalar& sum = psiSum_[m];
    sum = 0.0;
    for (std::size_t n = 0; n < ns_; ++n)
      sum += theta(n) * Psi_[pair(n, m)];
  }
  // ln Gamma_k = Q_k (1 - ln(sum of theta_m Psi_mk) - sum of theta_m Psi_km / psiSum_m). The two
  // sums use opposite directions of Psi, so swapping the indices changes the result where a_mk and
  // a_km differ. A single group has theta = 1 and Psi = 1, hence Q (1 - 0 - 1) = 0.
  for (std::size_t k = 0; k < ns_; ++k) {
    Scalar sum1 = 0.0;
    Scalar sum2 = 0.0;
    for (std::size_t m = 0; m < ns_; ++m) {
      sum1 += theta(m) * Psi_[pair(m, k)];
      sum2 += theta(m) * Psi_[pair(k, m)] / psiSum_[m];
      VUREX_TRACE(verbosity_, 5, self,
                  "    sum1 = " << sum1.toString() << " sum2 = " << sum2.toString());
    }
    out[k] = Q_[k] * (1.0 - log(sum1) - sum2);
  }
}

// ---- temperature
// ---------------------------------------------------------------------------------

void Unifac::setTemperature(const Value& T) {
  constexpr const char* self = "Phase::Activity::Unifac::setTemperature";
  // Every per-component array has nc_ entries, while the activity
  // coefficients are written for the whole component list; and a component
  // without volume or surface would divide by zero.
  if (nc_ != NCOMPONENTS) {
    const std::string text = "UNIFAC component subgroups: " + std::to_string(nc_) +
                             " components, NCOMPONENTS = " + std::to_string(NCOMPONENTS);
    throw ErrorRunTime(self, text.c_str());
  }
  for (int i = 0; i < nc_; ++i) {
    // Written as a negated test so that a NaN is rejected too.
    if (!(r_[static_cast<std::size_t>(i)] > 0.0 && q_[static_cast<std::size_t>(i)] > 0.0)) {
      const std::string text =
          "UNIFAC component " + std::to_string(i) + " has no volume or surface";
      throw ErrorRunTime(self, text.c_str());
    }
  }

  // Comes after the checks, so a rejected set-up leaves the stored temperature as it was; Psi_
  // below needs T_.
  Phase::Activity::Interface::setTemperature(T);

  VUREX_TRACE(verbosity_, 5, self, "temperature-dependent subgroup interaction parameters:");
  for (std::size_t k = 0; k < ns_; ++k) {
    for (std::size_t l = 0; l < ns_; ++l) {
      Scalar& psi = Psi_[pair(k, l)];
      if (k == l) {
        psi = 1.0;
        continue;
      }
      // a = 300 K at T = 300 K gives exp(-1) = 0.368; a negative a gives a factor above 1.
      psi = exp(-a_[pair(k, l)] / T_);
      VUREX_TRACE(verbosity_, 5, self,
                  "  Psi[" << subgroups_[k] << "][" << subgroups_[l] << "] = " << psi.toString());
    }
  }

  VUREX_TRACE(verbosity_, 5, self,
              "activity coefficient of subgroup j in a reference solution containing only "
              "molecules of component i:");
  for (int i = 0; i < nc_; ++i) {
    // Row i of logGAMMAi_ is filled in place. It does not depend on the composition, so it is
    // worked out here once per temperature; Psi_ has to be complete first.
    Scalar* out = &logGAMMAi_[at(i, 0)];
    groupActivities(
        self, [&](std::size_t m) { return Theta0_[at(i, m)]; }, out);
    for (std::size_t k = 0; k < ns_; ++k)
      VUREX_TRACE(verbosity_, 5, self,
                  "  logGAMMAi[" << i << "][" << subgroups_[k] << "] = " << out[k].toString());
  }
}

// ---- composition
// ---------------------------------------------------------------------------------

void Unifac::calculateExcess(const Vector& x) {
  combinatorialPart_(x);
  mixtureSurfaceFractions_(x);
  residualPart_();
  activityCoefficients_();
}

void Unifac::combinatorialPart_(const Vector& x) {
  constexpr const char* self = calculateExcessName;
  VUREX_TRACE(verbosity_, 5, self, "component volume and surface fractions:");
  Scalar sumr = 0.0;
  Scalar sumq = 0.0;
  for (int i = 0; i < nc_; ++i) {
    sumr += fractionOf(x, i) * r_[static_cast<std::size_t>(i)];
    sumq += fractionOf(x, i) * q_[static_cast<std::size_t>(i)];
  }
  for (int i = 0; i < nc_; ++i) {
    const std::size_t ui = static_cast<std::size_t>(i);
    // V and F are the volume and surface fractions divided by x_i, so a component with x_i = 0
    // needs no division by 0 and no logarithm of 0. With r = 1 and 3 at equal fractions, sumr = 2
    // and V = 0.5 and 1.5.
    V_[ui] = r_[ui] / sumr;
    F_[ui] = q_[ui] / sumq;
  }

  VUREX_TRACE(verbosity_, 5, self, "combinatorial term of the liquid activity coefficient:");
  for (int i = 0; i < nc_; ++i) {
    const std::size_t ui = static_cast<std::size_t>(i);
    // Where volume and surface scale alike, V / F = 1 and the second bracket is 0; V = 0.5 then
    // gives 1 - 0.5 + ln 0.5 = -0.193.
    const Scalar VF = V_[ui] / F_[ui];
    logGammaC_[ui] =
        (1.0 - V_[ui] + log(V_[ui])) - halfCoordination * q_[ui] * (1.0 - VF + log(VF));
    VUREX_TRACE(verbosity_, 5, self, "  logGammaC[" << i << "] = " << logGammaC_[ui].toString());
  }
}

void Unifac::mixtureSurfaceFractions_(const Vector& x) {
  constexpr const char* self = calculateExcessName;
  VUREX_TRACE(verbosity_, 5, self, "subgroup molar fractions at mixture composition:");
  // D is the number of groups per molecule of mixture. One component with 2 A and 1 B and another
  // with 1 B, at equal fractions, give D = 0.5 * 3 + 0.5 * 1 = 2 and X = 0.5 for both A and B.
  Scalar D = 0.0;
  for (int j = 0; j < nc_; ++j)
    for (std::size_t s = 0; s < ns_; ++s)
      if (nu_[at(j, s)] != 0.0) D += nu_[at(j, s)] * fractionOf(x, j);
  for (std::size_t s = 0; s < ns_; ++s) {
    Scalar& X = X_[s];
    X = 0.0;
    for (int j = 0; j < nc_; ++j)
      if (nu_[at(j, s)] != 0.0) X += nu_[at(j, s)] * fractionOf(x, j) / D;
    VUREX_TRACE(verbosity_, 5, self, "  X[" << subgroups_[s] << "] = " << X.toString());
  }

  VUREX_TRACE(verbosity_, 5, self, "subgroup surface area fraction at mixture composition:");
  // The same weighting as in pureSurfaceFractions_(), so a pure component gets Theta_ equal to its
  // Theta0_ row.
  Scalar den = 0.0;
  for (std::size_t s = 0; s < ns_; ++s)
    den += X_[s] * Q_[s];
  VUREX_TRACE(verbosity_, 5, self, "den = " << den.toString());
  for (std::size_t s = 0; s < ns_; ++s) {
    Theta_[s] = X_[s] * Q_[s] / den;
    VUREX_TRACE(verbosity_, 5, self, "  Theta[" << subgroups_[s] << "] = " << Theta_[s].toString());
  }
}

void Unifac::residualPart_() {
  constexpr const char* self = calculateExcessName;
  VUREX_TRACE(verbosity_, 5, self, "subgroup activity coefficients at mixture composition:");
  groupActivities(
      self, [&](std::size_t m) -> const Scalar& { return Theta_[m]; }, logGAMMA_.data());
  for (std::size_t k = 0; k < ns_; ++k)
    VUREX_TRACE(verbosity_, 5, self,
                "  logGAMMA[" << subgroups_[k] << "] = " << logGAMMA_[k].toString());

  VUREX_TRACE(verbosity_, 5, self, "residual term of the liquid activity coefficient:");
  for (int i = 0; i < nc_; ++i) {
    // Each group adds the difference between its value in the mixture and in the pure component,
    // times its count. For a pure component the two cancel and the term is 0, provided both stem
    // from the same temperature.
    Scalar& lnR = logGammaR_[static_cast<std::size_t>(i)];
    lnR = 0.0;
    for (std::size_t s = 0; s < ns_; ++s)
      if (nu_[at(i, s)] != 0.0) lnR += nu_[at(i, s)] * (logGAMMA_[s] - logGAMMAi_[at(i, s)]);
    VUREX_TRACE(verbosity_, 5, self, "  logGammaR[" << i << "] = " << lnR.toString());
  }
}

void Unifac::activityCoefficients_() {
  constexpr const char* self = calculateExcessName;
  VUREX_TRACE(verbosity_, 5, self, "liquid activity coefficient:");
  // Runs over the whole component list; setTemperature() has made sure that nc_ is the same
  // number.
  for (int j = 0; j < NCOMPONENTS; ++j) {
    const std::size_t uj = static_cast<std::size_t>(j);
    // A Henry component's two parts are computed but not used. It still needs subgroups, as
    // setTemperature() checks the volume and surface of each component.
    if (components[j]->hasHenry())
      gamma_[uj] = 1.0;
    else
      gamma_[uj] = exp(logGammaC_[uj] + logGammaR_[uj]);
    VUREX_TRACE(verbosity_, 5, self, "gamma[" << j << "] = " << gamma_[uj].toString());
  }
}

} // namespace Phase::Activity

// Emits the wrappers' members for Unifac in this unit, for code that sees only their declarations.
template class PhaseGeneric<Phase::Activity::Unifac>;
template class PhaseActivity<Phase::Activity::Unifac>;
