// TUninstaller: undoes an installation from its Uninst.log: stops and deletes the services
// whose program lies in the install folder, then works through the log from its first line
// (the newest step) to its last, and finally removes the log, the uninstaller and the install
// folder. It knows no window: it reports and asks through the IInstallUi it is given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "InstallUi.h"
#include "StringList.h"
#include "UninstPlan.h"

// The fixed waits, in milliseconds; only tests change them.
struct TUninstTimings {
  uint32_t StopWait = 2000;  // after a running service was asked to stop, as the stop list
};

// A service whose program lies in the install folder.
struct TFolderService {
  std::string Name;
  std::string Program;
};

// What a run did, for the summary and for tests.
struct TUninstResult {
  bool Confirmed = false;            // the user agreed and the work ran
  std::vector<std::string> Notes;    // refused, skipped, kept or failed, one line each
  std::vector<std::string> Pending;  // deleted only at the next restart
};

class TUninstaller {
public:
  // The protected folders are read from the system when the object is made.
  explicit TUninstaller(IInstallUi& ui);

  // The whole uninstall of folder (with or without a trailing backslash): reads its
  // Uninst.log, asks, works, shows the summary and offers a restart when files wait for one.
  // An unreadable or empty log, a protected folder, a declined confirmation or a cancel while
  // programs run change nothing.
  TUninstResult Run(const std::string& folder);

  // The running uninstaller when it lies in the install folder ("" otherwise): deleted last,
  // which for a running program means moved into the temporary folder and deleted there at
  // the next restart (or, where it cannot be moved, deleted at the restart where it is).
  std::string FSelfPath;
  TUninstTimings FTimings;
  TProtectedFolders FProtected;
  int FPlatformId;

  // --- Pieces of the run ---
  // Services (NT family) whose program lies in folder.
  std::vector<TFolderService> ServicesInFolder(const std::string& folder) const;
  // Programs running from folder, but this process and the given programs.
  std::vector<std::string> ProgramsInFolder(const std::string& folder,
                                            const std::vector<std::string>& except) const;
  // One step of the log.
  void RunStep(const TUninstStep& step, TUninstResult& result);

private:
  void StopAndDeleteService(const TFolderService& service, TUninstResult& result);
  // Deletes a file now, or at the next restart when it is in use. False when it could not
  // be done either way; a missing file counts as done.
  bool DeleteOrSchedule(const std::string& path, TUninstResult& result);
  // Removes the folder when it is empty, then its empty parents inside the allowed paths.
  void RemoveEmptyFolder(const std::string& path, TUninstResult* result);
  void RemoveEmptyParents(std::string path);
  void DeleteUsageCount(const TUninstStep& step, TUninstResult& result);
  void DeleteRegKey(const TUninstStep& step, TUninstResult& result);
  void DeleteRegValue(const TUninstStep& step, TUninstResult& result);
  void FinishFolder(const std::string& folder, TUninstResult& result);
  void ShowSummary(const TUninstResult& result);
  void Status(const std::string& text) { FUi.StatusText(text); }

  IInstallUi& FUi;
};

// Reads the folders no step may name from the system: the Windows, system and Program Files
// folders, the profiles folder and every profile, the shell folders of the user and of all
// users, the temporary folder.
TProtectedFolders SystemProtectedFolders();

// Schedules a file or an empty folder for deletion at the next restart: MoveFileEx on the NT
// family, WININIT.INI's [rename] section on the 9x family. True when it was recorded.
bool DeleteAtRestart(const std::string& path, int platformId);

// Moves a running program (which cannot be deleted, but on the NT family can be moved) into a
// folder of its own in the temporary folder, where it and the folder are deleted at the next
// restart. True when it was moved.
bool MoveAwayRunning(const std::string& path, int platformId);
