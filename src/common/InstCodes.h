// InstCodes: plain helper functions shared by the script parser and its neighbours.
// Texts are 8-bit strings in code page 936, as every text of the program; positions count bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Text.h"

class TRegistry;

// The text and path helpers and the hex digits are portable (Text.h).

// The Windows folder and the system folder, each ending with "\".
std::string GetWindowsDir();
std::string GetSystemDir();

// --- Registry roots and shared-DLL counters ---

// The root selected for a name that is none of the five known ones: a number in the range of
// the predefined key handles that names none of them.
constexpr uint32_t kUnknownRootKey = 0x80000999;

// Closes the object's open key and selects the root named exactly (case counts, nothing is
// trimmed) "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS" or
// "HKEY_CURRENT_CONFIG"; any other name selects kUnknownRootKey, under which every open and
// create fails. True when the name is known.
bool SetRootKeyByName(TRegistry& reg, const std::string& name);

// Usage counters of shared files: one REG_DWORD per file under HKEY_LOCAL_MACHINE's
// "SOFTWARE\Microsoft\Windows\CurrentVersion\SharedDLLs", named by the path exactly as
// given. Both leave HKEY_LOCAL_MACHINE selected and no key open, and open the counter key with
// may-create. A key that cannot be opened is silent: reading gives 0, writing does nothing.

// The stored count, 0 when there is none. Raises the registry error for a value that is no
// number of 4 bytes.
int32_t GetSharedDllCount(TRegistry& reg, const std::string& fileName);
// Stores the count, replacing any value of that name; 0 is stored as the value 0.
void SetSharedDllCount(TRegistry& reg, const std::string& fileName, int32_t count);
