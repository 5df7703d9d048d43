#pragma once
// Text services shared by the whole system. Texts inside the system are byte
// strings holding UTF-8; UTF-16 ("wide" texts, always 16-bit code units
// whatever the platform's wchar_t) appears only at the database interface and
// in a few literals. Every conversion is strict: malformed input is an error,
// never repaired.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// ---- Encoding conversions ---------------------------------------------------

enum ConversionResult : int {
  conversionOk = 0,    // "conversion successful"
  sourceExhausted = 1, // the source ends inside a character
  targetExhausted = 2, // the target has no room for the next character
  sourceIllegal = 3,   // the source is not well formed
};

// The fixed text of a result code ("unknown error" for any other value).
const char* conversionResultText(int code);

// True when 1 <= length <= 4 and the bytes are exactly one well-formed UTF-8
// character.
bool isLegalUtf8Sequence(const unsigned char* bytes, std::size_t length);

// Conversion kernels: convert character by character from [source, sourceEnd)
// into [target, targetEnd), advancing both cursors past what was converted.
// They stop at the first problem with the source cursor at the start of the
// character that failed.
ConversionResult convertUtf8ToUtf16(const unsigned char*& source, const unsigned char* sourceEnd,
                                    char16_t*& target, char16_t* targetEnd);
ConversionResult convertUtf16ToUtf8(const char16_t*& source, const char16_t* sourceEnd,
                                    unsigned char*& target, unsigned char* targetEnd);
ConversionResult convertUtf8ToUtf32(const unsigned char*& source, const unsigned char* sourceEnd,
                                    char32_t*& target, char32_t* targetEnd);

// Whole-text conversions; a malformed source throws std::exception (a library
// exception, deliberately not an `Error`).
std::u16string convertUtf8ToWide(std::string_view text);
std::string convertWideToUtf8(std::u16string_view text);
std::string convertWideToUtf8(const char16_t* text); // zero-terminated

// Decodes the one character at `cursor` (never reading at or past `end`) and
// advances the cursor past it. On failure the cursor stays and a std::string
// holding conversionResultText of the code is thrown: "partial character in
// source, but hit end" when the lead byte announces more bytes than remain,
// "source sequence is illegal or malformed" otherwise.
char32_t decodeUtf8CodePoint(const char*& cursor, const char* end);

// ---- Character rules --------------------------------------------------------
// An empty text passes. Otherwise the first character must be a letter and
// every later one a letter, a digit 0-9, '{', '}' or one of the rule's
// punctuation characters:
//   tags:                  blank , - < > [ ] _
//   names and descriptions: blank , - . : < > [ ] _
// A malformed UTF-8 text fails; the decoding problem is written on standard
// error as "UtfConverter error: <text>".

// The tag given to an item's constructor.
bool checkTagCharacters(std::string_view text);
// A tag set later on an item; the name of a pure component.
bool checkNameCharacters(std::string_view text);
// A description.
bool checkDescriptionCharacters(std::string_view text);

// True when the code point lies in one of the rows of the system's letter
// table (Basic Multilingual Plane only; an older list of letters that also
// holds a few marks and the Thai digits).
bool isLetter(std::uint32_t codePoint);

// ---- String edits -----------------------------------------------------------

// Every '<' becomes '(' and every '>' becomes ')' ("Separator<2>" -> "Separator(2)").
std::string replaceAngleBrackets(std::string text);

// Replaces the first occurrence of `what` by `with` and returns true; returns
// false and leaves the text alone when `what` does not occur. An empty `what`
// matches at the start.
bool replaceFirst(std::string& text, std::string_view what, std::string_view with);

// Removes blanks (0x20 only) from both ends.
void trim(std::string& text);

// "A" for 0 up to "Q" for 16; larger indices break the precondition (asserted).
std::string indexToLetter(unsigned int value);

// ---- Formatting -------------------------------------------------------------

namespace fstring {
// printf-style formatting into `out` (emptied first) with the "C" locale's
// conventions whatever the process locale; returns the number of characters
// written. Throws std::length_error("fstring::format") when memory runs out.
int format(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
} // namespace fstring

namespace Vurex::Utility {
// The text escaped for use between the double quotes of a JSON string: '"',
// '\' and control characters below 0x20 are escaped (\", \\, \b, \f, \n, \r,
// \t, else \u00XX); every other byte, UTF-8 included, is copied unchanged.
std::string jsonEscape(std::string_view text);

// ---- Texts from outside -----------------------------------------------------

// True when the whole text is well-formed UTF-8 (an empty text is).
bool isWellFormedUtf8(std::string_view text);

// The length in UTF-16 code units, the unit in which the store's text columns
// are sized: one per character, two for a character beyond U+FFFF. A byte
// that is not part of a well-formed character counts as one unit.
std::size_t utf16Length(std::string_view text);

// The text made safe to echo on a terminal: C0 controls, DEL and C1 controls
// become \u00XX (upper-case hex, so ESC reads "\u001B"), every byte that is not
// part of a well-formed UTF-8 character becomes \xNN, everything else is
// copied unchanged.
std::string escapeControlCharacters(std::string_view text);
} // namespace Vurex::Utility
