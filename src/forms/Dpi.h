// The screen's DPI and the scaling of the forms' layout. Every place, size and font height of
// the forms is written for 96 dpi; a window scales them by its own DPI over 96, so at 96 dpi
// every value is exactly as written. The functions that tell a window's own DPI exist only on
// newer systems (Windows 10 1607 and later) and are looked up at run time; elsewhere the
// system's DPI applies, which every system down to the 9x family reports.
#pragma once

#include <windows.h>

// The DPI the layout is written for.
constexpr int kLayoutDpi = 96;

// A length written for 96 dpi, at dpi: value * dpi / 96, halves rounded away from zero.
inline int ScaleForDpi(int value, int dpi) { return MulDiv(value, dpi, kLayoutDpi); }

// The DPI the window is drawn at: its monitor's for a program that is aware of each monitor's
// DPI, the system's otherwise (96 for a program the system scales as a picture).
int WindowDpi(HWND window);

// The outer rectangle of a window whose client area is rect, with the frame's metrics at that
// DPI (the system's metrics where the system cannot tell them for another DPI).
void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi);

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif
