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
#include "InstallRecordStore.h"
#include "PendingRenames.h"
#include "RegTestKey.h"
#include "ShellTestUtil.h"
#include "TempDir.h"
#include "TestServices.h"
#include "WizardRun.h"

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
    for (const char* sub : {"files", "keep", "shared"}) {
      CreateDirectoryA((dir / sub).c_str(), nullptr);
    }
    package.CopyProgram("MarkerApp.exe", "files\\app.exe");
    CopyFileA(TestServiceProgram().c_str(), (dir / "files\\svc.exe").c_str(), FALSE);
    WriteBytes(dir / "files\\common.dll", "common");
    // Into a new folder inside an empty one that was there before: the uninstall removes
    // what the installation created, and keeps the empty folder it found.
    CreateDirectoryA((dir / "tools").c_str(), nullptr);
    app = dir / "tools\\new\\dest\\";
    const std::string id = std::to_string(GetCurrentProcessId()) + "-" +
                           testing::UnitTest::GetInstance()->current_test_info()->name();
    regKey = "Software\\SetupTests\\uninst-" + id;
    registration = std::string(kUninstallList) + "TavrickTest-" + id;
    created = services.NewName("Uninst");
    // Before the installation: a folder and a key with other content, and a shared file
    // that three others count.
    WriteBytes(dir / "keep\\theirs.txt", "theirs");
    WriteRaw(HKEY_CURRENT_USER, regKey + "\\Pre", "keep", REG_SZ, std::string("1", 2));
    // A value that the script overwrites, of another type: the uninstall puts it back.
    WriteRaw(HKEY_CURRENT_USER, regKey + "\\Pre", "Ours", REG_DWORD, std::string("\x44\x33\x22\x11", 4));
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
    // The uninstaller moved itself into a folder that only a restart empties, and Wine never
    // restarts: removed here, or a later uninstaller of the same process id (Wine reuses them)
    // could not move itself there.
    if (uninstId != 0) {
      TempDir::RemoveTree(std::string(temp) + "TavUninst" + std::to_string(uninstId) + "\\");
    }
  }

  void WritePackage(const std::string& uninstName) {
    package.CopyProgram("Uninst.exe", "files\\" + uninstName);
    package.Interface(
        "[Info]\r\nCaption=E2E\r\n[Step2]\r\nDefaultDir=" + app +
        "\r\nProGroupShutCut=(ApplicationDir)app.exe\r\nProGroupShutCutName=E2E.lnk\r\n"
        "ProGroupDir=E2E Group\r\nDesktopShutCut=(ApplicationDir)app.exe\r\n"
        "DesktopShutCutName=E2E.lnk\r\n"
        "[Step3]\r\nStartService=<Windows2000>" + created + "\r\n");
    const std::string key = "HKEY_CURRENT_USER\\" + regKey;
    package.Script(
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
        "CreateRegKey=" + key + "\\TavAcc (x86)\\App\r\n"  // key names holding ")"
        "AddRegValue=Paren=1\r\n"
        "CreateRegKey=" + key + "\\Pre\r\n"
        "AddRegValue=Ours=1\r\n"
        "CreateRegKey=HKEY_LOCAL_MACHINE\\" + registration + "\r\n"
        "AddRegValue=DisplayName=Tavrick E2E\r\n"
        "AddRegValue=UninstallString=(ApplicationDir)" + uninstName + "\r\n"
        "AddRegValue=DisplayIcon=(ApplicationDir)app.exe\r\n"
        + e2e::ServiceBlock(created, "(ApplicationDir)bin\\svc.exe"));
  }

  // The install record of the folder.
  std::string RecordKey() const {
    return std::string(kInstallRecordsKey) + "\\" + InstallRecordName(LongFolderPath(app));
  }

  // Everything the installation may touch.
  std::map<std::string, std::string> Snapshot() {
    std::map<std::string, std::string> state;
    SnapshotFiles(dir.Path(), "", state);
    SnapshotKey(HKEY_CURRENT_USER, regKey, state);
    SnapshotKey(HKEY_LOCAL_MACHINE, registration, state);
    SnapshotKey(HKEY_LOCAL_MACHINE, RecordKey(), state);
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
    TWizardRun setup;
    HWND top = setup.StartWizard(package.CopySetup(setupName), dir.Path());
    ASSERT_NE(top, nullptr);
    ASSERT_TRUE(setup.InstallThrough(top));
  }

  // Starts the installed uninstaller as the list of installed programs would, answers its
  // confirmation and summary, and returns their texts. It moves itself out of the folder
  // (into the temporary folder, deleted there at the next restart) before it ends.
  std::vector<std::u16string> Uninstall(const std::string& uninstName,
                                        const std::string& arguments = std::string()) {
    TProgramRun uninst;
    std::vector<std::u16string> texts;
    EXPECT_TRUE(uninst.StartWide(W936(app + uninstName), W936(app), W936(arguments)))
        << uninst.StartError();
    texts.push_back(e2e::AnswerBox(uninst.Id(), IDYES));
    texts.push_back(e2e::AnswerBox(uninst.Id(), IDOK));
    EXPECT_TRUE(uninst.WaitExit(30000));
    uninstId = uninst.Id();
    return texts;
  }

  TempDir dir;
  TPackageWriter package{dir.Path()};
  TRedirectedShellFolders shellFolders;
  TTestServiceCleanup services;
  TSharedCounters counters;
  std::string app, regKey, registration, created;
  DWORD uninstId = 0;  // the uninstaller's process, once it ran
};

