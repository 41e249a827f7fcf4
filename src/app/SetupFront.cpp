// setupfront: Setup with a packed installer's unpacking in front of its wizard, the program at
// the front of every packed file. When its own file carries an archive (Unpack.h) it checks
// it, unpacks Resource\ and the first pages' texts into a private folder under the temporary
// folder and runs the wizard in this process on that folder, so that (SourceDir) is the
// folder and every package works unchanged; the rest is unpacked on a thread once the first
// page waits for the user, and the Install press waits for it (Unpacking.cpp). When the
// wizard has ended the folder is removed and the program ends with the wizard's exit code.
// Without an archive it is Setup.exe: the package is the folder that holds it.
#include <windows.h>

#include "SysText.h"
#include "SystemDlls.h"
#include "Unpack.h"
#include "frmMain.h"

#include <cstdlib>

// As in Setup.cpp: an uncaught exception ends the program at once, without the library's
// handler and its name demangler.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

// Before any other initialisation of the program's own, so that no DLL is loaded by name
// before the search is restricted.
__attribute__((constructor(101))) static void RestrictDllSearchAtStart() { RestrictDllSearch(); }

namespace {

void StartRest(void* packed) { static_cast<unpack::TPackedRun*>(packed)->Go(); }

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  unpack::TPackedRun packed;
  const int prepared = packed.Prepare(true);
  if (prepared == unpack::TPackedRun::kNotPacked) return RunInstallerWizard();
  if (prepared != 0) return prepared;

  // The folder fits code page 936, the wizard's (the unpacking chose it so).
  TWizardStart start;
  start.PackageDir = SystemPathText(WideOf(packed.Folder())) + "\\";
  start.FirstIdle = StartRest;
  start.Context = &packed;
  // The Install press learns of the unpacking from this variable (and clears it).
  if (packed.RestPending()) SetEnvironmentVariableW(L"TAVRICK_UNPACKING", packed.FolderName());
  // The folder is the current one while the wizard runs, as for a Setup.exe started in the
  // package; left before it is removed.
  wchar_t previous[unpack::kPath + 1];
  const DWORD n = GetCurrentDirectoryW(unpack::kPath + 1, previous);
  SetCurrentDirectoryW(packed.Folder());
  const int code = RunInstallerWizard(start);
  SetEnvironmentVariableW(L"TAVRICK_UNPACKING", nullptr);
  if (n == 0 || n > unpack::kPath || !SetCurrentDirectoryW(previous)) {
    wchar_t temp[unpack::kPath + 1];
    const DWORD t = GetTempPathW(unpack::kPath + 1, temp);
    if (t > 0 && t <= unpack::kPath) SetCurrentDirectoryW(temp);
  }
  packed.Finish();
  return code;
}
