#include "vurex/core/InputRefusals.h"

#include <cctype>
#include <cmath>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>

#include "vurex/core/EdgeBase.h"
#include "vurex/core/InputBounds.h"
#include "vurex/core/Model.h"
#include "vurex/core/VertexBase.h"
#include "vurex/utility/SmartEnum.h"

namespace Vurex::Core {

namespace {

// Whether the item a leaf names is declared to keep any sign; an element of a
// quantity vector is not.
bool keepsAnySign(const Object& owner, const std::string& leaf) {
  std::string tag = leaf;
  if (const auto element = indexedLeaf(leaf))
    tag = element->first + "[" + std::to_string(element->second) + "]";
  const auto item = owner.quantities().find(tag);
  return item != owner.quantities().end() && item->second->sign() == Sign::difference;
}

bool sameDimensions(const Vurex::Value& value, const char* unit) {
  return value.units() == Vurex::Value(1.0, unit).units();
}

// What the vertices enclosing `owner` (itself included) declare wrong with
// `number` for `quantity`; empty when none bounds it.
std::string declaredRefusal(const Object& owner, const Vurex::Value& quantity, double number) {
  // The range the item is declared with, in a part of a unit as well.
  for (const auto& [tag, item] : owner.quantities()) {
    if (static_cast<const Vurex::Value*>(item) != &quantity || item->range() == Range::any)
      continue;
    std::string why = InputBounds::refusal(*item, item->range(), number);
    if (!why.empty()) return why;
  }
  // The bounds a vertex adds to it (a most, a range while an option holds).
  for (const VertexBase* vertex : enclosingVertices(owner)) {
    std::string why = vertex->inputBounds().refusal(quantity, number);
    if (!why.empty()) return why;
  }
  return "";
}

// Whether `object` or one of its parts holds a number flagged an input
// (`input`) or an output (`!input`).
bool holdsFlag(const Object& object, bool input) {
  for (const auto& [tag, quantity] : object.quantities())
    if (input ? quantity->input() : quantity->output()) return true;
  for (const auto& [tag, vector] : object.quantityVectors())
    if (input ? vector->input() : vector->output()) return true;
  for (const auto& [tag, child] : object.children())
    if (const auto* part = dynamic_cast<const Object*>(child.get());
        part && holdsFlag(*part, input))
      return true;
  return false;
}

// Whether `object` lies in a stream whose state the case calculates: one
// that shows results (flagged outputs) and takes no input, as a product or a
// stream inside a unit. Every number of such a stream is set by the unit
// upstream, its unflagged ones (mole fractions, enthalpies) as well. A feed
// takes inputs: its unflagged numbers (the fraction of a component it leaves
// out, a flow on the other basis) stay inputs.
bool inStreamOfResults(const Object& object) {
  for (const Persistent* node = &object; node != nullptr;) {
    const auto* model = dynamic_cast<const Model*>(node);
    if (model != nullptr && model->category() == Category::stream)
      return holdsFlag(*model, false) && !holdsFlag(*model, true);
    const Persistent* parent = node->parent();
    if (parent == node) break;
    node = parent;
  }
  return false;
}

// Whether `object` lies in a phase of a stream other than its total phase
// ("Tphase", a single-phase stream's only phase): a vapour or liquid phase,
// whose every number the stream's flash works out from its total phase and
// its state, a feed's as well.
bool inPhaseOfFlash(const Object& object) {
  for (const Persistent* node = &object; node != nullptr;) {
    const Persistent* parent = node->parent();
    const auto* phase = dynamic_cast<const Model*>(node);
    const auto* stream = dynamic_cast<const Model*>(parent);
    if (phase != nullptr && phase->category() == Category::phase && stream != nullptr &&
        stream->category() == Category::stream)
      return phase->tag() != "Tphase";
    if (parent == node) break;
    node = parent;
  }
  return false;
}

// Whether `leaf` of `owner` is a property a flash works out for a phase of
// a feed from the state its flash mode states (the stream's "flashoption"):
// by temperature and pressure (PT) every one, by enthalpy (PH) all but the
// enthalpy, by entropy (PS) all but the entropy, by density (RH, RT) all but
// the density and what that states. A mode not listed decides nothing.
bool setByFlash(const Object& owner, const std::string& leaf) {
  static const std::set<std::string> properties{"h", "H", "s",  "S",  "rho",
                                                "v", "g", "cp", "Cp", "vdot"};
  static const std::map<std::string, std::set<std::string>> stated{{"PT", {}},
                                                                   {"PH", {"h", "H"}},
                                                                   {"PS", {"s", "S"}},
                                                                   {"RH", {"rho", "v", "h", "H"}},
                                                                   {"RT", {"rho", "v"}}};
  if (properties.count(leaf) == 0) return false;
  const auto* phase = dynamic_cast<const Model*>(&owner);
  if (phase == nullptr || phase->category() != Category::phase) return false;
  const auto* stream = dynamic_cast<const Model*>(owner.parent());
  if (stream == nullptr || stream->category() != Category::stream) return false;
  const auto option = stream->strings().find("flashoption");
  if (option == stream->strings().end()) return false;
  const auto mode = stated.find(option->second->value());
  return mode != stated.end() && mode->second.count(leaf) == 0;
}

// Collects the refusals of the inputs of `object` and its parts; `prefix` is
// the object's path from the case ("" or "FEED.Tphase."), `part` the unit or
// stream whose error a refusal is.
void collect(Model& model, Object& object, const std::string& prefix, Model* part,
             std::vector<StoredInputRefusal>& found) {
  if (dynamic_cast<VertexBase*>(&object) != nullptr || dynamic_cast<EdgeBase*>(&object) != nullptr)
    part = dynamic_cast<Model*>(&object);
  const auto refuse = [&](std::string message) {
    if (!message.empty()) found.push_back({part, std::move(message)});
  };
  for (const auto& [tag, quantity] : object.quantities())
    if (quantity->input())
      refuse(inputRefusal(object, tag, prefix + tag, *quantity, quantity->value()));
  for (const auto& [tag, vector] : object.quantityVectors()) {
    if (!vector->input()) continue;
    for (std::size_t i = 0; i < vector->value().size(); ++i) {
      const std::string leaf = tag + "[" + std::to_string(i) + "]";
      const Vurex::Value& element = vector->value()[i];
      refuse(inputRefusal(object, leaf, prefix + leaf, element, element.value()));
    }
  }
  for (const char* name : {"x", "w"}) {
    const long long n = elementsOf(object, name);
    bool given = false;
    for (long long i = 0; i < n && !given; ++i)
      given = object.Q(name, static_cast<int>(i)).input();
    if (given) refuse(compositionRefusal(object, name, prefix + name));
  }
  if (const auto* vertex = dynamic_cast<const VertexBase*>(&object))
    refuse(shareSumRefusal(model, *vertex));
  for (const auto& [tag, child] : object.children())
    if (auto* nested = dynamic_cast<Object*>(child.get()))
      collect(model, *nested, prefix + tag + ".", part, found);
}

} // namespace

std::optional<std::pair<std::string, long long>> indexedLeaf(const std::string& leaf) {
  const std::size_t open = leaf.find('[');
  if (open == std::string::npos || leaf.back() != ']' || open == 0) return std::nullopt;
  const std::string inner = leaf.substr(open + 1, leaf.size() - open - 2);
  std::size_t i = (!inner.empty() && (inner[0] == '-' || inner[0] == '+')) ? 1 : 0;
  if (i == inner.size() || inner.size() > 12) return std::nullopt;
  for (; i < inner.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(inner[i]))) return std::nullopt;
  return std::make_pair(leaf.substr(0, open), std::stoll(inner));
}

