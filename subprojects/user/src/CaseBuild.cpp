/*
 * Makes a case in memory through the node factory, with no store behind it, while a recorder notes
 * the options its parts read. Those reads then fill the option lists and preset names by which
 * takes() decides whether a caller's setting steers the case.
 */
#include "CaseBuild.h"

#include <algorithm>
#include <utility>

#include "vurex/persistency/NodeFactory.h"
#include "vurex/utility/Error.h"

namespace Vurex::User::detail {

std::unique_ptr<Model> asModel(std::unique_ptr<Node> node, const char* function) {
  // The cast comes before the release, so node still owns the object and frees it should the cast
  // throw.
  Model* model = my_cast<Model*>(node.get(), function);
  node.release();
  return std::unique_ptr<Model>(model);
}

namespace {

template <class Option>
bool lists(const std::vector<Option>& options, const std::string& name) {
  return std::any_of(options.begin(), options.end(),
                     [&](const Option& option) { return option.name == name; });
}

} // namespace

bool BuiltCase::takes(const std::string& name) const {
  return lists(options.integerOptions, name) || lists(options.stringOptions, name) ||
         presetsRead.count(name) != 0;
}

BuiltCase makeCase(const std::string& type, const Defaults& settings) {
  const OptionReadRecorder reads;
  // Braced initialisers run in order, so the factory has finished before the recorder is asked for
  // reads and types.
  BuiltCase built{asModel(NodeFactory::create(type, settings, 0, nullptr, nullptr, nullptr),
                          "Vurex::User::detail::makeCase"),
                  NodeFactory::optionsRead(type, reads),
                  {},
                  reads.typesCreated()};
  const Defaults& presets = NodeFactory::presets(type);
  for (const auto& [name, value] : presets.si)
    if (reads.wasRead(name)) built.presetsRead.insert(name);
  for (const auto& [name, value] : presets.ss)
    if (reads.wasRead(name)) built.presetsRead.insert(name);
  return built;
}

} // namespace Vurex::User::detail
