// TUninstaller: undoes an installation from its Uninst.log: stops and deletes the services
// whose program lies in the install folder, then works through the log from its first line
// (the newest step) to its last, and finally removes the log, the uninstaller and the install
// folder. It knows no window: it reports and asks through the IInstallUi it is given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "InstallRecord.h"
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

// What a folder or file reaches: the final path of an open handle (links, junctions, mount
// points and mapped drives resolved) and the volume's serial with the file index.
struct TObjectIdentity {
  bool Known = false;
  std::string FinalPath;  // "" where the system cannot tell it
  uint32_t Volume = 0;
  uint64_t Index = 0;
  bool Directory = false;
  bool Link = false;  // a reparse point itself (opened without following it)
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
  // Why the object a path reaches may not be deleted or removed ("" when it may): it is a
  // protected folder or lies above one, by its final path or its file index, or it lies on
  // a network or device path. The last component is not followed: a link is judged as a link.
  std::string IdentityRefusal(const std::string& path);
  // Its two halves: the text alone (the rules, and no protected folder below it), and the
  // object an open handle reached (also refused when reached through a link or a mapped drive
  // other than itself).
  std::string TextRefusal(const std::string& path) const;
  std::string ObjectRefusal(const std::string& path, const TObjectIdentity& id);
  // The record of the run (what Run read), for the steps that consult it.
  TInstallRecord FRecord;

private:
  void StopAndDeleteService(const TFolderService& service, TUninstResult& result);
  // Deletes a file now, or at the next restart when it is in use. False when it could not
  // be done either way, or was refused (why in refusal); a missing file counts as done.
  bool DeleteOrSchedule(const std::string& path, TUninstResult& result,
                        std::string* refusal = nullptr);
  // Removes the folder when it is empty, then its empty parents inside the allowed paths.
  void RemoveEmptyFolder(const std::string& path, TUninstResult* result);
  // The logged folders and the folders and keys the record names, deepest first, each when
  // empty; a logged folder that is not is noted.
  void RemoveRecordedParents(const std::string& folder, TUninstResult& result);
  // The folders above each file that waits for the restart, up to the install folder, that
  // will then be empty: scheduled after the files.
  void ScheduleEmptiedFolders(const std::string& folder, TUninstResult& result);
  // Chooses among the readings of a value entry whose key may hold ")".
  TUninstStep ResolveValueStep(const TUninstStep& step) const;
  const std::vector<TObjectIdentity>& ProtectedIdentities();
  std::vector<TObjectIdentity> FProtectedIds;
  // The logged folders, removed at the end with the recorded ones, deepest first: a folder
  // is looked at once, after everything inside it had its turn.
  std::vector<std::string> FLoggedFolders;
  bool FProtectedIdsRead = false;
  void DeleteUsageCount(const TUninstStep& step, TUninstResult& result);
  void DeleteRegKey(const TUninstStep& step, TUninstResult& result);
  void DeleteRegValue(const TUninstStep& step, TUninstResult& result);
  void FinishFolder(const std::string& folder, TUninstResult& result);
  void ShowSummary(const TUninstResult& result);
  void Status(const std::string& text) { FUi.StatusText(text); }

  IInstallUi& FUi;
};

// What a path reaches; followLink false judges a reparse point as itself.
TObjectIdentity ObjectIdentity(const std::string& path, bool followLink);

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
