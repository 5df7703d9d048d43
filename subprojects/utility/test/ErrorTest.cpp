/*
 * Checks the text that the error classes build and how it grows while an error travels up the
 * stack. The first test throws through two handlers that each append their caller and rethrow,
 * then reads the whole trail. The second builds one error per table row and compares its complete
 * message.
 */
#include "vurex/utility/Error.h"

#include <gtest/gtest.h>

namespace {

void thrower() {
  throw ErrorRunTime("A::a", "boom");
}

void middle() {
  try {
    thrower();
  } catch (Error& e) {
    e.appendCaller("B::b");
    // A bare throw passes on the same object, with its appended line and its ErrorRunTime type.
    // Writing "throw e" would copy only the Error part, and the ErrorRunTime handler in the test
    // would not match.
    throw;
  }
}

TEST(Error, TrailGrowsWithEachCallerAndKeepsKind) {
  try {
    try {
      middle();
    } catch (Error& e) {
      e.appendCaller("C::c");
      throw;
    }
  } catch (ErrorRunTime& e) {
    // Callers are appended during unwinding, so the innermost function comes first and the
    // outermost last.
    EXPECT_EQ(e.message(), "Error was thrown by function: A::a\n"
                           "Generic Run-Time error: boom\n"
                           "Called from function: B::b\n"
                           "Called from function: C::c\n");
    return;
  }
  FAIL() << "the rethrown error lost its kind";
}

struct KindCase {
  // Held by value, so each derived error is cut down to its Error part; the text must therefore be
  // complete in the base once construction ends.
  Error error;
  const char* line;
};

TEST(Error, EveryKindWritesItsLine) {
  // The argument count selects the wording: ErrorBrowsing with five strings reports an unsupported
  // option, with four an object that was not found.
  const KindCase cases[] = {
      {ErrorRunTime("F::f", "t"), "Generic Run-Time error: t"},
      {ErrorBrowsing("F::f", "m", "T", "S", "v"),
       "Model browsing error: Unsupported option v for String S in model m of type T"},
      {ErrorBrowsing("F::f", "", "", "S", "v"),
       "Model browsing error: Unsupported option v for String S in model  of type "},
      {ErrorBrowsing("F::f", "m", "T", "o"),
       "Model browsing error: Object o not found in model m of type T"},
      {ErrorConnectivity("F::f", "v", "T", "in1"),
       "Flowsheet connectivity error: Impossible to attach port in1 to Vertex v of type T"},
      {ErrorConnectivity("F::f", "s1", "has no source"),
       "Flowsheet connectivity error: s1 has no source"},
      {ErrorDynamicCast("F::f", "A", "B", "m"),
       "Dynamic cast error: Unsupported conversion of model m of type: A to type: B"},
      {ErrorInvalidCharacter("F::f", "tag", "1a"),
       "Invalid characters error: Field tag contains invalid characters or does not begin with "
       "an alphabetic element: \"1a\""},
      {ErrorObjectFactory("F::f", "X"), "Object factory error: Unsupported type: X"},
      {ErrorSmartEnum("F::f", "s", "Flash mode", "PQ"),
       "Error type: Smart enumerator error: Unrecognized Flash mode in model s: PQ"},
      {ErrorSmartEnum("F::f", "scaling mode", "x"),
       "Smart enumerator error: Unrecognized scaling mode: x"},
      {ErrorNoComponent("F::f", "co2"),
       "Non-existing component error: Component co2 not found in component list"},
      {ErrorScaler("F::f", "xmin and xmax must be different"),
       "Error type: Scaler errorxmin and xmax must be different"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.message(),
              std::string("Error was thrown by function: F::f\n") + c.line + "\n");
  }
}

} // namespace
