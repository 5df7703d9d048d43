#include "vurex/value/Active.h"
#include "vurex/value/ActiveRelease.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <locale>
#include <sstream>

int numdir = 0;
bool strict_ro = false;
std::vector<std::unique_ptr<ActiveState>>* activeStateStack = nullptr;

namespace {

int activeStatesCount = 0;

using Pair = GenericActive<double>::Pair;
const double sharedZero = 0.0;
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Visits the pairs of two ascending lists in ascending direction order:
// onLeft(a) for a direction only on the left, onRight(b) only on the right,
// onBoth(a, b) on both.
template <class OnLeft, class OnRight, class OnBoth>
void walk(const ActivePairs& l, const ActivePairs& r, OnLeft onLeft, OnRight onRight,
          OnBoth onBoth) {
  const Pair* i = l.begin();
  const Pair* j = r.begin();
  // Shared directions first: the usual case, lists over the same directions.
  while (i != l.end() && j != r.end()) {
    if (i->first == j->first) {
      onBoth(*i++, *j++);
    } else if (i->first < j->first) {
      onLeft(*i++);
    } else {
      onRight(*j++);
    }
  }
  for (; i != l.end(); ++i)
    onLeft(*i);
  for (; j != r.end(); ++j)
    onRight(*j);
}

// The number of directions in l or r.
std::size_t unionSize(const ActivePairs& l, const ActivePairs& r) {
  std::size_t n = 0;
  const auto one = [&n](const Pair&) { ++n; };
  walk(l, r, one, one, [&n](const Pair&, const Pair&) { ++n; });
  return n;
}

// Merges two ascending pair lists into `out` (neither of them): a direction
// only on the left gives left(dl), only on the right right(0, dr), on both
// right(left(dl), dr). This is the result of copying the left pairs,
// transforming them, then updating each right pair (inserted with 0 when
// missing), done in one pass.
template <class Left, class Right>
void merge(ActivePairs& out, const ActivePairs& l, const ActivePairs& r, Left left, Right right) {
  Pair* const first = out.overwrite(l.size() + r.size());
  Pair* o = first;
  walk(
      l, r, [&](const Pair& a) { *o++ = Pair(a.first, left(a.second)); },
      [&](const Pair& b) { *o++ = Pair(b.first, right(0.0, b.second)); },
      [&](const Pair& a, const Pair& b) { *o++ = Pair(a.first, right(left(a.second), b.second)); });
  out.resizeWritten(static_cast<std::size_t>(o - first));
}

// The merge into `self`, one of the operands. Into the left operand it is
// done in place: pair by pair where the right operand adds no direction,
// otherwise from the back, after room for the union is made, so that no pair
// is overwritten before it is read. Into the right operand alone it is built
// aside and moved in.
template <class Left, class Right>
void mergeInPlace(ActivePairs& self, const ActivePairs& l, const ActivePairs& r, Left left,
                  Right right) {
  if (&self == &l) {
    const std::size_t n = unionSize(l, r);
    if (n == l.size()) {
      // r's directions are among l's (r may be l itself: each pair is read
      // before it is written).
      const Pair* j = r.begin();
      for (Pair& p : self) {
        if (j != r.end() && j->first == p.first) {
          p.second = right(left(p.second), j->second);
          ++j;
        } else {
          p.second = left(p.second);
        }
      }
      return;
    }
    // r is not self here: it has a direction self lacks.
    self.reserve(n);
    Pair* const pairs = self.begin();
    auto i = static_cast<std::ptrdiff_t>(self.size()) - 1;
    auto j = static_cast<std::ptrdiff_t>(r.size()) - 1;
    auto k = static_cast<std::ptrdiff_t>(n) - 1;
    for (; j >= 0; --k) {
      const Pair& b = r[static_cast<std::size_t>(j)];
      if (i >= 0 && pairs[i].first == b.first) {
        pairs[k] = Pair(b.first, right(left(pairs[i].second), b.second));
        --i;
        --j;
      } else if (i >= 0 && pairs[i].first > b.first) {
        pairs[k] = Pair(pairs[i].first, left(pairs[i].second));
        --i;
      } else {
        pairs[k] = Pair(b.first, right(0.0, b.second));
        --j;
      }
    }
    for (; i >= 0; --i) // k == i: the pairs below the first of r stay put
      pairs[i].second = left(pairs[i].second);
    self.resizeWritten(n);
    return;
  }
  ActivePairs out;
  merge(out, l, r, left, right);
  self = std::move(out);
}

// Sums of terms by direction, reused by every sparse chain rule so that only
// the result list is allocated: a slot per direction and the ascending list
// of the directions touched since the last drain.
class SparseAccumulator {
 public:
  void add(int direction, double term) {
    const auto d = static_cast<std::size_t>(direction);
    if (d >= sums_.size()) {
      sums_.resize(d + 1, 0.0);
      touched_.resize(d + 1, false);
    }
    if (!touched_[d]) {
      touched_[d] = true;
      directions_.push_back(direction);
    }
    sums_[d] += term;
  }
  // Moves the sums into `out` in ascending direction order and clears.
  void drainInto(ActivePairs& out) {
    std::sort(directions_.begin(), directions_.end());
    Pair* o = out.overwrite(directions_.size());
    for (int direction : directions_) {
      const auto d = static_cast<std::size_t>(direction);
      *o++ = Pair(direction, sums_[d]);
      sums_[d] = 0.0;
      touched_[d] = false;
    }
    out.resizeWritten(directions_.size());
    directions_.clear();
  }

