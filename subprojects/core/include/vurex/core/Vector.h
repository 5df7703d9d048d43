#pragma once
// Vector: a non-owning view over a sequence of dimensioned values, so that
// per-component code reads and writes element i the same way whether the
// model keeps plain values (intermediate results) or named quantities (the
// persistent per-component variables of a phase or stream).
//
// Exactly one of the two sequences is viewed. The viewed sequence must outlive
// the view and its elements must not move while the view is used. No bounds
// test is made on the index.

#include "vurex/persistency/Quantity.h"
#include "vurex/value/Value.h"

#include <cassert>
#include <cstddef>
#include <vector>

class Vector {
 public:
  // --- construction -------------------------------------------------------
  explicit Vector(std::vector<Vurex::Value>& values) : v_(&values) {}
  explicit Vector(std::vector<Quantity>& quantities) : q_(&quantities) {}

  // --- elements -----------------------------------------------------------
  // The i-th value, or the value that the i-th quantity carries. Inline:
  // the models read every component's fraction through here.
  Vurex::Value& operator[](std::size_t i) {
    assert(v_ || q_);
    if (v_) return (*v_)[i];
    return (*q_)[i];
  }
  const Vurex::Value& operator[](std::size_t i) const {
    assert(v_ || q_);
    if (v_) return (*v_)[i];
    return (*q_)[i];
  }
  std::size_t size() const {
    assert(v_ || q_);
    return v_ ? v_->size() : q_->size();
  }

  // Sum of the elements from the dimensionless 0, with the unit-checked
  // addition: only dimensionless elements (fractions) can be summed; an
  // element with units raises ErrorUnit "incompatible units".
  Vurex::Value sum() const;

 private:
  std::vector<Vurex::Value>* v_ = nullptr;
  std::vector<Quantity>* q_ = nullptr;
};
