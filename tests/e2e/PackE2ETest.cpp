// The packed installer through the real programs: setuppack.exe packs a package folder behind
// setupfront.exe, the packed file is started as a user starts it, and its wizard, which runs
// in the packed file's own process, is driven through its pages. The installation must be
// exactly the one made from the folder (files, registry, service, shortcuts, Uninst.log byte
// for byte); the private folder is gone afterwards and the exit code is the wizard's; a
// damaged, truncated or tampered file runs nothing and leaves nothing; a full temporary drive
// leaves nothing; DLLs planted beside the packed file are not loaded. The wizard starts
// before the payload is out: its Install press waits for the unpacking, and refuses when the
// archive's rest turns out damaged. setupstub, the older front, still starts a packed
// Setup.exe.
#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FileUtils.h"
#include "PendingRenames.h"
#include "RegTestKey.h"
#include "Registry.h"
#include "ShellTestUtil.h"
#include "TempDir.h"
#include "TestServices.h"
#include "WizardRun.h"

namespace {

using namespace e2e;
const char kDamaged[] = "安装程序已损坏或不完整，无法安装。\n请重新获取安装程序后再试。";
const char kDiskFull[] = "磁盘空间不足，无法解压安装文件。\n请释放临时文件夹所在磁盘的空间后再试。";
const char kUnpackFailed[] =
    "安装文件未能完整解压（安装程序已损坏，或临时文件夹所在磁盘空间不足），无法安装。\n"
    "请重新获取安装程序，或释放磁盘空间后再试。";

// Where a packed file's second stream (everything after the first pages' files) lies: the
// archive starts right after the stub; its header gives the first stream's size (at 48)
// and the rest stream's (at 112), and is 160 bytes long.
struct TRestStream {
  size_t at = 0, size = 0;
};
uint64_t Get64(const std::string& bytes, size_t at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
  return v;
}
TRestStream RestStream(const std::string& packed, size_t archive) {
  TRestStream rest;
  rest.at = archive + 160 + static_cast<size_t>(Get64(packed, archive + 48));
  rest.size = static_cast<size_t>(Get64(packed, archive + 112));
  return rest;
}

// The number of processes that the given one started and that still run. The name counts
// too: a program of the system may carry as its parent the id of a process long gone that
// the system has since given to this one.
int ProgramsStartedBy(DWORD parent, const char* name) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  int children = 0;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    children += entry.th32ParentProcessID == parent && lstrcmpiA(entry.szExeFile, name) == 0;
  }
  CloseHandle(snapshot);
  return children;
}

// The thread of the process that unpacks the rest: the one that runs below normal priority
// (the wizard's runs at normal). 0 while there is none.
DWORD RestThread(DWORD process) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  DWORD found = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more && found == 0; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != process) continue;
    HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
    if (thread == nullptr) continue;
    if (GetThreadPriority(thread) == THREAD_PRIORITY_BELOW_NORMAL) found = entry.th32ThreadID;
    CloseHandle(thread);
  }
  CloseHandle(snapshot);
  return found;
}

// Suspends (or resumes) one thread of another process.
void SuspendOne(DWORD threadId, bool suspend) {
  HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId);
  if (thread == nullptr) return;
  if (suspend) SuspendThread(thread);
  else ResumeThread(thread);
  CloseHandle(thread);
}

// The wizard's first page shows the license that the package's interface.ini names: read
// from the folder the wizard takes for the package's.
bool LicenseShown(HWND top, const std::string& license) {
  return ui::WaitFor(
      [&] {
        for (const ui::Control& c : ui::Controls(top))
          if (c.visible && c.cls == "Edit" && c.text == W936(license)) return true;
        return false;
      },
      20000);
}

// The process that owns a window.
DWORD OwnerOf(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process;
}

// The wizard waiting for the unpacking: its status window shown beside it (the status text is
// painted, not a control) and the wizard taking no input.
bool WizardWaits(HWND wizard, DWORD process) {
  return ui::FindTops(W936(kCaptionPrefix), process).size() >= 2 && !IsWindowEnabled(wizard);
}

std::string Quoted(std::string text) {
  if (!text.empty() && text.back() == '\\') text += '\\';
  return "\"" + text + "\"";
}

// Runs a console program and returns its exit status (-1 when it cannot run or hangs).
int RunConsole(const std::string& program, const std::string& arguments) {
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::u16string cmd = W936(Quoted(program) + " " + arguments);
  if (!CreateProcessW(nullptr, reinterpret_cast<wchar_t*>(&cmd[0]), nullptr, nullptr, FALSE, 0,
                      nullptr, nullptr, &si, &pi))
    return -1;
  DWORD status = static_cast<DWORD>(-1);
  if (WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &status);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return static_cast<int>(status);
}

