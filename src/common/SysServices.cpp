/*
 * Opens, creates, changes, lists and queries Windows services through a manager or service handle
 * that the caller supplies. Each function picks the wide or ANSI call by WideApi(). Listing goes
 * through EnumAll, one loop shared by both widths, which gets the matching enumerate call and name
 * reader as lambdas. The handles from SysOpenService and SysCreateService are null on failure and
 * otherwise belong to the caller, to be closed with CloseServiceHandle.
 */
#include "SysServices.h"

#include "SysText.h"

namespace {
inline TWideText W(const std::string& text) { return Cp936ToWide(text); }
}  // namespace

SC_HANDLE SysOpenService(SC_HANDLE manager, const std::string& name, DWORD access) {
  return WideApi() ? OpenServiceW(manager, WStr(W(name)), access)
                   : OpenServiceA(manager, name.c_str(), access);
}

SC_HANDLE SysCreateService(SC_HANDLE manager, const std::string& name,
                           const std::string& displayName, DWORD access, DWORD type,
                           DWORD start, DWORD errorControl, const std::string& binaryPath) {
  if (WideApi()) {
    // The nulls leave out load order group, tag, dependencies, account and password; without an
    // account the service runs as LocalSystem.
    return CreateServiceW(manager, WStr(W(name)), WStr(W(displayName)), access, type, start,
                          errorControl, WStr(W(binaryPath)), nullptr, nullptr, nullptr, nullptr,
                          nullptr);
  }
  return CreateServiceA(manager, name.c_str(), displayName.c_str(), access, type, start,
                        errorControl, binaryPath.c_str(), nullptr, nullptr, nullptr, nullptr,
                        nullptr);
}

bool SysChangeServiceConfig(SC_HANDLE service, DWORD type, DWORD start, DWORD errorControl,
                            const std::string& binaryPath, const std::string& displayName) {
  if (WideApi()) {
    return ChangeServiceConfigW(service, type, start, errorControl, WStr(W(binaryPath)), nullptr,
                                nullptr, nullptr, nullptr, nullptr, WStr(W(displayName))) != 0;
  }
  return ChangeServiceConfigA(service, type, start, errorControl, binaryPath.c_str(), nullptr,
                              nullptr, nullptr, nullptr, nullptr, displayName.c_str()) != 0;
}

namespace {
// EnumServicesStatus in pieces of a buffer, for either character width.
template <class Status, class Enum, class Name>
bool EnumAll(Enum enumerate, Name name, std::vector<TSysService>& services) {
  // resume starts at 0 for the beginning of the list and carries the position from round to round,
  // so it must not be reset in the loop.
  DWORD needed = 0, count = 0, resume = 0;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const BOOL ok = enumerate(reinterpret_cast<Status*>(buffer.data()),
                              static_cast<DWORD>(buffer.size()), &needed, &count, &resume);
    // ERROR_MORE_DATA is a partial success: the entries counted so far are valid and are taken
    // before the next round. Any other error ends the listing, and services may then hold names
    // from earlier rounds.
    const bool more = !ok && GetLastError() == ERROR_MORE_DATA;
    if (!ok && !more) return false;
    const auto* entries = reinterpret_cast<const Status*>(buffer.data());
    // The names point into buffer, which the next round overwrites, so each is copied out now.
    for (DWORD i = 0; i < count; ++i) services.push_back(TSysService{name(entries[i])});
    if (!more) return true;
    if (needed > buffer.size()) buffer.resize(needed);
  }
}
}  // namespace

bool SysEnumServices(SC_HANDLE manager, std::vector<TSysService>& services) {
  if (WideApi()) {
    return EnumAll<ENUM_SERVICE_STATUSW>(
        [&](ENUM_SERVICE_STATUSW* b, DWORD size, DWORD* needed, DWORD* count, DWORD* resume) {
          return EnumServicesStatusW(manager, SERVICE_WIN32, SERVICE_STATE_ALL, b, size, needed,
                                     count, resume);
        },
        [](const ENUM_SERVICE_STATUSW& e) { return WideToCp936(e.lpServiceName, wcslen(e.lpServiceName)); },
        services);
  }
  return EnumAll<ENUM_SERVICE_STATUSA>(
      [&](ENUM_SERVICE_STATUSA* b, DWORD size, DWORD* needed, DWORD* count, DWORD* resume) {
        return EnumServicesStatusA(manager, SERVICE_WIN32, SERVICE_STATE_ALL, b, size, needed,
                                   count, resume);
      },
      [](const ENUM_SERVICE_STATUSA& e) { return std::string(e.lpServiceName); }, services);
}

bool SysServiceBinaryPath(SC_HANDLE service, std::string& path) {
  DWORD size = 0;
  if (WideApi()) {
    // The call with no buffer is expected to fail; it only reports the size. If size stays 0 the
    // configuration cannot be read, for example because the handle lacks SERVICE_QUERY_CONFIG.
    QueryServiceConfigW(service, nullptr, 0, &size);
    if (size == 0) return false;
    std::vector<char> config(size);
    auto* info = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(config.data());
    if (!QueryServiceConfigW(service, info, size, &size) || info->lpBinaryPathName == nullptr)
      return false;
    // lpBinaryPathName points into config, so the text is copied before the buffer goes. When the
    // result is false, path is untouched.
    path = WideToCp936(info->lpBinaryPathName, wcslen(info->lpBinaryPathName));
    return true;
  }
  QueryServiceConfigA(service, nullptr, 0, &size);
  if (size == 0) return false;
  std::vector<char> config(size);
  auto* info = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(config.data());
  if (!QueryServiceConfigA(service, info, size, &size) || info->lpBinaryPathName == nullptr)
    return false;
  path = info->lpBinaryPathName;
  return true;
}
