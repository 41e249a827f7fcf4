#include "Uninstaller.h"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <memory>

#include "Errors.h"
#include "FileUtils.h"
#include "Handle.h"
#include "InstCodes.h"
#include "ScriptSchema.h"
#include "SysPlatform.h"
#include "InstallRecordStore.h"
#include "Registry.h"
#include "Restart.h"
#include "Services.h"
#include "StatusWork.h"
#include "SysFiles.h"
#include "SysServices.h"
#include "SysText.h"
#include "TextFiles.h"

namespace {

const char kLogName[] = "Uninst.log";
// Summaries list this many notes; the rest are counted.
const size_t kShownNotes = 20;

HKEY RootOf(const std::string& name) {
  TRegistry reg;
  SetRootKeyByName(reg, name);
  return reg.RootKey();
}

std::string WithBackslash(std::string path) {
  if (!EndsWithChar(path, '\\')) path += '\\';
  return path;
}

// The long form of an existing path ("C:\PROGRA~1" is "C:\Program Files"), so that a short
// name cannot pass for another folder than the one it is; the path itself when it has none.
std::string LongPath(const std::string& path) {
  // Where code page 936 cannot hold the long form, the short one stays (SystemPathText).
  const std::string longPath = SysGetLongPathName(path);
  if (longPath.empty()) return path;
  return NormalizeUninstPath(longPath);
}

bool FolderIsEmpty(const std::string& folder) {
  TFindFile find(WithBackslash(folder) + "*");
  if (!find.Found()) return false;
  bool empty = true;
  do {
    const std::string& name = find.Name();
    if (name != "." && name != "..") empty = false;
  } while (empty && find.Next());
  return empty;
}

// An expanded text value of an open key, "" when missing.
std::string ReadExpanded(HKEY key, const char* name) { return SysRegQueryPath(key, name); }

// Every text value of a key, or with subkeys, the named value of each subkey.
void AddKeyFolders(std::vector<std::string>& folders, HKEY root, const char* path,
                   const char* subkeyValue) {
  HKEY opened = nullptr;
  if (SysRegOpenKeyEx(root, path, KEY_READ, opened) != ERROR_SUCCESS) return;
  TRegKeyHandle key(opened);
  std::string name;
  for (DWORD i = 0;; ++i) {
    const LONG rc = subkeyValue != nullptr ? SysRegEnumKey(key.Get(), i, name)
                                           : SysRegEnumValue(key.Get(), i, name);
    if (rc != ERROR_SUCCESS) break;
    if (subkeyValue == nullptr) {
      folders.push_back(ReadExpanded(key.Get(), name.c_str()));
      continue;
    }
    HKEY sub = nullptr;
    if (SysRegOpenKeyEx(key.Get(), name, KEY_READ, sub) != ERROR_SUCCESS) continue;
    TRegKeyHandle subKey(sub);
    folders.push_back(ReadExpanded(sub, subkeyValue));
  }
}

std::string EnvironmentFolder(const char* name) {
  if (!WideApi()) return SysGetEnvironmentVariable(name);
  // A folder, so taken like the system's other folders (SystemPathText).
  wchar_t buffer[MAX_PATH * 2];
  const DWORD length = GetEnvironmentVariableW(WStr(Cp936ToWide(name)), buffer, MAX_PATH * 2);
  if (length == 0 || length >= MAX_PATH * 2) return std::string();
  return SystemPathText(WideOf(buffer, length));
}

// The full path of a running process's program, "" when it cannot be read.
std::string ProcessProgram(DWORD processId) {
  if (WideApi()) {
    typedef BOOL(WINAPI * QueryNameFn)(HANDLE, DWORD, LPWSTR, PDWORD);
    static QueryNameFn query = reinterpret_cast<QueryNameFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "QueryFullProcessImageNameW")));
    if (query != nullptr) {
      // PROCESS_QUERY_LIMITED_INFORMATION, not in the headers of the oldest systems.
      THandle process(OpenProcess(0x1000, FALSE, processId));
      wchar_t buffer[MAX_PATH * 2];
      DWORD size = MAX_PATH * 2;
      if (process.Valid() && query(process.Get(), 0, buffer, &size))
        return SystemPathText(WideOf(buffer, size));
    }
    // Older systems: the first module of the process is its program.
    THandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId));
    if (!snapshot.Valid()) return std::string();
    MODULEENTRY32W module = {};
    module.dwSize = sizeof module;
    if (!Module32FirstW(snapshot.Get(), &module)) return std::string();
    return SystemPathText(WideOf(module.szExePath));
  }
  THandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId));
  if (!snapshot.Valid()) return std::string();
  MODULEENTRY32 module = {};
  module.dwSize = sizeof module;
  if (!Module32First(snapshot.Get(), &module)) return std::string();
  return module.szExePath;
}

