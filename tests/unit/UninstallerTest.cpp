// The uninstaller's work against Wine's real files, registry and service manager, with
// questions answered by the test: counters, keys holding what is not ours, a locked file, a
// tampered log, services and programs of the folder, and answers that change nothing.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>

#include "FileUtils.h"
#include "Handle.h"
#include "InstCodes.h"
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

class Uninstall : public testing::Test {
protected:
  Uninstall() : app(dir / "dest") {
    CreateDirectoryA(app.c_str(), nullptr);
    uninstaller.FTimings.StopWait = 0;
  }
  ~Uninstall() override { ForgetPendingRenames(dir.Path()); }

  void WriteLog(const std::string& lines) { WriteBytes(app + "\\Uninst.log", lines); }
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
  const std::string twice = "HKEY_CURRENT_USER\\" + ReplaceAll(reg / "Made\\On\\Way", "\\", "\\\\");
  WriteLog("AddRegValue=(" + Key("Ours") + ")a\r\n"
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
           "CreateDir=" + app + "\\bin\r\n");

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
    WriteBytes(folder + "\\locked.dll", "x");
    WriteBytes(folder + "\\free.txt", "x");
    WriteBytes(folder + "\\Uninst.log", "CreateFile=" + folder + "\\locked.dll\r\nCreateFile=" +
                                           folder + "\\free.txt\r\n");
    TTestUi answers;
    TUninstaller run(answers);
    run.FPlatformId = family;
    {
      THandle lock(CreateFileA((folder + "\\locked.dll").c_str(), GENERIC_READ, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr));
      ASSERT_TRUE(lock.Valid());
      const TUninstResult result = run.Run(folder);
      EXPECT_EQ(result.Pending, std::vector<std::string>{folder + "\\locked.dll"});
    }
    EXPECT_TRUE(DeletedAtRestart(folder + "\\locked.dll"));
    EXPECT_FALSE(FileExists(folder + "\\free.txt"));
    // The folder follows the file at the restart.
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
    // The emptied folder went with the log, and so did the test's folder above it, empty too.
    EXPECT_FALSE(DirectoryExists(dir.Path()));
    CreateDirectoryA(dir.Path().c_str(), nullptr);
    CreateDirectoryA(app.c_str(), nullptr);
  }
  RemoveDirectoryA(empty.c_str());
}

TEST_F(Uninstall, AnswersAndLogsThatChangeNothing) {
  File("app.exe");
  const std::string log = "CreateFile=" + app + "\\app.exe\r\nCreateDir=" + app + "\r\n";
  const struct {
    const char* what;
    std::string logBytes;  // "<none>": no log file
    bool confirm;
    std::string message;   // the error box, "" when none
  } cases[] = {
      {"declined", log, false, ""},
      {"no log", "<none>", true, "无法读取卸载信息文件 \"" + app + "\\Uninst.log\"，没有删除任何内容。"},
      {"empty log", "", true, "卸载信息文件 \"" + app + "\\Uninst.log\" 是空的，没有删除任何内容。"},
      {"blank lines", "\r\n  \r\n", true, "卸载信息文件 \"" + app + "\\Uninst.log\" 是空的，没有删除任何内容。"},
  };
  for (const auto& c : cases) {
    DeleteFileA((app + "\\Uninst.log").c_str());
    if (c.logBytes != "<none>") WriteLog(c.logBytes);
    TTestUi answers;
    answers.Answer = [&](const std::string&) { return c.confirm; };
    TUninstaller run(answers);
    const TUninstResult result = run.Run(app);
    EXPECT_FALSE(result.Confirmed) << c.what;
    EXPECT_TRUE(FileExists(app + "\\app.exe")) << c.what;
    EXPECT_EQ(FileExists(app + "\\Uninst.log"), c.logBytes != "<none>") << c.what;
    EXPECT_TRUE(answers.Statuses.empty()) << c.what;
    EXPECT_EQ(answers.Errors, c.message.empty() ? 0 : 1) << c.what;
    if (!c.message.empty()) {
      EXPECT_EQ(answers.Informed, std::vector<std::string>{c.message});
    }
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
  ASSERT_TRUE(StartTestService(inside));
  ASSERT_TRUE(StartNewTestService(outside));  // its program lies in the test's own folder
  uninstaller.FTimings.StopWait = 2000;
  WriteLog("CreateFile=" + program + "\r\nCreateDir=" + app + "\\bin\r\n");

  const TUninstResult result = uninstaller.Run(app);

  ASSERT_FALSE(ui.Questions.empty());
  EXPECT_EQ(ui.Questions[0], "确定要卸载安装在 \"" + app + "\" 中的程序吗？\r\n\r\n以下服务将被停止并删除：\r\n    " + inside);
  EXPECT_FALSE(ServiceExists(inside));
  EXPECT_TRUE(ServiceExists(outside));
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
