// The walk of Setup.inf over its lines, driving a recording system: the lines it reads as
// commands, the platform condition, continued values, service blocks, the text file and the
// record step; and the script's lines held in one buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Exception.h"
#include "ScriptWalk.h"
#include "Text.h"

using namespace std::string_literals;

namespace {

using Lines = std::vector<std::string>;

// Copies the lines out through Count and operator[], so that one EXPECT_EQ can compare them with
// the plain vector a TStringList holds.
Lines AllLines(const TScriptLines& lines) {
  Lines out;
  for (size_t i = 0; i < lines.Count(); ++i) out.push_back(lines[i]);
  return out;
}

// TStringList::SetText is the reference here. Lines built straight from the text and lines built
// from the finished list must both match it, whether a line ends in CR, LF or CRLF, is empty, or
// holds a zero byte.
TEST(ScriptLines, SplitAsTheListSplits) {
  // The s suffix on the text with the zero byte keeps its full length; a plain literal would be
  // cut at that byte and "b\nc" never tested.
  const std::string texts[] = {
      "",          "a",          "a\r\nb",     "a\rb\nc\r\n", "a\n\nb\n",  "\r\n\r\n",
      "a\0b\nc"s,  "x\r\r\ny",   " \t a \t\r\n;c\n", "\n",
  };
  for (const std::string& text : texts) {
    TStringList list;
    list.SetText(text);
    const TScriptLines lines(text);
    EXPECT_EQ(AllLines(lines), list.Lines) << text;
    EXPECT_EQ(AllLines(TScriptLines(list)), list.Lines) << text;
    for (size_t i = 0; i < lines.Count(); ++i) {
      std::string trimmed;
      int column = 0;
      lines.Trimmed(i, trimmed, column);
      EXPECT_EQ(trimmed, Trim(list[i]));
      // The column counts from 1, so column - 1 is the offset of the trimmed text in the whole
      // line: in " \t a \t" the "a" stands at offset 3, column 4. A column left at 0 would wrap to
      // a huge offset and make compare throw.
      EXPECT_EQ(list[i].compare(static_cast<size_t>(column - 1), trimmed.size(), trimmed), 0);
    }
  }
}

// Every operation as one line of text; a failure is raised where asked.
class TRecorder : public IScriptSystem {
public:
  void SetSourceFolder(const std::string& folder) override { Calls.push_back("source " + folder); }
  void CreateFolder(const std::string& folder) override { Calls.push_back("dir " + folder); }
  // The flag is what tells a counted copy (IncUsageCount) from a plain one (CreateFile); the paths
  // arrive the same way for both.
  void CopyFileIn(const std::string& source, const std::string& dest, bool counter) override {
    Calls.push_back((counter ? "count " : "copy ") + source + " > " + dest);
  }
  void CreateKey(const std::string& root, const std::string& path, const std::string& line) override {
    // Raised before the call is noted, so a failed key leaves no "key" entry. The message carries
    // the script line, which shows that the walk hands the line through unchanged.
    if (root == FailRoot) throw Exception("key " + line);
    Calls.push_back("key " + root + " " + path);
  }
  // An empty Text still leaves its separator, hence the two blanks in "Bytes 4  1 2 3". Bytes are
  // written in decimal, and those of a value marked TooLong are not read at all.
  void WriteValue(const TScriptValue& v) override {
    std::string text = "value " + v.RootName + " " + v.KeyPath + " " + v.Name + " " +
                       std::to_string(v.Type) + " " + v.Text;
    if (v.TooLong) text += " too long";
    for (size_t i = 0; i < v.Count && !v.TooLong; ++i) text += " " + std::to_string(v.Bytes[i]);
    Calls.push_back(text);
  }
  void LoadText(const std::string& file, TStringList& text) override {
    Calls.push_back("load " + file);
    // The same three lines whatever the file. Two of them begin with "port=", so a CheckAppend on
    // that prefix shows which one it takes.
    text.Lines = {"keep", "port=1", "port=2"};
  }
  void SaveText(const std::string& file, const TStringList& text) override {
    std::string joined;
    // Each line gets its own leading "|", so an empty line or a changed order would show in the
    // joined text.
    for (const std::string& line : text.Lines) joined += "|" + line;
    Calls.push_back("save " + file + " " + joined);
  }
  void SetService(const TServiceBlock& b) override {
    // For a block cut short only the name and FirstMissing are noted. FirstMissing counts from the
    // CreateService line as 0: with five lines after it, the first one lacking is 6.
    if (!b.Complete) {
      Calls.push_back("service " + b.Name + " short at " + std::to_string(b.FirstMissing));
      return;
    }
    Calls.push_back("service " + b.Name + " '" + b.DisplayName + "' " + std::to_string(b.Access) +
                    " " + std::to_string(b.ServiceType) + " " + std::to_string(b.StartType) +
                    " " + std::to_string(b.ErrorControl) + " " + b.Program);
  }
  void Record(const std::string& entry) override { Calls.push_back("record " + entry); }

