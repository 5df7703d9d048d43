/*
 * Converts text between UTF-8, UTF-16 and UTF-32, checks which characters a text may hold, and
 * edits, formats and escapes strings. Multi-byte UTF-8 characters are read through readUtf8, which
 * takes the length from the lead byte, tests the sequence and decodes it. Its callers differ in
 * how they treat bad input: the converters stop with a result code, decodeUtf8CodePoint throws,
 * and walkUtf8 reports the byte and goes on. The converters take their pointers by reference, so
 * the caller sees how far they got.
 */
#include "vurex/utility/Text.h"

#include <array>
#include <cassert>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <locale.h>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// ---- UTF-8 structure ---------------------------------------------------------

// Number of bytes a lead byte announces. Bytes that can never lead (80-C1,
// F5-FF) still announce a length here; the legality test refuses them.
std::size_t announcedLength(unsigned char lead) {
  // A continuation byte in lead position announces 1, and isLegalUtf8Sequence then refuses it
  // because only leads up to 7F may stand alone. The lengths 5 and 6 are refused as too long.
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  if (lead < 0xFC) return 5;
  return 6;
}

// Code point of a sequence that isLegalUtf8Sequence accepted.
char32_t decodeLegal(const unsigned char* s, std::size_t length) {
  // Each continuation byte adds its low six bits, and the lead adds what remains after its length
  // marker. E2 82 AC gives 0x2000 | 0x80 | 0x2C = U+20AC.
  switch (length) {
  case 1:
    return s[0];
  case 2:
    return (char32_t(s[0] & 0x1F) << 6) | (s[1] & 0x3F);
  case 3:
    return (char32_t(s[0] & 0x0F) << 12) | (char32_t(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
  // Only length 4 gets here, as the legality test accepts no length beyond it.
  default:
    return (char32_t(s[0] & 0x07) << 18) | (char32_t(s[1] & 0x3F) << 12) |
           (char32_t(s[2] & 0x3F) << 6) | (s[3] & 0x3F);
  }
}

bool isSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}
bool isHighSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char32_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// Decodes the character at `source` without writing anything: the shared first
// half of the UTF-8 kernels. On success `length` holds its byte count.
ConversionResult readUtf8(const unsigned char* source, const unsigned char* sourceEnd,
                          char32_t& codePoint, std::size_t& length) {
  if (*source < 0x80) { // nearly every byte the system converts
    codePoint = *source;
    length = 1;
    return conversionOk;
  }
  length = announcedLength(*source);
  // Tested before legality, because isLegalUtf8Sequence reads the announced bytes and must not run
  // past the end. As a result, a malformed sequence close to the end is reported as exhausted: E2
  // 41 announces three bytes, has two, and is never examined further.
  if (length > static_cast<std::size_t>(sourceEnd - source)) return sourceExhausted;
  if (!isLegalUtf8Sequence(source, length)) return sourceIllegal;
  codePoint = decodeLegal(source, length);
  if (isSurrogate(codePoint) || codePoint > 0x10FFFF) return sourceIllegal;
  return conversionOk;
}

// ---- Letter table ------------------------------------------------------------

struct LetterRange {
  // Both ends belong to the range; a single letter has first equal to last.
  std::uint32_t first, last;
};

// Sorted, disjoint closed ranges; neighbours that touch stay separate rows.
constexpr std::array<LetterRange, 176> letterTable{{
    {0x0041, 0x005A}, {0x0061, 0x007A}, {0x00C0, 0x00D6}, {0x00D8, 0x00F6}, {0x00F8, 0x01F5},
    {0x01FA, 0x0217}, {0x0250, 0x02A8}, {0x0384, 0x0384}, {0x0388, 0x038A}, {0x038C, 0x038C},
    {0x038E, 0x03A1}, {0x03A3, 0x03CE}, {0x03D0, 0x03D6}, {0x03DA, 0x03DA}, {0x03DC, 0x03DC},
    {0x03DE, 0x03DE}, {0x03E0, 0x03E0}, {0x03E2, 0x03F3}, {0x0401, 0x040D}, {0x040F, 0x044F},
    {0x0451, 0x045C}, {0x045E, 0x0481}, {0x0490, 0x04C4}, {0x04C7, 0x04C8}, {0x04CB, 0x04CC},
    {0x04D0, 0x04EB}, {0x04EE, 0x04F5}, {0x04F8, 0x04F9}, {0x0531, 0x0556}, {0x0561, 0x0587},
    {0x05D0, 0x05EA}, {0x05F0, 0x05F4}, {0x0621, 0x063A}, {0x0640, 0x0652}, {0x0670, 0x06B7},
    {0x06BA, 0x06BE}, {0x06C0, 0x06CE}, {0x06E5, 0x06E7}, {0x0905, 0x0939}, {0x0958, 0x0962},
    {0x0985, 0x098C}, {0x098F, 0x0990}, {0x0993, 0x09A8}, {0x09AA, 0x09B0}, {0x09B2, 0x09B2},
    {0x09B6, 0x09B9}, {0x09DC, 0x09DD}, {0x09DF, 0x09E1}, {0x09F0, 0x09F1}, {0x0A05, 0x0A0A},
    {0x0A0F, 0x0A10}, {0x0A13, 0x0A28}, {0x0A2A, 0x0A30}, {0x0A32, 0x0A33}, {0x0A35, 0x0A36},
    {0x0A38, 0x0A39}, {0x0A59, 0x0A5C}, {0x0A5E, 0x0A5E}, {0x0A85, 0x0A8B}, {0x0A8D, 0x0A8D},
    {0x0A8F, 0x0A91}, {0x0A93, 0x0AA8}, {0x0AAA, 0x0AB0}, {0x0AB2, 0x0AB3}, {0x0AB5, 0x0AB9},
    {0x0AE0, 0x0AE0}, {0x0B05, 0x0B0C}, {0x0B0F, 0x0B10}, {0x0B13, 0x0B28}, {0x0B2A, 0x0B30},
    {0x0B32, 0x0B33}, {0x0B36, 0x0B39}, {0x0B5C, 0x0B5D}, {0x0B5F, 0x0B61}, {0x0B85, 0x0B8A},
    {0x0B8E, 0x0B90}, {0x0B92, 0x0B95}, {0x0B99, 0x0B9A}, {0x0B9C, 0x0B9C}, {0x0B9E, 0x0B9F},
    {0x0BA3, 0x0BA4}, {0x0BA8, 0x0BAA}, {0x0BAE, 0x0BB5}, {0x0BB7, 0x0BB9}, {0x0C05, 0x0C0C},
    {0x0C0E, 0x0C10}, {0x0C12, 0x0C28}, {0x0C2A, 0x0C33}, {0x0C35, 0x0C39}, {0x0C60, 0x0C61},
    {0x0C85, 0x0C8C}, {0x0C8E, 0x0C90}, {0x0C92, 0x0CA8}, {0x0CAA, 0x0CB3}, {0x0CB5, 0x0CB9},
    {0x0CE0, 0x0CE1}, {0x0D05, 0x0D0C}, {0x0D0E, 0x0D10}, {0x0D12, 0x0D28}, {0x0D2A, 0x0D39},
    {0x0D60, 0x0D61}, {0x0E01, 0x0E30}, {0x0E32, 0x0E33}, {0x0E40, 0x0E46}, {0x0E4F, 0x0E5B},
    {0x0E81, 0x0E82}, {0x0E84, 0x0E84}, {0x0E87, 0x0E87}, {0x0E88, 0x0E88}, {0x0E8A, 0x0E8A},
    {0x0E8D, 0x0E8D}, {0x0E94, 0x0E97}, {0x0E99, 0x0E9F}, {0x0EA1, 0x0EA3}, {0x0EA5, 0x0EA5},
    {0x0EA7, 0x0EA7}, {0x0EAA, 0x0EAA}, {0x0EAB, 0x0EAB}, {0x0EAD, 0x0EB0}, {0x0EB2, 0x0EB2},
    {0x0EB3, 0x0EB3}, {0x0EBD, 0x0EBD}, {0x0EC0, 0x0EC4}, {0x0EC6, 0x0EC6}, {0x10A0, 0x10C5},
    {0x10D0, 0x10F6}, {0x1100, 0x1159}, {0x1161, 0x11A2}, {0x11A8, 0x11F9}, {0x1E00, 0x1E9A},
    {0x1EA0, 0x1EF9}, {0x1F00, 0x1F15}, {0x1F18, 0x1F1D}, {0x1F20, 0x1F45}, {0x1F48, 0x1F4D},
    {0x1F50, 0x1F57}, {0x1F59, 0x1F59}, {0x1F5B, 0x1F5B}, {0x1F5D, 0x1F5D}, {0x1F5F, 0x1F7D},
    {0x1F80, 0x1FB4}, {0x1FB6, 0x1FBC}, {0x1FC2, 0x1FC4}, {0x1FC6, 0x1FCC}, {0x1FD0, 0x1FD3},
    {0x1FD6, 0x1FDB}, {0x1FE0, 0x1FEC}, {0x1FF2, 0x1FF4}, {0x1FF6, 0x1FFC}, {0x3041, 0x3094},
    {0x309B, 0x309E}, {0x30A1, 0x30FE}, {0x3105, 0x312C}, {0x4E00, 0x9FA5}, {0xAC00, 0xD7A3},
    {0xF900, 0xFA2D}, {0xFB1F, 0xFB36}, {0xFB38, 0xFB3C}, {0xFB3E, 0xFB3E}, {0xFB40, 0xFB41},
    {0xFB42, 0xFB44}, {0xFB46, 0xFBB1}, {0xFBD3, 0xFD3F}, {0xFD50, 0xFD8F}, {0xFD92, 0xFDC7},
    {0xFDF0, 0xFDFB}, {0xFE70, 0xFE72}, {0xFE74, 0xFE74}, {0xFE76, 0xFEFC}, {0xFF21, 0xFF3A},
    {0xFF41, 0xFF5A}, {0xFF66, 0xFFBE}, {0xFFC2, 0xFFC7}, {0xFFCA, 0xFFCF}, {0xFFD2, 0xFFD7},
    {0xFFDA, 0xFFDC},
}};

// ---- Character rules ---------------------------------------------------------

constexpr std::string_view tagPunctuation = " ,-<>[]_";
// The tag punctuation plus '.' and ':', so "A.1" passes as a name but not as a tag.
constexpr std::string_view namePunctuation = " ,-.:<>[]_";

// For each ASCII byte, whether it may follow the first character under one
// rule's punctuation. A table, because every node of a case checks the tag and
// description of each of its items when it is built.
using AsciiRule = std::array<bool, 0x80>;

// Letters, digits and braces pass under any punctuation. Control characters, the null byte
// included, pass only if the punctuation lists them, and neither set does.
constexpr AsciiRule asciiRule(std::string_view punctuation) {
  AsciiRule allowed{};
  for (std::size_t b = 0; b < allowed.size(); ++b) {
    const char c = static_cast<char>(b);
    allowed[b] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '{' || c == '}' || punctuation.find(c) != std::string_view::npos;
  }
  return allowed;
}

// Both tables are computed at compile time, so a check costs one array access per ASCII byte and
// does not depend on static initialisation order.
constexpr AsciiRule tagRule = asciiRule(tagPunctuation);
constexpr AsciiRule nameRule = asciiRule(namePunctuation);

// The walk shared by the three checks. Beyond ASCII only letters pass. A
// decoding failure is reported on standard error and fails the text, so no
// library exception leaves a check.
bool checkCharacters(std::string_view text, const AsciiRule& rule) {
  const char* cursor = text.data();
  const char* const end = cursor + text.size();
  try {
    // The first character must be a letter, so "A2" passes and "2A" fails. Decoding moves the
    // cursor, and the loop below starts at the second character. An empty text skips this test and
    // passes.
    if (cursor < end && !isLetter(decodeUtf8CodePoint(cursor, end))) return false;
    while (cursor < end) {
      // Where char is signed, a byte from 0x80 up would be negative; it would pass the comparison
      // below and index before the table.
      const auto byte = static_cast<unsigned char>(*cursor);
      if (byte < 0x80) {
        if (!rule[byte]) return false;
        ++cursor;
      } else if (!isLetter(decodeUtf8CodePoint(cursor, end))) {
        return false;
      }
    }
  } catch (const std::string& problem) {
    std::cerr << "UtfConverter error: " << problem << std::endl;
    return false;
  }
  return true;
}

// ---- Formatting --------------------------------------------------------------

// Switches the calling thread to the "C" locale for the lifetime of the guard,
// so numbers are formatted the same whatever the process locale.
class CLocaleGuard {
 public:
  // uselocale changes only the calling thread and returns the locale that was in force. If the "C"
  // locale could not be created, nothing is switched and previous_ stays null, which tells the
  // destructor to leave the thread alone.
  CLocaleGuard() : previous_(cLocale() ? uselocale(cLocale()) : nullptr) {}
  ~CLocaleGuard() {
    if (previous_) uselocale(previous_);
  }
  // A copy would restore the previous locale twice, the first time while the other guard is still
  // in use.
  CLocaleGuard(const CLocaleGuard&) = delete;
  CLocaleGuard& operator=(const CLocaleGuard&) = delete;

 private:
  static locale_t cLocale() {
    // Created once and shared by all guards, so no guard may free it.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
  }
  locale_t previous_;
};

// The buffer in fstring::format comes from malloc, so it must go back through free and not through
// delete.
struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

// Decodes the UTF-8 text up to sourceEnd and hands each code point to
// `write`, which returns false when the target has no room for it
// (targetExhausted); `source` is left after the last code point written.
template <class Write>
ConversionResult decodeUtf8(const unsigned char*& source, const unsigned char* sourceEnd,
                            Write write) {
  while (source < sourceEnd) {
    if (*source < 0x80) { // ASCII without the call
      if (!write(char32_t{*source})) return targetExhausted;
      ++source;
      continue;
    }
    // The source advances only after a successful write. On any other result it still points at
    // the character that failed, and a caller whose target was full can go on from there with more
    // room.
    char32_t c = 0;
    std::size_t length = 0;
    const ConversionResult r = readUtf8(source, sourceEnd, c, length);
    if (r != conversionOk) return r;
    if (!write(c)) return targetExhausted;
    source += length;
  }
  return conversionOk;
}

} // namespace

