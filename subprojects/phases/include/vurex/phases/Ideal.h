#pragma once
// Phase::Ideal: the ideal property model, and the base of every other model.
// A vapour is an ideal-gas mixture, a liquid or solid an ideal solution:
// every property is the mole-fraction-weighted sum of the pure-component
// routes of the global component list, the only mixing term being the ideal
// entropy of mixing -R sum x ln x. A component whose fraction is not above 0
// adds nothing to any value (no ln 0). Where a fraction of exactly 0 carries
// derivatives, the enthalpy, heat capacity, liquid and solid volume and
// liquid conductivity take the slope along it (the component's route value
// there, where the route can give one); the entropy does not, as the slope
// of x ln x at 0 is unbounded.
//
//   phase type   enthalpy  entropy  heat capacity  density
//   vapor (1)    hv        sv       cpv            P / (R T)
//   liquid (2)   hl        sl       cpl            1 / sum (x / rhol)
//   solid (3)    hs        ss       cps            1 / sum (x / rhos)
//   other        0         0        0              0
//
// Fugacity: ln phi_i = ln K_i (the component's K-value) in a liquid or solid,
// 0 otherwise; K_i P is taken no lower than RouteSaturation::minimumPressure,
// the floor under the vapour pressure in the liquid's entropy. Transport:
// Wilke's rule for the vapour viscosity, the logarithmic rule for the liquid
// one, a Wassiljewa-type rule for the vapour conductivity, a power-mean rule
// for the liquid one and a volume-weighted mean of sigma^(1/4) for the
// liquid surface tension. Transport results are plain numbers (no
// derivatives) except the liquid conductivity, which keeps the derivatives
// of the fractions.
//
// The thermodynamic results live in the members below (derived models write
// into them too); the per-component arrays are sized by the component count
// (the results at construction, the scratch of the mixing sums and of the
// transport rules at their first use), which must not change while the
// model exists.

#include "vurex/phases/EosInterface.h"
#include "vurex/phases/Generic.h"
#include "vurex/utility/Diagnostic.h"

#include <optional>
#include <vector>

namespace Phase {

class Ideal : public Generic::Interface, public virtual Diagnostic {
 public:
  using PhaseType = Vurex::Utility::PhaseType;

  Ideal();
  ~Ideal() override;

  // The owning phase keeps this equal to its own phase type.
  void setPhaseType(PhaseType type) { phaseType_ = type; }
  PhaseType phaseType() const { return phaseType_; }

  // --- Generic::Interface ---------------------------------------------------------
  // Nothing to rebuild or prepare for the ideal model.
  void initializeNonPersistents(const Vector& x, const Vurex::Value& rho,
                                const Vurex::Value& amw) override;
  void prepare(const Vurex::Value& T, const Vector& x) override;
  void preparefugacity(const Vurex::Value& P, const Vurex::Value& T, const Vector& x,
                       const Vurex::Value& sumx) override;
  // sumx R T rho.
  const Vurex::Value& calculate_P_(const Vurex::Value& rho, const Vurex::Value& T, const Vector& x,
                                   const Vurex::Value& sumx) override;
  const Vurex::Value& calculate_rho_(const Vurex::Value& P, const Vurex::Value& T,
                                     const Vector& x) override;
  const Vurex::Value& calculate_H_(const Vurex::Value& P, const Vurex::Value& T,
                                   const Vector& x) override;
  const Vurex::Value& calculate_S_(const Vurex::Value& P, const Vurex::Value& T,
                                   const Vector& x) override;
  const Vurex::Value& calculate_Cp_(const Vurex::Value& P, const Vurex::Value& T,
                                    const Vector& x) override;
  const Vurex::Value& fugacity_(int i) override;
  Vurex::Value mu_(const Vurex::Value& T, const Vurex::Value& P, const Vector& x) override;
  Vurex::Value kappa_(const Vurex::Value& T, const Vurex::Value& P, const Vector& x) override;
  Vurex::Value sigma_(const Vurex::Value& T, const Vurex::Value& P, const Vector& x) override;
  // A fluid's: the temperatures each present component's ideal-gas heat
  // capacity was fitted on, where the component stores them; every other
  // model adds its departure to that heat capacity. Below them the state
  // means nothing (the correlations start at or below the triple points).
  // A liquid without an equation of state adds the lower end of each
  // component's vapour-pressure correlation, below which it is extrapolated.
  std::vector<ValidityRange> validityRanges(const Vector& x) const override;

 protected:
  // The enthalpy, entropy and heat capacity of the ideal model for a phase
  // of type `type`, whatever the model's own, written into the same results
  // (the public operations pass the model's type). Models that add a
  // departure from the ideal gas take the ideal-gas values from here.
  const Vurex::Value& enthalpyAs(PhaseType type, const Vurex::Value& P, const Vurex::Value& T,
                                 const Vector& x);
  const Vurex::Value& entropyAs(PhaseType type, const Vurex::Value& P, const Vurex::Value& T,
                                const Vector& x);
  const Vurex::Value& heatCapacityAs(PhaseType type, const Vurex::Value& P, const Vurex::Value& T,
                                     const Vector& x);
  // q, the residual part of a phase's enthalpy or entropy in dense form,
  // plus enthalpyAs (vapor, P, T, x), or entropyAs with its entropy of
  // mixing, on plain numbers with their partials by T, P and each x_i: the
  // whole of an equation-of-state phase's calculate_H_ or calculate_S_.
  // Components at fraction 0 add nothing, slope included.
  void addIdealGasPartials(EosInterface::Caloric which, double T, double P,
                           const std::vector<double>& x, EosInterface::ResultPartials& q);
  // ki_ = the K-value of component i at (T, P), with K P floored at
  // RouteSaturation::minimumPressure: a liquid's ln phi stays finite where the
  // vapour or Henry pressure underflows.
  const Vurex::Value& flooredKValue(std::size_t i, const Vurex::Value& T, const Vurex::Value& P);

  PhaseType phaseType_;
  double muvv_ = 0.0;   // last vapour viscosity, Pa*s
  double lnmul_ = 0.0;  // ln of the last liquid viscosity
  Vurex::Value pmol_;   // pressure result, Pa
  Vurex::Value rhomol_; // molar density result, kmol/m3
  Vurex::Value vmol_;   // molar volume accumulator, m3/kmol
  Vurex::Value rhoi_;   // component molar density, scratch
  Vurex::Value hmol_;   // molar enthalpy result, J/kmol
  Vurex::Value smol_;   // molar entropy result, J/(kmol*K)
  Vurex::Value cpmol_;  // molar heat capacity result, J/(kmol*K)
  Vurex::Value ki_;     // component K-value, scratch
  // ln fugacity coefficients, one per component; 0 (a coefficient of 1)
  // until the first preparefugacity, so that a stream estimated before its
  // first flash (a router's fresh outlet) reads K-values of 1.
  std::vector<Vurex::Value> lnphi_;

 private:
  // Scratch of the vapour transport rules, per component: the viscosity
  // [Pa*s], the molecular weight [kg/kmol] and the conductivity (the
  // conductivity's rule only).
  struct PureTransport {
    double mu = 0.0;
    double mw = 0.0;
    double kv = 0.0;
  };
  std::vector<PureTransport> pureTransport_;
  std::vector<PureTransport>& pureTransport();
};

} // namespace Phase
