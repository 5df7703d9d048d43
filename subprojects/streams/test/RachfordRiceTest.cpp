// The Rachford-Rice split of a binary, whose root has a closed form:
// z1 (K1 - 1) (1 + a (K2 - 1)) + z2 (K2 - 1) (1 + a (K1 - 1)) = 0 gives
// a = -(z1 (K1 - 1) + z2 (K2 - 1)) / ((K1 - 1) (K2 - 1) (z1 + z2)).
// Roots inside (0, 1), beyond it on either side (a negative flash), and
// exactly 0 (the bubble point), where a tolerance relative to the root
// alone would never be met.

#include "../src/PhaseEquilibrium.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct SplitRow {
  double z1, K1, K2;
};

double binaryRoot(const SplitRow& row) {
  const double z2 = 1.0 - row.z1;
  return -(row.z1 * (row.K1 - 1.0) + z2 * (row.K2 - 1.0)) / ((row.K1 - 1.0) * (row.K2 - 1.0));
}

TEST(RachfordRice, BinaryRootsInsideAndBeyondTheUnitInterval) {
  const SplitRow rows[] = {
      {0.5, 2.0, 0.5},  // inside (0, 1)
      {0.3, 4.0, 0.2},  // inside
      {0.95, 3.0, 0.5}, // above 1
      {0.05, 3.0, 0.6}, // below 0
      {0.25, 4.0, 0.0}, // z1 (K1 - 1) = z2: the bubble point, a = 0
  };
  for (const SplitRow& row : rows) {
    SCOPED_TRACE(row.z1);
    const double expected = binaryRoot(row);
    const double a = Vurex::Streams::rachfordRice({row.z1, 1.0 - row.z1}, {row.K1, row.K2});
    EXPECT_NEAR(a, expected, 1e-12 * std::max(1.0, std::fabs(expected)));
  }
}

} // namespace
