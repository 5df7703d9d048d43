/*
 * Moves nodes, scalar items and vector items between memory and their SQL tables through ODBC,
 * with the column descriptions deciding both the statement text and the order of parameters or
 * cells. Inserts flatten the items into one parameter list, row after row, and hand it to
 * executeRows; reads build the column names and cell kinds side by side and decode each row in
 * that same order. An update has two phases: compareObject collects differences into a Changes and
 * adjusts the stored image, then sendChanges writes what was collected. Direct statements and
 * queries share the session's one statement handle, so each has to finish with it before the next
 * starts.
 */
#include "OdbcTableIo.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

#include "vurex/persistency/PersistencyOdbc.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

namespace OdbcTables {

using namespace OdbcSupport;
using OdbcBatch::Cell;
using OdbcBatch::executeRows;
using OdbcBatch::RowsStatement;
using OdbcBatch::selectRows;

namespace {

// --- statement texts --------------------------------------------------------------------

// "(?, ?, ?)" for `count` markers.
std::string markers(std::size_t count) {
  std::string text = "(";
  for (std::size_t k = 0; k < count; ++k)
    text += k == 0 ? "?" : ", ?";
  return text + ")";
}

// "NID, TAG, DESCRIPTION, ..." of a row as inserted: `first` (none when
// empty), then the columns written.
template <class Columns>
std::string insertedNames(const std::string& first, const Columns& columns) {
  // Columns without a writer are left out here, in writtenCount and in writeRow by the same test.
  // The three must agree, or names, markers and parameters fall out of step.
  std::string names = first;
  for (const auto& column : columns)
    if (column.write != nullptr) names += (names.empty() ? "" : ", ") + std::string(column.name);
  return names;
}
template <class Columns>
std::size_t writtenCount(const Columns& columns) {
  return std::count_if(std::begin(columns), std::end(columns),
                       [](const auto& column) { return column.write != nullptr; });
}
// Appends the item's values in the order of the column descriptions, which is the order
// insertedNames lists them in. The caller adds any leading value, such as NID, first.
template <class Item, class Columns>
void writeRow(Parameters& p, const Item& item, const Columns& columns) {
  for (const auto& column : columns)
    if (column.write != nullptr) column.write(p, item);
}

// The type of a column in SQL.
std::string sqlType(Kind kind, std::size_t size) {
  // The size matters for text alone, so callers pass 0 for an integer. Text leaves the switch to
  // reach the return that uses the size.
  switch (kind) {
  case Kind::Integer:
    return "INTEGER";
  case Kind::Number:
    return "DOUBLE PRECISION";
  case Kind::Bit:
    return "BOOLEAN";
  case Kind::Text:
    break;
  }
  return "VARCHAR(" + std::to_string(size) + ")";
}

// A column as a query reads it: a number as exact text where the data
// source keeps exact numbers only as text.
Cell cellOf(Kind kind, bool exactNumbers) {
  switch (kind) {
  case Kind::Integer:
    return Cell::Integer;
  case Kind::Number:
    return exactNumbers ? Cell::ExactNumber : Cell::Number;
  case Kind::Bit:
    return Cell::Bit;
  case Kind::Text:
    break;
  }
  return Cell::Text;
}
// Goes together with cellOf: both must get the same `exactNumbers`, since one shapes the
// expression in the query and the other says how its result is fetched.
std::string selected(const std::string& column, Kind kind, bool exactNumbers) {
  return kind == Kind::Number ? exactReal(column, exactNumbers) : column;
}

// A marker of a VALUES list (see Session::typedMarkers): SQLite takes the
// bound value's own type, and every CAST would be parsed again at each
// execution (its driver prepares anew).
std::string marker(const Session& session, Kind kind, std::size_t size) {
  // With typed markers a text column of size 20 gives "CAST(? AS VARCHAR(20))"; otherwise every
  // kind gives a plain "?".
  return session.typedMarkers ? "CAST(? AS " + sqlType(kind, size) + ")" : std::string("?");
}

// The result of the search is dereferenced unchecked, so `name` must be one of the described
// columns. The comparison goes through string_view and therefore compares characters, not
// pointers. The reference returned points into `columns`.
template <class Columns>
const auto& columnNamed(const Columns& columns, std::string_view name) {
  return *std::find_if(std::begin(columns), std::end(columns),
                       [&](const auto& column) { return name == column.name; });
}

// The middle part is the marker group of a single row; the outer parts enclose the list of rows.
// An insert needs nothing after that list, hence the empty last part.
RowsStatement insertion(const std::string& table, const std::string& names, std::size_t count) {
  return {"INSERT INTO " + table + " (" + names + ") VALUES ", markers(count), ""};
}

// --- comparisons ------------------------------------------------------------------------

// Whether a stored value holds what an update would write.
bool same(int stored, int value) {
  return stored == value;
}
// Compares bit patterns instead of using ==. A NaN thus equals a NaN with the same bits and is not
// rewritten at every update, while 0.0 and -0.0 count as different and the sign gets stored.
bool same(double stored, double value) {
  return std::bit_cast<std::uint64_t>(stored) == std::bit_cast<std::uint64_t>(value);
}
bool same(const std::string& stored, const std::string& value) {
  return stored == value;
}

// The overloads share one signature so that the vector templates can pass a value of whatever
// element type with its column size. Numbers ignore the size; only text uses it.
void addValue(Parameters& p, int value, std::size_t) {
  p.integer(value);
}
void addValue(Parameters& p, double value, std::size_t) {
  p.real(value);
}
void addValue(Parameters& p, const std::string& value, std::size_t size) {
  p.text(value, size);
}

// Strips spaces only, not tabs or line ends. For " ab " the first non-space is at 1 and the last
// at 2, so 2 - 1 + 1 = 2 characters are kept. A text of spaces alone becomes empty.
std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

template <class Item>
std::size_t itemCount(const std::vector<const ItemTable<Item>*>& tables) {
  std::size_t count = 0;
  for (const auto* table : tables)
    count += table->size();
  return count;
}

} // namespace

// The row is filed under the parent, so an item without one has no NID and is refused. A parent id
// of 57 with an offset of 50 gives NID 7.
int nidOf(const Item& item, int offset) {
  if (item.parent() == nullptr) throw ErrorOdbc("PersistencyOdbc::insert", "element has no parent");
  return item.parent()->id() - offset;
}

// Each row read is either recorded or ends the read with an exception, so an empty result means
// that the case has no rows at all. If a TAG occurs twice, the row read last wins, and the query
// sets no order.
std::optional<DerivedNumbers> readDerived(const Session& session, int id) {
  Parameters key;
  key.integer(id);
  DerivedNumbers numbers;
  bool any = false;
  selectRows(session.statement,
             std::string("SELECT TAG, ") + exactReal("VALUE", session.exactNumbers) + " FROM " +
                 Derived::name + " WHERE NID = ?",
             key, {Cell::Text, cellOf(Kind::Number, session.exactNumbers)}, session.function,
             session.verbosity, [&](const Cells& row) {
               // Cells are numbered from 1, in the order of the SELECT list.
               const std::optional<std::string> path = row.text(1);
               const std::optional<double> number = row.number(2);
               // A row that names nothing or holds no number records nothing.
               if (!path || !number) throw ErrorOdbc(session.function, "unreadable row of D");
               numbers[*path] = *number;
               any = true;
             });
  if (!any) return std::nullopt;
  return numbers;
}

// Removes all rows of the case before inserting, so that paths absent from `numbers` do not
// survive from an earlier record. With empty `numbers` only the removal happens, and readDerived
// then finds no record.
void writeDerived(const Session& session, int id, const DerivedNumbers& numbers) {
  const std::string removal =
      std::string("DELETE FROM ") + Derived::name + " WHERE NID = " + std::to_string(id);
  // The handle is shared, and an earlier statement may have left parameters bound to buffers that
  // no longer exist. The removal carries its id in the text and needs none.
  SQLFreeStmt(session.statement.get(), SQL_RESET_PARAMS);
  // No row to remove is no failure.
  const SQLRETURN removed =
      countedExecDirect(session.statement.get(), (SQLCHAR*)removal.c_str(), SQL_NTS);
  if (removed != SQL_NO_DATA)
    check(removed, session.function, OdbcBatch::execText, session.statement);
  closeCursor(session.statement, session.function, OdbcBatch::closeText);
  for (const auto& [path, number] : numbers) {
    // ODBC reads bound buffers when the statement executes, not when they are bound, so `row` has
    // to stay alive and unchanged until the execution below is done.
    Parameters row;
    row.integer(id);
    row.text(path, Derived::pathSize);
    row.real(sanitized(number));
    prepare(session.statement,
            std::string("INSERT INTO ") + Derived::name + " (NID, TAG, VALUE) VALUES (?, ?, ?)",
            session.function, OdbcBatch::prepareText);
    row.bind(session.statement, 0, row.size(), session.function);
    check(countedExecute(session.statement.get()), session.function, OdbcBatch::executeText,
          session.statement);
    closeCursor(session.statement, session.function, OdbcBatch::closeText);
  }
}

// Relies on the ids of a subtree being contiguous: a root with id 10 and RANGE 4 covers ids 10 to
// 13.
std::vector<std::string> subtreeRows(int id, bool withDerived) {
  const std::string a = std::to_string(id);
  // "NID >= a AND NID < a + RANGE of a" for a column name.
  const auto within = [&](const std::string& column) {
    // The RANGE is looked up by the database when the clause runs, so nothing has to be read
    // beforehand. If row `a` is gone, the subquery gives NULL, the comparison is not true and the
    // clause matches no row.
    return column + " >= " + a + " AND " + column + " < " + a + " + (SELECT RANGE FROM " +
           Nodes::name + " WHERE ID = " + a + ")";
  };
  std::vector<std::string> clauses;
  // Element rows carry no NID of their own; they belong to the subtree through their header, which
  // EXISTS looks up by key.
  forEachVector([&]<class Item>() {
    const std::string header = Vector<Item>::name, elements = Vector<Item>::elements;
    clauses.push_back("FROM " + elements + " WHERE EXISTS(SELECT 1 FROM " + header + " WHERE " +
                      elements + "." + Vector<Item>::key + " = " + header + ".ID AND " +
                      within(header + ".NID") + ")");
  });
  forEachScalar([&]<class Item>() {
    clauses.push_back(std::string("FROM ") + Scalar<Item>::name + " WHERE " + within("NID"));
  });
  forEachVector([&]<class Item>() {
    clauses.push_back(std::string("FROM ") + Vector<Item>::name + " WHERE " + within("NID"));
  });
  if (withDerived)
    clauses.push_back(std::string("FROM ") + Derived::name + " WHERE " + within("NID"));
  clauses.push_back(std::string("FROM ") + Nodes::name + " WHERE " + within("ID"));
  return clauses;
}

// The range must lie within `ids`; nothing checks it. From {4, 7, 9}, `from` 1 and `count` 2 give
// "7, 9". A count of 0 gives an empty text, which would not do inside "IN (...)", so callers ask
// for at least one id.
std::string idList(const std::vector<int>& ids, std::size_t from, std::size_t count) {
  std::string list;
  for (std::size_t k = from; k < from + count; ++k)
    list += (k == from ? "" : ", ") + std::to_string(ids[k]);
  return list;
}

// --- inserts ----------------------------------------------------------------------------

void insertNodes(const Session& session, const std::vector<const Node*>& nodes, int offset) {
  const std::size_t columns = writtenCount(Nodes::columns);
  Parameters rows;
  rows.reserve(nodes.size() * columns);
  // PlacedNode carries the offset along with the node, because a column writer receives nothing
  // but the parameters and the item.
  for (const Node* node : nodes)
    writeRow(rows, PlacedNode{*node, offset}, Nodes::columns);
  executeRows(session.prepared, insertion(Nodes::name, insertedNames("", Nodes::columns), columns),
              rows, columns, session.function, session.verbosity);
}

template <class Item>
void insertScalars(const Session& session, const std::vector<const ItemTable<Item>*>& tables,
                   int offset) {
  using D = Scalar<Item>;
  // One for NID and one for each described column. This holds only while every column of D has a
  // writer, since writeRow skips those without one and the rows would no longer fill their
  // markers.
  const std::size_t columns = 1 + std::size(D::columns);
  const RowsStatement statement = insertion(D::name, insertedNames("NID", D::columns), columns);
  // Collected and sent one execution's rows at a time: the same statements
  // as for the whole table at once, without holding all its parameters.
  const std::size_t perExecution = rowsPerExecution(session.prepared);
  Parameters rows;
  // Room for one execution at most, or for fewer rows if the tables hold fewer.
  rows.reserve(std::min(itemCount(tables), perExecution) * columns);
  std::size_t collected = 0;
  for (const auto* table : tables) {
    for (const auto& [tag, item] : *table) {
      rows.integer(nidOf(*item, offset));
      writeRow(rows, *item, D::columns);
      // Rows pile up until an execution is full. With 100 rows per execution, 250 items send 100
      // and 100 here and leave 50 for the call after the loop.
      if (++collected < perExecution) continue;
      executeRows(session.prepared, statement, rows, columns, session.function, session.verbosity);
      rows.clear();
      collected = 0;
    }
  }
  // Sends the remainder. The list is empty when there were no items or their number is an exact
  // multiple of `perExecution`, so executeRows has to accept an empty list.
  executeRows(session.prepared, statement, rows, columns, session.function, session.verbosity);
}

namespace {

// The ids of the header rows of table `name` among the NIDs [first, end) by
// NID and TAG. Rows left behind with the same NID and TAG by a damaged store
// are older: the newest header is the highest id.
std::map<std::pair<int, std::string>, int> headerIds(const Session& session, const char* name,
                                                     int first, int end) {
  std::map<std::pair<int, std::string>, int> ids;
  selectRows(session.statement,
             std::string("SELECT NID, TAG, ID FROM ") + name +
                 " WHERE NID >= " + std::to_string(first) + " AND NID < " + std::to_string(end),
             {Cell::Integer, Cell::Text, Cell::Integer}, session.function, session.verbosity,
             [&](const Cells& cells) {
               const auto nid = cells.integer(1);
               const auto tag = cells.text(2);
               const auto id = cells.integer(3);
               // A header with a NULL in any of the three cells cannot be matched to an item and
               // is passed over. If an item depended on it, insertVectors fails when looking up
               // its id.
               if (!nid || !tag || !id) return;
               // A new pair starts at 0, so the ids are taken to be positive. If the same NID and
               // TAG come with ids 12 and 40, in either order, 40 remains.
               int& known = ids[{*nid, *tag}];
               known = std::max(known, *id);
             });
  return ids;
}

} // namespace

template <class Item>
void insertVectors(const Session& session, const std::vector<const ItemTable<Item>*>& tables,
                   int offset, int first, int end) {
  using D = Vector<Item>;
  const std::size_t count = itemCount(tables);
  // Without items there is nothing to insert, and the query that reads ids back is saved as well.
  if (count == 0) return;
  const std::size_t columns = 1 + std::size(D::columns);
  Parameters headers;
  headers.reserve(count * columns);
  for (const auto* table : tables) {
    for (const auto& [tag, item] : *table) {
      headers.integer(nidOf(*item, offset));
      writeRow(headers, *item, D::columns);
    }
  }
  executeRows(session.prepared, insertion(D::name, insertedNames("NID", D::columns), columns),
              headers, columns, session.function, session.verbosity);
  // The elements refer to their header by an id that exists only once the header rows are stored,
  // so this read must come between the two inserts. The range [first, end) has to cover the NID of
  // every item, or the lookup below fails.
  const auto ids = headerIds(session, D::name, first, end);
  Parameters elements;
  {
    std::size_t total = 0;
    for (const auto* table : tables)
      for (const auto& entry : *table)
        total += entry.second->size();
    // Two parameters for each element, the header id and the value: vectors of lengths 3, 0 and 5
    // need room for 16.
    elements.reserve(total * 2);
  }
  for (const auto* table : tables) {
    for (const auto& [tag, item] : *table) {
      // The tag must match exactly as it was read back. A miss stops the insert before any element
      // row is sent, instead of attaching elements to a wrong header.
      const auto id = ids.find({nidOf(*item, offset), item->tag()});
      if (id == ids.end())
        throw ErrorOdbc(session.function, (std::string("Could not read back the id of ") +
                                           item->fullTag() + " in " + D::name)
                                              .c_str());
      // An empty vector adds nothing here and is stored as a header alone, a form that
      // selectVectors reads back as a vector without elements.
      for (std::size_t k = 0; k < item->size(); ++k) {
        elements.integer(id->second);
        D::inserted(elements, *item, k);
      }
    }
  }
  executeRows(session.prepared, insertion(D::elements, std::string(D::key) + ", VALUE", 2),
              elements, 2, session.function, session.verbosity);
}

// --- reads ------------------------------------------------------------------------------

void forEachNode(const Session& session, const std::string& where, Parameters& parameters,
                 const std::function<void(std::optional<int>, OdbcBlock::NodeRow&&)>& take) {
  std::string names = "ID";
  std::vector<Cell> cells{Cell::Integer};
  // Names and cell kinds grow in the same pass, and the row callback repeats the same test on
  // `read`. A column skipped in one place but not in the other would shift all cells after it.
  for (const auto& column : Nodes::columns) {
    if (column.read == nullptr) continue;
    names += ", " + selected(column.name, column.kind, session.exactNumbers);
    cells.push_back(cellOf(column.kind, session.exactNumbers));
  }
  selectRows(session.statement, "SELECT " + names + " FROM " + Nodes::name + " WHERE " + where,
             parameters, cells, session.function, session.verbosity, [&](const Cells& row) {
               OdbcBlock::NodeRow stored;
               // Cell 1 is the ID, so the described columns start at 2.
               std::size_t cell = 2;
               for (const auto& column : Nodes::columns)
                 if (column.read != nullptr) column.read(row, cell++, stored);
               take(row.integer(1), std::move(stored));
             });
}

void selectNodes(const Session& session, const std::string& where,
                 std::map<int, OdbcBlock::NodeRow>& nodes) {
  // A named object is needed because forEachNode takes its parameters by non-const reference; the
  // condition itself must hold no markers.
  Parameters none;
  forEachNode(session, where, none, [&](std::optional<int> id, OdbcBlock::NodeRow&& row) {
    // A row with a NULL ID cannot be keyed and is dropped. A row whose ID is already in `nodes`
    // replaces the entry.
    if (id) nodes[*id] = std::move(row);
  });
}

template <class Item>
void selectScalars(const Session& session, const std::string& where, Values& values) {
  using D = Scalar<Item>;
  std::string names = "NID";
  std::vector<Cell> cells{Cell::Integer};
  for (const auto& column : D::columns) {
    if (column.read == nullptr) continue;
    names += ", " + selected(column.name, column.kind, session.exactNumbers);
    cells.push_back(cellOf(column.kind, session.exactNumbers));
  }
  // Where the tables have row keys, each row's key comes last.
  if (session.rowKeys) {
    names += ", rowid";
    cells.push_back(Cell::BigInteger);
  }
  // Rows are grouped by NID, and a NULL NID files its row under 0. Rows are appended to what
  // `values` already holds, so selecting the same NIDs twice into one map would double them.
  selectRows(session.statement, "SELECT " + names + " FROM " + D::name + " WHERE " + where, cells,
             session.function, session.verbosity, [&](const Cells& row) {
               typename D::Row stored;
               std::size_t cell = 2;
               for (const auto& column : D::columns)
                 if (column.read != nullptr) column.read(row, cell++, stored);
               // After the loop `cell` stands one past the last described column, which is where
               // the row key was put: with two columns read from cells 2 and 3, the key is cell 4.
               if (session.rowKeys) stored.rowid = row.bigInteger(cell);
               (values[row.integer(1).value_or(0)].*D::rows).push_back(std::move(stored));
             });
}

// One joined query brings headers and elements together, the header's cells repeated for each
// element. The order by H.ID keeps the rows of one header adjacent, so a change of id marks the
// next vector. Rows with (header, element) ids (5, 1), (5, 2), (6, NULL) give one vector of two
// elements and one of none.
template <class Item>
void selectVectors(const Session& session, const std::string& where, Values& values) {
  using D = Vector<Item>;
  using Element = typename D::Element;
  const std::string sql = "SELECT H.NID, H.TAG, H.ID, E.ID, " +
                          selected("E.VALUE", D::valueKind, session.exactNumbers) + " FROM " +
                          D::name + " H LEFT JOIN " + D::elements + " E ON E." + D::key +
                          " = H.ID WHERE " + where + " ORDER BY H.ID, E.ID";
  // Points into a vector that may reallocate when a header is appended, which is why it is set
  // anew right after every push_back.
  OdbcBlock::VectorRow<Element>* current = nullptr;
  int currentId = 0;
  selectRows(session.statement, sql,
             {Cell::Integer, Cell::Text, Cell::Integer, Cell::Integer,
              cellOf(D::valueKind, session.exactNumbers)},
             session.function, session.verbosity, [&](const Cells& cells) {
               const int nid = cells.integer(1).value_or(0);
               const auto tag = cells.text(2);
               const auto id = cells.integer(3);
               // A header without an id cannot be compared with the one before, so each such row
               // starts a vector of its own.
               if (current == nullptr || !id || *id != currentId) {
                 auto& rows = values[nid].*D::rows;
                 rows.push_back({tag, id, {}, {}});
                 current = &rows.back();
                 currentId = id.value_or(0);
               }
               // The left join gives a NULL element id for a header without elements; the header
               // is kept and stays empty. Id and value are appended together so that both lists
               // keep the same length, as compareVectors indexes them in parallel.
               if (const auto elementId = cells.integer(4)) {
                 current->elementIds.push_back(*elementId);
                 current->elements.push_back(D::element(cells, 5));
               }
             });
}

// --- comparisons ------------------------------------------------------------------------

void missingRow(const char* function, const Item& item) {
  throw ErrorOdbc(
      function,
      (std::string(OdbcBatch::executeText) + "(no stored row for " + item.fullTag() + ")").c_str());
}

template <class Item>
bool compareScalars(const char* function, int nid, const ItemTable<Item>& table,
                    std::vector<typename Scalar<Item>::Row>& rows, ScalarChanges<Item>& changes) {
  using D = Scalar<Item>;
  const auto& tagColumn = columnNamed(D::columns, "TAG");
  const auto& valueColumn = columnNamed(D::columns, "VALUE");
  bool changed = false;
  for (const auto& [tag, item] : table) {
    // The value in the form the column holds, so that it is compared with the stored one on equal
    // terms.
    const auto value = D::stored(*item);
    // All rows are scanned instead of stopping at the first match, because the number of matches
    // decides below between a row key and the content. `only` ends at the last match and is used
    // only if there was exactly one.
    int found = 0;
    bool differs = false;
    const typename D::Row* only = nullptr;
    for (const auto& row : rows) {
      if (!row.tag || *row.tag != item->tag()) continue;
      ++found;
      only = &row;
      // A NULL in the store counts as different, and one differing row among duplicates is enough
      // to write the item.
      if (!row.value || !same(*row.value, value)) differs = true;
    }
    if (found == 0) missingRow(function, *item);
    if (!differs) continue;
    // A damaged store may hold an item twice: then every row of it is
    // written, as the unkeyed update does.
    const bool keyed = found == 1 && only->rowid;
    Parameters& out = changes.rowsFor(keyed);
    // The order of these parameters is fixed by the statements in sendScalars: column1 to column3
    // are NID, TAG and VALUE, and the row key, where used, goes in front and shifts them by one.
    if (keyed) out.bigInteger(*only->rowid);
    out.integer(nid);
    tagColumn.write(out, *item);
    valueColumn.write(out, *item);
    // The image takes the new value now, before anything has been sent, so from here until
    // sendChanges succeeds it is ahead of the store. Duplicates are all set, as the update by
    // content reaches each of them.
    for (auto& row : rows)
      if (row.tag && *row.tag == item->tag()) row.value = value;
    changed = true;
  }
  return changed;
}

template <class Item>
bool compareVectors(const ItemTable<Item>& table,
                    std::vector<OdbcBlock::VectorRow<typename Vector<Item>::Element>>& rows,
                    VectorChanges<Item>& changes, bool& lengthChanged) {
  using D = Vector<Item>;
  bool changed = false;
  for (const auto& [tag, item] : table) {
    for (auto& row : rows) {
      // The stored tag is trimmed first, so padding with spaces does not hide a match. There is no
      // stop after a match: every header with this tag is brought up to date.
      if (!row.tag || !row.id || trimmed(*row.tag) != item->tag()) continue;
      const std::size_t n = item->size();
      if (row.elementIds.size() == n) {
        for (std::size_t k = 0; k < n; ++k) {
          auto value = D::stored(*item, k);
          // An element stored as NULL is rewritten even if the rest of the vector is unchanged.
          // With 1, 2, 3 stored and 1, 5, 3 in the item, only the second element's id and the
          // value 5 are collected.
          if (row.elements[k] && same(*row.elements[k], value)) continue;
          changes.elements.integer(row.elementIds[k]);
          // Has to come before the value is moved into the image, which may leave it empty.
          addValue(changes.elements, value, D::valueSize);
          row.elements[k] = std::move(value);
          changed = true;
        }
      } else {
        // With 2 elements stored and 3 in the item, this collects one header id and three new
        // pairs. The image row keeps its old elements, because the new ones get their ids from the
        // database; `lengthChanged` tells the caller so. An item that became empty collects only
        // the header id.
        changes.replaced.push_back(*row.id);
        for (std::size_t k = 0; k < n; ++k) {
          changes.newElements.integer(*row.id);
          addValue(changes.newElements, D::stored(*item, k), D::valueSize);
        }
        lengthChanged = true;
        changed = true;
      }
    }
  }
  return changed;
}

bool compareObject(const char* function, int nid, const Object& object, OdbcBlock::NodeValues& rows,
                   Changes& changes) {
  // Results are joined with |=, which evaluates the comparison every time. A short-circuiting ||
  // would skip the remaining tables after the first change and lose their updates.
  bool changed = false;
  forEachScalar([&]<class Item>() {
    changed |= compareScalars<Item>(function, nid, Scalar<Item>::of(object),
                                    rows.*Scalar<Item>::rows, changes.scalar<Item>());
  });
  forEachVector([&]<class Item>() {
    changed |= compareVectors<Item>(Vector<Item>::of(object), rows.*Vector<Item>::rows,
                                    changes.vector<Item>(), changes.lengthChanged);
  });
  return changed;
}

// --- updates ----------------------------------------------------------------------------

// Scalars: one UPDATE joined to the rows of a VALUES list per batch, matched
// by NID and TAG, or by row key where it is known.
template <class Item>
bool sendScalars(const Session& session, ScalarChanges<Item>& changes) {
  using D = Scalar<Item>;
  const auto& tag = columnNamed(D::columns, "TAG");
  const auto& value = columnNamed(D::columns, "VALUE");
  const std::string t = D::name;
  // The list alias `v` names no columns, so the statement uses the names column1, column2 and so
  // on that SQLite and PostgreSQL give to the columns of a VALUES list.
  const RowsStatement byContent{
      "UPDATE " + t + " SET VALUE = v.column3 FROM (VALUES ",
      "(" + marker(session, Kind::Integer, 0) + ", " + marker(session, tag.kind, tag.size) + ", " +
          marker(session, value.kind, value.size) + ")",
      ") AS v WHERE " + t + ".NID = v.column1 AND " + t + ".TAG = v.column2"};
  executeRows(session.prepared, byContent, changes.rows, 3, session.function, session.verbosity,
              true);
  // Without keyed rows no key was used, so none can have turned out stale.
  if (changes.keyedRows.size() == 0) return false;
  // NID and TAG are checked besides the key, because SQLite may give a rowid to another row later;
  // a stale key then matches nothing instead of overwriting a foreign value. The markers are
  // untyped, as row keys exist only with SQLite, which takes the type of the bound value.
  const RowsStatement byKey{"UPDATE " + t + " SET VALUE = v.column4 FROM (VALUES ", markers(4),
                            ") AS v WHERE " + t + ".rowid = v.column1 AND " + t +
                                ".NID = v.column2 AND " + t + ".TAG = v.column3"};
  return updateByRowKey(session.prepared, byKey, byContent, changes.keyedRows, 4, session.function,
                        session.verbosity);
}

// Elements of unchanged length are updated in place by their own id. For the others the old
// elements are deleted before the new ones are inserted: both carry the same header key, so a
// later delete would remove the new rows too.
template <class Item>
void sendVectors(const Session& session, VectorChanges<Item>& changes) {
  using D = Vector<Item>;
  const std::string elements = D::elements;
  executeRows(session.prepared,
              {"UPDATE " + elements + " SET VALUE = v.column2 FROM (VALUES ",
               "(" + marker(session, Kind::Integer, 0) + ", " +
                   marker(session, D::valueKind, D::valueSize) + ")",
               ") AS v WHERE " + elements + ".ID = v.column1"},
              changes.elements, 2, session.function, session.verbosity, true);
  const auto& replaced = changes.replaced;
  // Goes through the header ids in slices to limit the length of each IN list. If a batch were
  // 100, 250 ids would make lists of 100, 100 and 50. `count` is never 0, so the list is never
  // empty.
  for (std::size_t k = 0; k < replaced.size(); k += PersistencyOdbc::batchRows) {
    const std::size_t count = std::min(PersistencyOdbc::batchRows, replaced.size() - k);
    const std::string sql =
        "DELETE FROM " + elements + " WHERE " + D::key + " IN (" + idList(replaced, k, count) + ")";
    VUREX_TRACE(session.verbosity, 4, session.function, "sqlcommand = " << sql);
    SQLFreeStmt(session.statement.get(), SQL_RESET_PARAMS);
    const SQLRETURN result =
        countedExecDirect(session.statement.get(), (SQLCHAR*)sql.c_str(), SQL_NTS);
    // SQL_NO_DATA means that no row was deleted, which is normal for a vector that was stored
    // empty.
    if (result != SQL_SUCCESS && result != SQL_NO_DATA)
      throw ErrorOdbc(session.function, OdbcBatch::execText, session.statement.get(),
                      SQL_HANDLE_STMT, result);
    closeCursor(session.statement, session.function, OdbcBatch::closeText);
  }
  executeRows(session.prepared, insertion(elements, std::string(D::key) + ", VALUE", 2),
              changes.newElements, 2, session.function, session.verbosity);
}

// Needs the changes collected by compareObject. The result covers all scalar tables: one with
// stale keys is enough for true, and the other tables are still sent.
bool sendChanges(const Session& session, Changes& changes) {
  bool keysStale = false;
  forEachScalar(
      [&]<class Item>() { keysStale |= sendScalars<Item>(session, changes.scalar<Item>()); });
  forEachVector([&]<class Item>() { sendVectors<Item>(session, changes.vector<Item>()); });
  return keysStale;
}

// --- the instances ----------------------------------------------------------------------

#define VUREX_SCALAR_TABLE(Item)                                                                   \
  template void insertScalars<Item>(const Session&, const std::vector<const ItemTable<Item>*>&,    \
                                    int);                                                          \
  template void selectScalars<Item>(const Session&, const std::string&, Values&);                  \
  template bool compareScalars<Item>(const char*, int, const ItemTable<Item>&,                     \
                                     std::vector<Scalar<Item>::Row>&, ScalarChanges<Item>&);       \
  template bool sendScalars<Item>(const Session&, ScalarChanges<Item>&);
#define VUREX_VECTOR_TABLE(Item)                                                                   \
  template void insertVectors<Item>(const Session&, const std::vector<const ItemTable<Item>*>&,    \
                                    int, int, int);                                                \
  template void selectVectors<Item>(const Session&, const std::string&, Values&);                  \
  template bool compareVectors<Item>(const ItemTable<Item>&,                                       \
                                     std::vector<OdbcBlock::VectorRow<Vector<Item>::Element>>&,    \
                                     VectorChanges<Item>&, bool&);                                 \
  template void sendVectors<Item>(const Session&, VectorChanges<Item>&);

// The templates are defined in this source file, so other units can link only to the instances
// listed here. A further item type needs its line here as well as its entry in the tuples of
// Changes.
VUREX_SCALAR_TABLE(Integer)
VUREX_SCALAR_TABLE(String)
VUREX_SCALAR_TABLE(Quantity)
VUREX_VECTOR_TABLE(IntegerVector)
VUREX_VECTOR_TABLE(StringVector)
VUREX_VECTOR_TABLE(QuantityVector)
VUREX_VECTOR_TABLE(QuantityMatrix)

} // namespace OdbcTables
