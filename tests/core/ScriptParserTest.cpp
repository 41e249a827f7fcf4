#include <gtest/gtest.h>

#include "ScriptParser.h"

namespace {

// "乗" in code page 936 is 0x81 0x5C: its second byte is a backslash.
const std::string kTrail5C = "\x81\x5C";

class Parser : public testing::Test {
protected:
  Parser() {
    f.FSetupDir = "X:\\Setup\\";
    f.FWindowsDir = "C:\\windows\\";
    f.FSystemDir = "C:\\windows\\system32\\";
    f.FAppDir = "C:\\App\\";
    f.FAppDirBare = "C:\\App";
  }
  TScriptParser f;
};

struct Case {
  std::string line;
  TCommandKind kind;
  std::string name, value;
};

void ExpectParsed(TScriptParser& f, const Case& c) {
  f.ParseScriptLine(c.line);
  EXPECT_EQ(f.FCmdKind, c.kind) << c.line;
  EXPECT_EQ(f.FCmdName, c.name) << c.line;
  EXPECT_EQ(f.FCmdValue, c.value) << c.line;
}

TEST_F(Parser, KindNameAndValue) {
  const Case cases[] = {
      // Keywords are exact and names are not trimmed.
      {"SourceDir = C:\\Files", ckNone, "SourceDir ", " C:\\Files"},
      {"sourcedir=C:\\Files", ckNone, "sourcedir", "C:\\Files"},
      {"Unknown=a\\\\b", ckNone, "Unknown", "a\\b"},
      {"=", ckNone, "", ""},
      {"", ckNone, "", ""},
      // Only the first "=" separates name and operand.
      {"FileAppend=a=b", ckFileAppend, "FileAppend", "a=b"},
      {"FileAppend", ckFileAppend, "FileAppend", ""},
      {"FileAppend=;x", ckFileAppend, "FileAppend", ";x"},
      // SourceDir: one trailing backslash; placeholders; folding.
      {"SourceDir", ckSourceDir, "SourceDir", "\\"},
      {"SourceDir=(SourceDir)Files", ckSourceDir, "SourceDir", "X:\\Setup\\Files\\"},
      {"SourceDir=(SourceDir)\\Files", ckSourceDir, "SourceDir", "X:\\Setup\\Files\\"},
      {"SourceDir=(WindowsDir)(WindowsSystemDir)", ckSourceDir, "SourceDir",
       "C:\\windows\\C:\\windows\\system32\\"},
      {"SourceDir= D:\\src ", ckSourceDir, "SourceDir", "D:\\src\\"},
      // CreateFile and IncUsageCount: the file-name part goes to the name.
      {"CreateFile=(ApplicationDir)\\bin\\a.dll", ckCreateFile, "a.dll", "C:\\App\\bin\\a.dll"},
      {"CreateFile=(AppDir)\\a.dll", ckCreateFile, "a.dll", "C:\\App\\a.dll"},
      {"CreateFile=C:a.txt", ckCreateFile, "a.txt", "C:a.txt"},
      {"CreateFile=plain.txt", ckCreateFile, "plain.txt", "plain.txt"},
      {"CreateFile=C:\\dir\\", ckCreateFile, "", "C:\\dir\\"},
      {"IncUsageCount=(WindowsSystemDir)x.ocx", ckIncUsageCount, "x.ocx",
       "C:\\windows\\system32\\x.ocx"},
      // The file name keeps doubled backslashes; the value is folded.
      {"CreateFile=C:\\\\a\\\\b.txt", ckCreateFile, "b.txt", "C:\\a\\b.txt"},
      // CreateDir: one trailing backslash removed before folding.
      {"CreateDir=C:\\App\\Data\\", ckCreateDir, "CreateDir", "C:\\App\\Data"},
      {"CreateDir=C:\\App\\Data\\\\", ckCreateDir, "CreateDir", "C:\\App\\Data\\"},
      {"CreateDir=(AppDir)\\\\", ckCreateDir, "CreateDir", "C:\\App\\"},
      {"CreateDir=", ckCreateDir, "CreateDir", ""},
      // Folding scans from the left without overlap.
      {"FileAppend=a\\\\\\b", ckFileAppend, "FileAppend", "a\\\\b"},
      {"FileAppend=\\\\\\\\", ckFileAppend, "FileAppend", "\\\\"},
      // CheckAppend: search text before the first ",", unfolded.
      {"CheckAppend=key=1,key=2", ckCheckAppend, "key=1", "key=2"},
      {"CheckAppend=a\\\\b,c\\\\d", ckCheckAppend, "a\\\\b", "c\\d"},
      {"CheckAppend=only", ckCheckAppend, "only", ""},
      {"CheckAppend=,line,more", ckCheckAppend, "", "line,more"},
      // CreateRegKey: root name before the first "\", key path after it.
      {"CreateRegKey=HKEY_LOCAL_MACHINE\\Software\\Demo", ckCreateRegKey, "HKEY_LOCAL_MACHINE",
       "Software\\Demo"},
      {"CreateRegKey=HKEY_LOCAL_MACHINE", ckCreateRegKey, "HKEY_LOCAL_MACHINE", ""},
      {"CreateRegKey=HKEY_CURRENT_USER\\A\\\\B", ckCreateRegKey, "HKEY_CURRENT_USER", "A\\B"},
      // AddRegValue: type prefixes right behind the first "=".
      {"AddRegValue=Path=C:\\\\App", ckAddRegValue, "Path", "C:\\App"},
      {"AddRegValue=Count=dword:0000000a", ckAddRegValue, "Count", "0000000a"},
      {"AddRegValue=Data=hex:01,02,\\", ckAddRegValue, "Data", "01,02,\\"},
      {"AddRegValue=E=hex(2):41,00", ckAddRegValue, "E", "41,00"},
      {"AddRegValue=T=myhex(2):%PATH%;a:b", ckAddRegValue, "T", "%PATH%;a:b"},
      {"AddRegValue=A=text hex:01", ckAddRegValue, "A", "text hex:01"},
      {"AddRegValue=hex:A=hex:01", ckAddRegValue, "hex:A", "hex:01"},
      {"AddRegValue=dword:1", ckAddRegValue, "dword:1", ""},
      {"AddRegValue==abc", ckAddRegValue, "", "abc"},
      {"AddRegValue=\"Name\"=\"v\"", ckAddRegValue, "\"Name\"", "\"v\""},
      {"AddRegValue=a\\\\b=c\\\\d", ckAddRegValue, "a\\\\b", "c\\d"},
      {"AddRegValue=Dir=(AppDir)", ckAddRegValue, "Dir", "C:\\App"},
      // CreateService, OpenFile, SaveCloseFile and Platform keep the operand as the value.
      {"CreateService=MySvc", ckCreateService, "CreateService", "MySvc"},
      {"OpenFile=C:\\\\a.ini", ckOpenFile, "OpenFile", "C:\\a.ini"},
      {"Platform=<Windows98>", ckPlatform, "Platform", "<Windows98>"},
  };
  for (const auto& c : cases) ExpectParsed(f, c);
}

TEST_F(Parser, ValueTypes) {
  const struct {
    std::string line;
    TRegValueType type;
  } cases[] = {
      {"AddRegValue=Path=C:\\App", rvString},
      {"AddRegValue=C=dword:0000000a", rvDword},
      {"AddRegValue=D=hex:01", rvBinary},
      {"AddRegValue=E=hex(2):41,00", rvExpandHex},
      {"AddRegValue=F=myhex(2):%x%", rvExpandText},
      {"AddRegValue=G=DWORD:1", rvString},  // case-sensitive
      {"AddRegValue=A=text hex:01", rvString},
      {"AddRegValue=hex:A=hex:01", rvString},
      {"AddRegValue=dword:1", rvDword},
      {"AddRegValue=hex:01", rvBinary},
      {"AddRegValue=x=dword:1,hex:2", rvDword},
      {"AddRegValue=x=hex:dword:1", rvBinary},
      {"AddRegValue=", rvString},
  };
  for (const auto& c : cases) {
    f.ParseScriptLine(c.line);
    EXPECT_EQ(f.FValueType, c.type) << c.line;
  }
}

TEST_F(Parser, PlatformCondition) {
  const struct {
    std::string line;
    int32_t platform;
  } cases[] = {
      {"Platform=<Windows98>", 1},   {"Platform=<Windows2000>", 2}, {"Platform=<windows98>", 0},
      {"Platform=", 0},              {"Platform=<WindowsXP>", 0},   {"Platform=<Windows98> ", 0},
  };
  for (const auto& c : cases) {
    f.FPlatform = 7;
    f.ParseScriptLine(c.line);
    EXPECT_EQ(f.FPlatform, c.platform) << c.line;
  }
  // Other lines leave the condition alone.
  f.ParseScriptLine("Platform=<Windows2000>");
  f.ParseScriptLine("CreateDir=C:\\x");
  EXPECT_EQ(f.FPlatform, 2);
}

TEST_F(Parser, SideFieldsKeepTheirBackslashesAndPersist) {
  f.ParseScriptLine("CreateRegKey=HKEY_CURRENT_USER\\Software\\\\Demo");
  EXPECT_EQ(f.FRegKeySpec, "HKEY_CURRENT_USER\\Software\\\\Demo");
  EXPECT_EQ(f.FRegRootName, "HKEY_CURRENT_USER");
  EXPECT_EQ(f.FRegKeyPath, "Software\\\\Demo");
  EXPECT_EQ(f.FCmdValue, "Software\\Demo");

  f.ParseScriptLine("AddRegValue=N=dword:1");
  f.ParseScriptLine("FileAppend=x");
  EXPECT_EQ(f.FValueType, rvDword);  // only AddRegValue writes the type
  EXPECT_EQ(f.FRegRootName, "HKEY_CURRENT_USER");
  EXPECT_EQ(f.FRegKeyPath, "Software\\\\Demo");

  f.ParseScriptLine("OpenFile=(AppDir)\\\\cfg.ini");
  EXPECT_EQ(f.FTextFileName, "C:\\App\\\\cfg.ini");
  f.ParseScriptLine("SaveCloseFile");
  EXPECT_EQ(f.FTextFileName, "C:\\App\\\\cfg.ini");
  f.ParseScriptLine("SaveCloseFile=");
  EXPECT_EQ(f.FTextFileName, "C:\\App\\\\cfg.ini");
  f.ParseScriptLine("SaveCloseFile=D:\\out.ini");
  EXPECT_EQ(f.FTextFileName, "D:\\out.ini");
  EXPECT_EQ(f.FCmdKind, ckSaveCloseFile);
}

// The command of a line is a value: making it changes nothing in the parser, and taking it
// gives exactly the fields that parsing the line gives.
TEST_F(Parser, CommandIsAValueThatTheParserTakes) {
  const std::string lines[] = {
      "SourceDir=(SourceDir)files",
      "CreateDir=(ApplicationDir)bin\\\\",
      "CreateFile=(ApplicationDir)bin\\app.exe",
      "Platform=<Windows98>",
      "CreateRegKey=HKEY_CURRENT_USER\\\\Software\\\\(AppDir)",
      "AddRegValue=Path=hex(2):41,00",
      "OpenFile=(WindowsDir)win.ini",
      "CheckAppend=[boot],shell=x",
      "SaveCloseFile=",
      "SaveCloseFile=(SystemDir)b\\\\c.ini",
      "Unknown=x\\\\y",
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    TScriptParser parsed = f;
    parsed.FTextFileName = "earlier.ini";
    parsed.ParseScriptLine(line);

    TScriptParser taker = f;
    taker.FTextFileName = "earlier.ini";
    const TScriptCommand command = taker.ParseCommand(line);
    EXPECT_EQ(taker.FCmdKind, ckNone);
    EXPECT_EQ(taker.FCmdName, "");
    EXPECT_EQ(taker.FTextFileName, "earlier.ini");
    EXPECT_EQ(taker.FPlatform, 0);
    EXPECT_EQ(taker.FValueType, rvNone);
    EXPECT_EQ(taker.FRegKeySpec, "");
    EXPECT_EQ(command.Kind, parsed.FCmdKind);

    taker.Take(command);
    EXPECT_EQ(taker.FCmdKind, parsed.FCmdKind);
    EXPECT_EQ(taker.FCmdName, parsed.FCmdName);
    EXPECT_EQ(taker.FCmdValue, parsed.FCmdValue);
    EXPECT_EQ(taker.FTextFileName, parsed.FTextFileName);
    EXPECT_EQ(taker.FPlatform, parsed.FPlatform);
    EXPECT_EQ(taker.FValueType, parsed.FValueType);
    EXPECT_EQ(taker.FRegKeySpec, parsed.FRegKeySpec);
    EXPECT_EQ(taker.FRegRootName, parsed.FRegRootName);
    EXPECT_EQ(taker.FRegKeyPath, parsed.FRegKeyPath);
  }
  // The operand keeps its doubled backslashes; the value folds them.
  const TScriptCommand key =
      f.ParseCommand("CreateRegKey=HKEY_CURRENT_USER\\\\Software\\\\(AppDir)");
  EXPECT_EQ(key.Operand, "HKEY_CURRENT_USER\\\\Software\\\\C:\\App");
  EXPECT_EQ(key.Name, "HKEY_CURRENT_USER");
  EXPECT_EQ(key.KeyPath, "\\Software\\\\C:\\App");
  EXPECT_EQ(key.Value, "\\Software\\C:\\App");
}

TEST_F(Parser, PlaceholdersInOrderAndOnlyInTheOperand) {
  // A later row searches what an earlier one put in; a row does not search its own output.
  f.FSetupDir = "S:\\(AppDir)\\";
  f.FAppDir = "A:\\(ApplicationDir)\\";
  ExpectParsed(f, {"SourceDir=(SourceDir)", ckSourceDir, "SourceDir", "S:\\C:\\App\\"});
  ExpectParsed(f, {"FileAppend=(ApplicationDir)", ckFileAppend, "FileAppend",
                   "A:\\(ApplicationDir)\\"});
  // "(WindowsDir)" put in by row 2 is not replaced again; the name is never touched.
  f.FSetupDir = "(WindowsDir)";
  ExpectParsed(f, {"(SourceDir)=(SourceDir)", ckNone, "(SourceDir)", "C:\\windows\\"});
  // Case-sensitive.
  ExpectParsed(f, {"FileAppend=(appdir)", ckFileAppend, "FileAppend", "(appdir)"});
}

TEST_F(Parser, DoubleByteCharacterEndingIn5C) {
  const std::string c = kTrail5C;
  // Its second byte is neither a path separator nor half of a doubled backslash.
  ExpectParsed(f, {"CreateFile=C:\\App\\" + c, ckCreateFile, c, "C:\\App\\" + c});
  ExpectParsed(f, {"CreateFile=C:\\" + c + "\\a.dll", ckCreateFile, "a.dll",
                   "C:\\" + c + "\\a.dll"});
  ExpectParsed(f, {"FileAppend=C:\\" + c + "\\x", ckFileAppend, "FileAppend",
                   "C:\\" + c + "\\x"});
  ExpectParsed(f, {"FileAppend=" + c + "\\\\", ckFileAppend, "FileAppend", c + "\\"});
  ExpectParsed(f, {"SourceDir=D:\\" + c, ckSourceDir, "SourceDir", "D:\\" + c + "\\"});
  ExpectParsed(f, {"CreateDir=D:\\" + c, ckCreateDir, "CreateDir", "D:\\" + c});
  ExpectParsed(f, {"CreateRegKey=HKEY_CURRENT_USER\\" + c + "\\k", ckCreateRegKey,
                   "HKEY_CURRENT_USER", c + "\\k"});
  EXPECT_EQ(f.FRegKeyPath, c + "\\k");
}

TEST_F(Parser, BadInputNeitherCrashesNorOverruns) {
  const std::string big(1 << 20, 'x');
  ExpectParsed(f, {"CreateFile=C:\\" + big, ckCreateFile, big, "C:\\" + big});
  ExpectParsed(f, {big, ckNone, big, ""});
  const std::string slashes(1 << 20, '\\');
  f.ParseScriptLine("FileAppend=" + slashes);
  EXPECT_EQ(f.FCmdValue, std::string(1 << 19, '\\'));
  // A lone lead byte at the end of the line.
  ExpectParsed(f, {"CreateFile=C:\\a\\\x81", ckCreateFile, "\x81", "C:\\a\\\x81"});
  ExpectParsed(f, {"FileAppend=\\\x81", ckFileAppend, "FileAppend", "\\\x81"});
  ExpectParsed(f, {"CheckAppend=\x81", ckCheckAppend, "\x81", ""});
  // NUL bytes inside a line are ordinary bytes here.
  const std::string withNul("FileAppend=a\0b", 14);
  f.ParseScriptLine(withNul);
  EXPECT_EQ(f.FCmdValue, std::string("a\0b", 3));
}

}  // namespace
