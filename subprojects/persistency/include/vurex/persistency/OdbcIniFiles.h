#pragma once
// The ini files in which unixODBC's driver manager looks a data source up,
// named in the message of a failed connection.

#include <string>

namespace OdbcIniFiles {

// The user's: $ODBCINI when set and not empty, else .odbc.ini in the home
// directory of the password database (the driver manager ignores HOME).
std::string user();

// The system's: odbc.ini in $ODBCSYSINI when set, else the one unixODBC
// was built with.
std::string system();

} // namespace OdbcIniFiles
