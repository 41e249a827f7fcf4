// The system's file and folder functions for texts of the program (code page 936): each calls
// the wide function on the NT family, with the text converted, and the ANSI function on the 9x
// family (SysText.h). Results and error codes are the system's (GetLastError after a failure).
// Paths that the system gives back are texts of the program as SystemPathText makes them: the
// path when code page 936 holds it, else its short form.
#pragma once

#include <windows.h>

#include <string>

DWORD SysGetFileAttributes(const std::string& path);
bool SysSetFileAttributes(const std::string& path, DWORD attributes);
// CreateFile without security attributes and template.
HANDLE SysCreateFile(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                     DWORD flags);
bool SysCopyFile(const std::string& source, const std::string& dest, bool failIfExists);
bool SysMoveFile(const std::string& source, const std::string& dest);
// An empty dest is no name at all (with MOVEFILE_DELAY_UNTIL_REBOOT: delete at the restart).
bool SysMoveFileEx(const std::string& source, const std::string& dest, DWORD flags);
bool SysDeleteFile(const std::string& path);
bool SysCreateDirectory(const std::string& path);
bool SysRemoveDirectory(const std::string& path);
bool SysSetCurrentDirectory(const std::string& path);
// A new empty file of a unique name in the folder; false when none could be made.
bool SysGetTempFileName(const std::string& folder, const char* prefix, std::string& name);

// Each of these is empty when the system call fails.
std::string SysGetFullPathName(const std::string& path);
std::string SysGetLongPathName(const std::string& path);
std::string SysGetShortPathName(const std::string& path);
std::string SysGetTempPath();
std::string SysGetWindowsDirectory();
std::string SysGetSystemDirectory();
// The full file name of the running program.
std::string SysGetModuleFileName();
// An environment variable's value; the text with its %variables% expanded.
std::string SysGetEnvironmentVariable(const char* name);
std::string SysExpandEnvironmentStrings(const std::string& text);

// Writes the text to a console in UTF-16, so any console shows its characters; false (and
// nothing written) when the handle is no console.
bool SysWriteConsole(HANDLE console, const std::string& text);

// The entries of a folder matching a pattern (FindFirstFile, FindNextFile), closed when the
// object goes. Names are texts of the program ("?" for what code page 936 lacks).
class TFindFile {
public:
  // Looks for the first entry; Found() tells whether there is one.
  explicit TFindFile(const std::string& pattern);
  ~TFindFile();
  TFindFile(const TFindFile&) = delete;
  TFindFile& operator=(const TFindFile&) = delete;

  bool Found() const { return FFound; }
  const std::string& Name() const { return FName; }
  DWORD Attributes() const { return FAttributes; }
  // Moves to the next entry; false (and Found() false) when there is none.
  bool Next();

private:
  void Take(const void* data);
  HANDLE FHandle;
  bool FFound = false;
  std::string FName;
  DWORD FAttributes = 0;
};
