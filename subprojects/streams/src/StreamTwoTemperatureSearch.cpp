// The two-phase stream's search on the temperature for PH and PS: secant
// steps around warm-started PT flashes, the bracket check of a set-point
// beyond the temperature bounds, and the bracketed solve on the
// temperature around fresh PT flashes, each answer polished by the Newton
// solve.

#include "StreamTwoRescueSupport.h"

template <class F>
double StreamTwo<F>::flashModeResidualAt_(double T, int mode, PtStart start, bool* verified) {
  const bool holding = start == PtStart::heldPhase && absentPhase_ >= 0;
  this->flashMode_ = FlashMode::PT;
  const Restored<bool> keptSearch(ptOfSearch_);
  ptOfSearch_ = true;
  if (!holding) {
    absentPhase_ = -1;
    releaseOwnPressures_();
  }
  this->Tset_ = Value(T, this->Tset_.units());
  this->T_ = this->Tset_;
  this->P_ = this->Pset_;
  const bool heldAnswer = holding && heldPhaseAnswer_();
  const bool converged = heldAnswer || ptAnswer_(start == PtStart::fromAnswer);
  if (verified != nullptr) *verified = !heldAnswer;
  this->flashMode_ = mode;
  // A set pressure outside the flash's range is clipped: the residual of
  // the pressure, scaled by the reference pressure, does not see that.
  const double Pset = this->Pset_.value();
  if (!(std::fabs(this->P_.value() - Pset) <= pressureTolerance * std::fabs(Pset)))
    return notANumber;
  if (!converged) return notANumber;
  // The models stand at the PT answer after the verdict's evaluation. The
  // residual divides by the set-point (plus its offset): its sign makes the
  // residual grow with T, as the enthalpy and entropy of a stable answer do.
  const double residual = this->calculateResidualsFlashMode().value();
  const double divisor = mode == FlashMode::PH ? (this->Hset_ + this->hOffset_).value()
                                               : (this->Sset_ + this->sOffset_).value();
  return divisor < 0.0 ? -residual : residual;
}

template <class F>
bool StreamTwo<F>::heldPhaseAnswer_() {
  // The held rows keep the fraction and the absent phase: the present
  // phase, of the feed's composition, takes its model's stable density
  // root on its own side at T where the flash's rows accept it, else
  // Newton's steps move its density there. Without a root on its own side
  // the phase is gone (a liquid past its spinodal, a dense fluid whose
  // root a vapour's density names): Newton's steps would end on the
  // corrected pressure's continuation, whose enthalpy and entropy are no
  // state's, and carry the search far past the set-point. A fresh flash
  // takes over.
  Phase::Generic* present = absentPhase_ == 0 ? this->phase1_ : this->phase0_;
  FugacityProbe probe(this->P_, this->T_);
  std::vector<double> lnphi;
  const bool rooted = probe.lnPhi({&present->model(), present->phaseType()},
                                  normalised(plain(this->Tphase->fracs())), lnphi, true);
  double largest = rooted ? FlashVerdict::residualMaximum(*this).magnitudeOrInfinity()
                          : std::numeric_limits<double>::infinity();
  int code = 0;
  if (rooted && !(largest < FlashTolerances::residualTolerance)) {
    code = this->solveFlash(false, false);
    largest = FlashVerdict::residualMaximum(*this).magnitudeOrInfinity();
  }
  const bool converged = code <= 0 && largest < FlashTolerances::residualTolerance;
  if (!converged) {
    absentPhase_ = -1;
    releaseOwnPressures_();
  }
  return converged;
}

