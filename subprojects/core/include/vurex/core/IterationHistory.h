#pragma once
// IterationHistory: a named table of rows, one appended per step of an
// iterative solution: the step's number followed by the current values of
// the tracked quantities.
//
// Two process-wide histories exist from before the program's entry until
// exit: sequentialIterations ("Sequential iterations"), which the flowsheet's
// task runner extends after each vertex of a sequential pass, and
// simultaneousIterations ("Simultaneous iterations"), after each vertex it
// evaluates in a simultaneous pass.

#include <cstddef>
#include <string>
#include <vector>

#include "vurex/value/Value.h"

class IterationHistory {
 public:
  explicit IterationHistory(std::string name);

  // Adds a value whose number every later row records; the value is not
  // owned and must outlive the history's use.
  void track(const Vurex::Value* value, std::string name);
  // Appends the row: x, then the SI value of every tracked value in the
  // order of tracking.
  void addRow(double x);

  const std::string& name() const { return name_; }
  std::size_t rowCount() const { return rows_.size(); }
  const std::vector<double>& row(std::size_t i) const { return rows_.at(i); }

 private:
  std::vector<const Vurex::Value*> values_;
  std::vector<std::string> names_;
  std::vector<std::vector<double>> rows_;
  std::string name_;
};

// The two process-wide histories; built on their first use.
IterationHistory& sequentialIterations();
IterationHistory& simultaneousIterations();
