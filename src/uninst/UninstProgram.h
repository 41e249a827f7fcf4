// Uninst.exe's program: reads its command line and runs the uninstaller with its windows.
#pragma once

// The program: the install folder from the command line (its only argument, else the
// program's own folder). Returns the exit code: 0 when the uninstall ran, 1 when nothing was
// changed, 2 after an error.
int RunUninstaller(const wchar_t* commandLine);
