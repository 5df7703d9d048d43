#include "vurex/value/Active.h"
#include "vurex/value/ActiveRelease.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <thread>
#include <vector>

namespace {

using Scalar = GenericActive<double>;
using Pairs = std::vector<Scalar::Pair>;

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// Equality that also holds for NaN == NaN.
bool same(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || a == b;
}

// x = 3 and y = 2 as the independent variables of two directions.
struct AdCase {
  const char* name;
  std::function<Scalar(const Scalar& x, const Scalar& y)> f;
  double value;
  std::vector<double> dense; // directions 0 (x), 1 (y), 2 with 3 directions
  Pairs sparse;              // x in direction 7, y in direction 2, 10 directions
  double sum;                // sumDerivatives
};

const double ln3 = std::log(3.0);

// ((x + y - 1)·y)/2 through in-place operations only.
Scalar compoundChain(const Scalar& x, const Scalar& y) {
  Scalar r(x);
  r += y;
  r -= 1.0;
  r *= y;
  r /= 2.0;
  return r;
}

const double e = std::exp(1.0);

// clang-format off
const AdCase adCases[] = {
    // name                    f(x, y)                                                   value          dense: x, y, -       sparse: x in 7, y in 2      sum
    {"product",                [](auto& x, auto& y) { return x * y; },                   6,             {2, 3, 0},           {{2, 3}, {7, 2}},           5},
    {"difference",             [](auto& x, auto& y) { return x - y; },                   1,             {1, -1, 0},          {{2, -1}, {7, 1}},          2},
    {"sum",                    [](auto& x, auto& y) { return x + y; },                   5,             {1, 1, 0},           {{2, 1}, {7, 1}},           2},
    {"quotient",               [](auto& x, auto& y) { return x / y; },                   1.5,           {0.5, -0.75, 0},     {{2, -0.75}, {7, 0.5}},     1.25},
    {"constant minus",         [](auto& x, auto&) { return 2.0 - x; },                   -1,            {-1, 0, 0},          {{7, -1}},                  1},
    {"constant over",          [](auto& x, auto&) { return 6.0 / x; },                   2,             {-6.0 / 9.0, 0, 0},  {{7, -6.0 / 9.0}},          6.0 / 9.0},
    {"scaled",                 [](auto& x, auto& y) { return 2.0 * x + y * 3.0 - 1.0; }, 11,            {2, 3, 0},           {{2, 3}, {7, 2}},           5},
    {"negation",               [](auto& x, auto&) { return -x; },                        -3,            {-1, 0, 0},          {{7, -1}},                  1},
    {"square in place",        [](auto& x, auto&) { Scalar r(x); r *= r; return r; },    9,             {6, 0, 0},           {{7, 6}},                   6},
    {"self quotient in place", [](auto& x, auto&) { Scalar r(x); r /= r; return r; },    1,             {0, 0, 0},           {{7, 0}},                   0},
    {"compound chain",         compoundChain,                                            4,             {1, 3, 0},           {{2, 3}, {7, 1}},           4},
    {"power by constant",      [](auto& x, auto&) { return pow(x, 2.0); },               9,             {6, 0, 0},           {{7, 6}},                   6},
    {"power by scalar",        [](auto& x, auto& y) { return pow(x, y); },               9,             {6, 9 * ln3, 0},     {{2, 9 * ln3}, {7, 6}},     6 + 9 * ln3},
    {"exp",                    [](auto& x, auto& y) { return exp(x - y); },              e,             {e, -e, 0},          {{2, -e}, {7, e}},          2 * e},
    {"log",                    [](auto& x, auto& y) { return log(x * y); },              std::log(6.0), {1.0 / 3.0, 0.5, 0}, {{2, 0.5}, {7, 1.0 / 3.0}}, 1.0 / 3.0 + 0.5},
};
// clang-format on

// Test output names a case by its name, not by its bytes.
void PrintTo(const AdCase& c, std::ostream* out) {
  *out << c.name;
}

class AdTable : public ::testing::TestWithParam<AdCase> {};

TEST_P(AdTable, DenseWithThreeDirections) {
  const AdCase& c = GetParam();
  ActiveStateScope scope(3);
  Scalar x(3.0), y(2.0);
  x.seed(0);
  y.seed(1);
  const Scalar r = c.f(x, y);
  EXPECT_DOUBLE_EQ(r.value(), c.value);
  for (int i = 0; i < 3; ++i)
    EXPECT_DOUBLE_EQ(r.derivative(i), c.dense[i]) << "direction " << i;
  EXPECT_DOUBLE_EQ(r.sumDerivatives(), c.sum);
  EXPECT_EQ(r.hasDerivatives(), c.sum != 0.0);
  EXPECT_FALSE(r.isActive());
  x.unseed(0);
  y.unseed(1);
}

TEST_P(AdTable, SparseWithTenDirections) {
  const AdCase& c = GetParam();
  ActiveStateScope scope(10);
  Scalar x(3.0), y(2.0);
  x.seed(7);
  y.seed(2);
  const Scalar r = c.f(x, y);
  EXPECT_DOUBLE_EQ(r.value(), c.value);
  const auto& pairs = r.sparseDerivatives();
  ASSERT_EQ(pairs.size(), c.sparse.size());
  for (size_t i = 0; i < pairs.size(); ++i) {
    EXPECT_EQ(pairs[i].first, c.sparse[i].first);
    EXPECT_DOUBLE_EQ(pairs[i].second, c.sparse[i].second);
  }
  EXPECT_DOUBLE_EQ(r.derivative(5), 0.0); // a direction the list lacks
  EXPECT_DOUBLE_EQ(r.sumDerivatives(), c.sum);
  // A pair whose derivative came out 0 (the self quotient) is no motion.
  EXPECT_EQ(r.hasDerivatives(), c.sum != 0.0);
  x.unseed(7);
  y.unseed(2);
}

INSTANTIATE_TEST_SUITE_P(Active, AdTable, ::testing::ValuesIn(adCases), [](const auto& info) {
  std::string name = info.param.name;
  for (char& ch : name)
    if (ch == ' ') ch = '_';
  return name;
});

TEST(Active, SeededSparseListsMergeInDirectionOrder) {
  ActiveStateScope scope(10);
  Scalar x(1.0), y(1.0), z(1.0);
  x.seed(7);
  EXPECT_EQ(x.sparseDerivatives(), (Pairs{{7, 1.0}}));
  y.seed(2);
  z.seed(9);
  const Scalar r = x + y + z;
  EXPECT_EQ(r.sparseDerivatives(), (Pairs{{2, 1.0}, {7, 1.0}, {9, 1.0}}));
  // Unseeding zeroes the pair but keeps it.
  x.unseed(7);
  EXPECT_EQ(x.sparseDerivatives(), (Pairs{{7, 0.0}}));
  EXPECT_FALSE(x.isActive());
  y.unseed(2);
  z.unseed(9);
}

// Lists of one block, across the step to a larger block, merged input by
// input and summed by direction in the chain rule, and longer than the
// blocks kept for reuse: the sum of m seeded scalars x_k = k + 1 in
// directions 2k + 1 (derivative 1 each), its square (2 S each,
// S = m (m + 1) / 2), their copies and moves, and the chain rule 2 s - q over
// both (2 - 2 S each).
TEST(Active, SparseListsOfEveryLengthKeepTheirPairs) {
  constexpr int block = static_cast<int>(ActivePairs::minimumCapacity);
  for (int m : {1, block, block + 1, 48, 300}) {
    SCOPED_TRACE(m);
    ActiveStateScope scope(2 * m + 8); // sparse mode from m = 1 on
    std::vector<Scalar> x(static_cast<std::size_t>(m));
    for (int k = 0; k < m; ++k) {
      x[static_cast<std::size_t>(k)] = Scalar(k + 1.0);
      x[static_cast<std::size_t>(k)].seed(2 * k + 1);
    }
    Scalar s(0.0);
    for (const Scalar& xk : x)
      s += xk;
    const double S = m * (m + 1) / 2.0;
    const Scalar q = s * s;
    Scalar copied(q);
    Scalar moved(std::move(copied));
    Scalar assigned;
    assigned = moved;
    const GenericActive<double>* inputs[] = {&s, &q};
    const double partials[] = {2.0, -1.0};
    const Scalar chained = chainRule(0.0, partials, inputs, 2);
    const struct {
      const char* name;
      const Scalar& r;
      double derivative;
    } rows[] = {{"sum", s, 1.0},
                {"square", q, 2 * S},
                {"moved copy", moved, 2 * S},
                {"assigned", assigned, 2 * S},
                {"chain rule", chained, 2.0 - 2 * S}};
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      const auto& pairs = row.r.sparseDerivatives();
      ASSERT_EQ(pairs.size(), static_cast<std::size_t>(m));
      for (int k = 0; k < m; ++k) {
        EXPECT_EQ(pairs[static_cast<std::size_t>(k)].first, 2 * k + 1);
        EXPECT_EQ(pairs[static_cast<std::size_t>(k)].second, row.derivative);
        EXPECT_EQ(row.r.derivative(2 * k), 0.0);
      }
    }
    for (int k = 0; k < m; ++k)
      x[static_cast<std::size_t>(k)].unseed(2 * k + 1);
  }
}

