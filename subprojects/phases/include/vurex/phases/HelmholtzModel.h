#pragma once
// Phase::HelmholtzModel<Energy, Base>: the equation-of-state interface of a
// model that is its residual Helmholtz energy alone. The model (Energy, see
// HelmholtzResidual.h for what it supplies) writes alphar(rho, T, n) once
// over any number type; every result of the interface is taken from it by
// dual numbers (HelmholtzResidual) and handed to the solver's scalar by the
// chain rule over the derivatives its inputs carry: the pressure at a
// density and its derivatives by density and temperature, the residual
// enthalpy, entropy and heat capacity (added to the components' ideal-gas
// values by Base, for a liquid as for a vapour) and ln phi, on the solver's
// scalar, on plain numbers (plainPressure) and in dense form (the
// *Partials). Without solver directions only the values are formed.
//
// Base is the cubic property model whose reduced density beta is the
// flash's density unknown: by default the molar density is sumx beta / B
// with its co-volume B (rho_, coVolumePartials), and it supplies the start
// (estimate), the bounds, the critical reduced density and the
// pseudo-critical temperature that the pressure correction of the interface
// uses; every pressure and slope is the model's. Base's own helmholtz* and
// plain ln phi are not the model's: their dense forms and plain paths
// decline. A shell whose beta is another reduced density (PC-SAFT's packing
// fraction, which moves with T and x) overrides the density map, in each of
// its four forms (see "the density map" below).
//
// The shell (the public class of the model) builds the model's Energy from
// its component list and maps each component to the model's fluid position
// (positionOf_, filled in its constructor; two components naming one fluid
// add up). precompute refuses a component without a position (-1):
// ErrorRunTime "component <name> is not a <model name> fluid".
//
// Cost: one evaluation per state (T, rho and the fluid amounts), kept for the
// state of beta() and for one other (the interface also asks for the
// pressure at the critical reduced density); ln phi is added to it when
// asked, with its derivatives by the amounts that move along some direction
// since the last precompute alone. The dense form evaluates with the
// gradients by every amount (ln phi's too) in the same two kept states.
// The plain pressure is kept for its density, T and amounts; without solver
// directions ln phi takes it and the model's amount derivatives alone where
// the model gives them (HelmholtzResidual::plainFugacities).
//
// A shell may also (see "the shell's hooks" below): skip Base's
// precompute (a Base whose mixing sums the model does not read); take a
// Base without an ideal-gas part (not an Eos<C>), whose caloricPartials are
// then the residual part alone, the shell's phase adding the ideal gas's;
// keep its pressure the model's everywhere (pressureNeverCorrected_); read
// the residual properties and ln phi at a state of its own; declare its
// density map valid at the temperature of the last precompute alone.
//
// Instances: Energy = Gerg2004Helmholtz, Base = Eos<KwongRedlichSoave>
// (Phase::Gerg2004), Energy = PcsaftEnergy, Base = KwongRedlichSoave
// (Phase::EosPcsaft), each compiled once in the library.

#include "vurex/phases/HelmholtzResidual.h"
#include "vurex/phases/PhaseGeneric.h"
#include "vurex/value/Value.h"

#include <array>
#include <string>
#include <vector>

namespace Phase {

// The dense form of one evaluation's results (src/HelmholtzDense.h).
template <class Energy, class Dense>
class HelmholtzDense;

namespace helmholtz_detail {
// Base as it is where it has no plain path of a phase model's own.
template <class Base>
class WithoutPlainFugacities : public Base {};
// Nor are Base's plain ln phi the model's, nor its plain preparation
// (without the fluid amounts) this model's precompute: declined.
template <class Base>
requires requires(Base& b, const Vurex::Value& T, const std::vector<double>& x) {
  b.preparePlain(T, x);
}
class WithoutPlainFugacities<Base> : public Base {
 public:
  bool plainFugacities(double, double, double, double*) override { return false; }
  bool preparePlain(const Vurex::Value&, const std::vector<double>&) override { return false; }
};
} // namespace helmholtz_detail

template <class Energy, class Base>
class HelmholtzModel : public helmholtz_detail::WithoutPlainFugacities<Base> {
 public:
  using Residual = HelmholtzResidual<Energy>;
  using typename Base::Caloric;
  using typename Base::CriticalPartials;
  using typename Base::EnergyPartials;
  using typename Base::FugacityPartials;
  using typename Base::ResultPartials;
  using typename Base::StatePartials;

