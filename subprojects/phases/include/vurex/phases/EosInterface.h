#pragma once
// Phase::EosInterface: the contract of a pressure-explicit equation of state.
//
// The density of an equation-of-state phase is found through its reduced
// density beta = b / v (the model's co-volume per mole over the molar volume),
// which lies in (0, 1) for a cubic; a model whose liquids are denser than the
// co-volume of the cubic that reduces it raises the top, betaLiquidMax. The
// phase models solve no density root in a flash: the stream's flash holds
// `beta()` as one of its unknowns, starts it from `estimate`, bounds a vapour
// by (0, betaVaporMax) and a liquid by (betaLiquidMin, betaLiquidMax) and
// solves corrected-pressure / P - 1 = 0 together with
// its other equations. After each pressure residual it asks for the residual
// properties. The roots at a given (T, P), on plain numbers, are
// Phase::stableDensityRoot's (DensityRoot.h).
//
// Corrected pressure. Below the pseudo-critical temperature a cubic has a
// loop between its vapour and liquid roots, where a Newton step can land on
// the wrong branch or on a flat or rising piece. `calculatePressureEos_`
// keeps the pressure monotone in beta on each side of the critical reduced
// density betac: a root iterate on the wrong side sees the pressure at betac;
// a slope flatter than R T / b / 50 is replaced by a steep continuation
// toward the phase's bound, whose derivatives come only from the slope term,
// so the solver is pushed back into the admissible range.
//
// Residual properties refer to the amounts in the composition vector x, whose
// sum `sumx` need not be 1: for fractions summing to s they are s times the
// molar values. All values are dimensioned AD values in SI units (Pa, K, kmol,
// m3); R is the gas constant 8314.4 J/(kmol*K).
//
// Calling order: precompute (T, x), then calculatePressureEos_ and
// calculateResiduals, then preparefugacity_eos, which reads the uncorrected
// pressure of the last calculatePressureEos_.

#include "vurex/core/Vector.h"
#include "vurex/phases/MechanicalStability.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/value/Dual.h"
#include "vurex/value/Value.h"

#include <array>
#include <vector>

namespace Phase {

namespace EosCubic {
class Interface;
}

class EosInterface : public virtual Diagnostic, public MechanicalStability {
 public:
  // --- construction ---------------------------------------------------------------
  // The model's constructor sets betac_ and the two bounds.
  EosInterface();
  ~EosInterface() override;

