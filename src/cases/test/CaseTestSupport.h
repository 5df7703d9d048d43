#pragma once
// The harness of the case tests: the kernel's start-up state (its
// registrations, the case catalogue, the five components CO2, CH4, H2O, N2,
// O2), new cases made as the "new" command makes them, without a store, and
// a scratch working directory for every test.

#include "KernelStartup.h"
#include "cases/CaseConventions.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/test/EndToEnd.h"
#include "vurex/units/Connectivity.h"
#include "vurex/utility/Diagnostic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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

// What `action` writes on standard output.
template <class F>
std::string printed(F&& action) {
  testing::internal::CaptureStdout();
  action();
  return testing::internal::GetCapturedStdout();
}

// Component i's molar flow in the total phase of `stream` of `flowsheet`.
inline double flowOf(Object& flowsheet, const std::string& stream, int i) {
  return flowsheet.Q(stream + ":Tphase.ndotcomps", i).value();
}

// The tags of the connected inlet streams of the child `unit`, in port
// order.
inline std::vector<std::string> inletsOf(Node& flowsheet, const std::string& unit) {
  std::vector<std::string> tags;
  for (EdgeBase* edge : dynamic_cast<Connectivity&>(flowsheet.child(unit)).connectedInlets())
    tags.push_back(edge->tag());
  return tags;
}

// Every case test starts from the kernel's state, with the traces quiet, in
// a scratch working directory of its own: setting up compressors and
// cascades and calculating write drawing and schedule files (cpMisf.dot,
// start4.dot, tasks4.svg, C1_Q1.dot ...) into the working directory.
class CaseTest : public testing::Test {
 protected:
  void SetUp() override {
    startKernel();
    savedVerbosity_ = globalVerbosity;
    globalVerbosity = 0;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(scratch_.path());
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    globalVerbosity = savedVerbosity_;
  }

 private:
  int savedVerbosity_ = 0;
  endToEnd::ScratchDirectory scratch_;
  std::filesystem::path previous_;
};

} // namespace casetest
