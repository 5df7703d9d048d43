#include "OptionChecks.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "OptionValues.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/utility/Error.h"

namespace Vurex::User::detail {

namespace {

// An option that no part of the new case reads as an option is a slip (a
// misspelt name, or a part's internal setting) that would otherwise leave
// the default in place without a word.
void refuseUnreadOptions(const char* function, const std::string& type, const Defaults& settings,
                         const BuiltCase& built) {
  std::string unread;
  int count = 0;
  const auto note = [&](const std::string& name) {
    if (built.takes(name)) return;
    unread += (unread.empty() ? "" : ", ") + name;
    ++count;
  };
  for (const auto& [name, value] : settings.si)
    note(name);
  for (const auto& [name, value] : settings.ss)
    note(name);
  if (count == 0) return;
  const std::string text =
      count == 1
          ? "unknown option " + unread + ": no part of a " + type + " reads it as an option"
          : "unknown options " + unread + ": no part of a " + type + " reads them as options";
  throw ErrorRunTime(function, text.c_str());
}

// Raises one error that names every problem found, if any.
void refuseAll(const char* function, const std::vector<std::string>& problems) {
  if (problems.empty()) return;
  std::string text;
  for (const std::string& problem : problems)
    text += (text.empty() ? "" : "; ") + problem;
  throw ErrorRunTime(function, text.c_str());
}

// The definition of option `name` among those the case's parts read, else
// among those of the type its root is (an option that an alias presets).
template <class Option>
const Option* definitionOf(const std::string& name, const std::vector<Option>& read,
                           const std::vector<Option>& root) {
  for (const std::vector<Option>* options : {&read, &root})
    for (const Option& option : *options)
      if (option.name == name) return &option;
  return nullptr;
}

// An option given with a value that its declaration does not admit would be
// taken as the part's default (a negative stage count) or not at all (a
// text for an integer): refused, each with the value and what is admitted.
void refuseUndeclaredValues(const char* function, const Defaults& settings,
                            const BuiltCase& built) {
  TypeDescriptor root = built.options;
  try {
    root = NodeFactory::typeDescriptor(built.model->type());
  } catch (const Error&) {
  }
  std::vector<std::string> problems;
  for (const auto& [name, value] : settings.si) {
    const std::string given = "option " + name + " = " + std::to_string(value);
    if (const IntegerOption* option =
            definitionOf(name, built.options.integerOptions, root.integerOptions)) {
      if (std::string why = integerRefusal(*option, value); !why.empty())
        problems.push_back(std::move(why));
    } else if (const StringOption* text =
                   definitionOf(name, built.options.stringOptions, root.stringOptions)) {
      problems.push_back(given + " is an integer: " + name + " takes " + valuesOf(*text));
    }
  }
  for (const auto& [name, value] : settings.ss) {
    const std::string given = "option " + name + " = \"" + value + "\"";
    if (const StringOption* option =
            definitionOf(name, built.options.stringOptions, root.stringOptions)) {
      if (std::string why = stringRefusal(*option, value); !why.empty())
        problems.push_back(std::move(why));
    } else if (const IntegerOption* integer =
                   definitionOf(name, built.options.integerOptions, root.integerOptions)) {
      problems.push_back(given + " is a text: " + name + " takes " + rangeOf(*integer));
    }
  }
  refuseAll(function, problems);
}

// A count given beyond the range the type lists for it (a module's stages, a
// tee's outlets) is refused before the case is built: building would
// allocate for every stage or outlet first.
void refuseCountsOutOfRange(const char* function, const std::string& type,
                            const Defaults& settings) {
  std::vector<std::string> problems;
  for (const IntegerOption& option : NodeFactory::listedDescriptor(type).integerOptions)
    if (const auto given = settings.si.find(option.name); given != settings.si.end())
      if (std::string why = integerRefusal(option, given->second); !why.empty())
        problems.push_back(std::move(why));
  refuseAll(function, problems);
}

// "typeX" = "MembraneMulti12<Membrane12Cstr>" makes a part of a type that
// presets its stages' type; a typeV given beside it would win over the
// preset for that part and build other stages than typeX names.
void refuseContradictions(const char* function, const std::string& type, const Defaults& settings,
                          const BuiltCase& built) {
  Defaults given = settings;
  // The case's own presets, where the caller did not give them.
  for (const auto& [name, value] : NodeFactory::presets(type).ss)
    given.setString(name, value);
  std::set<std::string> problems;
  for (const std::string& created : built.typesCreated) {
    const auto chooser = std::find_if(given.ss.begin(), given.ss.end(),
                                      [&](const auto& option) { return option.second == created; });
    if (chooser == given.ss.end()) continue;
    const std::string chosen = chooser->first + " = \"" + created + "\", which gives ";
    const Defaults& presets = NodeFactory::presets(created);
    for (const auto& [name, value] : presets.ss)
      if (const auto held = given.ss.find(name); held != given.ss.end() && held->second != value)
        problems.insert("option " + name + " = \"" + held->second + "\" contradicts " + chosen +
                        name + " = \"" + value + "\"");
    for (const auto& [name, value] : presets.si)
      if (const auto held = given.si.find(name); held != given.si.end() && held->second != value)
        problems.insert("option " + name + " = " + std::to_string(held->second) + " contradicts " +
                        chosen + name + " = " + std::to_string(value));
  }
  refuseAll(function, {problems.begin(), problems.end()});
}

} // namespace

BuiltCase makeCheckedCase(const char* function, const std::string& type, const Defaults& settings) {
  refuseCountsOutOfRange(function, type, settings);
  BuiltCase built = makeCase(type, settings);
  refuseUnreadOptions(function, type, settings, built);
  refuseUndeclaredValues(function, settings, built);
  refuseContradictions(function, type, settings, built);
  return built;
}

} // namespace Vurex::User::detail
