/*
 * Stores a square matrix of derivatives and solves linear systems with it. Sizes below denseLimit
 * use a row-major array and an in-place LU with partial pivoting; larger ones use compressed
 * columns factorised by CSparse. The order of calls is resize, then a fill from the residuals'
 * derivatives or by single elements, then solve or transposeTimes. A failed allocation drops the
 * sparse storage and sets a flag that turns later fills into no-ops and makes solve return 1,
 * until resize or clear resets it.
 */
#include "vurex/core/JacobianMatrix.h"

#include <suitesparse/cs.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Orderings of cs_sqr: 2 is the approximate minimum degree of AᵀA, the
// ordering for LU with partial pivoting.
constexpr int amdOrderingForLu = 2;
// The diagonal entry is kept as pivot when it is at least this fraction of the largest candidate,
// which preserves the fill-reducing order. With a largest candidate of 5, a diagonal of 0.01 is
// kept, since the bound is 0.005.
constexpr double luPivotTolerance = 0.001;

bool isCompressed(const cs_di* A) {
  return CS_CSC(A);
}

struct SymbolicDeleter {
  void operator()(cs_dis* S) const { cs_di_sfree(S); }
};
struct NumericDeleter {
  void operator()(cs_din* N) const { cs_di_nfree(N); }
};
struct WorkDeleter {
  void operator()(double* w) const { cs_di_free(w); }
};

} // namespace

void JacobianMatrix::SparseDeleter::operator()(cs_di_sparse* matrix) const {
  cs_di_spfree(matrix);
}

JacobianMatrix::~JacobianMatrix() = default;

void JacobianMatrix::clear() {
  dense_.clear();
  dense_.shrink_to_fit();
  pivots_.clear();
  pivots_.shrink_to_fit();
  sparse_.reset();
  next_.clear();
  next_.shrink_to_fit();
  failed_ = false;
  n_ = 0;
}

// Contents never survive a resize, even to the same size. With n <= 0 the matrix stays empty and
// solve returns 0.
void JacobianMatrix::resize(int n) {
  clear();
  if (n <= 0) return;
  n_ = n;
  if (n < denseLimit) {
    dense_.assign(static_cast<std::size_t>(n) * n, 0.0);
    pivots_.assign(n, 0);
  } else {
    // The product is formed in long long, since it could pass the int range before it is capped.
    const long long room =
        std::min<long long>(static_cast<long long>(n) * initialEntriesPerColumn, INT_MAX);
    sparse_.reset(cs_di_spalloc(n, n, static_cast<int>(room), 1, 0));
    if (!sparse_) fail();
  }
  // Needed for sparse storage, because cs_di_spalloc leaves the column pointers uninitialised.
  zero();
}

// n_ is kept, so callers still get column sums and a transposed product of the full length.
void JacobianMatrix::fail() {
  sparse_.reset();
  failed_ = true;
}

int JacobianMatrix::nonZeros() const {
  if (sparse_) return sparse_->p[n_];
  if (failed_) return 0;
  return n_ * n_;
}

int JacobianMatrix::capacity() const {
  if (sparse_) return sparse_->nzmax;
  if (failed_) return 0;
  return n_ * n_;
}

void JacobianMatrix::zero() {
  if (sparse_) {
    // Clearing the column pointers alone empties every column. The row indices and values become
    // unreachable, and their room is reused by the next fill.
    std::fill(sparse_->p, sparse_->p + n_ + 1, 0);
  } else {
    std::fill(dense_.begin(), dense_.end(), 0.0);
  }
}

double& JacobianMatrix::at(int row, int column) {
  if (!sparse_ && !failed_) return dense_[static_cast<std::size_t>(row) * n_ + column];
  // Reset on each call, so a write through an earlier reference to an absent entry does not show
  // up here. Such a write does not add an entry either; setElement does that.
  placeholder_ = 0.0;
  if (!sparse_) return placeholder_;
  const cs_di* A = sparse_.get();
  if (!isCompressed(A) || row < 0 || column < 0 || row >= n_ || column >= n_) return placeholder_;
  for (int k = A->p[column]; k < A->p[column + 1]; ++k) {
    if (A->i[k] == row) return A->x[k];
  }
  return placeholder_;
}

bool JacobianMatrix::reserve(long long entries) {
  if (entries <= sparse_->nzmax) return true;
  // Reallocation may move the index and value arrays, so pointers into them must be read again
  // after a successful call. On failure sparse_ is null.
  if (entries > INT_MAX || !cs_di_sprealloc(sparse_.get(), static_cast<int>(entries))) {
    fail();
    return false;
  }
  return true;
}

namespace {

// Doubled room for `needed` entries, or just `needed` where doubling would
// pass the index range (reserve refuses what lies beyond it).
long long grownRoom(long long needed) {
  return needed > INT_MAX / 2 ? needed : 2 * needed;
}

} // namespace

