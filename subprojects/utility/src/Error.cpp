/*
 * Builds error texts as one growing message made of lines. The base constructor writes a header
 * line with the throwing function, most derived constructors add one line saying what went wrong,
 * and appendCaller adds a line for a calling function. cause() reads the same text back without
 * the header and caller lines, so the two fixed prefixes must stay identical where they are
 * written and where they are matched.
 */
#include "vurex/utility/Error.h"

#include <sstream>
#include <string_view>
#include <utility>

namespace {
// compare cuts the range to the text's length, so a text shorter than the prefix is just unequal.
bool startsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}
} // namespace

Error::Error(const char* function) {
  message_ = "Error was thrown by function: ";
  message_ += function;
  message_ += '\n';
}

// Splits the message into lines and joins those that are neither header, caller line nor empty.
// "Error was thrown by function: f", "Generic Run-Time error: x", "Called from function: g" gives
// "Generic Run-Time error: x".
std::string Error::cause() const {
  std::istringstream lines(message_);
  std::string line;
  std::string text;
  while (std::getline(lines, line)) {
    if (startsWith(line, "Error was thrown by function: ") ||
        startsWith(line, "Called from function: ") || line.empty())
      continue;
    text += (text.empty() ? "" : " ") + line;
  }
  // With only header and caller lines the whole message is returned, so the reader still learns
  // where it was thrown.
  return text.empty() ? message_ : text;
}

void Error::appendCaller(const char* function) {
  message_ += "Called from function: ";
  message_ += function;
  message_ += '\n';
}

void Error::appendLine(const std::string& line) {
  message_ += line;
  message_ += '\n';
}

// Adds no line end: a caller line appended after an unfinished line would not start with its
// prefix, and cause() would keep it.
void Error::appendText(const std::string& text) {
  message_ += text;
}

ErrorRunTime::ErrorRunTime(const char* function, const char* text) : Error(function) {
  appendLine(std::string("Generic Run-Time error: ") + text);
}

// Takes over the cause's message with its header and caller lines and adds no second header; the
// unit is kept beside the message, not written into it.
ErrorInUnit::ErrorInUnit(const Error& cause, std::string unit)
    : Error(cause), unit_(std::move(unit)) {}

ErrorInUnit::ErrorInUnit(const char* function, std::string unit, const char* what)
    : Error(function), unit_(std::move(unit)) {
  appendLine(what);
}

ErrorBrowsing::ErrorBrowsing(const char* function, const char* modelTag, const char* modelType,
                             const char* settingName, const char* optionValue)
    : Error(function) {
  appendLine(std::string("Model browsing error: Unsupported option ") + optionValue +
             " for String " + settingName + " in model " + modelTag + " of type " + modelType);
}

ErrorBrowsing::ErrorBrowsing(const char* function, const char* modelTag, const char* modelType,
                             const char* objectTag)
    : Error(function) {
  appendLine(std::string("Model browsing error: Object ") + objectTag + " not found in model " +
             modelTag + " of type " + modelType);
}

ErrorConnectivity::ErrorConnectivity(const char* function, const char* vertexTag,
                                     const char* vertexType, const char* portName)
    : Error(function) {
  appendLine(std::string("Flowsheet connectivity error: Impossible to attach port ") + portName +
             " to Vertex " + vertexTag + " of type " + vertexType);
}

ErrorConnectivity::ErrorConnectivity(const char* function, const char* subject, const char* text)
    : Error(function) {
  appendLine(std::string("Flowsheet connectivity error: ") + subject + " " + text);
}

// The tag comes last among the arguments but first in the text; all are plain strings, so a
// swapped pair still compiles.
ErrorDynamicCast::ErrorDynamicCast(const char* function, const char* sourceType,
                                   const char* targetType, const char* modelTag)
    : Error(function) {
  appendLine(std::string("Dynamic cast error: Unsupported conversion of model ") + modelTag +
             " of type: " + sourceType + " to type: " + targetType);
}

ErrorInvalidCharacter::ErrorInvalidCharacter(const char* function, const char* fieldName,
                                             const char* value)
    : Error(function) {
  appendLine(std::string("Invalid characters error: Field ") + fieldName +
             " contains invalid characters or does not begin with an alphabetic element: \"" +
             value + "\"");
}

// Only reports the limit; the length is not measured here.
ErrorInvalidCharacter::ErrorInvalidCharacter(const char* function, const char* fieldName,
                                             const char* value, int maxLength)
    : Error(function) {
  appendLine(std::string("Invalid characters error: Field ") + fieldName + " is longer than " +
             std::to_string(maxLength) + " characters (UTF-16 code units): \"" + value + "\"");
}

ErrorObjectFactory::ErrorObjectFactory(const char* function, const char* typeName)
    : Error(function) {
  appendLine(std::string("Object factory error: Unsupported type: ") + typeName);
}

ErrorSmartEnum::ErrorSmartEnum(const char* function, const char* modelTag, const char* what,
                               const char* value)
    : Error(function) {
  appendLine(std::string("Error type: Smart enumerator error: Unrecognized ") + what +
             " in model " + modelTag + ": " + value);
}

ErrorSmartEnum::ErrorSmartEnum(const char* function, const char* what, const char* value)
    : Error(function) {
  appendLine(std::string("Smart enumerator error: Unrecognized ") + what + ": " + value);
}

ErrorNoComponent::ErrorNoComponent(const char* function, const char* componentName)
    : Error(function) {
  appendLine(std::string("Non-existing component error: Component ") + componentName +
             " not found in component list");
}

// `text` is joined on directly, so any separator must come with it.
ErrorScaler::ErrorScaler(const char* function, const char* text) : Error(function) {
  appendLine(std::string("Error type: Scaler error") + text);
}
