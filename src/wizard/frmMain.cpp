#include "frmMain.h"

#include "InstCodes.h"

TFormInstaller::TFormInstaller() : FPlatformId(GetPlatformId()) {}
