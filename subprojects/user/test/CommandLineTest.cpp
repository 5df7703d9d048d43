/*
 * Checks how the words of a command line become a command with its flags and arguments, how texts
 * are read as integers and ids, and how the usage text is laid out. The tables list only the words
 * after the program name, which the match helper puts in front. Accepted and refused lines have
 * separate tests, so a change to the matching rules usually needs rows in both.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "vurex/user/CommandLine.h"

using Vurex::User::Command;
using Vurex::User::matchCommandLine;

namespace {

// Takes the vector by value because it inserts the program name as argv[0]. The vector is gone on
// return, but the words it points to are string literals and outlive the result.
std::optional<Vurex::User::CommandLine> match(std::vector<const char*> words) {
  words.insert(words.begin(), "rivelt");
  return matchCommandLine(static_cast<int>(words.size()), words.data());
}

} // namespace

// The first word needs only to begin with the command's word, so "calculatefast" and "newer" still
// match. The test form is decided before the check form: "calculatetestcheck" sets test and leaves
// check false.
TEST(CommandLineTest, FirstRowWhoseWordAndWindowMatchDecides) {
  const struct {
    std::vector<const char*> words;
    Command command;
    bool test;
    bool check;
  } cases[] = {
      {{"calculate"}, Command::Calculate, false, false},
      {{"calculate", "7"}, Command::Calculate, false, false},
      {{"calculatetest", "7"}, Command::Calculate, true, false},
      {{"calculatecheck", "7"}, Command::Calculate, false, true},
      {{"calculatetestcheck", "7"}, Command::Calculate, true, false},
      {{"calculatefast", "7"}, Command::Calculate, false, false},
      {{"check"}, Command::Check, false, false},
      {{"duplicate", "7", "tag", "text"}, Command::Duplicate, false, false},
      {{"homotopy", "3"}, Command::Homotopy, false, false},
      {{"new"}, Command::New, false, false},
      {{"newer", "a", "b", "c", "{}"}, Command::New, false, false},
      {{"purge"}, Command::Purge, false, false},
      {{"remove", "7"}, Command::Remove, false, false},
      {{"sensitivity"}, Command::Sensitivity, false, false},
      {{"txt", "7"}, Command::Txt, false, false},
      {{"txt", "7", "out"}, Command::Txt, false, false},
      {{"enumerators"}, Command::Enumerators, false, false},
      {{"types"}, Command::Types, false, false},
      {{"typesx"}, Command::Types, false, false},
      {{"xml", "7", "dir"}, Command::Xml, false, false},
  };
  for (const auto& c : cases) {
    const auto line = match(c.words);
    // ASSERT, because the lines below dereference the result; an unmatched row therefore ends the
    // whole test.
    ASSERT_TRUE(line.has_value()) << c.words[0];
    EXPECT_EQ(line->command, c.command) << c.words[0];
    EXPECT_EQ(line->test, c.test) << c.words[0];
    EXPECT_EQ(line->check, c.check) << c.words[0];
    // The command word is not an argument: "txt 7 out" has three words and gives two arguments.
    EXPECT_EQ(line->arguments.size(), c.words.size() - 1) << c.words[0];
  }
}

// The number of words counts as much as the first word: "remove" is refused with none and with two
// further words, "new" with five. Matching by beginning works one way only, so "calc" is too short
// for "calculate". The empty row passes the program name alone.
TEST(CommandLineTest, NothingMatchesOutsideTheWindowsOrWords) {
  const std::vector<std::vector<const char*>> cases = {
      {},
      {"purge", "5"},
      {"remove"},
      {"remove", "1", "2"},
      {"xml", "7"},
      {"txt"},
      {"types", "x"},
      {"calculate", "1", "2"},
      {"new", "a", "b", "c", "d", "e"},
      {"Calculate", "1"}, // nothing is case-folded
      {"calc"},
      {"unknown"},
      {""},
  };
  for (const auto& words : cases) {
    // The row without words needs its own label, since words[0] of an empty vector is undefined.
    EXPECT_FALSE(match(words).has_value()) << (words.empty() ? "(none)" : words[0]);
  }
}

// Sets two readers side by side. leadingInteger skips leading blanks, stops at the first character
// that does not fit, gives 0 without digits and clamps to the range of int. parseId takes the text
// whole or not at all: "7abc" reads as 7 but is no id, and "2147483648" reads as INT_MAX but is no
// id.
TEST(CommandLineTest, LeadingIntegerAndStrictIds) {
  // Left empty, it stands in the table for a text that parseId refuses.
  const std::optional<int> invalid;
  const struct {
    std::string text;
    int value;
    std::optional<int> id;
  } cases[] = {
      {"42", 42, 42},
      {"0042", 42, 42},
      {"  7", 7, invalid},
      {" 7", 7, invalid},
      {"-3", -3, -3},
      {"+5", 5, 5},
      {"7abc", 7, invalid},
      {"abc", 0, invalid},
      {"", 0, invalid},
      {"-", 0, invalid},
      {"+", 0, invalid},
      {" ", 0, invalid},
      {"1 2", 1, invalid},
      {"12 ", 12, invalid},
      {"2147483647", INT_MAX, INT_MAX},
      {"-2147483648", INT_MIN, INT_MIN},
      {"2147483648", INT_MAX, invalid},
      {"-2147483649", INT_MIN, invalid},
      {"99999999999", INT_MAX, invalid},
      {"-99999999999", INT_MIN, invalid},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Vurex::User::leadingInteger(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(Vurex::User::parseId(c.text), c.id) << '"' << c.text << '"';
  }
}

// The thirteen lines follow the one echoing the arguments; "new" takes two of them. The text is
// compared character by character, so a change of wording in usageText has to be repeated here.
TEST(CommandLineTest, UsageTextNamesTheArgumentsThenThirteenLines) {
  const char* argv[] = {"rivelt", "purge", "5"};
  const std::string expected =
      "Incorrect command line parameters: rivelt purge 5\n"
      "Correct synthax command line parameters are:\n"
      "  calculate id       : retrieve, calculate and update the object at id\n"
      "  duplicate id ta de : retrieve the object at id and save it with tag ta and and "
      "description de\n"
      "  enumerators        : list supported enumerators\n"
      "  homotopy id        : perform homotopy run of case id\n"
      "  new ty ta de "
      "'{\"stringOptions\":{\"a\":\"b\",\"c\":\"d\",\"e\":\"f\"},\"integerOptions\":{\"g\":1,"
      "\"h\":2}}'\n"
      "                     : create a new object of type ty with tag ta and description de and "
      "the supplied options\n"
      "  purge              : clean up completely the persistent storage database\n"
      "  remove id          : retrieve and remove the object at id\n"
      "  sensitivity id     : perform sensitivity run of case id\n"
      "  txt id             : retrieve the object at id and recursively print all Q, S and I to "
      "id.txt file\n"
      "  types              : list supported types\n"
      "  xml id dir         : retrieve the object at id and recursively print all Q, S and I to "
      "xml files in the directory dir\n";
  EXPECT_EQ(Vurex::User::usageText(3, argv), expected);
  const char* alone[] = {"rivelt"};
  // The echoed line has 35 characters of opening and 6 of program name; the newline and the "C" of
  // the next line make 43. This shows that no blank follows a lone program name.
  EXPECT_EQ(Vurex::User::usageText(1, alone).substr(0, 43),
            "Incorrect command line parameters: rivelt\nC");
}
