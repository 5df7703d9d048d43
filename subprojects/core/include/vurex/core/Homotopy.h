#pragma once
// A homotopy run: walks a case from its current inputs to new ones in equal
// steps. At point i of n every controlled quantity is set (in SI, without
// derivatives, its input flag untouched) to start + (end - start) / (n - 1) * i
// and the case is calculated again from the state converged at the previous
// point. The first point whose calculation ends with errors stops the run and
// the case falls back to the last converged state (the starting state when
// point 0 fails).

#include "vurex/core/HomotopyInput.h"
#include "vurex/utility/Diagnostic.h"

class Model;

class Homotopy : public HomotopyInput, public Diagnostic {
 public:
  // Takes over the input.
  explicit Homotopy(HomotopyInput input);
  ~Homotopy() override;

  // The case to calculate; not owned.
  void setModel(Model* model) { model_ = model; }

  // Performs the points. 0 points calculate nothing. Raises ErrorRunTime for
  // no model ("Model error") and for a negative number of points or a single
  // one, which has no step; errors of the paths and the calculation pass on.
  void execute();

  // The point whose calculation ended with errors, or -1.
  int failedPoint() const { return failedPoint_; }

 private:
  Model* model_ = nullptr;
  int failedPoint_ = -1;
};
