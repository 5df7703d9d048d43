#pragma once
// The description of a new case: its type name, its creation settings (tag,
// description, integer and string options) and its quantity settings (a
// quantity path to a number in SI units). The command line gives type, tag
// and description; a JSON case descriptor may replace them and add options
// and quantities:
//
//   {"type":"T","tag":"t","description":"d",
//    "stringOptions":{"a":"b"},"integerOptions":{"n":2},"quantities":{"M.T":300}}

#include <map>
#include <string>

#include "vurex/persistency/Defaults.h"

struct CaseDescriptor {
  // The command line's texts; no options, no quantity settings.
  CaseDescriptor(std::string type, std::string tag, std::string description);

  Defaults defaults;                        // tag, description, options
  std::string type;                         // registered type or alias name
  std::map<std::string, double> quantities; // path -> SI value, ordered by path
};

// Applies the JSON text to the descriptor. An empty text and the document
// `null` change nothing; otherwise the text must be one JSON object with
// nothing after it. Texts take the JSON library's conversion of scalars and
// must be well-formed UTF-8; integer options must be 32-bit integers and
// quantities finite numbers; the three groups of settings are objects (or
// null). A refused text prints "Failed to parse Case descriptor: " and the
// reason (the reader's message, or the member at fault such as
// "quantities.T: expected a finite number") on standard error and returns
// false, leaving the descriptor unchanged.
bool parseCaseDescriptor(CaseDescriptor& descriptor, const std::string& json);
