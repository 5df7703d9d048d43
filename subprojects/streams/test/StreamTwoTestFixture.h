#pragma once
// The fixture of the two-phase stream tests: the kernel's five components
// (CO2, CH4, H2O, N2, O2) and the test's phase and stream types.

#include "FlashTestFixture.h"
#include "StreamTwoTestSupport.h"

namespace flashtest {

class StreamTwoTest : public KernelComponentsTest {
 protected:
  void SetUp() override {
    KernelComponentsTest::SetUp();
    registerStreamTwoTypes();
  }
};

} // namespace flashtest
