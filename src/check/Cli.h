// setupcheck's command line: checks a package (the folder holding Resource\) before it ships,
// and shows the plan of its installation and the Uninst.log that Setup.exe will write.
//   setupcheck [options] PACKAGE
#pragma once

#include <cstdio>

// Runs the command; diagnostics, plan and summary go to out, usage and failures to err.
// Returns the exit status: 0 clean, 1 errors (or warnings with --werror), 2 usage or
// unreadable package.
int RunSetupCheck(int argc, char** argv, std::FILE* out, std::FILE* err);
