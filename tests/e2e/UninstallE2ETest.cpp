// Install and uninstall through the real programs, as a user would: Setup.exe's wizard
// installs a package that ships Uninst.exe (files, counted shared files, registry keys and
// values of every type, a service, both shortcuts, the registration in the list of installed
// programs); Uninst.exe, started from the install folder, is answered through its real boxes.
// Afterwards files, folders, registry, counters and the service list are as before the
// installation, and what was there before with other content stays. Both platform families.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "FileUtils.h"
#include "InstCodes.h"
#include "PendingRenames.h"
#include "ProgramRun.h"
#include "RegTestKey.h"
#include "ShellTestUtil.h"
#include "TempDir.h"
#include "TestServices.h"
#include "UiDriver.h"

namespace {

const char kUninstallList[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Every folder and file under a folder, with each file's bytes, by relative name.
void SnapshotFiles(const std::string& folder, const std::string& relative,
                   std::map<std::string, std::string>& out) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + relative + "*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      out[relative + name + "\\"] = "<folder>";
      SnapshotFiles(folder, relative + name + "\\", out);
    } else {
      out[relative + name] = ReadBytes(folder + relative + name);
    }
  } while (FindNextFileA(find, &data));
  FindClose(find);
}

// A key and everything under it: "path" for each key, "path:name=type:bytes" for each value.
void SnapshotKey(HKEY root, const std::string& path, std::map<std::string, std::string>& out) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  out[path] = "<key>";
  char name[512];
  BYTE data[4096];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name, dataSize = sizeof data, type = 0;
    if (RegEnumValueA(key, i, name, &size, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
    out[path + ":" + name] = std::to_string(type) + ":" +
                             std::string(reinterpret_cast<char*>(data), dataSize);
  }
  std::vector<std::string> subkeys;
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    subkeys.push_back(name);
  }
  RegCloseKey(key);
  for (const std::string& sub : subkeys) SnapshotKey(root, path + "\\" + sub, out);
}

std::vector<std::string> ServiceNames() {
  std::vector<std::string> names;
  TServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE));
  std::vector<char> buffer(256 * 1024);
  DWORD needed = 0, count = 0, resume = 0;
  if (EnumServicesStatusA(manager.Get(), SERVICE_WIN32, SERVICE_STATE_ALL,
                          reinterpret_cast<ENUM_SERVICE_STATUSA*>(buffer.data()),
                          static_cast<DWORD>(buffer.size()), &needed, &count, &resume)) {
    const auto* entries = reinterpret_cast<ENUM_SERVICE_STATUSA*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) names.push_back(entries[i].lpServiceName);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The differences between two snapshots, one line each.
std::string Differences(const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after) {
  std::string text;
  for (const auto& entry : before) {
    auto found = after.find(entry.first);
    if (found == after.end()) {
      text += "gone: " + entry.first + "\n";
    } else if (found->second != entry.second) {
      text += "changed: " + entry.first + "\n";
    }
  }
  for (const auto& entry : after) {
    if (before.find(entry.first) == before.end()) text += "new: " + entry.first + "\n";
  }
  return text;
}

