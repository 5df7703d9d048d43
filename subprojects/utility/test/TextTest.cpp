/*
 * Tests the text helpers: UTF conversions, character rules for tags, names and descriptions,
 * string edits, formatting and escaping. Most tests walk a table of inputs with expected results.
 * The low-level converters are checked for their result code and for where their cursors stop, the
 * whole-text ones for what they throw. Standard error and the numeric locale belong to the whole
 * process, so the tests that redirect or switch them put them back.
 */
#include "vurex/utility/Text.h"
#include "vurex/utility/Error.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// Captures what is written on standard error.
class CaptureCerr {
 public:
  // rdbuf installs the new buffer and returns the old one, so a single call both redirects and
  // remembers.
  CaptureCerr() : old_(std::cerr.rdbuf(buffer_.rdbuf())) {}
  // Runs before buffer_ is destroyed, so std::cerr is never left pointing at a dead buffer.
  ~CaptureCerr() { std::cerr.rdbuf(old_); }
  std::string text() const { return buffer_.str(); }

 private:
  // Must stay declared before old_: members are initialised in this order, and the initialiser of
  // old_ already uses this buffer.
  std::ostringstream buffer_;
  std::streambuf* old_;
};

// ---- Conversions ---------------------------------------------------------------

TEST(Utf, RoundTripsBetweenUtf8AndUtf16) {
  struct Case {
    std::string utf8;
    std::u16string wide;
  };
  // Code points above U+FFFF take two UTF-16 units. For U+1D11E, subtracting 0x10000 leaves
  // 0xD11E; its upper ten bits, 0x34, give 0xD834 and its lower ten, 0x11E, give 0xDD1E. The text
  // with an embedded zero is built with an explicit length, because a plain literal would end at
  // the zero.
  const Case cases[] = {
      {"", u""},
      {"abc", u"abc"},
      {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"}, // two-byte letters
      {"\xE2\x82\xAC", u"\u20AC"},             // euro sign, three bytes
      {"\xEF\xBF\xBF", u"\uFFFF"},             // last of the BMP
      {"\xF0\x9D\x84\x9E", std::u16string{char16_t(0xD834), char16_t(0xDD1E)}}, // pair
      {"\xF4\x8F\xBF\xBF", std::u16string{char16_t(0xDBFF), char16_t(0xDFFF)}}, // U+10FFFF
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)}, // embedded zero kept
  };
  for (const auto& c : cases) {
    EXPECT_EQ(convertUtf8ToWide(c.utf8), c.wide) << c.utf8;
    EXPECT_EQ(convertWideToUtf8(c.wide), c.utf8) << c.utf8;
  }
  // Covers the call with a bare pointer, where the terminating zero marks the end of the text.
  const std::u16string terminated = u"x\u00E9";
  EXPECT_EQ(convertWideToUtf8(terminated.c_str()), "x\xC3\xA9");
}

TEST(Utf, MalformedUtf8StopsAtTheFailingCharacter) {
  struct Case {
    const char* what;
    std::string bytes;
    ConversionResult code;
    std::size_t convertedBytes; // where the source cursor stops
    std::size_t writtenUnits;
  };
  // Missing bytes are reported before bad ones: 0xF8 can never start a legal character, but with
  // only two bytes present the result is sourceExhausted. The two bytes of "\xC0\x80" are
  // complete, so there the verdict is sourceIllegal. Characters before the failure count as
  // converted: "\xC3\xA9\x80" stops after 2 bytes with 1 unit written.
  const Case cases[] = {
      {"truncated two-byte", "ab\xC3", sourceExhausted, 2, 2},
      {"truncated three-byte", "\xE2\x82", sourceExhausted, 0, 0},
      {"five-byte lead, truncated", "\xF8\x80", sourceExhausted, 0, 0},
      {"encoded surrogate", "a\xED\xA0\x80", sourceIllegal, 1, 1},
      {"overlong zero", "\xC0\x80", sourceIllegal, 0, 0},
      {"overlong three-byte", "\xE0\x80\xAF", sourceIllegal, 0, 0},
      {"lead F5", "\xF5\x80\x80\x80", sourceIllegal, 0, 0},
      {"above U+10FFFF", "\xF4\x90\x80\x80", sourceIllegal, 0, 0},
      {"lone continuation", "\xC3\xA9\x80", sourceIllegal, 2, 1},
      {"bad continuation", "\xC3(", sourceIllegal, 0, 0},
  };
  for (const auto& c : cases) {
    auto begin = reinterpret_cast<const unsigned char*>(c.bytes.data());
    // The converter moves this cursor itself, so begin is kept to measure how far it came.
    const unsigned char* source = begin;
    char16_t buffer[16];
    char16_t* target = buffer;
    EXPECT_EQ(convertUtf8ToUtf16(source, begin + c.bytes.size(), target, buffer + 16), c.code)
        << c.what;
    EXPECT_EQ(static_cast<std::size_t>(source - begin), c.convertedBytes) << c.what;
    EXPECT_EQ(static_cast<std::size_t>(target - buffer), c.writtenUnits) << c.what;

    char32_t wide[16];
    char32_t* target32 = wide;
    // Rewound for the UTF-32 converter, which has to stop at the same byte with the same code.
    source = begin;
    EXPECT_EQ(convertUtf8ToUtf32(source, begin + c.bytes.size(), target32, wide + 16), c.code)
        << c.what;
    EXPECT_EQ(static_cast<std::size_t>(source - begin), c.convertedBytes) << c.what;

    // The whole-text conversion throws a library exception that Error handlers never see.
    bool libraryException = false;
    // The inner handler sees the exception first. If it were an Error, it would end there,
    // libraryException would stay false, and the check after the blocks would fail as well; the
    // same happens if nothing is thrown.
    try {
      try {
        convertUtf8ToWide(c.bytes);
      } catch (Error&) {
        ADD_FAILURE() << "an Error handler caught a conversion failure: " << c.what;
      }
    } catch (std::exception&) {
      libraryException = true;
    }
    EXPECT_TRUE(libraryException) << c.what;
  }
}