long long elementsOf(const Object& owner, const std::string& name) {
  long long count = 0;
  while (owner.hasQuantity(name + "[" + std::to_string(count) + "]"))
    ++count;
  if (count > 0) return count;
  const auto vector = owner.quantityVectors().find(name);
  return vector == owner.quantityVectors().end() ? 0
                                                 : static_cast<long long>(vector->second->size());
}

bool isComposition(const std::string& name) {
  return name == "x" || name == "w";
}

std::string inputRefusal(const Object& owner, const std::string& leaf, const std::string& path,
                         const Vurex::Value& quantity, double number) {
  const auto outside = [&](const std::string& why) {
    std::ostringstream text;
    text << path << " = " << number << ": " << why;
    return text.str();
  };
  // No item means anything by NaN or an infinity, whatever its sign.
  if (!std::isfinite(number)) return outside("a quantity must be a finite number");
  if (keepsAnySign(owner, leaf)) return "";
  if (sameDimensions(quantity, "K") && !(number > 0.0))
    return outside("a temperature must be above 0 K");
  if (sameDimensions(quantity, "Pa") && !(number > 0.0))
    return outside("a pressure must be above 0 Pa");
  if (sameDimensions(quantity, "m2") && !(number > 0.0))
    return outside("an area must be above 0 m2");
  // The bounds its calculation refuses, declared by the unit that holds the
  // item: the owner itself or, for a part of a unit (a rating), an enclosing
  // one.
  const std::string why = declaredRefusal(owner, quantity, number);
  if (!why.empty()) return outside(why);
  const std::string tooLarge = InputBounds::ceilingRefusal(
      quantity, number, Quantity::of(quantity) ? Quantity::of(quantity)->description() : "it");
  if (!tooLarge.empty()) return outside(tooLarge);
  const auto* model = dynamic_cast<const Model*>(&owner);
  const bool ofMaterial = model != nullptr && (model->category() == Category::phase ||
                                               model->category() == Category::stream);
  if (ofMaterial && (sameDimensions(quantity, "kg/s") || sameDimensions(quantity, "kmol/s")) &&
      number < 0.0)
    return outside("a flow must be 0 or more");
  return "";
}

