// The uninstaller's reading of Uninst.log: which step each line makes, and which paths the
// safety rules refuse before anything is touched.
#include <gtest/gtest.h>

#include <cstring>

#include "UninstPlan.h"

namespace {

// Written in mixed forms on purpose of the checks below: some end in a backslash, some do not, and
// the case differs from the paths tested. A match must therefore ignore both.
const TProtectedFolders kFolders{{"C:\\windows\\", "C:\\windows\\system32",
                                  "C:\\Program Files", "C:\\users", "C:\\users\\alice\\"}};

// PathRefusal answers with a reason, and an empty text means the path is allowed. A protected
// folder is refused itself, but not what lies in it: C:\Windows\System32 is refused while
// C:\windows\system32\shared.dll passes.
TEST(UninstPlan, PathsRefusedAndAllowed) {
  const struct {
    const char* path;
    bool refused;
  } cases[] = {
      {"C:\\Program Files\\Demo\\app.exe", false},
      {"C:\\windows\\system32\\shared.dll", false},  // a file in the system folder
      {"c:/program files/demo", false},              // "/" is a separator too
      {"C:\\Demo\\\\bin\\\\", false},                // doubled and trailing backslashes
      {"\\\\server\\share\\demo\\a.txt", true},  // network and device paths
      {"\\\\localhost\\c$\\Windows\\a.txt", true},
      {"\\\\.\\GLOBALROOT\\Device\\HarddiskVolume1\\a.txt", true},
      {"\\??\\C:\\Demo\\a.txt", true},
      {"C:\\users\\alice\\Desktop\\Demo.lnk", false},
      {"C:\\", true},
      {"C:", true},
      {"c:\\\\", true},
      {"D:/", true},
      {"\\\\server\\share", true},
      {"\\\\server\\share\\", true},
      {"C:\\Windows", true},  // protected folders in any case, with or without "\"
      {"C:\\WINDOWS\\", true},
      {"C:\\Windows\\\\", true},
      {"C:/Windows/System32", true},
      {"C:\\program files", true},
      {"C:\\Users", true},
      {"C:\\Users\\Alice", true},
      {"C:\\Windows.", true},  // Windows drops the dot and the blank
      {"C:\\Windows ", true},
      {"C:\\Demo\\..\\Windows", true},
      {"C:\\Demo\\.\\a.txt", true},
      {"C:\\Demo\\..", true},
      {"C:\\Demo\\*.dll", true},
      {"C:\\Demo\\a?.dll", true},
      {"C:\\Demo\\a.txt:stream", true},
      {"C:\\Demo\\<a>", true},
      {"\\\\?\\C:\\Windows", true},
      {"\\\\.\\C:\\Demo", true},
      {"Demo\\a.txt", true},  // relative: would resolve against the current folder
      {"\\Demo\\a.txt", true},
      {"", true},
  };
  for (const auto& c : cases) {
    // Only whether there is a reason is compared, so its wording can change without touching this
    // table.
    EXPECT_EQ(!PathRefusal(c.path, kFolders).empty(), c.refused) << c.path;
  }
}

TEST(UninstPlan, DoubleByteNamesWithABackslashSecondByte) {
  // 0x9C 0x5C is one character; its second byte is no separator.
  const std::string folder = "C:\\\x9C\x5C";
  // The trailing separator goes, but the 0x5C that ends the character must stay. Cutting by bytes
  // would leave a lone lead byte and name another folder.
  EXPECT_EQ(NormalizeUninstPath(folder + "\\"), folder);
  EXPECT_EQ(NormalizeUninstPath(folder + "\\\\a"), folder + "\\a");
  EXPECT_EQ(PathRefusal(folder, kFolders), "");
  EXPECT_TRUE(PathInFolder(folder + "\\a.txt", folder + "\\"));
  // ASCII letters compare in either case, double-byte characters byte for byte.
  EXPECT_TRUE(SameFileName("C:\\DEMO\\\x9C\x5C", "c:\\demo\\\x9C\x5C"));
  // 0xA1 and 0xC1 differ by 0x20, just as "a" and "A" do. A fold applied to every byte would take
  // these two different names for one.
  EXPECT_FALSE(SameFileName("C:\\\xB0\xA1", "C:\\\xB0\xC1"));
}

TEST(UninstPlan, PathInFolder) {
  EXPECT_TRUE(PathInFolder("C:\\Demo\\bin\\svc.exe", "c:\\demo"));
  EXPECT_TRUE(PathInFolder("C:\\Demo\\a.exe", "C:\\Demo\\"));
  // A folder does not lie in itself; only what is below it counts.
  EXPECT_FALSE(PathInFolder("C:\\Demo", "C:\\Demo\\"));
  // The folder's name must end at a separator. A bare prefix comparison would put C:\Demo2 inside
  // C:\Demo.
  EXPECT_FALSE(PathInFolder("C:\\Demo2\\a.exe", "C:\\Demo"));
  // An empty folder holds nothing, although every path begins with the empty text.
  EXPECT_FALSE(PathInFolder("C:\\a.exe", ""));
}

// One row for each way a line can be read. A refused path stays in Path, whereas a refused key
// leaves RootName and KeyPath empty and keeps only the value name. Root names must be written in
// full and in capitals: HKLM and hkey_current_user are both refused. A key line needs something
// below the root as well.
TEST(UninstPlan, EntryKinds) {
  const struct {
    const char* line;
    TUninstKind kind;
    const char* path;
    const char* root;
    const char* key;
    const char* value;
  } cases[] = {
      {"CreateFile=C:\\Demo\\app.exe", ukFile, "C:\\Demo\\app.exe", "", "", ""},
      {"CreateFile_PM=C:\\Users\\alice\\Desktop\\Demo.lnk", ukFile,
       "C:\\Users\\alice\\Desktop\\Demo.lnk", "", "", ""},
      {"IncUsageCount=C:\\windows\\system32\\x.dll", ukUsageCount,
       "C:\\windows\\system32\\x.dll", "", "", ""},
      {"CreateDir=C:\\Demo\\bin", ukFolder, "C:\\Demo\\bin", "", "", ""},
      {"CreateFolder_PM=C:\\Menu\\Demo\\", ukFolder, "C:\\Menu\\Demo", "", "", ""},
      {"CreateRegKey=HKEY_LOCAL_MACHINE\\Software\\Demo", ukRegKey, "", "HKEY_LOCAL_MACHINE",
       "Software\\Demo", ""},
      // Doubled backslashes folded as the script's keys were.
      {"CreateRegKey=HKEY_CURRENT_USER\\\\Software\\\\Demo\\", ukRegKey, "", "HKEY_CURRENT_USER",
       "Software\\Demo", ""},
      {"AddRegValue=(HKEY_CURRENT_USER\\Software\\Demo)Path", ukRegValue, "",
       "HKEY_CURRENT_USER", "Software\\Demo", "Path"},
      {"AddRegValue=(HKEY_CURRENT_USER\\Software\\Demo)", ukRegValue, "", "HKEY_CURRENT_USER",
       "Software\\Demo", ""},  // the default value
      {"AddRegValue=(HKEY_USERS\\.DEFAULT\\Demo)a=b", ukRegValue, "", "HKEY_USERS",
       ".DEFAULT\\Demo", "a=b"},
      {"AddRegValue=()Path", ukSkipped, "", "", "", "Path"},
      {"AddRegValue=Path", ukUnknown, "", "", "", ""},
      {"CreateRegKey=HKEY_LOCAL_MACHINE", ukRefused, "", "", "", ""},
      {"CreateRegKey=HKEY_LOCAL_MACHINE\\", ukRefused, "", "", "", ""},
      {"CreateRegKey=HKLM\\Software\\Demo", ukRefused, "", "", "", ""},
      {"AddRegValue=(hkey_current_user\\Software)x", ukRefused, "", "", "", "x"},
      {"CreateDir=C:\\Windows", ukRefused, "C:\\Windows", "", "", ""},
      {"CreateFile=C:\\Demo\\..\\..\\boot.ini", ukRefused, "C:\\Demo\\..\\..\\boot.ini", "", "",
       ""},
      {"CreateFile=", ukRefused, "", "", "", ""},
      {"DeleteTree=C:\\Demo", ukUnknown, "", "", "", ""},
      {"createfile=C:\\Demo\\a.txt", ukUnknown, "", "", "", ""},  // keywords count case
      {"garbage without equals", ukUnknown, "", "", "", ""},
  };
  for (const auto& c : cases) {
    const TUninstStep step = ParseUninstLine(c.line, kFolders);
    EXPECT_EQ(step.Kind, c.kind) << c.line;
    EXPECT_EQ(step.Path, c.path) << c.line;
    EXPECT_EQ(step.RootName, c.root) << c.line;
    EXPECT_EQ(step.KeyPath, c.key) << c.line;
    EXPECT_EQ(step.ValueName, c.value) << c.line;
    // The step keeps the log line exactly as it was read, also when the path or key taken from it
    // was normalized.
    EXPECT_EQ(step.Line, c.line);
    // These three kinds carry a Reason and the others leave it empty, so a non-empty Reason marks
    // a step that names nothing to remove.
    const bool explained = step.Kind == ukRefused || step.Kind == ukUnknown || step.Kind == ukSkipped;
    EXPECT_EQ(!step.Reason.empty(), explained) << c.line;
  }
}

// The logged text has a doubled backslash. CounterName keeps it while Path folds it, so the two
// fields cannot stand in for each other: one names the counter, the other the file.
TEST(UninstPlan, CounterNameIsTheLoggedText) {
  const TUninstStep step = ParseUninstLine("IncUsageCount=C:\\Demo\\\\bin\\x.dll", kFolders);
  EXPECT_EQ(step.CounterName, "C:\\Demo\\\\bin\\x.dll");
  EXPECT_EQ(step.Path, "C:\\Demo\\bin\\x.dll");
}

TEST(UninstPlan, StepsInLogOrderWithoutBlankLines) {
  TStringList log;
  log.SetText("CreateFile=C:\\Demo\\a.txt\r\n\r\n   \r\nCreateDir=C:\\Demo\r\n");
  const std::vector<TUninstStep> steps = ReadUninstSteps(log, kFolders);
  // Neither the empty line nor the one holding only blanks makes a step, so four lines give two.
  // The ASSERT guards the indexing that follows.
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].Kind, ukFile);
  EXPECT_EQ(steps[1].Kind, ukFolder);
  EXPECT_TRUE(ReadUninstSteps(TStringList(), kFolders).empty());
}

