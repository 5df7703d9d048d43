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
// Filling: the objectives write one column at a time from the automatic
// derivatives of the residuals (setColumnFromDerivatives), in ascending column
// order after zero(); the finite-difference solver writes element by element
// (setElement). In sparse storage only non-zero derivatives enter the pattern.
//
// Failures are result codes, never exceptions: solve() returns 0 on success,
// 6 for a zero pivot (or a missing sparse matrix), 7 for a zero diagonal in the
// dense back substitution and 1 when the sparse analysis or factorisation
// fails (structurally or numerically singular, or out of memory).

#include "vurex/value/Value.h"

#include <memory>
#include <vector>

struct cs_di_sparse;

class JacobianMatrix {
 public:
  static constexpr int denseLimit = 100;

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
  void resize(int n);

  // --- properties ---------------------------------------------------------
  int size() const { return n_; }
  bool isSparse() const { return sparse_ != nullptr; }
  // Number of entries in the sparse pattern (n² in dense storage).
  int nonZeros() const;
  // Room for entries in the sparse pattern (n² in dense storage).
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
  double setColumnFromDerivatives(const std::vector<GenericValue<GenericActive<double>>>& residuals,
                                  int column, double scale);

  // g = Jᵀ·F (n doubles each), walking only the stored entries.
  void transposeTimes(const double* F, double* g) const;

  // --- solution -----------------------------------------------------------
  // Overwrites b (n doubles) with x such that J·x = b. Dense storage replaces
  // the matrix by its LU factors, so it must be refilled before the next
  // solve; sparse storage leaves the matrix unchanged.
  int solve(double* b);

 private:
  struct SparseDeleter {
    void operator()(cs_di_sparse* matrix) const;
  };

  int solveDense(double* b);
  int solveSparse(double* b);
  void reserve(int entries); // grows sparse capacity to `entries`

  int n_ = 0;
  std::vector<double> dense_; // row-major, n·n
  std::vector<int> pivots_;   // row swapped with row k at elimination step k
  std::unique_ptr<cs_di_sparse, SparseDeleter> sparse_;
  double placeholder_ = 0.0;
};
