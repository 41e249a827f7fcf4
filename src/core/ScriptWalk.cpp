#include "ScriptWalk.h"

#include "Text.h"

bool IsCommandLine(const std::string& trimmed) { return !trimmed.empty() && trimmed[0] != ';'; }

bool ObeysPlatformCondition(TCommandKind kind) {
  switch (kind) {
    case ckCreateRegKey:
    case ckAddRegValue:
    case ckOpenFile:
    case ckFileAppend:
    case ckCheckAppend:
    case ckSaveCloseFile:
      return true;
    default:
      return false;
  }
}

bool CommandRuns(TCommandKind kind, int32_t condition, int platformId) {
  if (kind == ckCreateService) return platformId == 2;
  if (ObeysPlatformCondition(kind)) return condition == 0 || condition == platformId;
  return true;
}

std::string CopySourcePath(const std::string& sourceDir, const std::string& fileName) {
  return sourceDir + fileName;
}

bool TScriptRecord::Take(TCommandKind kind, std::string& entry) {
  const bool record = kind == ckCreateDir || kind == ckCreateFile || kind == ckIncUsageCount ||
                      ((kind == ckCreateRegKey || kind == ckAddRegValue) && RegEntryPending);
  if (!record) return false;
  RegEntryPending = false;
  entry = Entry;
  return true;
}

// --- Service constants ---

namespace {

struct ServiceName {
  const char* name;
  int32_t value;
};

const ServiceName kAccessNames[] = {
    {"SERVICE_QUERY_CONFIG", 0x1},
    {"SERVICE_CHANGE_CONFIG", 0x2},
    {"SERVICE_QUERY_STATUS", 0x4},
    {"SERVICE_ENUMERATE_DEPENDENTS", 0x8},
    {"SERVICE_START", 0x10},
    {"SERVICE_STOP", 0x20},
    {"SERVICE_PAUSE_CONTINUE", 0x40},
    {"SERVICE_INTERROGATE", 0x80},
    {"SERVICE_USER_DEFINED_CONTROL", 0x100},
    {"SERVICE_ALL_ACCESS", 0xF01FF},
};

const ServiceName kTypeNames[] = {
    // The system's own name: an own-process service that may interact with the desktop.
    {"DUZIZIDOV_SERVICE_TYPE", 0x110},
    {"SERVICE_KERNEL_DRIVER", 0x1},
    {"SERVICE_FILE_SYSTEM_DRIVER", 0x2},
    {"SERVICE_ADAPTER", 0x4},
    {"SERVICE_RECOGNIZER_DRIVER", 0x8},
    {"SERVICE_DRIVER", 0xB},
    {"SERVICE_WIN32_OWN_PROCESS", 0x10},
    {"SERVICE_WIN32_SHARE_PROCESS", 0x20},
    {"SERVICE_WIN32", 0x30},
    {"SERVICE_INTERACTIVE_PROCESS", 0x100},
    {"SERVICE_TYPE_ALL", 0x13F},
};

const ServiceName kStartNames[] = {
    {"SERVICE_BOOT_START", 0x0},   {"SERVICE_SYSTEM_START", 0x1}, {"SERVICE_AUTO_START", 0x2},
    {"SERVICE_DEMAND_START", 0x3}, {"SERVICE_DISABLED", 0x4},
};

const ServiceName kErrorControlNames[] = {
    {"SERVICE_ERROR_IGNORE", 0x0},
    {"SERVICE_ERROR_NORMAL", 0x1},
    {"SERVICE_ERROR_SEVERE", 0x2},
    {"SERVICE_ERROR_CRITICAL", 0x3},
};

template <size_t N>
bool FindName(const ServiceName (&table)[N], const std::string& name, int32_t& value) {
  for (const ServiceName& entry : table) {
    if (name == entry.name) {
      value = entry.value;
      return true;
    }
  }
  return false;
}

bool FindGroupName(TServiceGroup group, const std::string& name, int32_t& value) {
  switch (group) {
    case sgAccess:
      return FindName(kAccessNames, name, value);
    case sgServiceType:
      return FindName(kTypeNames, name, value);
    case sgStartType:
      return FindName(kStartNames, name, value);
    case sgErrorControl:
      return FindName(kErrorControlNames, name, value);
  }
  return false;
}

int DigitValue(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The integer at the start of text: spaces skipped, an optional sign, then decimal digits
// or hex digits after "$", "x", "X", "0x" or "0X". Reading stops at the first character
// that does not belong; when such a character follows, the sign is disregarded. Eight hex
// digits fill 32 bits (so "$FFFFFFFF" is -1). No digit, or a number beyond 32 bits, gives 0.
int64_t ReadInteger(const std::string& text) {
  const size_t n = text.size();
  size_t i = 0;
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    i += 1;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  const uint64_t limit = base == 16 ? 0xFFFFFFFFull : 0x7FFFFFFFull;
  uint64_t value = 0;
  bool anyDigit = false;
  for (; i < n; ++i) {
    const int digit = DigitValue(text[i], base);
    if (digit < 0) break;
    value = value * base + digit;
    if (value > limit) return 0;
    anyDigit = true;
  }
  if (!anyDigit) return 0;
  const int64_t number = base == 16 ? static_cast<int32_t>(static_cast<uint32_t>(value))
                                    : static_cast<int64_t>(value);
  const bool foreignFollows = i < n;
  return negative && !foreignFollows ? -number : number;
}

}  // namespace

int32_t ServiceConstantValue(const std::string& value, TServiceGroup group) {
  const int64_t number = ReadInteger(value);
  if (number >= 1 && number <= INT32_MAX) return static_cast<int32_t>(number);
  int32_t result = 0;
  FindGroupName(group, value, result);
  return result;
}

bool IsServiceConstant(const std::string& value, TServiceGroup group) {
  const int64_t number = ReadInteger(value);
  if (number >= 1 && number <= INT32_MAX) return true;
  int32_t result = 0;
  return FindGroupName(group, value, result);
}

// --- Shortcuts ---

TShortcutPlace PlaceShortcut(const std::string& shellFolder, const std::string& subFolder,
                             const std::string& fileName) {
  TShortcutPlace place;
  place.Folder = AddBackslash(shellFolder);
  if (!subFolder.empty()) place.Folder = AddBackslash(place.Folder + subFolder);
  place.Path = place.Folder + fileName;
  if (!subFolder.empty()) place.Entries.Add("CreateFolder_PM=" + place.Folder);
  place.Entries.Add("CreateFile_PM=" + place.Path);
  return place;
}

std::string ShortcutTarget(const std::string& target, const std::string& appDir) {
  return ReplaceAllIgnoreCase(target, "(ApplicationDir)", appDir);
}