  // --- construction ---------------------------------------------------------------
  // className names the shell in trails ("Phase::Gerg2004"), modelName the
  // model in messages ("GERG-2004"); the model is built from
  // energyArguments.
  template <class... Arguments>
  HelmholtzModel(const char* className, const char* modelName, Arguments&&... energyArguments);
  ~HelmholtzModel() override;

  const Energy& energy() const { return residual_.energy(); }

  // --- the equation-of-state interface ------------------------------------------
  // Base's precompute (precomputeBase), and the fluid amounts of x for the
  // model; refuses a component that names no fluid of the model.
  void precompute(const Vurex::Value& T, const Vector& x) override;
  using Base::eos;
  // Pressure [Pa] at the molar density of beta.
  Vurex::Value eos(const Vurex::Value& T, const Vurex::Value& beta,
                   const Vurex::Value& sumx) override;
  // dP/dbeta [Pa], dP/dV of the amounts' volume [Pa kmol/m3], dP/dT [Pa/K].
  Vurex::Value dpdbeta(const Vurex::Value& T, const Vurex::Value& beta,
                       const Vurex::Value& sumx) override;
  Vurex::Value dpdv(const Vurex::Value& T, const Vurex::Value& beta,
                    const Vurex::Value& sumx) override;
  Vurex::Value dpdT(const Vurex::Value& T, const Vurex::Value& beta,
                    const Vurex::Value& sumx) override;
  // The model's pressure [Pa] and dP/dbeta [Pa] at T [K] and beta, values
  // only, for the amounts and density map of the last precompute (sumx 1).
  bool plainPressure(double T, double beta, double& P, double& slope) override;
  bool plainPressureRisesAbovePseudoCritical() const override { return false; }
  // Base's, unless the pressure is never corrected: then precompute (T, x)
  // and P = Pcalc_ = eos (T, beta_, sumx).
  void calculatePressureEos_(const Vurex::Value& T, const Vector& x, const Vurex::Value& sumx,
                             int phaseType, Vurex::Value& P) override;
  // sResidual_, hResidual_, cpResidual_ at the state (stateTemperature,
  // stateDensity: T and beta_ by default; sumx times the molar values); P
  // [Pa] enters through Z = P / (rho R T) as in the cubic models.
  void calculateResiduals(const Vurex::Value& P, const Vurex::Value& T,
                          const Vurex::Value& sumx) override;
  // ln phi of every component at the state, Z that of the model's own pressure.
  void preparefugacity_eos(const Vurex::Value& P, const Vurex::Value& T, const Vector& x,
                           const Vurex::Value& sumx, int phaseType,
                           std::vector<Vurex::Value>& lnphi) override;
  // The model's sumx A [-], sumx A_T [1/K] and sumx A_TT [1/K2] at the
  // density that beta gives, and d(n A)/dn_i [-] of component i at constant
  // T and volume (ln phi_i + ln Z of the model's own Z where that is
  // positive; for a model that reports a pressure of its own, formed
  // without ln Z): not Base's.
  Vurex::Value helmholtz(const Vurex::Value& sumx, const Vurex::Value& T,
                         const Vurex::Value& beta) override;
  Vurex::Value helmholtzi(const Vurex::Value& sumx, const Vurex::Value& T, const Vurex::Value& beta,
                          int i) override;
  Vurex::Value helmholtzT(const Vurex::Value& sumx, const Vurex::Value& T,
                          const Vurex::Value& beta) override;
  Vurex::Value helmholtzT2(const Vurex::Value& sumx, const Vurex::Value& T,
                           const Vurex::Value& beta) override;

