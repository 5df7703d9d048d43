#pragma once
// Helpers of the study file readers: owners of the open file and of the
// loaded tree, element lookups, and locale-independent leading-number
// conversions.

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
// Loads the whole document without a type callback (text comes as words);
// null when it cannot be parsed.
Tree loadTree(std::FILE* file);

// The document's top-level element `name`: the tree itself, or a child of the
// XML declaration that heads it. Null when there is none.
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
// decimal floating-point number (an optional sign); 0 without one.
double leadingNumber(const std::string& text);

} // namespace study