// ---- Conversions ---------------------------------------------------------------

const char* conversionResultText(int code) {
  // These texts are also what decodeUtf8CodePoint throws and what the character checks print. The
  // parameter is a plain int, so a code outside the enumeration still gets a text.
  switch (code) {
  case conversionOk:
    return "conversion successful";
  case sourceExhausted:
    return "partial character in source, but hit end";
  case targetExhausted:
    return "insufficient room in target for conversion";
  case sourceIllegal:
    return "source sequence is illegal or malformed";
  default:
    return "unknown error";
  }
}

// Tells whether exactly `length` bytes form one character. The tighter limits on the second byte
// keep the encoding unique and in range: E0 needs at least A0 and F0 at least 90, which refuses
// overlong forms; ED stops at 9F, which leaves out the surrogates from D800; F4 stops at 8F, which
// ends at 10FFFF. The caller must have `length` readable bytes.
bool isLegalUtf8Sequence(const unsigned char* bytes, std::size_t length) {
  if (length < 1 || length > 4) return false;
  const unsigned char lead = bytes[0];
  auto continuation = [&](std::size_t from) {
    for (std::size_t i = from; i < length; ++i)
      if (bytes[i] < 0x80 || bytes[i] > 0xBF) return false;
    return true;
  };
  if (lead <= 0x7F) return length == 1;
  // 80 to BF are continuation bytes, C0 and C1 could only start overlong forms, and leads above F4
  // would exceed 10FFFF.
  if (lead < 0xC2 || lead > 0xF4) return false;
  if (lead <= 0xDF) return length == 2 && continuation(1);
  if (lead <= 0xEF) {
    if (length != 3) return false;
    if (lead == 0xE0 && (bytes[1] < 0xA0 || bytes[1] > 0xBF)) return false;
    if (lead == 0xED && (bytes[1] < 0x80 || bytes[1] > 0x9F)) return false;
    // For E0 and ED the second byte has already passed its narrower range, so the general test
    // starts at the third.
    return continuation(lead == 0xE0 || lead == 0xED ? 2 : 1);
  }
  if (length != 4) return false;
  if (lead == 0xF0 && (bytes[1] < 0x90 || bytes[1] > 0xBF)) return false;
  if (lead == 0xF4 && (bytes[1] < 0x80 || bytes[1] > 0x8F)) return false;
  return continuation(lead == 0xF0 || lead == 0xF4 ? 2 : 1);
}

