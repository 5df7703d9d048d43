#pragma once
// The inputs a module sets alike on every one of its stages before each pass
// (an even share of its area and pressure drops, its permeate pressure and
// permeances) are the module's, not the stages': after any pass the stages
// hold one value of each among them. A stage whose value differs from the
// one most of its siblings hold (on a tie, from the value the module sets
// now) was edited in the store, where "new" refuses it. Such an edit is no
// derived number to replace in silence: it is refused as "new" refuses it.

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

// Gives each edited stage input of `module` (stages in the order of
// `inputs`' numbers) as an error of its stage, in the words "new" gives
// ("GM.GM3.A = 50: not an input: GM derives it from GM.A"); whether there
// was any.
bool refuseEditedStageInputs(Model& module, const std::vector<Model*>& stages,
                             const std::vector<StageInput>& inputs);
