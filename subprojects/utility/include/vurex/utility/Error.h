#pragma once
// The error family: every failure that stops an operation is thrown as one of
// these, by value, and caught as `Error&`. The message grows as the error
// travels: the thrower writes its own name and what failed, and every handler
// on the way out appends "Called from function: <name>" and rethrows.
//
// `Error` deliberately does not derive from std::exception, so handlers for
// the system's errors never swallow library exceptions and vice versa.

#include <string>

class Error {
 public:
  explicit Error(const char* function);

  // Appends "Called from function: <function>\n".
  void appendCaller(const char* function);
  const std::string& message() const { return message_; }
  // What failed, on one line: the message without the lines that name the
  // functions it passed through (the whole message if nothing else is left).
  std::string cause() const;

 protected:
  // Appends one line (text and a newline) to the message.
  void appendLine(const std::string& line);
  // Appends text as it is, without a newline (for messages whose last part
  // must not end a line).
  void appendText(const std::string& text);

 private:
  std::string message_;
};

class ErrorRunTime : public Error {
 public:
  ErrorRunTime(const char* function, const char* text);
};

// An error raised while a unit (a vertex of a flowsheet) calculated, with
// the unit's full tag: a handler past the unit (a flowsheet whose solve the
// error stopped) can name the unit. The message is the cause's.
class ErrorInUnit : public Error {
 public:
  ErrorInUnit(const Error& cause, std::string unit);
  // An exception of a library, as an error of the system.
  ErrorInUnit(const char* function, std::string unit, const char* what);
  const std::string& unit() const { return unit_; }

 private:
  std::string unit_;
};

class ErrorBrowsing : public Error {
 public:
  // Unsupported option of a string setting.
  ErrorBrowsing(const char* function, const char* modelTag, const char* modelType,
                const char* settingName, const char* optionValue);
  // Object not found in a model.
  ErrorBrowsing(const char* function, const char* modelTag, const char* modelType,
                const char* objectTag);
};

class ErrorConnectivity : public Error {
 public:
  // A port that cannot be attached.
  ErrorConnectivity(const char* function, const char* vertexTag, const char* vertexType,
                    const char* portName);
  // Free text about a subject (usually the tag of the vertex or edge concerned).
  ErrorConnectivity(const char* function, const char* subject, const char* text);
};

class ErrorDynamicCast : public Error {
 public:
  ErrorDynamicCast(const char* function, const char* sourceType, const char* targetType,
                   const char* modelTag);
};

class ErrorInvalidCharacter : public Error {
 public:
  ErrorInvalidCharacter(const char* function, const char* fieldName, const char* value);
  // A text longer than its field holds (`maxLength` UTF-16 code units).
  ErrorInvalidCharacter(const char* function, const char* fieldName, const char* value,
                        int maxLength);
};

class ErrorObjectFactory : public Error {
 public:
  ErrorObjectFactory(const char* function, const char* typeName);
};

class ErrorSmartEnum : public Error {
 public:
  // An unrecognised value in a model: opens with "Error type: ".
  ErrorSmartEnum(const char* function, const char* modelTag, const char* what, const char* value);
  ErrorSmartEnum(const char* function, const char* what, const char* value);
};

// Raised by the pure-component list for a name it does not hold.
class ErrorNoComponent : public Error {
 public:
  ErrorNoComponent(const char* function, const char* componentName);
};

// Raised by the variable scaler for an invalid scaling range.
class ErrorScaler : public Error {
 public:
  ErrorScaler(const char* function, const char* text);
};
