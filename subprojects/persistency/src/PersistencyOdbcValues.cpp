// Value tables of the ODBC store: insertion, reading and updating of the
// rows of I, S, Q and of the vector and matrix tables with their elements.
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "OdbcBlock.h"
#include "OdbcSupport.h"
#include "vurex/persistency/PersistencyOdbc.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Type.h"
#include "vurex/persistency/TypeVector.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

using namespace OdbcSupport;
using OdbcBlock::requireNoNul;

namespace {

constexpr int localOffset = 1;

const char* const insertFunction = "PersistencyOdbc::insert";
const char* const readFunction = "PersistencyOdbc::read";
const char* const updateFunction = "PersistencyOdbc::update";
const char* const updateVectorFunction = "PersistencyOdbc::updateVector";

const char* const prepareText =
    "Error in SQLPREPARE(hStatement_, (SQLCHAR*)sqlcommand.c_str(), SQL_NTS) ";
const char* const executeText = "Error in SQLExecute(hStatement_) ";
const char* const closeText = "Error in SQLFreeStmt(hStatement_, SQL_CLOSE) ";
const char* const execText =
    "Error in SQLEXECDIRECT(hStatement_, (SQLCHAR*)sqlcommand.c_str(), SQL_NTS) ";
const char* const bindNidText =
    "Error in SQLBindParameter(hStatement_, 1, SQL_PARAM_INPUT, SQL_C_LONG, "
    "SQL_INTEGER, 10, 0, &NIDbuffer, 0, nullptr) ";
const char* const bindTagText =
    "Error in SQLBindParameter(hStatement_, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, "
    "SQL_WCHAR, tagBufferSize, 0, tagBuffer, 0, nullptr) ";
const char* const bindDescriptionText =
    "Error in SQLBindParameter(hStatement_, 3, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WCHAR, "
    "descriptionBufferSize, 0, descriptionBuffer, 0, nullptr) ";

using Vurex::Value;

double sanitized(double x) {
  sanitizeDouble(x);
  return x;
}

// NID of an item's row: its parent's id less the offset.
template <class ItemType>
SQLINTEGER nidOf(const ItemType& item, int offset) {
  if (item.parent() == nullptr) throw ErrorOdbc(insertFunction, "element has no parent");
  return item.parent()->id() - offset;
}

// The common head of every scalar and header row: NID, TAG, DESCRIPTION.
struct RowHead {
  SQLINTEGER nid = 0;
  WideBuffer tag{50};
  WideBuffer description{255};

  void bind(const OdbcHandle& statement, const char* tagText, const char* descriptionText) {
    check(bindInteger(statement, 1, &nid), insertFunction, bindNidText, statement);
    check(bindText(statement, 2, tag), insertFunction, tagText, statement);
    check(bindText(statement, 3, description), insertFunction, descriptionText, statement);
  }
  template <class ItemType>
  void set(const ItemType& item, int offset) {
    nid = nidOf(item, offset);
    tag.set(item.tag());
    description.set(item.description());
  }
};

// The unit, input and output columns of a quantity vector or matrix header.
struct QuantityHeader {
  WideBuffer unit{50};
  unsigned char input = 0;
  unsigned char output = 0;

