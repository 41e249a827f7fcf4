// Included before GoogleTest's own headers. The compiler's runtime uses Windows' own
// threads and has no std::mutex or std::condition_variable, which GoogleTest's start signal
// for the threads it makes is written with; this is the same signal without them.
#pragma once

#include <atomic>

#define GTEST_HAS_NOTIFICATION_ 1

extern "C" __declspec(dllimport) void __stdcall Sleep(unsigned long milliseconds);

namespace testing {
namespace internal {

class Notification {
public:
  Notification() = default;
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify() { notified_.store(true); }
  void WaitForNotification() {
    while (!notified_.load()) Sleep(1);
  }

private:
  std::atomic<bool> notified_{false};
};

}  // namespace internal
}  // namespace testing
