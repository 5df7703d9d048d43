#pragma once
// Phase::Eos<C>: the property model of a cubic equation of state C. It is the
// ideal model with the pressure, the density and the fugacity coefficients
// taken from the equation of state, and the residual enthalpy, entropy and
// heat capacity added to the ideal-gas values, for a liquid as for a vapour:
// the residual parts are departures from the ideal gas (transport stays
// ideal).
//
// The model solves no density root: the reduced density beta() is an
// unknown of the stream's flash, which starts it with estimate and drives it
// until calculate_P_ equals the stream's pressure. For a new state the caller
// runs prepare, then calculate_P_ and calculate_rho_ (which also computes the
// residual properties), and only then calculate_H_, calculate_S_ and
// calculate_Cp_; preparefugacity after calculate_P_, whose uncorrected
// pressure it reads.
//
// Instances: C = Phase::EosCubic::KwongRedlichSoave, PengRobinson,
// VanDerWaals (compiled once, in the library).

#include "vurex/phases/Ideal.h"
#include "vurex/phases/KwongRedlichSoave.h"
#include "vurex/phases/PengRobinson.h"
#include "vurex/phases/VanDerWaals.h"

namespace Phase {

template <class C>
class Eos : public Ideal, public C {
 public:
  Eos();
  ~Eos() override;

  // --- Generic::Interface ---------------------------------------------------------
  // beta = B rho / (Mw sumx) from the stored mass density rho (kg/m3) and
  // molecular weight amw (kg/kmol), clipped into [1e-6, 0.99].
  void initializeNonPersistents(const Vector& x, const Vurex::Value& rho,
                                const Vurex::Value& amw) override;
  // precompute (T, x); remembers the sum of x.
  void prepare(const Vurex::Value& T, const Vector& x) override;
  bool preparePlain(const Vurex::Value& T, const std::vector<double>& x) override;
  void preparefugacity(const Vurex::Value& P, const Vurex::Value& T, const Vector& x,
                       const Vurex::Value& sumx) override;
  // The corrected pressure at beta(); the density argument is not used.
  const Vurex::Value& calculate_P_(const Vurex::Value& rho, const Vurex::Value& T, const Vector& x,
                                   const Vurex::Value& sumx) override;
  // rho_(beta, sumx); then the residual properties at P.
  const Vurex::Value& calculate_rho_(const Vurex::Value& P, const Vurex::Value& T,
                                     const Vector& x) override;
  // Ideal-gas values plus the residual parts of the last calculate_rho_.
  const Vurex::Value& calculate_H_(const Vurex::Value& P, const Vurex::Value& T,
                                   const Vector& x) override;
  const Vurex::Value& calculate_S_(const Vurex::Value& P, const Vurex::Value& T,
                                   const Vector& x) override;
  const Vurex::Value& calculate_Cp_(const Vurex::Value& P, const Vurex::Value& T,
                                    const Vector& x) override;
  EosInterface* equationOfState() override { return this; }
  bool plainFugacities(double P, double T, double sumx, double* lnphi) override;
  // calculate_H_ or calculate_S_ in dense form: the ideal gas's part and the
  // residual one.
  bool caloricPartials(EosInterface::Caloric which, double P, double T, double beta, double sumx,
                       const std::vector<double>& x, EosInterface::ResultPartials& q) override;

 protected:
  Vurex::Value sumx_;
};

extern template class Eos<EosCubic::KwongRedlichSoave>;
extern template class Eos<EosCubic::PengRobinson>;
extern template class Eos<EosCubic::VanDerWaals>;

} // namespace Phase
