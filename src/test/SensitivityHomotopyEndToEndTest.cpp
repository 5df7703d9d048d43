// End-to-end tests of the "sensitivity" and "homotopy" commands: each test
// runs the kernel program (the test build, with the model type of
// SensitivityHomotopyTestModels.cpp) in a temporary directory against the
// data source "persistency" of the ini file that ODBCINI names, and checks
// its exit status (as a POSIX parent sees it, modulo 256), its messages, the
// files it writes and what it stores.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vurex/test/EndToEnd.h"

#include <cmath>
#include <map>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace sensitivityhomotopyendtoendtest {

namespace fs = std::filesystem;
using endToEnd::readFile;
using endToEnd::Result;
using endToEnd::run;
using endToEnd::StoreReader;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const std::string program = RIVELT_TEST_PROGRAM;

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

// The exit status of `code` as a parent process sees it.
int seen(int code) {
  return code & 0xff;
}

class StudyCommands : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/rivelt-study-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    ASSERT_EQ(kernel({"purge"}).status, 0);
  }
  void TearDown() override { fs::remove_all(directory_); }

  Result kernel(const std::vector<std::string>& arguments) {
    return run(program, arguments, directory_);
  }

  // A stored study case with the given quantities (SI); returns its id.
  int newCase(const std::string& quantities = "") {
    const Result r = kernel(
        {"new", "StudyTestCase", "study", "a study case", "{\"quantities\":{" + quantities + "}}"});
    EXPECT_EQ(r.err, "");
    return r.status;
  }

  // The stored value line of a quantity ("T = 302 K Temperature").
  std::string stored(int id, const std::string& tag) {
    EXPECT_EQ(kernel({"txt", std::to_string(id), "dump"}).status, 0);
    std::istringstream in(readFile(directory_ / "dump.txt"));
    for (std::string line; std::getline(in, line);)
      if (line.rfind(tag + " = ", 0) == 0) return line;
    return "";
  }

  // A catalogue case created under `tag` with the given quantities (SI)
  // and stored; returns its id (the exit status is the id modulo 256).
  int newCatalogueCase(const std::string& type, const std::string& tag,
                       const std::string& quantities = "") {
    const Result r = kernel({"new", type, tag, "a case", "{\"quantities\":{" + quantities + "}}"});
    EXPECT_EQ(r.err, "");
    return static_cast<int>(
        store_.integer("SELECT MAX(ID) FROM N WHERE TAG='" + tag + "' AND ID=PARENT"));
  }
  // The stored numbers of a case by the full tag of their node and their
  // tag ("Test2:FEED:T").
  std::map<std::string, double> storedNumbers(int id) {
    return store_.numbers("SELECT N.FULLTAG || ':' || Q.TAG, Q.VALUE FROM Q JOIN N ON "
                          "N.ID = Q.NID WHERE N.ROOT = " +
                          std::to_string(id));
  }

  void write(const std::string& name, const std::string& text) {
    std::ofstream(directory_ / name) << text;
  }
  std::string read(const std::string& name) { return readFile(directory_ / name); }

  fs::path directory_;
  StoreReader store_;
};

// `text` with its first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

// P over 1, 2, 3 bar, T over 300, 301, 302 K; the duty in kW.
std::string sensitivityInput(int id, int startRound = 0) {
  return "<?xml version=\"1.0\"?>\n<sensitivity><name>grid</name><type>StudyTestCase</type>"
         "<id>" +
         std::to_string(id) +
         "</id><order>lexicographic</order><timeout>60</timeout>"
         "<startinground>" +
         std::to_string(startRound) +
         "</startinground>"
         "<controlled>"
         "<variable start=\"1\" end=\"3\" points=\"3\" unit=\"bar\" label=\"P\">P</variable>"
         "<variable start=\"300\" end=\"302\" points=\"3\" unit=\"K\" label=\"T\">T</variable>"
         "</controlled>"
         "<monitored><variable unit=\"kW\" label=\"duty\">duty</variable></monitored>"
         "</sensitivity>\n";
}

