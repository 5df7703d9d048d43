#pragma once
// The rows of batched statements: parameters collected for many rows and
// sent a batch at a time, and query results fetched many rows at a time.

#include <sql.h>
#include <sqlext.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OdbcSupport.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Text.h"

namespace OdbcBatch {

using namespace OdbcSupport;

inline constexpr const char* executeText = "Error in SQLExecute(hStatement_) ";
inline constexpr const char* closeText = "Error in SQLFreeStmt(hStatement_, SQL_CLOSE) ";
inline constexpr const char* prepareText =
    "Error in SQLPREPARE(hStatement_, (SQLCHAR*)sqlcommand.c_str(), SQL_NTS) ";
inline constexpr const char* execText =
    "Error in SQLEXECDIRECT(hStatement_, (SQLCHAR*)sqlcommand.c_str(), SQL_NTS) ";
inline constexpr const char* getDataText = "Error in SQLGetData(hStatement_, column, ...) ";

// --- parameters of batched statements ------------------------------------------

// The parameters of many rows, bound a batch at a time. Texts are kept
// one after the other in one buffer, each cut as the single-row writes cut
// it and zero-terminated, and bound with the size of their column: a batch
// of thousands of rows costs no allocation per text.
class Parameters {
 public:
  static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));
  // Room for `expected` parameters: a table of thousands of rows is then
  // collected without moving them again and again.
  void reserve(std::size_t expected) { parameters_.reserve(expected); }
  void integer(int value) { add(Kind::Integer).integer = value; }
  void bigInteger(long long value) { add(Kind::BigInteger).bigInteger = value; }
  void real(double value) { add(Kind::Real).real = value; }
  void bit(bool value) { add(Kind::Bit).bit = value ? 1 : 0; }
  // The text cut to `size` code units, as the single-row writes cut it.
  void text(const std::string& value, std::size_t size) {
    Parameter& p = add(Kind::Text);
    p.offset = texts_.size();
    p.size = static_cast<std::uint32_t>(size);
    // Converted in place: one code unit per byte of UTF-8 always suffices.
    texts_.resize(p.offset + value.size() + 1);
    auto source = reinterpret_cast<const unsigned char*>(value.data());
    char16_t* const begin = texts_.data() + p.offset;
    char16_t* end = begin;
    // A malformed text fails as convertUtf8ToWide fails for the single-row
    // writes.
    if (convertUtf8ToUtf16(source, source + value.size(), end, texts_.data() + texts_.size()) !=
        conversionOk)
      throw std::exception();
    const auto units = static_cast<std::size_t>(end - begin);
    texts_.resize(p.offset + keptUnits(std::u16string_view(begin, units), size));
    texts_.push_back(0);
  }
  std::size_t size() const { return parameters_.size(); }
  // Drops every parameter and text, keeping the room: for the next batch
  // once the last has run.
  void clear() {
    parameters_.clear();
    texts_.clear();
  }

  // Binds parameters [from, from + count) as markers 1 .. count. No text may
  // be added until the batch has run: the bound texts would move. The last
  // marker goes first: a driver that grows its parameter table to the highest
  // marker bound so far then sizes it once per batch, not once per marker
  // (a batch binds up to ten thousand).
  void bind(const OdbcHandle& statement, std::size_t from, std::size_t count,
            const char* function) {
    for (std::size_t k = count; k-- > 0;)
      bindOne(statement, static_cast<SQLUSMALLINT>(k + 1), parameters_[from + k], function);
  }
  // Binds rows [firstRow, firstRow + rows) of `columns` parameters each
  // without their first `skipped` columns, the same way.
  void bindRows(const OdbcHandle& statement, std::size_t firstRow, std::size_t rows,
                std::size_t columns, std::size_t skipped, const char* function) {
    const std::size_t kept = columns - skipped;
    for (std::size_t k = rows * kept; k-- > 0;)
      bindOne(statement, static_cast<SQLUSMALLINT>(k + 1),
              parameters_[(firstRow + k / kept) * columns + skipped + k % kept], function);
  }

  // Column `column` of rows [first, first + rows) (`columns` parameters a
  // row) as the text of an array: "{1,2}", "{\"a\",\"b\"}". Every text is quoted
  // with its quotes and backslashes escaped, so none reads as NULL or splits;
  // a double is written in the shortest form that parses back to the same
  // bits.
  std::u16string arrayText(std::size_t first, std::size_t rows, std::size_t columns,
                           std::size_t column) const {
    std::u16string array;
    array.reserve(2 + rows * 8);
    array.push_back(u'{');
    char digits[32];
    for (std::size_t r = 0; r < rows; ++r) {
      if (r > 0) array.push_back(u',');
      const Parameter& p = parameters_[(first + r) * columns + column];
      std::to_chars_result written{digits, std::errc()};
      switch (p.kind) {
      case Kind::Integer:
        written = std::to_chars(digits, digits + sizeof digits, p.integer);
        break;
      case Kind::BigInteger:
        written = std::to_chars(digits, digits + sizeof digits, p.bigInteger);
        break;
      case Kind::Real:
        written = std::to_chars(digits, digits + sizeof digits, p.real);
        break;
      case Kind::Bit:
        array.push_back(p.bit != 0 ? u't' : u'f');
        continue;
      case Kind::Text:
        array.push_back(u'"');
        for (const char16_t* unit = texts_.data() + p.offset; *unit != 0; ++unit) {
          if (*unit == u'"' || *unit == u'\\') array.push_back(u'\\');
          array.push_back(*unit);
        }
        array.push_back(u'"');
        continue;
      }
      array.append(digits, written.ptr);
    }
    array.push_back(u'}');
    return array;
  }
  // The SQL type of an array of column `column`'s parameters.
  const char* arrayType(std::size_t column) const {
    switch (parameters_[column].kind) {
    case Kind::Integer:
      return "INTEGER[]";
    case Kind::BigInteger:
      return "BIGINT[]";
    case Kind::Real:
      return "DOUBLE PRECISION[]";
    case Kind::Bit:
      return "BOOLEAN[]";
    case Kind::Text:
      break;
    }
    return "VARCHAR[]";
  }

 private:
  enum class Kind : unsigned char { Integer, BigInteger, Real, Bit, Text };
  // One value, the member its kind names: the parameters of a case's rows
  // run to hundreds of thousands, and each is written once.
  struct Parameter {
    Kind kind = Kind::Integer;
    std::uint32_t size = 0; // of a text's column, in code units
    union {
      SQLINTEGER integer = 0;
      SQLBIGINT bigInteger;
      double real;
      unsigned char bit;
      std::size_t offset; // of a text in texts_
    };
  };
  static_assert(sizeof(Parameter) == 16);
  void bindOne(const OdbcHandle& statement, SQLUSMALLINT marker, Parameter& p,
               const char* function) {
    SQLRETURN result = SQL_SUCCESS;
    switch (p.kind) {
    case Kind::Integer:
      result = bindInteger(statement, marker, &p.integer);
      break;
    case Kind::BigInteger:
      result = bindBigInteger(statement, marker, &p.bigInteger);
      break;
    case Kind::Real:
      result = bindDouble(statement, marker, &p.real);
      break;
    case Kind::Bit:
      result = bindBit(statement, marker, &p.bit);
      break;
    case Kind::Text:
      // The driver reads the units as SQLWCHAR, the same 16 bits.
      result = bindText(statement, marker, reinterpret_cast<SQLWCHAR*>(texts_.data() + p.offset),
                        p.size);
      break;
    }
    check(result, function, "Error in SQLBindParameter(statement, marker, ...) ", statement);
  }
  Parameter& add(Kind kind) {
    parameters_.emplace_back();
    parameters_.back().kind = kind;
    return parameters_.back();
  }
  std::vector<Parameter> parameters_;
  std::vector<char16_t> texts_;
};