  void bind(const OdbcHandle& statement) {
    check(bindText(statement, 4, unit), insertFunction,
          "Error in SQLBindParameter(hStatement_, 4, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WCHAR, "
          "unitBufferSize, 0, unitBuffer, 0, nullptr) ",
          statement);
    check(bindBit(statement, 5, &input), insertFunction,
          "Error in SQLBindParameter(hStatement_, 5, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 10, 0, "
          "&INPUTbuffer, 0, nullptr) ",
          statement);
    check(bindBit(statement, 6, &output), insertFunction,
          "Error in SQLBindParameter(hStatement_, 6, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 10, 0, "
          "&OUTPUTbuffer, 0, nullptr) ",
          statement);
  }
  template <class ItemType>
  void set(const ItemType& item) {
    unit.set(item.unit());
    input = item.input() ? 1 : 0;
    output = item.output() ? 1 : 0;
  }
};

// Header columns of the integer and string vector tables: none beyond the head.
struct NoHeaderExtra {
  void bind(const OdbcHandle&) {}
  template <class ItemType>
  void set(const ItemType&) {}
};

// Element value binders: one buffer, bound as marker `marker` of a statement,
// filled from element i of an item.
struct IntegerElement {
  SQLINTEGER value = 0;
  SQLRETURN bind(const OdbcHandle& statement, SQLUSMALLINT marker) {
    return bindInteger(statement, marker, &value);
  }
  void set(const IntegerVector& item, std::size_t i) { value = item.value()[i]; }
};

struct StringElement {
  WideBuffer value{255};
  SQLRETURN bind(const OdbcHandle& statement, SQLUSMALLINT marker) {
    return bindText(statement, marker, value);
  }
  void set(const StringVector& item, std::size_t i) { value.set(item.value()[i]); }
};

// Elements of quantity vectors and matrices go to the driver unchanged when
// first inserted (updates sanitise them, see UpdateParameter), except numbers
// that are not finite: SQLite stores a NaN as NULL, which no read accepts, so
// the case could not be restored. They are replaced as a scalar's are, and so
// no back end ever holds an infinity or a NaN.
struct QuantityElement {
  double value = 0.0;
  SQLRETURN bind(const OdbcHandle& statement, SQLUSMALLINT marker) {
    return bindDouble(statement, marker, &value);
  }
  template <class ItemType>
  void set(const ItemType& item, std::size_t i) {
    value = item.value()[i].value();
    if (!std::isfinite(value)) sanitizeDouble(value);
  }
};

// What distinguishes the four vector and matrix tables.
struct VectorTableNames {
  const char* header;        // "IV"
  const char* headerInsert;  // header insert text without the id read-back
  const char* elementInsert; // element insert text
  const char* idName;        // "vid" or "mid", as the error texts name it
  const char* bindKeyText;
  const char* bindValueText;
  bool tracesTwice; // the integer and string inserts trace their element text twice
};

const VectorTableNames ivNames = {
    "IV",
    "insert into IV (NID, TAG, DESCRIPTION) values(?, ?, ?)",
    "INSERT INTO IVV(VID,VALUE) values(?, ?)",
    "vid",
    "Error in SQLBindParameter(hStatement_, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, "
    "&VIDbuffer, 0, nullptr) ",
    "Error in SQLBindParameter(hStatement_, 2, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, "
    "&valueBuffer, 0, nullptr) ",
    true};
const VectorTableNames svNames = {
    "SV",
    "insert into SV (NID, TAG, DESCRIPTION) values(?, ?, ?)",
    "INSERT INTO SVV (VID,VALUE) values(?, ?)",
    "vid",
    "Error in SQLBindParameter(hStatement_, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, "
    "&VIDbuffer, 0, nullptr) ",
    "Error in SQLBindParameter(hStatement_, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WCHAR, 255, 0, "
    "&valueBuffer, 0, nullptr) ",
    true};
const VectorTableNames qvNames = {
    "QV",
    "insert into QV (NID, TAG, DESCRIPTION, UNIT, INPUT, OUTPUT) values(?, ?, ?, ?, ?, ?)",
    "INSERT INTO QVV (VID,VALUE) values(?, ?)",
    "vid",
    "Error in SQLBindParameter(hStatement_, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, "
    "&VIDbuffer, 0, nullptr) ",
    "Error in SQLBindParameter(hStatement_, 2, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, "
    "&valueBuffer, 0, nullptr) ",
    false};
const VectorTableNames qmNames = {
    "QM",
    "insert into QM (NID, TAG, DESCRIPTION, UNIT, INPUT, OUTPUT) values(?, ?, ?, ?, ?, ?)",
    "INSERT INTO QMV (MID,VALUE) values(?, ?)",
    "mid",
    "Error in SQLBindParameter(hStatement_, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, "
    "&MIDbuffer, 0, nullptr) ",
    "Error in SQLBindParameter(hStatement_, 2, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, "
    "&valueBuffer, 0, nullptr) ",
    false};

} // namespace

// --- generated ids -------------------------------------------------------------

int PersistencyOdbc::readGeneratedId(const char* function, const char* idName) {
  const int v = verbosity_ + localOffset;
  const std::string getDataHead = std::string("Error in SQLGetData(");
  const std::string getDataTail = std::string(", 1, SQL_C_LONG, &") + idName + ", 0, &ValueLen) ";
  std::optional<int> id;
  if (dialect_ == Dialect::SQLite) {
    // The SQLite driver returns no rows from an INSERT: the connection's last
    // generated rowid is read on a second statement instead.
    const std::string sqlcommand1 = "SELECT last_insert_rowid()";
    VUREX_TRACE(v, 4, function, "sqlcommand1 = " << sqlcommand1);
    OdbcHandle h(SQL_HANDLE_STMT);
    check(h.allocate(hConnection_.get()), function,
          "Error in SQLAllocHandle(SQL_HANDLE_STMT, hConnection_, &h) ", hConnection_);
    VUREX_TRACE(v, 4, function, "Allocated Statement handle h");
    execDirect(h, sqlcommand1, function,
               "Error in SQLEXECDIRECT(h, (SQLCHAR*)sqlcommand1.c_str(), SQL_NTS) ");
    countedFetch(h.get());
    id = getInteger(h, 1, 0, function, (getDataHead + "h" + getDataTail).c_str());
    if (!id) throw ErrorOdbc(function, "Could not read last_insert_rowid()");
    closeCursor(h, function, "Error in SQLFreeStmt(h, SQL_CLOSE) ");
  } else {
    // The header statement ends in RETURNING ID: its one row is the id.
    VUREX_TRACE(v, 4, function, "sqlcommand1 = RETURNING ID");
    countedFetch(hStatement_.get());
    id = getInteger(hStatement_, 1, 0, function,
                    (getDataHead + "hStatement_" + getDataTail).c_str());
    if (!id) throw ErrorOdbc(function, "Could not read RETURNING ID");
    closeCursor(hStatement_, function, closeText);
  }
  return *id;
}

// --- insertion -----------------------------------------------------------------

