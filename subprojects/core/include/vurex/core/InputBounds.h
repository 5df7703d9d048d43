#pragma once
// InputBounds: the ranges outside which a vertex's inputs mean nothing (an
// efficiency above 1, a length or a heat-transfer coefficient not above 0).
// The vertex declares each bound once, in its constructor; its calculation
// refuses to run on a value outside (an error naming the item), and whoever
// sets an input from outside asks the same bound before storing the value.
//
// A bound may hold only while the vertex's options make the item an input
// (an area the calculation mode computes is no input): `applies` says when.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "vurex/value/Value.h"

class Quantity;

class InputBounds {
 public:
  enum class Range {
    positive,    // above 0
    fraction,    // above 0 and at most 1
    nonNegative, // 0 or more
  };
  // An item of a part a vertex holds (a rating) with its range: the part
  // lists these for the vertex to declare as its own.
  using PartBound = std::pair<const Quantity*, Range>;

  // Declares that `quantity`, an item of the vertex that keeps this, must
  // lie in `range` whenever `applies` (none: always) says so.
  void add(const Quantity& quantity, Range range, std::function<bool()> applies = {});

  // What is wrong with `value` for `item` ("Mechanical efficiency must be
  // above 0 and at most 1"); empty when it lies in range, when no bound
  // applies or when none is declared on the item. The item may belong to a
  // part the vertex holds (a rating's tube length), whose tag the vertex's
  // own items can share.
  std::string refusal(const Vurex::Value& item, double value) const;

  // "<tag> = <value>: <refusal>" for every item whose present value is
  // refused, in the order of declaration.
  std::vector<std::string> violations() const;

 private:
  struct Bound {
    const Quantity* quantity;
    Range range;
    std::function<bool()> applies;
  };
  static std::string refusal(const Bound& bound, double value);

  std::vector<Bound> bounds_;
};