template <class F>
bool StreamTwo<F>::ptAnswer_(bool warm) {
  // From the last PT answer where there is one (`warm`); otherwise, or
  // where that fails, as a fresh stream starts, so that the answer is the
  // one a PT flash of the stream gives.
  FlashVerdict verdict;
  verdict.converged = false;
  const auto judgeAndPolish = [&] {
    verdict = FlashVerdict::judge(*this);
    this->polishFlash_(verdict);
  };
  if constexpr (!StreamTwo::hasKValueUnknowns) {
    // Correlated K-values: the Rachford-Rice root is the PT answer, to
    // rounding, at a set pressure the flash holds. A Newton solve stops
    // within its tolerance, which leaves the fraction of a nearly pure
    // feed off by as much over the feed's minor share, and the set-point's
    // residual too uneven in T to bracket.
    Value held = this->Pset_;
    clipValue(held, minimumPressure, maximumPressure);
    if (held.value() == this->Pset_.value() && seedSplit_()) {
      judgeAndPolish();
    }
  }
  if (!verdict.converged && warm) {
    // A trial of the search from the last split: Newton's answer as its
    // solve left it, where that is a split whose phases keep their places,
    // with one more full step where the solve's tolerance left a residual
    // or a density root short of the verdict's. The verdict on the
    // search's end judges and polishes the answer.
    if (this->solveFlash(false, false) == 0 && splitInPlace_()) {
      verdict = FlashVerdict::judgeAsEvaluated(*this);
      if (!verdict.converged && this->polishStep_() && splitInPlace_())
        verdict = FlashVerdict::judgeAsEvaluated(*this);
    }
    if (!verdict.converged) judgeAndPolish();
  }
  if (!verdict.converged && seedFreshFlash_()) {
    judgeAndPolish();
  }
  if (!verdict.converged) {
    this->estimate(this->Pset_, this->Tset_);
    this->solveFlash(false, false);
    judgeAndPolish();
  }
  if (!verdict.converged && seedSplit_()) {
    judgeAndPolish();
  }
  return verdict.converged;
}

namespace {

// A first temperature [K] where the PT flash has an answer, `residual`
// finite there, into a and ga: `start`, or the nearest one on either side
// in doubling steps.
template <class Residual>
void firstAnswered(const Residual& residual, const Vurex::Core::SearchRange& range, double start,
                   double& a, double& ga) {
  a = start;
  ga = residual(a);
  for (double d = firstTemperatureStep; !std::isfinite(ga) && d <= largestTemperatureStep;
       d *= 2.0) {
    for (double sign : {1.0, -1.0}) {
      a = range.clip(start + sign * d);
      ga = residual(a);
      if (std::isfinite(ga)) break;
    }
  }
}

} // namespace

template <class F>
bool StreamTwo<F>::solveForTemperature_() {
  const int mode = this->flashMode_;
  const Restored<int> keptMode(this->flashMode_);
  const Restored<Value> keptTset(this->Tset_);
  bool lastConverged = false;
  const auto residual = [&](double T) {
    const double g =
        flashModeResidualAt_(T, mode, lastConverged ? PtStart::fromAnswer : PtStart::fresh);
    lastConverged = std::isfinite(g);
    return g;
  };
  const Vurex::Core::SearchRange range = Vurex::Streams::temperatureRange();
  double a = 0.0;
  double ga = 0.0;
  firstAnswered(residual, range, range.clip(this->temperature.value()), a, ga);
  // The residual grows with T. Where the PT flash has no answer, shorter
  // steps, then longer ones across the band; the secant's step where it
  // points further on.
  static constexpr double temperatureStepTries[] = {1.0, 0.5, 0.25, 0.125, 2.0, 4.0};
  double b = a;
  double gb = ga;
  if (!Vurex::Core::bracketOutward(a, ga, b, gb, residual, range,
                                   {.first = firstTemperatureStep,
                                    .largest = largestTemperatureStep,
                                    .maxSteps = temperatureSteps,
                                    .factors = temperatureStepTries,
                                    .secantGrowth = true}))
    return false;
  // Safeguarded secant (Illinois) inside the bracket.
  Vurex::Core::SecantEnd end =
      Vurex::Core::illinoisSecant(a, ga, b, gb, residual,
                                  {.relativeWidth = temperatureTolerance,
                                   .residual = FlashTolerances::searchedSetPointResidual,
                                   .maxSteps = temperatureSteps});
  // A set-point that the bracket's width leaves unmet lies where the
  // residual is steep in T (a nearly pure feed between its bubble and dew
  // points): on to the width of rounding, the fraction then meets it.
  const bool steep = end.finite && !(std::fabs(end.fx) < FlashTolerances::searchedSetPointResidual);
  if (steep)
    end = Vurex::Core::illinoisSecant(a, ga, b, gb, residual,
                                      {.relativeWidth = roundingWidth,
                                       .residual = FlashTolerances::searchedSetPointResidual,
                                       .maxSteps = temperatureSteps,
                                       .bisectEvery = roundingBisectEvery});
  const double T = end.x;
  // The PT answer at the end of the search, as a fresh PT flash of the
  // stream finds it, is the start of the Newton solve in its own mode; the
  // caller polishes it. The warm starts of the search can carry a single
  // phase into the other phase's model where the density bounds do not
  // separate the roots.
  if (!std::isfinite(flashModeResidualAt_(T, mode, PtStart::fresh))) return false;
  if (steep) fractionBySetPoint_();
  return true;
}