namespace {

using IdReader = std::function<int(const char* function, const char* idName)>;

// Header rows first (each id read back and remembered by tag), then the
// elements of every vector back to back and in index order. With `returning`
// the header insert ends in RETURNING ID, for `readId` to fetch.
template <class Element, class HeaderExtra, class Table>
void insertVectors(const OdbcHandle& statement, int verbosity, const Table& table, int offset,
                   const VectorTableNames& names, bool returning, const IdReader& readId) {
  if (table.empty()) return;
  const char* function = insertFunction;
  std::string sqlcommand = std::string(names.headerInsert) + (returning ? " RETURNING ID" : "");
  VUREX_TRACE(verbosity, 4, function, "sqlcommand = " << sqlcommand);
  prepare(statement, sqlcommand, function, prepareText);
  RowHead head;
  const bool sv = std::string(names.header) == "SV";
  head.bind(statement,
            sv ? "Error in SQLBindParameter(hStatement_, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, "
                 "SQL_WCHAR, 50, 0, tagBuffer, 0, nullptr) "
               : bindTagText,
            sv ? "Error in SQLBindParameter(hStatement_, 3, SQL_PARAM_INPUT, SQL_C_WCHAR, "
                 "SQL_WCHAR, 255, 0, descriptionBuffer, 0, nullptr) "
               : bindDescriptionText);
  HeaderExtra extra;
  extra.bind(statement);
  std::map<std::string, int> ids;
  for (const auto& [tag, item] : table) {
    head.set(*item, offset);
    extra.set(*item);
    VUREX_TRACE(verbosity, 4, function, "PARENTID = " << head.nid << " TAG = " << item->tag());
    check(countedExecute(statement.get()), function, executeText, statement);
    ids[tag] = readId(function, names.idName);
  }
  closeCursor(statement, function, closeText);

  sqlcommand = names.elementInsert;
  VUREX_TRACE(verbosity, 4, function, "sqlcommand = " << sqlcommand);
  prepare(statement, sqlcommand, function, prepareText);
  SQLINTEGER key = 0;
  Element element;
  check(bindInteger(statement, 1, &key), function, names.bindKeyText, statement);
  check(element.bind(statement, 2), function, names.bindValueText, statement);
  if (names.tracesTwice) VUREX_TRACE(verbosity, 4, function, "sqlcommand = " << sqlcommand);
  for (const auto& [tag, item] : table) {
    VUREX_TRACE(verbosity, 4, function, "inserting " << tag);
    key = ids.at(tag);
    for (std::size_t i = 0; i < item->size(); ++i) {
      element.set(*item, i);
      check(countedExecute(statement.get()), function, executeText, statement);
    }
  }
  closeCursor(statement, function, closeText);
}

} // namespace

template <class Element, class HeaderExtra, class Table, class Names>
void PersistencyOdbc::insertVectorRows(const Table& table, int offset, const Names& names) {
  requireOpen(insertFunction);
  forgetBlock();
  insertVectors<Element, HeaderExtra>(
      hStatement_, verbosity_ + localOffset, table, offset, names, dialect_ != Dialect::SQLite,
      [this](const char* f, const char* n) { return readGeneratedId(f, n); });
}

void PersistencyOdbc::insert(const StringVectorTable& table, int offset) {
  requireOpen(insertFunction);
  requireNoNul(insertFunction, table);
  insertVectorRows<StringElement, NoHeaderExtra>(table, offset, svNames);
}

void PersistencyOdbc::insert(const QuantityMatrixTable& table, int offset) {
  insertVectorRows<QuantityElement, QuantityHeader>(table, offset, qmNames);
}

void PersistencyOdbc::insert(const QuantityVectorTable& table, int offset) {
  insertVectorRows<QuantityElement, QuantityHeader>(table, offset, qvNames);
}

void PersistencyOdbc::insert(const IntegerVectorTable& table, int offset) {
  insertVectorRows<IntegerElement, NoHeaderExtra>(table, offset, ivNames);
}

void PersistencyOdbc::insert(const StringTable& table, int offset) {
  const char* function = insertFunction;
  requireOpen(function);
  forgetBlock();
  requireNoNul(function, table);
  if (table.empty()) return;
  const int v = verbosity_ + localOffset;
  const std::string sqlcommand = "insert into S (NID, TAG, DESCRIPTION, VALUE) values(?, ?, ?, ?)";
  VUREX_TRACE(v, 4, function, "sqlcommand = " << sqlcommand);
  prepare(hStatement_, sqlcommand, function, prepareText);
  RowHead head;
  head.bind(hStatement_, bindTagText, bindDescriptionText);
  WideBuffer value(255);
  check(bindText(hStatement_, 4, value), function,
        "Error in SQLBindParameter(hStatement_, 4, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WCHAR, "
        "valueBufferSize, 0, &valueBuffer, 0, nullptr) ",
        hStatement_);
  for (const auto& [tag, item] : table) {
    head.set(*item, offset);
    value.set(item->value());
    VUREX_TRACE(v, 4, function,
                "VALUE = " << item->value() << " PARENTID = " << head.nid
                           << " TAG = " << item->tag());
    check(countedExecute(hStatement_.get()), function, executeText, hStatement_);
  }
  closeCursor(hStatement_, function, closeText);
}

