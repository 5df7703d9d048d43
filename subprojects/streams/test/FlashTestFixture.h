#pragma once
// The fixtures of the flash tests: a component list of the test's choice,
// emptied before and after each test, and the test's phase and stream types.

#include "FlashTestSupport.h"

#include "vurex/components/ListComponents.h"
#include "vurex/components/PureComponents.h"
#include "vurex/test/KernelComponents.h"

#include <gtest/gtest.h>

namespace flashtest {

// ---- fixtures ---------------------------------------------------------------------------

// The test fills the component list it needs; the list is emptied before
// and after each test.
class ComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerFlashTestTypes();
    components.clear();
  }
  void TearDown() override { components.clear(); }
};

// The kernel's five components (CO2, CH4, H2O, N2, O2).
class KernelComponentsTest : public ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    fillKernelComponents();
  }
};

// Two components (CH4 and H2O), as the split examples need.
class TwoComponentsTest : public ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    components.add(new purecomps::methane("CH4"));
    components.add(new purecomps::water("H2O"));
  }
};

} // namespace flashtest
