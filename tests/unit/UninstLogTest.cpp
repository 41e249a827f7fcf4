#include <gtest/gtest.h>

#include "Errors.h"
#include "TempDir.h"
#include "frmMain.h"

namespace {

TEST(UninstEntry, OneFormatPerKind) {
  TFormInstaller f;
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
  TFormInstaller fresh;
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
