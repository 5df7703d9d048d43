// Ports, the connection check and the stream balances of Connectivity.

#include "UnitMessages.h"
#include "UnitTestSupport.h"

#include "vurex/test/ErrorMessage.h"
#include "vurex/units/Mixer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace unittest;

// A unit that is nothing but its ports.
class BareUnit : public Connectivity {
 public:
  // Model and VertexBase are virtual bases, so the most derived class has to initialize them
  // itself; the arguments Connectivity passes on to them are ignored.
  BareUnit(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
        Connectivity(defaults, id, store, parent, root) {}
  // Returned by reference, hence the static string. The name also appears in the expected messages
  // about ports the unit does not have.
  const std::string& type() const override {
    static const std::string name = "BareUnit";
    return name;
  }
  // The remaining overrides are there to make the class concrete. They do nothing, so whatever a
  // test observes comes from Connectivity.
  void calculate(int) override {}
  void setup() override {}
  void initializeNonPersistents() override {}
  // No equations to solve: the unit has neither unknowns nor residuals.
  ObjectiveNleAd* objective() override { return nullptr; }
  void evaluate(int, unsigned) override {}
};

// Used twice in an expected message: as the function that raised the error, and as the caller
// appended to errors that pass through attach.
const std::string attachFn = "Connectivity::attach";

// What one attach left: the port argument, or the error message.
std::string attachResult(Connectivity& unit, Stream& stream, const std::string& port) {
  // A copy, because attach writes the final port name back into its argument: "in" comes back as
  // "in1".
  std::string name = port;
  try {
    unit.attach(&stream, name);
  } catch (const Error& e) {
    // Returning the message in place of the port lets one table column hold both outcomes.
    return e.message();
  }
  return name;
}

// ---- attach ----------------------------------------------------------------------------

TEST_F(UnitTest, AttachFollowsThePortGrammar) {
  struct Case {
    const char* name;
    // -1 stands for no limit.
    int maxNIn;
    std::vector<std::string> ports;
    // Parallel to the ports: entry i is the outcome of attach i, and the later attaches run even
    // after a refused one.
    std::vector<std::string> results; // the port written back or the message
    int nIn;
    // Shows gaps as well: after in2 alone the list is false, true, while nIn is 1.
    std::vector<bool> occupied; // inlets by position after the attaches
  };
  // Positions in messages count from 0 and port names from 1, so a second in1 is reported as
  // position 0 in use, and in2 beyond a limit of 1 as position 1.
  const auto fromAttach = [&](const std::string& text) {
    return connectivityText(attachFn, "U1", text) + calledFrom(attachFn);
  };
  // For names whose number cannot be used. The text after "in" must consist of digits alone: a
  // blank, a sign or a trailing letter is refused, and in0 fails because it would be position -1.
  const auto fromParse = [&](const std::string& text) {
    return connectivityText("parse_int", "U1", text) + calledFrom(attachFn);
  };
  // clang-format off
  const Case cases[] = {
      {.name = "next number thrice", .maxNIn = -1, .ports = {"in", "in", "in"},
       .results = {"in1", "in2", "in3"}, .nIn = 3, .occupied = {true, true, true}},
      {.name = "in1 twice", .maxNIn = -1, .ports = {"in1", "in1"},
       .results = {"in1", fromAttach("Port [0]  already in use")}, .nIn = 1, .occupied = {true}},
      {.name = "in0", .maxNIn = -1, .ports = {"in0"},
       .results = {fromParse("Invalid port [-1]")}, .nIn = 0, .occupied = {}},
      {.name = "in-3", .maxNIn = -1, .ports = {"in-3"},
       .results = {fromParse("Unparseable port [-3]")}, .nIn = 0, .occupied = {}},
      {.name = "a blank before the number", .maxNIn = -1, .ports = {"in 1"},
       .results = {fromParse("Unparseable port [ 1]")}, .nIn = 0, .occupied = {}},
      {.name = "a sign before the number", .maxNIn = -1, .ports = {"in+1"},
       .results = {fromParse("Unparseable port [+1]")}, .nIn = 0, .occupied = {}},
      {.name = "inx", .maxNIn = -1, .ports = {"inx"},
       .results = {fromParse("Unparseable port [x]")}, .nIn = 0, .occupied = {}},
      {.name = "in1a", .maxNIn = -1, .ports = {"in1a"},
       .results = {fromParse("Unparseable port [1a]")}, .nIn = 0, .occupied = {}},
      {.name = "leading zero", .maxNIn = -1, .ports = {"in01"},
       .results = {"in01"}, .nIn = 1, .occupied = {true}},
      {.name = "out3 then out", .maxNIn = -1, .ports = {"out3", "out"},
       .results = {"out3", "out2"}, .nIn = 0, .occupied = {}},
      {.name = "no port name", .maxNIn = -1, .ports = {"feed"},
       .results = {connectivityPort(attachFn, "feed", "U1", "BareUnit") + calledFrom(attachFn)},
       .nIn = 0, .occupied = {}},
      {.name = "limit 1, next number twice", .maxNIn = 1, .ports = {"in", "in"},
       .results = {"in1", connectivityPort(attachFn, "in", "U1", "BareUnit") +
                              calledFrom(attachFn)},
       .nIn = 1, .occupied = {true}},
      {.name = "limit 1, in2", .maxNIn = 1, .ports = {"in2"},
       .results = {fromAttach("Invalid port [1]")}, .nIn = 0, .occupied = {}},
      {.name = "in2 then next number", .maxNIn = -1, .ports = {"in2", "in"},
       .results = {"in2", fromAttach("Port [1]  already in use")}, .nIn = 1,
       .occupied = {false, true}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // A new flowsheet per row. A bare "in" or "out" takes the number of connected streams plus
    // one, not the first free port: after out3 one outlet is connected, so the next is out2; after
    // in2 the next is again 2, which is taken.
    TestFlowsheet fs;
    auto& unit = fs.unit<BareUnit>();
    unit.maxNIn = c.maxNIn;
    for (std::size_t i = 0; i < c.ports.size(); ++i) {
      // A different stream for each attach, so that the refusals come from the port rules and not
      // from the check for duplicate edges.
      Stream& s = fs.stream("StreamVapor", "S" + std::to_string(i));
      EXPECT_EQ(attachResult(unit, s, c.ports[i]), c.results[i]) << c.name << " attach " << i;
    }
    EXPECT_EQ(unit.nIn.value(), c.nIn) << c.name;
    std::vector<bool> occupied;
    // A free position below the highest port used is held as a null pointer.
    for (const EdgeBase* edge : unit.inlets())
      occupied.push_back(edge != nullptr);
    EXPECT_EQ(occupied, c.occupied) << c.name;
  }
}

// A side without a limit takes port numbers up to 10000: a number read
// from a stored case cannot make the unit reserve memory for millions of
// ports. The refused number allocates nothing.
TEST_F(UnitTest, UnlimitedPortsStopAtTheCap) {
  // Builds the message of the cap, which quotes the port name as given, unlike the message of a
  // unit's own limit, which quotes the position.
  const auto beyondCap = [&](const std::string& port) {
    return connectivityText(attachFn, "U1",
                            "Invalid port [" + port + "]: beyond the highest port number 10000") +
           calledFrom(attachFn);
  };
  // clang-format off
  const struct { const char* port; int limit; std::string result; std::size_t inlets; std::size_t outlets; } rows[] = {
      {.port = "in49999999",   .limit = -1, .result = beyondCap("in49999999"),   .inlets = 0,     .outlets = 0},
      {.port = "out49999999",  .limit = -1, .result = beyondCap("out49999999"),  .inlets = 0,     .outlets = 0},
      {.port = "in2147483647", .limit = -1, .result = beyondCap("in2147483647"), .inlets = 0,     .outlets = 0},
      {.port = "in10001",      .limit = -1, .result = beyondCap("in10001"),      .inlets = 0,     .outlets = 0},
      {.port = "in10000",      .limit = -1, .result = "in10000",                 .inlets = 10000, .outlets = 0},
      // A limit of its own decides first, with its own message.
      {.port = "in49999999",   .limit = 2,
       .result = connectivityText(attachFn, "U1", "Invalid port [49999998]") + calledFrom(attachFn),
       .inlets = 0, .outlets = 0},
  };
  // clang-format on
  for (const auto& row : rows) {
    TestFlowsheet fs;
    auto& unit = fs.unit<BareUnit>();
    // With a limit of 2 the unit's own check comes before the cap, and in49999999 is reported as
    // position 49999998.
    unit.maxNIn = row.limit;
    Stream& s = fs.stream("StreamVapor", "S");
    EXPECT_EQ(attachResult(unit, s, row.port), row.result) << row.port;
    // Accepting in10000 makes the list 10000 long with one stream at its end, while a refused
    // number leaves it empty.
    EXPECT_EQ(unit.inlets().size(), row.inlets) << row.port;
    // The capacity is checked besides the size, since memory reserved before the refusal would not
    // show in the size.
    EXPECT_LE(unit.inlets().capacity(), 10000u) << row.port;
    EXPECT_EQ(unit.outlets().size(), row.outlets) << row.port;
    EXPECT_EQ(unit.outlets().capacity(), 0u) << row.port;
  }
}

// The next number is derived from the count of connected streams, so it can collide with a port
// that was numbered by hand. The unit prints a notice and refuses the collision; it does not look
// for another free port.
TEST_F(UnitTest, MixingNumbersWithTheNextNumberIsAnnouncedAndRefusedWhenTaken) {
  TestFlowsheet fs;
  auto& unit = fs.unit<BareUnit>();
  Stream& a = fs.stream("StreamVapor", "A");
  Stream& b = fs.stream("StreamVapor", "B");
  TestFlowsheet::attach(unit, a, "in2");
  // The notice goes to standard output. The capture must be closed before the assertions, so the
  // result is kept and compared afterwards.
  testing::internal::CaptureStdout();
  const std::string result = attachResult(unit, b, "in");
  const std::string trace = testing::internal::GetCapturedStdout();
  EXPECT_NE(trace.find("===== Mixing in with inXX mode when connecting to U1"), std::string::npos)
      << trace;
  // One inlet is connected, so the next number is 2, which is position 1 and already holds A.
  EXPECT_EQ(result,
            connectivityText(attachFn, "U1", "Port [1]  already in use") + calledFrom(attachFn));
  EXPECT_EQ(unit.nIn.value(), 1);
  // Position 0 stays free and B is nowhere: the refused attach left the list as it was.
  EXPECT_EQ(unit.inlets(), (std::vector<EdgeBase*>{nullptr, &a}));
  EXPECT_EQ(unit.edgeFromPort("in2"), "A");
  // Asking for the stream at a free port is an error, not an empty name.
  EXPECT_THROW(unit.edgeFromPort("in1"), ErrorConnectivity);
}

TEST_F(UnitTest, AFailedAttachChangesNothing) {
  // The edge is refused by VertexBase as a duplicate after the port checks
  // passed: neither positions nor counts nor the numbered flag change.
  TestFlowsheet fs;
  auto& unit = fs.unit<BareUnit>();
  Stream& a = fs.stream("StreamVapor", "A");
  Stream& b = fs.stream("StreamVapor", "B");
  EXPECT_EQ(TestFlowsheet::attach(unit, a, "in"), "in1");
  // Port in3 itself is free, so this gets past the port checks and fails because A is already
  // connected to the unit.
  const std::string duplicate = attachResult(unit, a, "in3");
  EXPECT_EQ(duplicate, connectivityText("VertexBase::attach", "U1", "Duplicate connected edge") +
                           calledFrom(attachFn));
  EXPECT_EQ(attachResult(unit, a, "in"), duplicate);
  EXPECT_EQ(unit.nIn.value(), 1);
  // Still one entry: the list was not extended to three positions for the refused in3.
  EXPECT_EQ(unit.inlets().size(), 1U);
  testing::internal::CaptureStdout();
  // The refused in3 must not count as a numbered port. If it did, this plain "in" would print the
  // mixing notice.
  EXPECT_EQ(TestFlowsheet::attach(unit, b, "in"), "in2");
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("Mixing"), std::string::npos);
}

TEST_F(UnitTest, DetachFreesANumberedPort) {
  TestFlowsheet fs;
  auto& unit = fs.unit<BareUnit>();
  Stream& a = fs.stream("StreamVapor", "A");
  Stream& b = fs.stream("StreamVapor", "B");
  TestFlowsheet::attach(unit, a, "in1");
  TestFlowsheet::attach(unit, b, "out1");
  const std::string detachFn = "Connectivity::detach";
  // A port and the message of its refusal. There is no "called from" part here, since these errors
  // do not pass through attach.
  struct Case {
    const char* port;
    std::string message;
  };
  // A free port and a number beyond the list get the same message. A bare "in" is no shorthand for
  // a port here: its empty number reads as 0 and gives position -1.
  const Case refused[] = {
      {"in2", connectivityPort(detachFn, "in2", "U1", "BareUnit")},
      {"out5", connectivityPort(detachFn, "out5", "U1", "BareUnit")},
      {"x1", connectivityText(detachFn, "U1", "Impossible to detach from port")},
      {"in", connectivityText("parse_int", "U1", "Invalid port [-1]")},
  };
  for (const Case& c : refused)
    EXPECT_EQ(messageOf([&] { unit.detach(c.port); }), c.message) << c.port;
  unit.detach("in1");
  EXPECT_EQ(unit.nIn.value(), 0);
  EXPECT_FALSE(unit.inletConnected(0));
  EXPECT_EQ(unit.inlets().size(), 1U); // detaching keeps the size
  // The position still exists but is empty, so a second detach is refused like that of a port
  // never used.
  EXPECT_EQ(messageOf([&] { unit.detach("in1"); }),
            connectivityPort(detachFn, "in1", "U1", "BareUnit"));
  // The same stream fits the same port again, which shows that detaching also removed it from the
  // edges checked for duplicates.
  EXPECT_EQ(TestFlowsheet::attach(unit, a, "in1"), "in1");
  EXPECT_EQ(unit.edgeFromPort("in1"), "A");
}

TEST_F(UnitTest, PortAccessors) {
  TestFlowsheet fs;
  auto& unit = fs.unit<BareUnit>();
  // With this limit and A at in2, index 0 is a free position and index 2 lies outside, and the two
  // must give different messages.
  unit.maxNIn = 2;
  Stream& a = fs.stream("StreamVapor", "A");
  TestFlowsheet::attach(unit, a, "in2");
  const std::string c = "U1";
  // inlet() counts from 0, so in2 is index 1.
  EXPECT_EQ(unit.inlet(1), &a);
  EXPECT_EQ(messageOf([&] { unit.inlet(0); }),
            connectivityText("Connectivity::inlet", c, "the inlet is not connected"));
  EXPECT_EQ(messageOf([&] { unit.inlet(2); }),
            connectivityText("Connectivity::inlet", c, "inlet index out of range"));
  EXPECT_EQ(messageOf([&] { unit.outlet(0); }),
            connectivityText("Connectivity::outlet", c, "the outlet is not connected"));
  // The two queries answer false for an index far beyond the list, where inlet() throws.
  EXPECT_FALSE(unit.inletConnected(7));
  EXPECT_FALSE(unit.outletConnected(0));
  // Port names count from 1 and are built from the number alone: in12 is returned although the
  // unit takes two inlets.
  EXPECT_EQ(unit.portInlet(12), "in12");
  EXPECT_EQ(unit.portOutlet(3), "out3");
  EXPECT_EQ(messageOf([&] { unit.portInlet(0); }),
            connectivityText("Connectivity::portInlet", c, "index out of range"));
  EXPECT_EQ(messageOf([&] { unit.portOutlet(-1); }),
            connectivityText("Connectivity::portOutlet", c, "index out of range"));
  // Index 2 would be the third inlet, beyond the limit of 2, so it cannot be made a required one.
  EXPECT_EQ(messageOf([&] { unit.inletRequired(2); }),
            connectivityText("Connectivity::inletRequired", c, "index out of range"));
}

TEST_F(UnitTest, ParseIntReadsDigitsOnly) {
  struct Case {
    const char* text;
    std::string result; // the position or the message's last part
  };
  // The result is the number less one, "17" giving 16. An empty text reads as 0 and so gives -1,
  // which is invalid. The last row has 20 digits, more than an integer holds, and its message
  // quotes the text itself because there is no position to quote.
  const Case cases[] = {
      {"1", "0"},
      {"17", "16"},
      {"+2", "Unparseable port [+2]"},
      {" 3", "Unparseable port [ 3]"},
      {"0", "Invalid port [-1]"},
      {"", "Invalid port [-1]"},
      {"-3", "Unparseable port [-3]"},
      {"1 ", "Unparseable port [1 ]"},
      {"x", "Unparseable port [x]"},
      {"99999999999999999999", "Invalid port [99999999999999999999]"},
  };
  for (const Case& c : cases) {
    std::string got;
    try {
      got = std::to_string(parse_int(c.text, "T"));
    } catch (const Error& e) {
      got = e.message();
    }
    // The expected messages contain the word "port" and the plain positions do not, which decides
    // how the row is read.
    const std::string expected = c.result.find("port") == std::string::npos
                                     ? c.result
                                     : connectivityText("parse_int", "T", c.result);
    EXPECT_EQ(got, expected) << "'" << c.text << "'";
  }
}

// ---- check ------------------------------------------------------------------------------

TEST_F(UnitTest, CheckRecordsItsFindingsInOrder) {
  struct Case {
    const char* name;
    // False runs the check on a unit that is itself a root, outside any flowsheet.
    bool inTree;
    // A limit above the number connected gives a warning with both counts. With -1 there is no
    // number to compare, and the warning comes only when nothing at all is connected on that side.
    int maxNIn, maxNOut;
    std::vector<std::string> ports;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "gap among inlets", .inTree = true, .maxNIn = -1, .maxNOut = 1,
       .ports = {"in1", "in3", "out1"}, .errors = {},
       .warnings = {"connected inlets are not sequential"}},
      {.name = "gaps on both sides", .inTree = true, .maxNIn = -1, .maxNOut = -1,
       .ports = {"in2", "in4", "out2"}, .errors = {},
       .warnings = {"connected inlets are not sequential", "connected outlets are not sequential"}},
      {.name = "fewer inlets than the limit", .inTree = true, .maxNIn = 2, .maxNOut = 1,
       .ports = {"in1", "out1"}, .errors = {},
       .warnings = {"only 1 inlets connected, 2 available"}},
      {.name = "counts below both limits", .inTree = true, .maxNIn = 3, .maxNOut = 2,
       .ports = {"in1", "out1"}, .errors = {},
       .warnings = {"only 1 inlets connected, 3 available", "only 1 outlets connected, 2 available"}},
      {.name = "unlimited outlets, none connected", .inTree = true, .maxNIn = 1, .maxNOut = -1,
       .ports = {"in1"}, .errors = {},
       .warnings = {"unlimited outlets but there is no outlet connected"}},
      {.name = "nothing connected, unlimited", .inTree = true, .maxNIn = -1, .maxNOut = -1,
       .ports = {}, .errors = {},
       .warnings = {"unlimited inlets but there is no inlet connected",
                    "unlimited outlets but there is no outlet connected"}},
      {.name = "a root skips the tree findings", .inTree = false, .maxNIn = 2, .maxNOut = -1,
       .ports = {"in1"}, .errors = {}, .warnings = {}},
      {.name = "a root still reports gaps", .inTree = false, .maxNIn = -1, .maxNOut = -1,
       .ports = {"in2"}, .errors = {}, .warnings = {"connected inlets are not sequential"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    TestFlowsheet fs;
    // Built for each row but used only where inTree is false. It must outlive the reference taken
    // below.
    std::unique_ptr<BareUnit> root = rootUnit<BareUnit>("U1");
    BareUnit& unit = c.inTree ? fs.unit<BareUnit>() : *root;
    unit.maxNIn = c.maxNIn;
    unit.maxNOut = c.maxNOut;
    // The streams belong to the flowsheet in either case; what differs is whether the unit does.
    for (const std::string& port : c.ports)
      TestFlowsheet::attach(unit, fs.stream("StreamVapor", "S" + port), port);
    // The return value is false in all these rows, with or without warnings, so the findings have
    // to be read from the lists.
    EXPECT_FALSE(unit.check()) << c.name;
    EXPECT_EQ(errorsOf(unit), c.errors) << c.name;
    EXPECT_EQ(warningsOf(unit), c.warnings) << c.name;
  }
}

TEST_F(UnitTest, CheckFindsStreamsOutsideTheTree) {
  TestFlowsheet fs;
  auto& unit = fs.unit<BareUnit>();
  // A stray stream can be attached like any other; it is the later check that finds it missing
  // from the tree.
  TestFlowsheet::attach(unit, fs.strayStream("StreamVapor", "X"), "in1");
  TestFlowsheet::attach(unit, fs.stream("StreamVapor", "Y"), "out1");
  TestFlowsheet::attach(unit, fs.strayStream("StreamVapor", "Z"), "out2");
  unit.check();
  // One error each for X and Z, none for Y. The messages name the unit and not the stream.
  EXPECT_EQ(errorsOf(unit),
            (std::vector<std::string>{"inlet U1 connected to nonexistent stream",
                                      "outlet U1 connected to nonexistent stream"}));
}

TEST_F(UnitTest, CheckThrowsOnBrokenLimitsAndMissingRequiredInlets) {
  TestFlowsheet fs;
  auto& unit = fs.unit<BareUnit>();
  // Marking index 2 pads the string with blanks for the inlets before it, so that the letter's
  // position is the inlet's index.
  unit.inletRequired(2);
  EXPECT_EQ(unit.constraints.value(), "  R");
  TestFlowsheet::attach(unit, fs.stream("StreamVapor", "A"), "in1");
  // Index 2 is reported by its port name, in3. Unlike the findings recorded above, a missing
  // required inlet throws.
  EXPECT_EQ(messageOf([&] { unit.check(); }),
            connectivityText("Connectivity::check", "U1", "required connection in3"));
  TestFlowsheet::attach(unit, fs.stream("StreamVapor", "B"), "in3");
  // Adding a second requirement must keep the first: "  R" becomes "R R".
  unit.inletRequired(0);
  EXPECT_EQ(unit.constraints.value(), "R R");
  EXPECT_NO_THROW(unit.check());
  // Lowered after both streams are attached, because attach itself would refuse a port beyond the
  // limit.
  unit.maxNIn = 1;
  EXPECT_EQ(messageOf([&] { unit.check(); }),
            connectivityText("Connectivity::check", "U1", "too many inlets connected"));
  // The inlet limit is lifted again, or its error would be thrown in place of the one for the
  // outlets.
  unit.maxNIn = -1;
  TestFlowsheet::attach(unit, fs.stream("StreamVapor", "C"), "out1");
  TestFlowsheet::attach(unit, fs.stream("StreamVapor", "D"), "out2");
  unit.maxNOut = 1;
  EXPECT_EQ(messageOf([&] { unit.check(); }),
            connectivityText("Connectivity::check", "U1", "too many outlets connected"));
}

// ---- balance ----------------------------------------------------------------------------

TEST_F(UnitTest, BalanceIsInletsMinusOutletsWithoutCutHalves) {
  TestFlowsheet fs;
  auto& unit = fs.unit<BareUnit>();
  Stream& in = fs.stream("StreamVapor", "IN");
  Stream& cut = fs.stream("StreamVapor", "CUT");
  Stream& out1 = fs.stream("StreamVapor", "O1");
  Stream& out2 = fs.stream("StreamVapor", "O2");
  // All streams share composition, temperature and pressure, so the balance depends on the flows
  // alone: 10 in, 4 + 6 out, and 7 that must not count.
  feed(in, dryGas(), 10.0, 320.0, 5e5);
  feed(cut, dryGas(), 7.0, 320.0, 5e5);
  feed(out1, dryGas(), 4.0, 320.0, 5e5);
  feed(out2, dryGas(), 6.0, 320.0, 5e5);
  // A name in cutdest marks this inlet as one half of a cut stream, which the balance leaves out.
  // Counted, it would raise mdotin from 10 to 17.
  cut.S("cutdest") = "CUTSOURCE";
  TestFlowsheet::attach(unit, in, "in1");
  TestFlowsheet::attach(unit, cut, "in3"); // a gap: skipped like every free position
  TestFlowsheet::attach(unit, out1, "out1");
  TestFlowsheet::attach(unit, out2, "out2");
  unit.calculateBalance();
  EXPECT_NEAR(quantity(unit, "mdotin"), 10.0, 1e-9);
  EXPECT_NEAR(quantity(unit, "mdotout"), 10.0, 1e-9);
  EXPECT_NEAR(quantity(unit, "cmdot"), 0.0, 1e-9);
  // The tolerance is scaled by the feed's enthalpy flow, because the duty is a small difference of
  // large terms.
  EXPECT_NEAR(quantity(unit, "cduty"), 0.0, 1e-6 * 10.0 * std::abs(hOf(in)));
  for (int i = 0; i < NCOMPONENTS; ++i)
    EXPECT_NEAR(unit.Q("mdotcomps", i).value(), 0.0, 1e-9) << i;

  // A cut outlet half is bypassed in the same way.
  out2.S("cutsource") = "OTHER";
  // The balance is recalculated from zero: with the 6 kg/s outlet left out, 10 - 4 = 6 kg/s
  // remain, and the sums of the first call must not be added to.
  unit.calculateBalance();
  EXPECT_NEAR(quantity(unit, "mdotout"), 4.0, 1e-9);
  EXPECT_NEAR(quantity(unit, "cmdot"), 6.0, 1e-9);
  // As the states are equal, the missing duty is simply the missing 6 kg/s times the inlet's
  // enthalpy per mass.
  EXPECT_NEAR(quantity(unit, "cduty"), 6.0 * hOf(in), 1e-6 * 6.0 * std::abs(hOf(in)));
  // Component balance in kg/h: 6 kg/s of the gas.
  const double mw[] = {44.0098, 16.0428, 18.0153, 28.0135, 31.9988};
  // The mean molar mass of the gas. It turns a mole fraction x into the mass fraction x * mw /
  // amw, so the expected component flows below add up to 6.
  double amw = 0.0;
  for (int i = 0; i < NCOMPONENTS; ++i)
    amw += dryGas()[static_cast<std::size_t>(i)] * mw[i];
  for (int i = 0; i < NCOMPONENTS; ++i) {
    const double expected = 6.0 * dryGas()[static_cast<std::size_t>(i)] * mw[i] / amw;
    // The small constant keeps the tolerance above zero for a component the gas holds none of.
    EXPECT_NEAR(unit.Q("mdotcomps", i).value(), expected, 1e-3 * expected + 1e-12) << i;
  }
}

TEST_F(UnitTest, SynonymsReachTheNumberedPorts) {
  TestFlowsheet fs;
  auto& unit = fs.unit<BareUnit>();
  // Registered before attaching, since "feed" is otherwise no port name and is refused, as the
  // grammar test shows.
  unit.registerSynonym("feed", "in1");
  Stream& a = fs.stream("StreamVapor", "A");
  // The name comes back as the synonym, not as in1, while the stream is found under the numbered
  // port.
  EXPECT_EQ(TestFlowsheet::attach(unit, a, "feed"), "feed");
  EXPECT_EQ(unit.inlet(0), &a);
  EXPECT_EQ(unit.edgeFromPort("in1"), "A");
  // detach resolves the synonym too, so the stream leaves by the name it came in with.
  unit.detach("feed");
  EXPECT_EQ(unit.nIn.value(), 0);
}

} // namespace