TEST(Utf, MalformedUtf16) {
  struct Case {
    const char* what;
    std::u16string units;
    ConversionResult code;
    std::size_t convertedUnits;
  };
  // A high surrogate at the very end may still be waiting for its partner, so it counts as
  // exhausted input. Followed by anything but a low surrogate it is illegal, and the cursor stays
  // on the high surrogate, not on the unit after it.
  const Case cases[] = {
      {"lone low surrogate", std::u16string{u'a', char16_t(0xDC00)}, sourceIllegal, 1},
      {"high surrogate at the end", std::u16string{u'a', char16_t(0xD800)}, sourceExhausted, 1},
      {"high surrogate before a letter", std::u16string{char16_t(0xD800), u'a'}, sourceIllegal, 0},
      {"two high surrogates", std::u16string{char16_t(0xD800), char16_t(0xDBFF)}, sourceIllegal, 0},
  };
  for (const auto& c : cases) {
    const char16_t* source = c.units.data();
    unsigned char buffer[16];
    unsigned char* target = buffer;
    EXPECT_EQ(convertUtf16ToUtf8(source, source + c.units.size(), target, buffer + 16), c.code)
        << c.what;
    EXPECT_EQ(static_cast<std::size_t>(source - c.units.data()), c.convertedUnits) << c.what;
    EXPECT_THROW(convertWideToUtf8(c.units), std::exception) << c.what;
  }
}

TEST(Utf, NoRoomForTheWholeCharacterLeavesItUnconverted) {
  const std::string pair = "a\xF0\x9D\x84\x9E"; // needs 1 + 2 code units
  auto begin = reinterpret_cast<const unsigned char*>(pair.data());
  const unsigned char* source = begin;
  char16_t buffer[2];
  char16_t* target = buffer;
  EXPECT_EQ(convertUtf8ToUtf16(source, begin + pair.size(), target, buffer + 2), targetExhausted);
  // The letter took one of the two units and the pair needs both, so neither half is written and
  // both cursors stay just behind the letter.
  EXPECT_EQ(source, begin + 1);
  EXPECT_EQ(target, buffer + 1);

  // Plain ASCII runs out of room the same way, one code unit per byte.
  const std::string ascii = "abc";
  auto asciiBegin = reinterpret_cast<const unsigned char*>(ascii.data());
  // Both cursors are set back, since the call above moved them.
  source = asciiBegin;
  target = buffer;
  EXPECT_EQ(convertUtf8ToUtf16(source, asciiBegin + ascii.size(), target, buffer + 2),
            targetExhausted);
  EXPECT_EQ(source, asciiBegin + 2);
  EXPECT_EQ(target, buffer + 2);
  EXPECT_EQ(buffer[0], u'a');
  EXPECT_EQ(buffer[1], u'b');

  // The euro sign needs three bytes and only two are free, so nothing is written and neither
  // cursor moves.
  const std::u16string euro = u"\u20AC";
  const char16_t* wideSource = euro.data();
  unsigned char bytes[2];
  unsigned char* byteTarget = bytes;
  EXPECT_EQ(convertUtf16ToUtf8(wideSource, wideSource + 1, byteTarget, bytes + 2), targetExhausted);
  EXPECT_EQ(wideSource, euro.data());
  EXPECT_EQ(byteTarget, bytes);
}

