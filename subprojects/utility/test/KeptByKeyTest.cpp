// A kept value is found only by a key equal in every field to the one it was
// kept with; the oldest makes room; a fill that throws keeps nothing.

#include "vurex/utility/KeptByKey.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace keptbykey {
namespace {

using Vurex::Utility::KeptByKey;

struct Key {
  unsigned revision;
  std::string model;
  double T;
  bool operator==(const Key&) const = default;
};

// Keeps keys 0..n-1 (T = 100 k), each value the key's T, then looks `probe` up.
struct Row {
  const char* name;
  int kept;
  Key probe;
  bool found;
};

TEST(KeptByKeyTest, FoundOnlyByAnEqualKeyWhileKept) {
  const Row rows[] = {
      {"equal key", 2, {1, "PR", 100.0}, true},
      {"other revision", 2, {2, "PR", 100.0}, false},
      {"other model", 2, {1, "RKS", 100.0}, false},
      {"other T", 2, {1, "PR", 100.5}, false},
      {"newest of a full store", 4, {1, "PR", 300.0}, true},
      {"oldest of a full store", 4, {1, "PR", 0.0}, true},
      {"oldest made room", 5, {1, "PR", 0.0}, false},
      {"second oldest stays", 5, {1, "PR", 100.0}, true},
  };
  for (const Row& row : rows) {
    KeptByKey<Key, double, 4> store;
    for (int k = 0; k < row.kept; ++k)
      store.findOrFill({1, "PR", 100.0 * k}, [&](double& v) { v = 100.0 * k; });
    const double* value = store.find(row.probe);
    ASSERT_EQ(value != nullptr, row.found) << row.name;
    if (value != nullptr) {
      EXPECT_EQ(*value, row.probe.T) << row.name;
    }
  }
}

TEST(KeptByKeyTest, FillRunsOnlyWhereNothingIsKept) {
  KeptByKey<int, std::vector<int>> memo;
  int fills = 0;
  const auto fill = [&](std::vector<int>& v) {
    ++fills;
    v.assign(3, fills);
  };
  memo.findOrFill(7, fill);
  EXPECT_EQ(memo.findOrFill(7, fill), std::vector<int>(3, 1));
  EXPECT_EQ(memo.findOrFill(8, fill), std::vector<int>(3, 2));
  EXPECT_EQ(memo.find(7), nullptr); // one place: the last key only
  EXPECT_EQ(fills, 2);
  memo.clear();
  EXPECT_EQ(memo.find(8), nullptr);
}

TEST(KeptByKeyTest, AFillThatThrowsKeepsNothing) {
  KeptByKey<int, double> memo;
  memo.findOrFill(1, [](double& v) { v = 1.0; });
  EXPECT_THROW(memo.findOrFill(2, [](double&) { throw std::runtime_error("no value"); }),
               std::runtime_error);
  EXPECT_EQ(memo.find(2), nullptr);
  EXPECT_EQ(memo.find(1), nullptr); // its place was taken first
}

} // namespace
} // namespace keptbykey
