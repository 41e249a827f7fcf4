/*
 * Hands the program's texts to the Windows file functions and turns the names and paths they
 * return back into code page 936. Text of unknown length is fetched through QueryText, which
 * enlarges its buffer and asks again; the program's own file name has a separate loop, as its call
 * reports a short buffer differently. Wide results come back through PathFromSystem, which can
 * fall back to the short name, or through plain WideToCp936. TFindFile keeps a search handle
 * between calls, and Take stores the entry found.
 */
#include "SysFiles.h"

#include "SysText.h"

namespace {

// A wide text of the program, for one call.
inline TWideText W(const std::string& text) { return Cp936ToWide(text); }

// A text the system writes into a buffer: query(buffer, size) returns the length without the
// NUL when it fits, the size needed when it does not, 0 on failure.
template <class Text, class Query>
Text QueryText(Query query) {
  Text buffer(MAX_PATH, typename Text::value_type());
  // Three tries bound the loop, since the text may grow between two calls. Example: a directory of
  // 299 characters makes the first call with 260 return 300, NUL included; the buffer becomes 301
  // and the second call returns 299, which is below 301 and is the final length.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD n = query(&buffer[0], static_cast<DWORD>(buffer.size()));
    if (n == 0) break;
    if (n < buffer.size()) {
      buffer.resize(n);
      return buffer;
    }
    buffer.assign(static_cast<size_t>(n) + 1, typename Text::value_type());
  }
  return Text();
}

// The same for the wide functions, whose buffers are wchar_t.
template <class Query>
TWideText QueryWide(Query query) {
  return QueryText<TWideText>([&](char16_t* b, DWORD n) {
    return query(reinterpret_cast<wchar_t*>(b), n);
  });
}
template <class Query>
std::string QueryAnsi(Query query) {
  return QueryText<std::string>(query);
}

std::string PathFromSystem(const TWideText& path) {
  return path.empty() ? std::string() : SystemPathText(path);
}

}  // namespace

DWORD SysGetFileAttributes(const std::string& path) {
  // The temporary from W lives until the whole call expression ends, so its pointer is valid
  // during the call; kept in a variable beyond this statement it would dangle.
  return WideApi() ? GetFileAttributesW(WStr(W(path))) : GetFileAttributesA(path.c_str());
}

bool SysSetFileAttributes(const std::string& path, DWORD attributes) {
  return (WideApi() ? SetFileAttributesW(WStr(W(path)), attributes)
                    : SetFileAttributesA(path.c_str(), attributes)) != FALSE;
}

