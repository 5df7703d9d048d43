#pragma once
// InputBounds: the ranges outside which a vertex's inputs mean nothing (an
// efficiency above 1, a length or a heat-transfer coefficient not above 0).
// A range that always holds is part of the item's declaration (Quantity's
// Range), read from the vertex's table Q; the vertex's calculation refuses to
// run on a value outside (an error naming the item), and whoever sets an
// input from outside asks the same bound before storing the value.
//
// Above the most any plant holds of its dimension (InputBounds::ceilings: a
// temperature, pressure, area, length, heat-transfer coefficient ...) an
// absolute item means nothing either, whatever range it declares: a number
// there is a slip (1e30 typed for 1e3) and no model is valid there.
//
// A bound may hold only while the vertex's options make the item an input
// (an area the calculation mode computes is no input): such a bound is added
// in the vertex's constructor, with `applies` saying when. Shares of one
// whole (the parts of an area given to modules) are bounded together too:
// their sum may not exceed 1.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Tables.h"
#include "vurex/value/Value.h"

class InputBounds {
 public:
  using Range = ::Range;
  // The bounds declared on the items of `declared` (a vertex's table Q,
  // read at every check: items registered later count).
  explicit InputBounds(const QuantityTable& declared) : declared_(declared) {}

  // An item of a part a vertex holds (a rating) with its range: the part
  // lists these for the vertex to declare as its own.
  using PartBound = std::pair<const Quantity*, Range>;

  // Declares that `quantity`, an item of the vertex that keeps this, must
  // lie in `range` whenever `applies` (none: always) says so and the item
  // is not one its part calculates (Quantity::calculated).
  void add(const Quantity& quantity, Range range, std::function<bool()> applies = {});
  // Declares that the items `shares`, each a share of one whole, sum to at
  // most 1.
  void addShareSum(std::vector<const Quantity*> shares);
  // Declares that `quantity`, an item of the vertex that keeps this, is at
  // most `most` (in SI), beside its declared range: a coefficient of a
  // correlation, whose dimension bounds nothing, fitted far below that.
  void addMost(const Quantity& quantity, double most);

  // What is wrong with `value` for `item` ("Mechanical efficiency must be
  // above 0 and at most 1"); empty when it lies in range, when no bound
  // applies or when none is declared on the item (an absolute input has its
  // dimension's ceiling all the same). The item may belong to a
  // part the vertex holds (a rating's tube length), whose tag the vertex's
  // own items can share.
  std::string refusal(const Vurex::Value& item, double value) const;

  // "<tag> = <value>: <refusal>" for every item whose present value is
  // refused: the declared ranges by tag (and the inputs with none that are
  // not finite numbers), then the added bounds in order.
  std::vector<std::string> violations() const;
  // "<tag> + <tag> = <sum>: <descriptions> must sum to at most 1" for every
  // sum of shares above 1 whose every share lies in its own range (one that
  // does not, or is no number, is refused on its own); part of violations().
  std::vector<std::string> sumViolations() const;

  // What is wrong with `value` for an item declared with `range` (a number
  // that is not finite lies in no range); empty when it lies in range.
  static std::string refusal(const Quantity& quantity, Range range, double value);
  // What is wrong with the present value of an input declared with no range:
  // a number that is not finite or, for an absolute item, above its
  // dimension's ceiling means nothing there either.
  static std::string unboundedRefusal(const Quantity& quantity);

  // The most an absolute item of a dimension can be in any plant.
  struct Ceiling {
    const char* unit; // the dimension, as unit text
    double most;      // in that unit
  };
  static const std::vector<Ceiling>& ceilings();
  // "<what> must be at most <most> <unit>" when `value` lies above the
  // ceiling of the dimension of `item`; empty when it does not, or when its
  // dimension has none.
  static std::string ceilingRefusal(const Vurex::Value& item, double value,
                                    const std::string& what);

 private:
  struct Bound {
    const Quantity* quantity;
    Range range;
    std::function<bool()> applies;
  };
  static std::string refusal(const Bound& bound, double value);
  static void report(const Quantity& quantity, const std::string& why,
                     std::vector<std::string>& found);

  const QuantityTable& declared_;
  std::vector<Bound> bounds_;
  struct Most {
    const Quantity* quantity;
    double most;
  };
  std::vector<Most> mosts_;
  // "<description> must be at most <most>" where `value` exceeds the most
  // declared for `item`; empty otherwise.
  std::string mostRefusal(const Vurex::Value& item, double value) const;
  // refusal without the mosts.
  std::string rangeRefusal(const Vurex::Value& item, double value) const;
  std::vector<std::vector<const Quantity*>> shareSums_;
};
