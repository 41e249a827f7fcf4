// The value writers of AddRegValue: hex byte lists, continued over further script lines,
// into REG_BINARY and REG_EXPAND_SZ values.
#include <windows.h>

#include "InstCodes.h"
#include "Registry.h"
#include "InstallEngine.h"

namespace {

// The ANSI text of the bytes, each byte converted on its own to a UTF-16 character and back.
// Bytes 1 to 0x7F come out unchanged and a byte 0 gives a NUL inside the text. A byte that is
// no character on its own (a lead byte of a double-byte code page) is kept as it is, so that
// two bytes that make one character together come out as that character.
std::string BytesToAnsiText(const uint8_t* bytes, size_t count) {
  std::string text;
  text.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const char b = static_cast<char>(bytes[i]);
    wchar_t wide = 0;
    if (b == '\0' ||
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, &b, 1, &wide, 1) != 1) {
      text += b;
      continue;
    }
    char ansi[8];
    int n = WideCharToMultiByte(CP_ACP, 0, &wide, 1, ansi, sizeof ansi, nullptr, nullptr);
    if (n > 0) {
      text.append(ansi, static_cast<size_t>(n));
    } else {
      text += b;
    }
  }
  return text;
}

}  // namespace

void TInstallEngine::WriteBinaryValue(TRegistry& reg, const TStringList& lines,
                                      int32_t& lineIndex) {
  THexBuffer buffer{};
  const size_t count = ReadHexValue(lines, lineIndex, buffer);
  reg.WriteBinaryData(FCmdName, buffer.data(), count);
}

void TInstallEngine::WriteExpandValue(TRegistry& reg, const TStringList& lines,
                                      int32_t& lineIndex) {
  if (FValueType == rvExpandText) {
    reg.WriteExpandString(FCmdName, FCmdValue);
    return;
  }
  THexBuffer buffer{};
  const size_t count = ReadHexValue(lines, lineIndex, buffer);
  // The text may hold NULs; the data written is all of it and one NUL.
  reg.WriteExpandString(FCmdName, BytesToAnsiText(buffer.data(), count));
}