  // One list for all operations, in the order they were called, so a test checks order and
  // completeness with a single comparison.
  Lines Calls;
  std::string FailRoot = "HKEY_NONE";
};

// Runs a script with fixed folders and returns the calls. The application folder is set in two
// forms, with and without the final backslash, because this helper fills the parser's fields by
// hand.
Lines Walk(const std::string& script, int platformId) {
  TScriptParser parser;
  parser.FSetupDir = "X:\\S\\";
  parser.FAppDir = "C:\\App\\";
  parser.FAppDirBare = "C:\\App";
  TRecorder recorder;
  try {
    WalkScript(parser, TScriptLines(script), platformId, recorder);
  } catch (const Exception& e) {
    // A failure becomes the last entry instead of leaving the helper, so the calls made before it
    // can still be compared.
    recorder.Calls.push_back("failed: " + e.Message());
  }
  return recorder.Calls;
}

TEST(ScriptWalk, DrivesTheOperationsAndRecordsTheirEntries) {
  const std::string script =
      "; a comment\r\n"
      "CreateFile=(ApplicationDir)early.txt\r\n"  // no SourceDir yet: the bare name
      "  SourceDir=(SourceDir)files\r\n"
      "CreateDir=(ApplicationDir)bin\\\r\n"
      "IncUsageCount=(ApplicationDir)bin\\\\shared.dll\r\n"
      "Platform=<Windows98>\r\n"
      "CreateRegKey=HKEY_CURRENT_USER\\Software\\Nine\r\n"  // passed over on the NT family
      "Platform=\r\n"
      "CreateRegKey=HKEY_LOCAL_MACHINE\\Software\\\\Demo\r\n"
      "AddRegValue=Bytes=hex:01,\\\r\n"
      "  ;02,\\\r\n"
      "03\r\n"
      "AddRegValue=Count=dword:1f\r\n"
      "OpenFile=(ApplicationDir)app.ini\r\n"
      "CheckAppend=port=,port=9\r\n"
      "FileAppend=last\r\n"
      "SaveCloseFile=\r\n";
  // The key is created as Software\Demo, with the doubled backslash folded, while the values and
  // the record entries keep the script's doubled form. A continued line beginning with ";" is part
  // of the value, not a comment, so the bytes are 1 2 3. Of the two "port=" lines only the second
  // gives way to "port=9". Loading and saving the text add no record entry.
  EXPECT_EQ(Walk(script, 2), (Lines{
      "copy early.txt > C:\\App\\early.txt",
      "record CreateFile=C:\\App\\early.txt",
      "source X:\\S\\files\\",
      "dir C:\\App\\bin",
      "record CreateDir=C:\\App\\bin",
      "count X:\\S\\files\\shared.dll > C:\\App\\bin\\shared.dll",
      "record IncUsageCount=C:\\App\\bin\\shared.dll",
      "key HKEY_LOCAL_MACHINE Software\\Demo",
      "record CreateRegKey=HKEY_LOCAL_MACHINE\\Software\\\\Demo",
      "value HKEY_LOCAL_MACHINE Software\\\\Demo Bytes 4  1 2 3",
      "record AddRegValue=(HKEY_LOCAL_MACHINE\\Software\\\\Demo)Bytes",
      "value HKEY_LOCAL_MACHINE Software\\\\Demo Count 3 1f",
      "record AddRegValue=(HKEY_LOCAL_MACHINE\\Software\\\\Demo)Count",
      "load C:\\App\\app.ini",
      "save C:\\App\\app.ini |keep|port=1|port=9|last",
  }));
}

TEST(ScriptWalk, ServiceBlocksRunOnTheNtFamilyOnly) {
  const std::string block =
      "CreateService=Demo\r\n"
      "DisplayName=Demo = service\r\n"
      "DesiredAccess=SERVICE_ALL_ACCESS\r\n"
      "ServiceType=16\r\n"
      "StartType=SERVICE_DEMAND_START\r\n"
      " ErrorControl = SERVICE_ERROR_NORMAL\r\n"  // read untrimmed: its name is no constant
      "CreateDir=(ApplicationDir)svc.exe -run\r\n"
      "CreateDir=C:\\never7\r\n"
      "\r\n\r\n\r\n"
      "CreateDir=C:\\never11\r\n"
      "CreateDir=C:\\after\r\n";
  // On the NT family the sixth line's kind takes the record step, which repeats the entry
  // built last (none yet: empty); lines 7 to 11 are never read.
  EXPECT_EQ(Walk(block, 2), (Lines{
      "service Demo 'Demo = service' 983551 16 3 0 C:\\App\\svc.exe -run",
      "record ",
      "dir C:\\after",
      "record CreateDir=C:\\after",
  }));
  // Elsewhere every line of the block is a command line.
  const Lines nine = Walk(block, 1);
  // Four CreateDir lines, each making a "dir" and a "record" entry, give eight. It must be an
  // ASSERT, since entries 0 and 7 are read next.
  ASSERT_EQ(nine.size(), 8u);
  EXPECT_EQ(nine[0], "dir C:\\App\\svc.exe -run");
  EXPECT_EQ(nine[7], "record CreateDir=C:\\after");
  // A block cut short leaves the rest of the script unread.
  EXPECT_EQ(Walk("CreateService=Short\r\nA=1\r\nB=2\r\nC=3\r\nD=4\r\nE=5\r\n", 2),
            (Lines{"service Short short at 6"}));
}

TEST(ScriptWalk, AValueTooLongIsPassedWithItsLinesAndAFailureEndsTheWalk) {
  std::string list;
  // 1026 bytes on the first line alone, before the two continued lines.
  for (int i = 0; i < 1026; ++i) list += "ab,";
  const Lines calls = Walk("CreateRegKey=HKEY_CURRENT_USER\\K\r\n"
                           "AddRegValue=V=hex:" + list + "\\\r\n01,\\\r\n02\r\n"
                           "CreateRegKey=HKEY_NONE\\K\r\nCreateDir=C:\\never\r\n",
                           2);
  // The lines "01,\" and "02" leave no trace, so they were taken as part of the value and not as
  // commands. The value is still recorded, and nothing follows the failed key.
  EXPECT_EQ(calls, (Lines{
      "key HKEY_CURRENT_USER K",
      "record CreateRegKey=HKEY_CURRENT_USER\\K",
      "value HKEY_CURRENT_USER K V 4  too long",
      "record AddRegValue=(HKEY_CURRENT_USER\\K)V",
      "failed: key CreateRegKey=HKEY_NONE\\K",
  }));
}

TEST(ScriptWalk, PlannedPathsOfAnInstallation) {
  TScriptParser folders;
  folders.FSetupDir = "X:\\S\\";
  folders.FAppDir = "C:\\App\\";
  folders.FAppDirBare = "C:\\App";
  const std::string script =
      "CreateDir=(ApplicationDir)bin\r\n"
      "CreateFile=(ApplicationDir)bin\\a.exe\r\n"
      "OpenFile=(ApplicationDir)a.ini\r\nSaveCloseFile=\r\n"  // never modified: not saved
      "OpenFile=(ApplicationDir)b.ini\r\nFileAppend=x\r\nSaveCloseFile=\r\n"
      "CreateService=S\r\n1\r\n2\r\n3\r\n4\r\n5\r\nP=(ApplicationDir)svc.exe\r\n"
      "\r\n\r\n\r\n\r\n\r\n"
      "CreateService=Cut\r\n";
  // Only paths are collected here; no recorder takes part. A text file is listed once when opened
  // and once more when saved after a change, so b.ini comes twice and a.ini once. The block cut
  // short adds no program.
  const auto paths = PlannedScriptPaths(folders, TScriptLines(script), 2);
  std::vector<std::pair<int, std::string>> got;
  for (const TPlannedPath& p : paths) got.push_back({p.Kind, p.Path});
  EXPECT_EQ(got, (std::vector<std::pair<int, std::string>>{
                     {pkFolder, "C:\\App\\bin"},
                     {pkFile, "C:\\App\\bin\\a.exe"},
                     {pkFile, "C:\\App\\a.ini"},
                     {pkFile, "C:\\App\\b.ini"},
                     {pkFile, "C:\\App\\b.ini"},
                     {pkProgram, "C:\\App\\svc.exe"},
                 }));
}

}  // namespace
