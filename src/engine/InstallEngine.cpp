/*
 * Fixes the install folder first, because the folder creation and the script that follow work from
 * FAppDir.
 */
#include "InstallEngine.h"

#include "FileUtils.h"
#include "IniFile.h"
#include "StatusWork.h"
#include "SysPlatform.h"

TInstallEngine::TInstallEngine(IInstallUi& ui) : FPlatformId(GetPlatformId()), FUi(ui) {}

TInstallEngine::~TInstallEngine() = default;

void TInstallEngine::ShowStatus(const std::string& text) { FUi.StatusText(text); }

void TInstallEngine::SetAppDir(const std::string& folder) {
  FAppDir = AddBackslash(folder);
  FAppDirBare = RemoveBackslash(FAppDir);
}

void TInstallEngine::Install(const std::string& folder) {
  SetAppDir(folder);
  TStatusWork work(FUi);
  // Must precede MakeFolders, which notes created folders in FRecord; a later reset would lose
  // them.
  FRecord = TInstallRecord();
  if (!DirectoryExists(FAppDir)) MakeFolders(FAppDir, true);
  FUi.StatusShow();
  RunScript();
}
