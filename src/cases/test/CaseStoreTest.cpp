// Every instantiable case of the catalogue through the ODBC store, by
// invariants: every item reads back bit for bit as it was stored (after
// "new" and after a calculation and its update), each table holds one row
// per item and element of the tree, the elements of a vector have
// consecutive ids, an update after no change sends no statement, and a
// failed command leaves every table as it was. Runs against the data source
// "persistency" of the ini file that ODBCINI names (one per back end).

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CaseCatalogueTable.h"
#include "CaseTestSupport.h"
#include "vurex/persistency/Object.h"
#include "vurex/persistency/PersistencyOdbc.h"
#include "vurex/test/ErrorMessage.h"
#include "vurex/test/OdbcLeakSuppressions.h"

namespace {

using casetest::CaseTest;

// A second connection that reads the tables behind the store's back.
class Tables {
 public:
  Tables() {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    const std::string user = setting("PERSISTENCY_USER"),
                      password = setting("PERSISTENCY_PASSWORD");
    const SQLRETURN result =
        SQLConnect(dbc_, (SQLCHAR*)"persistency", SQL_NTS, (SQLCHAR*)user.c_str(), SQL_NTS,
                   (SQLCHAR*)password.c_str(), SQL_NTS);
    EXPECT_TRUE(result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO) << "connect";
  }
  ~Tables() {
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }
  Tables(const Tables&) = delete;
  Tables& operator=(const Tables&) = delete;

  // Every row of the result, its columns as text joined by "|".
  std::vector<std::string> rows(const std::string& sql) {
    SQLHANDLE statement = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement);
    const SQLRETURN result = SQLExecDirect(statement, (SQLCHAR*)sql.c_str(), SQL_NTS);
    EXPECT_TRUE(result == SQL_SUCCESS || result == SQL_NO_DATA) << sql;
    SQLSMALLINT columns = 0;
    SQLNumResultCols(statement, &columns);
    std::vector<std::string> found;
    while (SQLFetch(statement) == SQL_SUCCESS) {
      std::string row;
      for (SQLSMALLINT c = 1; c <= columns; ++c) {
        std::array<char, 1024> buffer{};
        SQLLEN indicator = 0;
        SQLGetData(statement, static_cast<SQLUSMALLINT>(c), SQL_C_CHAR, buffer.data(),
                   buffer.size(), &indicator);
        row += (c == 1 ? "" : "|") +
               (indicator == SQL_NULL_DATA ? std::string("NULL") : std::string(buffer.data()));
      }
      found.push_back(row);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return found;
  }
  long count(const std::string& sql) {
    const auto found = rows(sql);
    return found.empty() ? -1 : std::stol(found.front());
  }
  // Every row of every table, sorted within each table.
  std::string dump() {
    std::string text;
    for (const char* table :
         {"N", "I", "IV", "IVV", "Q", "QV", "QVV", "QM", "QMV", "S", "SV", "SVV"}) {
      std::vector<std::string> all = rows(std::string("SELECT * FROM ") + table);
      std::sort(all.begin(), all.end());
      text += std::string("-- ") + table + "\n";
      for (const std::string& row : all)
        text += row + "\n";
    }
    return text;
  }

 private:
  static std::string setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "zq";
  }
  SQLHANDLE env_ = nullptr;
  SQLHANDLE dbc_ = nullptr;
};

// What the store keeps of a number: the replacements of sanitizeDouble for
// scalars, and for vector elements those of numbers that are not finite
// (which the same function gives).
double kept(double x) {
  sanitizeDouble(x);
  return x;
}

bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The items and elements of a tree, table by table.
struct ItemCounts {
  long nodes = 0, i = 0, s = 0, q = 0, iv = 0, ivv = 0, sv = 0, svv = 0, qv = 0, qvv = 0, qm = 0,
       qmv = 0;
};

