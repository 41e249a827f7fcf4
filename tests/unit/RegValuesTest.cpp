#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "InstCodes.h"
#include "InstallEngine.h"
#include "RecordingUi.h"
#include "RegTestKey.h"
#include "Registry.h"

using namespace std::string_literals;

namespace {

// n tokens "tok" separated by ",".
std::string List(size_t n, const std::string& tok = "ab") {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += (i ? "," : "") + tok;
  return out;
}

// The executor's side: the script's lines, the AddRegValue line parsed as the executor does,
// the line index on that line, and a registry object with the target key open.
class Values : public testing::Test {
protected:
  Values() {
    EXPECT_TRUE(FReg.OpenKey(FKey.Path(), true));
    FEngine.FAppDirBare = "C:\\App";
  }

  void Load(const std::vector<std::string>& script) {
    FLines.Lines = script;
    FIndex = 0;
    FEngine.ParseScriptLine(Trim(FLines[0]));
  }
  // Writes the value of the script's first line; returns the line index afterwards.
  int32_t Write(const std::vector<std::string>& script) {
    Load(script);
    TInstallEngine::THexBuffer buffer{};
    FEngine.WriteScriptValue(FReg, ReadScriptValue(FEngine.Parser(), FLines, FIndex, buffer));
    return FIndex;
  }
  RawValue Read(const std::string& name) {
    return ReadRaw(HKEY_CURRENT_USER, FKey.Path(), name);
  }

