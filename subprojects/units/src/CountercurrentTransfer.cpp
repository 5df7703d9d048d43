#include "vurex/units/CountercurrentTransfer.h"
#include "vurex/units/UnitSolverTolerances.h"

#include <cmath>

namespace Vurex::Units {

namespace {

constexpr double noHeight = UnitSolverTolerances::noHeight;

bool parallel(const Value& KPP) {
  return std::fabs(KPP.value() - 1.0) < parallelLines;
}

} // namespace

Value liquidOutletFraction(const TransferLines& l, const Value& H) {
  const Value KPP = l.K * l.PP;
  if (parallel(KPP)) return l.PP * l.yin + (l.xin - l.PP * l.yin) / (1.0 + l.A * H);
  const double expon = std::exp(((KPP - 1.0) * l.A * H).value());
  // Above 1 the exponential is divided out, so that a large one cannot
  // overflow into inf / inf.
  const Value Q =
      expon > 1.0
          ? (l.yin * l.PP * (KPP - 1.0) + l.xin * (1.0 - KPP) / expon) / (1.0 / expon - KPP)
          : (l.yin * l.PP * (KPP - 1.0) * expon + l.xin * (1.0 - KPP)) / (1.0 - KPP * expon);
  return l.PP * l.yin + Q;
}

// Solving the rating for exp((K PP - 1) A H) gives
//   E = (xout - PP yin + (K PP - 1) xin) / (PP (K xout - yin)),
// and for parallel lines 1 + A H = (xin - PP yin) / (xout - PP yin).
RequiredHeight requiredHeight(const TransferLines& l, const Value& xout) {
  using Verdict = RequiredHeight::Verdict;
  const Value KPP = l.K * l.PP;
  RequiredHeight result;
  if (parallel(KPP)) {
    const Value approach = xout - l.PP * l.yin;
    if (approach.value() == 0.0) return result;
    result.H = (l.xin - xout) / (l.A * approach);
  } else {
    const Value denominator = l.PP * (l.K * xout - l.yin);
    if (denominator.value() == 0.0) return result;
    const Value E = (xout - l.PP * l.yin + (KPP - 1.0) * l.xin) / denominator;
    if (!(E.value() > 0.0) || !std::isfinite(E.value())) return result;
    // The liquid's inlet fraction itself: E is 1 up to the rounding of its
    // terms, which must not turn into a height below zero.
    result.H = log(E) / (l.A * (KPP - 1.0));
    if (std::fabs(std::log(E.value())) < noHeight) result.H = 0.0 * result.H;
  }
  if (!std::isfinite(result.H.value())) return result;
  result.verdict = result.H.value() < 0.0 ? Verdict::negative : Verdict::found;
  return result;
}

} // namespace Vurex::Units