std::string JoinLines(const std::vector<std::string>& lines, size_t shown) {
  std::string text;
  for (size_t i = 0; i < lines.size() && i < shown; ++i) text += "\r\n    " + lines[i];
  if (lines.size() > shown) {
    text += "\r\n    " + FormatMsg("……还有 %s 项", std::to_string(lines.size() - shown));
  }
  return text;
}

// The system's path of an open handle without its "\\?\" ("\\?\UNC\" for a share), in
// its normal form; "" where the system cannot tell it (before Vista, the 9x family).
std::string FinalPathOf(HANDLE handle) {
  if (!WideApi()) return std::string();
  typedef DWORD(WINAPI * FinalPathFn)(HANDLE, LPWSTR, DWORD, DWORD);
  static FinalPathFn finalPath = reinterpret_cast<FinalPathFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleW")));
  if (finalPath == nullptr) return std::string();
  wchar_t buffer[1024];
  const DWORD length = finalPath(handle, buffer, 1024, 0);
  if (length == 0 || length >= 1024) return std::string();
  TWideText text = WideOf(buffer, length);
  if (text.compare(0, 8, u"\\\\?\\UNC\\") == 0) {
    text = u"\\\\" + text.substr(8);
  } else if (text.compare(0, 4, u"\\\\?\\") == 0) {
    text = text.substr(4);
  }
  return NormalizeUninstPath(SystemPathText(text));
}

void FillIdentity(HANDLE handle, TObjectIdentity& id) {
  // The attributes alone where the system tells them cheaply (a file needs no more; the
  // volume and index are compared for folders only, and their query is slow under Wine).
  typedef BOOL(WINAPI * InfoExFn)(HANDLE, int, LPVOID, DWORD);
  static InfoExFn infoEx = reinterpret_cast<InfoExFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFileInformationByHandleEx")));
  struct {
    LARGE_INTEGER times[4];
    DWORD attributes;
  } basic = {};  // FILE_BASIC_INFO
  if (infoEx != nullptr && infoEx(handle, 0 /* FileBasicInfo */, &basic, sizeof basic) &&
      !(basic.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    id.Known = true;
    id.Link = (basic.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  } else {
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(handle, &info)) return;
    id.Known = true;
    id.Volume = info.dwVolumeSerialNumber;
    id.Index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.Directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    id.Link = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  }
  id.FinalPath = FinalPathOf(handle);
}

// The path as a 32-bit program on a 64-bit system reaches it: the system folder is redirected
// to its 32-bit twin (SysWOW64), which is no detour through a link. "" elsewhere.
std::string Wow64Path(const std::string& path) {
  static std::string system, wow64;
  static bool read = false;
  if (!read) {
    read = true;
    typedef UINT(WINAPI * Wow64DirFn)(LPWSTR, UINT);
    Wow64DirFn wow64Dir = WideApi() ? reinterpret_cast<Wow64DirFn>(reinterpret_cast<void*>(
                                          GetProcAddress(GetModuleHandleA("kernel32.dll"),
                                                         "GetSystemWow64DirectoryW")))
                                    : nullptr;
    wchar_t buffer[MAX_PATH];
    const UINT length = wow64Dir != nullptr ? wow64Dir(buffer, MAX_PATH) : 0;
    if (length > 0 && length < MAX_PATH) {
      wow64 = NormalizeUninstPath(SystemPathText(WideOf(buffer, length)));
      system = NormalizeUninstPath(GetSystemDir());
    }
  }
  if (wow64.empty() || !PathInFolder(path, system)) return std::string();
  return wow64 + path.substr(system.size());
}

// The indexes of paths, the longest first (a folder or key before any above it), equal
// lengths in their order.
std::vector<size_t> DeepestFirst(const std::vector<std::string>& paths) {
  std::vector<size_t> order(paths.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return paths[a].size() != paths[b].size() ? paths[a].size() > paths[b].size() : a < b;
  });
  return order;
}

DWORD ShareAll() {
  return FILE_SHARE_READ | FILE_SHARE_WRITE | (GetPlatformId() == 2 ? FILE_SHARE_DELETE : 0);
}

// Deletes what an open handle (opened with DELETE access) names: the object checked, never
// what a link swapped in afterwards reaches. False where the system has no such deletion.
bool DeleteByHandle(HANDLE handle) {
  typedef BOOL(WINAPI * SetInfoFn)(HANDLE, int, LPVOID, DWORD);
  static SetInfoFn setInfo = reinterpret_cast<SetInfoFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetFileInformationByHandle")));
  if (setInfo == nullptr) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
  }
  BOOLEAN deleteFile = TRUE;  // FILE_DISPOSITION_INFO
  return setInfo(handle, 4 /* FileDispositionInfo */, &deleteFile, sizeof deleteFile) != 0;
}

}  // namespace

TObjectIdentity ObjectIdentity(const std::string& path, bool followLink) {
  TObjectIdentity id;
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  THandle handle(SysCreateFile(path, FILE_READ_ATTRIBUTES, ShareAll(), OPEN_EXISTING, flags));
  if (handle.Valid()) FillIdentity(handle.Get(), id);
  return id;
}

