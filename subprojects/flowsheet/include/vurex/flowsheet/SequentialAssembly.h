#pragma once
// SequentialAssembly: the tear-stream machinery of a flowsheet. It keeps one
// CutPair per torn stream, keyed by the tag of the stream that enters the
// cut and iterated in ascending tag order; the assignments of the torn
// variables in creation order with one Scaler each (the scaling of the
// unknown in the simultaneous solution); and the direct substitution step
// with its damping and its maximum relative step change.
//
// Each sequence of makeAssignment calls starts at the first assignment: the
// n-th call of a sequence refreshes the n-th assignment, and calls beyond the
// end append new ones, so the assignments are made once and then reused.

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vurex/core/Scaler.h"
#include "vurex/flowsheet/Assignment.h"
#include "vurex/flowsheet/CutPair.h"
#include "vurex/utility/Diagnostic.h"

class SequentialAssembly : public virtual Diagnostic {
 public:
  // A position in the list of assignments, read and advanced by the calls
  // that build and refresh them; it stays valid while assignments are
  // appended.
  using AssignmentPosition = std::list<std::unique_ptr<Assignment>>::iterator;

  SequentialAssembly();
  ~SequentialAssembly() override;
  SequentialAssembly(const SequentialAssembly&) = delete;
  SequentialAssembly& operator=(const SequentialAssembly&) = delete;

  // Stores the cut record (out, in) under `tag`, replacing one stored there.
  void addCutPair(const std::string& tag, Stream* out, Stream* in);
  // Drops the record under `tag`; an unknown tag changes nothing.
  void removeCutPair(const std::string& tag);
  const std::map<std::string, std::unique_ptr<CutPair>>& cuts() const { return cuts_; }

  // At the end of the list: appends a new assignment (RHS = oldLHS = rhs),
  // its expression (`text` with every "[i]" replaced by "[index]"), its
  // Scaler (mode, xmin, xmax onto [1, 10]), and marks lhs as output and not
  // input. Otherwise refreshes the assignment at `position`: RHS takes rhs
  // (or the current lhs when the assignment is disabled) and weight takes
  // `weight`. Advances `position` past a refreshed assignment.
  void makeAssignment(AssignmentPosition& position, Vurex::Value& lhs, const Vurex::Value& rhs,
                      const std::string& tag, const std::string& text, int index, Scaler::Mode mode,
                      double xmin, double xmax, const Vurex::Value& weight);
  // The sequential error: the sum of delta() of every assignment.
  double deltaseq() const;
  // The largest relativeDelta() of the assignments, 0 without any.
  double largestRelativeDelta() const;
  // The direct step of every assignment in list order.
  void directstep();
  // Requires 0 <= c < 1.
  void setMaxRelativeStepChange(double c);
  // Whether the assignment at `position` takes part in the iteration.
  virtual bool isAssignmentEnabled(AssignmentPosition position) = 0;

  AssignmentPosition firstAssignment() { return ass_.begin(); }
  const std::list<std::unique_ptr<Assignment>>& assignments() const { return ass_; }
  const std::vector<std::unique_ptr<Scaler>>& scalers() const { return scalers_; }
  double damping() const { return damping_; }
  double maxRelativeStepChange() const { return maxRelativeStepChange_; }

 protected:
  double damping_ = 0.0;
  double maxRelativeStepChange_ = 1.0;
  std::map<std::string, std::unique_ptr<CutPair>> cuts_;
  std::list<std::unique_ptr<Assignment>> ass_;
  std::vector<std::unique_ptr<Scaler>> scalers_;
};
