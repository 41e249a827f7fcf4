// A package named and written in Chinese throughout, installed through the real wizard and
// uninstalled through the real Uninst.exe, on whatever system locale the test runs under
// (CTest runs it on code page 936 and again on 1252, 950 and 932): the window texts, read in
// UTF-16, are the UTF-16 of the package's texts; files, folders, registry keys and values, the
// service and the shortcuts carry the intended names; Uninst.log holds the same bytes on every
// locale. A destination that code page 936 cannot hold is refused before anything is made, and
// shell folders that 936 cannot hold still receive their shortcuts, which Uninst.exe removes.
// Everything is looked at with the wide functions and the tests' own conversions (Wide.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "PendingRenames.h"
#include "RegTestKey.h"
#include "ShellTestUtil.h"
#include "TempDir.h"
#include "TestServices.h"
#include "WizardRun.h"

namespace {

using namespace e2e;

// The names in a folder (UTF-16 path ending with a backslash), sorted; "." and ".." left out.
std::vector<std::u16string> Names(const std::u16string& folder) {
  std::vector<std::u16string> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(WPtr(folder + u"*"), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::u16string name = reinterpret_cast<const char16_t*>(data.cFileName);
    if (name != u"." && name != u"..") names.push_back(name);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

// The UTF-16 of code page 936 names, sorted as Names sorts.
std::vector<std::u16string> Wide(std::vector<std::string> names) {
  std::vector<std::u16string> out;
  for (const std::string& name : names) out.push_back(W936(name));
  std::sort(out.begin(), out.end());
  return out;
}

bool Exists(const std::u16string& path) {
  return GetFileAttributesW(WPtr(path)) != INVALID_FILE_ATTRIBUTES;
}

// The short (8.3) name of an existing path, as the system gives it.
std::u16string ShortName(const std::u16string& path) {
  wchar_t buffer[MAX_PATH * 2] = {};
  const DWORD n = GetShortPathNameW(WPtr(path), buffer, MAX_PATH * 2);
  return std::u16string(reinterpret_cast<const char16_t*>(buffer), n);
}

// A package in a folder named in Chinese, the user's shell folders pointed at folders of the
// test's own, its service and registry key removed at the end.
class LocalePackage : public testing::Test {
protected:
  LocalePackage()
      : programs(HKEY_CURRENT_USER, kShellFolders, "Programs"),
        desktop(HKEY_CURRENT_USER, kShellFolders, "Desktop"),
        userDesktop(HKEY_CURRENT_USER, kUserShellFolders, "Desktop") {
    package = writer.Folder();
    writer.CopySetup();
    app = dir / "目标 程序\\";
    regKey = "Software\\SetupTests\\locale-" + std::to_string(GetCurrentProcessId()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name();
    service = services.NewName("Locale");
    counters.Track(app + "数据\\服务.exe");
    ShellFolders(W936(dir / "Programs"), W936(dir / "Desktop"));
  }
  ~LocalePackage() override {
    DeleteKeyTree(HKEY_CURRENT_USER, regKey);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    ForgetPendingRenames(Cp936Of(reinterpret_cast<const char16_t*>(temp)) + "TavUninst");
  }

  // Points the user's Programs and Desktop folders at these folders (made when missing).
  void ShellFolders(const std::u16string& programsFolder, const std::u16string& desktopFolder) {
    CreateDirectoryW(WPtr(programsFolder), nullptr);
    CreateDirectoryW(WPtr(desktopFolder), nullptr);
    programs.SetWide(programsFolder);
    desktop.SetWide(desktopFolder);
    userDesktop.SetWide(desktopFolder);
    programsDir = programsFolder + u"\\";
    desktopDir = desktopFolder + u"\\";
  }

  void WritePackage(const std::string& defaultDir) {
    writer.Interface(
        "[Info]\r\nCaption=验收 01 全部命令\r\nWelcome=欢迎安装验收程序\r\nSource=验收公司\r\n"
        "[Step1]\r\nLicense=请阅读许可协议\r\nAgreement=同意以上协议吗？\r\n"
        "LicenseFile=文档\\许可协议.txt\r\n"
        "[Step2]\r\nTip=安装说明\r\nTipsFile=文档\\说明.txt\r\nDirCaption=安装目录:\r\n"
        "DefaultDir=" + defaultDir + "\r\nSelectDirEnabled=True\r\n"
        "CheckProGroupCaption=程序组\r\nCheckDesktopCaption=桌面\r\n"
        "ProGroupShutCut=(ApplicationDir)程序.exe\r\nProGroupShutCutName=验收程序.lnk\r\n"
        "ProGroupDir=验收组\\工具\r\n"
        "DesktopShutCut=(ApplicationDir)程序.exe\r\nDesktopShutCutName=验收.lnk\r\n"
        "[Step3]\r\nStartService=<Windows2000>" + service + "\r\n"
        "[Finally]\r\nExecute=(ApplicationDir)程序.exe\r\n");
    writer.Payload("文档\\许可协议.txt", "第一条：中文许可。\r\n第二条：English too.\r\n");
    writer.Payload("文档\\说明.txt", "安装前请关闭其他程序。");
    writer.Payload("文件\\说明.txt", "说明文字");
    writer.CopyProgram("MarkerApp.exe", "文件\\程序.exe");
    CopyFileW(WPtr(W936(TestServiceProgram())), WPtr(W936(package + "文件\\服务.exe")), FALSE);
    writer.CopyProgram("Uninst.exe", "文件\\Uninst.exe");
    const std::string key = "HKEY_CURRENT_USER\\" + regKey + "\\中文键";
    writer.Script(
        "; 全部命令\r\n"
        "SourceDir=(SourceDir)文件\r\n"
        "CreateDir=(ApplicationDir)数据\r\n"
        "CreateFile=(ApplicationDir)说明.txt\r\n"
        "CreateFile=(ApplicationDir)程序.exe\r\n"
        "CreateFile=(ApplicationDir)Uninst.exe\r\n"
        "IncUsageCount=(ApplicationDir)数据\\服务.exe\r\n"
        "CreateRegKey=" + key + "\r\n"
        "AddRegValue=名称=验收 (AppDir)\r\n"
        "AddRegValue=路径=myhex(2):%TEMP%\\验收\r\n"
        "AddRegValue=十六=hex(2):ba,ba,d7,d6,00,00\r\n"
        "AddRegValue=数字=dword:2a\r\n"
        "FileAppend=名称=旧值\r\n"
        "CheckAppend=名称=,名称=新值\r\n"
        "SaveCloseFile=(ApplicationDir)配置.ini\r\n"
        + e2e::ServiceBlock(service, "(ApplicationDir)数据\\服务.exe", "验收服务 " + service));
  }

  HWND Start() { return setup.StartWizard(package + "Setup.exe", package); }
  // The visible control at that place of the window's client area.
  ui::Control At(HWND top, int left, int top_) {
    for (const ui::Control& c : ui::Controls(top)) {
      if (c.visible && c.rect.left == left && c.rect.top == top_) return c;
    }
    ADD_FAILURE() << "no visible control at " << left << "," << top_;
    return ui::Control{};
  }
  // Starts the package's copy of the uninstaller with the install folder as its argument (in
  // UTF-16, as the system hands it over) and answers its confirmation and its summary; their
  // texts. (Started from outside the folder, it has no need to move itself away.)
  std::vector<std::u16string> Uninstall() {
    TProgramRun uninst;
    std::vector<std::u16string> texts;
    EXPECT_TRUE(uninst.StartWide(W936(package + "文件\\Uninst.exe"), W936(package),
                                 u"\"" + W936(RemoveBackslash(app)) + u"\""))
        << uninst.StartError();
    texts.push_back(AnswerBox(uninst.Id(), IDYES));
    texts.push_back(AnswerBox(uninst.Id(), IDOK));
    EXPECT_TRUE(uninst.WaitExit(30000));
    return texts;
  }

  TempDir dir;
  TPackageWriter writer{dir / "安装包\\"};
  TSavedValue programs, desktop, userDesktop;
  TTestServiceCleanup services;
  TSharedCounters counters;
  TWizardRun setup;
  std::string package, app, regKey, service;
  std::u16string programsDir, desktopDir;
};

// Places within the form's client area: panels at (3,56) plus the control's own place.
constexpr int kPanelLeft = 3, kPanelTop = 56;

// The run is on the system the test scripts asked for (SETUP_LOCALE, which Wine hands on to
// the program's environment): else every other test here would prove nothing.
TEST(SystemLocale, IsTheOneTheRunAskedFor) {
  char locale[64] = "";
  GetEnvironmentVariableA("SETUP_LOCALE", locale, sizeof locale);
  const std::string name = *locale != '\0' ? locale : "zh_CN.UTF-8";
  const struct {
    const char* locale;
    UINT codePage;
  } kLocales[] = {{"zh_CN.UTF-8", 936}, {"en_US.UTF-8", 1252}, {"zh_TW.UTF-8", 950},
                  {"ja_JP.UTF-8", 932}};
  bool known = false;
  for (const auto& l : kLocales) {
    if (name != l.locale) continue;
    known = true;
    EXPECT_EQ(GetACP(), l.codePage) << name;
  }
  EXPECT_TRUE(known) << name;
}

TEST_F(LocalePackage, InstallsAndUninstallsWithTheIntendedNames) {
  WritePackage(app);
  HWND top = Start();
  ASSERT_NE(top, nullptr);

  // The license page, every text as the package wrote it.
  EXPECT_EQ(ui::Text(top), W936(std::string(kCaptionPrefix) + "验收 01 全部命令"));
  EXPECT_EQ(At(top, 11, 16).text, W936("欢迎安装验收程序"));
  EXPECT_EQ(At(top, 394, 20).text, W936("验收公司"));
  EXPECT_EQ(At(top, kPanelLeft + 33, kPanelTop + 12).text, W936("请阅读许可协议"));
  EXPECT_EQ(At(top, kPanelLeft + 8, kPanelTop + 32).text,
            W936("第一条：中文许可。\r\n第二条：English too.\r\n"));
  EXPECT_EQ(At(top, kPanelLeft + 33, kPanelTop + 245).text, W936("同意以上协议吗？"));
  EXPECT_EQ(At(top, 360, 333).text, W936(kNext));
  EXPECT_EQ(At(top, 448, 333).text, W936(kCancel));

  // The destination page.
  setup.Press(top, kNext);
  ASSERT_NE(setup.WaitButton(top, kInstall), nullptr);
  EXPECT_EQ(At(top, kPanelLeft + 33, kPanelTop + 12).text, W936("安装说明"));
  EXPECT_EQ(At(top, kPanelLeft + 8, kPanelTop + 32).text, W936("安装前请关闭其他程序。"));
  EXPECT_EQ(At(top, kPanelLeft + 33, kPanelTop + 221).text, W936("安装目录:"));
  EXPECT_EQ(At(top, kPanelLeft + 130, kPanelTop + 217).text, W936(app));
  EXPECT_EQ(At(top, kPanelLeft + 502, kPanelTop + 214).text, W936(kBrowse));
  EXPECT_EQ(At(top, kPanelLeft + 130, kPanelTop + 242).text, W936("程序组"));
  EXPECT_EQ(At(top, kPanelLeft + 300, kPanelTop + 244).text, W936("桌面"));

  setup.Press(top, kInstall);
  setup.Press(top, kFinish);
  ASSERT_TRUE(setup.WaitExit());

  // Files and folders by their UTF-16 names; the started program and service leave notes.
  const std::u16string appW = W936(app);
  EXPECT_TRUE(ui::WaitFor([&] { return Exists(appW + W936("程序.exe.ran")); }));
  EXPECT_TRUE(ui::WaitFor([&] { return Exists(appW + W936("数据\\" + service + ".run")); }));
  EXPECT_EQ(Names(appW), Wide({"Uninst.exe", "Uninst.log", "数据", "说明.txt", "程序.exe",
                               "程序.exe.ran", "配置.ini"}));
  EXPECT_EQ(Names(appW + W936("数据\\")), Wide({"服务.exe", service + ".run"}));
  EXPECT_EQ(ReadBytes(app + "说明.txt"), "说明文字");
  EXPECT_EQ(ReadBytes(app + "配置.ini"), "名称=新值\r\n");

  // Registry names and texts in UTF-16; the hex(2) bytes are the characters they spell.
  const std::string key = regKey + "\\中文键";
  EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, key, "名称").wide,
            W936("验收 " + RemoveBackslash(app)) + u'\0');
  EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, key, "路径").wide, W936("%TEMP%\\验收") + u'\0');
  const RawValue hex = ReadRaw(HKEY_CURRENT_USER, key, "十六");
  EXPECT_EQ(hex.type, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_EQ(hex.wide, W936("汉字") + u'\0');
  EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, key, "数字").bytes, std::string("\x2a\0\0\0", 4));
  EXPECT_EQ(counters.Get(app + "数据\\服务.exe"), std::string("\x01\0\0\0", 4));

  // The service's names as the service manager holds them.
  TServiceConfig config;
  ASSERT_TRUE(ReadServiceConfig(service, config));
  EXPECT_EQ(W936(config.DisplayName), W936("验收服务 " + service));
  EXPECT_EQ(W936(config.BinaryPath), W936("\"" + app + "数据\\服务.exe\""));

  // The shortcuts and their folders.
  const std::u16string group = programsDir + W936("验收组\\工具\\");
  EXPECT_EQ(Names(group), Wide({"验收程序.lnk"}));
  EXPECT_EQ(ReadLinkWide(group + W936("验收程序.lnk")).idListPath, W936(app + "程序.exe"));
  EXPECT_EQ(ReadLinkWide(desktopDir + W936("验收.lnk")).wideWorkDir, appW);

  // The same record on every system locale.
  const std::string programsText = Cp936Of(programsDir), desktopText = Cp936Of(desktopDir);
  const std::string keyName = "HKEY_CURRENT_USER\\" + key;
  EXPECT_EQ(ReadBytes(app + "Uninst.log"),
            "CreateFile_PM=" + desktopText + "验收.lnk\r\n"
            "CreateFile_PM=" + programsText + "验收组\\工具\\验收程序.lnk\r\n"
            "CreateFolder_PM=" + programsText + "验收组\\工具\\\r\n"
            "AddRegValue=(" + keyName + ")数字\r\n"
            "AddRegValue=(" + keyName + ")十六\r\n"
            "AddRegValue=(" + keyName + ")路径\r\n"
            "AddRegValue=(" + keyName + ")名称\r\n"
            "CreateRegKey=" + keyName + "\r\n"
            "IncUsageCount=" + app + "数据\\服务.exe\r\n"
            "CreateFile=" + app + "Uninst.exe\r\n"
            "CreateFile=" + app + "程序.exe\r\n"
            "CreateFile=" + app + "说明.txt\r\n"
            "CreateDir=" + app + "数据\r\n");

  // Notes of the program and the service are not the package's: taken away first. The edited
  // text file is not in the record, so it stays, and the install folder with it.
  DeleteFileW(WPtr(appW + W936("程序.exe.ran")));
  DeleteFileW(WPtr(appW + W936("数据\\" + service + ".run")));
  const std::vector<std::u16string> texts = Uninstall();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], W936("确定要卸载安装在 \"" + RemoveBackslash(app) +
                           "\" 中的程序吗？\r\n\r\n以下服务将被停止并删除：\r\n    " + service));
  EXPECT_EQ(texts[1], W936("卸载完成。\r\n\r\n以下项目已跳过或保留：\r\n    目录 " +
                           RemoveBackslash(app) + " 不为空，已保留"));
  EXPECT_EQ(Names(appW), Wide({"配置.ini"}));
  EXPECT_FALSE(Exists(programsDir + W936("验收组")));
  EXPECT_FALSE(Exists(desktopDir + W936("验收.lnk")));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key));
  EXPECT_FALSE(ServiceExists(service));
  EXPECT_EQ(counters.Get(app + "数据\\服务.exe"), "<missing>");
}