  // --- partials in dense form ---------------------------------------------------
  // The dense form of eos, dpdbeta, preparefugacity_eos and calculate_H_ /
  // calculate_S_ (after calculateResiduals): the model's gradients by rho, T
  // and the fluid amounts chained to T, beta and the x_i through the density
  // map, sumx the sum of the x_i (so bySum is 0; without a sumx argument,
  // that of the amounts of the last precompute). ln phi does
  // not depend on P. The correction reads Base's betac, co-volume and Tcm,
  // whose partials are Base's (criticalPartials). With the pressure never
  // corrected, correctedPressurePartials is pressurePartials and the slope
  // and critical partials, which only the correction reads, decline.
  bool pressurePartials(double T, double beta, StatePartials& P) override;
  bool slopePartials(double T, double beta, StatePartials& slope) override;
  bool criticalPartials(double sumx, CriticalPartials& c) override;
  bool correctedPressurePartials(double T, double beta, double sumx, int phaseType,
                                 ResultPartials& P) override;
  bool fugacityPartials(double P, double T, double beta, double sumx, int phaseType,
                        FugacityPartials& f) override;
  // The residual part, and Base's ideal gas's where Base has one.
  bool caloricPartials(Caloric which, double P, double T, double beta, double sumx,
                       const std::vector<double>& x, ResultPartials& q) override;
  // Declined unless the shell takes them from denseEnergyPartials and
  // denseAmountPartials (below): a caller that has them takes another route.
  bool energyPartials(double, double, EnergyPartials&) override { return false; }
  bool amountPartials(double, double, std::vector<StatePartials>&) override { return false; }

 protected:
  using Scalar = GenericActive<double>;
  // The dense form's numbers: the partials' directions and P beside them.
  static constexpr int byPressure = StatePartials::directions;
  using DenseNumber = Vurex::Dual<double, byPressure + 1>;

  // --- the density map ----------------------------------------------------------
  // The molar density rho [kmol/m3] that the density unknown beta gives for
  // the amounts of the last precompute (sumx their sum) at T [K], and
  // drho/dbeta, in the four forms the interface reads: on the solver's
  // scalar; on plain numbers for sumx 1 (what a density root's search asks
  // at every point it tries); in dense form, with the partials by T (0),
  // beta (1) and the x_i (2 + i). By default Base's co-volume map
  // rho = sumx beta / B, whose B moves with the x_i alone.
  virtual Vurex::Value densityOf(const Vurex::Value& T, const Vurex::Value& beta,
                                 const Vurex::Value& sumx);
  virtual Vurex::Value densityPerBeta(const Vurex::Value& T, const Vurex::Value& sumx);
  virtual void plainDensity(double T, double beta, double& rho, double& perBeta) const;
  virtual DenseNumber denseDensity(double T, double beta, double sumx) const;
  virtual DenseNumber denseDensityPerBeta(double T, double sumx) const;
  // sumx as the sum of the x_i (directions 2 + i) in dense form.
  static DenseNumber amountSum(double sumx);

  // The dense form of helmholtz, helmholtzT, helmholtzT2, dpdT and dpdv, and
  // of helmholtzi of every component of the list, at T [K] and beta for the
  // amounts of the last precompute (their sum standing for sumx); false
  // where pressurePartials declines.
  bool denseEnergyPartials(double T, double beta, EnergyPartials& e);
  bool denseAmountPartials(double T, double beta, std::vector<StatePartials>& ai);

  // --- the shell's hooks ---------------------------------------------------------
  // Base's precompute, which precompute runs first; a shell whose Base's
  // sums the model does not read skips it.
  virtual void precomputeBase(const Vurex::Value& T, const Vector& x) { Base::precompute(T, x); }
  // The state calculateResiduals and preparefugacity_eos read: by default the
  // T they are given and the molar density of beta_; a shell whose results
  // are those of its last pressure evaluation gives that one's.
  virtual const Vurex::Value& stateTemperature(const Vurex::Value& T) { return T; }
  virtual Scalar stateDensity(const Vurex::Value& T, const Vurex::Value& sumx) {
    return densityOf(T, this->beta_, sumx).scalar();
  }
  // Whether the density map holds at T [K] for plainPressure and the dense
  // partials (which decline where it does not): a map formed at the
  // temperature of the last precompute holds there alone.
  virtual bool densityMapHoldsAt(double) const { return true; }
  // The model itself, for a shell that reloads its parameters; after a
  // change it drops the evaluations kept for the old ones.
  Energy& mutableEnergy() { return residual_.energy(); }
  void forgetEvaluations();

