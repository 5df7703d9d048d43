#include "vurex/components/Pdippr.h"

#include "RouteSupport.h"
#include "Saturation.h"

using namespace routes;

pdippr::pdippr(const Value& dhvl0, const AntoineSet& antoine, Parameters cp)
    : antoine_(antoine), dhvl0_(saturation::heatAtZeroKelvin(dhvl0)) {
  const ComponentInterface* self = this;
  heatVapor_ = std::make_unique<RouteHeatVaporVolp>(self, std::move(cp));
  volumeLiquid_ = std::make_unique<RouteVolumeLiquidWater>(self);
}

pdippr::~pdippr() = default;

Value pdippr::psat(const Value& T, double* dpsatdt, double* d2psatdt2) const {
  try {
    return saturation::vapourPressure(antoine_, dhvl0_, T, dpsatdt, d2psatdt2);
  } catch (Error& e) {
    e.appendCaller("pdippr::psat");
    throw;
  }
}

Value pdippr::dhvl(const Value& T, double* ddhvldt) const {
  try {
    return saturation::heatOfVaporisation({*this, *this, *this, *this}, dhvl0_, T, ddhvldt,
                                          verbosity_, "pdippr::dhvl");
  } catch (Error& e) {
    e.appendCaller("pdippr::dhvl");
    throw;
  }
}

Value pdippr::hl(const Value& T, const Value&) const {
  try {
    const Value p1 = psat(T);
    const Value h = hv(T, p1);
    const Value dh = dhvl(T);
    VUREX_TRACE(verbosity_ - 10, 4, "pdippr::hl",
                "p1 = " << p1 << " hv(TT, p1) = " << h << " dhvl(TT) = " << dh);
    return h - dh;
  } catch (Error& e) {
    e.appendCaller("pdippr::hl");
    throw;
  }
}

Value pdippr::sl(const Value& T, const Value&) const {
  try {
    return saturation::liquidEntropy(*this, *this, T);
  } catch (Error& e) {
    e.appendCaller("pdippr::sl");
    throw;
  }
}

Value pdippr::cpl(const Value& T, const Value&) const {
  try {
    double derT = 0.0;
    const Value dh = dhvl(T, &derT);
    const Value cp = cpv(T, referencePressure);
    VUREX_TRACE(verbosity_ - 10, 3, "pdippr::cpl",
                "cpv(TT, p1) = " << cp << " dhvl(TT) = " << dh << " derT = " << derT);
    return cp - make(derT, joulePerKmolKelvin());
  } catch (Error& e) {
    e.appendCaller("pdippr::cpl");
    throw;
  }
}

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
