// The interface settings file: the numbered key families and the proposed destination.
#include "IniFile.h"
#include "InstCodes.h"
#include "InterfaceKeys.h"
#include "Registry.h"
#include "InstallEngine.h"

void TInstallEngine::ReadIniList(TStringList& list, const std::string& section,
                                 const std::string& key) {
  list.Clear();
  if (FIni) list = ReadKeyFamily(*FIni, section, key);
}

std::string TInstallEngine::FindDefaultDir(TIniFile& ini, const std::string& section) {
  std::string result;
  TRegistry reg;  // closes its key when it goes, also when a read raises
  for (int n = 1; n <= kKeyFamilySize; ++n) {
    const std::string entry = ini.ReadString(section, NumberedKey("CheckKey", n), "");
    if (entry.empty()) break;
    // An unknown root name selects a root under which nothing opens: the next entry.
    const TCheckKeyParts parts = SplitCheckKey(entry);
    if (!SetRootKeyByName(reg, parts.RootName)) continue;
    if (!reg.OpenKey(parts.KeyPath, false)) continue;
    result = reg.ReadString(parts.ValueName);
    if (!result.empty()) break;
  }
  reg.CloseKey();
  if (result.empty()) result = ini.ReadString(section, "DefaultDir", "");
  return result;
}
