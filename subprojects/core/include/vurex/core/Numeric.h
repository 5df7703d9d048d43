#pragma once
// Numeric: the Jacobian mixin of the solvers that works by forward finite
// differences of the residuals, for small hand-written objectives.
//
// Column i is (F(x + h·e_i) - F(x))/h with h = (x_i + 1e-4)·1.0001 - x_i;
// where that step vanishes (x_i close to -1.0001) it is replaced by
// 1.0001e-4·max(1, |x_i|), so that the column stays finite. Every element,
// zeros included, is written with setElement.

#include "vurex/core/SolverNleInterface.h"

class Numeric : public virtual SolverNleInterface {
 public:
  explicit Numeric(ObjectiveNleInterface* objective) : SolverNleInterface(objective) {}

  void resize(int n) override;
  double calculateFJ() override;
  ResidualMaximum verifySolution() override;

 private:
  std::vector<double> Fperturbed_; // residuals at the perturbed point
};
