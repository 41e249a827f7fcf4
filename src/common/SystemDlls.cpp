#include "SystemDlls.h"

#include <string>

#include "InstCodes.h"
#include "SysText.h"

namespace {

// Not in the headers of the oldest systems the program builds for.
const DWORD kSearchSystem32 = 0x00000800;       // LOAD_LIBRARY_SEARCH_SYSTEM32
const DWORD kSafeSearchMode = 0x00000001;       // BASE_SEARCH_PATH_ENABLE_SAFE_SEARCHMODE
const DWORD kSearchModePermanent = 0x00008000;  // BASE_SEARCH_PATH_PERMANENT

bool gRestricted = false;

template <typename Function>
Function KernelFunction(const char* name) {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(kernel, name)));
}

}  // namespace

bool RestrictDllSearch() {
  // Older systems: at least the current folder leaves the search.
  typedef BOOL(WINAPI * SetDllDirectoryFn)(LPCSTR);
  if (auto setDllDirectory = KernelFunction<SetDllDirectoryFn>("SetDllDirectoryA"))
    setDllDirectory("");
  // Files searched for by name (SearchPath) look in the current folder last.
  typedef BOOL(WINAPI * SetSearchPathModeFn)(DWORD);
  if (auto setSearchPathMode = KernelFunction<SetSearchPathModeFn>("SetSearchPathMode"))
    setSearchPathMode(kSafeSearchMode | kSearchModePermanent);
  // Windows 8 and later, and Vista or 7 with update KB2533623: every later load, also
  // those the system's own DLLs make, searches the system folder only.
  typedef BOOL(WINAPI * SetDefaultDllDirectoriesFn)(DWORD);
  if (auto setDefault = KernelFunction<SetDefaultDllDirectoriesFn>("SetDefaultDllDirectories"))
    gRestricted = setDefault(kSearchSystem32) != FALSE;
  // DLLs that the system's own DLLs load late by name, loaded now from the system folder so
  // that such a load finds them loaded: Wine resolves its DLLs' delay imports without the
  // restriction above (the themed controls' msimg32.dll would be taken from the program's
  // folder).
  LoadSystemLibrary("msimg32.dll");
  return gRestricted;
}

HMODULE LoadSystemLibrary(const char* name) {
  if (gRestricted) return LoadLibraryA(name);
  // The system folder in UTF-16 on the NT family: its name need not be held by any code page.
  if (WideApi()) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    TWideText path = WideOf(folder, length);
    if (path.back() != u'\\') path += u'\\';
    path += Cp936ToWide(name);
    return LoadLibraryW(WStr(path));
  }
  char folder[MAX_PATH];
  const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  std::string path(folder, length);
  if (!EndsWithChar(path, '\\')) path += '\\';
  path += name;
  return LoadLibraryA(path.c_str());
}