// The prepared statement of a text, and whether rows travel as one array
// per column (PostgreSQL). `release`, where given, frees the statement of a
// text: its next use prepares it again.
struct PreparedLookup {
  std::function<const OdbcHandle&(const std::string& sql)> prepared;
  bool columnArrays = false;
  std::function<void(const std::string& sql)> release;
  const OdbcHandle& operator()(const std::string& sql) const { return prepared(sql); }
};

// A statement over many rows: `head`, then one `row` per row joined by ", ",
// then `tail`.
struct RowsStatement {
  std::string head, row, tail;
  std::string sql(std::size_t rows) const {
    std::string text = head;
    for (std::size_t i = 0; i < rows; ++i)
      text += (i == 0 ? "" : ", ") + row;
    return text + tail;
  }
};

// The rows executeRows sends in one execution through `prepared`.
std::size_t rowsPerExecution(const PreparedLookup& prepared);

// Sends the rows of `parameters` (`columns` each) through `statement`,
// batchRows rows per execution (rowsPerExecution). The statement of a last,
// shorter batch with many markers is released once it has run (see
// OdbcBatch.cpp). With `everyRowMatches` (updates) a batch
// that changes fewer rows than it carries fails: a row it should write is
// missing.
void executeRows(const PreparedLookup& prepared, const RowsStatement& statement,
                 Parameters& parameters, std::size_t columns, const char* function, int verbosity,
                 bool everyRowMatches = false);

