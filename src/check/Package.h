// The package as shipped: a folder holding Resource\ and the files the two texts name. Names
// inside the package are Windows paths in code page 936 ("Resource\license.txt"), found
// without regard to the case of ASCII letters, as on Windows.
#pragma once

#include <string>

class TPackage {
public:
  // folder: the package folder in this system's own notation (in the Windows program a text of
  // code page 936, as every path of the program).
  explicit TPackage(std::string folder);

  const std::string& Folder() const { return FFolder; }
  // True when the folder holds a folder named Resource.
  bool HasResourceFolder() const;
  // True when the package holds a file of that relative name.
  bool FileExists(const std::string& relative) const;
  // Reads the whole file; false (bytes emptied) when it is missing or unreadable.
  bool ReadPackageFile(const std::string& relative, std::string& bytes) const;
  // The package folder as a Windows path with a trailing backslash, when it can be known:
  // the full path in the Windows program, empty on the host.
  std::string WindowsFolder() const;

private:
  // The system path of a relative name; empty when no such entry exists.
  std::string Locate(const std::string& relative, bool wantFolder) const;
  std::string FFolder;
};
