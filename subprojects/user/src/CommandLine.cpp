/*
 * Turns the program's arguments into a command and runs it, answering with an exit status.
 * matchCommandLine picks a table row by command word and argument count and copies the arguments;
 * runCommand dispatches the result, and its handlers index the arguments relying on the row's
 * minimum count. Calculating, checking, creating and duplicating answer with a case id, removing
 * and exporting with 0, or else with a negative status.
 */
#include "vurex/user/CommandLine.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <iostream>
#include <string_view>

#include "Support.h"
#include "vurex/persistency/PersistencyOdbc.h"
#include "vurex/user/Case.h"
#include "vurex/user/Creation.h"
#include "vurex/user/HomotopySync.h"
#include "vurex/user/KernelInfo.h"
#include "vurex/user/Listings.h"
#include "vurex/user/SensitivitySync.h"

namespace Vurex::User {

namespace {

// The argument counts leave out the program name and the command word: "xml 7 out" has two.
struct Row {
  const char* word; // compared over its whole length: a prefix test
  int minArguments;
  int maxArguments;
  Command command;
};

// Tried in this order; the first row that matches decides.
constexpr Row commandTable[] = {
    {"calculate", 0, 1, Command::Calculate},
    {"check", 0, 1, Command::Check},
    {"duplicate", 0, 3, Command::Duplicate},
    {"homotopy", 0, 1, Command::Homotopy},
    {"new", 0, 4, Command::New},
    {"purge", 0, 0, Command::Purge},
    {"remove", 1, 1, Command::Remove},
    {"sensitivity", 0, 1, Command::Sensitivity},
    {"txt", 1, 2, Command::Txt},
    {"enumerators", 0, 0, Command::Enumerators},
    {"types", 0, 0, Command::Types},
    {"xml", 2, 2, Command::Xml},
};

// usageText ends each entry with a newline. Neighbouring literals without a comma between them are
// one entry, so a comma added there would split the printed line.
constexpr const char* usageLines[] = {
    "Correct synthax command line parameters are:",
    "  calculate id       : retrieve, calculate and update the object at id",
    "  duplicate id ta de : retrieve the object at id and save it with tag ta and and description "
    "de",
    "  enumerators        : list supported enumerators",
    "  homotopy id        : perform homotopy run of case id",
    "  new ty ta de "
    "'{\"stringOptions\":{\"a\":\"b\",\"c\":\"d\",\"e\":\"f\"},\"integerOptions\":{\"g\":1,\"h\":2}"
    "}'",
    "                     : create a new object of type ty with tag ta and description de and the "
    "supplied options",
    "  purge              : clean up completely the persistent storage database",
    "  remove id          : retrieve and remove the object at id",
    "  sensitivity id     : perform sensitivity run of case id",
    "  txt id             : retrieve the object at id and recursively print all Q, S and I to "
    "id.txt file",
    "  types              : list supported types",
    "  xml id dir         : retrieve the object at id and recursively print all Q, S and I to xml "
    "files in the directory dir",
};

// substr stops at the end of a shorter text, so "calc" does not start with "calculate", while
// "calculatetest" does.
bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The cast is needed because isspace is undefined for a negative char, which a UTF-8 byte can be.
bool isBlank(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The i-th argument after the command word, or `fallback` when left off.
const std::string& argument(const CommandLine& line, std::size_t i, const std::string& fallback) {
  // The reference may be to the fallback, which callers pass as a temporary: copy the result
  // within the same statement, as they do, or it dangles.
  return i < line.arguments.size() ? line.arguments[i] : fallback;
}

// The id argument of a command (0 when left off), or none once
// "Invalid id: <text>" is reported: only a whole number names an object, so a
// slip such as "duplicate abc" never works on object 0.
std::optional<int> idArgument(const CommandLine& line) {
  if (line.arguments.empty()) return 0;
  const std::optional<int> id = parseId(line.arguments[0]);
  if (!id) std::cerr << "Invalid id: " << detail::printable(line.arguments[0]) << std::endl;
  return id;
}

// Gives an empty type name when there is no KernelInfo instance.
std::string defaultType() {
  const KernelInfo* info = KernelInfo::instance();
  return info == nullptr ? std::string() : info->defaultType();
}

// The id on success, else the operation's negative status.
int idOr(int status, int id) {
  return status < 0 ? status : id;
}

int calculate(const CommandLine& line) {
  const std::optional<int> id = idArgument(line);
  if (!id) return userExitNoModel;
  Case theCase{Handle(*id)};
  // Both flags must be set before calculateSync, which reads them once the results are stored.
  if (line.test) theCase.setTest();
  if (line.check) theCase.setCheck();
  // The export below runs whatever this returns, so a calculation that failed on a restored model
  // is still exported; without a model exportOds returns before it looks at the file.
  const int status = theCase.calculateSync();
  theCase.exportOds("content.xml"); // reports its own failure; the status stays
  return idOr(status, *id);
}

// Arguments left off fall back from left to right: "new" alone takes the default type and uses it
// as the tag too, and "new T" gets the tag T. An empty descriptor changes nothing.
int newCase(const CommandLine& line) {
  const std::string type = argument(line, 0, defaultType());
  const std::string tag = argument(line, 1, type);
  const std::string description = argument(line, 2, std::string());
  const std::string descriptor = argument(line, 3, std::string());
  int status = 0;
  const Handle handle = createCase(type, tag, description, descriptor, status);
  // After a failure the handle is the invalid one, but the negative status wins and its id is not
  // used.
  return idOr(status, handle.id());
}

int duplicateCase(const CommandLine& line) {
  const std::optional<int> id = idArgument(line);
  if (!id) return userExitStoreError;
  const Handle source(*id);
  if (source.isMissing()) {
    detail::reportNoCase(*id);
    return userExitStoreError;
  }
  // A part of a case is refused with -81, unlike a missing object, which gives -93.
  if (!source.isCase()) {
    detail::reportNotACase(source.id(), source.rootId());
    return userExitNoModel;
  }
  // The tag falls back to the default type, not to the tag of the source.
  const std::string tag = argument(line, 1, defaultType());
  const std::string description = argument(line, 2, std::string());
  int status = 0;
  const Handle copy = duplicate(source, tag, description, status);
  return idOr(status, copy.id());
}

// Success is 0 here and not the id, also when there was nothing to remove.
int removeCase(const CommandLine& line) {
  const std::optional<int> id = idArgument(line);
  if (!id) return userExitStoreError;
  const Handle handle(*id);
  // Nothing to delete is no failure, but the user learns that the id named
  // nothing.
  if (handle.isMissing()) {
    std::cerr << "no object with id " << *id << std::endl;
    return 0;
  }
  // Removing a part would leave its case unreadable.
  if (!handle.isCase()) {
    detail::reportNotACase(handle.id(), handle.rootId());
    return userExitStoreError;
  }
  return remove(handle);
}

int exportText(const CommandLine& line) {
  // The table demands at least one argument for "txt", so arguments[0] exists. The id text doubles
  // as the file name: "txt 12" writes 12.txt.
  std::string fileName = argument(line, 1, line.arguments[0]);
  // An empty name would become the hidden file ".txt".
  if (fileName.empty()) throw ErrorRunTime("Vurex::User::exportText", "the file name is empty");
  if (fileName.find(".txt") == std::string::npos) fileName += ".txt";
  const std::optional<int> id = idArgument(line);
  if (!id) return userExitNoModel;
  Case theCase{Handle(*id)};
  return theCase.exportTxt(fileName);
}

// A listing lost on a full disk or a closed pipe is a failure, not a
// success: the stream's state is checked after the flush.
void writeListing(const std::string& listing) {
  std::cout << listing << std::endl;
  if (!std::cout) {
    throw ErrorRunTime("Vurex::User::writeListing", "can not write to standard output");
  }
}

// Exceptions pass through to runCommand, which turns them into -84; that is how an empty file name
// or a failed listing becomes a status.
int runCommandUnguarded(const CommandLine& line) {
  int status = 0;
  switch (line.command) {
  case Command::Calculate:
    return calculate(line);
  case Command::Check: {
    const std::optional<int> id = idArgument(line);
    if (!id) return userExitNoModel;
    Case theCase{Handle(*id)};
    // Case::check returns 0 for refused inputs as well, so the command then still answers with the
    // id.
    return idOr(theCase.check(), *id);
  }
  case Command::Duplicate:
    return duplicateCase(line);
  case Command::Homotopy: {
    const std::optional<int> id = idArgument(line);
    return id ? homotopyCommand(*id) : userExitNoModel;
  }
  case Command::Sensitivity: {
    const std::optional<int> id = idArgument(line);
    return id ? sensitivityCommand(*id) : userExitNoModel;
  }
  case Command::New:
    return newCase(line);
  case Command::Purge:
    return purge();
  case Command::Remove:
    return removeCase(line);
  case Command::Txt:
    return exportText(line);
  case Command::Enumerators:
    writeListing(enumerators(status));
    return 0;
  case Command::Types:
    writeListing(types(status));
    return 0;
  case Command::Xml: {
    const std::optional<int> id = idArgument(line);
    if (!id) return userExitNoModel;
    Case theCase{Handle(*id)};
    // The "xml" row takes exactly two arguments, so arguments[1] exists.
    return theCase.exportXml(line.arguments[1]);
  }
  }
  // Each case above returns, so this is reached only by a command value that none of them names.
  return userExitCommandLine;
}

} // namespace

// A known word with a wrong argument count matches nothing: "xml 7" gives none, and the front end
// prints the usage.
std::optional<CommandLine> matchCommandLine(int argc, const char* const argv[]) {
  if (argc < 2) return std::nullopt;
  const std::string_view word = argv[1];
  const int count = argc - 2;
  for (const Row& row : commandTable) {
    // No word in the table begins with another one, so the order does not matter yet. A new word
    // that extends an existing one, with overlapping argument counts, must stand before it or the
    // shorter word takes its commands.
    if (count < row.minArguments || count > row.maxArguments || !startsWith(word, row.word)) {
      continue;
    }
    CommandLine line{row.command, false, false, {}};
    if (row.command == Command::Calculate) {
      // At most one of the two flags is set, as both look at the text right after "calculate". Any
      // other ending, as in "calculatefast", is a plain calculation.
      line.test = startsWith(word, "calculatetest");
      line.check = startsWith(word, "calculatecheck");
    }
    for (int i = 2; i < argc; ++i)
      line.arguments.emplace_back(argv[i]);
    return line;
  }
  return std::nullopt;
}

// Reads as far as the digits go, after optional blanks and one sign: " -12abc" gives -12, and
// "abc" or a lone sign gives 0. Numbers out of range end at the nearest int limit.
int leadingInteger(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i]))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
    // Capping at each digit keeps the next multiplication by ten within long long. The cap is one
    // above INT_MAX because its negation is INT_MIN, so the lower end needs no check of its own; a
    // positive value is brought down to INT_MAX below.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int>(value);
}

