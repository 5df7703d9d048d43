#pragma once
// The rows of one stored block as the ODBC store read or last wrote them:
// reads of a restored tree are answered from it, and an update compares the
// tree with it to send only what changed.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vurex/persistency/Persistency.h"

namespace OdbcBlock {

// A row of N, its columns read as the single-row reads read them (NULL
// texts empty, NULL integers -1, NULL times 0, a NULL RANGE 0).
struct NodeRow {
  std::string uuid, tag, description, type;
  int parent = -1, root = -1, range = 0;
  double createdAt = 0.0, updatedAt = 0.0;
};

// Value rows keep NULL apart from every value: the reads refuse some NULLs.
// `rowid` is the data source's own key of the row where it has one (SQLite):
// an update then finds the row in one lookup instead of comparing the tags
// of every row of its node.
struct IntegerRow {
  std::optional<std::string> tag;
  std::optional<int> value;
  std::optional<long long> rowid;
};
struct StringRow {
  std::optional<std::string> tag, value;
  std::optional<long long> rowid;
};
struct QuantityRow {
  std::optional<std::string> tag;
  std::optional<double> value;
  std::optional<std::string> unit;
  std::optional<bool> input, output;
  std::optional<long long> rowid;
};
// A header row of IV, SV, QV or QM with its element rows in id order.
template <class T>
struct VectorRow {
  std::optional<std::string> tag;
  std::optional<int> id;
  std::vector<int> elementIds;
  std::vector<std::optional<T>> elements;
};

// The value rows of one NID, each table in the order the data source
// returned them.
struct NodeValues {
  std::vector<IntegerRow> integers;
  std::vector<StringRow> strings;
  std::vector<QuantityRow> quantities;
  std::vector<VectorRow<int>> integerVectors;
  std::vector<VectorRow<std::string>> stringVectors;
  std::vector<VectorRow<double>> quantityVectors;
  std::vector<VectorRow<double>> quantityMatrices;
};

class Image : public StoreImage {
 public:
  // The block [first, end) of stored ids.
  int first = 0;
  int end = 0;
  // The rows of the block and every row whose PARENT lies in it (a damaged
  // store may have children outside their parent's block), by ID.
  std::map<int, NodeRow> nodes;
  // The IDs of the rows of `nodes` by PARENT, each list in ID order: built
  // once, so that finding a node's children does not scan the whole block.
  std::map<int, std::vector<int>> children;
  // Value rows by NID, for the NIDs of the block.
  std::map<int, NodeValues> values;

  bool contains(int id) const { return first <= id && id < end; }
  // The value rows of `nid` (none when it has none).
  const NodeValues& valuesOf(int nid) const;
};

} // namespace OdbcBlock

#include "vurex/persistency/Tables.h"

namespace OdbcBlock {

// Reads of the items of a table from the value rows of the node `nid`, with
// the same results and failures as the reads from the data source. A number
// that is no finite double fails the read, naming its item and `nid`.
void read(const std::vector<IntegerRow>& rows, const IntegerTable& table);
void read(const std::vector<StringRow>& rows, const StringTable& table);
// `verbosity` is the store's (a missing INPUT is reported at any level).
void read(const std::vector<QuantityRow>& rows, const QuantityTable& table, int verbosity, int nid);
void read(const std::vector<VectorRow<int>>& rows, const IntegerVectorTable& table, int nid);
void read(const std::vector<VectorRow<std::string>>& rows, const StringVectorTable& table, int nid);
void read(const std::vector<VectorRow<double>>& rows, const QuantityVectorTable& table, int nid);
void read(const std::vector<VectorRow<double>>& rows, const QuantityMatrixTable& table, int nid);

// A data source keeps a text only up to its first U+0000, so such a value
// would come back cut: it is refused (ErrorRunTime naming the item) before
// any row of its table is written.
void requireNoNul(const char* function, const StringTable& table);
void requireNoNul(const char* function, const StringVectorTable& table);

} // namespace OdbcBlock
