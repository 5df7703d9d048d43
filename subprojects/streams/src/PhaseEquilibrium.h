#pragma once
// Phase equilibrium at a fixed temperature and pressure from the phase
// models' own fugacities, on plain numbers (no derivatives), each
// equation-of-state phase on its density root (Phase::stableDensityRoot):
// Michelsen's tangent-plane stability test and
// successive substitution on the Rachford-Rice split. The flash's verdict and
// its fallback path use them.
//
// Every evaluation leaves a model's reduced density and prepared state at
// the composition it last evaluated; callers that need the flash's state
// back save and restore the densities themselves.
//
// Compositions are mole fractions of every component of the case; a
// component absent from the feed stays absent (0) in every trial phase.

#include "vurex/phases/EosInterface.h"
#include "vurex/phases/Generic.h"
#include "vurex/value/Value.h"

#include <limits>
#include <vector>

namespace Vurex::Streams {

// A phase model and the side of its density root: a vapour takes the lowest
// mechanically stable root, any other phase the highest; without a root on
// its side, the one on the other side.
struct SidedModel {
  Phase::Generic::Interface* model = nullptr;
  int phaseType = 0;
};

// ln phi of a phase model at one temperature and pressure.
class FugacityProbe {
 public:
  // P and T as dimensioned values [Pa], [K].
  FugacityProbe(const Vurex::Value& P, const Vurex::Value& T);
  // ln phi_i of `side` at x (summing to 1) into lnphi, the equation-of-state
  // density put on its stable root first (see stableDensityRoot); false
  // when it has none.
  bool lnPhi(const SidedModel& side, const std::vector<double>& x, std::vector<double>& lnphi,
             bool ownSideOnly = false);
  // The same at the model's present density (the flash's own state).
  void lnPhiAsIs(const SidedModel& side, const std::vector<double>& x, std::vector<double>& lnphi);
  double pressure() const { return P_.value(); }

 private:
  void load_(const std::vector<double>& x);
  void read_(const SidedModel& side, std::vector<double>& lnphi);

  Vurex::Value P_;
  Vurex::Value T_;
  std::vector<Vurex::Value> x_;
};

// Michelsen's tangent-plane distance of trial phases against a reference
// phase of composition z:
//   tm(W) = 1 + sum W_i (ln W_i + ln phi_i(w) - d_i - 1),  w = W / sum W,
//   d_i = ln z_i + ln phi_i(z) of the reference.
// A W with tm < 0 proves the reference unstable.
class TangentPlane {
 public:
  struct Trial {
    double tm = 1.0;
    std::vector<double> W; // unnormalised, 0 for absent components
    bool reached = false;  // a density root was found at every step
  };

  TangentPlane(FugacityProbe& probe, std::vector<double> z, const std::vector<double>& lnphiZ);
  // Successive substitution ln W_i = d_i - ln phi_i(w) from W0 with the model
  // `side`, until the steps fall below 1e-10, 300 steps, or (with
  // `stopBelow`) tm falls below -1e-8; with `ownSideOnly` every density on
  // the side of the model's phase type, or no trial.
  Trial run(const SidedModel& side, std::vector<double> W0, bool stopBelow,
            bool ownSideOnly = false);
  const std::vector<double>& z() const { return z_; }

 private:
  FugacityProbe& probe_;
  std::vector<double> z_;
  std::vector<double> d_;
};

// Wilson's K-values at P [Pa] and T [K] from the components' critical
// constants and acentric factors.
std::vector<double> wilsonKValues(double P, double T);

// The Rachford-Rice root of sum z_i (K_i - 1) / (1 + alfa (K_i - 1)) = 0
// between its poles; 1 when every present K exceeds 1, 0 when none does.
double rachfordRice(const std::vector<double>& z, const std::vector<double>& K);

// Successive substitution on the Rachford-Rice split: K = phi1 / phi0 from
// the phase models of phase 0 (y) and phase 1 (x), accelerated every fifth
// step by extrapolating along the dominant eigenvalue of the iteration.
// Near a critical point that eigenvalue nears 1 and the iteration can
// circle its answer without settling: it then returns the iterate of its
// smallest step, not converged, with that step's largest change of ln K
// (infinite where no iterate was evaluated), a start for Newton's method.
struct SubstitutionResult {
  bool converged = false;
  double alfa = 0.0;
  std::vector<double> K, x, y;
  int steps = 0;
  double change = std::numeric_limits<double>::infinity();
};
// With `ownSideOnly` each phase's density stays on its own side.
SubstitutionResult successiveSubstitution(FugacityProbe& probe, const SidedModel& phase0,
                                          const SidedModel& phase1, const std::vector<double>& z,
                                          std::vector<double> K, bool ownSideOnly);

} // namespace Vurex::Streams
