// The names of Setup.inf in one place: the command keywords, the registry roots, the service
// settings' names, the shared-DLL counters' key and the rule that ends a service program's
// path. The parser, the executor, the checker, the uninstaller and the fuzz targets read them
// from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Kind of a script command line (the keyword before its first "=").
enum TCommandKind : uint8_t {
  ckNone = 0,
  ckSourceDir = 1,
  ckCreateDir = 2,
  ckCreateFile = 3,
  ckIncUsageCount = 4,
  ckPlatform = 5,
  ckCreateRegKey = 6,
  ckAddRegValue = 7,
  ckCreateService = 8,
  ckOpenFile = 9,
  ckFileAppend = 10,
  ckCheckAppend = 11,
  ckSaveCloseFile = 12,
};

// --- Command keywords: exact, case-sensitive, 8 to 13 bytes ---
struct TScriptKeyword {
  const char* Name;
  TCommandKind Kind;
};
constexpr TScriptKeyword kScriptKeywords[] = {
    {"SourceDir", ckSourceDir},         {"CreateDir", ckCreateDir},
    {"CreateFile", ckCreateFile},       {"IncUsageCount", ckIncUsageCount},
    {"Platform", ckPlatform},           {"CreateRegKey", ckCreateRegKey},
    {"AddRegValue", ckAddRegValue},     {"CreateService", ckCreateService},
    {"OpenFile", ckOpenFile},           {"FileAppend", ckFileAppend},
    {"CheckAppend", ckCheckAppend},     {"SaveCloseFile", ckSaveCloseFile},
};
constexpr size_t kKeywordMinLength = 8;
constexpr size_t kKeywordMaxLength = 13;

// The kind of a command name: the keyword it is exactly, else ckNone.
TCommandKind KeywordKind(const std::string& name);

// --- Registry roots: the five names a key may start with, exact and case-sensitive ---
constexpr const char* kScriptRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                            "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                                            "HKEY_CURRENT_CONFIG"};
// Their places in kScriptRootNames.
enum TScriptRoot : uint8_t {
  srClassesRoot = 0,
  srCurrentUser = 1,
  srLocalMachine = 2,
  srUsers = 3,
  srCurrentConfig = 4,
};
// True when name is one of the five root names.
bool IsScriptRootName(const std::string& name);

// --- Shared-DLL usage counters: one REG_DWORD per file, under HKEY_LOCAL_MACHINE ---
constexpr const char kSharedDllsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

// --- Services ---
// Group of names that a line of a service block is read against.
enum TServiceGroup : uint8_t {
  sgAccess = 0,      // desired access (block line 2)
  sgServiceType = 1, // service type (block line 3)
  sgStartType = 2,   // start type (block line 4)
  sgErrorControl = 3 // error control (block line 5)
};
struct TServiceName {
  const char* Name;
  int32_t Value;
  TServiceGroup Group;
};
constexpr TServiceName kServiceNames[] = {
    {"SERVICE_QUERY_CONFIG", 0x1, sgAccess},
    {"SERVICE_CHANGE_CONFIG", 0x2, sgAccess},
    {"SERVICE_QUERY_STATUS", 0x4, sgAccess},
    {"SERVICE_ENUMERATE_DEPENDENTS", 0x8, sgAccess},
    {"SERVICE_START", 0x10, sgAccess},
    {"SERVICE_STOP", 0x20, sgAccess},
    {"SERVICE_PAUSE_CONTINUE", 0x40, sgAccess},
    {"SERVICE_INTERROGATE", 0x80, sgAccess},
    {"SERVICE_USER_DEFINED_CONTROL", 0x100, sgAccess},
    {"SERVICE_ALL_ACCESS", 0xF01FF, sgAccess},
    // The system's own name: an own-process service that may interact with the desktop.
    {"DUZIZIDOV_SERVICE_TYPE", 0x110, sgServiceType},
    {"SERVICE_KERNEL_DRIVER", 0x1, sgServiceType},
    {"SERVICE_FILE_SYSTEM_DRIVER", 0x2, sgServiceType},
    {"SERVICE_ADAPTER", 0x4, sgServiceType},
    {"SERVICE_RECOGNIZER_DRIVER", 0x8, sgServiceType},
    {"SERVICE_DRIVER", 0xB, sgServiceType},
    {"SERVICE_WIN32_OWN_PROCESS", 0x10, sgServiceType},
    {"SERVICE_WIN32_SHARE_PROCESS", 0x20, sgServiceType},
    {"SERVICE_WIN32", 0x30, sgServiceType},
    {"SERVICE_INTERACTIVE_PROCESS", 0x100, sgServiceType},
    {"SERVICE_TYPE_ALL", 0x13F, sgServiceType},
    {"SERVICE_BOOT_START", 0x0, sgStartType},
    {"SERVICE_SYSTEM_START", 0x1, sgStartType},
    {"SERVICE_AUTO_START", 0x2, sgStartType},
    {"SERVICE_DEMAND_START", 0x3, sgStartType},
    {"SERVICE_DISABLED", 0x4, sgStartType},
    {"SERVICE_ERROR_IGNORE", 0x0, sgErrorControl},
    {"SERVICE_ERROR_NORMAL", 0x1, sgErrorControl},
    {"SERVICE_ERROR_SEVERE", 0x2, sgErrorControl},
    {"SERVICE_ERROR_CRITICAL", 0x3, sgErrorControl},
};

// A service's program line: the program part of a path that holds a blank ends with the first
// ".exe" (any case) that a blank, a tab or the end follows. The position just after that
// ".exe" in path, or std::string::npos when there is none.
size_t ServiceProgramEnd(const std::string& path);
