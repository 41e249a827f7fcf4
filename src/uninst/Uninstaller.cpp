#include "Uninstaller.h"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <memory>

#include "Errors.h"
#include "FileUtils.h"
#include "Handle.h"
#include "InstCodes.h"
#include "InstallEngine.h"
#include "Registry.h"
#include "Services.h"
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
  char buffer[MAX_PATH * 2];
  const DWORD length = GetLongPathNameA(path.c_str(), buffer, sizeof buffer);
  if (length == 0 || length >= sizeof buffer) return path;
  return NormalizeUninstPath(std::string(buffer, length));
}

bool FolderIsEmpty(const std::string& folder) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((WithBackslash(folder) + "*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool empty = true;
  do {
    const std::string name = data.cFileName;
    if (name != "." && name != "..") empty = false;
  } while (empty && FindNextFileA(find, &data));
  FindClose(find);
  return empty;
}

// An expanded text value of an open key, "" when missing.
std::string ReadExpanded(HKEY key, const char* name) {
  char data[MAX_PATH * 2];
  DWORD size = sizeof data - 1;
  DWORD type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return std::string();
  }
  data[size] = '\0';
  char expanded[MAX_PATH * 2];
  const DWORD length = ExpandEnvironmentStringsA(data, expanded, sizeof expanded);
  if (length == 0 || length > sizeof expanded) return data;
  return expanded;
}

// Every text value of a key, or with subkeys, the named value of each subkey.
void AddKeyFolders(std::vector<std::string>& folders, HKEY root, const char* path,
                   const char* subkeyValue) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &opened) != ERROR_SUCCESS) return;
  TRegKeyHandle key(opened);
  char name[MAX_PATH];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    const LONG rc = subkeyValue != nullptr
                        ? RegEnumKeyExA(key.Get(), i, name, &size, nullptr, nullptr, nullptr,
                                        nullptr)
                        : RegEnumValueA(key.Get(), i, name, &size, nullptr, nullptr, nullptr,
                                        nullptr);
    if (rc != ERROR_SUCCESS) break;
    if (subkeyValue == nullptr) {
      folders.push_back(ReadExpanded(key.Get(), name));
      continue;
    }
    HKEY sub = nullptr;
    if (RegOpenKeyExA(key.Get(), name, 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
    TRegKeyHandle subKey(sub);
    folders.push_back(ReadExpanded(sub, subkeyValue));
  }
}

std::string EnvironmentFolder(const char* name) {
  char buffer[MAX_PATH * 2];
  const DWORD length = GetEnvironmentVariableA(name, buffer, sizeof buffer);
  return length == 0 || length >= sizeof buffer ? std::string() : std::string(buffer, length);
}

// The full path of a running process's program, "" when it cannot be read.
std::string ProcessProgram(DWORD processId) {
  typedef BOOL(WINAPI * QueryNameFn)(HANDLE, DWORD, LPSTR, PDWORD);
  static QueryNameFn query = reinterpret_cast<QueryNameFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "QueryFullProcessImageNameA")));
  if (query != nullptr) {
    // PROCESS_QUERY_LIMITED_INFORMATION, not in the headers of the oldest systems.
    THandle process(OpenProcess(0x1000, FALSE, processId));
    char buffer[MAX_PATH * 2];
    DWORD size = sizeof buffer;
    if (process.Valid() && query(process.Get(), 0, buffer, &size)) return std::string(buffer, size);
  }
  // Older systems: the first module of the process is its program.
  THandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId));
  if (!snapshot.Valid()) return std::string();
  MODULEENTRY32 module = {};
  module.dwSize = sizeof module;
  if (!Module32First(snapshot.Get(), &module)) return std::string();
  return module.szExePath;
}

