// End to end: a counter-current membrane cascade asked for as a case of its
// own, refused by the kernel program (its test build) against the data
// source "persistency" of the ini file that ODBCINI names.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "vurex/test/EndToEnd.h"

namespace fs = std::filesystem;
using endToEnd::Result;
using endToEnd::run;

namespace {

constexpr int storeError = 163; // -93 as a parent process sees it
constexpr int noModel = 175;    // -81

class MembraneProgramTest : public testing::Test {
 protected:
  Result kernel(const std::vector<std::string>& arguments) {
    return run(RIVELT_TEST_PROGRAM, arguments, directory_);
  }

  endToEnd::ScratchDirectory scratch_;
  const fs::path& directory_ = scratch_.path();
};

// A cascade is a part of a case: created on its own nothing could feed its
// sweep inlet, so "new" refuses it before anything is stored.
TEST_F(MembraneProgramTest, ACascadeAloneIsNoCase) {
  ASSERT_EQ(kernel({"purge"}).status, 0);
  const Result r = kernel({"new", "MembraneMulti22RtscCounterflow", "cascade", "a cascade alone",
                           R"({"integerOptions":{"stages":2}})"});
  EXPECT_EQ(r.status, storeError) << r.err;
  EXPECT_NE(r.err.find("type MembraneMulti22RtscCounterflow is not instantiable: it can only be "
                       "created inside a case\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(kernel({"calculate", "0"}).status, noModel);
}

} // namespace
