// The system's list of files to delete or rename at the next restart, as MoveFileEx with
// MOVEFILE_DELAY_UNTIL_REBOOT records it: pairs of "\??\<path>" and the new name ("" for a
// deletion) in Session Manager's PendingFileRenameOperations.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "RegTestKey.h"

inline const char* PendingRenamesKey() {
  return "System\\CurrentControlSet\\Control\\Session Manager";
}

// The names of the list, in order.
inline std::vector<std::string> PendingRenames() {
  std::vector<std::string> names;
  const RawValue raw = ReadRaw(HKEY_LOCAL_MACHINE, PendingRenamesKey(), "PendingFileRenameOperations");
  if (raw.type != REG_MULTI_SZ) return names;
  size_t start = 0;
  while (start < raw.bytes.size()) {
    const size_t end = raw.bytes.find('\0', start);
    if (end == std::string::npos) break;
    names.push_back(raw.bytes.substr(start, end - start));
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
  std::string kept;
  const std::string prefix = "\\??\\" + folder;
  for (size_t i = 0; i + 1 < names.size(); i += 2) {
    if (names[i].size() >= prefix.size() &&
        lstrcmpiA(names[i].substr(0, prefix.size()).c_str(), prefix.c_str()) == 0) {
      continue;
    }
    kept += names[i] + '\0' + names[i + 1] + '\0';
  }
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, PendingRenamesKey(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
    return;
  if (kept.empty()) {
    RegDeleteValueA(key, "PendingFileRenameOperations");
  } else {
    kept += '\0';
    RegSetValueExA(key, "PendingFileRenameOperations", 0, REG_MULTI_SZ,
                   reinterpret_cast<const BYTE*>(kept.data()), static_cast<DWORD>(kept.size()));
  }
  RegCloseKey(key);
}