// Packs a package folder into one file with the build's setuppack.exe and the front program
// beside it (setupfront.exe, setuppack's own choice), or the one given.
int Pack(const std::string& package, const std::string& output, const std::string& front = "") {
  return RunConsole(TestProgramFolder() + "setuppack.exe",
                    (front.empty() ? "" : "--stub " + Quoted(TestProgramFolder() + front) + " ") + Quoted(package) +
                        " -o " + Quoted(output));
}

// Where the archive of a packed file starts: the end of its program's last section (the
// program as setuppack wrote it, compressed in place, not as it was built).
size_t ArchiveStart(const std::string& bytes) {
  auto get = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes.at(at + i));
    return v;
  };
  const size_t pe = get(0x3C, 4);
  const unsigned count = get(pe + 6, 2);
  const size_t table = pe + 24 + get(pe + 20, 2);
  size_t end = 0;
  for (unsigned i = 0; i < count; ++i) end = std::max<size_t>(end, get(table + 40 * i + 20, 4) + get(table + 40 * i + 16, 4));
  return end;
}

// An environment variable set for as long as this lives (the programs started inherit it).
class TEnvironment {
public:
  TEnvironment(const char* name, const std::string& value) : FName(name) {
    char old[4096];
    const DWORD n = GetEnvironmentVariableA(name, old, sizeof old);
    FHad = n > 0 && n < sizeof old;
    if (FHad) FOld.assign(old, n);
    SetEnvironmentVariableA(name, value.c_str());
  }
  ~TEnvironment() { SetEnvironmentVariableA(FName.c_str(), FHad ? FOld.c_str() : nullptr); }
  TEnvironment(const TEnvironment&) = delete;
  TEnvironment& operator=(const TEnvironment&) = delete;

private:
  std::string FName, FOld;
  bool FHad = false;
};

// The temporary folder of the programs started while this lives.
struct TTempFolder {
  explicit TTempFolder(const std::string& folder) : Tmp("TMP", folder), Temp("TEMP", folder) {}
  TEnvironment Tmp, Temp;
};

