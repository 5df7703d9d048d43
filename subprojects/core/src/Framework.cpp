#include "vurex/core/Framework.h"

#include "vurex/components/ListComponents.h"
#include "vurex/core/LockTable.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/value/Active.h"

namespace {

// Runs before the program's entry: globalVerbosity, the credits list and the
// framework's entry exist before any other static initialiser of the core
// uses them, and until the process ends.
const LibraryRegistry::Guard libraryRegistryGuard;

// Further start-up state of the core, built here before the program's entry
// when the code that owns it arrives (each by its own reference-counted
// initialiser or static object, destroyed in reverse order at exit):
//   - the name-keyed registry of flow-pattern creators (ObjectFactory0) and
//     the registration of the flow patterns;
//   - the two iteration histories ("Sequential iterations" and
//     "Simultaneous iterations").

int frameworkInitialized = 0; // 0 or 1

} // namespace

// The precedence lock table of the task graph (MAXLOCKS flags): constant-
// initialised, every flag clear and no lock number handed out, so it exists
// before any static initialiser runs and costs nothing at start-up.
constinit LockTable precedenceLockTable;

bool initializeFramework() {
  if (frameworkInitialized > 0) return false;
  frameworkInitialized = 1;
  globalVerbosity = 2;
  pushActiveState(0);
  LibraryRegistry::printBanner();
  strict_ro = true;
  return true;
}

bool uninitializeFramework() {
  if (frameworkInitialized == 0) return false;
  frameworkInitialized = 0;
  components.clear();
  popActiveState();
  return true;
}