// Quoted text runs to the closing quote, or to the end when there is none. Without quotes the
// program ends at an ".exe", in any case, that is followed by a blank or the end: in
// "svc.exec.exe" the first ".exe" is followed by "c" and passed over. The blank in "My Demo" ends
// nothing. With no ".exe" at all the whole trimmed text is taken.
TEST(UninstPlan, ServiceProgramPath) {
  const struct {
    const char* binary;
    const char* program;
  } cases[] = {
      {"\"C:\\Program Files\\Demo\\svc.exe\" -run", "C:\\Program Files\\Demo\\svc.exe"},
      {"C:\\Demo\\svc.exe -run now", "C:\\Demo\\svc.exe"},
      {"C:\\My Demo\\svc.EXE", "C:\\My Demo\\svc.EXE"},
      {"C:\\Demo\\svc.exec.exe\t-x", "C:\\Demo\\svc.exec.exe"},
      {"  C:\\Demo\\svc  ", "C:\\Demo\\svc"},
      {"\"C:\\Demo\\unclosed", "C:\\Demo\\unclosed"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ServiceProgramPath(c.binary), c.program) << c.binary;
}

}  // namespace

namespace {

TEST(UninstPlan, LogTextDamagedOrWhole) {
  const struct {
    // A std::string and not a char pointer, because two rows hold zero bytes. Those rows give
    // their length explicitly (4 and 40), which must be adjusted whenever their text changes.
    std::string bytes;
    const char* refusal;  // the start of the reason, "" when the text is accepted
    size_t lines;
  } cases[] = {
      {"CreateFile=C:\\A\\a\r\nCreateDir=C:\\A\r\n", "", 2},
      {"\xEF\xBB\xBF" "CreateDir=C:\\A\r\n", "", 1},  // a UTF-8 mark is passed over
      {"CreateDir=C:\\\xB0\xA1\\\x9C\x5C\r\n", "", 1},
      {"", "", 0},
      {std::string("\xFF\xFE" "C\0", 4), "第 1 行", 0},
      {"\xFE\xFF", "第 1 行", 0},
      {std::string("CreateDir=C:\\A\r\nCreateFile=C:\\A\\b\0.txt\r\n", 40), "第 2 行：含有空字节", 0},
      {"CreateDir=C:\\A\r\n\r\nCreateFile=C:\\A\\\x01\r\n", "第 3 行：含有不是文本的字节", 0},
      {"CreateDir=C:\\A\xFF\r\n", "第 1 行：含有不是文本的字节", 0},
      {"CreateDir=C:\\A\xB0\r\n", "第 1 行：含有不是文本的字节", 0},  // a lead byte alone
      {"CreateDir=C:\\A\xB0", "第 1 行：含有不是文本的字节", 0},
  };
  for (const auto& c : cases) {
    TStringList lines;
    const std::string reason = ReadUninstLogText(c.bytes, lines);
    // Only the start of the reason is compared. For an accepted row that start is empty and would
    // match anything, so the next check is the one that demands an empty reason.
    EXPECT_EQ(reason.compare(0, strlen(c.refusal), c.refusal), 0) << reason;
    EXPECT_EQ(reason.empty(), *c.refusal == '\0') << reason;
    // The list is looked at only for an accepted text; the line count in the refused rows is not
    // used.
    if (reason.empty()) {
      EXPECT_EQ(lines.Count(), c.lines);
      if (lines.Count() > 0) {
        // The first line must begin with its keyword, which would fail if the UTF-8 mark were left
        // in front of it. The empty text has no first line, hence the count check before.
        EXPECT_TRUE(lines[0].compare(0, 10, "CreateFile") == 0 ||
                    lines[0].compare(0, 9, "CreateDir") == 0);
      }
    }
  }
  TStringList log;
  log.SetText("Garbage\r\nmore=of it\r\n");
  // No line here is an entry, so the whole log is refused, with the first line named. A single
  // recognised entry is enough to lift this, even one whose path is refused.
  EXPECT_EQ(UnrecognisedLogRefusal(ReadUninstSteps(log, kFolders)), "第 1 行：没有可识别的卸载项");
  log.SetText("Garbage\r\nCreateDir=C:\\Windows\r\n");  // refused, but an entry of the installer
  EXPECT_EQ(UnrecognisedLogRefusal(ReadUninstSteps(log, kFolders)), "");
}

// Key and value names may both hold ")", so the line alone does not tell where the key ends. The
// step takes the first ")", and OtherSplits lists the readings at each later one, in order. This
// line has three, which gives one main reading and two others.
TEST(UninstPlan, ValueKeysHoldingAClosingParenthesis) {
  const TUninstStep step =
      ParseUninstLine("AddRegValue=(HKEY_LOCAL_MACHINE\\Software\\Tav (x86)\\App)Path)x", kFolders);
  EXPECT_EQ(step.Kind, ukRegValue);
  EXPECT_EQ(step.KeyPath, "Software\\Tav (x86");
  EXPECT_EQ(step.ValueName, "\\App)Path)x");
  const std::vector<std::pair<std::string, std::string>> others{
      {"Software\\Tav (x86)\\App", "Path)x"}, {"Software\\Tav (x86)\\App)Path", "x"}};
  EXPECT_EQ(step.OtherSplits, others);
  // With a single ")" there is just one reading, and nothing is listed.
  EXPECT_TRUE(ParseUninstLine("AddRegValue=(HKEY_CURRENT_USER\\a)b", kFolders).OtherSplits.empty());
}

TEST(UninstPlan, ServiceProgramFileInNormalForm) {
  const struct {
    const char* binary;
    const char* file;
  } cases[] = {
      {"C:\\app\\..\\windows\\system32\\svchost.exe -k netsvcs", "C:\\windows\\system32\\svchost.exe"},
      {"\"C:\\app\\.\\bin\\svc.exe\" -run", "C:\\app\\bin\\svc.exe"},
      {"\\??\\C:\\app\\svc.exe", "C:\\app\\svc.exe"},
      {"\\\\?\\C:\\app\\svc.exe", "C:\\app\\svc.exe"},
      {"C:/app//bin/svc.exe", "C:\\app\\bin\\svc.exe"},
      {"C:\\..\\..\\app\\svc.exe", "C:\\app\\svc.exe"},  // never above the drive
  };
  for (const auto& c : cases) EXPECT_EQ(ServiceProgramFile(c.binary), c.file) << c.binary;
  // Why the normal form must come before the folder test: as plain text this path begins with
  // C:\app\, yet the file it reaches is C:\windows\svc.exe.
  EXPECT_FALSE(PathInFolder(ServiceProgramFile("C:\\app\\..\\windows\\svc.exe"), "C:\\app"));
}

// Two separate questions: may the key itself be removed, and may a value in it. A shared key such
// as Run must stay while a program's own value in it may go, so only the first is refused. Under
// Winlogon or a service's key both are. A program's own key below a shared one, such as
// Uninstall\Tav or ContextMenuHandlers\Tav, is refused neither way. No row refuses the value but
// allows the key.
TEST(UninstPlan, RegistryGuardsByTheKeyReached) {
  const struct {
    const char* root;
    const char* path;
    bool keyRefused;
    bool valueRefused;
  } cases[] = {
      {"HKEY_LOCAL_MACHINE", "Software\\Vendor\\App", false, false},
      {"HKEY_CURRENT_USER", "Software\\Vendor", false, false},
      {"HKEY_CLASSES_ROOT", ".tav", false, false},
      {"HKEY_CLASSES_ROOT", "Tav.Document\\shell\\open", false, false},
      {"HKEY_LOCAL_MACHINE", "Software\\Microsoft\\Windows\\CurrentVersion\\Run", true, false},
      {"HKEY_LOCAL_MACHINE", "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tav", false, false},
      {"HKEY_LOCAL_MACHINE", "Software\\Microsoft\\Windows\\CurrentVersion", true, false},
      {"HKEY_LOCAL_MACHINE", "Software\\Microsoft", true, false},
      {"HKEY_LOCAL_MACHINE", "Software", true, false},
      {"HKEY_LOCAL_MACHINE", "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", true, true},
      {"HKEY_LOCAL_MACHINE", "System\\CurrentControlSet\\Services\\Spooler", true, true},
      {"HKEY_LOCAL_MACHINE", "SYSTEM\\CurrentControlSet\\Services\\TavSvc\\Parameters", true, true},
      {"HKEY_CURRENT_CONFIG", "Software\\Fonts", true, true},
      {"HKEY_CLASSES_ROOT", "*\\shellex\\ContextMenuHandlers", true, false},
      {"HKEY_CLASSES_ROOT", "*\\shellex", true, false},
      {"HKEY_CLASSES_ROOT", "*\\shellex\\ContextMenuHandlers\\Tav", false, false},
      {"HKEY_LOCAL_MACHINE", "Software\\Classes\\*\\shellex", true, false},
      {"HKEY_CURRENT_USER", "Software\\Classes\\Directory\\shell", true, false},
      // A user's tree through HKEY_USERS is the user's tree.
      {"HKEY_USERS", "S-1-5-21-1-2-3-1000\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", true, false},
      {"HKEY_USERS", "S-1-5-21-1-2-3-1000_Classes\\*\\shellex", true, false},
      {"HKEY_USERS", ".DEFAULT\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", true, true},
      {"HKEY_USERS", "S-1-5-21-1-2-3-1000", true, true},
      {"HKEY_USERS", "S-1-5-21-1-2-3-1000\\Software\\Vendor", false, false},
      {"HKEY_CURRENT_USER", "Environment", true, false},
      {"HKEY_CURRENT_USER", "Control Panel", true, false},
  };
  // The same key can be reached by several routes, so the rows pair them: *\shellex under
  // HKEY_CLASSES_ROOT and under Software\Classes, or Run under the machine's root and under a
  // user's SID in HKEY_USERS. A guard that compared only the written path would miss the second
  // form.
  for (const auto& c : cases) {
    EXPECT_EQ(!KeyRefusal(c.root, c.path).empty(), c.keyRefused) << c.root << "\\" << c.path;
    EXPECT_EQ(!ValueRefusal(c.root, c.path).empty(), c.valueRefused) << c.root << "\\" << c.path;
  }
}

}  // namespace
