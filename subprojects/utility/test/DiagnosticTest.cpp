/*
 * Checks when VUREX_TRACE prints and the exact text it writes. A trace appears when its level is
 * at most globalVerbosity plus the verbosity handed to the macro, and it shows one asterisk per
 * positive level. The tests set both parts, redirect std::cout, trace through a small Diagnostic
 * subclass and compare the captured text.
 */
#include "vurex/utility/Diagnostic.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace {

// Captures what the trace statements write on standard output.
class CaptureCout {
 public:
  // Members are initialised in declaration order, so buffer_ must stay declared before old_: this
  // initialiser already uses it.
  CaptureCout() : old_(std::cout.rdbuf(buffer_.rdbuf())) {}
  // Runs before buffer_ is destroyed, so std::cout is not left pointing at a dead buffer.
  ~CaptureCout() { std::cout.rdbuf(old_); }
  std::string text() const { return buffer_.str(); }

 private:
  std::ostringstream buffer_;
  std::streambuf* old_;
};

class Traced : public Diagnostic {
 public:
  void level(int l) const { VUREX_TRACE(verbosity_, l, "Traced::level", "msg " << l); }
  // An operation that traces with a local offset on top of the object's verbosity.
  void offset(int off, int l) const {
    VUREX_TRACE(verbosity_ + off, l, "Traced::offset", "at " << l);
  }
};

struct GlobalVerbosity : ::testing::Test {
  // The global outlives each test, so a value left behind would shift the threshold of the next
  // one.
  void TearDown() override { globalVerbosity = 2; }
};

TEST_F(GlobalVerbosity, GatesByGlobalPlusObjectVerbosity) {
  struct Case {
    int global, own, level;
    const char* expected;
  };
  // With 12 and -20 the threshold is -8, so even level 0 is silent. Level -1 passes a threshold of
  // 2 but gets no asterisks.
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

TEST_F(GlobalVerbosity, OperationOffsetAddsToBoth) {
  struct Case {
    int global, own, offset, level;
    bool prints;
  };
  // 12 + 0 - 9 gives 3, which stops level 4; raising either verbosity by one gives 4 and lets it
  // through.
  const Case cases[] = {
      {2, 0, 10, 3, true},   {2, 0, 10, 4, true},   {2, 0, 10, 12, true},
      {2, 0, 10, 13, false}, {12, 0, -9, 4, false}, {13, 0, -9, 4, true},
      {2, 11, -9, 4, true},  {12, 1, -9, 4, true},  {2, -5, 10, 8, false},
  };
  for (const auto& c : cases) {
    globalVerbosity = c.global;
    Traced t;
    t.setVerbosity(c.own);
    CaptureCout capture;
    t.offset(c.offset, c.level);
    const std::string expected = "Traced::offset " +
                                 std::string(static_cast<std::size_t>(c.level), '*') + " at " +
                                 std::to_string(c.level) + "\n";
    EXPECT_EQ(capture.text(), c.prints ? expected : "")
        << c.global << " " << c.own << " " << c.offset << " " << c.level;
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
