// A packed installer's unpacking, shared by the programs that can stand at the front of a
// packed file (setupfront, which is Setup itself, and setupstub, which starts a Setup.exe):
// the archive found after the program's own sections and checked, a private folder made
// under the temporary folder with a DACL of its own, the first stream's entries (the Resource
// folder and the first pages' texts) unpacked into it and registered for deletion at the next
// restart, and the rest unpacked on a thread that holds a mutex the wizard's Install press
// waits for.
//
// No C++ exceptions or library (the stub has neither), wide functions throughout (any system
// locale); USER32 and ADVAPI32 are called, which both programs delay-load.
#pragma once

#include <windows.h>

#include "PackDecode.h"
#include "PackFormat.h"

namespace unpack {

// Exit codes of the unpacking's own failures; otherwise the code is the wizard's.
const int kExitDamaged = 2;  // not a complete, intact packed installer: nothing extracted
const int kExitUnpack = 3;   // the files could not be unpacked (full disk ...): nothing left

// Longest path of the private folder and of an extracted file: the wizard works with paths
// of at most MAX_PATH characters.
const DWORD kPath = MAX_PATH;

// The caption of the unpacking's message boxes.
extern const wchar_t kCaption[];

// An error box; text may hold one %u for code.
void Box(const wchar_t* text, DWORD code = 0);

void* HeapBlock(size_t size);
void HeapRelease(void* block);

// Owner of a kernel handle.
class THandle {
public:
  explicit THandle(HANDLE handle = INVALID_HANDLE_VALUE) : FHandle(handle) {}
  ~THandle() { Close(); }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  HANDLE Get() const { return FHandle; }
  bool Valid() const { return FHandle != INVALID_HANDLE_VALUE && FHandle != nullptr; }
  void Reset(HANDLE handle) {
    Close();
    FHandle = handle;
  }
  bool Close() {
    const bool ok = !Valid() || CloseHandle(FHandle);
    FHandle = INVALID_HANDLE_VALUE;
    return ok;
  }

private:
  HANDLE FHandle;
};

// Owner of a heap block.
class TBlock {
public:
  explicit TBlock(size_t size) : FData(static_cast<uint8_t*>(HeapBlock(size ? size : 1))) {}
  ~TBlock() {
    if (FData) HeapRelease(FData);
  }
  TBlock(const TBlock&) = delete;
  TBlock& operator=(const TBlock&) = delete;
  uint8_t* Get() const { return FData; }

private:
  uint8_t* FData;
};

// The installer's own file and its archive's header, checked.
struct TArchive {
  THandle File;
  uint64_t Start = 0;
  TPackHeader Header;
};

// Opens the program's own file and checks the archive: where it lies (from the end of the
// last section up to the certificate table, never after it), its header, the first stream's
// digest over every byte of it (the rest stream's is checked before the rest is unpacked).
// Writing to the file is refused while it is open, so what was checked is what is unpacked.
// NotPacked when nothing at all follows the sections (a program that carries no archive);
// any other bytes there that are no intact archive are Damaged.
TPackError OpenArchive(TArchive& archive);

// The folder to make the private folder in, with a trailing backslash (see Unpack.cpp).
bool ChooseBase(wchar_t* base);

// Makes the private folder "tvk-" + 16 hexadecimal digits, with its DACL; the Win32 error.
DWORD MakePrivateFolder(wchar_t* folder);

// Removes a folder and everything in it; links inside are removed, never followed.
bool RemoveTree(const wchar_t* folder);
// The same with a few tries over five seconds (a file may be held for a moment).
void RemoveTreeWithRetries(const wchar_t* folder);

// The full path of an entry in the folder; false when it is longer than the wizard's paths.
bool EntryPath(const wchar_t* folder, const TPackEntry& entry, wchar_t* path);

// Creates each entry in the private folder: folders and files made new (never opened when
// they exist: the table names each once). Stops with ERROR_CANCELLED once *cancel is set.
class TFolderSink : public IPackSink {
public:
  explicit TFolderSink(const wchar_t* folder, volatile LONG* cancel = nullptr) : FFolder(folder), FCancel(cancel) {}

  bool Folder(const TPackEntry& entry) override;
  bool BeginFile(const TPackEntry& entry) override;
  bool Write(const uint8_t* data, size_t size) override;
  bool EndFile() override { return FFile.Close() ? true : Fail(GetLastError()); }

