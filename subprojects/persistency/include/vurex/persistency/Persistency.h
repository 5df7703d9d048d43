#pragma once
// Persistency: the abstract store of object trees.
//
// A store maps nodes to rows of its node table N and value items to rows of
// its value tables (I, IV, Q, QV, QM, S, SV and their element tables). It owns
// nothing in memory: the objects, their tables and their items stay the
// caller's. Ids:
//   - every node has an in-memory id (Persistent::id) and, once stored, a
//     stored id, the ID of its row in N; offset = in-memory id - stored id;
//   - a stored root owns the contiguous block of stored ids
//     [ID, ID + RANGE), holding its own row and those of its descendants;
//   - NID is the stored id of the node that owns a value row.
// Conventions every implementation keeps:
//   - `insert` takes an offset and derives the NID of each row from the
//     item's parent (parent's id - offset); `update`, `updateVector` and
//     `read` take the NID itself;
//   - a read never creates or removes an item: stored rows whose tag has no
//     item are skipped, items without a stored row keep their value;
//   - value operations run inside the caller's transaction;
//   - failures are thrown (as Error), never returned as codes.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vurex/persistency/Tables.h"
#include "vurex/utility/Diagnostic.h"

class Node;

// What a store knows of the rows of one stored block as it last read or
// wrote them. Only the store that made it understands it; the tree keeps it
// between commands so that an update can send only what changed.
class StoreImage {
 public:
  virtual ~StoreImage() = default;
};

class Persistency : public Diagnostic {
 public:
  Persistency() = default;
  virtual ~Persistency() = default;

  Persistency(const Persistency&) = delete;
  Persistency& operator=(const Persistency&) = delete;

  // --- transactions -------------------------------------------------------
  // Opens one more nesting level; the work of the outermost level becomes
  // durable only when it is closed.
  virtual void push_transaction() = 0;
  // Closes one level (closing the outermost commits) and returns the depth
  // left: 0 after the outermost, and 0 when none was open.
  virtual int pop_transaction() = 0;

  // Takes the store's write lock inside the current transaction, so that no
  // other writer allocates ids or changes rows until that transaction ends:
  // two processes inserting trees at the same time never get overlapping id
  // ranges, and a transaction that first reads and then writes never waits
  // for a writer that waits for it. Every writing transaction calls it right
  // after its outermost push_transaction (before getId when inserting). A
  // store without concurrent writers needs no lock; the default does nothing.
  virtual void lockIds() {}

  // --- node table and id ranges -------------------------------------------
  // Removes from `table` the rows of stored object `id` (in N the row with
  // that ID, elsewhere the rows with that NID); -1 removes every row.
  virtual void purge(const std::string& table, int id) = 0;
  // Number of rows of `table` whose ID is `id`.
  virtual int countRows(const std::string& table, int id) = 0;
  // The next free stored id: one past the end of the highest id range in N,
  // 0 when N is empty.
  virtual int getId() = 0;
  // Removes the rows of `table` whose ID is `id`.
  virtual void remove(int id, const std::string& table) = 0;
  // Number of rows of `table` whose NID is `nid`.
  virtual int countCID(int nid, const std::string& table) = 0;
  // Writes the node's own row with ID = node.id() - offset (parent and root
  // ids likewise shifted; a root is its own parent) and returns that ID.
  virtual int insertObject(const Node& node, int offset) = 0;
  // Reads the row with that UUID.
  virtual void retrieveObject(const std::string& uuid, int& id, std::string& tag,
                              std::string& description, std::string& type, int& parent, int& root,
                              double& createdAt, double& updatedAt) = 0;
  // Reads the row with that stored id; fails when there is none or several.
  virtual void retrieveObject(int id, std::string& uuid, std::string& tag, std::string& description,
                              std::string& type, int& parent, int& root, double& createdAt,
                              double& updatedAt) = 0;
  // Appends (stored id, type name) of the children of stored object `id`,
  // ascending by id, without the object itself.
  virtual void retrieveChildren(int id, std::vector<std::pair<int, std::string>>& children) = 0;
  // The RANGE of stored object `id`: the number of ids its block holds,
  // starting at `id`. Fails when there is no such row.
  virtual int retrieveRange(int id) = 0;
  // Removes the stored object with its whole id range from every table.
  virtual void removeObject(int id) = 0;

