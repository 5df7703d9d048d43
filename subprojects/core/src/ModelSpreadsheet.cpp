// The stream table of a calculated case as the content part of an
// OpenDocument spreadsheet ("content.xml").

#include "vurex/core/Model.h"

#include "vurex/core/XmlText.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Text.h"

#include <cmath>
#include <ostream>
#include <string_view>

using Vurex::Core::xmlEscape;
using Vurex::Core::xmlNumber;

namespace {

// A cell's office:value is an xsd:double: non-finite numbers take its own
// lexical forms, which every spreadsheet program reads ("nan" and "inf" are
// not among them).
std::string spreadsheetNumber(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  return xmlNumber(value);
}

// Escapes the text itself, so callers must pass it raw; text escaped beforehand would show its
// entities in the sheet.
void textCell(std::ostream& out, const std::string& text) {
  out << "      <table:table-cell><text:p>" << xmlEscape(text) << "</text:p></table:table-cell>\n";
}

// The number arrives already formatted and goes into the attribute unescaped, so it must come from
// spreadsheetNumber or a plain integer conversion.
void numberCell(std::ostream& out, const std::string& number) {
  out << "      <table:table-cell office:value-type=\"float\" office:value=\"" << number
      << "\"/>\n";
}

// Holds a column open, so that the cells after it stay under their headings.
void emptyCell(std::ostream& out) {
  out << "      <table:table-cell/>\n";
}

void rowStart(std::ostream& out) {
  out << "    <table:table-row>\n";
}
void rowEnd(std::ostream& out) {
  out << "    </table:table-row>\n";
}

// A negative id wraps around: with a 32-bit unsigned, -1 is written as 4294967295.
std::string unsignedNumber(int id) {
  return std::to_string(static_cast<unsigned>(id));
}

// The phase's tag, then the SI value of each of its quantities.
void phaseCells(std::ostream& out, const Model& phase) {
  textCell(out, phase.tag());
  // These cells carry no tags of their own. They line up with the headings as long as the phase
  // holds the same quantities, in the same order, as the total phase that headed the table.
  for (const auto& [tag, quantity] : phase.quantities()) {
    numberCell(out, spreadsheetNumber(quantity->value()));
  }
}

// Matches by prefix, so "Stream<2>" counts as well as "Stream"; a type shorter than six characters
// simply fails to match.
bool isStream(const Node& node) {
  return std::string_view(node.type()).substr(0, 6) == "Stream";
}

} // namespace

void Model::printOds(std::ostream& out) const {
  VUREX_TRACE(verbosity_ - 1, 3, "Model::printOds", "Entered for " << fullTag());
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<office:document-content \n"
      << "    xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"\n"
      << "    xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"\n"
      << "    xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\"\n"
      << "    office:version=\"1.1\">\n"
      << " <office:body>\n"
      << "  <office:spreadsheet>\n"
      << "   <table:table table:name=\"Tabella1\" table:print=\"false\">\n";
  // Shared by reference through the whole traversal: it is the number of the next row, and the
  // value 1 also means that the headings are still to be written.
  int counter = 1;
  printRecursiveStreamsToOds_(*this, out, *this, counter);
  out << "   </table:table>\n"
      << "  </office:spreadsheet>\n"
      << " </office:body>\n"
      << "</office:document-content>\n";
}

// Lists the streams directly under a model before descending, so outer streams precede those of
// nested models. Each child is entered, streams included, and must be a Model.
void Model::printRecursiveStreamsToOds_(const Model& root, std::ostream& out, const Model& model,
                                        int& counter) {
  printStreamsToOds_(root, out, model, counter);
  for (const auto& [tag, child] : model.children()) {
    printRecursiveStreamsToOds_(
        root, out, *my_cast<const Model*>(child.get(), "Model::printRecursiveStreamsToOds_"),
        counter);
  }
}

void Model::printStreamsToOds_(const Model& root, std::ostream& out, const Model& model,
                               int& counter) {
  for (const auto& [tag, child] : model.children()) {
    if (isStream(*child)) {
      printStreamToOds_(root, out, *my_cast<const Model*>(child.get(), "Model::printStreamsToOds_"),
                        counter);
    }
  }
}

// Writes one row for the stream with its total phase, then one for each other child. A stream with
// Tphase and two more phases takes three rows, moving the counter from 1 to 4.
void Model::printStreamToOds_(const Model&, std::ostream& out, const Model& stream, int& counter) {
  const Model& total = *my_cast<const Model*>(&stream.at("Tphase"), "Model::printStreamToOds_");
  // True for the first stream alone, since each stream advances the counter; its total phase
  // therefore fixes the quantity headings of the whole table.
  if (counter == 1) {
    rowStart(out);
    for (const char* heading : {"Id", "Row", "Complete tag", "Description", "Type", "Pressure [Pa]",
                                "Temperature [K]", "Phase tag"}) {
      textCell(out, heading);
    }
    for (const auto& [tag, quantity] : total.quantities()) {
      textCell(out, tag + " [" + quantity->unitString() + "]");
    }
    rowEnd(out);
  }

  rowStart(out);
  numberCell(out, unsignedNumber(stream.id()));
  numberCell(out, std::to_string(counter));
  textCell(out, replaceAngleBrackets(stream.fullTag()));
  textCell(out, stream.description());
  textCell(out, replaceAngleBrackets(stream.type()));
  numberCell(out, spreadsheetNumber(stream.Q("P").value()));
  numberCell(out, spreadsheetNumber(stream.Q("T").value()));
  phaseCells(out, total);

  for (const auto& [tag, child] : stream.children()) {
    // The total phase already stands in the stream's own row.
    if (tag == "Tphase") continue;
    const Model& phase = *my_cast<const Model*>(child.get(), "Model::printStreamToOds_");
    // Closes the row before, the stream's or the previous phase's; the last one is closed after
    // the loop.
    rowEnd(out);
    ++counter;
    rowStart(out);
    numberCell(out, unsignedNumber(phase.id()));
    numberCell(out, std::to_string(counter));
    textCell(out, replaceAngleBrackets(phase.fullTag()));
    // Skips Description, Type, Pressure and Temperature: three cells plus these four put the
    // phase's tag in the eighth column, under "Phase tag".
    for (int i = 0; i < 4; ++i)
      emptyCell(out);
    phaseCells(out, phase);
  }
  rowEnd(out);
  ++counter;
}
