// End-to-end tests of what the kernel program must never do to a store:
// work on a part of a case as if it were a case, take a slip in an id for
// another id, read a case with a gap into the wrong rows, crash on damaged
// rows, keep texts it would have to cut, or make concurrent commands wait out
// the database's busy timeout. Each test runs the test build of the program
// against the data source "persistency" of the ini file that ODBCINI names.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "vurex/test/EndToEnd.h"

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace storesafetyendtoendtest {

namespace fs = std::filesystem;
using endToEnd::Result;
using endToEnd::StoreReader;

namespace {

const std::string program = RIVELT_TEST_PROGRAM;

// Exit statuses as a POSIX parent sees them.
constexpr int noModel = -81 & 0xff;
constexpr int caseError = -84 & 0xff;
constexpr int storeError = -93 & 0xff;

std::string joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& a : arguments)
    text += (text.empty() ? "" : " ") + ("'" + a + "'");
  return text;
}

class StoreSafety : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/rivelt-store-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    ASSERT_TRUE(rows_.connected());
    ASSERT_EQ(kernel({"purge"}).status, 0);
  }
  void TearDown() override { fs::remove_all(directory_); }

  Result kernel(const std::vector<std::string>& arguments) {
    return endToEnd::runFor(program, arguments, directory_, std::chrono::seconds(30));
  }
  // A new case of `stages` streams (1 + 2 * stages nodes); its id.
  int newCase(int stages, const std::string& quantities = "") {
    const Result r = kernel({"new", "KernelTestCase", "case", "",
                             "{\"integerOptions\":{\"stages\":" + std::to_string(stages) +
                                 "},\"quantities\":{" + quantities + "}}"});
    EXPECT_EQ(r.err, "");
    return r.status;
  }
  // A stored quantity's value (SI), rounded to a whole number.
  long quantity(int nid, const std::string& tag) {
    const std::string where = " FROM Q WHERE NID = " + std::to_string(nid) + " AND TAG = '" + tag;
    EXPECT_EQ(rows_.integer("SELECT COUNT(*)" + where + "'"), 1) << nid << " " << tag;
    return rows_.integer("SELECT CAST(VALUE AS INTEGER)" + where + "'");
  }
  // The directory's entries (without the captured output).
  std::vector<std::string> files() {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(directory_))
      names.push_back(entry.path().lexically_relative(directory_).string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path directory_;
  StoreReader rows_;
};

