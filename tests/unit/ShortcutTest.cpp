#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "ComPtr.h"
#include "FileUtils.h"
#include "IniFile.h"
#include "InstCodes.h"
#include "InstallEngine.h"
#include "RecordingUi.h"
#include "RegTestKey.h"
#include "Registry.h"
#include "ShellTestUtil.h"
#include "TempDir.h"
#include "WindowUi.h"
#include "frmStatus.h"

namespace {

using Lines = std::vector<std::string>;

const char kShellLinkClass[] =
    "Software\\Classes\\CLSID\\{00021401-0000-0000-C000-000000000046}\\InprocServer32";

// True when the calling thread holds no COM or OLE initialisation: only then can it enter
// the multithreaded apartment afresh (S_OK). S_FALSE means it was in it already, and
// RPC_E_CHANGED_MODE that it is still a single-threaded apartment.
bool ComIsFree() {
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (SUCCEEDED(hr)) CoUninitialize();
  return hr == S_OK;
}

// The user's shell folders pointed at folders of the test's own, "Programs\" and "Desktop\"
// in a temporary folder, and an install folder "App\" holding the program "app.exe". Both
// keys are set: Wine rewrites Shell Folders' Desktop from User Shell Folders whenever a
// shortcut is made.
class Shortcuts : public testing::Test {
protected:
  Shortcuts() : status(nullptr) {
    programs = dir / "Programs\\";
    desktop = dir / "Desktop\\";
    f.FAppDir = dir / "App\\";
    for (const std::string& folder : {programs, desktop, f.FAppDir})
      CreateDirectoryA(folder.c_str(), nullptr);
    WriteBytes(f.FAppDir + "app.exe", "MZ");
    for (auto* value : {&programsValue, &userProgramsValue}) value->Set(dir / "Programs");
    for (auto* value : {&desktopValue, &userDesktopValue}) value->Set(dir / "Desktop");
  }

