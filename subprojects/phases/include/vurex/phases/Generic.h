#pragma once
// Phase::Generic: a phase whose properties come from a property model, an
// object of the property-model interface Phase::Generic::Interface (the
// ideal model Phase::Ideal is its root implementation; the equations of state
// and activity models derive from it). The phase owns its model for its whole
// life, hands it a view of the current molar fractions with every request and
// answers the property operations by forwarding them. It adds nothing
// persistent; clone, type name, initializeNonPersistents and the assignments
// stay abstract (the registered phase types supply them).
//
// Argument order: the phase's operations take pressure first; the model's
// transport operations (mu_, kappa_, sigma_) take temperature first.

#include "vurex/core/Vector.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/phases/ValidityRange.h"

#include <memory>
#include <vector>

namespace Phase {

class EosInterface;
class Iapws;

class Generic : public MassMolarProperties {
 public:
  class Interface;

  // --- construction -------------------------------------------------------------
  // The MassMolarProperties part, then the phase takes the model over. If the
  // base construction fails, the model dies with the parameter.
  Generic(Defaults defaults, int id, Persistency* store, Node* parent, Node* root,
          std::unique_ptr<Interface> model);
  ~Generic() override;
  Generic* asGeneric() override { return this; }

  // Stores the phase type and writes it into the model as well.
  void setPhaseType(PhaseType type) override;

  // --- forwarded property operations --------------------------------------------
  // Each raises ErrorRunTime "No components defined" on an empty list.
  const Vurex::Value& calculate_P(const Vurex::Value& rho,
                                  const Vurex::Value& T) override; // model gets sum x
  const Vurex::Value& calculate_rho(const Vurex::Value& P, const Vurex::Value& T) override;
  const Vurex::Value& calculate_H(const Vurex::Value& P, const Vurex::Value& T) override;
  const Vurex::Value& calculate_Cp(const Vurex::Value& P, const Vurex::Value& T) override;
  const Vurex::Value& calculate_S(const Vurex::Value& P, const Vurex::Value& T) override;
  Vurex::Value mu(const Vurex::Value& P, const Vurex::Value& T) override;    // model gets (T, P)
  Vurex::Value kappa(const Vurex::Value& P, const Vurex::Value& T) override; // model gets (T, P)
  Vurex::Value sigma(const Vurex::Value& P, const Vurex::Value& T) override; // model gets (T, P)
  const Vurex::Value& fugacity(int i) override;

  // The model's molar mass of component i [kg/kmol].
  Vurex::Value componentMolarMass(int i) const override;

  // Lets the model prepare what depends on T and the composition alone.
  virtual void prepare(const Vurex::Value& T);
  // Lets the model compute the fugacity terms of every component.
  virtual void preparefugacity(const Vurex::Value& P, const Vurex::Value& T);

  // The model's ranges of validity at the phase's fractions.
  std::vector<ValidityRange> validityRanges();

  // The owned model.
  Interface& model() { return *model_; }
  const Interface& model() const { return *model_; }

 private:
  // Sum of the molar fractions from the adimensional zero.
  Vurex::Value sumx_() const;

  std::unique_ptr<Interface> model_;
};

// The contract between a generic phase and its property model. x is a
// read-only view of the phase's molar fractions, which need not sum to 1:
// sumx is their sum and results are for that amount. The thermodynamic
// operations return references to values held in the model, valid until
// the next call of the same operation; the transport operations return new
// values. Units: P Pa, T K, densities kmol/m3, enthalpy J/kmol, entropy and
// heat capacity J/(kmol*K), viscosity Pa*s, conductivity W/(m*K), surface
// tension N/m.
class Generic::Interface {
 public:
  virtual ~Interface() = default;

  // After the owning phase was created or restored: its mass density (kg/m3)
  // and average molecular weight (kg/kmol).
  virtual void initializeNonPersistents(const Vector& x, const Vurex::Value& rho,
                                        const Vurex::Value& amw) = 0;
  // What depends on temperature and composition alone.
  virtual void prepare(const Vurex::Value& T, const Vector& x) = 0;
  // prepare (T, x) for amounts x (one per component) given as plain
  // numbers, the model left as prepare leaves it for amounts of those values
  // without derivatives; false, nothing done, for a model without that form
  // or while solver directions are in force.
  virtual bool preparePlain(const Vurex::Value& T, const std::vector<double>& x);
  // ln phi of every component, read afterwards through fugacity_.
  virtual void preparefugacity(const Vurex::Value& P, const Vurex::Value& T, const Vector& x,
                               const Vurex::Value& sumx) = 0;
  // Pressure at molar density rho and T.
  virtual const Vurex::Value& calculate_P_(const Vurex::Value& rho, const Vurex::Value& T,
                                           const Vector& x, const Vurex::Value& sumx) = 0;
  virtual const Vurex::Value& calculate_rho_(const Vurex::Value& P, const Vurex::Value& T,
                                             const Vector& x) = 0;
  virtual const Vurex::Value& calculate_H_(const Vurex::Value& P, const Vurex::Value& T,
                                           const Vector& x) = 0;
  virtual const Vurex::Value& calculate_S_(const Vurex::Value& P, const Vurex::Value& T,
                                           const Vector& x) = 0;
  virtual const Vurex::Value& calculate_Cp_(const Vurex::Value& P, const Vurex::Value& T,
                                            const Vector& x) = 0;
  // ln phi of component i as the last preparefugacity stored it.
  virtual const Vurex::Value& fugacity_(int i) = 0;
  // ln phi of every component into lnphi, the same numbers calculate_P_ and
  // then preparefugacity (P [Pa], T [K], the amounts of the last prepare,
  // whose sum is sumx) give without solver directions, on plain numbers and
  // leaving the model's stored results as they were; false, lnphi
  // untouched, for a model without that form or while directions are in
  // force.
  virtual bool plainFugacities(double P, double T, double sumx, double* lnphi);
  // Transport: temperature first.
  virtual Vurex::Value mu_(const Vurex::Value& T, const Vurex::Value& P, const Vector& x) = 0;
  virtual Vurex::Value kappa_(const Vurex::Value& T, const Vurex::Value& P, const Vector& x) = 0;
  virtual Vurex::Value sigma_(const Vurex::Value& T, const Vurex::Value& P, const Vector& x) = 0;
  // The molar mass with which the model's molar quantities of component i
  // become mass ones [kg/kmol]; by default the component's molecular weight.
  virtual Vurex::Value componentMolarMass(int i) const;
  // The part of calculate_H_ [J/kmol] and calculate_S_ [J/(kmol*K)] of the
  // amounts x that their formation from the elements contributes, the same
  // at every state: the scale of a state's own enthalpy is its distance
  // from this. By default the components' enthalpies of formation and
  // (dh0 - dg0) / 298.15 K.
  virtual Vurex::Value formationEnthalpy(const Vector& x);
  virtual Vurex::Value formationEntropy(const Vector& x);
  // The ranges of validity a state of amounts x must lie in, each with what
  // it belongs to; by default none.
  virtual std::vector<ValidityRange> validityRanges(const Vector& x) const;
  // The model as an equation of state, or null; the model as the water
  // model, or null. The kind is fixed by the model's class, so a stream asks
  // here instead of casting at every evaluation.
  virtual EosInterface* equationOfState() { return nullptr; }
  virtual Iapws* waterModel() { return nullptr; }
};

} // namespace Phase