class UninstallE2E : public testing::Test {
protected:
  UninstallE2E() : shellFolders(dir.Path()) {
    for (const char* sub : {"Resource", "files", "keep", "shared"}) {
      CreateDirectoryA((dir / sub).c_str(), nullptr);
    }
    CopyFileA((TestProgramFolder() + "MarkerApp.exe").c_str(), (dir / "files\\app.exe").c_str(),
              FALSE);
    CopyFileA(TestServiceProgram().c_str(), (dir / "files\\svc.exe").c_str(), FALSE);
    WriteBytes(dir / "files\\common.dll", "common");
    app = dir / "dest\\";
    const std::string id = std::to_string(GetCurrentProcessId()) + "-" +
                           testing::UnitTest::GetInstance()->current_test_info()->name();
    regKey = "Software\\SetupTests\\uninst-" + id;
    registration = std::string(kUninstallList) + "TavrickTest-" + id;
    created = services.NewName("Uninst");
    // Before the installation: a folder and a key with other content, and a shared file
    // that three others count.
    WriteBytes(dir / "keep\\theirs.txt", "theirs");
    WriteRaw(HKEY_CURRENT_USER, regKey + "\\Pre", "keep", REG_SZ, std::string("1", 2));
    WriteBytes(dir / "shared\\common.dll", "common");
    counters.Set(dir / "shared\\common.dll", 3);
  }
  ~UninstallE2E() override {
    DeleteKeyTree(HKEY_CURRENT_USER, regKey);
    DeleteKeyTree(HKEY_LOCAL_MACHINE, registration);
    counters.Remove(app + "bin\\svc.exe");
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    ForgetPendingRenames(std::string(temp) + "TavUninst");
  }

  void WritePackage(const std::string& uninstName) {
    CopyFileA((TestProgramFolder() + "Uninst.exe").c_str(), (dir / "files\\" + uninstName).c_str(),
              FALSE);
    WriteBytes(dir / "Resource\\interface.ini",
               "[Info]\r\nCaption=E2E\r\n[Step2]\r\nDefaultDir=" + app +
                   "\r\nProGroupShutCut=(ApplicationDir)app.exe\r\nProGroupShutCutName=E2E.lnk\r\n"
                   "ProGroupDir=E2E Group\r\nDesktopShutCut=(ApplicationDir)app.exe\r\n"
                   "DesktopShutCutName=E2E.lnk\r\n"
                   "[Step3]\r\nStartService=<Windows2000>" + created + "\r\n");
    const std::string key = "HKEY_CURRENT_USER\\" + regKey;
    WriteBytes(dir / "Resource\\Setup.inf",
               "SourceDir=(SourceDir)files\r\n"
               "CreateDir=(ApplicationDir)bin\r\n"
               "CreateDir=(ApplicationDir)bin\\made\\deep\r\n"
               "CreateDir=(SourceDir)keep\r\n"
               "CreateFile=(ApplicationDir)app.exe\r\n"
               "CreateFile=(ApplicationDir)" + uninstName + "\r\n"
               "IncUsageCount=(ApplicationDir)bin\\svc.exe\r\n"
               "IncUsageCount=(SourceDir)shared\\common.dll\r\n"
               "CreateRegKey=" + key + "\\Vendor\\\\App\r\n"
               "AddRegValue=Text=(AppDir)\r\n"
               "AddRegValue=Number=dword:0000002a\r\n"
               "AddRegValue=Bytes=hex:01,02,\\\r\n"
               "  03\r\n"
               "AddRegValue=Path=hex(2):25,00,41,00\r\n"
               "AddRegValue=More=myhex(2):%B%\r\n"
               "CreateRegKey=" + key + "\\Pre\r\n"
               "AddRegValue=Ours=1\r\n"
               "CreateRegKey=HKEY_LOCAL_MACHINE\\" + registration + "\r\n"
               "AddRegValue=DisplayName=Tavrick E2E\r\n"
               "AddRegValue=UninstallString=(ApplicationDir)" + uninstName + "\r\n"
               "AddRegValue=DisplayIcon=(ApplicationDir)app.exe\r\n"
               "CreateService=" + created + "\r\n"
               "DisplayName=" + created + "\r\n"
               "DesiredAccess=SERVICE_ALL_ACCESS\r\n"
               "ServiceType=SERVICE_WIN32_OWN_PROCESS\r\n"
               "StartType=SERVICE_DEMAND_START\r\n"
               "ErrorControl=SERVICE_ERROR_NORMAL\r\n"
               "BinaryPath=(ApplicationDir)bin\\svc.exe\r\n"
               "\r\n\r\n\r\n\r\n\r\n");
  }

