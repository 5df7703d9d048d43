#pragma once
// The rows of a sensitivity study and their file "SensitivityResults.xml":
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <results xmlns:xsi="..." xsi:noNamespaceSchemaLocation="SensitivityResult_schema.xsd">
//     <result>
//       <round>0</round> <time>..</time> <errors>..</errors> <warnings>..</warnings>
//       <iterations>..</iterations>
//       <controlled> <variable>..</variable> ... </controlled>
//       <monitored> <variable>..</variable> ... </monitored>
//     </result>
//     ...
//   </results>
//
// one item per line, indented by two blanks per level. Integers are written
// in decimal, doubles with six significant digits (exponent form below 1e-4
// and from 1e6 on, trailing zeros dropped), whatever the process locale.

#include <iosfwd>
#include <string>
#include <vector>

struct SensitivityRow {
  int round = 0;
  double time = 0.0; // s, of the round's calculation
  int errors = 0;    // the case's errors after the round
  int warnings = 0;
  int iterations = 0;             // the case's "NITER" after the round
  std::vector<double> controlled; // in the variables' units, input order
  std::vector<double> monitored;

  // The row's "result" element.
  void printXml(std::ostream& out) const;
};

struct SensitivityResult {
  std::vector<SensitivityRow> rows; // in the order of the rounds performed
};

// The whole document.
void printSensitivityResults(std::ostream& out, const SensitivityResult& result);

// Writes the document to `fileName`: written in full under a temporary name
// beside it, then put in its place. A target that is no regular file (a
// FIFO, a device, a directory) is refused and left as it is; that and a file
// that cannot be written are reported on standard error ("error writing file
// <name>") and give false.
bool writeSensitivityResults(const std::string& fileName, const SensitivityResult& result);

// A double as the results file writes it.
std::string formatSensitivityNumber(double value);
