#pragma once
// The message texts of the errors the unit operations raise, built from
// their parts, so that a test states only the parts that vary.

#include <string>

namespace unittest {

inline std::string thrownBy(const std::string& function) {
  return "Error was thrown by function: " + function + "\n";
}

inline std::string calledFrom(const std::string& function) {
  return "Called from function: " + function + "\n";
}

// ErrorConnectivity, text form.
inline std::string connectivityText(const std::string& function, const std::string& subject,
                                    const std::string& text) {
  return thrownBy(function) + "Flowsheet connectivity error: " + subject + " " + text + "\n";
}

// ErrorConnectivity, port form.
inline std::string connectivityPort(const std::string& function, const std::string& port,
                                    const std::string& tag, const std::string& type) {
  return thrownBy(function) + "Flowsheet connectivity error: Impossible to attach port " + port +
         " to Vertex " + tag + " of type " + type + "\n";
}

// ErrorRunTime of a broken invariant of a unit.
inline std::string invariant(const std::string& function, const std::string& condition,
                             const std::string& source) {
  return thrownBy(function) + "Generic Run-Time error: " + condition + " in units/src/" + source +
         "\n";
}

} // namespace unittest
