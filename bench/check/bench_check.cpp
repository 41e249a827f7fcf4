// Benchmark of the package checker: a package whose script has one million lines (and
// smaller ones for the growth), checked as `setupcheck PACKAGE` checks it, each size in a
// process of its own. Prints the median time of several runs and the growth of the peak
// resident memory; not a test.
//   bench_check [RUNS]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Checker.h"

namespace fs = std::filesystem;

namespace {

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A script of the given number of lines: of every ten, a key, four text values, a dword, a
// copy of one of 100 files, a comment, a folder and a binary value.
std::string Script(size_t lines) {
  std::string s = "SourceDir=(SourceDir)files\r\nCreateDir=(ApplicationDir)bin\r\n";
  char line[160];
  for (size_t i = 10; i < lines + 8; ++i) {
    switch (i % 10) {
      case 0: std::snprintf(line, sizeof line, "CreateRegKey=HKEY_CURRENT_USER\\Software\\Bench\\K%zu", i); break;
      case 1: case 2: case 3: case 4:
        std::snprintf(line, sizeof line, "AddRegValue=V%zu=text of value %zu in (AppDir)", i, i); break;
      case 5: std::snprintf(line, sizeof line, "AddRegValue=D%zu=dword:%08zx", i, i); break;
      case 6: std::snprintf(line, sizeof line, "CreateFile=(ApplicationDir)bin\\f%zu.dat", i % 100); break;
      case 7: std::snprintf(line, sizeof line, "; comment line %zu", i); break;
      case 8: std::snprintf(line, sizeof line, "CreateDir=(ApplicationDir)d%zu", i); break;
      default: std::snprintf(line, sizeof line, "AddRegValue=B%zu=hex:01,02,03,04,05,06,07,08", i); break;
    }
    s += line;
    s += "\r\n";
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path dir = fs::temp_directory_path() / ("bench-check-" + std::to_string(getpid()));
  fs::create_directories(dir / "Resource");
  fs::create_directories(dir / "files");
  std::ofstream(dir / "Resource" / "interface.ini", std::ios::binary)
      << "[Step2]\r\nDefaultDir=C:\\Bench\r\n";
  for (int i = 0; i < 100; ++i)
    std::ofstream(dir / "files" / ("f" + std::to_string(i) + ".dat"), std::ios::binary) << "x";

  std::printf("| script | bytes | check, median of %d (ms) | range (ms) | peak memory growth (KiB) | bytes per line |\n", runs);
  std::printf("| ---: | ---: | ---: | ---: | ---: | ---: |\n");
  for (size_t lines : {1000u, 100000u, 1000000u}) {
    size_t scriptBytes = 0;
    {
      const std::string script = Script(lines);
      scriptBytes = script.size();
      std::ofstream(dir / "Resource" / "Setup.inf", std::ios::binary | std::ios::trunc) << script;
    }
    // Each size is checked in a process of its own, so that its peak memory is its own.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      std::vector<double> times;
      const long before = PeakKiB();
      size_t diagnostics = 0;
      for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        TCheckOptions options;
        options.WantPlan = false;  // as `setupcheck PACKAGE` runs it
        options.WantLog = false;
        const TCheckResult result = CheckPackage(TPackage(dir.string()), options);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        diagnostics = result.Diagnostics.Items().size();
      }
      const long growth = PeakKiB() - before;
      std::sort(times.begin(), times.end());
      std::printf("| %zu lines | %zu | %.0f | %.0f .. %.0f | %ld | %.0f |%s\n", lines, scriptBytes,
                  times[times.size() / 2], times.front(), times.back(), growth,
                  growth * 1024.0 / static_cast<double>(lines),
                  diagnostics ? " (with diagnostics!)" : "");
      std::fflush(stdout);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
  }
  fs::remove_all(dir);
  return 0;
}
