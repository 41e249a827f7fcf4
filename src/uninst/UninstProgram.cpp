#include "UninstProgram.h"

#include <windows.h>

#include <memory>

#include "Application.h"
#include "Dialogs.h"
#include "InstCodes.h"
#include "InstallRecordStore.h"
#include "SysFiles.h"
#include "SysText.h"
#include "Uninstaller.h"
#include "WindowUi.h"
#include "frmStatus.h"

namespace {

// The arguments after the program's name: each either in double quotes or up to a blank.
std::vector<TWideText> Arguments(const wchar_t* commandLine) {
  std::vector<TWideText> args;
  const TWideText text = WideOf(commandLine);
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    if (i >= text.size()) break;
    TWideText arg;
    if (text[i] == u'"') {
      const size_t close = text.find(u'"', i + 1);
      arg = text.substr(i + 1, close == TWideText::npos ? TWideText::npos : close - i - 1);
      i = close == TWideText::npos ? text.size() : close + 1;
    } else {
      size_t end = i;
      while (end < text.size() && text[end] != u' ' && text[end] != u'\t') ++end;
      arg = text.substr(i, end - i);
      i = end;
    }
    args.push_back(arg);
  }
  return args;
}

}  // namespace

int RunUninstaller(const wchar_t* commandLine) {
  try {
    Application::Initialize();
    const std::string exe = Application::ExeName();
    std::vector<TWideText> args = Arguments(commandLine);
    if (!args.empty()) args.erase(args.begin());  // the program itself
    if (args.size() > 1) {
      ShowErrorMessage("用法：Uninst.exe [安装目录]");
      return 1;
    }
    // The folder given is the system's text: taken as Setup.exe takes the system's folders.
    // In its long form, as the uninstaller matches it: a short name names the same folder.
    const std::string folder = LongFolderPath(args.empty() ? RemoveBackslash(ExtractFilePath(exe))
                                                           : RemoveBackslash(SystemPathText(args[0])));

    // Windows keeps the current folder from being removed: away from the install folder.
    const std::string temp = SysGetTempPath();
    if (!temp.empty()) SysSetCurrentDirectory(temp);

    std::unique_ptr<TFormStatus> status(new TFormStatus(nullptr));
    status->SetCaption("Tavrick 卸载程序");
    TWindowUi ui(status.get());
    TUninstaller uninstaller(ui);
    if (PathInFolder(LongFolderPath(exe), folder)) uninstaller.FSelfPath = exe;
    const TUninstResult result = uninstaller.Run(folder);
    return result.Confirmed ? 0 : 1;
  } catch (...) {
    Application::HandleException();
    return 2;
  }
}
