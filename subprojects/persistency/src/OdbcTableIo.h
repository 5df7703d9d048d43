#pragma once
// Reads, inserts, comparisons and updates of the value tables, written once
// over their descriptions (OdbcTables.h): whole subtrees and single nodes
// go through the same functions.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "OdbcBatch.h"
#include "OdbcBlock.h"
#include "OdbcTables.h"
#include "vurex/persistency/DerivedNumbers.h"

namespace OdbcTables {

// What a statement on the value tables needs of its store.
struct Session {
  const OdbcHandle& statement; // for queries
  OdbcBatch::PreparedLookup prepared;
  const char* function;
  int verbosity;
  bool exactNumbers; // number columns are read as exact text (see exactReal)
  bool rowKeys;      // rows have a key of the data source's own (SQLite's rowid)
  bool typedMarkers; // a marker of a VALUES list needs its column's type
};

template <class Item>
using ItemTable = TagTable<Item>;
// The value rows by NID, as a block image keeps them.
using Values = std::map<int, OdbcBlock::NodeValues>;

// NID of an item's row: its parent's id less the offset.
int nidOf(const Item& item, int offset);

// --- inserts ----------------------------------------------------------------------------

// Inserts the rows of N of `nodes`.
void insertNodes(const Session& session, const std::vector<const Node*>& nodes, int offset);

// Inserts the rows of the items of `tables`.
template <class Item>
void insertScalars(const Session& session, const std::vector<const ItemTable<Item>*>& tables,
                   int offset);
// Inserts the header rows of the items of `tables`, reads their generated
// ids back by NID and TAG among the NIDs [first, end), then inserts the
// elements in item and element order.
template <class Item>
void insertVectors(const Session& session, const std::vector<const ItemTable<Item>*>& tables,
                   int offset, int first, int end);

// --- reads ------------------------------------------------------------------------------

// Hands every row of N that satisfies `where` (an SQL condition, its markers
// bound to `parameters` in order) to `take` with its ID (none for NULL), in
// the order the query gives.
void forEachNode(const Session& session, const std::string& where, Parameters& parameters,
                 const std::function<void(std::optional<int>, OdbcBlock::NodeRow&&)>& take);
// Adds the rows of N that satisfy `where` to `nodes`, by ID.
void selectNodes(const Session& session, const std::string& where,
                 std::map<int, OdbcBlock::NodeRow>& nodes);

// Adds the rows of table `Item` whose NID satisfies `where` (an SQL
// condition on the column NID) to `values`.
template <class Item>
void selectScalars(const Session& session, const std::string& where, Values& values);
// Adds the header rows whose NID satisfies `where` (on the column H.NID),
// each with its elements in id order.
template <class Item>
void selectVectors(const Session& session, const std::string& where, Values& values);

// --- comparisons and updates ------------------------------------------------------------

// The rows an update writes into one scalar table: (NID, TAG, VALUE), or
// (ROWID, NID, TAG, VALUE) for an item whose one row has a known key.
template <class Item>
struct ScalarChanges {
  Parameters rows, keyedRows;
  // The rows an update may write (after a calculation most scalars changed).
  std::size_t expectedRows = 0;
  // The parameters of the form that a changed row takes: by row key or by
  // content. The first row reserves room for all the expected ones there,
  // so that neither list grows step by step nor is room kept in the form
  // the store does not use.
  Parameters& rowsFor(bool keyed) {
    Parameters& out = keyed ? keyedRows : rows;
    if (out.size() == 0) out.reserve(expectedRows * (keyed ? 4 : 3));
    return out;
  }
};
// The element rows an update writes into one vector table: (ID, VALUE) of
// vectors of unchanged length; the vectors whose length changed have their
// elements replaced by (key, VALUE).
template <class Item>
struct VectorChanges {
  Parameters elements;
  std::vector<int> replaced;
  Parameters newElements;
};

// Everything an update sends, collected before anything is sent.
struct Changes {
  std::tuple<ScalarChanges<Integer>, ScalarChanges<Quantity>, ScalarChanges<String>> scalars;
  std::tuple<VectorChanges<IntegerVector>, VectorChanges<QuantityVector>,
             VectorChanges<QuantityMatrix>, VectorChanges<StringVector>>
      vectors;
  bool lengthChanged = false; // new element rows the image does not know
  template <class Item>
  ScalarChanges<Item>& scalar() {
    return std::get<ScalarChanges<Item>>(scalars);
  }
  template <class Item>
  VectorChanges<Item>& vector() {
    return std::get<VectorChanges<Item>>(vectors);
  }
};

// A value without a stored row cannot be updated: the statement that would
// write it matches nothing.
[[noreturn]] void missingRow(const char* function, const Item& item);

// Compares the items of `table` with their rows of node `nid`: the changed
// ones go to `changes` and their rows are updated. A missing row fails
// (missingRow). Returns whether anything changed.
template <class Item>
bool compareScalars(const char* function, int nid, const ItemTable<Item>& table,
                    std::vector<typename Scalar<Item>::Row>& rows, ScalarChanges<Item>& changes);
// The same for a vector table: elements of a vector of the stored length
// are compared one by one, a vector of another length has its elements
// replaced. Items without a header row are left alone.
template <class Item>
bool compareVectors(const ItemTable<Item>& table,
                    std::vector<OdbcBlock::VectorRow<typename Vector<Item>::Element>>& rows,
                    VectorChanges<Item>& changes, bool& lengthChanged);
// Compares every table of `object` with its rows.
bool compareObject(const char* function, int nid, const Object& object, OdbcBlock::NodeValues& rows,
                   Changes& changes);

// Sends the changes of one table. A row to write that is missing fails.
// Returns whether stored row keys turned out stale (sendScalars).
template <class Item>
bool sendScalars(const Session& session, ScalarChanges<Item>& changes);
template <class Item>
void sendVectors(const Session& session, VectorChanges<Item>& changes);
// Sends everything; returns whether stored row keys turned out stale.
bool sendChanges(const Session& session, Changes& changes);

// --- the record of what a case derived (D) ---------------------------------------------

// The rows of D of case `id`, by TAG; none when it has none.
std::optional<DerivedNumbers> readDerived(const Session& session, int id);
// Replaces the rows of D of case `id` by `numbers`.
void writeDerived(const Session& session, int id, const DerivedNumbers& numbers);

// The rows of the subtree stored from id `id` in every table, as "FROM ...
// WHERE ..." clauses: element rows before their headers and N last, so that
// every clause still finds the header rows and the RANGE of row `id` that it
// reads. D is left out unless `withDerived` (a store made before it has none).
std::vector<std::string> subtreeRows(int id, bool withDerived);

// "a, b, c": ids [from, from + count) of `ids`.
std::string idList(const std::vector<int>& ids, std::size_t from, std::size_t count);

} // namespace OdbcTables
