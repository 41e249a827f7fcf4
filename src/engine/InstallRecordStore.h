// The install records in the registry: HKEY_LOCAL_MACHINE\Software\Tavrick\Installs, one key
// per install folder (InstallRecordName of its long form), the record in its one binary value
// "Record". Only administrators write there, unlike the install folder, which is why the
// uninstaller trusts the record over the log it guards.
#pragma once

#include <string>

#include "InstallRecord.h"

extern const char kInstallRecordsKey[];  // under HKEY_LOCAL_MACHINE

// The long form of an existing folder in its normal form ("C:\PROGRA~1" is "C:\Program
// Files"); the folder's normal form when the system has no long form of it.
std::string LongFolderPath(const std::string& folder);

enum TRecordState { rsMissing, rsDamaged, rsRead };
TRecordState LoadInstallRecord(const std::string& folder, TInstallRecord& record);
// Writes the record as one value, which the registry replaces whole: a failure leaves the
// earlier record. False when it could not be written.
bool SaveInstallRecord(const std::string& folder, const TInstallRecord& record);
// Deletes the folder's record, then the records' keys when they hold nothing else.
void DeleteInstallRecord(const std::string& folder);
