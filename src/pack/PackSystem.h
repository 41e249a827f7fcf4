// What the packer needs of the system it runs on: the package's folder walked, files opened
// by their names, programs run (osslsigncode), temporary folders. Linux and Windows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "PackWriter.h"

// Every folder and file under the package folder, each folder before what it holds, the
// names inside a folder in a fixed order. False with a message (a name that is no Windows
// file name, an unreadable folder, a link to nowhere).
bool CollectPackage(const std::string& folder, std::vector<TPackItem>& items, std::string& error);

// Opens a file by a path of this system (UTF-8 text on both systems).
std::FILE* OpenPackFile(const std::string& path, const char* mode);
bool SeekPackFile(std::FILE* file, uint64_t offset);
// The size of an open file (the position is left at its end).
bool PackFileSize(std::FILE* file, uint64_t& size);
bool ReadWholeFile(const std::string& path, std::string& bytes);
bool RenamePackFile(const std::string& from, const std::string& to);
void RemovePackFile(const std::string& path);
// The folder of the running program, with a trailing separator.
std::string ProgramFolder();
// A new folder only this user can read, for signed copies and the password; empty on failure.
std::string MakePrivateFolder();
void RemovePrivateFolder(const std::string& folder);
// Runs a program with its arguments (no shell); its exit status, or -1 when it cannot run.
// Its output goes to the packer's error stream.
int RunProgram(const std::vector<std::string>& arguments);
// The system's separator of path parts.
char PathSeparator();
// UTF-8 and UTF-16; false for bytes that are no UTF-8.
bool Utf8ToUtf16(const std::string& text, std::u16string& out);
std::string Utf16ToUtf8(const std::u16string& text);
// A text for the terminal: UTF-8 on Linux, the console's code page in setuppack.exe.
std::string TerminalName(const std::u16string& text);
// A path as the package checker takes it: the system's own notation (on Windows, the ANSI
// code page's bytes).
std::string CheckerPath(const std::string& path);