TProtectedFolders SystemProtectedFolders() {
  TProtectedFolders result;
  std::vector<std::string>& folders = result.Folders;
  folders.push_back(GetWindowsDir());
  folders.push_back(GetSystemDir());
  folders.push_back(SysGetTempPath());
  for (const char* name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432",
                           "CommonProgramFiles", "USERPROFILE", "ALLUSERSPROFILE", "PUBLIC",
                           "APPDATA", "LOCALAPPDATA", "SystemDrive", "windir"}) {
    folders.push_back(EnvironmentFolder(name));
  }
  HKEY current = nullptr;
  if (SysRegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", KEY_READ,
                      current) == ERROR_SUCCESS) {
    TRegKeyHandle key(current);
    for (const char* name : {"ProgramFilesDir", "ProgramFilesDir (x86)", "CommonFilesDir"}) {
      folders.push_back(ReadExpanded(key.Get(), name));
    }
  }
  HKEY profiles = nullptr;
  const char kProfileList[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
  if (SysRegOpenKeyEx(HKEY_LOCAL_MACHINE, kProfileList, KEY_READ, profiles) == ERROR_SUCCESS) {
    TRegKeyHandle key(profiles);
    for (const char* name : {"ProfilesDirectory", "AllUsersProfile", "Default", "Public"}) {
      folders.push_back(ReadExpanded(key.Get(), name));
    }
  }
  AddKeyFolders(folders, HKEY_LOCAL_MACHINE, kProfileList, "ProfileImagePath");
  const char kShellFolders[] =
      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  AddKeyFolders(folders, HKEY_CURRENT_USER, kShellFolders, nullptr);
  AddKeyFolders(folders, HKEY_LOCAL_MACHINE, kShellFolders, nullptr);
  folders.erase(std::remove(folders.begin(), folders.end(), std::string()), folders.end());
  return result;
}

bool DeleteAtRestart(const std::string& path, int platformId) {
  if (SysMoveFileEx(path, std::string(), MOVEFILE_DELAY_UNTIL_REBOOT)) return true;
  if (platformId == 2) return false;
  // The 9x family: "NUL=<short path>" lines of WININIT.INI's [rename] section, which may
  // hold the same key many times, so the section is written whole.
  char shortPath[MAX_PATH];
  const DWORD length = GetShortPathNameA(path.c_str(), shortPath, sizeof shortPath);
  if (length == 0 || length >= sizeof shortPath) return false;
  const std::string ini = GetWindowsDir() + "wininit.ini";
  std::string section(32767, '\0');
  const DWORD used = GetPrivateProfileSectionA("rename", &section[0],
                                               static_cast<DWORD>(section.size()), ini.c_str());
  section.resize(used);  // each line ends with a NUL
  section += "NUL=" + std::string(shortPath, length) + '\0';
  section += '\0';
  return WritePrivateProfileSectionA("rename", section.c_str(), ini.c_str()) != 0;
}

bool MoveAwayRunning(const std::string& path, int platformId) {
  const std::string temp = SysGetTempPath();
  if (temp.empty()) return false;
  // A folder of its own keeps the program's name.
  const std::string folder = WithBackslash(temp) + "TavUninst" +
                             std::to_string(GetCurrentProcessId());
  SysCreateDirectory(folder);
  const std::string moved = folder + "\\" + ExtractFileName(path);
  if (!SysMoveFile(path, moved)) {
    SysRemoveDirectory(folder);
    return false;
  }
  DeleteAtRestart(moved, platformId);
  DeleteAtRestart(folder, platformId);
  return true;
}

TUninstaller::TUninstaller(IInstallUi& ui)
    : FProtected(SystemProtectedFolders()), FPlatformId(GetPlatformId()), FUi(ui) {}

const std::vector<TObjectIdentity>& TUninstaller::ProtectedIdentities() {
  if (!FProtectedIdsRead) {
    FProtectedIdsRead = true;
    // Each protected folder as it is reached: a link such as "Documents and Settings" is
    // followed to the folder it shows.
    for (const std::string& folder : FProtected.Folders) {
      TObjectIdentity id = ObjectIdentity(folder, true);
      if (id.Known) FProtectedIds.push_back(id);
    }
  }
  return FProtectedIds;
}

std::string TUninstaller::TextRefusal(const std::string& path) const {
  std::string reason = PathRefusal(path, FProtected);
  if (!reason.empty()) return reason;
  for (const std::string& folder : FProtected.Folders) {
    if (PathInFolder(folder, path)) return "是受保护的系统目录的上级目录";
  }
  return std::string();
}

