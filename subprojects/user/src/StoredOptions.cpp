#include "StoredOptions.h"

#include <memory>
#include <string>
#include <vector>

#include "OptionValues.h"
#include "vurex/core/CaseLike.h"
#include "vurex/core/InputRefusals.h"
#include "vurex/core/Model.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/utility/Error.h"

namespace Vurex::User::detail {

namespace {

constexpr const char* self = "Vurex::User::refuseEditedOptions";

// The declared options of `object`'s type; null for a type not registered.
const TypeDescriptor* declaredOptions(const Object& object) {
  try {
    return &NodeFactory::typeDescriptor(object.type());
  } catch (const Error&) {
    return nullptr;
  }
}

// "the case" or the part's path of tags from the case ("GM", "GM.GM3").
std::string placeOf(const Object& object, const Model& model) {
  const std::string path = Core::pathFrom(model, object);
  return path.empty() ? "the case" : path.substr(0, path.size() - 1);
}

// Each option of `object` and its parts held outside what its type admits,
// or what the case's type admits for the options it takes from parts of that
// type (as "new" checks an option given for the whole case: a tee of two
// outlets exactly).
void collectUndeclared(const Object& object, const Model& model,
                       std::vector<std::string>& problems) {
  const TypeDescriptor* byCase =
      &object == &model ? nullptr : NodeFactory::partDescriptor(model.type(), object.type());
  for (const TypeDescriptor* declared : {declaredOptions(object), byCase}) {
    if (declared == nullptr) continue;
    const std::size_t before = problems.size();
    for (const IntegerOption& option : declared->integerOptions)
      if (const auto held = object.integers().find(option.name); held != object.integers().end())
        if (std::string why = integerRefusal(option, held->second->value()); !why.empty())
          problems.push_back(placeOf(object, model) + ": " + why);
    for (const StringOption& option : declared->stringOptions)
      if (const auto held = object.strings().find(option.name); held != object.strings().end())
        if (std::string why = stringRefusal(option, held->second->value()); !why.empty())
          problems.push_back(placeOf(object, model) + ": " + why);
    // One refusal of a part's option is enough.
    if (problems.size() > before) break;
  }
  for (const auto& [tag, child] : object.children())
    if (const auto* part = dynamic_cast<const Object*>(child.get()))
      collectUndeclared(*part, model, problems);
}

// "stages = 5", "typeX = "MembraneMulti22Linear"": the declared options that
// `object` holds.
std::vector<std::string> heldOptions(const Object& object) {
  std::vector<std::string> held;
  const TypeDescriptor* declared = declaredOptions(object);
  if (declared == nullptr) return held;
  for (const IntegerOption& option : declared->integerOptions)
    if (const auto item = object.integers().find(option.name); item != object.integers().end())
      held.push_back(option.name + " = " + std::to_string(item->second->value()));
  for (const StringOption& option : declared->stringOptions)
    if (const auto item = object.strings().find(option.name); item != object.strings().end())
      held.push_back(option.name + " = \"" + item->second->value() + "\"");
  return held;
}

std::string joined(const std::vector<std::string>& texts, const char* separator) {
  std::string text;
  for (const std::string& each : texts)
    text += (text.empty() ? "" : separator) + each;
  return text;
}

// What differs between the part the trees part at and the same part of the
// new case: "GM is a X where the options give a Y", "GM11 is not stored",
// "GM6 is stored beyond them", or "GM holds other items".
std::string discrepancy(const Core::TreeDifference& difference, const Model& model) {
  const Object& mine = *difference.part;
  const Object& theirs = *difference.freshPart;
  const std::string place = placeOf(mine, model);
  if (difference.typeDiffers)
    return place + " is a " + mine.type() + " where the options give a " + theirs.type();
  for (const auto& [tag, child] : theirs.children())
    if (mine.children().count(tag) == 0)
      return (&mine == &model ? tag : place + "." + tag) + " is not stored";
  for (const auto& [tag, child] : mine.children())
    if (theirs.children().count(tag) == 0)
      return (&mine == &model ? tag : place + "." + tag) + " is stored beyond them";
  return place + " holds other items than they give";
}

// The options of `object` and its parts whose value is not the one the case's
// type lists for them ("MODULE1: typeV = "MembraneMulti12<Membrane12Rtsc>""):
// those that were given or edited.
void collectChosen(const Object& object, const Model& model, std::vector<std::string>& chosen) {
  const TypeDescriptor* listed = &object == &model
                                     ? declaredOptions(model)
                                     : NodeFactory::partDescriptor(model.type(), object.type());
  if (listed != nullptr) {
    for (const IntegerOption& option : listed->integerOptions)
      if (const auto held = object.integers().find(option.name);
          held != object.integers().end() && held->second->value() != option.value)
        chosen.push_back(placeOf(object, model) + ": " + option.name + " = " +
                         std::to_string(held->second->value()));
    for (const StringOption& option : listed->stringOptions)
      if (const auto held = object.strings().find(option.name);
          held != object.strings().end() && held->second->value() != option.value)
        chosen.push_back(placeOf(object, model) + ": " + option.name + " = \"" +
                         held->second->value() + "\"");
  }
  for (const auto& [tag, child] : object.children())
    if (const auto* part = dynamic_cast<const Object*>(child.get()))
      collectChosen(*part, model, chosen);
}

constexpr const char* notRebuilt =
    "a stored case is not rebuilt when an option is changed or a part removed in the store: make "
    "a new case with the options";

// A new case like `model`; an error of making it (options that build no case,
// as a module type for the stages of a module that is itself multi-stage) is
// a refusal naming the options chosen.
std::unique_ptr<Model> caseLike(const Model& model) {
  try {
    return Core::newCaseLike(model);
  } catch (const Error& error) {
    std::vector<std::string> chosen;
    collectChosen(model, model, chosen);
    std::string text = "the options of the case build no case";
    if (!chosen.empty()) text += " (" + joined(chosen, ", ") + ")";
    // What failed, without the error's kind ("Generic Run-Time error: ").
    std::string cause = error.cause();
    if (const std::size_t kind = cause.find(" error: "); kind != std::string::npos)
      cause.erase(0, kind + 8);
    text += ": " + cause + "; " + notRebuilt;
    throw ErrorRunTime(self, text.c_str());
  }
}

} // namespace

void refuseEditedOptions(const Model& model) {
  std::vector<std::string> problems;
  collectUndeclared(model, model, problems);
  if (!problems.empty()) throw ErrorRunTime(self, joined(problems, "; ").c_str());

  const std::unique_ptr<Model> fresh = caseLike(model);
  const Core::TreeDifference difference = Core::firstDifference(model, *fresh);
  if (difference.part == nullptr) return;
  // A part of another type is its parent's choice.
  const Object* owner = difference.part;
  if (difference.typeDiffers && owner != &model)
    owner = dynamic_cast<const Object*>(owner->parent());
  const std::vector<std::string> held = heldOptions(*owner);
  std::string text = "the parts of " + placeOf(*owner, model) + " do not follow its options";
  if (!held.empty()) text += " (" + joined(held, ", ") + ")";
  text += ": " + discrepancy(difference, model) + "; " + notRebuilt;
  throw ErrorRunTime(self, text.c_str());
}

} // namespace Vurex::User::detail
