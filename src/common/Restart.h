// Restarting the computer, for the wizard's and the uninstaller's last question.
#pragma once

// Asks Windows to restart the computer; nothing is reported either way. platformId is the
// system's family (1 Windows 9x, 2 NT): the NT family restarts only for a process that
// holds the shutdown privilege, which is enabled first.
void RestartComputer(int platformId);