std::string homotopyInput(int id, int points) {
  return "<homotopy><type>StudyTestCase</type><id>" + std::to_string(id) + "</id><points>" +
         std::to_string(points) +
         "</points><controlled><variable start=\"300\" end=\"304\">T</variable>"
         "<variable start=\"1e5\" end=\"2e5\">P</variable></controlled></homotopy>\n";
}

} // namespace

TEST_F(StudyCommands, SensitivityWritesARowPerRound) {
  const int id = newCase();
  write("SensitivityInput.xml", sensitivityInput(id));
  const Result r = kernel({"sensitivity", std::to_string(id)});
  EXPECT_EQ(r.status, seen(id));
  EXPECT_EQ(r.err, "");
  EXPECT_THAT(r.out, HasSubstr("Vurex::User::Case::sensitivitySync * Entering sensitivity mode\n"
                               "Vurex::User::Case::sensitivitySync * Launch sensitivity\n"));
  EXPECT_THAT(r.out, HasSubstr("Sensitivity::execute * Errorfree rows = 9 / 9 = 100 %\n"));

  const std::string results = read("SensitivityResults.xml");
  EXPECT_EQ(count(results, "<result>"), 9);
  for (int round = 0; round < 9; ++round)
    EXPECT_THAT(results, HasSubstr("<round>" + std::to_string(round) + "</round>"));
  // Round 4: 2 bar and 301 K, duty 1000 W/K * 2.85 K + 0.01 m3/s * 2e5 Pa.
  EXPECT_THAT(results, HasSubstr("    <round>4</round>\n"));
  EXPECT_THAT(results, HasSubstr("    <controlled>\n      <variable>2</variable>\n"
                                 "      <variable>301</variable>\n    </controlled>\n"
                                 "    <monitored>\n      <variable>4.85</variable>\n"));
  EXPECT_THAT(results, HasSubstr("<iterations>9</iterations>"));
  // The study does not write the case back.
  EXPECT_EQ(stored(id, "T"), "T = 300 K Temperature");
}

TEST_F(StudyCommands, SensitivityGoesOnWhenItsResultsCannotBeWritten) {
  const int id = newCase();
  write("SensitivityInput.xml", sensitivityInput(id));
  fs::create_directory(directory_ / "SensitivityResults.xml");
  const Result r = kernel({"sensitivity", std::to_string(id)});
  EXPECT_EQ(r.status, seen(id));
  EXPECT_THAT(r.err, HasSubstr("error writing file SensitivityResults.xml\n"));
  EXPECT_THAT(r.out, HasSubstr("Sensitivity::execute * Errorfree rows = 9 / 9 = 100 %\n"));
}

// The results file is looked at, never opened: a FIFO there would keep the
// study waiting for a reader for ever, a device would take the rows. Either
// is refused and left as it is; the study goes on.
TEST_F(StudyCommands, SensitivityRefusesAResultsTargetThatIsNoRegularFile) {
  const int id = newCase();
  write("SensitivityInput.xml", sensitivityInput(id));
  const fs::path target = directory_ / "SensitivityResults.xml";
  struct Row {
    const char* what;
    void (*make)(const fs::path&);
    bool (*unchanged)(const fs::path&);
  };
  const Row rows[] = {
      {"a FIFO", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); },
       [](const fs::path& at) { return fs::is_fifo(fs::symlink_status(at)); }},
      {"a link to a device", [](const fs::path& at) { fs::create_symlink("/dev/null", at); },
       [](const fs::path& at) {
         return fs::is_symlink(fs::symlink_status(at)) && fs::read_symlink(at) == "/dev/null";
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove(target);
    row.make(target);
    const Result r = endToEnd::runFor(program, {"sensitivity", std::to_string(id)}, directory_,
                                      std::chrono::seconds(60));
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, seen(id));
    EXPECT_THAT(r.err, HasSubstr("error writing file SensitivityResults.xml\n"));
    EXPECT_THAT(r.out, HasSubstr("Sensitivity::execute * Errorfree rows = 9 / 9 = 100 %\n"));
    EXPECT_TRUE(row.unchanged(target));
  }
  // A regular file there is replaced.
  fs::remove(target);
  write("SensitivityResults.xml", "results of an earlier study\n");
  EXPECT_EQ(kernel({"sensitivity", std::to_string(id)}).status, seen(id));
  EXPECT_EQ(count(read("SensitivityResults.xml"), "<result>"), 9);
}

