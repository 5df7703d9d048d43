/*
 * Answers reads of a node's items from rows already held in memory and refuses texts that hold
 * U+0000. Each read overload walks the rows, looks up the tag in a table of items and writes the
 * value through the table's pointer; the vector and matrix overloads share one path, which first
 * picks a header row per tag and then stores its elements one by one. Items without a row keep
 * what they held. A failure throws midway, so items handled before it are already changed.
 */
#include "OdbcBlock.h"

#include <cmath>

#include "vurex/persistency/ErrorOdbc.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Type.h"
#include "vurex/persistency/TypeVector.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

namespace OdbcBlock {

namespace {

// Errors name this function instead of the overloads below, so a failure reads the same whichever
// of them raised it.
constexpr const char* readFunction = "PersistencyOdbc::read";

// The header row each item reads from: of several rows with its tag the
// last one, as a read from the data source keeps it.
template <class T, class Table>
std::map<std::string, const VectorRow<T>*> headersOf(const std::vector<VectorRow<T>>& rows,
                                                     const Table& table, const char* header) {
  // Holds pointers into `rows`, which must outlive the map and not be resized meanwhile.
  std::map<std::string, const VectorRow<T>*> found;
  for (const VectorRow<T>& row : rows) {
    // Checked before the lookup, so a NULL tag fails the read even though no item could claim the
    // row. A NULL ID, by contrast, matters only for a tag that the table holds.
    if (!row.tag)
      throw ErrorOdbc(readFunction,
                      ("Could not read TAG field in " + std::string(header) + " table").c_str());
    if (table.find(*row.tag) == table.end()) continue;
    if (!row.id)
      throw ErrorOdbc(readFunction,
                      ("Could not read ID field in " + std::string(header) + " table").c_str());
    // Overwrites an earlier entry: for rows A (id 3), B (id 4), A (id 9) the entry of A ends at
    // the row with id 9.
    found[*row.tag] = &row;
  }
  return found;
}

// Every item with a header row takes that row's elements (and their count).
template <class T, class Table, class Store>
void readVectors(const std::vector<VectorRow<T>>& rows, const Table& table, const char* header,
                 Store store) {
  const auto headers = headersOf(rows, table, header);
  for (const auto& [tag, item] : table) {
    const auto found = headers.find(tag);
    // No header row leaves the item untouched, whereas a header row without elements resizes it to
    // 0.
    if (found == headers.end()) continue;
    const VectorRow<T>& row = *found->second;
    if (row.elements.size() != item->size()) item->resize(row.elements.size());
    // If the third of five elements is refused, the item already has size 5 and new elements 0 and
    // 1.
    for (std::size_t i = 0; i < row.elements.size(); ++i)
      store(*item, i, row.elements[i]);
  }
}

// "Could not read VALUE field in <table> table (<path>, node <nid>)": a
// stored value that is no finite double (NULL, a text, a blob, an infinity,
// a NaN), named by the item that would have read it.
[[noreturn]] void refuseValue(const char* table, const Item& item, const std::string& element,
                              int nid) {
  // For element 3 of an item in node 12 the text ends in "[3], node 12)"; a single quantity passes
  // an empty `element`.
  const std::string text = "Could not read VALUE field in " + std::string(table) + " table (" +
                           item.fullTag() + element + ", node " + std::to_string(nid) + ")";
  throw ErrorOdbc(readFunction, text.c_str());
}

// A store of the element `i` of a quantity vector or matrix of the node `nid`.
template <class ItemType>
auto quantityStore(int nid) {
  return [nid](ItemType& item, std::size_t i, const std::optional<double>& value) {
    if (!value || !std::isfinite(*value))
      refuseValue("QVV", item, "[" + std::to_string(i) + "]", nid);
    // The element rows carry no unit, so the number takes the unit the item already has.
    item[i] = Vurex::Value(*value, item.unit());
  };
}

} // namespace

namespace {

void requireNoNul(const char* function, const std::string& value, const Item& item) {
  // Searches the whole std::string, not just up to the first zero byte. In UTF-8 a zero byte
  // occurs only as U+0000, so no other character can match.
  if (value.find('\0') == std::string::npos) return;
  throw ErrorRunTime(function, ("the value of " + item.fullTag() +
                                " holds the character U+0000, which the store cannot keep")
                                   .c_str());
}

} // namespace

// Throws at the first offending item and changes nothing, so it has to run before the table is
// written.
void requireNoNul(const char* function, const StringTable& table) {
  for (const auto& [tag, item] : table)
    requireNoNul(function, item->value(), *item);
}

void requireNoNul(const char* function, const StringVectorTable& table) {
  for (const auto& [tag, item] : table)
    for (const std::string& element : item->value())
      requireNoNul(function, element, *item);
}

const NodeValues& Image::valuesOf(int nid) const {
  // One shared empty object, so that the returned reference stays valid for a node without rows
  // and the const map gains no entry.
  static const NodeValues none;
  const auto found = values.find(nid);
  return found == values.end() ? none : found->second;
}

void read(const std::vector<IntegerRow>& rows, const IntegerTable& table) {
  // With no items to fill, the rows are not even checked, so NULLs in them go unnoticed.
  if (table.empty()) return;
  for (const IntegerRow& row : rows) {
    if (!row.tag) throw ErrorOdbc(readFunction, "Could not read TAG field in I table");
    // Both checks precede the lookup: a NULL value fails the read even if its tag belongs to no
    // item. Of several rows with one tag the last wins, since each assignment replaces the one
    // before.
    if (!row.value) throw ErrorOdbc(readFunction, "Could not read VALUE field in I table");
    const auto found = table.find(*row.tag);
    if (found != table.end()) *found->second = *row.value;
  }
}

void read(const std::vector<StringRow>& rows, const StringTable& table) {
  if (table.empty()) return;
  for (const StringRow& row : rows) {
    // NULL is no failure for texts: a NULL tag is looked up as the empty text and a NULL value is
    // stored as one.
    const auto found = table.find(row.tag.value_or(""));
    if (found != table.end()) *found->second = row.value.value_or("");
  }
}

void read(const std::vector<QuantityRow>& rows, const QuantityTable& table, int verbosity,
          int nid) {
  if (table.empty()) return;
  for (const QuantityRow& row : rows) {
    if (!row.tag) throw ErrorOdbc(readFunction, "Could not read TAG field in Q table");
    const auto found = table.find(*row.tag);
    // Unlike the integer read, this skips unclaimed rows before looking at their value, so a NULL
    // there does no harm.
    if (found == table.end()) continue;
    if (!row.value || !std::isfinite(*row.value)) refuseValue("Q", *found->second, "", nid);
    // Written with the default verbosities too.
    if (!row.input)
      VUREX_TRACE(verbosity, -100, readFunction, "impossible to read INPUT for " << *row.tag);
    Quantity& quantity = *found->second;
    quantity = Vurex::Value(*row.value, row.unit.value_or(""));
    // The flags follow the assignment of the value and are only ever set here; a stored false or
    // NULL makes no call.
    if (row.input.value_or(false)) quantity.setInput();
    if (row.output.value_or(false)) quantity.setOutput();
  }
}

// The node id goes unused because the messages name only the table. An empty table does not end
// this read early: the rows' tags are still checked.
void read(const std::vector<VectorRow<int>>& rows, const IntegerVectorTable& table, int) {
  readVectors(rows, table, "IV",
              [](IntegerVector& item, std::size_t i, const std::optional<int>& value) {
                if (!value)
                  throw ErrorOdbc(readFunction, "Could not read VALUE field in IVV table");
                item[i] = *value;
              });
}

void read(const std::vector<VectorRow<std::string>>& rows, const StringVectorTable& table, int) {
  readVectors(rows, table, "SV",
              [](StringVector& item, std::size_t i, const std::optional<std::string>& value) {
                // A NULL element becomes an empty text, where the integer and quantity vectors
                // refuse it.
                item[i] = value.value_or("");
              });
}

void read(const std::vector<VectorRow<double>>& rows, const QuantityVectorTable& table, int nid) {
  // Returns before headersOf runs, so a NULL tag raises nothing when no item is wanted.
  if (table.empty()) return;
  readVectors(rows, table, "QV", quantityStore<QuantityVector>(nid));
}

void read(const std::vector<VectorRow<double>>& rows, const QuantityMatrixTable& table, int nid) {
  if (table.empty()) return;
  readVectors(rows, table, "QM", quantityStore<QuantityMatrix>(nid));
}

} // namespace OdbcBlock
