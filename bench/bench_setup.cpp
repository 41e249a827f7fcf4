// Installs a generated package for bench/run.sh, by the product and by baselines that make
// the same system calls, and measures the product's memory on long scripts:
//   bench_setup prepare DIR   writes the package DIR\pkg once: the payload (2,000 files of
//                             4 KiB in 20 folders, one 50 MiB file), its Setup.inf (also
//                             2,000 registry string values) and pkg\payload.nsh, the same
//                             payload as NSIS commands (${PKG} stands for the package folder)
//   bench_setup reset DIR     removes what a run installed (DIR\dest and the registry key),
//                             first printing "installed=<files> files,<values> values"
//   bench_setup product DIR   RunScript with the status window shown and repainted per step,
//                             as the Install press runs it (without writing Uninst.log)
//   bench_setup engine DIR    RunScript without a status window
//   bench_setup bare DIR      CreateDirectoryA / CopyFileA / RegSetValueExA, no window
//   bench_setup window DIR    the same calls, a one-label window set and repainted per step
//   bench_setup memscript DIR LINES   writes DIR\mem\Resource\Setup.inf: LINES lines, each
//                             tenth an AddRegValue, the others comments
//   bench_setup memory DIR    RunScript of that script (no status window); prints the peak
//                             working set before and after, then removes the values
//   bench_setup status DIR [N]   the status window alone: prints how long creating and showing
//                             it took (the process's first window) and the mean time of N
//                             (default 8,000) ShowStatus calls with the texts of the install
//   bench_setup hold DIR      keeps a 1x1 window open off the screen until ended: Wine ends
//                             its desktop process a few seconds after a session's last
//                             window closes, and the next program with a window would pay
//                             for starting it again (Windows' desktop is always there)
//   bench_setup uninstpkg DIR installs the package (RunScript without a window, Uninst.log
//                             and its install record saved) into DIR\dest, then uninstalls
//                             it with the uninstaller's work (no windows): prints
//                             "ms=<elapsed>" of the uninstall and "left=<files> files"
//   bench_setup uninstflat DIR N   N small files in one folder DIR\flat, with their log and
//                             record, uninstalled the same way: "ms=" and "left=" likewise
//   bench_setup clean DIR     removes the package, what was installed and the registry keys
// The install modes refuse to run over an earlier installation (reset first, outside the
// time measured) and print "ms=<elapsed>": the install alone, inside the process. bench/run.sh
// also measures each whole process from outside, as it does for the NSIS installers.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Errors.h"
#include "InstallRecordStore.h"
#include "Uninstaller.h"
#include "InstallEngine.h"
#include "WindowUi.h"
#include "frmStatus.h"

namespace {

const int kFolders = 20;
const int kFilesPerFolder = 100;  // 2,000 small files
const int kSmallSize = 4096;
const int kBigSize = 50 * 1024 * 1024;
const int kValues = 2000;
const char kRegKey[] = "Software\\SetupBench";
const char kMemRegKey[] = "Software\\SetupBenchMem";
const int kMemLinesPerValue = 10;

std::string Folder(int d) {
  char name[16];
  std::snprintf(name, sizeof name, "d%02d", d);
  return name;
}
std::string File(int d, int i) {
  char name[32];
  std::snprintf(name, sizeof name, "f%02d_%03d.bin", d, i);
  return name;
}
std::string ValueName(int v) { return "v" + std::to_string(v); }
std::string ValueText(int v) { return "value text number " + std::to_string(v); }

bool WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
                  put == bytes.size();
  CloseHandle(h);
  return ok;
}

// A file of that size: its name first, so that no two files of the payload are alike (an
// installer builder that stores equal files once gains nothing), then the fill byte.
void WritePayloadFile(const std::string& path, const std::string& name, size_t size, char fill) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  std::vector<char> block(std::min<size_t>(size, 1 << 20), fill);
  std::copy(name.begin(), name.end(), block.begin());
  size_t done = 0;
  while (done < size) {
    DWORD chunk = static_cast<DWORD>(std::min(block.size(), size - done)), put = 0;
    WriteFile(h, block.data(), chunk, &put, nullptr);
    done += chunk;
  }
  CloseHandle(h);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void RemoveTree(const std::string& dir) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::string name = data.cFileName;
      if (name == "." || name == "..") continue;
      std::string full = dir + "\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(full);
      } else {
        SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(full.c_str());
      }
    } while (FindNextFileA(find, &data));
    FindClose(find);
  }
  RemoveDirectoryA(dir.c_str());
}

