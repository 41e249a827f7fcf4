// Windows, their texts, the message loop, fonts and text drawing, the shell's open and the
// window lookup, for texts of the program (code page 936). On the NT family the windows are
// wide (their classes registered with the wide function, their procedures answered by the wide
// default procedure, their messages taken by the wide loop) and every text reaches them in
// UTF-16, so they show the package's characters whatever the system's code page; on the 9x
// family the ANSI functions take the bytes (SysText.h).
#pragma once

#include <windows.h>

#include <string>

#include "SysText.h"

// Registers a class of the program's own (arrow cursor, the given background) unless it
// exists; its windows' messages go to proc, which hands what it leaves to SysDefWindowProc.
void SysRegisterClass(HINSTANCE instance, const char* className, WNDPROC proc,
                      HBRUSH background);
HWND SysCreateWindow(DWORD exStyle, const char* className, const std::string& caption,
                     DWORD style, int left, int top, int width, int height, HWND parent,
                     HMENU menuOrId, HINSTANCE instance, void* param);
LRESULT SysDefWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// Gives a window a procedure of the program's own and returns the one it had. A wide window
// stays wide: its messages keep reaching both procedures in UTF-16.
WNDPROC SysSubclassWindow(HWND window, WNDPROC proc);
LRESULT SysCallWindowProc(WNDPROC proc, HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// The message loop's three steps.
BOOL SysGetMessage(MSG& msg);
bool SysIsDialogMessage(HWND dialog, MSG& msg);
void SysDispatchMessage(const MSG& msg);

// A window's text as a text of the program; a character that code page 936 lacks becomes "?".
std::string SysGetWindowText(HWND window);
// True, with text set, when code page 936 holds every character of the window's text (on the
// 9x family always: its text is the system code page's bytes).
bool SysGetWindowTextExact(HWND window, std::string& text);
// The window's text as the system holds it, in UTF-16 (on the 9x family converted from the
// system's code page).
TWideText SysGetWindowTextWide(HWND window);
bool SysSetWindowText(HWND window, const std::string& text);
bool SysSetWindowTextWide(HWND window, const TWideText& text);

int SysMessageBox(HWND owner, const std::string& text, const std::string& title, UINT flags);

// A font of the face and character height (negative: em height in pixels), default charset.
HFONT SysCreateFont(int height, int weight, const std::string& face);
// DrawText of the whole text (DT_CALCRECT measures into rect).
int SysDrawText(HDC dc, const std::string& text, RECT& rect, UINT format);
// The width and height of one line of the text in the selected font.
SIZE SysTextExtent(HDC dc, const std::string& text);
void SysExtTextOut(HDC dc, int left, int top, UINT options, const RECT* rect,
                   const std::string& text);

// The shell opens the file (a program is started, a document opened); the shell's result.
HINSTANCE SysShellOpen(const std::string& file);
// A top-level window with exactly that caption; null when none.
HWND SysFindWindow(const std::string& caption);
