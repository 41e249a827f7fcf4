// Faults of the machine met by the real Setup.exe, worked from outside: a Resource folder
// missing its files or holding lines of a megabyte, a source missing or held by another
// program, a destination held open, a service that never runs and one that will not stop, a
// full disk while Uninst.log or an edited text file is saved, a folder on a read-only drive.
// Each case checks the message the program shows and the state it leaves: no earlier file
// lost, no half-written or temporary file left, and the program never stuck.
//
// The drive cases need the small drive of tests/support/small-drive.sh (SETUP_SMALL_DRIVE, and
// SETUP_READONLY_DRIVE for its read-only view); run without it they are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "Errors.h"
#include "FileUtils.h"
#include "TempDir.h"
#include "TestServices.h"
#include "WizardRun.h"

namespace {

using namespace e2e;

using Names = std::vector<std::string>;

// The names in a folder, sorted ("." and ".." left out).
Names FolderNames(const std::string& folder) {
  Names names;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = data.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

std::string Env(const char* name) {
  char value[MAX_PATH] = "";
  return GetEnvironmentVariableA(name, value, MAX_PATH) ? value : "";
}

// A file opened without any sharing, as another program may hold it, for the object's life.
class THeldFile {
public:
  explicit THeldFile(const std::string& path)
      : FHandle(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            0, nullptr)) {}
  ~THeldFile() {
    if (FHandle != INVALID_HANDLE_VALUE) CloseHandle(FHandle);
  }
  THeldFile(const THeldFile&) = delete;
  THeldFile& operator=(const THeldFile&) = delete;
  bool Held() const { return FHandle != INVALID_HANDLE_VALUE; }

private:
  HANDLE FHandle;
};

// Fills a drive until a write fails: the file grows by large blocks, then by single bytes, so
// that no new file can get a block of its own. Removed when the object goes.
class TFiller {
public:
  explicit TFiller(const std::string& path) : FPath(path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    const std::string block(65536, 'f');
    DWORD put = 0;
    for (size_t size : {block.size(), size_t{4096}, size_t{1}}) {
      while (WriteFile(h, block.data(), static_cast<DWORD>(size), &put, nullptr) && put == size) {
      }
    }
    FFull = GetLastError() == ERROR_DISK_FULL || GetLastError() == ERROR_HANDLE_DISK_FULL;
    CloseHandle(h);
  }
  ~TFiller() { DeleteFileA(FPath.c_str()); }
  TFiller(const TFiller&) = delete;
  TFiller& operator=(const TFiller&) = delete;
  bool Full() const { return FFull; }

private:
  std::string FPath;
  bool FFull = false;
};

class Faults : public testing::Test {
protected:
  Faults() {
    CreateDirectoryA((dir / "files").c_str(), nullptr);
    app = dir / "dest\\";
  }
  ~Faults() override {
    // The faulty services end of their own accord once told to, so that they can be removed.
    for (const std::string& file : releaseFiles) WriteBytes(file, "");
    for (const std::string& name : faultyServices) WaitStopped(name);
  }

  void Ini(const std::string& text) { package.Interface(text); }
  void Script(const std::string& text) { package.Script(text); }
  // An interface file that proposes the destination folder app.
  std::string ProposeApp() const { return "[Step2]\r\nDefaultDir=" + app + "\r\n"; }

  // Starts the package's Setup.exe (ending one started before) and waits for the wizard.
  HWND Start() {
    process = std::make_unique<TWizardRun>();
    return process->StartWizard(package.CopySetup(), dir.Path());
  }
  std::string OverwriteQuestion() const { return "目录 \"" + app + "\" 已经存在, 需要覆盖吗?"; }
  // After an error box: the wizard is still there and Cancel ends the program.
  void CancelAfterError(HWND top) {
    ASSERT_TRUE(ui::WaitFor(
        [&] {
          HWND cancel = ui::FindControl(top, "Button", kCancel);
          return cancel != nullptr && IsWindowEnabled(cancel);
        },
        30000));
    process->Press(top, kCancel);
    EXPECT_TRUE(process->WaitExit());
  }

  static void WaitStopped(const std::string& name) {
    TServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    TServiceHandle service(OpenServiceA(manager.Get(), name.c_str(), SERVICE_QUERY_STATUS));
    if (service) WaitForServiceState(service.Get(), SERVICE_STOPPED);
  }

