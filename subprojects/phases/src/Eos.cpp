/*
 * Joins a cubic equation-of-state model to the molar results of a phase: pressure, density,
 * fugacity coefficients, enthalpy, entropy and heat capacity. A preparation call forms the model's
 * mixing sums and keeps the total amount in sumx_; the density call then turns the reduced density
 * beta_ into rhomol_ and brings the residual parts up to date. The caloric methods add those
 * stored parts to ideal-gas values without refreshing them, so the parts must already belong to
 * the state asked for. Results returned by reference live in members and change with the next
 * evaluation.
 */
#include "vurex/phases/Eos.h"

#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Error.h"

#include <cmath>
#include <string>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace Phase {

namespace {

// Qualified names of the instances, as messages and trace lines show them.
template <class C>
struct EosName;
// The primary template has no definition, so a model without a specialization here fails to
// compile once qualified() is instantiated for it.
template <>
struct EosName<EosCubic::KwongRedlichSoave> {
  static constexpr const char* value = "Phase::Eos<class Phase::EosCubic::KwongRedlichSoave>";
};
template <>
struct EosName<EosCubic::PengRobinson> {
  static constexpr const char* value = "Phase::Eos<class Phase::EosCubic::PengRobinson>";
};
template <>
struct EosName<EosCubic::VanDerWaals> {
  static constexpr const char* value = "Phase::Eos<class Phase::EosCubic::VanDerWaals>";
};

// "<instance>::<operation>", built once per operation and instance.
template <class C>
std::string qualified(const char* operation) {
  return std::string(EosName<C>::value) + "::" + operation;
}

} // namespace

template <class C>
Eos<C>::Eos() = default;

template <class C>
Eos<C>::~Eos() = default;

template <class C>
void Eos<C>::initializeNonPersistents(const Vector& x, const Value& rho, const Value& amw) {
  static const std::string self = qualified<C>("initializeNonPersistents");
  withCallerTrail(self.c_str(), [&] {
    sumx_ = x.sum();
    this->beta_ = this->B_ * rho / (amw * sumx_);
    // A new model (B = 0) or an empty composition starts from a thin gas.
    constexpr double thinnest = 1e-6, densest = 0.99;
    // With B = 0.03, rho = 900, amw = 18 and a sum of 1, beta is 1.5 and becomes 0.99. Zero over
    // zero gives NaN, which fails both comparisons and so needs its own test.
    const double beta = this->beta_.value();
    if (beta > densest) {
      this->beta_ = densest;
    } else if (beta < thinnest || std::isnan(beta)) {
      this->beta_ = thinnest;
    }
  });
}

template <class C>
void Eos<C>::prepare(const Value& T, const Vector& x) {
  static const std::string self = qualified<C>("prepare");
  VUREX_TRACE(this->verbosity_, 3, self.c_str(), "Entered");
  this->precompute(T, x);
  sumx_ = x.sum();
}

template <class C>
bool Eos<C>::preparePlain(const Value& T, const std::vector<double>& x) {
  // Refused while derivative directions are in force or when x has the wrong length; sumx_ then
  // keeps its former value and the caller has to use prepare instead.
  if (!this->precomputePlain(T, x)) return false;
  // The sum as Vector::sum forms it.
  double sum = 0.0;
  for (double v : x)
    sum += v;
  sumx_ = Value(sum);
  return true;
}

template <class C>
void Eos<C>::preparefugacity(const Value& P, const Value& T, const Vector& x, const Value& sumx) {
  static const std::string self = qualified<C>("preparefugacity");
  withCallerTrail(self.c_str(), [&] {
    VUREX_TRACE(this->verbosity_, 3, self.c_str(), "Entered");
    // The model writes lnphi_ by component index without resizing it, and for a liquid reads
    // Pcalc_ as it stands.
    this->preparefugacity_eos(P, T, x, sumx, phaseType_, lnphi_);
  });
}

template <class C>
bool Eos<C>::plainFugacities(double P, double T, double sumx, double* lnphi) {
  return this->plainLnPhi(P, T, sumx, phaseType_, lnphi);
}

template <class C>
const Value& Eos<C>::calculate_P_(const Value&, const Value& T, const Vector& x,
                                  const Value& sumx) {
  static const std::string self = qualified<C>("calculate_P_");
  return withCallerTrail(self.c_str(), [&]() -> const Value& {
    VUREX_TRACE(this->verbosity_, 3, self.c_str(), "Entered");
    this->calculatePressureEos_(T, x, sumx, phaseType_, pmol_);
    return pmol_;
  });
}

template <class C>
const Value& Eos<C>::calculate_rho_(const Value& P, const Value& T, const Vector&) {
  static const std::string self = qualified<C>("calculate_rho_");
  return withCallerTrail(self.c_str(), [&]() -> const Value& {
    VUREX_TRACE(this->verbosity_, 3, self.c_str(), "Entered");
    // The density is sumx_ * beta_ / B_: a sum of 1 at beta 0.5 and B 0.05 gives 10. P enters only
    // the residual parts.
    rhomol_ = this->rho_(this->beta_, sumx_);
    this->calculateResiduals(P, T, sumx_);
    VUREX_TRACE(this->verbosity_, 4, self.c_str(), "rho = " << rhomol_);
    return rhomol_;
  });
}

// The residual parts lead from the ideal gas at (T, P, x) to the state of
// the root, liquid or vapour alike, so they are added to the ideal-gas
// values whatever the phase type: the ideal liquid's values already contain
// the vaporisation, which the residual parts would then count a second time.

template <class C>
const Value& Eos<C>::calculate_H_(const Value& P, const Value& T, const Vector& x) {
  enthalpyAs(PhaseType::vapor, P, T, x);
  hmol_ += this->hResidual_;
  return hmol_;
}

template <class C>
bool Eos<C>::caloricPartials(EosInterface::Caloric which, double P, double T, double beta,
                             double sumx, const std::vector<double>& x,
                             EosInterface::ResultPartials& q) {
  // The residual step assigns q as a whole, so the ideal-gas part must be added after it. On
  // false, q is left untouched.
  if (!this->residualPartials(which, P, T, beta, sumx, q)) return false;
  addIdealGasPartials(which, T, P, x, q);
  return true;
}

template <class C>
const Value& Eos<C>::calculate_S_(const Value& P, const Value& T, const Vector& x) {
  static const std::string self = qualified<C>("calculate_S_");
  VUREX_TRACE(this->verbosity_, 3, self.c_str(), "Entered");
  entropyAs(PhaseType::vapor, P, T, x);
  smol_ += this->sResidual_;
  VUREX_TRACE(this->verbosity_, 4, self.c_str(), "smol_ = " << smol_);
  return smol_;
}

template <class C>
const Value& Eos<C>::calculate_Cp_(const Value& P, const Value& T, const Vector& x) {
  heatCapacityAs(PhaseType::vapor, P, T, x);
  cpmol_ += this->cpResidual_;
  return cpmol_;
}

// The member templates are defined in this source file, so a further model needs its own
// instantiation here to link.
template class Eos<EosCubic::KwongRedlichSoave>;
template class Eos<EosCubic::PengRobinson>;
template class Eos<EosCubic::VanDerWaals>;

} // namespace Phase
