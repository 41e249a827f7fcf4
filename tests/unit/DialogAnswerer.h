// Answers the message boxes that the code under test shows on this thread: a second thread
// waits for each box, records its text and presses the chosen button.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TDialogAnswerer {
public:
  // button: the control id to press (IDYES, IDNO, IDOK).
  explicit TDialogAnswerer(int button) : FButton(button), FThread([this] { Loop(); }) {}
  ~TDialogAnswerer() {
    FStop = true;
    FThread.join();
  }
  TDialogAnswerer(const TDialogAnswerer&) = delete;
  TDialogAnswerer& operator=(const TDialogAnswerer&) = delete;

  // The texts of the boxes answered so far.
  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> hold(FLock);
    return FTexts;
  }

private:
  struct Search {
    DWORD process;
    HWND found;
  };
  static BOOL CALLBACK FindBox(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    char cls[16] = {};
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    GetClassNameA(hwnd, cls, sizeof cls);
    if (pid == search->process && lstrcmpA(cls, "#32770") == 0 && IsWindowVisible(hwnd)) {
      search->found = hwnd;
      return FALSE;
    }
    return TRUE;
  }
  void Loop() {
    while (!FStop) {
      Search search = {GetCurrentProcessId(), nullptr};
      EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
      if (search.found != nullptr) {
        char text[1024] = {};
        GetDlgItemTextA(search.found, 0xFFFF, text, sizeof text);
        {
          std::lock_guard<std::mutex> hold(FLock);
          FTexts.push_back(text);
        }
        HWND button = GetDlgItem(search.found, FButton);
        SendMessageA(button, BM_CLICK, 0, 0);
        // Wait for the box to go before looking for the next one.
        for (int i = 0; i < 500 && IsWindow(search.found) && IsWindowVisible(search.found); ++i) {
          Sleep(10);
        }
      }
      Sleep(20);
    }
  }

  int FButton;
  std::atomic<bool> FStop{false};
  std::mutex FLock;
  std::vector<std::string> FTexts;
  std::thread FThread;
};
