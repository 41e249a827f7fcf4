// The command line of setupcheck (see Cli.h).
#include "Cli.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Checker.h"
#include "CodePage.h"
#include "Diagnostics.h"
#include "Package.h"
#include "ScriptParser.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "Handle.h"
#include "SysFiles.h"
#endif

namespace {

// Printed to out for --help, and through Usage to err after the message for a wrong command line.
const char kUsage[] =
    "usage: setupcheck [options] PACKAGE\n"
    "  PACKAGE               the folder that holds Resource\\ (as shipped beside Setup.exe)\n"
    "  --plan                print the steps of a successful installation\n"
    "  --uninst-log FILE     write the Uninst.log that Setup.exe writes after it\n"
    "  --appdir DIR          install folder (default: the package's DefaultDir)\n"
    "  --platform nt|9x      platform family (default nt)\n"
    "  --windows-dir DIR     (WindowsDir), default C:\\Windows\\\n"
    "  --system-dir DIR      (WindowsSystemDir), default C:\\Windows\\system32\\\n"
    "  --setup-dir DIR       the folder Setup.exe runs from, (SourceDir)\n"
    "  --programs DIR        the user's Programs folder, for the shortcut entries\n"
    "  --desktop DIR         the user's Desktop folder, for the shortcut entries\n"
    "  --format text|json    diagnostics as text lines (default) or one JSON document\n"
    "  --werror              warnings make the exit status 1\n"
    "  --list-checks         list the checks and exit\n";

int Usage(std::FILE* err, const std::string& message) {
  std::fprintf(err, "setupcheck: %s\n%s", message.c_str(), kUsage);
  return 2;
}

// Options and texts given on the command line are taken as code page 936 bytes: the Windows
// program's main has converted them already; on the host they arrive in UTF-8, so the
// non-ASCII ones are converted.
std::string ArgumentText(const char* text) {
#ifdef _WIN32
  return text;
#else
  std::string bytes(text);
  bool ascii = true;
  // The unsigned type matters: as plain char, where that is signed, bytes from 0x80 up would be
  // negative and pass for ASCII.
  for (unsigned char c : bytes) ascii = ascii && c < 0x80;
  if (ascii) return bytes;
  // UTF-8 to UTF-16 to 936.
  std::u16string units;
  // Each pass decodes one character and advances by the n bytes it took. The bytes E4 B8 AD give
  // 0x4000 | 0xE00 | 0x2D = 0x4E2D with n = 3. A lead byte that is the last byte of the text keeps
  // c = b and n = 1, so nothing is read past the end and the loop still moves on.
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    uint32_t c = b;
    size_t n = 1;
    if (b >= 0xE0 && i + 2 < bytes.size()) {
      c = (b & 0x0F) << 12 | (bytes[i + 1] & 0x3F) << 6 | (bytes[i + 2] & 0x3F);
      n = 3;
    } else if (b >= 0xC0 && i + 1 < bytes.size()) {
      c = (b & 0x1F) << 6 | (bytes[i + 1] & 0x3F);
      n = 2;
    }
    units += static_cast<char16_t>(c);
    i += n;
  }
  return Utf16ToCp936(units);
#endif
}

// One line of output. A console of the Windows program shows it in UTF-16, so its Chinese
// texts read right whatever the console's code page; elsewhere the bytes go out as they are
// (code page 936 in the Windows program, UTF-8 on the host).
void WriteLine(std::FILE* out, const std::string& line) {
#ifdef _WIN32
  // The console write goes past the stream's buffer, so text still buffered there would otherwise
  // show up after this line. When the console write gives false, the line goes out through the
  // stream below.
  std::fflush(out);
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)));
  if (SysWriteConsole(handle, line + "\n")) return;
#endif
  std::fputs(line.c_str(), out);
  std::fputc('\n', out);
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
#ifdef _WIN32
  // The name is a text of code page 936, opened through the platform's file layer.
  THandle file(SysCreateFile(path, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
  if (!file.Valid()) return false;
  DWORD written = 0;
  // WriteFile is skipped for an empty text: CREATE_ALWAYS has already left an empty file, which is
  // the wanted result. Otherwise a short write counts as a failure too.
  const bool ok = bytes.empty() || (::WriteFile(file.Get(), bytes.data(),
                                                static_cast<DWORD>(bytes.size()), &written,
                                                nullptr) &&
                                    written == bytes.size());
  // Close stands first so that it is called even when the write failed; a failed close makes the
  // result false as well.
  return file.Close() && ok;
#else
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
#endif
}

}  // namespace

