/*
 * Supplies the trace names of the dippr bundle and ties its heat and density routes to the object
 * they belong to.
 */
#include "vurex/components/Dippr.h"

using Vurex::Value;

namespace {
// clang-format off
constexpr AntoineSaturation::Traces traces{
    .psat = "dippr::psat", .dhvl = "dippr::dhvl", .hl = "dippr::hl", .sl = "dippr::sl", .cpl = "dippr::cpl",
    .hlEntered = true,
    .hlParts = {.level = 3, .labels = {"psat = ", " hv = ", " dhvl = "}},
    .cplParts = {}};
// clang-format on
} // namespace

// Each route has its own component_, hence the qualified names. Both must be set before a route
// reads dh0 or dg0 through its pointer.
dippr::dippr(const Value& dhvl0, const AntoineSet& antoine)
    : AntoineSaturation(dhvl0, antoine, traces) {
  const ComponentInterface* owner = this;
  RouteHeatVaporDippr::component_ = owner;
  RouteVolumeLiquidDippr::component_ = owner;
}
