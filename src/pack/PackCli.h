// setuppack's command line: packs a package folder into one installer file, or lists and
// verifies a packed file.
//   setuppack [options] PACKAGE -o FILE.exe
//   setuppack --list FILE.exe
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "PackWriter.h"

class TPackage;

// arguments: the command line after the program's name, as UTF-8 texts. Returns the exit
// status: 0 written (or intact), 1 the package's check found errors (nothing written) or
// the listed file is damaged, 2 a wrong command line or a file that cannot be read, written
// or signed.
int RunSetupPack(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

// Marks First the files outside Resource\ that the wizard's pages before the Install press
// show (interface.ini's license and tips texts), so that they are packed ahead of the rest.
void MarkFirstPageFiles(const TPackage& package, std::vector<TPackItem>& items);