std::string TUninstaller::ObjectRefusal(const std::string& path, const TObjectIdentity& id) {
  if (!id.Known) return std::string();  // nothing there to delete
  if (!id.FinalPath.empty()) {
    const std::string reason = PathRefusal(id.FinalPath, FProtected);
    if (!reason.empty()) return "实际指向 " + id.FinalPath + "，" + reason;
    // Reached through a link, a junction or a mapped drive: the text names another object
    // than the one the installation made there. (A link itself, opened as itself, is its own
    // path.) A short name is no such detour.
    if (!SameFileName(id.FinalPath, NormalizeUninstPath(path)) &&
        !SameFileName(id.FinalPath, LongPath(path)) && !SameFileName(id.FinalPath, Wow64Path(path))) {
      return "实际指向 " + id.FinalPath + "（经过链接或映射的驱动器）";
    }
  }
  for (const TObjectIdentity& guarded : ProtectedIdentities()) {
    const bool same = id.Directory && guarded.Index == id.Index && guarded.Volume == id.Volume;
    const bool samePath = !id.FinalPath.empty() && !guarded.FinalPath.empty() &&
                          (SameFileName(id.FinalPath, guarded.FinalPath) ||
                           PathInFolder(guarded.FinalPath, id.FinalPath));
    if (same || samePath) return "实际指向受保护的系统目录";
  }
  return std::string();
}

std::string TUninstaller::IdentityRefusal(const std::string& path) {
  const std::string reason = TextRefusal(path);
  if (!reason.empty()) return reason;
  return ObjectRefusal(path, ObjectIdentity(path, false));
}

std::vector<TFolderService> TUninstaller::ServicesInFolder(const std::string& folder) const {
  std::vector<TFolderService> found;
  if (FPlatformId != 2) return found;
  TServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE));
  if (!manager) return found;
  std::vector<TSysService> services;
  SysEnumServices(manager.Get(), services);
  for (const TSysService& entry : services) {
    TServiceHandle service(SysOpenService(manager.Get(), entry.Name, SERVICE_QUERY_CONFIG));
    std::string binaryPath;
    if (!service || !SysServiceBinaryPath(service.Get(), binaryPath)) continue;
    // "..", ".", "\??\", "/" and quotes resolved, and a short name in its long form, before
    // the program is compared with the folder.
    const std::string program = ServiceProgramFile(binaryPath);
    if (PathInFolder(program, folder) || PathInFolder(LongPath(program), folder)) {
      found.push_back({entry.Name, program});
    }
  }
  return found;
}
std::vector<std::string> TUninstaller::ProgramsInFolder(
    const std::string& folder, const std::vector<std::string>& except) const {
  std::vector<std::string> found;
  THandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.Valid()) return found;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL ok = Process32First(snapshot.Get(), &entry); ok;
       ok = Process32Next(snapshot.Get(), &entry)) {
    if (entry.th32ProcessID == GetCurrentProcessId()) continue;
    const std::string program = ProcessProgram(entry.th32ProcessID);
    if (program.empty() || !PathInFolder(program, folder)) continue;
    const bool excepted = std::any_of(except.begin(), except.end(), [&](const std::string& e) {
      return SameFileName(NormalizeUninstPath(e), NormalizeUninstPath(program));
    });
    if (!excepted) found.push_back(program);
  }
  return found;
}

void TUninstaller::StopAndDeleteService(const TFolderService& service, TUninstResult& result) {
  TServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  TServiceHandle handle(SysOpenService(manager.Get(), service.Name, SERVICE_ALL_ACCESS));
  SERVICE_STATUS status = {};
  if (QueryServiceStatus(handle.Get(), &status) && status.dwCurrentState != SERVICE_STOPPED) {
    Status(FormatMsg("停止服务 \"%s\"...", service.Name));
    ControlService(handle.Get(), SERVICE_CONTROL_STOP, &status);
    // The stop list's fixed wait for the service to wind down; its state is not polled.
    Sleep(FTimings.StopWait);
  }
  Status(FormatMsg("删除服务 \"%s\"...", service.Name));
  if (!handle || !DeleteService(handle.Get())) {
    result.Notes.push_back(FormatMsg("无法删除服务 \"%s\"", service.Name));
  }
}