TEST_F(StudyCommands, SensitivityRoundThatRaisesAnErrorEndsOnlyThatRound) {
  // The rounds at 302 K (2, 5 and 8) raise an error: each is recorded with
  // it and the study goes on.
  const int id = newCase("\"throwAbove\":301.5");
  write("SensitivityInput.xml", sensitivityInput(id));
  const Result r = kernel({"sensitivity", std::to_string(id)});
  EXPECT_EQ(r.status, seen(id)) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Sensitivity::execute * Errorfree rows = 6 / 9 = 66.6667 %\n"));
  const std::string results = read("SensitivityResults.xml");
  EXPECT_EQ(count(results, "<result>"), 9);
  EXPECT_EQ(count(results, "<errors>0</errors>"), 6);
  EXPECT_EQ(count(results, "<errors>1</errors>"), 3);
}

TEST_F(StudyCommands, SensitivityThatRunsNoRoundLeavesTheResultsAlone) {
  const int id = newCase();
  const std::string earlier = "results of an earlier study\n";
  struct Case {
    const char* what;
    std::string input; // empty: no input file
    int status;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no input file", "", -84, "error opening file"},
      {"malformed input", "<sensitivity><type>t</type></sensitivity>", -84,
       "could not read id field"},
      {"start beyond the grid", sensitivityInput(id, 9), -84, "Starting round outside upper limit"},
      // A value that is no number, named with the file.
      {"a start that is no number", replaced(sensitivityInput(id), "start=\"1\"", "start=\"abc\""),
       -84, "invalid XML input file SensitivityInput.xml, start of P is not a number: \"abc\""},
      {"an empty end", replaced(sensitivityInput(id), "end=\"302\"", "end=\"\""), -84,
       "invalid XML input file SensitivityInput.xml, end of T is not a number: \"\""},
  };
  const std::string before = store_.dump();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("SensitivityResults.xml", earlier);
    fs::remove(directory_ / "SensitivityInput.xml");
    if (!c.input.empty()) write("SensitivityInput.xml", c.input);
    const Result r = kernel({"sensitivity", std::to_string(id)});
    EXPECT_EQ(r.status, seen(c.status));
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_EQ(read("SensitivityResults.xml"), earlier);
    EXPECT_EQ(store_.dump(), before);
  }
  write("SensitivityInput.xml", sensitivityInput(id));
  EXPECT_EQ(kernel({"sensitivity", "9999"}).status, seen(-81));
  EXPECT_EQ(read("SensitivityResults.xml"), earlier);
}

TEST_F(StudyCommands, HomotopyWalksToTheNewInputsAndStoresThem) {
  const int id = newCase();
  write("Homotopy.xml", homotopyInput(id, 5));
  const Result r = kernel({"homotopy", std::to_string(id)});
  EXPECT_EQ(r.status, seen(id));
  EXPECT_EQ(r.err, "");
  for (int point = 0; point < 5; ++point)
    EXPECT_THAT(r.out, HasSubstr("Homotopy::execute * Performed point " + std::to_string(point)));
  EXPECT_THAT(r.out, HasSubstr("Vurex::User::Case::homotopySync * Updated results to persistent "
                               "storage\n"));
  EXPECT_EQ(stored(id, "T"), "T = 304 K Temperature");
  EXPECT_EQ(stored(id, "P"), "P = 200000 m^-1 kg s^-2 Pressure");
  EXPECT_EQ(stored(id, "duty"), "duty = 7850 m^2 kg s^-3 Heat duty");
}