  // --- updates of stored values (by NID) -----------------------------------
  virtual void updateVector(int nid, const StringVectorTable& table) = 0;
  virtual void updateVector(int nid, const QuantityMatrixTable& table) = 0;
  virtual void updateVector(int nid, const QuantityVectorTable& table) = 0;
  virtual void updateVector(int nid, const IntegerVectorTable& table) = 0;
  virtual void update(int nid, const StringTable& table) = 0;
  virtual void update(int nid, const QuantityTable& table) = 0;
  virtual void update(int nid, const IntegerTable& table) = 0;
  // Sets the update time of row `id` of N to now.
  virtual void update(int id) = 0;

  // Reserved for other back ends; nothing in the system calls them, and a
  // store that has no use for them answers false.
  virtual bool reserved1() = 0;
  virtual bool reserved2() = 0;
  virtual bool reserved3() = 0;

  // --- insertion of value rows (NID = item's parent id - offset) -----------
  virtual void insert(const StringVectorTable& table, int offset) = 0;
  virtual void insert(const QuantityMatrixTable& table, int offset) = 0;
  virtual void insert(const QuantityVectorTable& table, int offset) = 0;
  virtual void insert(const IntegerVectorTable& table, int offset) = 0;
  virtual void insert(const StringTable& table, int offset) = 0;
  virtual void insert(const QuantityTable& table, int offset) = 0;
  virtual void insert(const IntegerTable& table, int offset) = 0;

  // --- reading stored values into the items of a table (by NID) ------------
  virtual void read(int nid, const StringVectorTable& table) = 0;
  virtual void read(int nid, const QuantityMatrixTable& table) = 0;
  virtual void read(int nid, const QuantityVectorTable& table) = 0;
  virtual void read(int nid, const IntegerVectorTable& table) = 0;
  virtual void read(int nid, const StringTable& table) = 0;
  virtual void read(int nid, const QuantityTable& table) = 0;
  virtual void read(int nid, const IntegerTable& table) = 0;

  // --- whole subtrees --------------------------------------------------------
  // Writes the rows of `nodes` (a subtree in pre-order, its top first, every
  // node already given `offset`) inside the caller's transaction. The
  // default writes node by node through Node::insert(store, offset).
  virtual void insertNodes(const std::vector<Node*>& nodes, int offset);
  // Writes the values of `nodes` (a subtree in pre-order, its top first)
  // inside the caller's transaction, taking the write lock (lockIds) before
  // its first statement. `image` is
  // what the store held of the block when it was last read or written (null
  // when unknown); a store that writes only what changed keeps it up to date
  // or resets it. The default takes the lock and rewrites every value
  // through Node::update(store, offset); it leaves `image` alone.
  virtual void updateNodes(const std::vector<Node*>& nodes, std::shared_ptr<StoreImage>& image);
  // Between beginBlockRead(id) and the matching endBlockRead a store may
  // answer the reads of the rows of stored block `id` (its node rows, the
  // rows of its children and its value rows) from one read of the whole
  // block. Returns that read as an image, or null. Pairs nest; BlockRead
  // pairs them.
  virtual std::shared_ptr<StoreImage> beginBlockRead(int /*id*/) { return nullptr; }
  virtual void endBlockRead() {}

  // --- services built on the operations above ------------------------------
  // Empties every table inside one transaction (element tables before their
  // header tables, N last); returns the depth left by the closing pop.
  int purgeAll();
  // The stored value of integer item `tag` of stored object `nid`, -1 when
  // there is none (a stored negative value reads the same).
  int readInteger(int nid, const std::string& tag);
  // The stored value of string item `tag` of stored object `nid`, empty when
  // there is none.
  std::string readString(int nid, const std::string& tag);

 protected:
  // Nesting depth of push_transaction / pop_transaction.
  int transactionDepth_ = 0;
};

// Reads of one stored block, from construction to destruction.
class BlockRead {
 public:
  BlockRead(Persistency& store, int id) : store_(store), image_(store.beginBlockRead(id)) {}
  ~BlockRead() { store_.endBlockRead(); }
  BlockRead(const BlockRead&) = delete;
  BlockRead& operator=(const BlockRead&) = delete;
  const std::shared_ptr<StoreImage>& image() const { return image_; }

 private:
  Persistency& store_;
  std::shared_ptr<StoreImage> image_;
};

// Replaces in place a number that a database cannot be relied on to store:
// +-inf become +-8.988465674311579e307 (half the largest double), NaN becomes
// 0. Every finite number, subnormals included, is left unchanged: a stored
// value is read back as it was written. Stores apply it to quantities before
// writing; a read refuses what is not a finite number.
void sanitizeDouble(double& x);
