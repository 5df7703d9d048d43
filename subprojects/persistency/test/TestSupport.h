#pragma once
// Shared pieces of the persistency tests: an error catcher and a small
// registered model class with one value item of every registered kind.

#include <string>

#include "vurex/persistency/Object.h"
#include "vurex/utility/Error.h"

// The message of the Error that `f` throws, or "no error".
template <class F>
std::string errorOf(F&& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.message();
  }
  return "no error";
}

// "Error was thrown by function: <function>\nGeneric Run-Time error: <text>\n"
inline std::string runTimeError(const std::string& function, const std::string& text) {
  return "Error was thrown by function: " + function + "\nGeneric Run-Time error: " + text + "\n";
}

// Registered as "Probe" (category "unit") with integer option "n" (bounds
// 0 < n < 100, default 3) and string option "mode" (default "fast").
class Probe : public Object {
 public:
  Probe(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  const std::string& type() const override;

  Quantity T;
  Quantity P;
  Integer n;
  String mode;
  IntegerVector counts;
  StringVector names;
};

// Registers Probe once.
void registerProbe();
