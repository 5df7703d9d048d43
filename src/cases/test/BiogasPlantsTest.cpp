// The biogas plants Benchmark and Upgrading.

#include "CaseTestSupport.h"

#include "cases/Benchmark.h"
#include "cases/Upgrading.h"

#include <gtest/gtest.h>

namespace {

using casetest::CaseTest;

} // namespace
