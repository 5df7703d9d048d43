// End to end: the main job, scripts/run-default-case, on the data source
// "persistency" of the ini file that ODBCINI names. The script runs from a
// scratch copy of the tree whose installation and build steps are stubs
// (the program is already built) and whose build/src/rivelt runs the
// program's test build (whose leak suppressions cover the store's drivers),
// so what is tested is what the script does with the
// store: the login it gives its clients, the id it reads, what it prints and
// what a failed step leaves behind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vurex/test/EndToEnd.h"

namespace {

namespace fs = std::filesystem;
using endToEnd::Result;
using endToEnd::StoreReader;
using endToEnd::writeExecutable;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class MainJob : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(store_.connected());
    const fs::path root = tree();
    fs::create_directories(root / "scripts");
    fs::copy_file(fs::path(RIVELT_SOURCE_DIR) / "scripts" / "run-default-case",
                  root / "scripts" / "run-default-case");
    fs::permissions(root / "scripts" / "run-default-case", fs::perms::owner_all);
    writeExecutable(root / "scripts" / "install-deps", "#!/bin/sh\nexit 0\n");
    writeExecutable(root / "scripts" / "setup-datasource", "#!/bin/sh\nexit 1\n");
    writeExecutable(root / "stubs" / "cmake", "#!/bin/sh\nexit 0\n");
    program("");
  }

  const fs::path& tree() const { return scratch_.path(); }

  // build/src/rivelt: the program's test build, failing the command
  // `failing` (if any).
  void program(const std::string& failing) {
    std::string text = "#!/bin/sh\n";
    if (!failing.empty()) text += "[ \"$1\" = " + failing + " ] && exit 3\n";
    text += "exec " + std::string(RIVELT_TEST_PROGRAM) + " \"$@\"\n";
    writeExecutable(tree() / "build" / "src" / "rivelt", text);
  }

  // `environment`: settings added to the test's own.
  Result mainJob(const std::vector<std::string>& environment = {}) {
    const char* path = std::getenv("PATH");
    std::vector<std::string> arguments{"PATH=" + (tree() / "stubs").string() + ":" +
                                       (path != nullptr ? path : "/usr/bin:/bin")};
    arguments.insert(arguments.end(), environment.begin(), environment.end());
    arguments.insert(arguments.end(), {"bash", (tree() / "scripts" / "run-default-case").string()});
    return endToEnd::run("/usr/bin/env", arguments, tree());
  }

  endToEnd::ScratchDirectory scratch_;
  StoreReader store_;
};

