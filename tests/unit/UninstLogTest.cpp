#include <gtest/gtest.h>

#include "Errors.h"
#include "TempDir.h"
#include "frmMain.h"

namespace {

TEST(UninstLog, SavedNewestFirstWithCrLf) {
  TempDir dir;
  TFormInstaller f;
  f.FAppDir = dir.Path();
  f.FUninstList.Lines = {"CreateDir=C:\\Demo", "CreateFile=C:\\Demo\\demo.exe",
                         "CreateFile=C:\\Demo\\demo.exe", "CreateFolder_PM=P:\\程序\\"};
  const auto before = f.FUninstList.Lines;
  f.SaveUninstLog();
  EXPECT_EQ(ReadBytes(dir / "Uninst.log"),
            "CreateFolder_PM=P:\\程序\\\r\n"
            "CreateFile=C:\\Demo\\demo.exe\r\n"
            "CreateFile=C:\\Demo\\demo.exe\r\n"
            "CreateDir=C:\\Demo\r\n");
  EXPECT_EQ(f.FUninstList.Lines, before);

  // An empty list replaces the file with 0 bytes.
  f.FUninstList.Clear();
  f.SaveUninstLog();
  EXPECT_EQ(ReadBytes(dir / "Uninst.log"), "");
}

TEST(UninstLog, FolderGoneRaisesTheFileLayersError) {
  TempDir dir;
  TFormInstaller f;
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
}

}  // namespace
