/*
 * Runs tables of inputs and expected texts through xmlEscape and xmlNumber, covering markup,
 * control characters, malformed UTF-8 and number formatting under a comma locale.
 */
#include "vurex/core/XmlText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

using Vurex::Core::xmlEscape;
using Vurex::Core::xmlNumber;

const std::string fffd = "\xEF\xBF\xBD";

TEST(XmlText, EscapesMarkupAndReplacesWhatXmlForbids) {
  struct Case {
    // A std::string, since a C string would end at the embedded NUL of the "nul\0x" case.
    std::string text;
    std::string expected;
  };
  // Malformed input yields one U+FFFD per byte (C0 AF gives two), while a well-formed but
  // forbidden character such as EF BF BE yields one for its three bytes.
  const Case cases[] = {
      {"", ""},
      {"Plain text, 1-2 [x]_y: z.", "Plain text, 1-2 [x]_y: z."},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 'q'",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 'q'"},
      {"a&b<c>d\"e", "a&amp;b&lt;c&gt;d&quot;e"},
      {"&amp;", "&amp;amp;"},
      {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
      {std::string("nul\0x", 5), "nul" + fffd + "x"},
      {"\x01\x08\x0B\x0C\x1F", fffd + fffd + fffd + fffd + fffd},
      {"del\x7F", "del\x7F"},
      {"\xFF", fffd},                            // never a UTF-8 byte
      {"\xC3", fffd},                            // truncated
      {"\xE2\x82x", fffd + fffd + "x"},          // truncated before an ASCII byte
      {"\xC0\xAF", fffd + fffd},                 // overlong
      {"\xED\xA0\x80", fffd + fffd + fffd},      // a surrogate
      {"\xEF\xBF\xBE\xEF\xBF\xBF", fffd + fffd}, // U+FFFE, U+FFFF
      {"\xEF\xBF\xBD", fffd},                    // U+FFFD itself
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xmlEscape(c.text), c.expected) << c.text;
  }
}

TEST(XmlText, NumbersInGeneralNotationWhateverTheLocale) {
  struct Case {
    double value;
    const char* expected;
  };
  // Six significant digits: 1234567 has exponent 6, so it turns to scientific form.
  const Case cases[] = {
      {101325.0, "101325"}, {1.23456789, "1.23457"}, {1e-7, "1e-07"},
      {100.0, "100"},       {-2.5, "-2.5"},          {1234567.0, "1.23457e+06"},
  };
  // A locale with a decimal comma, where the machine has one.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because the next setlocale call may overwrite the returned buffer.
  const std::string saved = old != nullptr ? old : "C";
  // Where the locale is missing this changes nothing, and the cases run under the current one.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  for (const Case& c : cases) {
    EXPECT_EQ(xmlNumber(c.value), c.expected);
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
}

} // namespace
