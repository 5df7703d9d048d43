#include "DerivedInputs.h"

#include <set>
#include <utility>

#include "CaseBuild.h"
#include "vurex/core/VertexBase.h"
#include "vurex/flowsheet/Assignment.h"
#include "vurex/flowsheet/FlowSheet.h"

namespace Vurex::User::detail {

namespace {

using Vurex::Value;

// The path of every number of the tree from the case, as "new" takes it.
using Paths = std::map<const Value*, std::string>;

void collectPaths(const Object& object, const std::string& prefix, Paths& paths) {
  for (const auto& [tag, quantity] : object.quantities())
    paths.emplace(quantity, prefix + tag);
  for (const auto& [tag, vector] : object.quantityVectors())
    for (std::size_t i = 0; i < vector->value().size(); ++i)
      paths.emplace(&vector->value()[i], prefix + tag + "[" + std::to_string(i) + "]");
  for (const auto& [tag, child] : object.children())
    if (const auto* part = dynamic_cast<const Object*>(child.get()))
      collectPaths(*part, prefix + tag + ".", paths);
}

// The numbers that the units of the tree (streams and phases aside, whose
// flow option says which basis is given) hold as inputs.
void collectUnitInputs(const Object& object, std::set<const Value*>& inputs) {
  if (dynamic_cast<const VertexBase*>(&object) != nullptr)
    for (const auto& [tag, quantity] : object.quantities())
      if (quantity->input()) inputs.insert(quantity);
  for (const auto& [tag, child] : object.children())
    if (const auto* part = dynamic_cast<const Object*>(child.get()))
      collectUnitInputs(*part, inputs);
}

// "the case", or the part's path from the case ("GM").
std::string nameOf(const std::string& prefix) {
  return prefix.empty() ? std::string("the case") : prefix.substr(0, prefix.size() - 1);
}

// The left side of every equation of the flowsheets of the tree, with the
// equation; the cuts' assignments (estimates of torn streams) are none.
void collectEquations(Object& object, const std::string& prefix, const Paths& paths,
                      DerivedInputs& derived) {
  if (auto* flowsheet = dynamic_cast<FlowSheet*>(&object)) {
    FlowSheet::AssignmentPosition position = flowsheet->firstAssignment();
    flowsheet->makeSequentialAssembly(position);
    std::size_t k = 0;
    for (const auto& assignment : flowsheet->assignments()) {
      if (k++ < flowsheet->firstUserAssignment()) continue;
      const auto path = paths.find(&assignment->LHSP);
      if (path == paths.end()) continue;
      derived.emplace(path->second, nameOf(prefix) + " derives it from " + assignment->expression +
                                        " (" + assignment->tag + ")");
    }
  }
  for (const auto& [tag, child] : object.children())
    if (auto* part = dynamic_cast<Object*>(child.get()))
      collectEquations(*part, prefix + tag + ".", paths, derived);
}

// What a unit's input that its module turned into an output derives from:
// the module's item of the same tag ("GM.A" for "GM.GM3.A"), or the module's
// other inputs.
std::string setByModule(const std::string& path, const std::set<std::string>& known) {
  const std::size_t leaf = path.rfind('.');
  const std::size_t unit =
      leaf == std::string::npos ? std::string::npos : path.rfind('.', leaf - 1);
  const std::string module = unit == std::string::npos ? std::string() : path.substr(0, unit);
  const std::string name = module.empty() ? std::string("the case") : module;
  if (leaf != std::string::npos) {
    const std::string same = (module.empty() ? "" : module + ".") + path.substr(leaf + 1);
    if (known.count(same) != 0) return name + " derives it from " + same;
  }
  return name + " derives it from its other inputs";
}

} // namespace

DerivedInputs derivedInputsOf(const std::string& type, const Defaults& settings) {
  const std::unique_ptr<Model> model = makeCase(type, settings).model;
  std::set<const Value*> declaredInputs;
  collectUnitInputs(*model, declaredInputs);
  model->setup();
  Paths paths;
  collectPaths(*model, "", paths);
  DerivedInputs derived;
  collectEquations(*model, "", paths, derived);
  std::set<std::string> known;
  for (const auto& [value, path] : paths)
    known.insert(path);
  for (const Value* value : declaredInputs)
    if (!value->input() && value->output()) {
      const std::string& path = paths.at(value);
      derived.emplace(path, setByModule(path, known));
    }
  return derived;
}

} // namespace Vurex::User::detail
