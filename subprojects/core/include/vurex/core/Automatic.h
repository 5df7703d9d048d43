#pragma once
// Automatic: the Jacobian mixin of the solvers that takes the Jacobian from
// the automatic derivatives the objective packs itself, in one evaluation.

#include "vurex/core/SolverNleInterface.h"

class Automatic : public virtual SolverNleInterface {
 public:
  explicit Automatic(ObjectiveNleInterface* objective) : SolverNleInterface(objective) {}

  double calculateFJ() override;
  ResidualMaximum verifySolution() override;
  ResidualMaximum verifyResiduals() override;
  // For an objective whose check starts from its unknowns: scalex and
  // unscaleEvaluated from their present values.
  bool settleUnknowns() override;

 private:
  ResidualMaximum verify_(const char* self, JacobianMatrix* J);
};
