/*
 * Checks how study input files become objects and how results become XML. The file tests write a
 * small document to disk, construct SensitivityInputXml or HomotopyInputXml from its name, and
 * compare the public fields. For a broken document they expect an ErrorRunTime whose message names
 * the constructor and the defect. The remaining tests build plain structs in memory to pin the
 * grid arithmetic, the validity rules, the number format and the exact text of the results
 * document. Stderr is part of the contract too, so several tests capture it around the call.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "StudyTestSupport.h"
#include "vurex/core/HomotopyInput.h"
#include "vurex/core/SensitivityInput.h"
#include "vurex/core/SensitivityResult.h"
#include "vurex/utility/Error.h"

using studytest::InScratchDirectory;
using ::testing::HasSubstr;

namespace {

// Well-formed but untidy on purpose: blanks around the id, an exponent in the timeout, words after
// a number and after a path, and variables lacking some attributes. ReadsASensitivityInput states
// what becomes of each. The XML declaration has to follow the opening parenthesis directly,
// because a line break before it would make the document ill-formed.
const std::string fullSensitivity = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- a study -->
<sensitivity>
  <name>pressure scan</name>
  <type>Test2</type>
  <id> 42 </id>
  <order>boustrophedon</order>
  <timeout>1.5e2</timeout>
  <startinground>3</startinground>
  <controlled>
    <variable start="1" end="3" points="5 apples" unit="bar" label="feed pressure">feed.P</variable>
    <variable start="-2.5" end="2.5" points="0">T</variable>
  </controlled>
  <monitored>
    <variable unit="K" label="outlet temperature">out.T extra</variable>
    <variable>duty</variable>
  </monitored>
</sensitivity>
)";

// A sensitivity file with `body` between the single values and the lists.
std::string sensitivityWith(const std::string& values, const std::string& lists) {
  // Either part may be incomplete, which is how the refusal cases leave out a field or a list
  // while the rest stays well-formed.
  return "<sensitivity>" + values + lists + "</sensitivity>";
}
// All six single values in acceptable form, so that a case using them gets past the fields and
// fails, if at all, on the lists.
const std::string allValues = "<name>n</name><type>t</type><id>1</id><order>o</order>"
                              "<timeout>1</timeout><startinground>0</startinground>";
// The smallest pair of lists used for a readable file. The monitored element must be there but may
// be empty.
const std::string bothLists =
    "<controlled><variable start=\"1\" end=\"2\" points=\"2\">P</variable>"
    "</controlled>"
    "<monitored/>";

} // namespace

// Files are named relative to the current directory, so the test that writes one and the reader
// that opens it must run in the same directory.
class StudyFiles : public InScratchDirectory {};

// Covers the lenient side of the reader: surrounding blanks are dropped, text is cut at the first
// blank, and a number may be followed by other words.
TEST_F(StudyFiles, ReadsASensitivityInput) {
  write("in.xml", fullSensitivity);
  // The constructor does all the reading, so the fields are complete once it returns; a file it
  // cannot accept makes it throw instead.
  const SensitivityInputXml input("in.xml");
  EXPECT_EQ(input.name, "pressure"); // the first word only
  EXPECT_EQ(input.type, "Test2");
  EXPECT_EQ(input.id, 42);
  EXPECT_EQ(input.order, "boustrophedon");
  EXPECT_EQ(input.timeout, 150.0);
  EXPECT_EQ(input.startinground, 3);
  // ASSERT rather than EXPECT, because the code below indexes the list and must not run if it is
  // shorter.
  ASSERT_EQ(input.controlled.size(), 2u);
  const auto& p = input.controlled[0];
  EXPECT_EQ(p.path, "feed.P");
  EXPECT_EQ(p.unit, "bar");
  // Attributes keep their blanks, unlike element text: the label stays "feed pressure" while the
  // name "pressure scan" was cut to "pressure".
  EXPECT_EQ(p.label, "feed pressure");
  EXPECT_EQ(p.start, 1.0);
  EXPECT_EQ(p.end, 3.0);
  EXPECT_EQ(p.points, 5); // "5 apples"
  const auto& t = input.controlled[1];
  EXPECT_EQ(t.path, "T");
  // A missing unit or label gives an empty string. A missing start or points is an error instead,
  // as the refusal cases show.
  EXPECT_EQ(t.unit, "");
  EXPECT_EQ(t.label, "");
  EXPECT_EQ(t.start, -2.5);
  // Zero is the lower limit of the accepted range of points, 0 to 999.
  EXPECT_EQ(t.points, 0);
  ASSERT_EQ(input.monitored.size(), 2u);
  EXPECT_EQ(input.monitored[0].path, "out.T");
  EXPECT_EQ(input.monitored[0].unit, "K");
  EXPECT_EQ(input.monitored[0].label, "outlet temperature");
  EXPECT_EQ(input.monitored[1].path, "duty");
  EXPECT_TRUE(input.isValid());
}

// A missing name is reported on stderr but does not stop the reading, whereas a missing type, id,
// order, timeout or startinground throws.
TEST_F(StudyFiles, NameIsOptional) {
  write("in.xml", "<sensitivity><type>t</type><id>1</id><order>o</order><timeout>1</timeout>"
                  "<startinground>0</startinground>" +
                      bothLists + "</sensitivity>");
  ::testing::internal::CaptureStderr();
  const SensitivityInputXml input("in.xml");
  // The comparison is with the whole captured text, so any further message from the reader would
  // fail here.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "error retrieving name\n");
  EXPECT_EQ(input.name, "");
  EXPECT_EQ(input.type, "t");
  EXPECT_EQ(input.controlled.size(), 1u);
}

// Each document is refused for the first defect the reader meets, so a case has to be correct up
// to the point it tests. A file with just type and id, for instance, is refused for its order,
// although timeout and startinground are absent as well.
TEST_F(StudyFiles, RefusesBrokenSensitivityInputs) {
  struct Case {
    std::string file; // empty: no file at all
    std::string message;
    // Empty means that stderr is not checked for this case, not that it must stay silent.
    std::string stderrText;
  };
  // Three kinds of bad number are told apart. Text such as "two" is "not a number", points of -1
  // or 1000 are outside the range, and nan, inf or 1e400 are "not finite". Finite ends are not
  // enough either: from -1e308 to 1e308 the span is 2e308, which overflows a double, so the grid
  // values in between could not be computed. An infinite start is refused even with 0 points. An
  // empty controlled list passes the reader, which then goes on to complain about the monitored
  // one.
  const std::vector<Case> cases = {
      {"", "error opening file", ""},
      {"not xml", "error opening tree", ""},
      {"<homotopy/>", "could not opening sensitivity tree", ""},
      {"<x><sensitivity/></x>", "could not opening sensitivity tree", ""},
      {sensitivityWith("<id>1</id>", bothLists), "could not read type field",
       "error retrieving type\n"},
      {sensitivityWith("<type>t</type><id> </id>", bothLists), "could not read id field",
       "error retrieving id content\n"},
      {sensitivityWith("<type>t</type><id><n>1</n></id>", bothLists), "could not read id field",
       "error retrieving id content\n"},
      {sensitivityWith("<type>t</type><id>1</id>", bothLists), "could not read order field", ""},
      {sensitivityWith("<type>t</type><id>1</id><order>o</order>", bothLists),
       "could not read timeout field", ""},
      {sensitivityWith("<type>t</type><id>1</id><order>o</order><timeout>1</timeout>", bothLists),
       "could not read startinground field", ""},
      {sensitivityWith(allValues, "<monitored/>"), "could not open controlled variables tree", ""},
      // "controlled" must be a child of "sensitivity"
      {sensitivityWith(allValues, "<x><controlled/></x><monitored/>"),
       "could not open controlled variables tree", ""},
      {sensitivityWith(allValues, "<controlled/>"), "could not open monitored variables tree", ""},
      {sensitivityWith(allValues,
                       "<controlled><variable start=\"0\" end=\"1\" points=\"1000\">P</variable>"
                       "</controlled><monitored/>"),
       "points of P outside 0 to 999", ""},
      {sensitivityWith(allValues,
                       "<controlled><variable start=\"0\" end=\"1\" points=\"-1\">P</variable>"
                       "</controlled><monitored/>"),
       "points of P outside 0 to 999", ""},
      {sensitivityWith(allValues, "<controlled/><monitored><variable/></monitored>"),
       "variable without quantity path", ""},
      {"<!-- c --><x><sensitivity/></x>", "could not opening sensitivity tree", ""},
      // Start, end and every grid value must be finite numbers.
      {sensitivityWith(allValues,
                       "<controlled><variable start=\"nan\" end=\"1\" points=\"2\">P</variable>"
                       "</controlled><monitored/>"),
       "values of P not finite", ""},
      {sensitivityWith(allValues,
                       "<controlled><variable start=\"1\" end=\"-inf\" points=\"2\">P</variable>"
                       "</controlled><monitored/>"),
       "values of P not finite", ""},
      {sensitivityWith(
           allValues, "<controlled><variable start=\"infinity\" end=\"1\" points=\"0\">P</variable>"
                      "</controlled><monitored/>"),
       "values of P not finite", ""},
      {sensitivityWith(allValues,
                       "<controlled><variable start=\"-1e308\" end=\"1e308\" points=\"3\">"
                       "P</variable></controlled><monitored/>"),
       "values of P not finite", ""},
      // Beyond the range of a double (above DBL_MAX, about 1.8e308): as "inf".
      {sensitivityWith(allValues, "<controlled><variable start=\"1e400\" end=\"1\" points=\"2\">"
                                  "P</variable></controlled><monitored/>"),
       "values of P not finite", ""},
      {sensitivityWith(allValues, "<controlled><variable start=\"0\" end=\"-2e308\" points=\"2\">"
                                  "P</variable></controlled><monitored/>"),
       "values of P not finite", ""},
      // A value that is no number is refused with the file, the field and the text.
      {sensitivityWith(allValues, "<controlled><variable start=\"abc\" end=\"1\" points=\"2\">"
                                  "P</variable></controlled><monitored/>"),
       "invalid XML input file in.xml, start of P is not a number: \"abc\"", ""},
      {sensitivityWith(allValues, "<controlled><variable start=\"1\" end=\"\" points=\"2\">"
                                  "P</variable></controlled><monitored/>"),
       "invalid XML input file in.xml, end of P is not a number: \"\"", ""},
      {sensitivityWith(allValues, "<controlled><variable end=\"1\" points=\"2\">"
                                  "P</variable></controlled><monitored/>"),
       "invalid XML input file in.xml, start of P is not a number: \"\"", ""},
      {sensitivityWith(allValues, "<controlled><variable start=\"0\" end=\"1\" points=\"two\">"
                                  "P</variable></controlled><monitored/>"),
       "invalid XML input file in.xml, points of P is not a number: \"two\"", ""},
      {sensitivityWith(allValues, "<controlled><variable start=\"0\" end=\"1\">"
                                  "P</variable></controlled><monitored/>"),
       "invalid XML input file in.xml, points of P is not a number: \"\"", ""},
      {sensitivityWith("<type>t</type><id>x1</id><order>o</order><timeout>1</timeout>"
                       "<startinground>0</startinground>",
                       bothLists),
       "invalid XML input file in.xml, id is not a number: \"x1\"", ""},
      {sensitivityWith("<type>t</type><id>1</id><order>o</order><timeout>soon</timeout>"
                       "<startinground>0</startinground>",
                       bothLists),
       "invalid XML input file in.xml, timeout is not a number: \"soon\"", ""},
  };
  for (const Case& c : cases) {
    // The file text identifies the failing case in the test output, since the cases carry no
    // names.
    SCOPED_TRACE(c.file);
    // Clears the file of the previous case. Otherwise a case without a file would read its
    // predecessor's document, and the result would depend on the order of the table.
    std::filesystem::remove("in.xml");
    if (!c.file.empty()) write("in.xml", c.file);
    ::testing::internal::CaptureStderr();
    try {
      SensitivityInputXml input("in.xml");
      // Reached when the constructor accepted the file. The failure is recorded without leaving
      // the loop, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const ErrorRunTime& error) {
      EXPECT_THAT(error.message(), HasSubstr("SensitivityInputXml::SensitivityInputXml"));
      EXPECT_THAT(error.message(), HasSubstr(c.message));
    }
    // Placed after the try block so that the capture ends whether or not the constructor threw;
    // GoogleTest allows just one stderr capture at a time.
    const std::string stderrText = ::testing::internal::GetCapturedStderr();
    if (!c.stderrText.empty()) {
      // A substring suffices because several of these documents also lack a name, which puts
      // "error retrieving name" into the same output.
      EXPECT_THAT(stderrText, HasSubstr(c.stderrText));
    }
  }
}

// Grid values run from start to end with both included. With 5 points from 0 to 1 the step is 1 /
// (5 - 1) = 0.25, so index 4 lands on 1.
TEST(SensitivityInput, GridValuesAndValidity) {
  SensitivityInput::ControlledVariable variable;
  variable.start = 0.0;
  variable.end = 1.0;
  variable.points = 5;
  for (int i = 0; i < 5; ++i)
    EXPECT_DOUBLE_EQ(variable.value(i), 0.25 * i);
  // With a single point there is no interval to divide, and the value is the start: 7, although
  // end is still 1.
  variable.start = 7.0;
  variable.points = 1;
  EXPECT_EQ(variable.value(0), 7.0);

  // Sets just what validity needs. Name, order, timeout and the monitored list keep their
  // defaults, and 0 is the lowest id and start round accepted.
  SensitivityInput valid;
  valid.type = "t";
  valid.id = 0;
  valid.startinground = 0;
  valid.controlled.push_back(variable);
  EXPECT_TRUE(valid.isValid());
  struct Case {
    const char* what;
    // Lambdas without captures convert to this plain function pointer, so each case can carry its
    // own change.
    void (*spoil)(SensitivityInput&);
  };
  const std::vector<Case> cases = {
      {"no type", [](SensitivityInput& in) { in.type.clear(); }},
      {"negative id", [](SensitivityInput& in) { in.id = -1; }},
      {"negative start round", [](SensitivityInput& in) { in.startinground = -1; }},
      {"no controlled variable", [](SensitivityInput& in) { in.controlled.clear(); }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one spoiled field from hiding whether the next one is
    // detected.
    SensitivityInput input = valid;
    c.spoil(input);
    EXPECT_FALSE(input.isValid()) << c.what;
  }
}

// Here the number of points belongs to the whole study and not to a variable, so all controlled
// variables move from start to end in the same number of points.
TEST_F(StudyFiles, ReadsAHomotopyInput) {
  write("Homotopy.xml", R"(<?xml version="1.0"?>
<homotopy>
  <type>Test2</type><id>7</id><points>5</points>
  <controlled>
    <variable start="1e5" end="2e5">feed.P</variable>
    <variable start="0" end="3">T</variable>
  </controlled>
</homotopy>)");
  const HomotopyInputXml input("Homotopy.xml");
  EXPECT_EQ(input.type, "Test2");
  EXPECT_EQ(input.id, 7);
  EXPECT_EQ(input.points, 5);
  ASSERT_EQ(input.controlled.size(), 2u);
  EXPECT_EQ(input.controlled[0].path, "feed.P");
  EXPECT_EQ(input.controlled[0].start, 1e5);
  EXPECT_EQ(input.controlled[0].end, 2e5);
  EXPECT_EQ(input.controlled[1].path, "T");
  EXPECT_EQ(input.controlled[1].start, 0.0);
  EXPECT_EQ(input.controlled[1].end, 3.0);
}

TEST_F(StudyFiles, RefusesBrokenHomotopyInputs) {
  // Correct single values, used by the cases whose defect lies in the controlled list.
  const std::string values = "<type>t</type><id>1</id><points>3</points>";
  struct Case {
    std::string file; // empty: no file at all
    std::string message;
  };
  // The rules match those of the sensitivity reader: finite ends, a finite span and 0 to 999
  // points. From -1.5e308 to 1.5e308 both ends fit a double, but their difference of 3e308 does
  // not. A variable lacking both path and numbers is reported for its path. A lone "-" is no
  // number, and an empty or missing attribute is quoted as "".
  const std::vector<Case> cases = {
      {"", "error opening file Homotopy.xml"},
      {"no xml", "error opening tree"},
      {"<sensitivity/>", "error opening homotopy"},
      {"<homotopy><id>1</id><points>3</points><controlled/></homotopy>",
       "could not read type field"},
      {"<homotopy><type>t</type><points>3</points><controlled/></homotopy>",
       "could not read id field"},
      {"<homotopy><type>t</type><id>1</id><controlled/></homotopy>", "could not read points field"},
      {"<homotopy>" + values + "</homotopy>", "could not open controlled variables tree"},
      {"<homotopy>" + values + "<controlled><variable/></controlled></homotopy>",
       "variable without quantity path"},
      {"<homotopy>" + values +
           "<controlled><variable start=\"NaN\" end=\"1\">T</variable></controlled>" +
           "</homotopy>",
       "values of T not finite"},
      {"<homotopy>" + values +
           "<controlled><variable start=\"0\" end=\"inf\">T</variable></controlled>" +
           "</homotopy>",
       "values of T not finite"},
      {"<homotopy>" + values +
           "<controlled><variable start=\"-1.5e308\" end=\"1.5e308\">T</variable></controlled>" +
           "</homotopy>",
       "values of T not finite"},
      {"<homotopy>" + values +
           "<controlled><variable start=\"1e400\" end=\"1\">T</variable></controlled>" +
           "</homotopy>",
       "values of T not finite"},
      // As many points as a sensitivity grid at most: each is a calculation.
      {"<homotopy><type>t</type><id>1</id><points>100000000</points><controlled/></homotopy>",
       "points outside 0 to 999"},
      {"<homotopy><type>t</type><id>1</id><points>1000</points><controlled/></homotopy>",
       "points outside 0 to 999"},
      {"<homotopy><type>t</type><id>1</id><points>-1</points><controlled/></homotopy>",
       "points outside 0 to 999"},
      // A value that is no number is refused with the file, the field and the text.
      {"<homotopy>" + values + "<controlled><variable start=\"abc\" end=\"1\">GM.A</variable>" +
           "</controlled></homotopy>",
       "invalid XML input file Homotopy.xml, start of GM.A is not a number: \"abc\""},
      {"<homotopy>" + values + "<controlled><variable start=\"1\" end=\"\">GM.A</variable>" +
           "</controlled></homotopy>",
       "invalid XML input file Homotopy.xml, end of GM.A is not a number: \"\""},
      {"<homotopy>" + values + "<controlled><variable start=\"1\">GM.A</variable>" +
           "</controlled></homotopy>",
       "invalid XML input file Homotopy.xml, end of GM.A is not a number: \"\""},
      {"<homotopy><type>t</type><id>1</id><points>many</points><controlled/></homotopy>",
       "invalid XML input file Homotopy.xml, points is not a number: \"many\""},
      {"<homotopy><type>t</type><id>-</id><points>2</points><controlled/></homotopy>",
       "invalid XML input file Homotopy.xml, id is not a number: \"-\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Same precaution as in the sensitivity test: no case may see the document of the one before.
    std::filesystem::remove("Homotopy.xml");
    if (!c.file.empty()) write("Homotopy.xml", c.file);
    ::testing::internal::CaptureStderr();
    try {
      HomotopyInputXml input("Homotopy.xml");
      ADD_FAILURE() << "no error";
    } catch (const ErrorRunTime& error) {
      // The message must name the homotopy constructor, which separates these errors from those of
      // the sensitivity reader.
      EXPECT_THAT(error.message(), HasSubstr("HomotopyInputXml::HomotopyInputXml"));
      EXPECT_THAT(error.message(), HasSubstr(c.message));
    }
    ::testing::internal::GetCapturedStderr();
  }
}

// Whatever may stand before the root element of a well-formed document: the
// declaration, comments, a document type declaration; comments after it too.
TEST_F(StudyFiles, ReadsStudyFilesWithMarkupAroundTheRoot) {
  // One valid document of each kind, wrapped below in the same surroundings, so both readers are
  // held to the same rule. Skipping to the root must not turn into a search at any depth: a
  // sensitivity element inside another root is refused above.
  const std::string sensitivity = sensitivityWith(allValues, bothLists);
  const std::string homotopy =
      "<homotopy><type>t</type><id>1</id><points>3</points>"
      "<controlled><variable start=\"0\" end=\"2\">T</variable></controlled>"
      "</homotopy>";
  const struct {
    const char* name;
    // Text placed directly before and after the root element. A declaration has to open the
    // "before" part, as XML allows it nowhere else.
    std::string before, after;
  } cases[] = {
      {"comment", "<!-- a study -->\n", ""},
      {"document type", "<!DOCTYPE study>\n", ""},
      {"declaration, document type and comment",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE study>\n<!-- a study -->\n", ""},
      {"comments before and after", "<!-- a -->\n<!-- b -->\n", "\n<!-- c -->\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write("in.xml", c.before + sensitivity + c.after);
    const SensitivityInputXml s("in.xml");
    EXPECT_EQ(s.type, "t");
    ASSERT_EQ(s.controlled.size(), 1u);
    EXPECT_EQ(s.controlled[0].path, "P");
    write("Homotopy.xml", c.before + homotopy + c.after);
    const HomotopyInputXml h("Homotopy.xml");
    EXPECT_EQ(h.points, 3);
    ASSERT_EQ(h.controlled.size(), 1u);
    EXPECT_EQ(h.controlled[0].end, 2.0);
  }
}

// The caller passes the number of points, since a variable does not store it. For 5 points from 0
// to 1, point p is p * 0.25, and point 4 is exactly the end.
TEST(HomotopyInput, PointValues) {
  HomotopyInput::Variable variable{"x", 0.0, 1.0};
  const std::vector<double> expected = {0.0, 0.25, 0.5, 0.75, 1.0};
  for (int p = 0; p < 5; ++p)
    EXPECT_DOUBLE_EQ(variable.value(p, 5), expected[p]);
  // One point has no step; points outside the run are none of its points.
  EXPECT_THROW(variable.value(0, 1), ErrorRunTime);
  // The points of a run of 5 are numbered 0 to 4, so 5 is the first index beyond it. One point
  // throws here, whereas a sensitivity variable with one point returns its start.
  EXPECT_THROW(variable.value(5, 5), ErrorRunTime);
  EXPECT_THROW(variable.value(-1, 5), ErrorRunTime);
  // Pins the defaults of an input no file was read into: 10 points, and an id of -1, a value that
  // a sensitivity input would count as invalid.
  const HomotopyInput unread;
  EXPECT_EQ(unread.points, 10);
  EXPECT_EQ(unread.id, -1);
  EXPECT_TRUE(unread.controlled.empty());
}

// The format follows the usual rule for six significant digits: trailing zeros are dropped, and
// the exponent form begins at 1e6 and below 1e-4. So 999999.4 rounds to 999999 and stays plain,
// 1e6 becomes 1e+06, 0.0001 stays plain and 1.5e-5 does not.
TEST(SensitivityResult, NumbersHaveSixSignificantDigits) {
  const std::vector<std::pair<double, std::string>> cases = {
      {0.0, "0"},           {0.25, "0.25"},
      {2.0, "2"},           {-3.14159265, "-3.14159"},
      {100000.0, "100000"}, {999999.4, "999999"},
      {1e6, "1e+06"},       {123456789.0, "1.23457e+08"},
      {1e-4, "0.0001"},     {1.5e-5, "1.5e-05"},
      {101325.0, "101325"}, {1.0 / 3.0, "0.333333"},
  };
  for (const auto& [value, text] : cases)
    EXPECT_EQ(formatSensitivityNumber(value), text) << value;
}

// Compares the complete text, so indentation, element order and the final line break are all fixed
// by this test.
TEST(SensitivityResult, WritesTheDocument) {
  const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<results xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                             "xsi:noNamespaceSchemaLocation=\"SensitivityResult_schema.xsd\">\n";
  // A result without rows still gives a complete document, with the root element opened and
  // closed.
  SensitivityResult result;
  std::ostringstream empty;
  printSensitivityResults(empty, result);
  EXPECT_EQ(empty.str(), header + "</results>\n");

  // The values are given by position: round, time, errors, warnings, iterations, then the
  // controlled and the monitored values. The two rows leave opposite lists empty.
  result.rows.push_back({3, 0.0125, 1, 2, 17, {1.5e5, 300.0}, {}});
  result.rows.push_back({4, 2.0, 0, 0, 0, {}, {1234567.0}});
  std::ostringstream out;
  printSensitivityResults(out, result);
  // An empty list is written as an opening and a closing tag on separate lines, not as one
  // self-closing tag. Values go through the six-digit format, so 1234567 appears as 1.23457e+06.
  EXPECT_EQ(out.str(), header + "  <result>\n"
                                "    <round>3</round>\n"
                                "    <time>0.0125</time>\n"
                                "    <errors>1</errors>\n"
                                "    <warnings>2</warnings>\n"
                                "    <iterations>17</iterations>\n"
                                "    <controlled>\n"
                                "      <variable>150000</variable>\n"
                                "      <variable>300</variable>\n"
                                "    </controlled>\n"
                                "    <monitored>\n"
                                "    </monitored>\n"
                                "  </result>\n"
                                "  <result>\n"
                                "    <round>4</round>\n"
                                "    <time>2</time>\n"
                                "    <errors>0</errors>\n"
                                "    <warnings>0</warnings>\n"
                                "    <iterations>0</iterations>\n"
                                "    <controlled>\n"
                                "    </controlled>\n"
                                "    <monitored>\n"
                                "      <variable>1.23457e+06</variable>\n"
                                "    </monitored>\n"
                                "  </result>\n"
                                "</results>\n");
}

// Writing reports failure through its return value and a line on stderr, where the readers throw.
TEST_F(StudyFiles, ReportsAResultsFileThatCannotBeWritten) {
  // A directory that already has the file's name makes opening it for writing fail, without
  // depending on access rights.
  std::filesystem::create_directory("taken");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(writeSensitivityResults("taken", SensitivityResult{}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "error writing file taken\n");
  EXPECT_TRUE(writeSensitivityResults("results.xml", SensitivityResult{}));
  // The file must hold exactly what the stream version prints for the same result, so the two ways
  // of output cannot drift apart.
  std::ostringstream expected;
  printSensitivityResults(expected, SensitivityResult{});
  EXPECT_EQ(read("results.xml"), expected.str());
}
