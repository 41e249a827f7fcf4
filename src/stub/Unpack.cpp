#include "Unpack.h"

#include <ntsecapi.h>

namespace unpack {

const wchar_t kCaption[] = L"Tavrick 安装程序";

namespace {

const wchar_t kDamaged[] = L"安装程序已损坏或不完整，无法安装。\n请重新获取安装程序后再试。";
const wchar_t kDiskFull[] = L"磁盘空间不足，无法解压安装文件。\n请释放临时文件夹所在磁盘的空间后再试。";
const wchar_t kNoMemory[] = L"内存不足，无法解压安装文件。";
const wchar_t kUnpackFailed[] = L"无法解压安装文件（错误 %u）。";
const wchar_t kNoFolder[] = L"无法创建临时文件夹（错误 %u）。";

size_t Length(const wchar_t* text) { return static_cast<size_t>(lstrlenW(text)); }

// Appends text to a path buffer of kPath characters; false when it does not fit.
bool Append(wchar_t* path, const wchar_t* text) {
  if (Length(path) + Length(text) >= kPath) return false;
  lstrcatW(path, text);
  return true;
}

bool ReadAt(HANDLE file, uint64_t offset, void* buffer, DWORD size) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) return false;
  uint8_t* p = static_cast<uint8_t*>(buffer);
  while (size > 0) {
    DWORD got = 0;
    if (!ReadFile(file, p, size, &got, nullptr) || got == 0) return false;
    p += got;
    size -= got;
  }
  return true;
}

}  // namespace

