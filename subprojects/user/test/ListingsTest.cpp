/*
 * Checks the JSON listings of enumerators and types, both as raw text and parsed back. Both draw
 * on process-wide state, the current KernelInfo and the types registered with NodeFactory, so what
 * ran earlier in the process matters. The first test needs a process in which no record has been
 * built yet; the second measures from the count of types it finds.
 */
#include <gtest/gtest.h>

#include <json/json.h>

#include <memory>
#include <sstream>
#include <string>

#include "vurex/core/Enumerator.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/persistency/Object.h"
#include "vurex/user/KernelInfo.h"
#include "vurex/user/Listings.h"
#include "vurex/utility/LibraryRegistry.h"

namespace {

// A text that does not parse is recorded as a failure, yet the test goes on with whatever root
// holds. newCharReader hands over ownership, hence the unique_ptr.
Json::Value parse(const std::string& text) {
  Json::Value root;
  std::string errors;
  const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, &errors))
      << errors << text;
  return root;
}

// Adds nothing to Object but its constructors; it gives registerType a class to register under two
// names.
class ListedObject : public Object {
 public:
  using Object::Object;
};

} // namespace

// The record is process-wide: each test builds its own and relies on the
// one built last being the current one.
TEST(ListingsTest, EnumeratorsOfTheCurrentRecordInOrder) {
  // Starts at a value other than success, so the 0 expected below must have been written by the
  // call.
  int status = -1;
  // Holds only before the first record is built, so it must stay ahead of the KernelInfo below.
  EXPECT_EQ(KernelInfo::instance(), nullptr);
  EXPECT_EQ(Vurex::User::enumerators(status), "{\"enumerators\":[]}");
  EXPECT_EQ(status, 0);

  KernelInfo info("Name", "desc", "rights", "01", "Default<Type>",
                  "7a4c9e21-3f58-4d06-b8e1-5c02fa9d4b37");
  EXPECT_EQ(KernelInfo::instance(), &info);
  EXPECT_EQ(info.apiVersion(), "0.1");
  EXPECT_EQ(info.defaultType(), "Default<Type>");
  status = -1;
  EXPECT_EQ(Vurex::User::enumerators(status), "{\"enumerators\":[]}");
  EXPECT_EQ(status, 0);

  Vurex::Core::Enumerator one("One", "first \"quoted\"");
  one.add({"a", "option a"});
  one.add({"b<2>", "option b"});
  info.addEnumerator(one);
  // Reaches only the local enumerator, so the listing must still show two options for "One".
  one.add({"c", "added after the copy"});
  info.addEnumerator(Vurex::Core::Enumerator("Two", "second"));
  info.addEnumerator(Vurex::Core::Enumerator("Three", "third"));
  info.addLanguage("en");

  const std::string text = Vurex::User::enumerators(status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  const Json::Value root = parse(text);
  const Json::Value& list = root["enumerators"];
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["name"].asString(), "One");
  EXPECT_EQ(list[0]["description"].asString(), "first \"quoted\"");
  ASSERT_EQ(list[0]["options"].size(), 2u); // the record keeps its own copy
  EXPECT_EQ(list[0]["options"][1]["name"].asString(), "b<2>");
  EXPECT_EQ(list[1]["name"].asString(), "Two");
  EXPECT_EQ(list[2]["name"].asString(), "Three");
  // Three objects separated by single commas, nothing else between them.
  EXPECT_NE(text.find("]},{\"name\":\"Two\",\"description\":\"second\",\"options\":[]},{"),
            std::string::npos);
  ASSERT_EQ(info.languages().size(), 1u);
}

TEST(ListingsTest, TypesInRegistrationOrder) {
  // Other types may be registered already, so the test looks for its own two at positions before
  // and before + 1.
  const std::size_t before = NodeFactory::typeDescriptors().size();
  NodeFactory::registerType<ListedObject>("ListedFirst", "first \"type\"", "flowsheet", true, {},
                                          {StringOption("kind", "a kind", "x", "Kinds")});
  NodeFactory::registerType<ListedObject>("ListedSecond<2>", "second", "unit", false);
  int status = -1;
  const std::string text = Vurex::User::types(status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  // Copied, not bound by reference: the parsed root is a temporary that is gone after this
  // statement.
  const Json::Value list = parse(text)["types"];
  ASSERT_EQ(list.size(), before + 2);
  // The cast picks one overload; a std::size_t index would be ambiguous between JsonCpp's int and
  // ArrayIndex versions.
  EXPECT_EQ(list[Json::ArrayIndex(before)]["name"].asString(), "ListedFirst");
  EXPECT_EQ(list[Json::ArrayIndex(before)]["description"].asString(), "first \"type\"");
  EXPECT_EQ(list[Json::ArrayIndex(before + 1)]["name"].asString(), "ListedSecond<2>");
}
