/*
 * Finds the user's and the system's ODBC ini files, preferring environment variables over the home
 * directory and the built-in path.
 */
#include "vurex/persistency/OdbcIniFiles.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace OdbcIniFiles {

std::string user() {
  const char* ini = std::getenv("ODBCINI");
  // A variable set to nothing counts as unset.
  if (ini != nullptr && *ini != '\0') return ini;
  const passwd* entry = getpwuid(getuid());
  const std::string home = entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "/home";
  return home + "/.odbc.ini";
}

std::string system() {
  if (const char* directory = std::getenv("ODBCSYSINI"))
    return std::string(directory) + "/odbc.ini";
  return VUREX_ODBC_SYSTEM_INI;
}

} // namespace OdbcIniFiles
