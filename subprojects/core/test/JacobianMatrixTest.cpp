/*
 * Exercises a square matrix that is dense below 100 unknowns and sparse from 100 on. The tests
 * fill it by element or by column of derivatives, then read it back, multiply by its transpose or
 * solve. A solve replaces the right-hand side with the solution and returns 0; a singular matrix
 * gives 6 in dense storage and 1 in sparse. The dense solve also overwrites the matrix with its
 * factors, so a matrix needed afterwards must be filled again, while the sparse one keeps its
 * elements.
 */
#include "vurex/core/JacobianMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace jacobianmatrixtest {

namespace {

using Vurex::Value;

// Residuals whose derivatives in direction `column` are given per column.
class Derivatives {
 public:
  // The n directions stay active for the life of the object, so it must exist while its
  // derivatives are set and read.
  explicit Derivatives(int n) : n_(n) { pushActiveState(n); }
  ~Derivatives() { popActiveState(); }
  // A copy would pop a state that it never pushed.
  Derivatives(const Derivatives&) = delete;
  Derivatives& operator=(const Derivatives&) = delete;

  // Residual i gets derivative d in direction column.
  void set(int i, int column, double d) { residuals_[i].scalar().setDerivative(column, d); }
  const std::vector<Value>& residuals() const { return residuals_; }

 private:
  // Must stay declared before residuals_, whose initializer reads it.
  int n_;
  std::vector<Value> residuals_ = std::vector<Value>(n_, Value(0.0));
};

TEST(JacobianMatrix, StorageChangesAtOneHundredUnknowns) {
  const struct {
    int n;
    bool sparse;
  } cases[] = {{1, false}, {99, false}, {100, true}, {150, true}};
  for (const auto& c : cases) {
    JacobianMatrix J;
    J.resize(c.n);
    EXPECT_EQ(J.size(), c.n);
    EXPECT_EQ(J.isSparse(), c.sparse) << c.n;
  }
  JacobianMatrix J;
  J.resize(100);
  // Room for 10 entries in each of the 100 columns.
  EXPECT_EQ(J.capacity(), 1000);
  EXPECT_EQ(J.nonZeros(), 0);
  J.clear();
  EXPECT_EQ(J.size(), 0);
  EXPECT_FALSE(J.isSparse());
}

// A dense n×n filled row by row from `rows`.
JacobianMatrix denseOf(int n, const std::vector<double>& rows) {
  JacobianMatrix J;
  J.resize(n);
  // Writing through at() works only while n is below 100: in sparse storage a write outside the
  // pattern is lost.
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c)
      J.at(r, c) = rows[r * n + c];
  return J;
}

TEST(JacobianMatrix, DenseSolveResultsAndFactors) {
  struct Case {
    const char* name;
    int n;
    std::vector<double> A;
    std::vector<double> b;
    int code;
    std::vector<double> x; // expected b afterwards
  };
  // The singular cases expect b unchanged. In the pivoting case the zero at (0, 0) forces a row
  // swap: 2 x0 = 4 and x1 = 3 give {2, 3}.
  const Case cases[] = {
      {"1x1", 1, {4}, {2}, 0, {0.5}},
      {"1x1 zero is singular", 1, {0}, {2}, 6, {2}},
      {"zero column", 3, {1, 0, 2, 3, 0, 4, 5, 0, 6}, {1, 2, 3}, 6, {1, 2, 3}},
      {"pivoting needed", 2, {0, 1, 2, 0}, {3, 4}, 0, {2, 3}},
      {"3x3", 3, {2, 1, 1, 1, 3, 2, 1, 0, 0}, {4, 5, 6}, 0, {6, 15, -23}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JacobianMatrix J = denseOf(c.n, c.A);
    std::vector<double> b = c.b;
    EXPECT_EQ(J.solve(b.data()), c.code);
    for (int i = 0; i < c.n; ++i)
      EXPECT_NEAR(b[i], c.x[i], 1e-12);
  }
  JacobianMatrix one = denseOf(1, {4});
  double b = 2;
  one.solve(&b);
  EXPECT_EQ(one.at(0, 0), 0.25); // the element holds its reciprocal afterwards
}

TEST(JacobianMatrix, DensePivotTieKeepsTheUpperRow) {
  // |1| and |-1| tie in column 0: row 0 stays the pivot, row 1 gets factor -1.
  JacobianMatrix J = denseOf(2, {1, 2, -1, 3});
  std::vector<double> b = {3, 2};
  ASSERT_EQ(J.solve(b.data()), 0);
  // This element tells which row was the pivot: it would be -1 had row 1 been taken, whereas the
  // factor below is -1 either way.
  EXPECT_EQ(J.at(0, 0), 1.0);
  EXPECT_EQ(J.at(1, 0), -1.0);
  EXPECT_NEAR(b[0], 1.0, 1e-15);
  EXPECT_NEAR(b[1], 1.0, 1e-15);
}

TEST(JacobianMatrix, SparsePatternFromDerivativesMatchesElementFill) {
  const int n = 100;
  Derivatives d(n);
  JacobianMatrix byColumn, byElement;
  byColumn.resize(n);
  byElement.resize(n);
  for (int c = 0; c < n; ++c) {
    for (int r : {c - 1, c, c + 1}) {
      if (r < 0 || r >= n) continue;
      const double value = 1.0 + r + 0.5 * c;
      d.set(r, c, value);
      byElement.setElement(r, c, 2.0 * value);
    }
  }
  double total = 0;
  for (int c = 0; c < n; ++c)
    total += byColumn.setColumnFromDerivatives(d.residuals(), c, 2.0);
  EXPECT_EQ(byColumn.nonZeros(), byElement.nonZeros());
  // Three entries per column, less the two that fall outside the matrix at the first and last
  // column.
  EXPECT_EQ(byColumn.nonZeros(), 3 * n - 2);
  double expected = 0;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      EXPECT_EQ(byColumn.at(r, c), byElement.at(r, c)) << r << "," << c;
      expected += byElement.at(r, c);
    }
  EXPECT_DOUBLE_EQ(total, expected);
}