  TRegTestKey FKey;
  TRegistry FReg;
  TRecordingUi ui;
  TInstallEngine FEngine{ui};
  TStringList FLines;
  int32_t FIndex = -1;
};

TEST_F(Values, ContinuedLists) {
  const struct {
    std::vector<std::string> script;
    std::string bytes;
    int32_t index;  // the last line consumed
  } cases[] = {
      {{"AddRegValue=B=hex:01,02", "03"}, "\x01\x02"s, 0},
      {{"AddRegValue=B=hex:01,02,\\", "  03,04", "CreateDir=x"}, "\x01\x02\x03\x04"s, 1},
      {{"AddRegValue=B=hex:01,\\", "02,\\", "\t03\t", "04"}, "\x01\x02\x03"s, 2},
      // A blank line ends the value and is consumed.
      {{"AddRegValue=B=hex:01,\\", "", "02"}, "\x01"s, 1},
      {{"AddRegValue=B=hex:01,\\", "  \t ", "02"}, "\x01"s, 1},
      // The script ends while the value is still continued.
      {{"AddRegValue=B=hex:01,\\", "02,\\"}, "\x01\x02"s, 1},
      {{"AddRegValue=B=hex:01,\\"}, "\x01"s, 0},
      // Continuation lines are taken as they stand: a comment line is a list too, and no
      // placeholder is replaced ("(AppDir)" holds the digits A and D).
      {{"AddRegValue=B=hex:01,\\", ";0a,\\", "(AppDir)"}, "\x01\x0a\xad"s, 2},
      {{"AddRegValue=E=hex(2):41,00,\\", "42,00,00,00"}, "AB", 1},
  };
  for (const auto& c : cases) {
    Load(c.script);
    TInstallEngine::THexBuffer buffer{};
    size_t n = FEngine.ReadHexValue(FLines, FIndex, buffer);
    EXPECT_EQ(AsText(buffer.data(), n), c.bytes)
        << c.script[0] << " gave " << HexDump(AsText(buffer.data(), n));
    EXPECT_EQ(FIndex, c.index) << c.script[0];
    EXPECT_EQ(FEngine.FCmdValue, "") << c.script[0];
  }
}

TEST_F(Values, WrittenWithExactTypeAndBytes) {
  // The double-byte case means something only under the code page the program is for.
  ASSERT_EQ(GetACP(), 936u);
  const struct {
    std::vector<std::string> script;
    DWORD type;
    std::string data;
    int32_t index;
  } cases[] = {
      {{"AddRegValue=B=hex:01,02,ff"}, REG_BINARY, "\x01\x02\xff"s, 0},
      {{"AddRegValue=B=hex:"}, REG_BINARY, "", 0},
      {{"AddRegValue=B=hex:01,02,\\", "  03,04,\\", "05", "06"}, REG_BINARY,
       "\x01\x02\x03\x04\x05"s, 2},
      {{"AddRegValue=E=hex(2):41,00,42,00,00,00"}, REG_EXPAND_SZ, "AB\0"s, 0},
      {{"AddRegValue=E=hex(2):41,42,00"}, REG_EXPAND_SZ, "AB\0"s, 0},
      // A token of one character is the byte 0, a NUL kept inside the text.
      {{"AddRegValue=E=hex(2):4,41"}, REG_EXPAND_SZ, "\0A\0"s, 0},
      {{"AddRegValue=E=hex(2):"}, REG_EXPAND_SZ, "\0"s, 0},
      {{"AddRegValue=E=hex(2):25,00,54,00,4d,00,50,00,25,00,\\", "5c,00,\\", "78,00,00,00"},
       REG_EXPAND_SZ, "%TMP%\\x\0"s, 2},
      // Bytes that make one double-byte character together ("中文") stay that character.
      {{"AddRegValue=E=hex(2):d6,d0,ce,c4"}, REG_EXPAND_SZ, "\xd6\xd0\xce\xc4\0"s, 0},
      // myhex(2): the text as it stands, never continued.
      {{"AddRegValue=T=myhex(2):abc,\\", "01"}, REG_EXPAND_SZ, "abc,\\\0"s, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Write(c.script), c.index) << c.script[0];
    RawValue v = Read(FEngine.FCmdName);
    ASSERT_EQ(v.rc, ERROR_SUCCESS) << c.script[0];
    EXPECT_EQ(v.type, c.type) << c.script[0];
    EXPECT_EQ(v.bytes, c.data) << c.script[0] << " gave " << HexDump(v.bytes);
  }
}

// 1025 bytes fill the buffer; the lines are continued as a script author would write them.
std::vector<std::string> LongValue(const std::string& head, size_t tokens,
                                   const std::string& tok = "ab") {
  std::vector<std::string> script{head + ",\\"};
  while (tokens > 0) {
    size_t n = tokens < 300 ? tokens : 300;
    tokens -= n;
    script.push_back("  " + List(n, tok) + (tokens > 0 ? ",\\" : ""));
  }
  script.push_back("CreateDir=x");
  return script;
}

TEST_F(Values, AValueFillingTheBufferIsWrittenWhole) {
  EXPECT_EQ(Write(LongValue("AddRegValue=B=hex:", 1025)), 4);
  RawValue v = Read("B");
  EXPECT_EQ(v.type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(v.bytes, std::string(1025, '\xab'));

  // "00" tokens of hex(2) take no room.
  EXPECT_EQ(Write(LongValue("AddRegValue=E=hex(2):00,00,", 1025, "41,00")), 4);
  v = Read("E");
  EXPECT_EQ(v.type, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_EQ(v.bytes, std::string(1025, 'A') + '\0');
}

TEST_F(Values, AValueBeyondTheBufferIsRefusedAndNothingIsWritten) {
  WriteRaw(HKEY_CURRENT_USER, FKey.Path(), "B", REG_SZ, "old\0"s);
  WriteRaw(HKEY_CURRENT_USER, FKey.Path(), "E", REG_SZ, "old\0"s);
  const std::vector<std::string> scripts[] = {
      LongValue("AddRegValue=B=hex:", 1026),
      LongValue("AddRegValue=E=hex(2):", 1026, "41"),
  };
  for (const auto& script : scripts) {
    try {
      Write(script);
      ADD_FAILURE() << "no error for " << script[0];
    } catch (const ERegistryException& e) {
      EXPECT_EQ(e.Message(), "Failed to set data for '" + FEngine.FCmdName + "'");
    }
    RawValue v = Read(FEngine.FCmdName);
    EXPECT_EQ(v.type, static_cast<DWORD>(REG_SZ)) << script[0];
    EXPECT_EQ(v.bytes, "old\0"s) << script[0];
  }
}

TEST_F(Values, ARefusedWriteRaisesAfterTheLinesAreConsumed) {
  FReg.CloseKey();
  const std::vector<std::string> scripts[] = {
      {"AddRegValue=B=hex:01,\\", "02", "x"},
      {"AddRegValue=E=hex(2):41,\\", "42", "x"},
  };
  for (const auto& script : scripts) {
    try {
      Write(script);
      ADD_FAILURE() << "no error for " << script[0];
    } catch (const ERegistryException& e) {
      EXPECT_EQ(e.Message(), "Failed to set data for '" + FEngine.FCmdName + "'");
    }
    EXPECT_EQ(FIndex, 1) << script[0];
  }
}

}  // namespace
