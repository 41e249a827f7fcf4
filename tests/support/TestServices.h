// Helpers for tests that work with real services in Wine's service manager, using the
// test service program (tests/fixtures/TestService.cpp) that lies beside the test program.
// Every test names its services with UniqueServiceName and removes them with
// TTestServiceCleanup, so it never touches a service it did not create.
#pragma once

#include <windows.h>
#include <winsvc.h>

#include <string>
#include <vector>

#include "FileUtils.h"
#include "Services.h"
#include "Wide.h"

// The folder of the running test program, with a trailing backslash.
inline std::string TestProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  const DWORD len = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return ExtractFilePath(Cp936Of(std::u16string(reinterpret_cast<const char16_t*>(path), len)));
}

// The test service program beside the test program.
inline std::string TestServiceProgram() { return TestProgramFolder() + "TestService.exe"; }

// A service name that no other test (nor another run at the same time) uses.
inline std::string UniqueServiceName(const std::string& tag) {
  static unsigned counter = 0;
  return "SetupTest-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter) +
         "-" + tag;
}

// The current state of a service (SERVICE_RUNNING, ...); 0 when it cannot be asked.
inline DWORD ServiceState(const std::string& name) {
  TServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  TServiceHandle service(OpenServiceA(manager.Get(), name.c_str(), SERVICE_QUERY_STATUS));
  SERVICE_STATUS status = {};
  if (!service || !QueryServiceStatus(service.Get(), &status)) return 0;
  return status.dwCurrentState;
}

// What QueryServiceConfigW reports for a service, in code page 936.
struct TServiceConfig {
  DWORD Type = 0;
  DWORD StartType = 0;
  DWORD ErrorControl = 0;
  std::string BinaryPath;
  std::string DisplayName;
  std::string Account;
  std::string LoadOrderGroup;
  std::string Dependencies;
};

// Reads a service's configuration; false when the service cannot be opened or read.
inline bool ReadServiceConfig(const std::string& name, TServiceConfig& config) {
  TServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  TServiceHandle service(OpenServiceW(manager.Get(), WPtr(W936(name)), SERVICE_QUERY_CONFIG));
  if (!service) return false;
  DWORD needed = 0;
  QueryServiceConfigW(service.Get(), nullptr, 0, &needed);
  std::vector<char> buffer(needed + sizeof(QUERY_SERVICE_CONFIGW));
  auto* q = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
  if (!QueryServiceConfigW(service.Get(), q, static_cast<DWORD>(buffer.size()), &needed))
    return false;
  auto text = [](const wchar_t* s) {
    return s != nullptr ? Cp936Of(reinterpret_cast<const char16_t*>(s)) : std::string();
  };
  config.Type = q->dwServiceType;
  config.StartType = q->dwStartType;
  config.ErrorControl = q->dwErrorControl;
  config.BinaryPath = text(q->lpBinaryPathName);
  config.DisplayName = text(q->lpDisplayName);
  config.Account = text(q->lpServiceStartName);
  config.LoadOrderGroup = text(q->lpLoadOrderGroup);
  config.Dependencies = text(q->lpDependencies);
  return true;
}

inline bool ServiceExists(const std::string& name) {
  TServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  TServiceHandle service(OpenServiceA(manager.Get(), name.c_str(), SERVICE_QUERY_STATUS));
  return static_cast<bool>(service);
}

// Polls the service's state until it equals state, for at most about ten seconds.
inline bool WaitForServiceState(SC_HANDLE service, DWORD state) {
  SERVICE_STATUS status = {};
  for (int i = 0; i < 200; ++i) {
    if (!QueryServiceStatus(service, &status)) return false;
    if (status.dwCurrentState == state) return true;
    Sleep(50);
  }
  return false;
}

// Starts a service and waits until it runs.
inline bool StartTestService(const std::string& name) {
  TServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  TServiceHandle service(
      OpenServiceA(manager.Get(), name.c_str(), SERVICE_START | SERVICE_QUERY_STATUS));
  if (!service || !StartServiceA(service.Get(), 0, nullptr)) return false;
  return WaitForServiceState(service.Get(), SERVICE_RUNNING);
}

// Installs the test service program as a demand-start service of that name and starts it.
inline bool StartNewTestService(const std::string& name) {
  TServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
  TServiceHandle service(CreateServiceA(
      manager.Get(), name.c_str(), name.c_str(), SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
      SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, TestServiceProgram().c_str(), nullptr,
      nullptr, nullptr, nullptr, nullptr));
  return service && StartTestService(name);
}

// Stops the service when it runs (waiting until it has stopped), then deletes it.
inline void RemoveTestService(const std::string& name) {
  TServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  TServiceHandle service(OpenServiceA(manager.Get(), name.c_str(),
                                      SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
  if (!service) return;
  SERVICE_STATUS status = {};
  if (QueryServiceStatus(service.Get(), &status) && status.dwCurrentState != SERVICE_STOPPED) {
    ControlService(service.Get(), SERVICE_CONTROL_STOP, &status);
    WaitForServiceState(service.Get(), SERVICE_STOPPED);
  }
  DeleteService(service.Get());
}

// Removes the named services when the test ends, however it ends.
class TTestServiceCleanup {
public:
  TTestServiceCleanup() = default;
  ~TTestServiceCleanup() {
    for (const std::string& name : FNames) RemoveTestService(name);
  }
  TTestServiceCleanup(const TTestServiceCleanup&) = delete;
  TTestServiceCleanup& operator=(const TTestServiceCleanup&) = delete;

  // A new unique name, removed at the end.
  std::string NewName(const std::string& tag) {
    FNames.push_back(UniqueServiceName(tag));
    return FNames.back();
  }

private:
  std::vector<std::string> FNames;
};
