/*
 * Gives the primary monitor's size in pixels and remembers the cursor last set.
 */
#include "Screen.h"

#include <windows.h>

namespace {
TCursor gCursor = crDefault;
}

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

void SetScreenCursor(TCursor cursor) {
  gCursor = cursor;
  // Any value but crHourGlass shows the arrow.
  SetCursor(LoadCursor(nullptr, cursor == crHourGlass ? IDC_WAIT : IDC_ARROW));
}

TCursor ScreenCursor() { return gCursor; }
