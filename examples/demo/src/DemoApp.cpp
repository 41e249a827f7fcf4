// DemoApp: the small program that the demo package installs. Its window shows where it was
// installed and the values that the package's script wrote to the registry. A Unicode
// program: it shows them right on a system of any code page.
#include <windows.h>

#include <string>

namespace {

// Opens and closes the key on each call and turns the value into display text by its registry
// type. A missing key, a missing value or a failed query gives the same placeholder, so the caller
// needs no error path.
std::wstring ReadValue(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Tavrick\\Demo", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return L"(无)";
  }
  wchar_t data[1024] = L"";
  // One wchar_t is held back from the query, so a string stored without its terminator still ends
  // at the zeroed last element. That leaves 2046 bytes, or 1023 characters; a longer value fails
  // with ERROR_MORE_DATA and shows the placeholder.
  DWORD type = 0, size = sizeof data - sizeof(wchar_t);
  std::wstring text = L"(无)";
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) ==
      ERROR_SUCCESS) {
    if (type == REG_DWORD) {
      text = std::to_wstring(*reinterpret_cast<DWORD*>(data));
    } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
      text = data;
    } else {
      // The query has replaced size with the number of bytes the value holds.
      text = std::to_wstring(size) + L" 字节";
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
      // The registry is read again at every paint, so a changed value appears at the next repaint.
      const std::wstring text = L"Tavrick 演示程序\r\n\r\n安装目录: " + ReadValue(L"InstallDir") +
                                L"\r\n问候: " + ReadValue(L"Greeting") +
                                L"\r\n版本: " + ReadValue(L"Version") +
                                L"\r\n签名: " + ReadValue(L"Signature") +
                                L"\r\n数据目录: " + ReadValue(L"DataPath");
      RECT r;
      GetClientRect(hwnd, &r);
      InflateRect(&r, -16, -16);
      SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      SetBkMode(dc, TRANSPARENT);
      DrawTextW(dc, text.c_str(), -1, &r, DT_LEFT | DT_WORDBREAK);
      EndPaint(hwnd, &ps);
      return 0;
    }
    // Posts WM_QUIT, for which GetMessageW returns 0 and the loop in WinMain ends.
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // A class brush given as a system colour must be the colour's index plus one, which keeps index
  // 0 distinct from a null brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"TavrickDemoApp";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowW(L"TavrickDemoApp", L"Tavrick 演示程序", WS_OVERLAPPEDWINDOW,
                            CW_USEDEFAULT, CW_USEDEFAULT, 420, 240, nullptr, nullptr, instance,
                            nullptr);
  ShowWindow(hwnd, show);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