// Unlike leadingInteger, this takes the whole text or nothing: "12a", " 12", "" and "-" give none,
// while "+12" gives 12 and "-5" gives -5.
std::optional<int> parseId(const std::string& text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == text.size()) return std::nullopt;
  long long value = 0;
  for (std::size_t k = i; k < text.size(); ++k) {
    if (!isDigit(text[k])) return std::nullopt;
    value = value * 10 + (text[k] - '0');
    // One above INT_MAX must pass here, since with a minus sign it is INT_MIN. Without the sign
    // the range check below refuses it. Stopping early also keeps long digit strings from
    // overflowing.
    if (value > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
  }
  // The text is not empty here: an empty one has already returned above.
  if (text[0] == '-') value = -value;
  if (value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

int runCommand(const CommandLine& line) {
  // The stores a command opens one after the other (the handle, the case,
  // its update) share one connection.
  const PersistencyOdbc::ConnectionReuse connectionReuse;
  // The reuse object is declared outside the try block, so it outlives the command's stores and
  // the reporting of an exception.
  try {
    return runCommandUnguarded(line);
  } catch (...) {
    detail::reportCurrentException("commandLineMain");
    return userExitCaseError;
  }
}

// Echoes the arguments, program name included, separated by blanks and ahead of the usage lines.
// Control characters are escaped, so an argument with a newline cannot break up the message.
std::string usageText(int argc, const char* const argv[]) {
  std::string text = "Incorrect command line parameters: ";
  for (int i = 0; i < argc; ++i) {
    if (i > 0) text += ' ';
    text += Vurex::Utility::escapeControlCharacters(argv[i]);
  }
  text += '\n';
  for (const char* line : usageLines) {
    text += line;
    text += '\n';
  }
  return text;
}

} // namespace Vurex::User
