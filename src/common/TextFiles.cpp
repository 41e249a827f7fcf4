/*
 * Moves whole files between disk and memory and turns each failure into an exception with the full
 * path and the system's message. Reading fills a buffer of the file's size in pieces. Writing goes
 * to a temporary file in the target's folder, which is flushed, closed and only then renamed over
 * the target, so a failed write leaves the old content in place. The string list's load and save
 * rest on these two functions.
 */
#include "TextFiles.h"

#include <windows.h>

#include <algorithm>

#include "Errors.h"
#include "FileUtils.h"
#include "SysFiles.h"

namespace {

// The code comes as a parameter because expanding the name calls the system again, which may
// change the last error.
[[noreturn]] void RaiseOpenError(const std::string& fileName, DWORD code) {
  throw EFOpenError(FormatMsg("Cannot open file \"%s\". %s", ExpandFileName(fileName),
                              SysErrorMessage(code)));
}

[[noreturn]] void RaiseCreateError(const std::string& fileName, DWORD code) {
  throw EFCreateError(FormatMsg("Cannot create file \"%s\". %s", ExpandFileName(fileName),
                                SysErrorMessage(code)));
}

}  // namespace

std::string ExpandFileName(const std::string& fileName) {
  const std::string full = SysGetFullPathName(fileName);
  return full.empty() ? fileName : full;
}

std::string LoadFileText(const std::string& fileName) {
  // Sharing for writing lets a file be read that another program holds open for writing, so its
  // size may change meanwhile.
  THandle file(SysCreateFile(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
  if (!file.Valid()) RaiseOpenError(fileName, GetLastError());
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.Get(), &size)) RaiseOpenError(fileName, GetLastError());
  if (size.QuadPart > 0x7FFFFFFF) RaiseOpenError(fileName, ERROR_NOT_ENOUGH_MEMORY);
  std::string data(static_cast<size_t>(size.QuadPart), '\0');
  size_t done = 0;
  while (done < data.size()) {
    DWORD got = 0;
    // At most 16 MB a call, which also keeps the count within a DWORD: a 40 MB file takes three
    // reads.
    DWORD want = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 24));
    if (!ReadFile(file.Get(), &data[done], want, &got, nullptr)) {
      RaiseOpenError(fileName, GetLastError());
    }
    if (got == 0) break;  // the file shrank while being read
    done += got;
  }
  data.resize(done);
  return data;
}

void TStringList::LoadFromFile(const std::string& fileName) { SetText(LoadFileText(fileName)); }

void TStringList::SaveToFile(const std::string& fileName) const { SaveFileText(fileName, Text()); }

void SaveFileText(const std::string& fileName, const std::string& content) {
  // A read-only file or a folder of that name cannot be written over, whether or not the
  // rename below would manage it (Wine's does).
  const DWORD attributes = SysGetFileAttributes(fileName);
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
    RaiseCreateError(fileName, ERROR_ACCESS_DENIED);
  }
  std::string folder = ExtractFilePath(fileName);
  std::string temp;
  // A bare file name has no folder part, so "." stands in for it. Staying in one folder keeps the
  // rename on one volume.
  if (!SysGetTempFileName(folder.empty() ? "." : folder, "tis", temp)) {
    RaiseCreateError(fileName, GetLastError());
  }
  DWORD error = ERROR_SUCCESS;
  {
    // Opened without sharing, so the handle must be closed before the rename below.
    THandle file(SysCreateFile(temp, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
    if (!file.Valid()) {
      error = GetLastError();
    } else {
      size_t done = 0;
      while (error == ERROR_SUCCESS && done < content.size()) {
        DWORD put = 0;
        DWORD want = static_cast<DWORD>(std::min<size_t>(content.size() - done, 1u << 24));
        // A write that reports success but puts no bytes counts as an error; otherwise the loop
        // would never end.
        if (!WriteFile(file.Get(), content.data() + done, want, &put, nullptr) || put == 0) {
          error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
        }
        done += put;
      }
      if (error == ERROR_SUCCESS && !FlushFileBuffers(file.Get())) error = GetLastError();
      // Closing always happens, but its error is kept only when no earlier one was.
      if (!file.Close() && error == ERROR_SUCCESS) error = GetLastError();
    }
  }
  if (error == ERROR_SUCCESS &&
      !SysMoveFileEx(temp, fileName, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
  }
  if (error != ERROR_SUCCESS) {
    // The error was saved beforehand, so deleting the temporary file cannot replace it.
    SysDeleteFile(temp);
    RaiseCreateError(fileName, error);
  }
}