// Blocks cross threads: scalars made by a thread that has ended are read and
// released by another, and a thread's kept blocks go back when it ends.
// d(x y)/dx = y = 3, d(x y)/dy = x = 2 + k.
TEST(Active, SparseListsOutliveTheThreadThatMadeThem) {
  ActiveStateScope scope(10);
  std::vector<Scalar> made;
  std::thread worker([&made] {
    for (int k = 0; k < 50; ++k) {
      Scalar x(2.0 + k), y(3.0);
      x.seed(1);
      y.seed(8);
      made.push_back(x * y);
      Scalar scratch = x + y; // released to the worker's own lists
      x.unseed(1);
      y.unseed(8);
    }
  });
  worker.join();
  ASSERT_EQ(made.size(), 50u);
  for (int k = 0; k < 50; ++k) {
    EXPECT_EQ(made[static_cast<std::size_t>(k)].derivative(1), 3.0);
    EXPECT_EQ(made[static_cast<std::size_t>(k)].derivative(8), 2.0 + k);
  }
  made.clear();
}

// Compound assignment merges into the left operand in place; the binary
// operators merge into a new scalar. Both must give every direction of either
// operand with the derivative of the differentiation rule, for direction sets
// that coincide, nest, interleave, extend either end or outgrow the pairs held
// inside a scalar. da_k = k + 1 and db_k = (k + 2) / 2 at a = 3, b = 2.
TEST(Active, InPlaceSparseArithmeticMatchesTheRules) {
  const auto range = [](int first, int last, int step) {
    std::vector<int> d;
    for (int k = first; k <= last; k += step)
      d.push_back(k);
    return d;
  };
  const struct {
    const char* name;
    std::vector<int> left, right;
  } rows[] = {
      {"same directions", range(0, 6, 1), range(0, 6, 1)},
      {"right among left", {0, 2, 4, 6}, {2, 6}},
      {"right adds in front", {3, 5}, {0, 1, 3}},
      {"interleaved", {1, 4, 7}, {0, 2, 4, 8}},
      {"right adds at the back", {0, 1}, {5}},
      {"left empty", {}, {2, 3}},
      {"right empty", {1, 2}, {}},
      {"union beyond the inline pairs", range(0, 38, 2), range(1, 39, 2)},
  };
  const double a = 3.0, b = 2.0;
  const auto da = [](int k) { return k + 1.0; };
  const auto db = [](int k) { return (k + 2.0) / 2.0; };
  const struct {
    const char* name;
    std::function<void(Scalar&, const Scalar&)> inPlace;
    std::function<Scalar(const Scalar&, const Scalar&)> binary;
    std::function<double(double, double)> rule; // of da_k, db_k
  } ops[] = {
      {"+", [](Scalar& l, const Scalar& r) { l += r; },
       [](const Scalar& l, const Scalar& r) { return l + r; },
       [](double x, double y) { return x + y; }},
      {"-", [](Scalar& l, const Scalar& r) { l -= r; },
       [](const Scalar& l, const Scalar& r) { return l - r; },
       [](double x, double y) { return x - y; }},
      {"*", [](Scalar& l, const Scalar& r) { l *= r; },
       [](const Scalar& l, const Scalar& r) { return l * r; },
       [&](double x, double y) { return x * b + y * a; }},
      {"/", [](Scalar& l, const Scalar& r) { l /= r; },
       [](const Scalar& l, const Scalar& r) { return l / r; },
       [&](double x, double y) { return x / b - a * y / (b * b); }},
  };
  ActiveStateScope scope(48);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Scalar l(a), r(b);
    for (int k : row.left)
      l.setDerivative(k, da(k));
    for (int k : row.right)
      r.setDerivative(k, db(k));
    std::vector<int> all;
    std::set_union(row.left.begin(), row.left.end(), row.right.begin(), row.right.end(),
                   std::back_inserter(all));
    for (const auto& op : ops) {
      SCOPED_TRACE(op.name);
      Scalar inPlace(l);
      op.inPlace(inPlace, r);
      const Scalar binary = op.binary(l, r);
      EXPECT_EQ(inPlace.value(), binary.value());
      const auto& pairs = inPlace.sparseDerivatives();
      ASSERT_EQ(pairs.size(), all.size());
      for (std::size_t i = 0; i < all.size(); ++i) {
        const int k = all[i];
        const bool inLeft = std::count(row.left.begin(), row.left.end(), k) != 0;
        const bool inRight = std::count(row.right.begin(), row.right.end(), k) != 0;
        EXPECT_EQ(pairs[i].first, k);
        EXPECT_EQ(pairs[i].second, op.rule(inLeft ? da(k) : 0.0, inRight ? db(k) : 0.0))
            << "direction " << k;
      }
      EXPECT_EQ(binary.sparseDerivatives(), pairs);
    }
    // The chain rule over the same lists: 2 a - 3 b.
    const Scalar* inputs[] = {&l, &r};
    const double partials[] = {2.0, -3.0};
    const Scalar chained = chainRule(0.0, partials, inputs, 2);
    EXPECT_EQ(chained.sparseDerivatives(), (l * 2.0 + r * -3.0).sparseDerivatives());
  }
}

