#pragma once
// A new case made in memory as the "new" command makes it, with the
// options that its parts read: what the command accepts and what the type
// listing shows for a case type.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "vurex/core/Model.h"
#include "vurex/persistency/Defaults.h"
#include "vurex/persistency/TypeDescriptor.h"

namespace Vurex::User::detail {

struct BuiltCase {
  std::unique_ptr<Model> model;
  // The descriptor of the type with the options the case read
  // (NodeFactory::optionsRead), values as the case found them.
  TypeDescriptor options;
  // Whether `name`, given by the caller, steers the case: an option read,
  // or a preset of the type that the caller's value replaces.
  bool takes(const std::string& name) const;

  std::set<std::string> presetsRead;
  // The types the factory made for the case and its parts, aliases by their
  // own names, in order.
  std::vector<std::string> typesCreated;
};

// The node made by the factory, as the model it must be.
std::unique_ptr<Model> asModel(std::unique_ptr<Node> node, const char* function);

// Created from the settings: its parts read their options while they are
// made. Not set up: setting up writes the graph files of some flowsheets.
BuiltCase makeCase(const std::string& type, const Defaults& settings);

} // namespace Vurex::User::detail
