#include "vurex/value/Hyperdual.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using Vurex::Dual;
using Vurex::Dual2;
using Vurex::Hyperdual;
using H3 = Hyperdual<double, 3>;
using N3 = Dual2<3>;
// x and y at the hyper-dual level over a dual number in all three variables.
using T3 = Hyperdual<Dual<double, 3>, 2>;

// Each row is one expression in x, y and z, written once over the number
// type: as a hyper-dual number, as the nested dual of Dual.h and in plain
// doubles. `bitwise` rows use only the operations whose arithmetic both
// numbers share entry for entry.
struct HyperdualCase {
  const char* name;
  bool bitwise;
  std::function<H3(const H3&, const H3&, const H3&)> hyper;
  std::function<N3(const N3&, const N3&, const N3&)> nested;
  std::function<T3(const T3&, const T3&, const T3&)> third;
  std::function<double(double, double, double)> plain;
};

#define HYPERDUAL_ROW(label, bitwise, expr)                                                        \
  HyperdualCase {                                                                                  \
    label, bitwise, [](const H3& x, const H3& y, const H3& z) -> H3 { return expr; },              \
        [](const N3& x, const N3& y, const N3& z) -> N3 { return expr; },                          \
        [](const T3& x, const T3& y, const T3& z) -> T3 { return expr; },                          \
        [](double x, double y, double z) -> double { return expr; }                                \
  }

const HyperdualCase cases[] = {
    HYPERDUAL_ROW("product and sums", true, x* y* z - 2.0 * x * x + (y - 1.5) * z),
    HYPERDUAL_ROW("exp and log", true, exp(x* y) * log(y + z * z) + 3.0),
    HYPERDUAL_ROW("whole powers", true, pow(x - y, 3) * z + pow(z, 2)),
    HYPERDUAL_ROW("constants first", true, 2.5 - x * 0.5 + 1.5 * (y * z)),
    HYPERDUAL_ROW("quotient", false, (x + 2.0) / (y * z - x) + 1.0 / z),
    HYPERDUAL_ROW("sqrt", false, sqrt(x* y + z) * x),
    HYPERDUAL_ROW("real power", false, pow(x, 1.7) * pow(y * z, -0.3)),
    HYPERDUAL_ROW("negative whole power", false, pow(x + z, -2) * y),
};

constexpr double x0 = 1.3, y0 = 0.7, z0 = 0.45;

double plainAt(const HyperdualCase& c, const double (&v)[3]) {
  return c.plain(v[0], v[1], v[2]);
}

// Central differences of the plain function: first and second order.
double firstDifference(const HyperdualCase& c, int j) {
  const double h = 1e-5;
  double up[3] = {x0, y0, z0}, dn[3] = {x0, y0, z0};
  up[j] += h;
  dn[j] -= h;
  return (plainAt(c, up) - plainAt(c, dn)) / (2.0 * h);
}

double secondDifference(const HyperdualCase& c, int j, int k) {
  const double h = 1e-4;
  const auto at = [&](double sj, double sk) {
    double v[3] = {x0, y0, z0};
    v[j] += sj * h;
    v[k] += sk * h;
    return plainAt(c, v);
  };
  return (at(1, 1) - at(1, -1) - at(-1, 1) + at(-1, -1)) / (4.0 * h * h);
}

TEST(HyperdualNumber, DerivativesMatchFiniteDifferences) {
  for (const HyperdualCase& c : cases) {
    SCOPED_TRACE(c.name);
    const H3 f = c.hyper(H3::variable(x0, 0), H3::variable(y0, 1), H3::variable(z0, 2));
    const double value = c.plain(x0, y0, z0);
    EXPECT_NEAR(f.value(), value, 1e-15 * std::fabs(value));
    for (int j = 0; j < 3; ++j) {
      const double fd = firstDifference(c, j);
      EXPECT_NEAR(f[j], fd, 1e-7 * (1.0 + std::fabs(fd))) << "j " << j;
      for (int k = 0; k < 3; ++k) {
        const double fd2 = secondDifference(c, j, k);
        EXPECT_NEAR(f.hessian(j, k), fd2, 1e-5 * (1.0 + std::fabs(fd2))) << j << k;
      }
    }
  }
}

