// The file side of the list of texts: whole files read and written by the platform.
#pragma once

#include <string>

#include "StringList.h"

// The whole content of a file, byte for byte. Raises EFOpenError as TStringList::LoadFromFile
// does.
std::string LoadFileText(const std::string& fileName);

// Writes bytes to a file, replacing it, as TStringList::SaveToFile writes its text: through a
// temporary file in the same folder, raising EFCreateError.
void SaveFileText(const std::string& fileName, const std::string& content);

// The full path of a file name, as the file layer's messages show it.
std::string ExpandFileName(const std::string& fileName);