  // Everything the installation may touch.
  std::map<std::string, std::string> Snapshot() {
    std::map<std::string, std::string> state;
    SnapshotFiles(dir.Path(), "", state);
    SnapshotKey(HKEY_CURRENT_USER, regKey, state);
    SnapshotKey(HKEY_LOCAL_MACHINE, registration, state);
    for (const std::string& path : {app + "bin\\svc.exe", dir / "shared\\common.dll"}) {
      state["counter " + path] = counters.Get(path);
    }
    // Other tests make services at the same time: only the package's counts.
    const std::vector<std::string> names = ServiceNames();
    state["service " + created] =
        std::find(names.begin(), names.end(), created) != names.end() ? "listed" : "none";
    return state;
  }

  void Install(const std::string& setupName) {
    CopyFileA((TestProgramFolder() + "Setup.exe").c_str(), (dir / setupName).c_str(), FALSE);
    TProgramRun setup;
    ASSERT_TRUE(setup.Start(dir / setupName, dir.Path()));
    HWND top = ui::WaitTop("Tavrick Installer - ", 30000, setup.Id());
    ASSERT_NE(top, nullptr);
    for (const char* caption : {"下一步(&N)", "安装(&S)", "完成(&F)"}) {
      HWND button = nullptr;
      ASSERT_TRUE(ui::WaitFor([&] { return (button = ui::FindControl(top, "Button", caption)); }))
          << caption;
      ui::Click(button);
    }
    ASSERT_TRUE(setup.WaitExit());
  }

  // The next message box of the process: its text, answered with the button.
  std::string Answer(DWORD processId, int button) {
    HWND box = nullptr;
    if (!ui::WaitFor([&] { return (box = ui::FindMessageBox(processId)); }, 30000)) return "<no box>";
    const std::string text = ui::MessageBoxText(box);
    ui::AnswerMessageBox(box, button);
    // Gone before the next one is looked for.
    ui::WaitFor([box] { return !IsWindow(box) || !IsWindowVisible(box); }, 5000);
    return text;
  }

  // Starts the installed uninstaller as the list of installed programs would, answers its
  // confirmation and summary, and returns their texts. It moves itself out of the folder
  // (into the temporary folder, deleted there at the next restart) before it ends.
  std::vector<std::string> Uninstall(const std::string& uninstName) {
    TProgramRun uninst;
    std::vector<std::string> texts;
    EXPECT_TRUE(uninst.Start(app + uninstName, app));
    texts.push_back(Answer(uninst.Id(), IDYES));
    texts.push_back(Answer(uninst.Id(), IDOK));
    EXPECT_TRUE(uninst.WaitExit(30000));
    uninstId = uninst.Id();
    return texts;
  }

  TempDir dir;
  TRedirectedShellFolders shellFolders;
  TTestServiceCleanup services;
  TSharedCounters counters;
  std::string app, regKey, registration, created;
  DWORD uninstId = 0;  // the uninstaller's process, once it ran
};

