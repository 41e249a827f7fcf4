#include "frmMain.h"

TFormInstaller::TFormInstaller() = default;
