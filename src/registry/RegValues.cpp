// The value writers of AddRegValue: hex byte lists, continued over further script lines,
// into REG_BINARY and REG_EXPAND_SZ values.
#include <windows.h>

#include "InstCodes.h"
#include "Registry.h"
#include "frmMain.h"

namespace {

// A list ending with ",\" goes on with the next line of the script. Neither byte can be the
// second byte of a double-byte character before it (a "," is never one), so bytes suffice.
bool IsContinued(const std::string& text) {
  return text.size() >= 2 && text.compare(text.size() - 2, 2, ",\\") == 0;
}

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

size_t TFormInstaller::ParseHexList(std::string& text, uint8_t* dest, size_t room) {
  if (IsContinued(text)) text.resize(text.size() - 2);
  size_t stored = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t comma = FindText(text, ",", start);
    size_t end = comma == std::string::npos ? text.size() : comma;
    const std::string token = text.substr(start, end - start);
    start = comma == std::string::npos ? text.size() : comma + 1;

    if (FValueType == rvExpandHex && token == "00") continue;
    if (stored == room) {
      // Refused before anything reaches the registry: the value is not written at all.
      text.clear();
      throw ERegistryException(FormatMsg("Failed to set data for '%s'", FCmdName));
    }
    dest[stored++] = FValueType == rvExpandHex ? HexToByte(token)
                                               : static_cast<uint8_t>(HexToInt(token) & 0xFF);
  }
  text.clear();
  return stored;
}

size_t TFormInstaller::ReadHexValue(const TStringList& lines, int32_t& lineIndex,
                                    THexBuffer& buffer) {
  bool continued = IsContinued(FCmdValue);
  size_t total = ParseHexList(FCmdValue, buffer.data(), buffer.size());
  // Continuation lines are taken as they stand: not parsed, no placeholders, no folding, and
  // neither blank nor comment lines skipped. A blank line ends the value.
  while (continued && lineIndex >= -1 &&
         static_cast<int64_t>(lineIndex) + 1 < static_cast<int64_t>(lines.Count())) {
    ++lineIndex;
    FCmdValue = Trim(lines[static_cast<size_t>(lineIndex)]);
    continued = IsContinued(FCmdValue);
    total += ParseHexList(FCmdValue, buffer.data() + total, buffer.size() - total);
  }
  return total;
}

void TFormInstaller::WriteBinaryValue(TRegistry& reg, const TStringList& lines,
                                      int32_t& lineIndex) {
  THexBuffer buffer{};
  const size_t count = ReadHexValue(lines, lineIndex, buffer);
  reg.WriteBinaryData(FCmdName, buffer.data(), count);
}

void TFormInstaller::WriteExpandValue(TRegistry& reg, const TStringList& lines,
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