TEST(Active, SlotsAboveTheDirectionCountKeepTheLeftOperand) {
  Scalar a(2.0), b(5.0);
  {
    ActiveStateScope five(5);
    a.seed(4); // slot 4 = 1
    a.unseed(4);
    a.setDerivative(4, 1.0);
  }
  ActiveStateScope two(2);
  b.seed(0);
  const Scalar r = a * b; // slot 0: 0*5 + 1*2; slot 4 untouched
  EXPECT_DOUBLE_EQ(r.derivative(0), 2.0);
  EXPECT_DOUBLE_EQ(r.derivative(4), 1.0);
  EXPECT_DOUBLE_EQ(r.sumDerivatives(), 3.0); // all five slots count
  EXPECT_TRUE(a.hasDerivatives()); // slot 4 alone, above the two directions, as in the sum
  b.unseed(0);
}

TEST(Active, NestedStatesRestoreTheEnclosingMode) {
  const int base = getNumdir();
  {
    ActiveStateScope dense(3);
    Scalar x(1.0);
    x.seed(1);
    {
      ActiveStateScope sparse(10);
      EXPECT_EQ(getNumdir(), 10);
      Scalar y(2.0);
      y.seed(8);
      EXPECT_EQ(y.sparseDerivatives().size(), 1u);
      y.unseed(8);
    }
    EXPECT_EQ(getNumdir(), 3);
    // Dense again: the derivative lives in slot 1 and arithmetic uses slots.
    const Scalar r = x * 4.0;
    EXPECT_DOUBLE_EQ(r.derivative(1), 4.0);
    EXPECT_TRUE(r.sparseDerivatives().empty());
    x.unseed(1);
  }
  EXPECT_EQ(getNumdir(), base);
}

