/*
 * Runs whole install scripts through TInstallEngine against real folders, registry keys and
 * services, then checks what was made and what the uninstall list says about it. A test puts
 * source files in place, writes Setup.inf with Script() and calls Run(), which turns an exception
 * into text so that failures can be compared like results. FUninstList starts afresh with each
 * run, while the files, counters and keys of an earlier run in the same test remain and often set
 * up the next case. The Windows 9x behaviour is tested by forcing FPlatformId and also in a child
 * process that reports its result through Uninst.log.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "Errors.h"
#include "FileUtils.h"
#include "Handle.h"
#include "InstallEngine.h"
#include "InstallRecordStore.h"
#include "RecordingUi.h"
#include "RegTestKey.h"
#include "TempDir.h"
#include "TestServices.h"
#include "WindowUi.h"
#include "frmStatus.h"

namespace {

using Lines = std::vector<std::string>;

// The child's result goes back through its uninstall record.
void SaveUninstLogTo(TInstallEngine& installer) { installer.SaveUninstLog(); }

// Gives the bytes as they lie in memory, low byte first, which is how a REG_DWORD reads back raw:
// 10 becomes 0a 00 00 00.
std::string Dword(uint32_t n) { return std::string(reinterpret_cast<const char*>(&n), 4); }

// A package of its own per test: FSetupDir with Resource\Setup.inf, a source folder "files"
// and the install folder "app"; registry work under HKCU\Software\SetupTests\<unique>.
class Executor : public testing::Test {
protected:
  // FAppDir ends in a backslash and FAppDirBare does not, matching the two placeholders: scripts
  // write (ApplicationDir)bin but (AppDir)\bin. The Resource folder has to exist before Script()
  // can write Setup.inf into it.
  Executor() : status(nullptr) {
    f.FSetupDir = dir.Path();
    f.FAppDir = dir / "app\\";
    f.FAppDirBare = dir / "app";
    CreateDirectoryA((dir / "Resource").c_str(), nullptr);
    CreateDirectoryA((dir / "files").c_str(), nullptr);
    CreateDirectoryA(f.FAppDirBare.c_str(), nullptr);
    // The process id keeps two test programs running at once apart, and the test name keeps the
    // tests of one program apart.
    regKey = "Software\\SetupTests\\" + std::to_string(GetCurrentProcessId()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  // The body runs before the members are destroyed, so regKey is still valid here. Many tests
  // never create the key, so the result of the deletion is not checked.
  ~Executor() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, regKey.c_str());
  }

  // Replaces the whole script, so a test can call it again before its next Run(). Each line ends
  // in CR LF, the last one too.
  void Script(const Lines& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    WriteBytes(dir / "Resource\\Setup.inf", text);
  }
  // Runs the script and returns the error's message, "" when it ran to its end.
  std::string Run() {
    // A false result from RunScript is reported as a test failure but still returns "", so a
    // non-empty text means that an exception was raised.
    try {
      EXPECT_TRUE(f.RunScript());
      return "";
    } catch (const std::exception& e) {
      return e.what();
    }
  }
  // Returns the raw bytes, to be compared with Dword(n), or "<missing>" when the file has no
  // counter. A counter of 0 and no counter are therefore different results.
  std::string Counter(const std::string& path) { return counters.Get(path); }
  void SetCounter(const std::string& path, uint32_t n) { counters.Set(path, n); }

  // The order of these members matters: window points at status, ui wraps window and f takes ui,
  // so each must be built after the one it uses. Destruction runs backwards, which lets the folder
  // outlive the engine.
  TempDir dir;
  TFormStatus status;
  TWindowUi window{&status};
  TRecordingUi ui{window};
  TInstallEngine f{ui};
  std::string regKey;
  TSharedCounters counters;
};

TEST_F(Executor, NoScriptOrOnlyCommentsDoesNothing) {
  // The entry left over from before must vanish even though Setup.inf does not exist yet at the
  // first Run().
  f.FUninstList.Add("stale");
  EXPECT_EQ(Run(), "");
  EXPECT_TRUE(f.FUninstList.Lines.empty());
  // Lines are trimmed before they are judged, so an indented ";" still starts a comment and a lone
  // tab counts as blank. Without a command the status window is not shown and its text stays as it
  // was.
  Script({"", "; CreateDir=x", "   ;CreateDir=y", "\t"});
  EXPECT_EQ(Run(), "");
  EXPECT_FALSE(status.Visible());
  EXPECT_EQ(status.Status(), "No action...");
}

TEST_F(Executor, FullScriptRecordsEveryCreationInOrder) {
  WriteBytes(dir / "files\\a.exe", "AAA");
  WriteBytes(dir / "files\\b.dll", "BBB");
  WriteBytes(dir / "app\\cfg.ini", "x=1\r\nkey=old\r\nkey=older\r\n");
  const std::string app = f.FAppDir;
  // The first CreateDir also makes bin, which the two copies below it need. Both copies take their
  // source from the SourceDir folder by the file name alone: (AppDir)\bin\a.exe comes from
  // files\a.exe.
  Script({
      "; a comment",
      "SourceDir=(SourceDir)files",
      "CreateDir=(ApplicationDir)bin\\sub\\",
      "CreateFile=(AppDir)\\bin\\a.exe",
      "  IncUsageCount=(ApplicationDir)bin\\b.dll  ",
      "CreateRegKey=HKEY_CURRENT_USER\\" + regKey,
      "AddRegValue=Path=(AppDir)",
      "AddRegValue=Count=dword:0000000a",
      "OpenFile=(ApplicationDir)cfg.ini",
      "CheckAppend=key=,key=new",
      "FileAppend=tail",
      "SaveCloseFile",
      "Unknown=ignored",
  });
  EXPECT_EQ(Run(), "");
  // The script gave the folder without a closing backslash; the engine adds it.
  EXPECT_EQ(f.FSourceDir, dir / "files\\");
  EXPECT_EQ(ReadBytes(app + "bin\\a.exe"), "AAA");
  EXPECT_EQ(ReadBytes(app + "bin\\b.dll"), "BBB");
  EXPECT_EQ(Counter(app + "bin\\b.dll"), Dword(1));
  // CheckAppend replaced one of the two lines that begin with "key=": "key=older" gave way while
  // "key=old" stayed.
  EXPECT_EQ(ReadBytes(app + "cfg.ini"), "x=1\r\nkey=old\r\nkey=new\r\ntail\r\n");
  RawValue path = ReadRaw(HKEY_CURRENT_USER, regKey, "Path");
  EXPECT_EQ(path.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(path.bytes, f.FAppDirBare + std::string(1, '\0'));
  RawValue count = ReadRaw(HKEY_CURRENT_USER, regKey, "Count");
  EXPECT_EQ(count.type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(count.bytes, Dword(10));
  // Entries hold the replaced paths, without the closing backslash of the folder, and a value is
  // listed with its key in parentheses. Editing cfg.ini leaves no entry, and neither does the
  // unknown command.
  EXPECT_EQ(f.FUninstList.Lines,
            (Lines{"CreateDir=" + app + "bin\\sub", "CreateFile=" + app + "bin\\a.exe",
                   "IncUsageCount=" + app + "bin\\b.dll",
                   "CreateRegKey=HKEY_CURRENT_USER\\" + regKey,
                   "AddRegValue=(HKEY_CURRENT_USER\\" + regKey + ")Path",
                   "AddRegValue=(HKEY_CURRENT_USER\\" + regKey + ")Count"}));
  // RunScript leaves the window open; hiding it is part of Install, as the next test shows.
  EXPECT_TRUE(status.Visible());
  EXPECT_EQ(status.Status(), "创建卸载信息...");
}

// Folder and file names that end in a double-byte character whose second byte is 0x5C,
// the code of "\\": each level of the folder is made, the file name is the part after the
// last real "\\", and the entries name what was made.
// The installation into a folder handed over: the folder trimmed, made with its parents
// (only the parents go into a fresh install record), the script run with the status shown,
// and the status hidden and the cursor back at the end, also when the script fails.
TEST_F(Executor, InstallMakesTheFolderAndRunsTheScriptWhileBusy) {
  Script({"CreateDir=(ApplicationDir)sub"});
  f.FRecord.AddFolder("C:\\Stale");
  const std::string folder = dir / "new\\deeper";
  // The outer spaces and the closing backslash must both go, or FAppDir would end in two
  // backslashes and FAppDirBare in one.
  f.Install("  " + folder + "\\ ");
  EXPECT_EQ(f.FAppDir, folder + "\\");
  EXPECT_EQ(f.FAppDirBare, folder);
  EXPECT_TRUE(DirectoryExists(folder + "\\sub"));
  EXPECT_FALSE(f.FRecord.HasFolder("C:\\Stale"));
  EXPECT_TRUE(f.FRecord.HasFolder(LongFolderPath(dir / "new")));
  EXPECT_FALSE(f.FRecord.HasFolder(LongFolderPath(folder)));
  // At least four calls are needed so that the first two and the last two checked below are
  // different entries. The assertion also stops the test before an index could run past the end.
  ASSERT_GE(ui.Calls.size(), 4u);
  EXPECT_EQ(ui.Calls[0], "busy");
  EXPECT_EQ(ui.Calls[1], "show");
  EXPECT_EQ(ui.Calls[ui.Calls.size() - 2], "hide");
  EXPECT_EQ(ui.Calls.back(), "idle");
  EXPECT_FALSE(status.Visible());

  // Cleared so that the checks below see the calls of the failing installation and not those of
  // the first one.
  ui.Calls.clear();
  Script({"SourceDir=(SourceDir)files", "CreateFile=(ApplicationDir)missing.dll"});
  try {
    f.Install(folder);
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "无法复制文件 " + folder + "\\missing.dll, 是否要忽略此错误!");
  }
  ASSERT_GE(ui.Calls.size(), 2u);
  EXPECT_EQ(ui.Calls[ui.Calls.size() - 2], "hide");
  EXPECT_EQ(ui.Calls.back(), "idle");
  EXPECT_FALSE(status.Visible());
}

TEST_F(Executor, DoubleByteNamesWithABackslashSecondByte) {
  const std::string app = f.FAppDir;
  // The first name is one character, the second an "a" followed by two, each character ending in
  // the byte 0x5C. A search by bytes would take that byte for a separator: for the first name plus
  // ".txt" it would leave just ".txt" as the file name.
  for (const std::string& name : {std::string("\x9C\x5C"), std::string("a\x81\x5C\x9C\x5C")}) {
    WriteBytes(dir / ("files\\" + name + ".txt"), "T");
    Script({
        "SourceDir=(SourceDir)files",
        "CreateDir=(ApplicationDir)" + name + "\\" + name + "\\sub",
        "CreateFile=(ApplicationDir)" + name + "\\" + name + ".txt",
        "IncUsageCount=(ApplicationDir)" + name + "\\" + name + "\\" + name + ".txt",
        "CreateDir=(ApplicationDir)" + name + "\\",
    });
    EXPECT_EQ(Run(), "") << name;
    EXPECT_TRUE(DirectoryExists(app + name + "\\" + name + "\\sub")) << name;
    EXPECT_EQ(ReadBytes(app + name + "\\" + name + ".txt"), "T") << name;
    const std::string counted = app + name + "\\" + name + "\\" + name + ".txt";
    EXPECT_EQ(ReadBytes(counted), "T") << name;
    EXPECT_EQ(Counter(counted), Dword(1)) << name;
    // The last entry names a folder that the first command had already made as a parent, so
    // CreateDir records a folder whether or not it was new.
    EXPECT_EQ(f.FUninstList.Lines,
              (Lines{"CreateDir=" + app + name + "\\" + name + "\\sub",
                     "CreateFile=" + app + name + "\\" + name + ".txt",
                     "IncUsageCount=" + counted, "CreateDir=" + app + name}))
        << name;
  }
}

TEST_F(Executor, UsageCounters) {
  WriteBytes(dir / "files\\s.dll", "new");
  const std::string dest = f.FAppDir + "s.dll";
  Script({"SourceDir=(SourceDir)files", "IncUsageCount=(ApplicationDir)s.dll"});

  // Existing file with counter 3 gives 4; an existing file without a counter gives 1.
  WriteBytes(dest, "old");
  // The script stays the same for all runs of this test; what varies is whether the source, the
  // destination and the counter exist.
  SetCounter(dest, 3);
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(Counter(dest), Dword(4));
  EXPECT_EQ(ReadBytes(dest), "new");

  // The destination is still there from the run before, so removing the counter gives the case of
  // an existing file that was never counted.
  counters.Remove(dest);
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(Counter(dest), Dword(1));

  // A failed copy over an existing file puts the old count back.
  DeleteFileA((dir / "files\\s.dll").c_str());
  // With the source gone the copy must fail, and 3 must be read back, not the 4 that a successful
  // run would leave.
  SetCounter(dest, 3);
  EXPECT_EQ(Run(), "无法复制文件 " + dest + ", 是否要忽略此错误!");
  EXPECT_EQ(Counter(dest), Dword(3));
  // ... and leaves 0 where there was none; a new file gets no counter at all.
  counters.Remove(dest);
  EXPECT_NE(Run(), "");
  EXPECT_EQ(Counter(dest), Dword(0));
  // The run before left a counter of 0, so it has to go as well as the file; otherwise "<missing>"
  // could not show that no counter was written.
  counters.Remove(dest);
  DeleteFileA(dest.c_str());
  EXPECT_NE(Run(), "");
  EXPECT_EQ(Counter(dest), "<missing>");
}

TEST_F(Executor, ReadOnlyHiddenDestinationIsReplaced) {
  WriteBytes(dir / "files\\r.txt", "new");
  const std::string dest = f.FAppDir + "r.txt";
  WriteBytes(dest, "old");
  // Windows refuses to copy over a file that is read-only or hidden, so the engine has to clear
  // both attributes first. The exact comparison below also shows that neither is put back on the
  // new file.
  SetFileAttributesA(dest.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  Script({"SourceDir=(SourceDir)files", "CreateFile=(ApplicationDir)r.txt"});
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(ReadBytes(dest), "new");
  EXPECT_EQ(GetFileAttributesA(dest.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
}

// A destination that the copy cannot write over fails with the copy error before anything
// is copied: the file keeps its bytes and no temporary file is left in its folder.
TEST_F(Executor, DestinationsTheCopyCannotWriteOverFailAndStayWhole) {
  WriteBytes(dir / "files\\f.txt", "new");
  const std::string dest = f.FAppDir + "f.txt";
  const std::string error = "无法复制文件 " + dest + ", 是否要忽略此错误!";
  struct Case {
    const char* name;
    const char* sourceDir;
    DWORD attributes;
    bool lock;
  } cases[] = {
      {"held open without sharing", "(SourceDir)files", FILE_ATTRIBUTE_ARCHIVE, true},
      {"the source itself", "(ApplicationDir)", FILE_ATTRIBUTE_ARCHIVE, false},
  };
  for (const Case& c : cases) {
    WriteBytes(dest, "old");
    SetFileAttributesA(dest.c_str(), c.attributes);
    // Share mode 0 makes other attempts to open the file fail while the handle is held. The second
    // case locks nothing; there SourceDir is the install folder, so source and destination are the
    // same file.
    THandle held(c.lock ? CreateFileA(dest.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                      nullptr)
                        : INVALID_HANDLE_VALUE);
    Script({std::string("SourceDir=") + c.sourceDir, "CreateFile=(ApplicationDir)f.txt"});
    EXPECT_EQ(Run(), error) << c.name;
    // Must come before ReadBytes, which could not open the file either while it is held.
    held.Close();
    EXPECT_EQ(ReadBytes(dest), "old") << c.name;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((f.FAppDir + "*.tmp").c_str(), &data);
    // The message is built when the check fails, which is when a file was found and data has been
    // filled in.
    EXPECT_EQ(find, INVALID_HANDLE_VALUE) << c.name << ": " << data.cFileName;
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
    SetFileAttributesA(dest.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST_F(Executor, CreateFileBeforeSourceDirTakesTheCurrentFolder) {
  WriteBytes(dir / "here.txt", "here");
  char saved[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, saved);
  // The current folder belongs to the whole process. Run() turns the script's exceptions into
  // text, so the line that restores the folder is reached even when the script fails.
  SetCurrentDirectoryA(dir.Path().c_str());
  Script({"CreateFile=(ApplicationDir)here.txt"});
  EXPECT_EQ(Run(), "");
  // Restored before the test ends, because Windows does not remove a folder that is a process's
  // current folder.
  SetCurrentDirectoryA(saved);
  EXPECT_EQ(ReadBytes(f.FAppDir + "here.txt"), "here");
}

TEST_F(Executor, FailuresRaiseTheirMessageAndKeepWhatWasDone) {
  // Since a.txt exists as a source, the first case fails for its missing target folder: CreateFile
  // makes no folders. In the third case a.txt, copied by the same script, is a file where a folder
  // is needed. The fourth shows that root key names must be in capitals.
  WriteBytes(dir / "files\\a.txt", "A");
  const std::string app = f.FAppDir;
  const struct {
    std::string failing;
    std::string message;  // a prefix for the file layer's messages, which end with a reason
    bool prefixOnly;
  } cases[] = {
      {"CreateFile=(ApplicationDir)missing\\a.txt",
       "无法复制文件 " + app + "missing\\a.txt, 是否要忽略此错误!", false},
      {"CreateDir=", "Unable to create directory", false},
      {"CreateDir=" + app + "a.txt\\sub", "无法创建目录 " + app + "a.txt\\sub!", false},
      {"CreateRegKey=hkey_current_user\\" + regKey,
       "无法设置注册表健 CreateRegKey=hkey_current_user\\" + regKey + "!", false},
      {"OpenFile=(ApplicationDir)none.txt", "Cannot open file \"" + app + "none.txt\". ", true},
  };
  for (const auto& c : cases) {
    // The failing command stands between one that succeeds and one that must not run. The list
    // then has to hold exactly the a.txt entry, which also shows that it is emptied for each case.
    Script({"SourceDir=(SourceDir)files", "CreateFile=(ApplicationDir)a.txt", c.failing,
            "CreateDir=(ApplicationDir)after"});
    const std::string message = Run();
    if (c.prefixOnly) {
      EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.failing;
    } else {
      EXPECT_EQ(message, c.message) << c.failing;
    }
    EXPECT_EQ(f.FUninstList.Lines, Lines{"CreateFile=" + app + "a.txt"}) << c.failing;
    EXPECT_FALSE(DirectoryExists(app + "after")) << c.failing;
  }
}

TEST_F(Executor, PlatformConditionPassesOverRegistryAndTextCommands) {
  // Set by hand, so that the condition <Windows98> is false whatever the host system reports.
  f.FPlatformId = 2;
  Script({
      "Platform=<Windows98>",
      "CreateRegKey=HKEY_CURRENT_USER\\" + regKey,
      "AddRegValue=Bin=hex:01,\\",
      "FileAppend=x",
      "SaveCloseFile=(ApplicationDir)out.txt",
      "CreateDir=(ApplicationDir)d98",
      "Platform=",
      "FileAppend=y",
      "SaveCloseFile=(ApplicationDir)out2.txt",
  });
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, regKey, "Bin").bytes, "<missing>");
  EXPECT_EQ(ReadBytes(f.FAppDir + "out.txt"), "<missing>");
  // "Platform=" without a name lifts the condition. The file holds "y" alone, so the "x" passed
  // over earlier was not kept in the text either.
  EXPECT_EQ(ReadBytes(f.FAppDir + "out2.txt"), "y\r\n");
  // CreateDir is not subject to the condition and ran under <Windows98>; the skipped CreateRegKey
  // left no entry.
  EXPECT_EQ(f.FUninstList.Lines, Lines{"CreateDir=" + f.FAppDir + "d98"});
}

TEST_F(Executor, ServiceBlockOnTheWindows9xFamilyIsReadAsOrdinaryLines) {
  f.FPlatformId = 1;
  // On this family CreateService does not swallow the lines after it. The first five are unknown
  // commands and are ignored, but CreateDir, the sixth, is carried out.
  Script({"CreateService=NotOnNine", "DisplayName=x", "DesiredAccess=SERVICE_ALL_ACCESS",
          "ServiceType=16", "StartType=3", "ErrorControl=1",
          "CreateDir=(ApplicationDir)fromblock", "", "", "", "", ""});
  EXPECT_EQ(Run(), "");
  EXPECT_TRUE(DirectoryExists(f.FAppDir + "fromblock"));
  EXPECT_EQ(f.FUninstList.Lines, Lines{"CreateDir=" + f.FAppDir + "fromblock"});
}

TEST_F(Executor, ServiceCreatedThenReconfiguredByASecondRun) {
  f.FPlatformId = 2;
  TTestServiceCleanup services;
  const std::string name = services.NewName("Run");
  auto block = [&](const std::string& display, const std::string& start,
                   const std::string& sixth) {
    // Eleven lines follow CreateService, with the sixth chosen by the caller and the later ones
    // numbered by place. The last CreateDir stands just past them and has to run as a command
    // again.
    return Lines{"CreateDir=(ApplicationDir)before", "CreateService=" + name,
                 "DisplayName=" + display, "DesiredAccess=SERVICE_ALL_ACCESS",
                 "ServiceType=SERVICE_WIN32_OWN_PROCESS", "StartType=" + start,
                 "ErrorControl=SERVICE_ERROR_NORMAL", sixth, "", "; 8", "9", "10", "11",
                 "CreateDir=(ApplicationDir)after"};
  };
  const std::string exe = TestServiceProgram();
  Script(block("First", "SERVICE_DEMAND_START", "BinaryPathName=" + exe));
  EXPECT_EQ(Run(), "");
  TServiceConfig config;
  ASSERT_TRUE(ReadServiceConfig(name, config));
  EXPECT_EQ(config.DisplayName, "First");
  EXPECT_EQ(config.StartType, static_cast<DWORD>(SERVICE_DEMAND_START));
  EXPECT_EQ(config.Type, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
  // The block's lines are not commands; its sixth line's kind (none here) records nothing.
  EXPECT_EQ(f.FUninstList.Lines, (Lines{"CreateDir=" + f.FAppDir + "before",
                                        "CreateDir=" + f.FAppDir + "after"}));

  // A sixth line whose name is a keyword makes the record step repeat the entry it holds.
  Script(block("Second", "SERVICE_DISABLED", "CreateFile=" + exe));
  EXPECT_EQ(Run(), "");
  ASSERT_TRUE(ReadServiceConfig(name, config));
  EXPECT_EQ(config.DisplayName, "Second");
  EXPECT_EQ(config.StartType, static_cast<DWORD>(SERVICE_DISABLED));
  // The program path came from a line named CreateFile, so the sixth line is taken by its place in
  // the block and not by its name.
  EXPECT_EQ(config.BinaryPath, exe);
  // "before" appears twice: once from its own command, and once because the service step recorded
  // the entry still held from that command.
  EXPECT_EQ(f.FUninstList.Lines, (Lines{"CreateDir=" + f.FAppDir + "before",
                                        "CreateDir=" + f.FAppDir + "before",
                                        "CreateDir=" + f.FAppDir + "after"}));
}

TEST_F(Executor, ScriptCutOffInsideABlockOrAValue) {
  f.FPlatformId = 2;
  TTestServiceCleanup services;
  // A service block that ends early is an error, and the entry made before it is kept.
  Script({"CreateDir=(ApplicationDir)first", "CreateService=" + services.NewName("Cut"),
          "DisplayName=x", "DesiredAccess=1"});
  EXPECT_NE(Run(), "");
  EXPECT_EQ(f.FUninstList.Lines, Lines{"CreateDir=" + f.FAppDir + "first"});

  // A value that ends early is no error: the bytes read so far are written, here 01 02 from the
  // first line and 03 from the second.
  Script({"CreateRegKey=HKEY_CURRENT_USER\\" + regKey, "AddRegValue=B=hex:01,02,\\",
          "03,\\"});
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, regKey, "B").bytes, "\x01\x02\x03");
}

// Runs in a child process that Wine reports as the Windows 9x family (see below).
TEST_F(Executor, ChildOfTheWindows9xFamily) {
  char folder[MAX_PATH] = {};
  // In a normal run the variable is not set and the test is skipped. It does its work when
  // PlatformConditionOnTheWindows9xFamily starts this program again.
  if (!GetEnvironmentVariableA("SETUP_TEST_9X_DIR", folder, MAX_PATH)) GTEST_SKIP();
  TInstallEngine child{ui};
  ASSERT_EQ(child.FPlatformId, 1);
  // A separate engine is pointed at the parent's folder, because f belongs to this process's own
  // temporary folder. The folder must arrive with its closing backslash, since "app" is joined on
  // directly.
  child.FSetupDir = folder;
  child.FAppDir = std::string(folder) + "app\\";
  child.FAppDirBare = std::string(folder) + "app";
  // Called directly and not through Run(), so that an exception fails this test and reaches the
  // parent as a non-zero exit code.
  child.RunScript();
  SaveUninstLogTo(child);
}

TEST_F(Executor, PlatformConditionOnTheWindows9xFamily) {
  // Wine reports the 9x family to a program whose AppDefaults version is win98; a child
  // process of this test program runs the script under that setting.
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  TWin98Program nineFamily(ExtractFileName(self));

  TTestServiceCleanup services;
  const std::string service = services.NewName("Nine");
  // The condition <Windows2000> is false in the child, so the first CreateRegKey is passed over;
  // <Windows98> holds and the key "nine" is made. CreateService is not carried out there, which
  // turns the block's sixth line into an ordinary CreateDir.
  Script({"Platform=<Windows2000>", "CreateRegKey=HKEY_CURRENT_USER\\" + regKey,
          "Platform=<Windows98>", "CreateRegKey=HKEY_CURRENT_USER\\" + regKey + "\\nine",
          "CreateService=" + service, "DisplayName=x", "DesiredAccess=1", "ServiceType=16",
          "StartType=3", "ErrorControl=1", "CreateDir=(ApplicationDir)block6", "", "", "",
          "", ""});
  // The child inherits the environment, which is how it learns the folder and that it is to run at
  // all.
  SetEnvironmentVariableA("SETUP_TEST_9X_DIR", dir.Path().c_str());
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::string command = "\"" + std::string(self) +
                        "\" --gtest_filter=Executor.ChildOfTheWindows9xFamily";
  ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &si, &pi));
  THandle process(pi.hProcess), thread(pi.hThread);
  WaitForSingleObject(process.Get(), 60000);
  // Starts at 1 so that a failed query counts as a failure. If the wait runs out, the code is
  // STILL_ACTIVE, which is not 0 either.
  DWORD code = 1;
  GetExitCodeProcess(process.Get(), &code);
  SetEnvironmentVariableA("SETUP_TEST_9X_DIR", nullptr);

  EXPECT_EQ(code, 0u);
  // The log has the newest entry first: block6 was made after the key "nine" but stands before it.
  EXPECT_EQ(ReadBytes(dir / "app\\Uninst.log"),
            "CreateDir=" + f.FAppDir + "block6\r\n"
            "CreateRegKey=HKEY_CURRENT_USER\\" + regKey + "\\nine\r\n");
  EXPECT_FALSE(ServiceExists(service));
}

TEST_F(Executor, ValueUnderTheLastCreateRegKeysRoot) {
  WriteBytes(dir / "files\\c.dll", "C");
  // IncUsageCount stands between the key and its value on purpose: counting a file must not change
  // the root or the key that AddRegValue writes to. The last check looks for the value under the
  // wrong root.
  Script({"SourceDir=(SourceDir)files", "CreateRegKey=HKEY_CURRENT_USER\\" + regKey,
          "IncUsageCount=(ApplicationDir)c.dll", "AddRegValue=V=text"});
  EXPECT_EQ(Run(), "");
  Counter(f.FAppDir + "c.dll");
  // The length 5 is given because a plain literal would end at its NUL, and the stored bytes
  // include that NUL.
  EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, regKey, "V").bytes, std::string("text\0", 5));
  EXPECT_EQ(ReadRaw(HKEY_LOCAL_MACHINE, regKey, "V").bytes, "<missing>");
}

TEST_F(Executor, ValueBeforeAnyCreateRegKeyGoesToTheCurrentUserRoot) {
  const std::string name = "SetupTestsRootValue" + std::to_string(GetCurrentProcessId());
  Script({"AddRegValue=" + name + "=v"});
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, "", name).bytes, std::string("v\0", 2));
  // The value lies directly under the root, where the fixture's deletion of regKey does not reach
  // it.
  RegDeleteValueA(HKEY_CURRENT_USER, name.c_str());
  // The parentheses are empty because no key had been named.
  EXPECT_EQ(f.FUninstList.Lines, Lines{"AddRegValue=()" + name});
}

TEST_F(Executor, TextFileCommands) {
  const std::string app = f.FAppDir;
  WriteBytes(app + "lf.txt", "a\nb\n");
  // Without FileAppend or CheckAppend an opened file is left untouched.
  Script({"OpenFile=(ApplicationDir)lf.txt", "SaveCloseFile"});
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(ReadBytes(app + "lf.txt"), "a\nb\n");

  // Lines without OpenFile, saved elsewhere; the modified flag then holds for the whole run,
  // so a file only opened later is rewritten too.
  Script({"FileAppend=a", "FileAppend=b", "SaveCloseFile=(ApplicationDir)new.txt",
          "OpenFile=(ApplicationDir)lf.txt", "SaveCloseFile",
          "CheckAppend=,first", "CheckAppend=first,second", "CheckAppend=,third",
          "SaveCloseFile=(ApplicationDir)check.txt", "FileAppend=lost"});
  EXPECT_EQ(Run(), "");
  // The text starts empty after each save: check.txt below has neither "a" nor "b". An empty
  // search part in CheckAppend matches nothing and appends, so "first" is added, replaced by
  // "second", and "third" follows. "lost" comes after the last save and reaches no file.
  EXPECT_EQ(ReadBytes(app + "new.txt"), "a\r\nb\r\n");
  EXPECT_EQ(ReadBytes(app + "lf.txt"), "a\r\nb\r\n");
  EXPECT_EQ(ReadBytes(app + "check.txt"), "second\r\nthird\r\n");
}

TEST_F(Executor, BadScriptsEndDefined) {
  const std::string big(1 << 20, 'x');
  // The line of 1 MiB has no "=" and is passed over; the error comes from the folder name of 40000
  // characters, which is too long for Windows.
  Script({big, "CreateDir=(ApplicationDir)" + std::string(40000, 'd'), "Nothing"});
  // 13 is a count of bytes: six double-byte characters and a space. The path after them is left
  // out of the comparison.
  EXPECT_EQ(Run().substr(0, 13), "无法创建目录 ");
  // A NUL byte ends the script; mixed line ends split it.
  WriteBytes(dir / "Resource\\Setup.inf",
             std::string("CreateDir=(ApplicationDir)one\rCreateDir=(ApplicationDir)two\n"
                         "CreateDir=(ApplicationDir)th\0ree\r\nCreateDir=(ApplicationDir)four",
                         124));
  // The length 124 (30 + 30 + 34 + 30 bytes) carries the text past its NUL into the file. The line
  // cut at the NUL is still carried out and makes "th", while "four" behind it is not read.
  EXPECT_EQ(Run(), "");
  EXPECT_TRUE(DirectoryExists(f.FAppDir + "one"));
  EXPECT_TRUE(DirectoryExists(f.FAppDir + "two"));
  EXPECT_TRUE(DirectoryExists(f.FAppDir + "th"));
  EXPECT_FALSE(DirectoryExists(f.FAppDir + "four"));
}

}  // namespace
