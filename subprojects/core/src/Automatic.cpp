#include "vurex/core/Automatic.h"

#include "vurex/core/ObjectiveNleInterface.h"

double Automatic::calculateFJ() {
  (*objective_)(x_.data(), F_.data(), &jacobian_());
  ++jacobianEvaluations_;
  return ssq(F_.data());
}

ResidualMaximum Automatic::verifySolution() {
  return verify_("Automatic::verifySolution", &jacobian_());
}

ResidualMaximum Automatic::verifyResiduals() {
  return verify_("Automatic::verifyResiduals", nullptr);
}

ResidualMaximum Automatic::verify_(const char* self, JacobianMatrix* J) {
  VUREX_TRACE(verbosity_, 2, self, "Entered with size = " << n_);
  // A scaled objective starts from its unknowns' present (physical) values,
  // which scalex then maps; any other objective is checked at x as it is.
  if (objective_->startAtUnknowns(x_.data())) VUREX_TRACE(verbosity_, 2, self, "f.size = " << n_);
  return verifyAt_(self, J, true);
}

bool Automatic::settleUnknowns() {
  double* x = x_.data();
  if (!objective_->startAtUnknowns(x)) return false;
  objective_->scalex(x);
  objective_->unscaleEvaluated(x);
  return true;
}
