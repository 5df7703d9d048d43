// The program's front end, apart from the command table so that the table
// can be used without the kernel's start-up and exit functions.

#include <csignal>
#include <iostream>
#include <optional>

#include "Support.h"
#include "vurex/persistency/NodeFactory.h" // counts in the node factory storage
#include "vurex/user/CommandLine.h"
#include "vurex/utility/LibraryRegistry.h"
#include "vurex/value/Active.h" // counts in the differentiation state

namespace {
// The front end takes part in the reference-counted start-up of the shared
// state, so it exists before the entry whatever the link order.
const LibraryRegistry::Guard libraryRegistryGuard;
} // namespace

int commandLineMain(int argc, char* argv[]) {
  // A reader that went away must not end the process silently: with SIGPIPE
  // ignored a write to a closed pipe fails and the command reports it.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    initializeKernel();
  } catch (...) {
    Vurex::User::detail::reportCurrentException("commandLineMain");
    exitKernel(userExitCommandLine);
  }
  const std::optional<Vurex::User::CommandLine> line = Vurex::User::matchCommandLine(argc, argv);
  if (!line) {
    std::cerr << Vurex::User::usageText(argc, argv) << std::flush;
    exitKernel(userExitCommandLine);
  }
  exitKernel(Vurex::User::runCommand(*line));
}
