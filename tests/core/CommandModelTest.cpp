// The command model's other two products: the hex byte lists of registry values and the
// uninstall entries.
#include <gtest/gtest.h>

#include "Exception.h"
#include "ScriptParser.h"
#include "TestBytes.h"

using namespace std::string_literals;

namespace {

TEST(HexList, Tokens) {
  const struct {
    TRegValueType type;
    std::string text, bytes;
  } cases[] = {
      {rvBinary, "01,02,ff", "\x01\x02\xff"s},
      {rvBinary, "", ""},
      {rvBinary, "1,123", "\x01\x23"s},  // the last two digits of a longer token
      {rvBinary, "01,,02", "\x01\x00\x02"s},
      {rvBinary, ",01", "\x00\x01"s},
      {rvBinary, ",", "\x00"s},
      {rvBinary, "01,02,", "\x01\x02"s},  // a "," at the end gives no token
      {rvBinary, "01,02,\\", "\x01\x02"s},  // the continuation mark is no token
      {rvBinary, ",\\", ""},
      {rvBinary, "\\", "\x00"s},  // a lone "\" is a token without digits
      {rvBinary, "01, 02 ,0 3", "\x01\x02\x03"s},  // blanks belong to tokens, hold no digit
      {rvExpandHex, "41,00,42,00,00,00", "AB"},
      {rvExpandHex, "41,42,00", "AB"},
      {rvExpandHex, "4,41", "\x00" "A"s},  // only exactly "00" is left out
      {rvExpandHex, "41,,42", "A\x00" "B"s},
      {rvExpandHex, "000,0,41", "\x00\x00" "A"s},
      {rvExpandHex, "123,00,\\", "\x12"s},
  };
  for (const auto& c : cases) {
    TScriptParser f;
    f.FValueType = c.type;
    std::string text = c.text;
    uint8_t dest[16];
    size_t n = f.ParseHexList(text, dest, sizeof dest);
    EXPECT_EQ(AsText(dest, n), c.bytes) << c.text << " gave " << HexDump(AsText(dest, n));
    EXPECT_EQ(text, "") << c.text;
  }
}

TEST(HexList, NeverWritesBeyondItsRoom) {
  TScriptParser f;
  f.FCmdName = "Big";
  uint8_t dest[4] = {0xEE, 0xEE, 0xEE, 0xEE};

  f.FValueType = rvExpandHex;  // "00" tokens take no room
  std::string text = "41,00,00,42";
  EXPECT_EQ(f.ParseHexList(text, dest, 2), 2u);

  f.FValueType = rvBinary;
  text = "01,02,03";
  try {
    f.ParseHexList(text, dest, 2);
    ADD_FAILURE() << "no error";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Failed to set data for 'Big'");
  }
  EXPECT_EQ(dest[2], 0xEE);
}

TEST(UninstEntry, OneFormatPerKind) {
  TScriptParser f;
  const struct {
    std::string line;
    bool fromName;  // AddRegValue passes the value name
    std::string entry;
  } cases[] = {
      {"CreateDir=C:\\Demo\\", false, "CreateDir=C:\\Demo"},
      {"CreateFile=C:\\Demo\\demo.exe", false, "CreateFile=C:\\Demo\\demo.exe"},
      {"IncUsageCount=C:\\Sys\\x.dll", false, "IncUsageCount=C:\\Sys\\x.dll"},
      {"CreateRegKey=HKEY_LOCAL_MACHINE\\\\Software\\\\Demo", false,
       "CreateRegKey=HKEY_LOCAL_MACHINE\\\\Software\\\\Demo"},
      {"AddRegValue=Path=C:\\Demo", true, "AddRegValue=(HKEY_LOCAL_MACHINE\\\\Software\\\\Demo)Path"},
      {"CreateDir=D:\\数据", false, "CreateDir=D:\\数据"},
  };
  for (const auto& c : cases) {
    f.ParseScriptLine(c.line);
    std::string entry = "unchanged";
    f.MakeUninstEntry(c.fromName ? f.FCmdName : f.FCmdValue, entry);
    EXPECT_EQ(entry, c.entry) << c.line;
  }

  // Before any CreateRegKey the key part is empty.
  TScriptParser fresh;
  fresh.ParseScriptLine("AddRegValue=Name=x");
  std::string entry;
  fresh.MakeUninstEntry(fresh.FCmdName, entry);
  EXPECT_EQ(entry, "AddRegValue=()Name");

  // Kinds that make no entry leave it alone.
  for (const char* line : {"SourceDir=C:\\", "Platform=", "OpenFile=a", "FileAppend=x",
                           "CheckAppend=a,b", "SaveCloseFile", "CreateService=S", "Other=1"}) {
    f.ParseScriptLine(line);
    entry = "unchanged";
    f.MakeUninstEntry(f.FCmdValue, entry);
    EXPECT_EQ(entry, "unchanged") << line;
  }
}

TEST(UninstLog, LinesAreNewestFirst) {
  TStringList entries;
  entries.Lines = {"CreateDir=C:\\Demo", "CreateFile=C:\\Demo\\a.exe", "CreateFolder_PM=P:\\程序\\"};
  EXPECT_EQ(UninstLogLines(entries).Text(),
            "CreateFolder_PM=P:\\程序\\\r\nCreateFile=C:\\Demo\\a.exe\r\nCreateDir=C:\\Demo\r\n");
  EXPECT_EQ(UninstLogLines(TStringList()).Text(), "");
}

}  // namespace
