#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

#include "RegTestKey.h"
#include "Registry.h"

using namespace std::string_literals;

namespace {

// The message of the ERegistryException that op raises; "<no error>" when it raises none.
std::string RegistryErrorOf(const std::function<void()>& op) {
  try {
    op();
  } catch (const ERegistryException& e) {
    return e.Message();
  }
  return "<no error>";
}

const HKEY kNoRoot = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000999)));

static_assert(!std::is_copy_constructible_v<TRegKeyHandle> &&
                  !std::is_copy_assignable_v<TRegKeyHandle>,
              "a copied key handle would be closed twice");
static_assert(!std::is_copy_constructible_v<TRegistry>, "the registry object owns its key");

TEST(RegKeyHandle, ClosesItsKeyButNeverAPredefinedOne) {
  TRegTestKey test;
  HKEY raw = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, test.Path().c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &raw, nullptr),
            ERROR_SUCCESS);
  { TRegKeyHandle owner(raw); }
  // Closing it a second time fails: the owner has closed it.
  EXPECT_EQ(RegCloseKey(raw), ERROR_INVALID_HANDLE);

  { TRegKeyHandle owner(HKEY_CURRENT_USER); }
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, test.Path()));
}

TEST(Registry, NewObjectHasCurrentUserAndNoKey) {
  TRegistry reg;
  EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
  EXPECT_FALSE(reg.HasCurrentKey());
  EXPECT_EQ(reg.CurrentKey(), nullptr);
}

TEST(Registry, PathRule) {
  TRegTestKey test;
  const std::string abs = "\\" + test.Path();
  TRegistry reg;

  // No key open: a path without "\" counts from the root.
  ASSERT_TRUE(reg.OpenKey(test / "A", true));
  // A key open: a relative path counts from it, and the new key replaces it.
  ASSERT_TRUE(reg.OpenKey("B", true));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, test / "A\\B"));
  // A leading "\" counts from the root even while a key is open.
  ASSERT_TRUE(reg.OpenKey(abs + "\\C", true));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, test / "C"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, test / "A\\B" + abs));

  // CreateKey follows the same rule, creates missing parents and leaves the open key alone.
  HKEY before = reg.CurrentKey();
  ASSERT_TRUE(reg.CreateKey("D\\E"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, test / "C\\D\\E"));
  ASSERT_TRUE(reg.CreateKey(abs + "\\F\\G"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, test / "F\\G"));
  EXPECT_EQ(reg.CurrentKey(), before);

  // An empty path opens the open key itself again.
  ASSERT_TRUE(reg.OpenKey("", false));
  reg.WriteString("here", "x");
  EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, test / "C", "here").bytes, "x\0"s);

  // With no key open it opens the root itself, and closing that leaves the root usable.
  reg.CloseKey();
  ASSERT_TRUE(reg.OpenKey("", true));
  EXPECT_TRUE(reg.OpenKey(test / "C", false));  // relative to that key: it is the root
  reg.CloseKey();
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, test / "C"));
}

TEST(Registry, OpenWithoutCreateFailsAndChangesNothing) {
  TRegTestKey test;
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(test.Path(), true));
  HKEY open = reg.CurrentKey();

  EXPECT_FALSE(reg.OpenKey("Missing", false));
  EXPECT_FALSE(reg.OpenKey("\\" + test.Path() + "\\Missing", false));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, test / "Missing"));
  EXPECT_EQ(reg.CurrentKey(), open);
  reg.WriteInteger("still", 1);
  EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, test.Path(), "still").rc, ERROR_SUCCESS);
}

TEST(Registry, SettingTheRootClosesTheKeyOnlyWhenItChanges) {
  TRegTestKey test;
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(test.Path(), true));
  reg.SetRootKey(HKEY_CURRENT_USER);
  EXPECT_TRUE(reg.HasCurrentKey());
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(reg.HasCurrentKey());
  EXPECT_EQ(reg.RootKey(), HKEY_LOCAL_MACHINE);
}

