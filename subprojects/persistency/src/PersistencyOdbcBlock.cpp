// Whole subtrees through the ODBC store: block reads, batched inserts and
// updates that send only what changed.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "OdbcBlock.h"
#include "OdbcSupport.h"
#include "vurex/persistency/Node.h"
#include "vurex/persistency/Object.h"
#include "vurex/persistency/PersistencyOdbc.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Type.h"
#include "vurex/persistency/TypeVector.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/Text.h"

using namespace OdbcSupport;

namespace {

constexpr int localOffset = 1;

const char* const insertFunction = "PersistencyOdbc::insert";
const char* const updateFunction = "PersistencyOdbc::update";
const char* const blockFunction = "PersistencyOdbc::readBlock";
const char* const executeText = "Error in SQLExecute(hStatement_) ";
const char* const closeText = "Error in SQLFreeStmt(hStatement_, SQL_CLOSE) ";
const char* const execText =
    "Error in SQLEXECDIRECT(hStatement_, (SQLCHAR*)sqlcommand.c_str(), SQL_NTS) ";
const char* const getDataText = "Error in SQLGetData(hStatement_, column, ...) ";

// Column sizes of the tables, in UTF-16 code units.
constexpr std::size_t tagSize = 50;
constexpr std::size_t textSize = 255;
constexpr std::size_t uuidSize = 36;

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
    p.size = size;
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
  enum class Kind { Integer, BigInteger, Real, Bit, Text };
  struct Parameter {
    Kind kind = Kind::Integer;
    SQLINTEGER integer = 0;
    SQLBIGINT bigInteger = 0;
    double real = 0.0;
    unsigned char bit = 0;
    std::size_t offset = 0; // of a text in texts_
    std::size_t size = 0;   // of a text's column, in code units
  };
  void bindOne(const OdbcHandle& statement, SQLUSMALLINT marker, Parameter& p,
               const char* function) {
    SQLRETURN result = SQL_SUCCESS;
    switch (p.kind) {
    case Kind::Integer:
      result = bindInteger(statement, marker, &p.integer);
      break;
    case Kind::BigInteger:
      result = SQLBindParameter(statement.get(), marker, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT,
                                19, 0, &p.bigInteger, 0, nullptr);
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
// per column (PostgreSQL).
struct PreparedLookup {
  std::function<const OdbcHandle&(const std::string& sql)> prepared;
  bool columnArrays = false;
  const OdbcHandle& operator()(const std::string& sql) const { return prepared(sql); }
};

// Rows per execution when they travel as column arrays: the statement stays
// one short text whatever the count, so only the size of the arrays bounds it.
constexpr std::size_t arrayBatchRows = 10000;

void executeColumnArrays(const PreparedLookup& prepared, const std::string& head,
                         const std::string& tail, Parameters& parameters, std::size_t columns,
                         const char* function, int verbosity, bool everyRowMatches);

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

// Executes `statement` once with the parameters `bind` binds; returns the
// number of rows it changed.
template <class Bind>
SQLLEN executeBound(const OdbcHandle& statement, Bind bind, const char* function) {
  SQLFreeStmt(statement.get(), SQL_RESET_PARAMS);
  bind(statement);
  const SQLRETURN result = countedExecute(statement.get());
  // An UPDATE that finds no row returns SQL_NO_DATA.
  SQLLEN changed = 0;
  if (result != SQL_NO_DATA) {
    check(result, function, executeText, statement);
    check(SQLRowCount(statement.get(), &changed), function,
          "Error in SQLRowCount(statement, &RowCount) ", statement);
  }
  closeCursor(statement, function, closeText);
  return changed;
}

// Executes the batch of `rows` rows whose parameters `bind` binds; returns
// the number of rows the statement changed.
template <class Bind>
SQLLEN executeBatch(const PreparedLookup& prepared, const RowsStatement& statementText,
                    std::size_t rows, Bind bind, const char* function, int verbosity) {
  const OdbcHandle& statement = prepared(statementText.sql(rows));
  VUREX_TRACE(verbosity, 4, function,
              "executing " << statementText.head << "... for " << rows << " rows");
  return executeBound(statement, bind, function);
}

[[noreturn]] void missingStoredRow(const char* function) {
  throw ErrorOdbc(function,
                  (std::string(executeText) + "(a stored row to update is missing)").c_str());
}

// Sends the rows of `parameters` (`columns` each) through `statement`,
// batchRows rows per execution. With `everyRowMatches` (updates) a batch
// that changes fewer rows than it carries fails: a row it should write is
// missing.
void executeRows(const PreparedLookup& prepared, const RowsStatement& statement,
                 Parameters& parameters, std::size_t columns, const char* function, int verbosity,
                 bool everyRowMatches = false) {
  if (prepared.columnArrays) {
    executeColumnArrays(prepared, statement.head, statement.tail, parameters, columns, function,
                        verbosity, everyRowMatches);
    return;
  }
  const std::size_t rows = parameters.size() / columns;
  for (std::size_t first = 0; first < rows; first += PersistencyOdbc::batchRows) {
    const std::size_t n = std::min(PersistencyOdbc::batchRows, rows - first);
    const SQLLEN changed = executeBatch(
        prepared, statement, n,
        [&](const OdbcHandle& h) { parameters.bind(h, first * columns, n * columns, function); },
        function, verbosity);
    if (everyRowMatches && changed < static_cast<SQLLEN>(n)) missingStoredRow(function);
  }
}
void executeRows(const PreparedLookup& prepared, const std::string& head, const std::string& row,
                 const std::string& tail, Parameters& parameters, std::size_t columns,
                 const char* function, int verbosity, bool everyRowMatches = false) {
  executeRows(prepared, RowsStatement{head, row, tail}, parameters, columns, function, verbosity,
              everyRowMatches);
}

// Updates rows found by their row key: each row of `parameters` is (key,
// then the `columns` - 1 parameters of `byContent`'s rows), and `byKey`
// matches the key together with the content's own key columns, so it never
// writes another row. A batch that finds fewer rows than it carries (the
// keys were renumbered since they were read, e.g. by a VACUUM) is sent again
// through `byContent`, which fails as executeRows does when a row is truly
// missing. Returns whether any batch was sent again.
bool updateByRowKey(const PreparedLookup& prepared, const RowsStatement& byKey,
                    const RowsStatement& byContent, Parameters& parameters, std::size_t columns,
                    const char* function, int verbosity) {
  bool resent = false;
  const std::size_t rows = parameters.size() / columns;
  for (std::size_t first = 0; first < rows; first += PersistencyOdbc::batchRows) {
    const std::size_t n = std::min(PersistencyOdbc::batchRows, rows - first);
    const SQLLEN found = executeBatch(
        prepared, byKey, n,
        [&](const OdbcHandle& h) { parameters.bind(h, first * columns, n * columns, function); },
        function, verbosity);
    if (found >= static_cast<SQLLEN>(n)) continue;
    resent = true;
    const SQLLEN changed = executeBatch(
        prepared, byContent, n,
        [&](const OdbcHandle& h) { parameters.bindRows(h, first, n, columns, 1, function); },
        function, verbosity);
    if (changed < static_cast<SQLLEN>(n)) missingStoredRow(function);
  }
  return resent;
}

// The statement of executeRows with its VALUES list replaced by a query over
// one array parameter per column: "... SELECT * FROM unnest(CAST(? AS
// INTEGER[]), ...) AS u(column1, ...)". The server then parses and plans a
// short statement and a few array literals instead of a list of thousands of
// typed constants, which took most of its time. Rows keep their order, so
// generated ids follow it as they follow a VALUES list.
void executeColumnArrays(const PreparedLookup& prepared, const std::string& head,
                         const std::string& tail, Parameters& parameters, std::size_t columns,
                         const char* function, int verbosity, bool everyRowMatches) {
  const std::size_t rows = parameters.size() / columns;
  if (rows == 0) return;
  const std::string values = "VALUES ";
  if (head.size() < values.size() ||
      head.compare(head.size() - values.size(), values.size(), values) != 0)
    throw ErrorOdbc(function, "a batched statement must end its head with VALUES");
  std::string sql = head.substr(0, head.size() - values.size()) + "SELECT * FROM unnest(";
  std::string names;
  for (std::size_t c = 0; c < columns; ++c) {
    sql += std::string(c == 0 ? "" : ", ") + "CAST(? AS " + parameters.arrayType(c) + ")";
    names += (c == 0 ? "column" : ", column") + std::to_string(c + 1);
  }
  sql += ") AS u(" + names + ")" + tail;
  const OdbcHandle& statement = prepared(sql);
  std::vector<std::u16string> arrays(columns);
  for (std::size_t first = 0; first < rows; first += arrayBatchRows) {
    const std::size_t n = std::min(arrayBatchRows, rows - first);
    VUREX_TRACE(verbosity, 4, function, "executing " << head << "... for " << n << " rows");
    const SQLLEN changed = executeBound(
        statement,
        [&](const OdbcHandle& h) {
          for (std::size_t c = 0; c < columns; ++c) {
            arrays[c] = parameters.arrayText(first, n, columns, c);
            const auto marker = static_cast<SQLUSMALLINT>(c + 1);
            check(bindText(h, marker, reinterpret_cast<SQLWCHAR*>(arrays[c].data()),
                           arrays[c].size()),
                  function, "Error in SQLBindParameter(statement, marker, ...) ", h);
          }
        },
        function);
    if (everyRowMatches && changed < static_cast<SQLLEN>(n)) missingStoredRow(function);
  }
}

// --- the tables of a node ------------------------------------------------------------

const Object* objectOf(const Node* node) {
  return dynamic_cast<const Object*>(node);
}

template <class ItemType>
int nidOf(const ItemType& item, int offset) {
  if (item.parent() == nullptr) throw ErrorOdbc(insertFunction, "element has no parent");
  return item.parent()->id() - offset;
}

double sanitized(double x) {
  sanitizeDouble(x);
  return x;
}

// An element of a quantity vector or matrix as first inserted: only numbers
// that are not finite are replaced (SQLite would store a NaN as NULL).
double insertedElement(double x) {
  if (!std::isfinite(x)) sanitizeDouble(x);
  return x;
}

// A text as a column of `size` code units keeps it.
std::string storedText(const std::string& text, std::size_t size) {
  WideBuffer buffer(size);
  buffer.set(text);
  return toUtf8(buffer.data());
}

bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Whether a stored element holds what an update would write.
bool sameElement(int stored, int value) {
  return stored == value;
}
bool sameElement(double stored, double value) {
  return sameBits(stored, value);
}
bool sameElement(const std::string& stored, const std::string& value) {
  return stored == value;
}

// The header columns of quantity vectors and matrices.
template <class ItemType>
constexpr bool hasQuantityHeader =
    std::is_same_v<ItemType, QuantityVector> || std::is_same_v<ItemType, QuantityMatrix>;

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// --- reading a block ------------------------------------------------------------------

// The kinds of column a block query reads. A number column is read as text
// where the data source keeps exact numbers only as text.
enum class Column { Integer, BigInteger, Number, ExactNumber, Bit, Text };

// The rows of a query fetched many at a time into bound column arrays: a
// block has thousands of rows, and one fetch per row and one call per cell
// cost more client time than the data. Each cell reads as the single-cell
// reads (getInteger, getText, ...) read it.
class RowSet {
 public:
  static constexpr SQLULEN capacity = 256;

  RowSet(const OdbcHandle& statement, const std::vector<Column>& columns)
      : statement_(statement), columns_(columns.size()) {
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
            blockFunction, bindText, statement_);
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
    if (!SQL_SUCCEEDED(result)) check(result, blockFunction, fetchText, statement_);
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
      if (rows_.columns_[column - 1].kind == Column::Number)
        return *static_cast<const double*>(cell);
      const auto value = parseDouble(static_cast<const char*>(cell));
      if (!value) throw ErrorOdbc(blockFunction, getDataText);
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
    Column kind = Column::Integer;
    std::size_t width = 0;
    std::unique_ptr<unsigned char[]> cells;
    std::vector<SQLLEN> indicators;
  };

  static std::size_t widthOf(Column kind) {
    switch (kind) {
    case Column::Integer:
      return sizeof(SQLINTEGER);
    case Column::BigInteger:
      return sizeof(SQLBIGINT);
    case Column::Number:
      return sizeof(double);
    case Column::ExactNumber:
      return 64;
    case Column::Bit:
      return 1;
    case Column::Text:
      return textUnits * sizeof(SQLWCHAR);
    }
    return 0;
  }
  static SQLSMALLINT typeOf(Column kind) {
    switch (kind) {
    case Column::Integer:
      return SQL_C_LONG;
    case Column::BigInteger:
      return SQL_C_SBIGINT;
    case Column::Number:
      return SQL_C_DOUBLE;
    case Column::ExactNumber:
      return SQL_C_CHAR;
    case Column::Bit:
      return SQL_C_BIT;
    case Column::Text:
      return SQL_C_WCHAR;
    }
    return SQL_C_DEFAULT;
  }

  void setAttribute(SQLINTEGER attribute, SQLPOINTER value) {
    check(SQLSetStmtAttr(statement_.get(), attribute, value, 0), blockFunction, attributeText,
          statement_);
  }

  // The cell, or null for NULL. A text or number cut to its column was
  // refused by the single-cell reads too.
  const void* cell(std::size_t column, SQLULEN row) const {
    const Bound& bound = columns_[column - 1];
    const SQLLEN indicator = bound.indicators[row];
    if (indicator == SQL_NULL_DATA) return nullptr;
    const bool textual = bound.kind == Column::Text || bound.kind == Column::ExactNumber;
    if (textual && (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(bound.width)))
      throw ErrorOdbc(blockFunction, getDataText);
    return bound.cells.get() + row * bound.width;
  }

  // Texts of up to 511 code units, as the single-cell reads keep them.
  static constexpr std::size_t textUnits = 512;
  static constexpr const char* bindText = "Error in SQLBindCol(hStatement_, column, ...) ";
  static constexpr const char* fetchText = "Error in SQLFetch(hStatement_) ";
  static constexpr const char* attributeText = "Error in SQLSetStmtAttr(hStatement_, ...) ";

  const OdbcHandle& statement_;
  std::vector<Bound> columns_;
  SQLULEN fetched_ = 0;
};

// Runs `sql` on `statement` and hands every row, as a RowSet::Row of the
// given `columns`, to `take`.
template <class Take>
void selectRows(const OdbcHandle& statement, const std::string& sql,
                const std::vector<Column>& columns, int verbosity, Take take) {
  VUREX_TRACE(verbosity, 4, blockFunction, "sqlcommand = " << sql);
  {
    RowSet rows(statement, columns);
    execDirect(statement, sql, blockFunction, execText);
    while (rows.fetch())
      for (SQLULEN row = 0; row < rows.fetched(); ++row)
        take(RowSet::Row(rows, row));
  }
  closeCursor(statement, blockFunction, closeText);
}

// Reads the header and element rows of one vector table of the block into
// `member` of the NIDs' values; `valueAt` reads the element value column,
// a column of kind `valueKind`.
template <class T, class ValueAt>
void readVectorRows(const OdbcHandle& statement, const std::string& header,
                    const std::string& elements, const std::string& key,
                    const std::string& valueColumn, Column valueKind, const std::string& range,
                    int verbosity, OdbcBlock::Image& image,
                    std::vector<OdbcBlock::VectorRow<T>> OdbcBlock::NodeValues::*member,
                    ValueAt valueAt) {
  const std::string sql = "SELECT H.NID, H.TAG, H.ID, E.ID, " + valueColumn + " FROM " + header +
                          " H LEFT JOIN " + elements + " E ON E." + key + " = H.ID WHERE H.NID" +
                          range + " ORDER BY H.ID, E.ID";
  OdbcBlock::VectorRow<T>* current = nullptr;
  int currentId = 0;
  const std::vector<Column> columns{Column::Integer, Column::Text, Column::Integer, Column::Integer,
                                    valueKind};
  selectRows(statement, sql, columns, verbosity, [&](const RowSet::Row& cells) {
    const int nid = cells.integer(1).value_or(0);
    const auto tag = cells.text(2);
    const auto id = cells.integer(3);
    if (current == nullptr || !id || *id != currentId) {
      auto& rows = image.values[nid].*member;
      rows.push_back({tag, id, {}, {}});
      current = &rows.back();
      currentId = id.value_or(0);
    }
    if (const auto elementId = cells.integer(4)) {
      current->elementIds.push_back(*elementId);
      current->elements.push_back(valueAt(cells, 5));
    }
  });
}

} // namespace

// --- statements and counts -------------------------------------------------------------

const StatementCounts& PersistencyOdbc::statementCounts() {
  return OdbcSupport::statementCounts();
}

const OdbcHandle& PersistencyOdbc::prepared(const std::string& sql, const char* function) {
  const auto found = prepared_.find(sql);
  if (found != prepared_.end()) return found->second;
  // Batches of every size a command needs stay prepared; an unusual run of
  // sizes must not keep handles without bound.
  if (prepared_.size() >= 256) prepared_.clear();
  OdbcHandle statement(SQL_HANDLE_STMT);
  check(statement.allocate(hConnection_.get()), function,
        "Error in SQLAllocHandle(SQL_HANDLE_STMT, hConnection_, &statement) ", hConnection_);
  check(countedPrepare(statement.get(), (SQLCHAR*)sql.c_str(), SQL_NTS), function,
        "Error in SQLPREPARE(statement, (SQLCHAR*)sqlcommand.c_str(), SQL_NTS) ", statement);
  return prepared_.emplace(sql, std::move(statement)).first->second;
}

// --- block reads -------------------------------------------------------------------------

const OdbcBlock::Image* PersistencyOdbc::blockHolding(int id) const {
  return block_ != nullptr && block_->contains(id) ? block_.get() : nullptr;
}

std::shared_ptr<StoreImage> PersistencyOdbc::beginBlockRead(int id) {
  requireOpen(blockFunction);
  if (blockDepth_ > 0) {
    // A read inside a block read: the block read first serves it.
    ++blockDepth_;
    return blockHolding(id) != nullptr ? block_ : nullptr;
  }
  block_ = readBlock(id);
  ++blockDepth_;
  return block_;
}

void PersistencyOdbc::endBlockRead() {
  if (blockDepth_ > 0 && --blockDepth_ == 0) block_.reset();
}

std::shared_ptr<OdbcBlock::Image> PersistencyOdbc::readBlock(int id) {
  const int v = verbosity_ + localOffset;
  const bool exact = exactNumbers();
  const std::string a = std::to_string(id);
  const std::string range = "(SELECT RANGE FROM N WHERE ID = " + a + ")";
  auto image = std::make_shared<OdbcBlock::Image>();
  // The rows of the block and those of every child of a node in it, even
  // one stored outside the block: the nesting checks must see them.
  const std::string nodes = "SELECT ID, UUID, TAG, DESCRIPTION, TYPE, PARENT, ROOT, RANGE, " +
                            exactReal("CREATED_AT", exact) + ", " + exactReal("UPDATED_AT", exact) +
                            " FROM N WHERE ID = " + a + " OR (ID > " + a + " AND ID < " + a +
                            " + " + range + ") OR (PARENT >= " + a + " AND PARENT < " + a + " + " +
                            range + ") ORDER BY ID";
  const Column real = exact ? Column::ExactNumber : Column::Number;
  using enum Column;
  selectRows(hStatement_, nodes,
             {Integer, Text, Text, Text, Text, Integer, Integer, Integer, real, real}, v,
             [&](const RowSet::Row& cells) {
               const auto rowId = cells.integer(1);
               if (!rowId) return;
               OdbcBlock::NodeRow& row = image->nodes[*rowId];
               row.uuid = cells.text(2).value_or("");
               row.tag = cells.text(3).value_or("");
               row.description = cells.text(4).value_or("");
               row.type = cells.text(5).value_or("");
               row.parent = cells.integer(6).value_or(-1);
               row.root = cells.integer(7).value_or(-1);
               row.range = cells.integer(8).value_or(0);
               row.createdAt = cells.number(9).value_or(0.0);
               row.updatedAt = cells.number(10).value_or(0.0);
             });
  const auto top = image->nodes.find(id);
  if (top == image->nodes.end()) return nullptr;
  for (const auto& [rowId, row] : image->nodes)
    if (rowId != row.parent) image->children[row.parent].push_back(rowId);
  image->first = id;
  image->end = id + std::max(top->second.range, 1);
  // "NID >= a AND NID < end" for a column name.
  const auto within = [&](const std::string& column) {
    return column + " >= " + a + " AND " + column + " < " + std::to_string(image->end);
  };

  // Where the tables have row keys, each value row's key comes last.
  const bool keyed = rowKeys();
  const std::string key = keyed ? ", rowid" : "";
  const auto withKey = [&](std::vector<Column> columns) {
    if (keyed) columns.push_back(BigInteger);
    return columns;
  };
  const auto keyAt = [&](const RowSet::Row& cells, std::size_t column) {
    return keyed ? cells.bigInteger(column) : std::nullopt;
  };
  selectRows(
      hStatement_, "SELECT NID, TAG, VALUE" + key + " FROM I WHERE " + within("NID"),
      withKey({Integer, Text, Integer}), v, [&](const RowSet::Row& cells) {
        const int nid = cells.integer(1).value_or(0);
        image->values[nid].integers.push_back({cells.text(2), cells.integer(3), keyAt(cells, 4)});
      });
  selectRows(
      hStatement_, "SELECT NID, TAG, VALUE" + key + " FROM S WHERE " + within("NID"),
      withKey({Integer, Text, Text}), v, [&](const RowSet::Row& cells) {
        const int nid = cells.integer(1).value_or(0);
        image->values[nid].strings.push_back({cells.text(2), cells.text(3), keyAt(cells, 4)});
      });
  selectRows(hStatement_,
             "SELECT NID, TAG, " + exactReal("VALUE", exact) + ", UNIT, INPUT, OUTPUT" + key +
                 " FROM Q WHERE " + within("NID"),
             withKey({Integer, Text, real, Text, Bit, Bit}), v, [&](const RowSet::Row& cells) {
               const int nid = cells.integer(1).value_or(0);
               OdbcBlock::QuantityRow row;
               row.tag = cells.text(2);
               row.value = cells.number(3);
               row.unit = cells.text(4);
               row.input = cells.bit(5);
               row.output = cells.bit(6);
               row.rowid = keyAt(cells, 7);
               image->values[nid].quantities.push_back(std::move(row));
             });
  const std::string inBlock = " >= " + a + " AND H.NID < " + std::to_string(image->end);
  readVectorRows<int>(
      hStatement_, "IV", "IVV", "VID", "E.VALUE", Integer, inBlock, v, *image,
      &OdbcBlock::NodeValues::integerVectors,
      [](const RowSet::Row& cells, std::size_t column) { return cells.integer(column); });
  readVectorRows<std::string>(hStatement_, "SV", "SVV", "VID", "E.VALUE", Text, inBlock, v, *image,
                              &OdbcBlock::NodeValues::stringVectors,
                              [](const RowSet::Row& cells, std::size_t column) {
                                return std::optional<std::string>(cells.text(column).value_or(""));
                              });
  const auto number = [](const RowSet::Row& cells, std::size_t column) {
    return cells.number(column);
  };
  readVectorRows<double>(hStatement_, "QV", "QVV", "VID", exactReal("E.VALUE", exact), real,
                         inBlock, v, *image, &OdbcBlock::NodeValues::quantityVectors, number);
  readVectorRows<double>(hStatement_, "QM", "QMV", "MID", exactReal("E.VALUE", exact), real,
                         inBlock, v, *image, &OdbcBlock::NodeValues::quantityMatrices, number);
  return image;
}

// --- inserting subtrees --------------------------------------------------------------------

void PersistencyOdbc::insertNodes(const std::vector<Node*>& nodes, int offset) {
  const char* function = insertFunction;
  requireOpen(function);
  forgetBlock();
  if (nodes.empty()) return;
  const int v = verbosity_ + localOffset;
  const PreparedLookup lookup{
      [&](const std::string& sql) -> const OdbcHandle& { return prepared(sql, function); },
      dialect_ == Dialect::PostgreSQL};
  // No row is written when a text would be cut at a U+0000.
  for (const Node* node : nodes) {
    if (const Object* object = objectOf(node)) {
      OdbcBlock::requireNoNul(function, object->strings());
      OdbcBlock::requireNoNul(function, object->stringVectors());
    }
  }

  Parameters n;
  n.reserve(nodes.size() * 10);
  for (const Node* node : nodes) {
    n.integer(node->id() - offset);
    n.text(node->uuid(), uuidSize);
    n.text(node->tag(), tagSize);
    n.text(node->description(), textSize);
    n.text(node->type(), tagSize);
    n.text(node->fullTag(), textSize);
    n.integer(node->parentId() - offset);
    n.integer(node->rootId() - offset);
    n.integer(node->range());
    n.real(node->createdAt());
  }
  executeRows(lookup,
              "INSERT INTO N (ID, UUID, TAG, DESCRIPTION, TYPE, FULLTAG, PARENT, ROOT, RANGE, "
              "CREATED_AT) VALUES ",
              "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", "", n, 10, function, v);

  std::vector<const Object*> objects;
  for (const Node* node : nodes)
    if (const Object* object = objectOf(node)) objects.push_back(object);

  Parameters i, s, q;
  {
    std::size_t integers = 0, strings = 0, quantities = 0;
    for (const Object* object : objects) {
      integers += object->integers().size();
      strings += object->strings().size();
      quantities += object->quantities().size();
    }
    i.reserve(integers * 4);
    s.reserve(strings * 4);
    q.reserve(quantities * 7);
  }
  for (const Object* object : objects) {
    for (const auto& [tag, item] : object->integers()) {
      i.integer(nidOf(*item, offset));
      i.text(item->tag(), tagSize);
      i.text(item->description(), textSize);
      i.integer(item->value());
    }
    for (const auto& [tag, item] : object->strings()) {
      s.integer(nidOf(*item, offset));
      s.text(item->tag(), tagSize);
      s.text(item->description(), textSize);
      s.text(item->value(), textSize);
    }
    for (const auto& [tag, item] : object->quantities()) {
      q.integer(nidOf(*item, offset));
      q.text(item->tag(), tagSize);
      q.text(item->description(), textSize);
      q.real(sanitized(item->value()));
      q.text(item->unitString(), tagSize);
      q.bit(item->input());
      q.bit(item->output());
    }
  }
  executeRows(lookup, "INSERT INTO I (NID, TAG, DESCRIPTION, VALUE) VALUES ", "(?, ?, ?, ?)", "", i,
              4, function, v);
  executeRows(lookup, "INSERT INTO S (NID, TAG, DESCRIPTION, VALUE) VALUES ", "(?, ?, ?, ?)", "", s,
              4, function, v);
  executeRows(lookup, "INSERT INTO Q (NID, TAG, DESCRIPTION, VALUE, UNIT, INPUT, OUTPUT) VALUES ",
              "(?, ?, ?, ?, ?, ?, ?)", "", q, 7, function, v);

  // Vector tables: the header rows, their generated ids read back by NID and
  // TAG (one query per table), then the elements in the same order.
  const int first = nodes.front()->id() - offset;
  const int end = first + nodes.front()->range();
  const auto insertVectors = [&](const char* header, const char* elements, const char* key,
                                 auto tableOf, auto addElement) {
    using ItemType = std::remove_pointer_t<
        typename std::decay_t<decltype(tableOf(*objects.front()))>::mapped_type>;
    constexpr bool quantityHeader = hasQuantityHeader<ItemType>;
    Parameters headers;
    {
      std::size_t items = 0;
      for (const Object* object : objects)
        items += tableOf(*object).size();
      headers.reserve(items * (quantityHeader ? 6 : 3));
    }
    std::size_t count = 0;
    for (const Object* object : objects) {
      for (const auto& entry : tableOf(*object)) {
        const ItemType& item = *entry.second;
        headers.integer(nidOf(item, offset));
        headers.text(item.tag(), tagSize);
        headers.text(item.description(), textSize);
        if constexpr (quantityHeader) {
          headers.text(item.unit(), tagSize);
          headers.bit(item.input());
          headers.bit(item.output());
        }
        ++count;
      }
    }
    if (count == 0) return;
    const std::size_t columns = quantityHeader ? 6 : 3;
    executeRows(lookup,
                std::string("INSERT INTO ") + header +
                    (quantityHeader ? " (NID, TAG, DESCRIPTION, UNIT, INPUT, OUTPUT) VALUES "
                                    : " (NID, TAG, DESCRIPTION) VALUES "),
                quantityHeader ? "(?, ?, ?, ?, ?, ?)" : "(?, ?, ?)", "", headers, columns, function,
                v);
    // Rows left behind with the same NID and TAG by a damaged store are
    // older: the new header is the highest id.
    std::map<std::pair<int, std::string>, int> ids;
    selectRows(hStatement_,
               std::string("SELECT NID, TAG, ID FROM ") + header +
                   " WHERE NID >= " + std::to_string(first) + " AND NID < " + std::to_string(end),
               {Column::Integer, Column::Text, Column::Integer}, v, [&](const RowSet::Row& cells) {
                 const auto nid = cells.integer(1);
                 const auto tag = cells.text(2);
                 const auto id = cells.integer(3);
                 if (!nid || !tag || !id) return;
                 int& known = ids[{*nid, *tag}];
                 known = std::max(known, *id);
               });
    Parameters values;
    {
      std::size_t elements = 0;
      for (const Object* object : objects)
        for (const auto& entry : tableOf(*object))
          elements += entry.second->size();
      values.reserve(elements * 2);
    }
    for (const Object* object : objects) {
      for (const auto& [tag, item] : tableOf(*object)) {
        const auto id = ids.find({nidOf(*item, offset), item->tag()});
        if (id == ids.end())
          throw ErrorOdbc(function, (std::string("Could not read back the id of ") +
                                     item->fullTag() + " in " + header)
                                        .c_str());
        for (std::size_t k = 0; k < item->size(); ++k) {
          values.integer(id->second);
          addElement(values, *item, k);
        }
      }
    }
    executeRows(lookup, std::string("INSERT INTO ") + elements + " (" + key + ", VALUE) VALUES ",
                "(?, ?)", "", values, 2, function, v);
  };
  insertVectors(
      "IV", "IVV", "VID", [](const Object& o) -> const auto& { return o.integerVectors(); },
      [](Parameters& p, const IntegerVector& item, std::size_t k) { p.integer(item.value()[k]); });
  insertVectors(
      "QV", "QVV", "VID", [](const Object& o) -> const auto& { return o.quantityVectors(); },
      [](Parameters& p, const QuantityVector& item, std::size_t k) {
        p.real(insertedElement(item.value()[k].value()));
      });
  insertVectors(
      "QM", "QMV", "MID", [](const Object& o) -> const auto& { return o.quantityMatrices(); },
      [](Parameters& p, const QuantityMatrix& item, std::size_t k) {
        p.real(insertedElement(item.value()[k].value()));
      });
  insertVectors(
      "SV", "SVV", "VID", [](const Object& o) -> const auto& { return o.stringVectors(); },
      [](Parameters& p, const StringVector& item, std::size_t k) {
        p.text(item.value()[k], textSize);
      });
}

// --- updating subtrees ------------------------------------------------------------------------

namespace {

// What an update sends, collected over the subtree before anything is sent.
struct Changes {
  Parameters integers, strings, quantities; // (NID, TAG, VALUE)
  // Items whose one row has a known row key: (ROWID, NID, TAG, VALUE).
  Parameters keyedIntegers, keyedStrings, keyedQuantities;
  Parameters integerElements, stringElements, numberElements, matrixElements; // (ID, VALUE)
  // Vectors whose length changed: their elements are replaced.
  std::vector<int> replacedIntegerVectors, replacedStringVectors, replacedQuantityVectors,
      replacedMatrices;
  Parameters newIntegerElements, newStringElements, newNumberElements, newMatrixElements;
  std::vector<int> changedNodes; // in subtree order
};

// A value without a stored row cannot be updated: the statement that would
// write it matches nothing.
[[noreturn]] void missingRow(const Item& item) {
  throw ErrorOdbc(
      updateFunction,
      (std::string(executeText) + "(no stored row for " + item.fullTag() + ")").c_str());
}

// Compares one scalar table with its rows; the changed items go to
// `changes` through `add` (NID, TAG, value), or through `addKeyed` (ROWID,
// NID, TAG, value) when the item has one row and its key is known, and their
// rows are updated in the image. Returns whether anything changed.
template <class Table, class Row, class Same, class Add, class AddKeyed, class Assign>
bool compareScalars(int nid, const Table& table, std::vector<Row>& rows, Same same, Add add,
                    AddKeyed addKeyed, Assign assign) {
  bool changed = false;
  for (const auto& [tag, item] : table) {
    int found = 0;
    bool differs = false;
    const Row* only = nullptr;
    for (const Row& row : rows) {
      if (!row.tag || *row.tag != item->tag()) continue;
      ++found;
      only = &row;
      if (!same(row, *item)) differs = true;
    }
    if (found == 0) missingRow(*item);
    if (!differs) continue;
    // A damaged store may hold an item twice: then every row of it is
    // written, as the unkeyed update does.
    if (found == 1 && only->rowid)
      addKeyed(*only->rowid, nid, *item);
    else
      add(nid, *item);
    for (Row& row : rows)
      if (row.tag && *row.tag == item->tag()) assign(row, *item);
    changed = true;
  }
  return changed;
}

// Compares one vector table with its rows: elements of a vector of the same
// length are updated one by one (by element id), a vector of another length
// has its elements replaced. Items without a header row are left alone.
template <class T, class Table, class Stored, class AddValue>
bool compareVectors(const Table& table, std::vector<OdbcBlock::VectorRow<T>>& rows,
                    Parameters& elementUpdates, std::vector<int>& replaced, Parameters& newElements,
                    bool& lengthChanged, Stored stored, AddValue addValue) {
  bool changed = false;
  for (const auto& [tag, item] : table) {
    for (OdbcBlock::VectorRow<T>& row : rows) {
      if (!row.tag || !row.id || trimmed(*row.tag) != item->tag()) continue;
      const std::size_t n = item->size();
      if (row.elementIds.size() == n) {
        for (std::size_t k = 0; k < n; ++k) {
          const T value = stored(*item, k);
          if (row.elements[k] && sameElement(*row.elements[k], value)) continue;
          elementUpdates.integer(row.elementIds[k]);
          addValue(elementUpdates, value);
          row.elements[k] = value;
          changed = true;
        }
      } else {
        replaced.push_back(*row.id);
        for (std::size_t k = 0; k < n; ++k) {
          newElements.integer(*row.id);
          addValue(newElements, stored(*item, k));
        }
        lengthChanged = true;
        changed = true;
      }
    }
  }
  return changed;
}

std::string idList(const std::vector<int>& ids, std::size_t from, std::size_t count) {
  std::string list;
  for (std::size_t k = from; k < from + count; ++k)
    list += (k == from ? "" : ", ") + std::to_string(ids[k]);
  return list;
}

} // namespace

void PersistencyOdbc::updateNodes(const std::vector<Node*>& nodes,
                                  std::shared_ptr<StoreImage>& image) {
  const char* function = updateFunction;
  requireOpen(function);
  forgetBlock();
  if (nodes.empty()) return;
  const int v = verbosity_ + localOffset;
  try {
    auto block = std::dynamic_pointer_cast<OdbcBlock::Image>(image);
    const int top = nodes.front()->id() - nodes.front()->offset();
    // The write lock comes before the first statement: before the block is
    // read when it must be, else once something is to be written (an
    // update that changes nothing sends nothing).
    bool locked = false;
    if (block == nullptr || !block->contains(top)) {
      lockIds();
      locked = true;
      block = readBlock(top);
      image = block;
    }
    for (const Node* node : nodes) {
      if (const Object* object = objectOf(node)) {
        OdbcBlock::requireNoNul(function, object->strings());
        OdbcBlock::requireNoNul(function, object->stringVectors());
      }
    }
    Changes changes;
    {
      // Room for every scalar: after a calculation most of them changed.
      std::size_t integers = 0, strings = 0, quantities = 0;
      for (const Node* node : nodes) {
        if (const Object* object = objectOf(node)) {
          integers += object->integers().size();
          strings += object->strings().size();
          quantities += object->quantities().size();
        }
      }
      changes.integers.reserve(integers * 3);
      changes.strings.reserve(strings * 3);
      changes.quantities.reserve(quantities * 3);
    }
    bool lengthChanged = false;
    for (const Node* node : nodes) {
      const Object* object = objectOf(node);
      if (object == nullptr) continue;
      const int nid = node->id() - node->offset();
      if (block == nullptr || !block->contains(nid)) {
        // A node outside every stored block: its values have no rows.
        if (!object->integers().empty()) missingRow(*object->integers().begin()->second);
        if (!object->quantities().empty()) missingRow(*object->quantities().begin()->second);
        if (!object->strings().empty()) missingRow(*object->strings().begin()->second);
        continue;
      }
      OdbcBlock::NodeValues& rows = block->values[nid];
      bool changed = false;
      changed |= compareScalars(
          nid, object->integers(), rows.integers,
          [](const OdbcBlock::IntegerRow& row, const Integer& item) {
            return row.value && *row.value == item.value();
          },
          [&](int id, const Integer& item) {
            changes.integers.integer(id);
            changes.integers.text(item.tag(), tagSize);
            changes.integers.integer(item.value());
          },
          [&](long long rowid, int id, const Integer& item) {
            changes.keyedIntegers.bigInteger(rowid);
            changes.keyedIntegers.integer(id);
            changes.keyedIntegers.text(item.tag(), tagSize);
            changes.keyedIntegers.integer(item.value());
          },
          [](OdbcBlock::IntegerRow& row, const Integer& item) { row.value = item.value(); });
      changed |= compareScalars(
          nid, object->quantities(), rows.quantities,
          [](const OdbcBlock::QuantityRow& row, const Quantity& item) {
            return row.value && sameBits(*row.value, sanitized(item.value()));
          },
          [&](int id, const Quantity& item) {
            changes.quantities.integer(id);
            changes.quantities.text(item.tag(), tagSize);
            changes.quantities.real(sanitized(item.value()));
          },
          [&](long long rowid, int id, const Quantity& item) {
            changes.keyedQuantities.bigInteger(rowid);
            changes.keyedQuantities.integer(id);
            changes.keyedQuantities.text(item.tag(), tagSize);
            changes.keyedQuantities.real(sanitized(item.value()));
          },
          [](OdbcBlock::QuantityRow& row, const Quantity& item) {
            row.value = sanitized(item.value());
          });
      changed |= compareScalars(
          nid, object->strings(), rows.strings,
          [](const OdbcBlock::StringRow& row, const String& item) {
            return row.value && *row.value == storedText(item.value(), textSize);
          },
          [&](int id, const String& item) {
            changes.strings.integer(id);
            changes.strings.text(item.tag(), tagSize);
            changes.strings.text(item.value(), textSize);
          },
          [&](long long rowid, int id, const String& item) {
            changes.keyedStrings.bigInteger(rowid);
            changes.keyedStrings.integer(id);
            changes.keyedStrings.text(item.tag(), tagSize);
            changes.keyedStrings.text(item.value(), textSize);
          },
          [](OdbcBlock::StringRow& row, const String& item) {
            row.value = storedText(item.value(), textSize);
          });
      const auto integerElement = [](const IntegerVector& item, std::size_t k) {
        return item.value()[k];
      };
      const auto addInteger = [](Parameters& p, int value) { p.integer(value); };
      const auto numberElement = [](const auto& item, std::size_t k) {
        return sanitized(item.value()[k].value());
      };
      const auto addNumber = [](Parameters& p, double value) { p.real(value); };
      changed |= compareVectors<int>(object->integerVectors(), rows.integerVectors,
                                     changes.integerElements, changes.replacedIntegerVectors,
                                     changes.newIntegerElements, lengthChanged, integerElement,
                                     addInteger);
      changed |= compareVectors<double>(object->quantityVectors(), rows.quantityVectors,
                                        changes.numberElements, changes.replacedQuantityVectors,
                                        changes.newNumberElements, lengthChanged, numberElement,
                                        addNumber);
      changed |= compareVectors<double>(object->quantityMatrices(), rows.quantityMatrices,
                                        changes.matrixElements, changes.replacedMatrices,
                                        changes.newMatrixElements, lengthChanged, numberElement,
                                        addNumber);
      changed |= compareVectors<std::string>(
          object->stringVectors(), rows.stringVectors, changes.stringElements,
          changes.replacedStringVectors, changes.newStringElements, lengthChanged,
          [](const StringVector& item, std::size_t k) {
            return storedText(item.value()[k], textSize);
          },
          [](Parameters& p, const std::string& value) { p.text(value, textSize); });
      if (changed) changes.changedNodes.push_back(nid);
    }
    if (changes.changedNodes.empty()) return;
    if (!locked) lockIds();

    const PreparedLookup lookup{
        [&](const std::string& sql) -> const OdbcHandle& { return prepared(sql, function); },
        dialect_ == Dialect::PostgreSQL};
    // The time is the client's clock in whole seconds since 1970, as the
    // creation time.
    {
      std::ostringstream time;
      time.imbue(std::locale::classic());
      time << static_cast<long long>(std::time(nullptr));
      for (std::size_t k = 0; k < changes.changedNodes.size(); k += batchRows) {
        const std::size_t count = std::min(batchRows, changes.changedNodes.size() - k);
        const std::string sql = "UPDATE N SET UPDATED_AT = " + time.str() + " WHERE ID IN (" +
                                idList(changes.changedNodes, k, count) + ")";
        VUREX_TRACE(v, 4, function, "sqlcommand = " << sql);
        execDirect(hStatement_, sql, function, execText);
        SQLLEN changed = 0;
        check(SQLRowCount(hStatement_.get(), &changed), function,
              "Error in SQLRowCount(hStatement_, &RowCount) ", hStatement_);
        if (changed < static_cast<SQLLEN>(count))
          throw ErrorOdbc(function, (std::string(execText) + "(a node row is missing)").c_str());
        closeCursor(hStatement_, function, closeText);
      }
    }
    // A marker of a VALUES list: PostgreSQL needs the type of each column
    // spelt out; SQLite takes the bound value's own type, and every CAST
    // would be parsed again at each execution (its driver prepares anew).
    const bool typedMarkers = dialect_ != Dialect::SQLite;
    const auto marker = [&](const char* type) {
      return typedMarkers ? std::string("CAST(? AS ") + type + ")" : std::string("?");
    };
    // Scalars: one UPDATE joined to the rows of a VALUES list per batch,
    // matched by NID and TAG, or by row key where it is known.
    bool keysStale = false;
    const auto updateScalarRows = [&](const char* table, const char* valueType, Parameters& rows,
                                      Parameters& keyedRows) {
      const std::string t(table);
      const RowsStatement byContent{
          "UPDATE " + t + " SET VALUE = v.column3 FROM (VALUES ",
          "(" + marker("INTEGER") + ", " + marker("VARCHAR(50)") + ", " + marker(valueType) + ")",
          ") AS v WHERE " + t + ".NID = v.column1 AND " + t + ".TAG = v.column2"};
      executeRows(lookup, byContent, rows, 3, function, v, true);
      if (keyedRows.size() == 0) return;
      const RowsStatement byKey{"UPDATE " + t + " SET VALUE = v.column4 FROM (VALUES ",
                                "(?, ?, ?, ?)",
                                ") AS v WHERE " + t + ".rowid = v.column1 AND " + t +
                                    ".NID = v.column2 AND " + t + ".TAG = v.column3"};
      keysStale |= updateByRowKey(lookup, byKey, byContent, keyedRows, 4, function, v);
    };
    updateScalarRows("I", "INTEGER", changes.integers, changes.keyedIntegers);
    updateScalarRows("Q", "DOUBLE PRECISION", changes.quantities, changes.keyedQuantities);
    updateScalarRows("S", "VARCHAR(255)", changes.strings, changes.keyedStrings);
    const auto updateElementRows = [&](const char* table, const char* valueType, Parameters& rows) {
      const std::string t(table);
      executeRows(lookup, "UPDATE " + t + " SET VALUE = v.column2 FROM (VALUES ",
                  "(" + marker("INTEGER") + ", " + marker(valueType) + ")",
                  ") AS v WHERE " + t + ".ID = v.column1", rows, 2, function, v, true);
    };
    updateElementRows("IVV", "INTEGER", changes.integerElements);
    updateElementRows("QVV", "DOUBLE PRECISION", changes.numberElements);
    updateElementRows("QMV", "DOUBLE PRECISION", changes.matrixElements);
    updateElementRows("SVV", "VARCHAR(255)", changes.stringElements);
    const auto replaceElements = [&](const char* table, const char* key,
                                     const std::vector<int>& vectors, Parameters& rows) {
      for (std::size_t k = 0; k < vectors.size(); k += batchRows) {
        const std::size_t count = std::min(batchRows, vectors.size() - k);
        const std::string sql = std::string("DELETE FROM ") + table + " WHERE " + key + " IN (" +
                                idList(vectors, k, count) + ")";
        VUREX_TRACE(v, 4, function, "sqlcommand = " << sql);
        const SQLRETURN result =
            countedExecDirect(hStatement_.get(), (SQLCHAR*)sql.c_str(), SQL_NTS);
        if (result != SQL_SUCCESS && result != SQL_NO_DATA)
          throw ErrorOdbc(function, execText, hStatement_.get(), SQL_HANDLE_STMT, result);
        closeCursor(hStatement_, function, closeText);
      }
      executeRows(lookup, std::string("INSERT INTO ") + table + " (" + key + ", VALUE) VALUES ",
                  "(?, ?)", "", rows, 2, function, v);
    };
    replaceElements("IVV", "VID", changes.replacedIntegerVectors, changes.newIntegerElements);
    replaceElements("QVV", "VID", changes.replacedQuantityVectors, changes.newNumberElements);
    replaceElements("QMV", "MID", changes.replacedMatrices, changes.newMatrixElements);
    replaceElements("SVV", "VID", changes.replacedStringVectors, changes.newStringElements);
    // New element rows have ids the image does not know, and renumbered row
    // keys are no use: the next update reads the block again.
    if (lengthChanged || keysStale) image.reset();
  } catch (const Error&) {
    // Nothing of the transaction may survive a failed update.
    image.reset();
    tearDown();
    throw;
  }
}