bool TUninstaller::DeleteOrSchedule(const std::string& path, TUninstResult& result,
                                    std::string* refusal) {
  std::string reason = TextRefusal(path);
  DWORD error = ERROR_SUCCESS;
  if (reason.empty()) {
    // The file judged is the file deleted: one handle that does not follow a link.
    THandle handle(SysCreateFile(path, DELETE | FILE_READ_ATTRIBUTES, ShareAll(), OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT));
    if (handle.Valid()) {
      TObjectIdentity id;
      FillIdentity(handle.Get(), id);
      if (id.Directory) return false;
      reason = ObjectRefusal(path, id);
      if (reason.empty()) {
        if (DeleteByHandle(handle.Get())) return true;
        error = GetLastError();
        if (error == ERROR_ACCESS_DENIED) {
          // A read-only file: its attribute goes first.
          const DWORD attributes = SysGetFileAttributes(path);
          if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
            SysSetFileAttributes(path, attributes & ~FILE_ATTRIBUTE_READONLY);
            if (DeleteByHandle(handle.Get())) return true;
            error = GetLastError();
          }
        }
      }
    } else {
      error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
      // Held open without sharing the deletion: judged through a handle that only reads
      // attributes, which any file grants.
      reason = ObjectRefusal(path, ObjectIdentity(path, false));
    }
  }
  if (!reason.empty()) {
    if (refusal != nullptr) *refusal = reason;
    return false;
  }
  const DWORD attributes = SysGetFileAttributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  if (error == ERROR_CALL_NOT_IMPLEMENTED || error == ERROR_INVALID_PARAMETER ||
      error == ERROR_INVALID_FUNCTION || error == ERROR_ACCESS_DENIED) {
    // Systems without deletion through a handle (DeleteFile removes a link itself too), and
    // a read-only file.
    if (attributes & FILE_ATTRIBUTE_READONLY) {
      SysSetFileAttributes(path, attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    if (SysDeleteFile(path)) return true;
    error = GetLastError();
  }
  // The running uninstaller cannot be deleted, but it can be moved out of the folder.
  if (!FSelfPath.empty() && SameFileName(NormalizeUninstPath(path), NormalizeUninstPath(FSelfPath)) &&
      MoveAwayRunning(path, FPlatformId)) {
    return true;
  }
  if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED &&
      error != ERROR_LOCK_VIOLATION) {
    return false;
  }
  if (!DeleteAtRestart(path, FPlatformId)) return false;
  result.Pending.push_back(path);
  return true;
}

void TUninstaller::RemoveEmptyFolder(const std::string& path, TUninstResult* result) {
  if (!DirectoryExists(path)) return;
  Status(FormatMsg("删除目录 %s...", path));
  if (!FolderIsEmpty(path)) {
    if (result != nullptr) result->Notes.push_back(FormatMsg("目录 %s 不为空，已保留", path));
    return;
  }
  bool removed = false;
  {
    // The folder judged is the folder removed: a link swapped in is removed as a link.
    THandle handle(SysCreateFile(path, DELETE | FILE_READ_ATTRIBUTES, ShareAll(), OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT));
    if (handle.Valid()) {
      removed = DeleteByHandle(handle.Get());
      if (!removed && GetLastError() != ERROR_CALL_NOT_IMPLEMENTED &&
          GetLastError() != ERROR_INVALID_PARAMETER && GetLastError() != ERROR_INVALID_FUNCTION) {
        if (result != nullptr) result->Notes.push_back(FormatMsg("无法删除目录 %s", path));
        return;
      }
    }
  }
  if (!removed && !SysRemoveDirectory(path)) {
    if (result != nullptr) result->Notes.push_back(FormatMsg("无法删除目录 %s", path));
  }
}
void TUninstaller::DeleteUsageCount(const TUninstStep& step, TUninstResult& result) {
  Status(FormatMsg("减少共享计数 %s...", step.Path));
  TRegistry reg;
  SetRootKeyByName(reg, kScriptRootNames[srLocalMachine]);
  if (!reg.OpenKey(kSharedDllsKey, false) || !reg.ValueExists(step.CounterName)) {
    // Without a counter the file may belong to someone else.
    result.Notes.push_back(FormatMsg("%s：没有共享计数，文件已保留", step.Line));
    return;
  }
  const int32_t count = reg.ReadInteger(step.CounterName);
  if (count > 1) {
    reg.WriteInteger(step.CounterName, count - 1);
    return;
  }
  reg.CloseKey();
  Status(FormatMsg("删除文件 %s...", step.Path));
  if (!DeleteOrSchedule(step.Path, result)) {
    result.Notes.push_back(FormatMsg("%s：无法删除文件", step.Line));
    return;
  }
  SetRootKeyByName(reg, kScriptRootNames[srLocalMachine]);
  if (reg.OpenKey(kSharedDllsKey, false)) SysRegDeleteValue(reg.CurrentKey(), step.CounterName);
}

void TUninstaller::DeleteRegKey(const TUninstStep& step, TUninstResult& result) {
  const std::string name = step.RootName + "\\" + step.KeyPath;
  Status(FormatMsg("删除注册表键 %s...", name));
  const std::string refusal = KeyRefusal(step.RootName, step.KeyPath);
  HKEY root = RootOf(step.RootName);
  HKEY opened = nullptr;
  if (SysRegOpenKeyEx(root, step.KeyPath, KEY_READ, opened) != ERROR_SUCCESS) return;
  DWORD subkeys = 0, values = 0;
  LONG rc;
  {
    TRegKeyHandle key(opened);
    rc = RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                          &values, nullptr, nullptr, nullptr, nullptr);
  }
  if (rc != ERROR_SUCCESS || subkeys != 0 || values != 0) {
    result.Notes.push_back(FormatMsg("注册表键 %s 中还有其他内容，已保留", name));
    return;
  }
  if (!refusal.empty()) {
    result.Notes.push_back(step.Line + "：" + refusal + "，已保留");
    return;
  }
  // The keys above it that the installation created go at the end, from the record.
  if (SysRegDeleteKey(root, step.KeyPath) != ERROR_SUCCESS) {
    result.Notes.push_back(FormatMsg("无法删除注册表键 %s", name));
  }
}

