/*
 * Keeps components in insertion order, finds them by name through index_, and mirrors the count in
 * the global NCOMPONENTS.
 */
#include "vurex/components/ListComponents.h"

#include "vurex/utility/Error.h"

ListComponents components;
int NCOMPONENTS = 0;

ListComponents::~ListComponents() {
  clear();
}

void ListComponents::add(ComponentGeneric* component) {
  const int position = count_;
  components_.emplace_back(component);
  component->setIndex(position);
  // A repeated name moves the entry to the newer component; the older one is then reached only by
  // position.
  index_[component->name()] = position;
  ++count_;
  ++revision_;
  NCOMPONENTS = count_;
}

void ListComponents::clear() {
  for (auto& component : components_)
    component.reset();
  components_.clear();
  index_.clear();
  count_ = 0;
  // Goes up even when the list was already empty.
  ++revision_;
  NCOMPONENTS = 0;
}

int ListComponents::lookup(std::string name) const {
  const auto it = index_.find(name);
  if (it == index_.end()) throw ErrorNoComponent("ListComponents::lookup", name.c_str());
  return it->second;
}

ComponentGeneric* ListComponents::lookupComponent(std::string name) const {
  return (*this)[lookup(std::move(name))];
}
