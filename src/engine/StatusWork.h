// TStatusWork: a stretch of busy work reported through an IInstallUi.
#pragma once

#include "InstallUi.h"

// Busy work that reports through the status: busy while it runs; when it ends, also through
// an error, the status is hidden and the busy state is over.
class TStatusWork {
public:
  explicit TStatusWork(IInstallUi& ui) : FUi(ui) { FUi.Busy(true); }
  ~TStatusWork() {
    FUi.StatusHide();
    FUi.Busy(false);
  }
  TStatusWork(const TStatusWork&) = delete;
  TStatusWork& operator=(const TStatusWork&) = delete;

private:
  IInstallUi& FUi;
};
