// The interface settings file: the numbered key families and the proposed destination.
#include "IniFile.h"
#include "InstCodes.h"
#include "InterfaceKeys.h"
#include "Registry.h"
#include "SysText.h"
#include "InstallEngine.h"

void TInstallEngine::ReadIniList(TStringList& list, const TInterfaceFamily& family) {
  list.Clear();
  if (FIni) list = ReadKeyFamily(*FIni, family);
}

std::string TInstallEngine::FindDefaultDir(TIniFile& ini) {
  std::string result;
  TRegistry reg;  // closes its key when it goes, also when a read raises
  for (int n = 1; n <= kKeyFamilySize; ++n) {
    const std::string entry = ReadFamilyMember(ini, IniKey::CheckKey, n);
    if (entry.empty()) break;
    // An unknown root name selects a root under which nothing opens: the next entry.
    const TCheckKeyParts parts = SplitCheckKey(entry);
    if (!SetRootKeyByName(reg, parts.RootName)) continue;
    if (!reg.OpenKey(parts.KeyPath, false)) continue;
    // A folder that another program recorded may hold characters that code page 936 lacks:
    // taken by its short name then, as the system's other folders are.
    result = SystemPathText(reg.ReadWideString(parts.ValueName));
    if (!result.empty()) break;
  }
  reg.CloseKey();
  if (result.empty()) result = ReadInterfaceKey(ini, IniKey::DefaultDir);
  return result;
}