int RunSetupCheck(int argc, char** argv, std::FILE* out, std::FILE* err) {
  TCheckOptions options;
  std::string package, logFile, format = "text";
  bool plan = false, werror = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the argument after the option and moves i onto it, so the loop does not see it again.
    // It takes whatever comes next, even a text starting with a dash: --appdir --plan makes --plan
    // the folder. At the end of the command line it returns false and leaves its target as it was.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = ArgumentText(argv[++i]);
      return true;
    };
    std::string platform;
    if (arg == "--plan") {
      plan = true;
    } else if (arg == "--werror") {
      werror = true;
    } else if (arg == "--list-checks") {
      for (const TCheckInfo& c : AllChecks())
        std::fprintf(out, "%-24s %-8s %s\n", c.Name, SeverityName(c.Severity), c.Summary);
      return 0;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, out);
      return 0;
    } else if (arg == "--uninst-log") {
      if (!value(logFile)) return Usage(err, "--uninst-log needs a file");
    } else if (arg == "--appdir") {
      if (!value(options.AppDir)) return Usage(err, "--appdir needs a folder");
    } else if (arg == "--windows-dir") {
      if (!value(options.WindowsDir)) return Usage(err, "--windows-dir needs a folder");
    } else if (arg == "--system-dir") {
      if (!value(options.SystemDir)) return Usage(err, "--system-dir needs a folder");
    } else if (arg == "--setup-dir") {
      if (!value(options.SetupDir)) return Usage(err, "--setup-dir needs a folder");
    } else if (arg == "--programs") {
      if (!value(options.ProgramsDir)) return Usage(err, "--programs needs a folder");
    } else if (arg == "--desktop") {
      if (!value(options.DesktopDir)) return Usage(err, "--desktop needs a folder");
    } else if (arg == "--platform") {
      if (!value(platform)) return Usage(err, "--platform needs nt or 9x");
      if (platform == "nt") options.PlatformId = 2;
      else if (platform == "9x") options.PlatformId = 1;
      else return Usage(err, "--platform takes nt or 9x, not " + platform);
    } else if (arg == "--format") {
      if (!value(format) || (format != "text" && format != "json"))
        return Usage(err, "--format takes text or json");
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      return Usage(err, "unknown option " + arg);
    } else if (package.empty()) {
      package = arg;  // the system's own path, passed as it is
    } else {
      return Usage(err, "one package at a time");
    }
  }
  if (package.empty()) return Usage(err, "no package given");

  options.WantPlan = plan;
  // Without --uninst-log the entries are counted but not kept, so UninstEntries may be used below
  // only when logFile is set.
  options.WantLog = !logFile.empty();
  const TCheckResult result = CheckPackage(TPackage(package), options);
  if (!result.Fatal.empty()) {
    WriteLine(err, "setupcheck: " + package + ": cannot check the package: " +
                       TerminalText(result.Fatal));
    return 2;
  }
  // Both outputs are made for a definite install folder. The test comes before any diagnostic is
  // printed, so a run that stops here shows no findings, whereas without --plan and --uninst-log
  // the same package is reported as usual.
  if ((plan || !logFile.empty()) && result.AppDir.empty()) {
    std::fprintf(err, "setupcheck: the package has no DefaultDir; give the install folder with --appdir\n");
    return 2;
  }

  if (format == "json") {
    std::fputs(FormatJson(result.Diagnostics).c_str(), out);
  } else {
    for (const TDiagnostic& d : result.Diagnostics.Items())
      WriteLine(out, FormatDiagnostic(d));
  }
  if (plan) {
    // In JSON format out must hold one document and nothing else, so the plan moves to err.
    FILE* planOut = format == "json" ? err : out;
    WriteLine(planOut, "plan for " + package + ", " +
                           (options.PlatformId == 2 ? "NT" : "Windows 9x") +
                           " family, install folder " + TerminalText(result.AppDir) + ":");
    int n = 0;
    for (const std::string& step : result.Plan) {
      char number[16];
      // The numbers are right-aligned to four places. The largest int with its dot and blank takes
      // 12 characters, so 16 are enough.
      std::snprintf(number, sizeof number, "%4d. ", ++n);
      WriteLine(planOut, number + TerminalText(step));
    }
  }
  if (!logFile.empty()) {
    // This comes after the diagnostics, so a log that cannot be written gives status 2 although
    // the findings are already out; the summary line is then missing.
    if (!WriteFileBytes(logFile, UninstLogLines(result.UninstEntries).Text())) {
      WriteLine(err, "setupcheck: cannot write " + TerminalText(logFile));
      return 2;
    }
    // The log is written all the same and the exit status does not change; the message tells that
    // entries are missing from it.
    if (!result.ShortcutsComplete)
      std::fprintf(err, "setupcheck: shortcut entries left out of %s: give --programs and --desktop\n",
                   logFile.c_str());
  }
  // The JSON document carries the three counts itself.
  if (format == "text")
    std::fprintf(out, "setupcheck: %s\n", FormatSummary(result.Diagnostics).c_str());

  // Notes have no effect on the status. With 0 errors and 3 warnings the result is 0, or 1 under
  // --werror.
  const bool failed = result.Diagnostics.Count(TSeverity::Error) > 0 ||
                      (werror && result.Diagnostics.Count(TSeverity::Warning) > 0);
  return failed ? 1 : 0;
}