void Box(const wchar_t* text, DWORD code) {
  wchar_t message[256];
  wsprintfW(message, text, static_cast<unsigned>(code));
  MessageBoxW(nullptr, message, kCaption, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void* HeapBlock(size_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }
void HeapRelease(void* block) { HeapFree(GetProcessHeap(), 0, block); }

TPackError OpenArchive(TArchive& archive) {
  wchar_t self[kPath + 1];
  const DWORD n = GetModuleFileNameW(nullptr, self, kPath + 1);
  if (n == 0 || n > kPath) return TPackError::Read;
  archive.File.Reset(CreateFileW(self, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  LARGE_INTEGER size;
  if (!archive.File.Valid() || !GetFileSizeEx(archive.File.Get(), &size)) return TPackError::Read;
  const uint64_t fileSize = static_cast<uint64_t>(size.QuadPart);
  const DWORD kHead = 4096;
  TBlock head(kHead);
  if (!head.Get()) return TPackError::Memory;
  const DWORD headSize = fileSize < kHead ? static_cast<DWORD>(fileSize) : kHead;
  uint64_t limit = 0;
  if (!ReadAt(archive.File.Get(), 0, head.Get(), headSize) ||
      !LocatePackRegion(head.Get(), headSize, fileSize, archive.Start, limit))
    return TPackError::Damaged;
  if (limit == archive.Start) return TPackError::NotPacked;
  // Bytes after the program that are no archive's header: a file cut short or changed.
  uint8_t header[kPackHeaderSize];
  if (limit - archive.Start < kPackHeaderSize || !ReadAt(archive.File.Get(), archive.Start, header, sizeof header))
    return TPackError::Damaged;
  const TPackError error = ParsePackHeader(header, limit - archive.Start, archive.Header);
  if (error != TPackError::None) return TPackError::Damaged;
  TPackDigest digest(header);
  TBlock buffer(1 << 16);
  if (!buffer.Get()) return TPackError::Memory;
  uint64_t left = archive.Header.StreamSize;
  uint64_t at = archive.Start + kPackHeaderSize;
  while (left > 0) {
    const DWORD piece = left < (1 << 16) ? static_cast<DWORD>(left) : (1 << 16);
    if (!ReadAt(archive.File.Get(), at, buffer.Get(), piece)) return TPackError::Damaged;
    digest.Update(buffer.Get(), piece);
    at += piece;
    left -= piece;
  }
  return digest.Matches(archive.Header.Digest) ? TPackError::None : TPackError::Damaged;
}

namespace {

// True when every character of the path has a character in code page 936, the code page
// the wizard works in.
bool FitsCodePage936(const wchar_t* path) {
  // Converted for real and back: Wine reports no lost character when only asked for the
  // length, and a best fit ("ß" as "s") would come back as another path.
  char bytes[2 * kPath + 2];
  wchar_t back[kPath + 1];
  BOOL lost = FALSE;
  const int n = WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, path, -1, bytes, sizeof bytes, nullptr, &lost);
  if (n <= 0 || lost) return false;
  const int m = MultiByteToWideChar(936, 0, bytes, -1, back, kPath + 1);
  return m > 0 && lstrcmpW(back, path) == 0;
}

}  // namespace

// The folder to make the private folder in, with a trailing backslash: the temporary
// folder; its short form when its long one has characters code page 936 cannot hold (a
// user name such as "Straße"); failing that the Windows folder's Temp, which the elevated
// program may use.
bool ChooseBase(wchar_t* base) {
  wchar_t temp[kPath + 1];
  const DWORD n = GetTempPathW(kPath + 1, temp);
  if (n > 0 && n <= kPath) {
    if (FitsCodePage936(temp)) {
      lstrcpyW(base, temp);
      return true;
    }
    wchar_t shortPath[kPath + 1];
    const DWORD s = GetShortPathNameW(temp, shortPath, kPath + 1);
    if (s > 0 && s <= kPath && FitsCodePage936(shortPath)) {
      lstrcpyW(base, shortPath);
      return true;
    }
  }
  const UINT w = GetWindowsDirectoryW(base, kPath);
  if (w == 0 || w >= kPath - 8) return false;
  if (base[w - 1] != L'\\') lstrcatW(base, L"\\");
  lstrcatW(base, L"Temp\\");
  CreateDirectoryW(base, nullptr);
  return FitsCodePage936(base);
}

namespace {

// The private folder's security: administrators and SYSTEM full control, the user who
// started the installer read and execute, nothing inherited from the temporary folder (where
// other programs of the user could otherwise change the files before the wizard reads them).
class TFolderSecurity {
public:
  TFolderSecurity() {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0,
                                  0, 0, 0, &FAdmins) ||
        !AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &FSystem))
      return;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    THandle owned(token);
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenUser, FUser, sizeof FUser, &size)) return;
    PSID user = reinterpret_cast<TOKEN_USER*>(FUser)->User.Sid;
    const DWORD aceBase = sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD);
    const DWORD aclSize = sizeof(ACL) + 3 * aceBase + GetLengthSid(FAdmins) + GetLengthSid(FSystem) +
                          GetLengthSid(user);
    if (aclSize > sizeof FAcl) return;
    PACL acl = reinterpret_cast<PACL>(FAcl);
    const DWORD inherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    if (!InitializeAcl(acl, sizeof FAcl, ACL_REVISION) ||
        !AddAccessAllowedAceEx(acl, ACL_REVISION, inherit, FILE_ALL_ACCESS, FAdmins) ||
        !AddAccessAllowedAceEx(acl, ACL_REVISION, inherit, FILE_ALL_ACCESS, FSystem) ||
        !AddAccessAllowedAceEx(acl, ACL_REVISION, inherit, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, user) ||
        !InitializeSecurityDescriptor(&FDescriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&FDescriptor, TRUE, acl, FALSE) ||
        !SetSecurityDescriptorControl(&FDescriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
      return;
    FAttributes.nLength = sizeof FAttributes;
    FAttributes.lpSecurityDescriptor = &FDescriptor;
    FAttributes.bInheritHandle = FALSE;
    FReady = true;
  }
  ~TFolderSecurity() {
    if (FAdmins) FreeSid(FAdmins);
    if (FSystem) FreeSid(FSystem);
  }
  TFolderSecurity(const TFolderSecurity&) = delete;
  TFolderSecurity& operator=(const TFolderSecurity&) = delete;

  SECURITY_ATTRIBUTES* Attributes() { return FReady ? &FAttributes : nullptr; }

private:
  PSID FAdmins = nullptr;
  PSID FSystem = nullptr;
  alignas(8) uint8_t FUser[256];
  alignas(8) uint8_t FAcl[512];
  SECURITY_DESCRIPTOR FDescriptor;
  SECURITY_ATTRIBUTES FAttributes;
  bool FReady = false;
};

}  // namespace