// A key above a logged one is removed when empty only where packages keep keys of their own:
// never a key right under the root ("Software"), nor one of the system's own trees, whose
// empty keys (an empty "Uninstall" list) belong to the system.
bool MayRemoveParentKey(const std::string& path) {
  if (path.find('\\') == std::string::npos) return false;
  for (const char* system : {"Software\\Microsoft\\", "Software\\Classes\\", "Software\\Wow6432Node\\",
                             "Software\\Policies\\", "System\\", "Control Panel\\"}) {
    const std::string prefix = system;
    if (path.size() >= prefix.size() && SameFileName(path.substr(0, prefix.size()), prefix)) {
      return false;
    }
  }
  return true;
}

std::string JoinLines(const std::vector<std::string>& lines, size_t shown) {
  std::string text;
  for (size_t i = 0; i < lines.size() && i < shown; ++i) text += "\r\n    " + lines[i];
  if (lines.size() > shown) {
    text += "\r\n    " + FormatMsg("……还有 %s 项", std::to_string(lines.size() - shown));
  }
  return text;
}

}  // namespace

TProtectedFolders SystemProtectedFolders() {
  TProtectedFolders result;
  std::vector<std::string>& folders = result.Folders;
  folders.push_back(GetWindowsDir());
  folders.push_back(GetSystemDir());
  char temp[MAX_PATH * 2];
  const DWORD length = GetTempPathA(sizeof temp, temp);
  if (length > 0 && length < sizeof temp) folders.push_back(std::string(temp, length));
  for (const char* name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432",
                           "CommonProgramFiles", "USERPROFILE", "ALLUSERSPROFILE", "PUBLIC",
                           "APPDATA", "LOCALAPPDATA", "SystemDrive", "windir"}) {
    folders.push_back(EnvironmentFolder(name));
  }
  HKEY current = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0,
                    KEY_READ, &current) == ERROR_SUCCESS) {
    TRegKeyHandle key(current);
    for (const char* name : {"ProgramFilesDir", "ProgramFilesDir (x86)", "CommonFilesDir"}) {
      folders.push_back(ReadExpanded(key.Get(), name));
    }
  }
  HKEY profiles = nullptr;
  const char kProfileList[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProfileList, 0, KEY_READ, &profiles) == ERROR_SUCCESS) {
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
  if (MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return true;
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
  char temp[MAX_PATH];
  const DWORD length = GetTempPathA(sizeof temp, temp);
  if (length == 0 || length >= sizeof temp) return false;
  // A folder of its own keeps the program's name.
  const std::string folder = WithBackslash(std::string(temp, length)) + "TavUninst" +
                             std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string moved = folder + "\\" + ExtractFileName(path);
  if (!MoveFileA(path.c_str(), moved.c_str())) {
    RemoveDirectoryA(folder.c_str());
    return false;
  }
  DeleteAtRestart(moved, platformId);
  DeleteAtRestart(folder, platformId);
  return true;
}

TUninstaller::TUninstaller(IInstallUi& ui)
    : FProtected(SystemProtectedFolders()), FPlatformId(GetPlatformId()), FUi(ui) {}

std::vector<TFolderService> TUninstaller::ServicesInFolder(const std::string& folder) const {
  std::vector<TFolderService> found;
  if (FPlatformId != 2) return found;
  TServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE));
  if (!manager) return found;
  DWORD needed = 0, count = 0, resume = 0;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    BOOL ok = EnumServicesStatusA(manager.Get(), SERVICE_WIN32, SERVICE_STATE_ALL,
                                  reinterpret_cast<ENUM_SERVICE_STATUSA*>(buffer.data()),
                                  static_cast<DWORD>(buffer.size()), &needed, &count, &resume);
    const bool more = !ok && GetLastError() == ERROR_MORE_DATA;
    if (!ok && !more) break;
    const auto* entries = reinterpret_cast<ENUM_SERVICE_STATUSA*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      TServiceHandle service(OpenServiceA(manager.Get(), entries[i].lpServiceName,
                                          SERVICE_QUERY_CONFIG));
      DWORD size = 0;
      QueryServiceConfigA(service.Get(), nullptr, 0, &size);
      if (!service || size == 0) continue;
      std::vector<char> config(size);
      auto* info = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(config.data());
      if (!QueryServiceConfigA(service.Get(), info, size, &size) ||
          info->lpBinaryPathName == nullptr) {
        continue;
      }
      const std::string program = ServiceProgramPath(info->lpBinaryPathName);
      if (PathInFolder(program, folder)) found.push_back({entries[i].lpServiceName, program});
    }
    if (!more) break;
    if (needed > buffer.size()) buffer.resize(needed);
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
  TServiceHandle handle(OpenServiceA(manager.Get(), service.Name.c_str(), SERVICE_ALL_ACCESS));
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