// The names in a folder (none for a folder that does not exist).
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(WPtr(W936(folder + "*")), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = Cp936Of(reinterpret_cast<const char16_t*>(data.cFileName));
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

// Every file and folder below a folder with the files' bytes, one line each.
std::string TreeText(const std::string& folder, const std::string& prefix = "") {
  std::string text;
  for (const std::string& name : Names(folder)) {
    const std::string path = folder + name;
    if (DirectoryExists(path)) {
      text += prefix + name + "\\\n" + TreeText(path + "\\", prefix + name + "\\");
    } else {
      text += prefix + name + " = " + ReadBytes(path) + "\n";
    }
  }
  return text;
}

// Every value below a registry key, with its type and bytes, one line each.
std::string RegistryText(HKEY root, const std::string& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return "<no key " + key + ">\n";
  TRegKeyHandle owned(opened);
  std::string text = "[" + key + "]\n";
  for (DWORD i = 0;; ++i) {
    char name[1024];
    BYTE data[4096];
    DWORD nameSize = sizeof name, dataSize = sizeof data, type = 0;
    if (RegEnumValueA(opened, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
    text += std::string(name, nameSize) + " " + std::to_string(type) + " " +
            std::string(reinterpret_cast<char*>(data), dataSize) + "\n";
  }
  for (DWORD i = 0;; ++i) {
    char name[1024];
    DWORD nameSize = sizeof name;
    if (RegEnumKeyExA(opened, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    text += RegistryText(root, key + "\\" + std::string(name, nameSize));
  }
  return text;
}

class PackedInstall : public testing::Test {
protected:
  PackedInstall() : shellFolders(dir.Path()) {
    for (const char* sub : {"pkg\\files", "pkg\\files\\数据", "temp", "out"})
      CreateDirectoryW(WPtr(W936(dir / sub)), nullptr);
  }

  // The wizard of a Setup.exe whose window carries the package's own caption; it may belong
  // to a process that the started one started.
  bool DriveWizard(const std::string& caption) {
    HWND top = ui::WaitTop(kCaptionPrefix + caption, 60000);
    if (top == nullptr) return false;
    return PressThrough(top, {kNext, kInstall, kFinish});
  }

  // Starts a packed file from its folder, as a user would, with the test's temporary folder.
  bool StartPacked(TProgramRun& run, const std::string& file) {
    return run.Start(file, file.substr(0, file.find_last_of('\\') + 1));
  }

  // Answers the packed program's box and returns its text.
  std::string AnswerBox(const TProgramRun& run) { return Cp936Of(e2e::AnswerBox(run.Id(), IDOK)); }

  DWORD ExitCode(const TProgramRun& run) {
    DWORD code = 0;
    if (!run.WaitExit(60000) || !GetExitCodeProcess(run.Handle(), &code)) return 0xFFFFFFFF;
    return code;
  }

  TempDir dir;
  TPackageWriter pkg{dir / "pkg"};  // the package that is packed
  TRedirectedShellFolders shellFolders;
};

// A package of every kind of command that leaves a trace: folders (one with a Chinese name),
// files, a shared counter, registry values, a text file, a service started afterwards and
// both shortcuts.
class PackedInstallOfAPackage : public PackedInstall {
protected:
  PackedInstallOfAPackage() {
    caption = "Packed-" + std::to_string(GetCurrentProcessId());
    app = dir / "dest\\";
    regKey = "Software\\SetupTests\\pack-" + std::to_string(GetCurrentProcessId());
    service = services.NewName("Packed");
    counters.Track(app + "bin\\svc.exe");
    pkg.CopySetup();
    pkg.CopyProgram("MarkerApp.exe", "files\\app.exe");
    CopyFileA(TestServiceProgram().c_str(), (dir / "pkg\\files\\svc.exe").c_str(), FALSE);
    pkg.Payload("files\\数据\\说明.txt", "说明");
    pkg.Payload("Resource\\license.txt", "许可协议\r\n");
    pkg.Interface(
        "[Info]\r\nCaption=" + caption + "\r\n[Step1]\r\nLicenseFile=Resource\\license.txt\r\n"
        "[Step2]\r\nDefaultDir=" + app + "\r\n"
        "ProGroupShutCut=(ApplicationDir)app.exe\r\nProGroupShutCutName=打包.lnk\r\n"
        "ProGroupDir=Packed Group\r\nDesktopShutCut=(ApplicationDir)app.exe\r\n"
        "DesktopShutCutName=Packed.lnk\r\n"
        "[Step3]\r\nStartService=<Windows2000>" + service + "\r\n"
        "[Pack]\r\nProductVersion=2.5.0.1\r\nCompanyName=Tavrick\r\n");
    pkg.Script(
        "SourceDir=(SourceDir)files\r\n"
        "CreateDir=(ApplicationDir)bin\r\n"
        "CreateFile=(ApplicationDir)app.exe\r\n"
        "IncUsageCount=(ApplicationDir)bin\\svc.exe\r\n"
        "SourceDir=(SourceDir)files\\数据\r\n"
        "CreateDir=(ApplicationDir)数据\r\n"
        "CreateFile=(ApplicationDir)数据\\说明.txt\r\n"
        "CreateRegKey=HKEY_CURRENT_USER\\" + regKey + "\r\n"
        "AddRegValue=Folder=(AppDir)\r\n"
        "AddRegValue=Number=dword:0000002a\r\n"
        "AddRegValue=Bytes=hex:01,02,\\\r\n  03\r\n"
        "FileAppend=key=1\r\n"
        "SaveCloseFile=(ApplicationDir)cfg.ini\r\n"
        + e2e::ServiceBlock(service, "(ApplicationDir)bin\\svc.exe"));
  }
  ~PackedInstallOfAPackage() override {
    DeleteKeyTree(HKEY_CURRENT_USER, regKey);
    ForgetPendingRenames(dir.Path());
  }

  // What the installation left: files, registry, the service, the shortcuts, Uninst.log.
  std::string State() {
    // The started service writes its marker on its own time.
    ui::WaitFor([&] { return ServiceState(service) == SERVICE_RUNNING; }, 20000);
    TServiceConfig config;
    std::string text = TreeText(app) + RegistryText(HKEY_CURRENT_USER, regKey);
    text += "service " + std::to_string(ServiceState(service)) + " " +
            (ReadServiceConfig(service, config) ? config.BinaryPath : "<none>") + "\n";
    text += "desktop " + ReadLink(dir / "Desktop\\Packed.lnk").path + "\n";
    text += "group " + ReadLink(dir / "Programs\\Packed Group\\打包.lnk").path + "\n";
    return text;
  }

  // Undoes an installation so that the next one starts from the same state.
  void Clean() {
    RemoveTestService(service);
    TempDir::RemoveTree(app);
    TempDir::RemoveTree(dir / "Programs\\Packed Group\\");
    DeleteFileA((dir / "Desktop\\Packed.lnk").c_str());
    DeleteKeyTree(HKEY_CURRENT_USER, regKey);
    counters.Remove(app + "bin\\svc.exe");
  }

  TTestServiceCleanup services;
  TSharedCounters counters;
  std::string caption, app, regKey, service;
};

TEST_F(PackedInstallOfAPackage, InstallsExactlyAsFromItsFolder) {
  TTempFolder temp(dir / "temp");
  // From the folder.
  {
    TProgramRun setup;
    ASSERT_TRUE(setup.Start(dir / "pkg\\Setup.exe", dir / "pkg"));
    ASSERT_TRUE(DriveWizard(caption));
    ASSERT_TRUE(setup.WaitExit(60000));
  }
  const std::string fromFolder = State();
  ASSERT_NE(ReadBytes(app + "Uninst.log"), "<missing>");
  ASSERT_NE(fromFolder.find("数据\\说明.txt = 说明"), std::string::npos) << fromFolder;
  Clean();

  // From the packed file, started from another folder: the wizard is the packed program's own
  // window, and no Setup.exe was unpacked or started.
  const std::string packed = dir / "out\\演示安装.exe";
  ASSERT_EQ(Pack(dir / "pkg", packed), 0);
  TProgramRun run;
  ASSERT_TRUE(StartPacked(run, packed));
  HWND top = ui::WaitTop(kCaptionPrefix + caption, 60000);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(OwnerOf(top), run.Id());
  const std::vector<std::string> privateFolder = Names(dir / "temp\\");
  ASSERT_EQ(privateFolder.size(), 1u);
  EXPECT_FALSE(FileExists(dir / ("temp\\" + privateFolder[0] + "\\Setup.exe")));
  EXPECT_TRUE(LicenseShown(top, "许可协议\r\n"));
  ASSERT_TRUE(PressThrough(top, {kNext, kInstall, kFinish}));
  EXPECT_EQ(ProgramsStartedBy(run.Id(), "Setup.exe"), 0);
  EXPECT_EQ(ExitCode(run), 0u);
  EXPECT_EQ(State(), fromFolder);
  // The private folder is gone, and nothing else was left in the temporary folder.
  EXPECT_EQ(Names(dir / "temp\\"), std::vector<std::string>());
}

// A payload that takes a while to unpack (64 MiB): the wizard is up before it is out, and its
// Install press waits for it, saying so, with nothing made yet; once everything is unpacked
// the installation goes on as from the folder. The thread that unpacks the rest is held
// (suspended) from the moment it is there, before it may start, until the test has seen the
// wait.
TEST_F(PackedInstallOfAPackage, InstallPressWaitsForTheUnpacking) {
  TTempFolder temp(dir / "temp");
  WriteBytes(dir / "pkg\\files\\big.bin", std::string(64 << 20, 'b'));
  pkg.Script("SourceDir=(SourceDir)files\r\nCreateFile=(ApplicationDir)big.bin\r\n" +
             ReadBytes(dir / "pkg\\Resource\\Setup.inf"));
  const std::string packed = dir / "out\\big.exe";
  ASSERT_EQ(Pack(dir / "pkg", packed), 0);
  TProgramRun run;
  ASSERT_TRUE(StartPacked(run, packed));
  DWORD rest = 0;
  ASSERT_TRUE(ui::WaitFor([&] { return (rest = RestThread(run.Id())) != 0; }, 60000));
  SuspendOne(rest, true);
  HWND top = ui::WaitTop(kCaptionPrefix + caption, 60000, run.Id());
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(PressThrough(top, {kNext, kInstall}));
  const bool waits = ui::WaitFor([&] { return WizardWaits(top, run.Id()); }, 30000);
  const bool madeNothing = !DirectoryExists(app);
  SuspendOne(rest, false);
  EXPECT_TRUE(waits) << "no sign of the wait";
  EXPECT_TRUE(madeNothing) << "the destination was made before the files were out";
  ASSERT_TRUE(Press(top, kFinish, 120000));
  EXPECT_EQ(ExitCode(run), 0u);
  WIN32_FILE_ATTRIBUTE_DATA big = {};
  ASSERT_TRUE(GetFileAttributesExA((app + "big.bin").c_str(), GetFileExInfoStandard, &big));
  EXPECT_EQ(big.nFileSizeLow, 64u << 20);
  EXPECT_NE(ReadBytes(app + "Uninst.log"), "<missing>");
  EXPECT_EQ(ReadBytes(app + "数据\\说明.txt"), "说明");
  EXPECT_EQ(Names(dir / "temp\\"), std::vector<std::string>());
}

// The archive's rest damaged (a byte of its stream flipped): the first pages come, as their
// files are intact, but the Install press refuses with a message and nothing is installed.
TEST_F(PackedInstallOfAPackage, DamagedRestRefusesTheInstallation) {
  TTempFolder temp(dir / "temp");
  const std::string packed = dir / "out\\tail.exe";
  ASSERT_EQ(Pack(dir / "pkg", packed), 0);
  std::string bytes = ReadBytes(packed);
  const TRestStream rest = RestStream(bytes, ArchiveStart(bytes));
  ASSERT_GT(rest.size, 100u);
  ASSERT_EQ(rest.at + rest.size, bytes.size());
  bytes[rest.at + rest.size / 2] = static_cast<char>(bytes[rest.at + rest.size / 2] ^ 0x10);
  WriteBytes(packed, bytes);
  TProgramRun run;
  ASSERT_TRUE(StartPacked(run, packed));
  HWND top = ui::WaitTop(kCaptionPrefix + caption, 60000);
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(PressThrough(top, {kNext, kInstall}));
  HWND box = nullptr;
  ASSERT_TRUE(ui::WaitFor([&] { return (box = ui::FindMessageBox(run.Id())); }, 30000));
  EXPECT_EQ(Cp936Of(ui::MessageBoxText(box)), kUnpackFailed);
  ui::AnswerMessageBox(box, IDOK);
  // Nothing was made, stopped or written; the wizard stays on its page until cancelled.
  EXPECT_FALSE(DirectoryExists(app));
  EXPECT_EQ(RegistryText(HKEY_CURRENT_USER, regKey), "<no key " + regKey + ">\n");
  EXPECT_EQ(ServiceState(service), 0u);
  ASSERT_TRUE(Press(top, kCancel, 30000));
  EXPECT_EQ(ExitCode(run), 0u);
  EXPECT_EQ(Names(dir / "temp\\"), std::vector<std::string>());
}

// A small package for the packed file's own behaviour: a caption of its own, a license on the
// first page (from the first stream) and a file of the rest.
class PackedWizard : public PackedInstall {
protected:
  PackedWizard() {
    caption = "PackedWizard-" + std::to_string(GetCurrentProcessId());
    pkg.Script("");
    pkg.Payload("Resource\\license.txt", license);
    pkg.Interface("[Info]\r\nCaption=" + caption + "\r\n[Step1]\r\nLicenseFile=Resource\\license.txt\r\n"
                  "[Step2]\r\nDefaultDir=C:\\packed-wizard\r\n");
    WriteBytes(dir / "pkg\\files\\数据\\a.txt", "a");
  }
  ~PackedWizard() override { ForgetPendingRenames(dir.Path()); }

  std::string PackIt(const std::string& name = "wizard.exe") {
    const std::string packed = dir / ("out\\" + name);
    EXPECT_EQ(Pack(dir / "pkg", packed), 0);
    return packed;
  }

  // The wizard of the started program, on its first page with the license read from the
  // package's folder; null when it does not come.
  HWND FirstPage(const TProgramRun& run) {
    HWND top = ui::WaitTop(kCaptionPrefix + caption, 60000, run.Id());
    return top != nullptr && LicenseShown(top, license) ? top : nullptr;
  }

  // Cancels the wizard; the program's exit code.
  DWORD Cancel(HWND top, const TProgramRun& run) {
    if (!Press(top, kCancel, 30000)) return 0xFFFFFFFF;
    return ExitCode(run);
  }

  std::string caption;
  const std::string license = "打包许可\r\n";
};

// A folder's DACL as "SID mask flags" per entry, and whether it is protected from inheritance.
std::vector<std::string> FolderDacl(const std::string& folder, bool& protectedDacl) {
  std::vector<std::string> aces;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  protectedDacl = false;
  if (GetNamedSecurityInfoA(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                            nullptr, &descriptor) != ERROR_SUCCESS)
    return aces;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  protectedDacl = (control & SE_DACL_PROTECTED) != 0;
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace))) break;
    char* sid = nullptr;
    ConvertSidToStringSidA(&ace->SidStart, &sid);
    aces.push_back(std::string(sid ? sid : "?") + " " + std::to_string(ace->Mask) + " " +
                   std::to_string(ace->Header.AceFlags));
    LocalFree(sid);
  }
  LocalFree(descriptor);
  return aces;
}

// Whether the system keeps the DACL a folder is created with: Wine keeps security
// descriptors only where its file system lets it (in extended attributes); elsewhere it
// makes one up from the Unix permissions.
bool KeepsFolderDacls(const std::string& folder) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(A;OICI;FA;;;BA)", SDDL_REVISION_1, &descriptor,
                                                            nullptr))
    return false;
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
  const bool made = CreateDirectoryA(folder.c_str(), &attributes) != 0;
  LocalFree(descriptor);
  bool protectedDacl = false;
  const std::vector<std::string> aces = made ? FolderDacl(folder, protectedDacl) : std::vector<std::string>();
  RemoveDirectoryA(folder.c_str());
  return protectedDacl && aces.size() == 1 && aces[0].compare(0, 13, "S-1-5-32-544 ") == 0;
}

