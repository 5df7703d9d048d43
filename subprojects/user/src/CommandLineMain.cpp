// The program's front end, apart from the command table so that the table
// can be used without the kernel's start-up and exit functions.

#include <cstdlib>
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

namespace {
[[noreturn]] void leave(const KernelLifecycle& kernel, int status) {
  kernel.exit(status);
  std::abort(); // the kernel's exit path ends the process
}
} // namespace

int commandLineMain(int argc, char* argv[], const KernelLifecycle& kernel) {
  try {
    kernel.initialize();
  } catch (...) {
    Vurex::User::detail::reportCurrentException("commandLineMain");
    leave(kernel, userExitCommandLine);
  }
  const std::optional<Vurex::User::CommandLine> line = Vurex::User::matchCommandLine(argc, argv);
  if (!line) {
    std::cerr << Vurex::User::usageText(argc, argv) << std::flush;
    leave(kernel, userExitCommandLine);
  }
  leave(kernel, Vurex::User::runCommand(*line));
}