 private:
  std::vector<double> sums_;
  std::vector<bool> touched_;
  std::vector<int> directions_;
};

SparseAccumulator& sparseAccumulator() {
  static SparseAccumulator accumulator;
  return accumulator;
}

std::ostringstream& textStream() {
  static std::ostringstream stream = [] {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    return s;
  }();
  stream.str(std::string());
  stream.clear();
  return stream;
}

} // namespace

// ---- blocks of pairs --------------------------------------------------------------

namespace activepairblocks {
namespace {

// Capacities minimumCapacity << k for k below pooledClasses are kept on the
// free lists, at most keptPerClass blocks each (so a spike of long lists
// does not stay allocated); longer blocks and the surplus go back to the
// heap. Under the address sanitizer every block goes back, so that a use
// after release is still caught.
constexpr int pooledClasses = 7; // up to 256 pairs (4 KB)
constexpr std::uint32_t keptPerClass = 4096;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool pooling = false;
#else
constexpr bool pooling = true;
#endif

struct FreeBlock {
  FreeBlock* next;
};

// The free lists of a thread. Constant-initialised and trivially
// destructible, so reaching them costs no initialisation check; the
// thread's Reaper empties them when the thread ends, and `closed` then
// sends later releases (static scalars destroyed after the thread's
// objects) straight to the heap.
struct FreeLists {
  FreeBlock* head[pooledClasses];
  std::uint32_t count[pooledClasses];
  bool closed;
};
constinit thread_local FreeLists freeLists{};

// Hands every block on the thread's free lists back to the heap.
void emptyFreeLists() noexcept {
  for (int k = 0; k < pooledClasses; ++k) {
    while (FreeBlock* block = freeLists.head[k]) {
      freeLists.head[k] = block->next;
      ::operator delete(static_cast<void*>(block));
    }
    freeLists.count[k] = 0;
  }
}

struct Reaper {
  bool armed = false;
  ~Reaper() {
    emptyFreeLists();
    freeLists.closed = true;
  }
};
thread_local Reaper reaper;

// The class of a pooled capacity, or pooledClasses for a longer block.
int classOf(std::uint32_t capacity) {
  const int k = std::countr_zero(capacity) - std::countr_zero(ActivePairs::minimumCapacity);
  return k < pooledClasses ? k : pooledClasses;
}

} // namespace

void* acquire(std::uint32_t capacity) {
  const int k = classOf(capacity);
  if (pooling && k < pooledClasses) {
    if (FreeBlock* block = freeLists.head[k]) {
      freeLists.head[k] = block->next;
      --freeLists.count[k];
      return block;
    }
  }
  return ::operator new(capacity * sizeof(ActivePairs::Pair));
}

void release(void* block, std::uint32_t capacity) noexcept {
  const int k = classOf(capacity);
  if (pooling && k < pooledClasses && !freeLists.closed && freeLists.count[k] < keptPerClass) {
    // A list that starts arms the reaper that empties the lists.
    if (freeLists.count[k] == 0) reaper.armed = true;
    auto* free = static_cast<FreeBlock*>(block);
    free->next = freeLists.head[k];
    freeLists.head[k] = free;
    ++freeLists.count[k];
    return;
  }
  ::operator delete(block);
}

void releaseFreeBlocks() noexcept {
  emptyFreeLists();
}

} // namespace activepairblocks