std::wstring Wide(const std::string& text) {
  wchar_t buffer[1024];
  const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, buffer, 1024);
  return std::wstring(buffer, n > 0 ? n - 1 : 0);
}

// The wizard runs in the packed program's own process, on a private folder with a random name
// under the temporary folder (its (SourceDir): the license comes from there), holding the
// package's files but no Setup.exe, each registered for deletion at the restart, with a DACL
// of its own; cancelled, the program ends with the wizard's code and the folder is gone.
TEST_F(PackedWizard, RunsInItsOwnProcessFromAPrivateFolderAndRemovesIt) {
  const std::string packed = PackIt();
  const std::string temp = dir / "temp\\";
  TTempFolder tempFolder(temp);
  TProgramRun run;
  ASSERT_TRUE(StartPacked(run, packed));
  HWND top = FirstPage(run);
  ASSERT_NE(top, nullptr) << ShownBox(run.Id());
  EXPECT_EQ(OwnerOf(top), run.Id());
  const std::vector<std::string> names = Names(temp);
  ASSERT_EQ(names.size(), 1u);
  const std::string& name = names[0];
  EXPECT_EQ(name.size(), 20u);
  EXPECT_EQ(name.compare(0, 4, "tvk-"), 0);
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 4), std::string::npos);
  const std::string folder = temp + name + "\\";
  // The rest comes once the first page is up.
  EXPECT_TRUE(ui::WaitFor([&] { return ReadBytes(folder + "files\\数据\\a.txt") == "a"; }, 30000));
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"Resource", "files"}));
  EXPECT_TRUE(DeletedAtRestart(folder + "files\\数据\\a.txt"));
  EXPECT_TRUE(DeletedAtRestart(folder + "Resource\\license.txt"));
  EXPECT_TRUE(DeletedAtRestart(folder.substr(0, folder.size() - 1)));
  EXPECT_EQ(ProgramsStartedBy(run.Id(), "Setup.exe"), 0);
  // Its DACL: administrators and SYSTEM full control, the user read and execute, nothing
  // inherited.
  if (KeepsFolderDacls(dir / "dacl-control")) {
    bool protectedDacl = false;
    const std::vector<std::string> aces = FolderDacl(folder, protectedDacl);
    EXPECT_TRUE(protectedDacl);
    const std::string inherit = " " + std::to_string(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
    ASSERT_EQ(aces.size(), 3u);
    EXPECT_EQ(aces[0], "S-1-5-32-544 " + std::to_string(FILE_ALL_ACCESS) + inherit);
    EXPECT_EQ(aces[1], "S-1-5-18 " + std::to_string(FILE_ALL_ACCESS) + inherit);
    EXPECT_EQ(aces[2].substr(aces[2].find(' ')), " " + std::to_string(FILE_GENERIC_READ | FILE_GENERIC_EXECUTE) + inherit);
  } else {
    std::printf("the private folder's DACL is not checked: Wine does not keep folders' DACLs here\n");
  }
  EXPECT_EQ(Cancel(top, run), 0u);
  EXPECT_EQ(Names(temp), std::vector<std::string>());
}

