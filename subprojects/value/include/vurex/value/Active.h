#pragma once
// GenericActive<double>: the forward-mode automatic-differentiation scalar.
//
// A scalar carries its value and the derivatives of that value with respect
// to the unknowns of the Newton solve in progress. A nonlinear objective
// pushes a state of n directions (pushActiveState), seeds unknown i as the
// independent variable of direction i (seed), evaluates its residuals with
// ordinary arithmetic and reads each residual's derivatives as one Jacobian
// row (derivative). Popping the state restores the enclosing solve's count,
// so solves nest (a flowsheet solve calls unit solves, which call flashes).
//
// Storage and mode. The number of directions in force, `numdir`, is
// process-wide. With 5 directions or fewer (dense mode) direction i lives in
// the inline slot dense_[i]; the five slots are zeroed by every constructor and
// copied whole by the copy constructor, so no operation in dense mode touches
// the heap. Arithmetic computes only slots 0..numdir-1; the slots above keep
// whatever the left operand held. With more than 5 directions (sparse mode)
// the derivatives are a list of (direction, derivative) pairs kept strictly
// ascending by direction; a missing direction means 0, and arithmetic merges
// the lists (pairs are added, never removed, except by assignment). The list
// lives in a block outside the scalar, taken from a per-thread free list
// (ActivePairs), so a scalar without derivatives - every stored quantity of a
// model that has not been solved - holds no block, and the temporaries of an
// evaluation reuse the blocks of those before them. An assignment in dense
// mode hands the scalar's block back to the free list (its pairs belong to a
// sparse evaluation that has ended), where the next sparse evaluation takes
// it, rather than leaving it with the scalar for the rest of the run. The mode is
// not stored in the scalar: every operation asks `numdir`, so all scalars that
// meet in an operation must have been built under the same mode.
//
// Conventions at the edges of the domains (the solvers test for non-finite
// numbers with isNotFinite/isNan; nothing here throws):
//   sqrt, log, log10 at 0: a derivative d > 0 becomes +inf, d < 0 NaN, and a
//     zero derivative stays 0 (the value does not depend on that direction);
//   pow: a term of the chain rule whose incoming derivative is 0 contributes
//     0, also where its factor is infinite or NaN (x^p at 0, ln x for x < 0),
//     so dense and sparse mode agree; a root (0 < p < 1) at 0 follows sqrt;
//   fabs at 0 (or NaN): the derivative becomes |d|;
//   asin, acos outside [-1, 1]: NaN value and derivatives.
//
// Strictness. Once the framework sets `strict_ro`, a seeded scalar must not be
// assigned to (or seeded again) while numdir != 0: doing so would silently
// break the chain of derivatives, so it is an assertion failure. Compound
// assignment (+=, *= ...) works in place and is not checked.

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

template <class T>
class GenericActive;

// ---- process-wide differentiation state -----------------------------------

// Number of derivative directions in force (that of the top state).
extern int numdir;
// When set, assigning to or re-seeding a seeded scalar while numdir != 0 fails
// an assertion. Set by the framework initialisation for the whole run.
extern bool strict_ro;

// One level of the direction-count stack.
struct ActiveState {
  explicit ActiveState(int n);
  int numdir_;
  // The scalar seeded in each direction (null until seeded).
  std::vector<GenericActive<double>*> seeded_;
};

// The stack of states, pushed and popped at the back. Created by the first
// initializeActiveStates call and destroyed by the last finalizeActiveStates.
extern std::vector<std::unique_ptr<ActiveState>>* activeStateStack;

// Pushes a state of n directions; numdir = n.
void pushActiveState(int n);
// Destroys the top state; numdir becomes the new top's count (an empty stack
// leaves numdir as it was).
void popActiveState();
// Inline: the models ask it on every evaluation.
inline int getNumdir() {
  return numdir;
}

// A state of n directions for the span of a scope.
class ActiveStateScope {
 public:
  explicit ActiveStateScope(int n) { pushActiveState(n); }
  ~ActiveStateScope() { popActiveState(); }
  ActiveStateScope(const ActiveStateScope&) = delete;
  ActiveStateScope& operator=(const ActiveStateScope&) = delete;
};

// Reference-counted set-up of the stack: the first call creates it with one
// state of 0 directions; the last finalize pops that state and destroys it.
void initializeActiveStates();
void finalizeActiveStates();

