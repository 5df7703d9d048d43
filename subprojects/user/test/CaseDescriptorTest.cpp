#include <gtest/gtest.h>

#include <json/json.h>

#include <map>
#include <string>

#include "vurex/user/Creation.h"

namespace {

struct Expected {
  std::string type;
  std::string tag;
  std::string description;
  std::map<std::string, std::string> strings;
  std::map<std::string, int> integers;
  std::map<std::string, double> quantities;
};

void expectDescriptor(const CaseDescriptor& d, const Expected& e, const std::string& json) {
  EXPECT_EQ(d.type, e.type) << json;
  EXPECT_EQ(d.defaults.tag, e.tag) << json;
  EXPECT_EQ(d.defaults.description, e.description) << json;
  EXPECT_EQ(d.defaults.ss, e.strings) << json;
  EXPECT_EQ(d.defaults.si, e.integers) << json;
  EXPECT_EQ(d.quantities, e.quantities) << json;
}

} // namespace

TEST(CaseDescriptorTest, MembersReplaceAndAdd) {
  const struct {
    std::string json;
    Expected expected;
  } cases[] = {
      {"", {"Ty", "ta", "de", {}, {}, {}}},
      {"{}", {"Ty", "ta", "de", {}, {}, {}}},
      {R"({"type":"Other"})", {"Other", "ta", "de", {}, {}, {}}},
      {R"({"tag":"T2","description":"D2","unknown":[1,2]})", {"Ty", "T2", "D2", {}, {}, {}}},
      {R"({"stringOptions":{"c":"d","a":"b"},"integerOptions":{"g":1,"h":-2}})",
       {"Ty", "ta", "de", {{"a", "b"}, {"c", "d"}}, {{"g", 1}, {"h", -2}}, {}}},
      // Quantities are kept ordered by path, whatever order they are written in.
      {R"({"quantities":{"z.T":300,"a.P":1e5,"x[0]":0.25}})",
       {"Ty", "ta", "de", {}, {}, {{"a.P", 1e5}, {"x[0]", 0.25}, {"z.T", 300.0}}}},
      {R"({"stringOptions":null,"quantities":{}})", {"Ty", "ta", "de", {}, {}, {}}},
  };
  for (const auto& c : cases) {
    CaseDescriptor descriptor("Ty", "ta", "de");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(parseCaseDescriptor(descriptor, c.json)) << c.json;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.json;
    expectDescriptor(descriptor, c.expected, c.json);
  }
}

// Text that is not JSON is refused as a whole: nothing read before the error
// is applied.
TEST(CaseDescriptorTest, MalformedTextIsRefusedWithTheReadersMessage) {
  for (const std::string json : {R"({"tag":"half")", R"({"tag":"x",)", "not json", "{'a':1}"}) {
    CaseDescriptor descriptor("Ty", "ta", "de");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(parseCaseDescriptor(descriptor, json)) << json;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("Failed to parse Case descriptor: ", 0), 0u) << err;
    EXPECT_GT(err.size(), std::string("Failed to parse Case descriptor: \n").size()) << err;
    expectDescriptor(descriptor, {"Ty", "ta", "de", {}, {}, {}}, json);
  }
}

// Members of the wrong kind raise the JSON library's error and leave the
// descriptor unchanged.
TEST(CaseDescriptorTest, MembersOfTheWrongKindRaise) {
  for (const std::string json :
       {R"([1,2])", R"("text")", R"({"tag":{"a":1}})", R"({"stringOptions":[1]})",
        R"({"integerOptions":{"n":"two"}})", R"({"quantities":{"T":"hot"}})", R"({"quantities":5})",
        R"({"tag":"ok","integerOptions":{"n":1e12}})"}) {
    CaseDescriptor descriptor("Ty", "ta", "de");
    EXPECT_THROW(parseCaseDescriptor(descriptor, json), Json::Exception) << json;
    expectDescriptor(descriptor, {"Ty", "ta", "de", {}, {}, {}}, json);
  }
}