TEST_F(UninstallE2E, InstalledThenUninstalledOnTheNtFamily) {
  WritePackage("Uninst.exe");
  CopyFileA((TestProgramFolder() + "Setup.exe").c_str(), (dir / "Setup.exe").c_str(), FALSE);
  const auto before = Snapshot();
  Install("Setup.exe");
  ASSERT_TRUE(FileExists(app + "Uninst.log"));
  ASSERT_TRUE(ServiceExists(created));
  EXPECT_EQ(ReadRaw(HKEY_LOCAL_MACHINE, registration, "UninstallString").bytes,
            app + "Uninst.exe" + std::string(1, '\0'));
  EXPECT_EQ(counters.Get(dir / "shared\\common.dll"), std::string("\x04\0\0\0", 4));
  // The service runs and has left its note, which is not the package's: taken away here.
  ASSERT_TRUE(DeleteFileA((app + "bin\\" + created + ".run").c_str()));
  // The snapshot sees the installation.
  const std::string installed = Differences(before, Snapshot());
  EXPECT_NE(installed.find("new: dest\\bin\\svc.exe\n"), std::string::npos) << installed;
  EXPECT_NE(installed.find("changed: service " + created + "\n"), std::string::npos) << installed;
  EXPECT_NE(installed.find("new: " + registration + ":DisplayName\n"), std::string::npos) << installed;

  const std::vector<std::string> texts = Uninstall("Uninst.exe");

  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "确定要卸载安装在 \"" + RemoveBackslash(app) +
                          "\" 中的程序吗？\r\n\r\n以下服务将被停止并删除：\r\n    " + created);
  EXPECT_EQ(texts[1].substr(0, 10), "卸载完成。");
  EXPECT_NE(texts[1].find("目录 " + dir / "keep 不为空，已保留"), std::string::npos) << texts[1];
  EXPECT_EQ(Differences(before, Snapshot()), "");
  EXPECT_FALSE(DirectoryExists(app));
  // The running uninstaller went to the temporary folder, to be deleted at the restart.
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string moved = std::string(temp) + "TavUninst" + std::to_string(uninstId);
  EXPECT_TRUE(DeletedAtRestart(moved + "\\Uninst.exe"));
  EXPECT_TRUE(DeletedAtRestart(moved));
}

TEST_F(UninstallE2E, InstalledThenUninstalledOnTheWindows9xFamily) {
  TWin98Program setupFamily("Setup98.exe");
  TWin98Program uninstFamily("Uninst98.exe");
  WritePackage("Uninst98.exe");
  CopyFileA((TestProgramFolder() + "Setup.exe").c_str(), (dir / "Setup98.exe").c_str(), FALSE);
  const auto before = Snapshot();
  Install("Setup98.exe");
  ASSERT_TRUE(FileExists(app + "Uninst.log"));
  EXPECT_FALSE(ServiceExists(created));

  const std::vector<std::string> texts = Uninstall("Uninst98.exe");

  ASSERT_EQ(texts.size(), 2u);
  // No service on this family, so none is named.
  EXPECT_EQ(texts[0], "确定要卸载安装在 \"" + RemoveBackslash(app) + "\" 中的程序吗？");
  EXPECT_EQ(texts[1].substr(0, 10), "卸载完成。");
  EXPECT_EQ(Differences(before, Snapshot()), "");
}

// DLLs named like system ones planted beside the installed Uninst.exe, with Wine told to
// prefer them over its own for that program: neither the original nor its copy loads one.
TEST_F(UninstallE2E, LoadsNoDllPlantedBesideIt) {
  WritePackage("Uninst.exe");
  Install("Setup.exe");
  ASSERT_TRUE(FileExists(app + "Uninst.log"));
  const char* const planted[] = {"version", "uxtheme", "comctl32", "shlwapi", "msimg32",
                                 "dwmapi", "winmm", "userenv", "cryptbase", "sspicli",
                                 "profapi", "wintrust", "apphelp", "dbghelp"};
  const std::string overrides = "Software\\Wine\\AppDefaults\\Uninst.exe\\DllOverrides";
  for (const char* name : planted) {
    CopyFileA((TestProgramFolder() + "PlantedDll.dll").c_str(),
              (app + name + ".dll").c_str(), FALSE);
    WriteRaw(HKEY_CURRENT_USER, overrides, name, REG_SZ, std::string("native,builtin", 15));
  }
  const std::vector<std::string> texts = Uninstall("Uninst.exe");
  DeleteKeyTree(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\Uninst.exe");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1].substr(0, 10), "卸载完成。");
  for (const char* name : planted) {
    EXPECT_FALSE(FileExists(app + name + ".dll.loaded")) << name;
  }
  // The planted files are not the log's: they stay, and with them the folder.
  EXPECT_TRUE(FileExists(app + "version.dll"));
  EXPECT_FALSE(FileExists(app + "Uninst.exe"));
}

}  // namespace