// Files below dir, at any depth.
int CountFiles(const std::string& dir) {
  int count = 0;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do {
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    count += (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? CountFiles(dir + "\\" + name) : 1;
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return count;
}

DWORD CountValues(const char* keyPath) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD values = 0;
  RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                   nullptr, nullptr, nullptr);
  RegCloseKey(key);
  return values;
}

void Prepare(const std::string& root) {
  const std::string pkg = root + "\\pkg";
  CreateDirectoryA(root.c_str(), nullptr);
  CreateDirectoryA(pkg.c_str(), nullptr);
  CreateDirectoryA((pkg + "\\Resource").c_str(), nullptr);
  CreateDirectoryA((pkg + "\\src").c_str(), nullptr);
  std::string script, nsis =
      "; The benchmark's payload, as Setup.inf installs it; ${PKG}: the package folder.\r\n";
  for (int d = 0; d < kFolders; ++d) {
    const std::string src = pkg + "\\src\\" + Folder(d);
    CreateDirectoryA(src.c_str(), nullptr);
    script += "SourceDir=(SourceDir)src\\" + Folder(d) + "\r\n";
    script += "CreateDir=(ApplicationDir)" + Folder(d) + "\r\n";
    nsis += "SetOutPath \"$INSTDIR\\" + Folder(d) + "\"\r\n";
    for (int i = 0; i < kFilesPerFolder; ++i) {
      WritePayloadFile(src + "\\" + File(d, i), File(d, i), kSmallSize,
                       static_cast<char>('a' + i % 26));
      script += "CreateFile=(ApplicationDir)" + Folder(d) + "\\" + File(d, i) + "\r\n";
      nsis += "File \"${PKG}/src/" + Folder(d) + "/" + File(d, i) + "\"\r\n";
    }
  }
  WritePayloadFile(pkg + "\\src\\big.bin", "big.bin", kBigSize, 'B');
  script += "SourceDir=(SourceDir)src\r\nCreateFile=(ApplicationDir)big.bin\r\n";
  nsis += "SetOutPath \"$INSTDIR\"\r\nFile \"${PKG}/src/big.bin\"\r\n";
  script += std::string("CreateRegKey=HKEY_CURRENT_USER\\") + kRegKey + "\r\n";
  for (int v = 0; v < kValues; ++v) {
    script += "AddRegValue=" + ValueName(v) + "=" + ValueText(v) + "\r\n";
    nsis += std::string("WriteRegStr HKCU \"") + kRegKey + "\" \"" + ValueName(v) + "\" \"" +
            ValueText(v) + "\"\r\n";
  }
  WriteBytes(pkg + "\\Resource\\Setup.inf", script);
  WriteBytes(pkg + "\\payload.nsh", nsis);
}

// The same work as the script, by the plain system calls; step() runs after each of them.
template <class Step>
void RawInstall(const std::string& root, Step step) {
  const std::string pkg = root + "\\pkg\\src\\", dest = root + "\\dest\\";
  CreateDirectoryA((root + "\\dest").c_str(), nullptr);
  for (int d = 0; d < kFolders; ++d) {
    CreateDirectoryA((dest + Folder(d)).c_str(), nullptr);
    step(dest + Folder(d));
    for (int i = 0; i < kFilesPerFolder; ++i) {
      const std::string to = dest + Folder(d) + "\\" + File(d, i);
      CopyFileA((pkg + Folder(d) + "\\" + File(d, i)).c_str(), to.c_str(), FALSE);
      step(to);
    }
  }
  CopyFileA((pkg + "big.bin").c_str(), (dest + "big.bin").c_str(), FALSE);
  step(dest + "big.bin");
  HKEY key;
  RegCreateKeyExA(HKEY_CURRENT_USER, kRegKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                  nullptr);
  for (int v = 0; v < kValues; ++v) {
    const std::string text = ValueText(v);
    RegSetValueExA(key, ValueName(v).c_str(), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
    step(ValueName(v));
  }
  RegCloseKey(key);
}

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// RunScript over the package in folder pkg (with a trailing backslash) into dest, with or
// without the status window; returns how long RunScript took, in QueryPerformanceCounter
// units.
LONGLONG RunProduct(const std::string& pkg, const std::string& dest, bool withWindow) {
  std::unique_ptr<TFormStatus> status;
  if (withWindow) {
    status.reset(new TFormStatus(nullptr));
    status->Show();
    status->Repaint();
  }
  TWindowUi ui(status.get());
  TInstallEngine installer(ui);
  installer.FSetupDir = pkg;
  installer.FAppDir = dest + "\\";
  installer.FAppDirBare = dest;
  CreateDirectoryA(dest.c_str(), nullptr);
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  installer.RunScript();
  QueryPerformanceCounter(&end);
  return end.QuadPart - start.QuadPart;
}

void WriteMemScript(const std::string& root, long lines) {
  const std::string dir = root + "\\mem";
  CreateDirectoryA(root.c_str(), nullptr);
  CreateDirectoryA(dir.c_str(), nullptr);
  CreateDirectoryA((dir + "\\Resource").c_str(), nullptr);
  HANDLE h = CreateFileA((dir + "\\Resource\\Setup.inf").c_str(), GENERIC_WRITE, 0, nullptr,
                         CREATE_ALWAYS, 0, nullptr);
  std::string chunk = std::string("CreateRegKey=HKEY_CURRENT_USER\\") + kMemRegKey + "\r\n";
  char line[96];
  for (long n = 1; n < lines; ++n) {
    // Zero-padded names keep the values in the order the registry sorts them.
    if (n % kMemLinesPerValue == 0) {
      std::snprintf(line, sizeof line, "AddRegValue=v%07ld=value text number %ld\r\n", n, n);
    } else {
      std::snprintf(line, sizeof line, "; comment line %ld of the generated script\r\n", n);
    }
    chunk += line;
    if (chunk.size() > (1 << 20) || n + 1 == lines) {
      DWORD put = 0;
      WriteFile(h, chunk.data(), static_cast<DWORD>(chunk.size()), &put, nullptr);
      chunk.clear();
    }
  }
  CloseHandle(h);
}

double PeakWorkingSetKiB() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PeakWorkingSetSize / 1024.0;
}