void PersistencyOdbc::insert(const QuantityTable& table, int offset) {
  const char* function = insertFunction;
  requireOpen(function);
  forgetBlock();
  if (table.empty()) return;
  const int v = verbosity_ + localOffset;
  const std::string sqlcommand =
      "insert into Q (NID, TAG, DESCRIPTION, VALUE, UNIT, INPUT, OUTPUT) "
      "values(?, ?, ?, ?, ?, ?, ?)";
  VUREX_TRACE(v, 4, function, "sqlcommand = " << sqlcommand);
  prepare(hStatement_, sqlcommand, function, prepareText);
  RowHead head;
  head.bind(hStatement_, bindTagText, bindDescriptionText);
  double value = 0.0;
  WideBuffer unit(50);
  unsigned char input = 0, output = 0;
  check(bindDouble(hStatement_, 4, &value), function,
        "Error in SQLBindParameter(hStatement_, 4, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, "
        "0, &value, 0, nullptr) ",
        hStatement_);
  check(bindText(hStatement_, 5, unit), function,
        "Error in SQLBindParameter(hStatement_, 5, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WCHAR, "
        "unitBufferSize, 0, unitBuffer, 0, nullptr) ",
        hStatement_);
  check(bindBit(hStatement_, 6, &input), function,
        "Error in SQLBindParameter(hStatement_, 6, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 10, 0, "
        "&INPUTbuffer, 0, nullptr) ",
        hStatement_);
  check(bindBit(hStatement_, 7, &output), function,
        "Error in SQLBindParameter(hStatement_, 7, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 10, 0, "
        "&OUTPUTbuffer, 0, nullptr) ",
        hStatement_);
  for (const auto& [tag, item] : table) {
    head.set(*item, offset);
    value = sanitized(item->value());
    unit.set(item->unitString());
    input = item->input() ? 1 : 0;
    output = item->output() ? 1 : 0;
    VUREX_TRACE(v, 4, function,
                "VALUE = " << value << " PARENTID = " << head.nid << " TAG = " << item->tag());
    check(countedExecute(hStatement_.get()), function, executeText, hStatement_);
  }
  closeCursor(hStatement_, function, closeText);
}

void PersistencyOdbc::insert(const IntegerTable& table, int offset) {
  const char* function = insertFunction;
  requireOpen(function);
  forgetBlock();
  if (table.empty()) return;
  const int v = verbosity_ + localOffset;
  const std::string sqlcommand = "insert into I (NID, TAG, DESCRIPTION, VALUE) values(?, ?, ?, ?)";
  VUREX_TRACE(v, 4, function, "sqlcommand = " << sqlcommand);
  prepare(hStatement_, sqlcommand, function, prepareText);
  RowHead head;
  head.bind(hStatement_, bindTagText, bindDescriptionText);
  SQLINTEGER value = 0;
  check(
      bindInteger(hStatement_, 4, &value), function,
      "Error in SQLBindParameter(hStatement_, 4, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, "
      "&Ibuffer, 0, nullptr) ",
      hStatement_);
  for (const auto& [tag, item] : table) {
    head.set(*item, offset);
    value = item->value();
    VUREX_TRACE(v, 4, function,
                "VALUE = " << value << " PARENTID = " << head.nid << " TAG = " << item->tag());
    check(countedExecute(hStatement_.get()), function, executeText, hStatement_);
  }
  closeCursor(hStatement_, function, closeText);
}

// --- reading -------------------------------------------------------------------

namespace {

const char* const tagGetText =
    "Error in SQLGetData(hStatement_, 1, SQL_C_WCHAR, szData, sizeof(szData), &ValueLen) ";

} // namespace

void PersistencyOdbc::read(int nid, const IntegerTable& table) {
  const char* function = readFunction;
  requireOpen(function);
  if (const OdbcBlock::Image* block = blockHolding(nid)) {
    OdbcBlock::read(block->valuesOf(nid).integers, table);
    return;
  }
  if (table.empty()) return;
  const int v = verbosity_ + localOffset;
  const std::string sqlcommand = "SELECT TAG, VALUE FROM I WHERE NID = " + std::to_string(nid);
  VUREX_TRACE(v, 4, function, "sqlcommand = " << sqlcommand);
  execDirect(hStatement_, sqlcommand, function, execText);
  while (countedFetch(hStatement_.get()) == SQL_SUCCESS) {
    const auto tag = getText(hStatement_, 1, 1024, function, tagGetText);
    if (!tag) throw ErrorOdbc(function, "Could not read TAG field in I table");
    const auto value =
        getInteger(hStatement_, 2, 10, function,
                   "Error in SQLGetData(hStatement_, 2, SQL_C_LONG, &value, 10, &ValueLen) ");
    if (!value) throw ErrorOdbc(function, "Could not read VALUE field in I table");
    const auto found = table.find(*tag);
    if (found == table.end()) {
      VUREX_TRACE(v, 4, function, "skipping " << *tag);
      continue;
    }
    VUREX_TRACE(v, 4, function, "reading " << *tag << " = " << *value);
    *found->second = *value;
  }
  closeCursor(hStatement_, function, closeText);
}