// Makes the private folder: a random name from the system's cryptographic generator, created
// fresh (an existing folder of that name is never used: another name is drawn).
DWORD MakePrivateFolder(wchar_t* folder) {
  wchar_t base[kPath + 1];
  if (!ChooseBase(base)) return ERROR_PATH_NOT_FOUND;
  TFolderSecurity security;
  if (!security.Attributes()) return GetLastError() ? GetLastError() : ERROR_ACCESS_DENIED;
  for (int attempt = 0; attempt < 16; ++attempt) {
    uint8_t random[8];
    if (!RtlGenRandom(random, sizeof random)) return ERROR_GEN_FAILURE;
    wchar_t name[32] = L"tvk-";
    for (int i = 0; i < 8; ++i) {
      name[4 + 2 * i] = L"0123456789abcdef"[random[i] >> 4];
      name[5 + 2 * i] = L"0123456789abcdef"[random[i] & 15];
    }
    name[20] = 0;
    lstrcpyW(folder, base);
    if (!Append(folder, name)) return ERROR_FILENAME_EXCED_RANGE;
    if (CreateDirectoryW(folder, security.Attributes())) return ERROR_SUCCESS;
    const DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS) return error;
  }
  return ERROR_ALREADY_EXISTS;
}

// Removes a folder and everything in it; links inside are removed, never followed.
bool RemoveTree(const wchar_t* folder) {
  wchar_t pattern[kPath + 4];
  lstrcpyW(pattern, folder);
  if (!Append(pattern, L"\\*")) return false;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern, &data);
  bool ok = true;
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (lstrcmpW(data.cFileName, L".") == 0 || lstrcmpW(data.cFileName, L"..") == 0) continue;
      wchar_t path[kPath + 1];
      lstrcpyW(path, folder);
      if (!Append(path, L"\\") || !Append(path, data.cFileName)) {
        ok = false;
        continue;
      }
      const DWORD attributes = data.dwFileAttributes;
      if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY);
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        ok = RemoveTree(path) && ok;
      } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        ok = RemoveDirectoryW(path) && ok;
      } else {
        ok = DeleteFileW(path) && ok;
      }
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  return RemoveDirectoryW(folder) && ok;
}

// A file still in use (a scanner, a program started from the folder) may hold it for a
// moment after the wizard has ended: a few tries.
void RemoveTreeWithRetries(const wchar_t* folder) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (RemoveTree(folder) || GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES) return;
    Sleep(250);
  }
}

namespace {

// The compressed stream, read on from where the archive's header ends.
class TStreamSource : public IPackSource {
public:
  explicit TStreamSource(HANDLE file) : FFile(file) {}
  bool Read(uint8_t* buffer, size_t size, size_t& got) override {
    DWORD n = 0;
    const BOOL ok = ReadFile(FFile, buffer, static_cast<DWORD>(size), &n, nullptr);
    got = n;
    return ok != FALSE;
  }

private:
  HANDLE FFile;
};

}  // namespace

bool EntryPath(const wchar_t* folder, const TPackEntry& entry, wchar_t* path) {
  const size_t base = Length(folder);
  if (base + 1 + entry.NameLength >= kPath) return false;
  lstrcpyW(path, folder);
  path[base] = L'\\';
  for (size_t i = 0; i < entry.NameLength; ++i) path[base + 1 + i] = static_cast<wchar_t>(entry.NameUnit(i));
  path[base + 1 + entry.NameLength] = 0;
  return true;
}

