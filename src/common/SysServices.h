// The service manager's functions for texts of the program (code page 936): wide on the NT
// family, the only family with services (SysText.h). Results are the system's.
#pragma once

#include <windows.h>
#include <winsvc.h>

#include <string>
#include <vector>

SC_HANDLE SysOpenService(SC_HANDLE manager, const std::string& name, DWORD access);
SC_HANDLE SysCreateService(SC_HANDLE manager, const std::string& name,
                           const std::string& displayName, DWORD access, DWORD type,
                           DWORD start, DWORD errorControl, const std::string& binaryPath);
// Changes type, start, error control, binary path and display name; the rest stays.
bool SysChangeServiceConfig(SC_HANDLE service, DWORD type, DWORD start, DWORD errorControl,
                            const std::string& binaryPath, const std::string& displayName);

// A service of the manager's list, by its name.
struct TSysService {
  std::string Name;
};
// Every Win32 service the manager lists, in all states; false when the list cannot be read.
bool SysEnumServices(SC_HANDLE manager, std::vector<TSysService>& services);
// The command line of a service's program; false when it cannot be read.
bool SysServiceBinaryPath(SC_HANDLE service, std::string& path);
