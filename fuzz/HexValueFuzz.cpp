// The registry value encoding: hex byte lists, values continued over further lines with ",\",
// and the bound of 1025 bytes per value.
//
// Input: a first byte choosing the value type and a second giving the room of a direct
// ParseHexList call (0 to 63 bytes, in a heap block of exactly that size, so that a write
// beyond it is caught), then script lines: the first is the value text, the others follow it.
#include <memory>

#include "Exception.h"
#include "FuzzText.h"
#include "ScriptParser.h"

void FuzzHexValue(const uint8_t* data, size_t size) {
  if (size < 2) return;
  static const TRegValueType kTypes[] = {rvBinary, rvExpandHex, rvDword, rvString,
                                         rvExpandText};
  const TRegValueType type = kTypes[data[0] % 5];
  const size_t room = data[1] % 64;
  const TStringList lines = InputLines(InputText(data + 2, size - 2));
  if (lines.Count() == 0) return;

  TScriptParser parser;
  parser.FValueType = type;
  parser.FCmdName = "Value";

  // One line into a block of exactly room bytes.
  {
    std::unique_ptr<uint8_t[]> block(new uint8_t[room]);
    std::string text = lines[0];
    try {
      const size_t n = parser.ParseHexList(text, block.get(), room);
      FUZZ_CHECK(n <= room);
    } catch (const ERegistryException& e) {
      FUZZ_CHECK(e.Message() == "Failed to set data for 'Value'");
    }
    FUZZ_CHECK(text.empty());
  }

  // The whole value, continuation lines included, into the value buffer.
  parser.FCmdValue = lines[0];
  int32_t index = 0;
  TScriptParser::THexBuffer buffer{};
  try {
    const size_t n = parser.ReadHexValue(lines, index, buffer);
    FUZZ_CHECK(n <= TScriptParser::kHexBufferSize);
  } catch (const ERegistryException&) {
    // Too long a value is refused as a whole.
  }
  FUZZ_CHECK(index >= 0 && static_cast<size_t>(index) < lines.Count());
}

FUZZ_TARGET(FuzzHexValue)
