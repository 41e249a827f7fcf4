// setuppack: the packer's program (the command line is PackCli.h's).
#include <cstdio>
#include <string>
#include <vector>

#include "PackCli.h"

#ifdef _WIN32
#include "PackSystem.h"
#include "SystemDlls.h"
// Before any other initialisation of the program's own, so that no DLL is loaded by name
// before the search is restricted to the system folder.
__attribute__((constructor(101))) static void RestrictDllSearchAtStart() { RestrictDllSearch(); }

// Wide arguments, so that any file name reaches the packer.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    const std::wstring wide = argv[i];
    arguments.push_back(Utf16ToUtf8(std::u16string(wide.begin(), wide.end())));
  }
  return RunSetupPack(arguments, stdout, stderr);
}
#else
int main(int argc, char** argv) {
  return RunSetupPack(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
#endif