// A plain copy of setupfront.exe, with no archive, is Setup.exe: the package is the folder
// that holds it, and nothing is unpacked.
TEST_F(PackedWizard, WithoutAnArchiveItIsSetup) {
  const std::string temp = dir / "temp\\";
  TTempFolder tempFolder(temp);
  const std::string front = pkg.CopyProgram("setupfront.exe", "setupfront.exe");
  TProgramRun run;
  ASSERT_TRUE(run.Start(front, dir / "pkg"));
  HWND top = FirstPage(run);
  ASSERT_NE(top, nullptr) << ShownBox(run.Id());
  EXPECT_EQ(Names(temp), std::vector<std::string>());
  EXPECT_EQ(Cancel(top, run), 0u);
}

// A temporary folder whose path code page 936 cannot hold: the wizard, which works in that
// code page, gets the private folder below its short form, and reads its files from there.
TEST_F(PackedWizard, TemporaryFolderOutsideCodePage936TakesItsShortForm) {
  const std::string packed = PackIt();
  const std::wstring temp = Wide(dir.Path()) + L"Straße\\";
  ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
  SetEnvironmentVariableW(L"TMP", temp.c_str());
  SetEnvironmentVariableW(L"TEMP", temp.c_str());
  TProgramRun run;
  const bool started = StartPacked(run, packed);
  SetEnvironmentVariableW(L"TMP", nullptr);
  SetEnvironmentVariableW(L"TEMP", nullptr);
  ASSERT_TRUE(started);
  HWND top = FirstPage(run);
  EXPECT_NE(top, nullptr) << "no license read from the private folder: " << ShownBox(run.Id());
  EXPECT_EQ(top != nullptr ? Cancel(top, run) : ExitCode(run), 0u);
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((temp + L"*").c_str(), &data);
  int entries = 0;
  if (find != INVALID_HANDLE_VALUE) {
    do entries += data.cFileName[0] != L'.';
    while (FindNextFileW(find, &data));
    FindClose(find);
  }
  EXPECT_EQ(entries, 0) << "the private folder was left";
}