bool TFolderSink::Folder(const TPackEntry& entry) {
  if (Cancelled()) return Fail(ERROR_CANCELLED);
  wchar_t path[kPath + 1];
  if (!EntryPath(FFolder, entry, path)) return Fail(ERROR_FILENAME_EXCED_RANGE);
  return CreateDirectoryW(path, nullptr) ? true : Fail(GetLastError());
}

bool TFolderSink::BeginFile(const TPackEntry& entry) {
  if (Cancelled()) return Fail(ERROR_CANCELLED);
  wchar_t path[kPath + 1];
  if (!EntryPath(FFolder, entry, path)) return Fail(ERROR_FILENAME_EXCED_RANGE);
  FFile.Reset(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  return FFile.Valid() ? true : Fail(GetLastError());
}

bool TFolderSink::Write(const uint8_t* data, size_t size) {
  if (Cancelled()) return Fail(ERROR_CANCELLED);
  while (size > 0) {
    DWORD put = 0;
    const DWORD piece = size < (1u << 20) ? static_cast<DWORD>(size) : (1u << 20);
    if (!WriteFile(FFile.Get(), data, piece, &put, nullptr) || put == 0) return Fail(GetLastError());
    data += put;
    size -= put;
  }
  return true;
}

namespace {

// The restart's list of files to delete (what MoveFileEx with MOVEFILE_DELAY_UNTIL_REBOOT
// records): pairs of "\??\<path>" and an empty new name, then an empty string.
const wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kPendingRenames[] = L"PendingFileRenameOperations";

class TRestartList {
public:
  explicit TRestartList(size_t room) : FBlock(room * sizeof(wchar_t)), FRoom(room) {}
  wchar_t* Data() const { return reinterpret_cast<wchar_t*>(FBlock.Get()); }
  size_t Used() const { return FUsed; }
  // A path and its empty new name; false when the room is used up.
  bool Add(const wchar_t* path) {
    const size_t length = Length(path);
    if (!Data() || FUsed + length + 6 > FRoom) return false;
    lstrcpyW(Data() + FUsed, L"\\??\\");
    lstrcpyW(Data() + FUsed + 4, path);
    FUsed += 4 + length + 1;
    Data()[FUsed++] = 0;
    return true;
  }

private:
  TBlock FBlock;
  size_t FRoom;
  size_t FUsed = 0;
};

}  // namespace

// Every extracted file, then the folders from the deepest up, then the private folder itself,
// is deleted at the next restart: what removing the folder afterwards cannot do (the machine
// turned off while the wizard runs), the restart does. The list is written once, as
// MoveFileEx would write it entry by entry: for a package of thousands of files one entry at
// a time rewrote the whole growing list each time, which took seconds.
void DeleteAtRestart(const wchar_t* folder, const TPackHeader& header, const uint8_t* table) {
  TPackEntry entry;
  wchar_t path[kPath + 1];
  const size_t base = Length(folder);
  size_t room = base + 8;
  uint32_t folders = 0;
  TPackTable count(table, header.TableSize, header.EntryCount);
  while (count.Next(entry)) {
    room += base + entry.NameLength + 8;
    folders += entry.Kind == peFolder;
  }
  TRestartList list(room);
  TPackTable files(table, header.TableSize, header.EntryCount);
  while (files.Next(entry)) {
    if (entry.Kind == peFile && EntryPath(folder, entry, path)) list.Add(path);
  }
  // Folders come before their contents in the table: taken in reverse, each comes after
  // everything inside it.
  TBlock folderList(folders * sizeof(TPackEntry));
  TPackEntry* entries = reinterpret_cast<TPackEntry*>(folderList.Get());
  if (entries != nullptr) {
    uint32_t n = 0;
    TPackTable walk(table, header.TableSize, header.EntryCount);
    while (walk.Next(entry)) {
      if (entry.Kind == peFolder) entries[n++] = entry;
    }
    while (n > 0) {
      if (EntryPath(folder, entries[--n], path)) list.Add(path);
    }
  }
  list.Add(folder);

  HKEY key = nullptr;
  if (list.Used() == 0 || RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                                        &key) != ERROR_SUCCESS)
    return;
  // The list so far, up to its end (the first pair whose path is empty), then ours.
  DWORD type = 0, bytes = 0;
  if (RegQueryValueExW(key, kPendingRenames, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS || type != REG_MULTI_SZ)
    bytes = 0;
  const size_t old = bytes / sizeof(wchar_t);
  TBlock data((old + list.Used() + 2) * sizeof(wchar_t));
  wchar_t* all = reinterpret_cast<wchar_t*>(data.Get());
  if (all != nullptr) {
    size_t kept = 0;
    if (old > 0 && RegQueryValueExW(key, kPendingRenames, nullptr, &type, reinterpret_cast<BYTE*>(all), &bytes) ==
                       ERROR_SUCCESS) {
      const size_t units = bytes / sizeof(wchar_t);
      size_t at = 0;
      for (;;) {
        size_t from = at;
        while (from < units && all[from] != 0) ++from;
        if (from >= units || from == at) break;  // the end, or a list cut short
        size_t to = from + 1;
        while (to < units && all[to] != 0) ++to;
        if (to >= units) break;
        at = to + 1;
        kept = at;
      }
    }
    for (size_t i = 0; i < list.Used(); ++i) all[kept + i] = list.Data()[i];
    all[kept + list.Used()] = 0;
    RegSetValueExW(key, kPendingRenames, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(all),
                   static_cast<DWORD>((kept + list.Used() + 1) * sizeof(wchar_t)));
  }
  RegCloseKey(key);
}

bool TRestJob::Start(const uint8_t* table, bool restartList) {
  FTable = table;
  FRestartList = restartList;
  const wchar_t* name = FFolder + Length(FFolder);
  while (name > FFolder && name[-1] != L'\\') --name;
  lstrcpyW(FMutexName, L"Local\\");
  if (Length(name) > 40) return false;
  lstrcatW(FMutexName, name);
  lstrcatW(FMutexName, L"-unpacking");
  FReady.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  FGo.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!FReady.Valid() || !FGo.Valid()) return false;
  FThread.Reset(CreateThread(nullptr, 0, Main, this, 0, nullptr));
  if (!FThread.Valid()) return false;
  // The wizard's windows come first when the processors are busy.
  SetThreadPriority(FThread.Get(), THREAD_PRIORITY_BELOW_NORMAL);
  WaitForSingleObject(FReady.Get(), INFINITE);
  if (FMutex.Valid()) return true;
  WaitForSingleObject(FThread.Get(), INFINITE);
  FThread.Close();
  return false;
}

