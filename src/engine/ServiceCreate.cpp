// CreateServiceCmd and ServiceConstant: the CreateService command's block of 11 lines turned
// into one call of the service manager, creating the service or changing its configuration.
#include <cstdint>
#include <string>

#include "Errors.h"
#include "FileUtils.h"
#include "InstCodes.h"
#include "Services.h"
#include "InstallEngine.h"

namespace {

const char kMsgSettingService[] = "设置服务 \"%s\"...";
const char kMsgCannotSetService[] = "无法设置服务 \"%s\"！";
const char kMsgListIndex[] = "List index out of bounds (%s)";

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

// Block line n of the service block whose CreateService line is at lineIndex. A line beyond
// the script raises the list's out-of-range error, so a cut-off block fails before any
// service call.
const std::string& BlockLine(const TStringList& lines, int32_t lineIndex, int32_t n) {
  const int64_t position = static_cast<int64_t>(lineIndex) + n;
  if (position < 0 || static_cast<uint64_t>(position) >= lines.Count())
    throw Exception(FormatMsg(kMsgListIndex, std::to_string(position)));
  return lines[static_cast<size_t>(position)];
}

// True when ".exe", in any case, starts at pos (at least four bytes must follow pos).
bool IsExeAt(const std::string& text, size_t pos) {
  static const char kExe[] = ".exe";
  for (size_t k = 0; k < 4; ++k) {
    char c = text[pos + k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kExe[k]) return false;
  }
  return true;
}

}  // namespace

std::string QuoteServicePath(const std::string& path) {
  const size_t first = path.find_first_not_of(' ');
  if (first != std::string::npos && path[first] == '"') return path;
  if (path.find_first_of(" \t") == std::string::npos) return path;
  if (FileExists(path)) return "\"" + path + "\"";
  // The first ".exe" followed by a blank, a tab or the end ends the program part (a program
  // that the script installs only later does not exist yet, and still needs its quotes).
  for (size_t i = 0; i + 4 <= path.size(); i += CharLength(path, i)) {
    const size_t end = i + 4;
    if ((end == path.size() || path[end] == ' ' || path[end] == '\t') && IsExeAt(path, i))
      return "\"" + path.substr(0, end) + "\"" + path.substr(end);
  }
  return path;
}

int32_t TInstallEngine::ServiceConstant(const std::string& line, TServiceGroup group) {
  SplitAt(line, FCmdName, FCmdValue, "=");
  const int64_t number = ReadInteger(FCmdValue);
  if (number >= 1 && number <= INT32_MAX) return static_cast<int32_t>(number);

  int32_t value = 0;
  switch (group) {
    case sgAccess:
      FindName(kAccessNames, FCmdValue, value);
      break;
    case sgServiceType:
      FindName(kTypeNames, FCmdValue, value);
      break;
    case sgStartType:
      FindName(kStartNames, FCmdValue, value);
      break;
    case sgErrorControl:
      FindName(kErrorControlNames, FCmdValue, value);
      break;
  }
  return value;
}

bool TInstallEngine::CreateServiceCmd(TStringList& lines, int32_t& lineIndex) {
  const std::string serviceName = FCmdValue;
  const std::string status = FormatMsg(kMsgSettingService, serviceName);
  ShowStatus(status);

  // The block is read by position and untrimmed; lines 7 to 11 are never read.
  SplitAt(BlockLine(lines, lineIndex, 1), FCmdName, FCmdValue, "=");
  const std::string displayName = FCmdValue;
  auto constant = [&](int32_t n, TServiceGroup group) {
    return static_cast<DWORD>(ServiceConstant(BlockLine(lines, lineIndex, n), group));
  };
  const DWORD access = constant(2, sgAccess);
  const DWORD type = constant(3, sgServiceType);
  const DWORD start = constant(4, sgStartType);
  const DWORD errorControl = constant(5, sgErrorControl);
  ParseScriptLine(BlockLine(lines, lineIndex, 6));
  const std::string binaryPath = QuoteServicePath(FCmdValue);
  lineIndex += kServiceBlockLines;

  // A manager that cannot be opened is not an error by itself: every call below then fails
  // and the retries end in the error. Any failure to open the service means "create it".
  TServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
  TServiceHandle service(OpenServiceA(manager.Get(), serviceName.c_str(), SERVICE_ALL_ACCESS));
  ShowStatus(status);

  const auto wait = [this] { Sleep(FTimings.ServiceRetry); };
  bool done;
  if (!service) {
    done = RetryServiceCall(
        [&] {
          TServiceHandle created(CreateServiceA(manager.Get(), serviceName.c_str(),
                                                displayName.c_str(), access, type, start,
                                                errorControl, binaryPath.c_str(), nullptr,
                                                nullptr, nullptr, nullptr, nullptr));
          return static_cast<bool>(created);
        },
        wait);
  } else {
    done = RetryServiceCall(
        [&] {
          return ChangeServiceConfigA(service.Get(), type, start, errorControl,
                                      binaryPath.c_str(), nullptr, nullptr, nullptr, nullptr,
                                      nullptr, displayName.c_str()) != 0;
        },
        wait);
  }
  if (!done) throw Exception(FormatMsg(kMsgCannotSetService, serviceName));
  return true;
}