// Answers the uninstaller's questions without windows: yes, but no to the restart.
class TQuietUi : public IInstallUi {
public:
  void StatusText(const std::string&) override {}
  void StatusShow() override {}
  void StatusHide() override {}
  bool Ask(TQuestionKind, const std::string& text) override {
    return text.find("重启") == std::string::npos;
  }
  void Beep() override {}
  void Busy(bool) override {}
  void Inform(const std::string&, bool error) override {
    if (error) std::fprintf(stderr, "bench_setup: the uninstaller refused\n");
  }
};

// The uninstall of folder, timed inside the process; prints ms= and left=.
int TimedUninstall(const std::string& folder) {
  LARGE_INTEGER freq, start, end;
  QueryPerformanceFrequency(&freq);
  TQuietUi ui;
  TUninstaller uninstaller(ui);
  uninstaller.FTimings.StopWait = 0;
  QueryPerformanceCounter(&start);
  const TUninstResult result = uninstaller.Run(folder);
  QueryPerformanceCounter(&end);
  std::printf("ms=%.1f\nleft=%d files\n", 1000.0 * (end.QuadPart - start.QuadPart) / freq.QuadPart,
              CountFiles(folder));
  return result.Confirmed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: bench_setup prepare|reset|product|engine|bare|window|memory|clean DIR\n"
                 "       bench_setup memscript DIR LINES\n");
    return 2;
  }
  const std::string mode = argv[1], root = argv[2], dest = root + "\\dest";
  if (mode == "prepare") {
    Prepare(root);
    return 0;
  }
  if (mode == "reset" || mode == "clean") {
    // What the last run installed, so that the caller sees a run that did not do it all.
    std::printf("installed=%d files,%lu values\n", CountFiles(dest),
                static_cast<unsigned long>(CountValues(kRegKey)));
    RemoveTree(dest);
    RegDeleteTreeA(HKEY_CURRENT_USER, kRegKey);
    RegDeleteTreeA(HKEY_CURRENT_USER, kMemRegKey);
    if (mode == "clean") RemoveTree(root);
    return 0;
  }
  if (mode == "memscript") {
    WriteMemScript(root, argc > 3 ? std::atol(argv[3]) : 1000);
    return 0;
  }

  LARGE_INTEGER freq, start, end;
  QueryPerformanceFrequency(&freq);
  if (mode == "hold") {
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "hold", WS_POPUP | WS_VISIBLE, -10,
                                  -10, 1, 1, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    MSG msg;
    while (window != nullptr && GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    return window == nullptr ? 1 : 0;
  }
  if (mode == "status") {
    const int n = argc > 3 ? std::atoi(argv[3]) : 8000;
    QueryPerformanceCounter(&start);
    std::unique_ptr<TFormStatus> status(new TFormStatus(nullptr));
    status->Show();
    status->Repaint();
    QueryPerformanceCounter(&end);
    const double windowMs = 1000.0 * (end.QuadPart - start.QuadPart) / freq.QuadPart;
    TWindowUi ui(status.get());
    TInstallEngine installer(ui);
    // The two texts of a file step, as RunScript shows them.
    std::vector<std::string> texts;
    for (int i = 0; i < 100; ++i) {
      texts.push_back(FormatMsg("复制文件 %s...", dest + "\\d05\\" + File(5, i)));
      texts.push_back("创建卸载信息...");
    }
    QueryPerformanceCounter(&start);
    for (int i = 0; i < n; ++i) installer.ShowStatus(texts[i % texts.size()]);
    QueryPerformanceCounter(&end);
    std::printf("window_ms=%.1f\nus_per_status=%.1f\n", windowMs,
                1e6 * (end.QuadPart - start.QuadPart) / freq.QuadPart / n);
    return 0;
  }
  if (mode == "memory") {
    // RunScript without the status window: the window's memory does not grow with the
    // script, and 1,000,000 lines would repaint it 200,000 times.
    const double before = PeakWorkingSetKiB();
    QueryPerformanceCounter(&start);
    {
      TWindowUi ui;
      TInstallEngine installer(ui);
      installer.FSetupDir = root + "\\mem\\";
      installer.FAppDir = dest + "\\";
      installer.FAppDirBare = dest;
      installer.RunScript();
    }
    QueryPerformanceCounter(&end);
    const double after = PeakWorkingSetKiB();
    RegDeleteTreeA(HKEY_CURRENT_USER, kMemRegKey);
    std::printf("peak_before_kib=%.0f\npeak_after_kib=%.0f\nms=%.1f\n", before, after,
                1000.0 * (end.QuadPart - start.QuadPart) / freq.QuadPart);
    return 0;
  }

  if (mode == "uninstflat") {
    const int n = argc > 3 ? std::atoi(argv[3]) : 20000;
    const std::string flat = root + "\\flat";
    RemoveTree(flat);
    CreateDirectoryA(root.c_str(), nullptr);
    CreateDirectoryA(flat.c_str(), nullptr);
    std::string log;
    for (int i = n - 1; i >= 0; --i) {
      char name[32];
      std::snprintf(name, sizeof name, "\\f%06d.txt", i);
      WriteBytes(flat + name, name);
      log += "CreateFile=" + flat + name + "\r\n";
    }
    WriteBytes(flat + "\\Uninst.log", log);
    TInstallRecord record;
    record.LogDigest = DigestText(log);
    record.LogSize = log.size();
    SaveInstallRecord(LongFolderPath(flat), record);
    return TimedUninstall(flat);
  }
  if (mode == "uninstpkg") {
    if (Exists(dest)) RemoveTree(dest);
    {
      TWindowUi ui;
      TInstallEngine installer(ui);
      installer.FSetupDir = root + "\\pkg\\";
      installer.FAppDir = dest + "\\";
      installer.FAppDirBare = dest;
      CreateDirectoryA(dest.c_str(), nullptr);
      installer.RunScript();
      installer.SaveUninstLog();
    }
    return TimedUninstall(dest);
  }

  if (Exists(dest)) {
    std::fprintf(stderr, "bench_setup: %s exists; run \"bench_setup reset\" first\n",
                 dest.c_str());
    return 2;
  }
  if (mode == "product" || mode == "engine") {
    start.QuadPart = 0;
    end.QuadPart = RunProduct(root + "\\pkg\\", dest, mode == "product");
  } else if (mode == "bare") {
    QueryPerformanceCounter(&start);
    RawInstall(root, [](const std::string&) {});
    QueryPerformanceCounter(&end);
  } else if (mode == "window") {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "BenchPlain";
    RegisterClassA(&wc);
    HWND window = CreateWindowA("BenchPlain", "bench", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100,
                                100, 676, 90, nullptr, nullptr, wc.hInstance, nullptr);
    HWND label = CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 32, 32, 600, 14, window,
                               nullptr, wc.hInstance, nullptr);
    UpdateWindow(window);
    QueryPerformanceCounter(&start);
    RawInstall(root, [label](const std::string& text) {
      SetWindowTextA(label, text.c_str());
      UpdateWindow(label);
    });
    QueryPerformanceCounter(&end);
    DestroyWindow(window);
  } else {
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
  }
  std::printf("ms=%.1f\n", 1000.0 * (end.QuadPart - start.QuadPart) / freq.QuadPart);
  return 0;
}