// A case 0 of two streams: ids 0 (case), 1 (S1), 2 (S1:Tphase), 3 (S2),
// 4 (S2:Tphase). Ids of parts and ids that are no whole numbers are refused
// before anything is read or written.
TEST_F(StoreSafety, PartsOfCasesAndMalformedIdsAreRefused) {
  ASSERT_EQ(newCase(2), 0);
  fs::create_directory(directory_ / "pages");
  std::ofstream(directory_ / "SensitivityInput.xml")
      << "<?xml version=\"1.0\"?>\n<sensitivity><name>grid</name><type>KernelTestCase</type>"
         "<id>1</id><order>lexicographic</order><timeout>60</timeout>"
         "<startinground>0</startinground><controlled>"
         "<variable start=\"300\" end=\"302\" points=\"3\" unit=\"K\" label=\"T\">T</variable>"
         "</controlled><monitored><variable unit=\"kW\" label=\"duty\">duty</variable>"
         "</monitored></sensitivity>\n";
  std::ofstream(directory_ / "Homotopy.xml")
      << "<homotopy><type>KernelTestCase</type><id>1</id><points>3</points><controlled>"
         "<variable start=\"300\" end=\"304\">T</variable></controlled></homotopy>\n";
  const std::string store = rows_.dump();
  const std::vector<std::string> before = files();

  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string message; // the start of standard error
  } cases[] = {
      {{"calculate", "1"}, noModel, "Id 1 is not a case: it is part of case 0\n"},
      {{"calculatetest", "3"}, noModel, "Id 3 is not a case: it is part of case 0\n"},
      {{"check", "2"}, noModel, "Id 2 is not a case: it is part of case 0\n"},
      {{"txt", "1"}, noModel, "Id 1 is not a case: it is part of case 0\n"},
      {{"xml", "4", "pages"}, noModel, "Id 4 is not a case: it is part of case 0\n"},
      {{"duplicate", "1", "copy"}, noModel, "Id 1 is not a case: it is part of case 0\n"},
      {{"sensitivity", "1"}, noModel, "Id 1 is not a case: it is part of case 0\n"},
      {{"homotopy", "1"}, noModel, "Id 1 is not a case: it is part of case 0\n"},
      {{"remove", "1"}, storeError, "Id 1 is not a case: it is part of case 0\n"},
      {{"remove", "4"}, storeError, "Id 4 is not a case: it is part of case 0\n"},
      {{"remove", "abc"}, storeError, "Invalid id: abc\n"},
      {{"remove", "99999999999"}, storeError, "Invalid id: 99999999999\n"},
      {{"duplicate", "abc"}, storeError, "Invalid id: abc\n"},
      {{"duplicate", "7abc", "copy"}, storeError, "Invalid id: 7abc\n"},
      {{"calculate", " 0"}, noModel, "Invalid id:  0\n"},
      {{"calculate", "abc"}, noModel, "Invalid id: abc\n"},
      {{"check", ""}, noModel, "Invalid id: \n"},
      {{"txt", "+"}, noModel, "Invalid id: +\n"},
      {{"xml", "2147483648", "pages"}, noModel, "Invalid id: 2147483648\n"},
      {{"sensitivity", "-2147483649"}, noModel, "Invalid id: -2147483649\n"},
      {{"homotopy", "0x"}, noModel, "Invalid id: 0x\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.arguments));
    const Result r = kernel(c.arguments);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err.substr(0, c.message.size()), c.message);
    EXPECT_EQ(rows_.dump(), store);
    EXPECT_EQ(files(), before);
  }
}

