#pragma once
// The kernel program's exit statuses besides the ids of successful commands.

enum UserExitCode : int {
  userExitCommandLine = -1, // no command matched
  userExitNoModel = -81,    // the case holds no model
  userExitCaseError = -84,  // a case operation failed
  userExitStoreError = -93, // creation, duplication, removal or purge failed
};
