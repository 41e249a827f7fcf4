// Setup: the program's entry point. Creates the wizard form as the application's main form
// and runs the message loop until that form closes.
#include <windows.h>

#include "Application.h"
#include "frmMain.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  Application::Initialize();
  TFormInstaller FormInstaller;
  Application::SetMainForm(&FormInstaller);
  FormInstaller.CreateForm();
  FormInstaller.Show();
  return Application::Run();
}
