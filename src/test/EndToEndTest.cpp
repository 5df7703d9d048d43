// End-to-end tests of the kernel program: each test runs the built program
// (the test build, with the small model types of KernelTestModels.cpp) in a
// temporary directory against the data source "persistency" of the ini file
// that ODBCINI names, as a user would, and checks its output, its exit
// status (as a POSIX parent sees it, modulo 256), the files it writes and the
// rows of the store.

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "vurex/test/EndToEnd.h"

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace endtoendtest {

namespace fs = std::filesystem;
using endToEnd::lines;
using endToEnd::readFile;
using endToEnd::Result;
using endToEnd::run;
using endToEnd::StoreReader;

namespace {

// The program's output after the credits banner (which ends with an empty
// line).
std::vector<std::string> afterBanner(const std::string& out) {
  const std::vector<std::string> all = lines(out);
  std::size_t i = 0;
  while (i < all.size() && !all[i].empty())
    ++i;
  return std::vector<std::string>(all.begin() + static_cast<long>(std::min(i + 1, all.size())),
                                  all.end());
}

// The lines of `text` that begin with `prefix`.
std::vector<std::string> linesOf(const std::string& text, const std::string& prefix) {
  std::vector<std::string> result;
  for (const std::string& line : lines(text)) {
    if (line.rfind(prefix, 0) == 0) result.push_back(line);
  }
  return result;
}

bool parseJson(const std::string& text, Json::Value& root) {
  std::string errors;
  const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  return reader->parse(text.data(), text.data() + text.size(), &root, &errors);
}

const std::string testProgram = RIVELT_TEST_PROGRAM;
const std::string program = RIVELT_PROGRAM;

class KernelProgramTest : public testing::Test {
 protected:
  Result kernel(const std::vector<std::string>& arguments) {
    return run(testProgram, arguments, directory_);
  }
  // Starts from an empty store.
  void purge() { ASSERT_EQ(kernel({"purge"}).status, 0); }
  // A new case; returns its id (read from the store's rows: the new case
  // is the last block).
  int newCase(const std::string& tag, const std::string& descriptor) {
    const Result r = kernel({"new", "KernelTestCase", tag, "a test case", descriptor});
    EXPECT_EQ(r.err, "");
    return r.status;
  }

  endToEnd::ScratchDirectory scratch_;
  const fs::path& directory_ = scratch_.path();
};

const std::string usageLines =
    "Correct synthax command line parameters are:\n"
    "  calculate id       : retrieve, calculate and update the object at id\n"
    "  duplicate id ta de : retrieve the object at id and save it with tag ta and and description "
    "de\n"
    "  enumerators        : list supported enumerators\n"
    "  homotopy id        : perform homotopy run of case id\n"
    "  new ty ta de "
    "'{\"stringOptions\":{\"a\":\"b\",\"c\":\"d\",\"e\":\"f\"},\"integerOptions\":{\"g\":1,\"h\":"
    "2}}'\n"
    "                     : create a new object of type ty with tag ta and description de and the "
    "supplied options\n"
    "  purge              : clean up completely the persistent storage database\n"
    "  remove id          : retrieve and remove the object at id\n"
    "  sensitivity id     : perform sensitivity run of case id\n"
    "  txt id             : retrieve the object at id and recursively print all Q, S and I to "
    "id.txt file\n"
    "  types              : list supported types\n"
    "  xml id dir         : retrieve the object at id and recursively print all Q, S and I to xml "
    "files in the directory dir\n";

} // namespace

TEST_F(KernelProgramTest, UnmatchedCommandLinesPrintTheUsage) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {"purge", "5"}, {"remove"}, {"xml", "7"}, {"frobnicate", "1"}, {"Types"}};
  for (const auto& arguments : cases) {
    const Result r = run(program, arguments, directory_);
    std::string joined = program;
    for (const std::string& a : arguments)
      joined += " " + a;
    EXPECT_EQ(r.status, 255) << joined;
    EXPECT_EQ(r.err, "Incorrect command line parameters: " + joined + "\n" + usageLines);
    EXPECT_EQ(afterBanner(r.out), std::vector<std::string>{}) << joined;
  }
}