double JacobianMatrix::setElement(int row, int column, double value) {
  if (failed_) return value;
  if (!sparse_) {
    if (n_ > 0) dense_[static_cast<std::size_t>(row) * n_ + column] = value;
    return value;
  }
  cs_di* A = sparse_.get();
  if (!isCompressed(A) || row < 0 || column < 0 || row >= n_ || column >= n_) return value;
  const int end = A->p[column + 1];
  for (int k = A->p[column]; k < end; ++k) {
    if (A->i[k] == row) {
      A->x[k] = value;
      return value;
    }
  }
  // New entry: last of its column; every entry of the later columns moves up.
  const int count = A->p[n_];
  if (count + 1 > A->nzmax && !reserve(grownRoom(count + 1LL))) return value;
  A = sparse_.get();
  // Copying runs backwards because source and target overlap. With column pointers {0, 2, 3}, a
  // new entry in column 0 moves the entry at 2 to 3, takes place 2 itself, and leaves the pointers
  // {0, 3, 4}.
  std::copy_backward(A->i + end, A->i + count, A->i + count + 1);
  std::copy_backward(A->x + end, A->x + count, A->x + count + 1);
  A->i[end] = row;
  A->x[end] = value;
  for (int c = column + 1; c <= n_; ++c)
    ++A->p[c];
  return value;
}

// Returns the sum of the absolute values stored in the column. In sparse storage the columns must
// be filled in ascending order from 0, after zero(): each one starts where the previous one ended,
// and only its own end pointer is written. The entry count read from the last pointer is therefore
// right only once the last column is filled.
double JacobianMatrix::setColumnFromDerivatives(const std::vector<Vurex::Value>& residuals,
                                                int column, double scale) {
  double sum = 0.0;
  if (failed_) return sum;
  if (!sparse_) {
    for (int i = 0; i < n_; ++i) {
      const double d = scale * residuals[i].scalar().derivative(column);
      dense_[static_cast<std::size_t>(i) * n_ + column] = d;
      sum += std::fabs(d);
    }
    return sum;
  }
  const int start = sparse_->p[column];
  int stored = 0;
  for (int i = 0; i < n_; ++i) {
    const double d = scale * residuals[i].scalar().derivative(column);
    if (d == 0.0) continue; // a NaN is kept: it must reach the factorisation
    const long long needed = start + stored + 1LL;
    // A failed reserve has already released the storage, so the loop must stop here; the caller
    // learns of it from failed_.
    if (needed > sparse_->nzmax && !reserve(grownRoom(needed))) return sum;
    sparse_->i[start + stored] = i;
    sparse_->x[start + stored] = d;
    ++stored;
    sum += std::fabs(d);
  }
  sparse_->p[column + 1] = start + stored;
  return sum;
}

bool JacobianMatrix::setFromDerivatives(const std::vector<Vurex::Value>& residuals,
                                        const std::vector<double>& scales,
                                        std::vector<double>& columnSums) {
  columnSums.assign(n_, 0.0);
  if (failed_) return false;
  // The pairs exist only under sparse differentiation; otherwise (and in
  // dense storage, below denseLimit) the column-by-column fill is as cheap.
  if (sparse_ && getNumdir() > GenericActive<double>::denseSize)
    return sparseFillFromPairs(residuals, scales, columnSums);
  zero();
  for (int c = 0; c < n_; ++c) {
    columnSums[c] = setColumnFromDerivatives(residuals, c, scales[c]);
    if (failed_) return false;
  }
  return true;
}

// Two passes over the pairs: the first counts the entries of each column in
// the column pointers, the second places each entry at its column's next free
// place. Residuals are visited in ascending order, so the rows of each column
// come out ascending, as the column-by-column fill leaves them.
bool JacobianMatrix::sparseFillFromPairs(const std::vector<Vurex::Value>& residuals,
                                         const std::vector<double>& scales,
                                         std::vector<double>& columnSums) {
  int* p = sparse_->p;
  std::fill(p, p + n_ + 1, 0);
  for (int i = 0; i < n_; ++i) {
    for (const auto& [column, d] : residuals[i].scalar().sparseDerivatives()) {
      if (column < 0 || column >= n_) continue;
      if (scales[column] * d != 0.0) ++p[column + 1]; // a NaN is kept
    }
  }
  long long total = 0;
  for (int c = 0; c < n_; ++c) {
    // Turns counts into start positions. Column counts 2, 0, 1 give the pointers 0, 2, 2, 3, so
    // column 1 is empty and the last pointer is the total.
    total += p[c + 1];
    if (total > INT_MAX) {
      fail();
      return false;
    }
    p[c + 1] = static_cast<int>(total);
  }
  if (!reserve(total)) return false;
  p = sparse_->p;
  // The free places advance in a copy, because the column pointers must keep the starts.
  next_.assign(p, p + n_);
  int* rows = sparse_->i;
  double* values = sparse_->x;
  for (int i = 0; i < n_; ++i) {
    for (const auto& [column, d] : residuals[i].scalar().sparseDerivatives()) {
      if (column < 0 || column >= n_) continue;
      // The same product and zero test as in the counting pass; if the two differed, entries would
      // run into the next column or leave unset places.
      const double v = scales[column] * d;
      if (v == 0.0) continue;
      const int k = next_[column]++;
      rows[k] = i;
      values[k] = v;
      columnSums[column] += std::fabs(v);
    }
  }
  return true;
}