void TUninstaller::DeleteRegValue(const TUninstStep& step, TUninstResult& result) {
  const std::string name = step.RootName + "\\" + step.KeyPath;
  const std::string refusal = ValueRefusal(step.RootName, step.KeyPath);
  if (!refusal.empty()) {
    result.Notes.push_back(step.Line + "：" + refusal + "，已跳过");
    return;
  }
  HKEY opened = nullptr;
  if (SysRegOpenKeyEx(RootOf(step.RootName), step.KeyPath, KEY_SET_VALUE, opened) !=
      ERROR_SUCCESS) {
    return;  // the key is gone, and the value with it
  }
  TRegKeyHandle key(opened);
  const std::optional<TRecordedValue> earlier =
      FRecord.FindValue(step.RootName, step.KeyPath, step.ValueName);
  if (earlier && earlier->Existed) {
    // The installation overwrote the value: its earlier data goes back.
    Status(FormatMsg("恢复注册表值 %s...", name + "\\" + step.ValueName));
    if (SysRegSetRaw(key.Get(), step.ValueName, earlier->Type, earlier->Data) != ERROR_SUCCESS) {
      result.Notes.push_back(FormatMsg("%s：无法恢复注册表值", step.Line));
    }
    return;
  }
  Status(FormatMsg("删除注册表值 %s...", name + "\\" + step.ValueName));
  const LONG rc = SysRegDeleteValue(key.Get(), step.ValueName);
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) {
    result.Notes.push_back(FormatMsg("%s：无法删除注册表值", step.Line));
  }
}

TUninstStep TUninstaller::ResolveValueStep(const TUninstStep& step) const {
  if (step.Kind != ukRegValue || step.OtherSplits.empty()) return step;
  std::vector<std::pair<std::string, std::string>> readings{{step.KeyPath, step.ValueName}};
  readings.insert(readings.end(), step.OtherSplits.begin(), step.OtherSplits.end());
  auto chosen = [&](const std::pair<std::string, std::string>& reading) {
    TUninstStep resolved = step;
    resolved.KeyPath = reading.first;
    resolved.ValueName = reading.second;
    resolved.OtherSplits.clear();
    return resolved;
  };
  // The record names the key and value the installation wrote (read so when planned).
  TUninstStep recorded = step;
  if (ReadValueAsRecorded(recorded, FRecord)) return recorded;
  // Otherwise the reading whose key holds such a value, the longest key first.
  for (auto it = readings.rbegin(); it != readings.rend(); ++it) {
    HKEY opened = nullptr;
    if (SysRegOpenKeyEx(RootOf(step.RootName), it->first, KEY_READ, opened) != ERROR_SUCCESS) {
      continue;
    }
    TRegKeyHandle key(opened);
    DWORD type = 0;
    std::string data;
    if (SysRegQueryRaw(key.Get(), it->second, type, data) == ERROR_SUCCESS) return chosen(*it);
  }
  return step;
}

void TUninstaller::RunStep(const TUninstStep& step, TUninstResult& result) {
  // Judged by what the path reaches: a short name, a link, a junction or a mapped drive must
  // not hide a protected folder. (A file is judged by the handle that deletes it.)
  if (!step.Path.empty() && step.Kind != ukRefused && step.Kind != ukFile) {
    const std::string reason = IdentityRefusal(step.Path);
    if (!reason.empty()) {
      result.Notes.push_back(step.Line + "：" + reason + "，已跳过");
      return;
    }
  }
  switch (step.Kind) {
    case ukFile:
    {
      Status(FormatMsg("删除文件 %s...", step.Path));
      std::string refusal;
      if (!DeleteOrSchedule(step.Path, result, &refusal)) {
        result.Notes.push_back(refusal.empty() ? FormatMsg("%s：无法删除文件", step.Line)
                                               : step.Line + "：" + refusal + "，已跳过");
      }
      break;
    }
    case ukUsageCount:
      DeleteUsageCount(step, result);
      break;
    case ukFolder:
      FLoggedFolders.push_back(step.Path);
      break;
    case ukRegKey:
      DeleteRegKey(step, result);
      break;
    case ukRegValue:
      DeleteRegValue(ResolveValueStep(step), result);
      break;
    case ukSkipped:
    case ukUnknown:
    case ukRefused:
      result.Notes.push_back(step.Line + "：" + step.Reason + "，已跳过");
      break;
  }
}

