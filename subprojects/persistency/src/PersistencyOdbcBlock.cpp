// Whole subtrees through the ODBC store: block reads, batched inserts and
// updates that send only what changed.
#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "OdbcBatch.h"
#include "OdbcBlock.h"
#include "OdbcSupport.h"
#include "OdbcTableIo.h"
#include "vurex/persistency/Node.h"
#include "vurex/persistency/Object.h"
#include "vurex/persistency/PersistencyOdbc.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

using namespace OdbcSupport;

namespace {

constexpr int localOffset = 1;

const char* const insertFunction = "PersistencyOdbc::insert";
const char* const updateFunction = "PersistencyOdbc::update";
const char* const blockFunction = "PersistencyOdbc::readBlock";

const Object* objectOf(const Node* node) {
  return dynamic_cast<const Object*>(node);
}

// The objects among `nodes`, in their order.
std::vector<const Object*> objectsOf(const std::vector<Node*>& nodes) {
  std::vector<const Object*> objects;
  for (const Node* node : nodes)
    if (const Object* object = objectOf(node)) objects.push_back(object);
  return objects;
}

// No row is written when a text would be cut at a U+0000.
void requireNoNul(const char* function, const std::vector<const Object*>& objects) {
  for (const Object* object : objects) {
    OdbcBlock::requireNoNul(function, object->strings());
    OdbcBlock::requireNoNul(function, object->stringVectors());
  }
}

// The tables of description `D` of `objects`, in their order.
template <class D>
auto tablesOf(const std::vector<const Object*>& objects) {
  using Table = std::remove_cvref_t<decltype(D::of(*objects.front()))>;
  std::vector<const Table*> tables;
  tables.reserve(objects.size());
  for (const Object* object : objects)
    tables.push_back(&D::of(*object));
  return tables;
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

OdbcTables::Session PersistencyOdbc::session(const char* function) {
  return {hStatement_,
          {[this, function](const std::string& sql) -> const OdbcHandle& {
             return prepared(sql, function);
           },
           dialect_ == Dialect::PostgreSQL,
           [this](const std::string& sql) { prepared_.erase(sql); }},
          function,
          verbosity_ + localOffset,
          exactNumbers(),
          rowKeys(),
          dialect_ != Dialect::SQLite};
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
  auto image = std::make_shared<OdbcBlock::Image>();
  readNodeRows(id, *image);
  const auto top = image->nodes.find(id);
  if (top == image->nodes.end()) return nullptr;
  for (const auto& [rowId, row] : image->nodes)
    if (rowId != row.parent) image->children[row.parent].push_back(rowId);
  image->first = id;
  image->end = id + std::max(top->second.range, 1);
  const std::string a = std::to_string(id), end = std::to_string(image->end);
  // "NID >= a AND NID < end" for a column name.
  const auto within = [&](const std::string& column) {
    return column + " >= " + a + " AND " + column + " < " + end;
  };
  const OdbcTables::Session s = session(blockFunction);
  OdbcTables::forEachScalar(
      [&]<class Item>() { OdbcTables::selectScalars<Item>(s, within("NID"), image->values); });
  OdbcTables::forEachVector(
      [&]<class Item>() { OdbcTables::selectVectors<Item>(s, within("H.NID"), image->values); });
  return image;
}

// The rows of block `id` and those of every child of a node in it, even one
// stored outside the block: the nesting checks must see them.
void PersistencyOdbc::readNodeRows(int id, OdbcBlock::Image& image) {
  const std::string a = std::to_string(id);
  const std::string range = "(SELECT RANGE FROM N WHERE ID = " + a + ")";
  OdbcTables::selectNodes(session(blockFunction),
                          "ID = " + a + " OR (ID > " + a + " AND ID < " + a + " + " + range +
                              ") OR (PARENT >= " + a + " AND PARENT < " + a + " + " + range +
                              ") ORDER BY ID",
                          image.nodes);
}

// --- inserting subtrees --------------------------------------------------------------------

void PersistencyOdbc::insertNodes(const std::vector<Node*>& nodes, int offset) {
  const char* function = insertFunction;
  requireOpen(function);
  forgetBlock();
  if (nodes.empty()) return;
  const std::vector<const Object*> objects = objectsOf(nodes);
  requireNoNul(function, objects);
  const OdbcTables::Session s = session(function);
  OdbcTables::insertNodes(s, {nodes.begin(), nodes.end()}, offset);
  OdbcTables::forEachScalar([&]<class Item>() {
    OdbcTables::insertScalars<Item>(s, tablesOf<OdbcTables::Scalar<Item>>(objects), offset);
  });
  // Vector tables: the header rows, their generated ids read back by NID and
  // TAG (one query per table), then the elements in the same order.
  const int first = nodes.front()->id() - offset;
  const int end = first + nodes.front()->range();
  OdbcTables::forEachVector([&]<class Item>() {
    OdbcTables::insertVectors<Item>(s, tablesOf<OdbcTables::Vector<Item>>(objects), offset, first,
                                    end);
  });
}

// --- updating subtrees ------------------------------------------------------------------------

namespace {

// Every scalar may have changed.
void expectScalars(const std::vector<const Object*>& objects, OdbcTables::Changes& changes) {
  OdbcTables::forEachScalar([&]<class Item>() {
    std::size_t items = 0;
    for (const Object* object : objects)
      items += OdbcTables::Scalar<Item>::of(*object).size();
    changes.scalar<Item>().expectedRows = items;
  });
}

// A node outside every stored block: its values have no rows.
void requireNoScalars(const Object& object) {
  OdbcTables::forEachScalar([&]<class Item>() {
    const auto& table = OdbcTables::Scalar<Item>::of(object);
    if (!table.empty()) OdbcTables::missingRow(updateFunction, *table.begin()->second);
  });
}

// Compares the objects with their rows in `block` (updating the rows); returns
// the NIDs of the nodes whose values changed, in subtree order.
std::vector<int> collectChanges(const std::vector<const Object*>& objects, OdbcBlock::Image* block,
                                OdbcTables::Changes& changes) {
  expectScalars(objects, changes);
  std::vector<int> changed;
  for (const Object* object : objects) {
    const int nid = object->id() - object->offset();
    if (block == nullptr || !block->contains(nid)) {
      requireNoScalars(*object);
      continue;
    }
    if (OdbcTables::compareObject(updateFunction, nid, *object, block->values[nid], changes))
      changed.push_back(nid);
  }
  return changed;
}

} // namespace

void PersistencyOdbc::updateNodes(const std::vector<Node*>& nodes,
                                  std::shared_ptr<StoreImage>& image) {
  const char* function = updateFunction;
  requireOpen(function);
  forgetBlock();
  if (nodes.empty()) return;
  try {
    // The write lock comes before the first statement: before the block is
    // read when it must be, else once something is to be written (an
    // update that changes nothing sends nothing).
    const bool locked = imageOf(*nodes.front(), image);
    const std::vector<const Object*> objects = objectsOf(nodes);
    requireNoNul(function, objects);
    OdbcTables::Changes changes;
    auto* block = static_cast<OdbcBlock::Image*>(image.get());
    const std::vector<int> changed = collectChanges(objects, block, changes);
    if (changed.empty()) return;
    if (!locked) lockIds();
    touchNodes(changed);
    const bool keysStale = OdbcTables::sendChanges(session(function), changes);
    // New element rows have ids the image does not know, and renumbered row
    // keys are no use: the next update reads the block again.
    if (changes.lengthChanged || keysStale) image.reset();
  } catch (const Error&) {
    // Nothing of the transaction may survive a failed update.
    image.reset();
    tearDown();
    throw;
  }
}

bool PersistencyOdbc::imageOf(const Node& top, std::shared_ptr<StoreImage>& image) {
  auto block = std::dynamic_pointer_cast<OdbcBlock::Image>(image);
  const int id = top.id() - top.offset();
  if (block != nullptr && block->contains(id)) {
    image = block;
    return false;
  }
  lockIds();
  image = readBlock(id);
  return true;
}

// The time is the client's clock in whole seconds since 1970 (as the
// creation time), written as a plain number so that every data source
// stores and reads it back as the same double.
void PersistencyOdbc::touchNodes(const std::vector<int>& nids) {
  const char* function = updateFunction;
  std::ostringstream time;
  time.imbue(std::locale::classic());
  time << static_cast<long long>(std::time(nullptr));
  for (std::size_t k = 0; k < nids.size(); k += batchRows) {
    const std::size_t count = std::min(batchRows, nids.size() - k);
    const std::string sql = "UPDATE N SET UPDATED_AT = " + time.str() + " WHERE ID IN (" +
                            OdbcTables::idList(nids, k, count) + ")";
    VUREX_TRACE(verbosity_ + localOffset, 4, function, "sqlcommand = " << sql);
    execDirect(hStatement_, sql, function, OdbcBatch::execText);
    SQLLEN changed = 0;
    check(SQLRowCount(hStatement_.get(), &changed), function,
          "Error in SQLRowCount(hStatement_, &RowCount) ", hStatement_);
    if (changed < static_cast<SQLLEN>(count))
      throw ErrorOdbc(function,
                      (std::string(OdbcBatch::execText) + "(a node row is missing)").c_str());
    closeCursor(hStatement_, function, OdbcBatch::closeText);
  }
}
