// A whole script walked by the core's walk, the one the executor runs: every line parsed, the
// readers of continued hex values and of service blocks moving the line index, the record
// step after each command, and Uninst.log's lines at the end. The system is a recording
// stand-in that keeps what the commands would have created and lets them fail where the
// executor does (an unknown registry root, a folder without a name, a value too long, a text
// file never written, a service block cut short). The script is walked twice: on the NT
// family, and on the 9x family where service blocks are ordinary lines.
//
// Input: the bytes of Setup.inf.
#include <map>
#include <vector>

#include "Exception.h"
#include "FuzzText.h"
#include "ScriptParser.h"
#include "ScriptSchema.h"
#include "ScriptWalk.h"
#include "Text.h"

namespace {

// What the commands did to the stand-in system.
class TRecordingSystem : public IScriptSystem {
public:
  explicit TRecordingSystem(const TScriptLines& lines) : FLines(lines) {}

  void SeeCommand(int32_t index, const std::string&, int, bool) override {
    // The readers of continued values and of service blocks move the index forward only.
    FUZZ_CHECK(index > FLastIndex);
    FUZZ_CHECK(static_cast<size_t>(index) < FLines.Count());
    FLastIndex = index;
  }
  void SetSourceFolder(const std::string& folder) override { Call("source " + folder); }
  void CreateFolder(const std::string& folder) override {
    if (folder.empty()) throw Exception("cannot create the folder");
    Call("dir " + folder);
  }
  void CopyFileIn(const std::string& source, const std::string& dest, bool counter) override {
    Call((counter ? "count " : "copy ") + source + " " + dest);
  }
  void CreateKey(const std::string& rootName, const std::string& path,
                 const std::string& line) override {
    if (!IsScriptRootName(rootName)) throw Exception("cannot create the key " + line);
    Call("key " + rootName + "\\" + path);
  }
  void WriteValue(const TScriptValue& value) override {
    if (value.TooLong) throw Exception("cannot set the value " + value.Name);
    FUZZ_CHECK(value.Count <= TScriptParser::kHexBufferSize);
    FUZZ_CHECK(value.Count == 0 || value.Bytes != nullptr);
    Call("value " + value.Name + " " + std::to_string(value.Count) + " bytes " + value.Text);
  }
  void LoadText(const std::string& fileName, TStringList& text) override {
    auto it = TextFiles.find(fileName);
    if (it == TextFiles.end()) throw EFOpenError("Cannot open file \"" + fileName + "\".");
    text = it->second;
  }
  void SaveText(const std::string& fileName, const TStringList& text) override {
    TextFiles[fileName] = text;
  }
  void SetService(const TServiceBlock& block) override {
    // A block cut off by the script's end fails before anything is created.
    if (!block.Complete) {
      FUZZ_CHECK(block.FirstMissing == static_cast<int64_t>(FLines.Count()));
      throw Exception("List index out of bounds");
    }
    Call("service " + block.Name + " " + block.Program);
  }
  void Record(const std::string& entry) override { Uninst.Add(entry); }

  std::vector<std::string> Calls;
  std::map<std::string, TStringList> TextFiles;
  TStringList Uninst;

private:
  void Call(const std::string& what) { Calls.push_back(what); }
  const TScriptLines& FLines;
  int32_t FLastIndex = -1;
};

}  // namespace

void FuzzWholeScript(const uint8_t* data, size_t size) {
  const TScriptLines lines(InputText(data, size));
  for (int32_t platformId : {2, 1}) {
    TScriptParser parser;
    parser.FSetupDir = "X:\\Setup\\";
    parser.FWindowsDir = "C:\\windows\\";
    parser.FSystemDir = "C:\\windows\\system32\\";
    parser.FAppDir = "C:\\App\\";
    parser.FAppDirBare = "C:\\App";
    TRecordingSystem system(lines);
    try {
      WalkScript(parser, lines, platformId, system);
    } catch (const Exception&) {
      // A command failed and ended the run; what it recorded before stands.
    }
    // Uninst.log reads back as the entries it was written from, newest first.
    const TStringList log = UninstLogLines(system.Uninst);
    FUZZ_CHECK(log.Count() == system.Uninst.Count());
    TStringList reread;
    reread.SetText(log.Text());
    FUZZ_CHECK(reread.Lines == log.Lines);
    // An entry may be empty: a service block whose sixth line is a recording command makes
    // the record step repeat the entry it holds, which is empty before the first one.
    for (size_t i = 0; i < log.Count(); ++i)
      FUZZ_CHECK(log[i] == system.Uninst[log.Count() - 1 - i]);
  }
}

FUZZ_TARGET(FuzzWholeScript)
