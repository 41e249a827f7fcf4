// The owner of a kernel handle.
#pragma once

#include <windows.h>

// Owns a kernel handle (a file, a process token, ...) and closes it when it goes out of
// scope, so that no exit path, error or not, leaks it. Not copyable.
class THandle {
public:
  explicit THandle(HANDLE h) : h_(h) {}
  ~THandle() { Close(); }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  HANDLE Get() const { return h_; }
  bool Valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  // Closes now; false when the system reports an error (a delayed write that failed).
  bool Close() {
    bool ok = true;
    if (Valid()) ok = CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

private:
  HANDLE h_;
};