// The nested number's gradient is read from its outer level, its Hessian
// entry (j, k), j <= k, from [j][k].
TEST(HyperdualNumber, AgreesWithTheNestedDual) {
  for (const HyperdualCase& c : cases) {
    SCOPED_TRACE(c.name);
    const H3 f = c.hyper(H3::variable(x0, 0), H3::variable(y0, 1), H3::variable(z0, 2));
    const N3 g = c.nested(Vurex::variable2<3>(x0, 0), Vurex::variable2<3>(y0, 1),
                          Vurex::variable2<3>(z0, 2));
    const auto same = [&](double a, double b) {
      if (c.bitwise)
        EXPECT_EQ(a, b);
      else
        EXPECT_NEAR(a, b, 1e-14 * std::fabs(b));
    };
    same(f.value(), g.value().value());
    for (int j = 0; j < 3; ++j) {
      same(f[j], g[j].value());
      for (int k = j; k < 3; ++k)
        same(f.hessian(j, k), g[j][k]);
    }
  }
}

// Nested over a dual number in all three variables with x and y at the
// hyper-dual level: the gradient of each second derivative by x and y is a
// third derivative, checked against differences of the flat Hessian.
TEST(HyperdualNumber, NestedOverADualCarriesThirdDerivatives) {
  using Inner = Dual<double, 3>;
  for (const HyperdualCase& c : cases) {
    SCOPED_TRACE(c.name);
    T3 x(Inner::variable(x0, 0)), y(Inner::variable(y0, 1));
    x[0] = Inner(1.0);
    y[1] = Inner(1.0);
    const T3 r = c.third(x, y, T3(Inner::variable(z0, 2)));
    const H3 flat = c.hyper(H3::variable(x0, 0), H3::variable(y0, 1), H3::variable(z0, 2));
    for (int j = 0; j < 2; ++j)
      for (int k = j; k < 2; ++k) {
        EXPECT_NEAR(r.hessian(j, k).value(), flat.hessian(j, k),
                    1e-14 * std::fabs(flat.hessian(j, k)));
        for (int i = 0; i < 3; ++i) {
          const double h = 1e-5;
          double up[3] = {x0, y0, z0}, dn[3] = {x0, y0, z0};
          up[i] += h;
          dn[i] -= h;
          const H3 fu =
              c.hyper(H3::variable(up[0], 0), H3::variable(up[1], 1), H3::variable(up[2], 2));
          const H3 fd =
              c.hyper(H3::variable(dn[0], 0), H3::variable(dn[1], 1), H3::variable(dn[2], 2));
          const double third = (fu.hessian(j, k) - fd.hessian(j, k)) / (2.0 * h);
          EXPECT_NEAR(r.hessian(j, k)[i], third, 1e-6 * (1.0 + std::fabs(third))) << j << k << i;
        }
      }
  }
}

// Numbers of the level below combine as if lifted to a full hyper-dual
// number with zero gradient and Hessian, to the bit.
TEST(HyperdualNumber, LowerLevelNumbersCombineAsIfLifted) {
  using Inner = Dual<double, 1>;
  using Outer = Hyperdual<Inner, 2>;
  Outer u(Inner::variable(1.7, 0));
  u[0] = Inner(0.3);
  u[1] = Inner(-0.8);
  u.hessian(0, 1) = Inner(0.25);
  u.hessian(1, 1) = Inner(-1.1);
  const Inner c = Inner::variable(0.6, 0) * 2.5;
  const Outer lifted(c);
  const struct {
    const char* name;
    Outer direct, full;
  } rows[] = {
      {"u + c", u + c, u + lifted}, {"c - u", c - u, lifted - u}, {"u * c", u * c, u * lifted},
      {"c * u", c * u, lifted * u}, {"u / c", u / c, u / lifted}, {"c / u", c / u, lifted / u},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (int j = -1; j < 2; ++j)
      for (int k = j; k < 2; ++k) {
        const Inner& a =
            j < 0 ? (k < 0 ? row.direct.value() : row.direct[k]) : row.direct.hessian(j, k);
        const Inner& b = j < 0 ? (k < 0 ? row.full.value() : row.full[k]) : row.full.hessian(j, k);
        EXPECT_NEAR(a.value(), b.value(), 1e-15 * std::fabs(b.value())) << j << k;
        EXPECT_NEAR(a[0], b[0], 1e-15 * std::fabs(b[0])) << j << k;
      }
  }
}

