#pragma once
// BubblePointProfile: the temperatures and compositions of a cascade of
// equilibrium stages at given molar flows, by the bubble-point method. Each
// component's balance over the stages is a tridiagonal system in its liquid
// mole fractions at the current K-values; each stage then takes its
// liquid's bubble point; until the temperatures settle. Between the two,
// the component flows are corrected by the theta method, so that the
// products add up to the given distillate (without it the method creeps
// towards the answer of a long column by a fraction of a kelvin per
// iteration).
//
// A column's Newton solve needs a start whose composition profile already
// has the shape of the answer: the stage-by-stage passes of a long column
// spread a change over a few stages per pass, while this method couples all
// of them in every iteration. At constant molar overflow with ideal
// K-values it is the column's own answer but for the heat effects; a trace
// comes out at its own size, not at the round-off of the main flows.
//
// Stages run from the top (0, a total condenser where there is one) to the
// bottom. Flows in kmol/s, pressures in Pa, temperatures in K.

#include "vurex/flowsheet/SolveTolerances.h"

#include <functional>
#include <limits>
#include <optional>
#include <vector>

struct CascadeFlows {
  // Liquid leaving each stage for the stage below (the last stage's: the
  // bottoms).
  std::vector<double> liquid;
  // Vapour leaving each stage for the stage above (0 from a total condenser).
  std::vector<double> vapour;
  // The liquid product of the top stage beside its `liquid` (the
  // condenser's distillate).
  double distillate = 0.0;
  // Each component's flow fed to each stage: fed[stage][component].
  std::vector<std::vector<double>> fed;
  std::vector<double> pressure;
};

struct CascadeProfile {
  std::vector<double> T;
  std::vector<std::vector<double>> x; // liquid mole fractions x[stage][component]
  std::vector<std::vector<double>> y; // vapour mole fractions, K x
  // Whether the temperatures settled and every stage found its bubble point.
  bool settled = false;
  // The largest temperature change [K] of the last iteration (not a number
  // where a stage found no bubble point).
  double lastChange = std::numeric_limits<double>::quiet_NaN();
};

// Molar enthalpies [J/kmol] per stage: of the liquid and the vapour leaving
// it, and of what is fed to it.
struct CascadeEnthalpies {
  std::vector<double> liquid;
  std::vector<double> vapour;
  std::vector<double> fed;
};

// The flows of a cascade with a total condenser (stage 0) and a reboiler
// (the last stage) from the energy balances of the adiabatic stages between
// them at the enthalpies `h`: the reflux `refluxRatio` times the distillate,
// the boil-up `boilUpShare` of the liquid entering the reboiler, the
// distillate what the two leave for it. `flows` gives the feeds and
// pressures; not a number where the balances have no answer.
CascadeFlows heatBalancedFlows(const CascadeFlows& flows, const CascadeEnthalpies& h,
                               double refluxRatio, double boilUpShare);

class BubblePointProfile {
 public:
  // K-value of component i at T [K] and P [Pa]; not finite where it has none.
  using KValue = std::function<double(int i, double T, double P)>;

  BubblePointProfile(int components, KValue K);

  // The profile of `flows`, every stage starting from the temperature T0.
  CascadeProfile solve(const CascadeFlows& flows, double T0) const;
  // The same, each stage starting from its own temperature in T0.
  CascadeProfile solve(const CascadeFlows& flows, const std::vector<double>& T0) const;

  // The temperature at which the liquid x boils at P, searched from T0;
  // not a number where no bracket is found.
  double bubbleTemperature(const std::vector<double>& x, double P, double T0) const;

  static constexpr double settledTemperature = FlowSheetSolveTolerances::columnSettledTemperature;
  static constexpr int maxIterations = FlowSheetSolveTolerances::columnIterations;

 private:
  // The liquid mole fractions of component i on every stage at the K-values
  // K[stage][component], unnormalised.
  std::vector<double> componentProfile_(const CascadeFlows& flows,
                                        const std::vector<std::vector<double>>& K, int i) const;
  // The factors of each component's profile x[stage][component] that make
  // the distillate's flows f_i / (1 + theta b_i / d_i) sum to the given
  // distillate, b_i and d_i the products' flows of the profile; 1 where no
  // theta is found.
  std::vector<double> thetaCorrection_(const CascadeFlows& flows,
                                       const std::vector<std::vector<double>>& x) const;

  // The steps of solve(): the K-values K[stage][component] at the stages'
  // temperatures T; every component's liquid profile at them,
  // theta-corrected, into x[stage][component]; each stage's liquid
  // normalised and its temperature moved to its bubble point, with the
  // largest change [K], or nothing where a stage has no liquid or no
  // bubble point.
  void evaluateK_(const CascadeFlows& flows, const std::vector<double>& T,
                  std::vector<std::vector<double>>& K) const;
  void liquidProfiles_(const CascadeFlows& flows, const std::vector<std::vector<double>>& K,
                       std::vector<std::vector<double>>& x) const;
  std::optional<double> moveToBubblePoints_(const CascadeFlows& flows,
                                            CascadeProfile& profile) const;

  int components_;
  KValue K_;
};