// Computes g = AᵀF. A compressed column gives one element of g as a dot product, while dense
// storage is walked row by row, adding each row's share to all of g. F and g must not overlap, as
// g is written while F is still read.
void JacobianMatrix::transposeTimes(const double* F, double* g) const {
  if (failed_) {
    std::fill(g, g + n_, 0.0);
    return;
  }
  if (sparse_) {
    const cs_di* A = sparse_.get();
    for (int k = 0; k < n_; ++k) {
      double s = 0.0;
      for (int e = A->p[k]; e < A->p[k + 1]; ++e)
        s += A->x[e] * F[A->i[e]];
      g[k] = s;
    }
    return;
  }
  std::fill(g, g + n_, 0.0);
  for (int l = 0; l < n_; ++l) {
    const double* row = dense_.data() + static_cast<std::size_t>(l) * n_;
    for (int k = 0; k < n_; ++k)
      g[k] += row[k] * F[l];
  }
}

// Solves A x = b, with x replacing b, and returns 0 on success. The dense path overwrites the
// matrix with its factors, so it must be refilled before another solve; the sparse path leaves the
// matrix intact.
int JacobianMatrix::solve(double* b) {
  if (failed_) return 1; // no storage: out of memory
  return sparse_ ? solveSparse(b) : solveDense(b);
}

int JacobianMatrix::solveDense(double* b) {
  const int n = n_;
  if (n == 0) return 0;
  double* A = dense_.data();
  if (n == 1) {
    // A zero element is a singular matrix like any other zero pivot.
    if (A[0] == 0.0) return 6;
    A[0] = 1.0 / A[0];
    b[0] *= A[0];
    return 0;
  }
  std::fill(pivots_.begin(), pivots_.end(), 0);
  for (int k = 0; k < n; ++k) {
    int pivot = k;
    double largest = std::fabs(A[k * n + k]);
    for (int row = k + 1; row < n; ++row) {
      const double candidate = std::fabs(A[row * n + k]);
      if (candidate > largest) { // strictly: ties keep the upper row
        largest = candidate;
        pivot = row;
      }
    }
    pivots_[k] = pivot;
    // Whole rows are swapped, including the multipliers already stored left of the diagonal, so L
    // ends up in the final row order.
    if (pivot != k) std::swap_ranges(A + pivot * n, A + pivot * n + n, A + k * n);
    const double diagonal = A[k * n + k];
    if (diagonal == 0.0) return 6;
    for (int i = k + 1; i < n; ++i) {
      double* rowI = A + i * n;
      rowI[k] /= diagonal;
      const double factor = rowI[k];
      const double* rowK = A + k * n;
      for (int j = k + 1; j < n; ++j)
        rowI[j] -= factor * rowK[j];
    }
  }
  for (int i = 0; i < n; ++i) {
    // Swaps can be applied during forward substitution because pivots_[i] >= i: the elements
    // already solved are never moved.
    if (pivots_[i] != i) std::swap(b[i], b[pivots_[i]]);
    double s = b[i];
    for (int j = 0; j < i; ++j)
      s -= A[i * n + j] * b[j];
    b[i] = s;
  }
  for (int i = n - 1; i >= 0; --i) {
    double s = b[i];
    for (int j = i + 1; j < n; ++j)
      s -= A[i * n + j] * b[j];
    if (A[i * n + i] == 0.0) return 7;
    b[i] = s / A[i * n + i];
  }
  return 0;
}

int JacobianMatrix::solveSparse(double* b) {
  const cs_di* A = sparse_.get();
  if (!A || !isCompressed(A)) return 6;
  std::unique_ptr<cs_dis, SymbolicDeleter> S(cs_di_sqr(amdOrderingForLu, A, 0));
  if (!S) return 1;
  std::unique_ptr<cs_din, NumericDeleter> N(cs_di_lu(A, S.get(), luPivotTolerance));
  if (!N) return 1;
  std::unique_ptr<double, WorkDeleter> work(static_cast<double*>(cs_di_malloc(n_, sizeof(double))));
  if (!work) return 1;
  // Rows are permuted into the work vector, both triangles are solved there, and the column
  // ordering is undone on the way back. b is first written in that last step, so the error returns
  // above leave it unchanged.
  cs_di_ipvec(N->pinv, b, work.get(), n_);
  cs_di_lsolve(N->L, work.get());
  cs_di_usolve(N->U, work.get());
  cs_di_ipvec(S->q, work.get(), b, n_);
  return 0;
}
