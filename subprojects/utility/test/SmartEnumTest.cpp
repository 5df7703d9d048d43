/*
 * Checks the smart enumerators and the JSON text of EnumeratorInterface. The static functions of
 * eight enumerator classes are gathered as plain function pointers in a table, so that one loop
 * can compare names, values and the undefined pair for all of them. Separate tests then cover
 * exact name matching, member numbers and advancing a phase index. The last part feeds a small
 * concrete enumerator to toJson, compares the exact text and parses it back.
 */
#include "vurex/utility/SmartEnum.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Vurex::Utility;

// Only the phase index can be advanced in place.
template <class E>
concept Advanceable = requires(E e) {
  e += 1;
};
// These hold at compile time: a class that gains or loses += 1 breaks the build instead of failing
// a test at run time.
static_assert(Advanceable<PhaseIndex>);
static_assert(!Advanceable<FlashMode>);
static_assert(!Advanceable<Category>);

// What the tests need to know of each enumerator, reached the same way for all.
struct Enumerator {
  // typeName, title and names are the expected texts; the function pointers below reach the class
  // under test. The position in names fixes the number: names[0] belongs to value 1.
  const char* typeName;
  const char* title;
  std::vector<const char*> names;
  const SmartEnumEntry& (*entry)(int);
  int (*fromString)(std::string_view);
  int (*count)();
  const std::string& (*type)();
  const std::string& (*heading)();
};

// Builds the record from the static functions of E. The entry, count, typeName and title functions
// have the same signature in each class, so their addresses fit directly. The result of fromString
// has to be converted to int, hence the lambda, which captures nothing and so still becomes a
// plain function pointer.
template <class E>
Enumerator describe(const char* typeName, const char* title, std::vector<const char*> names) {
  return {typeName,
          title,
          std::move(names),
          &E::entry,
          [](std::string_view name) -> int { return E::fromString(name); },
          &E::count,
          &E::typeName,
          &E::title};
}

// The order of the names is part of the expectation. A name inserted in the middle shifts the
// numbers after it, so this table must change together with the class.
std::vector<Enumerator> allEnumerators() {
  return {
      describe<Category>("Category", "model categlory",
                         {"phase", "stream", "unit", "flowsheet", "option"}),
      describe<CutsSolution>("CutsSolution", "cut solution method",
                             {"direct", "newton", "wegstein"}),
      describe<Direction>("Direction", "2-D flow direction", {"up", "down", "left", "right"}),
      describe<FlashMode>("FlashMode", "stream flash specification mode",
                          {"PT", "PA", "PH", "RH", "RT", "PS", "SA"}),
      describe<MassBalanceMode>("MassBalanceMode",
                                "stream and phase mass balance specification mode",
                                {"Nx", "Mx", "Nw", "Mw", "N", "M"}),
      describe<PhaseIndex>("PhaseIndex", "phase index",
                           {"vapor", "liquid1", "liquid2", "liquid3", "solid1", "solid2", "solid3",
                            "solid4", "solid5", "solid6", "solid7", "solid8", "solid9"}),
      describe<PhaseType>("PhaseType", "material phase type", {"vapor", "liquid", "solid"}),
      describe<ScalingMode>("ScalingMode", "variable scaling mode",
                            {"noscaling", "linear", "power", "arctangent", "arctangentExclusive",
                             "arctangentpower", "rational", "log"}),
  };
}

TEST(SmartEnum, NamesValuesAndTheUndefinedPair) {
  for (const auto& e : allEnumerators()) {
    SCOPED_TRACE(e.typeName);
    EXPECT_EQ(e.type(), e.typeName);
    EXPECT_EQ(e.heading(), e.title);
    const int count = static_cast<int>(e.names.size());
    // The loop below indexes names by value and the outside values start at count + 1, so a wrong
    // count has to end the test here.
    ASSERT_EQ(e.count(), count);
    for (int value = 1; value <= count; ++value) {
      EXPECT_EQ(e.entry(value).first, e.names[value - 1]);
      EXPECT_FALSE(e.entry(value).second.empty());
      EXPECT_EQ(e.fromString(e.names[value - 1]), value);
    }
    // Valid values run from 1 to count, so 0 and count + 1 are the nearest ones outside. For
    // Direction with its four names these are 0 and 5.
    for (const int outside : {0, -1, count + 1, 1000}) {
      // Comparing addresses shows that entry returns the one shared undefined pair and not an
      // equal copy.
      EXPECT_EQ(&e.entry(outside), &smartEnumUndefined);
      EXPECT_EQ(e.entry(outside), SmartEnumEntry("Null", "Undefined"));
    }
    // An unknown name gives count + 1, which entry in turn maps to the undefined pair. "Null" is
    // the name in that pair, yet it is looked up like any other unknown name.
    EXPECT_EQ(e.fromString(""), count + 1);
    EXPECT_EQ(e.fromString("Null"), count + 1);
  }
}

TEST(SmartEnum, FromStringMatchesWholeNamesExactly) {
  struct Case {
    int value, expected;
  };
  // Case, a trailing space and extra letters all prevent a match, and a name that begins another
  // one keeps its own number: "N" is 5 although "Nx" is 1. A miss shows as count + 1, so "Nxx"
  // gives 7 among six names and "pt" gives 8 among seven.
  const Case cases[] = {
      {PhaseType::fromString("vapor"), 1},
      {PhaseType::fromString("liquid"), 2},
      {PhaseType::fromString("solid"), 3},
      {PhaseType::fromString("Vapor"), 4},
      {PhaseType::fromString("vapor "), 4},
      {MassBalanceMode::fromString("N"), 5},
      {MassBalanceMode::fromString("Nx"), 1},
      {MassBalanceMode::fromString("Nxx"), 7},
      {FlashMode::fromString("SA"), 7},
      {FlashMode::fromString("pt"), 8},
      {ScalingMode::fromString("arctangent"), 4},
      {ScalingMode::fromString("arctangentExclusive"), 5},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.value, c.expected);
}

