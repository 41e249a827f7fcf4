// The uninstaller's work against Wine's real files, registry and service manager, with
// questions answered by the test: counters, keys holding what is not ours, a locked file, a
// tampered log, services and programs of the folder, and answers that change nothing.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>

#include "FileUtils.h"
#include "Handle.h"
#include "InstCodes.h"
#include "InstallRecordStore.h"
#include "PendingRenames.h"
#include "ProgramRun.h"
#include "RegTestKey.h"
#include "TempDir.h"
#include "TestServices.h"
#include "UiDriver.h"
#include "Uninstaller.h"

namespace {

// Answers every question through Answer (yes by default, but no to the restart) and keeps
// what it was asked and told.
class TTestUi : public IInstallUi {
public:
  void StatusText(const std::string& text) override { Statuses.push_back(text); }
  void StatusShow() override {}
  void StatusHide() override {}
  bool Ask(TQuestionKind, const std::string& text) override {
    Questions.push_back(text);
    return Answer(text);
  }
  void Beep() override {}
  void Busy(bool) override {}
  void Inform(const std::string& text, bool error) override {
    Informed.push_back(text);
    Errors += error ? 1 : 0;
  }

  std::function<bool(const std::string&)> Answer = [](const std::string& text) {
    return text.find("重启") == std::string::npos;
  };
  std::vector<std::string> Statuses, Questions, Informed;
  int Errors = 0;
};

bool Contains(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& line : lines) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

// The install record that Setup.exe leaves beside a log: its digest and size, with what else
// the test gives.
void Record(const std::string& folder, const std::string& log, TInstallRecord record = {}) {
  record.LogDigest = DigestText(log);
  record.LogSize = log.size();
  ASSERT_TRUE(SaveInstallRecord(LongFolderPath(folder), record));
}

// A log and its record.
void LogAndRecord(const std::string& folder, const std::string& log, TInstallRecord record = {}) {
  WriteBytes(folder + "\\Uninst.log", log);
  Record(folder, log, record);
}

class Uninstall : public testing::Test {
protected:
  Uninstall() : app(dir / "dest") {
    CreateDirectoryA(app.c_str(), nullptr);
    uninstaller.FTimings.StopWait = 0;
  }
  ~Uninstall() override {
    ForgetPendingRenames(dir.Path());
    DeleteInstallRecord(LongFolderPath(app));
  }

  void WriteLog(const std::string& lines, TInstallRecord record = {}) {
    LogAndRecord(app, lines, record);
  }
  void File(const std::string& name, const std::string& bytes = "x") { WriteBytes(app + "\\" + name, bytes); }
  std::string Key(const std::string& sub) const { return "HKEY_CURRENT_USER\\" + reg / sub; }

