// The unit-type bounds table through the store: every fed host flowsheet of
// the table stored, each probed input written into its row as a user editing
// the store would, the host read back and calculated, its answer written
// back. The outcome is that of the unit in process: an error of the unit
// naming the item where the bounds refuse the value, otherwise the value
// taken; nothing thrown, and no NULL or non-finite number in the host's
// stored rows afterwards (the probed row itself excepted: it holds what the
// user wrote). Of a list or matrix of quantities the first element is
// probed. The probes are 0, a negative value, 1e30 and an infinity; a
// NaN has no stored form (SQLite keeps it as NULL). An infinity, as a NULL,
// is no double the store can give: the read refuses it, naming the item.
// Runs against the data source "persistency" of the ini file that ODBCINI
// names (SQLite: the infinity is written as the literal 9e999).

#include "InputBoundsUnitTypeTable.h"

#include "vurex/persistency/PersistencyOdbc.h"
#include "vurex/test/EndToEnd.h"
#include "vurex/test/OdbcLeakSuppressions.h"

#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace storedinputboundsunittypetest {
namespace {

using casetest::CaseTest;
using namespace inputboundsunittype;

// The probes a store can hold, as SQL literals.
struct StoredProbe {
  double value;
  const char* literal;
};
const StoredProbe storedProbes[] = {{0.0, "0"}, {-1.0, "-1"}, {1e30, "1e30"}, {inf, "9e999"}};

// The rows of a stored host, read and changed from a second connection.
class HostRows {
 public:
  explicit HostRows(int id) : id_(std::to_string(id)) { EXPECT_TRUE(tables_.connected()); }

  // The condition that picks the item at `path` ("A", "outSplit[1]",
  // "permeance[0]") of the host's unit U: the row in Q of a quantity of the
  // unit (an element of a list of quantities included), or the element's row
  // in QVV or QMV of a vector or matrix (elements in order of their ids, a
  // matrix column by column as `unit` holds it).
  std::string where(const VertexBase& unit, const std::string& path) {
    const std::string node =
        "(SELECT ID FROM N WHERE ROOT = " + id_ + " AND FULLTAG = '" + rootTag() + ":U')";
    const std::size_t bracket = path.find('[');
    if (unit.quantities().count(path) != 0)
      return "Q WHERE NID = " + node + " AND TAG = '" + path + "'";
    const std::string tag = path.substr(0, bracket);
    const std::size_t second = path.find('[', bracket + 1);
    const std::size_t i = std::stoul(path.substr(bracket + 1));
    std::size_t flat = i;
    std::string table = "QVV", owner = "QV", key = "VID";
    if (second != std::string::npos) {
      flat = i + std::stoul(path.substr(second + 1)) * unit.quantityMatrices().at(tag)->rows();
      table = "QMV", owner = "QM", key = "MID";
    }
    return table + " WHERE ID = (SELECT ID FROM " + table + " WHERE " + key +
           " = (SELECT ID FROM " + owner + " WHERE NID = " + node + " AND TAG = '" + tag +
           "') ORDER BY ID LIMIT 1 OFFSET " + std::to_string(flat) + ")";
  }

  void write(const VertexBase& unit, const std::string& path, const std::string& literal) {
    const std::string row = where(unit, path);
    ASSERT_EQ(tables_.integer("SELECT COUNT(*) FROM " + row), 1) << path;
    const std::string table = row.substr(0, row.find(' '));
    ASSERT_TRUE(
        tables_.exec("UPDATE " + table + " SET VALUE = " + literal + row.substr(row.find(' '))));
  }

  // The stored numbers of the host that are NULL or not finite, the row of
  // `path` excepted.
  long nonFinite(const VertexBase& unit, const std::string& path) {
    const std::string bad = "(VALUE IS NULL OR VALUE <> VALUE OR VALUE > 1.7976931348623157e308 "
                            "OR VALUE < -1.7976931348623157e308)";
    const std::string nodes = "(SELECT ID FROM N WHERE ROOT = " + id_ + ")";
    const std::string row = where(unit, path);
    const std::string table = row.substr(0, row.find(' '));
    const std::string probed = " AND NOT (" + row.substr(row.find("WHERE ") + 6) + ")";
    long found = tables_.integer("SELECT COUNT(*) FROM Q WHERE NID IN " + nodes + " AND " + bad +
                                 (table == "Q" ? probed : std::string()));
    found +=
        tables_.integer("SELECT COUNT(*) FROM QVV WHERE VID IN (SELECT ID FROM QV WHERE NID IN " +
                        nodes + ") AND " + bad + (table == "QVV" ? probed : std::string()));
    found +=
        tables_.integer("SELECT COUNT(*) FROM QMV WHERE MID IN (SELECT ID FROM QM WHERE NID IN " +
                        nodes + ") AND " + bad + (table == "QMV" ? probed : std::string()));
    return found;
  }