void countItems(const Node& node, ItemCounts& c) {
  ++c.nodes;
  if (const auto* object = dynamic_cast<const Object*>(&node)) {
    c.i += static_cast<long>(object->integers().size());
    c.s += static_cast<long>(object->strings().size());
    c.q += static_cast<long>(object->quantities().size());
    c.iv += static_cast<long>(object->integerVectors().size());
    c.sv += static_cast<long>(object->stringVectors().size());
    c.qv += static_cast<long>(object->quantityVectors().size());
    c.qm += static_cast<long>(object->quantityMatrices().size());
    for (const auto& [tag, item] : object->integerVectors())
      c.ivv += static_cast<long>(item->size());
    for (const auto& [tag, item] : object->stringVectors())
      c.svv += static_cast<long>(item->size());
    for (const auto& [tag, item] : object->quantityVectors())
      c.qvv += static_cast<long>(item->size());
    for (const auto& [tag, item] : object->quantityMatrices())
      c.qmv += static_cast<long>(item->size());
  }
  for (const auto& [tag, child] : node.children())
    countItems(*child, c);
}

template <class V>
bool sameNumbers(const V& actual, const V& expected) {
  if (actual.size() != expected.size()) return false;
  for (std::size_t k = 0; k < expected.size(); ++k)
    if (!sameBits(actual.value()[k].value(), kept(expected.value()[k].value()))) return false;
  return true;
}

// Every item of every node of `tree`, read back through the store (as one
// block, as a restore reads it) into a copy whose value was overwritten,
// holds what the store keeps of the item. A restored model may compute some
// items again from others, so the store's reads are checked, not a restore.
void expectStoreReadsBack(PersistencyOdbc& store, Node& tree) {
  const double unread = std::nan("");
  const BlockRead block(store, tree.id() - tree.offset());
  for (Node* node : tree.subtree()) {
    const auto* object = dynamic_cast<const Object*>(node);
    if (object == nullptr) continue;
    const int nid = node->id() - node->offset();
    for (const auto& [tag, item] : object->integers()) {
      Integer copy(*item);
      copy = -123456789;
      store.read(nid, IntegerTable{{tag, &copy}});
      EXPECT_EQ(copy.value(), item->value()) << item->fullTag();
    }
    for (const auto& [tag, item] : object->strings()) {
      String copy(*item);
      copy = "(unread)";
      store.read(nid, StringTable{{tag, &copy}});
      EXPECT_EQ(copy.value(), item->value()) << item->fullTag();
    }
    for (const auto& [tag, item] : object->quantities()) {
      Quantity copy(item->tag(), "", static_cast<const Vurex::Value&>(*item), nullptr);
      copy.scalar() = unread;
      store.read(nid, QuantityTable{{tag, &copy}});
      EXPECT_TRUE(sameBits(copy.value(), kept(item->value())) &&
                  copy.unitString() == item->unitString())
          << item->fullTag();
    }
    for (const auto& [tag, item] : object->integerVectors()) {
      IntegerVector copy(*item);
      copy.value().assign(copy.size(), -123456789);
      store.read(nid, IntegerVectorTable{{tag, &copy}});
      EXPECT_EQ(copy.value(), item->value()) << item->fullTag();
    }
    for (const auto& [tag, item] : object->stringVectors()) {
      StringVector copy(*item);
      copy.value().assign(copy.size(), "(unread)");
      store.read(nid, StringVectorTable{{tag, &copy}});
      EXPECT_EQ(copy.value(), item->value()) << item->fullTag();
    }
    for (const auto& [tag, item] : object->quantityVectors()) {
      QuantityVector copy(*item);
      for (std::size_t k = 0; k < copy.size(); ++k)
        copy[k].scalar() = unread;
      store.read(nid, QuantityVectorTable{{tag, &copy}});
      EXPECT_TRUE(sameNumbers(copy, *item)) << item->fullTag();
    }
    for (const auto& [tag, item] : object->quantityMatrices()) {
      QuantityMatrix copy(*item);
      for (std::size_t k = 0; k < copy.size(); ++k)
        copy[k].scalar() = unread;
      store.read(nid, QuantityMatrixTable{{tag, &copy}});
      EXPECT_TRUE(sameNumbers(copy, *item)) << item->fullTag();
    }
  }
}

