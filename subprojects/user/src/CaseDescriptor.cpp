#include "vurex/user/CaseDescriptor.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>
#include <vector>

#include "Support.h"

namespace detail = Vurex::User::detail;

namespace {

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

// The members a descriptor may have at its top level.
constexpr const char* topLevelKeys[] = {
    "type", "tag", "description", "stringOptions", "integerOptions", "quantities"};

// A top-level member of another name (a misspelt "quantites") would be
// dropped without a word: each draws a warning on standard error.
void warnOfUnknownKeys(const Json::Value& root) {
  for (const std::string& name : root.getMemberNames()) {
    if (std::any_of(std::begin(topLevelKeys), std::end(topLevelKeys),
                    [&](const char* key) { return name == key; }))
      continue;
    std::string known;
    for (const char* key : topLevelKeys)
      known += (known.empty() ? "" : ", ") + std::string(key);
    std::cerr << "Warning: the case descriptor's member \"" << detail::printable(name)
              << "\" is none of " << known << ": ignored" << std::endl;
  }
}

// Applies the members of a parsed descriptor to `result`.
void applyDescriptor(const Json::Value& root, CaseDescriptor& result) {
  if (root.isNull()) return;
  if (!root.isObject()) throw DescriptorProblem{"expected an object at the top level"};
  warnOfUnknownKeys(root);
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