bool isNotFinite(double x); // infinity or NaN
bool isNan(double x);

// ---- the sparse derivative list ---------------------------------------------

// Blocks of (direction, derivative) pairs for the sparse lists, kept per
// thread on free lists by capacity (4, 8, 16 ... pairs), so that the
// temporaries of a model evaluated under a solve reuse the blocks of the
// temporaries before them instead of calling the allocator. Longer blocks
// come from the heap and go back to it.
namespace activepairblocks {
// A block of `capacity` pairs (a power of two from minimumCapacity on).
void* acquire(std::uint32_t capacity);
void release(void* block, std::uint32_t capacity) noexcept;
} // namespace activepairblocks

// The (direction, derivative) pairs of a scalar in sparse mode, in the order
// the scalar keeps them. An empty list holds no block, so a scalar without
// derivatives (a stored quantity between solves, any scalar in dense mode)
// is as small as its value and dense slots; the first pair brings a block,
// a longer list a larger one. The pairs are trivially copyable and copied as
// bytes; a move hands the block over.
class ActivePairs {
 public:
  using Pair = std::pair<int, double>; // (direction, derivative)
  using value_type = Pair;
  using iterator = Pair*;
  using const_iterator = const Pair*;
  // The smallest block, in pairs.
  static constexpr std::uint32_t minimumCapacity = 4;

