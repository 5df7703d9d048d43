#include "StatementLog.h"

#include <sqlext.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include "OdbcSupport.h"

namespace StatementLog {

namespace {

struct Binding {
  SQLSMALLINT cType = SQL_C_LONG;
  const void* value = nullptr;
};

struct Statement {
  std::string sql;
  std::map<SQLUSMALLINT, Binding> bindings;
};

class Log {
 public:
  // The file named by RIVELT_STATEMENT_LOG, opened for appending; none when
  // the variable is unset or empty, or the file cannot be opened (said once
  // on standard error: the command itself goes on).
  Log() {
    const char* path = std::getenv("RIVELT_STATEMENT_LOG");
    if (path == nullptr || *path == 0) return;
    file_ = std::fopen(path, "ae");
    if (file_ == nullptr)
      std::cerr << "RIVELT_STATEMENT_LOG: cannot open " << path << "; no statements logged"
                << std::endl;
  }
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  bool on() const { return file_ != nullptr; }

  void prepared(SQLHSTMT statement, const char* sql) {
    std::lock_guard lock(mutex_);
    Statement& s = statements_[statement];
    s.sql = sql;
    s.bindings.clear();
  }
  void bound(SQLHSTMT statement, SQLUSMALLINT marker, SQLSMALLINT cType, const void* value) {
    std::lock_guard lock(mutex_);
    statements_[statement].bindings[marker] = Binding{cType, value};
  }
  void executed(SQLHSTMT statement) {
    std::lock_guard lock(mutex_);
    const Statement& s = statements_[statement];
    write(withValues(s));
  }
  void write(const std::string& sql) {
    std::lock_guard lock(writeMutex_);
    std::fputs(sql.c_str(), file_);
    std::fputs(";\n", file_);
    std::fflush(file_);
  }

 private:
  // The statement's text with every marker outside quotes replaced by the
  // literal of the value bound to it now. A marker bound to nothing stays.
  static std::string withValues(const Statement& s) {
    std::string text;
    text.reserve(s.sql.size() * 2);
    SQLUSMALLINT marker = 0;
    char quote = 0;
    for (const char c : s.sql) {
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '\'' || c == '"') {
        quote = c;
      } else if (c == '?') {
        const auto found = s.bindings.find(++marker);
        if (found != s.bindings.end()) {
          text += literal(found->second);
          continue;
        }
      }
      text.push_back(c);
    }
    return text;
  }

  static std::string literal(const Binding& b) {
    switch (b.cType) {
    case SQL_C_LONG:
      return std::to_string(*static_cast<const SQLINTEGER*>(b.value));
    case SQL_C_SBIGINT:
      return std::to_string(*static_cast<const SQLBIGINT*>(b.value));
    case SQL_C_BIT:
      return *static_cast<const unsigned char*>(b.value) != 0 ? "1" : "0";
    case SQL_C_DOUBLE:
      return real(*static_cast<const double*>(b.value));
    case SQL_C_WCHAR:
      return text(OdbcSupport::toUtf8(static_cast<const SQLWCHAR*>(b.value)));
    default:
      return "NULL";
    }
  }
  // A REAL literal that reads back as the same double (SQLite stores a bound
  // NaN as NULL and has no literal of an infinity but an overflowing one).
  static std::string real(double value) {
    if (std::isnan(value)) return "NULL";
    if (std::isinf(value)) return value > 0 ? "9e999" : "-9e999";
    char digits[40];
    std::snprintf(digits, sizeof digits, "%.17g", value);
    std::string written(digits);
    if (written.find_first_of(".e") == std::string::npos) written += ".0";
    return written;
  }
  static std::string text(const std::string& utf8) {
    std::string quoted = "'";
    for (const char c : utf8) {
      if (c == '\'') quoted.push_back('\'');
      quoted.push_back(c);
    }
    return quoted + "'";
  }

  std::FILE* file_ = nullptr;
  std::mutex mutex_;
  std::mutex writeMutex_;
  std::unordered_map<SQLHSTMT, Statement> statements_;
};

// Never destroyed: statements of stores that close as the process exits are
// logged too. Every line is flushed as it is written.
Log& log() {
  static Log* const instance = new Log;
  return *instance;
}

} // namespace

bool enabled() {
  static const bool on = log().on();
  return on;
}

void prepared(SQLHSTMT statement, const char* sql) {
  if (enabled()) log().prepared(statement, sql);
}

void bound(SQLHSTMT statement, SQLUSMALLINT marker, SQLSMALLINT cType, const void* value) {
  if (enabled()) log().bound(statement, marker, cType, value);
}

void executed(SQLHSTMT statement) {
  if (enabled()) log().executed(statement);
}

void executedDirectly(const char* sql) {
  if (enabled()) log().write(sql);
}

void transaction(const char* sql) {
  if (enabled()) log().write(sql);
}

} // namespace StatementLog
