/*
 * Checks the numbers a module sets alike on its stages, and records an error on each stage that
 * fails. One check compares what the stages hold now with the case's record, or with the value
 * most of them share; the other asks each stage whether it would refuse the value about to be set.
 * Both read the stage list and each input's numbers by the same index, and go on after a failure
 * so that one call reports every stage concerned.
 */
#include "StageInputEdits.h"

#include <map>
#include <sstream>

#include "vurex/core/InputRefusals.h"
#include "vurex/core/Model.h"
#include "vurex/core/VertexBase.h"
#include "vurex/flowsheet/FlowSheet.h"

namespace {

// The case that holds `part`.
const Model& caseOf(const Model& part) {
  const Persistent* node = &part;
  // The top of the tree may have no parent or be its own parent; without the second test the walk
  // would not end there.
  while (node->parent() != nullptr && node->parent() != node)
    node = node->parent();
  const auto* root = dynamic_cast<const Model*>(node);
  return root != nullptr ? *root : part;
}

// The case's record of what it derived, where it holds one not yet checked.
const DerivedNumbers* recordOf(const Model& root) {
  const auto* sheet = dynamic_cast<const FlowSheet*>(&root);
  return sheet != nullptr && sheet->derivedRecord() ? &*sheet->derivedRecord() : nullptr;
}

// The value most stages hold; on a tie the one the module sets, if a stage
// holds it, else the first stage's.
double commonValue(const StageInput& input) {
  std::map<double, int> counts;
  for (const Vurex::Value* value : input.stages)
    ++counts[value->value()];
  double common = input.stages.front()->value();
  int most = counts[common];
  // With 25, 25, 50 the result is 25 whatever the module sets; with 10, 50 and a set value of 50
  // the tie goes to 50, so the 10 counts as edited.
  for (const auto& [value, count] : counts)
    if (count > most || (count == most && value == input.set)) {
      common = value;
      most = count;
    }
  return common;
}

// Whether the stage's number `number` at `path` was edited: it differs
// from the record where the record holds it, else from `common`.
bool edited(const DerivedNumbers* record, const std::string& path, double number, double common) {
  // The fallback is per number: a record without this path still leads to the comparison with the
  // common value.
  if (record != nullptr)
    if (const auto recorded = record->find(path); recorded != record->end())
      return number != recorded->second;
  return number != common;
}

} // namespace

bool refuseEditedStageInputs(Model& module, const StageInputs& set) {
  const Model& root = caseOf(module);
  const DerivedNumbers* record = recordOf(root);
  const std::string modulePath = Vurex::Core::pathFrom(root, module);
  const std::string moduleName =
      modulePath.empty() ? std::string("the case") : modulePath.substr(0, modulePath.size() - 1);
  bool refused = false;
  for (const StageInput& input : set.inputs) {
    // commonValue reads the first stage's number, so an input without stages must not reach it.
    if (input.stages.empty()) continue;
    const double common = commonValue(input);
    for (std::size_t i = 0; i < input.stages.size() && i < set.stages.size(); ++i) {
      const double number = input.stages[i]->value();
      const std::string path = Vurex::Core::pathFrom(root, *set.stages[i]) + input.tag;
      if (!edited(record, path, number, common)) continue;
      std::ostringstream text;
      text << path << " = " << number << ": not an input: " << moduleName << " derives it from "
           << modulePath << input.tag;
      set.stages[i]->addError(text.str());
      refused = true;
    }
  }
  return refused;
}

bool refuseRefusedStageInputs(Model& module, const StageInputs& set) {
  const auto* own = dynamic_cast<const VertexBase*>(&module);
  if (own == nullptr || !own->inputBounds().violations().empty()) return false;
  bool refused = false;
  for (const StageInput& input : set.inputs)
    for (std::size_t i = 0; i < input.stages.size() && i < set.stages.size(); ++i) {
      const auto* stage = dynamic_cast<const VertexBase*>(set.stages[i]);
      if (stage == nullptr) continue;
      // The number tested is the module's value, not the one the stage holds now.
      const std::string why = stage->inputBounds().refusal(*input.stages[i], input.set);
      if (why.empty()) continue;
      std::ostringstream text;
      text << input.tag << " = " << input.set << ": " << why;
      set.stages[i]->addError(text.str());
      refused = true;
    }
  return refused;
}

// Grouped by input, then by stage; the pointers still belong to the stages.
std::vector<const Vurex::Value*> stageNumbers(const StageInputs& set) {
  std::vector<const Vurex::Value*> numbers;
  for (const StageInput& input : set.inputs)
    numbers.insert(numbers.end(), input.stages.begin(), input.stages.end());
  return numbers;
}