  // --- model operations -----------------------------------------------------------
  // Critical reduced density of the current composition [-].
  virtual const Vurex::Value& betac(const Vurex::Value& sumx) = 0;
  // Sets beta_ to a starting value for a phase of `phaseType` (PhaseType
  // value) at P [Pa], T [K].
  virtual void estimate(const Vurex::Value& P, const Vurex::Value& T, const Vector& x,
                        int phaseType) = 0;
  // Everything that depends on T [K] and x only.
  virtual void precompute(const Vurex::Value& T, const Vector& x) = 0;
  // s beta / B [kmol/m3], B the co-volume of the amounts in x.
  virtual Vurex::Value rho_(const Vurex::Value& beta, const Vurex::Value& s) = 0;
  // Pressure [Pa] at reduced density beta.
  virtual Vurex::Value eos(const Vurex::Value& T, const Vurex::Value& beta,
                           const Vurex::Value& sumx) = 0;
  // dP/dbeta at constant T and composition [Pa].
  virtual Vurex::Value dpdbeta(const Vurex::Value& T, const Vurex::Value& beta,
                               const Vurex::Value& sumx) = 0;
  // The same pressure [Pa] and dP/dbeta [Pa] on plain numbers, for a model
  // that evaluates them without Values: false where it does not (then eos
  // and dpdbeta). A density root's search calls it at many densities.
  virtual bool plainPressure(double T, double beta, double& P, double& slope);
  // Every reduced density in (0, 1) at which plainPressure equals P [Pa] at
  // T [K], ascending, for a model that has them in closed form (a cubic):
  // false where it has not (then a search).
  struct PressureRoots {
    std::array<double, 3> beta{};
    int count = 0;
  };
  virtual bool plainPressureRoots(double T, double P, PressureRoots& roots);
  // The highest reduced density at which the model still describes a fluid
  // (below 1): a search for a liquid's density root starts there.
  virtual double densestFluid() const;
  // Whether plainPressure rises with beta over the whole range at every
  // temperature at or above Tcm (no loop there), so that a root's search
  // needs no scan step by step; false unless the model knows it.
  virtual bool plainPressureRisesAbovePseudoCritical() const;
  // The highest temperature, over Tcm, at which the model's pressure may
  // still turn (its own critical temperature may lie above the cubic's): a
  // root's search looks for the loop up to there. 1 unless the model knows
  // better.
  virtual double loopTemperatureReach() const { return 1.0; }
  // Whether `other` is this equation with these constants: at one state,
  // amounts and reduced density the two give the same numbers. Only the
  // model itself unless the model knows better.
  virtual bool sameEquationAs(const EosInterface& other) const { return &other == this; }
  // The model as a cubic (or one built on it), or null: what sameEquationAs
  // compares, without a cast across the virtual bases.
  virtual const EosCubic::Interface* cubic() const { return nullptr; }
  // dP/dV at constant T, V the volume of the amounts in x [Pa*kmol/m3].
  virtual Vurex::Value dpdv(const Vurex::Value& T, const Vurex::Value& beta,
                            const Vurex::Value& sumx) = 0;
  // dP/dT at constant volume [Pa/K].
  virtual Vurex::Value dpdT(const Vurex::Value& T, const Vurex::Value& beta,
                            const Vurex::Value& sumx) = 0;
  // Pseudo-critical temperature of the mixture [K].
  virtual Vurex::Value Tcm(const Vurex::Value& sumx) = 0;
  // The value of Tcm for amounts summing to 1, on plain numbers where the
  // model has them: a search for a density root asks it at every call.
  virtual double pseudoCriticalTemperature();
  // Fills sResidual_ [J/(kmol*K)], hResidual_ [J/kmol], cpResidual_
  // [J/(kmol*K)] at beta_, for the pressure P [Pa] passed in.
  virtual void calculateResiduals(const Vurex::Value& P, const Vurex::Value& T,
                                  const Vurex::Value& sumx);
  // ln phi of every component into lnphi (one value per component).
  virtual void preparefugacity_eos(const Vurex::Value& P, const Vurex::Value& T, const Vector& x,
                                   const Vurex::Value& sumx, int phaseType,
                                   std::vector<Vurex::Value>& lnphi) = 0;
  // Residual Helmholtz energy of the amounts in x over R T, at the volume
  // that beta gives [-].
  virtual Vurex::Value helmholtz(const Vurex::Value& sumx, const Vurex::Value& T,
                                 const Vurex::Value& beta) = 0;
  // Its derivative by the amount of component i at constant T and volume [-].
  virtual Vurex::Value helmholtzi(const Vurex::Value& sumx, const Vurex::Value& T,
                                  const Vurex::Value& beta, int i) = 0;
  // Its first [1/K] and second [1/K2] derivatives by T at constant volume.
  virtual Vurex::Value helmholtzT(const Vurex::Value& sumx, const Vurex::Value& T,
                                  const Vurex::Value& beta) = 0;
  virtual Vurex::Value helmholtzT2(const Vurex::Value& sumx, const Vurex::Value& T,
                                   const Vurex::Value& beta) = 0;

