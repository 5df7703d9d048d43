#include "StageInputEdits.h"

#include <map>
#include <sstream>

#include "vurex/core/InputRefusals.h"
#include "vurex/core/Model.h"

namespace {

// The case that holds `part`.
const Model& caseOf(const Model& part) {
  const Persistent* node = &part;
  while (node->parent() != nullptr && node->parent() != node)
    node = node->parent();
  const auto* root = dynamic_cast<const Model*>(node);
  return root != nullptr ? *root : part;
}

// The value most stages hold; on a tie the one the module sets, if a stage
// holds it, else the first stage's.
double commonValue(const StageInput& input) {
  std::map<double, int> counts;
  for (const Vurex::Value* value : input.stages)
    ++counts[value->value()];
  double common = input.stages.front()->value();
  int most = counts[common];
  for (const auto& [value, count] : counts)
    if (count > most || (count == most && value == input.set)) {
      common = value;
      most = count;
    }
  return common;
}

} // namespace

bool refuseEditedStageInputs(Model& module, const std::vector<Model*>& stages,
                             const std::vector<StageInput>& inputs) {
  const Model& root = caseOf(module);
  const std::string modulePath = Vurex::Core::pathFrom(root, module);
  const std::string moduleName =
      modulePath.empty() ? std::string("the case") : modulePath.substr(0, modulePath.size() - 1);
  bool refused = false;
  for (const StageInput& input : inputs) {
    if (input.stages.empty()) continue;
    const double common = commonValue(input);
    for (std::size_t i = 0; i < input.stages.size() && i < stages.size(); ++i) {
      const double number = input.stages[i]->value();
      if (number == common) continue;
      std::ostringstream text;
      text << Vurex::Core::pathFrom(root, *stages[i]) << input.tag << " = " << number
           << ": not an input: " << moduleName << " derives it from " << modulePath << input.tag;
      stages[i]->addError(text.str());
      refused = true;
    }
  }
  return refused;
}
