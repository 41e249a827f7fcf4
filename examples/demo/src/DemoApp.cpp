// DemoApp: the small program that the demo package installs. Its window shows where it was
// installed and the values that the package's script wrote to the registry.
#include <windows.h>

#include <string>

namespace {

std::string ReadValue(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tavrick\\Demo", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return "(无)";
  }
  char data[1024] = "";
  DWORD type = 0, size = sizeof data - 1;
  std::string text = "(无)";
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) ==
      ERROR_SUCCESS) {
    if (type == REG_DWORD) {
      text = std::to_string(*reinterpret_cast<DWORD*>(data));
    } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
      text = data;
    } else {
      text = std::to_string(size) + " 字节";
    }
  }
  RegCloseKey(key);
  return text;
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      const std::string text = "Tavrick 演示程序\r\n\r\n安装目录: " + ReadValue("InstallDir") +
                               "\r\n问候: " + ReadValue("Greeting") +
                               "\r\n版本: " + ReadValue("Version") +
                               "\r\n签名: " + ReadValue("Signature") +
                               "\r\n数据目录: " + ReadValue("DataPath");
      RECT r;
      GetClientRect(hwnd, &r);
      InflateRect(&r, -16, -16);
      SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      SetBkMode(dc, TRANSPARENT);
      DrawTextA(dc, text.c_str(), -1, &r, DT_LEFT | DT_WORDBREAK);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = "TavrickDemoApp";
  RegisterClassA(&wc);
  HWND hwnd = CreateWindowA("TavrickDemoApp", "Tavrick 演示程序", WS_OVERLAPPEDWINDOW,
                            CW_USEDEFAULT, CW_USEDEFAULT, 420, 240, nullptr, nullptr, instance,
                            nullptr);
  ShowWindow(hwnd, show);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
