/*
 * Exercises the parts of VertexBase that need no streams: construction, scheduling as a task,
 * attaching edges to ports, synonyms for port names, and the picture of the icon. Connections are
 * made with attach, looked up by port or by edge, and undone with detach; misuse raises
 * ErrorConnectivity, whose whole text is compared. A synonym takes effect only when translate is
 * called before attach. Apart from the construction test, the tests rely on the fixture for the
 * global component list.
 */
#include "VertexTestSupport.h"

#include "vurex/utility/Error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace testvertex;

namespace {

// The vertex tag V is part of the text, so a test that uses this helper must name its vertex "V".
std::string connectivityError(const std::string& function, const std::string& text) {
  return "Error was thrown by function: " + function + "\nFlowsheet connectivity error: V " + text +
         "\n";
}

// The message of the ErrorConnectivity that `action` raises, or "" when none.
std::string raised(const std::function<void()>& action) {
  // Only ErrorConnectivity is turned into text. An exception of another type leaves the helper and
  // fails the test.
  try {
    action();
  } catch (const ErrorConnectivity& e) {
    return e.message();
  }
  return "";
}

using VertexBaseTest = WithComponents;

// A plain TEST, because the fixture would fill the component list that has to be empty here.
TEST(VertexBaseConstruction, NeedsComponents) {
  components.clear();
  try {
    TestVertex vertex("V");
    ADD_FAILURE();
  } catch (const ErrorRunTime& e) {
    EXPECT_EQ(e.message(), "Error was thrown by function: VertexBase::VertexBase\n"
                           "Generic Run-Time error: no components defined\n");
  }
}

TEST_F(VertexBaseTest, NewVertexIsAUnitTask) {
  TestVertex vertex("V");
  EXPECT_EQ(vertex.category(), 3);
  EXPECT_EQ(vertex.duration(), 1.0);
  // schedule takes the start time and returns the finish time: 2.5 + 1.0, the default duration, is
  // 3.5.
  EXPECT_EQ(vertex.schedule(2.5), 3.5);
  EXPECT_EQ(vertex.start(), 2.5);
  EXPECT_EQ(vertex.finish(), 3.5);
  vertex.setProcessor(3);
  EXPECT_EQ(vertex.processor(), 3);
}

TEST_F(VertexBaseTest, AttachDetachAndLookups) {
  TestVertex vertex("V");
  TestEdge e1("e1"), e2("e2"), e3("e3"), e4("e4");
  std::string port = "in1";
  vertex.attach(&e1, port);
  port = "out1";
  vertex.attach(&e2, port);
  // A synonym is translated to its port before the edge is attached there.
  vertex.registerSynonym("feed", "in2");
  port = "feed";
  vertex.translate(port);
  EXPECT_EQ(port, "in2");
  vertex.attach(&e3, port);

  struct Lookup {
    const char* edge;
    const char* port;
    VertexBase::Location location;
  };
  for (const Lookup& l :
       {Lookup{"e1", "in1", VertexBase::west}, Lookup{"e2", "out1", VertexBase::east},
        Lookup{"e3", "in2", VertexBase::west}}) {
    // The three lookups must agree on one connection: port to edge, edge to port, and edge to the
    // side on which its port is drawn.
    EXPECT_EQ(vertex.edgeFromPort(l.port), l.edge);
    EXPECT_EQ(vertex.portFromEdge(l.edge), l.port);
    EXPECT_EQ(vertex.locationFromEdge(l.edge), l.location);
  }

  // A second edge at an occupied port is ignored without an error.
  port = "in1";
  vertex.attach(&e4, port);
  EXPECT_EQ(vertex.edgeFromPort("in1"), "e1");

  // Detaching in1 frees both the port and e1. From here on in1 is unconnected, which two of the
  // failures below rely on.
  vertex.detach("in1");
  // The edge can come back after being detached.
  port = "in7";
  vertex.attach(&e1, port);
  EXPECT_EQ(vertex.portFromEdge("e1"), "in7");

  struct Failure {
    std::function<void()> action;
    std::string message;
  };
  // Messages are compared to the letter, down to "edge" in one lookup and "Edge" in the other. An
  // edge that is already connected is refused even at its own port, so the duplicate check wins
  // over the silent skip of an occupied port. The edge e4 counts as not connected because its only
  // attach was skipped.
  const Failure failures[] = {
      {[&] {
         std::string p = "in5";
         vertex.attach(&e2, p); // already at out1
       },
       connectivityError("VertexBase::attach", "Duplicate connected edge")},
      {[&] {
         std::string p = "out1";
         vertex.attach(&e2, p); // same edge, same port
       },
       connectivityError("VertexBase::attach", "Duplicate connected edge")},
      {[&] { vertex.detach("in1"); },
       connectivityError("VertexBase::detach", "Port not connected")},
      {[&] { vertex.edgeFromPort("in1"); },
       connectivityError("VertexBase::edgeFromPort", "port not connected")},
      {[&] { vertex.portFromEdge("e4"); },
       connectivityError("VertexBase::portFromEdge", "edge not connected")},
      {[&] { vertex.locationFromEdge("e4"); },
       connectivityError("VertexBase::locationFromEdge", "Edge not connected")},
  };
  for (const Failure& f : failures) {
    EXPECT_EQ(raised(f.action), f.message);
  }
  // Failed operations changed nothing.
  EXPECT_EQ(vertex.portFromEdge("e2"), "out1");
  EXPECT_EQ(vertex.portFromEdge("e1"), "in7");
  EXPECT_EQ(vertex.edgeFromPort("in2"), "e3");
  // The refused attach of e2 must not have left in5 occupied.
  EXPECT_EQ(raised([&] { vertex.edgeFromPort("in5"); }),
            connectivityError("VertexBase::edgeFromPort", "port not connected"));
}

TEST_F(VertexBaseTest, PortLocations) {
  TestVertex vertex("V");
  struct Case {
    const char* port;
    VertexBase::Location expected;
  };
  // A port lies east only if its name starts with "out" in lower case. "ou" is too short and
  // "Out1" differs in case, so both fall to west, as does every other name here, the empty one
  // included.
  const Case cases[] = {
      {"out", VertexBase::east},  {"out1", VertexBase::east}, {"outlet", VertexBase::east},
      {"in1", VertexBase::west},  {"ou", VertexBase::west},   {"", VertexBase::west},
      {"Out1", VertexBase::west}, {"feed", VertexBase::west},
  };
  for (const Case& c : cases) {
    // The qualified call goes past the override in TestVertex, so the rule of the base class
    // itself is tested.
    EXPECT_EQ(vertex.VertexBase::locationFromPort(c.port), c.expected) << "'" << c.port << "'";
  }
  // The numbers behind the locations are fixed here, so reordering the enumerators fails the test.
  EXPECT_EQ(VertexBase::north, 0);
  EXPECT_EQ(VertexBase::south, 1);
  EXPECT_EQ(VertexBase::east, 2);
  EXPECT_EQ(VertexBase::west, 3);

  // locationFromEdge asks the vertex's own locationFromPort.
  TestEdge edge("s");
  std::string port = "top";
  // The base rule would put "top" west, so north can only come from the override.
  vertex.attach(&edge, port);
  EXPECT_EQ(vertex.locationFromEdge("s"), VertexBase::north);
}

TEST_F(VertexBaseTest, Synonyms) {
  TestVertex vertex("V");
  struct Case {
    const char* synonym;
    std::string error; // "" when accepted
  };
  const std::string in = connectivityError("VertexBase::registerSynonym",
                                           "synonyms are not allowed to start with 'in'");
  const std::string out = connectivityError("VertexBase::registerSynonym",
                                            "synonyms are not allowed to start with 'out'");
  // The forbidden prefixes are matched in lower case and in full: "inlet" and "outer" are refused,
  // while "i", "ou" and "In" pass.
  const Case cases[] = {
      {"in", in}, {"in1", in}, {"inlet", in}, {"out", out}, {"outer", out},
      {"i", ""},  {"o", ""},   {"ou", ""},    {"feed", ""}, {"In", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(raised([&] { vertex.registerSynonym(c.synonym, "in3"); }), c.error) << c.synonym;
    std::string name = c.synonym;
    vertex.translate(name);
    // A refused synonym must not be stored, so translate leaves that name as it was; an accepted
    // one becomes in3.
    EXPECT_EQ(name, c.error.empty() ? "in3" : c.synonym) << c.synonym;
  }

  // Registering again keeps the second port; translation makes one step only.
  vertex.registerSynonym("feed", "in4");
  // With feed at in4 and steam at feed, translating "steam" gives "feed" and does not go on to
  // in4.
  vertex.registerSynonym("steam", "feed");
  struct Translation {
    const char* name;
    const char* expected;
  };
  for (const Translation& t : {Translation{"feed", "in4"}, Translation{"steam", "feed"},
                               Translation{"in3", "in3"}, Translation{"other", "other"}}) {
    std::string name = t.name;
    vertex.translate(name);
    EXPECT_EQ(name, t.expected) << t.name;
  }
}

TEST_F(VertexBaseTest, DetachTracesTheConnectionsInEdgeOrder) {
  TestVertex vertex("V");
  // The edge b is attached first and at the port that sorts first, yet a is listed first: the
  // trace follows the edge tags, not the order of attaching or the port names.
  TestEdge b("b"), a("a");
  std::string port = "in1";
  vertex.attach(&b, port);
  port = "out1";
  vertex.attach(&a, port);
  globalVerbosity = 4;
  testing::internal::CaptureStdout();
  vertex.detach("in1");
  const std::string printed = testing::internal::GetCapturedStdout();
  globalVerbosity = 2;
  EXPECT_EQ(printed, "VertexBase::detach *** Entered with 0 and port = in1\n"
                     "VertexBase::detach **** Ports before:\n"
                     "VertexBase::detach **** [a, out1]\n"
                     "VertexBase::detach **** [b, in1]\n"
                     "VertexBase::detach **** Ports after:\n"
                     "VertexBase::detach **** [a, out1]\n"
                     "VertexBase::detach **** Done\n");
}

TEST_F(VertexBaseTest, PictureShowsTheVertexIcon) {
  // The process id in the name keeps test programs that run at the same time from writing to the
  // same picture.
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("vertex-icon-" + std::to_string(::getpid()) + ".svg");
  TestVertex vertex("V");
  // The icon is given without an extension. printSvg adds .png or .svg according to its raster
  // argument, and the two sizes appear both on the svg element and on the image.
  vertex.setIcon("/icons/mixer", 80, 40);
  struct Case {
    bool raster;
    const char* image;
  };
  for (const Case& c : {Case{true, "/icons/mixer.png"}, Case{false, "/icons/mixer.svg"}}) {
    // Both rounds write to the same path, and the whole text is compared below, so the second
    // picture must replace the first and not be appended to it.
    ASSERT_TRUE(vertex.printSvg(file.string(), true, c.raster, 0));
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                          "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"80\" "
                          "height=\"40\" version=\"1.1\">\n"
                          "  <image xlink:href=\"") +
                  c.image + "\" width=\"80\" height=\"40\"/>\n</svg>\n");
  }
  std::filesystem::remove(file);
  try {
    // A directory that does not exist makes the write fail. The test checks the message up to the
    // colon and leaves the reason after it open.
    vertex.printSvg("/nonexistent-directory/x.svg", true, true, 0);
    ADD_FAILURE() << "no error";
  } catch (const ErrorRunTime& error) {
    EXPECT_NE(error.message().find("can not write to /nonexistent-directory/x.svg: "),
              std::string::npos)
        << error.message();
  }
}

} // namespace
