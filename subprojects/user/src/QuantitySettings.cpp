#include "QuantitySettings.h"

#include <cctype>
#include <cmath>
#include <iomanip>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "vurex/core/CaseLike.h"
#include "vurex/core/InputRefusals.h"
#include "vurex/core/Model.h"
#include "vurex/core/QuantityPath.h"
#include "vurex/core/VertexBase.h"
#include "vurex/phases/Mass.h"
#include "vurex/phases/MassMolar.h"
#include "vurex/streams/Stream.h"
#include "vurex/utility/Error.h"

namespace Vurex::User::detail {

namespace {

constexpr const char* self = "Vurex::User::applyQuantitySettings";

[[noreturn]] void refuse(const std::string& text) {
  throw ErrorRunTime(self, text.c_str());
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

// Shares of one whole given together (or one given beside the others' values)
// whose sum exceeds 1, in the vertices that hold a set item.
void checkShareSums(const Model& model, const std::set<const Object*>& owners) {
  std::set<const VertexBase*> checked;
  for (const Object* owner : owners)
    for (const VertexBase* vertex : Core::enclosingVertices(*owner)) {
      if (!checked.insert(vertex).second) continue;
      const std::string why = Core::shareSumRefusal(model, *vertex);
      if (!why.empty()) refuse(why);
    }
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

void applyQuantitySettings(Model& model, const std::map<std::string, double>& quantities,
                           const DerivedInputs& derived) {
  // Each stream given a number, with the leaves given to its total phase.
  std::map<Stream*, std::set<std::string>> touched;
  std::set<const Object*> owners;
  std::map<std::string, std::pair<Object*, std::string>> compositions;
  for (const auto& [path, number] : quantities) {
    const Core::QuantityPath named(model, path, self);
    Object& owner = named.owner();
    owners.insert(&owner);
    Vurex::Value& quantity = named.value();
    // A number the case derives or calculates takes no value at all: that
    // comes first, whatever the number, as a stored case finds an edited
    // one while deriving it and a study by its path before any value, so
    // every route says the same of it.
    std::string notInput = derivedRefusal(named, derived);
    if (notInput.empty()) notInput = Core::outputRefusal(owner, named.leaf(), quantity);
    if (!notInput.empty()) {
      std::ostringstream text;
      text << path << " = " << number << ": " << notInput;
      refuse(text.str());
    }
    const std::string why = Core::inputRefusal(owner, named.leaf(), path, quantity, number);
    if (!why.empty()) refuse(why);
    const auto element = Core::indexedLeaf(named.leaf());
    quantity.scalar() = number;
    if (element && Core::isComposition(element->first))
      compositions[named.vectorPath()] = {&owner, element->first};
    if (Stream* stream = streamOf(&owner)) {
      std::set<std::string>& given = touched[stream];
      if (&owner == stream->totalPhase()) given.insert(element ? element->first : named.leaf());
    }
  }
  for (const auto& [vector, where] : compositions)
    if (const std::string why = Core::compositionRefusal(*where.first, where.second, vector);
        !why.empty())
      refuse(why);
  checkShareSums(model, owners);
  for (const auto& [stream, given] : touched) {
    // A phase on a mass basis alone knows its mass balance only.
    if (dynamic_cast<Phase::MassMolar*>(stream->totalPhase()) == nullptr)
      stream->totalPhase()->calculate(0);
    else
      stream->totalPhase()->calculateX(balanceKeeping(*stream, given));
  }
}
void refuseOutputVariables(const Model& model, const std::vector<std::string>& paths,
                           const char* function) {
  if (paths.empty()) return;
  // The flags of a case as "new" makes it, not those the store holds.
  const std::unique_ptr<Model> like = Core::newCaseLike(model);
  for (const std::string& path : paths) {
    const Core::QuantityPath named(*like, path, function);
    const std::string why = Core::outputRefusal(named.owner(), named.leaf(), named.value());
    if (!why.empty())
      throw ErrorRunTime(function, ("controlled variable " + path + ": " + why).c_str());
  }
}

} // namespace Vurex::User::detail
