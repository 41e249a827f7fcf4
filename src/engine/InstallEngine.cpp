#include "InstallEngine.h"

#include "IniFile.h"
#include "SysPlatform.h"

TInstallEngine::TInstallEngine(IInstallUi& ui) : FPlatformId(GetPlatformId()), FUi(ui) {}

TInstallEngine::~TInstallEngine() = default;

void TInstallEngine::ShowStatus(const std::string& text) { FUi.StatusText(text); }
