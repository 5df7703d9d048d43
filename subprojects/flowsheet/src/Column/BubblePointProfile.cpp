// The bubble-point method over a cascade of equilibrium stages.

#include "vurex/flowsheet/BubblePointProfile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "vurex/core/IllinoisSecant.h"

namespace {

// Marks a result that could not be found. Callers have to test for it with std::isnan or
// std::isfinite, because NaN compares unequal even to itself.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Where the bubble point is searched [K], the search's steps and the
// bracket's width at which it ends, relative to the temperature.
constexpr Vurex::Core::SearchRange temperatures{1.0, 5000.0};
constexpr double halvedSteps[] = {1.0, 0.5, 0.25, 0.125};
constexpr Vurex::Core::OutwardSteps bubbleSteps{
    .first = FlowSheetSolveTolerances::bubbleFirstStep,
    .largest = FlowSheetSolveTolerances::bubbleLargestStep,
    .maxSteps = FlowSheetSolveTolerances::bubbleSteps,
    .factors = halvedSteps,
    .smallest = FlowSheetSolveTolerances::bubbleSmallestStep,
    .secantGrowth = true};
constexpr Vurex::Core::SecantStop bubbleStop{.relativeWidth = FlowSheetSolveTolerances::bubbleWidth,
                                             .residual = FlowSheetSolveTolerances::bubbleResidual,
                                             .maxSteps = FlowSheetSolveTolerances::bubbleSteps,
                                             .bisectEvery = 0};

// The theta method's search in ln theta, and where it ends.
constexpr Vurex::Core::SearchRange logThetas{-700.0, 700.0};
constexpr Vurex::Core::OutwardSteps thetaSteps{.first = FlowSheetSolveTolerances::thetaFirstStep,
                                               .largest =
                                                   FlowSheetSolveTolerances::thetaLargestStep,
                                               .maxSteps = FlowSheetSolveTolerances::thetaSteps,
                                               .secantGrowth = true};
constexpr Vurex::Core::SecantStop thetaStop{.relativeWidth = FlowSheetSolveTolerances::thetaWidth,
                                            .residual = 0.0,
                                            .maxSteps = FlowSheetSolveTolerances::thetaSecantSteps,
                                            .bisectEvery = 0};

} // namespace

// Finds the distillate flow at which the energy balances send boilUpShare of the liquid entering
// the reboiler back up as vapour, and returns the flows at that distillate. Index 0 is the
// condenser and the last index the reboiler, whose liquid entry is the bottoms product. Feeds and
// pressures are copied through unchanged.
CascadeFlows heatBalancedFlows(const CascadeFlows& flows, const CascadeEnthalpies& h,
                               double refluxRatio, double boilUpShare) {
  const std::size_t last = flows.liquid.size() - 1;
  // From the top down to stage j, what enters with the vapour from below and
  // the feeds equals what leaves with the liquid below, the distillate and
  // the condenser's duty: V[j+1] (H[j+1] - h[j]) = (fed - D) h[j] + V[1] H[1]
  // - R h[0] - (enthalpy fed), with V[1] = R + D, R = refluxRatio D. Every
  // flow is linear in D.
  const auto cascade = [&](double D) {
    CascadeFlows result = flows;
    result.distillate = D;
    result.liquid[0] = refluxRatio * D;
    result.vapour[0] = 0.0;
    result.vapour[1] = (refluxRatio + 1.0) * D;
    const double top = result.vapour[1] * h.vapour[1] - result.liquid[0] * h.liquid[0];
    double fed = 0.0;
    double fedEnthalpy = 0.0;
    for (std::size_t j = 1; j < last; ++j) {
      double stageFeed = 0.0;
      for (double f : flows.fed[j])
        stageFeed += f;
      fed += stageFeed;
      // A stage fed nothing may have no feed enthalpy.
      if (stageFeed != 0.0) fedEnthalpy += stageFeed * h.fed[j];
      result.vapour[j + 1] =
          ((fed - D) * h.liquid[j] + top - fedEnthalpy) / (h.vapour[j + 1] - h.liquid[j]);
      // The mass balance over the same envelope: vapour from below plus the feeds so far leave as
      // this liquid and the distillate. With V[j+1] = 1.05, nothing fed yet and D = 0.35, the
      // liquid is 0.7.
      result.liquid[j] = result.vapour[j + 1] + fed - D;
    }
    result.liquid[last] = result.liquid[last - 1] - result.vapour[last];
    return result;
  };
  const auto shortfall = [&](const CascadeFlows& c) {
    return c.vapour[last] - boilUpShare * c.liquid[last - 1];
  };
  // A straight line is fixed by two points, so two trial cascades give the root without iterating.
  // A shortfall of -0.3 at D = 0 and 0.3 at D = 1 has slope 0.6 and its root at D = 0.5.
  const double atNone = shortfall(cascade(0.0));
  const double slope = shortfall(cascade(1.0)) - atNone;
  CascadeFlows result = cascade(-atNone / slope);
  if (!(slope != 0.0)) result.distillate = notANumber;
  return result;
}

