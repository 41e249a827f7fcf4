// The install record: what Setup.exe keeps of an installation where only administrators can
// write (a value under HKEY_LOCAL_MACHINE), so that the uninstaller trusts Uninst.log, a file
// in a folder that others may be able to write, no further than the record allows. It holds
// the log's digest and size, the folders and registry keys the installation created on the
// way without naming them in the log, and every registry value the script wrote, with its
// earlier type and bytes when it overwrote one. Portable: text in, text out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A registry value the script wrote: where, and what it held before (Existed false: nothing).
struct TRecordedValue {
  std::string RootName;  // one of the five root names
  std::string KeyPath;   // backslashes folded, none at either end
  std::string Name;      // "" is the default value
  bool Existed = false;
  uint32_t Type = 0;     // the earlier type and bytes, as the system handed them out
  std::string Data;
};

struct TInstallRecord {
  std::string LogDigest;  // SHA-256 of Uninst.log's bytes, 64 lower-case hex digits
  uint64_t LogSize = 0;
  std::vector<std::string> Folders;  // created on the way, in their normal form
  std::vector<std::string> Keys;     // "ROOT\path", created on the way
  std::vector<TRecordedValue> Values;   // every value written, first write first

  // Adds what is not listed yet (folders and keys compared without regard to ASCII case).
  void AddFolder(const std::string& folder);
  void AddKey(const std::string& rootName, const std::string& keyPath);
  // Keeps the first note of a value: its data before the installation touched it.
  void NoteValue(const TRecordedValue& value);
  const TRecordedValue* FindValue(const std::string& rootName, const std::string& keyPath,
                               const std::string& name) const;
  bool HasFolder(const std::string& folder) const;
  bool HasKey(const std::string& rootName, const std::string& keyPath) const;

  // FindValue's index over Values, so that noting or finding one of many values does not
  // compare it with every other: a table of Values' positions + 1 (0 free) by a hash of the
  // value's place. Kept up to date as Values grows; rebuilt when Values has shrunk.
  mutable std::vector<uint32_t> ValueSlots;
  mutable size_t ValuesIndexed = 0;
};

// The record as stored: a text of lines "Name=value", binary parts in hex.
std::string FormatInstallRecord(const TInstallRecord& record);
// False when the text is no record of this form (damaged, or of another version); out is then
// whatever was read and must not be used.
bool ParseInstallRecord(const std::string& text, TInstallRecord& out);

// A second installation into the same folder: the new record keeps every folder and key the
// earlier one lists, and a value's earliest data.
void MergeInstallRecord(TInstallRecord& current, const TInstallRecord& earlier);

// The digest text of some bytes (64 lower-case hex digits).
std::string DigestText(const std::string& bytes);

// The name of a folder's record key: the long form folded to lower case (ASCII letters), "\"
// as "/" (a key name holds no backslash); a text longer than a key name may be stands as its
// digest.
std::string InstallRecordName(const std::string& folder);

// A registry key path as the log and the record compare it: doubled backslashes folded and no
// backslash at either end.
std::string NormalizeKeyPath(const std::string& path);