// ---- state stack ----------------------------------------------------------------

ActiveState::ActiveState(int n) : numdir_(n), seeded_(n > 0 ? n : 0, nullptr) {}

namespace {
// The states popped, kept with their storage for the next pushes: a model
// that takes its own slopes pushes and pops a state at every call, and a
// Newton solve one at every Jacobian, so a state is reused rather than
// allocated. Lives and dies with the stack.
std::vector<std::unique_ptr<ActiveState>>* spareStates = nullptr;
} // namespace

void initializeActiveStates() {
  if (activeStatesCount++ == 0) {
    activeStateStack = new std::vector<std::unique_ptr<ActiveState>>();
    spareStates = new std::vector<std::unique_ptr<ActiveState>>();
    activeStateStack->push_back(std::make_unique<ActiveState>(0));
    numdir = 0;
  }
}

void finalizeActiveStates() {
  if (--activeStatesCount == 0) {
    delete activeStateStack;
    activeStateStack = nullptr;
    delete spareStates;
    spareStates = nullptr;
  }
}

void pushActiveState(int n) {
  if (activeStateStack == nullptr) initializeActiveStates();
  if (spareStates->empty()) {
    activeStateStack->push_back(std::make_unique<ActiveState>(n));
  } else {
    std::unique_ptr<ActiveState> state = std::move(spareStates->back());
    spareStates->pop_back();
    state->numdir_ = n;
    state->seeded_.assign(n > 0 ? static_cast<std::size_t>(n) : 0u, nullptr);
    activeStateStack->push_back(std::move(state));
  }
  numdir = n;
}

void popActiveState() {
  if (activeStateStack == nullptr || activeStateStack->empty()) return;
  spareStates->push_back(std::move(activeStateStack->back()));
  activeStateStack->pop_back();
  if (!activeStateStack->empty()) numdir = activeStateStack->back()->numdir_;
}

bool isNotFinite(double x) {
  return !std::isfinite(x);
}
bool isNan(double x) {
  return std::isnan(x);
}

// ---- scalar -----------------------------------------------------------------------

void GenericActive<double>::failStrictAssignment() const {
  std::cout << "severe error: incorrect derivative calculation" << std::endl;
  assert((numdir == 0) || !strict_ro || !active_);
  std::abort(); // reached only when assertions are compiled out
}

void GenericActive<double>::seed(int i) {
  assert(!strict_ro || !active_);
  if (sparse()) {
    sparse_.clear();
  } else {
    clearDenseDirections();
  }
  if (numdir > 0) {
    setDerivative(i, 1.0);
    if (activeStateStack != nullptr && !activeStateStack->empty()) {
      ActiveState& top = *activeStateStack->back();
      if (i >= 0 && i < static_cast<int>(top.seeded_.size())) top.seeded_[i] = this;
    }
  }
  active_ = true;
}

void GenericActive<double>::unseed(int i) {
  active_ = false;
  if (sparse()) {
    setDerivative(i, 0.0);
  } else if (i >= 0 && i < denseSize) {
    dense_[i] = 0.0;
  }
  if (numdir > 0 && activeStateStack != nullptr && !activeStateStack->empty()) {
    ActiveState& top = *activeStateStack->back();
    if (i >= 0 && i < static_cast<int>(top.seeded_.size())) top.seeded_[i] = nullptr;
  }
}

void GenericActive<double>::setDerivative(int i, double d) {
  if (numdir <= 0) return;
  if (sparse()) {
    auto it = std::lower_bound(sparse_.begin(), sparse_.end(), i,
                               [](const Pair& p, int dir) { return p.first < dir; });
    if (it != sparse_.end() && it->first == i) {
      it->second = d;
    } else {
      sparse_.insert(it, Pair(i, d));
    }
  } else {
    assert(i >= 0 && i < denseSize);
    dense_[i] = d;
  }
}

const double& GenericActive<double>::derivative(int i) const {
  if (sparse()) {
    auto it = std::lower_bound(sparse_.begin(), sparse_.end(), i,
                               [](const Pair& p, int dir) { return p.first < dir; });
    if (it != sparse_.end() && it->first == i) return it->second;
    return sharedZero;
  }
  assert(i >= 0 && i < denseSize);
  return dense_[i];
}

double GenericActive<double>::sumDerivatives() const {
  double sum = 0.0;
  if (sparse()) {
    for (const Pair& p : sparse_)
      sum += std::fabs(p.second);
  } else {
    for (double d : dense_)
      sum += std::fabs(d);
  }
  return sum;
}