// A run prints its steps and the path of the result only; the case stays,
// and nothing is left in HOME.
TEST_F(MainJob, RunsTheDefaultCaseAndPrintsOnlyItsStepsAndTheResult) {
  const long before = store_.count("N");
  const fs::path home = tree() / "home";
  fs::create_directories(home);
  const Result r = mainJob({"HOME=" + home.string()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = endToEnd::lines(r.out);
  ASSERT_EQ(lines.size(), 7u) << r.out;
  const std::vector<std::string> steps = {
      "main job: installing the dependencies", "main job: building rivelt",
      "main job: registering the data source", "main job: creating the default case"};
  for (std::size_t i = 0; i < steps.size(); ++i)
    EXPECT_EQ(lines[i], steps[i]);
  EXPECT_THAT(lines[4], StartsWith("main job: calculating case "));
  EXPECT_THAT(lines[5], StartsWith("main job: exporting case "));
  const std::string id = lines[4].substr(std::string("main job: calculating case ").size());
  EXPECT_EQ(lines[6], (tree() / "run" / (id + ".txt")).string());
  EXPECT_TRUE(fs::exists(lines[6]));
  EXPECT_THAT(endToEnd::readFile(tree() / "run" / "calculate.log"),
              HasSubstr("Computation complete with 0 errors"));
  EXPECT_GT(store_.count("N"), before);
  EXPECT_TRUE(fs::is_empty(home));
  EXPECT_EQ(endToEnd::run(RIVELT_TEST_PROGRAM, {"remove", id}, tree()).status, 0);
  EXPECT_EQ(store_.count("N"), before);
}

// The build's progress reaches the output while the build runs: the build
// stub prints a step and waits (at most 20 s) for its progress line to show
// in the job's output before it goes on.
TEST_F(MainJob, ShowsTheBuildsProgressWhileTheBuildRuns) {
  writeExecutable(tree() / "stubs" / "cmake", R"(#!/bin/bash
case "$*" in *--build*) ;; *) exit 0 ;; esac
echo '[5/10] Building CXX object a.o'
for i in $(seq 200); do
  if grep -qF 'building rivelt [5/10]' "$SHOWN"; then echo seen >"$VERDICT"; exit 0; fi
  sleep 0.1
done
echo 'not seen' >"$VERDICT"
)");
  const fs::path shown = tree() / "shown.txt";
  const fs::path verdict = tree() / "verdict.txt";
  const char* path = std::getenv("PATH");
  const Result r = endToEnd::run(
      "/usr/bin/env",
      {"PATH=" + (tree() / "stubs").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"),
       "SHOWN=" + shown.string(), "VERDICT=" + verdict.string(), "bash", "-c",
       "exec bash \"$0\" >\"$SHOWN\"", (tree() / "scripts" / "run-default-case").string()},
      tree());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(endToEnd::readFile(verdict), "seen\n");
  const std::vector<std::string> lines = endToEnd::lines(endToEnd::readFile(shown));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1], "main job: building rivelt");
  EXPECT_EQ(lines[2], "main job: building rivelt [5/10]");
  const fs::path result = lines.back();
  EXPECT_EQ(endToEnd::run(RIVELT_TEST_PROGRAM, {"remove", result.stem().string()}, tree()).status,
            0);
}

// With no data source registered the job sets one up; looking for it
// neither creates the ini file it looks in nor prints anything.
TEST_F(MainJob, LooksForTheDataSourceWithoutNoiseOrNewFiles) {
  writeExecutable(tree() / "scripts" / "setup-datasource",
                  "#!/bin/sh\necho set-up called\nexit 1\n");
  const fs::path ini = tree() / "user.ini";
  // A system directory with the driver list only (odbcinst reads that one).
  const fs::path system = tree() / "system";
  fs::create_directories(system);
  std::ofstream(system / "odbcinst.ini").flush();
  const Result r = mainJob({"ODBCINI=" + ini.string(), "ODBCSYSINI=" + system.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("main job: data source set-up failed (see run/datasource.log)"));
  // Only the set-up wrote to the log.
  EXPECT_EQ(endToEnd::readFile(tree() / "run" / "datasource.log"), "set-up called\n");
  EXPECT_FALSE(fs::exists(ini));
  EXPECT_FALSE(fs::exists(system / "odbc.ini"));
}

// A step that fails after the case was created removes it again: the store
// is left as it was.
TEST_F(MainJob, AFailedStepRemovesTheCaseItCreated) {
  struct Row {
    const char* what;
    const char* failingCommand; // of the program; "" for none
    bool failingQuery;          // the query tool fails
    const char* message;
  };
  const Row rows[] = {
      {"calculate", "calculate", false, "main job: calculate failed (see run/calculate.log)"},
      {"txt", "txt", false, "main job: txt failed (see run/txt.log)"},
      {"reading the id", "", true, "main job: reading the id with isql failed (see run/id.log)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string before = store_.dump();
    program(row.failingCommand);
    fs::remove(tree() / "stubs" / "isql");
    if (row.failingQuery) writeExecutable(tree() / "stubs" / "isql", "#!/bin/sh\nexit 1\n");
    const Result r = mainJob();
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr(row.message));
    EXPECT_EQ(store_.dump(), before);
  }
}

} // namespace