// A hyper-dual factor in the same directions over the level below (plain
// values under a number over dual numbers) multiplies as the same factor
// with each coefficient lifted; rows: factors with and without curvature.
TEST(HyperdualNumber, FactorOverTheLevelBelowMultipliesAsIfLifted) {
  using Inner = Dual<double, 2>;
  using Outer = Hyperdual<Inner, 2>;
  using Plain = Hyperdual<double, 2>;
  Outer u(Inner::variable(1.7, 0));
  u[0] = Inner::variable(0.3, 1);
  u[1] = Inner(-0.8);
  u.hessian(0, 0) = Inner::variable(0.45, 0);
  u.hessian(0, 1) = Inner(0.25);
  u.hessian(1, 1) = Inner::variable(-1.1, 1);
  const Plain curved = exp(Plain::variable(0.4, 0) * Plain::variable(-0.7, 1));
  const Plain straight = Plain::variable(2.5, 1) * 3.0;
  const auto lifted = [](const Plain& v) {
    Outer r{Inner(v.value())};
    for (int j = 0; j < 2; ++j) {
      r[j] = Inner(v[j]);
      for (int k = j; k < 2; ++k)
        r.hessian(j, k) = Inner(v.hessian(j, k));
    }
    return r;
  };
  for (const Plain& v : {curved, straight}) {
    Outer product = u;
    product *= v;
    const Outer expected = u * lifted(v);
    for (int j = -1; j < 2; ++j)
      for (int k = j; k < 2; ++k) {
        const Inner& a = j < 0 ? (k < 0 ? product.value() : product[k]) : product.hessian(j, k);
        const Inner& b = j < 0 ? (k < 0 ? expected.value() : expected[k]) : expected.hessian(j, k);
        EXPECT_EQ(a.value(), b.value()) << j << k;
        EXPECT_EQ(a[0], b[0]) << j << k;
        EXPECT_EQ(a[1], b[1]) << j << k;
      }
  }
}

// A quantity of x alone computed in one direction and widened equals the
// same computed in two, to the bit.
TEST(HyperdualNumber, WideningKeepsEveryEntry) {
  using H1 = Hyperdual<double, 1>;
  using H2 = Hyperdual<double, 2>;
  const auto f = [](const auto& x) { return exp(1.0 / x) * log(x * x + 2.0) / (x - 3.0); };
  const H2 narrow = Vurex::widen<2>(f(H1::variable(0.8, 0)));
  const H2 full = f(H2::variable(0.8, 0));
  EXPECT_EQ(narrow.value(), full.value());
  for (int j = 0; j < 2; ++j) {
    EXPECT_EQ(narrow[j], full[j]);
    for (int k = j; k < 2; ++k)
      EXPECT_EQ(narrow.hessian(j, k), full.hessian(j, k));
  }
}

