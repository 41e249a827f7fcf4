// The value writer of AddRegValue: texts, numbers, and hex byte lists (continued over further
// script lines) into REG_BINARY and REG_EXPAND_SZ values.
#include <windows.h>

#include "InstCodes.h"
#include "Registry.h"
#include "SysText.h"
#include "InstallEngine.h"

namespace {

// The text of the bytes, each byte converted on its own to a UTF-16 character and back, in
// code page 936 (on the 9x family in the system's code page, which its ANSI functions read).
// Bytes 1 to 0x7F come out unchanged and a byte 0 gives a NUL inside the text. A byte that is
// no character on its own (a lead byte of a double-byte code page) is kept as it is, so that
// two bytes that make one character together come out as that character.
std::string BytesToAnsiText(const uint8_t* bytes, size_t count) {
  const UINT codePage = WideApi() ? 936 : CP_ACP;
  std::string text;
  text.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const char b = static_cast<char>(bytes[i]);
    wchar_t wide = 0;
    if (b == '\0' ||
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &b, 1, &wide, 1) != 1) {
      text += b;
      continue;
    }
    char ansi[8];
    int n = WideCharToMultiByte(codePage, 0, &wide, 1, ansi, sizeof ansi, nullptr, nullptr);
    if (n > 0) {
      text.append(ansi, static_cast<size_t>(n));
    } else {
      text += b;
    }
  }
  return text;
}

}  // namespace

void TInstallEngine::WriteScriptValue(TRegistry& reg, const TScriptValue& value) {
  // Too long a list is refused before anything reaches the value.
  if (value.TooLong) throw ERegistryException(FormatMsg("Failed to set data for '%s'", value.Name));
  switch (value.Type) {
    case rvDword:
      reg.WriteInteger(value.Name, HexToInt(value.Text));
      break;
    case rvBinary:
      reg.WriteBinaryData(value.Name, value.Bytes, value.Count);
      break;
    case rvExpandHex:
      // The text may hold NULs; the data written is all of it and one NUL.
      reg.WriteExpandString(value.Name, BytesToAnsiText(value.Bytes, value.Count));
      break;
    case rvExpandText:
      reg.WriteExpandString(value.Name, value.Text);
      break;
    default:
      reg.WriteString(value.Name, value.Text);
      break;
  }
}
