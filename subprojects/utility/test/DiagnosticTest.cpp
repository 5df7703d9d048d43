#include "vurex/utility/Diagnostic.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace {

// Captures what the trace statements write on standard output.
class CaptureCout {
public:
  CaptureCout() : old_(std::cout.rdbuf(buffer_.rdbuf())) {}
  ~CaptureCout() { std::cout.rdbuf(old_); }
  std::string text() const { return buffer_.str(); }

private:
  std::ostringstream buffer_;
  std::streambuf* old_;
};

class Traced : public Diagnostic {
public:
  void level(int l) const { VUREX_TRACE(verbosity_, l, "Traced::level", "msg " << l); }
};

struct GlobalVerbosity : ::testing::Test {
  void TearDown() override { globalVerbosity = 2; }
};

TEST_F(GlobalVerbosity, GatesByGlobalPlusObjectVerbosity) {
  struct Case {
    int global, own, level;
    const char* expected;
  };
  const Case cases[] = {
      {2, 0, 3, ""},
      {2, 1, 3, "Traced::level *** msg 3\n"},
      {12, 0, 12, "Traced::level ************ msg 12\n"},
      {12, 0, 13, ""},
      {2, 0, 0, "Traced::level  msg 0\n"},
      {2, 0, -1, "Traced::level  msg -1\n"},
      {12, -20, 0, ""},
  };
  for (const auto& c : cases) {
    globalVerbosity = c.global;
    Traced t;
    t.setVerbosity(c.own);
    CaptureCout capture;
    t.level(c.level);
    EXPECT_EQ(capture.text(), c.expected) << c.global << " " << c.own << " " << c.level;
  }
}

TEST_F(GlobalVerbosity, RaisingOneObjectLeavesOthersSilent) {
  Traced loud, quiet;
  loud.setVerbosity(1);
  CaptureCout capture;
  loud.level(3);
  quiet.level(3);
  EXPECT_EQ(capture.text(), "Traced::level *** msg 3\n");
}

} // namespace
