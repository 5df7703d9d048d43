/*
 * Adds vapour heat and liquid volume to an Antoine saturation model. The property calls forward to
 * two routes made once in the constructor.
 */
#include "vurex/components/Pdippr.h"

using Vurex::Value;

namespace {
// clang-format off
constexpr AntoineSaturation::Traces traces{
    .psat = "pdippr::psat", .dhvl = "pdippr::dhvl", .hl = "pdippr::hl", .sl = "pdippr::sl", .cpl = "pdippr::cpl",
    .hlEntered = false,
    .hlParts = {.level = 4, .labels = {"p1 = ", " hv(TT, p1) = ", " dhvl(TT) = "}},
    .cplParts = {.level = 3, .labels = {"cpv(TT, p1) = ", " dhvl(TT) = ", " derT = "}}};
// clang-format on
} // namespace

pdippr::pdippr(const Value& dhvl0, const AntoineSet& antoine, Parameters cp)
    : AntoineSaturation(dhvl0, antoine, traces) {
  // RouteHeatVaporVolp stores this pointer and reads dh0 and dg0 through it later, so the object
  // must stay at its address while the route lives.
  const ComponentInterface* owner = this;
  heatVapor_ = std::make_unique<RouteHeatVaporVolp>(owner, std::move(cp));
  volumeLiquid_ = std::make_unique<RouteVolumeLiquidWater>(owner);
}

pdippr::~pdippr() = default;

// The result depends on T alone; sv also needs P above 0 Pa.
Value pdippr::hv(const Value& T, const Value& P) const {
  return heatVapor_->hv(T, P);
}
Value pdippr::sv(const Value& T, const Value& P) const {
  return heatVapor_->sv(T, P);
}
Value pdippr::cpv(const Value& T, const Value& P) const {
  return heatVapor_->cpv(T, P);
}
Value pdippr::rhol(const Value& T, const Value& P, double* drholdt, double* drholdp) const {
  return volumeLiquid_->rhol(T, P, drholdt, drholdp);
}
