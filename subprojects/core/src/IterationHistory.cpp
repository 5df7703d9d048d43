/*
 * Keeps a table of iterations: callers register values to follow, then each new row stores x and
 * the current number of each followed value. Two shared histories live in function-local statics,
 * built on first call.
 */
#include "vurex/core/IterationHistory.h"

#include <utility>

using Vurex::Value;

IterationHistory::IterationHistory(std::string name) : name_(std::move(name)) {}

// Only the pointer is kept, so the value must outlive later addRow calls. Rows added earlier stay
// shorter.
void IterationHistory::track(const Value* value, std::string name) {
  values_.push_back(value);
  names_.push_back(std::move(name));
}

void IterationHistory::addRow(double x) {
  std::vector<double>& row = rows_.emplace_back();
  row.reserve(1 + values_.size());
  row.push_back(x);
  for (const Value* value : values_)
    row.push_back(value->value());
}

IterationHistory& sequentialIterations() {
  static IterationHistory history("Sequential iterations");
  return history;
}

IterationHistory& simultaneousIterations() {
  static IterationHistory history("Simultaneous iterations");
  return history;
}

namespace {

// Both histories exist before the program's entry, as the flowsheet's task
// runner expects.
struct IterationHistoriesInitializer {
  IterationHistoriesInitializer() {
    sequentialIterations();
    simultaneousIterations();
  }
};
const IterationHistoriesInitializer iterationHistoriesInitializer;

} // namespace
