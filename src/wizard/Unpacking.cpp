// The wizard of a packed installer started before everything is unpacked. The program at the
// packed file's front (setupfront, in this process; setupstub, which starts Setup.exe)
// extracts Resource\ and the texts of the first pages, starts the wizard on that folder and
// unpacks the rest on a thread of its own while the user reads the license, holding a mutex
// for the whole unpacking: it releases the mutex when every file is out and intact, and lets
// its thread end without releasing it when the unpacking failed (the system then hands the
// mutex over as abandoned). The front names its private folder in an environment variable
// that it sets for the wizard alone; a package cannot set it. The mutex's name comes from
// that folder's name.
#include <windows.h>

#include "Dialogs.h"
#include "FileUtils.h"
#include "StatusWork.h"
#include "SysText.h"
#include "SysWindows.h"
#include "frmMain.h"

namespace {

const char kVariable[] = "TAVRICK_UNPACKING";

// The private folder's name as the front gave it ("tvk-" and 16 hexadecimal digits), or empty
// when the wizard was not started by a front that still unpacks, or on another folder.
std::string StubFolderName(const std::string& setupDir) {
  char value[64] = {};
  DWORD n = 0;
  if (WideApi()) {
    wchar_t wide[64] = {};
    n = GetEnvironmentVariableW(L"TAVRICK_UNPACKING", wide, 64);
    for (DWORD i = 0; i < n && i < 63; ++i) value[i] = wide[i] < 0x80 ? static_cast<char>(wide[i]) : '?';
  } else {
    n = GetEnvironmentVariableA(kVariable, value, sizeof value);
  }
  if (n == 0 || n >= 63) return "";
  const std::string name(value, n);
  if (name.size() != 20 || name.compare(0, 4, "tvk-") != 0) return "";
  for (size_t i = 4; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return "";
  }
  // Only the wizard on that folder waits for it.
  std::string folder = setupDir;
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  const size_t slash = folder.find_last_of('\\');
  const std::string last = slash == std::string::npos ? folder : folder.substr(slash + 1);
  return SameTextIgnoreCase(last, name) ? name : "";
}

HANDLE OpenUnpackMutex(const std::string& folderName) {
  const std::string name = "Local\\" + folderName + "-unpacking";
  if (WideApi()) {
    wchar_t wide[64] = {};
    for (size_t i = 0; i < name.size() && i < 63; ++i) wide[i] = static_cast<unsigned char>(name[i]);
    return OpenMutexW(SYNCHRONIZE, FALSE, wide);
  }
  return OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
}

}  // namespace

bool TFormInstaller::UnpackingDone() {
  if (FUnpacking == 0) {
    const std::string folderName = StubFolderName(FEngine.FSetupDir);
    // Read once: programs that the wizard starts know nothing of it.
    if (WideApi()) SetEnvironmentVariableW(L"TAVRICK_UNPACKING", nullptr);
    else SetEnvironmentVariableA(kVariable, nullptr);
    FUnpacking = folderName.empty() ? 1 : 2;
    if (FUnpacking == 2) {
      FUnpackMutex = OpenUnpackMutex(folderName);
      if (FUnpackMutex == nullptr) FUnpacking = 3;  // the unpacking is gone: nothing is known
    }
  }
  if (FUnpacking == 2) {
    DWORD result = WaitForSingleObject(FUnpackMutex, 0);
    if (result == WAIT_TIMEOUT) {
      // The files are still coming: the status window says so, the wizard takes no input,
      // and its windows are kept painted until the unpacking is done.
      TStatusWork work(Ui());
      Ui().StatusText("正在解压安装文件，请稍候...");
      EnableWindow(Handle(), FALSE);
      for (;;) {
        result = MsgWaitForMultipleObjects(1, &FUnpackMutex, FALSE, INFINITE, QS_ALLINPUT);
        if (result != WAIT_OBJECT_0 + 1) break;
        MSG message;
        while (WideApi() ? PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)
                         : PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
          TranslateMessage(&message);
          SysDispatchMessage(message);
        }
      }
      EnableWindow(Handle(), TRUE);
      SetForegroundWindow(Handle());
    }
    if (result == WAIT_OBJECT_0) ReleaseMutex(FUnpackMutex);
    CloseHandle(FUnpackMutex);
    FUnpackMutex = nullptr;
    FUnpacking = result == WAIT_OBJECT_0 ? 1 : 3;
  }
  if (FUnpacking == 3) {
    Ui().Beep();
    MessageDlg("安装文件未能完整解压（安装程序已损坏，或临时文件夹所在磁盘空间不足），无法安装。\n请重新获取安装程序，或释放磁盘空间后再试。", mtError, mbOK);
    return false;
  }
  return true;
}