void TRestJob::Go() {
  if (FGo.Valid()) SetEvent(FGo.Get());
}

void TRestJob::Stop() {
  InterlockedExchange(&FCancel, 1);
  Go();
  if (FThread.Valid()) WaitForSingleObject(FThread.Get(), INFINITE);
  FThread.Close();
  FMutex.Close();
}

DWORD WINAPI TRestJob::Main(void* self) {
  TRestJob& job = *static_cast<TRestJob*>(self);
  HANDLE mutex = CreateMutexW(nullptr, TRUE, job.FMutexName);
  // A mutex of that name made by someone else is never taken for ours.
  if (mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    mutex = nullptr;
  }
  job.FMutex.Reset(mutex);
  SetEvent(job.FReady.Get());
  if (mutex == nullptr) return 1;
  // Go comes once the wizard's first page waits for the user; should it not come (a wizard
  // that never gets so far), the unpacking starts anyway, so that the Install press is never
  // left waiting for nothing.
  WaitForSingleObject(job.FGo.Get(), 5000);
  if (job.FRestartList && !job.FCancel) DeleteAtRestart(job.FFolder, job.FArchive.Header, job.FTable);
  if (!job.Unpack()) return 1;  // the mutex is left to be abandoned
  ReleaseMutex(mutex);
  return 0;
}

