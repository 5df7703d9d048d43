#include "vurex/core/InputBounds.h"

#include <cmath>
#include <sstream>
#include <utility>

namespace {
// How far above 1 a sum of shares given as decimals (0.7 + 0.3) may round.
constexpr double shareSumRounding = 1e-12;
} // namespace

void InputBounds::add(const Quantity& quantity, Range range, std::function<bool()> applies) {
  bounds_.push_back(Bound{&quantity, range, std::move(applies)});
}

void InputBounds::addShareSum(std::vector<const Quantity*> shares) {
  shareSums_.push_back(std::move(shares));
}

void InputBounds::addMost(const Quantity& quantity, double most) {
  mosts_.push_back(Most{&quantity, most});
}

std::string InputBounds::mostRefusal(const Vurex::Value& item, double value) const {
  for (const Most& most : mosts_) {
    if (static_cast<const Vurex::Value*>(most.quantity) != &item || !(value > most.most)) continue;
    std::ostringstream text;
    text << most.quantity->description() << " must be at most " << most.most;
    return text.str();
  }
  return "";
}

std::string InputBounds::refusal(const Bound& bound, double value) {
  // A number its part calculates is no input, whatever a base class bounds
  // in it: what the store holds there is replaced, not judged.
  if (bound.quantity->calculated()) return "";
  if (bound.applies && !bound.applies()) return "";
  return refusal(*bound.quantity, bound.range, value);
}

std::string InputBounds::refusal(const Quantity& quantity, Range range, double value) {
  const std::string& what = quantity.description();
  if (range == Range::any) return "";
  if (!std::isfinite(value)) return what + " must be a finite number";
  switch (range) {
  case Range::any:
    return "";
  case Range::positive:
    if (!(value > 0.0)) return what + " must be above 0";
    break;
  case Range::fraction:
    return value > 0.0 && value <= 1.0 ? "" : what + " must be above 0 and at most 1";
  case Range::nonNegative:
    if (!(value >= 0.0)) return what + " must be 0 or more";
    break;
  case Range::share:
    return value >= 0.0 && value <= 1.0 ? "" : what + " must be 0 or more and at most 1";
  }
  return ceilingRefusal(quantity, value, what);
}

const std::vector<InputBounds::Ceiling>& InputBounds::ceilings() {
  // Past combustion temperatures; the equations of state's highest pressure
  // (1000 MPa); a hundred square kilometres; a pipeline round the earth
  // (1e7 m); ten thousand times the best heat transfer (dropwise condensation,
  // about 1e5 W/(m2 K)); a fouling of 10 m2 K/W passes no heat worth
  // counting; a transmission line's voltage.
  static const std::vector<Ceiling> table{
      {"K", 1e4},        {"Pa", 1e9},      {"m2", 1e8}, {"m", 1e7},
      {"W/(m2*K)", 1e9}, {"m2*K/W", 10.0}, {"V", 1e6},
  };
  return table;
}

std::string InputBounds::ceilingRefusal(const Vurex::Value& item, double value,
                                        const std::string& what) {
  // In SI, parsed once: every evaluation of a unit asks.
  static const std::vector<Vurex::Value> inSI = [] {
    std::vector<Vurex::Value> values;
    for (const Ceiling& ceiling : ceilings())
      values.emplace_back(ceiling.most, ceiling.unit);
    return values;
  }();
  for (std::size_t i = 0; i < inSI.size(); ++i) {
    if (!(value > inSI[i].value()) || item.units() != inSI[i].units()) continue;
    std::ostringstream text;
    text << what << " must be at most " << ceilings()[i].most << " " << ceilings()[i].unit;
    return text.str();
  }
  return "";
}

std::string InputBounds::refusal(const Vurex::Value& item, double value) const {
  std::string why = rangeRefusal(item, value);
  return why.empty() ? mostRefusal(item, value) : why;
}

std::string InputBounds::rangeRefusal(const Vurex::Value& item, double value) const {
  for (const auto& [tag, quantity] : declared_)
    if (static_cast<const Vurex::Value*>(quantity) == &item && quantity->range() != Range::any)
      return refusal(*quantity, quantity->range(), value);
  for (const Bound& bound : bounds_)
    if (static_cast<const Vurex::Value*>(bound.quantity) == &item) return refusal(bound, value);
  for (const auto& [tag, quantity] : declared_)
    if (static_cast<const Vurex::Value*>(quantity) == &item)
      return quantity->input() && quantity->sign() == Sign::absolute
                 ? ceilingRefusal(*quantity, value, quantity->description())
                 : "";
  return "";
}

std::string InputBounds::unboundedRefusal(const Quantity& quantity) {
  if (quantity.range() != Range::any || !quantity.input()) return "";
  if (!std::isfinite(quantity.value())) return quantity.description() + " must be a finite number";
  if (quantity.sign() == Sign::difference) return "";
  return ceilingRefusal(quantity, quantity.value(), quantity.description());
}

std::vector<std::string> InputBounds::violations() const {
  std::vector<std::string> found;
  for (const auto& [tag, quantity] : declared_) {
    report(*quantity, refusal(*quantity, quantity->range(), quantity->value()), found);
    report(*quantity, unboundedRefusal(*quantity), found);
  }
  for (const Bound& bound : bounds_)
    report(*bound.quantity, refusal(bound, bound.quantity->value()), found);
  for (const Most& most : mosts_)
    if (rangeRefusal(*most.quantity, most.quantity->value()).empty())
      report(*most.quantity, mostRefusal(*most.quantity, most.quantity->value()), found);
  for (std::string& violation : sumViolations())
    found.push_back(std::move(violation));
  return found;
}

std::vector<std::string> InputBounds::sumViolations() const {
  std::vector<std::string> found;
  for (const auto& shares : shareSums_) {
    double sum = 0.0;
    bool refusedAlone = false;
    for (const Quantity* share : shares) {
      sum += share->value();
      refusedAlone = refusedAlone || !refusal(*share, share->value()).empty();
    }
    // A share that is no number, or lies outside its own range, is refused
    // on its own: "new" judges a sum only of shares it took.
    if (refusedAlone || !std::isfinite(sum) || sum <= 1.0 + shareSumRounding) continue;
    std::string tags;
    std::string descriptions;
    for (std::size_t i = 0; i < shares.size(); ++i) {
      const bool last = i + 1 == shares.size();
      tags += (i == 0 ? "" : " + ") + shares[i]->tag();
      descriptions += (i == 0 ? "" : last ? " and " : ", ") + shares[i]->description();
    }
    std::ostringstream text;
    text << tags << " = " << sum << ": " << descriptions << " must sum to at most 1";
    found.push_back(text.str());
  }
  return found;
}

void InputBounds::report(const Quantity& quantity, const std::string& why,
                         std::vector<std::string>& found) {
  if (why.empty()) return;
  std::ostringstream text;
  text << quantity.tag() << " = " << quantity.value() << ": " << why;
  found.push_back(text.str());
}