bool TUninstaller::DeleteOrSchedule(const std::string& path, TUninstResult& result) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  if (DeleteFileA(path.c_str())) return true;
  const DWORD error = GetLastError();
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

void TUninstaller::RemoveEmptyParents(std::string path) {
  // Folders that the installation made on the way to a named one: removed while they are
  // empty, up to the first folder that holds something else or is protected.
  for (;;) {
    const size_t cut = path.size() - ExtractFileName(path).size();
    if (cut == 0) return;
    path = NormalizeUninstPath(path.substr(0, cut));
    if (!PathRefusal(path, FProtected).empty() || !PathRefusal(LongPath(path), FProtected).empty())
      return;
    if (!FolderIsEmpty(path) || !RemoveDirectoryA(path.c_str())) return;
  }
}

void TUninstaller::RemoveEmptyFolder(const std::string& path, TUninstResult* result) {
  if (!DirectoryExists(path)) return;
  Status(FormatMsg("删除目录 %s...", path));
  if (!FolderIsEmpty(path)) {
    if (result != nullptr) result->Notes.push_back(FormatMsg("目录 %s 不为空，已保留", path));
    return;
  }
  if (!RemoveDirectoryA(path.c_str())) {
    if (result != nullptr) result->Notes.push_back(FormatMsg("无法删除目录 %s", path));
    return;
  }
  RemoveEmptyParents(path);
}

void TUninstaller::DeleteUsageCount(const TUninstStep& step, TUninstResult& result) {
  const char kSharedDlls[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
  Status(FormatMsg("减少共享计数 %s...", step.Path));
  TRegistry reg;
  SetRootKeyByName(reg, "HKEY_LOCAL_MACHINE");
  if (!reg.OpenKey(kSharedDlls, false) || !reg.ValueExists(step.CounterName)) {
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
  SetRootKeyByName(reg, "HKEY_LOCAL_MACHINE");
  if (reg.OpenKey(kSharedDlls, false)) RegDeleteValueA(reg.CurrentKey(), step.CounterName.c_str());
  if (!FileExists(step.Path)) RemoveEmptyParents(step.Path);
}

void TUninstaller::DeleteRegKey(const TUninstStep& step, TUninstResult& result) {
  const std::string name = step.RootName + "\\" + step.KeyPath;
  Status(FormatMsg("删除注册表键 %s...", name));
  HKEY root = RootOf(step.RootName);
  std::string path = step.KeyPath;
  bool first = true;
  // The key, then the parents the installation made on the way, while they hold nothing.
  while (path.find('\\') != std::string::npos || first) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
      if (!first) return;
    } else {
      DWORD subkeys = 0, values = 0;
      LONG rc;
      {
        TRegKeyHandle key(opened);
        rc = RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                              &values, nullptr, nullptr, nullptr, nullptr);
      }
      if (rc != ERROR_SUCCESS || subkeys != 0 || values != 0) {
        if (first) result.Notes.push_back(FormatMsg("注册表键 %s 中还有其他内容，已保留", name));
        return;
      }
      if (!first && !MayRemoveParentKey(path)) return;
      if (RegDeleteKeyA(root, path.c_str()) != ERROR_SUCCESS) {
        if (first) result.Notes.push_back(FormatMsg("无法删除注册表键 %s", name));
        return;
      }
    }
    first = false;
    const size_t cut = path.size() - ExtractFileName(path).size();
    if (cut == 0) return;
    path = RemoveBackslash(path.substr(0, cut));
  }
}

