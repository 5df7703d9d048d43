#pragma once
// The inputs a module sets alike on every one of its stages before each pass
// (an even share of its area and pressure drops, its permeate pressure and
// permeances) are the module's, not the stages': numbers it derives, which
// the case's record of what it derived keeps (FlowSheet::numbersSetOnParts).
// A stage whose number differs from the record was edited in the store,
// where "new" refuses it. Such an edit is no derived number to replace in
// silence: it is refused as "new" refuses it. Where the record holds no such
// number (a case stored before the stages' numbers were recorded, or a case
// already checked), after any pass the stages hold one value of each among
// them, and one whose value differs from the one most of its siblings hold
// (on a tie, from the value the module sets now) was edited.

#include <string>
#include <vector>

#include "vurex/value/Value.h"

class Model;

// One input a module sets on its stages: its tag on the stage and on the
// module ("A", "permeance[1]"), the value the module sets now, and the
// stages' numbers, in stage order.
struct StageInput {
  std::string tag;
  double set;
  std::vector<const Vurex::Value*> stages;
};

// The inputs a module sets on its stages, with the stages in order.
struct StageInputs {
  std::vector<Model*> stages;
  std::vector<StageInput> inputs;
};

// Gives each edited stage input of `module` as an error of its stage, in
// the words "new" gives ("GM.GM3.A = 50: not an input: GM derives it from
// GM.A"); whether there was any.
bool refuseEditedStageInputs(Model& module, const StageInputs& set);

// Gives each number that the module sets on a stage and that the stage
// refuses (an area share that rounds to 0 from a module area the module
// takes) as an error of that stage, in the words of the stage's own input
// check ("A = 0: Membrane area must be above 0"), before anything is
// calculated, on every route alike; whether there was any. A module that
// refuses its own inputs says so first, in its calculation.
bool refuseRefusedStageInputs(Model& module, const StageInputs& set);

// Every stage's number of every input of `set`.
std::vector<const Vurex::Value*> stageNumbers(const StageInputs& set);