template <class F>
double StreamTwo<F>::frozenSetPointSlope_(int mode) {
  double cp = 0.0;
  for (Phase::Generic* phase : {this->phase0_, this->phase1_}) {
    const Vurex::Utility::PhaseIndex index = phase->phaseIndex();
    const double fraction = this->Fraction(index, false).value();
    if (!(fraction > 0.0)) continue;
    cp += fraction * phase->model().calculate_Cp_(this->P_, this->T_, this->X(index)).value();
  }
  const double scale = mode == FlashMode::PH
                           ? std::fabs((this->Hset_ + this->hOffset_).value())
                           : std::fabs((this->Sset_ + this->sOffset_).value()) * this->T_.value();
  const double slope = cp / scale;
  return std::isfinite(slope) && slope > 0.0 ? slope : 0.0;
}

namespace {

// The safeguarded secant search on T of searchTemperature_ from `from` [K],
// where the residual is g; none where g has no value.
template <class Residual, class LowerSlope>
Vurex::Core::SecantEnd secantFrom(double from, double g, const Residual& residual,
                                  const LowerSlope& lowerSlope,
                                  const Vurex::Core::SearchRange& range) {
  Vurex::Core::SecantEnd end{from, g, std::isfinite(g)};
  if (end.finite)
    end = Vurex::Core::safeguardedSecant(from, g, residual, lowerSlope, range,
                                         {.largest = largestSecantStep},
                                         {.relativeWidth = temperatureTolerance,
                                          .residual = FlashTolerances::searchedSetPointResidual,
                                          .maxSteps = secantSteps});
  return end;
}

// A search that ends on its step in T (the PT answers' own tolerance
// leaves the set-point's residual that uneven) hands an answer within the
// tolerance to the Newton steps in the flash's own mode.
bool setPointMet(const Vurex::Core::SecantEnd& end) {
  return end.finite && std::fabs(end.fx) < FlashTolerances::residualTolerance;
}

// The search of searchTemperature_ on from `from` [K] with every answer
// verified, from a fresh PT flash (lastConverged, which `residual` reads,
// cleared); true where it meets the set-point on an answer `stableEnd`
// accepts. A split the warm starts carried off the stable branch again:
// once more from a fresh answer where it ended.
template <class Residual, class LowerSlope, class StableEnd>
bool metFromFresh(double from, bool& lastConverged, const Residual& residual,
                  const LowerSlope& lowerSlope, const Vurex::Core::SearchRange& range,
                  const StableEnd& stableEnd) {
  for (int pass = 0; pass < 2; ++pass) {
    lastConverged = false;
    const double g = residual(from);
    const Vurex::Core::SecantEnd next = secantFrom(from, g, residual, lowerSlope, range);
    // The PT answer of the last point evaluated is in place.
    if (!setPointMet(next)) return false;
    if (stableEnd()) return true;
    from = next.x;
  }
  return false;
}

} // namespace

