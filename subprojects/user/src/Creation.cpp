#include "vurex/user/Creation.h"

#include <json/json.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "Support.h"
#include "vurex/core/Model.h"
#include "vurex/persistency/NodeFactory.h"

using Vurex::User::Handle;
namespace detail = Vurex::User::detail;

namespace {

std::unique_ptr<Model> asModel(std::unique_ptr<Node> node, const char* function) {
  Model* model = my_cast<Model*>(node.get(), function);
  node.release();
  return std::unique_ptr<Model>(model);
}

// The store keeps tags in 50 and string values in 255 UTF-16 code units
// and would silently cut longer texts, leaving a case that no longer reads
// back; such texts are refused before anything is stored.
constexpr std::size_t storedTagUnits = 50;
constexpr std::size_t storedStringUnits = 255;

void checkTagLength(const char* function, const std::string& tag) {
  if (Vurex::Utility::utf16Length(tag) > storedTagUnits) {
    throw ErrorInvalidCharacter(function, "tag", tag.c_str(), static_cast<int>(storedTagUnits));
  }
}

void checkStoredLengths(const char* function, const Defaults& settings) {
  checkTagLength(function, settings.tag);
  for (const auto& [name, value] : settings.ss) {
    if (Vurex::Utility::utf16Length(value) > storedStringUnits) {
      const std::string field = "string option " + name;
      throw ErrorInvalidCharacter(function, field.c_str(), value.c_str(),
                                  static_cast<int>(storedStringUnits));
    }
  }
}

// A descriptor member that cannot be taken: the member's path
// ("quantities.T") and what is wrong with it.
struct DescriptorProblem {
  std::string text;
};

[[noreturn]] void refuse(const std::string& path, const char* problem) {
  throw DescriptorProblem{path + ": " + problem};
}

std::string memberPath(const std::string& parent, const std::string& name) {
  return parent + "." + name;
}

// A text: JSON strings as written, other scalars by the library's conversion
// (null gives "", a number its decimal form). Texts go to the store as
// UTF-16, so they must be well-formed UTF-8.
std::string textOf(const Json::Value& value, const std::string& path) {
  if (value.isObject() || value.isArray()) refuse(path, "expected a text");
  std::string text = value.asString();
  if (!Vurex::Utility::isWellFormedUtf8(text)) refuse(path, "not valid UTF-8");
  return text;
}

// A 32-bit integer; an integral real such as 3.0 is one, 3.7 and 1e12 are
// not, and neither are null and booleans.
int integerOf(const Json::Value& value, const std::string& path) {
  if (!value.isInt()) refuse(path, "expected an integer");
  return value.asInt();
}

// A finite JSON number; null and booleans are none.
double numberOf(const Json::Value& value, const std::string& path) {
  const bool number = value.type() == Json::intValue || value.type() == Json::uintValue ||
                      value.type() == Json::realValue;
  if (!number || !std::isfinite(value.asDouble())) refuse(path, "expected a finite number");
  return value.asDouble();
}

// The member names of an object of settings; null stands for no settings.
std::vector<std::string> memberNames(const Json::Value& value, const std::string& path) {
  if (value.isNull()) return {};
  if (!value.isObject()) refuse(path, "expected an object");
  std::vector<std::string> names = value.getMemberNames();
  for (const std::string& name : names) {
    if (!Vurex::Utility::isWellFormedUtf8(name)) {
      refuse(memberPath(path, name), "the name is not valid UTF-8");
    }
  }
  return names;
}

// Reads the whole text as one JSON document; anything after it is an error.
// Too deep a nesting raises the library's exception.
bool readJson(const std::string& json, Json::Value& root, std::string& errors) {
  Json::CharReaderBuilder builder;
  builder["failIfExtra"] = true;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  return reader->parse(json.data(), json.data() + json.size(), &root, &errors);
}

// Applies the members of a parsed descriptor to `result`.
void applyDescriptor(const Json::Value& root, CaseDescriptor& result) {
  if (root.isNull()) return;
  if (!root.isObject()) throw DescriptorProblem{"expected an object at the top level"};
  if (root.isMember("type")) result.type = textOf(root["type"], "type");
  if (root.isMember("tag")) result.defaults.tag = textOf(root["tag"], "tag");
  if (root.isMember("description")) {
    result.defaults.description = textOf(root["description"], "description");
  }
  const Json::Value& strings = root["stringOptions"];
  for (const std::string& name : memberNames(strings, "stringOptions")) {
    result.defaults.replaceString(name, textOf(strings[name], memberPath("stringOptions", name)));
  }
  const Json::Value& integers = root["integerOptions"];
  for (const std::string& name : memberNames(integers, "integerOptions")) {
    result.defaults.replaceInteger(name,
                                   integerOf(integers[name], memberPath("integerOptions", name)));
  }
  const Json::Value& quantities = root["quantities"];
  for (const std::string& name : memberNames(quantities, "quantities")) {
    result.quantities[name] = numberOf(quantities[name], memberPath("quantities", name));
  }
}

} // namespace

