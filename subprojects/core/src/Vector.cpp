#include "vurex/core/Vector.h"

#include <cassert>

using Vurex::Value;

Value& Vector::operator[](std::size_t i) {
  assert(v_ || q_);
  if (v_) return (*v_)[i];
  return (*q_)[i];
}

const Value& Vector::operator[](std::size_t i) const {
  assert(v_ || q_);
  if (v_) return (*v_)[i];
  return (*q_)[i];
}

std::size_t Vector::size() const {
  assert(v_ || q_);
  return v_ ? v_->size() : q_->size();
}

Value Vector::sum() const {
  Value total(adimensionalZero);
  const std::size_t n = size();
  for (std::size_t i = 0; i < n; ++i)
    total += (*this)[i];
  return total;
}