// A state pushed after others were popped has its own count and no seeded
// scalar of theirs, whatever the counts pushed before.
TEST(Active, ReusedStatesStartEmpty) {
  const std::size_t depth = activeStateStack->size();
  Scalar x(1.0);
  for (const int n : {12, 3, 40, 0, 7}) {
    ActiveStateScope scope(n);
    EXPECT_EQ(getNumdir(), n);
    ASSERT_EQ(activeStateStack->size(), depth + 1);
    const ActiveState& top = *activeStateStack->back();
    EXPECT_EQ(top.numdir_, n);
    ASSERT_EQ(top.seeded_.size(), static_cast<std::size_t>(n));
    EXPECT_TRUE(std::all_of(top.seeded_.begin(), top.seeded_.end(),
                            [](const Scalar* s) { return s == nullptr; }));
    if (n > 2) x.seed(2); // left seeded: the next state must not see it
  }
  EXPECT_EQ(activeStateStack->size(), depth);
}

// The pairs of a sparse solve that has ended are dropped by the first
// assignment in dense mode; a later sparse solve starts that scalar without
// them, as it would a fresh one.
TEST(Active, DenseAssignmentDropsTheListOfAnEndedSparseSolve) {
  Scalar byCopy, byMove, byNumber;
  {
    ActiveStateScope sparse(10);
    Scalar x(3.0);
    x.seed(7);
    byCopy = x * 2.0;
    byMove = x * 3.0;
    byNumber = x * 4.0;
    ASSERT_EQ(byCopy.sparseDerivatives(), (Pairs{{7, 2.0}}));
    x.unseed(7);
  }
  const Scalar five(5.0);
  byCopy = five;
  byMove = Scalar(6.0);
  byNumber = 7.0;
  for (const Scalar* s : {&byCopy, &byMove, &byNumber})
    EXPECT_TRUE(s->sparseDerivatives().empty());
  EXPECT_EQ(byCopy.value(), 5.0);
  EXPECT_EQ(byMove.value(), 6.0);
  EXPECT_EQ(byNumber.value(), 7.0);
  ActiveStateScope sparse(10);
  byCopy += byNumber;
  EXPECT_TRUE(byCopy.sparseDerivatives().empty());
  EXPECT_EQ(byCopy.derivative(7), 0.0);
}

