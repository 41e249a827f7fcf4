// Shortcuts: shell links in the current user's program menu and on the desktop, made
// through the shell's link object, each recorded for uninstallation.
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "ComPtr.h"
#include "FileUtils.h"
#include "InstCodes.h"
#include "Registry.h"
#include "InstallEngine.h"

namespace {

const char kShellFoldersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The base folder of the kind as the registry records it; empty when the key cannot be
// opened or the value is missing.
std::string ReadShellFolder(TShortcutFolder kind) {
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  if (!reg.OpenKey(kShellFoldersKey, false)) return std::string();
  return reg.ReadString(kind == sfDesktop ? "Desktop" : "Programs");
}

// The text in UTF-16 through the ANSI code page, as IPersistFile::Save takes file names.
// The result always ends with a NUL.
std::vector<wchar_t> AnsiToWide(const std::string& text) {
  std::vector<wchar_t> wide(1, L'\0');
  if (text.empty()) return wide;
  const int size = static_cast<int>(text.size());
  const int count = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  if (count <= 0) return wide;
  wide.assign(static_cast<size_t>(count) + 1, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), count);
  return wide;
}

// The shell's link object; defined here so that the program needs no GUID library.
const CLSID kClsidShellLink = {0x00021401, 0x0000, 0x0000,
                               {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

}  // namespace

void TInstallEngine::CreateShortcut(const std::string& target, const std::string& fileName,
                                    TShortcutFolder folderKind, const std::string& subFolder) {
  if (target.empty()) return;
  ShowStatus("建立快捷方式...");

  const TShortcutPlace place = PlaceShortcut(ReadShellFolder(folderKind), subFolder, fileName);
  const std::string path = ShortcutTarget(target, FAppDir);

  // Declared before the interfaces, so they are released before OLE is uninitialised.
  TOleInit ole;
  TComPtr<IUnknown> object;
  CreateComObject(kClsidShellLink, object);
  TComPtr<IShellLinkA> link;
  link.QueryFrom(object.Get(), __uuidof(IShellLinkA));

  // The results are not looked at: the entries below are recorded in any case.
  link->SetPath(path.c_str());
  link->SetWorkingDirectory(ExtractFilePath(path).c_str());

  if (!subFolder.empty() && !DirectoryExists(place.Folder)) ForceDirectories(place.Folder);

  TComPtr<IPersistFile> file;
  file.QueryFrom(object.Get(), __uuidof(IPersistFile));
  file->Save(AnsiToWide(place.Path).data(), TRUE);

  for (const std::string& entry : place.Entries.Lines) FUninstList.Add(entry);
}
