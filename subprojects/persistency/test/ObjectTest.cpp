/*
 * Drives Object's path lookups, its tables of tagged items, its JSON output, its quantity
 * assignment and its current defaults on small trees built in memory with a null store. The
 * fixture builds a root, a stage below it, a sub below the stage and one plain node, so a dotted
 * path can cross levels or run into a child that has no tables. The tables refer to items that
 * live elsewhere, as members or in containers, so the tests compare addresses as well as values.
 * Errors are checked by their text, which also names the function that raised them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <sstream>

#include "TestSupport.h"
#include "vurex/persistency/NodeFactory.h"

namespace {

using Vurex::Value;

// An object whose tables hold the same tag in several tables, arrays and
// vectors, so that every path form has something to find:
//   I  n = 1, n[2] = 22          IV n = [100, 101, 102]
//   Q  x = 1.5, w[1][2] = 9      QV x = [10, 11, 12]     QM x: 2 x 3, element k = k
//   S  s = "text"                SV names = ["a", "b"]
class PathObject : public Object {
 public:
  // The brackets in "n[2]" and "w[1][2]" are part of the tags themselves. Integer n and vector n
  // can share a tag because each kind of item has its own table.
  PathObject(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Object(defaults, id, store, parent, root), n("n", "", 1, this), n2("n[2]", "", 22, this),
        nv("n", "", 3, 0, this), x("x", "", 1.5, "", this), w12("w[1][2]", "", 9.0, "", this),
        xv("x", "", 3, Value(0.0), this), xm("x", "", 2, 3, Value(0.0), this),
        s("s", "", "text", this), names("names", "", 2, "", this) {
    nv.value() = {100, 101, 102};
    xv.value() = {Value(10.0), Value(11.0), Value(12.0)};
    // The matrix is filled by flat index, and the lookups below show that the index runs down the
    // columns: element (row, column) is row + 2 * column. So x[0][1] is 2 and x[1][2] is 1 + 2 * 2
    // = 5.
    for (int k = 0; k < 6; ++k) {
      xm.value()[k] = Value(k);
    }
    names.value() = {"a", "b"};
    addInteger(n);
    addInteger(n2);
    addIntegerVector(nv);
    addQuantity(x);
    addQuantity(w12);
    // The vector and the matrix go straight into their tables, so the key written here must equal
    // the item's tag for a path to find it.
    quantityVectors_["x"] = &xv;
    quantityMatrices_["x"] = &xm;
    addString(s);
    addStringVector(names);
  }

  // The tables point at these members, so a change made through a member shows up in the next
  // lookup by path, and the other way round.
  Integer n, n2;
  IntegerVector nv;
  Quantity x, w12;
  QuantityVector xv;
  QuantityMatrix xm;
  String s;
  StringVector names;
};

class ObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerProbe();
    // SetUp runs before every test, but the initializer of a static local runs once per process,
    // so the type is registered a single time. It has to happen before the addChild calls below,
    // which name the type by its string.
    static const bool registered = [] {
      NodeFactory::registerType<PathObject>("PathObject", "", "option", false);
      return true;
    }();
    (void)registered;
    // The root is constructed directly while its descendants are created from a type name. The
    // static casts rely on "PathObject" being registered for exactly this class.
    root = std::make_unique<PathObject>(Defaults("root", ""), 0, nullptr, nullptr, nullptr);
    auto& stage = static_cast<PathObject&>(root->addChild("PathObject", Defaults("stage", "")));
    // Each level gets its own n (root 1, stage 5, sub 6), so a path resolved at the wrong level
    // gives a visibly wrong number.
    stage.n = 5;
    stage.x = Value(2.5);
    auto& sub = static_cast<PathObject&>(stage.addChild("PathObject", Defaults("sub", "")));
    sub.n = 6;
    root->addChild("PlainNode", Defaults("plain", ""));
  }

  std::unique_ptr<PathObject> root;
};

// A whole tag wins over an index: n[2] is the item holding 22, not vector element 102, while n[1]
// matches no tag and falls through to element 101. An index that is not a number counts as 0, so
// n[x] gives 100. Text after the closing bracket is ignored, and n[2][3] still ends at the item
// tagged n[2].
TEST_F(ObjectTest, IntegerAndStringPaths) {
  struct Case {
    std::string path;
    int expected;
  };
  const Case cases[] = {
      {"n", 1},        {"n[2]", 22},   {"n[1]", 101},      {"n[x]", 100},       {"n[1]abc", 101},
      {"n[2][3]", 22}, {"stage.n", 5}, {"stage.sub.n", 6}, {"stage.n[1]", 101}, {"stage.n[2]", 22},
      {"n[ +1]", 101},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(root->I(c.path), c.expected) << c.path;
  }
  // The same lookup has to work through a const object.
  const PathObject& constRoot = *root;
  EXPECT_EQ(constRoot.I("stage.n"), 5);
  EXPECT_EQ(root->S("s"), "text");
  EXPECT_EQ(root->S("names[1]"), "b");
  EXPECT_EQ(root->S("stage.names[0]"), "a");
  root->I("n[1]") = 7; // references reach the item
  EXPECT_EQ(root->nv.value()[1], 7);
}

// One index selects from the vector, two select from the matrix, and "[1,2]" means the same as
// "[1][2]". That equivalence also holds for tags: w[1,2] finds the item registered as w[1][2].
TEST_F(ObjectTest, QuantityPaths) {
  struct Case {
    std::string path;
    double expected;
  };
  const Case cases[] = {
      {"x", 1.5},       {"x[2]", 12.0},  {"x[1][2]", 5.0}, {"x[1,2]", 5.0},      {"x[0][1]", 2.0},
      {"w[1][2]", 9.0}, {"w[1,2]", 9.0}, {"stage.x", 2.5}, {"stage.x[0]", 10.0}, {"x[+1]", 11.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(root->Q(c.path).value(), c.expected) << c.path;
  }
  // Comparing addresses proves that the path leads to the item itself; a copy holding 9.0 would
  // pass the value check above.
  EXPECT_EQ(&root->Q("w[1,2]"), static_cast<Value*>(&root->w12));
}

// For quantities, an index that is text, or empty, asks for a component. A plain object has none
// and answers zero without an error, even when the tag before the bracket is unknown, as in
// nothing[CO2].
TEST_F(ObjectTest, ComponentIndexedPathsGiveAFreshZeroOnAPlainObject) {
  for (const std::string path : {"x[CO2]", "x[3][CO2]", "x[1,CO2]", "x[]", "nothing[CO2]"}) {
    Value& zero = root->Q(path);
    EXPECT_EQ(zero.value(), 0.0) << path;
    EXPECT_EQ(zero.unitString(), "") << path;
    zero = Value(5.0); // must not reach the next caller
  }
  // These overloads take the component name separately, without and with an index. They run after
  // the loop has written 5.0 into its last result, so they too would notice a value left over.
  EXPECT_EQ(root->Q("x", std::string("CO2")).value(), 0.0);
  EXPECT_EQ(root->Q("x", 0, std::string("CO2")).value(), 0.0);
}

// Each case expects the complete message, which pins down the step that fails as well as the
// failure. For z[-1] the unknown tag is reported, not the negative index, so the tag is looked up
// first.
TEST_F(ObjectTest, PathErrors) {
  // Shared by the cases that end in the vector's own range check. A negative index gets this same
  // text. So does x[0][3]: row 0 is valid, but the flat index 0 + 2 * 3 = 6 is past the six
  // elements. In x[2][0] the flat index would be 2, which exists, so only the separate row check
  // can refuse it.
  const std::string outside =
      runTimeError("TypeVector::at", "index is outside range: index larger than vector size");
  // The lookup is wrapped in a function so that it throws inside errorOf, not while the table of
  // cases is being built.
  struct Case {
    std::function<void()> call;
    std::string expected;
  };
  // clang-format off
  const Case cases[] = {
      {[&] { root->I("n[2"); }, runTimeError("Object::I", "incorrect square bracket syntax: missing closing bracket")},
      {[&] { root->I("a]b[2]"); }, runTimeError("Object::I", "incorrect square bracket syntax: wrong bracket order")},
      {[&] { root->S("s[1"); }, runTimeError("Object::S", "incorrect square bracket syntax: missing closing bracket")},
      {[&] { root->Q("x[1"); }, runTimeError("Object::Q", "incorrect square bracket syntax: missing closing bracket")},
      {[&] { root->Q("x]a[1]"); }, runTimeError("Object::Q", "incorrect square bracket syntax: wrong bracket order")},
      {[&] { root->I("zz"); }, runTimeError("Object::element", "non-existant tag zz")},
      {[&] { root->I("stage.sub.zz"); }, runTimeError("Object::element", "non-existant tag zz")},
      {[&] { root->Q("z[-1]"); }, runTimeError("Object::element", "non-existant tag z")},
      {[&] { root->I("nochild.n"); }, runTimeError("Node::child", "non-existant tag nochild")},
      {[&] { root->I("plain.n"); }, runTimeError("Object::at", "Node is not an Object")},
      {[&] { root->I("n[3]"); }, outside},
      {[&] { root->Q("x[-1]"); }, outside},
      {[&] { root->Q("x[3]"); }, outside},
      {[&] { root->Q("x[2][0]"); }, runTimeError("QuantityMatrix::operator()", "row index is outside range: index larger than number of rows")},
      {[&] { root->Q("x[0][3]"); }, outside},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(errorOf(c.call), c.expected);
  }
}

// Registering the same vector a second time must neither add items nor move them, because the
// object's table refers to the elements by address.
TEST_F(ObjectTest, ArrayRegistrationFillsOnceAndRegistersAgain) {
  Object object(Defaults("o", ""), 0, nullptr, nullptr, nullptr);
  std::vector<Integer> items;
  object.addIntegers(items, "m", "count", 3, 0);
  ASSERT_EQ(items.size(), 3u);
  // Taken before the second call, so that a reallocation of the vector would show.
  const Integer* first = &items[0];
  object.addIntegers(items, "m", "count", 3, 9);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(&items[0], first);
  for (int i = 0; i < 3; ++i) {
    const std::string tag = "m[" + std::to_string(i) + "]";
    EXPECT_EQ(items[i].tag(), tag);
    EXPECT_EQ(items[i].description(), "count of item " + std::to_string(i));
    EXPECT_EQ(items[i].parent(), &object);
    // The tag is made from the base name and the position, such as m[1], and must lead to the
    // value inside the vector's own element.
    EXPECT_EQ(&object.I(tag), &items[i].value());
  }
  std::vector<Quantity> quantities;
  object.addQuantities(quantities, "q", "flow", 2, Value(1.0, "K"));
  EXPECT_EQ(object.Q("q[1]").value(), 1.0);
  std::vector<String> strings;
  object.addStrings(strings, "t", "label", 2, "x");
  EXPECT_EQ(object.S("t[1]"), "x");
}

// Compares the dump character by character, so any change to key order, indentation or number
// format shows up here.
TEST_F(ObjectTest, JsonDumpOfTablesAndChildren) {
  class Dumped : public Object {
   public:
    // The constructor sets no type name, so the dump reports the type as "Object" although the
    // class is Dumped.
    Dumped()
        : Object(Defaults("root", ""), 0, nullptr, nullptr, nullptr), n("n", "", 3, this),
          v("v", "", 2, 0, this), T("T", "", 1.0 / 3.0, "K", this),
          m("m", "", 1, 1, Value(0.5), this), s("s", "", "say \"hi\"", this),
          names("names", "", 2, "", this) {
      v.value() = {1, 2};
      names.value() = {"a", "b\"c"};
      addInteger(n);
      addIntegerVector(v);
      addQuantity(T);
      quantityMatrices_["m"] = &m;
      addString(s);
      addStringVector(names);
    }
    Integer n;
    IntegerVector v;
    Quantity T;
    QuantityMatrix m;
    String s;
    StringVector names;
  } object;
  object.addChild("PlainObject", Defaults("child", ""));
  std::ostringstream out;
  out << object;
  // Tables without items are left out; here that is the one for quantity vectors. Single numbers
  // are quoted while integer vector elements are not. Quantities carry 12 significant digits, then
  // a space and the unit, so the unitless 0.5 ends in a space. Quotes inside texts are escaped.
  EXPECT_EQ(out.str(), "{\n"
                       "  \"fullTag\": \"root\",\n"
                       "  \"type\": \"Object\",\n"
                       "  \"id\": 0,\n"
                       "  \"parent\": 0,\n"
                       "  \"I\": {\n"
                       "    \"n\": \"3\"\n"
                       "  },\n"
                       "  \"IV\": {\n"
                       "    \"v\": [1, 2]\n"
                       "  },\n"
                       "  \"Q\": {\n"
                       "    \"T\": \"0.333333333333 K\"\n"
                       "  },\n"
                       "  \"QM\": {\n"
                       "    \"m\": [\"0.5 \"]},\n"
                       "  \"S\": {\n"
                       "    \"s\": \"say \\\"hi\\\"\"\n"
                       "  },\n"
                       "  \"SV\": {\n"
                       "    \"names\": [\"a\", \"b\\\"c\"]\n"
                       "  },\n"
                       "  \"children\": {\n"
                       "    \"child\": {\n"
                       "      \"fullTag\": \"root:child\",\n"
                       "      \"type\": \"Object\",\n"
                       "      \"id\": 1,\n"
                       "      \"parent\": 0\n"
                       "    }\n"
                       "  }\n"
                       "}");

  // With no tables and no children the output must stop after "parent", with no trailing comma and
  // no empty sections.
  std::ostringstream empty;
  Object(Defaults("e", ""), 0, nullptr, nullptr, nullptr).printJson(empty, 0);
  EXPECT_EQ(empty.str(),
            "{\n  \"fullTag\": \"e\",\n  \"type\": \"Object\",\n  \"id\": 0,\n  \"parent\": 0\n}");
}

// The assignment is made through Node references and still has to reach the quantities. The
// target's x goes from 7 to 8, the source's T is not added, the type name is taken over, and the
// target keeps its own tag.
TEST_F(ObjectTest, AssignmentCopiesCommonQuantitiesOnly) {
  PathObject target(Defaults("t", ""), 0, nullptr, nullptr, nullptr);
  Probe source(Defaults("s", ""), 0, nullptr, nullptr, nullptr);
  target.x = Value(7.0);
  // This item has no parent, so the later check on target.x shows that assignment copies the value
  // without the source item's parent.
  Quantity x("x", "", 8.0, "", nullptr);
  source.addQuantity(x);
  source.T = Value(1.0, "K");
  static_cast<Node&>(target) = static_cast<const Node&>(source);
  EXPECT_EQ(target.x.value(), 8.0);
  EXPECT_EQ(target.x.parent(), &target);
  EXPECT_FALSE(target.hasQuantity("T"));
  EXPECT_EQ(target.type(), "Probe");
  EXPECT_EQ(target.tag(), "t");

  // A bare Node has no quantities to copy from, so assigning it to an Object is reported as an
  // error.
  Node plain(Defaults("p", ""), 0, nullptr, nullptr, nullptr);
  EXPECT_NE(errorOf([&] {
              static_cast<Node&>(target) = static_cast<const Node&>(plain);
            }).find("Dynamic cast error"),
            std::string::npos);
}

TEST_F(ObjectTest, CopyQuantitiesPairsEveryCommonTagWhateverTheOtherTagsAround) {
  // Tag sets that interleave, nest, are disjoint or empty on either side;
  // a tag is copied exactly when both objects hold it (set membership).
  const struct {
    std::vector<std::string> mine, theirs;
  } rows[] = {
      {{"a", "b", "c"}, {"a", "b", "c"}},
      {{"a", "c", "e"}, {"b", "c", "d", "e", "f"}},
      {{"b", "d"}, {"a", "c", "e"}},
      {{"T", "Tx", "x", "xT"}, {"T", "x"}},
      {{"A", "a", "aa", "b"}, {"B", "aa", "ab"}},
      {{}, {"a"}},
      {{"a"}, {}},
  };
  for (const auto& row : rows) {
    Object target(Defaults("t", ""), 0, nullptr, nullptr, nullptr);
    Object source(Defaults("s", ""), 0, nullptr, nullptr, nullptr);
    // A deque does not move its elements when it grows at the end, so the addresses handed to
    // addQuantity stay valid. A vector could reallocate and leave the tables pointing at freed
    // memory.
    std::deque<Quantity> mine, theirs;
    // Starting values are 100 + i here and 200 + i in the source, so a result tells which side and
    // which position it came from. In the second row a stays 100, c becomes 201 and e becomes 203.
    for (std::size_t i = 0; i < row.mine.size(); ++i)
      target.addQuantity(mine.emplace_back(row.mine[i], "", 100.0 + i, "", nullptr));
    for (std::size_t i = 0; i < row.theirs.size(); ++i)
      source.addQuantity(theirs.emplace_back(row.theirs[i], "", 200.0 + i, "", nullptr));
    target.copyQuantities(source);
    for (std::size_t i = 0; i < row.mine.size(); ++i) {
      // The expected value comes from a plain linear search, which does not depend on the order in
      // which the tables keep their tags.
      const auto found = std::find(row.theirs.begin(), row.theirs.end(), row.mine[i]);
      const double expected = found == row.theirs.end()
                                  ? 100.0 + i
                                  : 200.0 + static_cast<double>(found - row.theirs.begin());
      EXPECT_EQ(mine[i].value(), expected) << row.mine[i];
    }
    // The source has to come out of the copy unchanged.
    for (std::size_t i = 0; i < row.theirs.size(); ++i)
      EXPECT_EQ(theirs[i].value(), 200.0 + i) << row.theirs[i];
  }
}

TEST_F(ObjectTest, TablesWalkTheirTagsInByteOrderWhateverTheRegistrationOrder) {
  // Registered out of order, one tag twice (the later item replaces the
  // earlier); the walk follows the tags' unsigned bytes, so "x[10]" comes
  // before "x[2]" and a UTF-8 tag after every ASCII one.
  const std::vector<std::string> tags{"x[2]", "\xC3\xA9t", "T", "x[10]", "a", "Z", "x", "T"};
  Object object(Defaults("o", ""), 0, nullptr, nullptr, nullptr);
  std::deque<Quantity> items;
  for (std::size_t i = 0; i < tags.size(); ++i)
    object.addQuantity(items.emplace_back(tags[i], "", static_cast<double>(i), "", nullptr));

  // The registered tags with the duplicate T listed once. Sorted, they read T, Z, a, x, x[10],
  // x[2] and then the UTF-8 tag.
  std::vector<std::string> expected{"x[2]", "\xC3\xA9t", "T", "x[10]", "a", "Z", "x"};
  // Plain char may be signed, which would make the byte C3 negative and put the UTF-8 tag first;
  // the casts compare bytes as 0 to 255.
  std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](char l, char r) { return static_cast<unsigned char>(l) < static_cast<unsigned char>(r); });
  });
  std::vector<std::string> walked;
  for (const auto& [tag, item] : object.quantities()) {
    walked.push_back(tag);
    EXPECT_EQ(item->tag(), tag);
  }
  EXPECT_EQ(walked, expected);
  EXPECT_EQ(object.quantities().at("T"), &items.back()); // the later of the two
  EXPECT_EQ(object.quantities().find("y"), object.quantities().end());
  EXPECT_FALSE(object.hasQuantity("x[1]"));
  EXPECT_THROW(object.quantities().at("y"), std::out_of_range);
}

// The values given at construction must come back in the current defaults, together with the tag
// and the description.
TEST_F(ObjectTest, CurrentDefaultsListsTheTypesOptions) {
  Probe probe(Defaults("p", "probe").setInteger("n", 7).setString("mode", "slow"), 0, nullptr,
              nullptr, nullptr);
  const Defaults current = probe.currentDefaults();
  EXPECT_EQ(current.tag, "p");
  EXPECT_EQ(current.description, "probe");
  EXPECT_EQ(current.si, (std::map<std::string, int>{{"n", 7}}));
  EXPECT_EQ(current.ss, (std::map<std::string, std::string>{{"mode", "slow"}}));
  // PathObject never sets its type name, so the descriptor is looked up under "Object", which is
  // not registered, even though "PathObject" is.
  EXPECT_EQ(errorOf([&] { root->currentDefaults(); }),
            "Error was thrown by function: NodeFactory::typeDescriptor\n"
            "Object factory error: Unsupported type: type Object not found\n");
}

} // namespace
