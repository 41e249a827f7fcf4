// The package checker on packages laid out in temporary folders: one fault per package, each
// giving exactly its diagnostic; clean packages; the plan's Uninst.log for the executor's
// quirks; bad input; the command line's exit status.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <map>
#include <sstream>

#include "Checker.h"
#include "Cli.h"
#include "ScriptParser.h"

namespace fs = std::filesystem;

namespace {

// A package folder of its own, removed at the end.
class TPackageDir {
public:
  // mkdtemp writes the generated name over the six X's, so the pattern has to be a writable array
  // and not a pointer to a literal. The result points into that local array, and the assignment
  // copies it into FPath before the array goes out of scope.
  TPackageDir() {
    char pattern[] = "/tmp/setupcheck-XXXXXX";
    FPath = mkdtemp(pattern);
  }
  // Removes the folder with everything the test or the command line put in it. A copied
  // TPackageDir would delete the folder under the original, which is why the helpers take it by
  // const reference.
  ~TPackageDir() { fs::remove_all(FPath); }
  const std::string& Path() const { return FPath; }
  // Writes a file named with "/" below the package folder.
  void Write(const std::string& name, const std::string& bytes) const {
    const fs::path path = fs::path(FPath) / name;
    // An ofstream creates no folders, so the parents come first. Folders that already exist are no
    // error, which lets several files go into Resource/.
    fs::create_directories(path.parent_path());
    // Binary mode keeps CR LF pairs, NUL bytes and broken characters exactly as given. The
    // temporary stream is closed at the end of this statement, so the file is complete before the
    // checker reads it.
    std::ofstream(path, std::ios::binary) << bytes;
  }

private:
  std::string FPath;
};

// Gives the bytes unchanged. A file that cannot be opened gives an empty string, so it shows up as
// a failed comparison and not as an error of its own.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lines joined with CR LF, the last one too.
std::string CrLf(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

const std::string kIni = CrLf({
    "[Info]", "Caption=测试程序", "[Step1]", "LicenseFile=Resource\\license.txt", "[Step2]",
    "DefaultDir=C:\\App", "ProGroupShutCut=(ApplicationDir)bin\\app.exe",
    "ProGroupShutCutName=App.lnk", "ProGroupDir=App", "DesktopShutCut=(ApplicationDir)bin\\app.exe",
    "DesktopShutCutName=App.lnk", "[Step3]", "StartService=<Windows2000>AppService", "[Finally]",
    "Reboot=False"});

const std::string kScript = CrLf({
    "SourceDir=(SourceDir)files",               // 1
    "CreateDir=(ApplicationDir)bin",            // 2
    "CreateFile=(ApplicationDir)bin\\app.exe",  // 3
    "CreateRegKey=HKEY_CURRENT_USER\\Software\\Test",  // 4
    "AddRegValue=Path=(AppDir)",                // 5
    "AddRegValue=Bytes=hex:01,02,\\",           // 6
    "  03",                                     // 7
    "CreateService=AppService",                 // 8
    "DisplayName=应用服务",                     // 9
    "DesiredAccess=SERVICE_ALL_ACCESS",         // 10
    "ServiceType=SERVICE_WIN32_OWN_PROCESS",    // 11
    "StartType=SERVICE_DEMAND_START",           // 12
    "ErrorControl=SERVICE_ERROR_NORMAL",        // 13
    "BinaryPath=(ApplicationDir)bin\\app.exe",  // 14
    "", "", "", "", ""});                       // 15-19

// A default TFiles is the clean package. Each test changes the text it is about and leaves the
// rest, so that a diagnostic can come from that change alone.
struct TFiles {
  std::string Ini = kIni;
  std::string Script = kScript;
  std::string License = "许可协议\r\n";
};

// Writes the three texts and one program. Since files/app.exe is the single source file, a row
// that copies readme.txt gets a missing source, while one that copies app.exe to another folder
// does not.
void LayOut(const TPackageDir& dir, const TFiles& files) {
  dir.Write("Resource/interface.ini", files.Ini);
  dir.Write("Resource/Setup.inf", files.Script);
  dir.Write("Resource/license.txt", files.License);
  dir.Write("files/app.exe", "MZ");
}

// The text with its first occurrence of what replaced (what must occur).
std::string Replace(std::string text, const std::string& what, const std::string& with) {
  // EXPECT_NE reports a missing text but lets the function go on, so the test below it is still
  // needed: text.replace at npos would throw out_of_range. Where the text occurs more than once,
  // the first place is changed and the later ones stay.
  const size_t at = text.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

// The package is opened afresh from the folder at each call, so one folder can be checked several
// times with different options.
TCheckResult Check(const TPackageDir& dir, TCheckOptions options = {}) {
  return CheckPackage(TPackage(dir.Path()), options);
}

// One line per diagnostic, and an empty string when there are none. Clean packages are compared
// with "", so a failure prints the unexpected diagnostics themselves.
std::string Describe(const TDiagnostics& diagnostics) {
  std::string out;
  for (const TDiagnostic& d : diagnostics.Items()) out += FormatDiagnostic(d) + "\n";
  return out;
}

// --- One fault, one diagnostic ------------------------------------------------------------

enum TFile { fIni, fScript, fLicense };

struct TFaultCase {
  const char* Check;
  TFile File;
  int Line;
  std::string Find;  // empty: With is the whole file
  std::string With;
};

// Returns a reference into files, so that assigning to it changes the set that LayOut writes
// afterwards.
std::string& Target(TFiles& files, TFile file) {
  return file == fIni ? files.Ini : file == fScript ? files.Script : files.License;
}

TEST(SetupCheck, EachFaultGivesExactlyItsDiagnostic) {
  // 1026 two-digit tokens, each giving one byte; the comma at the end adds no further token. The
  // value is built here because it has to exceed the length at which hex-too-long is reported.
  const std::string bigHex = [] {
    std::string s = "AddRegValue=Big=hex:";
    for (int i = 0; i < 1026; ++i) s += "00,";
    return s;
  }();
  // Some rows need exact bytes. Escapes fix the UTF-8 text whatever character set the compiler
  // uses for literals. A NUL cannot come from a plain literal, as conversion to std::string stops
  // there: in the UTF-16 row "S\0" yields just the S, and the added std::string(1, '\0') supplies
  // the NUL, giving the four bytes FF FE 53 00.
  const std::vector<TFaultCase> cases = {
      // Encodings.
      {"encoding-bom", fIni, 1, "[Info]", "\xEF\xBB\xBF[Info]"},
      {"encoding-utf8", fLicense, 1, "", "\xE8\xAE\xB8\xE5\x8F\xAF\r\n"},
      {"encoding-cp936", fScript, 20, "", kScript + "; \x81 \r\n"},
      {"encoding-nul", fScript, 20, "", kScript + "; a" + std::string(1, '\0') + "b\r\n"},
      {"encoding-utf16", fScript, 1, "", "\xFF\xFE" "S\0" + std::string(1, '\0')},
      // Command names.
      {"unknown-command", fScript, 5, "AddRegValue=Path", "addRegValue=Path"},
      {"unknown-command", fScript, 5, "AddRegValue=Path", "AddRegValue =Path"},
      {"unknown-command", fScript, 5, "AddRegValue=Path", "AddRegVal=Path"},
      // Copies.
      {"missing-source", fScript, 4, "CreateRegKey", "CreateFile=(ApplicationDir)bin\\readme.txt\r\nCreateRegKey"},
      {"source-before-sourcedir", fScript, 1, "SourceDir", "CreateFile=(ApplicationDir)x.txt\r\nSourceDir"},
      {"dest-folder-missing", fScript, 4, "CreateRegKey", "CreateFile=(ApplicationDir)doc\\app.exe\r\nCreateRegKey"},
      // Registry.
      {"unknown-root", fScript, 4, "HKEY_CURRENT_USER", "hkey_current_user"},
      {"unknown-root", fScript, 4, "=HKEY_CURRENT_USER", "= HKEY_CURRENT_USER"},
      {"value-before-key", fScript, 1, "SourceDir", "AddRegValue=Early=1\r\nSourceDir"},
      {"hex-too-long", fScript, 5, "AddRegValue=Path=(AppDir)", bigHex},
      {"hex-cut-off", fScript, 20, "", kScript + "AddRegValue=Tail=hex:01,\\\r\n"},
      {"dword-not-hex", fScript, 5, "AddRegValue=Path=(AppDir)", "AddRegValue=N=dword:12g4"},
      // Services.
      {"service-block-short", fScript, 8, "", Replace(kScript, "BinaryPath=(ApplicationDir)bin\\app.exe\r\n\r\n\r\n\r\n\r\n\r\n", "")},
      {"service-path-keyword", fScript, 14, "BinaryPath=", "CreateFile="},
      {"service-constant", fScript, 12, "SERVICE_DEMAND_START", "SERVICE_DEMAND_START "},
      // Platforms.
      {"platform-tag", fScript, 1, "SourceDir", "Platform=<windows98>\r\nSourceDir"},
      {"platform-ignored", fScript, 5, "CreateRegKey", "Platform=<Windows2000>\r\nCreateFile=(ApplicationDir)bin\\app.exe\r\nPlatform=\r\nCreateRegKey"},
      {"dword-not-hex", fScript, 7, "AddRegValue=Bytes",
       "Platform=<Windows98>\r\nAddRegValue=N=dword:xyz\r\nPlatform=\r\nAddRegValue=Bytes"},
      {"key-parenthesis", fScript, 4, "Software\\Test", "Software\\Test (x86)\\App"},
      {"platform-mismatch", fScript, 7, "",
       Replace(Replace(kScript, "CreateRegKey", "Platform=<Windows98>\r\nCreateRegKey"),
               "AddRegValue=Path=(AppDir)\r\n",
               "Platform=<Windows2000>\r\nAddRegValue=Path=(AppDir)\r\nPlatform=\r\n")},
      // interface.ini.
      {"ini-unknown-section", fIni, 16, "", kIni + "[Setp2]\r\n"},
      {"ini-unknown-key", fIni, 12, "[Step3]", "ProGroupShortCut=x\r\n[Step3]"},
      {"ini-unknown-key", fIni, 3, "[Step1]", "DefaultDir=C:\\Other\r\n[Step1]"},
      {"ini-duplicate", fIni, 16, "", kIni + "[Info]\r\nCaption=again\r\n"},
      {"ini-key-gap", fIni, 14, "[Finally]", "StartService3=<Windows2000>AppService\r\n[Finally]"},
      {"ini-key-gap", fIni, 14, "[Finally]", "StartService1=<Windows2000>AppService\r\n[Finally]"},
      {"ini-switch", fIni, 15, "Reboot=False", "Reboot=true"},
      {"ini-missing-file", fIni, 4, "license.txt", "licence.txt"},
      {"ini-checkkey", fIni, 6, "DefaultDir", "CheckKey=HKLM\\Software\\Test:Dir\r\nDefaultDir"},
      {"ini-checkkey", fIni, 6, "DefaultDir", "CheckKey=HKEY_CURRENT_USER\\Software\\Test\r\nDefaultDir"},
      {"ini-no-proposal", fIni, 5, "DefaultDir=C:\\App\r\n", ""},
      {"shortcut-target", fIni, 10, "DesktopShutCut=(ApplicationDir)bin\\app.exe", "DesktopShutCut=(ApplicationDir)bin\\other.exe"},
      {"shortcut-name", fIni, 11, "DesktopShutCutName=App.lnk", "DesktopShutCutName=App"},
      {"service-not-created", fIni, 13, "<Windows2000>AppService", "<Windows2000>OtherService"},
  };
  for (const TFaultCase& c : cases) {
    TFiles files;
    std::string& text = Target(files, c.File);
    // An empty Find must not reach Replace: find("") matches at position 0, and With would be put
    // in front of the old text instead of taking its place.
    text = c.Find.empty() ? c.With : Replace(text, c.Find, c.With);
    TPackageDir dir;
    LayOut(dir, files);
    const TCheckResult result = Check(dir);
    const auto& items = result.Diagnostics.Items();
    // EXPECT and not ASSERT, so one failing row does not hide the rows after it. The list may then
    // be empty here, and the next line skips the row before items[0] is read.
    EXPECT_EQ(items.size(), 1u) << c.Check << " " << c.With << "\n" << Describe(result.Diagnostics);
    if (items.empty()) continue;
    // Diagnostics name files with backslashes relative to the package, unlike the "/" paths LayOut
    // writes with.
    const char* fileName = c.File == fIni      ? "Resource\\interface.ini"
                           : c.File == fScript ? "Resource\\Setup.inf"
                                               : "Resource\\license.txt";
    EXPECT_EQ(items[0].Check, c.Check) << c.With << "\n" << Describe(result.Diagnostics);
    EXPECT_EQ(items[0].File, fileName) << c.Check;
    EXPECT_EQ(items[0].Line, c.Line) << c.Check << " " << c.With;
  }
}

// --- Clean packages -------------------------------------------------------------------------

std::string Utf8ToCp936(const std::string& utf8) {
  iconv_t cd = iconv_open("CP936", "UTF-8");
  // A character takes at most two bytes in code page 936, and one that takes two there takes at
  // least two in UTF-8, so the room always suffices and a single iconv call does the conversion.
  std::string out(utf8.size() * 2 + 16, '\0');
  // iconv takes a pointer to non-const char although it does not change the input text, hence the
  // cast.
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size(), outLeft = out.size();
  char* outPtr = &out[0];
  iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  // iconv lowers outLeft by what it wrote. A three-byte UTF-8 character has 22 bytes of room; two
  // are written, 20 are left, and the result is cut to 22 - 20 = 2.
  out.resize(out.size() - outLeft);
  return out;
}

TEST(SetupCheck, TheTestPackageAndTheDemoPackageAreClean) {
  TPackageDir base;
  LayOut(base, TFiles());
  EXPECT_EQ(Describe(Check(base).Diagnostics), "");

  // The demo package as scripts/demo.sh lays it out: texts in code page 936, the programs
  // built by the Windows trees (stand-ins here).
  TPackageDir demo;
  const std::string src = std::string(SETUP_SOURCE_DIR) + "/examples/demo/";
  for (const char* f : {"interface.ini", "Setup.inf", "license.txt", "tips.txt"})
    demo.Write(std::string("Resource/") + f, Utf8ToCp936(ReadAll(src + "Resource/" + f)));
  demo.Write("files/demo.cfg", Utf8ToCp936(ReadAll(src + "files/demo.cfg")));
  // Copied byte for byte, unlike the texts around it.
  demo.Write("files/TavrickShared.dat", ReadAll(src + "files/TavrickShared.dat"));
  demo.Write("files/DemoApp.exe", "MZ");
  demo.Write("files/DemoService.exe", "MZ");
  demo.Write("files/Uninst.exe", "MZ");
  const TCheckResult result = Check(demo);
  EXPECT_EQ(Describe(result.Diagnostics), "");
  EXPECT_EQ(result.AppDir, "C:\\Program Files\\Tavrick Demo\\");
}

// Each family's lines are checked; the other family's multi-line readers are not taken for
// commands.
TEST(SetupCheck, PlatformSectionsAreCleanOnBothFamilies) {
  TPackageDir dir;
  TFiles files;
  // On each family one of the two hex values is passed over, and its second line, such as "
  // 02,03", must then not be reported as an unknown command. The closing "Platform=" lifts the
  // restriction, so the Bytes value applies to both families again.
  files.Script = Replace(files.Script, "AddRegValue=Bytes",
                         "Platform=<Windows98>\r\nAddRegValue=Nine=hex:01,\\\r\n  02,03\r\n"
                         "Platform=<Windows2000>\r\nAddRegValue=Nt=hex(2):41,00,\\\r\n  42,00\r\n"
                         "Platform=\r\nAddRegValue=Bytes");
  LayOut(dir, files);
  // 1 stands for the Windows 9x family, 2 for the NT family.
  for (int platform : {1, 2}) {
    TCheckOptions options;
    options.PlatformId = platform;
    EXPECT_EQ(Describe(Check(dir, options).Diagnostics), "") << platform;
  }
}

TEST(SetupCheck, SourcesAreFoundWithoutRegardToCase) {
  TPackageDir dir;
  TFiles files;
  files.Script = Replace(files.Script, "SourceDir=(SourceDir)files", "SourceDir=(SourceDir)FILES");
  // Replace changes the first occurrence, the CreateFile line. The service's BinaryPath and both
  // shortcuts keep bin\app.exe, so the package is clean only if destinations are matched without
  // regard to case too, not just the source files on disk.
  files.Script = Replace(files.Script, "bin\\app.exe", "bin\\APP.exe");
  files.Ini = Replace(files.Ini, "Resource\\license.txt", "resource\\LICENSE.TXT");
  LayOut(dir, files);
  EXPECT_EQ(Describe(Check(dir).Diagnostics), "");
}

TEST(SetupCheck, AFolderMadeOnTheWayToADeeperOneIsThere) {
  // CreateDir makes every parent: bin\ exists after bin\x\y, and a copy into it is fine.
  TPackageDir dir;
  TFiles files;
  files.Script = Replace(files.Script, "CreateDir=(ApplicationDir)bin\r\n",
                         "CreateDir=(ApplicationDir)bin\\x\\y\r\n");
  LayOut(dir, files);
  EXPECT_EQ(Describe(Check(dir).Diagnostics), "");
}

// --- The plan's Uninst.log ------------------------------------------------------------------

TEST(SetupCheck, UninstLogOfTheTestPackageNewestFirst) {
  TPackageDir dir;
  LayOut(dir, TFiles());
  TCheckOptions options;
  // One folder is given without its trailing backslash and the other with it; the expected entries
  // show that both are joined to the names with exactly one.
  options.ProgramsDir = "C:\\P";
  options.DesktopDir = "C:\\D\\";
  const TCheckResult result = Check(dir, options);
  EXPECT_TRUE(result.ShortcutsComplete);
  // The script creates the folder, the file, the key and two values, then the shortcuts follow.
  // The log lists these eight entries in reverse, so that undoing from the top removes a folder's
  // contents before the folder. The service and SourceDir leave no entry.
  EXPECT_EQ(UninstLogLines(result.UninstEntries).Text(),
            CrLf({"CreateFile_PM=C:\\D\\App.lnk", "CreateFile_PM=C:\\P\\App\\App.lnk",
                  "CreateFolder_PM=C:\\P\\App\\",
                  "AddRegValue=(HKEY_CURRENT_USER\\Software\\Test)Bytes",
                  "AddRegValue=(HKEY_CURRENT_USER\\Software\\Test)Path",
                  "CreateRegKey=HKEY_CURRENT_USER\\Software\\Test",
                  "CreateFile=C:\\App\\bin\\app.exe", "CreateDir=C:\\App\\bin"}));

  // Without the shell folders the shortcut entries are left out, and said to be.
  const TCheckResult bare = Check(dir);
  EXPECT_FALSE(bare.ShortcutsComplete);
  // The five are the folder, the file, the key and the two values.
  EXPECT_EQ(bare.UninstEntries.Count(), 5u);
}

// Scripts whose record follows the executor's less obvious rules, on each platform family.
TEST(SetupCheck, RecordFollowsTheExecutorsRules) {
  // Just the entries are compared here, so a script in these rows may also raise diagnostics.
  struct TCase {
    const char* What;
    std::string Script;
    int Platform;
    std::vector<std::string> Entries;  // in the order of creation
  };
  // The sixth line after CreateService is read as the program path on NT, whatever its name. Since
  // that name is CreateDir, the record step runs once more, but with the entry it still holds from
  // folder a; svc is not recorded. On 9x the service is not created, the lines D= to E= record
  // nothing, and CreateDir=svc is carried out as an ordinary command.
  const std::string serviceWithDirLine =
      CrLf({"CreateDir=(ApplicationDir)a", "CreateService=S", "D=x", "A=1", "T=16", "S=3", "E=1",
            "CreateDir=(ApplicationDir)svc", "", "", "", ""});
  // The platform tag holds back the key and the value on NT, but not CreateDir. With the value
  // passed over, nobody takes its continuation line, so CreateDir runs and gives the one entry. On
  // 9x the value reads that same line as more hex bytes, and no folder is recorded.
  const std::string skippedHex =
      CrLf({"Platform=<Windows98>", "CreateRegKey=HKEY_CURRENT_USER\\K", "AddRegValue=B=hex:01,\\",
            "CreateDir=(ApplicationDir)x"});
  const std::vector<TCase> cases = {
      {"a service block's sixth line named CreateDir repeats the previous entry on NT",
       serviceWithDirLine, 2, {"CreateDir=C:\\App\\a", "CreateDir=C:\\App\\a"}},
      {"on 9x the block's lines are commands", serviceWithDirLine, 1,
       {"CreateDir=C:\\App\\a", "CreateDir=C:\\App\\svc"}},
      {"a value passed over by the platform leaves its continuation to be a command", skippedHex,
       2, {"CreateDir=C:\\App\\x"}},
      {"a value that runs takes its continuation line", skippedHex, 1,
       {"CreateRegKey=HKEY_CURRENT_USER\\K", "AddRegValue=(HKEY_CURRENT_USER\\K)B"}},
      {"a key keeps its doubled backslashes",
       CrLf({"CreateRegKey=HKEY_LOCAL_MACHINE\\\\Software\\\\Demo", "AddRegValue=V=1"}), 2,
       {"CreateRegKey=HKEY_LOCAL_MACHINE\\\\Software\\\\Demo",
        "AddRegValue=(HKEY_LOCAL_MACHINE\\\\Software\\\\Demo)V"}},
      {"a value without a key", CrLf({"AddRegValue=V=1"}), 2, {"AddRegValue=()V"}},
      {"a shared file and a folder without its trailing backslash",
       CrLf({"SourceDir=(SourceDir)files", "IncUsageCount=(WindowsSystemDir)app.exe",
             "CreateDir=(ApplicationDir)data\\"}),
       2, {"IncUsageCount=C:\\Windows\\system32\\app.exe", "CreateDir=C:\\App\\data"}},
  };
  for (const TCase& c : cases) {
    TPackageDir dir;
    TFiles files;
    files.Script = c.Script;
    LayOut(dir, files);
    TCheckOptions options;
    options.PlatformId = c.Platform;
    // Lines is in order of creation, the reverse of Uninst.log. The ini file still asks for
    // shortcuts, but without ProgramsDir and DesktopDir they add no entries, so the script's own
    // entries are the whole list. C:\App comes from its DefaultDir.
    EXPECT_EQ(Check(dir, options).UninstEntries.Lines, c.Entries) << c.What;
  }
}

TEST(SetupCheck, PlanShowsValuesAndServiceSettings) {
  TPackageDir dir;
  LayOut(dir, TFiles());
  TCheckOptions options;
  // Takes the place of the ini file's DefaultDir, C:\App. It has no trailing backslash, yet
  // (ApplicationDir)bin must still become D:\Other\bin.
  options.AppDir = "D:\\Other";
  const TCheckResult result = Check(dir, options);
  // True when some step of the plan contains the text, so the tests need not fix the order or the
  // full wording of the steps.
  auto has = [&](const std::string& text) {
    for (const std::string& step : result.Plan)
      if (step.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("registry value HKEY_CURRENT_USER\\Software\\Test : \"Bytes\" REG_BINARY [3 bytes] 01 02 03"));
  // (AppDir) expands without a trailing backslash: D:\Other is eight characters, and the
  // terminating NUL makes nine bytes.
  EXPECT_TRUE(has("\"Path\" REG_SZ [9 bytes] 44 3A 5C 4F 74 68 65 72 00"));
  // The names in the script are turned into the Windows constants: SERVICE_ALL_ACCESS is 0xF01FF,
  // which is 983551, and SERVICE_WIN32_OWN_PROCESS is 0x10, which is 16.
  EXPECT_TRUE(has("service \"AppService\": display name \"应用服务\", access 983551, type 16, start type 3, error control 1, program D:\\Other\\bin\\app.exe"));
  // The plan gives the source below C:\Setup, not below the temporary folder the package really
  // lies in, so its text is the same on every run.
  EXPECT_TRUE(has("copy C:\\Setup\\files\\app.exe to D:\\Other\\bin\\app.exe"));
  EXPECT_TRUE(has("[Step3] start service \"AppService\""));

  options.PlatformId = 1;
  const TCheckResult nine = Check(dir, options);
  // The colon after the name matters: it marks the step that creates the service, while the
  // [Step3] step that starts it has no colon there.
  for (const std::string& step : nine.Plan) EXPECT_EQ(step.find("service \"AppService\":"), std::string::npos);
}

// --- Bad input ------------------------------------------------------------------------------

TEST(SetupCheck, BadInputGetsDiagnosticsAndNoCrash) {
  std::string binary;
  // A fixed formula, so the bytes look irregular but are the same on every run and a failure can
  // be repeated. The product stays below 555 million and does not overflow an int.
  for (int i = 0; i < 70000; ++i) binary += static_cast<char>((i * 7919 + i / 13) & 0xFF);
  const std::string longLine = "AddRegValue=Long=" + std::string(1 << 20, 'x') + "\r\n";
  // Empty hex tokens count as zero bytes, so this line asks for about a million of them without a
  // single digit.
  const std::string longHex = "AddRegValue=H=hex:" + std::string(1 << 20, ',') + "\r\n";
  for (const std::string& bytes : {binary, longLine, longHex, std::string(1 << 20, '\0'),
                                   std::string("\x81"), std::string("[\r\n=\r\n]\r\n\xFE")}) {
    TPackageDir dir;
    TFiles files;
    files.Script = bytes;
    files.Ini = bytes;
    files.License = bytes;
    LayOut(dir, files);
    const TCheckResult result = Check(dir);
    // Bad contents are not fatal, however damaged the three texts are. Fatal is for a package that
    // cannot be checked, like the empty folder below.
    EXPECT_TRUE(result.Fatal.empty());
  }
  TPackageDir empty;
  EXPECT_FALSE(Check(empty).Fatal.empty());
}

// --- The command line -----------------------------------------------------------------------

struct TRun {
  int Status;
  std::string Out, Err;
};

TRun RunCli(std::vector<std::string> args) {
  // Must come before the pointers are collected: inserting at the front moves the strings, and
  // pointers taken earlier would no longer belong to them. args is a copy of its own for this
  // reason, and it outlives the call.
  args.insert(args.begin(), "setupcheck");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  TRun run;
  run.Status = RunSetupCheck(static_cast<int>(argv.size()), argv.data(), out, err);
  for (auto [file, text] : {std::pair{out, &run.Out}, std::pair{err, &run.Err}}) {
    // The command has just written to the stream. C requires a repositioning between writing and
    // reading, and the text has to be read from its start.
    std::rewind(file);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text->append(buffer, n);
    std::fclose(file);
  }
  return run;
}

TEST(SetupCheck, ExitStatusAndOutputFormats) {
  TPackageDir clean, faulty, warned;
  LayOut(clean, TFiles());
  TFiles fault;
  fault.Script = Replace(fault.Script, "AddRegValue=Path", "addRegValue=Path");
  LayOut(faulty, fault);
  TFiles warning;
  warning.Ini = Replace(warning.Ini, "Reboot=False", "Reboot=yes");
  LayOut(warned, warning);

  // The statuses tested here are 0 for a package without errors, 1 for one with errors, and 2 when
  // no check could be made or the arguments are wrong. A warning leaves the status at 0 unless
  // --werror is given.
  EXPECT_EQ(RunCli({clean.Path()}).Status, 0);
  const TRun failed = RunCli({faulty.Path()});
  EXPECT_EQ(failed.Status, 1);
  EXPECT_NE(failed.Out.find("Resource\\Setup.inf:5:1: error: \"addRegValue\" is no command"), std::string::npos)
      << failed.Out;
  EXPECT_NE(failed.Out.find("[unknown-command]\nsetupcheck: 1 error, 0 warnings, 0 notes\n"), std::string::npos)
      << failed.Out;
  EXPECT_EQ(RunCli({warned.Path()}).Status, 0);
  EXPECT_EQ(RunCli({"--werror", warned.Path()}).Status, 1);

  const TRun json = RunCli({"--format", "json", faulty.Path()});
  // In the JSON text a backslash is itself escaped, so the output holds two of them, written as
  // four in this literal.
  EXPECT_NE(json.Out.find("\"file\":\"Resource\\\\Setup.inf\",\"line\":5,\"column\":1,"
                          "\"severity\":\"error\",\"check\":\"unknown-command\""),
            std::string::npos)
      << json.Out;
  EXPECT_NE(json.Out.find("\"errors\":1,\"warnings\":0,\"notes\":0}"), std::string::npos);

  TPackageDir nothing;
  EXPECT_EQ(RunCli({nothing.Path()}).Status, 2);
  EXPECT_EQ(RunCli({}).Status, 2);
  EXPECT_EQ(RunCli({"--platform", "xp", clean.Path()}).Status, 2);
  EXPECT_EQ(RunCli({"--bogus", clean.Path()}).Status, 2);

  // Placed inside the package folder so that it is removed along with it.
  const std::string log = clean.Path() + "/Uninst.log";
  const TRun planned = RunCli({"--plan", "--uninst-log", log, "--appdir", "C:\\App", clean.Path()});
  EXPECT_EQ(planned.Status, 0);
  EXPECT_NE(planned.Out.find("copy C:\\Setup\\files\\app.exe to C:\\App\\bin\\app.exe"), std::string::npos);
  EXPECT_NE(planned.Err.find("shortcut entries left out"), std::string::npos);
  // The line is 50 characters and CR LF. It comes first because no shell folders are given: the
  // shortcuts are left out, and the newest remaining entry is the script's last registry value.
  EXPECT_EQ(ReadAll(log).substr(0, 52), "AddRegValue=(HKEY_CURRENT_USER\\Software\\Test)Bytes\r\n");

  // Works without a package folder, and has to name every check that AllChecks knows.
  const TRun list = RunCli({"--list-checks"});
  EXPECT_EQ(list.Status, 0);
  for (const TCheckInfo& c : AllChecks()) EXPECT_NE(list.Out.find(c.Name), std::string::npos);
}

}  // namespace
