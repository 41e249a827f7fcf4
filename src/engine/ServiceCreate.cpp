// SetUpService, CreateServiceCmd and ServiceConstant: the CreateService command's block of 11
// lines turned into one call of the service manager, creating the service or changing its
// configuration.
#include <cstdint>
#include <string>

#include "Errors.h"
#include "FileUtils.h"
#include "InstCodes.h"
#include "ScriptSchema.h"
#include "Services.h"
#include "SysServices.h"
#include "InstallEngine.h"

namespace {

const char kMsgSettingService[] = "设置服务 \"%s\"...";
const char kMsgCannotSetService[] = "无法设置服务 \"%s\"！";
const char kMsgListIndex[] = "List index out of bounds (%s)";

}  // namespace

std::string QuoteServicePath(const std::string& path) {
  const size_t first = path.find_first_not_of(' ');
  if (first != std::string::npos && path[first] == '"') return path;
  if (path.find_first_of(" \t") == std::string::npos) return path;
  if (FileExists(path)) return "\"" + path + "\"";
  // The first ".exe" followed by a blank, a tab or the end ends the program part (a program
  // that the script installs only later does not exist yet, and still needs its quotes).
  const size_t end = ServiceProgramEnd(path);
  if (end == std::string::npos) return path;
  return "\"" + path.substr(0, end) + "\"" + path.substr(end);
}

int32_t TInstallEngine::ServiceConstant(const std::string& line, TServiceGroup group) {
  SplitAt(line, FCmdName, FCmdValue, "=");
  return ServiceConstantValue(FCmdValue, group);
}

bool TInstallEngine::CreateServiceCmd(const TScriptLines& lines, int32_t& lineIndex) {
  SetUpService(ReadServiceBlock(FParser, lines, lineIndex));
  return true;
}

void TInstallEngine::SetUpService(const TServiceBlock& block) {
  const std::string& serviceName = block.Name;
  const std::string status = FormatMsg(kMsgSettingService, serviceName);
  ShowStatus(status);
  // A block cut short by the script's end fails before any service call.
  if (!block.Complete) throw Exception(FormatMsg(kMsgListIndex, std::to_string(block.FirstMissing)));
  const std::string& displayName = block.DisplayName;
  const DWORD access = static_cast<DWORD>(block.Access);
  const DWORD type = static_cast<DWORD>(block.ServiceType);
  const DWORD start = static_cast<DWORD>(block.StartType);
  const DWORD errorControl = static_cast<DWORD>(block.ErrorControl);
  const std::string binaryPath = QuoteServicePath(block.Program);

  // A manager that cannot be opened is not an error by itself: every call below then fails
  // and the retries end in the error. Any failure to open the service means "create it".
  TServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
  TServiceHandle service(SysOpenService(manager.Get(), serviceName, SERVICE_ALL_ACCESS));
  ShowStatus(status);

  const auto wait = [this] { Sleep(FTimings.ServiceRetry); };
  bool done;
  if (!service) {
    done = RetryServiceCall(
        [&] {
          TServiceHandle created(SysCreateService(manager.Get(), serviceName, displayName,
                                                  access, type, start, errorControl, binaryPath));
          return static_cast<bool>(created);
        },
        wait);
  } else {
    done = RetryServiceCall(
        [&] {
          return SysChangeServiceConfig(service.Get(), type, start, errorControl, binaryPath,
                                        displayName);
        },
        wait);
  }
  if (!done) throw Exception(FormatMsg(kMsgCannotSetService, serviceName));
}