ConversionResult convertUtf8ToUtf16(const unsigned char*& source, const unsigned char* sourceEnd,
                                    char16_t*& target, char16_t* targetEnd) {
  return decodeUtf8(source, sourceEnd, [&](char32_t c) {
    const std::ptrdiff_t units = c > 0xFFFF ? 2 : 1;
    // Room for the whole character is checked first, so a surrogate pair is never cut in half.
    if (targetEnd - target < units) return false;
    if (units == 1) {
      *target++ = static_cast<char16_t>(c);
    } else {
      // The remaining 20 bits are split in two halves of ten. U+1F600 becomes 0xF600, giving
      // 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 = DE00.
      c -= 0x10000;
      *target++ = static_cast<char16_t>(0xD800 + (c >> 10));
      *target++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
    return true;
  });
}

ConversionResult convertUtf8ToUtf32(const unsigned char*& source, const unsigned char* sourceEnd,
                                    char32_t*& target, char32_t* targetEnd) {
  return decodeUtf8(source, sourceEnd, [&](char32_t c) {
    if (target >= targetEnd) return false;
    *target++ = c;
    return true;
  });
}

ConversionResult convertUtf16ToUtf8(const char16_t*& source, const char16_t* sourceEnd,
                                    unsigned char*& target, unsigned char* targetEnd) {
  while (source < sourceEnd) {
    char32_t c = source[0];
    std::ptrdiff_t units = 1;
    if (isHighSurrogate(c)) {
      // The text may have been cut between the two halves of a pair, so this counts as exhausted,
      // not illegal. A high surrogate followed by anything but a low one is illegal.
      if (sourceEnd - source < 2) return sourceExhausted;
      const char32_t low = source[1];
      if (!isLowSurrogate(low)) return sourceIllegal;
      // The reverse of the split: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      units = 2;
    } else if (isLowSurrogate(c)) {
      // A low surrogate is valid only as the second unit of a pair, and pairs are consumed whole
      // above.
      return sourceIllegal;
    }
    const std::ptrdiff_t bytes = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    // Checked before the first byte is written, so the target always ends on a complete character.
    if (targetEnd - target < bytes) return targetExhausted;
    switch (bytes) {
    case 1:
      *target++ = static_cast<unsigned char>(c);
      break;
    case 2:
      *target++ = static_cast<unsigned char>(0xC0 | (c >> 6));
      *target++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
      break;
    case 3:
      *target++ = static_cast<unsigned char>(0xE0 | (c >> 12));
      *target++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      *target++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
      break;
    default:
      *target++ = static_cast<unsigned char>(0xF0 | (c >> 18));
      *target++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
      *target++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      *target++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
      break;
    }
    // Moves on only after all bytes are written; on an error the source still points at the
    // character concerned.
    source += units;
  }
  return conversionOk;
}

std::u16string convertUtf8ToWide(std::string_view text) {
  // One code unit per source byte always suffices (plus one for a terminator).
  std::u16string wide(text.size() + 1, u'\0');
  auto source = reinterpret_cast<const unsigned char*>(text.data());
  char16_t* target = wide.data();
  if (convertUtf8ToUtf16(source, source + text.size(), target, wide.data() + wide.size()) !=
      conversionOk)
    throw std::exception();
  // Cuts the buffer to the units written. Two bytes C3 A9 reserve three units and use one.
  // Malformed input has thrown by now, so no partial text is returned.
  wide.resize(static_cast<std::size_t>(target - wide.data()));
  return wide;
}

std::string convertWideToUtf8(std::u16string_view text) {
  // Three bytes per source unit always suffice (a pair of units gives four).
  std::string utf8(3 * text.size() + 1, '\0');
  const char16_t* source = text.data();
  auto begin = reinterpret_cast<unsigned char*>(utf8.data());
  unsigned char* target = begin;
  if (convertUtf16ToUtf8(source, source + text.size(), target, begin + utf8.size()) != conversionOk)
    throw std::exception();
  utf8.resize(static_cast<std::size_t>(target - begin));
  return utf8;
}

std::string convertWideToUtf8(const char16_t* text) {
  // The text ends at its first null unit, and the pointer must not be null because the view
  // measures its length.
  return convertWideToUtf8(std::u16string_view(text));
}

// Reads one character and moves the cursor past it. It throws a std::string, which a handler for
// std::exception does not catch; checkCharacters catches that type. The cursor moves only on
// success, and an empty range throws as well.
char32_t decodeUtf8CodePoint(const char*& cursor, const char* end) {
  auto source = reinterpret_cast<const unsigned char*>(cursor);
  auto sourceEnd = reinterpret_cast<const unsigned char*>(end);
  if (source >= sourceEnd) throw std::string(conversionResultText(sourceExhausted));
  char32_t c = 0;
  std::size_t length = 0;
  const ConversionResult r = readUtf8(source, sourceEnd, c, length);
  if (r != conversionOk) throw std::string(conversionResultText(r));
  cursor += length;
  return c;
}

// ---- Character rules -----------------------------------------------------------

bool checkTagCharacters(std::string_view text) {
  return checkCharacters(text, tagRule);
}

bool checkNameCharacters(std::string_view text) {
  return checkCharacters(text, nameRule);
}

bool checkDescriptionCharacters(std::string_view text) {
  // Descriptions follow the same rule as names, so a change to nameRule affects both.
  return checkCharacters(text, nameRule);
}

bool isLetter(std::uint32_t codePoint) {
  // The first two rows of the table, without the search.
  if (codePoint < 0x80)
    return (codePoint >= 'A' && codePoint <= 'Z') || (codePoint >= 'a' && codePoint <= 'z');
  int low = 0;
  int high = static_cast<int>(letterTable.size()) - 1;
  // A binary search that relies on the rows being sorted and disjoint; a row added out of order
  // could hide others. U+00D7 falls in the gap between the rows ending at 00D6 and starting at
  // 00D8 and is no letter. The last row ends at FFDC, so no character beyond FFFF counts as a
  // letter.
  while (low <= high) {
    const int middle = (low + high) / 2;
    if (codePoint < letterTable[middle].first)
      high = middle - 1;
    else if (codePoint <= letterTable[middle].last)
      return true;
    else
      low = middle + 1;
  }
  return false;
}

// ---- String edits ----------------------------------------------------------------

std::string replaceAngleBrackets(std::string text) {
  for (char& c : text) {
    if (c == '<')
      c = '(';
    else if (c == '>')
      c = ')';
  }
  return text;
}

// Replaces only the first occurrence and tells whether there was one; without a match the text
// stays unchanged. An empty `what` is found at position 0, so `with` is then inserted in front.
bool replaceFirst(std::string& text, std::string_view what, std::string_view with) {
  const std::size_t at = text.find(what);
  if (at == std::string::npos) return false;
  text.replace(at, what.size(), with);
  return true;
}

void trim(std::string& text) {
  // Only spaces count, so tabs and line breaks at the ends stay.
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  // The tail goes first, because erasing the head would shift the positions. For "  a b " first is
  // 2 and the last non-space is at 4, which leaves "  a b" and then "a b".
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, first);
}