bool TRestJob::Unpack() {
  const TPackHeader& header = FArchive.Header;
  const HANDLE file = FArchive.File.Get();
  const uint64_t restAt = FArchive.Start + kPackHeaderSize + header.StreamSize;
  TBlock buffer(1 << 16);
  if (!buffer.Get()) return false;
  TPackDigest digest;
  uint64_t left = header.RestStreamSize, at = restAt;
  while (left > 0) {
    if (FCancel) return false;
    const DWORD piece = left < (1 << 16) ? static_cast<DWORD>(left) : (1 << 16);
    if (!ReadAt(file, at, buffer.Get(), piece)) return false;
    digest.Update(buffer.Get(), piece);
    at += piece;
    left -= piece;
  }
  if (!digest.Matches(header.RestDigest)) return false;
  LARGE_INTEGER restStart;
  restStart.QuadPart = static_cast<LONGLONG>(restAt);
  if (!SetFilePointerEx(file, restStart, nullptr, FILE_BEGIN)) return false;
  TFolderSink sink(FFolder, &FCancel);
  TStreamSource source(file);
  const TPackAllocator allocator = {HeapBlock, HeapRelease};
  const TPackError error = DecodePackRest(header, FTable, source, sink, allocator);
  sink.CloseOpenFile();
  return error == TPackError::None;
}

int TPackedRun::Prepare(bool wizardHere) {
  TPackError error = OpenArchive(FArchive);
  const TPackHeader& header = FArchive.Header;
  if (error == TPackError::NotPacked && wizardHere) {
    FArchive.File.Close();
    return kNotPacked;
  }
  if (error == TPackError::Memory) {
    Box(kNoMemory);
    return kExitUnpack;
  }
  if (error != TPackError::None) {
    Box(kDamaged);
    return kExitDamaged;
  }

  const DWORD made = MakePrivateFolder(FFolder);
  if (made != ERROR_SUCCESS) {
    FFolder[0] = 0;
    Box(kNoFolder, made);
    return kExitUnpack;
  }
  FMade = true;
  TFolderSink sink(FFolder);
  TStreamSource source(FArchive.File.Get());
  LARGE_INTEGER streamStart;
  streamStart.QuadPart = static_cast<LONGLONG>(FArchive.Start + kPackHeaderSize);
  const TPackAllocator allocator = {HeapBlock, HeapRelease};
  // The table is checked whole before the first entry is created; then the first entries.
  error = SetFilePointerEx(FArchive.File.Get(), streamStart, nullptr, FILE_BEGIN)
              ? DecodePackFirst(header, source, sink, allocator, &FTable)
              : TPackError::Read;
  if (error != TPackError::None) {
    sink.CloseOpenFile();
    Finish();
    const DWORD code = sink.Error();
    const bool damaged = error == TPackError::Damaged || error == TPackError::BadName;
    if (error == TPackError::Memory) Box(kNoMemory);
    else if (damaged) Box(kDamaged);
    else if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL) Box(kDiskFull);
    else Box(kUnpackFailed, code ? code : GetLastError());
    return damaged ? kExitDamaged : kExitUnpack;
  }
  // The rest while the wizard shows its first pages; unpacked first, as one piece, when no
  // thread can do it. The restart's list comes before anything else runs.
  if (header.FirstEntries < header.EntryCount) FRestPending = FRest.Start(FTable, wizardHere);
  if (!FRestPending || !wizardHere) DeleteAtRestart(FFolder, header, FTable);
  if (header.FirstEntries < header.EntryCount) {
    if (!FRestPending && !FRest.RunHere(FTable)) {
      Finish();
      Box(kDamaged);
      return kExitDamaged;
    }
  }
  return 0;
}

const wchar_t* TPackedRun::FolderName() const {
  const wchar_t* name = FFolder + Length(FFolder);
  while (name > FFolder && name[-1] != L'\\') --name;
  return name;
}

void TPackedRun::Finish() {
  FRest.Stop();
  FRestPending = false;
  if (FTable != nullptr) HeapRelease(FTable);
  FTable = nullptr;
  FArchive.File.Close();
  if (FMade) RemoveTreeWithRetries(FFolder);
  FMade = false;
}

}  // namespace unpack