TEST(JacobianMatrix, SparseColumnWithoutEffectAndNaN) {
  const int n = 100;
  Derivatives d(n);
  d.set(3, 1, std::numeric_limits<double>::quiet_NaN());
  JacobianMatrix J;
  J.resize(n);
  // A column without derivatives stores nothing and sums to 0.
  EXPECT_EQ(J.setColumnFromDerivatives(d.residuals(), 0, 1.0), 0.0);
  EXPECT_TRUE(std::isnan(J.setColumnFromDerivatives(d.residuals(), 1, 1.0)));
  for (int c = 2; c < n; ++c)
    J.setColumnFromDerivatives(d.residuals(), c, 1.0);
  EXPECT_EQ(J.nonZeros(), 1); // the NaN is stored
  EXPECT_TRUE(std::isnan(J.at(3, 1)));
  EXPECT_EQ(J.at(5, 0), 0.0);
}

TEST(JacobianMatrix, SparsePlaceholderAlwaysReadsZero) {
  JacobianMatrix J;
  J.resize(100);
  J.setElement(2, 2, 7.0);
  J.at(1, 1) = 5.0; // outside the pattern: lost
  EXPECT_EQ(J.at(1, 1), 0.0);
  // Indices outside the matrix also reach the placeholder, and the value written must not show up
  // in later reads.
  J.at(-1, 200) = 3.0;
  EXPECT_EQ(J.at(3, 3), 0.0);
  EXPECT_EQ(J.at(2, 2), 7.0);
  EXPECT_EQ(J.nonZeros(), 1);
  J.setElement(-1, 0, 1.0); // ignored
  J.setElement(0, 100, 1.0);
  EXPECT_EQ(J.nonZeros(), 1);
}

TEST(JacobianMatrix, SparseInsertionIntoEarlierColumnKeepsLaterEntries) {
  const int n = 100;
  JacobianMatrix J;
  J.resize(n);
  for (int c = 0; c < n; ++c)
    J.setElement(c, c, 10.0 + c);
  // Columns 4 to 99 already hold entries, which must stay readable at their places. The overwrite
  // below adds no entry, hence n + 1 in all.
  J.setElement(50, 3, -1.0); // into an earlier column
  J.setElement(0, 0, 99.0);  // overwrite
  EXPECT_EQ(J.nonZeros(), n + 1);
  EXPECT_EQ(J.at(50, 3), -1.0);
  EXPECT_EQ(J.at(0, 0), 99.0);
  for (int c = 1; c < n; ++c)
    EXPECT_EQ(J.at(c, c), 10.0 + c) << c;
}

