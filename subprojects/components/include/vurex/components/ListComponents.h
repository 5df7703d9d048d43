#pragma once
// The process-wide, ordered list of pure components. A component's position
// is its index in every per-component vector of the system. The list owns its
// components; pointers taken from it stay valid until the next clear().

#include "vurex/components/ComponentGeneric.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ListComponents {
 public:
  ListComponents() = default;
  ListComponents(const ListComponents&) = delete;
  ListComponents& operator=(const ListComponents&) = delete;
  ~ListComponents();

  // Appends and takes ownership; the component's index becomes its position.
  // A name already listed is re-pointed to the new position.
  void add(ComponentGeneric* component);
  // Deletes every component, position 0 first; the count returns to 0.
  void clear();

  // No range check: 0 <= i < NCOMPONENTS.
  ComponentGeneric* operator[](int i) const {
    return components_[static_cast<std::size_t>(i)].get();
  }

  // Position of the named component (exact, case-sensitive);
  // ErrorNoComponent when none is listed under that name.
  int lookup(std::string name) const;
  ComponentGeneric* lookupComponent(std::string name) const;

  // Changes with every add and clear and only then: components being
  // immutable, what is derived from the listed ones stays valid while it holds.
  std::uint64_t revision() const { return revision_; }

 private:
  int count_ = 0;
  std::uint64_t revision_ = 0;
  std::map<std::string, int> index_;
  std::vector<std::unique_ptr<ComponentGeneric>> components_;
};

extern ListComponents components;
// Always equals the number of listed components.
extern int NCOMPONENTS;
