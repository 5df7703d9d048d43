#include "DerivedInputs.h"

#include <memory>
#include <set>
#include <utility>

#include "CaseBuild.h"
#include "vurex/core/CaseLike.h"
#include "vurex/core/InputRefusals.h"
#include "vurex/core/Model.h"
#include "vurex/core/QuantityPath.h"
#include "vurex/core/VertexBase.h"
#include "vurex/flowsheet/Assignment.h"
#include "vurex/flowsheet/FlowSheet.h"
#include "vurex/persistency/PersistencyOdbc.h"
#include "vurex/phases/MassMolar.h"
#include "vurex/streams/Stream.h"
#include "vurex/utility/Error.h"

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

// The left side of an equation -> the equation's tag ("Area of module I").
using EquationTags = std::map<const Value*, std::string>;

// The left side of every equation of the flowsheets of the tree, with the
// equation; the cuts' assignments (estimates of torn streams) are none.
void collectEquations(Object& object, const std::string& prefix, const Paths& paths,
                      DerivedInputs& derived, EquationTags& tags) {
  if (auto* flowsheet = dynamic_cast<FlowSheet*>(&object)) {
    FlowSheet::AssignmentPosition position = flowsheet->firstAssignment();
    flowsheet->makeSequentialAssembly(position);
    std::size_t k = 0;
    for (const auto& assignment : flowsheet->assignments()) {
      if (k++ < flowsheet->firstUserAssignment()) continue;
      const auto path = paths.find(&assignment->LHSP);
      if (path == paths.end()) continue;
      derived.emplace(path->second, nameOf(prefix) + " " + assignment->derivedFrom());
      tags.emplace(&assignment->LHSP, assignment->tag);
    }
  }
  for (const auto& [tag, child] : object.children())
    if (auto* part = dynamic_cast<Object*>(child.get()))
      collectEquations(*part, prefix + tag + ".", paths, derived, tags);
}

// Whether `tag` names a flow of a phase: its total on either basis or a
// component's.
bool isFlow(const std::string& tag) {
  return tag == "mdot" || tag == "ndot" || tag.rfind("mdotcomps[", 0) == 0 ||
         tag.rfind("ndotcomps[", 0) == 0;
}

// A stream whose total flow an equation sets has every flow of its total
// phase set by it: the total on the other basis and the component flows
// follow that one, whatever composition is given.
void collectFlowsOfDerivedStreams(const Object& object, const Paths& paths,
                                  const EquationTags& tags, DerivedInputs& derived) {
  if (const auto* stream = dynamic_cast<const Stream*>(&object))
    if (const auto* total = dynamic_cast<const Phase::MassMolar*>(stream->totalPhase()))
      for (const Value* set :
           {static_cast<const Value*>(&total->mdot), static_cast<const Value*>(&total->ndot)}) {
        const auto equation = tags.find(set);
        if (equation == tags.end()) continue;
        for (const auto& [tag, quantity] : total->quantities())
          if (quantity != set && isFlow(tag))
            derived.emplace(paths.at(quantity), "the case derives it from " + paths.at(set) + " (" +
                                                    equation->second + ")");
      }
  for (const auto& [tag, child] : object.children())
    if (const auto* part = dynamic_cast<const Object*>(child.get()))
      collectFlowsOfDerivedStreams(*part, paths, tags, derived);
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

// The derived inputs of `model`, built and not yet set up; sets it up.
DerivedInputs derivedInputsOfBuilt(Model& model) {
  std::set<const Value*> declaredInputs;
  collectUnitInputs(model, declaredInputs);
  model.setup();
  Paths paths;
  collectPaths(model, "", paths);
  DerivedInputs derived;
  EquationTags tags;
  collectEquations(model, "", paths, derived, tags);
  collectFlowsOfDerivedStreams(model, paths, tags, derived);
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

// The left side of every derivation (Assignment::derivation) of the
// flowsheets of the tree, with its number, and the numbers each flowsheet
// sets on its parts; flowsheets whose equations are not made hold no
// derivations.
void collectDerivations(Object& object, const Paths& paths, DerivedNumbers& numbers) {
  if (auto* flowsheet = dynamic_cast<FlowSheet*>(&object)) {
    for (const auto& assignment : flowsheet->assignments()) {
      if (!assignment->derivation) continue;
      const auto path = paths.find(&assignment->LHSP);
      if (path != paths.end()) numbers[path->second] = assignment->LHSP.value();
    }
    for (const Value* number : flowsheet->numbersSetOnParts())
      if (const auto path = paths.find(number); path != paths.end())
        numbers[path->second] = number->value();
  }
  for (const auto& [tag, child] : object.children())
    if (auto* part = dynamic_cast<Object*>(child.get())) collectDerivations(*part, paths, numbers);
}

} // namespace

DerivedNumbers derivedNumbersOf(Model& model) {
  Paths paths;
  collectPaths(model, "", paths);
  DerivedNumbers numbers;
  collectDerivations(model, paths, numbers);
  return numbers;
}

DerivedNumbers derivedNumbersHeld(const Model& model) {
  // The copy names the numbers: its equations are made, as a calculation
  // makes them, without touching the case's own flags.
  const std::unique_ptr<Model> like = Core::builtCaseLike(model);
  derivedInputsOfBuilt(*like);
  Paths paths;
  collectPaths(model, "", paths);
  std::map<std::string, const Value*> byPath;
  for (const auto& [value, path] : paths)
    byPath.emplace(path, value);
  DerivedNumbers held;
  for (const auto& [path, number] : derivedNumbersOf(*like))
    if (const auto found = byPath.find(path); found != byPath.end())
      held.emplace(path, found->second->value());
  return held;
}

void recordDerived(PersistencyOdbc& store, Model& model, int id) {
  // Numbers refused as edited are no record: the store's stands.
  if (const auto* sheet = dynamic_cast<const FlowSheet*>(&model); sheet && sheet->derivedRecord())
    return;
  const DerivedNumbers numbers = derivedNumbersOf(model);
  if (store.readDerived(id).value_or(DerivedNumbers()) != numbers) store.writeDerived(id, numbers);
}

DerivedInputs derivedInputsOf(const std::string& type, const Defaults& settings) {
  return derivedInputsOfBuilt(*makeCase(type, settings).model);
}

DerivedInputs derivedInputsLike(const Model& model) {
  return derivedInputsOfBuilt(*Core::builtCaseLike(model));
}

std::string derivedRefusal(const Core::QuantityPath& named, const DerivedInputs& derived) {
  // As the paths of `derived` name it: an element by its index in digits.
  const auto element = Core::indexedLeaf(named.leaf());
  const std::string leaf =
      element ? element->first + "[" + std::to_string(element->second) + "]" : named.leaf();
  const std::string dotted = named.ownerPath().empty() ? leaf : named.ownerPath() + "." + leaf;
  const auto setBy = derived.find(dotted);
  return setBy == derived.end() ? "" : "not an input: " + setBy->second;
}

void refuseDerivedVariables(Model& model, const std::vector<std::string>& paths,
                            const char* function) {
  if (paths.empty()) return;
  const DerivedInputs derived = derivedInputsLike(model);
  for (const std::string& path : paths)
    if (const std::string why = derivedRefusal(Core::QuantityPath(model, path, function), derived);
        !why.empty())
      throw ErrorRunTime(function, ("controlled variable " + path + ": " + why).c_str());
}

} // namespace Vurex::User::detail
