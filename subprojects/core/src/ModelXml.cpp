// XML pages of a model tree (one per model, named after its id) and the
// elements of their table of contents, for XSL style sheets that turn them
// into browsable web pages.

#include "vurex/core/Model.h"

#include "vurex/core/XmlText.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/LibraryRegistry.h"
#include "vurex/utility/OutputFile.h"
#include "vurex/utility/SmartEnum.h"
#include "vurex/utility/Stopwatch.h"
#include "vurex/utility/Text.h"

#include <iterator>
#include <ostream>
#include <sstream>

using Vurex::Core::xmlEscape;
using Vurex::Core::xmlNumber;

namespace {

// A name or description as the pages show it: "Separator<2>" reads
// "Separator(2)", and the text is safe inside double quotes.
std::string text(const std::string& value) {
  return xmlEscape(replaceAngleBrackets(value));
}

// tag, description, type, id and full path of a model, each after a blank.
std::string identity(const Node& node) {
  return " tag=\"" + text(node.tag()) + "\" description=\"" + text(node.description()) +
         "\" type =\"" + text(node.type()) + "\" id =\"" + std::to_string(node.id()) +
         "\" fullpath =\"" + text(node.fullTag()) + "\"";
}

const char* boolText(bool value) {
  return value ? "true" : "false";
}

// The XML declaration, the style sheet and the opening element of a page.
void writeOpening(std::ostream& out, const Node& model) {
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<?xml-stylesheet type=\"text/xsl\" href=\"model.xsl\"?>\n"
      << "<model xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
         " xsi:noNamespaceSchemaLocation=\"model_new.xsd\""
      << identity(model) << ">\n";
}

// The ancestors of a model, from its parent up to the root, which is its
// own parent.
void writeBreadcrumbs(std::ostream& out, const Node& model) {
  out << "  <breadcrumbs>\n";
  const Node* ancestor = &model;
  while (ancestor->parent() != nullptr && ancestor->parent() != ancestor) {
    ancestor = dynamic_cast<const Node*>(ancestor->parent());
    if (ancestor == nullptr) break;
    out << "    <breadcrumb" << identity(*ancestor) << "/>\n";
  }
  out << "  </breadcrumbs>\n";
}

void writeSiblings(std::ostream& out, const Model* preceding, const Model* following) {
  if (preceding != nullptr) out << "  <preceding-sibling" << identity(*preceding) << "/>\n";
  if (following != nullptr) out << "  <following-sibling" << identity(*following) << "/>\n";
}

void writeStrings(std::ostream& out, const StringTable& strings) {
  out << "  <strings>\n";
  for (const auto& [tag, item] : strings) {
    out << "    <string tag=\"" << text(tag) << "\" description=\"" << text(item->description())
        << "\" value=\"" << text(item->value()) << "\"/>\n";
  }
  out << "  </strings>\n";
}

void writeIntegers(std::ostream& out, const IntegerTable& integers) {
  out << "  <integers>\n";
  for (const auto& [tag, item] : integers) {
    if (item == nullptr) continue;
    out << "    <integer tag=\"" << text(tag) << "\" description=\"" << text(item->description())
        << "\" value=\"" << std::to_string(item->value()) << "\"/>\n";
  }
  out << "  </integers>\n";
}

void writeQuantities(std::ostream& out, const QuantityTable& quantities) {
  out << "  <quantities>\n";
  for (const auto& [tag, item] : quantities) {
    out << "    <quantity tag=\"" << text(tag) << "\" description=\"" << text(item->description())
        << "\" value=\"" << xmlNumber(item->value()) << "\" unit=\""
        << xmlEscape(item->unitString()) << "\" input=\"" << boolText(item->input())
        << "\" output=\"" << boolText(item->output()) << "\" />\n";
  }
  out << "  </quantities>\n";
}

// The children's entries, each child's own page written (with its
// siblings) right after its entry.
void writeSubmodels(std::ostream& out, const Node::Children& children,
                    const std::string& directory) {
  out << "  <submodels>\n";
  for (auto it = children.begin(); it != children.end(); ++it) {
    out << "    <submodel" << identity(*it->second) << "/>\n";
    Model* child = my_cast<Model*>(it->second.get(), "Model::printXml");
    const Model* previous =
        it == children.begin()
            ? nullptr
            : my_cast<const Model*>(std::prev(it)->second.get(), "Model::printXml");
    const auto next = std::next(it);
    const Model* nextModel = next == children.end()
                                 ? nullptr
                                 : my_cast<const Model*>(next->second.get(), "Model::printXml");
    child->printXml(directory, previous, nextModel);
  }
  out << "  </submodels>\n";
}

void writeClosing(std::ostream& out) {
  out << "  <version>" << xmlEscape(VUREX_VERSION) << "</version>\n"
      << "  <timestamp>" << xmlEscape(Stopwatch().timestamp()) << "</timestamp>\n"
      << "</model>\n";
}

} // namespace

void Model::printXml(const std::string& directory, const Model* preceding, const Model* following) {
  VUREX_TRACE(verbosity_ - 1, 3, "Model::printXml", "Entered with " << id());
  const std::string fileName = directory + "/" + std::to_string(id()) + ".xml";
  // Opened before the pages of the submodels are written: pages appear
  // parents first.
  Vurex::Utility::OutputFile page("Model::printXml", fileName,
                                  Vurex::Utility::OutputFile::Mode::rewrite);
  std::ostringstream out;

  writeOpening(out, *this);
  writeBreadcrumbs(out, *this);
  writeSiblings(out, preceding, following);
  writeStrings(out, strings_);
  writeIntegers(out, integers_);
  writeQuantities(out, quantities_);
  writeSubmodels(out, children_, directory);
  writeClosing(out);
  page.write(out.view());
  page.finish();
  VUREX_TRACE(verbosity_ - 1, 4, "Model::printXml", "Done");
}

void Model::printXmlToc(std::ostream& out, int indent) const {
  VUREX_TRACE(verbosity_ - 1, 3, "Model::printXmlToc", "Entered with " << id());
  const std::string blanks(indent > 0 ? static_cast<std::size_t>(indent) : 0, ' ');
  const std::string& kind = Category::entry(category()).first;
  out << blanks << "<" << kind << identity(*this);
  if (children_.empty()) {
    out << "/>\n";
    return;
  }
  out << ">\n";
  // Streams first, then flowsheets, then everything else.
  for (const int pass : {1, 2, 3}) {
    for (const auto& [tag, node] : children_) {
      const Model* child = my_cast<const Model*>(node.get(), "Model::printXmlToc");
      const int code = child->category();
      const bool inPass = pass == 1   ? code == Category::stream
                          : pass == 2 ? code == Category::flowsheet
                                      : code != Category::stream && code != Category::flowsheet;
      if (inPass) child->printXmlToc(out, indent + 2);
    }
  }
  out << blanks << "</" << kind << ">\n";
}
