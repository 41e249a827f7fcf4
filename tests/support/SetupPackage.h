// A package folder of its own for an end-to-end test: the real Setup.exe beside a Resource
// folder written by the test (TPackageWriter), started as a user would start it and worked
// from outside through its windows (TWizardRun). The program is ended when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "TempDir.h"
#include "WizardRun.h"

class TSetupPackage : public testing::Test {
protected:
  static constexpr const char* kPrefix = wizard_texts::kCaptionPrefix;

  TSetupPackage() : package(dir.Path()) { package.CopySetup(); }

  // A file of the package, e.g. "Resource\\interface.ini".
  void Write(const std::string& name, const std::string& bytes) { package.Payload(name, bytes); }

  // Starts Setup.exe and waits for its window.
  HWND Start() { return process.StartWizard(dir / "Setup.exe", dir.Path()); }

  // Waits for the button with that caption and presses it.
  bool Press(HWND top, const std::string& caption) { return process.Press(top, caption); }

  // Waits for the program's next message box, answers it and returns its text (code page 936).
  std::string Answer(int button = IDOK) { return Cp936Of(process.Answer(button)); }

  TempDir dir;
  TPackageWriter package;
  TWizardRun process;
};