GenericActive<double> GenericActive<double>::derivativePart() const {
  GenericActive r(*this);
  r.val_ = 0.0;
  return r;
}

void GenericActive<double>::reset() {
  val_ = 0.0;
  clearDerivatives();
}

void GenericActive<double>::clearDerivatives() {
  if (sparse()) {
    for (Pair& p : sparse_)
      p.second = 0.0;
  } else {
    for (double& d : dense_)
      d = 0.0;
  }
}

std::string GenericActive<double>::toString() const {
  std::ostringstream& s = textStream();
  s << val_ << " [ ";
  if (!sparse()) {
    for (int i = 0; i < numdir; ++i)
      s << dense_[i] << ' ';
  } else if (numdir < 200) {
    for (int i = 0; i < numdir; ++i)
      s << derivative(i) << ' ';
  } else {
    for (const Pair& p : sparse_)
      s << " (" << p.first << ')' << p.second << ' ';
  }
  s << " ]";
  return s.str();
}

void GenericActive<double>::sparseMerge(const GenericActive& l, const GenericActive& r, double lv,
                                        double rv, Op op) {
  const double a = lv;
  const double b = rv;
  const auto into = [&](auto left, auto right) {
    // Merged aside when an operand is this scalar itself.
    if (this == &l || this == &r) {
      mergeInPlace(sparse_, l.sparse_, r.sparse_, left, right);
    } else {
      merge(sparse_, l.sparse_, r.sparse_, left, right);
    }
  };
  switch (op) {
  case Op::add:
    into([](double da) { return da; }, [](double x, double db) { return x + db; });
    break;
  case Op::subtract:
    into([](double da) { return da; }, [](double x, double db) { return x - db; });
    break;
  case Op::multiply:
    into([b](double da) { return da * b; }, [a](double x, double db) { return x + db * a; });
    break;
  case Op::divide:
    into([b](double da) { return da / b; },
         [a, b](double x, double db) { return x - a * db / (b * b); });
    break;
  }
}

GenericActive<double> operator/(double c, const GenericActive<double>& a) {
  const double v = a.value();
  GenericActive<double> r(a);
  r *= -c / (v * v);
  r.setValue(c / v);
  return r;
}

// ---- functions --------------------------------------------------------------------

namespace {} // namespace

