#include <windows.h>

#include <gtest/gtest.h>

#include "InstCodes.h"

namespace {

TEST(CodePage, ActiveCodePageIs936) {
  // The unit suite runs under the code page the packages are written in (the end-to-end
  // tests run under others as well).
  ASSERT_EQ(GetACP(), 936u);
  EXPECT_TRUE(IsLeadByte936(0x81));
  EXPECT_FALSE(IsLeadByte936('\\'));
}

// The core's table of code page 936, which every build uses whatever the system's code page,
// agrees with the system's answer for code page 936 for every byte.
TEST(CodePage, TableAgreesWithTheSystem) {
  for (int b = 0; b < 256; ++b) {
    const BYTE byte = static_cast<BYTE>(b);
    EXPECT_EQ(IsLeadByte936(byte), IsDBCSLeadByteEx(936, byte) != 0) << b;
  }
}

TEST(Folders, WindowsAndSystemFolderEndWithBackslash) {
  char buffer[MAX_PATH];
  GetWindowsDirectoryA(buffer, MAX_PATH);
  std::string windows = buffer;
  GetSystemDirectoryA(buffer, MAX_PATH);
  std::string system = buffer;

  EXPECT_EQ(GetWindowsDir(), windows + "\\");
  EXPECT_EQ(GetSystemDir(), system + "\\");
  EXPECT_EQ(GetFileAttributesA(GetSystemDir().c_str()) & FILE_ATTRIBUTE_DIRECTORY,
            static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

}  // namespace
