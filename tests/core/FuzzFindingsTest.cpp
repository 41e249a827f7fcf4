// Every input that a fuzz target of the core ever stopped on, run again through the same
// target (fuzz/*Fuzz.cpp) in the ordinary suite: natively under the sanitizers and under Wine.
// A new finding becomes a row of the table, with what it showed.
#include <gtest/gtest.h>

#include <string>

#include "FuzzText.h"
#include "ScriptParser.h"

void FuzzCheckFailed(const char* what, const char* file, int line) {
  ADD_FAILURE_AT(file, line) << "fuzz check failed: " << what;
}

namespace {

using TTarget = void (*)(const uint8_t*, size_t);

struct TFinding {
  const char* what;
  TTarget target;
  std::string input;
};

TEST(FuzzFindings, EveryInputFoundRunsCleanly) {
  const TFinding findings[] = {
      // The check was wrong, not the core: a ":" after a lead byte is that character's second
      // byte, so it does not cut the copy's file name.
      {"colon after a lead byte in a CreateFile path", FuzzScriptLine,
       "CreateFile=C:\\dir\\\xba:UTF\n"},
      // The check was wrong, not the record: a service block whose sixth line is a recording
      // command repeats the entry the record step holds, an empty one before the first entry.
      {"service block whose sixth line is CreateDir", FuzzWholeScript,
       "CreateService=Svc\nDisplayName=S\nDesiredAccess=SERVICE_ALL_ACCESS\nServiceType=16\n"
       "StartType=3\nErrorControl=1\nCreateDir=C:\\svc\n"},
      // The check was wrong, not the log reader: a key path may end in a double-byte
      // character whose second byte is 0x5C.
      {"key path ending in a character with a 0x5C second byte", FuzzUninstLog,
       "CreateRegKey=HKEY_LOCAL_MACHINE\\Software\\\x9c\\\r\n"
       "AddRegValue=(Software\\\x9c\\)Name\r\n"},
  };
  for (const TFinding& f : findings) {
    SCOPED_TRACE(f.what);
    f.target(reinterpret_cast<const uint8_t*>(f.input.data()), f.input.size());
  }
}

// What the two findings showed, stated outright.
TEST(FuzzFindings, WhatTheFindingsShowed) {
  TScriptParser parser;
  parser.ParseScriptLine("CreateFile=C:\\dir\\\xba:UTF");
  EXPECT_EQ(parser.FCmdName, "\xba:UTF");

  TStringList entries;
  entries.Add("");
  entries.Add("CreateDir=C:\\svc");
  EXPECT_EQ(UninstLogLines(entries).Text(), "CreateDir=C:\\svc\r\n\r\n");
}

}  // namespace
