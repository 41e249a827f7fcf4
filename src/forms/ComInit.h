// Owners for COM: the initialisation of the calling thread, undone only when it succeeded
// (S_FALSE, "already initialised", counts as success and must be balanced too), and an
// interface pointer released with its owner.
#pragma once

#include <objbase.h>

class TComInit {
public:
  TComInit() : ok_(SUCCEEDED(CoInitialize(nullptr))) {}
  ~TComInit() {
    if (ok_) CoUninitialize();
  }
  TComInit(const TComInit&) = delete;
  TComInit& operator=(const TComInit&) = delete;
  bool Ok() const { return ok_; }

private:
  bool ok_;
};

template <class T>
class TComPtr {
public:
  TComPtr() = default;
  ~TComPtr() { Reset(); }
  TComPtr(const TComPtr&) = delete;
  TComPtr& operator=(const TComPtr&) = delete;
  TComPtr(TComPtr&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  TComPtr& operator=(TComPtr&& other) noexcept {
    if (this != &other) {
      Reset();
      p_ = other.p_;
      other.p_ = nullptr;
    }
    return *this;
  }

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For functions that hand out a new reference: releases the one held first.
  T** Put() {
    Reset();
    return &p_;
  }
  void Reset() {
    if (p_ != nullptr) p_->Release();
    p_ = nullptr;
  }

private:
  T* p_ = nullptr;
};