TEST(SmartEnum, MembersCarryTheirTableNumbers) {
  EXPECT_EQ(FlashMode::PH, 3);
  EXPECT_EQ(FlashMode::entry(FlashMode::SA).first, "SA");
  EXPECT_EQ(Direction::up, 1);
  EXPECT_EQ(Direction::right, 4);
  EXPECT_EQ(ScalingMode::log, 8);
  EXPECT_EQ(Category::entry(Category::unit).first, "unit");
  EXPECT_EQ(CutsSolution::wegstein, 3);
  // Category can also be reached from the global namespace, with the same value.
  EXPECT_EQ(::Category::option, Vurex::Utility::Category::option);
  // A default-constructed enumerator holds 0, which lies below the first valid value.
  EXPECT_EQ(FlashMode(), 0);

  FlashMode mode = FlashMode::fromString("RT");
  EXPECT_EQ(mode, FlashMode::RT);
  // Compiles only while the enumerator converts implicitly to an integer and its members are
  // constant expressions.
  switch (mode) {
  case FlashMode::RT:
    break;
  default:
    ADD_FAILURE() << "switch on a smart enumerator";
  }
}

TEST(SmartEnum, PhaseIndexAdvances) {
  struct Case {
    PhaseIndex start;
    int steps;
    const char* name;
  };
  // += is plain addition without clamping or wrapping. liquid1 is 2, so two steps give 4, liquid3,
  // and minus two steps give 0; solid9 is 13, so one step gives 14. Both 0 and 14 are stored as
  // they are and only show up as "Null" when looked up.
  const Case cases[] = {
      {PhaseIndex::liquid1, 0, "liquid1"}, {PhaseIndex::liquid1, 2, "liquid3"},
      {PhaseIndex::solid1, 8, "solid9"},   {PhaseIndex::vapor, 1, "liquid1"},
      {PhaseIndex::solid9, 1, "Null"},     {PhaseIndex::liquid1, -2, "Null"},
  };
  for (const auto& c : cases) {
    PhaseIndex p = c.start;
    p += c.steps;
    EXPECT_EQ(p, c.start + c.steps);
    EXPECT_EQ(PhaseIndex::entry(p).first, c.name) << c.start << " + " << c.steps;
  }
  // += has to return p itself for the chain to work: 5 + 1 + 2 = 8 is solid4. Had it returned a
  // copy, p would have stopped at 6.
  PhaseIndex p = PhaseIndex::solid1;
  (p += 1) += 2;
  EXPECT_EQ(p, PhaseIndex::solid4);
}

// ---- EnumeratorInterface -------------------------------------------------------

class TestEnumerator : public EnumeratorInterface {
 public:
  // Supplies only the accessors that the interface asks for; toJson comes from the base class. The
  // object owns its strings and options, so the references and iterators it hands out last no
  // longer than it does.
  TestEnumerator(std::string name, std::string description, std::vector<Option> options)
      : name_(std::move(name)), description_(std::move(description)), options_(std::move(options)) {
  }
  const std::string& name() const override { return name_; }
  const std::string& description() const override { return description_; }
  const_iterator begin() const override { return options_.begin(); }
  const_iterator end() const override { return options_.end(); }
  std::size_t size() const override { return options_.size(); }

 private:
  std::string name_, description_;
  std::vector<Option> options_;
};

TEST(EnumeratorInterface, WritesOneLineOfValidJson) {
  struct Case {
    TestEnumerator enumerator;
    const char* json;
  };
  const Case cases[] = {
      {{"E", "empty", {}}, R"({"name":"E","description":"empty","options":[]})"},
      {{"MembraneType1",
        "One-inlet, two-outlets membrane module",
        {{"Membrane12Rtsc", "Membrane12Rtsc"}, {"Membrane12Linear", "linear model"}}},
       R"({"name":"MembraneType1","description":"One-inlet, two-outlets membrane module",)"
       R"("options":[{"name":"Membrane12Rtsc","description":"Membrane12Rtsc"},)"
       R"({"name":"Membrane12Linear","description":"linear model"}]})"},
      {{"Q\"uote", "back\\slash", {{"tab\there", "line\nend"}}},
       R"({"name":"Q\"uote","description":"back\\slash",)"
       R"("options":[{"name":"tab\there","description":"line\nend"}]})"},
      {{"\xC3\xA9", "ctl\x01", {{"", ""}}},
       "{\"name\":\"\xC3\xA9\",\"description\":\"ctl\\u0001\","
       "\"options\":[{\"name\":\"\",\"description\":\"\"}]}"},
  };
  for (const auto& c : cases) {
    const std::string json = c.enumerator.toJson();
    EXPECT_EQ(json, c.json);

    // Whatever the texts hold, a JSON parser reads them back unchanged.
    Json::Value parsed;
    std::string errors;
    std::istringstream in(json);
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &parsed, &errors))
        << json << "\n"
        << errors;
    EXPECT_EQ(parsed["name"].asString(), c.enumerator.name());
    EXPECT_EQ(parsed["description"].asString(), c.enumerator.description());
    // The loop below walks both lists in step, so their sizes must agree first.
    ASSERT_EQ(parsed["options"].size(), c.enumerator.size());
    Json::ArrayIndex i = 0;
    for (auto option = c.enumerator.begin(); option != c.enumerator.end(); ++option, ++i) {
      EXPECT_EQ(parsed["options"][i]["name"].asString(), option->first);
      EXPECT_EQ(parsed["options"][i]["description"].asString(), option->second);
    }
  }
}

} // namespace
