#include "vurex/components/Dippr.h"

#include "RouteSupport.h"
#include "Saturation.h"

using namespace routes;

dippr::dippr(const Value& dhvl0, const AntoineSet& antoine)
    : antoine_(antoine), dhvl0_(saturation::heatAtZeroKelvin(dhvl0)) {
  const ComponentInterface* self = this;
  RouteHeatVaporDippr::component_ = self;
  RouteVolumeLiquidDippr::component_ = self;
}

Value dippr::psat(const Value& T, double* dpsatdt, double* d2psatdt2) const {
  try {
    return saturation::vapourPressure(antoine_, dhvl0_, T, dpsatdt, d2psatdt2);
  } catch (Error& e) {
    e.appendCaller("dippr::psat");
    throw;
  }
}

Value dippr::dhvl(const Value& T, double* ddhvldt) const {
  try {
    return saturation::heatOfVaporisation({*this, *this, *this, *this}, dhvl0_, T, ddhvldt,
                                          verbosity_, "dippr::dhvl");
  } catch (Error& e) {
    e.appendCaller("dippr::dhvl");
    throw;
  }
}

Value dippr::hl(const Value& T, const Value&) const {
  VUREX_TRACE(verbosity_ - 10, 2, "dippr::hl", "Entered with T = " << T);
  try {
    const Value ps = psat(T);
    const Value h = hv(T, ps);
    const Value dh = dhvl(T);
    VUREX_TRACE(verbosity_ - 10, 3, "dippr::hl",
                "psat = " << ps << " hv = " << h << " dhvl = " << dh);
    return h - dh;
  } catch (Error& e) {
    e.appendCaller("dippr::hl");
    throw;
  }
}

Value dippr::sl(const Value& T, const Value&) const {
  try {
    return saturation::liquidEntropy(*this, *this, T);
  } catch (Error& e) {
    e.appendCaller("dippr::sl");
    throw;
  }
}

Value dippr::cpl(const Value& T, const Value&) const {
  try {
    double derT = 0.0;
    dhvl(T, &derT);
    return cpv(T, referencePressure) - make(derT, joulePerKmolKelvin());
  } catch (Error& e) {
    e.appendCaller("dippr::cpl");
    throw;
  }
}
