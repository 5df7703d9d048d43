#pragma once
// Sanitizer builds of the test programs that talk to ODBC: the driver manager
// and the drivers keep a few process-wide allocations until the process ends,
// which the leak checker would report at every exit. The drivers are kept
// loaded (a driver unloaded with its last connection can no longer be named in
// a report) and their allocations are suppressed; the kernel's own stay
// checked. The SQLite driver loads the installer library (libodbcinst) for its
// connection and unloads it with that connection, taking the driver manager's
// cached settings with it, so that library is kept loaded as well. Include this
// header in exactly one source file of a program.

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

#include <string>

namespace {
const bool odbcDriversPinned = [] {
  dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
  for (const char* driver : {"libsqlite3odbc.so", "psqlodbcw.so"}) {
    for (const char* dir : {"", "/usr/lib/x86_64-linux-gnu/odbc/", "/usr/lib/odbc/"}) {
      if (dlopen((std::string(dir) + driver).c_str(), RTLD_NOW | RTLD_NODELETE) != nullptr) break;
    }
  }
  return true;
}();
} // namespace

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libodbc.so\nleak:libodbcinst.so\nleak:libsqlite3odbc\nleak:psqlodbcw.so\n"
         "leak:libpq.so\n";
}
#endif