std::string indexToLetter(unsigned int value) {
  assert(value < ('S' - 'A' - 1));
  // Index 0 gives "A" and 16 gives "Q", the highest index the assertion admits.
  return std::string(1, "ABCDEFGHIJKLMNOPQRS"[value]);
}

// ---- Formatting ------------------------------------------------------------------

namespace fstring {

// Formats like printf into `out` and returns the length. `out` is emptied before the arguments are
// read, so none of them may point into it.
int format(std::string& out, const char* format, ...) {
  out.clear();
  const CLocaleGuard cLocale;
  // A first guess that spares short texts a second pass. If it is too small, vsnprintf returns the
  // length needed: "%s" starts with 258 bytes, and a string of 300 characters then leads to a
  // buffer of 301.
  std::size_t size = std::char_traits<char>::length(format) + 256;
  std::unique_ptr<char, FreeDeleter> buffer;
  for (;;) {
    buffer.reset(static_cast<char*>(std::malloc(size)));
    if (!buffer) throw std::length_error("fstring::format");
    va_list arguments;
    // vsnprintf uses up the argument list, so each pass has to start it anew.
    va_start(arguments, format);
    const int r = std::vsnprintf(buffer.get(), size, format, arguments);
    va_end(arguments);
    // A result equal to size means that the text was cut, because the terminating null needs a
    // byte too.
    if (r >= 0 && static_cast<std::size_t>(r) < size) {
      out.assign(buffer.get(), static_cast<std::size_t>(r));
      return r;
    }
    // An encoding failure (r < 0) doubles the buffer; a text the formatter can
    // no longer count in an int will never fit, so stop there.
    if (r < 0 && size > static_cast<std::size_t>(INT_MAX))
      throw std::length_error("fstring::format");
    size = r < 0 ? 2 * size : static_cast<std::size_t>(r) + 1;
  }
}

} // namespace fstring