void TUninstaller::RemoveRecordedParents(const std::string& folder, TUninstResult& result) {
  // Deepest first, so that a parent is emptied before it is looked at; each once. A logged
  // folder that stays is noted; a recorded one, made on the way, goes silently or stays.
  std::vector<std::string> folders = FLoggedFolders;
  const size_t logged = folders.size();
  for (const std::string& path : RecordedFoldersToRemove(FRecord, FProtected)) {
    folders.push_back(path);
  }
  std::vector<size_t> order = DeepestFirst(folders);
  std::vector<std::string> done;
  for (size_t index : order) {
    const std::string& path = folders[index];
    // The install folder and those above it go after the log and the uninstaller.
    if (SameFileName(path, folder) || PathInFolder(folder, path)) continue;
    const bool seen = std::any_of(done.begin(), done.end(),
                                  [&](const std::string& d) { return SameFileName(d, path); });
    if (seen) continue;
    done.push_back(path);
    if (!DirectoryExists(path)) continue;
    if (index < logged) {
      RemoveEmptyFolder(path, &result);
    } else if (FolderIsEmpty(path) && IdentityRefusal(path).empty()) {
      RemoveEmptyFolder(path, nullptr);
    }
  }
  const std::vector<std::string> keys = RecordedKeysToRemove(FRecord);
  for (size_t index : DeepestFirst(keys)) {
    const std::string& full = keys[index];
    std::string rootName, path;
    SplitAt(full, rootName, path, "\\");
    if (!KeyRefusal(rootName, path).empty()) continue;
    HKEY root = RootOf(rootName);
    HKEY opened = nullptr;
    if (SysRegOpenKeyEx(root, path, KEY_READ, opened) != ERROR_SUCCESS) continue;
    DWORD subkeys = 1, values = 1;
    {
      TRegKeyHandle key(opened);
      RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                       nullptr, nullptr, nullptr, nullptr);
    }
    if (subkeys == 0 && values == 0 && SysRegDeleteKey(root, path) != ERROR_SUCCESS) {
      result.Notes.push_back(FormatMsg("无法删除注册表键 %s", full));
    }
  }
}

void TUninstaller::ScheduleEmptiedFolders(const std::string& folder, TUninstResult& result) {
  // Every folder between a waiting file and the install folder (itself included), deepest
  // first; a folder qualifies when all it holds waits for the restart too.
  std::vector<std::string> waiting;
  for (const std::string& file : result.Pending) waiting.push_back(NormalizeUninstPath(file));
  std::vector<std::string> candidates;
  for (const std::string& file : waiting) {
    if (!PathInFolder(file, folder)) continue;
    for (std::string above = RemoveBackslash(ExtractFilePath(file));
         PathInFolder(above, folder) || SameFileName(above, folder);
         above = RemoveBackslash(ExtractFilePath(above))) {
      const bool known = std::any_of(candidates.begin(), candidates.end(),
                                     [&](const std::string& c) { return SameFileName(c, above); });
      if (!known) candidates.push_back(above);
      if (SameFileName(above, folder)) break;
    }
  }
  for (size_t index : DeepestFirst(candidates)) {
    const std::string& candidate = candidates[index];
    bool allWaiting = true;
    TFindFile find(WithBackslash(candidate) + "*");
    for (bool more = find.Found(); more && allWaiting; more = find.Next()) {
      const std::string& name = find.Name();
      if (name == "." || name == "..") continue;
      const std::string inner = WithBackslash(candidate) + name;
      allWaiting = std::any_of(waiting.begin(), waiting.end(),
                               [&](const std::string& w) { return SameFileName(w, inner); });
    }
    if (!allWaiting || !IdentityRefusal(candidate).empty()) continue;
    if (DeleteAtRestart(candidate, FPlatformId)) waiting.push_back(candidate);
  }
}

void TUninstaller::FinishFolder(const std::string& folder, TUninstResult& result) {
  Status("删除卸载信息...");
  const std::string bare = RemoveBackslash(folder);
  DeleteOrSchedule(WithBackslash(bare) + kLogName, result);
  if (!FSelfPath.empty()) DeleteOrSchedule(FSelfPath, result);
  RemoveRecordedParents(bare, result);
  if (DirectoryExists(bare)) {
    if (FolderIsEmpty(bare)) {
      RemoveEmptyFolder(bare, &result);
    } else if (!result.Pending.empty()) {
      // What waits for the restart may be all that is left; the folders follow it then.
      ScheduleEmptiedFolders(bare, result);
    } else {
      result.Notes.push_back(FormatMsg("目录 %s 不为空，已保留", bare));
    }
  }
  // The recorded folders above the install folder, once it is gone.
  std::vector<std::string> above;
  for (const std::string& path : RecordedFoldersToRemove(FRecord, FProtected)) {
    if (PathInFolder(bare, path)) above.push_back(path);
  }
  for (size_t index : DeepestFirst(above)) {
    const std::string& path = above[index];
    if (!DirectoryExists(path) || !FolderIsEmpty(path) || !IdentityRefusal(path).empty()) continue;
    RemoveEmptyFolder(path, nullptr);
  }
}
void TUninstaller::ShowSummary(const TUninstResult& result) {
  std::string text = "卸载完成。";
  if (!result.Notes.empty()) text += "\r\n\r\n以下项目已跳过或保留：" + JoinLines(result.Notes, kShownNotes);
  if (result.Pending.empty()) {
    FUi.Inform(text, false);
    return;
  }
  text += "\r\n\r\n以下文件正在使用，将在重新启动计算机后删除：" +
          JoinLines(result.Pending, kShownNotes) + "\r\n\r\n必须重新启动计算机才能完成卸载，确定要重启吗?";
  if (FUi.Ask(qkConfirmation, text)) RestartComputer(FPlatformId);
}