  TempDir dir;
  std::string app;  // the install folder, without a trailing backslash
  TRegTestKey reg;
  TSharedCounters counters;
  TTestUi ui;
  TUninstaller uninstaller{ui};
};

TEST_F(Uninstall, FilesCountersKeysAndValuesInLogOrder) {
  CreateDirectoryA((app + "\\bin").c_str(), nullptr);
  CreateDirectoryA((app + "\\bin\\made").c_str(), nullptr);  // made on the way to "deep"
  CreateDirectoryA((app + "\\bin\\made\\deep").c_str(), nullptr);
  File("app.exe");
  File("bin\\last.dll");
  File("bin\\mine.dll");
  File("bin\\theirs.dll");
  File("bin\\uncounted.dll");
  counters.Set(app + "\\bin\\last.dll", 1);
  counters.Set(app + "\\bin\\theirs.dll", 3);
  counters.Track(app + "\\bin\\uncounted.dll");
  WriteRaw(HKEY_CURRENT_USER, reg / "Ours", "a", REG_SZ, std::string("1", 2));
  WriteRaw(HKEY_CURRENT_USER, reg / "Ours", "", REG_SZ, std::string("d", 2));
  WriteRaw(HKEY_CURRENT_USER, reg / "Shared", "ours", REG_DWORD, std::string(4, '\0'));
  WriteRaw(HKEY_CURRENT_USER, reg / "Shared", "theirs", REG_DWORD, std::string(4, '\0'));
  WriteRaw(HKEY_CURRENT_USER, reg / "Parent\\Child", "x", REG_SZ, std::string("1", 2));
  WriteRaw(HKEY_CURRENT_USER, reg / "Made\\On\\Way", "v", REG_SZ, std::string("1", 2));
  WriteRaw(HKEY_CURRENT_USER, reg / "Other", "keep", REG_SZ, std::string("1", 2));
  // A value the installation overwrote, and keys whose names hold ")".
  WriteRaw(HKEY_CURRENT_USER, reg / "Shared", "back", REG_DWORD, std::string("\x07\0\0\0", 4));
  WriteRaw(HKEY_CURRENT_USER, reg / "Tav (x86)\\App", "Path", REG_SZ, std::string("1", 2));
  WriteRaw(HKEY_CURRENT_USER, reg / "Acc (x64)", "v)w", REG_SZ, std::string("1", 2));
  const std::string twice = "HKEY_CURRENT_USER\\" + ReplaceAll(reg / "Made\\On\\Way", "\\", "\\\\");
  // What the installation made without naming it in the log, and the value's earlier data.
  TInstallRecord record;
  record.AddFolder(app + "\\bin\\made");
  record.AddKey("HKEY_CURRENT_USER", reg / "Made");
  record.AddKey("HKEY_CURRENT_USER", reg / "Made\\On");
  // As the NT family hands a text out: UTF-16.
  record.NoteValue({"HKEY_CURRENT_USER", reg / "Shared", "back", true, REG_SZ,
                    std::string("o\0l\0d\0\0\0", 8)});
  record.NoteValue({"HKEY_CURRENT_USER", reg / "Tav (x86)\\App", "Path", false, 0, ""});
  WriteLog("AddRegValue=(" + Key("Tav (x86)\\App") + ")Path\r\n"
           "CreateRegKey=" + Key("Tav (x86)\\App") + "\r\n"
           "AddRegValue=(" + Key("Acc (x64)") + ")v)w\r\n"  // not in the record: the registry tells
           "CreateRegKey=" + Key("Acc (x64)") + "\r\n"
           "AddRegValue=(" + Key("Shared") + ")back\r\n"
           "AddRegValue=(" + Key("Ours") + ")a\r\n"
           "AddRegValue=(" + Key("Ours") + ")\r\n"
           "CreateRegKey=" + Key("Ours") + "\r\n"
           "AddRegValue=(" + Key("Shared") + ")ours\r\n"
           "CreateRegKey=" + Key("Shared") + "\r\n"
           "CreateRegKey=" + Key("Parent") + "\r\n"
           "AddRegValue=(" + twice + ")v\r\n"
           "CreateRegKey=" + twice + "\r\n"
           "AddRegValue=()Value\r\n"
           "Unheard=of\r\n"
           "IncUsageCount=" + app + "\\bin\\uncounted.dll\r\n"
           "IncUsageCount=" + app + "\\bin\\theirs.dll\r\n"
           "IncUsageCount=" + app + "\\bin\\last.dll\r\n"
           "CreateFile=" + app + "\\bin\\mine.dll\r\n"
           "CreateFile=" + app + "\\app.exe\r\n"
           "CreateFile=" + app + "\\app.exe\r\n"  // the same file copied twice
           "CreateDir=" + app + "\\bin\\made\\deep\r\n"
           "CreateDir=" + app + "\\bin\r\n",
           record);

  const TUninstResult result = uninstaller.Run(app);

  EXPECT_TRUE(result.Confirmed);
  EXPECT_TRUE(result.Pending.empty());
  ASSERT_EQ(ui.Questions.size(), 1u);
  EXPECT_EQ(ui.Questions[0], "确定要卸载安装在 \"" + app + "\" 中的程序吗？");
  // Counters: 1 goes with its file, 3 becomes 2 and keeps its file, none keeps the file.
  EXPECT_FALSE(FileExists(app + "\\bin\\last.dll"));
  EXPECT_EQ(counters.Get(app + "\\bin\\last.dll"), "<missing>");
  EXPECT_EQ(counters.Get(app + "\\bin\\theirs.dll"), std::string("\x02\0\0\0", 4));
  EXPECT_TRUE(FileExists(app + "\\bin\\theirs.dll"));
  EXPECT_TRUE(FileExists(app + "\\bin\\uncounted.dll"));
  EXPECT_EQ(counters.Get(app + "\\bin\\uncounted.dll"), "<missing>");
  EXPECT_FALSE(FileExists(app + "\\bin\\mine.dll"));
  EXPECT_FALSE(FileExists(app + "\\app.exe"));
  EXPECT_FALSE(DirectoryExists(app + "\\bin\\made"));
  // What others keep in bin keeps it, and with it the install folder.
  EXPECT_TRUE(DirectoryExists(app + "\\bin"));
  EXPECT_FALSE(FileExists(app + "\\Uninst.log"));
  // Keys: emptied ones go, with the empty keys made on the way; the rest stays.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, reg / "Ours"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, reg / "Shared"));
  EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, reg / "Shared", "ours").bytes, "<missing>");
  EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, reg / "Shared", "theirs").type, static_cast<DWORD>(REG_DWORD));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, reg / "Parent\\Child"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, reg / "Made"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, reg / "Other"));
  // The overwritten value holds its earlier type and data again.
  EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, reg / "Shared", "back").type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, reg / "Shared", "back").bytes, std::string("old", 4));
  // Keys holding ")" are read as the record or the registry says, and go.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, reg / "Tav (x86)\\App"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, reg / "Acc (x64)"));
  // The record went last.
  TInstallRecord gone;
  EXPECT_EQ(LoadInstallRecord(LongFolderPath(app), gone), rsMissing);
  // Each thing left or passed over is named once in the summary.
  const std::vector<std::string> expectedNotes = {
      "注册表键 " + Key("Shared") + " 中还有其他内容，已保留",
      "注册表键 " + Key("Parent") + " 中还有其他内容，已保留",
      "AddRegValue=()Value：没有注册表键，已跳过",
      "Unheard=of：未知的卸载项，已跳过",
      "IncUsageCount=" + app + "\\bin\\uncounted.dll：没有共享计数，文件已保留",
      "目录 " + app + "\\bin 不为空，已保留",
      "目录 " + app + " 不为空，已保留",
  };
  EXPECT_EQ(result.Notes, expectedNotes);
  ASSERT_EQ(ui.Informed.size(), 1u);
  EXPECT_EQ(ui.Informed[0].substr(0, 10), "卸载完成。");
  EXPECT_NE(ui.Informed[0].find(expectedNotes[4]), std::string::npos);
}

