/*
 * Keeps each install record in a registry value whose key RecordKey derives from the folder.
 * Loading, saving and deleting therefore meet only when their folder texts give the same
 * InstallRecordName. Deleting also clears away the parent keys once they are empty.
 */
#include "InstallRecordStore.h"

#include <windows.h>

#include "Registry.h"
#include "SysFiles.h"
#include "UninstPlan.h"

const char kInstallRecordsKey[] = "Software\\Tavrick\\Installs";

namespace {
const char kRecordValue[] = "Record";

std::string RecordKey(const std::string& folder) {
  return std::string(kInstallRecordsKey) + "\\" + InstallRecordName(folder);
}

// Deletes a key when it has neither subkeys nor values.
bool DeleteIfEmpty(const std::string& path) {
  HKEY opened = nullptr;
  if (SysRegOpenKeyEx(HKEY_LOCAL_MACHINE, path, KEY_READ, opened) != ERROR_SUCCESS) return false;
  DWORD subkeys = 1, values = 1;
  {
    // The inner block ends the handle's life before the key is deleted below.
    TRegKeyHandle key(opened);
    if (RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                         &values, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
      return false;
    }
  }
  // The values must be counted too: Windows refuses to delete a key with subkeys, but deletes one
  // with values along with them.
  return subkeys == 0 && values == 0 && SysRegDeleteKey(HKEY_LOCAL_MACHINE, path) == ERROR_SUCCESS;
}
}  // namespace

std::string LongFolderPath(const std::string& folder) {
  const std::string path = NormalizeUninstPath(folder);
  const std::string longPath = SysGetLongPathName(path);
  return longPath.empty() ? path : NormalizeUninstPath(longPath);
}

TRecordState LoadInstallRecord(const std::string& folder, TInstallRecord& record) {
  HKEY opened = nullptr;
  if (SysRegOpenKeyEx(HKEY_LOCAL_MACHINE, RecordKey(folder), KEY_READ, opened) != ERROR_SUCCESS) {
    return rsMissing;
  }
  TRegKeyHandle key(opened);
  DWORD type = REG_NONE;
  std::string data;
  // A key without the value counts as missing, like no key at all; another read error, a type
  // other than REG_BINARY or bytes that do not parse count as damaged.
  const LONG rc = SysRegQueryRaw(key.Get(), kRecordValue, type, data);
  if (rc == ERROR_FILE_NOT_FOUND) return rsMissing;
  if (rc != ERROR_SUCCESS || type != REG_BINARY || !ParseInstallRecord(data, record)) {
    return rsDamaged;
  }
  return rsRead;
}

bool SaveInstallRecord(const std::string& folder, const TInstallRecord& record) {
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  // Passing true creates the key when the folder has no record yet.
  if (!reg.OpenKey(RecordKey(folder), true)) return false;
  const std::string text = FormatInstallRecord(record);
  return SysRegSetRaw(reg.CurrentKey(), kRecordValue, REG_BINARY, text) == ERROR_SUCCESS;
}

void DeleteInstallRecord(const std::string& folder) {
  const std::string key = RecordKey(folder);
  HKEY opened = nullptr;
  if (SysRegOpenKeyEx(HKEY_LOCAL_MACHINE, key, KEY_SET_VALUE, opened) == ERROR_SUCCESS) {
    TRegKeyHandle handle(opened);
    SysRegDeleteValue(handle.Get(), kRecordValue);
  }
  // Works from the innermost key outwards, since a parent is empty only after its child has gone.
  // With records for two folders, deleting one leaves the other's subkey, so the shared key stays
  // and the key above it is not tried.
  DeleteIfEmpty(key);
  if (DeleteIfEmpty(kInstallRecordsKey)) DeleteIfEmpty("Software\\Tavrick");
}