// A destination typed with characters that code page 936 lacks is refused with a message,
// before anything is asked or made, and the page stays for another choice; a folder of
// Cyrillic, Greek and kana letters, which 936 holds, is taken.
TEST_F(LocalePackage, DestinationThatCodePage936CannotHoldIsRefused) {
  WritePackage(dir / "dest");
  HWND top = Start();
  ASSERT_NE(top, nullptr);
  setup.Press(top, kNext);
  ASSERT_NE(setup.WaitButton(top, kInstall), nullptr);
  HWND edit = At(top, kPanelLeft + 130, kPanelTop + 217).hwnd;
  ASSERT_NE(edit, nullptr);
  const std::u16string base = W936(dir.Path());
  const std::u16string refused[] = {
      u"Straße",             // a German letter
      u"Bilder \U0001F600",  // an emoji, two UTF-16 units
      u"데이터",             // Korean
  };
  for (const std::u16string& name : refused) {
    SCOPED_TRACE(Utf8Of(name));
    const std::u16string typed = base + name;
    ui::SetText(edit, typed);
    setup.Press(top, kInstall);
    EXPECT_EQ(setup.Answer(IDOK),
              W936("目录 \"" + Cp936Of(typed) +
                   "\" 中含有本安装程序不支持的字符（显示为“?”），请选择其他目录。"));
    EXPECT_FALSE(Exists(typed)) << "nothing is made";
    EXPECT_NE(setup.WaitButton(top, kInstall), nullptr) << "the destination page stays";
  }
  const std::u16string held = base + u"Программа αβ カナ";
  ui::SetText(edit, held);
  setup.Press(top, kInstall);
  setup.Press(top, kFinish);
  ASSERT_TRUE(setup.WaitExit());
  EXPECT_TRUE(Exists(held + u"\\Uninst.log"));
  EXPECT_TRUE(Exists(held + W936("\\说明.txt")));
  counters.Track(Cp936Of(held) + "\\数据\\服务.exe");
}