TEST(Registry, UnderAnUnknownRootEveryOpenAndCreateFails) {
  TRegTestKey test;
  TRegistry reg;
  reg.SetRootKey(kNoRoot);
  EXPECT_EQ(reg.RootKey(), kNoRoot);
  for (const std::string& path : {test.Path(), "\\" + test.Path(), ""s, "Software"s}) {
    EXPECT_FALSE(reg.OpenKey(path, true)) << path;
    EXPECT_FALSE(reg.OpenKey(path, false)) << path;
    EXPECT_FALSE(reg.CreateKey(path)) << path;
  }
  EXPECT_FALSE(reg.HasCurrentKey());
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, test.Path()));

  reg.SetRootKey(HKEY_CURRENT_USER);
  EXPECT_TRUE(reg.OpenKey(test.Path(), true));
}

TEST(Registry, WritesReadBackWithExactTypeAndBytes) {
  TRegTestKey test;
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(test.Path(), true));
  const std::string bytes = "\x00\x01\xff\x80"s;

  const struct {
    const char* name;
    std::function<void()> write;
    DWORD type;
    std::string data;
  } cases[] = {
      {"dword", [&] { reg.WriteInteger("dword", 10); }, REG_DWORD, "\x0a\0\0\0"s},
      {"minus", [&] { reg.WriteInteger("minus", -2); }, REG_DWORD, "\xfe\xff\xff\xff"s},
      {"text", [&] { reg.WriteString("text", "C:\\App"); }, REG_SZ, "C:\\App\0"s},
      {"empty", [&] { reg.WriteString("empty", ""); }, REG_SZ, "\0"s},
      // "中文" in code page 936: the bytes travel unchanged.
      {"chinese", [&] { reg.WriteString("chinese", "\xd6\xd0\xce\xc4"); }, REG_SZ,
       "\xd6\xd0\xce\xc4\0"s},
      {"expand", [&] { reg.WriteExpandString("expand", "%SystemRoot%\\x"); }, REG_EXPAND_SZ,
       "%SystemRoot%\\x\0"s},
      // A NUL inside the text is written with the rest.
      {"inner", [&] { reg.WriteExpandString("inner", "A\0B"s); }, REG_EXPAND_SZ, "A\0B\0"s},
      {"bin", [&] { reg.WriteBinaryData("bin", bytes.data(), bytes.size()); }, REG_BINARY,
       bytes},
      {"none", [&] { reg.WriteBinaryData("none", nullptr, 0); }, REG_BINARY, ""},
      {"", [&] { reg.WriteString("", "default"); }, REG_SZ, "default\0"s},
  };
  for (const auto& c : cases) {
    c.write();
    RawValue v = ReadRaw(HKEY_CURRENT_USER, test.Path(), c.name);
    ASSERT_EQ(v.rc, ERROR_SUCCESS) << c.name;
    EXPECT_EQ(v.type, c.type) << c.name;
    EXPECT_EQ(v.bytes, c.data) << c.name << ": " << HexDump(v.bytes);
  }

  // A write replaces a value of another type.
  reg.WriteInteger("text", 7);
  RawValue v = ReadRaw(HKEY_CURRENT_USER, test.Path(), "text");
  EXPECT_EQ(v.type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(v.bytes, "\x07\0\0\0"s);
}

