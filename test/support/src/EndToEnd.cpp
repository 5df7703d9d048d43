/*
 * Support for end-to-end tests: runs a program as a child process, reads database tables through
 * ODBC and provides temporary directories. A run forks, redirects the child's output, polls for
 * its end and returns status, output and error text in one Result. StoreReader keeps one
 * connection for its lifetime, and each query allocates and frees its own statement. Database
 * failures are returned as values such as -1 or false, not thrown, so callers have to check them.
 */
#include "vurex/test/EndToEnd.h"

#include <sql.h>
#include <sqlext.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace endToEnd {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A final newline adds no extra entry: "a\nb\n" gives two lines, and empty text gives none.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    result.push_back(line);
  return result;
}

void writeExecutable(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of this statement, so the text is written out before
  // the file can be executed.
  std::ofstream(path) << text;
  fs::permissions(path, fs::perms::owner_all);
}

namespace {

// In the child: points standard output where `output` says; false on
// failure. `pipeEnd` is the writing end of a pipe whose reading end is
// already closed.
bool redirectStandardOutput(StandardOutput output, const fs::path& outFile, int pipeEnd) {
  switch (output) {
  case StandardOutput::Captured:
    return freopen(outFile.c_str(), "w", stdout) != nullptr;
  case StandardOutput::FullDevice:
    // The device opens normally, but writes that reach it fail as if the disk were full.
    return freopen("/dev/full", "w", stdout) != nullptr;
  case StandardOutput::ClosedPipe:
    // After the copy the original descriptor is closed, so standard output is the child's only
    // handle on the pipe.
    return dup2(pipeEnd, STDOUT_FILENO) == STDOUT_FILENO && close(pipeEnd) == 0;
  }
  return false;
}

} // namespace

namespace {

Result runProcess(const std::string& program, const std::vector<std::string>& arguments,
                  const fs::path& directory, StandardOutput output,
                  std::chrono::milliseconds limit) {
  // The directory has to be absolute, because the child opens both paths after changing into it.
  const fs::path outFile = directory / ".stdout";
  const fs::path errFile = directory / ".stderr";
  // The reading end is closed before the child exists, so no write of the
  // child can ever reach a reader.
  int pipeEnds[2] = {-1, -1};
  if (output == StandardOutput::ClosedPipe) {
    if (pipe(pipeEnds) != 0) return Result{};
    close(pipeEnds[0]);
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // An ignored SIGPIPE would be inherited across fork and exec; restoring the default lets a
    // write to the closed pipe end the child.
    std::signal(SIGPIPE, SIG_DFL);
    // Exit codes 120, 121 and 122 mean that changing directory, redirecting or starting the
    // program failed. _exit leaves without running the parent's exit handlers or flushing its
    // copied buffers.
    if (chdir(directory.c_str()) != 0) _exit(120);
    if (!redirectStandardOutput(output, outFile, pipeEnds[1]) ||
        !freopen(errFile.c_str(), "w", stderr)) {
      _exit(121);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
      argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(122);
  }
  if (pipeEnds[1] >= 0) close(pipeEnds[1]);
  Result result;
  int raw = 0;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // With WNOHANG the call returns 0 while the child is still running, so the loop polls every 5 ms
  // until it ends or the limit passes.
  while (waitpid(pid, &raw, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Waits for the killed child, so that no zombie remains and raw holds its final state.
      waitpid(pid, &raw, 0);
      result.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Exit codes stay below 256, so signals cannot be confused with them: exit 3 gives 3, while
  // SIGKILL, signal 9, gives 1009.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + WTERMSIG(raw);
  result.out = readFile(outFile);
  result.err = readFile(errFile);
  // When output was not captured there may be no such file; removing a missing file is not an
  // error.
  fs::remove(outFile);
  fs::remove(errFile);
  return result;
}

} // namespace

Result run(const std::string& program, const std::vector<std::string>& arguments,
           const fs::path& directory, StandardOutput output) {
  // The five-minute limit keeps a hanging program from blocking the tests forever.
  return runProcess(program, arguments, directory, output, std::chrono::minutes(5));
}

Result runFor(const std::string& program, const std::vector<std::string>& arguments,
              const fs::path& directory, std::chrono::milliseconds limit) {
  return runProcess(program, arguments, directory, StandardOutput::Captured, limit);
}

namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  // Covers an unset variable, since a string must not be built from a null pointer; a variable set
  // to empty text stays empty.
  return value == nullptr ? "zq" : value;
}

// The statement's current row, its columns as text joined by '|'.
std::string rowText(SQLHANDLE statement, SQLSMALLINT columns) {
  std::string row;
  for (SQLUSMALLINT column = 1; column <= static_cast<SQLUSMALLINT>(columns); ++column) {
    if (column > 1) row += '|';
    std::string value;
    char buffer[256];
    SQLLEN indicator = 0;
    SQLRETURN rc;
    // Long values arrive in pieces; each piece but the last fills the buffer.
    while (SQL_SUCCEEDED(
        rc = SQLGetData(statement, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator))) {
      if (indicator == SQL_NULL_DATA) {
        value = "NULL";
        break;
      }
      // The indicator gives the length still to come. With 600 characters it reads 600, 345 and
      // 90, so the pieces are 255, 255 and 90; a full buffer loses one byte to the terminator.
      const std::size_t piece =
          indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof buffer)
              ? sizeof buffer - 1
              : static_cast<std::size_t>(indicator);
      value.append(buffer, piece);
      if (rc == SQL_SUCCESS) break;
    }
    row += value;
  }
  return row;
}

} // namespace

