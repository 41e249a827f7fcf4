// Where the program loads DLLs from. A setup program usually runs elevated from a downloads
// folder, where anybody may have put a DLL named like a system one; such a DLL must never
// be loaded, neither from the program's folder nor from the current folder.
#pragma once

#include <windows.h>

// Restricts the process's DLL search to the system folder (removing the current folder on
// systems that cannot restrict more), then loads from there the system DLLs that other
// system DLLs load late by name. Called first thing, before anything loads a DLL. Returns
// true when the search is restricted to the system folder.
bool RestrictDllSearch();

// Loads a system DLL the program does not import statically: by name where the search is
// restricted (so a side-by-side version the manifest asks for still applies), otherwise
// from the system folder's full path. nullptr when it cannot be loaded.
HMODULE LoadSystemLibrary(const char* name);