  TempDir dir;
  TSavedValue programsValue{HKEY_CURRENT_USER, kShellFolders, "Programs"};
  TSavedValue desktopValue{HKEY_CURRENT_USER, kShellFolders, "Desktop"};
  TSavedValue userProgramsValue{HKEY_CURRENT_USER, kUserShellFolders, "Programs"};
  TSavedValue userDesktopValue{HKEY_CURRENT_USER, kUserShellFolders, "Desktop"};
  TFormStatus status;
  TWindowUi window{&status};
  TRecordingUi ui{window};
  TInstallEngine f{ui};
  std::string programs, desktop;
};

TEST_F(Shortcuts, LinksPointAtTheTargetAndItsFolder) {
  CreateDirectoryA((f.FAppDir + "bin").c_str(), nullptr);
  WriteBytes(f.FAppDir + "bin\\tool.exe", "MZ");
  const std::string app = f.FAppDir + "app.exe";
  const struct {
    TShortcutFolder kind;
    std::string target, name, sub;
    std::string folder;  // below the temporary folder, where the file must be
    std::string path, workDir;
    Lines entries;  // "<P>" and "<D>" stand for the programs and desktop folders
  } cases[] = {
      {sfProgramGroup, "(ApplicationDir)app.exe", "Demo.lnk", "Demo", "Programs\\Demo\\", app,
       f.FAppDir, {"CreateFolder_PM=<P>Demo\\", "CreateFile_PM=<P>Demo\\Demo.lnk"}},
      // The placeholder in any case; every occurrence.
      {sfDesktop, "(APPLICATIONDIR)app.exe", "Demo.lnk", "", "Desktop\\", app, f.FAppDir,
       {"CreateFile_PM=<D>Demo.lnk"}},
      {sfProgramGroup, "(applicationDIR)bin\\tool.exe", "Tool.lnk", "", "Programs\\",
       f.FAppDir + "bin\\tool.exe", f.FAppDir + "bin\\", {"CreateFile_PM=<P>Tool.lnk"}},
      // Three new levels: all made, one entry for the deepest. A trailing backslash of the
      // sub-folder is not doubled.
      {sfProgramGroup, "(aPpLiCaTiOnDiR)app.exe", "Demo.lnk", "Vendor\\Suite\\Tools\\",
       "Programs\\Vendor\\Suite\\Tools\\", app, f.FAppDir,
       {"CreateFolder_PM=<P>Vendor\\Suite\\Tools\\",
        "CreateFile_PM=<P>Vendor\\Suite\\Tools\\Demo.lnk"}},
      // Chinese names reach the file system through the ANSI code page.
      {sfProgramGroup, "(ApplicationDir)app.exe", "演示程序.lnk", "演示", "Programs\\演示\\", app,
       f.FAppDir, {"CreateFolder_PM=<P>演示\\", "CreateFile_PM=<P>演示\\演示程序.lnk"}},
      // No extension is added.
      {sfDesktop, "(ApplicationDir)app.exe", "Demo", "", "Desktop\\", app, f.FAppDir,
       {"CreateFile_PM=<D>Demo"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target + " -> " + c.folder + c.name);
    TInstallEngine installer{ui};
    installer.FAppDir = f.FAppDir;
    status.SetStatus("before");
    installer.CreateShortcut(c.target, c.name, c.kind, c.sub);

    EXPECT_EQ(status.Status(), "建立快捷方式...");
    EXPECT_TRUE(ComIsFree()) << "OLE left initialised";
    const TLinkInfo link = ReadLink(dir / (c.folder + c.name));
    ASSERT_TRUE(link.loaded);
    EXPECT_EQ(link.path, c.path);
    EXPECT_EQ(link.workDir, c.workDir);
    Lines expected;
    for (std::string entry : c.entries) {
      entry = ReplaceAll(ReplaceAll(entry, "<P>", programs), "<D>", desktop);
      expected.push_back(entry);
    }
    EXPECT_EQ(installer.FUninstList.Lines, expected);
  }
}

TEST_F(Shortcuts, WorkingDirectoryIsTheTargetsFolderPart) {
  const struct {
    std::string target, workDir;
  } cases[] = {
      {"notepad.exe", ""},  // neither "\" nor ":"
      {"C:notepad.exe", "C:"},
      {"(ApplicationDir)", f.FAppDir},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    f.CreateShortcut(c.target, "Work.lnk", sfDesktop, "");
    const TLinkInfo link = ReadLink(desktop + "Work.lnk");
    ASSERT_TRUE(link.loaded);
    EXPECT_EQ(link.workDir, c.workDir);
  }
}

TEST_F(Shortcuts, BothShortcutsRecordInCallOrderAndAnExistingGroupIsRecordedToo) {
  CreateDirectoryA((programs + "Demo").c_str(), nullptr);
  f.FUninstList.Add("CreateDir=" + f.FAppDir);
  f.CreateShortcut("(ApplicationDir)app.exe", "Demo.lnk", sfProgramGroup, "Demo");
  f.CreateShortcut("(ApplicationDir)app.exe", "Demo.lnk", sfDesktop, "");
  EXPECT_EQ(f.FUninstList.Lines,
            (Lines{"CreateDir=" + f.FAppDir, "CreateFolder_PM=" + programs + "Demo\\",
                   "CreateFile_PM=" + programs + "Demo\\Demo.lnk",
                   "CreateFile_PM=" + desktop + "Demo.lnk"}));
  EXPECT_TRUE(FileExists(programs + "Demo\\Demo.lnk"));
  EXPECT_TRUE(FileExists(desktop + "Demo.lnk"));
}

TEST_F(Shortcuts, EmptyTargetDoesNothing) {
  status.SetStatus("before");
  f.CreateShortcut("", "Demo.lnk", sfProgramGroup, "Demo");
  EXPECT_EQ(status.Status(), "before");
  EXPECT_TRUE(f.FUninstList.Lines.empty());
  EXPECT_FALSE(DirectoryExists(programs + "Demo"));
}

// A shortcut whose file cannot be made is recorded all the same, without any error.
TEST_F(Shortcuts, FileThatCannotBeMadeIsStillRecorded) {
  const struct {
    const char* what;
    std::string programsFolder;  // value of Programs in Shell Folders; "-" removes it
    std::string name, sub;
    std::string file;  // the path the entries name
    Lines entries;
  } cases[] = {
      {"base folder missing", dir / "Missing", "Demo.lnk", "", dir / "Missing\\Demo.lnk",
       {"CreateFile_PM=" + dir / "Missing\\Demo.lnk"}},
      {"invalid file name", dir / "Programs", "a|b.lnk", "", programs + "a|b.lnk",
       {"CreateFile_PM=" + programs + "a|b.lnk"}},
      {"sub-folder cannot be made", dir / "Programs", "Demo.lnk", "a|b", programs + "a|b\\Demo.lnk",
       {"CreateFolder_PM=" + programs + "a|b\\", "CreateFile_PM=" + programs + "a|b\\Demo.lnk"}},
      // No value: the root of the current drive. The invalid name keeps anything from
      // landing there.
      {"value missing", "-", "a|b.lnk", "", "\\a|b.lnk", {"CreateFile_PM=\\a|b.lnk"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.programsFolder == "-") {
      programsValue.Delete();
    } else {
      programsValue.Set(c.programsFolder);
    }
    TInstallEngine installer{ui};
    installer.FAppDir = f.FAppDir;
    EXPECT_NO_THROW(installer.CreateShortcut("(ApplicationDir)app.exe", c.name, sfProgramGroup,
                                             c.sub));
    EXPECT_EQ(installer.FUninstList.Lines, c.entries);
    EXPECT_EQ(GetFileAttributesA(c.file.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(ComIsFree()) << "OLE left initialised";
  }
  EXPECT_FALSE(DirectoryExists(dir / "Missing"));
}

// The user's choice picks the shortcuts; their targets, names and folder come from the
// interface file, the program group's first.
TEST_F(Shortcuts, ChosenShortcutsAreMadeFromTheInterfaceFile) {
  WriteBytes(dir / "interface.ini",
             "[Step2]\r\nProGroupShutCut=(ApplicationDir)app.exe\r\nProGroupShutCutName=演示.lnk\r\n"
             "ProGroupDir=演示\r\nDesktopShutCut=(ApplicationDir)app.exe\r\n"
             "DesktopShutCutName=Demo.lnk\r\n");
  const Lines group = {"CreateFolder_PM=" + programs + "演示\\",
                       "CreateFile_PM=" + programs + "演示\\演示.lnk"};
  const std::string onDesktop = "CreateFile_PM=" + desktop + "Demo.lnk";
  const struct {
    bool programGroup, desktop;
    Lines entries;
  } cases[] = {
      {false, false, {}},
      {true, false, group},
      {false, true, {onDesktop}},
      {true, true, {group[0], group[1], onDesktop}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.programGroup) + std::to_string(c.desktop));
    TInstallEngine installer{ui};
    installer.FAppDir = f.FAppDir;
    installer.FIni.reset(new TIniFile(dir / "interface.ini"));
    TShortcutChoice choice;
    choice.ProgramGroup = c.programGroup;
    choice.Desktop = c.desktop;
    installer.CreateShortcuts(choice);
    EXPECT_EQ(installer.FUninstList.Lines, c.entries);
    for (const char* link : {"Programs\\演示\\演示.lnk", "Desktop\\Demo.lnk"}) {
      const bool chosen = std::string(link)[0] == 'P' ? c.programGroup : c.desktop;
      EXPECT_EQ(ReadLink(dir / link).loaded, chosen) << link;
      DeleteFileA((dir / link).c_str());
    }
  }
  // Without an interface file there is nothing to make.
  TInstallEngine bare{ui};
  bare.CreateShortcuts(TShortcutChoice{true, true});
  EXPECT_TRUE(bare.FUninstList.Lines.empty());
}

TEST_F(Shortcuts, ShellFolderOfAnotherTypeRaisesTheRegistryError) {
  WriteRaw(HKEY_CURRENT_USER, kShellFolders, "Programs", REG_DWORD, std::string(4, '\1'));
  try {
    f.CreateShortcut("(ApplicationDir)app.exe", "Demo.lnk", sfProgramGroup, "Demo");
    FAIL() << "no error";
  } catch (const ERegistryException& e) {
    EXPECT_STREQ(e.what(), "Invalid data type for 'Programs'");
  }
  EXPECT_EQ(status.Status(), "建立快捷方式...");
  EXPECT_TRUE(f.FUninstList.Lines.empty());
  EXPECT_TRUE(ComIsFree());
}

// The shell link class registered with a library that does not exist, for one test.
class TBrokenShellLink {
public:
  TBrokenShellLink() : FServer(HKEY_LOCAL_MACHINE, kShellLinkClass, "") {
    FServer.Set("C:\\nonexistent\\nosuchlib.dll");
  }

private:
  TSavedValue FServer;
};

TEST_F(Shortcuts, LinkObjectErrorPassesWithOleReleased) {
  {
    TBrokenShellLink broken;
    try {
      f.CreateShortcut("(ApplicationDir)app.exe", "Demo.lnk", sfProgramGroup, "Demo");
      FAIL() << "no error";
    } catch (const EOleSysError& e) {
      EXPECT_TRUE(FAILED(e.ErrorCode()));
      EXPECT_FALSE(std::string(e.what()).empty());
    }
    EXPECT_TRUE(f.FUninstList.Lines.empty());
    EXPECT_TRUE(ComIsFree()) << "OLE left initialised";
  }
  // The next shortcut is made as usual.
  f.CreateShortcut("(ApplicationDir)app.exe", "Demo.lnk", sfDesktop, "");
  EXPECT_TRUE(ReadLink(desktop + "Demo.lnk").loaded);
  EXPECT_EQ(f.FUninstList.Lines, Lines{"CreateFile_PM=" + desktop + "Demo.lnk"});
}

// --- The COM owners ---

// An object that counts its references.
class TCounted : public IUnknown {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  ULONG refs = 1;
};

TEST(ComOwners, PointerReleasesItsOneReferenceOnce) {
  static_assert(!std::is_copy_constructible<TComPtr<IUnknown>>::value, "not copyable");
  static_assert(!std::is_copy_assignable<TComPtr<IUnknown>>::value, "not copyable");
  TCounted object;
  {
    TComPtr<IUnknown> owner;
    *owner.Receive() = &object;
    TComPtr<IUnknown> other;
    other.QueryFrom(&object, IID_IUnknown);
    EXPECT_EQ(object.refs, 2u);
    // Receiving again gives the old reference back first.
    *other.Receive() = nullptr;
    EXPECT_EQ(object.refs, 1u);
  }
  EXPECT_EQ(object.refs, 0u);

  TComPtr<IShellLinkA> missing;
  object.refs = 1;
  EXPECT_THROW(missing.QueryFrom(&object, IID_IShellLinkA), EOleSysError);
  EXPECT_FALSE(missing);
  EXPECT_EQ(object.refs, 1u);
}

TEST(ComOwners, OleGuardUndoesOnlyWhatItDid) {
  // Alone: initialised, then nothing left.
  {
    TOleInit ole;
    EXPECT_EQ(ole.Result(), S_OK);
  }
  EXPECT_TRUE(ComIsFree());

  // Inside an outer initialisation (S_FALSE): the inner one is balanced, the outer one stays.
  ASSERT_EQ(OleInitialize(nullptr), S_OK);
  {
    TOleInit ole;
    EXPECT_EQ(ole.Result(), S_FALSE);
  }
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  OleUninitialize();
  EXPECT_TRUE(ComIsFree());

  // On a multithreaded thread it fails and must not take the caller's initialisation away.
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  {
    TOleInit ole;
    EXPECT_EQ(ole.Result(), RPC_E_CHANGED_MODE);
  }
  const HRESULT still = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  EXPECT_EQ(still, S_FALSE) << "the caller's apartment was left";
  if (SUCCEEDED(still)) CoUninitialize();
  CoUninitialize();
  EXPECT_TRUE(ComIsFree());
}

TEST(ComOwners, ErrorCarriesTheSystemsText) {
  const HRESULT denied = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
  EXPECT_EQ(EOleSysError(denied).Message(), SysErrorMessage(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(SysErrorMessage(ERROR_ACCESS_DENIED).empty());
  EXPECT_EQ(EOleSysError(denied).ErrorCode(), denied);
  // A code without a text is named by its number.
  EXPECT_EQ(EOleSysError(static_cast<HRESULT>(0xA0041234)).Message(), "OLE error A0041234");
  EXPECT_NO_THROW(OleCheck(S_FALSE));
  EXPECT_THROW(OleCheck(E_FAIL), EOleSysError);
}

}  // namespace
