/*
 * Checks interface.ini against the table of sections and keys that are read, and then the values
 * that matter for the installation. The constructor parses the bytes once: FProfile answers what
 * value a key has, while FSections, the outline without comments, tells on which line things
 * stand. CheckStructure looks at names and CheckValues at contents. CheckShortcut and
 * CheckServices compare the profile with what the script installs and creates, so those sets must
 * be complete before the calls.
 */
#include "InterfaceModel.h"

#include <algorithm>

#include "CheckHelpers.h"
#include "Encoding.h"
#include "InterfaceKeys.h"
#include "ScriptWalk.h"
#include "Text.h"

using namespace checker;

namespace {

// The sections and keys that the checks look at: the reader's, without the comments.
std::vector<TIniSection> Outline(const TProfileText& profile) {
  std::vector<TIniSection> sections = profile.Places();
  for (TIniSection& section : sections) {
    auto& keys = section.Keys;
    // Comment lines come as keys whose name starts with a semicolon; left in, they would be
    // reported as unknown keys. The empty name is ruled out before its first character is read.
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                              [](const TIniKey& k) { return !k.Name.empty() && k.Name[0] == ';'; }),
               keys.end());
  }
  return sections;
}

// The member number of name in the family of key: 1 for the key itself, n for key + n;
// 0 when the name is not of the family, -1 for a member that is never read (key1, key01,
// key100 and beyond).
int FamilyMember(const std::string& name, const std::string& key) {
  if (Lower(name) == Lower(key)) return 1;
  if (name.size() <= key.size() || Lower(name.substr(0, key.size())) != Lower(key)) return 0;
  const std::string digits = name.substr(key.size());
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  // For the key CheckKey, CheckKey2 gives 2 and CheckKey12 gives 12, while CheckKey1, CheckKey02
  // and CheckKey100 give -1. At most two digits are left for stoi, which therefore cannot
  // overflow.
  if (digits[0] == '0' || digits.size() > 2 || digits == "1") return -1;
  return std::stoi(digits);
}

}  // namespace

// Outline reads FProfile, and members are initialised in the order of their declaration, so the
// class has to declare FProfile before FSections.
TInterfaceModel::TInterfaceModel(const TPackage& package, const std::string& bytes, TCheckResult& result)
    : FPackage(package), FProfile(bytes), FResult(result), FSections(Outline(FProfile)) {}

// Names are compared without regard to case, and the first matching section decides. A missing key
// gives the line of its section and a missing section gives 0, the file as a whole, so a finding
// about something absent still has a place.
int TInterfaceModel::LineOf(const std::string& section, const std::string& key) const {
  for (const TIniSection& s : FSections) {
    if (s.Line == 0 || Lower(s.Name) != Lower(section)) continue;
    for (const TIniKey& k : s.Keys) {
      if (Lower(k.Name) == Lower(key)) return k.Line;
    }
    return s.Line;
  }
  return 0;
}

void TInterfaceModel::CheckFamily(const TIniSection& section, const TInterfaceSchemaKey& family) {
  // The family is read up to its first missing or empty member.
  int first = 1;
  // Afterwards first is the number of the member that ends the list. With Key, Key2 and Key4 it is
  // 3, so Key4 is reported below.
  while (first <= kKeyFamilySize &&
         !Trim(FProfile.ReadString(family.Section, NumberedKey(family.Name, first), "")).empty()) {
    ++first;
  }
  for (const TIniKey& k : section.Keys) {
    const int n = FamilyMember(k.Name, family.Name);
    if (n > first) {
      Report(k.Line, "ini-key-gap",
             Quote(k.Name) + " is never read: " + Quote(NumberedKey(family.Name, first)) +
                 " is missing or empty, and the list ends there");
    }
  }
}

void TInterfaceModel::CheckStructure() {
  std::set<std::string> seenSections;
  for (const TIniSection& section : FSections) {
    if (section.Line == 0) {
      for (const TIniKey& k : section.Keys) {
        Report(k.Line, "ini-unknown-key", Quote(k.Name) + " stands before any section and is never read");
      }
      continue;
    }
    const char* known = nullptr;
    for (const char* s : kInterfaceSections) {
      if (Lower(section.Name) == Lower(s)) known = s;
    }
    if (!known) {
      std::string hint;
      for (const char* s : kInterfaceSections) {
        if (Distance(section.Name, s) <= 2) hint = "; did you mean [" + std::string(s) + "]?";
      }
      Report(section.Line, "ini-unknown-section", "the section [" + section.Name + "] is never read" + hint);
      continue;
    }
    // The set holds lower-case names, so [step2] after [Step2] is a repetition. The keys of a
    // repeated section are not examined.
    if (!seenSections.insert(Lower(known)).second) {
      Report(section.Line, "ini-duplicate",
             "the section [" + section.Name + "] appears again; only its first occurrence is read");
      continue;
    }
    std::set<std::string> seenKeys;
    for (const TIniKey& k : section.Keys) {
      bool isKnown = false;
      for (const TInterfaceSchemaKey& kk : kInterfaceKeys) {
        if (Lower(kk.Section) != Lower(known)) continue;
        const int member = kk.Family ? FamilyMember(k.Name, kk.Name) : Lower(k.Name) == Lower(kk.Name);
        // A numbered member that is not read still counts as known, so that it does not get a
        // second message as an unknown key.
        if (member == -1) {
          Report(k.Line, "ini-key-gap",
                 Quote(k.Name) + " is never read: the list runs " + Quote(kk.Name) + ", " +
                     Quote(std::string(kk.Name) + "2") + " ... " + Quote(std::string(kk.Name) + "99"));
          isKnown = true;
        } else if (member != 0) {
          isKnown = true;
        }
      }
      if (!isKnown) {
        std::string hint;
        // Names at a distance of 3 or less are suggested; the nearest wins, and the first among
        // equals. The keys of all sections are searched, so a right key in the wrong section has
        // distance 0 and the hint names its section.
        size_t best = 4;
        for (const TInterfaceSchemaKey& kk : kInterfaceKeys) {
          const size_t d = Distance(k.Name, kk.Name);
          if (d < best) {
            best = d;
            hint = Lower(kk.Section) == Lower(known)
                       ? "; did you mean " + Quote(kk.Name) + "?"
                       : "; did you mean " + Quote(kk.Name) + " in [" + kk.Section + "]?";
          }
        }
        Report(k.Line, "ini-unknown-key",
               Quote(k.Name) + " is not a key of [" + known + "] and is never read" + hint);
        continue;
      }
      if (!seenKeys.insert(Lower(k.Name)).second) {
        Report(k.Line, "ini-duplicate", Quote(k.Name) + " appears again; only the first is read");
      }
    }
    for (const TInterfaceSchemaKey& kk : kInterfaceKeys) {
      if (kk.Family && Lower(kk.Section) == Lower(known)) CheckFamily(section, kk);
    }
  }
}

