// The package checker on a whole package: setupcheck's command line with its plan, its
// predicted Uninst.log and both output formats.
//
// Input: a first byte choosing the options (platform family, JSON, plan and log), then the
// text of interface.ini and of Setup.inf, separated by a line "%%" (without it the whole
// text is the script and interface.ini is a small valid one). The package lives in a folder
// of the process's own, with one file to copy, files\a.dll.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "Cli.h"
#include "FuzzText.h"

namespace {

const char kDefaultInterface[] =
    "[Step2]\r\nDefaultDir=C:\\App\r\nProGroupShutCut=(ApplicationDir)a.dll\r\n";

void WriteFile(const std::string& name, const std::string& bytes) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    std::abort();
  }
  std::fclose(f);
}

// The package's files, removed when the process ends.
const char* const kPackageFiles[] = {"/Resource/Setup.inf", "/Resource/interface.ini",
                                     "/Uninst.log", "/files/a.dll", "/Resource", "/files", ""};

const std::string& PackageFolder();

void RemovePackage() {
  for (const char* name : kPackageFiles) std::remove((PackageFolder() + name).c_str());
}

const std::string& PackageFolder() {
  // Never destroyed, so that the removal at exit can still use it.
  static const std::string* folder = new std::string([] {
    char name[] = "/tmp/setupcheck-fuzz-XXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    const std::string dir = name;
    mkdir((dir + "/Resource").c_str(), 0700);
    mkdir((dir + "/files").c_str(), 0700);
    WriteFile(dir + "/files/a.dll", "MZ");
    return dir;
  }());
  static const bool removed = std::atexit(RemovePackage) == 0;
  (void)removed;
  return *folder;
}

}  // namespace

void FuzzPackageCheck(const uint8_t* data, size_t size) {
  if (size < 1) return;
  const uint8_t options = data[0];
  const std::string text = InputText(data + 1, size - 1);
  const std::string dir = PackageFolder();
  const size_t split = text.find("\n%%\n");
  if (split == std::string::npos) {
    WriteFile(dir + "/Resource/interface.ini", kDefaultInterface);
    WriteFile(dir + "/Resource/Setup.inf", text);
  } else {
    WriteFile(dir + "/Resource/interface.ini", text.substr(0, split));
    WriteFile(dir + "/Resource/Setup.inf", text.substr(split + 4));
  }

  std::vector<std::string> args = {"setupcheck"};
  if (options & 1) args.insert(args.end(), {"--platform", "9x"});
  if (options & 2) args.insert(args.end(), {"--format", "json"});
  if (options & 4) args.push_back("--plan");
  if (options & 8) {
    args.insert(args.end(), {"--uninst-log", dir + "/Uninst.log", "--programs",
                             "C:\\Programs", "--desktop", "C:\\Desktop"});
  }
  if (options & 16) args.insert(args.end(), {"--appdir", "D:\\Other"});
  args.push_back(dir);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);

  std::FILE* sink = std::fopen("/dev/null", "w");
  if (sink == nullptr) std::abort();
  const int status = RunSetupCheck(static_cast<int>(args.size()), argv.data(), sink, sink);
  std::fclose(sink);
  // Exit status 2 only for what the command line lacks: a plan or a log without an install
  // folder, when the package names none either.
  FUZZ_CHECK(status == 0 || status == 1 || (status == 2 && (options & 12) && !(options & 16)));
}

FUZZ_TARGET(FuzzPackageCheck)