void PersistencyOdbc::read(int nid, const StringTable& table) {
  const char* function = readFunction;
  requireOpen(function);
  if (const OdbcBlock::Image* block = blockHolding(nid)) {
    OdbcBlock::read(block->valuesOf(nid).strings, table);
    return;
  }
  if (table.empty()) return;
  const int v = verbosity_ + localOffset;
  const std::string sqlcommand = "SELECT TAG, VALUE FROM S WHERE NID = " + std::to_string(nid);
  VUREX_TRACE(v, 4, function, "sqlcommand = " << sqlcommand);
  execDirect(hStatement_, sqlcommand, function, execText);
  while (countedFetch(hStatement_.get()) == SQL_SUCCESS) {
    const std::string tag = getText(hStatement_, 1, 1024, function, tagGetText).value_or("");
    const auto found = table.find(tag);
    if (found == table.end()) {
      VUREX_TRACE(v, 4, function, "skipping " << tag);
      continue;
    }
    const std::string value =
        getText(
            hStatement_, 2, 1024, function,
            "Error in SQLGetData(hStatement_, 2, SQL_C_WCHAR, szData, sizeof(szData), &ValueLen) ")
            .value_or("");
    VUREX_TRACE(v, 4, function, "reading " << tag << " = " << value);
    *found->second = value;
  }
  closeCursor(hStatement_, function, closeText);
}

void PersistencyOdbc::read(int nid, const QuantityTable& table) {
  const char* function = readFunction;
  requireOpen(function);
  if (const OdbcBlock::Image* block = blockHolding(nid)) {
    OdbcBlock::read(block->valuesOf(nid).quantities, table, verbosity_);
    return;
  }
  if (table.empty()) return;
  const int v = verbosity_ + localOffset;
  const bool exact = exactNumbers();
  const std::string sqlcommand = "SELECT TAG, " + exactReal("VALUE", exact) +
                                 ", UNIT, INPUT, OUTPUT FROM Q WHERE NID = " + std::to_string(nid);
  VUREX_TRACE(v, 4, function, "sqlcommand = " << sqlcommand);
  execDirect(hStatement_, sqlcommand, function, execText);
  while (countedFetch(hStatement_.get()) == SQL_SUCCESS) {
    const auto tag = getText(hStatement_, 1, 1024, function, tagGetText);
    if (!tag) throw ErrorOdbc(function, "Could not read TAG field in Q table");
    const auto found = table.find(*tag);
    if (found == table.end()) {
      VUREX_TRACE(v, 4, function, "skipping " << *tag);
      continue;
    }
    const auto number = getDouble(
        hStatement_, 2, exact, function,
        "Error in SQLGetData(hStatement_, 2, SQL_C_DOUBLE, &valueBuffer, 15, &ValueLen) ");
    if (!number) throw ErrorOdbc(function, "Could not read VALUE field in Q table");
    const std::string unit =
        getText(
            hStatement_, 3, 1024, function,
            "Error in SQLGetData(hStatement_, 3, SQL_C_WCHAR, szData, sizeof(szData), &ValueLen) ")
            .value_or("");
    const auto input =
        getBit(hStatement_, 4, function,
               "Error in SQLGetData(hStatement_, 4, SQL_C_BIT, &input, 1, &ValueLen) ");
    // Written with the default verbosities too.
    if (!input) VUREX_TRACE(verbosity_, -100, function, "impossible to read INPUT for " << *tag);
    const auto output =
        getBit(hStatement_, 5, function,
               "Error in SQLGetData(hStatement_, 5, SQL_C_BIT, &output, 1, &ValueLen) ");
    const bool in = input.value_or(false), out = output.value_or(false);
    VUREX_TRACE(v, 4, function,
                "reading " << *tag << " = " << *number << ' ' << unit << " input = "
                           << (in ? "true" : "false") << " output = " << (out ? "true" : "false"));
    Quantity& quantity = *found->second;
    quantity = Value(*number, unit);
    if (in) quantity.setInput();
    if (out) quantity.setOutput();
  }
  closeCursor(hStatement_, function, closeText);
}