// A flipped byte in the stream or the header, the digest, a cut: the program says so, shows
// no wizard, unpacks nothing and ends with its own code.
TEST_F(PackedWizard, DamagedTruncatedOrTamperedFilesRunNothing) {
  const std::string packed = PackIt();
  const std::string bytes = ReadBytes(packed);
  const size_t archive = ArchiveStart(bytes);
  ASSERT_GT(bytes.size(), archive + 200);
  struct TCase {
    const char* what;
    std::string file;
  };
  auto flipped = [&](size_t at) {
    std::string b = bytes;
    b[at] = static_cast<char>(b[at] ^ 0x01);
    return b;
  };
  const TCase cases[] = {
      {"a byte of the first stream", flipped(archive + 160 + 20)},
      {"the archive's size", flipped(archive + 16)},
      {"the first byte of the stream, where the table begins", flipped(archive + 160)},
      {"the rest stream's digest, which the first stream's covers", flipped(archive + 140)},
      {"the table's size", flipped(archive + 24)},
      {"the digest", flipped(archive + 64)},
      {"the magic", flipped(archive)},
      {"cut short", bytes.substr(0, bytes.size() - 100)},
      {"cut to the front program and a few bytes", bytes.substr(0, archive + 10)},
  };
  const std::string temp = dir / "temp\\";
  TTempFolder tempFolder(temp);
  for (const TCase& c : cases) {
    const std::string file = dir / "out\\damaged.exe";
    WriteBytes(file, c.file);
    TProgramRun run;
    ASSERT_TRUE(StartPacked(run, file)) << c.what;
    EXPECT_EQ(AnswerBox(run), kDamaged) << c.what;
    EXPECT_EQ(ExitCode(run), 2u) << c.what;
    EXPECT_EQ(ui::FindTop(kCaptionPrefix + caption), nullptr) << c.what;
    EXPECT_EQ(Names(temp), std::vector<std::string>()) << c.what;
  }
  // Bytes appended to an unsigned file are no part of it: it runs.
  const std::string file = dir / "out\\appended.exe";
  WriteBytes(file, bytes + "appended");
  TProgramRun run;
  ASSERT_TRUE(StartPacked(run, file));
  HWND top = FirstPage(run);
  ASSERT_NE(top, nullptr) << ShownBox(run.Id());
  EXPECT_EQ(Cancel(top, run), 0u);
}

