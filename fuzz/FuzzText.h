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

// A property that must hold for every input: a violation is a finding like a crash. In the
// fuzz programs it aborts, so libFuzzer keeps the input; the test suite, which runs the same
// targets over the inputs found so far (tests/core/FuzzFindingsTest.cpp), reports it instead.
void FuzzCheckFailed(const char* what, const char* file, int line);
#define FUZZ_CHECK(cond)                                             \
  do {                                                               \
    if (!(cond)) FuzzCheckFailed(#cond, __FILE__, __LINE__);         \
  } while (0)

#ifndef FUZZ_NO_MAIN
inline void FuzzCheckFailed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, file, line);
  std::abort();
}
// The libFuzzer entry of a target whose body is the function run.
#define FUZZ_TARGET(run)                                                       \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {    \
    run(data, size);                                                           \
    return 0;                                                                  \
  }
#else
#define FUZZ_TARGET(run)
#endif

// The targets' bodies, which the test suite calls too.
void FuzzScriptLine(const uint8_t* data, size_t size);
void FuzzHexValue(const uint8_t* data, size_t size);
void FuzzInterfaceFile(const uint8_t* data, size_t size);
void FuzzWholeScript(const uint8_t* data, size_t size);
void FuzzUninstLog(const uint8_t* data, size_t size);
void FuzzPackageCheck(const uint8_t* data, size_t size);
