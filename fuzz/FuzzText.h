// Helpers shared by the fuzz targets: the input as text, split into lines, and a check that
// stops the run with a message when a property of the core does not hold.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "StringList.h"

inline std::string InputText(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// The input's lines by the script's own rule (CR LF, lone CR or LF; a NUL ends the text).
inline TStringList InputLines(const std::string& text) {
  TStringList lines;
  lines.SetText(text);
  return lines;
}

// A property that must hold for every input: a violation is a finding like a crash.
#define FUZZ_CHECK(cond)                                                       \
  do {                                                                         \
    if (!(cond)) {                                                             \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, \
                   __LINE__);                                                  \
      std::abort();                                                            \
    }                                                                          \
  } while (0)