 private:
  std::string rootTag() {
    const auto tags = tables_.numbers("SELECT FULLTAG, ID FROM N WHERE ID = " + id_);
    return tags.empty() ? std::string() : tags.begin()->first;
  }
  std::string id_;
  endToEnd::StoreReader tables_;
};

std::unique_ptr<flowsheettest::TestFlowSheet> restored(Persistency& store, int id) {
  std::unique_ptr<Node> node =
      NodeFactory::create("TestFlowSheet", Defaults(), id, &store, nullptr, nullptr);
  auto* host = dynamic_cast<flowsheettest::TestFlowSheet*>(node.get());
  if (host == nullptr) throw std::runtime_error("the stored host is no test flowsheet");
  node.release();
  return std::unique_ptr<flowsheettest::TestFlowSheet>(host);
}

class StoredInputBoundsUnitTypeTest : public BoundsHostTest {};

TEST_F(StoredInputBoundsUnitTypeTest, EveryInputOfEveryFedUnitTypeOutsideItsRangeInTheStore) {
  PersistencyOdbc store("persistency");
  int rows = 0;
  for (const auto& [type, fixture] : fixtures()) {
    // A zone's rows take a minute through the store, its rows in process
    // stand for them.
    if (type == "Zone") continue;
    SCOPED_TRACE(type);
    store.purgeAll();
    Host host(NodeFactory::typeDescriptor(type), fixture);
    host.fs->calculate(0);
    ASSERT_TRUE(host.unit->errors().empty()) << host.unit->errors().front();
    const int id = host.fs->insert(store);
    HostRows stored(id);
    std::set<std::string> lists;
    for (const std::string& path : probedItems(*host.unit)) {
      // The first element of a list or matrix of quantities stands for the
      // others, which the rows in process probe each.
      const std::string tag = path.substr(0, path.find('['));
      if (tag != path && !lists.insert(tag).second) continue;
      const double kept = host.unit->Q(path).value();
      char keptLiteral[32];
      std::snprintf(keptLiteral, sizeof keptLiteral, "%.17g", kept);
      for (const StoredProbe& probe : storedProbes) {
        SCOPED_TRACE(path + " = " + probe.literal);
        ++rows;
        stored.write(*host.unit, path, probe.literal);
        try {
          if (!std::isfinite(probe.value)) {
            try {
              restored(store, id);
              ADD_FAILURE() << "read";
            } catch (const Error& e) {
              EXPECT_NE(e.message().find("Could not read VALUE field in Q"), std::string::npos)
                  << e.message();
              EXPECT_NE(e.message().find(":U:" + tag), std::string::npos) << e.message();
            }
            stored.write(*host.unit, path, keptLiteral);
            continue;
          }
          auto read = restored(store, id);
          auto& unit = dynamic_cast<VertexBase&>(read->at("U"));
          Vurex::Value& item = unit.Q(path);
          EXPECT_TRUE(item.value() == probe.value) << "read back as " << item.value();
          // The outcome in process: the bounds of the unit before the store.
          const bool refused = declaredRefused(*host.unit, host.unit->Q(path), probe.value);
          EXPECT_NO_THROW(read->calculate(0));
          if (refused) {
            EXPECT_TRUE(namesItem(unit.errors(), path))
                << (unit.errors().empty() ? "no error" : unit.errors().front());
          }
          read->update(store);
        } catch (const Error& e) {
          ADD_FAILURE() << "raised: " << e.message();
        }
        EXPECT_EQ(stored.nonFinite(*host.unit, path), 0);
        stored.write(*host.unit, path, keptLiteral);
      }
    }
  }
  EXPECT_GT(rows, 100);
}

} // namespace
} // namespace storedinputboundsunittypetest