BubblePointProfile::BubblePointProfile(int components, KValue K)
    : components_(components), K_(std::move(K)) {}

// Brackets the root outwards from T0, then closes the bracket by the secant search. T0 may lie
// outside the searched range, as it is clipped first. The result is NaN when the residual at the
// start is not finite, no bracket is found or the secant search ends without a finite value.
double BubblePointProfile::bubbleTemperature(const std::vector<double>& x, double P,
                                             double T0) const {
  // ln(sum K x) rises with T and is 0 at the bubble point.
  const auto residual = [&](double T) {
    double sum = 0.0;
    for (int i = 0; i < components_; ++i)
      sum += K_(i, T, P) * x[static_cast<std::size_t>(i)];
    // K values grow roughly exponentially with temperature, so the logarithm gives the secant a
    // straighter curve than the sum would. With x = 0.4 and 0.6 and K = 2 and 0.5 the sum is 1.1
    // and its logarithm about 0.095, so T is above the bubble point.
    return sum > 0.0 ? std::log(sum) : notANumber;
  };
  double a = temperatures.clip(T0);
  double fa = residual(a);
  if (!std::isfinite(fa)) return notANumber;
  double b = a;
  double fb = fa;
  if (!Vurex::Core::bracketOutward(a, fa, b, fb, residual, temperatures, bubbleSteps))
    return notANumber;
  if (fb == 0.0) return b;
  const Vurex::Core::SecantEnd end =
      Vurex::Core::illinoisSecant(a, fa, b, fb, residual, bubbleStop);
  return end.finite ? end.x : notANumber;
}

// Returns component i's liquid fraction by stage, not normalised. Two stages with L = 1 and 1, D =
// 1, V[1] = 2, K = 1 and a feed of 2 on stage 1 give upper[0] = -1 and x[0] = 0, then a diagonal
// of -3 + 1 = -2 and x[1] = 1; substitution lifts x[0] to 1. The products then carry 1 + 1 = 2,
// the feed.
std::vector<double> BubblePointProfile::componentProfile_(const CascadeFlows& flows,
                                                          const std::vector<std::vector<double>>& K,
                                                          int i) const {
  // Row j: L[j-1] x[j-1] - (L[j] + U[j] + V[j] K[j]) x[j] + V[j+1] K[j+1] x[j+1] = -f[j],
  // solved by elimination downwards and substitution upwards. Every column
  // of the matrix sums to minus the product leaving at its stage, so no
  // pivoting is needed.
  const std::size_t n = flows.liquid.size();
  const auto c = static_cast<std::size_t>(i);
  std::vector<double> upper(n, 0.0);
  std::vector<double> x(n, 0.0);
  for (std::size_t j = 0; j < n; ++j) {
    const double below = j + 1 < n ? flows.vapour[j + 1] * K[j + 1][c] : 0.0;
    // Stage 0 loses the distillate besides its reflux. The bottoms need no such term, because the
    // last stage's liquid flow is the bottoms product.
    const double drawn = j == 0 ? flows.distillate : 0.0;
    double diagonal = -(flows.liquid[j] + drawn + flows.vapour[j] * K[j][c]);
    double right = -flows.fed[j][c];
    if (j > 0) {
      const double above = flows.liquid[j - 1];
      diagonal -= above * upper[j - 1];
      right -= above * x[j - 1];
    }
    upper[j] = below / diagonal;
    x[j] = right / diagonal;
  }
  // The last stage's value is final after the elimination, so the substitution starts at n - 2.
  for (std::size_t j = n - 1; j-- > 0;)
    x[j] -= upper[j] * x[j + 1];
  return x;
}

// Returns one factor per component that makes the distillate's component flows add up to D while
// each component still balances its feed. Factors of 1 mean no correction; they come back when a
// product flow is not positive or the search for theta fails.
std::vector<double>
BubblePointProfile::thetaCorrection_(const CascadeFlows& flows,
                                     const std::vector<std::vector<double>>& x) const {
  const auto m = static_cast<std::size_t>(components_);
  std::vector<double> factors(m, 1.0);
  const double D = flows.distillate;
  const double B = flows.liquid.back();
  if (!(D > 0.0) || !(B > 0.0)) return factors;
  std::vector<double> fed(m, 0.0), d(m), b(m);
  for (const std::vector<double>& stage : flows.fed)
    for (std::size_t i = 0; i < m; ++i)
      fed[i] += stage[i];
  for (std::size_t i = 0; i < m; ++i) {
    d[i] = D * x.front()[i];
    b[i] = B * x.back()[i];
  }
  // The corrected distillate flow of component i at ln theta = u; the sum
  // falls as u rises, from the whole feed towards none of it.
  const auto corrected = [&](std::size_t i, double u) {
    // A component missing from the distillate stays missing, which also avoids dividing by zero.
    if (!(d[i] > 0.0)) return 0.0;
    return fed[i] / (1.0 + std::exp(u) * b[i] / d[i]);
  };
  const auto residual = [&](double u) {
    double sum = 0.0;
    for (std::size_t i = 0; i < m; ++i)
      sum += corrected(i, u);
    return D - sum;
  };
  // ln theta = 0 is theta = 1, the profile as it stands if it already balances.
  double a = 0.0;
  double fa = residual(a);
  double c = a;
  double fc = fa;
  if (!Vurex::Core::bracketOutward(a, fa, c, fc, residual, logThetas, thetaSteps)) return factors;
  double u = c;
  if (fc != 0.0) {
    const Vurex::Core::SecantEnd end =
        Vurex::Core::illinoisSecant(a, fa, c, fc, residual, thetaStop);
    if (!end.finite) return factors;
    u = end.x;
  }
  for (std::size_t i = 0; i < m; ++i) {
    const double dCorrected = corrected(i, u);
    // The distillate gives the factor where it holds the component, otherwise the bottoms do. A
    // component in neither product keeps 1.
    if (d[i] > 0.0)
      factors[i] = dCorrected / d[i];
    else if (b[i] > 0.0)
      factors[i] = (fed[i] - dCorrected) / b[i];
  }
  return factors;
}

