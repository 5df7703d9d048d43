// Value tables of one node through the ODBC store: the statements of whole
// subtrees (OdbcTableIo) over the rows of one table.
#include <algorithm>
#include <map>
#include <string>
#include <type_traits>

#include "OdbcBlock.h"
#include "OdbcTableIo.h"
#include "vurex/persistency/PersistencyOdbc.h"
#include "vurex/utility/Error.h"

namespace {

// Names handed to requireOpen, session and the U+0000 check, so an error can tell which operation
// failed. Scalar and vector updates report different names, while the inserts of both kinds share
// one.
const char* const insertFunction = "PersistencyOdbc::insert";
const char* const readFunction = "PersistencyOdbc::read";
const char* const updateFunction = "PersistencyOdbc::update";
const char* const updateVectorFunction = "PersistencyOdbc::updateVector";

// True for the two item types that hold text. Numeric, quantity and matrix tables have no
// characters to check.
template <class Item>
constexpr bool textual = std::is_same_v<Item, String> || std::is_same_v<Item, StringVector>;

// A text holding U+0000 is refused before any row of its table is written.
template <class Item>
void requireNoNul(const char* function, const TagTable<Item>& table) {
  // The condition is decided at compile time, so for the other item types the call is discarded
  // and the function does nothing.
  if constexpr (textual<Item>) OdbcBlock::requireNoNul(function, table);
}

// The items of `table` from `rows` of the node `nid` (`verbosity` for the
// quantities' traces).
template <class Row, class Table>
void readRows(const std::vector<Row>& rows, const Table& table, int verbosity, int nid) {
  // The test on the table type is made at compile time, because only the quantity reader takes the
  // verbosity and the node id.
  if constexpr (std::is_same_v<Table, QuantityTable>)
    OdbcBlock::read(rows, table, verbosity, nid);
  else
    OdbcBlock::read(rows, table);
}

// Builds the condition that limits a select to one node: nidIs("H.NID", 7) gives "H.NID = 7".
// Vector selects need the H qualifier, scalar selects the bare column. The column text goes into
// the SQL unchanged, so pass only fixed names.
std::string nidIs(const char* column, int nid) {
  return std::string(column) + " = " + std::to_string(nid);
}

} // namespace

// --- insertion -----------------------------------------------------------------

template <class Item>
void PersistencyOdbc::insertScalarTable(const TagTable<Item>& table, int offset) {
  requireOpen(insertFunction);
  forgetBlock();
  // Checked for the whole table before the first row is sent, so a refused text leaves no part of
  // the table behind.
  requireNoNul(insertFunction, table);
  if (table.empty()) return;
  // A list of one table goes through the same batched insert that insertNodes uses for the tables
  // of many objects.
  OdbcTables::insertScalars<Item>(session(insertFunction), {&table}, offset);
}

// Inserts one vector table. Unlike a scalar insert it needs a range of NIDs, because the generated
// header ids must be read back before the elements can refer to them.
template <class Item>
void PersistencyOdbc::insertVectorTable(const TagTable<Item>& table, int offset) {
  requireOpen(insertFunction);
  requireNoNul(insertFunction, table);
  forgetBlock();
  // This return also protects the use of table.begin() below, which an empty table does not allow.
  if (table.empty()) return;
  // The items of a table normally share their node; the ids are read back
  // over every NID they name.
  int first = OdbcTables::nidOf(*table.begin()->second, offset), last = first;
  for (const auto& [tag, item] : table) {
    first = std::min(first, OdbcTables::nidOf(*item, offset));
    last = std::max(last, OdbcTables::nidOf(*item, offset));
  }
  // The range is half open, hence last + 1. Items with NIDs 12 and 15 give first 12 and end 16; a
  // table of the single node 12 gives 12 and 13.
  OdbcTables::insertVectors<Item>(session(insertFunction), {&table}, offset, first, last + 1);
}

// The overloads fix the item type and choose the path: integers, quantities and strings are scalar
// rows, while vectors and matrices take the header and element path.
void PersistencyOdbc::insert(const IntegerTable& table, int offset) {
  insertScalarTable(table, offset);
}
void PersistencyOdbc::insert(const QuantityTable& table, int offset) {
  insertScalarTable(table, offset);
}
void PersistencyOdbc::insert(const StringTable& table, int offset) {
  insertScalarTable(table, offset);
}
void PersistencyOdbc::insert(const IntegerVectorTable& table, int offset) {
  insertVectorTable(table, offset);
}
void PersistencyOdbc::insert(const QuantityVectorTable& table, int offset) {
  insertVectorTable(table, offset);
}
void PersistencyOdbc::insert(const QuantityMatrixTable& table, int offset) {
  insertVectorTable(table, offset);
}
void PersistencyOdbc::insert(const StringVectorTable& table, int offset) {
  insertVectorTable(table, offset);
}

// --- reading -------------------------------------------------------------------

