#include "Errors.h"

#include <windows.h>

#include "SysText.h"

std::string SysErrorMessage(unsigned long code) {
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  std::string text;
  // The system's text is in the system's language; on the NT family it is taken in UTF-16,
  // so that a French "Accès refusé" does not come out in another code page's letters.
  if (WideApi()) {
    wchar_t* buffer = nullptr;
    const DWORD len = FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer),
                                     0, nullptr);
    if (len != 0 && buffer != nullptr) text = WideToCp936(buffer, len);
    if (buffer != nullptr) LocalFree(buffer);
  } else {
    char* buffer = nullptr;
    const DWORD len =
        FormatMessageA(flags, nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    if (len != 0 && buffer != nullptr) text.assign(buffer, len);
    if (buffer != nullptr) LocalFree(buffer);
  }
  while (!text.empty() && (static_cast<unsigned char>(text.back()) <= 32 || text.back() == '.'))
    text.pop_back();
  return text;
}

void RaiseLibraryError(const char* text) { throw Exception(text != nullptr ? text : ""); }
