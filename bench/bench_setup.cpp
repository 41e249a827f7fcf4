// Installs a generated package and prints how long it took, for the product and for two
// baselines that make the same system calls:
//   bench_setup prepare DIR   writes the package (DIR\pkg) once
//   bench_setup product DIR   RunScript with the status window shown and repainted per step
//   bench_setup bare DIR      CreateDirectoryA / CopyFileA / RegSetValueExA, no window
//   bench_setup window DIR    the same calls, a one-label window set and repainted per step
//   bench_setup clean DIR     removes the package, what was installed and the registry key
// Each timed mode first removes what an earlier run installed, then prints "ms=<elapsed>".
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "frmMain.h"
#include "frmStatus.h"

namespace {

const int kFolders = 20;
const int kFilesPerFolder = 100;  // 2,000 small files
const int kSmallSize = 4096;
const int kBigSize = 50 * 1024 * 1024;
const int kValues = 2000;
const char kRegKey[] = "Software\\SetupBench";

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

void WriteFileBytes(const std::string& path, size_t size, char fill) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  std::vector<char> block(1 << 20, fill);
  size_t done = 0;
  while (done < size) {
    DWORD chunk = static_cast<DWORD>(std::min(block.size(), size - done)), put = 0;
    WriteFile(h, block.data(), chunk, &put, nullptr);
    done += chunk;
  }
  CloseHandle(h);
}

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

void Prepare(const std::string& root) {
  const std::string pkg = root + "\\pkg";
  CreateDirectoryA(root.c_str(), nullptr);
  CreateDirectoryA(pkg.c_str(), nullptr);
  CreateDirectoryA((pkg + "\\Resource").c_str(), nullptr);
  CreateDirectoryA((pkg + "\\src").c_str(), nullptr);
  std::string script;
  for (int d = 0; d < kFolders; ++d) {
    const std::string src = pkg + "\\src\\" + Folder(d);
    CreateDirectoryA(src.c_str(), nullptr);
    script += "SourceDir=(SourceDir)src\\" + Folder(d) + "\r\n";
    script += "CreateDir=(ApplicationDir)" + Folder(d) + "\r\n";
    for (int i = 0; i < kFilesPerFolder; ++i) {
      WriteFileBytes(src + "\\" + File(d, i), kSmallSize, static_cast<char>('a' + i % 26));
      script += "CreateFile=(ApplicationDir)" + Folder(d) + "\\" + File(d, i) + "\r\n";
    }
  }
  WriteFileBytes(pkg + "\\src\\big.bin", kBigSize, 'B');
  script += "SourceDir=(SourceDir)src\r\nCreateFile=(ApplicationDir)big.bin\r\n";
  script += std::string("CreateRegKey=HKEY_CURRENT_USER\\") + kRegKey + "\r\n";
  for (int v = 0; v < kValues; ++v) {
    script += "AddRegValue=" + ValueName(v) + "=" + ValueText(v) + "\r\n";
  }
  HANDLE h = CreateFileA((pkg + "\\Resource\\Setup.inf").c_str(), GENERIC_WRITE, 0, nullptr,
                         CREATE_ALWAYS, 0, nullptr);
  DWORD put = 0;
  WriteFile(h, script.data(), static_cast<DWORD>(script.size()), &put, nullptr);
  CloseHandle(h);
}

// The same work as the script, by the plain system calls; step() runs after each of them.
template <class Step>
void RawInstall(const std::string& root, Step step) {
  const std::string pkg = root + "\\pkg\\src\\", dest = root + "\\dest\\";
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_setup prepare|product|bare|window DIR\n");
    return 2;
  }
  const std::string mode = argv[1], root = argv[2];
  if (mode == "prepare") {
    Prepare(root);
    return 0;
  }
  RemoveTree(root + "\\dest");
  RegDeleteTreeA(HKEY_CURRENT_USER, kRegKey);
  if (mode == "clean") {
    RemoveTree(root);
    return 0;
  }
  CreateDirectoryA((root + "\\dest").c_str(), nullptr);

  LARGE_INTEGER freq, start, end;
  QueryPerformanceFrequency(&freq);
  if (mode == "product") {
    TFormStatus status(nullptr);
    FormStatus = &status;
    status.Show();
    status.Repaint();
    TFormInstaller installer;
    installer.FSetupDir = root + "\\pkg\\";
    installer.FAppDir = root + "\\dest\\";
    installer.FAppDirBare = root + "\\dest";
    QueryPerformanceCounter(&start);
    installer.RunScript();
    QueryPerformanceCounter(&end);
    FormStatus = nullptr;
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