StoreReader::StoreReader() {
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
  // ODBC requires the version to be set before a connection handle is allocated from the
  // environment.
  SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
  const std::string user = variable("PERSISTENCY_USER");
  const std::string password = variable("PERSISTENCY_PASSWORD");
  const SQLRETURN rc = SQLConnect(dbc_, (SQLCHAR*)"persistency", SQL_NTS, (SQLCHAR*)user.c_str(),
                                  SQL_NTS, (SQLCHAR*)password.c_str(), SQL_NTS);
  connected_ = SQL_SUCCEEDED(rc);
}

StoreReader::~StoreReader() {
  // Release runs in the reverse order of creation: disconnect, then the connection handle, then
  // the environment.
  if (connected_) SQLDisconnect(dbc_);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

long StoreReader::integer(const std::string& sql) {
  SQLHANDLE statement = nullptr;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement);
  // Stays -1 when the statement fails or yields no row.
  SQLINTEGER value = -1;
  if (SQL_SUCCEEDED(SQLExecDirect(statement, (SQLCHAR*)sql.c_str(), SQL_NTS)) &&
      SQL_SUCCEEDED(SQLFetch(statement))) {
    SQLLEN indicator = 0;
    SQLGetData(statement, 1, SQL_C_SLONG, &value, 0, &indicator);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  return value;
}

std::map<std::string, double> StoreReader::numbers(const std::string& sql) {
  std::map<std::string, double> values;
  SQLHANDLE statement = nullptr;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement);
  if (SQL_SUCCEEDED(SQLExecDirect(statement, (SQLCHAR*)sql.c_str(), SQL_NTS))) {
    while (SQL_SUCCEEDED(SQLFetch(statement))) {
      // Column 1 is read before column 2, the order that every ODBC driver supports. If a key
      // occurs twice, the later row wins.
      std::string key = rowText(statement, 1);
      double value = 0.0;
      SQLLEN indicator = 0;
      SQLGetData(statement, 2, SQL_C_DOUBLE, &value, 0, &indicator);
      // NULL becomes NaN, which keeps it distinct from a stored 0 but never compares equal, not
      // even to itself.
      values[std::move(key)] = indicator == SQL_NULL_DATA ? std::nan("") : value;
    }
  }
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  return values;
}

long StoreReader::count(const std::string& table) {
  return integer("SELECT COUNT(*) FROM " + table);
}

bool StoreReader::exec(const std::string& sql) {
  SQLHANDLE statement = nullptr;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement);
  const SQLRETURN rc = SQLExecDirect(statement, (SQLCHAR*)sql.c_str(), SQL_NTS);
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  // An update or delete that touches no row returns SQL_NO_DATA, which counts as success here.
  return SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
}

std::vector<long> StoreReader::all() {
  std::vector<long> counts;
  // Counts follow the order of storeTables, so two results can be compared position by position.
  for (const char* table : storeTables)
    counts.push_back(count(table));
  return counts;
}

std::string StoreReader::dump() {
  std::string text;
  for (const char* table : storeTables) {
    SQLHANDLE statement = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement);
    const std::string sql = std::string("SELECT * FROM ") + table;
    std::vector<std::string> rows;
    if (!SQL_SUCCEEDED(SQLExecDirect(statement, (SQLCHAR*)sql.c_str(), SQL_NTS))) {
      // Marks a failed query in the text, whereas an empty table contributes no line.
      rows.push_back("(cannot be read)");
    } else {
      SQLSMALLINT columns = 0;
      SQLNumResultCols(statement, &columns);
      while (SQL_SUCCEEDED(SQLFetch(statement)))
        rows.push_back(rowText(statement, columns));
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    // SELECT without ORDER BY promises no order; sorting makes dumps of equal contents identical.
    std::sort(rows.begin(), rows.end());
    for (const std::string& row : rows)
      text += std::string(table) + ": " + row + "\n";
  }
  return text;
}

ScratchDirectory::ScratchDirectory() {
  // A writable array, because mkdtemp replaces the X characters with the name it chose.
  char pattern[] = "/tmp/rivelt-e2e-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot create a scratch directory");
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  // The overload taking an error code does not throw on file system errors, which would end the
  // program if they left a destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

} // namespace endToEnd
