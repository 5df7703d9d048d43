#include "vurex/core/Model.h"

#include "vurex/components/ListComponents.h"
#include "vurex/utility/Diagnostic.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <sstream>
#include <utility>

using Vurex::Value;

Model::Model(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Object(std::move(defaults), id, store, parent, root) {}

Model::~Model() = default;

int Model::maximumIterations() const {
  return 200;
}

std::string Model::unsoundStart() const {
  return {};
}

bool Model::startFromOwnAnswer(bool) {
  return false;
}

void Model::takeCalculationStart(std::vector<double>&) {}

void Model::restoreCalculationStart(const double*, std::size_t) {}

std::string Model::startVerdict(const std::string& tag, double value, const char* why) {
  std::ostringstream text;
  text << tag << " = " << value << ": " << why;
  return text.str();
}

// ---- calculation state ------------------------------------------------------------

void Model::setPristine() {
  VUREX_TRACE(verbosity_ - 1, 3, "Model::setPristine",
              "Now setting pristine for block " << fullTag());
  nCalculations_ = 0;
}

void Model::setPristineRecursive() {
  VUREX_TRACE(verbosity_ - 1, 3, "Model::setPristineRecursive",
              "Now setting pristine for block " << fullTag()
                                                << " and for all its contained objects");
  setPristine();
  for (const auto& [tag, child] : children_) {
    my_cast<Model*>(child.get(), "Model::setPristineRecursive")->setPristineRecursive();
  }
}

void Model::unSetInput() {
  for (const auto& [tag, quantity] : quantities_) {
    quantity->clearInput();
  }
  for (const auto& [tag, child] : children_) {
    my_cast<Model*>(child.get(), "Model::unSetInput")->unSetInput();
  }
}

// ---- errors and warnings ------------------------------------------------------------

void Model::reportError(std::string message) {
  VUREX_TRACE(verbosity_ + 9, 4, "Model::reportError",
              "===== Logging error " << message << " in " << fullTag());
  errors_.value().push_back(std::move(message));
}

void Model::reportWarning(std::string message) {
  VUREX_TRACE(verbosity_ + 9, 2, "Model::reportWarning",
              "===== Logging warning " << message << " in " << fullTag());
  warnings_.value().push_back(std::move(message));
}

void Model::addError(std::string message) {
  if (!message.empty()) reportError(std::move(message));
}

void Model::addWarning(std::string message) {
  if (!message.empty()) reportWarning(std::move(message));
}

namespace {

// A child's message as its parent keeps it: the child's tag goes in front of
// the path after "@ " ("E @ g" from c becomes "E @ c:g"), or " @ tag" is
// appended to a message without a path. A message ending in "@" gets a blank
// and the tag appended.
std::string relabel(const std::string& message, const std::string& tag) {
  const std::size_t at = message.find('@');
  if (at == std::string::npos) return message + " @ " + tag;
  std::string result = message;
  if (at + 1 == message.size()) return result + " " + tag;
  result.insert(at + 2, tag + ":");
  return result;
}

// The child's messages, relabelled with its tag, that `held` does not carry
// yet: a message the child holds n times is carried n times, however often
// the tree's messages are gathered.
std::vector<std::string> notYetCarried(const std::vector<std::string>& childMessages,
                                       const std::string& tag,
                                       const std::vector<std::string>& held) {
  std::vector<std::string> missing;
  std::map<std::string, std::ptrdiff_t> met; // occurrences met in the child so far
  for (const std::string& message : childMessages) {
    std::string relabelled = relabel(message, tag);
    const std::ptrdiff_t nth = ++met[relabelled];
    if (std::count(held.begin(), held.end(), relabelled) < nth)
      missing.push_back(std::move(relabelled));
  }
  return missing;
}
} // namespace

void Model::reportMessages() {
  VUREX_TRACE(verbosity_ - 1, 3, "Model::reportMessages", "Entered for " << fullTag());
  for (const auto& [tag, node] : children_) {
    Model* child = my_cast<Model*>(node.get(), "Model::reportMessages");
    child->reportMessages();
    for (std::string& error : notYetCarried(child->errors(), child->tag(), errors()))
      reportError(std::move(error));
    for (std::string& warning : notYetCarried(child->warnings(), child->tag(), warnings()))
      reportWarning(std::move(warning));
  }
  VUREX_TRACE(verbosity_ - 1, 4, "Model::reportMessages",
              "errors = " << errors().size() << " warnings = " << warnings().size() << " for "
                          << fullTag());
}

void Model::resetErrors() {
  VUREX_TRACE(verbosity_ - 1, 3, "Model::resetErrors",
              "Now resetting errors for block " << fullTag());
  errors_.value().clear();
  warnings_.value().clear();
  for (const auto& [tag, child] : children_) {
    my_cast<Model*>(child.get(), "Model::resetErrors")->resetErrors();
  }
  VUREX_TRACE(verbosity_ - 1, 4, "Model::resetErrors",
              "errors = " << errors().size() << " warnings = " << warnings().size() << " for "
                          << fullTag());
}

void Model::restoreMessages(std::vector<std::string> errors, std::vector<std::string> warnings) {
  errors_.value() = std::move(errors);
  warnings_.value() = std::move(warnings);
}

// ---- component-indexed quantities -------------------------------------------------------

Value& Model::Q(const std::string& tag, int row, std::string component) {
  return Object::Q(tag, row, components.lookup(std::move(component)));
}

Value& Model::Q(const std::string& tag, std::string component) {
  return Object::Q(tag, components.lookup(std::move(component)));
}

void Model::addComponentVector(std::vector<Quantity>& vector, const std::string& tag,
                               const std::string& description, Value value, Role role) {
  const int n = NCOMPONENTS;
  if (vector.size() != static_cast<std::size_t>(n)) {
    // Room for everything first: no element may move while the vector is
    // filled, and the registration below points the table at the final places.
    vector.reserve(vector.size() + static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      vector
          .emplace_back(tag + "[" + std::to_string(i) + "]",
                        description + " of " + components[i]->name(), value, this)
          .redeclare(role);
    }
  }
  for (Quantity& quantity : vector) {
    addQuantity(quantity);
  }
}
