// RebootSystem: the restart at the wizard's finish, on the system family the engine read.
#include "InstallEngine.h"
#include "Restart.h"

void TInstallEngine::RebootSystem() { RestartComputer(FPlatformId); }
