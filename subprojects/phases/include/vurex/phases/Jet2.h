#pragma once
// Jet2<S>: a value with its first and second partial derivatives in two
// variables u and v, for energy functions that are written once and asked
// for their temperature and density derivatives.
//
// The coefficients are of any scalar type S that has the arithmetic of double
// (double, or the differentiation scalar GenericActive<double>, whose own
// derivatives along the solver's directions then pass through every
// coefficient). Products, quotients, exp and log follow the chain rule to
// second order; a constant has all partials 0.

#include <cmath>

template <class S>
class Jet2 {
 public:
  Jet2() : v_(0.0), u1_(0.0), v1_(0.0), uu_(0.0), uv_(0.0), vv_(0.0) {}
  Jet2(const S& c) : v_(c), u1_(0.0), v1_(0.0), uu_(0.0), uv_(0.0), vv_(0.0) {}
  Jet2(double c) : Jet2(S(c)) {}

  // The variable u (first = true) or v at the value c.
  static Jet2 variable(const S& c, bool first) {
    Jet2 j(c);
    (first ? j.u1_ : j.v1_) = 1.0;
    return j;
  }

  const S& value() const { return v_; }
  const S& du() const { return u1_; }
  const S& dv() const { return v1_; }
  const S& duu() const { return uu_; }
  const S& duv() const { return uv_; }
  const S& dvv() const { return vv_; }

  Jet2& operator+=(const Jet2& o) {
    v_ += o.v_, u1_ += o.u1_, v1_ += o.v1_, uu_ += o.uu_, uv_ += o.uv_, vv_ += o.vv_;
    return *this;
  }
  Jet2& operator-=(const Jet2& o) {
    v_ -= o.v_, u1_ -= o.u1_, v1_ -= o.v1_, uu_ -= o.uu_, uv_ -= o.uv_, vv_ -= o.vv_;
    return *this;
  }
  Jet2& operator*=(const Jet2& o) { return *this = *this * o; }
  Jet2& operator/=(const Jet2& o) { return *this = *this / o; }

  friend Jet2 operator-(const Jet2& a) { return Jet2(0.0) - a; }
  friend Jet2 operator+(Jet2 a, const Jet2& b) { return a += b; }
  friend Jet2 operator-(Jet2 a, const Jet2& b) { return a -= b; }
  friend Jet2 operator*(const Jet2& a, const Jet2& b) {
    Jet2 r;
    r.v_ = a.v_ * b.v_;
    r.u1_ = a.u1_ * b.v_ + a.v_ * b.u1_;
    r.v1_ = a.v1_ * b.v_ + a.v_ * b.v1_;
    r.uu_ = a.uu_ * b.v_ + 2.0 * a.u1_ * b.u1_ + a.v_ * b.uu_;
    r.uv_ = a.uv_ * b.v_ + a.u1_ * b.v1_ + a.v1_ * b.u1_ + a.v_ * b.uv_;
    r.vv_ = a.vv_ * b.v_ + 2.0 * a.v1_ * b.v1_ + a.v_ * b.vv_;
    return r;
  }
  friend Jet2 operator/(const Jet2& a, const Jet2& b) { return a * reciprocal(b); }

  // f(a) from f(a0), f'(a0), f''(a0).
  friend Jet2 compose(const Jet2& a, const S& f0, const S& f1, const S& f2) {
    Jet2 r;
    r.v_ = f0;
    r.u1_ = f1 * a.u1_;
    r.v1_ = f1 * a.v1_;
    r.uu_ = f1 * a.uu_ + f2 * a.u1_ * a.u1_;
    r.uv_ = f1 * a.uv_ + f2 * a.u1_ * a.v1_;
    r.vv_ = f1 * a.vv_ + f2 * a.v1_ * a.v1_;
    return r;
  }
  friend Jet2 reciprocal(const Jet2& a) {
    const S r = 1.0 / a.v_;
    return compose(a, r, -r * r, 2.0 * r * r * r);
  }
  friend Jet2 exp(const Jet2& a) {
    using std::exp;
    const S e = exp(a.v_);
    return compose(a, e, e, e);
  }
  friend Jet2 log(const Jet2& a) {
    using std::log;
    const S r = 1.0 / a.v_;
    return compose(a, log(a.v_), r, -r * r);
  }

 private:
  S v_, u1_, v1_, uu_, uv_, vv_;
};
