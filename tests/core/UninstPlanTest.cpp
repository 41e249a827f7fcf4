// The uninstaller's reading of Uninst.log: which step each line makes, and which paths the
// safety rules refuse before anything is touched.
#include <gtest/gtest.h>

#include "UninstPlan.h"

namespace {

const TProtectedFolders kFolders{{"C:\\windows\\", "C:\\windows\\system32",
                                  "C:\\Program Files", "C:\\users", "C:\\users\\alice\\"}};

TEST(UninstPlan, PathsRefusedAndAllowed) {
  const struct {
    const char* path;
    bool refused;
  } cases[] = {
      {"C:\\Program Files\\Demo\\app.exe", false},
      {"C:\\windows\\system32\\shared.dll", false},  // a file in the system folder
      {"c:/program files/demo", false},              // "/" is a separator too
      {"C:\\Demo\\\\bin\\\\", false},                // doubled and trailing backslashes
      {"\\\\server\\share\\demo\\a.txt", false},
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
    EXPECT_EQ(!PathRefusal(c.path, kFolders).empty(), c.refused) << c.path;
  }
}

TEST(UninstPlan, DoubleByteNamesWithABackslashSecondByte) {
  // 0x9C 0x5C is one character; its second byte is no separator.
  const std::string folder = "C:\\\x9C\x5C";
  EXPECT_EQ(NormalizeUninstPath(folder + "\\"), folder);
  EXPECT_EQ(NormalizeUninstPath(folder + "\\\\a"), folder + "\\a");
  EXPECT_EQ(PathRefusal(folder, kFolders), "");
  EXPECT_TRUE(PathInFolder(folder + "\\a.txt", folder + "\\"));
  // ASCII letters compare in either case, double-byte characters byte for byte.
  EXPECT_TRUE(SameFileName("C:\\DEMO\\\x9C\x5C", "c:\\demo\\\x9C\x5C"));
  EXPECT_FALSE(SameFileName("C:\\\xB0\xA1", "C:\\\xB0\xC1"));
}

TEST(UninstPlan, PathInFolder) {
  EXPECT_TRUE(PathInFolder("C:\\Demo\\bin\\svc.exe", "c:\\demo"));
  EXPECT_TRUE(PathInFolder("C:\\Demo\\a.exe", "C:\\Demo\\"));
  EXPECT_FALSE(PathInFolder("C:\\Demo", "C:\\Demo\\"));
  EXPECT_FALSE(PathInFolder("C:\\Demo2\\a.exe", "C:\\Demo"));
  EXPECT_FALSE(PathInFolder("C:\\a.exe", ""));
}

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
    EXPECT_EQ(step.Line, c.line);
    const bool explained = step.Kind == ukRefused || step.Kind == ukUnknown || step.Kind == ukSkipped;
    EXPECT_EQ(!step.Reason.empty(), explained) << c.line;
  }
}

TEST(UninstPlan, CounterNameIsTheLoggedText) {
  const TUninstStep step = ParseUninstLine("IncUsageCount=C:\\Demo\\\\bin\\x.dll", kFolders);
  EXPECT_EQ(step.CounterName, "C:\\Demo\\\\bin\\x.dll");
  EXPECT_EQ(step.Path, "C:\\Demo\\bin\\x.dll");
}

TEST(UninstPlan, StepsInLogOrderWithoutBlankLines) {
  TStringList log;
  log.SetText("CreateFile=C:\\Demo\\a.txt\r\n\r\n   \r\nCreateDir=C:\\Demo\r\n");
  const std::vector<TUninstStep> steps = ReadUninstSteps(log, kFolders);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].Kind, ukFile);
  EXPECT_EQ(steps[1].Kind, ukFolder);
  EXPECT_TRUE(ReadUninstSteps(TStringList(), kFolders).empty());
}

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