template <class Table, class Store>
void PersistencyOdbc::readElements(int nid, const Table& table, const char* headerTable,
                                   const char* key, const char* idNullText,
                                   const std::string& valueColumn, Store storeElement) {
  const char* function = readFunction;
  const int v = verbosity_ + localOffset;
  const std::string header(headerTable);
  const std::string idName = header == "QM" ? "mid" : "vid";
  // Header phase: the id of every stored vector whose tag has an item.
  std::string sqlcommand = "SELECT TAG, ID FROM " + header + " WHERE NID = " + std::to_string(nid);
  VUREX_TRACE(v, 4, function, "sqlcommand = " << sqlcommand);
  execDirect(hStatement_, sqlcommand, function, execText);
  std::map<std::string, int> ids;
  while (countedFetch(hStatement_.get()) == SQL_SUCCESS) {
    const auto tag = getText(hStatement_, 1, 1024, function, tagGetText);
    if (!tag)
      throw ErrorOdbc(function, ("Could not read TAG field in " + header + " table").c_str());
    if (table.find(*tag) == table.end()) {
      VUREX_TRACE(v, 4, function, "skipping " << *tag);
      continue;
    }
    VUREX_TRACE(v, 4, function, "reading " << *tag);
    const auto id = getInteger(
        hStatement_, 2, 10, function,
        ("Error in SQLGetData(hStatement_, 2, SQL_C_LONG, &" + idName + ", 10, &ValueLen) ")
            .c_str());
    if (!id) throw ErrorOdbc(function, idNullText);
    ids[*tag] = *id;
  }
  closeCursor(hStatement_, function, closeText);

  // Element phase, in tag order.
  for (const auto& [tag, item] : table) {
    const auto found = ids.find(tag);
    if (found == ids.end()) {
      VUREX_TRACE(v, 4, function, "skipping " << tag);
      continue;
    }
    VUREX_TRACE(v, 4, function, "reading " << tag);
    const std::string id = std::to_string(found->second);
    sqlcommand = "SELECT COUNT(*) FROM " + header + "V WHERE " + key + "=" + id;
    VUREX_TRACE(v, 4, function, "sqlcommand = " << sqlcommand);
    execDirect(hStatement_, sqlcommand, function, execText);
    countedFetch(hStatement_.get());
    const int count =
        getInteger(hStatement_, 1, 0, function,
                   "Error in SQLGetData(hStatement_, 1, SQL_C_LONG, &RowCount, 0, &ValueLen) ")
            .value_or(0);
    closeCursor(hStatement_, function, closeText);
    if (static_cast<std::size_t>(count) != item->size())
      item->resize(static_cast<std::size_t>(count));
    sqlcommand =
        "SELECT " + valueColumn + " FROM " + header + "V WHERE " + key + "=" + id + " ORDER BY ID";
    VUREX_TRACE(v, 4, function, "sqlcommand = " << sqlcommand);
    execDirect(hStatement_, sqlcommand, function, execText);
    for (std::size_t i = 0; countedFetch(hStatement_.get()) == SQL_SUCCESS; ++i)
      storeElement(*item, i);
    closeCursor(hStatement_, function, closeText);
  }
}

void PersistencyOdbc::read(int nid, const IntegerVectorTable& table) {
  requireOpen(readFunction);
  if (const OdbcBlock::Image* block = blockHolding(nid)) {
    OdbcBlock::read(block->valuesOf(nid).integerVectors, table);
    return;
  }
  readElements(nid, table, "IV", "VID", "Could not read ID field in IV table", "VALUE",
               [this](IntegerVector& item, std::size_t i) {
                 const auto value = getInteger(
                     hStatement_, 1, 10, readFunction,
                     "Error in SQLGetData(hStatement_, 1, SQL_C_LONG, &value, 10, &ValueLen) ");
                 if (!value)
                   throw ErrorOdbc(readFunction, "Could not read VALUE field in IVV table");
                 item[i] = *value;
               });
}

void PersistencyOdbc::read(int nid, const StringVectorTable& table) {
  requireOpen(readFunction);
  if (const OdbcBlock::Image* block = blockHolding(nid)) {
    OdbcBlock::read(block->valuesOf(nid).stringVectors, table);
    return;
  }
  readElements(nid, table, "SV", "VID", "Could not read ID field in SV table", "VALUE",
               [this](StringVector& item, std::size_t i) {
                 const std::string value =
                     getText(hStatement_, 1, 1024, readFunction,
                             "Error in SQLGetData(hStatement_, 1, SQL_C_WCHAR, szData, "
                             "sizeof(szData), &ValueLen) ")
                         .value_or("");
                 VUREX_TRACE(verbosity_ + localOffset, 4, readFunction,
                             "reading " << item.tag() << " = " << value);
                 item[i] = value;
               });
}

namespace {

// Element i of a quantity vector or matrix from the current row, in the
// vector's unit (that of its first element).
template <class ItemType>
void storeQuantityElement(const OdbcHandle& statement, bool exact, ItemType& item, std::size_t i) {
  const auto number =
      getDouble(statement, 1, exact, readFunction,
                "Error in SQLGetData(hStatement_, 1, SQL_C_DOUBLE, &value, 15, &ValueLen) ");
  if (!number) throw ErrorOdbc(readFunction, "Could not read VALUE field in QVV table");
  item[i] = Value(*number, item.unit());
}

} // namespace

void PersistencyOdbc::read(int nid, const QuantityVectorTable& table) {
  requireOpen(readFunction);
  if (const OdbcBlock::Image* block = blockHolding(nid)) {
    OdbcBlock::read(block->valuesOf(nid).quantityVectors, table);
    return;
  }
  if (table.empty()) return;
  const bool exact = exactNumbers();
  readElements(nid, table, "QV", "VID", "Could not read ID field in QV table",
               exactReal("VALUE", exact), [this, exact](QuantityVector& item, std::size_t i) {
                 storeQuantityElement(hStatement_, exact, item, i);
               });
}

