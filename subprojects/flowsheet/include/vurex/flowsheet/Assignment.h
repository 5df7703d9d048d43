#pragma once
// Assignment: one torn variable of a flowsheet, "left side takes right side".
// The left side is a value of a stream or unit (not owned); the right side
// is copied in at every refresh. A direct step moves the left side toward
// the right side and remembers where it was, so that delta() measures the
// change of the last step relative to the size of the values.

#include <string>

#include "vurex/utility/Diagnostic.h"
#include "vurex/value/Value.h"

class Assignment : public Diagnostic {
 public:
  Assignment(Vurex::Value& lhs, const Vurex::Value& rhs, std::string tag);
  ~Assignment() override = default;
  Assignment(const Assignment&) = delete;
  Assignment& operator=(const Assignment&) = delete;

  // |RHS - oldLHS| / (|0.5 (RHS + oldLHS)| + 1), in SI values.
  double delta() const;
  // |RHS - oldLHS| / max(|RHS|, |oldLHS|), 0 where the two are equal: the
  // change of a small value (a stage cut of a few parts per million) as
  // plainly as that of a large one.
  double relativeDelta() const;
  // Moves the left side by (RHS - LHS)(1 - damping); unless
  // maxRelativeStepChange is exactly 1 the step is limited to
  // |maxRelativeStepChange x LHS| (limitStep). oldLHS takes the old LHS.
  void directstep(double damping, double maxRelativeStepChange);

  // "derives it from <expression> (<tag>)": what the left side is made of,
  // as "new" names it when it refuses a number given for it.
  std::string derivedFrom() const { return "derives it from " + expression + " (" + tag + ")"; }

  std::string tag;
  Vurex::Value& LHSP;
  Vurex::Value RHS;
  Vurex::Value oldLHS;
  Vurex::Value weight;
  std::string expression;
  // The left side is a function of inputs alone (a module's area from a
  // share of the total): derived again from them before a calculation
  // rather than solved for from where the last one left it.
  bool derivation = false;
  // The left side was flagged an input when the assignment was made (a
  // solver's unknown as the store keeps it).
  bool heldInput = false;
};