void TUninstaller::DeleteRegValue(const TUninstStep& step, TUninstResult& result) {
  const std::string name = step.RootName + "\\" + step.KeyPath;
  Status(FormatMsg("删除注册表值 %s...", name + "\\" + step.ValueName));
  HKEY opened = nullptr;
  if (RegOpenKeyExA(RootOf(step.RootName), step.KeyPath.c_str(), 0, KEY_SET_VALUE, &opened) !=
      ERROR_SUCCESS) {
    return;  // the key is gone, and the value with it
  }
  TRegKeyHandle key(opened);
  const LONG rc = RegDeleteValueA(key.Get(), step.ValueName.c_str());
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) {
    result.Notes.push_back(FormatMsg("%s：无法删除注册表值", step.Line));
  }
}

void TUninstaller::RunStep(const TUninstStep& step, TUninstResult& result) {
  // A short name must not hide a protected folder ("C:\WINDOWS" as "C:\WINDOW~1").
  if (!step.Path.empty() && step.Kind != ukRefused) {
    const std::string reason = PathRefusal(LongPath(step.Path), FProtected);
    if (!reason.empty()) {
      result.Notes.push_back(step.Line + "：" + reason + "，已跳过");
      return;
    }
  }
  switch (step.Kind) {
    case ukFile:
      Status(FormatMsg("删除文件 %s...", step.Path));
      if (!DeleteOrSchedule(step.Path, result)) {
        result.Notes.push_back(FormatMsg("%s：无法删除文件", step.Line));
      } else if (!FileExists(step.Path)) {
        RemoveEmptyParents(step.Path);
      }
      break;
    case ukUsageCount:
      DeleteUsageCount(step, result);
      break;
    case ukFolder:
      RemoveEmptyFolder(step.Path, &result);
      break;
    case ukRegKey:
      DeleteRegKey(step, result);
      break;
    case ukRegValue:
      DeleteRegValue(step, result);
      break;
    case ukSkipped:
    case ukUnknown:
    case ukRefused:
      result.Notes.push_back(step.Line + "：" + step.Reason + "，已跳过");
      break;
  }
}

void TUninstaller::FinishFolder(const std::string& folder, TUninstResult& result) {
  Status("删除卸载信息...");
  const std::string bare = RemoveBackslash(folder);
  DeleteOrSchedule(WithBackslash(bare) + kLogName, result);
  if (!FSelfPath.empty()) DeleteOrSchedule(FSelfPath, result);
  if (!DirectoryExists(bare)) return;
  if (FolderIsEmpty(bare)) {
    RemoveEmptyFolder(bare, &result);
  } else if (!result.Pending.empty()) {
    // What waits for the restart may be all that is left; the folder follows it then.
    DeleteAtRestart(bare, FPlatformId);
  } else {
    result.Notes.push_back(FormatMsg("目录 %s 不为空，已保留", bare));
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
  if (FUi.Ask(qkConfirmation, text)) {
    TInstallEngine restarter(FUi);
    restarter.RebootSystem();
  }
}

TUninstResult TUninstaller::Run(const std::string& folderText) {
  TUninstResult result;
  const std::string folder = NormalizeUninstPath(folderText);
  const std::string logPath = WithBackslash(folder) + kLogName;
  std::string refusal = PathRefusal(folder, FProtected);
  if (refusal.empty()) refusal = PathRefusal(LongPath(folder), FProtected);
  if (!refusal.empty()) {
    FUi.Inform(FormatMsg("目录 \"%s\" %s，不能从这里卸载，没有删除任何内容。", folder, refusal),
               true);
    return result;
  }
  TStringList log;
  try {
    log.LoadFromFile(logPath);
  } catch (const Exception&) {
    FUi.Inform(FormatMsg("无法读取卸载信息文件 \"%s\"，没有删除任何内容。", logPath), true);
    return result;
  }
  const std::vector<TUninstStep> steps = ReadUninstSteps(log, FProtected);
  if (steps.empty()) {
    FUi.Inform(FormatMsg("卸载信息文件 \"%s\" 是空的，没有删除任何内容。", logPath), true);
    return result;
  }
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
  }
  ShowSummary(result);
  return result;
}
