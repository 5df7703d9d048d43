// Filling the whole Jacobian from the residuals' derivatives, and the size of
// the sparse storage.

#include "vurex/core/JacobianMatrix.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace jacobianfilltest {

namespace {

using Vurex::Value;

const double nan = std::numeric_limits<double>::quiet_NaN();

// n residuals under a state of n directions, with derivatives set one by one.
class Residuals {
 public:
  explicit Residuals(int n) : residuals_(n, Value(0.0)) { pushActiveState(n); }
  ~Residuals() { popActiveState(); }
  Residuals(const Residuals&) = delete;
  Residuals& operator=(const Residuals&) = delete;

  void set(int i, int column, double d) { residuals_[i].scalar().setDerivative(column, d); }
  const std::vector<Value>& values() const { return residuals_; }

 private:
  std::vector<Value> residuals_;
};

bool same(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || a == b;
}

// The whole fill gives what zero() and a column-by-column fill give: the same
// elements, pattern and column sums, for dense and sparse storage under dense
// and sparse differentiation.
TEST(JacobianFill, WholeFillEqualsColumnByColumnFill) {
  const struct {
    const char* name;
    int n;
  } cases[] = {
      {"dense storage, dense derivatives", 5},
      {"dense storage, sparse derivatives", 50},
      {"sparse storage at the limit", 100},
      {"sparse storage", 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = c.n;
    Residuals r(n);
    std::vector<double> scales(n);
    for (int j = 0; j < n; ++j)
      scales[j] = 0.5 + j;
    for (int i = 0; i < n; ++i) {
      for (int j : {i - 1, i, i + 1})
        if (j >= 0 && j < n) r.set(i, j, 1.0 + i - 0.25 * j);
    }
    for (int j = 0; j < n; ++j)
      r.set(n - 1, j, -2.0 - j); // a full last row
    r.set(0, 1, nan);            // a NaN is an entry
    r.set(2, 1, 0.0);            // an explicit zero is none
    r.set(3, 2, 0.0);
    scales[3] = 0.0; // a column that a zero factor empties
    for (int i = 0; i < n; ++i)
      r.set(i, 3, 1.0);

    JacobianMatrix byColumn, whole;
    byColumn.resize(n);
    whole.resize(n);
    byColumn.zero();
    std::vector<double> expectedSums(n);
    for (int j = 0; j < n; ++j)
      expectedSums[j] = byColumn.setColumnFromDerivatives(r.values(), j, scales[j]);
    std::vector<double> sums;
    ASSERT_TRUE(whole.setFromDerivatives(r.values(), scales, sums));

    ASSERT_EQ(sums.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(whole.nonZeros(), byColumn.nonZeros());
    for (int j = 0; j < n; ++j) {
      EXPECT_TRUE(same(sums[j], expectedSums[j])) << "column " << j;
      for (int i = 0; i < n; ++i)
        EXPECT_TRUE(same(whole.at(i, j), byColumn.at(i, j))) << i << ", " << j;
    }
    EXPECT_EQ(sums[3], 0.0);
    EXPECT_TRUE(std::isnan(sums[1]));
  }
}

// A refill with a different pattern replaces the previous one entirely.
TEST(JacobianFill, RefillReplacesThePattern) {
  const int n = 120;
  JacobianMatrix J;
  J.resize(n);
  const std::vector<double> ones(n, 1.0);
  std::vector<double> sums;
  {
    Residuals r(n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; j += 2)
        r.set(i, j, 1.0);
    ASSERT_TRUE(J.setFromDerivatives(r.values(), ones, sums));
    EXPECT_EQ(J.nonZeros(), n * n / 2);
  }
  Residuals r(n);
  for (int i = 0; i < n; ++i)
    r.set(i, i, 4.0);
  ASSERT_TRUE(J.setFromDerivatives(r.values(), ones, sums));
  EXPECT_EQ(J.nonZeros(), n);
  EXPECT_EQ(J.at(0, 2), 0.0);
  std::vector<double> b(n, 2.0);
  EXPECT_EQ(J.solve(b.data()), 0);
  EXPECT_DOUBLE_EQ(b[n - 1], 0.5);
}

// Room for a fixed number of entries per column, whatever the size: a room
// growing with n² would not fit in memory (nor in the index range) for large
// systems.
TEST(JacobianFill, SparseRoomGrowsLinearlyWithTheSize) {
  for (int n : {100, 1000, 30000, 200000}) {
    JacobianMatrix J;
    J.resize(n);
    EXPECT_EQ(J.capacity(), n * JacobianMatrix::initialEntriesPerColumn) << n;
    EXPECT_FALSE(J.storageFailed());
  }
  // The tridiagonal system 4 x_i - x_{i-1} - x_{i+1} = 2 at 200,000 unknowns.
  const int n = 200000;
  Residuals r(n);
  for (int i = 0; i < n; ++i) {
    r.set(i, i, 4.0);
    if (i > 0) r.set(i, i - 1, -1.0);
    if (i + 1 < n) r.set(i, i + 1, -1.0);
  }
  JacobianMatrix J;
  J.resize(n);
  std::vector<double> sums;
  ASSERT_TRUE(J.setFromDerivatives(r.values(), std::vector<double>(n, 1.0), sums));
  EXPECT_EQ(J.nonZeros(), 3 * n - 2);
  std::vector<double> b(n, 2.0);
  ASSERT_EQ(J.solve(b.data()), 0);
  for (int i : {0, 1, n / 2, n - 1}) {
    const double left = i > 0 ? b[i - 1] : 0.0;
    const double right = i + 1 < n ? b[i + 1] : 0.0;
    EXPECT_NEAR(4 * b[i] - left - right, 2.0, 1e-12) << i;
  }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool addressSanitizer = true;
#else
constexpr bool addressSanitizer = false;
#endif
#else
constexpr bool addressSanitizer = false;
#endif

// Lowers the process's address-space limit to what it uses now plus `room`
// bytes, and restores the limit when it goes.
class AddressSpaceLimit {
 public:
  explicit AddressSpaceLimit(long long room) {
    getrlimit(RLIMIT_AS, &saved_);
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    statm >> pages;
    rlimit limited = saved_;
    limited.rlim_cur = static_cast<rlim_t>(pages * 4096 + room);
    setrlimit(RLIMIT_AS, &limited);
  }
  ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved_); }
  AddressSpaceLimit(const AddressSpaceLimit&) = delete;
  AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

 private:
  rlimit saved_{};
};

// Storage that cannot be allocated leaves a matrix of the requested size that
// ignores writes, reads 0 and whose solve fails with 1: the Newton solve ends
// with that code instead of the process ending on an assertion.
TEST(JacobianFill, StorageThatCannotBeAllocatedFailsTheSolve) {
  if (addressSanitizer) GTEST_SKIP() << "the sanitizer's allocator ignores the address limit";
  const int n = 4000000; // room for 40 million entries: 480 MB
  std::vector<double> b(n, 1.0);
  JacobianMatrix J;
  {
    const AddressSpaceLimit limit(100LL << 20);
    J.resize(n);
  }
  ASSERT_TRUE(J.storageFailed());
  EXPECT_EQ(J.size(), n);
  EXPECT_FALSE(J.isSparse());
  EXPECT_EQ(J.nonZeros(), 0);
  EXPECT_EQ(J.capacity(), 0);
  J.setElement(1, 1, 5.0);
  J.at(2, 2) = 3.0;
  EXPECT_EQ(J.at(1, 1), 0.0);
  EXPECT_EQ(J.at(2, 2), 0.0);
  std::vector<double> g(n, 7.0);
  J.transposeTimes(b.data(), g.data());
  EXPECT_EQ(g[0], 0.0);
  EXPECT_EQ(J.solve(b.data()), 1);
  EXPECT_EQ(b[0], 1.0);
  // A new size allocates afresh.
  J.resize(200);
  EXPECT_FALSE(J.storageFailed());
  EXPECT_TRUE(J.isSparse());
}

} // namespace

} // namespace jacobianfilltest