TEST_F(Uninstall, EverythingOfTheLogGoneRemovesTheFolder) {
  File("app.exe");
  // A script may create the install folder itself: it is removed last, without a note.
  WriteLog("CreateFile=" + app + "\\app.exe\r\nCreateDir=" + app + "\r\n");
  const TUninstResult result = uninstaller.Run(app + "\\");
  EXPECT_TRUE(result.Notes.empty());
  EXPECT_FALSE(DirectoryExists(app));
  ASSERT_EQ(ui.Informed.size(), 1u);
  EXPECT_EQ(ui.Informed[0], "卸载完成。");
}

// On both families: Wine records the deletion through MoveFileEx for either.
TEST_F(Uninstall, LockedFileWaitsForTheRestart) {
  for (int family : {2, 1}) {
    SCOPED_TRACE(family);
    const std::string folder = dir / ("family" + std::to_string(family));
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA((folder + "\\sub").c_str(), nullptr);
    WriteBytes(folder + "\\locked.dll", "x");
    WriteBytes(folder + "\\sub\\alone.dll", "x");  // alone in its folder
    WriteBytes(folder + "\\free.txt", "x");
    LogAndRecord(folder, "CreateFile=" + folder + "\\locked.dll\r\nCreateFile=" + folder +
                             "\\sub\\alone.dll\r\nCreateFile=" + folder + "\\free.txt\r\n"
                             "CreateDir=" + folder + "\\sub\r\n");
    TTestUi answers;
    TUninstaller run(answers);
    run.FPlatformId = family;
    {
      THandle lock(CreateFileA((folder + "\\locked.dll").c_str(), GENERIC_READ, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr));
      THandle lockAlone(CreateFileA((folder + "\\sub\\alone.dll").c_str(), GENERIC_READ, 0,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
      ASSERT_TRUE(lock.Valid() && lockAlone.Valid());
      const TUninstResult result = run.Run(folder);
      EXPECT_EQ(result.Pending, (std::vector<std::string>{folder + "\\locked.dll",
                                                          folder + "\\sub\\alone.dll"}));
    }
    EXPECT_TRUE(DeletedAtRestart(folder + "\\locked.dll"));
    EXPECT_FALSE(FileExists(folder + "\\free.txt"));
    // The folders follow the files at the restart, the emptied sub-folder too.
    EXPECT_TRUE(DeletedAtRestart(folder + "\\sub\\alone.dll"));
    EXPECT_TRUE(DeletedAtRestart(folder + "\\sub"));
    EXPECT_TRUE(DeletedAtRestart(folder));
    // The summary names the file and offers the restart, declined here.
    ASSERT_EQ(answers.Questions.size(), 2u);
    EXPECT_NE(answers.Questions[1].find("以下文件正在使用，将在重新启动计算机后删除：\r\n    " +
                                        folder + "\\locked.dll"),
              std::string::npos);
    EXPECT_NE(answers.Questions[1].find("必须重新启动计算机才能完成卸载，确定要重启吗?"),
              std::string::npos);
    EXPECT_TRUE(answers.Informed.empty());
  }
}

// The names and sizes of a folder's entries that match the pattern, to compare before and
// after (only those the log names: other tests may add files to the Windows folder meanwhile).
std::string Listing(const std::string& folder, const std::string& pattern) {
  std::string text;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + pattern).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return text;
  do {
    text += std::string(data.cFileName) + ":" + std::to_string(data.nFileSizeLow) + "\n";
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return text;
}

TEST_F(Uninstall, TamperedLogNamingTheWindowsFolderDeletesNothingThere) {
  const std::string windows = GetWindowsDir();  // "C:\windows\" under Wine
  const std::string system = GetSystemDir();
  // An empty folder of its own inside the Windows folder would go only if named itself.
  const std::string empty = windows + "uninst-test-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(empty.c_str(), nullptr);
  const std::string windowsBefore = Listing(windows, "*.ini");
  const std::string drive = windows.substr(0, 3);
  const std::string lines[] = {
      "CreateDir=C:\\Windows",
      "CreateDir=" + windows,
      "CreateFolder_PM=" + windows,
      "CreateFile=" + windows,
      "CreateDir=" + RemoveBackslash(system),
      "CreateDir=" + windows + "system32\\..",
      "CreateDir=" + empty + "\\..\\" + ExtractFileName(empty),
      "CreateFile=" + windows + "*.ini",
      "CreateFile=" + windows + "win?.ini",
      "CreateFile=" + windows + "win.ini\\..\\win.ini",
      "CreateDir=" + windows + ".",
      "CreateDir=" + RemoveBackslash(windows) + " ",
      "CreateDir=" + drive,
      "CreateFile=" + drive,
      "CreateDir=windows",
      "IncUsageCount=" + windows + "win.ini",  // no counter: stays
  };
  std::string log;
  for (const std::string& line : lines) log += line + "\r\n";
  for (int family : {2, 1}) {
    SCOPED_TRACE(family);
    WriteLog(log);
    TTestUi answers;
    TUninstaller run(answers);
    run.FPlatformId = family;

    const TUninstResult result = run.Run(app);

    EXPECT_TRUE(result.Confirmed);
    EXPECT_EQ(Listing(windows, "*.ini"), windowsBefore);
    EXPECT_NE(windowsBefore.find("win.ini:"), std::string::npos);
    EXPECT_TRUE(DirectoryExists(system));
    EXPECT_TRUE(DirectoryExists(empty));
    // Every line is reported as passed over.
    ASSERT_EQ(result.Notes.size(), std::size(lines));
    for (size_t i = 0; i < std::size(lines); ++i) {
      EXPECT_EQ(result.Notes[i].compare(0, lines[i].size(), lines[i]), 0) << result.Notes[i];
    }
    EXPECT_EQ(result.Notes[0], "CreateDir=C:\\Windows：是受保护的系统目录，已跳过");
    EXPECT_EQ(result.Notes[7], "CreateFile=" + windows + "*.ini：含有通配符或非法字符，已跳过");
    // The emptied folder went with the log; the test's folder above it, which no record
    // names, stays.
    EXPECT_FALSE(DirectoryExists(app));
    EXPECT_TRUE(DirectoryExists(dir.Path()));
    CreateDirectoryA(app.c_str(), nullptr);
  }
  RemoveDirectoryA(empty.c_str());
}

// A protected folder reached through another name: a drive letter mapped onto it, a link to
// it inside the install folder. What the path reaches decides, not its text. Wine makes
// neither itself: tests/support/linked-folders.sh makes them from the Unix side
// (unit.UninstallerTest.links); elsewhere the test says so.
TEST(UninstallLinks, MappedDrivesAndLinksAreJudgedByWhatTheyReach) {
  const char* base = getenv("SETUP_LINK_TEST");
  const char* drive = getenv("SETUP_LINK_DRIVE");
  if (base == nullptr || drive == nullptr) GTEST_SKIP() << "no linked folders (linked-folders.sh)";
  const std::string guarded = std::string(base) + "guarded";
  const std::string app = std::string(base) + "app";
  const std::string link = app + "\\link";
  ASSERT_TRUE(DirectoryExists(link + "\\Desktop"));
  ASSERT_TRUE(DirectoryExists(std::string(drive) + "\\Desktop"));
  TTestUi ui;
  TUninstaller uninstaller(ui);
  uninstaller.FProtected.Folders.push_back(guarded);
  uninstaller.FProtected.Folders.push_back(guarded + "\\Desktop");
  // (A file inside a protected folder named by its own path may go, as a shared DLL in the
  // system folder does; through a link it is another file than the path says.)
  const std::string lines[] = {
      "CreateFile=" + link + "\\keep.txt",
      "CreateDir=" + link + "\\Desktop",
      "CreateDir=" + std::string(drive) + "\\Desktop",
  };
  std::string log;
  for (const std::string& line : lines) log += line + "\r\n";
  LogAndRecord(app, log);
  const TUninstResult result = uninstaller.Run(app);
  ASSERT_TRUE(result.Confirmed) << (ui.Informed.empty() ? std::string() : ui.Informed[0]);
  EXPECT_TRUE(FileExists(guarded + "\\keep.txt"));
  EXPECT_TRUE(DirectoryExists(guarded + "\\Desktop"));
  // Each line passed over, saying what its path reaches.
  for (const std::string& line : lines) {
    bool noted = false;
    for (const std::string& note : result.Notes) {
      noted = noted || (note.rfind(line + "：实际指向", 0) == 0);
    }
    EXPECT_TRUE(noted) << line << " / " << testing::PrintToString(result.Notes);
  }
  DeleteInstallRecord(LongFolderPath(app));
}

TEST_F(Uninstall, AnswersAndLogsThatChangeNothing) {
  File("app.exe");
  const std::string log = "CreateFile=" + app + "\\app.exe\r\nCreateDir=" + app + "\r\n";
  const std::string logPath = app + "\\Uninst.log";
  const std::string again = "\r\n\r\n请重新运行安装程序安装到目录 \"" + app + "\"，然后再卸载。";
  const std::string damaged = "卸载信息文件 \"" + logPath + "\" 已损坏（";
  const struct {
    const char* what;
    std::string logBytes;     // "<none>": no log file
    std::string recordedLog;  // the log the record was made for; "<none>": no record
    bool confirm;
    std::string message;  // the error box, "" when none
  } cases[] = {
      {"declined", log, log, false, ""},
      {"no log", "<none>", log, true, "无法读取卸载信息文件 \"" + logPath + "\"，没有删除任何内容。"},
      {"empty log", "", "", true, "卸载信息文件 \"" + logPath + "\" 是空的，没有删除任何内容。"},
      {"blank lines", "\r\n  \r\n", "\r\n  \r\n", true,
       "卸载信息文件 \"" + logPath + "\" 是空的，没有删除任何内容。"},
      {"no record", log, "<none>", true,
       "没有找到目录 \"" + app + "\" 的安装记录，无法确认卸载信息是安装程序写的，没有删除任何内容。" + again},
      {"log edited after the install", log + "CreateFile=" + app + "\\..\\x\r\n", log, true,
       "卸载信息文件 \"" + logPath + "\" 与安装记录不符，安装后被修改过，没有删除任何内容。" + again},
      {"log cut short", log.substr(0, 20), log, true,
       "卸载信息文件 \"" + logPath + "\" 与安装记录不符，安装后被修改过，没有删除任何内容。" + again},
      // Damaged logs that the record matches: refused whole, naming the line.
      {"NUL in a line", log + std::string("CreateFile=a\0b\r\n", 16), "<same>", true,
       damaged + "第 3 行：含有空字节），没有删除任何内容。" + again},
      {"UTF-16", std::string("\xFF\xFE" "C\0r\0", 6), "<same>", true,
       damaged + "第 1 行：文件是 UTF-16 编码，不是安装程序写的卸载信息），没有删除任何内容。" + again},
      {"random bytes", "\x8F\x01\xC3\x28\x11\xFF\x80", "<same>", true,
       damaged + "第 1 行：含有不是文本的字节），没有删除任何内容。" + again},
      {"no recognised entry", "hello\r\nworld\r\n", "<same>", true,
       damaged + "第 1 行：没有可识别的卸载项），没有删除任何内容。" + again},
  };
  for (const auto& c : cases) {
    DeleteFileA(logPath.c_str());
    DeleteInstallRecord(LongFolderPath(app));
    if (c.logBytes != "<none>") WriteBytes(logPath, c.logBytes);
    if (c.recordedLog == "<same>") {
      Record(app, c.logBytes);
    } else if (c.recordedLog != "<none>") {
      Record(app, c.recordedLog);
    }
    TTestUi answers;
    answers.Answer = [&](const std::string&) { return c.confirm; };
    TUninstaller run(answers);
    const TUninstResult result = run.Run(app);
    EXPECT_FALSE(result.Confirmed) << c.what;
    EXPECT_TRUE(FileExists(app + "\\app.exe")) << c.what;
    EXPECT_EQ(FileExists(logPath), c.logBytes != "<none>") << c.what;
    EXPECT_TRUE(answers.Statuses.empty()) << c.what;
    EXPECT_EQ(answers.Errors, c.message.empty() ? 0 : 1) << c.what;
    if (!c.message.empty()) {
      EXPECT_EQ(answers.Informed, std::vector<std::string>{c.message}) << c.what;
    }
    // The record stays for a later, genuine uninstall.
    TInstallRecord kept;
    EXPECT_EQ(LoadInstallRecord(LongFolderPath(app), kept),
              c.recordedLog == "<none>" ? rsMissing : rsRead) << c.what;
  }
}

TEST_F(Uninstall, ProtectedInstallFolderIsRefusedWhole) {
  const std::string windows = RemoveBackslash(GetWindowsDir());
  const TUninstResult result = uninstaller.Run(windows);
  EXPECT_FALSE(result.Confirmed);
  EXPECT_TRUE(ui.Questions.empty());
  ASSERT_EQ(ui.Informed.size(), 1u);
  EXPECT_EQ(ui.Informed[0], "目录 \"" + windows + "\" 是受保护的系统目录，不能从这里卸载，没有删除任何内容。");
}

TEST_F(Uninstall, ServicesOfTheFolderAreNamedStoppedAndDeleted) {
  TTestServiceCleanup services;
  const std::string inside = services.NewName("Inside");
  const std::string outside = services.NewName("Outside");
  CreateDirectoryA((app + "\\bin").c_str(), nullptr);
  const std::string program = app + "\\bin\\svc.exe";
  ASSERT_TRUE(CopyFileA(TestServiceProgram().c_str(), program.c_str(), FALSE));
  {
    TServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    TServiceHandle service(CreateServiceA(
        manager.Get(), inside.c_str(), inside.c_str(), SERVICE_ALL_ACCESS,
        SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
        ("\"" + program + "\" -arg").c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(service);
  }
  // Its program text begins with the folder but lies outside it.
  const std::string dotted = services.NewName("Dotted");
  {
    TServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    TServiceHandle service(CreateServiceA(
        manager.Get(), dotted.c_str(), dotted.c_str(), SERVICE_ALL_ACCESS,
        SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
        (app + "\\..\\elsewhere\\svc.exe -k netsvcs").c_str(), nullptr, nullptr, nullptr, nullptr,
        nullptr));
    ASSERT_TRUE(service);
  }
  ASSERT_TRUE(StartTestService(inside));
  ASSERT_TRUE(StartNewTestService(outside));  // its program lies in the test's own folder
  uninstaller.FTimings.StopWait = 2000;
  WriteLog("CreateFile=" + program + "\r\nCreateDir=" + app + "\\bin\r\n");

  const TUninstResult result = uninstaller.Run(app);

  ASSERT_FALSE(ui.Questions.empty());
  EXPECT_EQ(ui.Questions[0], "确定要卸载安装在 \"" + app + "\" 中的程序吗？\r\n\r\n以下服务将被停止并删除：\r\n    " + inside);
  EXPECT_FALSE(ServiceExists(inside));
  EXPECT_TRUE(ServiceExists(outside));
  EXPECT_TRUE(ServiceExists(dotted));
  EXPECT_TRUE(Contains(ui.Statuses, "停止服务 \"" + inside + "\"..."));
  // Stopped before its program was deleted: nothing waits for a restart.
  EXPECT_FALSE(FileExists(program));
  EXPECT_TRUE(result.Pending.empty());
  // The note the service wrote when it started is not the log's: it stays, and its folder.
  EXPECT_TRUE(FileExists(app + "\\bin\\" + inside + ".run"));
  EXPECT_TRUE(Contains(result.Notes, "目录 " + app + "\\bin 不为空，已保留"));
}

TEST_F(Uninstall, RunningProgramIsNamedNeverKilled) {
  const std::string program = app + "\\waiting.exe";
  ASSERT_TRUE(CopyFileA((TestProgramFolder() + "WaitingApp.exe").c_str(), program.c_str(), FALSE));
  WriteLog("CreateFile=" + program + "\r\n");
  TProgramRun waiting;
  ASSERT_TRUE(waiting.Start(program, app));
  ASSERT_TRUE(ui::WaitFor([&] { return !uninstaller.ProgramsInFolder(app, {}).empty(); }));
  const std::string question =
      "以下程序正在运行，请先关闭它们：\r\n    " + program + "\r\n\r\n关闭后选择“是”重试，选择“否”取消卸载。";

  // Cancelled: nothing changes and the program still runs.
  ui.Answer = [&](const std::string& text) { return text != question; };
  TUninstResult result = uninstaller.Run(app);
  EXPECT_FALSE(result.Confirmed);
  ASSERT_EQ(ui.Questions.size(), 2u);
  EXPECT_EQ(ui.Questions[1], question);
  EXPECT_TRUE(FileExists(program));
  EXPECT_FALSE(waiting.WaitExit(0));

  // Closed by the user before the retry: the uninstall goes on.
  ui.Questions.clear();
  ui.Answer = [&](const std::string& text) {
    if (text == question) {
      TerminateProcess(waiting.Handle(), 0);
      waiting.WaitExit();
    }
    return true;
  };
  result = uninstaller.Run(app);
  EXPECT_TRUE(result.Confirmed);
  EXPECT_EQ(ui.Questions.size(), 2u);
  EXPECT_FALSE(FileExists(program));
}

}  // namespace