  DWORD Error() const { return FError; }
  void CloseOpenFile() { FFile.Close(); }

private:
  bool Fail(DWORD error) {
    FError = error ? error : ERROR_WRITE_FAULT;
    return false;
  }
  bool Cancelled() const { return FCancel != nullptr && *FCancel != 0; }
  const wchar_t* FFolder;
  volatile LONG* FCancel;
  THandle FFile;
  DWORD FError = ERROR_SUCCESS;
};

// Every entry of the table, then the folders from the deepest up, then the private folder
// itself, deleted at the next restart.
void DeleteAtRestart(const wchar_t* folder, const TPackHeader& header, const uint8_t* table);

// The rest of the package, unpacked on a thread of its own while the wizard shows its first
// pages. The thread holds the mutex "Local\<folder name>-unpacking" from before the wizard
// starts until every file is out: released when all came out intact; when the rest stream's
// digest differs, its data is damaged or a file cannot be written, the thread ends without
// releasing it, and the wizard's wait finds it abandoned and refuses to install.
class TRestJob {
public:
  TRestJob(const TArchive& archive, const wchar_t* folder) : FArchive(archive), FFolder(folder) {}
  ~TRestJob() { Stop(); }
  TRestJob(const TRestJob&) = delete;
  TRestJob& operator=(const TRestJob&) = delete;

  // Starts the thread on the decoded table and waits until it holds the mutex; false when
  // either cannot be had. The thread unpacks nothing until Go (or five seconds have passed
  // without it): the wizard's first page is not kept waiting by it.
  // With restartList, the thread first writes the restart's list (DeleteAtRestart).
  bool Start(const uint8_t* table, bool restartList = false);
  // Lets the thread unpack.
  void Go();
  // Stops the unpacking where it is (the wizard has ended) and waits for the thread.
  void Stop();
  // Unpacks the rest on the calling thread (when no thread could be started).
  bool RunHere(const uint8_t* table) {
    FTable = table;
    return Unpack();
  }

private:
  static DWORD WINAPI Main(void* self);
  // The rest stream's digest over every byte of it, then its files.
  bool Unpack();

  const TArchive& FArchive;
  const uint8_t* FTable = nullptr;
  const wchar_t* FFolder;
  wchar_t FMutexName[64] = {};
  THandle FReady;
  THandle FGo;
  THandle FThread;
  THandle FMutex;
  volatile LONG FCancel = 0;
  bool FRestartList = false;
};

// The whole unpacking of a packed installer, as its front program runs it: Prepare before
// the wizard, Go once its first page waits for the user, Finish after it.
class TPackedRun {
public:
  TPackedRun() { FFolder[0] = 0; }
  ~TPackedRun() { Finish(); }
  TPackedRun(const TPackedRun&) = delete;
  TPackedRun& operator=(const TPackedRun&) = delete;

  // Prepare's answer for the wizard's own program when its file carries no archive.
  static const int kNotPacked = -1;

  // Opens and checks the archive, makes the private folder, unpacks the first entries,
  // registers everything for deletion at the restart and starts the rest's thread (or
  // unpacks the rest here when no thread can). 0 when the wizard may start; otherwise the
  // program's exit code, after the failure's message box, with nothing left behind.
  // wizardHere: the program is the wizard itself (setupfront). Without an archive it is then
  // a plain Setup.exe (kNotPacked; for the stub, a damaged file). And as nothing from the
  // folder runs before the wizard's Install press, the rest's thread writes the restart's
  // list once Go has come, before it unpacks (for thousands of files the list takes a while
  // to write, and the first page need not wait for it).
  int Prepare(bool wizardHere);
  // The private folder (no trailing backslash) and its name alone.
  const wchar_t* Folder() const { return FFolder; }
  const wchar_t* FolderName() const;
  // True while the rest's thread holds the mutex that the wizard's Install press waits for.
  bool RestPending() const { return FRestPending; }
  // Lets the rest's thread unpack.
  void Go() { FRest.Go(); }
  // Stops the rest's thread if it still runs, closes the archive and removes the folder.
  void Finish();

private:
  TArchive FArchive;
  uint8_t* FTable = nullptr;
  wchar_t FFolder[kPath + 1];
  TRestJob FRest{FArchive, FFolder};
  bool FRestPending = false;
  bool FMade = false;
};

}  // namespace unpack
