#pragma once
// Shared pieces of the kernel program's end-to-end tests: running the
// program as a user would (in a directory of its own, output captured, the
// exit status as a POSIX parent sees it), and a connection of the test's own
// to the data source "persistency" that counts, dumps and changes rows
// behind the program's back.

#include <sql.h>
#include <sqlext.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kerneltest {

namespace fs = std::filesystem;

struct Result {
  int status = -1; // the exit status as a parent process sees it (0..255)
  std::string out;
  std::string err;
  bool timedOut = false; // killed after the time limit of runFor
};

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    result.push_back(line);
  return result;
}

// Runs `program` with `arguments` in `directory`, standard output and error
// captured in files there (named after `captureName`, so that several runs
// can share a directory). A run that lasts longer than `limit` is killed.
inline Result runFor(const std::string& program, const std::vector<std::string>& arguments,
                     const fs::path& directory, std::chrono::milliseconds limit,
                     const std::string& captureName = "") {
  const fs::path outFile = directory / (".stdout" + captureName);
  const fs::path errFile = directory / (".stderr" + captureName);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(directory.c_str()) != 0) _exit(120);
    if (!freopen(outFile.c_str(), "w", stdout) || !freopen(errFile.c_str(), "w", stderr)) {
      _exit(121);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(122);
  }
  Result result;
  int raw = 0;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (waitpid(pid, &raw, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &raw, 0);
      result.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + WTERMSIG(raw);
  result.out = readFile(outFile);
  result.err = readFile(errFile);
  fs::remove(outFile);
  fs::remove(errFile);
  return result;
}

inline Result run(const std::string& program, const std::vector<std::string>& arguments,
                  const fs::path& directory) {
  return runFor(program, arguments, directory, std::chrono::minutes(5));
}

// A connection of its own to the store's data source.
class RowCounter {
 public:
  RowCounter() {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    const std::string user = variable("PERSISTENCY_USER");
    const std::string password = variable("PERSISTENCY_PASSWORD");
    const SQLRETURN rc = SQLConnect(dbc_, (SQLCHAR*)"persistency", SQL_NTS, (SQLCHAR*)user.c_str(),
                                    SQL_NTS, (SQLCHAR*)password.c_str(), SQL_NTS);
    connected_ = SQL_SUCCEEDED(rc);
  }
  ~RowCounter() {
    if (connected_) SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }
  RowCounter(const RowCounter&) = delete;
  RowCounter& operator=(const RowCounter&) = delete;

  bool connected() const { return connected_; }

  // The integer in the first column of the first row of a query; -1 when
  // there is none or it fails.
  long integer(const std::string& sql) {
    SQLHANDLE statement = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement);
    SQLINTEGER value = -1;
    if (SQL_SUCCEEDED(SQLExecDirect(statement, (SQLCHAR*)sql.c_str(), SQL_NTS)) &&
        SQL_SUCCEEDED(SQLFetch(statement))) {
      SQLLEN indicator = 0;
      SQLGetData(statement, 1, SQL_C_SLONG, &value, 0, &indicator);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return value;
  }

  long count(const std::string& table) { return integer("SELECT COUNT(*) FROM " + table); }

  // Rows of every table of the store, table by table.
  std::vector<long> all() {
    std::vector<long> counts;
    for (const char* table : tables)
      counts.push_back(count(table));
    return counts;
  }

  // Executes a statement; false when it fails.
  bool exec(const std::string& sql) {
    SQLHANDLE statement = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement);
    const SQLRETURN rc = SQLExecDirect(statement, (SQLCHAR*)sql.c_str(), SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
  }

  // Every row of every table as text, rows sorted within each table: equal
  // dumps mean an unchanged store.
  std::string dump() {
    std::string text;
    for (const char* table : tables) {
      text += std::string("[") + table + "]\n";
      std::vector<std::string> rows = select(std::string("SELECT * FROM ") + table);
      std::sort(rows.begin(), rows.end());
      for (const std::string& row : rows)
        text += row + "\n";
    }
    return text;
  }

 private:
  static constexpr const char* tables[] = {"N",   "I",  "IV",  "IVV", "Q",  "QV",
                                           "QVV", "QM", "QMV", "S",   "SV", "SVV"};

  static std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? "zq" : value;
  }

  // The rows of a query, the columns as text joined by "|" (NULL as "-").
  std::vector<std::string> select(const std::string& sql) {
    std::vector<std::string> rows;
    SQLHANDLE statement = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement);
    if (SQL_SUCCEEDED(SQLExecDirect(statement, (SQLCHAR*)sql.c_str(), SQL_NTS))) {
      SQLSMALLINT columns = 0;
      SQLNumResultCols(statement, &columns);
      while (SQL_SUCCEEDED(SQLFetch(statement))) {
        std::string row;
        for (SQLSMALLINT c = 1; c <= columns; ++c) {
          char buffer[512] = {};
          SQLLEN indicator = 0;
          SQLGetData(statement, static_cast<SQLUSMALLINT>(c), SQL_C_CHAR, buffer, sizeof(buffer),
                     &indicator);
          row += (c > 1 ? "|" : "") + (indicator == SQL_NULL_DATA ? "-" : std::string(buffer));
        }
        rows.push_back(row);
      }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return rows;
  }

  SQLHANDLE env_ = nullptr;
  SQLHANDLE dbc_ = nullptr;
  bool connected_ = false;
};

} // namespace kerneltest
