// The copies across the boundary of an embedded flowsheet: outer inlet
// streams into the internal feeds bound to them, internal products onto the
// outer outlet streams.

#include "FlowsheetTestSupport.h"

namespace {

using namespace flowsheettest;
using ::testing::HasSubstr;
using unittest::mdotOf;

// The flowsheet IN inside the host FS: ten feeds F1 ... F10 (inlets in1 ...
// in10) into the mixer M1, whose outlet the separator A splits into the
// products P1 and P2 (outlets out1 and out2). Every internal stream starts
// at 2 kg/s, 320 K, 3 bar.
class BoundaryCopyTest : public FlowsheetTest {
 protected:
  void SetUp() override {
    FlowsheetTest::SetUp();
    host = makeRoot("TestHost", Defaults("FS", "host"));
    host->addUnit("TestFlowSheet", Defaults("IN", "embedded"));
    inner = &dynamic_cast<TestFlowSheet&>(host->at("IN"));
    inner->addUnit("Mixer", Defaults("M1", "mixer"));
    inner->addUnit("Separator", Defaults("A", "separator").setInteger("nOutlets", 2));
    for (int i = 1; i <= 10; ++i)
      addInner("F" + std::to_string(i), "source", "M1");
    addInner("S", "M1", "A");
    addInner("P1", "A", "sink");
    addInner("P2", "A", "sink");
  }
  void addInner(const std::string& tag, const std::string& from, const std::string& to) {
    inner->addStream(streamType, Defaults(tag, "internal"), from, "out", to, "in");
    feed(stream(*inner, tag), dryGas(), 2.0, 320.0, 3e5);
  }
  // An outer stream at the port `port` of IN, from the host's "source" or
  // to its "sink".
  Stream& addOuter(const std::string& tag, const std::string& port, double mdot, double T) {
    if (port.rfind("in", 0) == 0)
      host->addStream(streamType, Defaults(tag, "outer"), "source", "out", "IN", port);
    else
      host->addStream(streamType, Defaults(tag, "outer"), "IN", port, "sink", "in");
    Stream& s = stream(*host, tag);
    feed(s, wetGas(), mdot, T, 5e5);
    s.S("flashoption") = "PT";
    return s;
  }
  static Stream& stream(FlowSheet& flowsheet, const std::string& tag) {
    return dynamic_cast<Stream&>(flowsheet.at(tag));
  }
  static double temperature(FlowSheet& flowsheet, const std::string& tag) {
    return stream(flowsheet, tag).temperature.value();
  }
  // Runs `f` at verbosity 4 and returns what it printed.
  template <class F>
  static std::string traced(F f) {
    globalVerbosity = 4;
    testing::internal::CaptureStdout();
    f();
    std::string out = testing::internal::GetCapturedStdout();
    globalVerbosity = 2;
    return out;
  }

