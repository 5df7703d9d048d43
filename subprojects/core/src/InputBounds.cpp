#include "vurex/core/InputBounds.h"

#include <cmath>
#include <sstream>
#include <utility>

void InputBounds::add(const Quantity& quantity, Range range, std::function<bool()> applies) {
  bounds_.push_back(Bound{&quantity, range, std::move(applies)});
}

std::string InputBounds::refusal(const Bound& bound, double value) {
  if (bound.applies && !bound.applies()) return "";
  return refusal(*bound.quantity, bound.range, value);
}

std::string InputBounds::refusal(const Quantity& quantity, Range range, double value) {
  const std::string& what = quantity.description();
  if (range != Range::any && !std::isfinite(value)) return what + " must be a finite number";
  switch (range) {
  case Range::any:
    return "";
  case Range::positive:
    return value > 0.0 ? "" : what + " must be above 0";
  case Range::fraction:
    return value > 0.0 && value <= 1.0 ? "" : what + " must be above 0 and at most 1";
  case Range::nonNegative:
    return value >= 0.0 ? "" : what + " must be 0 or more";
  case Range::share:
    return value >= 0.0 && value <= 1.0 ? "" : what + " must be 0 or more and at most 1";
  }
  return "";
}

std::string InputBounds::refusal(const Vurex::Value& item, double value) const {
  for (const auto& [tag, quantity] : declared_)
    if (static_cast<const Vurex::Value*>(quantity) == &item && quantity->range() != Range::any)
      return refusal(*quantity, quantity->range(), value);
  for (const Bound& bound : bounds_)
    if (static_cast<const Vurex::Value*>(bound.quantity) == &item) return refusal(bound, value);
  return "";
}

std::vector<std::string> InputBounds::violations() const {
  std::vector<std::string> found;
  for (const auto& [tag, quantity] : declared_)
    report(*quantity, refusal(*quantity, quantity->range(), quantity->value()), found);
  for (const Bound& bound : bounds_)
    report(*bound.quantity, refusal(bound, bound.quantity->value()), found);
  return found;
}

void InputBounds::report(const Quantity& quantity, const std::string& why,
                         std::vector<std::string>& found) {
  if (why.empty()) return;
  std::ostringstream text;
  text << quantity.tag() << " = " << quantity.value() << ": " << why;
  found.push_back(text.str());
}