// The user's Programs and Desktop folders named in Korean, which code page 936 lacks (a
// profile made on another system): the shortcuts are made in them, Uninst.log names their
// folders by their short names, and Uninst.exe removes the shortcuts and the group again.
TEST_F(LocalePackage, ShellFoldersThatCodePage936CannotHold) {
  const std::u16string base = W936(dir.Path());
  ShellFolders(base + u"프로그램", base + u"바탕 화면");
  WritePackage(app);
  HWND top = Start();
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(setup.PressThrough(top, {kNext, kInstall, kFinish}));
  ASSERT_TRUE(setup.WaitExit());

  EXPECT_EQ(Names(programsDir + W936("验收组\\工具\\")), Wide({"验收程序.lnk"}));
  EXPECT_EQ(Names(desktopDir), Wide({"验收.lnk"}));
  const std::string programsShort = Cp936Of(ShortName(programsDir));
  const std::string desktopShort = Cp936Of(ShortName(desktopDir));
  ASSERT_EQ(W936(programsShort), ShortName(programsDir)) << "936 holds the short name";
  const std::string log = ReadBytes(app + "Uninst.log");
  EXPECT_EQ(log.substr(0, log.find("AddRegValue")),
            "CreateFile_PM=" + desktopShort + "验收.lnk\r\n"
            "CreateFile_PM=" + programsShort + "验收组\\工具\\验收程序.lnk\r\n"
            "CreateFolder_PM=" + programsShort + "验收组\\工具\\\r\n");

  DeleteFileW(WPtr(W936(app + "程序.exe.ran")));
  const std::vector<std::u16string> texts = Uninstall();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1].substr(0, 5), W936("卸载完成。")) << Utf8Of(texts[1]);
  EXPECT_EQ(Names(desktopDir), std::vector<std::u16string>()) << "the shortcut is gone";
  EXPECT_EQ(Names(programsDir), std::vector<std::u16string>()) << "the group is gone";
  EXPECT_TRUE(Exists(programsDir)) << "the user's own folder stays";
}

}  // namespace
