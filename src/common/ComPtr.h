// Owners for COM: an interface pointer released in its destructor, and the OLE
// initialisation of the calling thread undone in its destructor. Declared in this order
// (initialisation first) they release everything in the right order also when an error
// passes.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <ole2.h>

#include <string>

#include "Errors.h"

// The platform's error for a failed COM call: the system's text for the result code.
class EOleSysError : public Exception {
public:
  explicit EOleSysError(HRESULT code);
  HRESULT ErrorCode() const { return FErrorCode; }

private:
  HRESULT FErrorCode;
};

// Raises EOleSysError for a failure code; returns quietly for any success code.
void OleCheck(HRESULT result);

// COM on the calling thread (single-threaded apartment), undone only when it succeeded
// (S_FALSE, "already initialised", counts as success and must be balanced too).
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

// Owns one reference to a COM interface. Not copyable, so a reference is released once.
template <class T>
class TComPtr {
public:
  TComPtr() = default;
  ~TComPtr() { Reset(); }
  TComPtr(const TComPtr&) = delete;
  TComPtr& operator=(const TComPtr&) = delete;

  T* Get() const { return FPtr; }
  T* operator->() const { return FPtr; }
  explicit operator bool() const { return FPtr != nullptr; }

  // Releases the reference held so far; the out-parameter form for calls that hand one back.
  T** Receive() {
    Reset();
    return &FPtr;
  }
  void Reset() {
    if (FPtr != nullptr) {
      T* old = FPtr;
      FPtr = nullptr;
      old->Release();
    }
  }

  // Asks the object for another of its interfaces; raises the platform's error when the
  // object does not offer it.
  void QueryFrom(IUnknown* object, REFIID iid) {
    void* found = nullptr;
    OleCheck(object->QueryInterface(iid, &found));
    Reset();
    FPtr = static_cast<T*>(found);
  }

private:
  T* FPtr = nullptr;
};

// OLE on the calling thread for the lifetime of the object. OleUninitialize is called only
// when OleInitialize succeeded: S_FALSE (already initialised on this thread) counts as
// success and must be balanced too, while a failure (such as RPC_E_CHANGED_MODE, when the
// thread is a multithreaded apartment) took no reference that could be given back.
class TOleInit {
public:
  TOleInit() : FResult(OleInitialize(nullptr)) {}
  ~TOleInit() {
    if (SUCCEEDED(FResult)) OleUninitialize();
  }
  TOleInit(const TOleInit&) = delete;
  TOleInit& operator=(const TOleInit&) = delete;

  HRESULT Result() const { return FResult; }

private:
  HRESULT FResult;
};

// Creates a COM object of the class, in-process or as a local server, and takes its
// IUnknown; raises the platform's error when it cannot be created.
void CreateComObject(REFCLSID classId, TComPtr<IUnknown>& object);