  // --- partials in dense form -----------------------------------------------------
  // The most components whose partials a StatePartials holds.
  static constexpr int partialComponents = 9;
  // A result of the model at one state with its partial derivatives by the
  // model's inputs: T (direction 0), beta (1) and the amount x_i of the last
  // precompute (2 + i). These are the partials the solver scalar's
  // derivatives are made of; a caller with few unknowns chains them to its
  // own fixed-size derivatives instead of going through the solver scalar.
  // A model built on another one whose results it replaces replaces these
  // too (or declines), or they would be the other model's.
  using StatePartials = Vurex::Dual<double, 2 + partialComponents>;
  // The pressure eos gives [Pa] at T [K] and beta for the amounts of the
  // last precompute, with its partials (those of components past the list
  // 0). False, P untouched, for a model without the dense form or a list of
  // more than partialComponents components.
  virtual bool pressurePartials(double T, double beta, StatePartials& P);
  // The residual Helmholtz energy and the slopes the residual properties are
  // made of, at one state for the amounts of the last precompute (their sum
  // standing for sumx), each with its partials.
  struct EnergyPartials {
    StatePartials a;    // as helmholtz [-]
    StatePartials aT;   // as helmholtzT [1/K]
    StatePartials aTT;  // as helmholtzT2 [1/K2]
    StatePartials dPdT; // as dpdT [Pa/K]
    StatePartials dPdV; // as dpdv [Pa*kmol/m3]
  };
  // Fills e at T [K] and beta; false, e untouched, where pressurePartials
  // declines.
  virtual bool energyPartials(double T, double beta, EnergyPartials& e);
  // helmholtzi of every component of the list, with its partials, into
  // ai (resized to the list); false, ai untouched, where pressurePartials
  // declines.
  virtual bool amountPartials(double T, double beta, std::vector<StatePartials>& ai);
  // ln phi of every component of the list as preparefugacity_eos gives it for
  // a phase of `phaseType` at P [Pa] and T [K], at beta for the amounts of the
  // last precompute, whose sum is sumx. Each lnphi[i] holds its partials by
  // T, beta and the x_i; those by P [1/Pa] and by sumx [-], the same for
  // every component, are byPressure and bySum.
  struct FugacityPartials {
    std::vector<StatePartials> lnphi;
    double byPressure = 0.0;
    double bySum = 0.0;
  };
  // Fills f; false, f untouched, where pressurePartials declines.
  virtual bool fugacityPartials(double P, double T, double beta, double sumx, int phaseType,
                                FugacityPartials& f);
  // A result with its partials by T, beta and the x_i, and by P [1/Pa] and
  // sumx [-] beside them.
  struct ResultPartials {
    StatePartials value;
    double byPressure = 0.0;
    double bySum = 0.0;
  };
  // A result on a dual number of more directions than StatePartials (see
  // Vurex::widened) cut back to them, its partials by P and sumx read at
  // directions byPressure and bySum (none where negative).
  template <class Wide>
  static ResultPartials narrowed(const Wide& r, int byPressure, int bySum) {
    ResultPartials q;
    q.value = StatePartials(r.value());
    for (int k = 0; k < StatePartials::directions; ++k)
      q.value[k] = r[k];
    q.byPressure = byPressure < 0 ? 0.0 : r[byPressure];
    q.bySum = bySum < 0 ? 0.0 : r[bySum];
    return q;
  }
  // The phase's enthalpy [J/kmol] or entropy [J/(kmol*K)] of the amounts x
  // (those of the last precompute, whose sum is sumx) as calculate_H_ or
  // calculate_S_ gives it after calculateResiduals at P [Pa] and T [K], at
  // beta; false, q untouched, for a model without the dense form.
  enum class Caloric { enthalpy, entropy };
  virtual bool caloricPartials(Caloric which, double P, double T, double beta, double sumx,
                               const std::vector<double>& x, ResultPartials& q);

  // dP/dbeta [Pa] as dpdbeta gives it at T [K] and beta, with its partials;
  // false, slope untouched, where pressurePartials declines.
  virtual bool slopePartials(double T, double beta, StatePartials& slope);
  // What the correction reads of the composition of the last precompute,
  // with the partials by T and the x_i: betac [-], the co-volume B of the
  // amounts in rho_ = s beta / B [m3], and the value of Tcm [K] for the sum
  // sumx. False, c untouched, where pressurePartials declines.
  struct CriticalPartials {
    StatePartials betac;
    StatePartials coVolume;
    double Tcm = 0.0;
  };
  virtual bool criticalPartials(double sumx, CriticalPartials& c);
  // The pressure calculatePressureEos_ writes for a phase of `phaseType` at
  // T [K] and beta for the amounts of the last precompute, whose sum is sumx,
  // with its partials (by sumx in bySum); false, P untouched, where the model
  // declines any of the partials the correction reads. A model that writes
  // its pressure its own way gives this its own way too.
  virtual bool correctedPressurePartials(double T, double beta, double sumx, int phaseType,
                                         ResultPartials& P);

