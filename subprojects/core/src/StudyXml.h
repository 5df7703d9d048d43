#pragma once
// Helpers of the study file readers: owners of the open file and of the
// loaded tree, element lookups, locale-independent leading-number
// conversions and the readers' refusals.

#include <mxml.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace study {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct TreeDeleter {
  void operator()(mxml_node_t* tree) const { mxmlDelete(tree); }
};
using Tree = std::unique_ptr<mxml_node_t, TreeDeleter>;

// Opens `fileName` for reading; null when it cannot be opened.
File openFile(const std::string& fileName);
// Loads the whole document without a type callback (text comes as words)
// under a node of its own; null when it cannot be parsed, or when it holds no
// single root element or text outside it.
Tree loadTree(std::FILE* file);

// The document's root element when it is named `name` (declarations,
// comments and a document type declaration before it are skipped), else null.
mxml_node_t* topLevelElement(mxml_node_t* tree, const char* name);
// The first child element `name` of `parent`, or null.
mxml_node_t* childElement(mxml_node_t* parent, const char* name);
// The child elements `name` of `parent`, in document order.
std::vector<mxml_node_t*> childElements(mxml_node_t* parent, const char* name);
// The first word of the element's text, empty when its content does not
// begin with text.
std::string firstWord(mxml_node_t* element);

// Leading-integer conversion: blanks skipped, an optional sign, the digits up
// to the first other character; 0 without digits; saturated at the 32-bit
// limits.
int leadingInteger(const std::string& text);
// Leading-number conversion: blanks skipped, the longest prefix that is a
// decimal floating-point number (an optional sign); 0 without one. A number
// beyond the range of a double is the infinity of its sign.
double leadingNumber(const std::string& text);

// A number field of study file `file` as leadingInteger or leadingNumber
// reads it; a text that does not begin with a number ("abc", blanks, the
// empty text of a missing attribute) is refused, naming the file, the field
// ("start of GM.A") and the text.
int integerField(const char* reader, const std::string& file, const std::string& field,
                 const std::string& text);
double numberField(const char* reader, const std::string& file, const std::string& field,
                   const std::string& text);

// True when start, end and every value start + (end - start) / (points - 1) * i
// of a grid of `points` values are finite numbers. The grid is linear, so
// its two ends decide.
bool finiteGrid(double start, double end, int points);

// ---- refusals of a reader (ErrorRunTime thrown by `reader`) -----------------------
[[noreturn]] void refuse(const char* reader, const std::string& text);
// The first word of the required element `name` inside `parent`; refused with
// "invalid XML input file, could not read <name> field" when it is missing
// or empty.
std::string requiredText(const char* reader, mxml_node_t* parent, const char* name);
// The quantity path of a "variable" element (its first word); refused when
// it has none.
std::string variablePath(const char* reader, mxml_node_t* variable);

} // namespace study
