// TStringList: an ordered list of 8-bit text lines. Splitting and joining are portable; the
// file load and save are the platform's (TextFiles.cpp on Windows).
#pragma once

#include <string>
#include <vector>

class TStringList {
public:
  std::vector<std::string> Lines;

  size_t Count() const { return Lines.size(); }
  void Clear() { Lines.clear(); }
  void Add(const std::string& line) { Lines.push_back(line); }
  std::string& operator[](size_t i) { return Lines[i]; }
  const std::string& operator[](size_t i) const { return Lines[i]; }

  // Replaces the lines by those of text: lines end at CR LF, a lone CR or a lone LF; a NUL
  // byte ends the text. A line end at the very end adds no empty line.
  void SetText(const std::string& text);
  // Every line followed by CR LF, the last one too.
  std::string Text() const;

  // Loads a whole file (no byte-order mark is expected or removed). Raises EFOpenError
  // "Cannot open file "<full path>". <reason>" when it cannot be read.
  void LoadFromFile(const std::string& fileName);
  // Writes Text() to the file, replacing it. The new content goes to a temporary file in the
  // same folder, which then replaces the target in one step, so a failed write leaves the
  // old file whole. Raises EFCreateError "Cannot create file "<full path>". <reason>".
  void SaveToFile(const std::string& fileName) const;
};