TEST(Registry, Reads) {
  TRegTestKey test;
  WriteRaw(HKEY_CURRENT_USER, test.Path(), "n", REG_DWORD, "\xff\xff\xff\xff"s);
  WriteRaw(HKEY_CURRENT_USER, test.Path(), "sz", REG_SZ, "one\0two\0"s);
  WriteRaw(HKEY_CURRENT_USER, test.Path(), "ex", REG_EXPAND_SZ, "%SystemRoot%\\a\0"s);
  WriteRaw(HKEY_CURRENT_USER, test.Path(), "nonul", REG_SZ, "abc"s);
  WriteRaw(HKEY_CURRENT_USER, test.Path(), "empty", REG_SZ, ""s);
  TRegistry reg;
  EXPECT_EQ(reg.ReadString("sz"), "");  // no key open
  EXPECT_FALSE(reg.ValueExists("sz"));
  ASSERT_TRUE(reg.OpenKey(test.Path(), false));

  EXPECT_EQ(reg.ReadInteger("n"), -1);
  EXPECT_EQ(reg.ReadString("sz"), "one");
  EXPECT_EQ(reg.ReadString("ex"), "%SystemRoot%\\a");  // not expanded
  EXPECT_EQ(reg.ReadString("nonul"), "abc");
  EXPECT_EQ(reg.ReadString("empty"), "");
  EXPECT_EQ(reg.ReadString("missing"), "");
  EXPECT_TRUE(reg.ValueExists("n"));
  EXPECT_TRUE(reg.ValueExists("N"));  // value names compare without case
  EXPECT_FALSE(reg.ValueExists("missing"));
}

TEST(Registry, ErrorsCarryTheirExactMessages) {
  TRegTestKey test;
  WriteRaw(HKEY_CURRENT_USER, test.Path(), "long", REG_BINARY, "12345678"s);
  WriteRaw(HKEY_CURRENT_USER, test.Path(), "five", REG_DWORD, "12345"s);
  WriteRaw(HKEY_CURRENT_USER, test.Path(), "sz", REG_SZ, "ab\0"s);
  WriteRaw(HKEY_CURRENT_USER, test.Path(), "bin4", REG_BINARY, "1234"s);
  WriteRaw(HKEY_CURRENT_USER, test.Path(), "dw", REG_DWORD, "\1\0\0\0"s);
  WriteRaw(HKEY_CURRENT_USER, test.Path(), "bin0", REG_BINARY, ""s);
  TRegistry closed;
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(test.Path(), false));
  const char buf[1] = {1};

  const struct {
    std::function<void()> op;
    std::string message;
  } cases[] = {
      // Writes with no key open are refused.
      {[&] { closed.WriteInteger("v", 1); }, "Failed to set data for 'v'"},
      {[&] { closed.WriteString("v", "x"); }, "Failed to set data for 'v'"},
      {[&] { closed.WriteExpandString("v", "x"); }, "Failed to set data for 'v'"},
      {[&] { closed.WriteBinaryData("v", buf, 1); }, "Failed to set data for 'v'"},
      {[&] { closed.ReadInteger("v"); }, "Failed to get data for 'v'"},
      // A number: missing, more than 4 bytes (whatever the type), or not REG_DWORD.
      {[&] { reg.ReadInteger("missing"); }, "Failed to get data for 'missing'"},
      {[&] { reg.ReadInteger("long"); }, "Failed to get data for 'long'"},
      {[&] { reg.ReadInteger("five"); }, "Failed to get data for 'five'"},
      {[&] { reg.ReadInteger("sz"); }, "Invalid data type for 'sz'"},
      {[&] { reg.ReadInteger("bin4"); }, "Invalid data type for 'bin4'"},
      // A text that is no string.
      {[&] { reg.ReadString("dw"); }, "Invalid data type for 'dw'"},
      {[&] { reg.ReadString("bin0"); }, "Invalid data type for 'bin0'"},
  };
  for (const auto& c : cases) EXPECT_EQ(RegistryErrorOf(c.op), c.message);
}

TEST(Registry, WriteToADeletedKeyIsRefusedAndTheKeyIsReleased) {
  TRegTestKey test;
  HKEY open = nullptr;
  std::string message;
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(test / "Gone", true));
    open = reg.CurrentKey();
    DeleteKeyTree(HKEY_CURRENT_USER, test / "Gone");
    message = RegistryErrorOf([&] { reg.WriteString("v", "x"); });
  }
  EXPECT_EQ(message, "Failed to set data for 'v'");
  // Freeing the object closed its key although an error had passed.
  EXPECT_EQ(RegCloseKey(open), ERROR_INVALID_HANDLE);
}

}  // namespace
