/*
 * Feeds JSON texts to parseCaseDescriptor and compares its return value, what it prints on
 * standard error and the descriptor it leaves behind. Each row starts from a new descriptor
 * holding "Ty", "ta" and "de", so a field that still has its starting value was not touched by the
 * text. The first test tables accepted texts; the other two table refusals, which must leave the
 * starting values whole.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "vurex/user/CaseDescriptor.h"

namespace {

// The members are in the order the tables' brace lists fill them, so {"Ty", "ta", "de", {}, {},
// {}} is the untouched starting descriptor. Swapping two of the texts would still compile but
// compare the wrong fields.
struct Expected {
  std::string type;
  std::string tag;
  std::string description;
  std::map<std::string, std::string> strings;
  std::map<std::string, int> integers;
  std::map<std::string, double> quantities;
};

// Checks with EXPECT rather than ASSERT, so one wrong field does not hide the others; the json
// text only labels a failure with its row.
void expectDescriptor(const CaseDescriptor& d, const Expected& e, const std::string& json) {
  EXPECT_EQ(d.type, e.type) << json;
  EXPECT_EQ(d.defaults.tag, e.tag) << json;
  EXPECT_EQ(d.defaults.description, e.description) << json;
  EXPECT_EQ(d.defaults.ss, e.strings) << json;
  EXPECT_EQ(d.defaults.si, e.integers) << json;
  // Compares the doubles exactly, which suits the values used here: 1e5, 0.25 and 300 have exact
  // binary forms.
  EXPECT_EQ(d.quantities, e.quantities) << json;
}

} // namespace

// An absent member keeps its starting value, and an empty text or a bare null changes nothing. A
// null member depends on its kind: for stringOptions it leaves the map empty, for tag it replaces
// "ta" by an empty text.
TEST(CaseDescriptorTest, MembersReplaceAndAdd) {
  const struct {
    std::string json;
    Expected expected;
    // A row that leaves this out expects silence, since the captured output is compared whole.
    std::string warning = ""; // on standard error
  } cases[] = {
      {"", {"Ty", "ta", "de", {}, {}, {}}},
      {"{}", {"Ty", "ta", "de", {}, {}, {}}},
      {R"({"type":"Other"})", {"Other", "ta", "de", {}, {}, {}}},
      // A member of another name is ignored with a warning.
      {R"({"tag":"T2","description":"D2","unknown":[1,2]})",
       {"Ty", "T2", "D2", {}, {}, {}},
       "Warning: the case descriptor's member \"unknown\" is none of type, tag, description, "
       "stringOptions, integerOptions, quantities: ignored\n"},
      {R"({"stringOptions":{"c":"d","a":"b"},"integerOptions":{"g":1,"h":-2}})",
       {"Ty", "ta", "de", {{"a", "b"}, {"c", "d"}}, {{"g", 1}, {"h", -2}}, {}}},
      // Quantities are kept ordered by path, whatever order they are written in.
      {R"({"quantities":{"z.T":300,"a.P":1e5,"x[0]":0.25}})",
       {"Ty", "ta", "de", {}, {}, {{"a.P", 1e5}, {"x[0]", 0.25}, {"z.T", 300.0}}}},
      {R"({"stringOptions":null,"quantities":{}})", {"Ty", "ta", "de", {}, {}, {}}},
      {"null", {"Ty", "ta", "de", {}, {}, {}}},
      {" {} \n", {"Ty", "ta", "de", {}, {}, {}}},
      // Scalars become texts by the library's conversion; an integral real
      // is an integer.
      {R"({"tag":null,"stringOptions":{"a":3,"b":true},"integerOptions":{"n":3.0}})",
       {"Ty", "", "de", {{"a", "3"}, {"b", "true"}}, {{"n", 3}}, {}}},
      {R"({"stringOptions":{"a":"\u00e9\ud83d\ude00"}})",
       {"Ty", "ta", "de", {{"a", "\xC3\xA9\xF0\x9F\x98\x80"}}, {}, {}}},
  };
  for (const auto& c : cases) {
    // Built anew for each row because parsing writes into it; values left by an earlier row would
    // pass for starting values.
    CaseDescriptor descriptor("Ty", "ta", "de");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(parseCaseDescriptor(descriptor, c.json)) << c.json;
    // Fetching the text also ends the capture, which must happen before the next row starts one:
    // GoogleTest allows a single capture of standard error at a time.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning) << c.json;
    expectDescriptor(descriptor, c.expected, c.json);
  }
}

// Text that is not JSON is refused as a whole: nothing read before the error
// is applied.
TEST(CaseDescriptorTest, MalformedTextIsRefusedWithTheReadersMessage) {
  // In the first two rows the tag is complete before the text breaks off, so "half" or "x" in the
  // descriptor would show that it was filled while reading.
  for (const std::string json : {R"({"tag":"half")", R"({"tag":"x",)", "not json", "{'a':1}"}) {
    CaseDescriptor descriptor("Ty", "ta", "de");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(parseCaseDescriptor(descriptor, json)) << json;
    const std::string err = testing::internal::GetCapturedStderr();
    // A search backwards from position 0 can match only at 0, so this tests that the message
    // starts with the opening.
    EXPECT_EQ(err.rfind("Failed to parse Case descriptor: ", 0), 0u) << err;
    // Longer than the opening plus its newline means that the reader's own explanation stands
    // between them.
    EXPECT_GT(err.size(), std::string("Failed to parse Case descriptor: \n").size()) << err;
    expectDescriptor(descriptor, {"Ty", "ta", "de", {}, {}, {}}, json);
  }
}

// Members of the wrong kind and documents that are no single object are
// refused as a whole, with the member at fault named.
TEST(CaseDescriptorTest, RefusalsNameTheMemberAtFault) {
  // The brackets balance, so only the depth of 5000 can be at fault. JsonCpp signals an exceeded
  // stack limit by throwing, so this row also requires that exception to end as an ordinary
  // refusal.
  const std::string deep = std::string(5000, '[') + std::string(5000, ']');
  const struct {
    std::string json;
    std::string reason; // the start of what follows the common opening
  } cases[] = {
      {R"([1,2])", "expected an object at the top level"},
      {R"("text")", "expected an object at the top level"},
      {"5", "expected an object at the top level"},
      {R"({} {})", "* Line 1, Column 4\n  Extra non-whitespace after JSON value."},
      {R"({"tag":"x"} trailing)", "* Line 1, Column 13\n  Extra non-whitespace"},
      {"null null", "* Line 1, Column 6\n  Extra non-whitespace"},
      {deep, "Exceeded stackLimit"},
      {R"({"tag":{"a":1}})", "tag: expected a text"},
      {R"({"type":[1]})", "type: expected a text"},
      {R"({"description":{}})", "description: expected a text"},
      {R"({"stringOptions":[1]})", "stringOptions: expected an object"},
      {R"({"stringOptions":{"a":{"b":1}}})", "stringOptions.a: expected a text"},
      {R"({"integerOptions":{"n":"two"}})", "integerOptions.n: expected an integer"},
      {R"({"integerOptions":{"stages":3.7}})", "integerOptions.stages: expected an integer"},
      {R"({"integerOptions":{"n":null}})", "integerOptions.n: expected an integer"},
      {R"({"integerOptions":{"n":true}})", "integerOptions.n: expected an integer"},
      {R"({"tag":"ok","integerOptions":{"n":1e12}})", "integerOptions.n: expected an integer"},
      {R"({"integerOptions":7})", "integerOptions: expected an object"},
      {R"({"quantities":{"T":"hot"}})", "quantities.T: expected a finite number"},
      {R"({"quantities":{"T":null}})", "quantities.T: expected a finite number"},
      {R"({"quantities":{"T":false}})", "quantities.T: expected a finite number"},
      {R"({"quantities":{"T":[300]}})", "quantities.T: expected a finite number"},
      {R"({"quantities":5})", "quantities: expected an object"},
      {"{\"tag\":\"bad\xFF\"}", "tag: not valid UTF-8"},
      {"{\"stringOptions\":{\"label\":\"\xC3\"}}", "stringOptions.label: not valid UTF-8"},
      {"{\"stringOptions\":{\"\xFF\":\"x\"}}", "stringOptions.\\xFF: the name is not valid UTF-8"},
      // A member name is echoed with its control characters escaped.
      {R"({"quantities":{"\u001b[31m":"x"}})", "quantities.\\u001B[31m: expected a finite"},
  };
  for (const auto& c : cases) {
    // Keeps failure output readable: the nested row alone is 10000 characters long.
    const std::string shown = c.json.substr(0, 60);
    CaseDescriptor descriptor("Ty", "ta", "de");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(parseCaseDescriptor(descriptor, c.json)) << shown;
    const std::string err = testing::internal::GetCapturedStderr();
    // Only the start is compared, so a row can stop before the end of the message. For the text 5
    // it must begin "Failed to parse Case descriptor: expected an object at the top level".
    EXPECT_EQ(err.rfind("Failed to parse Case descriptor: " + c.reason, 0), 0u) << shown << "\n"
                                                                                << err;
    // Matters most where a good member precedes the bad one: with tag "ok" and n = 1e12, which no
    // int holds, the tag must still be "ta".
    expectDescriptor(descriptor, {"Ty", "ta", "de", {}, {}, {}}, shown);
  }
}
