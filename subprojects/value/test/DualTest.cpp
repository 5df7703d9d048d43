#include "vurex/value/Dual.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

namespace {

using Vurex::Dual;
using Vurex::Dual2;
using D2 = Dual<double, 2>;
using H2 = Dual2<2>;

// Each row is one expression in x and y, written once over the number type;
// its gradient is checked against central differences and its Hessian
// (from the nested dual) against differences of the gradient.
struct DualCase {
  const char* name;
  std::function<D2(const D2&, const D2&)> first;
  std::function<H2(const H2&, const H2&)> second;
  std::function<double(double, double)> plain;
};

#define DUAL_ROW(label, expr)                                                                      \
  DualCase {                                                                                       \
    label, [](const D2& x, const D2& y) -> D2 { return expr; },                                    \
        [](const H2& x, const H2& y) -> H2 { return expr; },                                       \
        [](double x, double y) -> double { return expr; }                                          \
  }

// Central differences of the plain function; steps scaled for ~1e-8 accuracy.
double partial(const DualCase& c, double x, double y, int k) {
  const double h = 1e-5;
  const double dx = k == 0 ? h : 0.0, dy = k == 1 ? h : 0.0;
  return (c.plain(x + dx, y + dy) - c.plain(x - dx, y - dy)) / (2.0 * h);
}

TEST(DualNumber, GradientAndHessianMatchFiniteDifferences) {
  using std::cosh, std::exp, std::log, std::pow, std::sinh, std::sqrt, std::tanh, std::atan,
      std::fabs;
  const DualCase cases[] = {
      DUAL_ROW("product", x * y * x),
      DUAL_ROW("quotient", (x + 2.0) / (y * y - x)),
      DUAL_ROW("exp log", exp(x / y) * log(x + y)),
      DUAL_ROW("sqrt", sqrt(x * y + 1.0)),
      DUAL_ROW("real power", pow(x, 1.7) * pow(y, -0.3)),
      DUAL_ROW("whole power", pow(x - y, 3) + pow(y, -2)),
      DUAL_ROW("dual power", pow(x, y)),
      DUAL_ROW("hyperbolic", sinh(x - y) * cosh(y) + tanh(x * y)),
      DUAL_ROW("atan", atan(x / y) * y),
      DUAL_ROW("abs", fabs(y - x) * x),
      DUAL_ROW("constant first", 3.0 - x / 2.0 + 1.0 / y * 4.0),
  };
  const double x0 = 1.3, y0 = 0.7;
  for (const DualCase& c : cases) {
    SCOPED_TRACE(c.name);
    const D2 f = c.first(D2::variable(x0, 0), D2::variable(y0, 1));
    EXPECT_NEAR(f.value(), c.plain(x0, y0), 1e-15 * std::fabs(c.plain(x0, y0)));
    for (int k = 0; k < 2; ++k)
      EXPECT_NEAR(f[k], partial(c, x0, y0, k), 1e-7 * (1.0 + std::fabs(f[k])));

    const H2 h = c.second(Vurex::variable2<2>(x0, 0), Vurex::variable2<2>(y0, 1));
    EXPECT_DOUBLE_EQ(h.value().value(), f.value());
    for (int j = 0; j < 2; ++j) {
      EXPECT_DOUBLE_EQ(h[j].value(), f[j]);
      EXPECT_DOUBLE_EQ(h.value()[j], f[j]);
      for (int k = 0; k < 2; ++k) {
        // d(df/dx_j)/dx_k by central differences of the dual gradient.
        const double s = 1e-5;
        const D2 up = c.first(D2::variable(x0 + (k == 0 ? s : 0.0), 0),
                              D2::variable(y0 + (k == 1 ? s : 0.0), 1));
        const D2 dn = c.first(D2::variable(x0 - (k == 0 ? s : 0.0), 0),
                              D2::variable(y0 - (k == 1 ? s : 0.0), 1));
        const double fd = (up[j] - dn[j]) / (2.0 * s);
        EXPECT_NEAR(h[j][k], fd, 1e-6 * (1.0 + std::fabs(fd))) << "j " << j << " k " << k;
        EXPECT_NEAR(h[j][k], h[k][j], 1e-14 * (1.0 + std::fabs(h[j][k])));
      }
    }
  }
}

TEST(DualNumber, ZeroDirectionsIsAPlainValue) {
  const Dual<double, 0> x(2.0);
  const Dual<double, 0> y = exp(x) * 3.0 - 1.0;
  EXPECT_DOUBLE_EQ(y.value(), 3.0 * std::exp(2.0) - 1.0);
}

TEST(DualNumber, StorageIsInlineAtEveryDirectionCount) {
  static_assert(sizeof(Dual<double, 14>) == 15 * sizeof(double));
  static_assert(sizeof(Dual2<7>) == 8 * 8 * sizeof(double));
}

TEST(DualNumber, PowerAtZeroHasTheValueOfThePower) {
  // x^p at x = 0, seeded along x: the value 0^p for every exponent, and for
  // p > 1 the slope p 0^(p-1) = 0.
  for (double p : {0.5, 1.5, 2.5, -0.5}) {
    SCOPED_TRACE(p);
    const auto r = pow(Dual<double, 2>::variable(0.0, 0), p);
    EXPECT_EQ(r.value(), std::pow(0.0, p));
    if (p > 1.0) {
      EXPECT_EQ(r[0], 0.0);
      EXPECT_EQ(r[1], 0.0);
    }
  }
}

// A number of a lower level meets a nested dual directly: each row combines
// a third-level number in (x, y, z) with c, a first-level number in z alone,
// once as c and once lifted to a full third-level number (zero gradient on
// the two outer levels). Both carry the same value and derivatives to the
// bit, since the lifted gradient contributes exact zeros.
TEST(DualNumber, LowerLevelNumbersCombineAsIfLifted) {
  using Inner = Dual<double, 1>;
  using Middle = Dual<Inner, 1>;
  using Outer = Dual<Middle, 1>;
  Outer u(Middle(Inner::variable(1.7, 0)));
  u.value()[0] = Inner(0.3);
  u[0] = Middle(Inner(-0.8));
  u[0][0] = Inner(0.25);
  const Inner c = Inner::variable(0.6, 0) * 2.5;
  const Outer lifted{Middle(c)};
  const struct {
    const char* name;
    Outer direct, full;
  } rows[] = {
      {"u + c", u + c, u + lifted}, {"c + u", c + u, lifted + u}, {"u - c", u - c, u - lifted},
      {"c - u", c - u, lifted - u}, {"u * c", u * c, u * lifted}, {"c * u", c * u, lifted * u},
      {"u / c", u / c, u / lifted}, {"c / u", c / u, lifted / u},
  };
  const auto flat = [](const Outer& x) {
    return std::array<double, 8>{
        x.value().value().value(), x.value().value()[0], x.value()[0].value(), x.value()[0][0],
        x[0].value().value(),      x[0].value()[0],      x[0][0].value(),      x[0][0][0]};
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(flat(row.direct), flat(row.full));
  }
}

} // namespace