std::string outputRefusal(const Object& owner, const std::string& leaf,
                          const Vurex::Value& quantity) {
  constexpr const char* calculated = "not an input: the case calculates it";
  if (quantity.input()) return "";
  if (!quantity.output()) {
    const Quantity* item = Quantity::of(quantity);
    return (item != nullptr && item->calculated()) || inStreamOfResults(owner) ||
                   inPhaseOfFlash(owner) || setByFlash(owner, leaf)
               ? calculated
               : "";
  }
  // The other basis of a flow or a composition, as a stream's balance takes it.
  static const std::pair<const char*, const char*> bases[] = {{"mdot", "ndot"}, {"w", "x"}};
  const auto element = indexedLeaf(leaf);
  const std::string name = element ? element->first : leaf;
  for (const auto& [mass, moles] : bases) {
    if (name != mass) continue;
    const std::string other =
        element ? std::string(moles) + "[" + std::to_string(element->second) + "]" : moles;
    const auto found = owner.quantities().find(other);
    if (found != owner.quantities().end() && found->second->input()) return "";
  }
  return calculated;
}

std::string compositionRefusal(const Object& owner, const std::string& name,
                               const std::string& vectorPath) {
  const long long n = elementsOf(owner, name);
  double sum = 0.0;
  for (long long i = 0; i < n; ++i)
    sum += owner.Q(name, static_cast<int>(i)).value();
  if (std::fabs(sum - 1.0) <= compositionTolerance) return "";
  std::ostringstream text;
  text << std::setprecision(12) << vectorPath << " sums to " << sum
       << ": a composition must sum to 1";
  return text.str();
}

std::string shareSumRefusal(const Model& model, const VertexBase& vertex) {
  const std::vector<std::string> found = vertex.inputBounds().sumViolations();
  return found.empty() ? "" : pathFrom(model, vertex) + found.front();
}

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

std::vector<StoredInputRefusal> storedInputRefusals(Model& model) {
  std::vector<StoredInputRefusal> found;
  collect(model, model, "", &model, found);
  return found;
}

} // namespace Vurex::Core
