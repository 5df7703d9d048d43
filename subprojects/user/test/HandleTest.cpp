/*
 * Checks which uuid texts a Handle accepts, that a copy carries each field, and what the handle
 * for a failure looks like.
 */
#include <gtest/gtest.h>

#include <string>

#include "vurex/user/Handle.h"

using Vurex::User::Handle;

// Each refused row but the last two departs from an accepted form in one respect, so a failure
// points at the rule that broke: case, length, dash positions or digits.
TEST(HandleTest, CanonicalUuidForm) {
  const struct {
    std::string text;
    bool valid;
  } cases[] = {
      {"7a4c9e21-3f58-4d06-b8e1-5c02fa9d4b37", true},
      {"00000000-0000-0000-0000-000000000000", true},
      {"7A4C9E21-3F58-4D06-B8E1-5C02FA9D4B37", false},  // upper case
      {"7a4c9e21-3f58-4d06-b8e1-5c02fa9d4b3A", false},  // one upper-case letter
      {"7a4c9e21-3f58-4d06-b8e1-5c02fa9d4b3", false},   // 35 characters
      {"7a4c9e21-3f58-4d06-b8e1-5c02fa9d4b377", false}, // 37 characters
      {"7a4c9e21f3f58-4d06-b8e1-5c02fa9d4b37", false},  // no dash at 8
      {"7a4c9e21-3f58-4d06-b8e1-5c02fa9d4b3g", false},  // not hexadecimal
      {"7a4c9e2--3f58-4d06-b8e1-5c02fa9d4b37", false},  // dash out of place
      {"invalid", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Handle::isCanonicalUuid(c.text), c.valid) << c.text;
    // The other arguments stay fixed, so validity is seen to follow the uuid alone and to agree
    // with the static check.
    EXPECT_EQ(Handle(1, c.text, "T", "t", "d", 0, 0).isValid(), c.valid) << c.text;
  }
}

TEST(HandleTest, CopiesCarryTheWholeRecord) {
  const Handle original(7, "7a4c9e21-3f58-4d06-b8e1-5c02fa9d4b37", "Type", "tag", "text", 1.5, 2.5);
  Handle copy = original;
  EXPECT_EQ(copy.id(), 7);
  EXPECT_EQ(copy.uuid(), original.uuid());
  EXPECT_EQ(copy.type(), "Type");
  EXPECT_EQ(copy.tag(), "tag");
  EXPECT_EQ(copy.description(), "text");
  EXPECT_EQ(copy.createdAt(), 1.5);
  EXPECT_EQ(copy.updatedAt(), 2.5);

  const Handle failed = Handle::invalid();
  EXPECT_EQ(failed.id(), -1);
  EXPECT_EQ(failed.uuid(), "invalid");
  EXPECT_FALSE(failed.isValid());
  // The joined text is empty only if all three parts are.
  EXPECT_EQ(failed.type() + failed.tag() + failed.description(), "");
}
