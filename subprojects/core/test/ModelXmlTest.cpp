/*
 * Checks the two XML outputs of a model tree: printXml, which writes one page per model into a
 * directory, named by the model's id, and printXmlToc, which writes the tree as nested elements to
 * a stream. Page tests print into a TempDirectory and read the files back. There page() replaces
 * the time stamp, which changes between runs, so that whole pages can be compared. Tests that need
 * xmllint or /dev/full skip the part that depends on it when it is not there.
 */
#include "ModelTestSupport.h"

#include "vurex/core/Framework.h"
#include "vurex/utility/Error.h"

#include <gtest/gtest.h>

#include <cctype>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace modelxmltest {

using namespace testmodels;
namespace fs = std::filesystem;

namespace {

const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const std::string styleSheet = "<?xml-stylesheet type=\"text/xsl\" href=\"model.xsl\"?>";
// Left without its closing bracket, because the attributes that identify the page's model are
// added behind it.
const std::string modelStart = "<model xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                               "xsi:noNamespaceSchemaLocation=\"model_new.xsd\"";
const std::string version = std::string("  <version>") + VUREX_VERSION + "</version>";
const std::string nCalculations = "    <integer tag=\"nCalculations\" description=\"Number of "
                                  "times the model has been calculated\" value=\"0\"/>";

// "  <timestamp>YYYYMMDD-HHMM</timestamp>"
bool isTimestampLine(const std::string& line) {
  const std::string open = "  <timestamp>";
  const std::string close = "</timestamp>";
  // The exact length is tested first, so the offsets used below lie within the line. The 13
  // characters are eight digits, a hyphen at index 8 and four digits.
  if (line.size() != open.size() + 13 + close.size() || line.rfind(open, 0) != 0 ||
      line.compare(open.size() + 13, close.size(), close) != 0) {
    return false;
  }
  for (std::size_t i = 0; i < 13; ++i) {
    const char c = line[open.size() + i];
    // The cast matters because isdigit is undefined for a negative char. Only the shape is
    // checked: 99999999-9999 passes too.
    if (i == 8 ? c != '-' : !std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// The page's lines; the time stamp line is checked and then blanked out.
std::vector<std::string> page(const fs::path& file) {
  std::vector<std::string> got = lines(readFile(file));
  // A missing file reads as empty text and fails here. A fatal ASSERT needs a function that
  // returns void, so the check lets the code run on and the size is tested again before indexing.
  EXPECT_GE(got.size(), 2u) << file;
  if (got.size() >= 2) {
    std::string& stamp = got[got.size() - 2];
    EXPECT_TRUE(isTimestampLine(stamp)) << stamp;
    stamp = "  <timestamp/>";
  }
  return got;
}

// A root R with the units A and B (ids 0, 1, 2).
std::unique_ptr<TestModel> rootWithTwoUnits() {
  auto root = makeRoot("R");
  addModel(*root, "A", 3, "UnitTest", "First");
  addModel(*root, "B", 3, "Separator<2>", "Second");
  return root;
}

TEST(ModelXml, OnePagePerModelWithBreadcrumbsAndSiblings) {
  TempDirectory dir("model-xml-pages");
  auto root = rootWithTwoUnits();
  root->printXml(dir.string());

  // The same attributes identify a model in its own start tag, in a breadcrumb, as a sibling and
  // as a submodel. The blank before some equals signs is part of the output.
  const std::string rootId =
      " tag=\"R\" description=\"Root model\" type =\"FlowSheetTest\" id =\"0\" fullpath =\"R\"";
  const std::string aId =
      " tag=\"A\" description=\"First\" type =\"UnitTest\" id =\"1\" fullpath =\"R:A\"";
  // The type was given as Separator<2>; the page shows parentheses in place of the angle brackets.
  const std::string bId =
      " tag=\"B\" description=\"Second\" type =\"Separator(2)\" id =\"2\" fullpath =\"R:B\"";
  // Builds an expected page from the parts that differ: identity, links and submodels. The rest is
  // the same for these three models, which were given no items. The errors and warnings vectors
  // that the text print lists do not appear in a page.
  const auto body = [&](const std::string& identity, std::vector<std::string> links,
                        std::vector<std::string> submodels) {
    std::vector<std::string> expected{header, styleSheet, modelStart + identity + ">"};
    expected.insert(expected.end(), links.begin(), links.end());
    for (const std::string& l :
         {std::string("  <strings>"), std::string("  </strings>"), std::string("  <integers>"),
          nCalculations, std::string("  </integers>"), std::string("  <quantities>"),
          std::string("  </quantities>"), std::string("  <submodels>")}) {
      expected.push_back(l);
    }
    expected.insert(expected.end(), submodels.begin(), submodels.end());
    for (const std::string& l : {std::string("  </submodels>"), version,
                                 std::string("  <timestamp/>"), std::string("</model>")}) {
      expected.push_back(l);
    }
    return expected;
  };

  // The root has no ancestors, yet the empty breadcrumbs pair is written, while sibling lines are
  // left out when there is no sibling.
  EXPECT_EQ(page(dir.path() / "0.xml"),
            body(rootId, {"  <breadcrumbs>", "  </breadcrumbs>"},
                 {"    <submodel" + aId + "/>", "    <submodel" + bId + "/>"}));
  EXPECT_EQ(page(dir.path() / "1.xml"),
            body(aId,
                 {"  <breadcrumbs>", "    <breadcrumb" + rootId + "/>", "  </breadcrumbs>",
                  "  <following-sibling" + bId + "/>"},
                 {}));
  EXPECT_EQ(page(dir.path() / "2.xml"),
            body(bId,
                 {"  <breadcrumbs>", "    <breadcrumb" + rootId + "/>", "  </breadcrumbs>",
                  "  <preceding-sibling" + aId + "/>"},
                 {}));
  // Just the three pages: the style sheet and schema they refer to are not put into the directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

TEST(ModelXml, BreadcrumbsRunFromTheParentToTheRoot) {
  TempDirectory dir("model-xml-crumbs");
  auto root = makeRoot("R");
  TestModel& f = addModel(*root, "F", 4, "FlowSheetTest", "Sub");
  addModel(f, "U", 3, "UnitTest", "Deep");
  root->printXml(dir.string());
  const std::vector<std::string> got = page(dir.path() / "2.xml");
  ASSERT_GE(got.size(), 7u);
  EXPECT_EQ(got[3], "  <breadcrumbs>");
  EXPECT_NE(got[4].find("<breadcrumb tag=\"F\""), std::string::npos) << got[4];
  EXPECT_NE(got[5].find("<breadcrumb tag=\"R\""), std::string::npos) << got[5];
  EXPECT_EQ(got[6], "  </breadcrumbs>");
}

TEST(ModelXml, ItemLinesAndNumberFormat) {
  TempDirectory dir("model-xml-items");
  auto root = makeRoot("R");
  root->string("name", "Plain text", "abc");
  root->quantity("P", "Pressure", 101325.0, "Pa").setInput();
  // Values are written with six significant digits: 1.23456789 becomes 1.23457, so a page does not
  // keep the full number.
  root->quantity("a", "Ratio", 1.23456789, "");
  root->quantity("b", "Small", 1e-7, "").setOutput();
  root->integer("n", "Count", -4);
  root->printXml(dir.string());
  const std::string text = readFile(dir.path() / "0.xml");
  // The strings and quantities blocks are matched from opening to closing tag, so an extra item
  // inside them would fail. The integer is matched by its line alone because nCalculations shares
  // its section.
  for (const std::string& expected : {
           std::string("  <strings>\n"
                       "    <string tag=\"name\" description=\"Plain text\" value=\"abc\"/>\n"
                       "  </strings>\n"),
           std::string("    <integer tag=\"n\" description=\"Count\" value=\"-4\"/>\n"),
           std::string("  <quantities>\n"
                       "    <quantity tag=\"P\" description=\"Pressure\" value=\"101325\" "
                       "unit=\"m^-1 kg s^-2\" input=\"true\" output=\"false\" />\n"
                       "    <quantity tag=\"a\" description=\"Ratio\" value=\"1.23457\" unit=\"\" "
                       "input=\"false\" output=\"false\" />\n"
                       "    <quantity tag=\"b\" description=\"Small\" value=\"1e-07\" unit=\"\" "
                       "input=\"false\" output=\"true\" />\n"
                       "  </quantities>\n"),
       }) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin\n" << text;
  }
}

TEST(ModelXml, PagesAreWellFormedWhateverAStringHolds) {
  if (!hasXmllint()) GTEST_SKIP() << "xmllint not installed";
  TempDirectory dir("model-xml-wellformed");
  auto root = rootWithTwoUnits();
  // The blanks after \x01 and \xff end the hex escapes; without the second one, the e of "end"
  // would be read as a hex digit. XML 1.0 does not allow the character \x01, and the byte \xff
  // never occurs in valid UTF-8.
  root->string("note", "Free text", "a & b < c > \"d\" \x01 'e' \xff end");
  TestModel& a = static_cast<TestModel&>(root->child("A"));
  a.string("path", "Path", "x\ty\x1f");
  root->printXml(dir.string());
  const std::string text = readFile(dir.path() / "0.xml");
  // The ampersand and double quotes become entities, angle brackets become parentheses,
  // apostrophes stay, and each of the two bad bytes becomes U+FFFD, spelled here as its UTF-8
  // bytes EF BF BD.
  EXPECT_NE(text.find("value=\"a &amp; b ( c ) &quot;d&quot; \xEF\xBF\xBD 'e' "
                      "\xEF\xBF\xBD end\""),
            std::string::npos)
      << text;
  for (const char* name : {"0.xml", "1.xml", "2.xml"}) {
    EXPECT_TRUE(xmllint("--noout", dir.path() / name)) << name;
  }
}

TEST(ModelXml, UnwritablePagesRaise) {
  auto root = rootWithTwoUnits();
  // printXml does not create the directory, so the root's page, 0.xml, is the first to fail.
  const std::string missing = "/nonexistent-directory-for-model-xml";
  try {
    root->printXml(missing);
    FAIL() << "no error";
  } catch (const ErrorRunTime& error) {
    EXPECT_NE(error.message().find("Model::printXml"), std::string::npos) << error.message();
    EXPECT_NE(error.message().find("can not write to " + missing + "/0.xml"), std::string::npos)
        << error.message();
  }

  // A page that opens but cannot be written out raises the same way, and the
  // pages written before stay.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDirectory dir("model-xml-full");
  // /dev/full can be opened but refuses data, so this page fails only when it is written out.
  // Removing the temporary directory deletes the link, not the device.
  fs::create_symlink("/dev/full", dir.path() / "2.xml");
  try {
    root->printXml(dir.string());
    FAIL() << "no error";
  } catch (const ErrorRunTime& error) {
    EXPECT_NE(error.message().find("can not write to " + dir.string() + "/2.xml"),
              std::string::npos)
        << error.message();
  }
  EXPECT_NE(readFile(dir.path() / "1.xml").find("</model>"), std::string::npos);
}

TEST(ModelXml, ChildThatIsNotAModelStopsThePages) {
  TempDirectory dir("model-xml-cast");
  auto root = makeRoot("R");
  addPlainNode(*root, "x");
  EXPECT_THROW(root->printXml(dir.string()), ErrorDynamicCast);
  std::ostringstream toc;
  try {
    root->printXmlToc(toc, 2);
    FAIL() << "no error";
  } catch (const ErrorDynamicCast& error) {
    EXPECT_NE(error.message().find("function: Model::printXmlToc"), std::string::npos)
        << error.message();
  }
}

// Element names follow the category: 1 phase, 2 stream, 3 unit, 4 flowsheet, 5 option. S1 and F1
// are listed before U1 although U1 was added first, while the ids keep the order of creation, so
// U1 has 1 and S1 has 2.
TEST(ModelXml, TableOfContentsListsStreamsThenFlowsheetsThenTheRest) {
  auto root = makeRoot("R", 4, "Case<1>", "Plant");
  addModel(*root, "U1", 3, "UnitTest", "Unit");
  TestModel& s1 = addModel(*root, "S1", 2, "StreamTest", "Stream");
  addModel(s1, "Tphase", 1, "PhaseTest", "Total");
  addModel(*root, "F1", 4, "FlowSheetTest", "Sub");
  addModel(*root, "A0", 5, "Reaction", "Option");
  std::ostringstream toc;
  // The 2 is the indent of the outermost element; each level below adds two blanks.
  root->printXmlToc(toc, 2);
  EXPECT_EQ(toc.str(),
            "  <flowsheet tag=\"R\" description=\"Plant\" type =\"Case(1)\" id =\"0\" "
            "fullpath =\"R\">\n"
            "    <stream tag=\"S1\" description=\"Stream\" type =\"StreamTest\" id =\"2\" "
            "fullpath =\"R:S1\">\n"
            "      <phase tag=\"Tphase\" description=\"Total\" type =\"PhaseTest\" id =\"3\" "
            "fullpath =\"R:S1:Tphase\"/>\n"
            "    </stream>\n"
            "    <flowsheet tag=\"F1\" description=\"Sub\" type =\"FlowSheetTest\" id =\"4\" "
            "fullpath =\"R:F1\"/>\n"
            "    <option tag=\"A0\" description=\"Option\" type =\"Reaction\" id =\"5\" "
            "fullpath =\"R:A0\"/>\n"
            "    <unit tag=\"U1\" description=\"Unit\" type =\"UnitTest\" id =\"1\" "
            "fullpath =\"R:U1\"/>\n"
            "  </flowsheet>\n");

  // A leaf ends on its own line with "/>".
  std::ostringstream leaf;
  static_cast<const Model&>(root->child("U1")).printXmlToc(leaf, 0);
  EXPECT_EQ(leaf.str(), "<unit tag=\"U1\" description=\"Unit\" type =\"UnitTest\" id =\"1\" "
                        "fullpath =\"R:U1\"/>\n");

  // Inside the file the kernel writes around it, the elements are well-formed.
  if (!hasXmllint()) GTEST_SKIP() << "xmllint not installed";
  TempDirectory dir("model-xml-toc");
  {
    // The inner scope closes the stream, so the text is fully written before xmllint opens the
    // file.
    std::ofstream file(dir.path() / "toc.xml");
    file << "<?xml version='1.0' encoding='UTF-8'?>\n<toc>\n" << toc.str() << "</toc>\n";
  }
  EXPECT_TRUE(xmllint("--noout", dir.path() / "toc.xml"));
}

} // namespace

} // namespace modelxmltest