TEST_F(KernelProgramTest, ListingsAreOneLineOfJsonAfterTheBanner) {
  for (const std::string& binary : {program, testProgram}) {
    for (const std::string command : {"types", "enumerators", "typesx"}) {
      const Result r = run(binary, {command}, directory_);
      EXPECT_EQ(r.status, 0) << command;
      EXPECT_EQ(r.err, "") << command;
      EXPECT_EQ(r.out.rfind(" * ***", 0), 0u) << "banner first: " << r.out;
      const std::vector<std::string> listing = afterBanner(r.out);
      ASSERT_EQ(listing.size(), 1u) << r.out;
      Json::Value root;
      ASSERT_TRUE(parseJson(listing[0], root)) << listing[0];
      if (command == "enumerators") {
        const Json::Value& list = root["enumerators"];
        ASSERT_EQ(list.size(), 5u);
        EXPECT_EQ(list[0]["name"].asString(), "MembraneType1");
        EXPECT_EQ(list[1]["name"].asString(), "MembraneType2");
        EXPECT_EQ(list[2]["name"].asString(), "MembraneTypeCounterFlow");
        EXPECT_EQ(list[3]["name"].asString(), "DrivingForce");
        EXPECT_EQ(list[4]["name"].asString(), "DrumStream");
      } else {
        EXPECT_TRUE(root["types"].isArray());
        bool listed = false;
        for (const Json::Value& type : root["types"]) {
          listed = listed || type["name"].asString() == "KernelTestCase";
        }
        EXPECT_EQ(listed, binary == testProgram);
      }
    }
  }
}