TEST(Utf, ResultTexts) {
  // Codes on either side of the range 0 to 3 share one fallback text, so a lookup with a stray
  // number still yields a string.
  const std::pair<int, const char*> cases[] = {
      {0, "conversion successful"},
      {1, "partial character in source, but hit end"},
      {2, "insufficient room in target for conversion"},
      {3, "source sequence is illegal or malformed"},
      {4, "unknown error"},
      {-1, "unknown error"},
  };
  for (const auto& [code, text] : cases)
    EXPECT_STREQ(conversionResultText(code), text);
}

TEST(Utf, LegalSequences) {
  struct Case {
    std::string bytes;
    bool legal;
  };
  // Many rows sit on either side of a limit for the second byte. "\xE0\x9F\xBF" would decode to
  // U+07FF, which fits in two bytes and is therefore overlong, while "\xE0\xA0\x80" is U+0800, the
  // first to need three. In the same way 0xED allows at most 0x9F, which keeps surrogates out,
  // 0xF0 needs at least 0x90, and 0xF4 allows at most 0x8F, which ends at U+10FFFF.
  const Case cases[] = {
      {"A", true},
      {std::string(1, '\0'), true},
      {"\x7F", true},
      {"\x80", false},
      {"\xC1\xBF", false},
      {"\xC2\x80", true},
      {"\xDF\xBF", true},
      {"\xE0\x9F\xBF", false},
      {"\xE0\xA0\x80", true},
      {"\xED\x9F\xBF", true},
      {"\xED\xA0\x80", false},
      {"\xEE\x80\x80", true},
      {"\xF0\x8F\xBF\xBF", false},
      {"\xF0\x90\x80\x80", true},
      {"\xF3\xBF\xBF\xBF", true},
      {"\xF4\x8F\xBF\xBF", true},
      {"\xF4\x90\x80\x80", false},
      {"\xF5\x80\x80\x80", false},
      {"\xF8\x88\x80\x80\x80", false}, // five bytes are never legal
      {"\xC3", false},                 // length does not match the lead
      {"A\x80", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        isLegalUtf8Sequence(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()),
        c.legal)
        << testing::PrintToString(c.bytes);
  }
}

TEST(Utf, DecodeOneCodePoint) {
  struct Case {
    std::string text;
    std::size_t end;     // bytes the decoder may see
    char32_t codePoint;  // when it succeeds
    std::size_t advance; // 0: it throws
    const char* thrown;
  };
  // end can be smaller than the text: the euro sign cut to two bytes must fail although its third
  // byte lies in memory. In full it gives (0x2 << 12) + (0x02 << 6) + 0x2C = 0x20AC, and the
  // cursor moves by its own three bytes, not on to the next character.
  const Case cases[] = {
      {"A", 1, U'A', 1, nullptr},
      {"\xE2\x82\xAC\xF0\x9D\x84\x9E", 7, 0x20AC, 3, nullptr}, // three-byte, then four-byte
      {"\xF0\x9D\x84\x9E", 4, 0x1D11E, 4, nullptr},
      {"\xE2\x82\xAC", 2, 0, 0, "partial character in source, but hit end"}, // never past end
      {"\xC3", 1, 0, 0, "partial character in source, but hit end"},
      {"", 0, 0, 0, "partial character in source, but hit end"},
      {"\xC0\x80", 2, 0, 0, "source sequence is illegal or malformed"},
      {"\xED\xA0\x80", 3, 0, 0, "source sequence is illegal or malformed"},
  };
  for (const auto& c : cases) {
    const char* cursor = c.text.data();
    if (c.thrown) {
      // The decoder throws a std::string, which a handler for std::exception would not catch.
      try {
        decodeUtf8CodePoint(cursor, c.text.data() + c.end);
        ADD_FAILURE() << "no failure for " << testing::PrintToString(c.text);
      } catch (const std::string& text) {
        EXPECT_EQ(text, c.thrown);
      }
      // A failed call leaves the cursor where it was, so the caller still knows which character
      // was bad.
      EXPECT_EQ(cursor, c.text.data());
    } else {
      EXPECT_EQ(decodeUtf8CodePoint(cursor, c.text.data() + c.end), c.codePoint);
      EXPECT_EQ(cursor, c.text.data() + c.advance);
    }
  }
}