  TempDir dir;
  TPackageWriter package{dir.Path()};
  std::string app;
  TTestServiceCleanup services;
  std::vector<std::string> releaseFiles, faultyServices;
  std::unique_ptr<TWizardRun> process;  // the Setup.exe started last
};

// --- The Resource folder --------------------------------------------------------------

TEST_F(Faults, ResourceFolderWithoutItsFiles) {
  const struct {
    const char* name;
    bool script;
  } cases[] = {{"neither file", false}, {"Setup.inf alone", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileA((dir / "Resource\\interface.ini").c_str());
    DeleteFileA((dir / "Resource\\Setup.inf").c_str());
    if (c.script) Script("CreateDir=" + app + "\r\n");
    HWND top = Start();
    ASSERT_NE(top, nullptr);
    // No texts: the caption is the prefix alone; no proposed folder, so no Install.
    EXPECT_EQ(ui::Text(top), W936(kCaptionPrefix));
    process->Press(top, kNext);
    HWND install = process->WaitButton(top, kInstall);
    ASSERT_NE(install, nullptr);
    EXPECT_FALSE(IsWindowEnabled(install));
    process->Press(top, kCancel);
    EXPECT_TRUE(process->WaitExit());
    EXPECT_FALSE(DirectoryExists(app));
  }
}

TEST_F(Faults, InterfaceFileAloneInstallsAnEmptyRecord) {
  Ini("[Info]\r\nCaption=Alone\r\n" + ProposeApp());
  HWND top = Start();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(ui::Text(top), W936(std::string(kCaptionPrefix) + "Alone"));
  ASSERT_TRUE(process->PressThrough(top, {kNext, kInstall, kFinish}));
  ASSERT_TRUE(process->WaitExit());
  EXPECT_EQ(ReadBytes(app + "Uninst.log"), "");
  EXPECT_EQ(FolderNames(app), Names{"Uninst.log"});
}

// Lines of a megabyte: a value is cut to the reader's limit, a key line without "=" and a
// section name of that length are passed over, and the keys after them are still found.
TEST_F(Faults, InterfaceFileWithLinesOfAMegabyte) {
  const size_t mib = 1 << 20;
  Ini("[Info]\r\nCaption=" + std::string(mib, 'c') + "\r\n" + std::string(mib, 'k') + "\r\n[" +
      std::string(mib, 's') + "]\r\nx=1\r\n" + ProposeApp() + "Tip=" + std::string(mib, 't') +
      "\r\n");
  Script("CreateDir=(ApplicationDir)sub\r\n");
  // A license of a megabyte, in lines of 80 characters, is shown whole.
  std::string license;
  while (license.size() < mib) license += std::string(78, 'l') + "\r\n";
  WriteBytes(dir / "Resource\\license.txt", license);
  WriteBytes(dir / "Resource\\interface.ini",
             ReadBytes(dir / "Resource\\interface.ini") +
                 "[Step1]\r\nLicenseFile=Resource\\license.txt\r\n");
  HWND top = Start();
  ASSERT_NE(top, nullptr);
  const std::u16string caption = ui::Text(top);
  EXPECT_EQ(caption, W936(std::string(kCaptionPrefix) + std::string(2047, 'c')));
  bool licenseShown = false;
  for (const ui::Control& c : ui::Controls(top)) {
    if (c.visible && c.cls == "Edit" && c.text == W936(license)) licenseShown = true;
  }
  EXPECT_TRUE(licenseShown);
  ASSERT_TRUE(process->PressThrough(top, {kNext, kInstall, kFinish}));
  ASSERT_TRUE(process->WaitExit(60000));
  EXPECT_EQ(ReadBytes(app + "Uninst.log"), "CreateDir=" + app + "sub\r\n");
}

// The two files of the Resource folder held open without sharing by another program: the
// interface file reads as missing; the script's load fails with the file layer's message
// before any command runs, and no record is written.
TEST_F(Faults, ResourceFilesHeldOpen) {
  Ini("[Info]\r\nCaption=Held\r\n" + ProposeApp());
  Script("CreateDir=(ApplicationDir)sub\r\n");
  {
    THeldFile held(dir / "Resource\\interface.ini");
    ASSERT_TRUE(held.Held());
    HWND top = Start();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(ui::Text(top), W936(kCaptionPrefix));
    process->Press(top, kNext);
    HWND install = process->WaitButton(top, kInstall);
    ASSERT_NE(install, nullptr);
    EXPECT_FALSE(IsWindowEnabled(install));
    process->Press(top, kCancel);
    EXPECT_TRUE(process->WaitExit());
  }
  {
    THeldFile held(dir / "Resource\\Setup.inf");
    ASSERT_TRUE(held.Held());
    HWND top = Start();
    ASSERT_NE(top, nullptr);
    process->Press(top, kNext);
    process->Press(top, kInstall);
    EXPECT_EQ(process->Answer(IDOK),
              W936("Cannot open file \"" + dir / "Resource\\Setup.inf\". " +
                   SysErrorMessage(ERROR_SHARING_VIOLATION)));
    CancelAfterError(top);
  }
  EXPECT_FALSE(DirectoryExists(app + "sub"));
  EXPECT_FALSE(FileExists(app + "Uninst.log"));
}

// A license file that another program holds open without sharing: the file layer's message,
// and the wizard goes on without the license.
TEST_F(Faults, LicenseFileHeldOpen) {
  WriteBytes(dir / "Resource\\license.txt", "license");
  Ini("[Step1]\r\nLicenseFile=Resource\\license.txt\r\n" + ProposeApp());
  THeldFile held(dir / "Resource\\license.txt");
  ASSERT_TRUE(held.Held());
  package.CopySetup();
  process = std::make_unique<TWizardRun>();
  ASSERT_TRUE(process->Start(dir / "Setup.exe", dir.Path()));
  EXPECT_EQ(process->Answer(IDOK), W936("Cannot open file \"" + dir / "Resource\\license.txt\". " +
                                 SysErrorMessage(ERROR_SHARING_VIOLATION)));
  HWND top = ui::WaitTop(kCaptionPrefix, 30000, process->Id());
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(process->PressThrough(top, {kNext, kInstall, kFinish}));
  EXPECT_TRUE(process->WaitExit());
  EXPECT_EQ(ReadBytes(app + "Uninst.log"), "");
}

// --- File copies ----------------------------------------------------------------------

// The copy fails with its message; the earlier destination file, the earlier Uninst.log and
// the folder's list of files are all as they were.
TEST_F(Faults, CopyThatCannotReadOrWrite) {
  enum Fault { SourceMissing, SourceHeld, DestinationHeld };
  const struct {
    const char* name;
    Fault fault;
  } cases[] = {{"source missing", SourceMissing},
               {"source held open without sharing", SourceHeld},
               {"destination held open without sharing", DestinationHeld}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir::RemoveTree(app);
    CreateDirectoryA(app.c_str(), nullptr);
    WriteBytes(app + "a.txt", "earlier a.txt");
    WriteBytes(app + "Uninst.log", "CreateFile=earlier\r\n");
    DeleteFileA((dir / "files\\a.txt").c_str());
    if (c.fault != SourceMissing) WriteBytes(dir / "files\\a.txt", "new a.txt");
    Ini(ProposeApp());
    Script("SourceDir=(SourceDir)files\r\nCreateFile=(ApplicationDir)a.txt\r\n");
    {
      THeldFile held(c.fault == SourceHeld ? dir / "files\\a.txt" : app + "a.txt");
      if (c.fault != SourceMissing) {
        ASSERT_TRUE(held.Held());
      }
      HWND top = Start();
      ASSERT_NE(top, nullptr);
      process->Press(top, kNext);
      process->Press(top, kInstall);
      EXPECT_EQ(process->Answer(IDYES), W936(OverwriteQuestion()));
      EXPECT_EQ(process->Answer(IDOK), W936("无法复制文件 " + app + "a.txt, 是否要忽略此错误!"));
      CancelAfterError(top);
    }
    EXPECT_EQ(ReadBytes(app + "a.txt"), "earlier a.txt");
    EXPECT_EQ(ReadBytes(app + "Uninst.log"), "CreateFile=earlier\r\n");
    EXPECT_EQ(FolderNames(app), (Names{"Uninst.log", "a.txt"}));
  }
}

// Uninst.log, or a text file to edit, held open without sharing by another program: the file
// layer's message, the earlier file whole and nothing left beside it.
TEST_F(Faults, RecordOrTextFileHeldOpen) {
  const struct {
    const char* file;
    std::string script, message;
  } cases[] = {
      {"Uninst.log", "CreateDir=(ApplicationDir)sub\r\n",
       "Cannot create file \"" + app + "Uninst.log\". " + SysErrorMessage(ERROR_ACCESS_DENIED)},
      {"cfg.ini", "OpenFile=(ApplicationDir)cfg.ini\r\nFileAppend=x\r\nSaveCloseFile=\r\n",
       "Cannot open file \"" + app + "cfg.ini\". " + SysErrorMessage(ERROR_SHARING_VIOLATION)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir::RemoveTree(app);
    CreateDirectoryA(app.c_str(), nullptr);
    CreateDirectoryA((app + "sub").c_str(), nullptr);
    WriteBytes(app + c.file, "earlier\r\n");
    Ini(ProposeApp());
    Script(c.script);
    const Names before = FolderNames(app);
    {
      THeldFile held(app + c.file);
      ASSERT_TRUE(held.Held());
      HWND top = Start();
      ASSERT_NE(top, nullptr);
      process->Press(top, kNext);
      process->Press(top, kInstall);
      EXPECT_EQ(process->Answer(IDYES), W936(OverwriteQuestion()));
      EXPECT_EQ(process->Answer(IDOK), W936(c.message));
      CancelAfterError(top);
    }
    EXPECT_EQ(ReadBytes(app + c.file), "earlier\r\n");
    EXPECT_EQ(FolderNames(app), before);
  }
}

// --- Services -------------------------------------------------------------------------

// A running service that accepts no stop: after Yes, the stop message, and nothing installed.
TEST_F(Faults, ServiceThatRefusesToStop) {
  const std::string name = services.NewName("Refuse");
  faultyServices.push_back(name);
  // A copy of the service program in the test's folder, so that its release file goes too.
  CopyFileA(TestServiceProgram().c_str(), (dir / "refuse.exe").c_str(), FALSE);
  releaseFiles.push_back(dir / name + ".release");
  {
    TServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    const std::string path = dir / "refuse.exe --refuse-stop";
    TServiceHandle service(CreateServiceA(
        manager.Get(), name.c_str(), name.c_str(), SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
        SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, path.c_str(), nullptr, nullptr, nullptr,
        nullptr, nullptr));
    ASSERT_TRUE(service);
  }
  ASSERT_TRUE(StartTestService(name));
  Ini(ProposeApp() + "[Prepare]\r\nStopService=<Windows2000>" + name + "\r\n");
  Script("CreateDir=(ApplicationDir)sub\r\n");
  HWND top = Start();
  ASSERT_NE(top, nullptr);
  process->Press(top, kNext);
  process->Press(top, kInstall);
  EXPECT_EQ(process->Answer(IDYES),
            W936("服务 \"" + name + "\" 正在运行，必须停止才能继续安装，是否要停止？"));
  EXPECT_EQ(process->Answer(IDOK), W936("无法停止服务或应用程序 \"" + name + "\"！"));
  CancelAfterError(top);
  EXPECT_EQ(ServiceState(name), static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_FALSE(DirectoryExists(app));
}

// A service created by the script that stays "start pending": the start list does not wait
// for it to run, and the installation completes.
TEST_F(Faults, ServiceThatNeverReachesRunning) {
  const std::string name = services.NewName("Pending");
  faultyServices.push_back(name);
  CopyFileA(TestServiceProgram().c_str(), (dir / "files\\svc.exe").c_str(), FALSE);
  releaseFiles.push_back(app + name + ".release");
  Ini(ProposeApp() + "[Step3]\r\nStartService=<Windows2000>" + name + "\r\n");
  Script("SourceDir=(SourceDir)files\r\nCreateFile=(ApplicationDir)svc.exe\r\n" +
         e2e::ServiceBlock(name, "(ApplicationDir)svc.exe --never-running"));
  HWND top = Start();
  ASSERT_NE(top, nullptr);
  process->Press(top, kNext);
  process->Press(top, kInstall);
  // Either the finish page or a message comes, well within the list's own retries.
  HWND finish = nullptr;
  HWND box = nullptr;
  ASSERT_TRUE(ui::WaitFor(
      [&] {
        box = ui::FindMessageBox(process->Id());
        finish = ui::FindControl(top, "Button", kFinish);
        return box != nullptr || finish != nullptr;
      },
      60000));
  ASSERT_EQ(box, nullptr) << Utf8Of(ui::MessageBoxText(box));
  EXPECT_EQ(ServiceState(name), static_cast<DWORD>(SERVICE_START_PENDING));
  process->Press(top, kFinish);
  ASSERT_TRUE(process->WaitExit());
  EXPECT_EQ(ReadBytes(app + "Uninst.log"), "CreateFile=" + app + "svc.exe\r\n");
}

// A service program that never connects to the service manager (it hangs before getting
// there): the manager gives up on it after its own time limit, and so does the start list,
// instead of trying 50 times more, as long again each time.
TEST_F(Faults, ServiceProgramThatNeverAnswers) {
  const std::string name = services.NewName("Silent");
  CopyFileA(TestServiceProgram().c_str(), (dir / "files\\svc.exe").c_str(), FALSE);
  releaseFiles.push_back(app + "svc.exe.release");
  Ini(ProposeApp() + "[Step3]\r\nStartService=<Windows2000>" + name + "\r\n");
  Script("SourceDir=(SourceDir)files\r\nCreateFile=(ApplicationDir)svc.exe\r\n" +
         e2e::ServiceBlock(name, "(ApplicationDir)svc.exe --no-dispatcher"));
  HWND top = Start();
  ASSERT_NE(top, nullptr);
  process->Press(top, kNext);
  const DWORD start = GetTickCount();
  process->Press(top, kInstall);
  // Not a measure of speed: the bound only tells a wizard that gave up from one that hangs.
  EXPECT_EQ(process->Answer(IDOK, 90000), W936("无法启动服务或应用程序 \"" + name + "\"！"));
  std::printf("the start list gave up after %lu ms\n",
              static_cast<unsigned long>(GetTickCount() - start));
  CancelAfterError(top);
  // Everything before the start list is done; the record is not written.
  EXPECT_TRUE(FileExists(app + "svc.exe"));
  EXPECT_FALSE(FileExists(app + "Uninst.log"));
}

// --- The small drive: a full disk and a read-only view ---------------------------------

// The disk is full when Uninst.log is saved, or when an edited text file is: the file
// layer's message, and the earlier file whole with nothing left beside it.
TEST_F(Faults, DiskFullWhileSaving) {
  const std::string drive = Env("SETUP_SMALL_DRIVE");
  if (drive.empty()) GTEST_SKIP() << "needs the small drive (tests/support/small-drive.sh)";
  app = drive + "full\\";
  const struct {
    const char* name;
    std::string file, script;
  } cases[] = {
      {"Uninst.log", "Uninst.log", "CreateDir=(ApplicationDir)sub\r\n"},
      {"edited text file", "cfg.ini",
       "OpenFile=(ApplicationDir)cfg.ini\r\nFileAppend=" + std::string(16384, 'x') +
           "\r\nSaveCloseFile=\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir::RemoveTree(app);
    CreateDirectoryA(app.c_str(), nullptr);
    CreateDirectoryA((app + "sub").c_str(), nullptr);
    WriteBytes(app + c.file, "earlier\r\n");
    Ini(ProposeApp());
    Script(c.script);
    TFiller filler(drive + "filler");
    ASSERT_TRUE(filler.Full());
    const Names before = FolderNames(app);

    HWND top = Start();
    ASSERT_NE(top, nullptr);
    process->Press(top, kNext);
    process->Press(top, kInstall);
    EXPECT_EQ(process->Answer(IDYES), W936(OverwriteQuestion()));
    EXPECT_EQ(process->Answer(IDOK),
              W936("Cannot create file \"" + app + c.file + "\". " +
                   SysErrorMessage(ERROR_DISK_FULL)));
    CancelAfterError(top);
    EXPECT_EQ(ReadBytes(app + c.file), "earlier\r\n");
    EXPECT_EQ(FolderNames(app), before);
  }
}

// A destination folder on a read-only drive: the copy fails with its message and the file
// there stays; a folder to create fails with its own.
TEST_F(Faults, FolderThatCannotBeWritten) {
  const std::string writable = Env("SETUP_SMALL_DRIVE");
  const std::string readOnly = Env("SETUP_READONLY_DRIVE");
  if (writable.empty() || readOnly.empty()) {
    GTEST_SKIP() << "needs the small drive with its read-only view (tests/support/small-drive.sh)";
  }
  // As root, Unix permissions do not stop Wine from writing; a read-only mount does.
  TempDir::RemoveTree(writable + "ro\\");
  CreateDirectoryA((writable + "ro").c_str(), nullptr);
  WriteBytes(writable + "ro\\a.txt", "earlier a.txt");
  WriteBytes(dir / "files\\a.txt", "new a.txt");
  app = readOnly + "ro\\";
  const struct {
    const char* name;
    std::string script, message;
  } cases[] = {
      {"copy", "SourceDir=(SourceDir)files\r\nCreateFile=(ApplicationDir)a.txt\r\n",
       "无法复制文件 " + app + "a.txt, 是否要忽略此错误!"},
      {"folder", "CreateDir=(ApplicationDir)sub\r\n", "无法创建目录 " + app + "sub!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Ini(ProposeApp());
    Script(c.script);
    HWND top = Start();
    ASSERT_NE(top, nullptr);
    process->Press(top, kNext);
    process->Press(top, kInstall);
    EXPECT_EQ(process->Answer(IDYES), W936(OverwriteQuestion()));
    EXPECT_EQ(process->Answer(IDOK), W936(c.message));
    CancelAfterError(top);
    EXPECT_EQ(ReadBytes(app + "a.txt"), "earlier a.txt");
    EXPECT_EQ(FolderNames(app), Names{"a.txt"});
  }
  TempDir::RemoveTree(writable + "ro\\");
}

}  // namespace