TEST(JacobianMatrix, SparseCapacityGrowsAndZeroKeepsIt) {
  const int n = 100;
  JacobianMatrix J;
  J.resize(n);
  ASSERT_EQ(J.capacity(), 1000);
  // 7 and 100 share no factor, so the 20 rows of a column are distinct. They arrive unsorted:
  // column 0 gets 0, 7, ..., 98, 5, and so on. The value r + 1 shows whether an entry moved to a
  // wrong row.
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < 20; ++r)
      J.setElement((r * 7 + c) % n, c, r + 1.0); // 2000 entries
  EXPECT_EQ(J.nonZeros(), 2000);
  EXPECT_GE(J.capacity(), 2000);
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < 20; ++r)
      EXPECT_EQ(J.at((r * 7 + c) % n, c), r + 1.0);
  const int grown = J.capacity();
  // Drops the pattern with the values: (7, 0) held 2 and reads 0 afterwards.
  J.zero();
  EXPECT_EQ(J.nonZeros(), 0);
  EXPECT_EQ(J.capacity(), grown);
  EXPECT_EQ(J.at(7, 0), 0.0);

  // setColumnFromDerivatives grows the capacity as well.
  Derivatives d(n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c)
      d.set(r, c, 1.0 + r);
  JacobianMatrix full;
  full.resize(n);
  for (int c = 0; c < n; ++c)
    full.setColumnFromDerivatives(d.residuals(), c, 1.0);
  // Ten times the initial room of 1000 entries.
  EXPECT_EQ(full.nonZeros(), n * n);
  EXPECT_EQ(full.at(99, 99), 100.0);
}

TEST(JacobianMatrix, SparseSingularMatricesReturnOne) {
  const int n = 100;
  JacobianMatrix structural;
  structural.resize(n);
  for (int c = 0; c < n; ++c) // column 40 stays empty
    if (c != 40) structural.setElement(c, c, 1.0);
  std::vector<double> b(n, 1.0);
  EXPECT_EQ(structural.solve(b.data()), 1);

  JacobianMatrix numeric; // full pattern, a zero pivot
  numeric.resize(n);
  for (int c = 0; c < n; ++c)
    numeric.setElement(c, c, c == 7 ? 0.0 : 1.0);
  // b is reused after the failed solve without a reset, since only the return code matters here.
  EXPECT_EQ(numeric.solve(b.data()), 1);
}

TEST(JacobianMatrix, SparseSolvesDiagonallyDominantSystem) {
  const int n = 150;
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> A(n * n, 0.0);
  for (int r = 0; r < n; ++r) {
    double offDiagonal = 0;
    for (int k = 0; k < 6; ++k) {
      const int c = static_cast<int>(random() % n);
      if (c == r) continue;
      A[r * n + c] = uniform(random);
      // A column drawn twice overwrites its element but adds both magnitudes, so the sum can only
      // be too large.
      offDiagonal += std::fabs(A[r * n + c]);
    }
    // The diagonal exceeds the sum of the other magnitudes in its row by at least 1, which rules
    // out a singular matrix.
    A[r * n + r] = offDiagonal + 1.0 + std::fabs(uniform(random));
  }
  JacobianMatrix J;
  J.resize(n);
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < n; ++r)
      if (A[r * n + c] != 0.0) J.setElement(r, c, A[r * n + c]);
  std::vector<double> b(n), x(n);
  for (double& v : b)
    v = uniform(random) * 100.0;
  x = b;
  ASSERT_EQ(J.solve(x.data()), 0);
  double residual = 0, scale = 0;
  for (int r = 0; r < n; ++r) {
    // The residual comes from A and b, kept apart from the matrix and from x, which the solve
    // overwrote.
    double s = -b[r];
    for (int c = 0; c < n; ++c)
      s += A[r * n + c] * x[c];
    residual = std::max(residual, std::fabs(s));
    scale = std::max(scale, std::fabs(b[r]));
  }
  EXPECT_LE(residual, 1e-10 * scale);
  // The sparse matrix is left as it was.
  for (int c = 0; c < n; ++c)
    EXPECT_EQ(J.at(c, c), A[c * n + c]);
}

TEST(JacobianMatrix, TransposeTimesWalksStoredEntries) {
  // One size for each storage, with the same expected result.
  for (int n : {3, 100}) {
    JacobianMatrix J;
    J.resize(n);
    for (int c = 0; c < n; ++c) {
      J.setElement(c, c, 2.0);
      J.setElement((c + 1) % n, c, 1.0);
    }
    std::vector<double> F(n), g(n);
    for (int i = 0; i < n; ++i)
      F[i] = i + 1.0;
    J.transposeTimes(F.data(), g.data());
    // Column k holds 2 in row k and 1 in the next row, wrapping at the end: for n = 3 and k = 2, g
    // is 2 * 3 + 1 = 7.
    for (int k = 0; k < n; ++k)
      EXPECT_EQ(g[k], 2.0 * (k + 1) + ((k + 1) % n + 1.0)) << n;
  }
}

} // namespace

} // namespace jacobianmatrixtest