// ---- Character rules -------------------------------------------------------------

TEST(CharacterRules, TagNameAndDescription) {
  struct Case {
    std::string text;
    bool tag, name, description;
  };
  // An empty text passes, and otherwise the first character must be a letter. In this table only
  // '.' and ':' separate the tag rule from the other two. One literal is split before its digit
  // because a hexadecimal escape takes in every hexadecimal digit that follows it.
  const Case cases[] = {
      {"", true, true, true},
      {"feed stream", true, true, true},
      {"S1", true, true, true},
      {"a_-1", true, true, true},
      {"x{1},[2]<3>", true, true, true},
      {"1a", false, false, false},
      {"_a", false, false, false},
      {" a", false, false, false},
      {"a.b", false, true, true},
      {"a:b", false, true, true},
      {"a/b", false, false, false},
      {"a(b)", false, false, false},
      {"a!", false, false, false},
      {"a\tb", false, false, false},
      {"Za", true, true, true},
      {"`a", false, false, false},
      {"a`", false, false, false},
      {"@a", false, false, false},
      {"{a", false, false, false},
      {std::string("a\0b", 3), false, false, false},
      {"a\x7F", false, false, false},
      {"ab\xC3\xA9", true, true, true}, // ASCII, then e acute
      {"\xC3\xA9"
       "1",
       true, true, true},                                    // e acute, then a digit
      {"a\xE2\x82\xAC", false, false, false},                // euro sign is not a letter
      {"\xE4\xB8\x80\xE9\xBE\xA5", true, true, true},        // U+4E00, U+9FA5
      {"\xE0\xB8\x81\xE0\xB9\x90", true, true, true},        // Thai letter, then Thai digit
      {"\xE4\xB8\x80\xF0\x9D\x84\x9E", false, false, false}, // a four-byte character fails cleanly
  };
  for (const auto& c : cases) {
    // A text that is well formed but breaks a rule is refused silently; the four-byte character is
    // one of these.
    CaptureCerr cerr;
    EXPECT_EQ(checkTagCharacters(c.text), c.tag) << c.text;
    EXPECT_EQ(checkNameCharacters(c.text), c.name) << c.text;
    EXPECT_EQ(checkDescriptionCharacters(c.text), c.description) << c.text;
    EXPECT_EQ(cerr.text(), "") << c.text;
  }
}

TEST(CharacterRules, EveryAsciiByteAfterALetter) {
  // The documented rule, spelt out per byte: letters, digits and braces pass
  // under every check, the punctuation lists differ, everything else fails.
  const std::string tagPunctuation = " ,-<>[]_";
  const std::string namePunctuation = " ,-.:<>[]_";
  for (int b = 0; b < 0x80; ++b) {
    const char c = static_cast<char>(b);
    // b stays between 0 and 127, within the range that std::isalnum accepts. Braces are listed
    // apart because they pass here, after a letter, although they fail as a first character.
    const bool common = std::isalnum(b) != 0 || c == '{' || c == '}';
    // Appending a char keeps a zero byte as part of the text, so byte 0 is tested as a second
    // character too.
    const std::string text = std::string("a") + c;
    CaptureCerr cerr;
    EXPECT_EQ(checkTagCharacters(text), common || tagPunctuation.find(c) != std::string::npos)
        << "byte " << b;
    EXPECT_EQ(checkNameCharacters(text), common || namePunctuation.find(c) != std::string::npos)
        << "byte " << b;
    EXPECT_EQ(checkDescriptionCharacters(text),
              common || namePunctuation.find(c) != std::string::npos)
        << "byte " << b;
    // As a first character only letters pass.
    EXPECT_EQ(checkTagCharacters(std::string(1, c)), std::isalpha(b) != 0) << "byte " << b;
    EXPECT_EQ(cerr.text(), "") << "byte " << b;
  }
}