// Damage made directly in the store: PARENT links that form a cycle through
// the case, and rows claimed by a case outside its id block. Every command
// ends with an error naming the id, never with a signal, and writes nothing.
TEST_F(StoreSafety, DamagedStoresEndWithAnErrorNotASignal) {
  const struct {
    const char* name;
    std::string damage;
    std::vector<std::string> arguments;
    std::string message; // found in standard error
  } cases[] = {
      {"cycle through the case",
       "UPDATE N SET PARENT = 1 WHERE ID = 0",
       {"calculate", "0"},
       "Id 0 is not a case"},
      {"row of a later case claimed",
       "UPDATE N SET PARENT = 0, TAG = 'S9' WHERE ID = 8",
       {"calculate", "0"},
       "stored object 8 lies outside the id block of its parent 0 (0 to 4)"},
      {"row of an earlier case claimed",
       "UPDATE N SET PARENT = 5, TAG = 'S9' WHERE ID = 3",
       {"txt", "5"},
       "stored object 3 lies outside the id block of its parent 5 (5 to 9)"},
      {"row claimed by a part",
       "UPDATE N SET PARENT = 1, TAG = 'S9' WHERE ID = 3",
       {"duplicate", "0"},
       "stored object 3 lies outside the id block of its parent 1 (1 to 2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(kernel({"purge"}).status, 0);
    ASSERT_EQ(newCase(2), 0);
    ASSERT_EQ(newCase(2), 5);
    ASSERT_TRUE(rows_.exec(c.damage));
    const std::string store = rows_.dump();
    const Result r = kernel(c.arguments);
    EXPECT_LT(r.status, 256) << "ended by a signal";
    EXPECT_EQ(r.status, c.arguments[0] == "duplicate" ? storeError : noModel) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(rows_.dump(), store);
  }
}

// A case whose middle stream was removed directly in the store restores with
// every remaining part on its own rows; its parts no longer follow its
// options, so it is not calculated: the message names the part missing, and
// no row of the store changes.
TEST_F(StoreSafety, ACaseWithAGapIsRefusedAndKeepsItsOwnRows) {
  // Case 0: S1 1, S1:Tphase 2, S2 3, S2:Tphase 4, S3 5, S3:Tphase 6.
  ASSERT_EQ(newCase(3, R"("T":350,"S1.Tphase.ndot":1,"S2.Tphase.ndot":2,"S3.Tphase.ndot":3)"), 0);
  for (const char* table : {"I", "S", "Q"})
    ASSERT_TRUE(rows_.exec(std::string("DELETE FROM ") + table + " WHERE NID IN (3, 4)"));
  ASSERT_TRUE(rows_.exec("DELETE FROM N WHERE ID IN (3, 4)"));
  const std::string store = rows_.dump();

  const Result r = kernel({"calculate", "0"});
  EXPECT_EQ(r.status, caseError) << r.err;
  EXPECT_NE(r.err.find("the parts of the case do not follow its options (stages = 3"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("S2 is not stored"), std::string::npos) << r.err;
  EXPECT_EQ(rows_.dump(), store);
  // Each phase keeps its own flow.
  EXPECT_EQ(quantity(2, "ndot"), 1);
  EXPECT_EQ(quantity(6, "ndot"), 3);
  EXPECT_EQ(kernel({"txt", "0"}).status, 0);
  const std::string dump = endToEnd::readFile(directory_ / "0.txt");
  EXPECT_NE(dump.find("TAG = S3 <<"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("TAG = S2 <<"), std::string::npos) << dump;
}

// Texts the store would cut are refused before anything is stored: a string
// holding U+0000 and tags longer than 50 code units.
TEST_F(StoreSafety, TextsTheStoreWouldCutAreRefused) {
  ASSERT_EQ(newCase(1), 0);
  const std::string longTag(51, 't');
  const struct {
    std::vector<std::string> arguments;
    std::string message; // found in standard error
  } cases[] = {
      {{"new", "KernelTestCase", "t", "", R"({"stringOptions":{"label":"a\u0000b"}})"},
       "holds the character U+0000"},
      {{"new", "KernelTestCase", longTag}, ""},
      {{"new", "KernelTestCase", "t", "", R"({"tag":")" + longTag + R"("})"}, ""},
      {{"duplicate", "0", longTag}, ""},
  };
  const std::string store = rows_.dump();
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.arguments));
    const Result r = kernel(c.arguments);
    EXPECT_EQ(r.status, storeError) << r.err;
    EXPECT_NE(r.err, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(rows_.dump(), store);
  }
}

// Eight kernels at once, each running a random series of new, duplicate,
// calculate and remove commands on cases of its own: no command waits out
// the database's busy timeout or fails on a lock, and afterwards every case
// is whole and no row is left without its node or header.
TEST_F(StoreSafety, ConcurrentCommandsNeitherWaitNorLeaveDebris) {
  constexpr int workers = 8;
  constexpr int commands = 20;
  // Below the data sources' busy timeout (60 s), so a command that waited it
  // out is caught, yet loose enough for a loaded two-core machine running
  // other tests beside eight kernels. The sanitizers make every kernel
  // several times slower.
#ifdef __SANITIZE_ADDRESS__
  constexpr auto slow = std::chrono::seconds(30);
#else
  constexpr auto slow = std::chrono::seconds(20);
#endif
  struct Outcome {
    std::vector<std::string> failures;
    std::map<int, int> cases; // id -> stages
  };
  std::vector<Outcome> outcomes(workers);
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      Outcome& outcome = outcomes[w];
      StoreReader rows;
      const fs::path directory = directory_ / ("w" + std::to_string(w));
      fs::create_directory(directory);
      std::mt19937 random(static_cast<unsigned>(w) * 7919u + 1u);
      // The id of the case just stored under a tag of this worker.
      const auto idOf = [&](const std::string& tag) {
        return static_cast<int>(
            rows.integer("SELECT ID FROM N WHERE PARENT = ID AND TAG = '" + tag + "'"));
      };
      for (int i = 0; i < commands; ++i) {
        const std::string tag = "w" + std::to_string(w) + "c" + std::to_string(i);
        int choice = static_cast<int>(random() % 4);
        if (outcome.cases.empty()) choice = 0;
        auto pick = outcome.cases.begin();
        std::advance(pick,
                     static_cast<long>(random() % std::max<std::size_t>(outcome.cases.size(), 1)));
        std::vector<std::string> arguments;
        const int stages = 1 + static_cast<int>(random() % 3);
        if (choice == 0) {
          arguments = {"new", "KernelTestCase", tag, "",
                       "{\"integerOptions\":{\"stages\":" + std::to_string(stages) + "}}"};
        } else if (choice == 1) {
          arguments = {"duplicate", std::to_string(pick->first), tag};
        } else if (choice == 2) {
          arguments = {"calculate", std::to_string(pick->first)};
        } else {
          arguments = {"remove", std::to_string(pick->first)};
        }
        const auto start = std::chrono::steady_clock::now();
        const Result r = endToEnd::runFor(program, arguments, directory, 2 * slow);
        const auto took = std::chrono::steady_clock::now() - start;
        const std::string what = joined(arguments);
        if (took > slow)
          outcome.failures.push_back(
              what + " took longer than " +
              std::to_string(std::chrono::duration_cast<std::chrono::seconds>(slow).count()) +
              " s");
        if (r.err.find("locked") != std::string::npos)
          outcome.failures.push_back(what + " met a lock: " + r.err);
        int expected = 0;
        if (choice == 0 || choice == 1) {
          const int id = idOf(tag);
          expected = id & 0xff;
          outcome.cases[id] = choice == 0 ? stages : pick->second;
        } else if (choice == 2) {
          expected = pick->first & 0xff;
        } else {
          outcome.cases.erase(pick);
        }
        if (r.status != expected)
          outcome.failures.push_back(what + " ended with " + std::to_string(r.status) + ": " +
                                     r.err);
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();

  long nodes = 0;
  for (const Outcome& outcome : outcomes) {
    for (const std::string& failure : outcome.failures)
      ADD_FAILURE() << failure;
    for (const auto& [id, stages] : outcome.cases) {
      const std::string block = " FROM N WHERE ID >= " + std::to_string(id) + " AND ID < " +
                                std::to_string(id) +
                                " + (SELECT RANGE FROM N WHERE ID = " + std::to_string(id) + ")";
      EXPECT_EQ(rows_.integer("SELECT COUNT(*)" + block), 1 + 2 * stages) << "case " << id;
      EXPECT_EQ(rows_.integer("SELECT COUNT(*)" + block + " AND ROOT <> " + std::to_string(id)), 0)
          << "case " << id;
      nodes += 1 + 2 * stages;
    }
  }
  EXPECT_EQ(rows_.count("N"), nodes);
  for (const char* table : {"I", "IV", "Q", "QV", "QM", "S", "SV"}) {
    EXPECT_EQ(rows_.integer(std::string("SELECT COUNT(*) FROM ") + table +
                            " WHERE NID NOT IN (SELECT ID FROM N)"),
              0)
        << table;
  }
  for (const auto& [elements, key, header] :
       {std::tuple{"IVV", "VID", "IV"}, std::tuple{"QVV", "VID", "QV"},
        std::tuple{"QMV", "MID", "QM"}, std::tuple{"SVV", "VID", "SV"}}) {
    EXPECT_EQ(rows_.integer(std::string("SELECT COUNT(*) FROM ") + elements + " WHERE " + key +
                            " NOT IN (SELECT ID FROM " + header + ")"),
              0)
        << elements;
  }
}

} // namespace

} // namespace storesafetyendtoendtest