// ---- JSON ------------------------------------------------------------------------

namespace Vurex::Utility {

// Escapes a text for use inside a JSON string; the caller adds the surrounding quotes. Bytes from
// 0x80 up are copied as they are, so UTF-8 input stays UTF-8 and malformed input is not repaired.
std::string jsonEscape(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    // Without the unsigned value, bytes from 0x80 up would be negative where char is signed and
    // would be taken for control characters below.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
    case '"':
      escaped += "\\\"";
      break;
    case '\\':
      escaped += "\\\\";
      break;
    case '\b':
      escaped += "\\b";
      break;
    case '\f':
      escaped += "\\f";
      break;
    case '\n':
      escaped += "\\n";
      break;
    case '\r':
      escaped += "\\r";
      break;
    case '\t':
      escaped += "\\t";
      break;
    default:
      if (u < 0x20) {
        escaped += "\\u00";
        escaped += hex[u >> 4];
        escaped += hex[u & 0xF];
      } else {
        escaped += c;
      }
    }
  }
  return escaped;
}

// ---- Texts from outside ------------------------------------------------------

namespace {

// Walks the text character by character: `character` receives each
// well-formed character's code point and bytes, `stray` every byte that
// belongs to no well-formed character.
template <class Character, class Stray>
void walkUtf8(std::string_view text, Character character, Stray stray) {
  // Never fails: each byte goes to exactly one of the two callbacks, in text order.
  auto source = reinterpret_cast<const unsigned char*>(text.data());
  const auto end = source + text.size();
  while (source < end) {
    char32_t c = 0;
    std::size_t length = 0;
    if (readUtf8(source, end, c, length) == conversionOk) {
      character(c, text.substr(static_cast<std::size_t>(
                                   source - reinterpret_cast<const unsigned char*>(text.data())),
                               length));
      source += length;
    } else {
      // Only one byte is skipped, so a good character right after a broken one is still found. In
      // E2 82 41 the first two bytes are stray and 41 is read as "A".
      stray(*source++);
    }
  }
}

} // namespace