void TInterfaceModel::CheckValues() {
  for (const TInterfaceKey& sw : {IniKey::SelectDirEnabled, IniKey::Reboot}) {
    const std::string value = Read(sw);
    const std::string lower = Lower(Trim(value));
    // Values that look like an attempt to say yes are reported, for example "true" or "1"; others,
    // such as "False", pass without a message.
    if (value != "True" && (lower == "true" || lower == "yes" || lower == "1" || lower == "on" ||
                            lower == "y")) {
      Report(LineOf(sw), "ini-switch",
             Quote(value) + " does not switch " + sw.Name + " on: only the exact text \"True\" does");
    }
  }
  for (const TInterfaceKey& file : {IniKey::LicenseFile, IniKey::TipsFile}) {
    const std::string name = Read(file);
    if (name.empty()) continue;
    std::string bytes;
    if (!FPackage.ReadPackageFile(name, bytes)) {
      Report(LineOf(file), "ini-missing-file",
             "the " + std::string(file.Name) + " " + Quote(name) + " is not in the package");
    } else {
      CheckEncoding(name, bytes, false, FResult.Diagnostics);
    }
  }
  bool anyCheckKey = false;
  for (int n = 1; n <= kKeyFamilySize; ++n) {
    const std::string key = NumberedKey(IniKey::CheckKey, n);
    const std::string entry = ReadFamilyMember(FProfile, IniKey::CheckKey, n);
    if (entry.empty()) break;
    anyCheckKey = true;
    const TCheckKeyParts parts = SplitCheckKey(entry);
    std::string problem;
    // An entry gets one message at most, and the root comes first: with a wrong root the missing
    // colon is not mentioned.
    if (!IsRootName(parts.RootName)) {
      problem = Quote(parts.RootName) + " is no registry root" + RootHint(parts.RootName);
    } else if (entry.find(':') == std::string::npos) {
      problem = "it has no \":\" before the value name";
    }
    if (!problem.empty()) {
      Report(LineOf(IniKey::CheckKey.Section, key), "ini-checkkey",
             Quote(entry) + " is not ROOT\\key\\path:value: " + problem + "; it never finds anything");
    }
  }
  if (!anyCheckKey && Trim(Read(IniKey::DefaultDir)).empty()) {
    Report(LineOf(IniKey::DefaultDir), "ini-no-proposal",
           "[Step2] has neither DefaultDir nor CheckKey: no folder is proposed and the Install button stays disabled");
  }
}

void TInterfaceModel::CheckShortcut(const TInterfaceKey& targetKey, const TInterfaceKey& nameKey,
                                    const std::string& appDir, const std::set<std::string>& installed) {
  const std::string target = Read(targetKey);
  if (target.empty()) return;
  const std::string name = Read(nameKey);
  // The size test also protects substr: for a shorter name size() - 4 would wrap around to a huge
  // position and substr would throw.
  if (name.size() < 4 || Lower(name.substr(name.size() - 4)) != ".lnk") {
    Report(LineOf(name.empty() ? targetKey : nameKey), "shortcut-name",
           std::string(nameKey.Name) + " " + Quote(name) + " does not end in .lnk: the shell does not take the file for a shortcut");
  }
  const std::string path = ShortcutTarget(target, appDir);
  // The set must hold full paths in lower case. Targets outside the install folder are not judged,
  // and without a known folder there is nothing to compare with.
  if (!appDir.empty() && StartsWithIgnoringCase(path, appDir) && installed.count(Lower(path)) == 0) {
    Report(LineOf(targetKey), "shortcut-target",
           "the shortcut target " + Quote(path) + " is not installed by the script");
  }
}

void TInterfaceModel::CheckServices(const std::set<std::string>& created) {
  const TStringList entries = ReadKeyFamily(FProfile, IniKey::StartService);
  for (size_t i = 0; i < entries.Count(); ++i) {
    const std::string& entry = entries[i];
    static const std::string kTag = kWindows2000Tag;
    if (entry.compare(0, kTag.size(), kTag) != 0) continue;
    const std::string name = entry.substr(kTag.size());
    if (created.count(name) == 0) {
      // Entry 0 is member 1, the key without a number, so entry 2 is reported at the line of
      // member 3.
      const int member = static_cast<int>(i) + 1;
      Report(LineOf(IniKey::StartService.Section, NumberedKey(IniKey::StartService, member)),
             "service-not-created",
             "the service " + Quote(name) + " is not created by the script; it must exist already");
    }
  }
}
