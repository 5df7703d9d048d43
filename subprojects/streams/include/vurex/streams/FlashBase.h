#pragma once
// FlashBase: where a stream and its flash meet.
//
// Every stream object is its own flash: the stream class derives from Stream
// and from a flash class, both of which have FlashBase as a virtual base, so
// the object holds one FlashBase that the two halves share. The stream writes
// the flash mode and its set-points here and answers everything that needs
// the phases (totals, equation-of-state residuals and estimates); the flash
// class owns the unknowns and the solver, leaves its temperature T_ and
// pressure P_ here and answers for the phase fractions and compositions. Each
// half reaches the other only through the virtual operations below.
//
// Flash modes (FlashMode numbers) and the set-points they fix:
//   1 PT  Pset_, Tset_     2 PA  Pset_ and the vapour fraction
//   3 PH  Pset_, Hset_     4 RH  rhoset_, Hset_
//   5 RT  rhoset_, Tset_   6 PS  Pset_, Sset_
//   7 SA  Sset_ and the vapour fraction
// The vapour-fraction set-point belongs to the vapour-liquid flashes.
//
// Units: temperatures K, pressures Pa, molar enthalpy J/kmol, molar entropy
// J/(kmol*K), molar density kmol/m3; fractions dimensionless.

#include "vurex/core/Vector.h"
#include "vurex/utility/SmartEnum.h"
#include "vurex/value/Value.h"

#include <functional>
#include <string>
#include <vector>

class SolverNleInterface;

class FlashBase {
 public:
  using PhaseIndex = Vurex::Utility::PhaseIndex;
  // The further unknowns of a flash (the phases' reduced densities) and their
  // bounds, handed over by reference. The flash reads each bound once, when
  // it builds the unknown's scaler in addUnknowns.
  using Unknowns = std::vector<std::reference_wrapper<Vurex::Value>>;
  using Bounds = std::vector<std::reference_wrapper<const double>>;

  // --- construction ---------------------------------------------------------------
  // Mode PT at 298.15 K and 101325 Pa, ideal, zero enthalpy, entropy and
  // density set-points.
  FlashBase();
  virtual ~FlashBase();

  // --- supplied by the stream ------------------------------------------------------
  // Pressure of the phases at the total molar density rho, from their current
  // temperature, compositions and fractions.
  virtual const Vurex::Value& calculateTotalP(const Vurex::Value& rho) = 0;
  // Total molar density, enthalpy and entropy at the current P_ and T_.
  virtual const Vurex::Value& calculateTotalRho() = 0;
  virtual const Vurex::Value& calculateTotalH() = 0;
  virtual const Vurex::Value& calculateTotalS() = 0;
  // Brings the phases up to the current unknowns before residuals are taken.
  virtual void prepare_residuals() = 0;
  // The part of the total enthalpy [J/kmol] and entropy [J/(kmol*K)] that
  // the formation of the feed from the elements contributes (the phase
  // models' formationEnthalpy and formationEntropy); 0 without models.
  virtual Vurex::Value formationEnthalpy();
  virtual Vurex::Value formationEntropy();
  // --- supplied by the flash class -------------------------------------------------
  // Brings the flash's own quantities (K-values) up to the current unknowns.
  virtual void prepare_Flash_residuals() = 0;
  // --- supplied by the stream ------------------------------------------------------
  // Write residuals from `offset` on; return how many were written.
  virtual int calculateResidualsEos(std::vector<Vurex::Value>& residuals, int offset) = 0;
  // Initial values of the phase densities at the estimates P, T.
  virtual void estimateEos(const Vurex::Value& P, const Vurex::Value& T) = 0;
  virtual int calculateResidualsEquilibrium(std::vector<Vurex::Value>& residuals, int offset) = 0;
  // --- supplied by the flash class -------------------------------------------------
  // Initial values of the equilibrium unknowns.
  virtual void estimateEquilibrium(const Vurex::Value& P, const Vurex::Value& T) = 0;
  // Stores the mode (a FlashMode number) and its two set-points; a mode the
  // flash cannot take raises ErrorSmartEnum "Flash mode" when `strict`.
  virtual void setFlash_(int mode, const Vurex::Value& first, const Vurex::Value& second,
                         bool strict) = 0;
  // Solves (returns the solver's code, 0 for success); with `simultaneous`
  // returns 0 unsolved. `zeroFlow` makes every residual zero (with the slope
  // of its own unknown), so the solver returns at once.
  virtual int solveFlash(bool simultaneous, bool zeroFlow) = 0;
  virtual std::string solverMessage(int code) = 0;
  // Registers the further unknowns with their bounds; called once per stream.
  virtual void addUnknowns(Unknowns unknowns, Bounds lower, Bounds upper) = 0;
  virtual SolverNleInterface& solver() = 0;
  // Iterations of the last solution.
  virtual int iterations() = 0;
  // Initial values of all unknowns from the estimates P, T.
  virtual void estimate(const Vurex::Value& P, const Vurex::Value& T) = 0;
  // Molar fraction of the stream in the phase `index`.
  virtual Vurex::Value& Fraction(PhaseIndex index, bool clipped) = 0;
  // Composition of the phase `index`.
  virtual Vector X(PhaseIndex index) = 0;
  // The value handed to the equation-of-state residuals of the phase `index`:
  // the sum of its mole fractions.
  virtual Vurex::Value& eosRoot(PhaseIndex index) = 0;
  virtual bool converged() = 0;
  // PH, RH, PS and SA: how far the total enthalpy (entropy) at the present
  // unknowns misses its set-point, on the scale of the state's own
  // enthalpy, max(|Hset - Hf|, R T) (entropy: max(|Sset - Sf|, R)), Hf and
  // Sf the formation parts (formationEnthalpy, formationEntropy): within
  // 1e-8 the temperature is the set-point's to about 1e-8. 0 otherwise.
  virtual double setPointMiss() { return 0.0; }

  // --- non-virtual ---------------------------------------------------------------------
  Vurex::Value& P() { return P_; }
  const Vurex::Value& P() const { return P_; }
  // The flash's present temperature [K].
  const Vurex::Value& flashTemperature() const { return T_; }
  // Whether the flash mode gives the temperature (PT, RT), and whether it
  // gives the density in place of the pressure (RH, RT).
  bool temperatureGiven() const {
    return flashMode_ == Vurex::Utility::FlashMode::PT ||
           flashMode_ == Vurex::Utility::FlashMode::RT;
  }
  bool densityGiven() const {
    return flashMode_ == Vurex::Utility::FlashMode::RH ||
           flashMode_ == Vurex::Utility::FlashMode::RT;
  }
  // The temperature [K] of the state the flash is set to reach: the given
  // one of PT and RT, else the flash's own. A given one below the flash's
  // range is not the one its steps keep to.
  const Vurex::Value& stateTemperature() const { return temperatureGiven() ? Tset_ : T_; }
  bool isIdeal() const { return isIdeal_; }
  void setIdeal(bool ideal) { isIdeal_ = ideal; }

 protected:
  bool isIdeal_ = true;
  int flashMode_ = Vurex::Utility::FlashMode::PT;
  // When true the flash objective writes zeros instead of its residuals.
  bool zero_residuals_ = false;
  Vurex::Value T_;      // flash temperature, K
  Vurex::Value P_;      // flash pressure, Pa
  Vurex::Value Pset_;   // Pa
  Vurex::Value Tset_;   // K
  Vurex::Value Hset_;   // J/kmol
  Vurex::Value Sset_;   // J/(kmol*K)
  Vurex::Value rhoset_; // kmol/m3
};
