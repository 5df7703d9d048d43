#pragma once
// The kernel program's command line: one command per run, named by the first
// argument, with the exit status of the command (the object's id or 0 on
// success, a negative code on failure; see UserExitCode).
//
// The kernel program hands its own start-up and exit path to
// commandLineMain, which starts the kernel before it looks at the arguments
// and leaves through the exit path on every path.

#include "vurex/user/UserExitCode.h"

#include <optional>
#include <string>
#include <vector>

// The kernel program's start-up and exit path.
struct KernelLifecycle {
  void (*initialize)();     // registers the kernel's types and components
  void (*exit)(int status); // shuts the kernel down and ends the process
};

// Starts the kernel, performs the command of argv[1..] and ends the process
// through the kernel's exit path.
[[noreturn]] int commandLineMain(int argc, char* argv[], const KernelLifecycle& kernel);

namespace Vurex::User {

// The rows of the command table, in the order they are tried.
enum class Command {
  Calculate,
  Check,
  Duplicate,
  Homotopy,
  New,
  Purge,
  Remove,
  Sensitivity,
  Txt,
  Enumerators,
  Types,
  Xml
};

// A command line matched against the command table.
struct CommandLine {
  Command command;
  bool test = false;                  // "calculatetest..."
  bool check = false;                 // "calculatecheck..."
  std::vector<std::string> arguments; // the arguments after the command word
};

// The first row whose command word is a prefix of argv[1] and whose window
// holds the number of further arguments; none when no row matches.
std::optional<CommandLine> matchCommandLine(int argc, const char* const argv[]);

// The leading integer of a text: blanks skipped, an optional sign, the
// digits up to the first other character; 0 without digits. Values beyond
// the 32-bit range saturate.
int leadingInteger(const std::string& text);

// The id a command-line argument names: an optional sign and decimal digits,
// nothing else, within the 32-bit range; none for any other text.
std::optional<int> parseId(const std::string& text);

// Performs a matched command and returns its status; never throws.
int runCommand(const CommandLine& commandLine);

// "Incorrect command line parameters: ..." (the arguments with their control
// characters escaped) and the usage lines.
std::string usageText(int argc, const char* const argv[]);

} // namespace Vurex::User
