// File copies onto a drive that fills up for real (tests/support/small-drive.sh maps a 4 MiB
// tmpfs to a drive letter): a copy that fails midway must not cost the file it was to
// replace, must leave no new or temporary file behind, and reports the copy error.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Errors.h"
#include "FileUtils.h"
#include "InstallEngine.h"
#include "RecordingUi.h"
#include "RegTestKey.h"
#include "TempDir.h"
#include "TestServices.h"
#include "WindowUi.h"
#include "WizardRun.h"
#include "frmStatus.h"

namespace {

// The names of everything in a folder, "." and ".." left out.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((dir + "*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = data.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

// Bytes that differ from line to line, so a partial copy shows.
std::string Pattern(size_t size, char seed) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(seed + i * 7 + i / 4096);
  return s;
}

class FullDisk : public testing::Test {
protected:
  void SetUp() override {
    const char* root = std::getenv("SETUP_SMALL_DRIVE");
    if (root == nullptr) GTEST_SKIP() << "no small drive: run through tests/support/small-drive.sh";
    drive = root;
    target = drive + "app\\";
    TempDir::RemoveTree(target);
    ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
    f.FSetupDir = dir.Path();
    f.FAppDir = target;
    f.FAppDirBare = target.substr(0, target.size() - 1);
    CreateDirectoryA((dir / "Resource").c_str(), nullptr);
    CreateDirectoryA((dir / "files").c_str(), nullptr);
    // Larger than the whole drive, so its copy fails whatever else is there.
    WriteBytes(dir / "files\\big.bin", Pattern(6 << 20, 'b'));
    WriteBytes(dir / "files\\small.bin", "small");
  }
  void TearDown() override {
    if (!drive.empty()) TempDir::RemoveTree(target);
  }
  std::string Run(const std::string& line) {
    WriteBytes(dir / "Resource\\Setup.inf", "SourceDir=(SourceDir)files\r\n" + line + "\r\n");
    try {
      f.RunScript();
      return "";
    } catch (const std::exception& e) {
      return e.what();
    }
  }
  // The counter's value, 0xFFFFFFFF when there is none; setting 0xFFFFFFFF removes it.
  DWORD Counter(const std::string& path) {
    const std::string bytes = counters.Get(path);
    DWORD value = 0xFFFFFFFF;
    if (bytes.size() == sizeof value) memcpy(&value, bytes.data(), sizeof value);
    return value;
  }
  void SetCounter(const std::string& path, DWORD n) {
    if (n == 0xFFFFFFFF) {
      counters.Remove(path);
    } else {
      counters.Set(path, n);
    }
  }

  std::string drive, target;
  TempDir dir;
  TFormStatus status{nullptr};
  TWindowUi window{&status};
  TRecordingUi ui{window};
  TInstallEngine f{ui};
  TSharedCounters counters;
};

TEST_F(FullDisk, FailedCopyKeepsTheOldFileAndLeavesNothingBehind) {
  const std::string old = Pattern(1 << 20, 'o');
  const struct {
    const char* name;
    const char* command;
    DWORD attributes;  // of the existing destination; 0: there is none
  } cases[] = {
      {"existing file", "CreateFile", FILE_ATTRIBUTE_ARCHIVE},
      {"new file", "CreateFile", 0},
      {"existing shared file", "IncUsageCount", FILE_ATTRIBUTE_ARCHIVE},
      {"new shared file", "IncUsageCount", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dest = target + "big.bin";
    SetCounter(dest, 0xFFFFFFFF);  // removed below: no counter
    if (c.attributes != 0) {
      WriteBytes(dest, old);
      ASSERT_TRUE(SetFileAttributesA(dest.c_str(), c.attributes));
      SetCounter(dest, 3);
    }
    EXPECT_EQ(Run(std::string(c.command) + "=(ApplicationDir)big.bin"),
              "无法复制文件 " + dest + ", 是否要忽略此错误!");
    if (c.attributes != 0) {
      EXPECT_EQ(ReadBytes(dest), old);
      EXPECT_EQ(GetFileAttributesA(dest.c_str()), c.attributes);
      EXPECT_EQ(Listing(target), std::vector<std::string>{"big.bin"});
      // A failed shared copy puts the old count back; a plain copy leaves it alone.
      EXPECT_EQ(Counter(dest), 3u);
    } else {
      EXPECT_EQ(Listing(target), std::vector<std::string>{});
      EXPECT_EQ(Counter(dest), 0xFFFFFFFFu);
    }
    EXPECT_TRUE(f.FUninstList.Lines.empty());
    TempDir::RemoveTree(target);
    ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
  }
}

// What fits still replaces a read-only, hidden file, which ends with the copy's attributes.
TEST_F(FullDisk, CopyThatFitsReplacesAReadOnlyHiddenFile) {
  const std::string dest = target + "small.bin";
  WriteBytes(dest, "old");
  ASSERT_TRUE(SetFileAttributesA(dest.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(Run("CreateFile=(ApplicationDir)small.bin"), "");
  EXPECT_EQ(ReadBytes(dest), "small");
  EXPECT_EQ(GetFileAttributesA(dest.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(Listing(target), std::vector<std::string>{"small.bin"});
  EXPECT_EQ(f.FUninstList.Lines, std::vector<std::string>{"CreateFile=" + dest});
}

// The same through the real Setup.exe: an upgrade whose copy meets the full drive shows the
// copy error, keeps the older file whole, and writes no Uninst.log.
TEST_F(FullDisk, WizardUpgradeOntoAFullDriveKeepsTheOlderFile) {
  const std::string old = Pattern(1 << 20, 'o');
  const std::string dest = target + "big.bin";
  WriteBytes(dest, old);
  TPackageWriter package(dir.Path());
  package.Interface("[Info]\r\nCaption=Full\r\n[Step2]\r\nDefaultDir=" + target + "\r\n");
  package.Script("SourceDir=(SourceDir)files\r\nCreateFile=(ApplicationDir)small.bin\r\n"
                 "CreateFile=(ApplicationDir)big.bin\r\n");
  TWizardRun process;
  HWND top = process.StartWizard(package.CopySetup(), dir.Path());
  ASSERT_NE(top, nullptr);
  process.Press(top, e2e::kNext);
  process.Press(top, e2e::kInstall);
  EXPECT_EQ(Cp936Of(process.Answer(IDYES)), "目录 \"" + target + "\" 已经存在, 需要覆盖吗?");
  EXPECT_EQ(Cp936Of(process.Answer(IDOK)), "无法复制文件 " + dest + ", 是否要忽略此错误!");
  EXPECT_EQ(ReadBytes(dest), old);
  EXPECT_EQ(ReadBytes(target + "small.bin"), "small");
  EXPECT_EQ(Listing(target), (std::vector<std::string>{"big.bin", "small.bin"}));
  process.Press(top, e2e::kCancel);
  EXPECT_TRUE(process.WaitExit());
}

}  // namespace