TEST_F(StudyCommands, HomotopyFailingAtAPointStoresThePointBefore) {
  // Point 3 (303 K) ends with an error.
  const int id = newCase("\"errorAbove\":302.5");
  write("Homotopy.xml", homotopyInput(id, 5));
  const Result r = kernel({"homotopy", std::to_string(id)});
  EXPECT_EQ(r.status, seen(id));
  EXPECT_THAT(r.out, HasSubstr("Homotopy::execute * Failed point 3 in "));
  EXPECT_THAT(r.err, HasSubstr("Homotopy stopped at point 3"));
  EXPECT_EQ(stored(id, "T"), "T = 302 K Temperature");
  EXPECT_EQ(stored(id, "P"), "P = 150000 m^-1 kg s^-2 Pressure");
  EXPECT_EQ(stored(id, "duty"), "duty = 5350 m^2 kg s^-3 Heat duty");
  // The messages stored are those of point 2, whose numbers are kept.
  EXPECT_EQ(stored(id, "errors"), "errors = [] Errors from the last computation");
}

TEST_F(StudyCommands, HomotopyRefusals) {
  const int id = newCase();
  struct Case {
    const char* what;
    std::string input; // empty: no input file
    int status;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no input file", "", -84, "error opening file Homotopy.xml"},
      {"no homotopy element", "<sensitivity/>", -84, "error opening homotopy"},
      {"one point", homotopyInput(id, 1), -84, "a homotopy needs 0 or at least 2 points, not 1"},
      // Capped as a sensitivity grid is: each point is a whole calculation.
      {"a hundred million points", homotopyInput(id, 100000000), -84,
       "invalid XML input file, points outside 0 to 999"},
      {"one point too many", homotopyInput(id, 1000), -84,
       "invalid XML input file, points outside 0 to 999"},
      // A value that is no number would be read as 0 and walked to.
      {"a start that is no number",
       replaced(homotopyInput(id, 3), "start=\"300\"", "start=\"abc\""), -84,
       "invalid XML input file Homotopy.xml, start of T is not a number: \"abc\""},
      {"an empty end", replaced(homotopyInput(id, 3), "end=\"2e5\"", "end=\"\""), -84,
       "invalid XML input file Homotopy.xml, end of P is not a number: \"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(directory_ / "Homotopy.xml");
    if (!c.input.empty()) write("Homotopy.xml", c.input);
    const std::string before = store_.dump();
    const Result r = kernel({"homotopy", std::to_string(id)});
    EXPECT_EQ(r.status, seen(c.status));
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_EQ(store_.dump(), before);
    EXPECT_EQ(stored(id, "T"), "T = 300 K Temperature");
  }
  // Zero points calculate nothing and store the case unchanged.
  write("Homotopy.xml", homotopyInput(id, 0));
  const Result zero = kernel({"homotopy", std::to_string(id)});
  EXPECT_EQ(zero.status, seen(id));
  EXPECT_THAT(zero.out, Not(HasSubstr("Performing point")));
  EXPECT_EQ(stored(id, "T"), "T = 300 K Temperature");
  EXPECT_EQ(kernel({"homotopy", "9999"}).status, seen(-81));
}

// The rounds after one that fails start from the last converged round, not
// from the failed one's numbers, and are retried from a new case's estimates
// when they fail from there: each round of this grid ends as a new case at
// its inputs ends (the study once went on from a round at 1.5e7 m2 whose
// stages had met a negative temperature, and every later round failed).
TEST_F(StudyCommands, SensitivityRoundsEndAsNewCasesAtTheirInputs) {
  const int id = newCatalogueCase("Ferlan2010Fig7b", "studied");
  write("SensitivityInput.xml",
        "<?xml version=\"1.0\"?>\n<sensitivity><name>grid</name><type>Ferlan2010Fig7b</type>"
        "<id>" +
            std::to_string(id) +
            "</id><order>lexicographic</order><timeout>600</timeout>"
            "<startinground>0</startinground><controlled>"
            "<variable start=\"0.01\" end=\"0.1733\" points=\"2\" label=\"split\">"
            "TEE.outSplit[0]</variable>"
            "<variable start=\"1e6\" end=\"1.5e7\" points=\"4\" unit=\"m2\" label=\"A\">"
            "GM.A</variable></controlled>"
            "<monitored><variable label=\"recovery\">recovery[0]</variable></monitored>"
            "</sensitivity>\n");
  const Result r = kernel({"sensitivity", std::to_string(id)});
  EXPECT_EQ(r.status, seen(id)) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Sensitivity::execute * Errorfree rows = 8 / 8 = 100 %\n"));
  const std::string results = read("SensitivityResults.xml");
  EXPECT_EQ(count(results, "<errors>0</errors>"), 8);

  // The recovery of each round, in the order of the rounds (the file prints
  // six significant digits).
  std::vector<double> recoveries;
  const std::string monitored = "<monitored>\n      <variable>";
  for (std::size_t at = results.find(monitored); at != std::string::npos;
       at = results.find(monitored, at + 1))
    recoveries.push_back(std::stod(results.substr(at + monitored.size())));
  ASSERT_EQ(recoveries.size(), 8u);
  int round = 0;
  for (const char* split : {"0.01", "0.1733"})
    for (const char* area : {"1e6", "5666666.666666667", "10333333.333333334", "1.5e7"}) {
      SCOPED_TRACE("round " + std::to_string(round));
      const std::string tag = "fresh" + std::to_string(round);
      const int fresh =
          newCatalogueCase("Ferlan2010Fig7b", tag,
                           std::string("\"TEE.outSplit[0]\":") + split + ",\"GM.A\":" + area);
      const Result c = kernel({"calculate", std::to_string(fresh)});
      EXPECT_THAT(c.out, HasSubstr("Computation complete with 0 errors"));
      const double expected = storedNumbers(fresh).at(tag + ":recovery[0]");
      EXPECT_NEAR(recoveries[static_cast<std::size_t>(round)], expected, 5e-6 * expected);
      ++round;
    }
}

// A point at a state no model has (a feed below 0 K), refused as "new"
// refuses it, an error of the stream that holds it, stops the walk as a
// point that ends with errors does: the last converged point is stored with
// its messages and the command ends with the case's id. That point is the
// one a new case at its inputs reaches.
TEST_F(StudyCommands, HomotopyStopsAtAPointWithARefusedInputAndStoresTheOneBefore) {
  const int id = newCatalogueCase("Test2", "walked");
  write("Homotopy.xml", "<homotopy><type>Test2</type><id>" + std::to_string(id) +
                            "</id><points>3</points><controlled>"
                            "<variable start=\"343.15\" end=\"-100\">FEED.T</variable>"
                            "</controlled></homotopy>\n");
  const Result r = kernel({"homotopy", std::to_string(id)});
  EXPECT_EQ(r.status, seen(id)) << r.err;
  EXPECT_THAT(r.err, HasSubstr("Homotopy stopped at point 2"));
  EXPECT_THAT(r.err, HasSubstr("the values of point 1 are kept"));
  EXPECT_THAT(r.out + r.err, HasSubstr("FEED.T = -100: a temperature must be above 0 K @ FEED"));
  EXPECT_THAT(r.out, HasSubstr("Updated results to persistent storage"));

  // Point 1 is halfway: 343.15 K + (-100 K - 343.15 K) / 2.
  const double halfway = 121.575;
  const std::map<std::string, double> walked = storedNumbers(id);
  EXPECT_NEAR(walked.at("walked:FEED:T"), halfway, 1e-9);
  EXPECT_EQ(stored(id, "errors"), "errors = [] Errors from the last computation");

  const int fresh = newCatalogueCase("Test2", "halfway", "\"FEED.T\":121.575");
  EXPECT_THAT(kernel({"calculate", std::to_string(fresh)}).out,
              HasSubstr("Computation complete with 0 errors"));
  const std::map<std::string, double> expected = storedNumbers(fresh);
  for (const char* result : {"recovery[0]", "recovery[1]", "purity[1]"}) {
    SCOPED_TRACE(result);
    const double want = expected.at(std::string("halfway:") + result);
    EXPECT_NEAR(walked.at(std::string("walked:") + result), want, 1e-6 * std::fabs(want));
  }
}

} // namespace sensitivityhomotopyendtoendtest