TEST(CharacterRules, MalformedTextFailsEveryCheckWithOneReport) {
  struct Case {
    std::string text;
    const char* report;
  };
  // The report is a fixed prefix followed by the text for the conversion result. A good beginning
  // does not help: "ab\xC3" fails because of its last byte.
  const Case cases[] = {
      {"ab\xC3", "UtfConverter error: partial character in source, but hit end\n"},
      {"\xED\xA0\x80", "UtfConverter error: source sequence is illegal or malformed\n"},
      {"a\xF5\x80\x80\x80", "UtfConverter error: source sequence is illegal or malformed\n"},
  };
  using Check = bool (*)(std::string_view);
  const Check checks[] = {checkTagCharacters, checkNameCharacters, checkDescriptionCharacters};
  for (const auto& c : cases) {
    for (const Check check : checks) {
      // A new capture for each check, so that the expected text stands for exactly one report.
      CaptureCerr cerr;
      // Starts as true, so a check that throws before assigning also fails the next expectation.
      bool result = true;
      EXPECT_NO_THROW(result = check(c.text));
      EXPECT_FALSE(result);
      EXPECT_EQ(cerr.text(), c.report);
    }
  }
}

TEST(CharacterRules, IsLetter) {
  // Several rows are neighbours on either side of a limit, such as 0x9FA5 and 0x9FA6, or 0xFFDC
  // and 0xFFDD. The Thai digit 0x0E50 counts as a letter here, while the ASCII digit 0x0030 does
  // not. Values above 0xFFFF must give false rather than be cut to 16 bits.
  const std::pair<std::uint32_t, bool> cases[] = {
      {0x0041, true},  {0x005A, true},  {0x00C0, true},   {0x4E00, true},      {0x9FA5, true},
      {0x0E50, true},  {0x0384, true},  {0x0E87, true},   {0x0E88, true},      {0xFB41, true},
      {0xFB42, true},  {0xFFDC, true},  {0x0040, false},  {0x005B, false},     {0x00D7, false},
      {0x0385, false}, {0x0030, false}, {0x0000, false},  {0x20AC, false},     {0x9FA6, false},
      {0xFFDD, false}, {0xFFFF, false}, {0x1D11E, false}, {0xFFFFFFFF, false}, {0x0060, false},
      {0x0061, true},  {0x007A, true},  {0x007B, false},  {0x007F, false},
  };
  for (const auto& [codePoint, letter] : cases)
    EXPECT_EQ(isLetter(codePoint), letter) << std::hex << codePoint;
}

// ---- String edits ------------------------------------------------------------------

TEST(StringEdits, Trim) {
  // Only spaces are removed. A tab or line end stays and also shields what lies behind it: in "\t
  // a  " the spaces after the tab survive.
  const std::pair<std::string, std::string> cases[] = {
      {"  a b  ", "a b"}, {"\t  a  ", "\t  a"}, {"   ", ""}, {"", ""}, {"a\n ", "a\n"},
  };
  // Taken by value, since trim changes its argument in place and the table is const.
  for (auto [text, expected] : cases) {
    trim(text);
    EXPECT_EQ(text, expected);
  }
}

TEST(StringEdits, ReplaceFirst) {
  struct Case {
    std::string text, what, with;
    bool replaced;
    std::string expected;
  };
  // An empty search text matches at the very start, so the replacement is inserted there. A search
  // text longer than the subject is simply not found, and the text stays unchanged.
  const Case cases[] = {
      {"a.b.c", ".", "::", true, "a::b.c"}, {"abc", "x", "y", false, "abc"},
      {"ab", "abc", "y", false, "ab"},      {"abc", "", "<", true, "<abc"},
      {"abc", "abc", "", true, ""},
  };
  for (auto c : cases) {
    EXPECT_EQ(replaceFirst(c.text, c.what, c.with), c.replaced) << c.expected;
    EXPECT_EQ(c.text, c.expected);
  }
}

TEST(StringEdits, AngleBracketsAndLetters) {
  EXPECT_EQ(replaceAngleBrackets("Test2<Membrane22<2>>"), "Test2(Membrane22(2))");
  EXPECT_EQ(replaceAngleBrackets("plain"), "plain");
  EXPECT_EQ(indexToLetter(0), "A");
  // The limit 'S' - 'A' - 1 is 17, so 16 is the last valid index, giving 'A' + 16 = 'Q'. Index 17
  // must end the process, which the death test runs in a child whose error output it matches
  // against the pattern.
  EXPECT_EQ(indexToLetter(16), "Q");
  EXPECT_DEATH(indexToLetter(17), "value < \\('S' - 'A' - 1\\)");
}

// ---- Formatting --------------------------------------------------------------------