CascadeProfile BubblePointProfile::solve(const CascadeFlows& flows, double T0) const {
  return solve(flows, std::vector<double>(flows.liquid.size(), T0));
}

// Repeats K values, component balances and bubble points, in that order, until no stage moves by
// settledTemperature or more. T0 needs one temperature per stage. After maxIterations the last
// profile is returned without being marked settled.
CascadeProfile BubblePointProfile::solve(const CascadeFlows& flows,
                                         const std::vector<double>& T0) const {
  const std::size_t n = flows.liquid.size();
  const auto m = static_cast<std::size_t>(components_);
  CascadeProfile profile;
  profile.T = T0;
  profile.x.assign(n, std::vector<double>(m, 0.0));
  profile.y.assign(n, std::vector<double>(m, 0.0));
  std::vector<std::vector<double>> K(n, std::vector<double>(m, 0.0));
  for (int iteration = 0; iteration < maxIterations; ++iteration) {
    evaluateK_(flows, profile.T, K);
    liquidProfiles_(flows, K, profile.x);
    const std::optional<double> change = moveToBubblePoints_(flows, profile);
    if (!change) {
      // On failure the profile comes back half moved: stages above the failing one already hold
      // new temperatures, and y is still zero. Callers detect this by the NaN.
      profile.lastChange = notANumber;
      return profile;
    }
    profile.lastChange = *change;
    if (*change < settledTemperature) {
      profile.settled = true;
      break;
    }
  }
  // The temperatures moved after the last K values were taken, so they are evaluated again to make
  // y belong to the returned T and x.
  evaluateK_(flows, profile.T, K);
  for (std::size_t j = 0; j < n; ++j) {
    double sum = 0.0;
    for (std::size_t i = 0; i < m; ++i)
      sum += profile.y[j][i] = K[j][i] * profile.x[j][i];
    for (double& yi : profile.y[j])
      yi /= sum;
  }
  return profile;
}

void BubblePointProfile::evaluateK_(const CascadeFlows& flows, const std::vector<double>& T,
                                    std::vector<std::vector<double>>& K) const {
  for (std::size_t j = 0; j < K.size(); ++j)
    for (std::size_t i = 0; i < K[j].size(); ++i)
      K[j][i] = K_(static_cast<int>(i), T[j], flows.pressure[j]);
}

void BubblePointProfile::liquidProfiles_(const CascadeFlows& flows,
                                         const std::vector<std::vector<double>>& K,
                                         std::vector<std::vector<double>>& x) const {
  const auto m = static_cast<std::size_t>(components_);
  for (std::size_t i = 0; i < m; ++i) {
    const std::vector<double> component = componentProfile_(flows, K, static_cast<int>(i));
    // Round-off can leave a trace component slightly negative. A NaN passes through std::max in
    // this argument order and is caught by moveToBubblePoints_.
    for (std::size_t j = 0; j < x.size(); ++j)
      x[j][i] = std::max(component[j], 0.0);
  }
  const std::vector<double> factors = thetaCorrection_(flows, x);
  for (std::vector<double>& stage : x)
    for (std::size_t i = 0; i < m; ++i)
      stage[i] *= factors[i];
}

// Normalises each stage's liquid, moves the stage to its bubble point and returns the largest
// temperature change: stages moving from 350 to 352 K and from 370 to 369.5 K give 2. It returns
// nothing at the first stage that fails.
std::optional<double> BubblePointProfile::moveToBubblePoints_(const CascadeFlows& flows,
                                                              CascadeProfile& profile) const {
  double change = 0.0;
  for (std::size_t j = 0; j < profile.x.size(); ++j) {
    std::vector<double>& x = profile.x[j];
    double sum = 0.0;
    for (double xi : x)
      sum += xi;
    // Written as a negation so that a NaN sum fails here too.
    if (!(sum > 0.0)) return std::nullopt;
    for (double& xi : x)
      xi /= sum;
    const double T = bubbleTemperature(x, flows.pressure[j], profile.T[j]);
    if (!std::isfinite(T)) return std::nullopt;
    change = std::max(change, std::fabs(T - profile.T[j]));
    profile.T[j] = T;
  }
  return change;
}
