#include "StoredOptions.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CaseBuild.h"
#include "OptionChecks.h"
#include "OptionValues.h"
#include "vurex/core/CaseLike.h"
#include "vurex/core/EdgeBase.h"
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

// Sets option `name` in `settings` to the value `part` holds.
void setOption(Defaults& settings, const Object& part, const std::string& name) {
  if (const auto item = part.integers().find(name); item != part.integers().end())
    settings.setInteger(name, static_cast<int>(item->second->value()));
  else if (const auto text = part.strings().find(name); text != part.strings().end())
    settings.setString(name, text->second->value());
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

// The value of option `name` that `object` holds: 5, or "mean" quoted.
std::string optionValue(const Object& object, const std::string& name) {
  if (const auto item = object.integers().find(name); item != object.integers().end())
    return std::to_string(item->second->value());
  if (const auto item = object.strings().find(name); item != object.strings().end())
    return "\"" + item->second->value() + "\"";
  return "none";
}

// "drivingForce = "mean"".
std::string optionText(const Object& object, const std::string& name) {
  return name + " = " + optionValue(object, name);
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
  if (!difference.option.empty())
    return place + " holds " + optionText(mine, difference.option) + " where they give " +
           optionValue(theirs, difference.option);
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

constexpr const char* feedFlashFixed =
    "a feed the case is given takes the flash mode new builds, which no option changes: write it "
    "back in the store";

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

// ---- the stored case read as the options "new" takes ----

// Where an option is held and the value held there.
struct Holder {
  const Object* part;
  std::string value; // as optionValue gives it
};
// Option name -> the parts that hold it as their own: those with no part
// above them holding one of that name (a module's drivingForce, not its
// stages', which the module gives them).
using HeldOptions = std::map<std::string, std::vector<Holder>>;

void collectHeld(const Object& object, std::set<std::string> above, HeldOptions& held) {
  if (const TypeDescriptor* declared = declaredOptions(object)) {
    std::vector<std::string> names;
    for (const IntegerOption& option : declared->integerOptions)
      if (object.integers().count(option.name) != 0) names.push_back(option.name);
    for (const StringOption& option : declared->stringOptions)
      if (object.strings().count(option.name) != 0) names.push_back(option.name);
    for (const std::string& name : names)
      if (above.insert(name).second) held[name].push_back({&object, optionValue(object, name)});
  }
  for (const auto& [tag, child] : object.children())
    if (const auto* part = dynamic_cast<const Object*>(child.get()))
      collectHeld(*part, above, held);
}

// The options "new" would have been given for a stored case.
struct OptionsRead {
  Defaults options;
  // The text options the case takes that no part holds under their own
  // name: a module passes them on to one part under another (its sweep
  // stage's drivingForce from sweepStageDrivingForce).
  std::vector<std::string> passedOn;
};

// The value most of `holders` hold (on a tie, the first's): an edit of one
// part leaves the others at the value "new" gave them all.
const Holder& mostHeld(const std::vector<Holder>& holders) {
  const Holder* most = &holders.front();
  long count = 0;
  for (const Holder& holder : holders) {
    const long same = std::count_if(holders.begin(), holders.end(), [&](const Holder& other) {
      return other.value == holder.value;
    });
    if (same > count) {
      count = same;
      most = &holder;
    }
  }
  return *most;
}

// The case's own options, and each option its parts read with the value
// most of its holders hold.
OptionsRead optionsAsNew(const Model& model) {
  HeldOptions held;
  collectHeld(model, {}, held);
  OptionsRead read;
  for (const auto& [name, holders] : held)
    if (holders.front().part == &model) setOption(read.options, model, name);
  // Which options the parts read follows from the case's own (its module
  // type); a part's option set by its parent is none of them.
  const BuiltCase reads = makeCase(model.type(), read.options);
  const Defaults own = read.options;
  for (const auto& [name, holders] : held)
    if (reads.takes(name) && !own.hasInteger(name) && !own.hasString(name))
      setOption(read.options, *mostHeld(holders).part, name);
  for (const StringOption& option : reads.options.stringOptions)
    if (held.count(option.name) == 0) read.passedOn.push_back(option.name);
  return read;
}

// The options of `settings` that a type the case made for a part presets
// (the stage type of "MembraneMulti12<Membrane12Cstr>") dropped: the case
// that the other options give.
std::unique_ptr<Model> builtWithoutPresetOptions(const std::string& type, Defaults settings) {
  for (const std::string& created : makeCase(type, settings).typesCreated) {
    if (created == type) continue;
    for (const auto& [name, value] : NodeFactory::presets(created).ss)
      settings.ss.erase(name);
    for (const auto& [name, value] : NodeFactory::presets(created).si)
      settings.si.erase(name);
  }
  std::unique_ptr<Model> built = makeCase(type, settings).model;
  built->setup();
  return built;
}

// The part that owns option `name` of `part`: the nearest part above it
// that holds one of that name, else the case.
const Object& ownerOf(const Object& part, const std::string& name, const Model& model) {
  // The case is its own parent.
  for (const Object* above = &part; above != &model;) {
    above = dynamic_cast<const Object*>(above->parent());
    if (above == nullptr) break;
    if (above->integers().count(name) != 0 || above->strings().count(name) != 0) return *above;
  }
  return model;
}

// Raises the refusal of `difference`, where the stored case parts from the
// case `new` builds from the options it holds: "the parts of GM do not
// follow its options (...): GM.GM3 holds drivingForce = "outlet" where they
// give "mean"".
[[noreturn]] void refuseAt(const Model& model, const Core::TreeDifference& difference,
                           const std::string& prefix, const Defaults* given,
                           const char* remedy = notRebuilt) {
  const Object* owner = difference.part;
  if (!difference.option.empty())
    owner = &ownerOf(*owner, difference.option, model);
  else if (difference.typeDiffers && owner != &model)
    owner = dynamic_cast<const Object*>(owner->parent());
  std::vector<std::string> held = heldOptions(*owner);
  // A part's option that no part above it holds: the options read for the
  // case are those that give it.
  if (given != nullptr && owner == &model) {
    held.clear();
    for (const auto& [name, value] : given->si)
      held.push_back(name + " = " + std::to_string(value));
    for (const auto& [name, value] : given->ss)
      held.push_back(name + " = \"" + value + "\"");
  }
  std::string text =
      prefix + "the parts of " + placeOf(*owner, model) + " do not follow its options";
  if (!held.empty()) text += " (" + joined(held, ", ") + ")";
  text += ": " + discrepancy(difference, model);
  // Where an option differs, what its parts hold otherwise (the stages'
  // type) says what the calculation would have used.
  if (!difference.option.empty())
    for (const auto& [tag, child] : difference.part->children()) {
      const auto* mine = dynamic_cast<const Object*>(child.get());
      const auto* theirs =
          dynamic_cast<const Object*>(difference.freshPart->children().at(tag).get());
      if (mine == nullptr || theirs == nullptr) continue;
      if (const Core::TreeDifference below = Core::firstDifference(*mine, *theirs);
          below.part != nullptr) {
        text += "; " + discrepancy(below, model);
        break;
      }
    }
  text += "; " + std::string(remedy);
  throw ErrorRunTime(self, text.c_str());
}

// The refusal of a case that `new` builds otherwise from the options it
// holds; nothing where the trees are alike.
void refuseDifference(const Model& model, const Model& fresh, const std::string& prefix,
                      const Defaults* given = nullptr) {
  const Core::TreeDifference difference = Core::firstDifference(model, fresh);
  if (difference.part != nullptr) refuseAt(model, difference, prefix, given);
}

// The text item `name` of `part`; empty where it holds none.
std::string textOf(const Object& part, const std::string& name) {
  const auto item = part.strings().find(name);
  return item == part.strings().end() ? std::string() : item->second->value();
}

// Whether `part` is a feed the case is given: a stream of the case's own
// that leaves "source" and is no torn stream's second half. The flash mode
// of every other stream (a product, a torn stream, a feed inside a unit) is
// set by the calculation that states it, and is no one's to give.
bool isGivenFeed(const Object& part) {
  const auto* edge = dynamic_cast<const EdgeBase*>(&part);
  return edge != nullptr && edge->isGivenFeed();
}

// A given feed's flash mode is no option `new` takes: the feed holds the one
// `new` built, and any other was edited in the store, where its feed would
// be stated by numbers nobody gave (an enthalpy its flash works out), so it
// is refused as an edited option is.
void refuseEditedFeedFlash(const Model& model, const Model& fresh, const Defaults& given) {
  for (const auto& [tag, child] : model.children()) {
    const auto* feed = dynamic_cast<const Object*>(child.get());
    if (feed == nullptr || !isGivenFeed(*feed) || fresh.children().count(tag) == 0) continue;
    const auto* built = dynamic_cast<const Object*>(fresh.children().at(tag).get());
    if (built == nullptr || textOf(*feed, "flashoption") == textOf(*built, "flashoption")) continue;
    refuseAt(model, {feed, built, false, "flashoption"}, "", &given, feedFlashFixed);
  }
}

// The case "new" makes of `options`, refused as "new" refuses them, with
// where it parts from the stored one; what is refused names where the parts
// differ from the case the options give without those that contradict
// others.
std::pair<std::unique_ptr<Model>, Core::TreeDifference> newAndDifference(const Model& model,
                                                                         const Defaults& options) {
  std::unique_ptr<Model> fresh;
  try {
    fresh = makeCheckedCase(self, model.type(), options).model;
  } catch (const Error& refused) {
    // What failed, without the error's kind.
    std::string cause = refused.cause();
    if (const std::size_t kind = cause.find(" error: "); kind != std::string::npos)
      cause.erase(0, kind + 8);
    const std::string prefix = "the options of the case are not what new takes: " + cause + "; ";
    std::unique_ptr<Model> without;
    try {
      without = builtWithoutPresetOptions(model.type(), options);
    } catch (const Error&) {
    }
    if (without) refuseDifference(model, *without, prefix);
    throw ErrorRunTime(self, (prefix + notRebuilt).c_str());
  }
  fresh->setup();
  Core::TreeDifference difference = Core::firstDifference(model, *fresh);
  return {std::move(fresh), difference};
}

// How many parts of `mine` differ from the same parts of `theirs`: a part of
// other items counts once, with what it holds; a part whose options differ
// counts once, and its parts count too.
int differences(const Object& mine, const Object& theirs) {
  const Core::TreeDifference difference = Core::firstDifference(mine, theirs);
  if (difference.part == nullptr) return 0;
  if (difference.part == &mine && difference.option.empty()) return 1;
  int count = difference.part == &mine ? 1 : 0;
  for (const auto& [tag, child] : mine.children()) {
    const auto* part = dynamic_cast<const Object*>(child.get());
    const auto* same = dynamic_cast<const Object*>(theirs.children().at(tag).get());
    if (part != nullptr && same != nullptr) count += differences(*part, *same);
  }
  return count;
}

// The stored case read as the options "new" takes, refused as "new" refuses
// them, and the case "new" makes of them set against the stored one. A text
// option passed on to a part under another name takes the value that part
// holds where that leaves fewer parts that differ.
void refuseUnlikeNew(const Model& model) {
  OptionsRead read = optionsAsNew(model);
  auto [fresh, difference] = newAndDifference(model, read.options);
  while (difference.part != nullptr && !difference.option.empty() && !read.passedOn.empty()) {
    const auto held = difference.part->strings().find(difference.option);
    if (held == difference.part->strings().end()) break;
    bool adopted = false;
    for (auto name = read.passedOn.begin(); name != read.passedOn.end(); ++name) {
      Defaults tried = read.options;
      tried.replaceString(*name, held->second->value());
      std::pair<std::unique_ptr<Model>, Core::TreeDifference> next;
      try {
        next = newAndDifference(model, tried);
      } catch (const Error&) {
        continue;
      }
      if (differences(model, *next.first) >= differences(model, *fresh)) continue;
      read.options = tried;
      read.passedOn.erase(name);
      fresh = std::move(next.first);
      difference = next.second;
      adopted = true;
      break;
    }
    if (!adopted) break;
  }
  refuseDifference(model, *fresh, "", &read.options);
  refuseEditedFeedFlash(model, *fresh, read.options);
}

// Each option within what its part admits, and each part set against the
// part its own stored options build.
void refuseUnlikeParts(const Model& model) {
  std::vector<std::string> problems;
  collectUndeclared(model, model, problems);
  if (!problems.empty()) throw ErrorRunTime(self, joined(problems, "; ").c_str());
  refuseDifference(model, *caseLike(model), "");
}

} // namespace

void refuseEditedOptions(const Model& model) {
  refuseUnlikeParts(model);
  refuseUnlikeNew(model);
}

} // namespace Vurex::User::detail
