#include "frmMain.h"

#include "Button.h"
#include "CheckBox.h"
#include "Dialogs.h"
#include "Edit.h"
#include "FileUtils.h"
#include "IniFile.h"
#include "InstCodes.h"
#include "InterfaceKeys.h"
#include "Label.h"
#include "Memo.h"
#include "Panel.h"
#include "WizardTexts.h"
#include "frmSelectDir.h"
#include "frmStatus.h"

namespace {

using namespace wizard_texts;

// The client area, at 96 dpi.
constexpr int kClientWidth = 596;
constexpr int kClientHeight = 367;

// A label of the pages: its size as laid out, not its text's.
TLabelOptions FixedLabel() {
  TLabelOptions fixed;
  fixed.autoSize = false;
  return fixed;
}

// A page: a panel with a lowered inner bevel, made visible or hidden.
TPanelOptions PageOptions(bool visible) {
  TPanelOptions page;
  page.bevelInner = bvLowered;
  page.visible = visible;
  return page;
}

}  // namespace

TFormInstaller::TFormInstaller() = default;

TFormInstaller::~TFormInstaller() {
  if (Handle() != nullptr) FormDestroy();
  if (Application::MainForm() == this) Application::SetMainForm(nullptr);
  // The controls' windows go with the form's, before the control objects.
  DestroyHandle();
}

void TFormInstaller::CreateForm(const std::string& exeName, const std::string& packageDir,
                                bool showFirstPage) {
  FExeName = exeName;
  FPackageDir = packageDir;
  // Places and sizes as for 96 dpi; the form scales them by its DPI.
  CreateHandle(nullptr, kClientWidth, kClientHeight, bsSingle, false);
  const HWND form = Handle();
  const TFont& font = Font();

  // The controls are made in reading order, top to bottom and left to right, which is the
  // order Tab goes through them: each page's controls, then Next and Cancel.

  // Top band, aligned to the top of the form.
  TPanelOptions band;
  band.bevelOuter = bvNone;
  band.color = COLOR_CAPTIONTEXT;  // clCaptionText
  Panel3.reset(new TPanel(form, 0, 0, kClientWidth, 49, band));
  // The caption-text colour is white on some systems and black on others (Windows 7 and
  // later, Wine): the band's texts take the colour that stands out from it.
  TLabelOptions onBand;
  onBand.contrastText = true;
  LabelWelcome.reset(new TLabel(Panel3->Handle(), OwnFont("黑体", -16), 11, 16, 0, 0, onBand));
  TLabelOptions right = onBand;
  right.autoSize = false;
  right.alignment = taRightJustify;
  LabelSource.reset(new TLabel(Panel3->Handle(), font, 394, 20, 191, 12, right));

  const TLabelOptions fixed = FixedLabel();
  TLabelOptions wrapped = fixed;
  wrapped.wordWrap = true;

  // License page.
  Panel1.reset(new TPanel(form, 3, 56, 589, 267, PageOptions(true)));
  const HWND p1 = Panel1->Handle();
  LabelLicense.reset(new TLabel(p1, font, 33, 12, 464, 13, fixed));
  MemoLicense.reset(new TMemo(p1, font, 8, 32, 574, 207));
  LabelAgreement.reset(new TLabel(p1, font, 33, 245, 472, 13, wrapped));

  ButtonNext.reset(new TButton(form, font, 360, 333, 75, 25, kNext, true));
  ButtonCancel.reset(new TButton(form, font, 448, 333, 75, 25, kCancel));

  ButtonNext->OnClick = [this] { ButtonNextClick(); };
  ButtonCancel->OnClick = [this] { ButtonCancelClick(); };

  // As for any event handler, an error of start-up goes to the application's handler (by
  // then AppException, unless the error came before step 10).
  try {
    FormCreate();
  } catch (...) {
    Application::HandleException();
  }
  // The user sees the license page before the window's other parts are made: nothing of
  // them is on the screen until Next is pressed.
  if (showFirstPage) Show();
  CreateLaterParts();
}

