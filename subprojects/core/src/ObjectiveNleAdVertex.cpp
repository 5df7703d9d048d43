#include "vurex/core/ObjectiveNleAdVertex.h"

#include "vurex/utility/Error.h"

ObjectiveNleAdVertex::ObjectiveNleAdVertex(const std::string& name) : ObjectiveNleAd(name) {}

void ObjectiveNleAdVertex::operator()(double* x, double* f, JacobianMatrix* J) {
  VUREX_TRACE(adVerbosity(), 3, "ObjectiveNleAdVertex::operator ()", "Entered for " << name());
  try {
    ActiveStateGuard guard(*this);
    prepare_(x, J);
    calculateResidualsLocal();
    packResults_(x, f, J);
  } catch (Error& e) {
    e.appendCaller("ObjectiveNleAdVertex::operator ()");
    throw;
  }
}

void ObjectiveNleAdVertex::unscalex(double* x) {
  const unsigned n = size();
  for (unsigned i = 0; i < n; ++i)
    x[i] = scaler_[i].x(x[i]);
  ActiveStateGuard guard(*this);
  openActiveState_(static_cast<int>(n));
  assignUnknowns(x);
  clearderivatives();
}

unsigned ObjectiveNleAdVertex::calculateResiduals(std::vector<Value>& y, unsigned offset) {
  static const char* const function = "ObjectiveNleAdVertex::calculateResiduals";
  const int v = adVerbosity();
  const unsigned n = size();
  VUREX_TRACE(v, 3, function, "Entered for " << name() << " with size = " << n);
  for (unsigned i = offset; i < offset + n; ++i) {
    VUREX_TRACE(v, 4, function,
                "copying the value of " << residuals[i - offset] << " into " << i
                                        << "-th element = " << y[i]);
    y[i] = residuals[i - offset];
  }
  VUREX_TRACE(v, 4, function, "done for " << name());
  return n;
}