TEST(Format, GrowsTheBufferForLongTexts) {
  std::string out = "old";
  // The field is 300 wide and "<end>" adds 5, which makes 305. From position 295 that leaves four
  // spaces of padding, the 7 and the end mark. The earlier content of out is replaced, not
  // extended.
  EXPECT_EQ(fstring::format(out, "%300d<end>", 7), 305);
  EXPECT_EQ(out.size(), 305u);
  EXPECT_EQ(out.substr(295), "    7<end>");

  // The same string is used again after the long text, so it must also shrink to the new length.
  EXPECT_EQ(fstring::format(out, "%s=%.3f", "T", 298.15), 9);
  EXPECT_EQ(out, "T=298.150");
  EXPECT_EQ(fstring::format(out, "%s", ""), 0);
  EXPECT_EQ(out, "");
}

// Switches LC_NUMERIC to a locale with a decimal comma: an installed one, or
// one compiled into a scratch directory when the machine has the sources.
bool useDecimalCommaLocale() {
  // setlocale returns null for a name it does not know and leaves the locale as it was, so the
  // names can simply be tried in turn.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
    if (std::setlocale(LC_NUMERIC, name)) return true;
  const std::string dir = ::testing::TempDir() + "vurex-locales";
  const std::string command =
      "mkdir -p " + dir + " && localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
  // -1 means that no shell could be started. If localedef itself fails, that is not checked here
  // but shows up below, when the locale cannot be set.
  if (std::system(command.c_str()) == -1) return false;
  // LOCPATH tells the C library where to look for compiled locales. It is needed only for the one
  // setlocale call and removed right after, on success and failure alike.
  setenv("LOCPATH", dir.c_str(), 1);
  const bool found = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  unsetenv("LOCPATH");
  return found;
}

TEST(Format, IgnoresTheProcessLocale) {
  // Copied into a string, because a later setlocale call may overwrite the returned text.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  if (!useDecimalCommaLocale()) GTEST_SKIP() << "no locale with a decimal comma on this machine";
  char plain[16];
  // The control: a plain snprintf must print the comma, or the result of fstring::format would
  // prove nothing about the locale.
  std::snprintf(plain, sizeof plain, "%.2f", 1.5);
  std::string out;
  fstring::format(out, "%.2f|%g", 1.5, 2.25);
  // Restored before the comparisons, so that later tests run under the old locale whether these
  // pass or not.
  std::setlocale(LC_NUMERIC, previous.c_str());
  EXPECT_STREQ(plain, "1,50"); // the locale is really in force
  EXPECT_EQ(out, "1.50|2.25");
}

TEST(Format, JsonEscape) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain text", "plain text"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"a\\b", "a\\\\b"},
      {"l1\nl2\r\t", "l1\\nl2\\r\\t"},
      {std::string("\x01\x1F\b\f", 4), "\\u0001\\u001f\\b\\f"},
      {"\xC3\xA9/\x7F", "\xC3\xA9/\x7F"}, // UTF-8, slash and DEL unchanged
  };
  for (const auto& [text, escaped] : cases)
    EXPECT_EQ(Vurex::Utility::jsonEscape(text), escaped);
}

// Texts from outside: what is safe to echo, and how long the store sees them.
TEST(OutsideText, EscapeWellFormednessAndUtf16Length) {
  const struct {
    const char* name;
    std::string text;
    std::string escaped;
    bool wellFormed;
    std::size_t units;
  } cases[] = {
      {"empty", "", "", true, 0},
      {"plain", "tag_1 <a>\\b", "tag_1 <a>\\b", true, 11},
      {"terminal colour", "\x1B[31mred", "\\u001B[31mred", true, 8},
      {"line end and tab", "a\nb\tc\r", "a\\u000Ab\\u0009c\\u000D", true, 6},
      {"NUL", std::string("a\0b", 3), "a\\u0000b", true, 3},
      {"DEL", "\x7F", "\\u007F", true, 1},
      {"C1 control (CSI)", "\xC2\x9B", "\\u009B", true, 1},
      {"letters beyond ASCII", "\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC", true, 2},
      {"beyond U+FFFF", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", true, 2},
      {"stray byte", "bad\xFF", "bad\\xFF", false, 4},
      {"lone CSI byte",
       "\x9B"
       "1m",
       "\\x9B1m", false, 3},
      {"cut sequence", "\xE2\x82", "\\xE2\\x82", false, 2},
      {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80", false, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Vurex::Utility::escapeControlCharacters(c.text), c.escaped) << c.name;
    EXPECT_EQ(Vurex::Utility::isWellFormedUtf8(c.text), c.wellFormed) << c.name;
    EXPECT_EQ(Vurex::Utility::utf16Length(c.text), c.units) << c.name;
  }
}

} // namespace
