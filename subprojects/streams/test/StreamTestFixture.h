#pragma once
// The fixture of the stream tests: the kernel's components (CO2, CH4, H2O,
// N2, O2) and the test phase types, with the list cleared afterwards.

#include "StreamTestSupport.h"

#include <gtest/gtest.h>

namespace streamtest {

class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerTestTypes();
    fillKernelComponents();
  }
  void TearDown() override { components.clear(); }
};

} // namespace streamtest