template <class F>
bool StreamTwo<F>::searchTemperature_() {
  if constexpr (!StreamTwo::hasCorrelationKValues || StreamTwo::isLiquidLiquid) {
    return false;
  } else {
    const int mode = this->flashMode_;
    if (temperatureSearched_ || (mode != FlashMode::PH && mode != FlashMode::PS)) return false;
    temperatureSearched_ = true;
    forgetSearched_();
    const Restored<int> keptMode(this->flashMode_);
    const Restored<Value> keptTset(this->Tset_);
    const StallWindowScope stalling(this->solver(), warmStallWindow);
    bool lastConverged = false;
    bool holdSinglePhase = true;
    bool lastVerified = true;
    bool heldAny = false;  // an answer of the search left unverified
    bool lastWarm = false; // the last answer started from the one before
    const auto residual = [&](double T) {
      const PtStart start = searchStart_(lastConverged, holdSinglePhase);
      lastWarm = start == PtStart::fromAnswer;
      const double g = flashModeResidualAt_(T, mode, start, &lastVerified);
      lastConverged = std::isfinite(g);
      noteSearched_(T, g, lastVerified);
      heldAny = heldAny || (lastConverged && !lastVerified);
      return g;
    };
    // The heat capacity with the phases frozen is the slope of one phase
    // and falls short of a split's, whose amounts move with T.
    const auto lowerSlope = [&] { return frozenSetPointSlope_(mode); };
    const Vurex::Core::SearchRange range = Vurex::Streams::temperatureRange();
    const double start = range.clip(this->temperature.value());
    const double g0 = residual(start);
    Vurex::Core::SecantEnd end = secantFrom(start, g0, residual, lowerSlope, range);
    const bool met = setPointMet(end);
    if (met && lastVerified && (!lastWarm || splitStable_())) return true;
    // A single phase held through the search: the stability test tells
    // whether it is the stable one (the models are put back at the answer
    // after it). Where not, or where the search failed, it goes on with
    // every answer verified, from a fresh PT flash. So does a split that
    // warm starts carried along a branch of higher Gibbs energy.
    holdSinglePhase = false;
    double from = start;
    if (met && lastVerified) {
      from = end.x;
    } else if (met) {
      bool movedModels = true;
      const bool stable = this->stabilityFault(movedModels).empty();
      FlashVerdict::residualMaximum(*this);
      if (stable) return true;
      from = end.x;
    } else if (!std::isfinite(g0) || !heldAny || edgeVerifiedBeyond_()) {
      return false;
    }
    const auto stableEnd = [&] { return !lastWarm || splitStable_(); };
    return metFromFresh(from, lastConverged, residual, lowerSlope, range, stableEnd);
  }
}

template <class F>
bool StreamTwo<F>::edgeVerifiedBeyond_() {
  // Every residual of one sign, and beyond the farthest answer on that side
  // the temperature bound or temperatures where the PT flash has none: a
  // second search with every answer verified visits the same temperatures.
  // What it could change is that edge's answer, where a single phase was
  // held there without the stability test; a fresh flash there settles it,
  // the residual of stable answers growing with T as well.
  const std::optional<OneSidedSearch> side = oneSidedSearch_();
  if (!side) return false;
  const SearchedEdge& edge = *side->edge;
  if (!side->unansweredBeyond && edge.answered != side->bound) return false;
  if (edge.verified) return true;
  const double T = edge.answered;
  const double g = flashModeResidualAt_(T, this->flashMode_, PtStart::fresh);
  noteSearched_(T, g, true);
  return side->below ? g > 0.0 : g < 0.0;
}

template <class F>
std::optional<typename StreamTwo<F>::OneSidedSearch> StreamTwo<F>::oneSidedSearch_() const {
  // A positive residual wants a lower temperature, a negative one a higher.
  if (searched_.positive == searched_.negative) return std::nullopt;
  const bool below = searched_.positive;
  const SearchedEdge& edge = below ? searched_.coldest : searched_.hottest;
  const Vurex::Core::SearchRange range = Vurex::Streams::temperatureRange();
  return OneSidedSearch{.below = below,
                        .edge = &edge,
                        .bound = below ? range.lo : range.hi,
                        .unansweredBeyond = below ? edge.unanswered < edge.answered
                                                  : edge.unanswered > edge.answered};
}

template <class F>
typename StreamTwo<F>::PtStart StreamTwo<F>::searchStart_(bool lastConverged,
                                                          bool holdSinglePhase) const {
  // A split starts the next from its K-values, fraction and densities, a
  // single phase from its density with the other phase held absent.
  const double alfa = this->alfa_.value();
  const bool split = absentPhase_ < 0 && alfa > FlashTolerances::vanishedFraction &&
                     alfa < 1.0 - FlashTolerances::vanishedFraction;
  return !lastConverged    ? PtStart::fresh
         : split           ? PtStart::fromAnswer
         : holdSinglePhase ? PtStart::heldPhase
                           : PtStart::fresh;
}

