#pragma once
// Vurex::Core::Enumerator: a named list of options (name, description) that
// the kernel builds for its string options (for instance the membrane module
// types a case accepts) and lists with the "enumerators" command.
//
//   Vurex::Core::Enumerator types("MembraneType1", "One-inlet, two-outlets membrane module");
//   types.add({"Membrane12Rtsc", "Membrane12Rtsc"});
//
// A value: it owns its texts and options, and a copy owns copies of them.

#include "vurex/utility/SmartEnum.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Vurex::Core {

class Enumerator : public Vurex::Utility::EnumeratorInterface {
 public:
  // Empty list of options.
  Enumerator(std::string name, std::string description);
  // Name, description and every option of `other`, in order.
  Enumerator(const Vurex::Utility::EnumeratorInterface& other);
  Enumerator(const Enumerator& other) = default;
  ~Enumerator() override = default;

  // Appends a copy of the option at the end.
  void add(const Option& option);

  const std::string& name() const override { return name_; }
  const std::string& description() const override { return description_; }
  const_iterator begin() const override { return options_.begin(); }
  const_iterator end() const override { return options_.end(); }
  std::size_t size() const override { return options_.size(); }

 private:
  std::string name_;
  std::string description_;
  std::vector<Option> options_;
};

} // namespace Vurex::Core
