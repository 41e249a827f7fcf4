// The interface file's schema: its sections, their keys and numbered key families, and the
// platform tags that open an action list's entries. Every reader of interface.ini (the
// wizard, the engine's action lists, the packer, the checker, the fuzz targets) names its keys
// from here: a misspelt name does not compile, and the checker's list of known keys is the
// one that the programs read.
#pragma once

// One key of a section.
struct TInterfaceKey {
  const char* Section;
  const char* Name;
};

// A numbered family: Name, Name2, Name3 ... Name99 of a section, read up to the first missing
// or empty member (InterfaceKeys.h).
struct TInterfaceFamily {
  const char* Section;
  const char* Name;
};

namespace IniSection {
inline constexpr char Info[] = "Info";
inline constexpr char Step1[] = "Step1";
inline constexpr char Step2[] = "Step2";
inline constexpr char Prepare[] = "Prepare";
inline constexpr char Step3[] = "Step3";
inline constexpr char Finally[] = "Finally";
inline constexpr char Pack[] = "Pack";
}  // namespace IniSection

namespace IniKey {
// [Info]: the window's caption and the welcome page.
inline constexpr TInterfaceKey Caption{IniSection::Info, "Caption"};
inline constexpr TInterfaceKey Welcome{IniSection::Info, "Welcome"};
inline constexpr TInterfaceKey Source{IniSection::Info, "Source"};
// [Step1]: the license.
inline constexpr TInterfaceKey License{IniSection::Step1, "License"};
inline constexpr TInterfaceKey Agreement{IniSection::Step1, "Agreement"};
inline constexpr TInterfaceKey LicenseFile{IniSection::Step1, "LicenseFile"};
// [Step2]: the install folder and the shortcuts.
inline constexpr TInterfaceKey Tip{IniSection::Step2, "Tip"};
inline constexpr TInterfaceKey TipsFile{IniSection::Step2, "TipsFile"};
inline constexpr TInterfaceKey DirCaption{IniSection::Step2, "DirCaption"};
inline constexpr TInterfaceKey CheckProGroupCaption{IniSection::Step2, "CheckProGroupCaption"};
inline constexpr TInterfaceKey CheckDesktopCaption{IniSection::Step2, "CheckDesktopCaption"};
inline constexpr TInterfaceKey ProGroupShutCut{IniSection::Step2, "ProGroupShutCut"};
inline constexpr TInterfaceKey ProGroupShutCutName{IniSection::Step2, "ProGroupShutCutName"};
inline constexpr TInterfaceKey ProGroupDir{IniSection::Step2, "ProGroupDir"};
inline constexpr TInterfaceKey DesktopShutCut{IniSection::Step2, "DesktopShutCut"};
inline constexpr TInterfaceKey DesktopShutCutName{IniSection::Step2, "DesktopShutCutName"};
inline constexpr TInterfaceKey SelectDirEnabled{IniSection::Step2, "SelectDirEnabled"};
inline constexpr TInterfaceFamily CheckKey{IniSection::Step2, "CheckKey"};
inline constexpr TInterfaceKey DefaultDir{IniSection::Step2, "DefaultDir"};
// The action lists: stopped before anything changes, started after the copy, opened at the end.
inline constexpr TInterfaceFamily StopService{IniSection::Prepare, "StopService"};
inline constexpr TInterfaceFamily StartService{IniSection::Step3, "StartService"};
inline constexpr TInterfaceFamily Execute{IniSection::Finally, "Execute"};
inline constexpr TInterfaceKey Reboot{IniSection::Finally, "Reboot"};
// [Pack]: the packed installer's version information (setuppack); Setup.exe does not read them.
inline constexpr TInterfaceKey ProductName{IniSection::Pack, "ProductName"};
inline constexpr TInterfaceKey ProductVersion{IniSection::Pack, "ProductVersion"};
inline constexpr TInterfaceKey FileVersion{IniSection::Pack, "FileVersion"};
inline constexpr TInterfaceKey CompanyName{IniSection::Pack, "CompanyName"};
inline constexpr TInterfaceKey FileDescription{IniSection::Pack, "FileDescription"};
inline constexpr TInterfaceKey LegalCopyright{IniSection::Pack, "LegalCopyright"};
}  // namespace IniKey

// An action list's entry for one platform family: a program or window for the 9x family, a
// service for the NT family. An entry without a tag names a program on both.
inline constexpr char kWindows98Tag[] = "<Windows98>";
inline constexpr char kWindows2000Tag[] = "<Windows2000>";

// The whole schema as a table, for checks over a whole file.
struct TInterfaceSchemaKey {
  const char* Section;
  const char* Name;
  bool Family;

  constexpr TInterfaceSchemaKey(TInterfaceKey key) : Section(key.Section), Name(key.Name), Family(false) {}
  constexpr TInterfaceSchemaKey(TInterfaceFamily family)
      : Section(family.Section), Name(family.Name), Family(true) {}
};

inline constexpr const char* kInterfaceSections[] = {
    IniSection::Info,  IniSection::Step1,   IniSection::Step2, IniSection::Prepare,
    IniSection::Step3, IniSection::Finally, IniSection::Pack};

inline constexpr TInterfaceSchemaKey kInterfaceKeys[] = {
    IniKey::Caption,          IniKey::Welcome,
    IniKey::Source,           IniKey::License,
    IniKey::Agreement,        IniKey::LicenseFile,
    IniKey::Tip,              IniKey::TipsFile,
    IniKey::DirCaption,       IniKey::CheckProGroupCaption,
    IniKey::CheckDesktopCaption, IniKey::ProGroupShutCut,
    IniKey::ProGroupShutCutName, IniKey::ProGroupDir,
    IniKey::DesktopShutCut,   IniKey::DesktopShutCutName,
    IniKey::SelectDirEnabled, IniKey::CheckKey,
    IniKey::DefaultDir,       IniKey::StopService,
    IniKey::StartService,     IniKey::Execute,
    IniKey::Reboot,           IniKey::ProductName,
    IniKey::ProductVersion,   IniKey::FileVersion,
    IniKey::CompanyName,      IniKey::FileDescription,
    IniKey::LegalCopyright,
};
