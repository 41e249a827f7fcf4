// setupcheck: the package checker's program (the command line is Cli.h's).
#include <cstdio>

#include "Cli.h"

#ifdef SETUPCHECK_RESTRICT_DLLS
#include <string>
#include <vector>

#include "SysText.h"
#include "SystemDlls.h"
// Before any other initialisation of the program's own, so that no DLL is loaded by name
// before the search is restricted to the system folder.
__attribute__((constructor(101))) static void RestrictDllSearchAtStart() { RestrictDllSearch(); }

// The arguments in UTF-16, as texts of code page 936: an argument that 936 cannot hold is
// taken by its short name when it names an existing file or folder; otherwise it is refused.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> texts;
  for (int i = 0; i < argc; ++i) {
    std::string text;
    if (!SystemPathText(WideOf(argv[i]), text)) {
      std::fprintf(stderr, "setupcheck: argument %d has characters that code page 936 lacks\n", i);
      return 2;
    }
    texts.push_back(text);
  }
  std::vector<char*> args;
  for (std::string& text : texts) args.push_back(&text[0]);
  args.push_back(nullptr);
  return RunSetupCheck(argc, args.data(), stdout, stderr);
}
#else
int main(int argc, char** argv) { return RunSetupCheck(argc, argv, stdout, stderr); }
#endif
