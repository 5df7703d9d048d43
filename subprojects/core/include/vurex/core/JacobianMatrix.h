#pragma once
// JacobianMatrix: the square matrix in which a Newton solver holds the
// Jacobian of its residuals, and with which it solves J·p = b.
//
// Element (row, column) is dF_row/dx_column: rows are residuals (equations),
// columns are the objective's variables.
//
// Storage is chosen by size: below denseLimit (100) unknowns a row-major dense
// array solved by LU with partial pivoting; from denseLimit on a
// compressed-column sparse matrix (CXSparse) solved by sparse LU with an
// approximate-minimum-degree ordering and two triangular solves.
//
// Filling: the objectives write the whole matrix from the automatic
// derivatives of the residuals (setFromDerivatives), walking each residual's
// own derivative list once, so a sparse fill costs what the pattern holds; one
// column at a time (setColumnFromDerivatives) is the same fill column by
// column. The finite-difference solver writes element by element
// (setElement). In sparse storage only non-zero derivatives enter the pattern.
//
// Sparse storage starts with room for a fixed number of entries per column and
// grows as the pattern needs. When the room cannot be allocated (or the pattern
// would exceed 2^31 - 1 entries), the matrix keeps its size but no storage: it
// ignores writes, reads as 0 and solve() returns 1, so the Newton solve ends
// with a failure code.
//
// Failures are result codes, never exceptions: solve() returns 0 on success,
// 6 for a zero pivot, 7 for a zero diagonal in the dense back substitution and
// 1 when the sparse analysis or factorisation fails (structurally or
// numerically singular) or the storage could not be allocated.

#include "vurex/value/Value.h"

#include <memory>
#include <vector>

struct cs_di_sparse;

class JacobianMatrix {
 public:
  static constexpr int denseLimit = 100;
  // Room a sparse matrix starts with, per column.
  static constexpr int initialEntriesPerColumn = 10;

  // --- construction -------------------------------------------------------
  JacobianMatrix() = default;
  JacobianMatrix(const JacobianMatrix&) = delete;
  JacobianMatrix& operator=(const JacobianMatrix&) = delete;
  JacobianMatrix(JacobianMatrix&&) noexcept = default;
  JacobianMatrix& operator=(JacobianMatrix&&) noexcept = default;
  ~JacobianMatrix();

  // Releases all storage; size becomes 0.
  void clear();
  // Reallocates for n×n (dense below denseLimit, sparse from it) and zeroes.
  // Sparse storage starts with room for n·initialEntriesPerColumn entries.
  void resize(int n);

  // --- properties ---------------------------------------------------------
  int size() const { return n_; }
  bool isSparse() const { return sparse_ != nullptr; }
  // True when the storage for the present size could not be allocated.
  bool storageFailed() const { return failed_; }
  // Number of entries in the sparse pattern (n² in dense storage, 0 without
  // storage).
  int nonZeros() const;
  // Room for entries in the sparse pattern (n² in dense storage, 0 without
  // storage).
  int capacity() const;

  // --- filling ------------------------------------------------------------
  // Dense: every element 0. Sparse: the pattern is emptied, capacity kept.
  void zero();

  // Reference to element (row, column). In sparse storage an entry outside
  // the pattern (or an index out of range) refers to a placeholder that is
  // reset to 0 on every such call, so it always reads 0 and writes to it are
  // lost. Dense storage does no range check.
  double& at(int row, int column);

  // Stores value at (row, column), inserting it into the sparse pattern as the
  // last entry of its column when absent. Out-of-range indices are ignored in
  // sparse storage. Returns the value.
  double setElement(int row, int column, double value);

  // Sets column `column` to scale·(derivative of residual i in direction
  // `column`) for every residual i. Sparse storage keeps only non-zero values
  // (NaN counts as non-zero) and expects the columns in ascending order after
  // zero(). Returns the sum of the magnitudes written (0 for a column without
  // any effect).
  double setColumnFromDerivatives(const std::vector<Vurex::Value>& residuals, int column,
                                  double scale);

  // The whole matrix: element (i, c) = scales[c]·(derivative of residual i in
  // direction c), the same as zero() and setColumnFromDerivatives for every
  // column in order. In sparse storage (under sparse differentiation) each
  // residual's derivative pairs are read once. columnSums[c] receives the sum
  // of the magnitudes written in column c. Returns false when the storage
  // could not grow to hold the pattern.
  bool setFromDerivatives(const std::vector<Vurex::Value>& residuals,
                          const std::vector<double>& scales, std::vector<double>& columnSums);

  // g = Jᵀ·F (n doubles each), walking only the stored entries.
  void transposeTimes(const double* F, double* g) const;

  // --- solution -----------------------------------------------------------
  // Overwrites b (n doubles) with x such that J·x = b. Dense storage replaces
  // the matrix by its LU factors, so it must be refilled before the next
  // solve; sparse storage leaves the matrix unchanged. Without storage: 1.
  int solve(double* b);

 private:
  struct SparseDeleter {
    void operator()(cs_di_sparse* matrix) const;
  };

  int solveDense(double* b);
  int solveSparse(double* b);
  // Grows the sparse capacity to at least `entries`; false (and the storage
  // released) when it cannot.
  bool reserve(long long entries);
  // Releases the storage and keeps the size: the out-of-memory state.
  void fail();
  bool sparseFillFromPairs(const std::vector<Vurex::Value>& residuals,
                           const std::vector<double>& scales, std::vector<double>& columnSums);

  int n_ = 0;
  std::vector<double> dense_; // row-major, n·n
  std::vector<int> pivots_;   // row swapped with row k at elimination step k
  std::unique_ptr<cs_di_sparse, SparseDeleter> sparse_;
  double placeholder_ = 0.0;
  bool failed_ = false;
  std::vector<int> next_; // sparse fill: next free entry of each column
};