TEST(Active, ReleasedListsLeaveTheValueAndComeBackEmpty) {
  Scalar kept, released;
  {
    ActiveStateScope sparse(10);
    Scalar x(3.0);
    x.seed(7);
    kept = x * 2.0;
    released = x * 4.0 + 1.0;
    x.unseed(7);
  }
  releaseDerivativeList(released);
  activepairblocks::releaseFreeBlocks();
  EXPECT_EQ(released.value(), 13.0);
  EXPECT_FALSE(released.sparseDerivatives().holdsBlock());
  EXPECT_EQ(kept.sparseDerivatives(), (Pairs{{7, 2.0}}));
  // The next solve builds its lists as before, from blocks it takes anew.
  ActiveStateScope sparse(10);
  Scalar y(2.0);
  y.seed(3);
  released = released * y;
  EXPECT_EQ(released.value(), 26.0);
  EXPECT_EQ(released.sparseDerivatives(), (Pairs{{3, 13.0}}));
  y.unseed(3);
}

TEST(Active, ZeroDirectionsComputeValuesOnly) {
  ASSERT_EQ(getNumdir(), 0);
  Scalar x(3.0);
  x.setDerivative(0, 5.0); // ignored without directions
  EXPECT_DOUBLE_EQ(x.derivative(0), 0.0);
  const Scalar r = exp(x) * x + 1.0;
  EXPECT_DOUBLE_EQ(r.value(), std::exp(3.0) * 3.0 + 1.0);
  EXPECT_EQ(x.toString(), "3 [  ]");
}

