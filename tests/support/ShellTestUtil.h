// Shell test helpers: registry values set for one test and put back afterwards, and the
// contents of a shortcut file read back through the shell's own link object.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <string>

#include "ComPtr.h"
#include "RegTestKey.h"

const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kUserShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
// A registry value set for one test and put back as it was afterwards (removed when it was
// missing).
class TSavedValue {
public:
  TSavedValue(HKEY root, std::string key, std::string name)
      : FRoot(root), FKey(std::move(key)), FName(std::move(name)),
        FOld(ReadRaw(root, FKey, FName)) {}
  ~TSavedValue() {
    if (FOld.rc == ERROR_SUCCESS) {
      WriteRaw(FRoot, FKey, FName, FOld.type, FOld.bytes);
    } else {
      Delete();
    }
  }
  TSavedValue(const TSavedValue&) = delete;
  TSavedValue& operator=(const TSavedValue&) = delete;

  void Set(const std::string& text) {
    WriteRaw(FRoot, FKey, FName, REG_SZ, std::string(text.c_str(), text.size() + 1));
  }
  void Delete() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(FRoot, FKey.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueA(key, FName.c_str());
    RegCloseKey(key);
  }

private:
  HKEY FRoot;
  std::string FKey, FName;
  RawValue FOld;
};

// The user's Programs and Desktop shell folders pointed at "Programs" and "Desktop" under
// dir (which ends with a backslash) for one test, and put back afterwards. Both keys are set:
// Wine rewrites Shell Folders' Desktop from User Shell Folders whenever a shortcut is made.
class TRedirectedShellFolders {
public:
  explicit TRedirectedShellFolders(const std::string& dir)
      : FPrograms(HKEY_CURRENT_USER, kShellFolders, "Programs"),
        FDesktop(HKEY_CURRENT_USER, kShellFolders, "Desktop"),
        FUserDesktop(HKEY_CURRENT_USER, kUserShellFolders, "Desktop") {
    CreateDirectoryA((dir + "Programs").c_str(), nullptr);
    CreateDirectoryA((dir + "Desktop").c_str(), nullptr);
    FPrograms.Set(dir + "Programs");
    FDesktop.Set(dir + "Desktop");
    FUserDesktop.Set(dir + "Desktop");
  }

private:
  TSavedValue FPrograms, FDesktop, FUserDesktop;
};

// What a shortcut file holds, read back through the shell's own link object.
struct TLinkInfo {
  bool loaded = false;
  std::string path;
  std::string workDir;
};

inline TLinkInfo ReadLink(const std::string& file) {
  TLinkInfo info;
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  {
    TComPtr<IShellLinkA> link;
    TComPtr<IPersistFile> persist;
    wchar_t wide[MAX_PATH * 2] = {};
    MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH * 2);
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IShellLinkA, reinterpret_cast<void**>(link.Receive()))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile,
                                       reinterpret_cast<void**>(persist.Receive()))) &&
        SUCCEEDED(persist->Load(wide, STGM_READ))) {
      char buffer[MAX_PATH * 2] = {};
      info.loaded = true;
      link->GetPath(buffer, sizeof buffer, nullptr, SLGP_RAWPATH);
      info.path = buffer;
      buffer[0] = '\0';
      link->GetWorkingDirectory(buffer, sizeof buffer);
      info.workDir = buffer;
    }
  }
  if (SUCCEEDED(init)) CoUninitialize();
  return info;
}