TEST_F(UninstallE2E, InstalledThenUninstalledOnTheNtFamily) {
  WritePackage("Uninst.exe");
  package.CopySetup();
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
  EXPECT_NE(installed.find("new: tools\\new\\dest\\bin\\svc.exe\n"), std::string::npos) << installed;
  EXPECT_NE(installed.find("changed: " + regKey + "\\Pre:Ours\n"), std::string::npos) << installed;
  EXPECT_NE(installed.find("new: " + RecordKey() + ":Record\n"), std::string::npos) << installed;
  EXPECT_NE(installed.find("changed: service " + created + "\n"), std::string::npos) << installed;
  EXPECT_NE(installed.find("new: " + registration + ":DisplayName\n"), std::string::npos) << installed;

  const std::vector<std::u16string> texts = Uninstall("Uninst.exe");

  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], W936("确定要卸载安装在 \"" + RemoveBackslash(app) +
                          "\" 中的程序吗？\r\n\r\n以下服务将被停止并删除：\r\n    " + created));
  EXPECT_EQ(texts[1].substr(0, 5), W936("卸载完成。"));
  EXPECT_NE(texts[1].find(W936("目录 " + dir / "keep 不为空，已保留")), std::u16string::npos)
      << Utf8Of(texts[1]);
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
  SKIP_NINE_FAMILY_ELSEWHERE();
  TWin98Program setupFamily("Setup98.exe");
  TWin98Program uninstFamily("Uninst98.exe");
  WritePackage("Uninst98.exe");
  package.CopySetup("Setup98.exe");
  const auto before = Snapshot();
  Install("Setup98.exe");
  ASSERT_TRUE(FileExists(app + "Uninst.log"));
  EXPECT_FALSE(ServiceExists(created));

  const std::vector<std::u16string> texts = Uninstall("Uninst98.exe");

  ASSERT_EQ(texts.size(), 2u);
  // No service on this family, so none is named.
  EXPECT_EQ(texts[0], W936("确定要卸载安装在 \"" + RemoveBackslash(app) + "\" 中的程序吗？"));
  EXPECT_EQ(texts[1].substr(0, 5), W936("卸载完成。"));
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
  const std::vector<std::u16string> texts = Uninstall("Uninst.exe");
  DeleteKeyTree(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\Uninst.exe");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1].substr(0, 5), W936("卸载完成。"));
  for (const char* name : planted) {
    EXPECT_FALSE(FileExists(app + name + ".dll.loaded")) << name;
  }
  // The planted files are not the log's: they stay, and with them the folder.
  EXPECT_TRUE(FileExists(app + "version.dll"));
  EXPECT_FALSE(FileExists(app + "Uninst.exe"));
}

