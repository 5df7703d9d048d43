#pragma once
// Helpers of the end-to-end tests of the kernel program: running it as a
// user would, reading what it wrote and looking into the store it used.

#include <sql.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace endToEnd {

namespace fs = std::filesystem;

struct Result {
  int status = -1; // the exit status as a parent process sees it (0..255)
  std::string out;
  std::string err;
  bool timedOut = false; // killed after its time limit
};

// Where the program's standard output goes.
enum class StandardOutput {
  Captured,   // into a file, returned as Result::out
  FullDevice, // /dev/full: every write fails with "no space left"
  ClosedPipe, // a pipe nobody reads from: every write fails with EPIPE
};

std::string readFile(const fs::path& path);
std::vector<std::string> lines(const std::string& text);
// Writes `text` into a file that only its owner may read, write and run,
// making its directories first (a stub of a program, a script).
void writeExecutable(const fs::path& path, const std::string& text);

// Runs `program` with `arguments` in `directory`, standard error captured in
// a file there, standard output as `output` says. The child starts with the
// default action of SIGPIPE, as from a shell, whatever the test runner set.
// A child killed by a signal gives 1000 + the signal's number as status.
Result run(const std::string& program, const std::vector<std::string>& arguments,
           const fs::path& directory, StandardOutput output = StandardOutput::Captured);
// The same with its output captured, killed (and marked timedOut) when it
// lasts longer than `limit`.
Result runFor(const std::string& program, const std::vector<std::string>& arguments,
              const fs::path& directory, std::chrono::milliseconds limit);

// A fresh directory under /tmp for one test, removed with all it holds when
// the test ends.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The store's tables, the record of what each case derived (D) among them.
inline constexpr const char* storeTables[] = {"N",  "I",   "IV", "IVV", "Q",   "QV", "QVV",
                                              "QM", "QMV", "S",  "SV",  "SVV", "D"};

// A connection of its own to the data source "persistency" that ODBCINI
// names, for looking at the store's tables.
class StoreReader {
 public:
  StoreReader();
  ~StoreReader();
  StoreReader(const StoreReader&) = delete;
  StoreReader& operator=(const StoreReader&) = delete;

  bool connected() const { return connected_; }

  // The integer in the first column of the first row of a query; -1 when
  // there is none or the query fails.
  long integer(const std::string& sql);
  // The number of rows of one table (-1 when it cannot be counted).
  long count(const std::string& table);
  // A query of two columns, a text and a number, as a map from the text to
  // the number (empty when the query fails).
  std::map<std::string, double> numbers(const std::string& sql);
  // Executes a statement (to change rows behind the program's back); false
  // when it fails.
  bool exec(const std::string& sql);
  // Rows of every table of the store, table by table.
  std::vector<long> all();
  // Every row of every table as text, one line per row, sorted within each
  // table: equal dumps mean the store holds the same data.
  std::string dump();

 private:
  SQLHANDLE env_ = nullptr;
  SQLHANDLE dbc_ = nullptr;
  bool connected_ = false;
};

} // namespace endToEnd
