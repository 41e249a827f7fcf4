// A second thread for tests that work windows while the test's own thread runs a modal
// loop, and a lock for what the two share. The compiler's runtime is built for Windows'
// own threads and has no std::thread, so these wrap the system's primitives.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

class TThread {
public:
  explicit TThread(std::function<void()> work)
      : FWork(new std::function<void()>(std::move(work))) {
    FHandle = CreateThread(nullptr, 0, &TThread::Run, FWork.get(), 0, nullptr);
    if (FHandle == nullptr) throw std::runtime_error("CreateThread failed");
  }
  TThread(TThread&& other) noexcept
      : FWork(std::move(other.FWork)), FHandle(std::exchange(other.FHandle, nullptr)) {}
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;
  TThread& operator=(TThread&&) = delete;
  ~TThread() { join(); }

  // Waits until the work has returned; does nothing the second time.
  void join() {
    if (FHandle == nullptr) return;
    WaitForSingleObject(FHandle, INFINITE);
    CloseHandle(FHandle);
    FHandle = nullptr;
  }

private:
  static DWORD WINAPI Run(LPVOID work) {
    (*static_cast<std::function<void()>*>(work))();
    return 0;
  }

  std::unique_ptr<std::function<void()>> FWork;
  HANDLE FHandle = nullptr;
};

class TLock {
public:
  TLock() { InitializeCriticalSection(&FSection); }
  ~TLock() { DeleteCriticalSection(&FSection); }
  TLock(const TLock&) = delete;
  TLock& operator=(const TLock&) = delete;

  // Holds the lock for as long as the guard lives.
  class TGuard {
  public:
    explicit TGuard(TLock& lock) : FLock(lock) { EnterCriticalSection(&FLock.FSection); }
    ~TGuard() { LeaveCriticalSection(&FLock.FSection); }
    TGuard(const TGuard&) = delete;
    TGuard& operator=(const TGuard&) = delete;

  private:
    TLock& FLock;
  };

private:
  CRITICAL_SECTION FSection;
};
