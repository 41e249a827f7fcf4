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
  return ServiceConstantValue(FCmdValue, group);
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