// The temporary folder on a full drive (the small drive of tests/support/small-drive.sh),
// filled by a file among the first pages' (the program's own message, before any wizard) or
// by one of the rest, unpacked while the wizard shows (its Install press says the files did
// not all come out): no folder left either way.
TEST_F(PackedWizard, DiskFullWhileUnpackingLeavesNoFolder) {
  char drive[16] = {};
  if (GetEnvironmentVariableA("SETUP_SMALL_DRIVE", drive, sizeof drive) == 0) GTEST_SKIP() << "no small drive";
  // More than the drive holds, and incompressible.
  std::string noise(6 << 20, '\0');
  uint32_t x = 2463534242u;
  for (char& c : noise) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  struct TCase {
    const char* file;
    bool firstPages;
  } cases[] = {
      {"Resource\\noise.bin", true},
      {"files\\noise.bin", false},
  };
  const std::string temp = std::string(drive) + "packtemp\\";
  CreateDirectoryA(temp.c_str(), nullptr);
  for (const TCase& c : cases) {
    DeleteFileA((dir / "pkg\\Resource\\noise.bin").c_str());
    DeleteFileA((dir / "pkg\\files\\noise.bin").c_str());
    WriteBytes(dir / ("pkg\\" + std::string(c.file)), noise);
    const std::string packed = PackIt();
    TTempFolder tempFolder(temp);
    TProgramRun run;
    ASSERT_TRUE(StartPacked(run, packed)) << c.file;
    if (c.firstPages) {
      EXPECT_EQ(AnswerBox(run), kDiskFull) << c.file;
      EXPECT_EQ(ExitCode(run), 3u) << c.file;
    } else {
      HWND top = FirstPage(run);
      ASSERT_NE(top, nullptr) << c.file << ": " << ShownBox(run.Id());
      ASSERT_TRUE(PressThrough(top, {kNext, kInstall})) << c.file;
      EXPECT_EQ(AnswerBox(run), kUnpackFailed) << c.file;
      EXPECT_EQ(Cancel(top, run), 0u) << c.file;
    }
    EXPECT_EQ(Names(temp), std::vector<std::string>()) << c.file;
  }
  RemoveDirectoryA(temp.c_str());
}

