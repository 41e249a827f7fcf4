#include "UninstProgram.h"

#include <windows.h>

#include <memory>

#include "Application.h"
#include "Dialogs.h"
#include "InstCodes.h"
#include "Uninstaller.h"
#include "WindowUi.h"
#include "frmStatus.h"

namespace {

// The arguments after the program's name: each either in double quotes or up to a blank.
std::vector<std::string> Arguments(const char* commandLine) {
  std::vector<std::string> args;
  const std::string text = commandLine != nullptr ? commandLine : "";
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size()) break;
    std::string arg;
    if (text[i] == '"') {
      const size_t close = text.find('"', i + 1);
      arg = text.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
      i = close == std::string::npos ? text.size() : close + 1;
    } else {
      size_t end = i;
      while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
      arg = text.substr(i, end - i);
      i = end;
    }
    args.push_back(arg);
  }
  return args;
}

}  // namespace

int RunUninstaller(const char* commandLine) {
  try {
    Application::Initialize();
    const std::string exe = Application::ExeName();
    std::vector<std::string> args = Arguments(commandLine);
    if (!args.empty()) args.erase(args.begin());  // the program itself
    if (args.size() > 1) {
      ShowErrorMessage("用法：Uninst.exe [安装目录]");
      return 1;
    }
    const std::string folder =
        args.empty() ? RemoveBackslash(ExtractFilePath(exe)) : RemoveBackslash(args[0]);

    // Windows keeps the current folder from being removed: away from the install folder.
    char temp[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof temp, temp);
    if (length > 0 && length < sizeof temp) SetCurrentDirectoryA(temp);

    TWindowUi ui;
    std::unique_ptr<TFormStatus> status(new TFormStatus(nullptr));
    status->SetCaption("Tavrick 卸载程序");
    FormStatus = status.get();
    TUninstaller uninstaller(ui);
    if (PathInFolder(exe, folder)) uninstaller.FSelfPath = exe;
    const TUninstResult result = uninstaller.Run(folder);
    FormStatus = nullptr;
    return result.Confirmed ? 0 : 1;
  } catch (...) {
    FormStatus = nullptr;
    Application::HandleException();
    return 2;
  }
}
