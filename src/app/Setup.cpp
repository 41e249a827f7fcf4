// Setup: the program's entry point. Creates the wizard form as the application's main form
// and runs the message loop until that form closes.
#include <windows.h>

#include "SystemDlls.h"
#include "frmMain.h"

#include <cstdlib>

// An exception that nothing catches ends the program at once. The library's own handler
// would print the exception's type to a console this program does not have, and would bring
// the C++ name demangler (about 45 KB) into the executable.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

// Before any other initialisation of the program's own, so that no DLL is loaded by name
// before the search is restricted.
__attribute__((constructor(101))) static void RestrictDllSearchAtStart() { RestrictDllSearch(); }

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return RunInstallerWizard(); }