// Updates rows found by their row key: each row of `parameters` is (key,
// then the `columns` - 1 parameters of `byContent`'s rows), and `byKey`
// matches the key together with the content's own key columns, so it never
// writes another row. A batch that finds fewer rows than it carries (the
// keys were renumbered since they were read, e.g. by a VACUUM) is sent again
// through `byContent`, which fails as executeRows does when a row is truly
// missing. Returns whether any batch was sent again.
bool updateByRowKey(const PreparedLookup& prepared, const RowsStatement& byKey,
                    const RowsStatement& byContent, Parameters& parameters, std::size_t columns,
                    const char* function, int verbosity);

// --- reading many rows ----------------------------------------------------------------

// The kinds of column a block query reads. A number column is read as text
// where the data source keeps exact numbers only as text.
enum class Cell { Integer, BigInteger, Number, ExactNumber, Bit, Text };

// The rows of a query fetched many at a time into bound column arrays: a
// block has thousands of rows, and one fetch per row and one call per cell
// cost more client time than the data. Each cell reads as the single-cell
// reads (getInteger, getText, ...) read it.
class RowSet {
 public:
  static constexpr SQLULEN capacity = 256;

  // `function` names the operation in the errors.
  RowSet(const OdbcHandle& statement, const std::vector<Cell>& columns, const char* function)
      : statement_(statement), function_(function), columns_(columns.size()) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      Bound& bound = columns_[c];
      bound.kind = columns[c];
      bound.width = widthOf(bound.kind);
      // Every cell is written by the fetch that reads it: no clearing.
      bound.cells = std::make_unique_for_overwrite<unsigned char[]>(bound.width * capacity);
      bound.indicators.resize(capacity);
      check(SQLBindCol(statement_.get(), static_cast<SQLUSMALLINT>(c + 1), typeOf(bound.kind),
                       bound.cells.get(), static_cast<SQLLEN>(bound.width),
                       bound.indicators.data()),
            function_, bindText, statement_);
    }
    setAttribute(SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(capacity));
    setAttribute(SQL_ATTR_ROWS_FETCHED_PTR, &fetched_);
  }
  // The statement serves single-row reads again.
  ~RowSet() {
    SQLSetStmtAttr(statement_.get(), SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    SQLSetStmtAttr(statement_.get(), SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
    SQLFreeStmt(statement_.get(), SQL_UNBIND);
  }
  RowSet(const RowSet&) = delete;
  RowSet& operator=(const RowSet&) = delete;

  // The next rows into the arrays; false when none is left.
  bool fetch() {
    fetched_ = 0;
    const SQLRETURN result = countedFetch(statement_.get());
    if (result == SQL_NO_DATA) return false;
    if (!SQL_SUCCEEDED(result)) check(result, function_, fetchText, statement_);
    return fetched_ > 0;
  }
  SQLULEN fetched() const { return fetched_; }

  // The cells of row `row` (of the fetched ones), columns counted from 1.
  class Row {
   public:
    Row(const RowSet& rows, SQLULEN row) : rows_(rows), row_(row) {}
    std::optional<int> integer(std::size_t column) const {
      const void* cell = rows_.cell(column, row_);
      if (cell == nullptr) return std::nullopt;
      return *static_cast<const SQLINTEGER*>(cell);
    }
    std::optional<long long> bigInteger(std::size_t column) const {
      const void* cell = rows_.cell(column, row_);
      if (cell == nullptr) return std::nullopt;
      return *static_cast<const SQLBIGINT*>(cell);
    }
    std::optional<bool> bit(std::size_t column) const {
      const void* cell = rows_.cell(column, row_);
      if (cell == nullptr) return std::nullopt;
      return *static_cast<const unsigned char*>(cell) != 0;
    }
    std::optional<double> number(std::size_t column) const {
      const void* cell = rows_.cell(column, row_);
      if (cell == nullptr) return std::nullopt;
      if (rows_.columns_[column - 1].kind == Cell::Number) return *static_cast<const double*>(cell);
      const auto value = parseDouble(static_cast<const char*>(cell));
      if (!value) throw ErrorOdbc(rows_.function_, getDataText);
      return value;
    }
    std::optional<std::string> text(std::size_t column) const {
      const void* cell = rows_.cell(column, row_);
      if (cell == nullptr) return std::nullopt;
      return toUtf8(static_cast<const SQLWCHAR*>(cell));
    }

   private:
    const RowSet& rows_;
    SQLULEN row_;
  };

 private:
  struct Bound {
    Cell kind = Cell::Integer;
    std::size_t width = 0;
    std::unique_ptr<unsigned char[]> cells;
    std::vector<SQLLEN> indicators;
  };

  static std::size_t widthOf(Cell kind) {
    switch (kind) {
    case Cell::Integer:
      return sizeof(SQLINTEGER);
    case Cell::BigInteger:
      return sizeof(SQLBIGINT);
    case Cell::Number:
      return sizeof(double);
    case Cell::ExactNumber:
      return 64;
    case Cell::Bit:
      return 1;
    case Cell::Text:
      return textUnits * sizeof(SQLWCHAR);
    }
    return 0;
  }
  static SQLSMALLINT typeOf(Cell kind) {
    switch (kind) {
    case Cell::Integer:
      return SQL_C_LONG;
    case Cell::BigInteger:
      return SQL_C_SBIGINT;
    case Cell::Number:
      return SQL_C_DOUBLE;
    case Cell::ExactNumber:
      return SQL_C_CHAR;
    case Cell::Bit:
      return SQL_C_BIT;
    case Cell::Text:
      return SQL_C_WCHAR;
    }
    return SQL_C_DEFAULT;
  }

  void setAttribute(SQLINTEGER attribute, SQLPOINTER value) {
    check(SQLSetStmtAttr(statement_.get(), attribute, value, 0), function_, attributeText,
          statement_);
  }

  // The cell, or null for NULL. A text or number cut to its column was
  // refused by the single-cell reads too.
  const void* cell(std::size_t column, SQLULEN row) const {
    const Bound& bound = columns_[column - 1];
    const SQLLEN indicator = bound.indicators[row];
    if (indicator == SQL_NULL_DATA) return nullptr;
    const bool textual = bound.kind == Cell::Text || bound.kind == Cell::ExactNumber;
    if (textual && (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(bound.width)))
      throw ErrorOdbc(function_, getDataText);
    return bound.cells.get() + row * bound.width;
  }

  // Texts of up to 511 code units, as the single-cell reads keep them.
  static constexpr std::size_t textUnits = 512;
  static constexpr const char* bindText = "Error in SQLBindCol(hStatement_, column, ...) ";
  static constexpr const char* fetchText = "Error in SQLFetch(hStatement_) ";
  static constexpr const char* attributeText = "Error in SQLSetStmtAttr(hStatement_, ...) ";

  const OdbcHandle& statement_;
  const char* function_;
  std::vector<Bound> columns_;
  SQLULEN fetched_ = 0;
};

// Runs `sql` on `statement`, its markers bound to `parameters` in order,
// and hands every row, as a RowSet::Row of the given `columns`, to `take`;
// `function` names the operation in the traces and errors. A query without
// markers is executed directly.
template <class Take>
void selectRows(const OdbcHandle& statement, const std::string& sql, Parameters& parameters,
                const std::vector<Cell>& columns, const char* function, int verbosity, Take take) {
  VUREX_TRACE(verbosity, 4, function, "sqlcommand = " << sql);
  {
    RowSet rows(statement, columns, function);
    if (parameters.size() == 0) {
      execDirect(statement, sql, function, execText);
    } else {
      prepare(statement, sql, function, prepareText);
      parameters.bind(statement, 0, parameters.size(), function);
      check(countedExecute(statement.get()), function, executeText, statement);
    }
    while (rows.fetch())
      for (SQLULEN row = 0; row < rows.fetched(); ++row)
        take(RowSet::Row(rows, row));
  }
  closeCursor(statement, function, closeText);
  // The bound parameters may go before the statement's next use.
  SQLFreeStmt(statement.get(), SQL_RESET_PARAMS);
}
template <class Take>
void selectRows(const OdbcHandle& statement, const std::string& sql,
                const std::vector<Cell>& columns, const char* function, int verbosity, Take take) {
  Parameters none;
  selectRows(statement, sql, none, columns, function, verbosity, take);
}

} // namespace OdbcBatch
