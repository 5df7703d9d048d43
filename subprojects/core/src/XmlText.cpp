/*
 * Turns text and numbers into a form that can stand in XML. xmlEscape() walks the bytes once:
 * ASCII is escaped or copied, and longer sequences are checked as UTF-8 and then as XML
 * characters, with U+FFFD put in for what fails.
 */
#include "vurex/core/XmlText.h"

#include "vurex/utility/Text.h"

#include <cstddef>

namespace Vurex::Core {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD"; // U+FFFD

// Byte count announced by a UTF-8 lead byte; 0 for a byte that cannot lead.
std::size_t announcedLength(unsigned char lead) {
  // C0 and C1 could only begin overlong forms, and bytes above F4 would pass U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Leaves out the surrogates D800 to DFFF, and FFFE and FFFF.
bool isXmlCharacter(char32_t c) {
  return (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

std::string xmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\t':
      case '\n':
      case '\r':
        out += static_cast<char>(c);
        break;
      default:
        if (c < 0x20) {
          out += replacement;
        } else {
          out += static_cast<char>(c);
        }
      }
      ++p;
      continue;
    }
    const std::size_t length = announcedLength(c);
    // The length is compared with the bytes left before the sequence is read, so a cut-off end is
    // not read past.
    if (length == 0 || length > static_cast<std::size_t>(end - p) ||
        !isLegalUtf8Sequence(p, length)) {
      // Not UTF-8: each byte that cannot be read becomes one replacement.
      out += replacement;
      ++p;
      continue;
    }
    // A legal sequence: the decoding cannot fail.
    const char* character = reinterpret_cast<const char*>(p);
    if (isXmlCharacter(decodeUtf8CodePoint(character, character + length))) {
      out.append(reinterpret_cast<const char*>(p), length);
    } else {
      out += replacement;
    }
    p += length;
  }
  return out;
}

// %g keeps six significant digits: 1234567 becomes 1.23457e+06.
std::string xmlNumber(double value) {
  std::string text;
  fstring::format(text, "%g", value);
  return text;
}

} // namespace Vurex::Core
