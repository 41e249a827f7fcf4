// DLLs planted in the package folder: copies of a marker DLL named like system DLLs lie
// beside the program, and Wine is told to prefer a native DLL it finds over its own (without
// that it takes its own in any case and the test would prove nothing). The real Setup.exe,
// walked through the wizard, the folder chooser and an installation, loads none of them; the
// same wizard without the guard loads some.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FileUtils.h"
#include "ShellTestUtil.h"
#include "TempDir.h"
#include "TestServices.h"
#include "Registry.h"
#include "WizardRun.h"

namespace {

using namespace e2e;

// System DLLs that a program, or the system DLLs it uses, may load by name and that are not
// "known DLLs" of every system.
const char* const kPlanted[] = {"version",  "uxtheme", "comctl32", "shlwapi", "msimg32",
                                "dwmapi",   "winmm",   "propsys",  "userenv", "cryptbase",
                                "sspicli",  "profapi", "windowscodecs", "wintrust",
                                "linkinfo", "ntshrui", "mpr",      "apphelp", "dbghelp"};

// The program's name in the package folder; Wine's settings for it name it.
const char kProgram[] = "PlantedSetup.exe";

// Wine told, for the program of that name only, to prefer a native DLL of each planted name
// over its own, for as long as this lives.
class TNativeFirst {
public:
  TNativeFirst() : FKey(std::string("Software\\Wine\\AppDefaults\\") + kProgram) {
    HKEY opened = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, (FKey + "\\DllOverrides").c_str(), 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &opened, nullptr) != ERROR_SUCCESS) {
      ADD_FAILURE() << "cannot set the DLL overrides";
      return;
    }
    TRegKeyHandle key(opened);
    const char order[] = "native,builtin";
    for (const char* name : kPlanted) {
      RegSetValueExA(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(order),
                     sizeof order);
    }
  }
  ~TNativeFirst() {
    RegDeleteKeyA(HKEY_CURRENT_USER, (FKey + "\\DllOverrides").c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, FKey.c_str());
  }
  TNativeFirst(const TNativeFirst&) = delete;
  TNativeFirst& operator=(const TNativeFirst&) = delete;

private:
  std::string FKey;
};

class DllSearch : public testing::Test {
protected:
  DllSearch() : shellFolders(dir.Path()) {
    for (const char* name : kPlanted) package.CopyProgram("PlantedDll.dll", std::string(name) + ".dll");
    package.Payload("files\\readme.txt", "text");
    package.Interface("[Info]\r\nCaption=DLL\r\n[Step2]\r\nSelectDirEnabled=True\r\nDefaultDir=" +
                      dir / "dest" + "\r\nProGroupShutCut=(ApplicationDir)readme.txt\r\n"
                      "ProGroupShutCutName=Readme.lnk\r\nProGroupDir=DLL Group\r\n");
    package.Script("SourceDir=(SourceDir)files\r\nCreateFile=(ApplicationDir)readme.txt\r\n");
  }

  // The planted DLLs that were loaded.
  std::vector<std::string> Loaded() {
    std::vector<std::string> loaded;
    for (const char* name : kPlanted) {
      if (FileExists(dir / (std::string(name) + ".dll.loaded"))) loaded.push_back(name);
    }
    return loaded;
  }

  // Copies the program into the package folder and starts it there.
  bool Start(TProgramRun& run, const std::string& program) {
    return run.Start(package.CopyProgram(program, kProgram), dir.Path());
  }

  // The whole walk: destination page, the folder chooser opened and cancelled, installation,
  // finish.
  void InstallThroughTheWizard(HWND top) {
    process.Press(top, kNext);
    process.Press(top, kBrowse);
    HWND chooser = ui::WaitTop("选择目录", 10000, process.Id());
    ASSERT_NE(chooser, nullptr) << "no folder chooser";
    HWND tree = nullptr;
    ASSERT_TRUE(ui::WaitFor([&] { return (tree = ui::FindControl(chooser, "SysTreeView32", "")); }));
    process.Press(chooser, "取消(&C)");  // the chooser's own button
    ASSERT_TRUE(ui::WaitFor([&] { return !IsWindowVisible(chooser); }));
    ASSERT_TRUE(process.PressThrough(top, {kInstall, kFinish}));
    ASSERT_TRUE(process.WaitExit());
  }

  TempDir dir;
  TPackageWriter package{dir.Path()};
  TRedirectedShellFolders shellFolders;
  TWizardRun process;
};

TEST_F(DllSearch, SetupLoadsNoPlantedDllThroughAWholeInstallation) {
  TNativeFirst nativeFirst;
  ASSERT_TRUE(Start(process, "Setup.exe"));
  HWND top = process.WaitWizard();
  ASSERT_NE(top, nullptr);
  // A planted DLL may keep the program from answering the walk's messages: checked first.
  ASSERT_EQ(Loaded(), std::vector<std::string>()) << "at start";
  InstallThroughTheWizard(top);
  EXPECT_TRUE(FileExists(dir / "dest\\readme.txt")) << "the installation ran";
  EXPECT_TRUE(FileExists(dir / "Programs\\DLL Group\\Readme.lnk")) << "the shortcut was made";
  EXPECT_EQ(Loaded(), std::vector<std::string>());
}

// The control: the same wizard without the guard, started with Wine's own order and then
// native first. Only native first are planted DLLs loaded: that order is what lets the test
// see a planting at all.
TEST_F(DllSearch, WithoutTheGuardPlantedDllsAreLoaded) {
  for (bool native : {false, true}) {
    std::unique_ptr<TNativeFirst> nativeFirst(native ? new TNativeFirst : nullptr);
    TProgramRun control;
    ASSERT_TRUE(Start(control, "UnguardedSetup.exe"));
    // The wizard may not get far with DLLs that export nothing; the loading is what counts.
    ui::WaitTop(kCaptionPrefix, 15000, control.Id());
    TerminateProcess(control.Handle(), 0);
    ASSERT_TRUE(control.WaitExit());
    if (native) {
      const std::vector<std::string> loaded = Loaded();
      EXPECT_FALSE(loaded.empty()) << "native first, the unguarded wizard loads planted DLLs";
      std::string names;
      for (const std::string& name : loaded) names += " " + name;
      std::printf("unguarded wizard loaded:%s\n", names.c_str());
    } else {
      EXPECT_EQ(Loaded(), std::vector<std::string>()) << "Wine's own DLLs first";
    }
  }
}

}  // namespace
