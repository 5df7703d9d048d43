// The multi-stream exchanger's bracketed solve: the wall temperature
// between the inlet temperatures, each outlet between its inlet and the
// wall, for the cases Newton's method does not bring home.

#include "vurex/core/BracketHalving.h"
#include "vurex/units/MultiExchanger.h"

#include "OutletPhases.h"
#include "VerifiedSolveCode.h"

#include "vurex/core/Engineering.h"
#include "vurex/persistency/Cast.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/UnitSolverTolerances.h"
#include "vurex/utility/SmartEnum.h"

#include <algorithm>
#include <cmath>
#include <limits>

using Vurex::Value;
using Vurex::Core::Bracket;
using Vurex::Core::halveBracket;
using Vurex::Units::verifiedSolveCode;
using Vurex::Utility::FlashMode;

namespace {

constexpr const char* self = "MultiExchanger::go";

// The outlet approach is a e^z, z in [deepest, 0]: e^-700 is near the
// smallest normal double.
constexpr double deepest = -700.0;
constexpr double zWidth = Vurex::Units::UnitSolverTolerances::approachExponentWidth;
constexpr double tsWidth = Vurex::Units::UnitSolverTolerances::bracketTemperatureWidth;
constexpr int maxHalvings = Vurex::Units::UnitSolverTolerances::bracketHalvings;

} // namespace

bool MultiExchanger::bracketCouple_(std::size_t i) {
  Stream& si = *inStreams_[i];
  Stream& so = *outStreams_[i];
  auto& out = so.totalProperties(self);
  const Value a = si.temperature - Ts;
  inletApproach[i] = a;
  so.pressure = P[i];
  if (out.ndot.value() <= zeroFlow || a.value() == 0.0) {
    outletApproach[i] = a;
    calculateAverage(MTDoption.value(), a, a, MTD[i]);
    duty[i] = Value(0.0, "W");
    so.temperature = si.temperature;
    so.setFlash(FlashMode::PT);
    so.go(1, 0);
    return true;
  }
  // The balance of the couple, oriented to rise with z.
  const double orientation = a.value() > 0.0 ? 1.0 : -1.0;
  const auto balance = [&](double z) {
    const Value b = a * std::exp(z);
    outletApproach[i] = b;
    calculateAverage(MTDoption.value(), a, b, MTD[i]);
    duty[i] = U[i] * A * MTD[i] + Qoffset[i];
    const Value Qr = reactionHeat_(i);
    so.temperature = Ts + b;
    so.setFlash(FlashMode::PT);
    so.go(1, 0);
    return orientation * (out.H * out.ndot - (hfluxin[i] - duty[i] - Qr)).value();
  };
  Bracket b{};
  b.lo = deepest;
  b.hi = 0.0;
  b.flo = balance(b.lo);
  b.fhi = balance(b.hi);
  if (b.flo > 0.0 && b.fhi >= 0.0 && (U[i] * A).value() > 0.0) {
    // The root lies below e^deepest: the outlet meets the wall to the last
    // bit, and the couple's duty is what cooling or warming it to the wall
    // gives; its mean difference follows from that duty.
    outletApproach[i] = a * 0.0;
    const Value Qr = reactionHeat_(i);
    so.temperature = Ts;
    so.setFlash(FlashMode::PT);
    so.go(1, 0);
    duty[i] = hfluxin[i] - Qr - out.H * out.ndot;
    MTD[i] = (duty[i] - Qoffset[i]) / (U[i] * A);
    return true;
  }
  if (!(b.flo <= 0.0 && b.fhi >= 0.0)) return false;
  if (halveBracket(b, balance, zWidth, maxHalvings) < 0) return false;
  balance(-b.flo <= b.fhi ? b.lo : b.hi);
  return true;
}

double MultiExchanger::wallBalanceAt_(double ts) {
  Ts = Value(ts, "K");
  Value balance(0.0, "W");
  for (std::size_t i = 0; i < inStreams_.size(); ++i) {
    if (!bracketCouple_(i)) return std::numeric_limits<double>::quiet_NaN();
    auto& out = outStreams_[i]->totalProperties(self);
    if (out.ndot.value() > zeroFlow) balance += duty[i] + reactionHeat_(i);
  }
  return (balance - netDuty).value();
}

bool MultiExchanger::bracketAndPolish_() {
  if (hasEquilibria_ || option.value() != "UA") return false;
  for (const Quantity& q : Qoffset)
    if (q.value() != 0.0) return false;
  double coldest = inStreams_.front()->temperature.value();
  double hottest = coldest;
  for (const Stream* s : inStreams_) {
    coldest = std::min(coldest, s->temperature.value());
    hottest = std::max(hottest, s->temperature.value());
  }
  // The wall's balance falls as the wall warms: halved as its negative,
  // which rises.
  const auto rising = [&](double ts) { return -wallBalanceAt_(ts); };
  Bracket b{};
  b.lo = coldest;
  b.hi = hottest;
  b.flo = rising(b.lo);
  b.fhi = rising(b.hi);
  if (!(b.flo <= 0.0 && b.fhi >= 0.0)) return false;
  if (halveBracket(b, rising, tsWidth, maxHalvings) < 0) return false;
  const double ts = -b.flo <= b.fhi ? b.lo : b.hi;
  const auto settle = [&] {
    for (Stream* so : outStreams_)
      so->resetErrors();
    wallBalanceAt_(ts);
  };
  settle();
  // Newton's method again from the bracketed state, kept only where it
  // converges inside the bounds; else the bracketed state is restored, its
  // unknowns first where Newton's method was dropped midway.
  std::vector<double> bracketed(solver_.size());
  init(bracketed.data());
  // An iterate, or already the estimate of its start, may reach states the
  // properties refuse: that Newton's method is dropped like one that ends
  // outside the bounds.
  int code = 0;
  bool thrown = false;
  try {
    for (Stream* so : outStreams_) {
      so->setFlash(FlashMode::PH);
      so->estimate(so->pressure, so->temperature);
    }
    init(solver_.x());
    code = verifiedSolveCode(solver_, solver_.solve());
  } catch (const ErrorRunTime&) {
    thrown = true;
  }
  NITER_Exchanger = NITER_Exchanger.value() + solver_.iterations();
  bool inside =
      !thrown && code == 0 && !solver_.failed() && Ts.value() >= coldest && Ts.value() <= hottest;
  for (std::size_t i = 0; inside && i < inStreams_.size(); ++i) {
    const double b = outletApproach[i].value();
    const double a = inStreams_[i]->temperature.value() - Ts.value();
    inside = a >= 0.0 ? b >= 0.0 && b <= a : b <= 0.0 && b >= a;
  }
  // Its outlets' phases stand as their own flashes leave them at the
  // bracketed state only where their verdicts stand.
  inside = inside && Vurex::Units::outletVerdictFault(outStreams_).empty();
  if (thrown) restoreStart_(bracketed);
  if (!inside) settle();
  return true;
}