// System DLLs that a program, or the system DLLs it uses, may load by name.
const char* const kPlanted[] = {"version",  "uxtheme", "comctl32", "shlwapi", "msimg32",
                                "dwmapi",   "winmm",   "propsys",  "userenv", "cryptbase",
                                "sspicli",  "profapi", "bcrypt",   "cryptsp", "rsaenh",
                                "wintrust", "apphelp", "dbghelp",  "secur32"};

// DLLs planted beside the packed file: neither the unpacking nor the wizard loads them.
TEST_F(PackedWizard, LoadsNoDllPlantedBesideIt) {
  const char program[] = "PlantedPack.exe";
  const std::string packed = PackIt(program);
  for (const char* name : kPlanted)
    CopyFileA((TestProgramFolder() + "PlantedDll.dll").c_str(), (dir / ("out\\" + std::string(name) + ".dll")).c_str(), FALSE);
  // Wine told to prefer a native DLL of each planted name for this program.
  const std::string key = std::string("Software\\Wine\\AppDefaults\\") + program;
  HKEY overrides = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (key + "\\DllOverrides").c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                            nullptr, &overrides, nullptr),
            ERROR_SUCCESS);
  for (const char* name : kPlanted)
    RegSetValueExA(overrides, name, 0, REG_SZ, reinterpret_cast<const BYTE*>("native,builtin"), 15);
  RegCloseKey(overrides);
  TTempFolder temp(dir / "temp\\");
  TProgramRun run;
  const bool started = StartPacked(run, packed);
  HWND top = started ? FirstPage(run) : nullptr;
  const DWORD code = top != nullptr ? Cancel(top, run) : 1;
  RegDeleteKeyA(HKEY_CURRENT_USER, (key + "\\DllOverrides").c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
  ASSERT_TRUE(started);
  EXPECT_NE(top, nullptr) << "the packed wizard did not come";
  EXPECT_EQ(code, 0u);
  std::string loaded;
  for (const char* name : kPlanted) {
    if (FileExists(dir / ("out\\" + std::string(name) + ".dll.loaded"))) loaded += std::string(" ") + name;
  }
  EXPECT_EQ(loaded, "");
}

// setupstub, the older front, still works: the package's Setup.exe (a stand-in that tells
// where it ran) is packed, unpacked into the private folder and started there, in that
// folder, while the rest is unpacked; the packed file ends with its code.
TEST_F(PackedInstall, TheStubStillStartsThePackagesSetup) {
  pkg.CopyProgram("PackProbe.exe", "Setup.exe");
  pkg.Script("");
  pkg.Interface("[Step2]\r\nDefaultDir=C:\\probe\r\n");
  WriteBytes(dir / "pkg\\files\\数据\\a.txt", "a");
  const std::string packed = dir / "out\\stub.exe";
  ASSERT_EQ(Pack(dir / "pkg", packed, "setupstub.exe"), 0);
  const std::string temp = dir / "temp\\";
  TTempFolder tempFolder(temp);
  TEnvironment out("PACK_PROBE_OUT", dir / "probe.txt");
  TEnvironment code("PACK_PROBE_EXIT", "23");
  TProgramRun run;
  ASSERT_TRUE(StartPacked(run, packed));
  EXPECT_EQ(ExitCode(run), 23u);
  // The stand-in's report, in UTF-16: its own path, then its current folder.
  const std::string bytes = ReadBytes(dir / "probe.txt");
  const std::wstring report(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
  const std::wstring base = Wide(temp);
  ASSERT_EQ(report.compare(0, base.size(), base), 0) << bytes;
  const size_t newline = report.find(L'\n');
  ASSERT_NE(newline, std::wstring::npos);
  const std::wstring folder = report.substr(newline + 1);
  EXPECT_EQ(report.substr(0, newline), folder + L"\\Setup.exe");
  EXPECT_EQ(folder.size(), base.size() + 20);
  EXPECT_EQ(Names(temp), std::vector<std::string>());
  ForgetPendingRenames(dir.Path());
}

}  // namespace
