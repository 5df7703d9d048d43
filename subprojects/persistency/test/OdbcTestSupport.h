#pragma once
// Shared pieces of the ODBC store tests: a model class with one item of every
// kind, a raw second connection that looks at the tables behind the store's
// back, and a fixture that starts every test on empty tables.
//
// The tests run against the data source "persistency" of the driver
// manager's user ini file, which the test runner points (ODBCINI) at a data
// source of its own for each back end.

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "vurex/persistency/NodeFactory.h"
#include "vurex/persistency/Object.h"
#include "vurex/persistency/PersistencyOdbc.h"
#include "vurex/test/ScopedEnvironment.h"

// A model with an integer, two strings, two quantities, an integer vector, a
// string vector, a quantity vector and a quantity matrix.
class OdbcTestModel : public Object {
 public:
  OdbcTestModel(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Object(std::move(defaults), id, store, parent, root) {
    typeName_ = "OdbcTestModel";
    addInteger(count);
    addString(name);
    addString(note);
    addQuantity(T);
    addQuantity(P);
    addIntegerVector(iv);
    addStringVector(sv);
    // Nothing in the models registers quantity vectors and matrices; the
    // store handles them all the same.
    quantityVectors_[qv.tag()] = &qv;
    quantityMatrices_[qm.tag()] = &qm;
  }

  Integer count{"count", "a count", 3, this};
  String name{"name", "a name", "alpha", this};
  String note{"note", "a note", "", this};
  Quantity T{"T", "temperature", 25.0, "°C", this};
  Quantity P{"P", "pressure", 2.0, "bar", this};
  IntegerVector iv{"iv", "integers", 3, 7, this};
  StringVector sv{"sv", "texts", 2, "x", this};
  QuantityVector qv{"qv", "flows", 3, Value(1.5, "kmol/s"), this};
  QuantityMatrix qm{"qm", "matrix", 2, 3, Value(1.0, "K"), this};
};

// Registers OdbcTestModel once per process.
void registerOdbcTestModel();

// A root with `children` child models; its range is children + 1.
std::unique_ptr<OdbcTestModel> makeTree(const std::string& tag, int children);

// Reads stored tree `id` back through the node factory.
std::unique_ptr<OdbcTestModel> restoreTree(PersistencyOdbc& store, int id);

// Numbers come back bit for bit on every back end.
void expectSame(double actual, double expected);
// Every item of the two trees holds the same value (numbers bit for bit).
void expectSameValues(const OdbcTestModel& actual, const OdbcTestModel& expected);

// A second connection to the same data source, independent of the store.
class RawDatabase {
 public:
  RawDatabase();
  ~RawDatabase();
  RawDatabase(const RawDatabase&) = delete;
  RawDatabase& operator=(const RawDatabase&) = delete;

  // Executes a statement, its markers bound to `numbers` as doubles; fails
  // the test on an error.
  void exec(const std::string& sql, const std::vector<double>& numbers = {});
  // The integer in the first column of the first row (-1 for NULL).
  int integer(const std::string& sql);
  // The text in the first column of the first row, as UTF-8.
  std::string text(const std::string& sql);
  // Every row of the result, its columns as text joined by "|".
  std::vector<std::string> rows(const std::string& sql);
  // Every row of every table of the store, sorted within each table.
  std::string dump();
  // The number of rows of every table of the store, added up.
  int totalRows();
  bool isPostgreSQL() const { return postgres_; }

 private:
  SQLHANDLE env_ = nullptr;
  SQLHANDLE dbc_ = nullptr;
  bool postgres_ = false;
};

// The store's tables, parents before the tables that refer to them.
inline constexpr const char* storeTables[] = {"N",  "I",   "IV", "IVV", "Q",   "QV", "QVV",
                                              "QM", "QMV", "S",  "SV",  "SVV", "D"};

// For its lifetime, the stores opened by this process work on tables of
// their own, optionally without the table `missing`, while every other
// session sees the store's tables as they are. On a server the stores'
// sessions search a schema of this process's own that holds empty copies of
// the tables (the client library reads the search path from the
// environment). A file database belongs to one build and has no such path:
// there the stores share its tables, and a missing table is renamed away and
// back; a table left away by a killed run is put back when the next test
// starts.
class PrivateTables {
 public:
  explicit PrivateTables(const std::string& missing = "");
  ~PrivateTables();
  PrivateTables(const PrivateTables&) = delete;
  PrivateTables& operator=(const PrivateTables&) = delete;

  // A file database: puts back every table a killed run left renamed away.
  static void putBackTablesLeftAway(RawDatabase& raw);

 private:
  RawDatabase raw_;
  std::string missing_;
  std::string schema_; // the server's private schema, empty on a file database
  std::unique_ptr<ScopedEnvironment> searchPath_;
};

// Every test starts on empty tables.
class OdbcStoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  std::unique_ptr<PersistencyOdbc> store;
};
