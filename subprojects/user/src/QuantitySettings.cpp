#include "QuantitySettings.h"

#include <cctype>
#include <cmath>
#include <iomanip>
#include <optional>
#include <set>
#include <sstream>

#include "vurex/core/Model.h"
#include "vurex/core/VertexBase.h"
#include "vurex/phases/Mass.h"
#include "vurex/phases/MassMolar.h"
#include "vurex/streams/Stream.h"
#include "vurex/utility/Error.h"

namespace Vurex::User::detail {

namespace {

constexpr const char* self = "Vurex::User::applyQuantitySettings";

// How far the fractions of a composition given to a new case may sum from 1.
constexpr double compositionTolerance = 1e-9;

[[noreturn]] void refuse(const std::string& text) {
  throw ErrorRunTime(self, text.c_str());
}

// A quantity path: the parts of the case named before its last dot (each a
// child's tag), then the quantity's tag in the last of them.
struct PathParts {
  std::string owner; // empty: the case itself
  std::string leaf;
};

PathParts split(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return {"", path};
  return {path.substr(0, dot), path.substr(dot + 1)};
}

std::string joined(const std::string& owner, const std::string& tag) {
  return owner.empty() ? tag : owner + "." + tag;
}

[[noreturn]] void refuseNothing(const std::string& path, const std::string& why) {
  refuse("quantity path " + path + " names nothing: " + why);
}

Object& ownerOf(Model& model, const std::string& path, const std::string& owner) {
  Object* object = &model;
  std::size_t start = 0;
  while (!owner.empty() && start <= owner.size()) {
    const std::size_t dot = std::min(owner.find('.', start), owner.size());
    const std::string tag = owner.substr(start, dot - start);
    Object* child = nullptr;
    try {
      child = &object->at(tag);
    } catch (const Error&) {
      const std::string within = start == 0 ? "the case" : owner.substr(0, start - 1);
      refuseNothing(path, within + " has no part " + tag);
    }
    object = child;
    start = dot + 1;
  }
  return *object;
}

// "name[k]" with a whole number k: the name and k.
std::optional<std::pair<std::string, long long>> indexed(const std::string& leaf) {
  const std::size_t open = leaf.find('[');
  if (open == std::string::npos || leaf.back() != ']' || open == 0) return std::nullopt;
  const std::string inner = leaf.substr(open + 1, leaf.size() - open - 2);
  std::size_t i = (!inner.empty() && (inner[0] == '-' || inner[0] == '+')) ? 1 : 0;
  if (i == inner.size() || inner.size() > 12) return std::nullopt;
  for (; i < inner.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(inner[i]))) return std::nullopt;
  return std::make_pair(leaf.substr(0, open), std::stoll(inner));
}

// The number of elements of the vector `name` of `owner`: registered one by
// one ("name[0]", "name[1]" ...) or as one vector item; 0 when it has none.
long long elementsOf(const Object& owner, const std::string& name) {
  long long count = 0;
  while (owner.hasQuantity(name + "[" + std::to_string(count) + "]"))
    ++count;
  if (count > 0) return count;
  const auto vector = owner.quantityVectors().find(name);
  return vector == owner.quantityVectors().end() ? 0
                                                 : static_cast<long long>(vector->second->size());
}

// The quantity a path names, in whatever part of the case it lies: a tag or
// an element of a vector, its index within the vector's range.
Vurex::Value& quantityAt(Object& owner, const PathParts& parts, const std::string& path) {
  if (const auto element = indexed(parts.leaf)) {
    const long long size = elementsOf(owner, element->first);
    const std::string vector = joined(parts.owner, element->first);
    if (size == 0) refuseNothing(path, vector + " is not a vector of quantities");
    if (element->second < 0 || element->second >= size)
      refuse("index " + std::to_string(element->second) + " out of range for " + vector +
             " (0 to " + std::to_string(size - 1) + ")");
    return owner.Q(element->first, static_cast<int>(element->second));
  }
  if (!owner.hasQuantity(parts.leaf))
    refuseNothing(path, (parts.owner.empty() ? std::string("the case") : parts.owner) +
                            " has no quantity " + parts.leaf);
  return owner.Q(parts.leaf);
}

// Whether the item a leaf names is declared to keep any sign; an element of a
// quantity vector is not.
bool keepsAnySign(const Object& owner, const std::string& leaf) {
  std::string tag = leaf;
  if (const auto element = indexed(leaf))
    tag = element->first + "[" + std::to_string(element->second) + "]";
  const auto item = owner.quantities().find(tag);
  return item != owner.quantities().end() && item->second->sign() == Sign::difference;
}

bool sameDimensions(const Vurex::Value& value, const char* unit) {
  return value.units() == Vurex::Value(1.0, unit).units();
}

// The stream that holds `object` (itself or an ancestor), or null.
Stream* streamOf(Object* object) {
  for (Persistent* node = object; node != nullptr;) {
    if (auto* stream = dynamic_cast<Stream*>(node)) return stream;
    Persistent* parent = node->parent();
    if (parent == node) break;
    node = parent;
  }
  return nullptr;
}

// What the vertices enclosing `owner` (itself included) declare wrong with
// `number` for `quantity`; empty when none bounds it.
std::string declaredRefusal(const Object& owner, const Vurex::Value& quantity, double number) {
  // The range the item is declared with, in a part of a unit as well.
  for (const auto& [tag, item] : owner.quantities())
    if (static_cast<const Vurex::Value*>(item) == &quantity && item->range() != Range::any)
      return InputBounds::refusal(*item, item->range(), number);
  for (const Persistent* node = &owner; node != nullptr;) {
    if (const auto* vertex = dynamic_cast<const VertexBase*>(node)) {
      std::string why = vertex->inputBounds().refusal(quantity, number);
      if (!why.empty()) return why;
    }
    const Persistent* parent = node->parent();
    if (parent == node) break;
    node = parent;
  }
  return "";
}

void checkRange(const Object& owner, const std::string& leaf, const std::string& path,
                const Vurex::Value& quantity, double number) {
  const auto outside = [&](const char* what, const char* range) {
    std::ostringstream text;
    text << path << " = " << number << ": " << what << " must be " << range;
    refuse(text.str());
  };
  // No item means anything by NaN or an infinity, whatever its sign.
  if (!std::isfinite(number)) outside("a quantity", "a finite number");
  if (keepsAnySign(owner, leaf)) return;
  if (sameDimensions(quantity, "K") && !(number > 0.0)) outside("a temperature", "above 0 K");
  if (sameDimensions(quantity, "Pa") && !(number > 0.0)) outside("a pressure", "above 0 Pa");
  if (sameDimensions(quantity, "m2") && !(number > 0.0)) outside("an area", "above 0 m2");
  // The bounds its calculation refuses, declared by the unit that holds the
  // item: the owner itself or, for a part of a unit (a rating), an enclosing
  // one.
  const std::string why = declaredRefusal(owner, quantity, number);
  if (!why.empty()) {
    std::ostringstream text;
    text << path << " = " << number << ": " << why;
    refuse(text.str());
  }
  const auto* model = dynamic_cast<const Model*>(&owner);
  const bool ofMaterial = model != nullptr && (model->category() == 1 || model->category() == 2);
  if (ofMaterial && (sameDimensions(quantity, "kg/s") || sameDimensions(quantity, "kmol/s")) &&
      number < 0.0)
    outside("a flow", "0 or more");
}

// The vertices that hold `object` (itself included), innermost first.
std::vector<const VertexBase*> enclosingVertices(const Object& object) {
  std::vector<const VertexBase*> found;
  for (const Persistent* node = &object; node != nullptr;) {
    if (const auto* vertex = dynamic_cast<const VertexBase*>(node)) found.push_back(vertex);
    const Persistent* parent = node->parent();
    if (parent == node) break;
    node = parent;
  }
  return found;
}

// The path of `object` from `model` ("" for the model itself, "GM1.",
// "GM1.STAGE[0].").
std::string pathFrom(const Model& model, const Object& object) {
  std::string path;
  for (const Persistent* node = &object; node != nullptr && node != &model;) {
    const auto* part = dynamic_cast<const Object*>(node);
    if (part == nullptr) break;
    path = part->tag() + "." + path;
    const Persistent* parent = node->parent();
    if (parent == node) break;
    node = parent;
  }
  return path;
}

// Shares of one whole given together (or one given beside the others' values)
// whose sum exceeds 1, in the vertices that hold a set item.
void checkShareSums(const Model& model, const std::set<const Object*>& owners) {
  std::set<const VertexBase*> checked;
  for (const Object* owner : owners)
    for (const VertexBase* vertex : enclosingVertices(*owner)) {
      if (!checked.insert(vertex).second) continue;
      const std::vector<std::string> found = vertex->inputBounds().sumViolations();
      if (!found.empty()) refuse(pathFrom(model, *vertex) + found.front());
    }
}

// The mole and the mass fractions of a phase.
bool isComposition(const std::string& name) {
  return name == "x" || name == "w";
}

// A composition given in part or in whole must still sum to 1.
void checkComposition(const Object& owner, const std::string& name, const std::string& vector) {
  const long long n = elementsOf(owner, name);
  double sum = 0.0;
  for (long long i = 0; i < n; ++i)
    sum += owner.Q(name, static_cast<int>(i)).value();
  if (std::fabs(sum - 1.0) <= compositionTolerance) return;
  std::ostringstream text;
  text << std::setprecision(12) << vector << " sums to " << sum << ": a composition must sum to 1";
  refuse(text.str());
}

// The balance that completes a stream's total phase from what was given to
// it: the one its flow option names ("Mx": mass flow and mole fractions),
// except that component flows, a total flow or a composition given on the
// other basis are the ones kept (a mass flow given to a stream that states
// its moles), so that no number given is recalculated from one that was not.
Stream::MassBalanceMode balanceKeeping(const Stream& stream, const std::set<std::string>& given) {
  const auto has = [&given](const char* leaf) { return given.count(leaf) != 0; };
  if (has("ndotcomps") != has("mdotcomps"))
    return Stream::MassBalanceMode::fromString(has("ndotcomps") ? "N" : "M");
  const std::string option = stream.flowoption.value();
  const bool stated = has("mdot") || has("ndot") || has("x") || has("w");
  if (option.size() != 2 && !stated) return Stream::MassBalanceMode::fromString(option);
  char flow = option.empty() ? 'N' : option[0];
  char composition = option.size() == 2 ? option[1] : (flow == 'M' ? 'w' : 'x');
  if (has("mdot") != has("ndot")) flow = has("mdot") ? 'M' : 'N';
  if (has("w") != has("x")) composition = has("w") ? 'w' : 'x';
  return Stream::MassBalanceMode::fromString(std::string{flow, composition});
}
} // namespace