  // --- corrected pressure ---------------------------------------------------------
  // Runs precompute (T, x) and writes the corrected pressure at beta_ [Pa]
  // into P; also sets Pcalc_, Pcm() and dpdbeta_. A model that never
  // corrects its pressure writes its own here (and Pcalc_ with it).
  virtual void calculatePressureEos_(const Vurex::Value& T, const Vector& x,
                                     const Vurex::Value& sumx, int phaseType, Vurex::Value& P);

  // Mechanical stability at the reduced density beta_: dP/drho > 0 at constant
  // T [K] and composition x, read from dpdbeta (the density grows with beta)
  // after a pressure evaluation at (T, x, beta_), since a model may answer
  // the slope of its last pressure (PC-SAFT).
  bool mechanicallyStable(const Vurex::Value& T, const Vector& x,
                          const Vurex::Value& sumx) override;
  // The uncorrected pressure at beta_ against P: the continuation of
  // calculatePressureEos_ never counts as a root. A liquid too stiff for a
  // double density to meet rootTolerance is judged against its pressure's
  // resolution (densityResolution, in DensityRoot.h).
  double pressureDeviation(const Vurex::Value& P, const Vurex::Value& T, const Vector& x,
                           const Vurex::Value& sumx) override;

  // With `own` true the pressure is the model's own everywhere, no
  // correction: the phase type then labels the root, it does not choose
  // it. For a single phase that holds the one root of its kind (a dense
  // supercritical fluid beyond a vapour's bound).
  void takeOwnPressure(bool own) { ownPressure_ = own; }
  bool takesOwnPressure() const { return ownPressure_; }
  // Whether the last calculatePressureEos_ replaced the model's pressure.
  bool pressureCorrected() const { return pressureCorrected_; }

  // --- the density unknown and its bounds -----------------------------------------
  Vurex::Value& beta() { return beta_; }
  const Vurex::Value& beta() const { return beta_; }
  double& betaVaporMax() { return betaVaporMax_; }
  double& betaLiquidMin() { return betaLiquidMin_; }
  // The top of the whole range of beta, for a liquid and for a phase that
  // takes its own pressure: 1 unless the model reaches beyond its co-volume.
  double& betaLiquidMax() { return betaLiquidMax_; }

  // --- results --------------------------------------------------------------------
  const Vurex::Value& Pcalc() const { return Pcalc_; }
  // Pa, the pressure at betac of the last corrected pressure, for the
  // temperature and amounts the model still holds from it.
  const Vurex::Value& Pcm();
  const Vurex::Value& sResidual() const { return sResidual_; }
  const Vurex::Value& hResidual() const { return hResidual_; }
  const Vurex::Value& cpResidual() const { return cpResidual_; }

  // --- the density root's start ----------------------------------------------------
  // The last root on its own side that Phase::stableDensityRoot found for
  // this model, at T [K], P [Pa] and for the phase type: its next search at
  // the same T, P and type starts from it (DensityRoot.cpp).
  struct RootHint {
    double T = 0.0;
    double P = 0.0;
    double beta = 0.0;
    int phaseType = -1;
  };
  RootHint& rootHint() { return rootHint_; }

 protected:
  Vurex::Value dpdbeta_; // Pa, the limiting slope of the last calculatePressureEos_
  Vurex::Value Pcm_;     // Pa, pressure at betac_, see Pcm()
  Vurex::Value Pcalc_;   // Pa, pressure at beta_ before any correction
  Vurex::Value betac_;   // critical reduced density
  bool ownPressure_ = false;
  bool pressureCorrected_ = false;
  double betaVaporMax_ = 1.0;
  double betaLiquidMin_ = 0.0;
  double betaLiquidMax_ = 1.0;
  Vurex::Value beta_; // the reduced density b / v
  Vurex::Value sResidual_;
  Vurex::Value hResidual_;
  Vurex::Value cpResidual_;

 private:
  // Pcm_ not yet evaluated for the last corrected pressure at (pcmT_, pcmSumx_).
  bool pcmPending_ = false;
  Vurex::Value pcmT_;
  Vurex::Value pcmSumx_;
  RootHint rootHint_;

  // The correction near and beyond betac; P holds Pcalc_ on entry.
  void correctPressure(const Vurex::Value& T, const Vurex::Value& sumx, int phaseType,
                       Vurex::Value& P);
};

} // namespace Phase
