// For tests that run windows in their own thread: a second thread that answers every message
// box of this process with one button and keeps the texts it saw (read in UTF-16, kept in code
// page 936 for comparing with the program's texts), so a test neither hangs on an unexpected
// box nor misses one.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "TestThread.h"
#include "UiDriver.h"

class TBoxAnswerer {
public:
  explicit TBoxAnswerer(int button = IDOK)
      : FThread([this, button] {
          while (!FStop) {
            HWND box = ui::FindMessageBox(GetCurrentProcessId());
            if (box != nullptr) {
              const std::string text = Cp936Of(ui::MessageBoxText(box));
              {
                TLock::TGuard guard(FLock);
                FTexts.push_back(text);
              }
              ui::AnswerMessageBox(box, button);
              ui::WaitFor([box] { return !IsWindow(box) || !IsWindowVisible(box); }, 5000);
            }
            Sleep(20);
          }
        }) {}
  ~TBoxAnswerer() {
    FStop = true;
    FThread.join();
  }
  TBoxAnswerer(const TBoxAnswerer&) = delete;
  TBoxAnswerer& operator=(const TBoxAnswerer&) = delete;

  std::vector<std::string> Texts() {
    TLock::TGuard guard(FLock);
    return FTexts;
  }

private:
  std::atomic<bool> FStop{false};
  TLock FLock;
  std::vector<std::string> FTexts;
  TThread FThread;
};

// Runs the calling thread's messages until cond holds or timeoutMs pass (for cross-thread
// work that needs this thread's windows to answer).
inline bool PumpUntil(const std::function<bool()>& cond, int timeoutMs = 10000) {
  return ui::WaitFor(
      [&] {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
          TranslateMessage(&msg);
          DispatchMessageA(&msg);
        }
        return cond();
      },
      timeoutMs);
}