TEST(Active, TextShowsTheDerivativesInForce) {
  {
    ActiveStateScope dense(2);
    Scalar x(3.0);
    x.seed(0);
    EXPECT_EQ(x.toString(), "3 [ 1 0  ]");
    x.unseed(0);
  }
  {
    ActiveStateScope sparse(6);
    Scalar x(0.5);
    x.seed(4);
    EXPECT_EQ(x.toString(), "0.5 [ 0 0 0 0 1 0  ]");
    x.unseed(4);
  }
  {
    ActiveStateScope large(300);
    Scalar x(1.0);
    x.seed(250);
    EXPECT_EQ(x.toString(), "1 [  (250)1  ]");
    x.unseed(250);
  }
}

TEST(Active, ResetAndDerivativePart) {
  ActiveStateScope scope(3);
  Scalar x(3.0);
  x.seed(2);
  const Scalar part = (x * x).derivativePart();
  EXPECT_DOUBLE_EQ(part.value(), 0.0);
  EXPECT_DOUBLE_EQ(part.derivative(2), 6.0);
  Scalar y = x * 2.0;
  y.clearDerivatives();
  EXPECT_DOUBLE_EQ(y.value(), 6.0);
  EXPECT_DOUBLE_EQ(y.sumDerivatives(), 0.0);
  Scalar z = x * 2.0;
  z.reset();
  EXPECT_DOUBLE_EQ(z.value(), 0.0);
  EXPECT_DOUBLE_EQ(z.sumDerivatives(), 0.0);
  z = x + 1.0;
  z = 7.0; // assignment of a number clears the derivatives
  EXPECT_DOUBLE_EQ(z.derivative(2), 0.0);
  x.unseed(2);
}

TEST(Active, ComparisonsIgnoreDerivatives) {
  ActiveStateScope scope(1);
  Scalar x(2.0), y(2.0);
  x.seed(0);
  EXPECT_TRUE(x == y);
  EXPECT_FALSE(x != y);
  EXPECT_TRUE(x <= y);
  EXPECT_FALSE(x < y);
  EXPECT_FALSE(x > y);
  EXPECT_TRUE(x > 1.0);
  EXPECT_TRUE(1.0 < x);
  EXPECT_FALSE(Scalar(nan) == Scalar(nan));
  x.unseed(0);
}

// Value and derivative of a function of x with one direction of slope d.
struct EdgeCase {
  const char* name;
  Scalar (*f)(Scalar);
  double x;
  double d;
  double value;
  double derivative;
};

// clang-format off
Scalar logF(Scalar x) { return log(x); }
Scalar log10F(Scalar x) { return log10(x); }
Scalar sqrtF(Scalar x) { return sqrt(x); }
Scalar fabsF(Scalar x) { return fabs(x); }
Scalar asinF(Scalar x) { return asin(x); }
Scalar acosF(Scalar x) { return acos(x); }
Scalar atanF(Scalar x) { return atan(x); }
Scalar sinF(Scalar x) { return sin(x); }
Scalar sinhF(Scalar x) { return sinh(x); }
Scalar coshF(Scalar x) { return cosh(x); }
// clang-format on

TEST(Active, DerivativeConventionsAtDomainEdges) {
  const EdgeCase cases[] = {
      {"log at 0, rising", logF, 0, 1, -inf, inf},
      {"log at 0, falling", logF, 0, -1, -inf, nan},
      {"log at 0, flat", logF, 0, 0, -inf, 0},
      {"log below 0", logF, -1, 1, nan, nan},
      {"log10 at 0, rising", log10F, 0, 1, -inf, inf},
      {"log10 of 100", log10F, 100, 1, 2, 1 / (std::log(10.0) * 100)},
      {"sqrt of 4", sqrtF, 4, 1, 2, 0.25},
      {"sqrt at 0, rising", sqrtF, 0, 1, 0, inf},
      {"sqrt at 0, falling", sqrtF, 0, -1, 0, nan},
      {"sqrt at 0, flat", sqrtF, 0, 0, 0, 0},
      {"fabs of -2", fabsF, -2, 3, 2, -3},
      {"fabs at 0", fabsF, 0, -3, 0, 3},
      {"fabs of 2", fabsF, 2, -3, 2, -3},
      {"asin of 1.5", asinF, 1.5, 1, nan, nan},
      {"asin of 0.5", asinF, 0.5, 1, std::asin(0.5), 1.1547005383792517},
      {"acos of 0.5", acosF, 0.5, 1, std::acos(0.5), -1.1547005383792517},
      {"acos of -2", acosF, -2, 1, nan, nan},
      {"atan of 1", atanF, 1, 2, std::atan(1.0), 1},
      {"sin of 0", sinF, 0, 2, 0, 2},
      {"sinh of 0", sinhF, 0, 2, 0, 2},
      {"cosh of 0", coshF, 0, 2, 1, 0},
  };
  for (const EdgeCase& c : cases) {
    for (int n : {1, 6}) { // dense and sparse
      ActiveStateScope scope(n);
      Scalar x(c.x);
      x.setDerivative(0, c.d);
      const Scalar r = c.f(x);
      EXPECT_TRUE(same(r.value(), c.value)) << c.name << ": value " << r.value();
      EXPECT_TRUE(same(r.derivative(0), c.derivative))
          << c.name << " with " << n << " directions: derivative " << r.derivative(0);
    }
  }
}

