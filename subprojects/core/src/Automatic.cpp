#include "vurex/core/Automatic.h"

#include "vurex/core/ObjectiveNleAd.h"

double Automatic::calculateF() {
  (*objective_)(x_.data(), F_.data(), nullptr);
  ++residualEvaluations_;
  return ssq(F_.data());
}

double Automatic::calculateFJ() {
  (*objective_)(x_.data(), F_.data(), &J_);
  ++jacobianEvaluations_;
  return ssq(F_.data());
}

ResidualMaximum Automatic::verifySolution() {
  static const char* const function = "Automatic::verifySolution";
  VUREX_TRACE(verbosity_, 2, function, "Entered with size = " << n_);
  // A scaled objective starts from its unknowns' present (physical) values,
  // which scalex then maps; any other objective is checked at x as it is.
  if (auto* scaled = dynamic_cast<ObjectiveNleAd*>(objective_)) {
    VUREX_TRACE(verbosity_, 2, function, "f.size = " << scaled->size());
    scaled->init(x_.data());
  }
  objective_->scalex(x_.data());
  (*objective_)(x_.data(), F_.data(), &J_);
  objective_->unscalex(x_.data());
  for (int i = 0; i < n_; ++i)
    VUREX_TRACE(verbosity_, 3, function, "F_[" << i << "] = " << F_[i]);
  const ResidualMaximum largest = largestResidual();
  VUREX_TRACE(verbosity_, 3, function, largest.index << "-th residual is max = " << largest.value);
  return largest;
}
