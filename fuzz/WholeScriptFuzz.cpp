// A whole script walked as the executor walks it: every line parsed, the readers of continued
// hex values and of service blocks moving the line index, the record step after each command,
// and Uninst.log's lines at the end. The system is a recording stand-in that keeps what the
// commands would have created and lets them fail where the real one would (an unknown registry
// root, a text file never written, a service block cut short). The script is walked twice: on
// the NT family, and on the 9x family where service blocks are ordinary lines.
//
// Input: the bytes of Setup.inf.
#include <map>
#include <set>
#include <vector>

#include "Exception.h"
#include "FuzzText.h"
#include "ScriptParser.h"
#include "Text.h"

namespace {

constexpr int32_t kServiceBlockLines = 11;

const std::set<std::string> kRoots = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                      "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                                      "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};

// What the commands did to the stand-in system.
struct TRecordingSystem {
  std::vector<std::string> Calls;
  std::map<std::string, TStringList> TextFiles;

  void Call(const std::string& what) { Calls.push_back(what); }
  void LoadText(const std::string& name, TStringList& text) {
    auto it = TextFiles.find(name);
    if (it == TextFiles.end()) throw EFOpenError("Cannot open file \"" + name + "\".");
    text = it->second;
  }
};

class TWalk : public TScriptParser {
public:
  TWalk(int32_t platformId) : FPlatformId(platformId) {
    FSetupDir = "X:\\Setup\\";
    FWindowsDir = "C:\\windows\\";
    FSystemDir = "C:\\windows\\system32\\";
    FAppDir = "C:\\App\\";
    FAppDirBare = "C:\\App";
  }

  // The executor's loop; returns false when a command failed and ended the run.
  bool Run(const TStringList& lines) {
    TStringList text;
    bool textModified = false, regEntryPending = false;
    std::string entry;
    const int32_t count = static_cast<int32_t>(lines.Count());
    int32_t index = -1;
    try {
      while (++index < count) {
        const std::string line = Trim(lines[static_cast<size_t>(index)]);
        if (line.empty() || line[0] == ';') continue;
        ParseScriptLine(line);
        const int32_t before = index;
        const bool platformMatches = FPlatform == 0 || FPlatform == FPlatformId;
        switch (FCmdKind) {
          case ckNone:
          case ckPlatform:
            break;
          case ckSourceDir:
            FSourceDir = FCmdValue;
            break;
          case ckCreateDir:
            if (FCmdValue.empty()) throw Exception("cannot create the folder");
            FSystem.Call("dir " + FCmdValue);
            MakeUninstEntry(FCmdValue, entry);
            break;
          case ckCreateFile:
          case ckIncUsageCount:
            FSystem.Call("copy " + FSourceDir + FCmdName + " " + FCmdValue);
            MakeUninstEntry(FCmdValue, entry);
            break;
          case ckCreateRegKey:
            if (!platformMatches) break;
            if (kRoots.count(FCmdName) == 0) throw Exception("cannot create the key " + line);
            FSystem.Call("key " + FCmdName + "\\" + FCmdValue);
            regEntryPending = true;
            MakeUninstEntry(FCmdValue, entry);
            break;
          case ckAddRegValue:
            if (!platformMatches) break;
            AddRegValue(lines, index);
            regEntryPending = true;
            MakeUninstEntry(FCmdName, entry);
            break;
          case ckCreateService:
            if (FPlatformId == 2) CreateService(lines, index);
            break;
          case ckOpenFile:
            if (!platformMatches) break;
            FSystem.LoadText(FTextFileName, text);
            break;
          case ckFileAppend:
            if (!platformMatches) break;
            text.Add(FCmdValue);
            textModified = true;
            break;
          case ckCheckAppend: {
            if (!platformMatches) break;
            // The matching line nearest the end is replaced; without one the line is added.
            auto found = text.Lines.rend();
            if (!FCmdName.empty()) {
              for (auto it = text.Lines.rbegin(); it != text.Lines.rend(); ++it) {
                if (FindText(*it, FCmdName) != std::string::npos) {
                  found = it;
                  break;
                }
              }
            }
            if (found != text.Lines.rend()) {
              *found = FCmdValue;
            } else {
              text.Add(FCmdValue);
            }
            textModified = true;
            break;
          }
          case ckSaveCloseFile:
            if (!platformMatches) break;
            if (textModified) FSystem.TextFiles[FTextFileName] = text;
            text.Clear();
            break;
        }
        // The readers of continued values and of service blocks move the index forward only;
        // a service block may end beyond the script (its last five lines are never read).
        FUZZ_CHECK(index >= before);

        const bool record = FCmdKind == ckCreateDir || FCmdKind == ckCreateFile ||
                            FCmdKind == ckIncUsageCount ||
                            ((FCmdKind == ckCreateRegKey || FCmdKind == ckAddRegValue) &&
                             regEntryPending);
        if (record) {
          regEntryPending = false;
          FUninst.Add(entry);
        }
      }
    } catch (const Exception&) {
      return false;
    }
    return true;
  }

  TRecordingSystem FSystem;
  TStringList FUninst;

private:
  void AddRegValue(const TStringList& lines, int32_t& index) {
    switch (FValueType) {
      case rvBinary:
      case rvExpandHex: {
        THexBuffer buffer{};
        try {
          const size_t n = ReadHexValue(lines, index, buffer);
          FUZZ_CHECK(n <= kHexBufferSize);
          FSystem.Call("value " + FCmdName + " " + std::to_string(n) + " bytes");
        } catch (const ERegistryException&) {
          throw Exception("cannot set the value " + FCmdName);
        }
        break;
      }
      case rvDword:
        FSystem.Call("value " + FCmdName + " " + std::to_string(HexToInt(FCmdValue)));
        break;
      default:
        FSystem.Call("value " + FCmdName + " " + FCmdValue);
        break;
    }
  }

  // The block is read by position; a block cut off by the script's end fails before anything
  // is created; lines 7 to 11 are never read. The sixth line goes through the parser, so it sets the kind the record step sees.
  void CreateService(const TStringList& lines, int32_t& index) {
    const std::string name = FCmdValue;
    if (static_cast<int64_t>(index) + 6 >= static_cast<int64_t>(lines.Count()))
      throw Exception("List index out of bounds");
    ParseScriptLine(lines[static_cast<size_t>(index) + 6]);
    FSystem.Call("service " + name + " " + FCmdValue);
    index += kServiceBlockLines;
  }

  int32_t FPlatformId;
  std::string FSourceDir;
};

}  // namespace

void FuzzWholeScript(const uint8_t* data, size_t size) {
  const TStringList lines = InputLines(InputText(data, size));
  for (int32_t platformId : {2, 1}) {
    TWalk walk(platformId);
    walk.Run(lines);
    // Uninst.log reads back as the entries it was written from, newest first.
    const TStringList log = UninstLogLines(walk.FUninst);
    FUZZ_CHECK(log.Count() == walk.FUninst.Count());
    TStringList reread;
    reread.SetText(log.Text());
    FUZZ_CHECK(reread.Lines == log.Lines);
    // An entry may be empty: a service block whose sixth line is a recording command makes
    // the record step repeat the entry it holds, which is empty before the first one.
    for (size_t i = 0; i < log.Count(); ++i) FUZZ_CHECK(log[i] == walk.FUninst[log.Count() - 1 - i]);
  }
}

FUZZ_TARGET(FuzzWholeScript)