struct ActiveAccess {
  // The pairs of a scalar whose solves have ended go back with their block.
  static void releaseList(GenericActive<double>& a) noexcept { a.releaseStaleList(); }
  // Dense mode: r's slots become sum_i partials[i] * inputs[i]'s slots.
  // The sums run over all five slots, a fixed length the compiler unrolls,
  // in registers; only the first numdir are kept (the same sums, term by
  // term, as over numdir slots).
  static void denseChain(GenericActive<double>& r, const double* partials,
                         const GenericActive<double>* const* inputs, int n) {
    constexpr int slots = GenericActive<double>::denseSize;
    double sums[slots] = {};
    for (int i = 0; i < n; ++i) {
      const double c = partials[i];
      if (c == 0.0) continue;
      const double* d = inputs[i]->dense_;
#pragma GCC unroll 8
      for (int k = 0; k < slots; ++k)
        sums[k] += c * d[k];
    }
    for (int k = 0; k < numdir; ++k)
      r.dense_[k] = sums[k];
  }
  // Sparse mode: r's pairs become the same sums. Each direction accumulates
  // its terms in input order starting from 0, as the repeated merges of the
  // sum would, so the values are the same to the bit. Where every direction
  // lies below stackDirections they are summed by direction on the stack;
  // otherwise short lists are merged input by input and long ones are summed
  // by direction in one pass.
  static void sparseChain(GenericActive<double>& r, const double* partials,
                          const GenericActive<double>* const* inputs, int n) {
    if (stackChain(r, partials, inputs, n)) return;
    std::size_t pairs = 0;
    for (int i = 0; i < n; ++i)
      pairs += inputs[i]->sparse_.size();
    if (pairs > accumulateAbove) {
      SparseAccumulator& acc = sparseAccumulator();
      for (int i = 0; i < n; ++i) {
        if (partials[i] == 0.0) continue;
        for (const Pair& p : inputs[i]->sparse_)
          acc.add(p.first, p.second * partials[i]);
      }
      acc.drainInto(r.sparse_);
      return;
    }
    ActivePairs lists[2];
    int sum = 0;
    for (int i = 0; i < n; ++i) {
      const double c = partials[i];
      if (c == 0.0) continue;
      merge(
          lists[1 - sum], lists[sum], inputs[i]->sparse_, [](double s) { return s; },
          [c](double s, double d) { return s + d * c; });
      sum = 1 - sum;
    }
    r.sparse_ = std::move(lists[sum]);
  }
  static constexpr int stackDirections = 32;
  // Input lists of more pairs than this are summed by direction in one pass
  // rather than merged input by input.
  static constexpr std::size_t accumulateAbove = 64;
  // The sparse chain rule in an array by direction; false (nothing done)
  // where a direction reaches stackDirections.
  static bool stackChain(GenericActive<double>& r, const double* partials,
                         const GenericActive<double>* const* inputs, int n) {
    double sums[stackDirections] = {};
    std::uint32_t touched = 0; // bit d: direction d has a term
    for (int i = 0; i < n; ++i) {
      const double c = partials[i];
      const ActivePairs& list = inputs[i]->sparse_;
      if (c == 0.0 || list.empty()) continue;
      const int first = list[0].first;
      const int last = list[list.size() - 1].first;
      if (first < 0 || last >= stackDirections) return false;
      if (static_cast<std::size_t>(last - first) + 1 == list.size()) {
        // Every direction from first to last: pair k is direction first + k.
        double* s = sums + first;
        for (std::size_t k = 0; k < list.size(); ++k)
          s[k] += list[k].second * c;
        touched |=
            static_cast<std::uint32_t>(((std::uint64_t{1} << (last + 1)) - 1) >> first << first);
        continue;
      }
      for (const Pair& p : list) {
        sums[p.first] += p.second * c;
        touched |= std::uint32_t{1} << p.first;
      }
    }
    // Room for every direction up to the highest touched; the list is as
    // long as the directions touched.
    Pair* const out = r.sparse_.overwrite(static_cast<std::size_t>(std::bit_width(touched)));
    Pair* o = out;
    for (; touched != 0; touched &= touched - 1) {
      const int d = std::countr_zero(touched);
      *o++ = Pair(d, sums[d]);
    }
    r.sparse_.resizeWritten(static_cast<std::size_t>(o - out));
    return true;
  }
  // Applies f to every derivative in force: the first numdir slots (dense) or
  // every pair (sparse).
  template <class F>
  static void map(GenericActive<double>& x, F f) {
    if (GenericActive<double>::sparse()) {
      for (Pair& p : x.sparse_)
        p.second = f(p.second);
    } else {
      for (int i = 0; i < numdir; ++i)
        x.dense_[i] = f(x.dense_[i]);
    }
  }
};

void releaseDerivativeList(GenericActive<double>& scalar) noexcept {
  ActiveAccess::releaseList(scalar);
}

namespace {

template <class F>
void mapDerivatives(GenericActive<double>& x, F f) {
  ActiveAccess::map(x, f);
}

// Derivative rule of sqrt and log at the lower end of their domain: a zero
// derivative stays 0, a positive one becomes +inf through the division and a
// negative one (leaving the domain) NaN.
double edgeQuotient(double d, double denominator, double x) {
  if (x > 0) return d / denominator;
  if (x == 0) {
    if (d == 0) return 0.0;
    if (d > 0) return d / denominator;
  }
  return notANumber;
}

// A term factor·d of the chain rule. A direction on which the operand does not
// depend (d = 0) contributes 0 even where the factor is infinite or NaN (the
// slope of x^p at 0, ln x of a negative base), so that dense slots and absent
// sparse pairs give the same result.
double chainTerm(double factor, double d) {
  return d == 0.0 ? 0.0 : factor * d;
}

// The base's term of x^p with slope = p x^(p-1). A root (0 < p < 1) at 0 sits
// at the lower end of its domain and follows the rule of sqrt.
double baseTerm(double x, double p, double slope, double d) {
  if (x == 0.0 && p > 0.0 && p < 1.0) return edgeQuotient(d, 0.0, 0.0);
  return chainTerm(slope, d);
}

} // namespace

GenericActive<double> sqrt(GenericActive<double> x) {
  const double s = std::sqrt(x.value());
  mapDerivatives(x, [s](double d) { return edgeQuotient(d, 2.0 * s, s); });
  x.setValue(s);
  return x;
}

GenericActive<double> exp(GenericActive<double> x) {
  const double e = std::exp(x.value());
  mapDerivatives(x, [e](double d) { return d * e; });
  x.setValue(e);
  return x;
}

