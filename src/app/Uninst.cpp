// Uninst: the uninstaller's entry point. Undoes the installation recorded in Uninst.log of
// its own folder, or of the folder given as its only argument.
#include <windows.h>

#include <cstdlib>

#include "SysText.h"
#include "SystemDlls.h"
#include "UninstProgram.h"

// As in Setup.exe: an exception that nothing catches ends the program without the library's
// console handler and its name demangler.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

// Before any other initialisation of the program's own, so that no DLL is loaded by name
// before the search is restricted.
__attribute__((constructor(101))) static void RestrictDllSearchAtStart() { RestrictDllSearch(); }

// The command line in UTF-16 on the NT family, where a folder may be named in characters that
// the system's code page lacks.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return RunUninstaller(WideApi() ? GetCommandLineW() : WStr(SystemWide(GetCommandLineA())));
}