// x^p with a constant exponent, given as a number or as a scalar without
// derivatives. x is seeded in one direction; the others have derivative 0 and
// must stay 0 (in dense mode they are slots, in sparse mode absent pairs).
struct PowCase {
  const char* name;
  double x;
  double p;
  double derivative; // d(x^p)/dx
  bool smooth;       // a central difference gives the derivative
};

const PowCase powCases[] = {
    {"square of -2", -2, 2, -4, true},      {"cube of -2", -2, 3, 12, true},
    {"inverse of -2", -2, -1, -0.25, true}, {"square at 0", 0, 2, 0, true},
    {"cube at 0", 0, 3, 0, true},           {"root of 4", 4, 0.5, 0.25, true},
    {"power 1.5 of 4", 4, 1.5, 3, true},    {"root at 0", 0, 0.5, inf, false},
};

// The derivative of f(x) = x^p in direction `seeded` and the largest
// magnitude over the other directions, with n directions.
struct PowResult {
  double derivative;
  double others;
};

PowResult powDerivatives(const std::function<Scalar(const Scalar&)>& f, double x, int n,
                         int seeded) {
  ActiveStateScope scope(n);
  Scalar s(x);
  s.seed(seeded);
  const Scalar r = f(s);
  double others = 0;
  for (int i = 0; i < n; ++i)
    if (i != seeded) others = std::max(others, std::fabs(r.derivative(i)));
  if (std::isnan(r.sumDerivatives())) others = nan;
  s.unseed(seeded);
  return {r.derivative(seeded), others};
}

TEST(Active, PowerDerivativesAgreeInDenseAndSparseMode) {
  for (const PowCase& c : powCases) {
    const struct {
      const char* name;
      std::function<Scalar(const Scalar&)> f;
    } forms[] = {
        {"number exponent", [&c](const Scalar& x) { return pow(x, c.p); }},
        {"scalar exponent", [&c](const Scalar& x) { return pow(x, Scalar(c.p)); }},
    };
    for (const auto& form : forms) {
      SCOPED_TRACE(std::string(c.name) + ", " + form.name);
      for (const PowResult& r :
           {powDerivatives(form.f, c.x, 3, 0), powDerivatives(form.f, c.x, 10, 7)}) {
        EXPECT_TRUE(same(r.derivative, c.derivative)) << r.derivative;
        EXPECT_EQ(r.others, 0.0);
      }
      if (c.smooth) {
        const double h = 1e-6 * std::max(1.0, std::fabs(c.x));
        const double slope = (std::pow(c.x + h, c.p) - std::pow(c.x - h, c.p)) / (2 * h);
        EXPECT_NEAR(c.derivative, slope, 1e-6 * std::max(1.0, std::fabs(slope)));
      }
    }
  }
}

