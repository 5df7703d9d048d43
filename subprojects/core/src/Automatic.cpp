#include "vurex/core/Automatic.h"

#include "vurex/core/ObjectiveNleAuto.h"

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
  // Start from the unknowns' present values: an objective over model values
  // can give them back itself.
  if (auto* automatic = dynamic_cast<ObjectiveNleAuto*>(objective_)) {
    VUREX_TRACE(verbosity_, 2, function, "f.size = " << automatic->size());
    automatic->init(x_.data());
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
