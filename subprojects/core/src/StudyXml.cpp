#include "StudyXml.h"

#include "vurex/core/SensitivityInput.h"
#include "vurex/utility/Error.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace study {

File openFile(const std::string& fileName) {
  return File(std::fopen(fileName.c_str(), "r"));
}

namespace {

bool isElement(mxml_node_t* node, const char* name) {
  if (mxmlGetType(node) != MXML_ELEMENT) return false;
  const char* element = mxmlGetElement(node);
  return element != nullptr && std::strcmp(element, name) == 0;
}

// Declarations ("?xml"), comments ("!--") and document type declarations
// ("!DOCTYPE") are element nodes whose names start with '?' or '!'.
bool isRootCandidate(mxml_node_t* node) {
  if (mxmlGetType(node) != MXML_ELEMENT) return false;
  const char* element = mxmlGetElement(node);
  return element != nullptr && element[0] != '?' && element[0] != '!';
}

// A document holds exactly one element besides its markup, and no text
// outside it.
bool hasOneRootAndNoText(mxml_node_t* document) {
  int roots = 0;
  for (mxml_node_t* node = mxmlGetFirstChild(document); node != nullptr;
       node = mxmlGetNextSibling(node)) {
    if (isRootCandidate(node)) {
      ++roots;
    } else if (mxmlGetType(node) == MXML_TEXT) {
      int whitespace = 0;
      const char* text = mxmlGetText(node, &whitespace);
      if (text != nullptr && *text != '\0') return false;
    }
  }
  return roots == 1;
}

} // namespace

Tree loadTree(std::FILE* file) {
  // Loaded under a node of our own: without one, the parser takes the first
  // node for the document and drops an element that follows a leading
  // comment. The node's name cannot occur in a document.
  Tree document(mxmlNewElement(MXML_NO_PARENT, "#document"));
  if (!document || mxmlLoadFile(document.get(), file, MXML_NO_CALLBACK) == nullptr) return nullptr;
  if (!hasOneRootAndNoText(document.get())) return nullptr;
  return document;
}

mxml_node_t* topLevelElement(mxml_node_t* tree, const char* name) {
  if (tree == nullptr) return nullptr;
  for (mxml_node_t* node = mxmlGetFirstChild(tree); node != nullptr;
       node = mxmlGetNextSibling(node))
    if (isRootCandidate(node)) return isElement(node, name) ? node : nullptr;
  return nullptr;
}

mxml_node_t* childElement(mxml_node_t* parent, const char* name) {
  for (mxml_node_t* node = mxmlGetFirstChild(parent); node != nullptr;
       node = mxmlGetNextSibling(node))
    if (isElement(node, name)) return node;
  return nullptr;
}

std::vector<mxml_node_t*> childElements(mxml_node_t* parent, const char* name) {
  std::vector<mxml_node_t*> elements;
  for (mxml_node_t* node = mxmlGetFirstChild(parent); node != nullptr;
       node = mxmlGetNextSibling(node))
    if (isElement(node, name)) elements.push_back(node);
  return elements;
}

std::string firstWord(mxml_node_t* element) {
  int whitespace = 0;
  const char* text = mxmlGetText(element, &whitespace);
  return text != nullptr ? std::string(text) : std::string();
}

namespace {

std::size_t skipBlanks(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
    ++i;
  return i;
}

} // namespace

int leadingInteger(const std::string& text) {
  std::size_t i = skipBlanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

double leadingNumber(const std::string& text) {
  std::size_t i = skipBlanks(text);
  // from_chars takes a minus sign but no plus sign.
  if (i + 1 < text.size() && text[i] == '+' && text[i + 1] != '-') ++i;
  double value = 0.0;
  const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
  if (result.ec == std::errc::invalid_argument) return 0.0;
  // Beyond the range of a double: strtod gives the infinity of its sign
  // (refused as "inf" is) and an underflow its nearest number.
  if (result.ec == std::errc::result_out_of_range)
    return std::strtod(std::string(text.data() + i, result.ptr).c_str(), nullptr);
  return value;
}

namespace {

// Whether the text, past its blanks and an optional sign, goes on with a
// digit (an integer) or with what from_chars takes for a number.
bool beginsWithInteger(const std::string& text) {
  std::size_t i = skipBlanks(text);
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
}

bool beginsWithNumber(const std::string& text) {
  std::size_t i = skipBlanks(text);
  if (i + 1 < text.size() && text[i] == '+' && text[i + 1] != '-') ++i;
  double value = 0.0;
  return std::from_chars(text.data() + i, text.data() + text.size(), value).ec !=
         std::errc::invalid_argument;
}

[[noreturn]] void refuseNonNumber(const char* reader, const std::string& file,
                                  const std::string& field, const std::string& text) {
  refuse(reader,
         "invalid XML input file " + file + ", " + field + " is not a number: \"" + text + "\"");
}

} // namespace

int integerField(const char* reader, const std::string& file, const std::string& field,
                 const std::string& text) {
  if (!beginsWithInteger(text)) refuseNonNumber(reader, file, field, text);
  return leadingInteger(text);
}

double numberField(const char* reader, const std::string& file, const std::string& field,
                   const std::string& text) {
  if (!beginsWithNumber(text)) refuseNonNumber(reader, file, field, text);
  return leadingNumber(text);
}

bool finiteGrid(double start, double end, int points) {
  if (!std::isfinite(start) || !std::isfinite(end)) return false;
  if (points < 2) return true;
  const double step = (end - start) / (points - 1);
  return std::isfinite(step) && std::isfinite(start + step * (points - 1));
}

void refuse(const char* reader, const std::string& text) {
  throw ErrorRunTime(reader, text.c_str());
}

std::string requiredText(const char* reader, mxml_node_t* parent, const char* name) {
  std::optional<std::string> text = SensitivityInput::readText(parent, name);
  if (!text)
    refuse(reader, std::string("invalid XML input file, could not read ") + name + " field");
  return *text;
}

std::string variablePath(const char* reader, mxml_node_t* variable) {
  std::string path = firstWord(variable);
  if (path.empty()) refuse(reader, "invalid XML input file, variable without quantity path");
  return path;
}

} // namespace study
