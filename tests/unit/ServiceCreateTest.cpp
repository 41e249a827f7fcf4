#include <gtest/gtest.h>

#include <type_traits>

#include "Errors.h"
#include "InstCodes.h"
#include "InstallEngine.h"
#include "RecordingUi.h"
#include "Services.h"
#include "TempDir.h"
#include "TestServices.h"

namespace {

// --- ServiceConstant ------------------------------------------------------------------

struct ConstCase {
  TServiceGroup group;
  std::string value;  // what follows "Key=" on the block line
  int32_t expected;
};

void ExpectConstants(const std::vector<ConstCase>& cases) {
  TRecordingUi ui;
  TInstallEngine f{ui};
  for (const ConstCase& c : cases) {
    EXPECT_EQ(f.ServiceConstant("Key=" + c.value, c.group), c.expected)
        << "group " << int(c.group) << " value \"" << c.value << "\"";
  }
}

TEST(ServiceConstant, NamesOfEachGroup) {
  ExpectConstants({
      {sgAccess, "SERVICE_QUERY_CONFIG", 0x1},
      {sgAccess, "SERVICE_CHANGE_CONFIG", 0x2},
      {sgAccess, "SERVICE_QUERY_STATUS", 0x4},
      {sgAccess, "SERVICE_ENUMERATE_DEPENDENTS", 0x8},
      {sgAccess, "SERVICE_START", 0x10},
      {sgAccess, "SERVICE_STOP", 0x20},
      {sgAccess, "SERVICE_PAUSE_CONTINUE", 0x40},
      {sgAccess, "SERVICE_INTERROGATE", 0x80},
      {sgAccess, "SERVICE_USER_DEFINED_CONTROL", 0x100},
      {sgAccess, "SERVICE_ALL_ACCESS", 0xF01FF},
      {sgServiceType, "DUZIZIDOV_SERVICE_TYPE", 0x110},
      {sgServiceType, "SERVICE_KERNEL_DRIVER", 0x1},
      {sgServiceType, "SERVICE_FILE_SYSTEM_DRIVER", 0x2},
      {sgServiceType, "SERVICE_ADAPTER", 0x4},
      {sgServiceType, "SERVICE_RECOGNIZER_DRIVER", 0x8},
      {sgServiceType, "SERVICE_DRIVER", 0xB},
      {sgServiceType, "SERVICE_WIN32_OWN_PROCESS", 0x10},
      {sgServiceType, "SERVICE_WIN32_SHARE_PROCESS", 0x20},
      {sgServiceType, "SERVICE_WIN32", 0x30},
      {sgServiceType, "SERVICE_INTERACTIVE_PROCESS", 0x100},
      {sgServiceType, "SERVICE_TYPE_ALL", 0x13F},
      {sgStartType, "SERVICE_BOOT_START", 0},
      {sgStartType, "SERVICE_SYSTEM_START", 1},
      {sgStartType, "SERVICE_AUTO_START", 2},
      {sgStartType, "SERVICE_DEMAND_START", 3},
      {sgStartType, "SERVICE_DISABLED", 4},
      {sgErrorControl, "SERVICE_ERROR_IGNORE", 0},
      {sgErrorControl, "SERVICE_ERROR_NORMAL", 1},
      {sgErrorControl, "SERVICE_ERROR_SEVERE", 2},
      {sgErrorControl, "SERVICE_ERROR_CRITICAL", 3},
      // A name counts only in its own group, exactly, case and blanks included.
      {sgStartType, "DUZIZIDOV_SERVICE_TYPE", 0},
      {sgAccess, "SERVICE_WIN32_OWN_PROCESS", 0},
      {sgServiceType, "SERVICE_ALL_ACCESS", 0},
      {sgErrorControl, "SERVICE_DISABLED", 0},
      {sgStartType, "SERVICE_AUTO_START ", 0},
      {sgStartType, " SERVICE_AUTO_START", 0},
      {sgStartType, "service_auto_start", 0},
      {sgStartType, "SERVICE_AUTO_STAR", 0},
      {sgAccess, "", 0},
  });
}

TEST(ServiceConstant, IntegerRule) {
  ExpectConstants({
      // Decimal and the four hex prefixes, either case of digits and prefix.
      {sgAccess, "983551", 983551},
      {sgAccess, "$F01FF", 983551},
      {sgAccess, "$f01ff", 983551},
      {sgAccess, "0xF01FF", 983551},
      {sgAccess, "0XF01FF", 983551},
      {sgAccess, "xF01FF", 983551},
      {sgAccess, "XF01FF", 983551},
      // A number overrides the group's names and need not be one of its values.
      {sgStartType, "272", 272},
      {sgErrorControl, "$10", 16},
      // Leading spaces are skipped; reading stops at the first foreign character.
      {sgStartType, " 2 ", 2},
      {sgServiceType, "16 and more words", 16},
      {sgServiceType, "16SERVICE_WIN32", 16},
      {sgServiceType, "0x1G", 1},
      {sgServiceType, "12.5", 12},
      {sgServiceType, "\t16", 0},
      // A sign counts only when nothing follows the digits.
      {sgServiceType, "+16", 16},
      {sgServiceType, "-16", 0},
      {sgServiceType, "-16 x", 16},
      {sgServiceType, "-$10", 0},
      {sgServiceType, "-0x10;", 16},
      // Zero, no digits, or a prefix without digits: not a number, and no name.
      {sgServiceType, "0", 0},
      {sgServiceType, "000", 0},
      {sgServiceType, "$", 0},
      {sgServiceType, "0x", 0},
      {sgServiceType, "x", 0},
      {sgServiceType, "+", 0},
      {sgServiceType, "$-10", 0},
      {sgServiceType, "00x10", 0},
      // Beyond 31 bits: eight hex digits fill 32 bits and give a negative number; more
      // digits, or a decimal number beyond the range, are no number at all.
      {sgServiceType, "2147483647", 2147483647},
      {sgServiceType, "2147483648", 0},
      {sgServiceType, "99999999999999999999999 x", 0},
      {sgServiceType, "$7FFFFFFF", 2147483647},
      {sgServiceType, "$80000000", 0},
      {sgServiceType, "$FFFFFFFF", 0},
      {sgServiceType, "$100000010", 0},
  });
}

TEST(ServiceConstant, SplitsTheLineAtItsFirstEqualsSign) {
  TRecordingUi ui;
  TInstallEngine f{ui};
  // The key is ignored; the value is everything after the first "=".
  EXPECT_EQ(f.ServiceConstant("StartType=SERVICE_DISABLED", sgStartType), 4);
  EXPECT_EQ(f.ServiceConstant("=SERVICE_DISABLED", sgStartType), 4);
  EXPECT_EQ(f.ServiceConstant("a=b=4", sgStartType), 0);
  EXPECT_EQ(f.FCmdName, "a");
  EXPECT_EQ(f.FCmdValue, "b=4");
  // No "=": the value is empty, whatever the line holds.
  EXPECT_EQ(f.ServiceConstant("SERVICE_DISABLED", sgStartType), 0);
  EXPECT_EQ(f.ServiceConstant("4", sgStartType), 0);
  EXPECT_EQ(f.FCmdName, "4");
  EXPECT_EQ(f.FCmdValue, "");
}

// --- Small pieces -----------------------------------------------------------------------

TEST(ServiceRetry, AttemptsFiftyOneTimesAndWaitsAfterEachFailure) {
  int attempts = 0, waits = 0;
  EXPECT_FALSE(RetryServiceCall([&] { return ++attempts < 0; }, [&] { ++waits; }));
  EXPECT_EQ(attempts, 51);
  EXPECT_EQ(waits, 51);

  attempts = waits = 0;
  EXPECT_TRUE(RetryServiceCall([&] { return ++attempts == 3; }, [&] { ++waits; }));
  EXPECT_EQ(attempts, 3);
  EXPECT_EQ(waits, 2);
}

// Only the program part goes in quotes; its arguments stay outside, so the service can start.
TEST(ServicePath, ProgramPartQuotedWhenItHoldsABlank) {
  TempDir dir;  // its path may itself hold blanks; the existing files below live in it
  const std::string existing = dir.Path() + "My App\\run me.bin";
  ASSERT_TRUE(CreateDirectoryA((dir.Path() + "My App").c_str(), nullptr));
  WriteBytes(existing, "x");
  const struct {
    std::string path, expected;
  } cases[] = {
      {"C:\\Program Files\\App\\svc.exe", "\"C:\\Program Files\\App\\svc.exe\""},
      {"C:\\Program Files\\App\\svc.exe -run", "\"C:\\Program Files\\App\\svc.exe\" -run"},
      {"C:\\My App\\svc.EXE\t-a b", "\"C:\\My App\\svc.EXE\"\t-a b"},
      {"C:\\App\\svc.exe -run now", "\"C:\\App\\svc.exe\" -run now"},
      {"C:\\App\\svc.exe ", "\"C:\\App\\svc.exe\" "},
      // The first ".exe" that ends a word ends the program; ".exe" inside a name does not.
      {"C:\\A B\\x.exe.dir\\y.exe -a z.exe", "\"C:\\A B\\x.exe.dir\\y.exe\" -a z.exe"},
      // An existing file is the program, whatever its name.
      {existing, "\"" + existing + "\""},
      // Neither an existing file nor ".exe": unchanged.
      {"C:\\My App\\svc.bin -run", "C:\\My App\\svc.bin -run"},
      // Already quoted, with or without arguments: unchanged.
      {"\"C:\\Program Files\\App\\svc.exe\"", "\"C:\\Program Files\\App\\svc.exe\""},
      {"\"C:\\Program Files\\App\\svc.exe\" -run", "\"C:\\Program Files\\App\\svc.exe\" -run"},
      {" \"C:\\Program Files\\svc.exe\"", " \"C:\\Program Files\\svc.exe\""},
      // No blank: unchanged.
      {"C:\\App\\svc.exe", "C:\\App\\svc.exe"},
      {"C:\\\xB3\xCC\xD0\xF2\\svc.exe", "C:\\\xB3\xCC\xD0\xF2\\svc.exe"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteServicePath(c.path), c.expected) << c.path;
}

static_assert(!std::is_copy_constructible<TServiceHandle>::value, "owner must not be copied");
static_assert(!std::is_copy_assignable<TServiceHandle>::value, "owner must not be copied");

// A service marked for deletion stays until its last handle is closed, and its name cannot
// be used again until then: so a new service of that name shows that the owner closed.
TEST(ServiceHandle, ClosesItsHandleWhenItGoesOutOfScope) {
  TTestServiceCleanup cleanup;
  const std::string name = cleanup.NewName("owner");
  TServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  ASSERT_TRUE(manager);
  auto create = [&] {
    return CreateServiceA(manager.Get(), name.c_str(), name.c_str(), SERVICE_ALL_ACCESS,
                          SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                          TestServiceProgram().c_str(), nullptr, nullptr, nullptr, nullptr,
                          nullptr);
  };
  {
    TServiceHandle service(create());
    ASSERT_TRUE(service);
    ASSERT_TRUE(DeleteService(service.Get()));
    TServiceHandle again(create());
    EXPECT_FALSE(again);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_MARKED_FOR_DELETE));
  }
  TServiceHandle fresh(create());
  EXPECT_TRUE(fresh);
}