  std::unique_ptr<TestFlowSheet> host;
  TestFlowSheet* inner = nullptr;
};

TEST_F(BoundaryCopyTest, InletsAreCopiedInPortNameOrder) {
  // "in10" is inlet index 9: its outer stream reaches F10, not F1 or F2.
  addOuter("X10", "in10", 5.0, 350.0);
  addOuter("X2", "in2", 3.0, 340.0);
  stream(*inner, "F3").S("cutsource") = "S"; // as a restored cut stream carries it
  ASSERT_EQ(inner->inletIdFromPort("in10"), 9);
  ASSERT_TRUE(inner->inletConnected(9));
  const std::string out = traced([&] { inner->bookkeeping().copyInlets(); });

  const std::size_t first = out.find("Now copying external stream FS:X10 to internal stream "
                                     "FS:IN:F10\n");
  const std::size_t second = out.find("Now copying external stream FS:X2 to internal stream "
                                      "FS:IN:F2\n");
  ASSERT_NE(first, std::string::npos) << out;
  ASSERT_NE(second, std::string::npos) << out;
  EXPECT_LT(first, second);
  EXPECT_THAT(out, HasSubstr("Copying inlet streams\n"));

  struct Case {
    const char* tag;
    double T;
    double mdot;
    const char* flashoption;
  };
  // clang-format off
  const Case cases[] = {
      {.tag = "F10", .T = 350.0, .mdot = 5.0, .flashoption = "PH"},
      {.tag = "F2",  .T = 340.0, .mdot = 3.0, .flashoption = "PH"},
      {.tag = "F1",  .T = 320.0, .mdot = 2.0, .flashoption = "PT"},
      {.tag = "F3",  .T = 320.0, .mdot = 2.0, .flashoption = "PT"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const Stream& s = stream(*inner, c.tag);
    EXPECT_DOUBLE_EQ(s.temperature.value(), c.T);
    EXPECT_NEAR(mdotOf(s), c.mdot, 1e-9);
    EXPECT_EQ(s.S("flashoption"), c.flashoption);
  }
  EXPECT_DOUBLE_EQ(stream(*inner, "F10").pressure.value(), 5e5);

  // Warnings for the unconnected feeds that are no cut streams.
  std::vector<std::string> expected;
  for (const char* tag : {"F1", "F4", "F5", "F6", "F7", "F8", "F9"})
    expected.push_back(std::string("source stream ") + tag +
                       " is not connected to any external inlet stream nor is it a cut stream");
  std::vector<std::string> warnings = inner->warnings();
  std::sort(warnings.begin(), warnings.end());
  EXPECT_EQ(warnings, expected);
}

TEST_F(BoundaryCopyTest, OutletsAreCopiedOntoTheOuterStreams) {
  Stream& y = addOuter("Y2", "out2", 9.0, 300.0);
  Stream& p2 = stream(*inner, "P2");
  feed(p2, wetGas(), 4.0, 330.0, 2e5);
  const std::string out = traced([&] { inner->bookkeeping().copyOutlets(); });
  EXPECT_THAT(out, HasSubstr("Copying outlet streams\n"));
  EXPECT_THAT(out, HasSubstr("Now copying internal stream FS:IN:P2 to external stream FS:Y2\n"));
  EXPECT_DOUBLE_EQ(y.temperature.value(), 330.0);
  EXPECT_DOUBLE_EQ(y.pressure.value(), 2e5);
  EXPECT_NEAR(mdotOf(y), 4.0, 1e-9);
  EXPECT_EQ(y.S("flashoption"), "PH");
  // The internal stream is left as it was.
  EXPECT_EQ(p2.S("flashoption"), "PT");
  EXPECT_DOUBLE_EQ(temperature(*inner, "P1"), 320.0);
  ASSERT_EQ(inner->warnings().size(), 1u);
  EXPECT_THAT(inner->warnings()[0], ::testing::StartsWith("destination stream P1 "));
  EXPECT_THAT(inner->warnings()[0], HasSubstr("cut stream"));

  // A cut stream at "sink" is not warned about.
  inner->resetErrors();
  stream(*inner, "P1").S("cutdest") = "P1bis";
  inner->bookkeeping().copyOutlets();
  EXPECT_TRUE(inner->warnings().empty());
}

TEST_F(BoundaryCopyTest, AFlowsheetWithoutBoundaryStreamsHasNothingToCopy) {
  host->addUnit("TestFlowSheet", Defaults("EMPTY", "no streams"));
  auto& empty = dynamic_cast<TestFlowSheet&>(host->at("EMPTY"));
  struct Case {
    const char* name;
    std::function<void()> copy;
    const char* error;
  };
  const Case cases[] = {
      {"inlets", [&] { empty.bookkeeping().copyInlets(); },
       "Error was thrown by function: FlowSheet::Private::copyInlets\n"
       "Generic Run-Time error: no inlets connected\n"},
      {"outlets", [&] { empty.bookkeeping().copyOutlets(); },
       "Error was thrown by function: FlowSheet::Private::copyOutlets\n"
       "Generic Run-Time error: no outlets connected\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf(c.copy), c.error);
  }
}

} // namespace
