/*
 * Backs the restoring of a node tree with three maps that a test fills by hand: node rows keyed by
 * id, and integer and string options keyed by id and tag. A restore looks up a row by its id,
 * finds the children through their parent id and fills the items of the tables it passes in from
 * the option maps. The maps must be filled before a node is created from the store, because a
 * model may read them in its constructor. Writing calls leave the maps as they are.
 */
#pragma once
// A read-only in-memory store for restore tests: node rows, their children
// and stored integer and string options. Everything a restore does not need
// does nothing.

#include "vurex/persistency/Persistency.h"
#include "vurex/persistency/Type.h"
#include "vurex/utility/Error.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testmodels {

class TreeStore : public Persistency {
 public:
  // With only tag and type set, a row hangs below row 0, since parent defaults to 0.
  struct Row {
    std::string tag, type;
    int parent = 0;
  };

  // Rows by stored id; a root is its own parent.
  std::map<int, Row> rows;
  std::map<std::pair<int, std::string>, int> integers;        // (id, tag) -> value
  std::map<std::pair<int, std::string>, std::string> strings; // (id, tag) -> text

  // An unknown id throws instead of leaving the outputs unset. The root is reported as 0 for every
  // row, so the tree's root has to be stored under id 0.
  void retrieveObject(int id, std::string& uuid, std::string& tag, std::string& description,
                      std::string& type, int& parent, int& root, double& createdAt,
                      double& updatedAt) override {
    const auto it = rows.find(id);
    if (it == rows.end()) throw ErrorRunTime("TreeStore::retrieveObject", "Not found");
    uuid.clear();
    tag = it->second.tag;
    description = "restored";
    type = it->second.type;
    parent = it->second.parent;
    root = 0;
    createdAt = updatedAt = 0.0;
  }
  void retrieveChildren(int id, std::vector<std::pair<int, std::string>>& children) override {
    // The map yields ascending ids, so children are appended in id order whatever index their tags
    // carry. The second condition keeps a root, which is its own parent, from being listed as its
    // own child.
    for (const auto& [childId, row] : rows)
      if (row.parent == id && childId != id) children.emplace_back(childId, row.type);
  }
  // The tests store one tree: every later row counts as inside the block.
  int retrieveRange(int id) override { return rows.empty() ? 0 : rows.rbegin()->first - id + 1; }
  // An item with no stored entry for this id and tag keeps the value it had before the call.
  void read(int nid, const IntegerTable& table) override {
    for (const auto& [tag, item] : table) {
      const auto it = integers.find({nid, tag});
      if (it != integers.end()) *item = it->second;
    }
  }
  void read(int nid, const StringTable& table) override {
    for (const auto& [tag, item] : table) {
      const auto it = strings.find({nid, tag});
      if (it != strings.end()) *item = it->second;
    }
  }

  // --- not needed for restoring -------------------------------------------------
  void push_transaction() override {}
  int pop_transaction() override { return 0; }
  void purge(const std::string&, int) override {}
  int countRows(const std::string&, int) override { return 0; }
  int getId() override { return 0; }
  void remove(int, const std::string&) override {}
  int countCID(int, const std::string&) override { return 0; }
  int insertObject(const Node&, int) override { return 0; }
  // Unlike the lookup by id, this one leaves its outputs untouched and does not throw.
  void retrieveObject(const std::string&, int&, std::string&, std::string&, std::string&, int&,
                      int&, double&, double&) override {}
  void removeObject(int) override {}
  void updateVector(int, const StringVectorTable&) override {}
  void updateVector(int, const QuantityMatrixTable&) override {}
  void updateVector(int, const QuantityVectorTable&) override {}
  void updateVector(int, const IntegerVectorTable&) override {}
  void update(int, const StringTable&) override {}
  void update(int, const QuantityTable&) override {}
  void update(int, const IntegerTable&) override {}
  void update(int) override {}
  bool reserved1() override { return false; }
  bool reserved2() override { return false; }
  bool reserved3() override { return false; }
  void insert(const StringVectorTable&, int) override {}
  void insert(const QuantityMatrixTable&, int) override {}
  void insert(const QuantityVectorTable&, int) override {}
  void insert(const IntegerVectorTable&, int) override {}
  void insert(const StringTable&, int) override {}
  void insert(const QuantityTable&, int) override {}
  void insert(const IntegerTable&, int) override {}
  void read(int, const StringVectorTable&) override {}
  void read(int, const QuantityMatrixTable&) override {}
  void read(int, const QuantityVectorTable&) override {}
  void read(int, const IntegerVectorTable&) override {}
  // Quantities are not restored: the items keep the values they already have.
  void read(int, const QuantityTable&) override {}
};

} // namespace testmodels