template <class F>
void StreamTwo<F>::forgetSearched_() {
  searched_ = {.coldest = {inf, notANumber, inf, false},
               .hottest = {-inf, notANumber, -inf, false},
               .positive = false,
               .negative = false};
}

template <class F>
void StreamTwo<F>::noteSearched_(double T, double g, bool verified) {
  const auto note = [&](SearchedEdge& edge, bool farther, bool fartherUnanswered) {
    if (std::isfinite(g) && farther) edge = {T, g, edge.unanswered, verified};
    if (!std::isfinite(g) && fartherUnanswered) edge.unanswered = T;
  };
  note(searched_.coldest, T <= searched_.coldest.answered, T < searched_.coldest.unanswered);
  note(searched_.hottest, T >= searched_.hottest.answered, T > searched_.hottest.unanswered);
  searched_.positive = searched_.positive || g > 0.0;
  searched_.negative = searched_.negative || g < 0.0;
}

namespace {

// The set-point of PH or PS and, from the residual g of
// flashModeResidualAt_ at an answer, the answer's enthalpy [J/kmol] or
// entropy [J/(kmol K)]: the residual is (X + offset) / (Xset + offset) - 1,
// its sign turned where the divisor is negative.
double setPointValueAt(double g, double set, double offset) {
  const double divisor = set + offset;
  const double relative = divisor < 0.0 ? -g : g;
  return (relative + 1.0) * divisor - offset;
}

std::string number(double v) {
  std::ostringstream text;
  text.precision(6);
  text << v;
  return text.str();
}

} // namespace

template <class F>
bool StreamTwo<F>::setPointBeyondBounds_() {
  const std::optional<OneSidedSearch> side = oneSidedSearch_();
  if (!side) return false;
  const bool below = side->below;
  const SearchedEdge& edge = *side->edge;
  const double bound = side->bound;
  if (side->unansweredBeyond) {
    failure_ = beyondBoundsReason_(below, edge.answered, edge.residual, false, edge.unanswered);
    return true;
  }
  double g = edge.residual;
  if (!(edge.answered == bound && edge.verified)) {
    const Restored<int> keptMode(this->flashMode_);
    const Restored<Value> keptTset(this->Tset_);
    g = flashModeResidualAt_(bound, this->flashMode_, PtStart::fresh);
  }
  if (!std::isfinite(g)) {
    failure_ = beyondBoundsReason_(below, edge.answered, edge.residual, false, notANumber);
    return true;
  }
  if (!(below ? g > 0.0 : g < 0.0)) return false;
  failure_ = beyondBoundsReason_(below, bound, g, true, notANumber);
  return true;
}

template <class F>
std::string StreamTwo<F>::beyondBoundsReason_(bool below, double T, double g, bool atBound,
                                              double unanswered) const {
  const bool ph = this->flashMode_ == FlashMode::PH;
  const double set = ph ? this->Hset_.value() : this->Sset_.value();
  const double offset = ph ? this->hOffset_.value() : this->sOffset_.value();
  const std::string unit = ph ? " J/kmol" : " J/(kmol*K)";
  const std::string side = below ? "below" : "above";
  const double bound = below ? minimumTemperature.value() : maximumTemperature.value();
  const std::string boundName =
      std::string(below ? "lower" : "upper") + " temperature bound " + number(bound) + " K";
  std::string reason = " the " +
                       std::string(ph ? "PH set-point enthalpy H" : "PS set-point entropy S") +
                       " = " + number(set) + unit + " lies " + side;
  const std::string value = number(setPointValueAt(g, set, offset)) + unit;
  if (atBound)
    return reason + " what the model reaches between its temperature bounds: " + side + " " +
           value + " at the " + boundName;
  reason += " every answer of the search on the temperature: " + side + " " + value + " at " +
            number(T) + " K, the " + (below ? "coldest" : "hottest") +
            " temperature where its PT flash has an answer; it has none ";
  if (std::isfinite(unanswered) && unanswered != bound)
    return reason + "at " + number(unanswered) + " K, " + side + " it toward the " + boundName;
  return reason + "at the " + boundName;
}

template <class F>
std::string StreamTwo<F>::solverMessage(int code) {
  if (code == Stream::noAnswerCode) return FlashVerdict::failureMessage(failure_);
  return F::solverMessage(code);
}