HANDLE SysCreateFile(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                     DWORD flags) {
  return WideApi() ? CreateFileW(WStr(W(path)), access, share, nullptr, disposition, flags, nullptr)
                   : CreateFileA(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

bool SysCopyFile(const std::string& source, const std::string& dest, bool failIfExists) {
  return (WideApi() ? CopyFileW(WStr(W(source)), WStr(W(dest)), failIfExists)
                    : CopyFileA(source.c_str(), dest.c_str(), failIfExists)) != FALSE;
}

bool SysMoveFile(const std::string& source, const std::string& dest) {
  return (WideApi() ? MoveFileW(WStr(W(source)), WStr(W(dest)))
                    : MoveFileA(source.c_str(), dest.c_str())) != FALSE;
}

bool SysMoveFileEx(const std::string& source, const std::string& dest, DWORD flags) {
  if (WideApi()) {
    // dest itself is tested for emptiness, because WStr of an empty text is still a non-null
    // pointer and MoveFileEx would take it as a name.
    const TWideText to = W(dest);
    return MoveFileExW(WStr(W(source)), dest.empty() ? nullptr : WStr(to), flags) != FALSE;
  }
  return MoveFileExA(source.c_str(), dest.empty() ? nullptr : dest.c_str(), flags) != FALSE;
}

bool SysDeleteFile(const std::string& path) {
  return (WideApi() ? DeleteFileW(WStr(W(path))) : DeleteFileA(path.c_str())) != FALSE;
}

bool SysCreateDirectory(const std::string& path) {
  return (WideApi() ? CreateDirectoryW(WStr(W(path)), nullptr)
                    : CreateDirectoryA(path.c_str(), nullptr)) != FALSE;
}

bool SysRemoveDirectory(const std::string& path) {
  return (WideApi() ? RemoveDirectoryW(WStr(W(path))) : RemoveDirectoryA(path.c_str())) != FALSE;
}

bool SysSetCurrentDirectory(const std::string& path) {
  return (WideApi() ? SetCurrentDirectoryW(WStr(W(path))) : SetCurrentDirectoryA(path.c_str())) !=
         FALSE;
}

bool SysGetTempFileName(const std::string& folder, const char* prefix, std::string& name) {
  if (WideApi()) {
    wchar_t buffer[MAX_PATH + 1] = {};
    // The number 0 makes the system pick an unused name and create the file, so the caller has a
    // file to delete later. On failure name keeps its old value.
    if (!GetTempFileNameW(WStr(W(folder)), WStr(W(prefix)), 0, buffer)) return false;
    name = WideToCp936(buffer, wcslen(buffer));
    return true;
  }
  char buffer[MAX_PATH + 1] = {};
  if (!GetTempFileNameA(folder.c_str(), prefix, 0, buffer)) return false;
  name = buffer;
  return true;
}

std::string SysGetFullPathName(const std::string& path) {
  if (WideApi()) {
    const TWideText wide = W(path);
    return WideToCp936(QueryWide([&](wchar_t* b, DWORD n) {
      return GetFullPathNameW(WStr(wide), n, b, nullptr);
    }));
  }
  return QueryAnsi([&](char* b, DWORD n) { return GetFullPathNameA(path.c_str(), n, b, nullptr); });
}

std::string SysGetLongPathName(const std::string& path) {
  if (WideApi()) {
    const TWideText wide = W(path);
    return PathFromSystem(
        QueryWide([&](wchar_t* b, DWORD n) { return GetLongPathNameW(WStr(wide), b, n); }));
  }
  return QueryAnsi([&](char* b, DWORD n) { return GetLongPathNameA(path.c_str(), b, n); });
}

std::string SysGetShortPathName(const std::string& path) {
  if (WideApi()) {
    const TWideText wide = W(path);
    return WideToCp936(
        QueryWide([&](wchar_t* b, DWORD n) { return GetShortPathNameW(WStr(wide), b, n); }));
  }
  return QueryAnsi([&](char* b, DWORD n) { return GetShortPathNameA(path.c_str(), b, n); });
}

std::string SysGetTempPath() {
  if (WideApi()) {
    return PathFromSystem(QueryWide([](wchar_t* b, DWORD n) { return GetTempPathW(n, b); }));
  }
  return QueryAnsi([](char* b, DWORD n) { return GetTempPathA(n, b); });
}

std::string SysGetWindowsDirectory() {
  if (WideApi()) {
    return PathFromSystem(QueryWide([](wchar_t* b, DWORD n) { return GetWindowsDirectoryW(b, n); }));
  }
  return QueryAnsi([](char* b, DWORD n) { return GetWindowsDirectoryA(b, n); });
}

std::string SysGetSystemDirectory() {
  if (WideApi()) {
    return PathFromSystem(QueryWide([](wchar_t* b, DWORD n) { return GetSystemDirectoryW(b, n); }));
  }
  return QueryAnsi([](char* b, DWORD n) { return GetSystemDirectoryA(b, n); });
}

std::string SysGetModuleFileName() {
  // The name is cut to the buffer when it does not fit (and then the result equals the size).
  if (WideApi()) {
    TWideText buffer(MAX_PATH, u'\0');
    for (;;) {
      const DWORD n = GetModuleFileNameW(nullptr, WBuf(buffer), static_cast<DWORD>(buffer.size()));
      if (n == 0) return std::string();
      if (n < buffer.size()) return PathFromSystem(buffer.substr(0, n));
      // 260 doubles up to 33280, the first size at or above 32768; a name that does not fit even
      // there gives an empty result.
      if (buffer.size() >= 32768) return std::string();
      buffer.assign(buffer.size() * 2, u'\0');
    }
  }
  char buffer[MAX_PATH * 2];
  const DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  // A result of 520 means the name filled the buffer, so it is dropped instead of returned cut.
  return n < sizeof buffer ? std::string(buffer, n) : std::string();
}

std::string SysGetEnvironmentVariable(const char* name) {
  if (WideApi()) {
    // An unset variable and one with an empty value both give an empty text, as the query returns
    // 0 for either.
    const TWideText wide = W(name);
    return WideToCp936(
        QueryWide([&](wchar_t* b, DWORD n) { return GetEnvironmentVariableW(WStr(wide), b, n); }));
  }
  return QueryAnsi([&](char* b, DWORD n) { return GetEnvironmentVariableA(name, b, n); });
}

std::string SysExpandEnvironmentStrings(const std::string& text) {
  // The result counts the NUL: one less is the text's length.
  if (WideApi()) {
    const TWideText wide = W(text);
    const TWideText out = QueryWide([&](wchar_t* b, DWORD n) {
      const DWORD r = ExpandEnvironmentStringsW(WStr(wide), b, n);
      // QueryText wants the length without the NUL. With n at 260, r = 260 fits and becomes 259; r
      // = 261 does not fit and is passed on as the size needed.
      return r == 0 ? 0 : r <= n ? r - 1 : r;
    });
    // An empty result for a text that was not empty counts as failure, and the text comes back
    // unexpanded.
    return out.empty() && !text.empty() ? text : WideToCp936(out);
  }
  const std::string out = QueryAnsi([&](char* b, DWORD n) {
    const DWORD r = ExpandEnvironmentStringsA(text.c_str(), b, n);
    return r == 0 ? 0 : r <= n ? r - 1 : r;
  });
  return out.empty() && !text.empty() ? text : out;
}

bool SysWriteConsole(HANDLE console, const std::string& text) {
  DWORD mode = 0;
  // GetConsoleMode fails for a file or pipe, so redirected output gives false and the caller can
  // write it another way.
  if (!WideApi() || !GetConsoleMode(console, &mode)) return false;
  const TWideText wide = W(text);
  DWORD written = 0;
  return wide.empty() ||
         WriteConsoleW(console, WStr(wide), static_cast<DWORD>(wide.size()), &written, nullptr) != 0;
}

// Without a match FFound stays false from its initializer. Wildcard patterns can also yield the
// entries "." and "..", which are not filtered here.
TFindFile::TFindFile(const std::string& pattern) {
  if (WideApi()) {
    WIN32_FIND_DATAW data;
    FHandle = FindFirstFileW(WStr(W(pattern)), &data);
    if (FHandle != INVALID_HANDLE_VALUE) Take(&data);
  } else {
    WIN32_FIND_DATAA data;
    FHandle = FindFirstFileA(pattern.c_str(), &data);
    if (FHandle != INVALID_HANDLE_VALUE) Take(&data);
  }
}

TFindFile::~TFindFile() {
  if (FHandle != INVALID_HANDLE_VALUE) FindClose(FHandle);
}

bool TFindFile::Next() {
  // Cleared first, so only a successful Take sets it again; at the end FName and FAttributes still
  // hold the last entry.
  FFound = false;
  if (FHandle == INVALID_HANDLE_VALUE) return false;
  if (WideApi()) {
    WIN32_FIND_DATAW data;
    if (FindNextFileW(FHandle, &data)) Take(&data);
  } else {
    WIN32_FIND_DATAA data;
    if (FindNextFileA(FHandle, &data)) Take(&data);
  }
  return FFound;
}

// data must point to the find record of the width WideApi() selects; the callers branch on the
// same value, which stays fixed for the run.
void TFindFile::Take(const void* data) {
  FFound = true;
  if (WideApi()) {
    const auto* found = static_cast<const WIN32_FIND_DATAW*>(data);
    FName = WideToCp936(found->cFileName, wcslen(found->cFileName));
    FAttributes = found->dwFileAttributes;
  } else {
    const auto* found = static_cast<const WIN32_FIND_DATAA*>(data);
    FName = found->cFileName;
    FAttributes = found->dwFileAttributes;
  }
}