void applyQuantitySettings(Model& model, const std::map<std::string, double>& quantities) {
  // Each stream given a number, with the leaves given to its total phase.
  std::map<Stream*, std::set<std::string>> touched;
  std::set<const Object*> owners;
  std::map<std::string, std::pair<Object*, std::string>> compositions;
  for (const auto& [path, number] : quantities) {
    const PathParts parts = split(path);
    Object& owner = ownerOf(model, path, parts.owner);
    owners.insert(&owner);
    Vurex::Value& quantity = quantityAt(owner, parts, path);
    checkRange(owner, parts.leaf, path, quantity, number);
    quantity.scalar() = number;
    if (const auto element = indexed(parts.leaf); element && isComposition(element->first))
      compositions[joined(parts.owner, element->first)] = {&owner, element->first};
    if (Stream* stream = streamOf(&owner)) {
      std::set<std::string>& given = touched[stream];
      const auto element = indexed(parts.leaf);
      if (&owner == stream->totalPhase()) given.insert(element ? element->first : parts.leaf);
    }
  }
  for (const auto& [vector, where] : compositions)
    checkComposition(*where.first, where.second, vector);
  checkShareSums(model, owners);
  for (const auto& [stream, given] : touched) {
    // A phase on a mass basis alone knows its mass balance only.
    if (dynamic_cast<Phase::MassMolar*>(stream->totalPhase()) == nullptr)
      stream->totalPhase()->calculate(0);
    else
      stream->totalPhase()->calculateX(balanceKeeping(*stream, given));
  }
}
} // namespace Vurex::User::detail