TUninstResult TUninstaller::Run(const std::string& folderText) {
  TUninstResult result;
  // The long form: a short name ("C:\APP_~J5B") must not keep the folder's services and
  // programs from being found.
  const std::string folder = LongFolderPath(NormalizeUninstPath(folderText));
  const std::string logPath = WithBackslash(folder) + kLogName;
  const std::string again =
      FormatMsg("请重新运行安装程序安装到目录 \"%s\"，然后再卸载。", folder);
  std::string refusal = PathRefusal(folder, FProtected);
  if (refusal.empty()) refusal = IdentityRefusal(folder);
  if (!refusal.empty()) {
    FUi.Inform(FormatMsg("目录 \"%s\" %s，不能从这里卸载，没有删除任何内容。", folder, refusal),
               true);
    return result;
  }
  // The record, where only administrators write, says which log the installation left.
  switch (LoadInstallRecord(folder, FRecord)) {
    case rsMissing:
      FUi.Inform(FormatMsg("没有找到目录 \"%s\" 的安装记录，无法确认卸载信息是安装程序写的，"
                           "没有删除任何内容。", folder) + "\r\n\r\n" + again,
                 true);
      return result;
    case rsDamaged:
      FUi.Inform(FormatMsg("目录 \"%s\" 的安装记录已损坏，没有删除任何内容。", folder) +
                     "\r\n\r\n" + again,
                 true);
      return result;
    case rsRead:
      break;
  }
  std::string bytes;
  try {
    bytes = LoadFileText(logPath);
  } catch (const Exception&) {
    FUi.Inform(FormatMsg("无法读取卸载信息文件 \"%s\"，没有删除任何内容。", logPath), true);
    return result;
  }
  const TUninstPlan plan = PlanUninstall(bytes, FRecord, FProtected);
  switch (plan.Outcome) {
    case poMismatch:
      FUi.Inform(FormatMsg("卸载信息文件 \"%s\" 与安装记录不符，安装后被修改过，没有删除任何内容。",
                           logPath) + "\r\n\r\n" + again,
                 true);
      return result;
    case poEmpty:
      FUi.Inform(FormatMsg("卸载信息文件 \"%s\" 是空的，没有删除任何内容。", logPath), true);
      return result;
    case poDamaged:
      FUi.Inform(FormatMsg("卸载信息文件 \"%s\" 已损坏（%s），没有删除任何内容。", logPath, plan.Reason) +
                     "\r\n\r\n" + again,
                 true);
      return result;
    case poReady:
      break;
  }
  const std::vector<TUninstStep>& steps = plan.Steps;
  const std::vector<TFolderService> services = ServicesInFolder(folder);
  std::string question = FormatMsg("确定要卸载安装在 \"%s\" 中的程序吗？", folder);
  std::vector<std::string> except;
  if (!FSelfPath.empty()) except.push_back(FSelfPath);
  if (!services.empty()) {
    std::vector<std::string> names;
    for (const TFolderService& service : services) {
      names.push_back(service.Name);
      except.push_back(service.Program);
    }
    question += "\r\n\r\n以下服务将被停止并删除：" + JoinLines(names, names.size());
  }
  if (!FUi.Ask(qkConfirmation, question)) return result;

  // Programs of the folder are closed by the user, never killed.
  for (;;) {
    const std::vector<std::string> running = ProgramsInFolder(folder, except);
    if (running.empty()) break;
    FUi.Beep();
    const std::string text = "以下程序正在运行，请先关闭它们：" + JoinLines(running, kShownNotes) +
                             "\r\n\r\n关闭后选择“是”重试，选择“否”取消卸载。";
    if (!FUi.Ask(qkWarning, text)) return result;
  }

  result.Confirmed = true;
  {
    TStatusWork work(FUi);
    for (const TFolderService& service : services) StopAndDeleteService(service, result);
    for (const TUninstStep& step : steps) {
      // The install folder itself goes last, after the log and the uninstaller in it.
      if (step.Kind == ukFolder && SameFileName(step.Path, folder)) continue;
      try {
        RunStep(step, result);
      } catch (const Exception& error) {
        // A counter that is no number, for instance: noted, and the next step goes on.
        result.Notes.push_back(step.Line + "：" + error.Message());
      }
    }
    FinishFolder(folder, result);
    // Last: without the record, nothing of this installation can be undone again.
    DeleteInstallRecord(folder);
  }
  ShowSummary(result);
  return result;
}