GenericActive<double> log(GenericActive<double> x) {
  const double v = x.value();
  mapDerivatives(x, [v](double d) { return edgeQuotient(d, v, v); });
  x.setValue(std::log(v));
  return x;
}

GenericActive<double> log10(GenericActive<double> x) {
  const double v = x.value();
  const double ln10 = std::log(10.0);
  mapDerivatives(x, [v, ln10](double d) { return edgeQuotient(d, ln10 * v, v); });
  x.setValue(std::log10(v));
  return x;
}

GenericActive<double> pow(GenericActive<double> x, double p) {
  const double v = x.value();
  const double slope = p * std::pow(v, p - 1.0);
  mapDerivatives(x, [v, p, slope](double d) { return baseTerm(v, p, slope, d); });
  x.setValue(std::pow(v, p));
  return x;
}

void GenericActive<double>::powAssign(const GenericActive& p) {
  const double x = val_;
  const double q = p.val_;
  const double value = std::pow(x, q);
  const double dx = q * std::pow(x, q - 1.0); // factor of the base's derivatives
  const double dp = std::log(x) * value;      // factor of the exponent's derivatives
  if (sparse()) {
    mergeInPlace(
        sparse_, sparse_, p.sparse_, [x, q, dx](double d) { return baseTerm(x, q, dx, d); },
        [dp](double r, double d) { return r + chainTerm(dp, d); });
  } else {
    for (int i = 0; i < numdir; ++i) {
      const double da = dense_[i];
      const double db = p.dense_[i];
      dense_[i] = baseTerm(x, q, dx, da) + chainTerm(dp, db);
    }
  }
  val_ = value;
}

GenericActive<double> pow(GenericActive<double> x, const GenericActive<double>& p) {
  x.powAssign(p);
  return x;
}

GenericActive<double> sin(GenericActive<double> x) {
  const double c = std::cos(x.value());
  mapDerivatives(x, [c](double d) { return d * c; });
  x.setValue(std::sin(x.value()));
  return x;
}

GenericActive<double> sinh(GenericActive<double> x) {
  const double c = std::cosh(x.value());
  mapDerivatives(x, [c](double d) { return d * c; });
  x.setValue(std::sinh(x.value()));
  return x;
}

GenericActive<double> cosh(GenericActive<double> x) {
  const double s = std::sinh(x.value());
  mapDerivatives(x, [s](double d) { return d * s; });
  x.setValue(std::cosh(x.value()));
  return x;
}

GenericActive<double> atan(GenericActive<double> x) {
  const double v = x.value();
  mapDerivatives(x, [v](double d) { return d / (1.0 + v * v); });
  x.setValue(std::atan(v));
  return x;
}

GenericActive<double> asin(GenericActive<double> x) {
  const double v = x.value();
  const bool inside = v >= -1.0 && v <= 1.0;
  const double root = std::sqrt(1.0 - v * v);
  mapDerivatives(x, [inside, root](double d) { return inside ? d / root : notANumber; });
  x.setValue(std::asin(v));
  return x;
}

GenericActive<double> acos(GenericActive<double> x) {
  const double v = x.value();
  const bool inside = v >= -1.0 && v <= 1.0;
  const double root = std::sqrt(1.0 - v * v);
  mapDerivatives(x, [inside, root](double d) { return inside ? -d / root : notANumber; });
  x.setValue(std::acos(v));
  return x;
}

void GenericActive<double>::absolute() {
  const double v = val_;
  if (v > 0) {
    // derivatives unchanged
  } else if (v < 0) {
    negate();
    val_ = -v; // negate() also flipped the value
  } else {
    // At 0 (or NaN) the slope is taken towards the side the derivative points.
    mapDerivatives(*this, [](double d) { return std::fabs(d); });
  }
  val_ = std::fabs(v);
}

GenericActive<double> fabs(GenericActive<double> x) {
  x.absolute();
  return x;
}

GenericActive<double> chainRule(double value, const double* partials,
                                const GenericActive<double>* const* inputs, int n) {
  GenericActive<double> r(value);
  // Without directions there is no derivative to carry.
  if (numdir == 0) return r;
  if (numdir <= GenericActive<double>::denseSize) {
    ActiveAccess::denseChain(r, partials, inputs, n);
    return r;
  }
  ActiveAccess::sparseChain(r, partials, inputs, n);
  return r;
}
