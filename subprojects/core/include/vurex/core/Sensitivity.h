#pragma once
// A sensitivity study: calculates a case once for every point of a grid of
// values of its controlled quantities and records a row per round (time,
// errors, warnings, iterations, the controlled and monitored values).
//
// Controlled variable j (input order) has points_j grid values; the grid's
// ordering gets the counts in reverse input order, so the last variable
// varies fastest and Ordering::coordinate(round, j) is variable j's index.
// The order "boustrophedon" walks a reflected Gray code, "quasi-spiral" a
// spiral around the grid's centre, anything else the nested loops.
//
// Every round starts from the converged values of the last round that ended
// without errors: the study keeps one snapshot of the case (Object::push),
// renewed after every error-free round and restored (and kept) after a
// failing one. After every round all rows so far are written to the results
// file, so an interrupted study leaves the rounds it performed.

#include <memory>
#include <string>

#include "vurex/core/Ordering.h"
#include "vurex/core/SensitivityInput.h"
#include "vurex/core/SensitivityResult.h"
#include "vurex/utility/Diagnostic.h"

class Model;

class Sensitivity : public SensitivityInput, public SensitivityResult, public Diagnostic {
 public:
  // Takes over the input and builds the ordering of its grid. A grid without
  // a controlled variable, or with a variable of no points, gets no ordering;
  // execute() refuses it.
  Sensitivity(SensitivityInput input, std::string resultsFile);
  ~Sensitivity() override;
  Sensitivity(const Sensitivity&) = delete;
  Sensitivity& operator=(const Sensitivity&) = delete;

  // The case to calculate; not owned.
  void setModel(Model* model) { model_ = model; }

  // Performs the rounds from startinground to the last. Raises ErrorRunTime
  // "Sensitivity not defined" (invalid input or grid), "Model error" (no
  // model) or "Starting round outside upper limit"; errors of the paths, the
  // units and the calculation pass on. The rows performed before an error
  // stay in `rows`.
  void execute();

  // Appends the row of `round`, taking `time` (s) and reading the model.
  void addResult(int round, double time);

  // Null when the grid was refused.
  Ordering* ordering() { return ordering_.get(); }
  const std::string& resultsFile() const { return resultsFile_; }

 private:
  // Sets every controlled quantity to its grid value of `round`; returns
  // the round's description "[<path> = <quantity> ...]".
  std::string setControlled_(int round);
  void reportMonitoredNaN_();

  Model* model_ = nullptr;
  std::unique_ptr<Ordering> ordering_;
  std::string resultsFile_;
};
