#pragma once
// A formula written once over its number type, evaluated on Values.
//
// A model formula is a function template over its number type N: evaluated
// on Value it carries the derivatives in force and checks the units of every
// operation; evaluated on double it gives the same numbers, operation for
// operation, without either. evaluateInto chooses: where no derivatives are
// in force it evaluates the formula once on UnitsOnly (the units alone, by
// Value's rules) and once on the plain numbers, and the result re-enters its
// Value with the units found; elsewhere, or where the units do not agree
// (the Value evaluation then raises ErrorUnit with its context), on Value.
//
// The units of a formula's results depend on its inputs' units alone, so
// the evaluation on UnitsOnly runs once per formula and set of input units
// and is remembered (rememberedUnits).
//
// The two evaluations give the same bits only if the compiler contracts no
// a * b + c into a fused operation in one and not the other: the libraries
// that hold such formulas are built with -ffp-contract=off.

#include "vurex/utility/KeptByKey.h"
#include "vurex/value/Value.h"

#include <array>
#include <cstddef>

namespace Vurex {

// The units of a number without the number, combined as Value combines them:
// products and quotients add and subtract the exponents; sums, differences
// and transcendental functions need equal units (a plain double is
// dimensionless). A combination Value would refuse leaves the result
// inconsistent, and so does a Value without units yet.
class UnitsOnly {
 public:
  UnitsOnly() = default;
  UnitsOnly(double) {} // NOLINT: a plain number in a formula is dimensionless
  explicit UnitsOnly(InternedUnits units) : units_(units), consistent_(!units.isInvalid()) {}
  static UnitsOnly of(const Value& v) { return UnitsOnly(v.units()); }

  InternedUnits units() const { return units_; }
  bool consistent() const { return consistent_; }

  UnitsOnly& operator*=(const UnitsOnly& o) {
    units_ += o.units_;
    consistent_ = consistent_ && o.consistent_;
    return *this;
  }
  UnitsOnly& operator/=(const UnitsOnly& o) {
    units_ -= o.units_;
    consistent_ = consistent_ && o.consistent_;
    return *this;
  }
  UnitsOnly& operator+=(const UnitsOnly& o) { return same(o); }
  UnitsOnly& operator-=(const UnitsOnly& o) { return same(o); }

  friend UnitsOnly operator*(UnitsOnly a, const UnitsOnly& b) { return a *= b; }
  friend UnitsOnly operator/(UnitsOnly a, const UnitsOnly& b) { return a /= b; }
  friend UnitsOnly operator+(UnitsOnly a, const UnitsOnly& b) { return a += b; }
  friend UnitsOnly operator-(UnitsOnly a, const UnitsOnly& b) { return a -= b; }
  friend UnitsOnly operator-(const UnitsOnly& a) { return a; }
  friend UnitsOnly log(UnitsOnly a) { return a.same(UnitsOnly()); }

 private:
  UnitsOnly& same(const UnitsOnly& o) {
    consistent_ = consistent_ && o.consistent_ && units_ == o.units_;
    return *this;
  }

  InternedUnits units_;
  bool consistent_ = true;
};

namespace formula {

// A result may re-enter a Value that has its units or none yet.
inline bool fits(const Value& target, const UnitsOnly& units) {
  return units.consistent() && (target.units() == units.units() || target.units().isInvalid());
}

inline void enter(Value& target, double value, const UnitsOnly& units) {
  target.setUnits(units.units());
  target.scalar() = value;
}

// What `find()` gives for `key`, found once per thread and per Tag for each
// of the last few keys: Tag names the formula, the key lists every units
// the result depends on. A key beyond the few replaces the oldest.
template <class Tag, class Key, class Result, class Find>
const Result& rememberedUnits(const Key& key, const Find& find) {
  thread_local Utility::KeptByKey<Key, Result, 8> kept;
  return kept.findOrFill(key, [&](Result& result) { result = find(); });
}

// The units of the formula's results for its arguments' units.
template <class Result, class Formula, class... Args>
const Result& unitsOf(const Formula& formula, const Args&... args) {
  using Key = std::array<InternedUnits, sizeof...(Args)>;
  return rememberedUnits<Formula, Key, Result>(
      Key{args.units()...}, [&] { return Result(formula(UnitsOnly::of(args)...)); });
}

} // namespace formula

// The numbers of a vector of Values, read and written in place as doubles:
// a formula on plain numbers over the vector without a copy of it. Writing
// a number clears its derivatives.
template <class Values>
class NumbersOf {
 public:
  class Ref {
   public:
    explicit Ref(Value& v) : v_(v) {}
    operator double() const { return v_.value(); } // NOLINT: read as its number
    Ref& operator=(double x) {
      v_.scalar() = x;
      return *this;
    }
    Ref& operator=(const Ref& o) { return *this = static_cast<double>(o); }
    Ref& operator/=(double x) { return *this = v_.value() / x; }

   private:
    Value& v_;
  };

  explicit NumbersOf(Values& values) : values_(values) {}
  std::size_t size() const { return values_.size(); }
  Ref operator[](std::size_t i) { return Ref(values_[i]); }
  double operator[](std::size_t i) const { return values_[i].value(); }

 private:
  Values& values_;
};

// target = formula(args...), a formula of one result.
template <class Formula, class... Args>
void evaluateInto(Value& target, const Formula& formula, const Args&... args) {
  if (getNumdir() == 0) {
    const UnitsOnly units = formula::unitsOf<UnitsOnly>(formula, args...);
    if (formula::fits(target, units)) {
      formula::enter(target, formula(args.value()...), units);
      return;
    }
  }
  target = formula(args...);
}

// *targets[k] = formula(args...)[k], a formula of K results.
template <std::size_t K, class Formula, class... Args>
void evaluateInto(const std::array<Value*, K>& targets, const Formula& formula,
                  const Args&... args) {
  if (getNumdir() == 0) {
    const auto units = formula::unitsOf<std::array<UnitsOnly, K>>(formula, args...);
    bool fit = true;
    for (std::size_t k = 0; k < K; ++k)
      fit = fit && formula::fits(*targets[k], units[k]);
    if (fit) {
      const std::array<double, K> values = formula(args.value()...);
      for (std::size_t k = 0; k < K; ++k)
        formula::enter(*targets[k], values[k], units[k]);
      return;
    }
  }
  const std::array<Value, K> values = formula(args...);
  for (std::size_t k = 0; k < K; ++k)
    *targets[k] = values[k];
}

} // namespace Vurex
