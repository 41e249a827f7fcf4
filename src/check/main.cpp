// setupcheck: the package checker's program (the command line is Cli.h's).
#include <cstdio>

#include "Cli.h"

#ifdef SETUPCHECK_RESTRICT_DLLS
#include "SystemDlls.h"
// Before any other initialisation of the program's own, so that no DLL is loaded by name
// before the search is restricted to the system folder.
__attribute__((constructor(101))) static void RestrictDllSearchAtStart() { RestrictDllSearch(); }
#endif

int main(int argc, char** argv) { return RunSetupCheck(argc, argv, stdout, stderr); }
