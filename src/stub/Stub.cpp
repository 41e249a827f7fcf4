// setupstub: a program at the front of a packed installer that starts a Setup.exe. It does
// the packed file's unpacking (Unpack.h) into a private folder under the temporary folder,
// with the package's own Setup.exe among the first entries, runs that Setup.exe from there
// (so that (SourceDir) is that folder) while the rest is unpacked on a thread, waits for it,
// removes the folder and ends with Setup.exe's exit code. setupfront, which is Setup itself
// with the unpacking built in, does the same in one process.
//
// Small on purpose: no C++ exceptions or library, wide functions throughout (any system
// locale), KERNEL32 at start; USER32 and ADVAPI32 are delay-loaded after the DLL search is
// restricted to the system folder.
#include <windows.h>

#include "Unpack.h"

namespace {

using namespace unpack;

const int kExitStart = 4;  // Setup.exe could not be started
const wchar_t kStartFailed[] = L"无法启动安装程序 Setup.exe（错误 %u）。";

int Run() {
  TPackedRun packed;
  const int prepared = packed.Prepare(false);
  if (prepared != 0) return prepared;
  const wchar_t* folder = packed.Folder();
  wchar_t setup[kPath + 1];
  wchar_t command[kPath + 3] = L"\"";
  BOOL started = lstrlenW(folder) + 10 < static_cast<int>(kPath);
  if (started) {
    lstrcpyW(setup, folder);
    lstrcatW(setup, L"\\Setup.exe");
    lstrcatW(command, setup);
    lstrcatW(command, L"\"");
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // Setup.exe learns of the unpacking from a variable only this program sets for it.
  if (packed.RestPending()) SetEnvironmentVariableW(L"TAVRICK_UNPACKING", packed.FolderName());
  if (started)
    started = CreateProcessW(setup, command, nullptr, nullptr, FALSE, 0, nullptr, folder, &startup, &process);
  const DWORD startError = GetLastError();
  SetEnvironmentVariableW(L"TAVRICK_UNPACKING", nullptr);
  DWORD exitCode = kExitStart;
  if (started) {
    THandle thread(process.hThread);
    THandle child(process.hProcess);
    // The rest is unpacked once Setup.exe waits for the user on its first page (or has not
    // come so far in a few seconds), while the user reads it.
    if (packed.RestPending()) {
      WaitForInputIdle(child.Get(), 5000);
      packed.Go();
    }
    WaitForSingleObject(child.Get(), INFINITE);
    if (!GetExitCodeProcess(child.Get(), &exitCode)) exitCode = kExitStart;
  }
  packed.Finish();
  if (!started) Box(kStartFailed, startError);
  return static_cast<int>(exitCode);
}

// Not in the headers of the oldest systems the program builds for.
const DWORD kSearchSystem32 = 0x00000800;       // LOAD_LIBRARY_SEARCH_SYSTEM32
const DWORD kSafeSearchMode = 0x00000001;       // BASE_SEARCH_PATH_ENABLE_SAFE_SEARCHMODE
const DWORD kSearchModePermanent = 0x00008000;  // BASE_SEARCH_PATH_PERMANENT

template <typename Function>
Function KernelFunction(const char* name) {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  return kernel ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(kernel, name))) : nullptr;
}

}  // namespace

// Before anything else of the program's own runs: the DLL search restricted to the system
// folder, so that no DLL beside the installer (a downloads folder) is ever loaded.
static void RestrictDllSearchAtStart() {
  typedef BOOL(WINAPI * SetDllDirectoryFn)(LPCWSTR);
  if (auto setDllDirectory = KernelFunction<SetDllDirectoryFn>("SetDllDirectoryW")) setDllDirectory(L"");
  typedef BOOL(WINAPI * SetSearchPathModeFn)(DWORD);
  if (auto setSearchPathMode = KernelFunction<SetSearchPathModeFn>("SetSearchPathMode"))
    setSearchPathMode(kSafeSearchMode | kSearchModePermanent);
  typedef BOOL(WINAPI * SetDefaultDllDirectoriesFn)(DWORD);
  if (auto setDefault = KernelFunction<SetDefaultDllDirectoriesFn>("SetDefaultDllDirectories"))
    setDefault(kSearchSystem32);
}

// The program's entry point. The stub has no C run-time start-up code: it uses nothing that
// code prepares (no arguments, no static constructors, no thread-local data, no exceptions),
// and leaving it out keeps the stub, which every packed file carries uncompressed, smaller.
extern "C" void StubStart() {
  RestrictDllSearchAtStart();
  ExitProcess(static_cast<UINT>(Run()));
}
