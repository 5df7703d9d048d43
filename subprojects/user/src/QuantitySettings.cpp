#include "QuantitySettings.h"

#include <cctype>
#include <optional>
#include <set>
#include <sstream>

#include "vurex/core/Model.h"
#include "vurex/core/VertexBase.h"
#include "vurex/phases/Mass.h"
#include "vurex/streams/Stream.h"
#include "vurex/utility/Error.h"

namespace Vurex::User::detail {

namespace {

constexpr const char* self = "Vurex::User::applyQuantitySettings";

[[noreturn]] void refuse(const std::string& text) {
  throw ErrorRunTime(self, text.c_str());
}

// A quantity path split as the lookup walks it: the objects named before
// the last dot, then the item's tag.
struct PathParts {
  std::string owner; // empty: the case itself
  std::string leaf;
};

PathParts split(const std::string& path) {
  const std::size_t open = path.find('[');
  const std::size_t dot = path.rfind('.', open);
  if (dot == std::string::npos) return {"", path};
  return {path.substr(0, dot), path.substr(dot + 1)};
}

Object* ownerOf(Model& model, const std::string& owner) {
  Object* object = &model;
  std::size_t start = 0;
  while (start <= owner.size() && !owner.empty()) {
    const std::size_t dot = std::min(owner.find('.', start), owner.size());
    object = &object->at(owner.substr(start, dot - start));
    start = dot + 1;
  }
  return object;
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

// The elements of the quantity vector `name` of `owner`, as registered one
// by one ("name[0]", "name[1]" ...).
long long elementsOf(const Object& owner, const std::string& name) {
  long long count = 0;
  while (owner.hasQuantity(name + "[" + std::to_string(count) + "]"))
    ++count;
  return count;
}

// An element index past the end of a vector is named as such; the lookup
// itself could only say that no item has that tag.
void checkIndex(Model& model, const std::string& path) {
  const PathParts parts = split(path);
  const auto element = indexed(parts.leaf);
  if (!element) return;
  Object* owner = nullptr;
  try {
    owner = ownerOf(model, parts.owner);
  } catch (const Error&) {
    return; // the lookup names the missing object
  }
  const long long size = elementsOf(*owner, element->first);
  if (size == 0 || (element->second >= 0 && element->second < size)) return;
  const std::string vector =
      parts.owner.empty() ? element->first : parts.owner + "." + element->first;
  refuse("index " + std::to_string(element->second) + " out of range for " + vector + " (0 to " +
         std::to_string(size - 1) + ")");
}

bool isDifference(const std::string& tag) {
  if (tag.rfind("delta", 0) == 0 || tag.rfind("Delta", 0) == 0) return true;
  if (tag.size() > 1 && tag[0] == 'd' && std::isupper(static_cast<unsigned char>(tag[1])))
    return true;
  if (tag.find("pproach") != std::string::npos) return true;
  // The balances of a unit or flowsheet: inlet minus outlet.
  return tag == "cmdot" || tag == "cduty";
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

void checkRange(const Object& owner, const std::string& leaf, const std::string& path,
                const Vurex::Value& quantity, double number) {
  const std::string tag = leaf.substr(0, leaf.find('['));
  if (isDifference(tag)) return;
  const auto outside = [&](const char* what, const char* range) {
    std::ostringstream text;
    text << path << " = " << number << ": " << what << " must be " << range;
    refuse(text.str());
  };
  if (sameDimensions(quantity, "K") && !(number > 0.0)) outside("a temperature", "above 0 K");
  if (sameDimensions(quantity, "Pa") && !(number > 0.0)) outside("a pressure", "above 0 Pa");
  if (sameDimensions(quantity, "m2") && !(number > 0.0)) outside("an area", "above 0 m2");
  // The vertex's own bounds on its inputs: those its calculation refuses.
  if (const auto* vertex = dynamic_cast<const VertexBase*>(&owner)) {
    const std::string why = vertex->inputBounds().refusal(leaf, number);
    if (!why.empty()) {
      std::ostringstream text;
      text << path << " = " << number << ": " << why;
      refuse(text.str());
    }
  }
  const auto* model = dynamic_cast<const Model*>(&owner);
  const bool ofMaterial = model != nullptr && (model->category() == 1 || model->category() == 2);
  if (ofMaterial && (sameDimensions(quantity, "kg/s") || sameDimensions(quantity, "kmol/s")) &&
      number < 0.0)
    outside("a flow", "0 or more");
}

} // namespace

void applyQuantitySettings(Model& model, const std::map<std::string, double>& quantities) {
  std::set<Stream*> touched;
  for (const auto& [path, number] : quantities) {
    checkIndex(model, path);
    Vurex::Value& quantity = model.Q(path);
    const PathParts parts = split(path);
    Object* owner = ownerOf(model, parts.owner);
    checkRange(*owner, parts.leaf, path, quantity, number);
    quantity.scalar() = number;
    if (Stream* stream = streamOf(owner)) touched.insert(stream);
  }
  for (Stream* stream : touched)
    stream->totalPhase()->calculate(0);
}

} // namespace Vurex::User::detail
