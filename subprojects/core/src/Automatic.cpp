#include "vurex/core/Automatic.h"

#include "vurex/core/ObjectiveNleAd.h"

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
  if (auto* scaled = dynamic_cast<ObjectiveNleAd*>(objective_)) {
    VUREX_TRACE(verbosity_, 2, self, "f.size = " << scaled->size());
    scaled->init(x_.data());
  }
  return verifyAt_(self, J, true);
}