CaseDescriptor::CaseDescriptor(std::string type, std::string tag, std::string description)
    : defaults(tag, description), type(std::move(type)) {}

bool parseCaseDescriptor(CaseDescriptor& descriptor, const std::string& json) {
  if (json.empty()) return true;
  std::string problem;
  // Everything is read into a copy first, so a refused descriptor leaves
  // the one given as it was.
  CaseDescriptor result = descriptor;
  try {
    Json::Value root;
    std::string errors;
    if (!readJson(json, root, errors)) {
      problem = errors.empty() ? "not valid JSON" : errors;
    } else {
      applyDescriptor(root, result);
    }
  } catch (const DescriptorProblem& refused) {
    problem = refused.text;
  } catch (const Json::Exception& error) {
    problem = error.what();
  }
  if (!problem.empty()) {
    std::cerr << "Failed to parse Case descriptor: " << detail::printable(problem) << std::endl;
    return false;
  }
  descriptor = std::move(result);
  return true;
}

Handle createCase_(const std::string& type, const Defaults& defaults,
                   const std::map<std::string, double>& quantities, int& status, bool pictures) {
  constexpr const char* function = "createCase_";
  try {
    VUREX_USER_TRACE(0, function, "Instantiate flowsheet");
    std::unique_ptr<Model> model =
        asModel(NodeFactory::create(type, defaults, 0, nullptr, nullptr, nullptr), function);
    VUREX_USER_TRACE(1, function, "Set user inputs");
    for (const auto& [path, number] : quantities) {
      // The number is taken in SI whatever unit the quantity shows; any
      // derivative information is dropped.
      model->Q(path).scalar() = number;
    }
    VUREX_USER_TRACE(1, function, "Set up inputs and cuts");
    model->setup();
    VUREX_USER_TRACE(0, function, "Creation complete");
    model->reportMessages();
    VUREX_USER_TRACE(0, function, "Saving to persistent storage");
    auto store = detail::openStore();
    const int id = model->insert(*store);
    VUREX_USER_TRACE(0, function, "Saved to persistent storage");
    if (pictures) {
      VUREX_USER_TRACE(0, function, "Dumping all flowheet objects as tiny SVGs");
      std::vector<std::string> names;
      model->printSvgAll(".", true, true, static_cast<unsigned>(id), names);
    }
    Handle handle(id, model->uuid(), model->type(), model->tag(), model->description(),
                  model->createdAt(), model->updatedAt());
    status = 0;
    return handle;
  } catch (...) {
    detail::reportCurrentException(function);
    status = -93;
    return Handle::invalid();
  }
}

namespace Vurex::User {

Handle createCase(const std::string& type, const std::string& tag, const std::string& description,
                  const std::string& descriptor, int& status) {
  constexpr const char* function = "Vurex::User::createCase";
  try {
    CaseDescriptor caseDescriptor(type, tag, description);
    if (!parseCaseDescriptor(caseDescriptor, descriptor)) {
      status = -93;
      return Handle::invalid();
    }
    checkStoredLengths(function, caseDescriptor.defaults);
    std::ostringstream settings;
    settings << caseDescriptor.defaults;
    VUREX_USER_TRACE(0, function, "Creating a new model " << detail::printable(settings.str()));
    return createCase_(caseDescriptor.type, caseDescriptor.defaults, caseDescriptor.quantities,
                       status, true);
  } catch (...) {
    detail::reportCurrentException(function);
    status = -93;
    return Handle::invalid();
  }
}

Handle duplicate(Handle handle, const std::string& tag, const std::string& description,
                 int& status) {
  constexpr const char* function = "Vurex::User::duplicate";
  try {
    checkTagLength(function, tag);
    VUREX_USER_TRACE(0, function,
                     "Retrieving " << handle.id() << " from persistent storage database");
    auto store = detail::openStore();
    std::unique_ptr<Model> model =
        asModel(NodeFactory::create(handle.type(), Defaults("", ""), handle.id(), store.get(),
                                    nullptr, nullptr),
                function);
    model->setTag(tag);
    model->setDescription(description);
    VUREX_USER_TRACE(0, function, "Inserting new object into persistent storage database");
    const int id = model->insert(*store);
    VUREX_USER_TRACE(0, function, "Saved to persistent storage");
    Handle copy(id, model->uuid(), model->type(), model->tag(), model->description(), 0.0, 0.0);
    status = 0;
    return copy;
  } catch (...) {
    detail::reportCurrentException(function);
    status = -93;
    return Handle::invalid();
  }
}

int remove(Handle handle) {
  try {
    auto store = detail::openStore();
    store->removeObject(handle.id());
    return 0;
  } catch (...) {
    detail::reportCurrentException("Vurex::User::remove");
    return -93;
  }
}

int purge() {
  constexpr const char* function = "Vurex::User::purge";
  try {
    VUREX_USER_TRACE(0, function, "Clean up persistent storage database");
    auto store = detail::openStore();
    store->purgeAll();
    return 0;
  } catch (...) {
    detail::reportCurrentException(function);
    return -93;
  }
}

} // namespace Vurex::User
