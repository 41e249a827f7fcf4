// The system's list of files to delete or rename at the next restart, as MoveFileEx with
// MOVEFILE_DELAY_UNTIL_REBOOT records it: pairs of "\??\<path>" and the new name ("" for a
// deletion) in Session Manager's PendingFileRenameOperations.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "RegTestKey.h"
#include "Wide.h"

inline const char* PendingRenamesKey() {
  return "System\\CurrentControlSet\\Control\\Session Manager";
}

// The names of the list, in order, as texts of code page 936 (read in UTF-16, so the names
// mean the same on every system code page).
inline std::vector<std::string> PendingRenames() {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, WPtr(W936(PendingRenamesKey())), 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS)
    return names;
  DWORD type = 0, size = 0;
  std::u16string raw;
  if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, nullptr, &size) ==
          ERROR_SUCCESS &&
      type == REG_MULTI_SZ) {
    raw.assign(size / 2 + 1, u'\0');
    RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type,
                     reinterpret_cast<BYTE*>(&raw[0]), &size);
    raw.resize(size / 2);
  }
  RegCloseKey(key);
  size_t start = 0;
  while (start < raw.size()) {
    const size_t end = raw.find(u'\0', start);
    if (end == std::u16string::npos) break;
    names.push_back(Cp936Of(raw.substr(start, end - start)));
    start = end + 1;
  }
  // The list ends with an empty name of its own.
  if (!names.empty() && names.back().empty() && names.size() % 2 == 1) names.pop_back();
  return names;
}

// True when the list deletes the path at the next restart.
inline bool DeletedAtRestart(const std::string& path) {
  const std::vector<std::string> names = PendingRenames();
  for (size_t i = 0; i + 1 < names.size(); i += 2) {
    if (lstrcmpiA(names[i].c_str(), ("\\??\\" + path).c_str()) == 0 && names[i + 1].empty()) {
      return true;
    }
  }
  return false;
}

// Removes the pairs whose source lies under the folder (for a test's clean-up).
inline void ForgetPendingRenames(const std::string& folder) {
  const std::vector<std::string> names = PendingRenames();
  std::u16string kept;
  const std::string prefix = "\\??\\" + folder;
  for (size_t i = 0; i + 1 < names.size(); i += 2) {
    if (names[i].size() >= prefix.size() &&
        lstrcmpiA(names[i].substr(0, prefix.size()).c_str(), prefix.c_str()) == 0) {
      continue;
    }
    kept += W936(names[i]) + u'\0' + W936(names[i + 1]) + u'\0';
  }
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, WPtr(W936(PendingRenamesKey())), 0, KEY_SET_VALUE, &key) !=
      ERROR_SUCCESS)
    return;
  if (kept.empty()) {
    RegDeleteValueW(key, L"PendingFileRenameOperations");
  } else {
    kept += u'\0';
    RegSetValueExW(key, L"PendingFileRenameOperations", 0, REG_MULTI_SZ,
                   reinterpret_cast<const BYTE*>(kept.data()),
                   static_cast<DWORD>(kept.size() * sizeof(char16_t)));
  }
  RegCloseKey(key);
}
