/*
 * Checks the spreadsheet document that printOds writes for a tree of models. The tests build small
 * trees with the shared helpers, print them into a string or a file, and compare either the full
 * list of lines or single cells. Expected cells come from text() and number(), so they must agree
 * with the writer down to indentation and number format. rowTags() and officeValues() pull out
 * parts of a printed document where only the row order or the form of the numbers matters.
 * Questions of XML structure are put to xmllint.
 */
#include "ModelTestSupport.h"

#include "vurex/utility/Error.h"

#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <string>
#include <vector>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace modelspreadsheettest {

using namespace testmodels;

namespace {

const std::vector<std::string> opening = {
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
    "<office:document-content ",
    "    xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"",
    "    xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"",
    "    xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\"",
    "    office:version=\"1.1\">",
    " <office:body>",
    "  <office:spreadsheet>",
    "   <table:table table:name=\"Tabella1\" table:print=\"false\">",
};
const std::vector<std::string> closing = {
    "   </table:table>",
    "  </office:spreadsheet>",
    " </office:body>",
    "</office:document-content>",
};

// The text goes in as given, so a caller that expects reserved characters must pass them already
// escaped.
std::string text(const std::string& t) {
  return "      <table:table-cell><text:p>" + t + "</text:p></table:table-cell>";
}
// Takes the value as a string because its printed form is part of the check: 1e-7 has to appear as
// "1e-07".
std::string number(const std::string& v) {
  return "      <table:table-cell office:value-type=\"float\" office:value=\"" + v + "\"/>";
}
const std::string empty = "      <table:table-cell/>";
const std::string rowStart = "    <table:table-row>";
const std::string rowEnd = "    </table:table-row>";

std::string content(const Model& model) {
  std::ostringstream out;
  model.printOds(out);
  return out.str();
}

// The data rows: the text of the "Complete tag" cell of each row.
std::vector<std::string> rowTags(const std::string& document) {
  std::vector<std::string> tags;
  const std::vector<std::string> got = lines(document);
  // The tag cell lies three lines below the row start, after Id and Row, so the bound keeps got[i
  // + 3] inside the list.
  for (std::size_t i = 0; i + 3 < got.size(); ++i) {
    // The header row begins with rowStart too, but its first cell is text; asking for a numeric
    // cell next leaves only data rows.
    if (got[i] == rowStart && got[i + 1].find("office:value=") != std::string::npos) {
      const std::string& cell = got[i + 3];
      // The 8 is the length of the opening text:p tag, so begin is the first character of the
      // cell's text.
      const std::size_t begin = cell.find("<text:p>") + 8;
      tags.push_back(cell.substr(begin, cell.find("</text:p>") - begin));
    }
  }
  return tags;
}

TEST(ModelSpreadsheet, TreeWithoutStreamsGivesTheFrameOnly) {
  auto root = makeRoot("R");
  // A unit is not a stream, and without streams even the header row with the column titles is
  // absent.
  addModel(*root, "U", 3, "UnitTest");
  std::vector<std::string> expected = opening;
  expected.insert(expected.end(), closing.begin(), closing.end());
  EXPECT_EQ(lines(content(*root)), expected);
}

TEST(ModelSpreadsheet, StreamRowThenOneRowPerFurtherPhase) {
  auto root = makeRoot("R");
  TestModel& stream = addStream(*root, "S1"); // ids 1 (stream) and 2 (Tphase)
  // This phase takes id 3, after the stream and its Tphase, but its row is numbered 2, since the
  // total phase shares the stream's row.
  TestModel& vapour = addModel(stream, "Vphase", 1, "PhaseTest", "Vapour");
  vapour.quantity("T", "Temperature", 310.0, "K");
  vapour.quantity("ndot", "Molar flow", 1e-7, "kmol/s");

  std::vector<std::string> expected = opening;
  // Titles show units in power form, so kmol/s becomes kmol s^-1. The vapour row leaves
  // description, type, pressure and temperature empty, but those four cells must still be written
  // or the phase columns would shift to the left.
  for (const std::string& line :
       {rowStart, text("Id"), text("Row"), text("Complete tag"), text("Description"), text("Type"),
        text("Pressure [Pa]"), text("Temperature [K]"), text("Phase tag"), text("T [K]"),
        text("ndot [kmol s^-1]"), rowEnd,
        // the stream with its total phase
        rowStart, number("1"), number("1"), text("R:S1"), text("A stream"), text("StreamTest"),
        number("101325"), number("300"), text("Tphase"), number("300"), number("2.5"), rowEnd,
        // the vapour phase
        rowStart, number("3"), number("2"), text("R:S1:Vphase"), empty, empty, empty, empty,
        text("Vphase"), number("310"), number("1e-07"), rowEnd}) {
    expected.push_back(line);
  }
  expected.insert(expected.end(), closing.begin(), closing.end());
  EXPECT_EQ(lines(content(*root)), expected);
}

TEST(ModelSpreadsheet, StreamsOfAModelPrecedeThoseOfItsDescendants) {
  auto root = makeRoot("R");
  TestModel& f1 = addModel(*root, "F1", 4, "FlowSheetTest");
  TestModel& f2 = addModel(*root, "F2", 4, "FlowSheetTest");
  // The streams are added in a different order from the expected one: Z comes last here but is
  // printed first because it hangs directly on the root, and S1 precedes S2 by tag.
  addStream(f2, "A");
  addStream(f1, "S2");
  addStream(f1, "S1");
  addStream(*root, "Z");
  EXPECT_EQ(rowTags(content(*root)),
            (std::vector<std::string>{"R:Z", "R:F1:S1", "R:F1:S2", "R:F2:A"}));
  // The row numbers count the data rows.
  const std::string document = content(*root);
  EXPECT_NE(document.find(number("4")), std::string::npos);
  EXPECT_EQ(document.find("office:value=\"5\""), std::string::npos);
}

TEST(ModelSpreadsheet, StreamsAreChildrenWhoseTypeNameStartsWithStream) {
  struct Case {
    const char* type;
    bool isStream;
  };
  // The match is a case-sensitive prefix: "Stream" alone is enough, "Strea" is too short and
  // "MyStream" has the word in the wrong place.
  const Case cases[] = {
      {"StreamVapor", true}, {"Stream", true}, {"StreamVlTx<2>", true},
      {"MyStream", false},   {"Strea", false}, {"streamVapor", false},
  };
  for (const Case& c : cases) {
    auto root = makeRoot("R");
    addStream(*root, "S", c.type);
    EXPECT_EQ(rowTags(content(*root)).size(), c.isStream ? 1u : 0u) << c.type;
  }
}

TEST(ModelSpreadsheet, TextsAreConvertedAndEscaped) {
  // Angle brackets in tags and type names become parentheses, so the root's tag is expected as
  // R(1).
  auto root = makeRoot("R<1>");
  addStream(*root, "S<2>", "StreamOne<Vapor>", "Cold <feed>, main");
  const std::string document = content(*root);
  EXPECT_NE(document.find(text("R(1):S(2)")), std::string::npos) << document;
  EXPECT_NE(document.find(text("StreamOne(Vapor)")), std::string::npos);
  // The description is written unchanged, as XML text.
  EXPECT_NE(document.find(text("Cold &lt;feed&gt;, main")), std::string::npos);
}

// The lexical space of xsd:double, the type of office:value: "NaN", "INF",
// "-INF" or a decimal number with an optional sign, at least one digit, an
// optional point and an optional exponent.
bool isXsdDouble(const std::string& text) {
  if (text == "NaN" || text == "INF" || text == "-INF") return true;
  std::size_t i = 0;
  // Holds i by reference, so a call moves the shared position past a run of digits and returns the
  // length of that run, zero if there is none.
  const auto digits = [&text, &i] {
    const std::size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
      ++i;
    return i - start;
  };
  // In "-1.5e+06" the sign moves i to 1, the digits around the point give a mantissa count of 2,
  // and the exponent takes i to 8, the full length.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." alone
  // fails.
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == text.size();
}

// Every office:value attribute of the document.
std::vector<std::string> officeValues(const std::string& document) {
  std::vector<std::string> values;
  const std::string key = "office:value=\"";
  for (std::size_t at = document.find(key); at != std::string::npos; at = document.find(key, at)) {
    // Moving past the key first makes the next search start behind this attribute; otherwise the
    // loop would find it again forever.
    at += key.size();
    values.push_back(document.substr(at, document.find('"', at) - at));
  }
  return values;
}

TEST(ModelSpreadsheet, NonFiniteNumbersUseTheSchemaForms) {
  const double inf = std::numeric_limits<double>::infinity();
  auto root = makeRoot("R");
  // Built with addModel because addStream brings finite values of its own for pressure and
  // temperature.
  TestModel& stream = addModel(*root, "S", 2, "StreamTest", "A stream");
  stream.quantity("P", "Pressure", std::numeric_limits<double>::quiet_NaN(), "Pa");
  stream.quantity("T", "Temperature", inf, "K");
  TestModel& total = addModel(stream, "Tphase", 1, "PhaseTest", "Total phase");
  total.quantity("T", "Temperature", -inf, "K");
  total.quantity("ndot", "Molar flow", 2.5, "kmol/s");
  const std::string document = content(*root);
  // number() includes both quotes, so the cell for INF can't be matched by the one for -INF.
  for (const char* cell : {"NaN", "INF", "-INF", "2.5"})
    EXPECT_NE(document.find(number(cell)), std::string::npos) << cell << "\n" << document;
  // A checker that accepted everything would make the loop over the document's values pass for
  // nothing, so it must first reject these.
  for (const char* wrong : {"nan", "inf", "-inf", "+INF", "1e", ".", "1.5x"})
    EXPECT_FALSE(isXsdDouble(wrong)) << wrong;
  const std::vector<std::string> values = officeValues(document);
  EXPECT_EQ(values.size(), 6u); // id, row, P, T and the total phase's T and ndot
  for (const std::string& value : values)
    EXPECT_TRUE(isXsdDouble(value)) << value;
}

// True when the XPath expression selects at least one node of the file.
bool selects(const std::string& xpath, const std::filesystem::path& file) {
  // The shell gets the expression in double quotes, so string literals inside it use single
  // quotes. A bad expression or an xmllint that fails to start also gives false, so a negative
  // check needs a positive one beside it.
  const std::string command =
      "xmllint --xpath \"" + xpath + "\" '" + file.string() + "' > /dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

TEST(ModelSpreadsheet, DocumentIsWellFormedOpenDocumentContent) {
  if (!hasXmllint()) GTEST_SKIP() << "xmllint not installed";
  auto root = makeRoot("R");
  // The type holds the control character 0x02, which XML 1.0 forbids even as a character
  // reference, so escaping alone would not give a well-formed file.
  TestModel& stream = addStream(*root, "S1", "Stream&Co \"x\" \x02", "Feed <main>, cold");
  addModel(stream, "Lphase", 1, "PhaseTest<liquid>", "Liquid");
  addStream(*root, "S2");
  TempDirectory dir("model-ods");
  const std::filesystem::path file = dir.path() / "content.xml";
  {
    // The inner block closes this stream, which flushes the text before xmllint opens the file.
    std::ofstream out(file);
    root->printOds(out);
  }
  EXPECT_TRUE(xmllint("--noout", file)) << readFile(file);

  const std::string office = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
  const std::string table = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
  // No namespace prefixes are bound for the expression, so a step compares local name and
  // namespace URI instead.
  const auto step = [](const std::string& name, const std::string& ns) {
    return "/*[local-name()='" + name + "' and namespace-uri()='" + ns + "']";
  };
  const std::string tablePath = step("document-content", office) + step("body", office) +
                                step("spreadsheet", office) + step("table", table);
  EXPECT_TRUE(selects(tablePath + "[@*[local-name()='name']='Tabella1']", file));
  // Header row and three data rows (S1, its liquid phase, S2).
  EXPECT_TRUE(selects(tablePath + "[count(" + step("table-row", table).substr(1) + ")=4]", file));
  // substr(1) drops the leading slash and so makes the step relative to the table.
  EXPECT_FALSE(selects(tablePath + "[count(" + step("table-row", table).substr(1) + ")=5]", file));
  EXPECT_FALSE(selects(step("document-content", office) + step("spreadsheet", office), file));
}

TEST(ModelSpreadsheet, StreamWithoutTotalPhaseStopsTheDocument) {
  auto root = makeRoot("R");
  addStream(*root, "A");
  // B has no Tphase. It follows A by tag, so A's row is already written when the error is raised.
  TestModel& broken = addModel(*root, "B", 2, "StreamTest");
  broken.quantity("P", "Pressure", 1e5, "Pa");
  broken.quantity("T", "Temperature", 300.0, "K");
  std::ostringstream out;
  EXPECT_THROW(root->printOds(out), ErrorRunTime);
  EXPECT_NE(out.str().find(text("R:A")), std::string::npos); // written before stays

  auto other = makeRoot("R");
  TestModel& stream = addStream(*other, "S");
  // A plain node below a stream is not skipped: its failed conversion ends the printing with an
  // error.
  addPlainNode(stream, "Xphase");
  try {
    other->printOds(out);
    FAIL() << "no error";
  } catch (const ErrorDynamicCast& error) {
    EXPECT_NE(error.message().find("function: Model::printStreamToOds_"), std::string::npos)
        << error.message();
  }
}

} // namespace

} // namespace modelspreadsheettest
