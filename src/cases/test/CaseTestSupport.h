#pragma once
// The harness of the case tests: the kernel's start-up state (its
// registrations, the case catalogue, the five components CO2, CH4, H2O, N2,
// O2), and new cases made as the "new" command makes them, without a store.

#include "KernelStartup.h"
#include "cases/CaseConventions.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/utility/Diagnostic.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace casetest {

// The kernel's components in list order.
enum Component : int { CO2 = 0, CH4 = 1, H2O = 2, N2 = 3, O2 = 4 };

// initializeKernel once per test program, its banner swallowed.
inline void startKernel() {
  static const bool done = [] {
    testing::internal::CaptureStdout();
    initializeKernel();
    testing::internal::GetCapturedStdout();
    return true;
  }();
  (void)done;
}

// Creation options of a case: tag, description, string and integer options.
inline Defaults options(std::map<std::string, std::string> strings = {},
                        std::map<std::string, int> integers = {}) {
  Defaults defaults("case", "a case under test");
  for (const auto& [name, value] : strings)
    defaults.setString(name, value);
  for (const auto& [name, value] : integers)
    defaults.setInteger(name, value);
  return defaults;
}

// A case of registered type `type` as "new" makes it before storing it:
// created by the node factory, the descriptor's numbers assigned in SI by
// path, then setup. Throws what the creation throws.
template <class C = CaseFlowSheet>
std::unique_ptr<C> newCase(const std::string& type, Defaults defaults = options(),
                           const std::map<std::string, double>& quantities = {}) {
  std::unique_ptr<Node> node =
      NodeFactory::create(type, std::move(defaults), 0, nullptr, nullptr, nullptr);
  auto* made = dynamic_cast<C*>(node.get());
  if (made == nullptr) throw std::runtime_error(type + " made no case of the expected class");
  node.release();
  std::unique_ptr<C> result(made);
  for (const auto& [path, number] : quantities)
    result->Q(path).scalar() = number;
  result->setup();
  return result;
}

// Every case test starts from the kernel's state, with the traces quiet.
class CaseTest : public testing::Test {
 protected:
  void SetUp() override {
    startKernel();
    savedVerbosity_ = globalVerbosity;
    globalVerbosity = 0;
  }
  void TearDown() override { globalVerbosity = savedVerbosity_; }

 private:
  int savedVerbosity_ = 0;
};

} // namespace casetest