  ActivePairs() noexcept : data_(nullptr), size_(0), capacity_(0) {}
  ActivePairs(const ActivePairs& o) : ActivePairs() { assign(o); }
  ActivePairs(ActivePairs&& o) noexcept : data_(o.data_), size_(o.size_), capacity_(o.capacity_) {
    o.data_ = nullptr;
    o.size_ = 0;
    o.capacity_ = 0;
  }
  ActivePairs& operator=(const ActivePairs& o) {
    if (this != &o) assign(o);
    return *this;
  }
  ActivePairs& operator=(ActivePairs&& o) noexcept {
    if (this != &o) {
      release();
      data_ = o.data_;
      size_ = o.size_;
      capacity_ = o.capacity_;
      o.data_ = nullptr;
      o.size_ = 0;
      o.capacity_ = 0;
    }
    return *this;
  }
  ~ActivePairs() { release(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t capacity() const { return capacity_; }
  Pair* begin() { return data_; }
  Pair* end() { return data_ + size_; }
  const Pair* begin() const { return data_; }
  const Pair* end() const { return data_ + size_; }
  Pair& operator[](std::size_t i) { return data_[i]; }
  const Pair& operator[](std::size_t i) const { return data_[i]; }

  void clear() { size_ = 0; }
  // Empties the list and hands its block back.
  void clearAndRelease() noexcept {
    release();
    size_ = 0;
  }
  // Whether the list holds a block (even if empty).
  bool holdsBlock() const { return data_ != nullptr; }
  // Room for n pairs; the pairs held are kept.
  void reserve(std::size_t n) {
    if (n > capacity_) grow(n, true);
  }
  // Room for n pairs written from begin() on, the pairs held being dropped;
  // the caller then sets the size with resizeWritten.
  Pair* overwrite(std::size_t n) {
    size_ = 0;
    if (n > capacity_) grow(n, false);
    return data_;
  }
  void resizeWritten(std::size_t n) { size_ = static_cast<std::uint32_t>(n); }
  void emplace_back(int direction, double derivative) {
    reserve(size_ + 1u);
    ::new (static_cast<void*>(data_ + size_)) Pair(direction, derivative);
    ++size_;
  }
  // Inserts p before position `at`; returns the position of p.
  Pair* insert(Pair* at, const Pair& p) {
    const std::size_t index = static_cast<std::size_t>(at - data_);
    reserve(size_ + 1u);
    if (index < size_)
      std::memmove(static_cast<void*>(data_ + index + 1), data_ + index,
                   (size_ - index) * sizeof(Pair));
    ::new (static_cast<void*>(data_ + index)) Pair(p);
    ++size_;
    return data_ + index;
  }

  friend bool operator==(const ActivePairs& a, const ActivePairs& b) {
    return equal(a, b.begin(), b.size());
  }
  friend bool operator==(const ActivePairs& a, const std::vector<Pair>& b) {
    return equal(a, b.data(), b.size());
  }

 private:
  static bool equal(const ActivePairs& a, const Pair* b, std::size_t n) {
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (!(a[i] == b[i])) return false;
    return true;
  }
  void assign(const ActivePairs& o) {
    Pair* out = overwrite(o.size_);
    if (o.size_ != 0) std::memcpy(static_cast<void*>(out), o.data_, o.size_ * sizeof(Pair));
    size_ = o.size_;
  }
  void release() noexcept {
    if (data_ != nullptr) activepairblocks::release(data_, capacity_);
    data_ = nullptr;
    capacity_ = 0;
  }
  // A block of at least n pairs (and at least twice the present one); the
  // pairs held move over when `keep`.
  void grow(std::size_t n, bool keep) {
    std::size_t capacity = capacity_ == 0 ? minimumCapacity : 2u * capacity_;
    while (capacity < n)
      capacity *= 2u;
    Pair* pairs =
        static_cast<Pair*>(activepairblocks::acquire(static_cast<std::uint32_t>(capacity)));
    const std::uint32_t size = keep ? size_ : 0u;
    if (size != 0) std::memcpy(static_cast<void*>(pairs), data_, size * sizeof(Pair));
    release();
    data_ = pairs;
    size_ = size;
    capacity_ = static_cast<std::uint32_t>(capacity);
  }

  Pair* data_;
  std::uint32_t size_;
  std::uint32_t capacity_;
};

// ---- the scalar -------------------------------------------------------------

template <>
class GenericActive<double> {
 public:
  static constexpr int denseSize = 5;
  using Pair = ActivePairs::Pair;

  // construction and assignment
  GenericActive() noexcept : val_(0.0), dense_{}, active_(false) {}
  GenericActive(double x) noexcept : val_(x), dense_{}, active_(false) {}
  // A copy is never active: it is an ordinary dependent scalar.
  GenericActive(const GenericActive& o);
  GenericActive(GenericActive&& o) noexcept;
  // Copies value and derivatives; the target's active flag is kept. Assigning
  // to a seeded scalar under strict mode with numdir != 0 fails an assertion.
  GenericActive& operator=(const GenericActive& o);
  GenericActive& operator=(GenericActive&& o) noexcept;
  // Value x, derivatives cleared; no check.
  GenericActive& operator=(double x);
  ~GenericActive() = default;

  // value
  double value() const { return val_; }
  // Replaces the value, derivatives untouched.
  void setValue(double x) { val_ = x; }
  bool isActive() const { return active_; }

  // seeding and reading derivatives
  // Makes the scalar the independent variable of direction i.
  void seed(int i);
  void unseed(int i);
  void setDerivative(int i, double d);
  // Derivative of direction i (0 for a direction a sparse list lacks). The
  // caller keeps i below numdir.
  const double& derivative(int i) const;
  // The sparse pairs, ascending by direction (sparse mode only).
  const ActivePairs& sparseDerivatives() const { return sparse_; }
  // The dense slots, of which the first numdir are in force (dense mode only).
  const double* denseDerivatives() const { return dense_; }
  // Sum of |derivative|: all pairs (sparse) or all five slots (dense).
  double sumDerivatives() const;
  // Whether some derivative is not 0 (sumDerivatives() != 0), stopping at the
  // first: the test of whether the scalar moves along any direction.
  bool hasDerivatives() const {
    if (sparse()) {
      for (const Pair& p : sparse_)
        if (p.second != 0.0) return true;
      return false;
    }
    for (double d : dense_)
      if (d != 0.0) return true;
    return false;
  }
  // Value 0, derivatives of this scalar.
  GenericActive derivativePart() const;
  // Value and every derivative 0 (sparse: the pairs stay, zeroed).
  void reset();
  void clearDerivatives();
  // "value [ d0 d1 ...  ]" for trace lines, C number formatting.
  std::string toString() const;

  // in-place functions
  void absolute();                        // *this = |*this|
  void powAssign(const GenericActive& p); // *this = (*this)^p

  // compound arithmetic (in place: active flag unchanged, no strict check)
  GenericActive& operator+=(const GenericActive& o);
  GenericActive& operator-=(const GenericActive& o);
  GenericActive& operator*=(const GenericActive& o);
  GenericActive& operator/=(const GenericActive& o);
  GenericActive& operator+=(double c) {
    val_ += c;
    return *this;
  }
  GenericActive& operator-=(double c) {
    val_ -= c;
    return *this;
  }
  GenericActive& operator*=(double c);
  GenericActive& operator/=(double c);

  // Negates value and every derivative in place.
  void negate();

  // comparisons: values only
  bool operator==(const GenericActive& o) const { return val_ == o.val_; }
  bool operator!=(const GenericActive& o) const { return val_ != o.val_; }
  bool operator==(double c) const { return val_ == c; }
  bool operator!=(double c) const { return val_ != c; }
  bool operator<(const GenericActive& o) const { return val_ < o.val_; }
  bool operator<=(const GenericActive& o) const { return val_ <= o.val_; }
  bool operator>(const GenericActive& o) const { return val_ > o.val_; }
  bool operator<(double c) const { return val_ < c; }
  bool operator<=(double c) const { return val_ <= c; }
  bool operator>(double c) const { return val_ > c; }

 private:
  enum class Op { add, subtract, multiply, divide };
  // The result of a op b (value and derivatives), not active.
  GenericActive(const GenericActive& a, const GenericActive& b, Op op);
  friend GenericActive operator+(const GenericActive& a, const GenericActive& b);
  friend GenericActive operator-(const GenericActive& a, const GenericActive& b);
  friend GenericActive operator*(const GenericActive& a, const GenericActive& b);
  friend GenericActive operator/(const GenericActive& a, const GenericActive& b);

  // Gives the elementary functions of the library direct access to the storage.
  friend struct ActiveAccess;

  static bool sparse() { return numdir > denseSize; }
  void clearDenseDirections();
  // A dense-mode assignment makes the pairs of an earlier sparse evaluation
  // stale: their block goes back to the free list instead of staying with
  // the scalar for the rest of the run.
  void releaseStaleList() noexcept {
    if (sparse_.holdsBlock()) sparse_.clearAndRelease();
  }
  // Derivatives of l op r in the first numdir slots (either may be *this).
  void denseCombine(const GenericActive& l, const GenericActive& r, Op op);
  // Sparse lists: this->sparse_ becomes the merge of l's and r's pairs for
  // l op r (either may be *this), with the values of l and r given.
  void sparseMerge(const GenericActive& l, const GenericActive& r, double lv, double rv, Op op);
  [[noreturn]] void failStrictAssignment() const;

  // The flag comes last, so a holder can keep small members of its own in
  // the padding after it.
  double val_;
  double dense_[denseSize];
  ActivePairs sparse_;
  bool active_;
};

// ---- inline hot paths -------------------------------------------------------

inline GenericActive<double>::GenericActive(const GenericActive& o) : val_(o.val_), active_(false) {
  if (sparse()) {
    for (double& d : dense_)
      d = 0.0;
    sparse_ = o.sparse_;
  } else {
    for (int i = 0; i < denseSize; ++i)
      dense_[i] = o.dense_[i];
  }
}

inline GenericActive<double>::GenericActive(GenericActive&& o) noexcept
    : val_(o.val_), active_(false) {
  if (sparse()) {
    for (double& d : dense_)
      d = 0.0;
    sparse_ = std::move(o.sparse_);
  } else {
    for (int i = 0; i < denseSize; ++i)
      dense_[i] = o.dense_[i];
  }
}

inline GenericActive<double>& GenericActive<double>::operator=(const GenericActive& o) {
  if (this != &o) {
    val_ = o.val_;
    if (sparse()) {
      sparse_ = o.sparse_;
    } else {
      for (int i = 0; i < numdir; ++i)
        dense_[i] = o.dense_[i];
      releaseStaleList();
    }
  }
  if (numdir != 0 && strict_ro && active_) failStrictAssignment();
  return *this;
}

inline GenericActive<double>& GenericActive<double>::operator=(GenericActive&& o) noexcept {
  if (this != &o) {
    val_ = o.val_;
    if (sparse()) {
      sparse_ = std::move(o.sparse_);
    } else {
      for (int i = 0; i < numdir; ++i)
        dense_[i] = o.dense_[i];
      releaseStaleList();
    }
  }
  if (numdir != 0 && strict_ro && active_) failStrictAssignment();
  return *this;
}

inline GenericActive<double>& GenericActive<double>::operator=(double x) {
  val_ = x;
  if (sparse()) {
    sparse_.clear();
  } else {
    clearDenseDirections();
    releaseStaleList();
  }
  return *this;
}

inline void GenericActive<double>::clearDenseDirections() {
  for (int i = 0; i < numdir; ++i)
    dense_[i] = 0.0;
}

// d(a +- b) = da +- db;  d(a b) = da b + db a;  d(a / b) = da / b - a db / b^2.
inline void GenericActive<double>::denseCombine(const GenericActive& l, const GenericActive& r,
                                                Op op) {
  const double a = l.val_;
  const double b = r.val_;
  for (int i = 0; i < numdir; ++i) {
    const double da = l.dense_[i];
    const double db = r.dense_[i];
    switch (op) {
    case Op::add:
      dense_[i] = da + db;
      break;
    case Op::subtract:
      dense_[i] = da - db;
      break;
    case Op::multiply:
      dense_[i] = da * b + db * a;
      break;
    case Op::divide:
      dense_[i] = da / b - a * db / (b * b);
      break;
    }
  }
}

inline GenericActive<double>::GenericActive(const GenericActive& a, const GenericActive& b, Op op)
    : val_(0.0), active_(false) {
  if (sparse()) {
    for (double& d : dense_)
      d = 0.0;
    sparseMerge(a, b, a.val_, b.val_, op);
  } else {
    // All five slots from the left operand; the first numdir are recomputed.
    for (int i = 0; i < denseSize; ++i)
      dense_[i] = a.dense_[i];
    denseCombine(a, b, op);
  }
  switch (op) {
  case Op::add:
    val_ = a.val_ + b.val_;
    break;
  case Op::subtract:
    val_ = a.val_ - b.val_;
    break;
  case Op::multiply:
    val_ = a.val_ * b.val_;
    break;
  case Op::divide:
    val_ = a.val_ / b.val_;
    break;
  }
}

inline GenericActive<double>& GenericActive<double>::operator+=(const GenericActive& o) {
  if (sparse()) {
    sparseMerge(*this, o, val_, o.val_, Op::add);
  } else {
    denseCombine(*this, o, Op::add);
  }
  val_ += o.val_;
  return *this;
}

inline GenericActive<double>& GenericActive<double>::operator-=(const GenericActive& o) {
  if (sparse()) {
    sparseMerge(*this, o, val_, o.val_, Op::subtract);
  } else {
    denseCombine(*this, o, Op::subtract);
  }
  val_ -= o.val_;
  return *this;
}

inline GenericActive<double>& GenericActive<double>::operator*=(const GenericActive& o) {
  if (sparse()) {
    sparseMerge(*this, o, val_, o.val_, Op::multiply);
  } else {
    denseCombine(*this, o, Op::multiply);
  }
  val_ *= o.val_;
  return *this;
}

inline GenericActive<double>& GenericActive<double>::operator/=(const GenericActive& o) {
  if (sparse()) {
    sparseMerge(*this, o, val_, o.val_, Op::divide);
  } else {
    denseCombine(*this, o, Op::divide);
  }
  val_ /= o.val_;
  return *this;
}

inline GenericActive<double>& GenericActive<double>::operator*=(double c) {
  if (sparse()) {
    for (Pair& p : sparse_)
      p.second *= c;
  } else {
    for (int i = 0; i < numdir; ++i)
      dense_[i] *= c;
  }
  val_ *= c;
  return *this;
}

inline GenericActive<double>& GenericActive<double>::operator/=(double c) {
  if (sparse()) {
    for (Pair& p : sparse_)
      p.second /= c;
  } else {
    for (int i = 0; i < numdir; ++i)
      dense_[i] /= c;
  }
  val_ /= c;
  return *this;
}

inline void GenericActive<double>::negate() {
  if (sparse()) {
    for (Pair& p : sparse_)
      p.second = -p.second;
  } else {
    for (int i = 0; i < numdir; ++i)
      dense_[i] = -dense_[i];
  }
  val_ = -val_;
}

// ---- binary arithmetic ------------------------------------------------------

inline GenericActive<double> operator+(const GenericActive<double>& a,
                                       const GenericActive<double>& b) {
  return GenericActive<double>(a, b, GenericActive<double>::Op::add);
}
inline GenericActive<double> operator-(const GenericActive<double>& a,
                                       const GenericActive<double>& b) {
  return GenericActive<double>(a, b, GenericActive<double>::Op::subtract);
}
inline GenericActive<double> operator*(const GenericActive<double>& a,
                                       const GenericActive<double>& b) {
  return GenericActive<double>(a, b, GenericActive<double>::Op::multiply);
}
inline GenericActive<double> operator/(const GenericActive<double>& a,
                                       const GenericActive<double>& b) {
  return GenericActive<double>(a, b, GenericActive<double>::Op::divide);
}
inline GenericActive<double> operator+(const GenericActive<double>& a, double c) {
  GenericActive<double> r(a);
  r += c;
  return r;
}
inline GenericActive<double> operator+(double c, const GenericActive<double>& a) {
  GenericActive<double> r(a);
  r += c;
  return r;
}
inline GenericActive<double> operator-(const GenericActive<double>& a, double c) {
  GenericActive<double> r(a);
  r -= c;
  return r;
}
// c - a: derivatives -da.
inline GenericActive<double> operator-(double c, const GenericActive<double>& a) {
  GenericActive<double> r(a);
  r.negate();
  r += c;
  return r;
}
inline GenericActive<double> operator-(const GenericActive<double>& a) {
  GenericActive<double> r(a);
  r.negate();
  return r;
}
inline GenericActive<double> operator*(const GenericActive<double>& a, double c) {
  GenericActive<double> r(a);
  r *= c;
  return r;
}
inline GenericActive<double> operator*(double c, const GenericActive<double>& a) {
  GenericActive<double> r(a);
  r *= c;
  return r;
}
inline GenericActive<double> operator/(const GenericActive<double>& a, double c) {
  GenericActive<double> r(a);
  r /= c;
  return r;
}
// c / a: value c/a, derivatives -c da / a^2.
GenericActive<double> operator/(double c, const GenericActive<double>& a);

// Comparisons with the constant on the left.
inline bool operator<(double c, const GenericActive<double>& a) {
  return c < a.value();
}
inline bool operator<=(double c, const GenericActive<double>& a) {
  return c <= a.value();
}
inline bool operator>(double c, const GenericActive<double>& a) {
  return c > a.value();
}

// ---- elementary functions ---------------------------------------------------

GenericActive<double> sqrt(GenericActive<double> x);
GenericActive<double> exp(GenericActive<double> x);
GenericActive<double> log(GenericActive<double> x);
GenericActive<double> log10(GenericActive<double> x);
GenericActive<double> pow(GenericActive<double> x, double p);
GenericActive<double> pow(GenericActive<double> x, const GenericActive<double>& p);
GenericActive<double> sin(GenericActive<double> x);
GenericActive<double> sinh(GenericActive<double> x);
GenericActive<double> cosh(GenericActive<double> x);
GenericActive<double> atan(GenericActive<double> x);
GenericActive<double> asin(GenericActive<double> x);
GenericActive<double> acos(GenericActive<double> x);
GenericActive<double> fabs(GenericActive<double> x);

// ---- model boundary -----------------------------------------------------------
// A model that takes its own partial derivatives (with the dual numbers of
// Dual.h) by its n inputs hands an output back to the solver as the scalar
// whose value is `value` and whose derivative along every solver direction is
// sum_i partials[i] * (that derivative of inputs[i]): the chain rule across
// the boundary, applied once per output. A partial of 0 skips its input.
GenericActive<double> chainRule(double value, const double* partials,
                                const GenericActive<double>* const* inputs, int n);

// Every translation unit that uses the scalar takes part in the reference
// count, so the state stack exists before any static scalar of that unit is
// built and outlives every such scalar, whatever the link order.
namespace {
struct ActiveStatesInitializer {
  ActiveStatesInitializer() { initializeActiveStates(); }
  ~ActiveStatesInitializer() { finalizeActiveStates(); }
  ActiveStatesInitializer(const ActiveStatesInitializer&) = delete;
  ActiveStatesInitializer& operator=(const ActiveStatesInitializer&) = delete;
};
const ActiveStatesInitializer activeStatesInitializer;
} // namespace