// --- CreateServiceCmd against Wine's service manager ------------------------------------

class ServiceBlock : public testing::Test {
protected:
  ServiceBlock() {
    f.FAppDir = dir.Path();
    f.FAppDirBare = RemoveBackslash(dir.Path());
  }

  // A script of two leading lines, the CreateService line (index 2) and the given block.
  static TStringList Script(const std::string& name, const std::vector<std::string>& block) {
    TStringList lines;
    lines.Add("; leading comment");
    lines.Add("CreateDir=(ApplicationDir)");
    lines.Add("CreateService=" + name);
    for (const std::string& line : block) lines.Add(line);
    return lines;
  }

  // Parses the CreateService line as the executor does, then runs the block.
  bool Run(TStringList& lines, int32_t& index) {
    f.ParseScriptLine(Trim(lines[static_cast<size_t>(index)]));
    EXPECT_EQ(f.FCmdKind, ckCreateService);
    return f.CreateServiceCmd(lines, index);
  }

  // The last five block lines: never read, though they hold commands.
  static std::vector<std::string> Tail(std::vector<std::string> head) {
    for (const char* line : {"CreateDir=C:\\never1", "CreateService=never", "Platform=<Windows98>",
                             "; comment", ""})
      head.push_back(line);
    return head;
  }

