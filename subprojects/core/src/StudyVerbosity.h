#pragma once
// Lowers the global verbosity for the calculations of a study, so a round
// traces less than a single calculation does, and raises it again however the
// calculation ends.

#include "vurex/utility/Diagnostic.h"

namespace study {

class QuieterCalculation {
 public:
  explicit QuieterCalculation(int by) : by_(by) { globalVerbosity -= by_; }
  ~QuieterCalculation() { globalVerbosity += by_; }
  QuieterCalculation(const QuieterCalculation&) = delete;
  QuieterCalculation& operator=(const QuieterCalculation&) = delete;

 private:
  int by_;
};

} // namespace study