// A number of fewer directions multiplies as its widened form does; rows
// put the narrow factor on either side and nest a dual number below.
TEST(HyperdualNumber, NarrowFactorMultipliesAsItsWidenedForm) {
  using Inner = Dual<double, 3>;
  using Wide = Hyperdual<Inner, 3>;
  using Narrow = Hyperdual<Inner, 2>;
  const auto seeded = [](auto number, double a, int k) {
    using Number = decltype(number);
    Number x = Number::variable(Inner::variable(a, k), k);
    return x;
  };
  const Wide x = seeded(Wide(), 0.8, 0), y = seeded(Wide(), 1.7, 1), z = seeded(Wide(), 0.3, 2);
  const Narrow p = seeded(Narrow(), 0.8, 0), q = seeded(Narrow(), 1.7, 1);
  const auto wideOf = [](const auto& u, const auto& v) { return exp(u * v) / (v + 2.0); };
  const Narrow narrow = wideOf(p, q);        // of x and y alone
  const Wide other = log(x + y * z) * z + y; // of all three
  const struct {
    const char* name;
    Wide product, expected;
  } rows[] = {
      {"narrow on the right", other * narrow, other * Vurex::widen<3>(narrow)},
      {"narrow on the left", narrow * other, other * Vurex::widen<3>(narrow)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto expectEqual = [](const Inner& a, const Inner& b) {
      EXPECT_DOUBLE_EQ(a.value(), b.value());
      for (int k = 0; k < 3; ++k)
        EXPECT_DOUBLE_EQ(a[k], b[k]) << k;
    };
    expectEqual(row.product.value(), row.expected.value());
    for (int j = 0; j < 3; ++j) {
      expectEqual(row.product[j], row.expected[j]);
      for (int k = j; k < 3; ++k)
        expectEqual(row.product.hessian(j, k), row.expected.hessian(j, k));
    }
  }
  // The narrow factor itself is of x and y: the widened form is what the
  // same expression gives in three directions.
  const Wide direct = wideOf(x, y);
  EXPECT_DOUBLE_EQ(Vurex::widen<3>(narrow).hessian(0, 1)[1], direct.hessian(0, 1)[1]);
}

// A function of one number u, formed by Series from its derivatives in u
// alone, equals the function evaluated on u itself, at each order the
// series covers. u is itself a function of three variables, so that its
// gradient and second derivatives all enter.
TEST(HyperdualSeries, FunctionOfOneNumberFromItsOwnDerivatives) {
  const auto f = [](const auto& u) {
    using std::exp;
    using std::log;
    return log(1.0 - u) * u / (2.0 - u) + exp(u * u) * 0.3;
  };
  const auto inner = [](const auto& x, const auto& y, const auto& z) {
    return x * y * 0.2 + z / (1.0 + x);
  };
  const auto expectClose = [](double a, double b, const char* what) {
    EXPECT_NEAR(a, b, 1e-13 * (1.0 + std::fabs(b))) << what;
  };
  const auto viaSeries = [&](const auto& u) {
    const Vurex::Series<std::decay_t<decltype(u)>> series(u);
    return series(f(series.variable()));
  };

  { // order 0
    const double u = inner(x0, y0, z0);
    expectClose(viaSeries(u), f(u), "plain");
  }
  { // order 1
    using D = Dual<double, 3>;
    const D u = inner(D::variable(x0, 0), D::variable(y0, 1), D::variable(z0, 2));
    const D a = viaSeries(u), b = f(u);
    expectClose(a.value(), b.value(), "value");
    for (int k = 0; k < 3; ++k)
      expectClose(a[k], b[k], "gradient");
  }
  { // order 2
    const H3 u = inner(H3::variable(x0, 0), H3::variable(y0, 1), H3::variable(z0, 2));
    const H3 a = viaSeries(u), b = f(u);
    expectClose(a.value(), b.value(), "value");
    for (int j = 0; j < 3; ++j) {
      expectClose(a[j], b[j], "gradient");
      for (int k = j; k < 3; ++k)
        expectClose(a.hessian(j, k), b.hessian(j, k), "hessian");
    }
  }
  { // order 3: x and y at the hyper-dual level over a dual number in all three
    using Inner = Dual<double, 3>;
    T3 x(Inner::variable(x0, 0)), y(Inner::variable(y0, 1));
    x[0] = Inner(1.0);
    y[1] = Inner(1.0);
    const T3 u = inner(x, y, T3(Inner::variable(z0, 2)));
    const T3 a = viaSeries(u), b = f(u);
    const auto same = [&](const Inner& p, const Inner& q) {
      expectClose(p.value(), q.value(), "level value");
      for (int i = 0; i < 3; ++i)
        expectClose(p[i], q[i], "level gradient");
    };
    same(a.value(), b.value());
    for (int j = 0; j < 2; ++j) {
      same(a[j], b[j]);
      for (int k = j; k < 2; ++k)
        same(a.hessian(j, k), b.hessian(j, k));
    }
  }
}

TEST(HyperdualNumber, StorageIsInlineAndTheHessianSymmetric) {
  static_assert(sizeof(Hyperdual<double, 7>) == (1 + 7 + 28) * sizeof(double));
  H3 u = H3::variable(2.0, 1);
  u.hessian(2, 0) = 5.0;
  EXPECT_EQ(u.hessian(0, 2), 5.0);
}

} // namespace