bool isWellFormedUtf8(std::string_view text) {
  // An empty text counts as well formed.
  bool wellFormed = true;
  walkUtf8(
      text, [](char32_t, std::string_view) {}, [&](unsigned char) { wellFormed = false; });
  return wellFormed;
}

std::size_t utf16Length(std::string_view text) {
  // For a well-formed text this equals the length of the result of convertUtf8ToWide, without
  // building it. A stray byte counts as one unit, so malformed text gets a length where the
  // conversion would throw.
  std::size_t units = 0;
  walkUtf8(
      text, [&](char32_t c, std::string_view) { units += c > 0xFFFF ? 2 : 1; },
      [&](unsigned char) { ++units; });
  return units;
}

std::string escapeControlCharacters(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(text.size());
  // Writes two hex digits, which is enough: the escaped characters end at 9F and a stray is a
  // single byte.
  auto appendHex = [&](const char* prefix, unsigned value) {
    escaped += prefix;
    escaped += hex[(value >> 4) & 0xF];
    escaped += hex[value & 0xF];
  };
  walkUtf8(
      text,
      [&](char32_t c, std::string_view bytes) {
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
          appendHex("\\u00", static_cast<unsigned>(c));
        else
          escaped += bytes;
      },
      [&](unsigned char byte) { appendHex("\\x", byte); });
  return escaped;
}

} // namespace Vurex::Utility