// Attacks on an installed package through its log, which anybody who may write the install
// folder could edit, and on its record: each is refused by the real Uninst.exe with a box that
// says why and what to do, and nothing changes, the package's files and the system's included.
TEST_F(UninstallE2E, EditedLogOrMissingRecordChangesNothing) {
  WritePackage("Uninst.exe");
  const std::string id = std::to_string(GetCurrentProcessId());
  // The system's things that the edited logs name, and empty ones made for the test.
  const std::string hosts = GetSystemDir() + "drivers\\etc\\hosts";
  const std::string emptyTemp = GetWindowsDir() + "temp\\tav-canary-" + id;
  const std::string spool = GetSystemDir() + "spool\\tav-canary-" + id;
  CreateDirectoryA(emptyTemp.c_str(), nullptr);
  CreateDirectoryA(spool.c_str(), nullptr);
  const std::string run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  const std::string winlogon = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
  const std::string spooler = "System\\CurrentControlSet\\Services\\Spooler";
  const std::string handler = "*\\shellex\\ContextMenuHandlers\\tav-canary-" + id;
  WriteRaw(HKEY_LOCAL_MACHINE, run, "OtherVendor-" + id, REG_SZ, std::string("x.exe", 6));
  WriteRaw(HKEY_CLASSES_ROOT, handler, "", REG_SZ, std::string("{0}", 4));
  const auto system = [&] {
    std::map<std::string, std::string> state;
    state["hosts"] = FileExists(hosts) ? ReadBytes(hosts) : "<none>";
    state["temp"] = DirectoryExists(emptyTemp) ? "folder" : "gone";
    state["spool"] = DirectoryExists(spool) ? "folder" : "gone";
    state["run"] = ReadRaw(HKEY_LOCAL_MACHINE, run, "OtherVendor-" + id).bytes;
    state["shell"] = ReadRaw(HKEY_LOCAL_MACHINE, winlogon, "Shell").bytes;
    state["spooler"] = ReadRaw(HKEY_LOCAL_MACHINE, spooler, "ImagePath").bytes;
    state["handler"] = ReadRaw(HKEY_CLASSES_ROOT, handler, "").bytes;
    return state;
  };
  Install("Setup.exe");
  // The running service's note is not the package's.
  ASSERT_TRUE(DeleteFileA((app + "bin\\" + created + ".run").c_str()));
  const std::string logPath = app + "Uninst.log";
  const std::string log = ReadBytes(logPath);
  ASSERT_FALSE(log.empty());
  const std::string record = ReadRaw(HKEY_LOCAL_MACHINE, RecordKey(), "Record").bytes;
  ASSERT_NE(record, "<missing>");
  const auto installed = Snapshot();
  const auto systemBefore = system();

  std::string utf16;
  for (char c : log) utf16 += std::string(1, c) + '\0';
  const std::string mismatch = "与安装记录不符，安装后被修改过，没有删除任何内容。";
  const std::string again = "请重新运行安装程序安装到目录 \"" + RemoveBackslash(app) + "\"，然后再卸载。";
  const struct {
    const char* what;
    std::string logBytes;
    const char* recordBytes;  // nullptr: the record as written; "": none
    std::string message;
  } cases[] = {
      {"system files and folders", "CreateFile=" + hosts + "\r\nCreateDir=" + emptyTemp +
           "\r\nCreateFile=" + spool + "\\missing.txt\r\n" + log, nullptr, mismatch},
      {"system registry values and keys",
       "AddRegValue=(HKEY_LOCAL_MACHINE\\" + run + ")OtherVendor-" + id + "\r\n"
       "AddRegValue=(HKEY_LOCAL_MACHINE\\" + winlogon + ")Shell\r\n"
       "AddRegValue=(HKEY_LOCAL_MACHINE\\" + spooler + ")ImagePath\r\n"
       "CreateRegKey=HKEY_LOCAL_MACHINE\\" + run + "\r\n"
       "CreateRegKey=HKEY_CLASSES_ROOT\\" + handler + "\r\n"
       "CreateRegKey=HKEY_CLASSES_ROOT\\*\\shellex\\ContextMenuHandlers\\none\r\n" + log,
       nullptr, mismatch},
      {"network and device paths", "CreateFile=\\\\localhost\\c$\\windows\\win.ini\r\n"
           "CreateFile=\\\\.\\GLOBALROOT\\Device\\HarddiskVolume1\\x\r\n" + log, nullptr, mismatch},
      {"a line taken out", log.substr(log.find('\n') + 1), nullptr, mismatch},
      {"saved as UTF-16", "\xFF\xFE" + utf16, nullptr, mismatch},
      {"random bytes", "\x8F\x01\xC3\x28\x11\xFF\x80\r\n", nullptr, mismatch},
      {"a NUL in the second line", log.substr(0, log.find('\n') + 1) + std::string(1, '\0') +
           log.substr(log.find('\n') + 1), nullptr, mismatch},
      {"no record", log, "", "没有找到目录 \"" + RemoveBackslash(app) + "\" 的安装记录"},
      {"record damaged", log, "TavrickInstallRecord=1\nLog=00,1\n",
       "目录 \"" + RemoveBackslash(app) + "\" 的安装记录已损坏，没有删除任何内容。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(logPath, c.logBytes);
    if (c.recordBytes == nullptr) {
      WriteRaw(HKEY_LOCAL_MACHINE, RecordKey(), "Record", REG_BINARY, record);
    } else if (*c.recordBytes == '\0') {
      DeleteKeyTree(HKEY_LOCAL_MACHINE, RecordKey());
    } else {
      WriteRaw(HKEY_LOCAL_MACHINE, RecordKey(), "Record", REG_BINARY, c.recordBytes);
    }
    TProgramRun uninst;
    ASSERT_TRUE(uninst.Start(app + "Uninst.exe", app)) << uninst.StartError();
    const std::u16string text = e2e::AnswerBox(uninst.Id(), IDOK);
    EXPECT_NE(text.find(W936(c.message)), std::u16string::npos) << Utf8Of(text);
    EXPECT_NE(text.find(W936(again)), std::u16string::npos) << Utf8Of(text);
    EXPECT_TRUE(uninst.WaitExit(30000));
    EXPECT_EQ(ReadBytes(logPath), c.logBytes);
    // Nothing of the package nor of the system changed.
    WriteBytes(logPath, log);
    WriteRaw(HKEY_LOCAL_MACHINE, RecordKey(), "Record", REG_BINARY, record);
    EXPECT_EQ(Differences(installed, Snapshot()), "");
    EXPECT_EQ(Differences(systemBefore, system()), "");
  }
  // The log and record as written: the genuine uninstall runs.
  const std::vector<std::u16string> texts = Uninstall("Uninst.exe");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1].substr(0, 5), W936("卸载完成。"));
  EXPECT_FALSE(DirectoryExists(app));
  EXPECT_EQ(Differences(systemBefore, system()), "");
  RemoveDirectoryA(emptyTemp.c_str());
  RemoveDirectoryA(spool.c_str());
  DeleteKeyTree(HKEY_CLASSES_ROOT, handler);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, run.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    RegDeleteValueA(key, ("OtherVendor-" + id).c_str());
    RegCloseKey(key);
  }
}

// The install folder given by its short name: the services and programs inside are found
// all the same, by the folder's long form.
TEST_F(UninstallE2E, ShortNameOfTheFolderFindsItsService) {
  app = dir / "app folder\\";
  WritePackage("Uninst.exe");
  Install("Setup.exe");
  ASSERT_TRUE(ServiceExists(created));
  ASSERT_TRUE(DeleteFileA((app + "bin\\" + created + ".run").c_str()));
  char shortPath[MAX_PATH];
  ASSERT_NE(GetShortPathNameA(RemoveBackslash(app).c_str(), shortPath, MAX_PATH), 0u);
  ASSERT_EQ(std::string(shortPath).find(' '), std::string::npos) << shortPath;
  const std::vector<std::u16string> texts = Uninstall("Uninst.exe", shortPath);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], W936("确定要卸载安装在 \"" + RemoveBackslash(app) +
                          "\" 中的程序吗？\r\n\r\n以下服务将被停止并删除：\r\n    " + created));
  EXPECT_FALSE(ServiceExists(created));
  EXPECT_FALSE(DirectoryExists(app));
}

}  // namespace
