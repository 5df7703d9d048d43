/*
 * Tests the rules for tags and descriptions, the tags joined along the parent chain, and the
 * identity of new and copied nodes. Refusals are checked by their complete message, which names
 * the function that threw, so rewording an error breaks these tests. Integer serves as the plain
 * item wherever only the common Item behaviour matters.
 */
#include <gtest/gtest.h>

#include <set>

#include "TestSupport.h"
#include "vurex/persistency/Node.h"
#include "vurex/persistency/Type.h"

namespace {

// 8-4-4-4-12 lowercase hexadecimal digits, version digit 4, variant 8, 9, a or b.
bool isVersion4Uuid(const std::string& text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = text[i];
    // One comparison refuses both a missing dash at the four fixed places and a dash anywhere
    // else.
    if (dash != (c == '-')) return false;
    if (!dash && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  // Position 14 starts the third group (8 + 1 + 4 + 1) and holds the version; position 19 starts
  // the fourth and holds the variant.
  return text[14] == '4' && std::string("89ab").find(text[19]) != std::string::npos;
}

// Builds the expected message, in which only the function, the field and the refused value vary.
std::string invalid(const std::string& function, const std::string& field,
                    const std::string& value) {
  return "Error was thrown by function: " + function + "\nInvalid characters error: Field " +
         field + " contains invalid characters or does not begin with an alphabetic element: \"" +
         value + "\"\n";
}

TEST(Item, CharacterRulesOfTagsAndDescriptions) {
  struct Case {
    std::string tag, description, expected;
  };
  // An empty tag is accepted, and so are spaces. A description may contain dots and colons, which
  // the constructor refuses in a tag.
  const Case cases[] = {
      {"", "", "no error"},
      {"two words", "a free description: with dots.", "no error"},
      {"a:b", "", invalid("Item::Item", "tag", "a:b")},
      {"a.b", "", invalid("Item::Item", "tag", "a.b")},
      {"1a", "", invalid("Item::Item", "tag", "1a")},
      {"ok", "bad/slash", invalid("Item::Item", "description", "bad/slash")},
  };
  for (const Case& c : cases) {
    // The item is constructed inside the lambda so that an exception from its constructor reaches
    // errorOf, which gives "no error" when nothing is thrown.
    EXPECT_EQ(errorOf([&] { Integer item(c.tag, c.description, 0, nullptr); }), c.expected)
        << c.tag;
  }
}

TEST(Item, SetTagAdmitsDotsAndColonsButKeepsTheTagOnFailure) {
  Integer item("x", "the x", 0, nullptr);
  // Has the same texts as the first item and must keep them when that one is changed.
  const Integer other("x", "the x", 0, nullptr);
  item.setTag("a.b:c");
  EXPECT_EQ(item.tag(), "a.b:c");
  EXPECT_EQ(item.description(), "the x");
  EXPECT_EQ(other.tag(), "x"); // the two shared their texts
  item.setDescription("the a");
  EXPECT_EQ(item.tag(), "a.b:c");
  EXPECT_EQ(item.description(), "the a");
  EXPECT_EQ(other.description(), "the x");
  // A slash is refused here too, and the check after it shows that the earlier tag survives the
  // failed call.
  EXPECT_EQ(errorOf([&] { item.setTag("a/b"); }), invalid("Item::setTag", "tag", "a/b"));
  EXPECT_EQ(item.tag(), "a.b:c");
  EXPECT_EQ(errorOf([&] { item.setDescription("(x)"); }),
            invalid("Item::setDescription", "description", "(x)"));
}

// The store keeps 50 UTF-16 code units of a tag: longer tags never enter the
// object model, neither through a constructor nor through setTag.
TEST(Item, TagsLongerThanFiftyCodeUnitsAreRefused) {
  const std::string e = "\xC3\xA9"; // one code unit in two bytes
  std::string fiftyAccents;
  for (int i = 0; i < 50; ++i) {
    fiftyAccents += e;
  }
  // The accented tags tell code units from bytes: 50 of them take 100 bytes and are still
  // accepted. The last case must be refused rather than cut down to its first 50 letters.
  const struct {
    const char* name;
    std::string tag;
    bool accepted;
  } cases[] = {
      {"50 letters", std::string(50, 'a'), true},
      {"51 letters", std::string(51, 'a'), false},
      {"50 two-byte letters", fiftyAccents, true},
      {"51 two-byte letters", fiftyAccents + e, false},
      {"differs from a longer one only after 50", std::string(50, 'a') + "b", false},
  };
  for (const auto& c : cases) {
    const std::string refused =
        "Invalid characters error: Field tag is longer than 50 characters (UTF-16 code units): \"" +
        c.tag + "\"\n";
    const std::string construct = errorOf([&] { Integer item(c.tag, "", 0, nullptr); });
    EXPECT_EQ(construct,
              c.accepted ? "no error" : "Error was thrown by function: Item::Item\n" + refused)
        << c.name;
    // Starts from a short valid tag, so that the final check can tell a refused tag from one
    // stored in part.
    Integer item("x", "", 0, nullptr);
    const std::string set = errorOf([&] { item.setTag(c.tag); });
    EXPECT_EQ(set,
              c.accepted ? "no error" : "Error was thrown by function: Item::setTag\n" + refused)
        << c.name;
    EXPECT_EQ(item.tag(), c.accepted ? c.tag : "x") << c.name;
  }
}

TEST(Persistent, RootIsItsOwnParentAndFullTagsJoinWithColons) {
  registerProbe();
  Node root(Defaults("C", ""), 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(root.parent(), &root);
  EXPECT_EQ(root.fullTag(), "C");
  Node& unit = root.addChild("PlainNode", Defaults("M1", ""));
  // Passing a parent is enough for the full tag; the item is not registered with the node. Without
  // a parent, the full tag is the item's own tag.
  Integer value("T", "", 0, &unit);
  EXPECT_EQ(value.fullTag(), "C:M1:T");
  Integer free("F", "", 0, nullptr);
  EXPECT_EQ(free.fullTag(), "F");
}

TEST(Persistent, UuidsAreRandomVersion4InCanonicalForm) {
  registerProbe();
  std::set<std::string> seen;
  // Two nodes are enough to expose a constant UUID: the set would then hold one entry instead of
  // two.
  for (int i = 0; i < 2; ++i) {
    Node node(Defaults("n", ""), 0, nullptr, nullptr, nullptr);
    EXPECT_TRUE(isVersion4Uuid(node.uuid())) << node.uuid();
    seen.insert(node.uuid());
  }
  EXPECT_EQ(seen.size(), 2u);
}

TEST(Persistent, CopyHasEmptyUuidSameIdAndNoUpdateTime) {
  Node source(Defaults("n", ""), 7, nullptr, nullptr, nullptr);
  const Node copy(source);
  EXPECT_EQ(copy.uuid(), "");
  EXPECT_EQ(copy.id(), 7);
  EXPECT_EQ(copy.updatedAt(), 0.0);
  // Not earlier, rather than later, because both nodes may be created within one tick of the
  // clock.
  EXPECT_GE(copy.createdAt(), source.createdAt());
  // A root's parent is its own address, so a pointer copied unchanged would lead to the source
  // instead.
  EXPECT_EQ(copy.parent(), &copy); // a root stays a root
}

} // namespace
