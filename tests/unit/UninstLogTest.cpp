/*
 * Checks what SaveUninstLog leaves behind: Uninst.log in the install folder, and an install record
 * looked up by that folder's long path. The tests fill the engine's list and record, save, and
 * read the results back. The record outlives the engine that saved it, so tests with a successful
 * save delete it at the end.
 */
#include <gtest/gtest.h>

#include "Errors.h"
#include "InstallEngine.h"
#include "InstallRecordStore.h"
#include "RecordingUi.h"
#include "TempDir.h"

namespace {

TEST(UninstLog, SavedNewestFirstWithCrLf) {
  TempDir dir;
  TRecordingUi ui;
  TInstallEngine f{ui};
  f.FAppDir = dir.Path();
  // In the order the steps were done. The log reverses it, so the folder C:\Demo comes after the
  // file in it and can be empty by the time it is removed. The repeated entry is written twice.
  f.FUninstList.Lines = {"CreateDir=C:\\Demo", "CreateFile=C:\\Demo\\demo.exe",
                         "CreateFile=C:\\Demo\\demo.exe", "CreateFolder_PM=P:\\程序\\"};
  const auto before = f.FUninstList.Lines;
  f.SaveUninstLog();
  EXPECT_EQ(ReadBytes(dir / "Uninst.log"),
            "CreateFolder_PM=P:\\程序\\\r\n"
            "CreateFile=C:\\Demo\\demo.exe\r\n"
            "CreateFile=C:\\Demo\\demo.exe\r\n"
            "CreateDir=C:\\Demo\r\n");
  // The reversal must not touch the list, or a second save would put the oldest entry first.
  EXPECT_EQ(f.FUninstList.Lines, before);

  // An empty list replaces the file with 0 bytes.
  f.FUninstList.Clear();
  f.SaveUninstLog();
  EXPECT_EQ(ReadBytes(dir / "Uninst.log"), "");
  DeleteInstallRecord(LongFolderPath(dir.Path()));
}

// The install record follows the saved log and guards exactly its bytes; a second
// installation into the folder keeps what the first one recorded.
TEST(UninstLog, RecordFollowsTheLogAndMerges) {
  TempDir dir;
  const std::string folder = LongFolderPath(dir.Path());
  // The data from before the first installation. The second one notes the same key and name with
  // other data, and this has to win, since only it leads back to the state before both.
  const TRecordedValue first{"HKEY_CURRENT_USER", "Software\\Tav", "v", true, 1, "earliest"};
  {
    TRecordingUi ui;
    TInstallEngine f{ui};
    f.FAppDir = dir.Path();
    f.FUninstList.Lines = {"CreateFile=C:\\Demo\\demo.exe"};
    f.FRecord.AddFolder("C:\\Tools");
    f.FRecord.NoteValue(first);
    f.SaveUninstLog();
  }
  {
    TRecordingUi ui;
    // A new engine, so what the first one noted can only come from the saved record.
    TInstallEngine f{ui};
    f.FAppDir = dir.Path();
    f.FUninstList.Lines = {"CreateFile=C:\\Demo\\other.exe", "CreateDir=C:\\Demo"};
    f.FRecord.AddFolder("C:\\Other");
    TRecordedValue again = first;
    again.Data = "written by the first";
    f.FRecord.NoteValue(again);
    f.SaveUninstLog();
  }
  TInstallRecord record;
  ASSERT_EQ(LoadInstallRecord(folder, record), rsRead);
  // Read from disk, so the digest and size are held against the bytes really written.
  const std::string log = ReadBytes(dir / "Uninst.log");
  EXPECT_EQ(record.LogDigest, DigestText(log));
  EXPECT_EQ(record.LogSize, log.size());
  EXPECT_EQ(record.Folders, (std::vector<std::string>{"C:\\Tools", "C:\\Other"}));
  // Both runs noted the same value, which must give one entry, not two.
  ASSERT_EQ(record.Values.size(), 1u);
  EXPECT_EQ(record.Values[0].Data, "earliest");
  DeleteInstallRecord(folder);
  EXPECT_EQ(LoadInstallRecord(folder, record), rsMissing);
}

TEST(UninstLog, FolderGoneRaisesTheFileLayersError) {
  TempDir dir;
  TRecordingUi ui;
  TInstallEngine f{ui};
  // This folder is not created, so the log cannot be written.
  f.FAppDir = dir / "gone\\";
  f.FUninstList.Add("CreateDir=x");
  try {
    f.SaveUninstLog();
    FAIL() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + dir.Path() + "gone\\Uninst.log\". ", 0),
              0u)
        << e.what();
  }
  // No log, no record.
  TInstallRecord record;
  EXPECT_EQ(LoadInstallRecord(LongFolderPath(dir / "gone"), record), rsMissing);
}

}  // namespace