TEST_F(KernelProgramTest, CaseLifecycle) {
  StoreReader rows;
  ASSERT_TRUE(rows.connected());
  purge();
  EXPECT_EQ(rows.count("N"), 0);

  // A case of three streams: 1 + 3 * 2 nodes, ids 0 to 6.
  const std::string descriptor =
      R"({"stringOptions":{"label":"warn"},"integerOptions":{"stages":3},)"
      R"("quantities":{"T":350,"S2.T":0.5}})";
  Result r = kernel({"new", "KernelTestCase", "first", "a test case", descriptor});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(rows.count("N"), 7);
  EXPECT_TRUE(fs::exists(directory_ / "0.svg"));
  EXPECT_TRUE(fs::exists(directory_ / "6.svg"));

  // Second case: ids 7 to 13; the shell sees the id modulo 256.
  r = kernel({"new", "KernelTestCase", "second", "", R"({"integerOptions":{"stages":3}})"});
  EXPECT_EQ(r.status, 7) << r.err;

  r = kernel({"calculate", "0"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<std::string> out = afterBanner(r.out);
  const std::vector<std::string> summary = {
      "Vurex::User::Case::calculateSync * Computation complete with 0 errors and 1 warnings",
      "Vurex::User::Case::calculateSync * Updating results to persistent storage",
      "Vurex::User::Case::calculateSync * Updated results to persistent storage"};
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(out.end() - 3, out.end()), summary);
  const std::string content = readFile(directory_ / "content.xml");
  EXPECT_NE(content.find("first:S3"), std::string::npos);

  // The results are stored: duty = 1000 W/K * (350 - 298.15) K * 3.
  r = kernel({"txt", "0"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string dump = readFile(directory_ / "0.txt");
  EXPECT_NE(dump.find("155550"), std::string::npos) << dump;

  // Calculating again announces the existing spreadsheet file.
  r = kernel({"calculatetest", "7"});
  EXPECT_EQ(r.status, 7) << r.err;
  out = linesOf(r.out, "Vurex::User::Case::calculateSync ");
  const std::string equals = "Vurex::User::Case::calculateSync * " + std::string(80, '=');
  ASSERT_GE(out.size(), 5u);
  EXPECT_EQ(out.back(), "Vurex::User::Case::calculateSync * Now verifying solution");
  EXPECT_EQ(out[out.size() - 2], equals);
  EXPECT_EQ(lines(r.out).back(),
            "Vurex::User::Case::exportOds * The content.xml file exists and will be overwritten");
  EXPECT_NE(r.out.find("* {"), std::string::npos) << "JSON text of the model";

  r = kernel({"calculatecheck", "7"});
  EXPECT_EQ(r.status, 7) << r.err;
  out = linesOf(r.out, "Vurex::User::Case::calculateSync ");
  EXPECT_EQ(out.back(), equals);
  EXPECT_NE(r.out.find("Vurex::User::Case::calculateSync * " + std::string(80, '-')),
            std::string::npos);
  EXPECT_EQ(r.out.find("Now verifying solution"), std::string::npos);

  r = kernel({"check", "7"});
  EXPECT_EQ(r.status, 7) << r.err;
  EXPECT_NE(r.out.find("Vurex::User::Case::check * " + std::string(80, '-')), std::string::npos);

  // Duplicate: ids 14 to 20, the source rows untouched.
  const std::vector<long> beforeCopy = rows.all();
  r = kernel({"duplicate", "0", "copy", "the copy"});
  EXPECT_EQ(r.status, 14) << r.err;
  EXPECT_EQ(rows.count("N"), 21);
  EXPECT_EQ(rows.count("Q"), beforeCopy[4] * 3 / 2); // one more case of the same shape

  // Text dump names: the id as typed, or the given name; ".txt" only when
  // the name holds none.
  const struct {
    std::vector<std::string> arguments;
    std::string file;
  } dumps[] = {{{"txt", "14"}, "14.txt"},
               {{"txt", "0014"}, "0014.txt"},
               {{"txt", "14", "out"}, "out.txt"},
               {{"txt", "14", "a.txt.bak"}, "a.txt.bak"}};
  for (const auto& d : dumps) {
    r = kernel(d.arguments);
    EXPECT_EQ(r.status, 0) << d.file << r.err;
    EXPECT_NE(readFile(directory_ / d.file).find("copy"), std::string::npos) << d.file;
  }

  // XML pages and their table of contents.
  fs::create_directory(directory_ / "pages");
  r = kernel({"xml", "14", "pages"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> toc = lines(readFile(directory_ / "pages" / "toc.xml"));
  ASSERT_GE(toc.size(), 7u);
  EXPECT_EQ(toc[0], "<?xml version='1.0' encoding='UTF-8'?>");
  EXPECT_EQ(toc[1], "<?xml-stylesheet type=\"text/xsl\" href=\"flowsheet.xsl\"?>");
  EXPECT_EQ(toc[2], "<toc xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                    "xsi:noNamespaceSchemaLocation=\"toc_new.xsd\">");
  EXPECT_EQ(toc[3].rfind("  <flowsheet tag=\"copy\" description=\"the copy\"", 0), 0u) << toc[3];
  EXPECT_EQ(toc[toc.size() - 3],
            "  <version>VUREX 1.1.271 [Fri Oct 13 19:24:57 2023 +0200]</version>");
  EXPECT_EQ(toc[toc.size() - 2].rfind("  <timestamp>", 0), 0u);
  EXPECT_EQ(toc.back(), "</toc>");
  EXPECT_TRUE(fs::exists(directory_ / "pages" / "0.xml"));

  // Remove the copy: back to the rows before it; removing it again is no
  // error and deletes nothing.
  r = kernel({"remove", "14"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(rows.all(), beforeCopy);
  r = kernel({"remove", "14"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(rows.all(), beforeCopy);

  // A missing id: named in the user's terms, the case holds no model (-81).
  fs::remove(directory_ / "14.txt");
  const std::vector<std::vector<std::string>> missing = {
      {"calculate", "14"}, {"txt", "14"}, {"check", "99"}, {"xml", "14", "pages"}};
  for (const auto& arguments : missing) {
    r = kernel(arguments);
    EXPECT_EQ(r.status, 175) << arguments[0];
    EXPECT_EQ(r.err, "no case with id " + arguments[1] + "\n");
  }
  EXPECT_FALSE(fs::exists(directory_ / "14.txt"));

  r = kernel({"purge"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Vurex::User::purge * Clean up persistent storage database"),
            std::string::npos);
  EXPECT_EQ(rows.all(), std::vector<long>(std::size(endToEnd::storeTables), 0));
}

// Texts left off: the tag of a new case is its type, the tag of a copy the
// kernel's default type; descriptions are empty. Descriptor quantities are
// SI numbers whatever unit the quantity shows, applied after setting up, so
// that setup does not overwrite them.
TEST_F(KernelProgramTest, DefaultsOfNewAndDuplicate) {
  purge();
  Result r =
      kernel({"new", "KernelTestCase", "KernelTestCase", "", R"({"quantities":{"Tc":300,"P":1}})"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = kernel({"new", "KernelTestCase"});
  ASSERT_EQ(r.status, 5) << r.err; // 1 + 2 streams * 2 nodes before it
  r = kernel({"duplicate", "5"});
  ASSERT_EQ(r.status, 10) << r.err;
  const struct {
    std::string id;
    std::string heading;
  } cases[] = {
      {"0", "****** type = KernelTestCase TAG = KernelTestCase << DESCRIPTION "},
      {"5", "****** type = KernelTestCase TAG = KernelTestCase << DESCRIPTION "},
      {"10", "****** type = KernelTestCase TAG = Test2<Membrane22Rtsc> << DESCRIPTION "},
  };
  for (const auto& c : cases) {
    r = kernel({"txt", c.id});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string dump = readFile(directory_ / (c.id + ".txt"));
    EXPECT_EQ(lines(dump).at(0), c.heading);
    if (c.id == "0") {
      EXPECT_NE(dump.find("\nTc = 300 K Coolant temperature\n"), std::string::npos) << dump;
      EXPECT_NE(dump.find("\nP = 1 "), std::string::npos) << dump;
    }
  }
}

// Refused creations and removals: message on standard error, -93 (163 as
// the shell sees it), nothing stored or deleted.
TEST_F(KernelProgramTest, RefusedRequestsChangeNothing) {
  StoreReader rows;
  ASSERT_TRUE(rows.connected());
  purge();
  ASSERT_EQ(newCase("kept", R"({"integerOptions":{"stages":1}})"), 0);
  const std::vector<long> before = rows.all();

  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"new", "KernelTestCase", "t", "d", R"({"tag":"half")"},
       "Failed to parse Case descriptor: "},
      {{"new", "KernelTestCase", "t", "d", R"({"stringOptions":{"label":"x"},)"},
       "Failed to parse Case descriptor: "},
      {{"new", "KernelTestCase", "t", "d", R"({"tag":"a/b"})"}, "Invalid characters error"},
      {{"new", "KernelTestCase", "bad\xff", "d"}, "Invalid characters error"},
      {{"new", "NoSuchType", "t"}, "NoSuchType"},
      {{"new", "KernelTestCase", "t", "d", R"({"type":"NoSuchType"})"}, "NoSuchType"},
      {{"new", "KernelTestCase", "t", "d", R"({"quantities":{"nothere":1}})"}, "nothere"},
      {{"new", "KernelTestCase", "t", "d", R"({"quantities":{"T":"hot"}})"},
       "Failed to parse Case descriptor: quantities.T: expected a finite number"},
      {{"new", "KernelTestCase", "t", "d", R"([1,2])"},
       "Failed to parse Case descriptor: expected an object at the top level"},
      {{"new", "KernelTestCase", "t", "d", R"({"integerOptions":{"stages":12}})"}, "stages"},
      {{"duplicate", "0", "a/b"}, "Invalid characters error"},
      {{"duplicate", "77"}, "no case with id 77"},
      {{"remove", "abc"}, "Invalid id: abc"},
      {{"remove", "0x"}, "Invalid id: 0x"},
  };
  for (const auto& c : cases) {
    const Result r = kernel(c.arguments);
    EXPECT_EQ(r.status, 163) << c.arguments.back() << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.arguments.back() << "\n" << r.err;
    EXPECT_EQ(rows.all(), before) << c.arguments.back();
  }
}

// Failures of case operations: message on standard error, -84 (172).
TEST_F(KernelProgramTest, FailingCaseOperationsEndWith84) {
  purge();
  ASSERT_EQ(
      newCase("failing", R"({"stringOptions":{"label":"fail"},"integerOptions":{"stages":1}})"), 0);
  Result r = kernel({"calculate", "0"});
  EXPECT_EQ(r.status, 172);
  EXPECT_NE(r.err.find("failure asked for by the label"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Called from function: Vurex::User::Case::calculateSync"),
            std::string::npos);
  // The spreadsheet is still written after a failed calculation.
  EXPECT_TRUE(fs::exists(directory_ / "content.xml"));

  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"txt", "0", "missing/dir/out"}, "can not write to missing/dir/out.txt"},
      {{"xml", "0", "missing"}, "can not write to"},
  };
  for (const auto& c : cases) {
    r = kernel(c.arguments);
    EXPECT_EQ(r.status, 172) << c.arguments[0];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }

  // A content.xml that cannot be written is reported; calculate still ends
  // with the id of the (successfully calculated and stored) case.
  ASSERT_EQ(newCase("fine", R"({"integerOptions":{"stages":1}})"), 3);
  fs::remove(directory_ / "content.xml");
  fs::create_directory(directory_ / "content.xml");
  r = kernel({"calculate", "3"});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("can not write to content.xml"), std::string::npos) << r.err;
}

} // namespace endtoendtest
