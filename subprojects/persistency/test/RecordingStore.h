/*
 * Backs the Persistency interface with public maps that a test can seed, inspect or damage
 * directly. Node rows are found by id, value rows by the pair of node id and tag. Inserts and
 * updates fill the maps, reads copy from them into existing items, and nothing checks that a value
 * row has a node row. The transaction depth is inherited from the base class and changed by
 * push_transaction and pop_transaction.
 */
#pragma once
// An in-memory store for tests: it records every call in order (one text per
// call, e.g. "insert Q 0" or "update I 120") and keeps rows so that trees can
// be read back.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "vurex/persistency/Persistency.h"
#include "vurex/value/Value.h"

class RecordingStore : public Persistency {
 public:
  // One node as stored. Parent and root are stored ids, and the node's block covers id to id +
  // range - 1, so id 120 with range 4 ends at 123.
  struct NodeRow {
    int id = 0;
    std::string uuid, tag, description, type, fullTag;
    int parent = 0, root = 0, range = 0;
    double updatedAt = 0.0;
  };
  // The flags sit beside the value because a plain Value does not carry them.
  struct QuantityRow {
    Vurex::Value value;
    bool input = false;
    bool output = false;
  };
  using Key = std::pair<int, std::string>; // NID, tag

  // Public so that a test can clear it after its set-up and then compare only the calls it is
  // about.
  std::vector<std::string> calls;
  // getId answers at least this (a store whose lower ids are taken).
  int firstFreeId = 0;

  // Lookups go by the map key; the id inside the row is a copy that the store does not consult. A
  // test that adds a row by hand sets both to keep them equal.
  std::map<int, NodeRow> nodes;
  std::map<Key, int> integers;
  std::map<Key, std::string> strings;
  std::map<Key, QuantityRow> quantities;
  std::map<Key, std::vector<int>> integerVectors;
  std::map<Key, std::vector<std::string>> stringVectors;
  std::map<Key, std::vector<Vurex::Value>> quantityVectors;
  // Elements only, in the item's flat order; the numbers of rows and columns are not stored.
  std::map<Key, std::vector<Vurex::Value>> quantityMatrices;

  // Number of transactions still open; 0 when each push has been popped.
  int depth() const { return transactionDepth_; }
  // The recorded calls that start with `prefix`.
  std::vector<std::string> callsStartingWith(const std::string& prefix) const;

  void push_transaction() override;
  int pop_transaction() override;
  void lockIds() override;
  void purge(const std::string& table, int id) override;
  int countRows(const std::string& table, int id) override;
  int getId() override;
  void remove(int id, const std::string& table) override;
  int countCID(int nid, const std::string& table) override;
  int insertObject(const Node& node, int offset) override;
  void retrieveObject(const std::string& uuid, int& id, std::string& tag, std::string& description,
                      std::string& type, int& parent, int& root, double& createdAt,
                      double& updatedAt) override;
  void retrieveObject(int id, std::string& uuid, std::string& tag, std::string& description,
                      std::string& type, int& parent, int& root, double& createdAt,
                      double& updatedAt) override;
  void retrieveChildren(int id, std::vector<std::pair<int, std::string>>& children) override;
  int retrieveRange(int id) override;
  void removeObject(int id) override;
  void updateVector(int nid, const StringVectorTable& table) override;
  void updateVector(int nid, const QuantityMatrixTable& table) override;
  void updateVector(int nid, const QuantityVectorTable& table) override;
  void updateVector(int nid, const IntegerVectorTable& table) override;
  void update(int nid, const StringTable& table) override;
  void update(int nid, const QuantityTable& table) override;
  void update(int nid, const IntegerTable& table) override;
  void update(int id) override;
  // These three answer false and, unlike the other overrides, leave no trace in the log.
  bool reserved1() override { return false; }
  bool reserved2() override { return false; }
  bool reserved3() override { return false; }
  void insert(const StringVectorTable& table, int offset) override;
  void insert(const QuantityMatrixTable& table, int offset) override;
  void insert(const QuantityVectorTable& table, int offset) override;
  void insert(const IntegerVectorTable& table, int offset) override;
  void insert(const StringTable& table, int offset) override;
  void insert(const QuantityTable& table, int offset) override;
  void insert(const IntegerTable& table, int offset) override;
  void read(int nid, const StringVectorTable& table) override;
  void read(int nid, const QuantityMatrixTable& table) override;
  void read(int nid, const QuantityVectorTable& table) override;
  void read(int nid, const IntegerVectorTable& table) override;
  void read(int nid, const StringTable& table) override;
  void read(int nid, const QuantityTable& table) override;
  void read(int nid, const IntegerTable& table) override;

 private:
  // Called at the start of an override, before lookups that may throw.
  void record(const std::string& call) { calls.push_back(call); }
};
