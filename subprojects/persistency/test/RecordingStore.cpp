/*
 * Implements the storage operations on ordered maps instead of SQL tables. The overridden methods
 * log their call first and then touch the maps, so a call that throws still shows up in the log.
 * Inserts translate in-memory ids to stored ids by subtracting an offset, while updates and reads
 * are given the stored id directly. Reads fill only those items that have a row and leave the
 * others as they were. Several removal and counting operations are log entries with no effect on
 * the rows, so tests that need rows gone must erase them from the maps.
 */
#include "RecordingStore.h"

#include <algorithm>

#include "vurex/persistency/Node.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/TypeVector.h"
#include "vurex/utility/Error.h"

namespace {

// Puts a space before each tag, so the result can be appended straight to a call text: "update I
// 120" with tag "n" gives "update I 120 n", and an empty table adds nothing. The tags come in the
// table's iteration order.
std::string tags(const auto& table) {
  std::string result;
  for (const auto& [tag, item] : table) {
    result += " " + tag;
  }
  return result;
}

// Stored id of the node that owns `item`. With offset -120, an item of in-memory node 1 belongs to
// row 121. The item must have a parent, since the pointer is dereferenced unchecked.
int nidOf(const Item& item, int offset) {
  return item.parent()->id() - offset;
}

// Copies the stored elements of every vector of `table` kept in `rows` under node `nid`.
template <class Rows, class Table>
void readVectors(const Rows& rows, int nid, const Table& table) {
  for (const auto& [tag, item] : table) {
    // A tag without a row keeps its present elements. Where a row exists the whole vector is
    // replaced, its length included.
    if (const auto it = rows.find({nid, tag}); it != rows.end()) {
      item->value() = it->second;
    }
  }
}

} // namespace