// From the block read in progress when it holds the node, else from the
// rows of the node read as a block read reads them.
template <class Item>
void PersistencyOdbc::readScalarTable(int nid, const TagTable<Item>& table) {
  requireOpen(readFunction);
  // A pointer to the member of a node's values that holds the rows of this item type. It lets one
  // body serve the three scalar tables.
  constexpr auto rows = OdbcTables::Scalar<Item>::rows;
  // A node outside the current block gives null here, and the read falls through to its own
  // select.
  if (const OdbcBlock::Image* block = blockHolding(nid)) {
    readRows(block->valuesOf(nid).*rows, table, verbosity_, nid);
    return;
  }
  // Without a block, an empty table asks for nothing, so no statement is sent.
  if (table.empty()) return;
  OdbcTables::Values values;
  OdbcTables::selectScalars<Item>(session(readFunction), nidIs("NID", nid), values);
  readRows(values[nid].*rows, table, verbosity_, nid);
}

// Works like readScalarTable, but selects through the H qualifier and passes the node id to the
// reader for all item types.
template <class Item>
void PersistencyOdbc::readVectorTable(int nid, const TagTable<Item>& table) {
  requireOpen(readFunction);
  constexpr auto rows = OdbcTables::Vector<Item>::rows;
  if (const OdbcBlock::Image* block = blockHolding(nid)) {
    OdbcBlock::read(block->valuesOf(nid).*rows, table, nid);
    return;
  }
  if (table.empty()) return;
  OdbcTables::Values values;
  OdbcTables::selectVectors<Item>(session(readFunction), nidIs("H.NID", nid), values);
  OdbcBlock::read(values[nid].*rows, table, nid);
}

void PersistencyOdbc::read(int nid, const IntegerTable& table) {
  readScalarTable(nid, table);
}
void PersistencyOdbc::read(int nid, const QuantityTable& table) {
  readScalarTable(nid, table);
}
void PersistencyOdbc::read(int nid, const StringTable& table) {
  readScalarTable(nid, table);
}
void PersistencyOdbc::read(int nid, const IntegerVectorTable& table) {
  readVectorTable(nid, table);
}
void PersistencyOdbc::read(int nid, const QuantityVectorTable& table) {
  readVectorTable(nid, table);
}
void PersistencyOdbc::read(int nid, const QuantityMatrixTable& table) {
  readVectorTable(nid, table);
}
void PersistencyOdbc::read(int nid, const StringVectorTable& table) {
  readVectorTable(nid, table);
}

// --- updates -------------------------------------------------------------------

// The rows of the node are read and compared with the items, and only the
// values that differ are sent, as for a subtree.
template <class Item>
void PersistencyOdbc::updateScalarTable(int nid, const TagTable<Item>& table) {
  requireOpen(updateFunction);
  forgetBlock();
  try {
    // Inside the try block on purpose: a refused text also tears the transaction down, whereas a
    // failed requireOpen above does not.
    requireNoNul(updateFunction, table);
    if (table.empty()) return;
    const OdbcTables::Session s = session(updateFunction);
    OdbcTables::Values values;
    OdbcTables::selectScalars<Item>(s, nidIs("NID", nid), values);
    OdbcTables::ScalarChanges<Item> changes;
    // The comparison collects the differing values in changes and tells whether there are any.
    // When all are equal, the select is the only statement sent.
    if (OdbcTables::compareScalars<Item>(updateFunction, nid, table,
                                         values[nid].*OdbcTables::Scalar<Item>::rows, changes))
      OdbcTables::sendScalars<Item>(s, changes);
  } catch (const Error&) {
    // Nothing of the transaction may survive a failed update.
    tearDown();
    // Rethrows the caught error itself, so the caller still sees its original type and text after
    // the teardown.
    throw;
  }
}

// Updates one vector table by the same read, compare and send steps as the scalar update. The nid
// is the stored id, with no offset left to subtract.
template <class Item>
void PersistencyOdbc::updateVectorTable(int nid, const TagTable<Item>& table) {
  requireOpen(updateVectorFunction);
  requireNoNul(updateVectorFunction, table);
  forgetBlock();
  if (table.empty()) return;
  const OdbcTables::Session s = session(updateVectorFunction);
  OdbcTables::Values values;
  OdbcTables::selectVectors<Item>(s, nidIs("H.NID", nid), values);
  OdbcTables::VectorChanges<Item> changes;
  // updateNodes must drop its image when a length changes, since new element rows have ids it does
  // not know. Here the rows read live only for this call, so nothing has to be dropped.
  bool lengthChanged = false;
  if (OdbcTables::compareVectors<Item>(table, values[nid].*OdbcTables::Vector<Item>::rows, changes,
                                       lengthChanged))
    OdbcTables::sendVectors<Item>(s, changes);
}

void PersistencyOdbc::update(int nid, const IntegerTable& table) {
  updateScalarTable(nid, table);
}
void PersistencyOdbc::update(int nid, const QuantityTable& table) {
  updateScalarTable(nid, table);
}
void PersistencyOdbc::update(int nid, const StringTable& table) {
  updateScalarTable(nid, table);
}
void PersistencyOdbc::updateVector(int nid, const IntegerVectorTable& table) {
  updateVectorTable(nid, table);
}
void PersistencyOdbc::updateVector(int nid, const QuantityVectorTable& table) {
  updateVectorTable(nid, table);
}
void PersistencyOdbc::updateVector(int nid, const QuantityMatrixTable& table) {
  updateVectorTable(nid, table);
}
void PersistencyOdbc::updateVector(int nid, const StringVectorTable& table) {
  updateVectorTable(nid, table);
}