void PersistencyOdbc::read(int nid, const QuantityMatrixTable& table) {
  requireOpen(readFunction);
  if (const OdbcBlock::Image* block = blockHolding(nid)) {
    OdbcBlock::read(block->valuesOf(nid).quantityMatrices, table);
    return;
  }
  if (table.empty()) return;
  const bool exact = exactNumbers();
  readElements(nid, table, "QM", "MID", "Could not read ID field in QM table",
               exactReal("VALUE", exact), [this, exact](QuantityMatrix& item, std::size_t i) {
                 storeQuantityElement(hStatement_, exact, item, i);
               });
}

// --- updates -------------------------------------------------------------------

template <class Table, class Bind>
void PersistencyOdbc::updateScalars(int nid, const Table& table, const char* tableName,
                                    Bind bindValue) {
  const char* function = updateFunction;
  requireOpen(function);
  forgetBlock();
  const int v = verbosity_ + localOffset;
  // The tag is compared exactly (case-sensitive) on both data sources.
  const std::string sqlcommand = std::string("UPDATE ") + tableName +
                                 " SET VALUE=? WHERE TAG = ? AND NID=" + std::to_string(nid);
  VUREX_TRACE(v, 4, function, "sqlcommand = " << sqlcommand);
  prepare(hStatement_, sqlcommand, function, prepareText);
  try {
    WideBuffer tagBuffer(50);
    check(bindText(hStatement_, 2, tagBuffer), function,
          "Error in SQLBindParameter(hStatement_, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WCHAR, "
          "tagBufferSize, 0, tagBuffer, 0, nullptr) ",
          hStatement_);
    for (const auto& [tag, item] : table) {
      bindValue(*item);
      tagBuffer.set(item->tag());
      // An UPDATE that matches no row answers SQL_NO_DATA and so fails.
      check(countedExecute(hStatement_.get()), function, executeText, hStatement_);
    }
    closeCursor(hStatement_, function, closeText);
  } catch (const Error&) {
    // Nothing of the transaction may survive a failed update.
    tearDown();
    throw;
  }
}

namespace {

// The value buffers of the scalar updates, bound as marker 1 of a statement.
struct UpdateParameter {
  SQLINTEGER integer = 0;
  double number = 0.0;
  WideBuffer text{255};

  void set(const OdbcHandle& statement, int value) {
    integer = value;
    check(bindInteger(statement, 1, &integer), "setUpdateParameter",
          "Error in SQLBindParameter(hStatement, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, "
          "0, &Ibuffer, 0, nullptr) ",
          statement);
  }
  void set(const OdbcHandle& statement, const Value& value) {
    number = sanitized(value.value());
    check(bindDouble(statement, 1, &number), "setUpdateParameter",
          "Error in SQLBindParameter(hStatement, 1, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, "
          "0, &Qbuffer, 0, nullptr) ",
          statement);
  }
  void set(const OdbcHandle& statement, const std::string& value) {
    text.set(value);
    check(bindText(statement, 1, text), "setUpdateParameter",
          "Error in SQLBindParameter(hStatement, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WCHAR, "
          "valueBufferSize, 0, &valueBuffer, 0, nullptr) ",
          statement);
  }
};

} // namespace

void PersistencyOdbc::update(int nid, const StringTable& table) {
  requireOpen(updateFunction);
  try {
    requireNoNul(updateFunction, table);
  } catch (const Error&) {
    // As for any failed update, nothing of the transaction survives.
    tearDown();
    throw;
  }
  UpdateParameter parameter;
  updateScalars(nid, table, "S",
                [&](const String& item) { parameter.set(hStatement_, item.value()); });
}

void PersistencyOdbc::update(int nid, const QuantityTable& table) {
  UpdateParameter parameter;
  updateScalars(nid, table, "Q", [&](const Quantity& item) {
    parameter.set(hStatement_, static_cast<const Value&>(item));
  });
}

void PersistencyOdbc::update(int nid, const IntegerTable& table) {
  UpdateParameter parameter;
  updateScalars(nid, table, "I",
                [&](const Integer& item) { parameter.set(hStatement_, item.value()); });
}

