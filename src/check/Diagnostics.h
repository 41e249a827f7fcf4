// Diagnostics of the package checker: each has a check name, a place (file, line, column,
// counting from 1; line 0 for the file as a whole) and an English message in which texts
// quoted from the package keep their code page 936 bytes until they are printed.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

enum class TSeverity { Error, Warning, Note };

struct TCheckInfo {
  const char* Name;
  TSeverity Severity;
  const char* Summary;  // one line for --list-checks and the README
};

// Every check, in the order of --list-checks.
const std::vector<TCheckInfo>& AllChecks();
const TCheckInfo* FindCheck(const std::string& name);

struct TDiagnostic {
  std::string File;
  int Line = 0;
  int Column = 0;
  TSeverity Severity = TSeverity::Error;
  std::string Message;
  std::string Check;
};

class TDiagnostics {
public:
  // The severity comes from the check's entry in AllChecks().
  void Add(const std::string& file, int line, int column, const std::string& check,
           const std::string& message);
  const std::vector<TDiagnostic>& Items() const { return FItems; }
  size_t Count(TSeverity severity) const;
  // A stable sort: equal places keep the order in which they were found.
  template <class Less>
  void SortBy(Less less) {
    std::stable_sort(FItems.begin(), FItems.end(), less);
  }

private:
  std::vector<TDiagnostic> FItems;
};

const char* SeverityName(TSeverity severity);

// Code page 936 text as UTF-8; a byte that is no character of 936 becomes U+FFFD.
std::string Cp936ToUtf8(const std::string& text);

// "file:line:column: error: message [check]"; texts in the terminal's encoding (UTF-8 on the
// host; code page 936 in the Windows program, whose console output is UTF-16).
std::string FormatDiagnostic(const TDiagnostic& d);
// The diagnostics and the summary as one JSON document (UTF-8).
std::string FormatJson(const TDiagnostics& diagnostics);
// "N errors, N warnings, N notes".
std::string FormatSummary(const TDiagnostics& diagnostics);
// A text of the package in the terminal's encoding.
std::string TerminalText(const std::string& cp936);