void TFormInstaller::CreateLaterParts() {
  const HWND form = Handle();
  const TFont& font = Font();
  const TLabelOptions fixed = FixedLabel();

  // Destination page, in the same place, hidden. In the tab order (the order of the
  // windows) it follows the license page, before Next and Cancel.
  Panel2.reset(new TPanel(form, 3, 56, 589, 267, PageOptions(false)));
  SetWindowPos(Panel2->Handle(), Panel1->Handle(), 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
  const HWND p2 = Panel2->Handle();
  LabelTip.reset(new TLabel(p2, font, 33, 12, 464, 12, fixed));
  MemoTips.reset(new TMemo(p2, font, 8, 32, 574, 175));
  LabelDefaultDir.reset(new TLabel(p2, font, 33, 221, 92, 13, fixed));
  EditDestPath.reset(new TEdit(p2, font, 130, 217, 364, 20));
  EditDestPath->SetEnabled(false);
  EditDestPath->SetImeMode(imClose);
  ButtonSetDir.reset(new TButton(p2, font, 502, 214, 75, 25, kBrowse));
  ButtonSetDir->SetEnabled(false);
  chkProGroup.reset(new TCheckBox(p2, font, 130, 242, 145, 17));
  chkDesktop.reset(new TCheckBox(p2, font, 300, 244, 137, 17));

  ButtonSetDir->OnClick = [this] { ButtonSetDirClick(); };
  EditDestPath->OnChange = [this] { EditDestPathChange(); };

  FStatus.reset(new TFormStatus(form));
  FWizardUi.SetStatusWindow(FStatus.get());
  FStatus->SetCaption(Caption());
}

void TFormInstaller::FormCreate() {
  FEngine.FPlatform = 0;
  FEngine.FSystemDir = GetSystemDir();
  FEngine.FWindowsDir = GetWindowsDir();
  FEngine.FSetupDir = FPackageDir.empty() ? ExtractFilePath(FExeName) : FPackageDir;
  FEngine.FUninstList.Clear();
  FEngine.FIni.reset(new TIniFile(FEngine.FSetupDir + "Resource\\interface.ini"));
  FRebootAsk = ReadInterfaceKey(*FEngine.FIni, IniKey::Reboot) == "True";
  SetCaption(kCaptionPrefix + ReadInterfaceKey(*FEngine.FIni, IniKey::Caption));
  Application::SetOnException([this](const std::exception& error) { AppException(error); });
  ButtonNext->Click();
}

void TFormInstaller::FormDestroy() {
  FEngine.FIni.reset();
  FWizardUi.SetStatusWindow(nullptr);
  FStatus.reset();
  FEngine.FUninstList.Clear();
  // The handler points at this form, which is going away.
  Application::SetOnException(nullptr);
}

void TFormInstaller::ButtonNextClick() {
  auto ini = [this](const TInterfaceKey& key) {
    return FEngine.FIni ? ReadInterfaceKey(*FEngine.FIni, key) : std::string();
  };
  ++FPage;
  switch (FPage) {
    case 1: {
      LabelWelcome->SetCaption(ini(IniKey::Welcome));
      LabelSource->SetCaption(ini(IniKey::Source));
      LabelLicense->SetCaption(ini(IniKey::License));
      LabelAgreement->SetCaption(ini(IniKey::Agreement));
      const std::string license = FEngine.FSetupDir + ini(IniKey::LicenseFile);
      if (FileExists(license)) MemoLicense->LoadFromFile(license);
      break;
    }
    case 2: {
      LabelTip->SetCaption(ini(IniKey::Tip));
      LabelDefaultDir->SetCaption(ini(IniKey::DirCaption));
      chkProGroup->SetCaption(ini(IniKey::CheckProGroupCaption));
      chkDesktop->SetCaption(ini(IniKey::CheckDesktopCaption));
      chkProGroup->SetEnabled(!ini(IniKey::ProGroupShutCut).empty());
      chkDesktop->SetEnabled(!ini(IniKey::DesktopShutCut).empty());
      chkProGroup->SetChecked(chkProGroup->Enabled());
      chkDesktop->SetChecked(chkDesktop->Enabled());
      if (FEngine.FIni) SetAppDir(FEngine.FindDefaultDir(*FEngine.FIni));
      const bool selectable = ini(IniKey::SelectDirEnabled) == "True";
      const std::string tips = FEngine.FSetupDir + ini(IniKey::TipsFile);
      if (FileExists(tips)) MemoTips->LoadFromFile(tips);
      Panel1->SetVisible(false);
      Panel2->SetVisible(true);
      EditDestPath->SetEnabled(selectable);
      ButtonSetDir->SetEnabled(selectable);
      ButtonNext->SetCaption(kInstall);
      EditDestPathChange();
      // The keyboard focus does not stay on the hidden page: it goes to the first control of
      // the new one.
      const HWND focus = GetFocus();
      if (focus != nullptr && IsChild(Panel1->Handle(), focus)) {
        if (HWND first = GetNextDlgTabItem(Handle(), nullptr, FALSE)) SetFocus(first);
      }
      break;
    }
    case 3:
      InstallPress();
      break;
    case 4:
      FinishPress();
      break;
    default:
      break;
  }
}

void TFormInstaller::ButtonCancelClick() { Close(); }

void TFormInstaller::EditDestPathChange() {
  if (FPage == 2) ButtonNext->SetEnabled(!Trim(EditDestPath->Text()).empty());
}

void TFormInstaller::ButtonSetDirClick() {
  TFormSelectDir chooser(Handle());
  chooser.SetSelectDirWide(EditDestPath->CaptionWide());
  if (chooser.ShowModal() == mrOk) EditDestPath->SetText(chooser.SelectDir());
}

void TFormInstaller::AppException(const std::exception& error) {
  if (FStatus && FStatus->Visible()) FStatus->Hide();
  ShowErrorMessage(error.what());
}

std::string TFormInstaller::GetAppDir() {
  return AddBackslash(EditDestPath ? EditDestPath->Text() : FEngine.FAppDir);
}

void TFormInstaller::SetAppDir(const std::string& dir) {
  if (EditDestPath) EditDestPath->SetText(Trim(dir));
}

int RunInstallerWizard(const TWizardStart& start) {
  // An error before the message loop runs (a window of the wizard that the system does not
  // make) ends the program: the half-made wizard goes first, then the error is shown as
  // AppException shows one, and the exit code tells that the program failed.
  try {
    Application::Initialize();
    TFormInstaller FormInstaller;
    Application::SetMainForm(&FormInstaller);
    FormInstaller.CreateForm(Application::ExeName(), start.PackageDir, true);
    return Application::Run(start.FirstIdle, start.Context);
  } catch (...) {
    Application::HandleException();
    return kStartFailedExitCode;
  }
}