  TempDir dir;
  TRecordingUi ui;
  TInstallEngine f{ui};
  TTestServiceCleanup cleanup;
};

TEST_F(ServiceBlock, CreatesTheServiceAndLeavesTheIndexOnTheBlocksLastLine) {
  const std::string name = cleanup.NewName("create");
  TStringList lines = Script(name, Tail({
                                        "DisplayName=Demo service = first",
                                        "DesiredAccess=SERVICE_ALL_ACCESS",
                                        "ServiceType=SERVICE_WIN32_OWN_PROCESS",
                                        "StartType=SERVICE_DEMAND_START",
                                        "ErrorControl=SERVICE_ERROR_NORMAL",
                                        "  CreateFile=(ApplicationDir)bin\\\\TestService.exe",
                                    }));
  lines.Add("CreateDir=after the block");
  int32_t index = 2;
  EXPECT_TRUE(Run(lines, index));
  EXPECT_EQ(index, 13);

  TServiceConfig config;
  ASSERT_TRUE(ReadServiceConfig(name, config));
  EXPECT_EQ(config.Type, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
  EXPECT_EQ(config.StartType, static_cast<DWORD>(SERVICE_DEMAND_START));
  EXPECT_EQ(config.ErrorControl, static_cast<DWORD>(SERVICE_ERROR_NORMAL));
  EXPECT_EQ(config.BinaryPath, dir.Path() + "bin\\TestService.exe");
  EXPECT_EQ(config.DisplayName, "Demo service = first");
  EXPECT_EQ(config.Account, "LocalSystem");

  // The sixth line is parsed untrimmed, as a command line would be: its name, with the
  // blanks in front, is no keyword.
  EXPECT_EQ(f.FCmdKind, ckNone);
  EXPECT_EQ(f.FCmdName, "  CreateFile");
  EXPECT_EQ(f.FCmdValue, dir.Path() + "bin\\TestService.exe");
}

TEST_F(ServiceBlock, ReconfiguresAnExistingService) {
  const std::string name = cleanup.NewName("change");
  TStringList first = Script(name, Tail({
                                       "DisplayName=Before",
                                       "DesiredAccess=SERVICE_ALL_ACCESS",
                                       "ServiceType=SERVICE_WIN32_OWN_PROCESS",
                                       "StartType=SERVICE_DEMAND_START",
                                       "ErrorControl=SERVICE_ERROR_NORMAL",
                                       "Binary=(ApplicationDir)TestService.exe",
                                   }));
  int32_t index = 2;
  ASSERT_TRUE(Run(first, index));

  // Every setting changes; the desired access (here no valid one) plays no part; a quoted
  // path with arguments reaches the manager as it stands.
  TStringList second = Script(name, Tail({
                                        "DisplayName=After",
                                        ";DesiredAccess=SERVICE_ALL_ACCESS",
                                        "ServiceType=DUZIZIDOV_SERVICE_TYPE",
                                        "StartType= 4 ",
                                        "ErrorControl=$2",
                                        "CreateFile=\"(ApplicationDir)TestService.exe\" -x",
                                    }));
  index = 2;
  EXPECT_TRUE(Run(second, index));
  EXPECT_EQ(index, 13);

  TServiceConfig config;
  ASSERT_TRUE(ReadServiceConfig(name, config));
  EXPECT_EQ(config.Type, static_cast<DWORD>(0x110));  // own process, interactive
  EXPECT_EQ(config.StartType, static_cast<DWORD>(SERVICE_DISABLED));
  EXPECT_EQ(config.ErrorControl, static_cast<DWORD>(SERVICE_ERROR_SEVERE));
  EXPECT_EQ(config.BinaryPath, "\"" + dir.Path() + "TestService.exe\" -x");
  EXPECT_EQ(config.DisplayName, "After");
  EXPECT_EQ(config.Account, "LocalSystem");
  EXPECT_EQ(f.FCmdKind, ckCreateFile);
}

// An unquoted path with a blank is registered with its program part in quotes, and the
// manager starts the right program from it, with its arguments.
TEST_F(ServiceBlock, UnquotedPathWithABlankIsQuotedAndStartsWithItsArguments) {
  const std::string folder = dir.Path() + "Program Files\\";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_TRUE(CopyFileA(TestServiceProgram().c_str(), (folder + "TestService.exe").c_str(), FALSE));
  const std::string program = folder + "TestService.exe";
  const struct {
    const char* arguments;
    std::string expected;
  } cases[] = {
      {"", "\"" + program + "\""},
      {" -run now", "\"" + program + "\" -run now"},
  };
  for (const auto& c : cases) {
    const std::string name = cleanup.NewName("blank");
    TStringList lines = Script(name, Tail({
                                          "DisplayName=Blank",
                                          "DesiredAccess=SERVICE_ALL_ACCESS",
                                          "ServiceType=SERVICE_WIN32_OWN_PROCESS",
                                          "StartType=SERVICE_DEMAND_START",
                                          "ErrorControl=SERVICE_ERROR_NORMAL",
                                          std::string("Binary=(ApplicationDir)Program Files\\"
                                                      "TestService.exe") + c.arguments,
                                      }));
    int32_t index = 2;
    ASSERT_TRUE(Run(lines, index));
    EXPECT_EQ(f.FCmdValue, program + c.arguments);

    TServiceConfig config;
    ASSERT_TRUE(ReadServiceConfig(name, config));
    EXPECT_EQ(config.BinaryPath, c.expected);

    ASSERT_TRUE(StartTestService(name)) << c.expected;
    EXPECT_EQ(ReadBytes(folder + name + ".run"), c.expected);
    RemoveTestService(name);
    EXPECT_FALSE(ServiceExists(name));
  }
}

// A block the manager refuses (service type 0 from a misspelt name) fails with the error,
// both when it would create the service and when it would change an existing one.
TEST_F(ServiceBlock, RefusedBlockRaisesTheErrorAfterTheRetries) {
  f.FTimings = TTimings::None();  // the 51 attempts without their ten seconds of waiting
  auto block = [](const std::string& type) {
    return Tail({
        "DisplayName=Refused",
        "DesiredAccess=SERVICE_ALL_ACCESS",
        "ServiceType=" + type,
        "StartType=SERVICE_DEMAND_START",
        "ErrorControl=SERVICE_ERROR_NORMAL",
        "Binary=(ApplicationDir)TestService.exe",
    });
  };
  auto expectRefused = [&](const std::string& name) {
    TStringList lines = Script(name, block("SERVICE_WIN32_OWN_PROCES"));
    int32_t index = 2;
    try {
      Run(lines, index);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "无法设置服务 \"" + name + "\"！");
    }
  };

  const std::string created = cleanup.NewName("refused");
  expectRefused(created);
  EXPECT_FALSE(ServiceExists(created));

  const std::string changed = cleanup.NewName("refused-change");
  TStringList lines = Script(changed, block("SERVICE_WIN32_OWN_PROCESS"));
  int32_t index = 2;
  ASSERT_TRUE(Run(lines, index));
  expectRefused(changed);
  TServiceConfig config;
  ASSERT_TRUE(ReadServiceConfig(changed, config));
  EXPECT_EQ(config.Type, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
}

// A script that ends inside the block: a missing line among the six that are read is the
// list's out-of-range error, raised before any service call; the five unread lines may be
// missing.
TEST_F(ServiceBlock, ScriptCutOffInsideTheBlock) {
  const std::vector<std::string> block = {
      "DisplayName=Cut",
      "DesiredAccess=SERVICE_ALL_ACCESS",
      "ServiceType=SERVICE_WIN32_OWN_PROCESS",
      "StartType=SERVICE_DEMAND_START",
      "ErrorControl=SERVICE_ERROR_NORMAL",
      "Binary=(ApplicationDir)TestService.exe",
  };
  for (size_t kept = 0; kept < 6; kept += 5) {
    const std::string name = cleanup.NewName("cut" + std::to_string(kept));
    TStringList lines = Script(name, std::vector<std::string>(block.begin(), block.begin() + kept));
    int32_t index = 2;
    try {
      Run(lines, index);
      ADD_FAILURE() << "no error with " << kept << " block lines";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(3 + kept) + ")");
    }
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(ServiceExists(name));
  }

  const std::string name = cleanup.NewName("cut6");
  TStringList lines = Script(name, block);
  int32_t index = 2;
  EXPECT_TRUE(Run(lines, index));
  EXPECT_EQ(index, 13);  // beyond the script's last line (8): the run ends there
  EXPECT_TRUE(ServiceExists(name));
}

}  // namespace
