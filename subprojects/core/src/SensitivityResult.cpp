/*
 * Writes the rows of a sensitivity study as an XML document. writeSensitivityResults() gives the
 * staged writer a callback that prints the header and lets each row print itself, with
 * floating-point values going through formatSensitivityNumber().
 */
#include "vurex/core/SensitivityResult.h"

#include <charconv>
#include <iostream>
#include <ostream>
#include <string>

#include "vurex/utility/Error.h"
#include "vurex/utility/StagedOutput.h"

std::string formatSensitivityNumber(double value) {
  // The shortest form of six significant digits, as "%g" writes it, but
  // without the locale.
  char buffer[32];
  // For example, 1234567 becomes 1.23457e+06 and 0.5 stays 0.5. Six digits with sign and exponent
  // fit easily in 32 characters. to_chars adds no terminating zero, so the string must end at
  // result.ptr.
  const auto result =
      std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
  return std::string(buffer, result.ptr);
}

namespace {

// An empty vector still gives the opening and closing tags.
void printValues(std::ostream& out, const char* element, const std::vector<double>& values) {
  out << "    <" << element << ">\n";
  for (double value : values)
    out << "      <variable>" << formatSensitivityNumber(value) << "</variable>\n";
  out << "    </" << element << ">\n";
}

} // namespace

void SensitivityRow::printXml(std::ostream& out) const {
  out << "  <result>\n";
  // std::to_string keeps the digit grouping of a locale set on the stream out of the counts.
  out << "    <round>" << std::to_string(round) << "</round>\n";
  out << "    <time>" << formatSensitivityNumber(time) << "</time>\n";
  out << "    <errors>" << std::to_string(errors) << "</errors>\n";
  out << "    <warnings>" << std::to_string(warnings) << "</warnings>\n";
  out << "    <iterations>" << std::to_string(iterations) << "</iterations>\n";
  printValues(out, "controlled", controlled);
  printValues(out, "monitored", monitored);
  out << "  </result>\n";
}

void printSensitivityResults(std::ostream& out, const SensitivityResult& result) {
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out << "<results xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xsi:noNamespaceSchemaLocation=\"SensitivityResult_schema.xsd\">\n";
  for (const SensitivityRow& row : result.rows)
    row.printXml(out);
  out << "</results>\n";
}

bool writeSensitivityResults(const std::string& fileName, const SensitivityResult& result) {
  try {
    // Only Error turns into a message and false; other exceptions, such as std::bad_alloc, pass to
    // the caller.
    Vurex::Utility::writeStaged("writeSensitivityResults", fileName,
                                [&](std::ostream& out) { printSensitivityResults(out, result); });
  } catch (const Error&) {
    std::cerr << "error writing file " << fileName << std::endl;
    return false;
  }
  return true;
}
