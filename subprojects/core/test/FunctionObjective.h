#pragma once
// A hand-written objective for the solver tests: residuals and (optionally)
// the Jacobian from plain functions, with a record of what the solver asked.

#include "vurex/core/JacobianMatrix.h"
#include "vurex/core/ObjectiveNleInterface.h"

#include <functional>
#include <vector>

class FunctionObjective : public ObjectiveNleInterface {
 public:
  using Residuals = std::function<void(const double* x, double* f)>;
  // Writes J(r, c) through set(r, c, value).
  using Jacobian =
      std::function<void(const double* x, const std::function<void(int, int, double)>& set)>;

  FunctionObjective(int n, Residuals residuals, Jacobian jacobian = {})
      : ObjectiveNleInterface("function"), n_(n), residuals_(std::move(residuals)),
        jacobian_(std::move(jacobian)) {}

  void operator()(double* x, double* f, JacobianMatrix* J) override {
    points.emplace_back(x, x + n_);
    residuals_(x, f);
    if (!J) return;
    ++jacobians;
    J->zero();
    jacobian_(x, [J](int r, int c, double v) { J->setElement(r, c, v); });
  }
  void scalex(double*) override { ++scalexCalls; }
  void unscalex(double* x) override {
    ++unscalexCalls;
    lastUnscaled.assign(x, x + n_);
  }

  std::vector<std::vector<double>> points; // every point evaluated
  int jacobians = 0;
  int scalexCalls = 0;
  int unscalexCalls = 0;
  std::vector<double> lastUnscaled;

 private:
  int n_;
  Residuals residuals_;
  Jacobian jacobian_;
};
