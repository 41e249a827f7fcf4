// Shortcuts: shell links in the current user's program menu and on the desktop, made
// through the shell's link object, each recorded for uninstallation.
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <type_traits>

#include "ComPtr.h"
#include "FileUtils.h"
#include "InstCodes.h"
#include "IniFile.h"
#include "InterfaceKeys.h"
#include "Registry.h"
#include "SysText.h"
#include "InstallEngine.h"

namespace {

const char kShellFoldersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The all-users folder of the kind, in UTF-16; empty when the system has none.
TWideText CommonFolder(TShortcutFolder kind) {
  wchar_t path[MAX_PATH] = {};
  const int folder = kind == sfDesktop ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_COMMON_PROGRAMS;
  if (FAILED(SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, path))) {
    return TWideText();
  }
  return WideOf(path);
}

}  // namespace

std::string ShortcutBaseFolder(const TWideText& userFolder, const TWideText& commonFolder) {
  std::string text;
  if (userFolder.empty() || SystemPathText(userFolder, text)) return text;
  std::string common;
  if (!commonFolder.empty() && SystemPathText(commonFolder, common)) return common;
  return text;
}

namespace {

// The base folder of the kind as the registry records it; empty when the key cannot be
// opened or the value is missing. A folder that code page 936 cannot hold (a user profile
// named in another script) is taken by its short name, and where that fails too the shortcut
// goes into the all-users folder of the kind: Uninst.log must name the shortcut for Uninst.exe
// to remove it.
std::string ReadShellFolder(TShortcutFolder kind) {
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  if (!reg.OpenKey(kShellFoldersKey, false)) return std::string();
  const std::string name = kind == sfDesktop ? "Desktop" : "Programs";
  if (!WideApi()) return reg.ReadString(name);
  const TWideText folder = reg.ReadWideString(name);
  std::string text;
  if (folder.empty() || WideToCp936Exact(folder, text)) return text;
  return ShortcutBaseFolder(folder, CommonFolder(kind));
}

// The shell's link object; defined here so that the program needs no GUID library.
const CLSID kClsidShellLink = {0x00021401, 0x0000, 0x0000,
                               {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Sets the link's path and working directory through the interface of the platform family:
// IShellLinkW in UTF-16 on the NT family, IShellLinkA on the 9x family, which has no other.
// The results are not looked at.
template <class Link>
void SetLinkPaths(IUnknown* object, REFIID iid, const std::string& path) {
  TComPtr<Link> link;
  link.QueryFrom(object, iid);
  if constexpr (std::is_same<Link, IShellLinkW>::value) {
    link->SetPath(WStr(Cp936ToWide(path)));
    link->SetWorkingDirectory(WStr(Cp936ToWide(ExtractFilePath(path))));
  } else {
    link->SetPath(path.c_str());
    link->SetWorkingDirectory(ExtractFilePath(path).c_str());
  }
}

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
  if (WideApi()) {
    SetLinkPaths<IShellLinkW>(object.Get(), __uuidof(IShellLinkW), path);
  } else {
    SetLinkPaths<IShellLinkA>(object.Get(), __uuidof(IShellLinkA), path);
  }

  if (!subFolder.empty() && !DirectoryExists(place.Folder)) MakeFolders(place.Folder, true);

  TComPtr<IPersistFile> file;
  file.QueryFrom(object.Get(), __uuidof(IPersistFile));
  file->Save(WStr(SystemWide(place.Path)), TRUE);

  for (const std::string& entry : place.Entries.Lines) FUninstList.Add(entry);
}

void TInstallEngine::CreateShortcuts(const TShortcutChoice& choice) {
  auto ini = [this](const TInterfaceKey& key) {
    return FIni ? ReadInterfaceKey(*FIni, key) : std::string();
  };
  if (choice.ProgramGroup) {
    CreateShortcut(ini(IniKey::ProGroupShutCut), ini(IniKey::ProGroupShutCutName), sfProgramGroup,
                   ini(IniKey::ProGroupDir));
  }
  if (choice.Desktop) {
    CreateShortcut(ini(IniKey::DesktopShutCut), ini(IniKey::DesktopShutCutName), sfDesktop, "");
  }
}
