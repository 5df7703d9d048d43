#pragma once
// Golden sections of an interval toward the least value of a function that
// has one smallest value there (an exchanger's approach along its length,
// the slope of an equation of state's pressure along its density). The
// caller steps and decides when to stop; each step keeps the part around
// the lesser of the two inner points and evaluates one new point.

namespace Vurex::Core {

template <class F>
class GoldenSection {
 public:
  // The two inner points of [a, b] evaluated.
  GoldenSection(double a, double b, const F& f)
      : f_(f), a_(a), b_(b), c(b - golden * (b - a)), d(a + golden * (b - a)), fc(f(c)), fd(f(d)) {}

  void step() {
    if (fc < fd) {
      b_ = d;
      d = c;
      fd = fc;
      c = b_ - golden * (b_ - a_);
      fc = f_(c);
    } else {
      a_ = c;
      c = d;
      fc = fd;
      d = a_ + golden * (b_ - a_);
      fd = f_(d);
    }
  }

 private:
  static constexpr double golden = 0.6180339887498949; // (sqrt 5 - 1) / 2
  const F& f_;
  double a_, b_;

 public:
  // The inner points, c below d, and f at each.
  double c, d, fc, fd;
};

} // namespace Vurex::Core