template <class F>
bool StreamTwo<F>::splitStable_() {
  const double alfa = this->alfa_.value();
  if (absentPhase_ >= 0 ||
      !(alfa > FlashTolerances::vanishedFraction && alfa < 1.0 - FlashTolerances::vanishedFraction))
    return true;
  // Two phases on one tangent plane: a trial below it, from the vapour's
  // side, is a phase of a split of lower Gibbs energy.
  std::vector<double>& y = scratch_->y;
  normalisedValues(this->yV_, y);
  const SidedModel sides[2] = {{&this->phase0_->model(), this->phase0_->phaseType()},
                               {&this->phase1_->model(), this->phase1_->phaseType()}};
  bool movedModels = false;
  const bool stable = trialFault(sides, 0, y, this->P_, this->T_, StreamTwo::isLiquidLiquid,
                                 nullptr, *scratch_, movedModels, false)
                          .empty();
  if (movedModels) FlashVerdict::residualMaximum(*this);
  return stable;
}

template <class F>
void StreamTwo<F>::fractionBySetPoint_() {
  if constexpr (!StreamTwo::hasKValueUnknowns) {
    // At a fixed T the K-values are fixed and the set-point's residual is
    // nearly linear in the fraction: secant steps from the lever between
    // all liquid and all vapour. The split's residual moves little with the
    // fraction where the feed's minor components are few, which is where
    // the set-point needs it.
    const double kept = this->alfa_.value();
    const auto residualAt = [&](double alfa) {
      this->alfa_ = Value(alfa);
      FlashVerdict::residualMaximum(*this);
      return this->solver().F()[0];
    };
    const double start = residualAt(kept);
    double a = 0.0;
    double fa = residualAt(a);
    double b = 1.0;
    double fb = residualAt(b);
    for (int k = 0; k < fractionSteps && fb != fa; ++k) {
      const double next = b - fb * (b - a) / (fb - fa);
      if (!(next >= 0.0 && next <= 1.0)) break;
      a = b;
      fa = fb;
      b = next;
      fb = residualAt(b);
      if (std::fabs(b - a) <= fractionWidth) break;
    }
    if (!(std::fabs(fb) < std::fabs(start) && b >= 0.0 && b <= 1.0)) b = kept;
    residualAt(b);
  }
}

// The class instances are declared extern in the header: each member
// defined here is instantiated here.
#define VUREX_STREAM_TWO_TEMPERATURE_SEARCH(F)                                                     \
  template double StreamTwo<F>::flashModeResidualAt_(double, int, PtStart, bool*);                 \
  template bool StreamTwo<F>::heldPhaseAnswer_();                                                  \
  template bool StreamTwo<F>::ptAnswer_(bool);                                                     \
  template bool StreamTwo<F>::solveForTemperature_();                                              \
  template bool StreamTwo<F>::searchTemperature_();                                                \
  template typename StreamTwo<F>::PtStart StreamTwo<F>::searchStart_(bool, bool) const;            \
  template void StreamTwo<F>::forgetSearched_();                                                   \
  template bool StreamTwo<F>::splitStable_();                                                      \
  template bool StreamTwo<F>::edgeVerifiedBeyond_();                                               \
  template std::optional<StreamTwo<F>::OneSidedSearch> StreamTwo<F>::oneSidedSearch_() const;      \
  template void StreamTwo<F>::noteSearched_(double, double, bool);                                 \
  template bool StreamTwo<F>::setPointBeyondBounds_();                                             \
  template std::string StreamTwo<F>::beyondBoundsReason_(bool, double, double, bool, double)       \
      const;                                                                                       \
  template std::string StreamTwo<F>::solverMessage(int);                                           \
  template double StreamTwo<F>::frozenSetPointSlope_(int);                                         \
  template void StreamTwo<F>::fractionBySetPoint_();

VUREX_STREAM_TWO_TEMPERATURE_SEARCH(FlashVl)
VUREX_STREAM_TWO_TEMPERATURE_SEARCH(FlashVlT)
VUREX_STREAM_TWO_TEMPERATURE_SEARCH(FlashVlTx)
VUREX_STREAM_TWO_TEMPERATURE_SEARCH(FlashLlTx)