template <class Table>
void PersistencyOdbc::updateElements(int nid, const Table& table, const char* headerTable,
                                     const char* key) {
  const char* function = updateVectorFunction;
  UpdateParameter parameter;
  requireOpen(function);
  forgetBlock();
  if (table.empty()) return;
  const int v = verbosity_ + localOffset;
  const std::string header(headerTable);
  std::string sqlcommand =
      "SELECT ID, TRIM(TAG) FROM " + header + " WHERE NID = " + std::to_string(nid);
  VUREX_TRACE(v, 4, function, "sqlcommand = " << sqlcommand);
  execDirect(hStatement_, sqlcommand, function, execText);
  while (countedFetch(hStatement_.get()) == SQL_SUCCESS) {
    const auto vid =
        getInteger(hStatement_, 1, 10, function,
                   "Error in SQLGetData(hStatement_, 1, SQL_C_LONG, &vid, 10, &ValueLen) ");
    if (!vid) throw ErrorOdbc(function, "Could not read ID field in VV table");
    const auto tag = getText(
        hStatement_, 2, 1024, function,
        "Error in SQLGetData(hStatement_, 2, SQL_C_WCHAR, szData, sizeof(szData), &ValueLen) ");
    if (!tag) throw ErrorOdbc(function, "Could not read TAG field in VV table");
    const auto found = table.find(*tag);
    if (found == table.end()) {
      VUREX_TRACE(v, 4, function, "skipping " << *tag);
      continue;
    }
    VUREX_TRACE(v, 4, function, "reading " << *tag);
    const auto& item = *found->second;
    const std::size_t n = item.size();
    const std::string vidText = std::to_string(*vid);

    // The element rows of this vector, in order: element i is written to the
    // i-th of them, whatever ids the data source gave them.
    std::string sqlcommand1 =
        "SELECT ID FROM " + header + "V WHERE " + key + " = " + vidText + " ORDER BY ID";
    VUREX_TRACE(v, 4, function, "sqlcommand1 = " << sqlcommand1);
    OdbcHandle h(SQL_HANDLE_STMT);
    check(h.allocate(hConnection_.get()), function,
          "Error in SQLAllocHandle(SQL_HANDLE_STMT, hConnection_, &h) ", hConnection_);
    VUREX_TRACE(v, 4, function, "Allocated Statement handle h");
    execDirect(h, sqlcommand1, function,
               "Error in SQLEXECDIRECT(h, (SQLCHAR*)sqlcommand1.c_str(), SQL_NTS) ");
    std::vector<SQLINTEGER> elementIds;
    while (countedFetch(h.get()) == SQL_SUCCESS) {
      const auto id = getInteger(
          h, 1, 0, function, "Error in SQLGetData(h, 1, SQL_C_LONG, &element_id, 0, &ValueLen) ");
      if (!id) throw ErrorOdbc(function, "Could not read ID field in VV table");
      elementIds.push_back(*id);
    }
    closeCursor(h, function, "Error in SQLFreeStmt(h, SQL_CLOSE) ");
    VUREX_TRACE(v, 4, function, "count_id = " << elementIds.size() << " vector size = " << n);

    if (elementIds.size() == n) {
      sqlcommand1 = "UPDATE " + header + "V SET VALUE = ? WHERE ID = ?";
      VUREX_TRACE(v, 4, function, "sqlcommand1 = " << sqlcommand1);
      prepare(h, sqlcommand1, function,
              "Error in SQLPREPARE(h, (SQLCHAR*)sqlcommand1.c_str(), SQL_NTS) ");
      SQLINTEGER idBuffer = 0;
      check(bindInteger(h, 2, &idBuffer), function,
            "Error in SQLBindParameter(h, 2, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, "
            "&idBuffer, 0, nullptr) ",
            h);
      for (std::size_t i = 0; i < n; ++i) {
        parameter.set(h, item.value()[i]);
        idBuffer = elementIds[i];
        check(countedExecute(h.get()), function, "Error in SQLExecute(h) ", h);
      }
      closeCursor(h, function, "Error in SQLFreeStmt(h, SQL_CLOSE) ");
    } else {
      const std::string deletion = "DELETE FROM " + header + "V WHERE " + key + " = " + vidText;
      SQLFreeStmt(h.get(), SQL_RESET_PARAMS);
      const SQLRETURN result = countedExecDirect(h.get(), (SQLCHAR*)deletion.c_str(), SQL_NTS);
      if (result == SQL_NO_DATA) {
        VUREX_TRACE(v, 4, function, "No rows deleted");
      } else if (result != SQL_SUCCESS) {
        throw ErrorOdbc(function, "Error while DELETing ");
      } else {
        SQLLEN rowCount = 0;
        check(SQLRowCount(h.get(), &rowCount), function, "Error in SQLRowCount(h, &RowCount) ", h);
        VUREX_TRACE(v, 4, function, "Deleted " << rowCount << " items");
      }
      closeCursor(h, function, "Error in SQLFreeStmt(h, SQL_CLOSE) ");
      sqlcommand1 = "INSERT INTO " + header + "V( " + key + ",VALUE) values(" + vidText + ", ?)";
      VUREX_TRACE(v, 4, function, "sqlcommand1 = " << sqlcommand1);
      prepare(h, sqlcommand1, function,
              "Error in SQLPREPARE(h, (SQLCHAR*)sqlcommand1.c_str(), SQL_NTS) ");
      for (std::size_t i = 0; i < n; ++i) {
        parameter.set(h, item.value()[i]);
        check(countedExecute(h.get()), function, "Error in SQLExecute(h) ", h);
      }
      closeCursor(h, function, "Error in SQLFreeStmt(h, SQL_CLOSE) ");
    }
  }
  closeCursor(hStatement_, function, closeText);
}

void PersistencyOdbc::updateVector(int nid, const StringVectorTable& table) {
  requireOpen(updateVectorFunction);
  requireNoNul(updateVectorFunction, table);
  updateElements(nid, table, "SV", "VID");
}

void PersistencyOdbc::updateVector(int nid, const QuantityMatrixTable& table) {
  updateElements(nid, table, "QM", "MID");
}

void PersistencyOdbc::updateVector(int nid, const QuantityVectorTable& table) {
  updateElements(nid, table, "QV", "VID");
}

void PersistencyOdbc::updateVector(int nid, const IntegerVectorTable& table) {
  updateElements(nid, table, "IV", "VID");
}
