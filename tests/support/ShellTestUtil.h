// Shell test helpers: registry values set for one test and put back afterwards, and the
// contents of a shortcut file read back through the shell's own link object.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <string>

#include "ComPtr.h"
#include "RegTestKey.h"
#include "Wide.h"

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
  // A text that code page 936 may not hold, given in UTF-16.
  void SetWide(const std::u16string& text) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(FRoot, WPtr(W936(FKey)), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return;
    RegSetValueExW(key, WPtr(W936(FName)), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * 2));
    RegCloseKey(key);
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
    CreateDirectoryW(WPtr(W936(dir + "Programs")), nullptr);
    CreateDirectoryW(WPtr(W936(dir + "Desktop")), nullptr);
    FPrograms.Set(dir + "Programs");
    FDesktop.Set(dir + "Desktop");
    FUserDesktop.Set(dir + "Desktop");
  }

private:
  TSavedValue FPrograms, FDesktop, FUserDesktop;
};

// What a shortcut file holds, read back through the shell's own link object in UTF-16; the
// paths as code page 936 ("?" for what it lacks) and as the link holds them.
struct TLinkInfo {
  bool loaded = false;
  std::string path;
  std::string workDir;
  std::u16string widePath;
  std::u16string wideWorkDir;
  // The target as the link's item ID list names it. Wine saves the link's own path in the
  // system's code page, so on a system of another code page than the target's name "widePath"
  // reads back with "?"; the item ID list keeps the name whole.
  std::u16string idListPath;
};

inline TLinkInfo ReadLinkWide(const std::u16string& file) {
  TLinkInfo info;
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  {
    TComPtr<IShellLinkW> link;
    TComPtr<IPersistFile> persist;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IShellLinkW, reinterpret_cast<void**>(link.Receive()))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile,
                                       reinterpret_cast<void**>(persist.Receive()))) &&
        SUCCEEDED(persist->Load(WPtr(file), STGM_READ))) {
      wchar_t buffer[MAX_PATH * 2] = {};
      info.loaded = true;
      link->GetPath(buffer, MAX_PATH * 2, nullptr, SLGP_RAWPATH);
      info.widePath = reinterpret_cast<const char16_t*>(buffer);
      buffer[0] = L'\0';
      link->GetWorkingDirectory(buffer, MAX_PATH * 2);
      info.wideWorkDir = reinterpret_cast<const char16_t*>(buffer);
      info.path = Cp936Of(info.widePath);
      info.workDir = Cp936Of(info.wideWorkDir);
      LPITEMIDLIST idList = nullptr;
      if (SUCCEEDED(link->GetIDList(&idList)) && idList != nullptr) {
        buffer[0] = L'\0';
        if (SHGetPathFromIDListW(idList, buffer)) {
          info.idListPath = reinterpret_cast<const char16_t*>(buffer);
        }
        CoTaskMemFree(idList);
      }
    }
  }
  if (SUCCEEDED(init)) CoUninitialize();
  return info;
}

inline TLinkInfo ReadLink(const std::string& file) { return ReadLinkWide(W936(file)); }
