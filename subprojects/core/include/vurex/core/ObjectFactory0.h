#pragma once
// The process-wide registry of flow patterns: a map from a pattern's name
// ("FlowPatternUp<4,2>", "FlowPatternSpiralRight66", ...) to a function that
// creates a new pattern of that class. It holds creators only, never
// patterns.
//
// The registry is created on its first use and lives until the process
// exits; a static initialiser of the core registers the 38 patterns before
// the program's entry runs.

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "vurex/core/FlowPattern.h"

class ObjectFactory0 {
 public:
  using Creator = std::unique_ptr<FlowPattern> (*)();

  // Enters `creator` under `name`. A name already present raises
  // ErrorObjectFactory ("Unsupported type: <name>") and changes nothing.
  void Register(const std::string& name, Creator creator);
  // A new pattern of the class registered under `name`, owned by the caller;
  // an unknown name raises ErrorObjectFactory.
  std::unique_ptr<FlowPattern> create(const std::string& name) const;
  bool contains(const std::string& name) const { return creators_.count(name) != 0; }
  std::size_t size() const { return creators_.size(); }

 private:
  std::map<std::string, Creator> creators_;
};

// The process-wide registry of flow-pattern creators.
ObjectFactory0& flowPatternFactory();

// Registers the 38 patterns of the framework, stopping at the first name
// that is already registered (ErrorObjectFactory).
void registerFlowPatterns();
