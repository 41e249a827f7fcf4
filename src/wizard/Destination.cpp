// The destination folder checked at the Install press, before anything is stopped or made:
// every reason to refuse a folder and every message of a refusal are here.
#include <windows.h>

#include <vector>

#include "CheckBox.h"
#include "Errors.h"
#include "FileUtils.h"
#include "IniFile.h"
#include "InstCodes.h"
#include "InterfaceKeys.h"
#include "ScriptWalk.h"
#include "TextFiles.h"
#include "UninstPlan.h"
#include "frmMain.h"

namespace {

// The messages of a refused destination.
const char kDestEmpty[] = "请指定安装目录!";
const char kDestNotComplete[] =
    "安装目录 \"%s\" 不是完整的路径, 请以盘符 (如 C:\\) 或网络共享 (如 \\\\服务器\\共享) 开头!";
const char kDestBadChar[] = "安装目录 \"%s\" 中有文件名不能使用的字符 %s, 请修改!";
const char kDestControlChar[] = "(控制字符)";
const char kDestBadName[] =
    "安装目录 \"%s\" 中的 \"%s\" 不能作为目录名: 目录名不能是 . 或 .., 也不能以点或空格结尾!";
const char kDestRoot[] = "不能直接安装到根目录 \"%s\", 请在其下选择或新建一个目录!";
const char kDestTooLong[] =
    "安装目录太长: 安装时要创建的 \"%s\" 超过了系统允许的长度, 请把安装目录缩短至少 %s 个字符!";

// The ordinary path functions, ANSI and wide, take paths of fewer than MAX_PATH (260)
// characters. A folder needs room for what is made in it: a file that replaces another goes
// through a temporary file whose name GetTempFileName makes, and that function takes a folder
// of at most MAX_PATH - 14 characters with its backslash (which also leaves CreateDirectory
// its 12 characters for a short file name).
constexpr size_t kLongestFile = MAX_PATH - 1;
constexpr size_t kLongestFolder = MAX_PATH - 15;  // without the trailing backslash

// Characters, a double-byte character counting one, as the system counts them.
size_t CharCount(const std::string& text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); i += CharLength(text, i)) ++count;
  return count;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i], b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
    if (a != b) return false;
  }
  return true;
}

}  // namespace

std::string TFormInstaller::DestinationRefusal(const std::string& folder) {
  if (folder.empty()) return kDestEmpty;

  // Characters that no file name holds; a colon only as a drive's.
  for (size_t i = 0; i < folder.size(); i += CharLength(folder, i)) {
    if (CharLength(folder, i) != 1) continue;
    const unsigned char c = static_cast<unsigned char>(folder[i]);
    const bool drivesColon = c == ':' && i == 1;
    if (c < 32) return FormatMsg(kDestBadChar, folder, kDestControlChar);
    if (!drivesColon && std::string("<>:\"/|?*").find(static_cast<char>(c)) != std::string::npos)
      return FormatMsg(kDestBadChar, folder, std::string("\"") + static_cast<char>(c) + "\"");
  }

  // The root: a drive ("C:\") or a network share ("\\server\share\").
  size_t rootEnd = 0;
  if (folder.size() >= 2 && IsAsciiLetter(folder[0]) && folder[1] == ':') {
    if (folder.size() > 2 && folder[2] != '\\') return FormatMsg(kDestNotComplete, folder);
    rootEnd = 2;
  } else if (folder.compare(0, 2, "\\\\") == 0) {
    const std::vector<std::string> parts = PathParts(folder, 2);
    if (parts.size() < 2 || parts[0].empty() || parts[1].empty())
      return FormatMsg(kDestNotComplete, folder);
    rootEnd = 2 + parts[0].size() + 1 + parts[1].size();
  } else {
    return FormatMsg(kDestNotComplete, folder);
  }

  // Names that the system drops or reads otherwise: the installation would land elsewhere
  // than its record says, and the uninstaller refuses such paths.
  bool below = false;  // a folder below the root
  for (const std::string& part : PathParts(folder, rootEnd)) {
    if (part.empty()) continue;
    if (part == "." || part == ".." || EndsWithChar(part, '.') || EndsWithChar(part, ' '))
      return FormatMsg(kDestBadName, folder, part);
    below = true;
  }
  // The uninstaller never removes a root, so an installation there could not be removed.
  if (!below) return FormatMsg(kDestRoot, folder);

  // The longest paths that the installation makes in the folder: the folder, its record,
  // every folder, file and service program of the script, walked for this folder, and the
  // shortcuts' targets.
  const std::string appDir = AddBackslash(folder);
  const std::string appDirBare = RemoveBackslash(appDir);
  std::vector<TPlannedPath> paths = {{pkFolder, appDirBare}, {pkFile, appDir + "Uninst.log"}};
  TScriptParser folders;
  folders.FSetupDir = FEngine.FSetupDir;
  folders.FWindowsDir = FEngine.FWindowsDir;
  folders.FSystemDir = FEngine.FSystemDir;
  folders.FAppDir = appDir;
  folders.FAppDirBare = appDirBare;
  TScriptLines script;
  const std::string scriptFile = FEngine.FSetupDir + "Resource\\Setup.inf";
  if (FileExists(scriptFile)) script = TScriptLines(LoadFileText(scriptFile));
  for (TPlannedPath& path : PlannedScriptPaths(folders, script, FEngine.FPlatformId))
    paths.push_back(std::move(path));
  if (FEngine.FIni) {
    const std::pair<TInterfaceKey, const TCheckBox*> shortcuts[] = {
        {IniKey::ProGroupShutCut, chkProGroup.get()}, {IniKey::DesktopShutCut, chkDesktop.get()}};
    for (const auto& shortcut : shortcuts) {
      if (shortcut.second == nullptr || !shortcut.second->Checked()) continue;
      const std::string target = ReadInterfaceKey(*FEngine.FIni, shortcut.first);
      if (!target.empty()) paths.push_back({pkFile, ShortcutTarget(target, appDir)});
    }
  }

  std::string worst;
  size_t worstExcess = 0;
  auto weigh = [&](const std::string& path, size_t limit) {
    const size_t length = CharCount(path);
    if (length > limit && length - limit > worstExcess) {
      worstExcess = length - limit;
      worst = path;
    }
  };
  for (const TPlannedPath& planned : paths) {
    // Only what lies in the install folder depends on the folder chosen.
    const std::string path =
        planned.Kind == pkProgram ? ServiceProgramPath(planned.Path) : planned.Path;
    if (path != appDirBare && !StartsWithIgnoringCase(path, appDir)) continue;
    if (planned.Kind == pkFolder) {
      weigh(RemoveBackslash(path), kLongestFolder);
    } else {
      weigh(path, kLongestFile);
      weigh(RemoveBackslash(ExtractFilePath(path)), kLongestFolder);
    }
  }
  if (!worst.empty()) return FormatMsg(kDestTooLong, worst, std::to_string(worstExcess));
  return std::string();
}