// At 0 a root follows the rule of sqrt for every sign of the derivative.
TEST(Active, RootAtZeroFollowsSqrt) {
  for (double d : {1.0, 0.0, -1.0}) {
    for (int n : {1, 6}) {
      ActiveStateScope scope(n);
      Scalar x(0.0);
      x.setDerivative(0, d);
      EXPECT_TRUE(same(pow(x, 0.5).derivative(0), sqrt(x).derivative(0))) << d << ", " << n;
      EXPECT_TRUE(same(pow(x, Scalar(0.5)).derivative(0), sqrt(x).derivative(0))) << d << ", " << n;
    }
  }
}

TEST(Active, NotFiniteTests) {
  EXPECT_TRUE(isNotFinite(inf));
  EXPECT_TRUE(isNotFinite(nan));
  EXPECT_FALSE(isNotFinite(1.0));
  EXPECT_TRUE(isNan(nan));
  EXPECT_FALSE(isNan(-inf));
}

// ---- strict checking ----------------------------------------------------------------

class Strict : public ::testing::Test {
 protected:
  void SetUp() override { strict_ro = true; }
  void TearDown() override { strict_ro = false; }
};

// Assigns to a scalar seeded under strict mode, with standard output sent to
// standard error, where the death test reads the severe-error line.
void assignToSeeded() {
  std::cout.rdbuf(std::cerr.rdbuf());
  strict_ro = true;
  pushActiveState(2);
  Scalar x(1.0);
  Scalar y(2.0);
  x.seed(0);
  x = y;
}

void seedTwice() {
  strict_ro = true;
  pushActiveState(2);
  Scalar x(1.0);
  x.seed(0);
  x.seed(1);
}

TEST_F(Strict, AssigningToOrReseedingASeededScalarAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(assignToSeeded(), "severe error: incorrect derivative calculation(.|\n)*"
                                 "\\(numdir == 0\\) \\|\\| !strict_ro \\|\\| !active_");
  EXPECT_DEATH(seedTwice(), "!strict_ro \\|\\| !active_");
}

TEST_F(Strict, CompoundAssignmentCopiesAndZeroDirectionsPass) {
  Scalar x(1.0), y(2.0);
  {
    ActiveStateScope scope(2);
    x.seed(0);
    x += y; // in place: no check
    x *= y;
    x -= 1.0;
    EXPECT_DOUBLE_EQ(x.value(), 5.0);
    Scalar copy(x); // a copy of a seeded scalar is not active
    EXPECT_FALSE(copy.isActive());
    copy = y; // so assigning to it is allowed
    EXPECT_DOUBLE_EQ(copy.value(), 2.0);
  }
  // Back to 0 directions the same assignment passes silently.
  ::testing::internal::CaptureStdout();
  x = y;
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_DOUBLE_EQ(x.value(), 2.0);
  EXPECT_TRUE(x.isActive()); // assignment keeps the flag
  x.unseed(0);
  // Without the strict flag a seeded scalar may be assigned to.
  strict_ro = false;
  ActiveStateScope scope(2);
  Scalar z(1.0);
  z.seed(1);
  z = y;
  EXPECT_DOUBLE_EQ(z.derivative(1), 0.0);
  z.unseed(1);
}

} // namespace

namespace {

// The chain rule across a model boundary gives the same derivatives as the
// solver scalar's own arithmetic, in dense and in sparse mode.
TEST(ActiveChainRule, MatchesTheScalarsOwnArithmetic) {
  for (int directions : {3, 8}) {
    SCOPED_TRACE(directions);
    ActiveStateScope state(directions);
    Scalar x(3.0), y(2.0);
    x.seed(directions - 1);
    y.seed(1);
    const Scalar u = x * y + 1.0;    // a dependent input
    const Scalar direct = x * x * u; // f(x, u) = x^2 u
    const double partials[] = {2.0 * x.value() * u.value(), x.value() * x.value(), 0.0};
    const Scalar* inputs[] = {&x, &u, &y};
    const Scalar viaBoundary = chainRule(direct.value(), partials, inputs, 3);
    EXPECT_EQ(viaBoundary.value(), direct.value());
    for (int k = 0; k < directions; ++k)
      EXPECT_DOUBLE_EQ(viaBoundary.derivative(k), direct.derivative(k)) << "direction " << k;
  }
}

} // namespace