void expectRowsOfTree(Tables& tables, const Node& tree) {
  ItemCounts c;
  countItems(tree, c);
  const std::map<std::string, long> expected = {
      {"N", c.nodes}, {"I", c.i},     {"S", c.s},   {"Q", c.q},     {"IV", c.iv}, {"IVV", c.ivv},
      {"SV", c.sv},   {"SVV", c.svv}, {"QV", c.qv}, {"QVV", c.qvv}, {"QM", c.qm}, {"QMV", c.qmv}};
  for (const auto& [table, rows] : expected)
    EXPECT_EQ(tables.count("SELECT COUNT(*) FROM " + table), rows) << table;
  for (const auto& [elements, key] : {std::pair{"IVV", "VID"}, std::pair{"SVV", "VID"},
                                      std::pair{"QVV", "VID"}, std::pair{"QMV", "MID"}}) {
    EXPECT_EQ(tables.count(std::string("SELECT COUNT(*) FROM (SELECT ") + key + " FROM " +
                           elements + " GROUP BY " + key +
                           " HAVING MAX(ID) - MIN(ID) + 1 <> COUNT(*)) G"),
              0)
        << elements;
  }
}

std::unique_ptr<Node> restore(PersistencyOdbc& store, const std::string& type, int id) {
  return NodeFactory::create(type, Defaults("", ""), id, &store, nullptr, nullptr);
}

// The first quantity of the tree in pre-order, with its node.
std::pair<Node*, Quantity*> firstQuantity(Node& tree) {
  for (Node* node : tree.subtree())
    if (auto* object = dynamic_cast<Object*>(node); object && !object->quantities().empty())
      return {node, object->quantities().begin()->second};
  return {nullptr, nullptr};
}

class CatalogueStoreTest : public CaseTest {};

TEST_F(CatalogueStoreTest, EveryCatalogueCaseRoundTripsThroughTheStore) {
  Tables tables;
  for (const casecatalogue::Entry& entry : casecatalogue::entries) {
    if (!entry.instantiable) continue;
    SCOPED_TRACE(entry.name);
    auto store = std::make_unique<PersistencyOdbc>("persistency");
    store->purgeAll();
    auto made = casetest::newCase(entry.name);

    // "new": stored and read back.
    const int id = made->insert(*store);
    expectRowsOfTree(tables, *made);
    expectStoreReadsBack(*store, *made);
    auto restored = restore(*store, entry.name, id);

    // An update of the tree as read, without a change, sends nothing.
    const StatementCounts before = PersistencyOdbc::statementCounts();
    restored->update(*store);
    const StatementCounts sent = PersistencyOdbc::statementCounts() - before;
    EXPECT_EQ(sent.statements() + sent.prepares + sent.fetches, 0);

    // "calculate": the results written by an update read back as they are.
    made->calculate(0);
    made->update(*store);
    expectRowsOfTree(tables, *made);
    expectStoreReadsBack(*store, *made);

    // A failed update (a value without its row) leaves every table as it was.
    const auto [node, quantity] = firstQuantity(*made);
    ASSERT_NE(quantity, nullptr);
    tables.rows("DELETE FROM Q WHERE NID = " + std::to_string(node->id() - node->offset()) +
                " AND TAG = '" + quantity->tag() + "'");
    const std::string dump = tables.dump();
    quantity->scalar() = quantity->value() + 1.0;
    EXPECT_NE(messageOf([&] { made->update(*store); }), "");
    store.reset();
    EXPECT_EQ(tables.dump(), dump);
  }
}

} // namespace
