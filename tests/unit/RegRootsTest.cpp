/*
 * Checks how a registry root is chosen by name and how the use counts of shared DLLs are stored.
 * The root tests give a TRegistry a name and then look at its root, its open key and later opens.
 * The counter tests call GetSharedDllCount and SetSharedDllCount on the machine-wide key, so they
 * need write access there, and compare the results with raw reads and writes that bypass
 * TRegistry.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "InstCodes.h"
#include "RegTestKey.h"
#include "Registry.h"

using namespace std::string_literals;

namespace {

// The step through LONG extends the sign on 64-bit systems, as the Windows headers do for the
// predefined roots; without it the upper half could differ and the comparisons fail.
const HKEY kNoRoot =
    reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(kUnknownRootKey)));
const char kCounterKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

TEST(RootByName, OnlyTheFiveExactNamesAreKnown) {
  const struct {
    std::string name;
    HKEY root;
  } cases[] = {
      {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
      {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
      {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
      {"HKEY_USERS", HKEY_USERS},
      {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
      {"hkey_local_machine", kNoRoot},
      {" HKEY_CURRENT_USER", kNoRoot},
      {"HKEY_CURRENT_USER ", kNoRoot},
      {"HKLM", kNoRoot},
      {"HKEY_PERFORMANCE_DATA", kNoRoot},
      {"", kNoRoot},
  };
  for (const auto& c : cases) {
    TRegistry reg;
    // Starting from a valid root shows that an unknown name replaces it with kNoRoot instead of
    // leaving it selected.
    reg.SetRootKey(HKEY_USERS);
    EXPECT_EQ(SetRootKeyByName(reg, c.name), c.root != kNoRoot) << c.name;
    EXPECT_EQ(reg.RootKey(), c.root) << c.name;
  }
}

TEST(RootByName, UnknownNameMakesEveryOpenAndCreateFailUntilAnotherRoot) {
  TRegTestKey test;
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(test.Path(), true));
  EXPECT_FALSE(SetRootKeyByName(reg, "hkey_current_user"));
  // The failed call has closed the key too, so later writes cannot land in the key that was open
  // before.
  EXPECT_FALSE(reg.HasCurrentKey());
  EXPECT_FALSE(reg.CreateKey(test / "A"));
  EXPECT_FALSE(reg.OpenKey(test / "A", true));
  // This key exists under HKEY_CURRENT_USER, so the failure comes from the root and not from a
  // missing key.
  EXPECT_FALSE(reg.OpenKey(test.Path(), false));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, test / "A"));

  EXPECT_TRUE(SetRootKeyByName(reg, "HKEY_CURRENT_USER"));
  EXPECT_TRUE(reg.CreateKey(test / "A"));
}

TEST(RootByName, ClosesTheOpenKeyEvenWhenTheRootStays) {
  TRegTestKey test;
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(test.Path(), true));
  // The same root is selected again, yet the key is closed: a caller must open its key after
  // choosing the root, not before.
  EXPECT_TRUE(SetRootKeyByName(reg, "HKEY_CURRENT_USER"));
  EXPECT_FALSE(reg.HasCurrentKey());
}

// Counter values of files of its own, removed afterwards; the counter key itself stays.
class SharedDlls : public testing::Test {
protected:
  // No file is made; the path only serves as a value name. The process id keeps test runs side by
  // side from sharing a counter.
  std::string File(const std::string& name) {
    std::string path = "C:\\SetupTests\\" + std::to_string(GetCurrentProcessId()) + "\\" + name;
    FNames.push_back(path);
    return path;
  }
  ~SharedDlls() override {
    for (const auto& n : FNames) FCounters.Remove(n);
  }
  TSharedCounters FCounters;
  std::vector<std::string> FNames;
};

TEST_F(SharedDlls, AbsentReadsZeroAndTheKeyIsThere) {
  TRegistry reg;
  const std::string file = File("never.dll");
  EXPECT_EQ(GetSharedDllCount(reg, file), 0);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kCounterKey));
  // Reading has not stored a zero: the value is still absent although its key exists.
  EXPECT_EQ(ReadRaw(HKEY_LOCAL_MACHINE, kCounterKey, file).rc, ERROR_FILE_NOT_FOUND);
  // Left with HKEY_LOCAL_MACHINE selected and no key open.
  EXPECT_EQ(reg.RootKey(), HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(reg.HasCurrentKey());
}

TEST_F(SharedDlls, WrittenCountsAreDwordsAndZeroStaysAValue) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software", false));  // selecting the root closes it
  const std::string file = File("Shared.dll");
  SetSharedDllCount(reg, file, 3);
  EXPECT_FALSE(reg.HasCurrentKey());
  EXPECT_EQ(reg.RootKey(), HKEY_LOCAL_MACHINE);
  EXPECT_EQ(GetSharedDllCount(reg, file), 3);

  SetSharedDllCount(reg, file, 0);
  // The raw read is needed because GetSharedDllCount gives 0 both for a stored zero and for an
  // absent value.
  RawValue v = ReadRaw(HKEY_LOCAL_MACHINE, kCounterKey, file);
  ASSERT_EQ(v.rc, ERROR_SUCCESS);
  EXPECT_EQ(v.type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(v.bytes, "\0\0\0\0"s);
  EXPECT_EQ(GetSharedDllCount(reg, file), 0);

  // The path names the value exactly as given, and value names compare without case.
  SetSharedDllCount(reg, File("shared.dll"), -1);
  // All three spellings name one value, so -1 has replaced the 0. The count is signed and comes
  // back from its DWORD as -1.
  EXPECT_EQ(GetSharedDllCount(reg, File("SHARED.DLL")), -1);
}

TEST_F(SharedDlls, AStoredValueThatIsNoNumberRaisesAndTheKeyIsClosed) {
  const std::string longer = File("long.dll"), text = File("text.dll");
  // Two different errors: eight bytes are too long for a four-byte count, while the two bytes of
  // the text below would fit and are refused for their type.
  WriteRaw(HKEY_LOCAL_MACHINE, kCounterKey, longer, REG_BINARY, "12345678"s);
  WriteRaw(HKEY_LOCAL_MACHINE, kCounterKey, text, REG_SZ, "1\0"s);
  TRegistry reg;
  try {
    GetSharedDllCount(reg, longer);
    ADD_FAILURE() << "no error";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Failed to get data for '" + longer + "'");
  }
  // The key must be closed on the error path as well; the same object is used for the next lookup.
  EXPECT_FALSE(reg.HasCurrentKey());
  try {
    GetSharedDllCount(reg, text);
    ADD_FAILURE() << "no error";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Invalid data type for '" + text + "'");
  }
  EXPECT_FALSE(reg.HasCurrentKey());
}

}  // namespace
