#include "frmMain.h"

TFormInstaller::TFormInstaller() = default;

// Until the status window exists, progress texts go nowhere.
void TFormInstaller::ShowStatus(const std::string&) {}