std::vector<std::string> RecordingStore::callsStartingWith(const std::string& prefix) const {
  std::vector<std::string> result;
  // rfind with start position 0 can match only at the very beginning, so a prefix occurring later
  // in a call does not count. An empty prefix selects every call.
  std::copy_if(calls.begin(), calls.end(), std::back_inserter(result),
               [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
  return result;
}

void RecordingStore::push_transaction() {
  record("push_transaction");
  ++transactionDepth_;
}

int RecordingStore::pop_transaction() {
  record("pop_transaction");
  // The depth stops at zero: a pop without a matching push is logged and returns 0 rather than
  // going negative.
  if (transactionDepth_ > 0) {
    --transactionDepth_;
  }
  return transactionDepth_;
}

void RecordingStore::lockIds() {
  record("lockIds");
}

void RecordingStore::purge(const std::string& table, int id) {
  record("purge " + table + " " + std::to_string(id));
  // Only -1 empties a table. Any other id is logged and leaves the rows alone, as do table names
  // without a map here, such as "D" or "IVV".
  if (id == -1) {
    if (table == "N") nodes.clear();
    if (table == "I") integers.clear();
    if (table == "S") strings.clear();
    if (table == "Q") quantities.clear();
    if (table == "IV") integerVectors.clear();
    if (table == "SV") stringVectors.clear();
    if (table == "QV") quantityVectors.clear();
    if (table == "QM") quantityMatrices.clear();
  }
}

int RecordingStore::countRows(const std::string& table, int id) {
  record("countRows " + table + " " + std::to_string(id));
  // Ids are unique keys, so the answer for "N" is 0 or 1. Other tables report 0 even when they
  // hold rows for the id.
  return table == "N" ? static_cast<int>(nodes.count(id)) : 0;
}

int RecordingStore::getId() {
  record("getId");
  // Finds the first id past every stored block, but never below firstFreeId. A case at 120 with
  // range 4 occupies 120 to 123, so the answer is 124. Gaps left by erased rows inside a block are
  // not reused.
  int next = firstFreeId;
  for (const auto& [id, row] : nodes) {
    next = std::max(next, id + row.range);
  }
  return next;
}

void RecordingStore::remove(int id, const std::string& table) {
  // The rows stay in the maps; removeObject below likewise only logs.
  record("remove " + std::to_string(id) + " " + table);
}

int RecordingStore::countCID(int nid, const std::string& table) {
  record("countCID " + std::to_string(nid) + " " + table);
  return 0;
}

int RecordingStore::insertObject(const Node& node, int offset) {
  NodeRow row;
  // Own, parent and root ids are all shifted by the same offset, so links inside the tree stay
  // consistent: with offset -120, node 1 under parent 0 becomes row 121 under 120. The range is a
  // length and is not shifted.
  row.id = node.id() - offset;
  row.uuid = node.uuid();
  row.tag = node.tag();
  row.description = node.description();
  row.type = node.type();
  row.fullTag = node.fullTag();
  row.parent = node.parentId() - offset;
  row.root = node.rootId() - offset;
  row.range = node.range();
  record("insertObject " + std::to_string(row.id));
  // An existing row with the same id is replaced, which also puts its updatedAt back to 0.
  nodes[row.id] = row;
  return row.id;
}

void RecordingStore::retrieveObject(const std::string& uuid, int& id, std::string& tag,
                                    std::string& description, std::string& type, int& parent,
                                    int& root, double& createdAt, double& updatedAt) {
  record("retrieveObject " + uuid);
  // Scans in ascending id order, so if two rows share a uuid the one with the lower id wins.
  for (const auto& [key, row] : nodes) {
    if (row.uuid == uuid) {
      std::string ignored;
      // Delegating to the overload by id adds a second log entry, so one successful lookup by uuid
      // records two "retrieveObject" calls.
      retrieveObject(key, ignored, tag, description, type, parent, root, createdAt, updatedAt);
      id = key;
      return;
    }
  }
  throw ErrorRunTime("RecordingStore::retrieveObject", "Not found");
}

void RecordingStore::retrieveObject(int id, std::string& uuid, std::string& tag,
                                    std::string& description, std::string& type, int& parent,
                                    int& root, double& createdAt, double& updatedAt) {
  record("retrieveObject " + std::to_string(id));
  const auto it = nodes.find(id);
  // Throws before any output argument is written, so the caller's variables keep their values.
  if (it == nodes.end()) {
    throw ErrorRunTime("RecordingStore::retrieveObject", "Not found");
  }
  const NodeRow& row = it->second;
  uuid = row.uuid;
  tag = row.tag;
  description = row.description;
  type = row.type;
  parent = row.parent;
  root = row.root;
  // Creation time is not kept in the row, so it reads back as zero.
  createdAt = 0.0;
  updatedAt = row.updatedAt;
}

void RecordingStore::retrieveChildren(int id, std::vector<std::pair<int, std::string>>& children) {
  record("retrieveChildren " + std::to_string(id));
  for (const auto& [key, row] : nodes) { // ascending ids
    // A row may name itself as parent; without the second test it would be listed as its own
    // child. Results are appended, so `children` is not cleared first.
    if (row.parent == id && key != id) {
      children.emplace_back(key, row.type);
    }
  }
}

int RecordingStore::retrieveRange(int id) {
  record("retrieveRange " + std::to_string(id));
  const auto it = nodes.find(id);
  if (it == nodes.end()) {
    throw ErrorRunTime("RecordingStore::retrieveRange", "Not found");
  }
  return it->second.range;
}

void RecordingStore::removeObject(int id) {
  record("removeObject " + std::to_string(id));
}

// The update overloads that take a table write all of its items under the one given node id.
// Assignment through the map creates a row that does not exist yet, and rows whose tags are not in
// the table stay untouched.
void RecordingStore::updateVector(int nid, const StringVectorTable& table) {
  record("updateVector SV " + std::to_string(nid) + tags(table));
  for (const auto& [tag, item] : table)
    stringVectors[{nid, tag}] = item->value();
}

void RecordingStore::updateVector(int nid, const QuantityMatrixTable& table) {
  record("updateVector QM " + std::to_string(nid) + tags(table));
  for (const auto& [tag, item] : table)
    quantityMatrices[{nid, tag}] = item->value();
}

void RecordingStore::updateVector(int nid, const QuantityVectorTable& table) {
  record("updateVector QV " + std::to_string(nid) + tags(table));
  for (const auto& [tag, item] : table)
    quantityVectors[{nid, tag}] = item->value();
}

void RecordingStore::updateVector(int nid, const IntegerVectorTable& table) {
  record("updateVector IV " + std::to_string(nid) + tags(table));
  for (const auto& [tag, item] : table)
    integerVectors[{nid, tag}] = item->value();
}

void RecordingStore::update(int nid, const StringTable& table) {
  record("update S " + std::to_string(nid) + tags(table));
  for (const auto& [tag, item] : table)
    strings[{nid, tag}] = item->value();
}

void RecordingStore::update(int nid, const QuantityTable& table) {
  record("update Q " + std::to_string(nid) + tags(table));
  for (const auto& [tag, item] : table) {
    // Keeps the item's Value part, that is number and units, beside its two flags.
    quantities[{nid, tag}] = QuantityRow{*item, item->input(), item->output()};
  }
}

void RecordingStore::update(int nid, const IntegerTable& table) {
  record("update I " + std::to_string(nid) + tags(table));
  for (const auto& [tag, item] : table)
    integers[{nid, tag}] = item->value();
}

void RecordingStore::update(int id) {
  record("update N " + std::to_string(id));
  const auto it = nodes.find(id);
  // Unlike the table updates, this one does not create a row: an unknown id is an error.
  if (it == nodes.end()) {
    throw ErrorRunTime("RecordingStore::update", "no row");
  }
  // A fixed mark instead of a clock: a row reads 0.0 after insertObject and 1.0 once updated, so
  // results are repeatable.
  it->second.updatedAt = 1.0;
}

// The insert overloads take the row id from each item's own parent rather than from an argument,
// so one table may carry items of several nodes. The number in the log is the offset, not a node
// id.
void RecordingStore::insert(const StringVectorTable& table, int offset) {
  record("insert SV " + std::to_string(offset) + tags(table));
  for (const auto& [tag, item] : table)
    stringVectors[{nidOf(*item, offset), tag}] = item->value();
}

void RecordingStore::insert(const QuantityMatrixTable& table, int offset) {
  record("insert QM " + std::to_string(offset) + tags(table));
  for (const auto& [tag, item] : table) {
    quantityMatrices[{nidOf(*item, offset), tag}] = item->value();
  }
}

void RecordingStore::insert(const QuantityVectorTable& table, int offset) {
  record("insert QV " + std::to_string(offset) + tags(table));
  for (const auto& [tag, item] : table) {
    quantityVectors[{nidOf(*item, offset), tag}] = item->value();
  }
}

void RecordingStore::insert(const IntegerVectorTable& table, int offset) {
  record("insert IV " + std::to_string(offset) + tags(table));
  for (const auto& [tag, item] : table)
    integerVectors[{nidOf(*item, offset), tag}] = item->value();
}

void RecordingStore::insert(const StringTable& table, int offset) {
  record("insert S " + std::to_string(offset) + tags(table));
  for (const auto& [tag, item] : table)
    strings[{nidOf(*item, offset), tag}] = item->value();
}

void RecordingStore::insert(const QuantityTable& table, int offset) {
  record("insert Q " + std::to_string(offset) + tags(table));
  for (const auto& [tag, item] : table) {
    quantities[{nidOf(*item, offset), tag}] = QuantityRow{*item, item->input(), item->output()};
  }
}

void RecordingStore::insert(const IntegerTable& table, int offset) {
  record("insert I " + std::to_string(offset) + tags(table));
  for (const auto& [tag, item] : table)
    integers[{nidOf(*item, offset), tag}] = item->value();
}

// The read overloads log the node id without tags, so the log does not tell which items were
// found.
void RecordingStore::read(int nid, const StringVectorTable& table) {
  record("read SV " + std::to_string(nid));
  readVectors(stringVectors, nid, table);
}

void RecordingStore::read(int nid, const QuantityMatrixTable& table) {
  record("read QM " + std::to_string(nid));
  readVectors(quantityMatrices, nid, table);
}

void RecordingStore::read(int nid, const QuantityVectorTable& table) {
  record("read QV " + std::to_string(nid));
  readVectors(quantityVectors, nid, table);
}

void RecordingStore::read(int nid, const IntegerVectorTable& table) {
  record("read IV " + std::to_string(nid));
  readVectors(integerVectors, nid, table);
}

void RecordingStore::read(int nid, const StringTable& table) {
  record("read S " + std::to_string(nid));
  for (const auto& [tag, item] : table) {
    if (const auto it = strings.find({nid, tag}); it != strings.end()) {
      *item = it->second;
    }
  }
}

void RecordingStore::read(int nid, const QuantityTable& table) {
  record("read Q " + std::to_string(nid));
  for (const auto& [tag, item] : table) {
    if (const auto it = quantities.find({nid, tag}); it != quantities.end()) {
      // As a database row gives it back: number, units and flags.
      item->setUnits(it->second.value.units());
      item->scalar() = it->second.value.value();
      // Both branches are needed, because the item may already carry the input flag from before
      // the read.
      if (it->second.input) {
        item->setInput();
      } else {
        item->clearInput();
      }
      item->output() = it->second.output;
    }
  }
}

void RecordingStore::read(int nid, const IntegerTable& table) {
  record("read I " + std::to_string(nid));
  for (const auto& [tag, item] : table) {
    if (const auto it = integers.find({nid, tag}); it != integers.end()) {
      *item = it->second;
    }
  }
}
