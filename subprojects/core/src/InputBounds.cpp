#include "vurex/core/InputBounds.h"

#include <sstream>
#include <utility>

#include "vurex/persistency/Quantity.h"

void InputBounds::add(const Quantity& quantity, Range range, std::function<bool()> applies) {
  bounds_.push_back(Bound{&quantity, range, std::move(applies)});
}

std::string InputBounds::refusal(const Bound& bound, double value) {
  if (bound.applies && !bound.applies()) return "";
  const std::string& what = bound.quantity->description();
  switch (bound.range) {
  case Range::positive:
    return value > 0.0 ? "" : what + " must be above 0";
  case Range::fraction:
    return value > 0.0 && value <= 1.0 ? "" : what + " must be above 0 and at most 1";
  case Range::nonNegative:
    return value >= 0.0 ? "" : what + " must be 0 or more";
  }
  return "";
}

std::string InputBounds::refusal(const Vurex::Value& item, double value) const {
  for (const Bound& bound : bounds_)
    if (static_cast<const Vurex::Value*>(bound.quantity) == &item) return refusal(bound, value);
  return "";
}

std::vector<std::string> InputBounds::violations() const {
  std::vector<std::string> found;
  for (const Bound& bound : bounds_) {
    const double value = bound.quantity->value();
    const std::string why = refusal(bound, value);
    if (why.empty()) continue;
    std::ostringstream text;
    text << bound.quantity->tag() << " = " << value << ": " << why;
    found.push_back(text.str());
  }
  return found;
}
