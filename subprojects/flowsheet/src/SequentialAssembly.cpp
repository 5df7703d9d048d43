/*
 * Keeps the assignments that an iterative solution repeats, each tying a Value to its newly
 * computed right-hand side, together with cut pairs of streams stored by tag. On the first pass
 * makeAssignment appends an Assignment and its Scaler; on later passes the caller's position walks
 * the same list and the right-hand sides are refreshed, so the calls must come in an unchanged
 * order. The methods deltaseq and largestRelativeDelta measure how far the two sides still differ,
 * and directstep moves them together under the shared damping and step limit.
 */
#include "vurex/flowsheet/SequentialAssembly.h"

#include "Invariant.h"
#include "vurex/utility/CallerTrail.h"

#include <algorithm>

using Vurex::Value;
using Vurex::Flowsheet::requireInvariant;
using Vurex::Utility::withCallerTrail;

namespace {

// `text` with every "[i]" replaced by "[index]".
std::string expand(std::string text, int index) {
  const std::string pattern = "[i]";
  const std::string replacement = "[" + std::to_string(index) + "]";
  // Searching from the start again still ends, because the replacement, "[3]" for index 3, does
  // not contain the pattern.
  for (std::size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern))
    text.replace(at, pattern.size(), replacement);
  return text;
}

} // namespace

SequentialAssembly::SequentialAssembly() = default;

SequentialAssembly::~SequentialAssembly() {
  VUREX_TRACE(verbosity_, 3, "SequentialAssembly::~SequentialAssembly", "Entered");
}

void SequentialAssembly::addCutPair(const std::string& tag, Stream* out, Stream* in) {
  // A second pair under the same tag replaces and destroys the first.
  cuts_[tag] = std::make_unique<CutPair>(out, in);
}

void SequentialAssembly::removeCutPair(const std::string& tag) {
  cuts_.erase(tag);
}

void SequentialAssembly::makeAssignment(AssignmentPosition& position, Value& lhs, const Value& rhs,
                                        const std::string& tag, const std::string& text, int index,
                                        Scaler::Mode mode, double xmin, double xmax,
                                        const Value& weight) {
  constexpr const char* self = "SequentialAssembly::makeAssignment";
  withCallerTrail(self, [&] {
    if (position == ass_.end()) {
      auto scaler = std::make_unique<Scaler>(mode, xmin, xmax, 1.0, 10.0);
      auto assignment = std::make_unique<Assignment>(lhs, rhs, tag);
      assignment->oldLHS = rhs;
      assignment->expression = expand(text, index);
      // The input state must be saved before clearInput below wipes it from the variable.
      assignment->heldInput = lhs.input();
      ass_.push_back(std::move(assignment));
      scalers_.push_back(std::move(scaler));
      lhs.clearInput();
      lhs.setOutput();
      VUREX_TRACE(verbosity_, 4, self,
                  "Setting lhs as " << ass_.size() << "-th variable with scaling = "
                                    << Scaler::Mode::entry(mode).first << "[" << xmin << ", "
                                    << xmax << "]");
      return;
    }
    Assignment& assignment = **position;
    if (isAssignmentEnabled(position)) {
      VUREX_TRACE(verbosity_, 4, self, "Assigning " << rhs << " - was " << assignment.RHS);
      assignment.RHS = rhs;
    } else {
      VUREX_TRACE(verbosity_, 4, self, "Assigning " << lhs << " since Assignment is inactive");
      // An inactive assignment is given its own left side, so the two sides agree and it asks for
      // no change.
      assignment.RHS = lhs;
    }
    assignment.weight = weight;
    ++position;
  });
}

double SequentialAssembly::deltaseq() const {
  double sum = 0.0;
  for (const auto& assignment : ass_)
    sum += assignment->delta();
  VUREX_TRACE(verbosity_, 4, "SequentialAssembly::deltaseq",
              "Total error of the " << ass_.size() << " Assignments = " << sum);
  return sum;
}

// Reports the worst single assignment where deltaseq reports the sum; without assignments both
// return 0.
double SequentialAssembly::largestRelativeDelta() const {
  double largest = 0.0;
  for (const auto& assignment : ass_)
    largest = std::max(largest, assignment->relativeDelta());
  return largest;
}

void SequentialAssembly::directstep() {
  constexpr const char* self = "SequentialAssembly::directstep";
  VUREX_TRACE(verbosity_, 3, self,
              "Entered with damping = " << damping_ << " and maximum relative step change = "
                                        << maxRelativeStepChange_);
  withCallerTrail(self, [&] {
    for (const auto& assignment : ass_)
      assignment->directstep(damping_, maxRelativeStepChange_);
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

// Accepts 0 up to but not including 1; the checks come before the member is written.
void SequentialAssembly::setMaxRelativeStepChange(double c) {
  constexpr const char* self = "SequentialAssembly::setMaxRelativeStepChange";
  requireInvariant(c >= 0.0, self, "c >= zero", "SequentialAssembly");
  requireInvariant(c < 1.0, self, "c < one", "SequentialAssembly");
  maxRelativeStepChange_ = c;
}