  std::vector<int> positionOf_; // per component: position in the mixture or -1
  // Set by a shell whose pressure is the model's everywhere, never replaced
  // by Base's correction (no cubic's branches to keep apart).
  bool pressureNeverCorrected_ = false;

 private:
  using Results = typename Residual::Results;
  using Gradient = typename Residual::Gradient;
  static constexpr int NC = Residual::NC;
  static constexpr int maxSize = Residual::maxSize;
  static constexpr double R = Residual::gasConstant; // J/(kmol K)

  struct Slot;
  // The evaluation at (T, rho) and the amounts of the last precompute.
  const Results& evaluated(const Vurex::Value& T, const Scalar& rho);
  // P [Pa] as pressureAlongDensity gives it at plain rho and T for the
  // amounts of the last precompute, kept with dP/drho for the next call at
  // the same state (ln phi's values read the pressure of the density found).
  double plainPressureAt(double rho, double T);
  // ln phi's values into lnphi at (T, rho) and the amounts of the last
  // precompute, P [Pa] that the phase is held to; false where the model
  // gives none without the whole evaluation.
  bool plainFugacitiesAt(const Vurex::Value& P, const Vurex::Value& T, const Scalar& rho,
                         std::vector<Vurex::Value>& lnphi);
  // evaluated with ln phi added, with its derivatives by the moving amounts.
  const Results& withFugacities(const Vurex::Value& T, const Scalar& rho);
  // The kept (or a new) evaluation at (rho, T) for the amounts of the last
  // precompute, with or without gradients; it becomes the last slot.
  Slot& slotAt(double rho, double T, bool gradients);

  // Whether the dense form holds the component list, and the density map T.
  bool denseFormHolds(double T) const;
  // The dense form of results at the density rho of the dense density map.
  using Dense = HelmholtzDense<Energy, DenseNumber>;
  Dense denseForm(const Results& r, const DenseNumber& rho) const;
  // A result as a value carrying the derivatives of rho, T and the amounts
  // along the solver's directions.
  Scalar mapped(const Gradient& g) const;

  struct Slot {
    std::array<double, maxSize> key{};
    bool filled = false;
    // ln phi's gradients by every amount, not only the moving ones.
    bool everyColumn = false;
    Results results;
  };

  // The model's name and the shell's qualified operation names, as
  // messages and trails show them.
  std::string modelName_;
  std::string precomputeName_;
  std::string residualsName_;
  std::string fugacitiesName_;
  std::string pressureName_;
  Residual residual_;                     // over the fluids the components name
  std::array<Scalar, NC> amounts_;        // by position, under solver directions
  std::array<double, NC> amountValues_{}; // by position, their values
  double sumOfAmounts_ = 0.0;             // of the last precompute, in the list's order
  // Copies of rho and T of the last evaluation and of the moving amounts of
  // the last precompute, for their derivatives (the chain rule reads no value).
  std::array<Scalar, maxSize> inputs_;
  // The inputs that carry a derivative (carried_ of them): their positions
  // among rho, T and the amounts, and pointers to them; the amounts' since
  // the last precompute (moving_ of them).
  int carried_ = 0;
  int moving_ = 0;
  std::array<int, NC> movingAmounts_{};
  typename Residual::Columns movingColumns_{}; // by position: the amount moves
  std::array<int, maxSize> carriedInputs_{};
  std::array<const Scalar*, maxSize> inputPointers_{};
  std::array<Slot, 2> slots_;
  struct {
    bool filled = false;
    double rho = 0.0, T = 0.0, P = 0.0, dPdrho = 0.0;
  } plain_; // of plainPressureAt
  int lastSlot_ = 0;
};

} // namespace Phase
