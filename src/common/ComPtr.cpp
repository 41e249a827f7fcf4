#include "ComPtr.h"

EOleSysError::EOleSysError(HRESULT code)
    : Exception([code] {
        std::string text = SysErrorMessage(static_cast<unsigned long>(code));
        // A Win32 error wrapped in a result code: not every system has a text for the
        // wrapped form, all have one for the error itself.
        if (text.empty() && HRESULT_FACILITY(code) == FACILITY_WIN32)
          text = SysErrorMessage(static_cast<unsigned long>(HRESULT_CODE(code)));
        if (text.empty()) {
          // A code the system has no text for is still named, by its number.
          const char kDigits[] = "0123456789ABCDEF";
          const ULONG value = static_cast<ULONG>(code);
          char number[9];
          for (int i = 0; i < 8; ++i) number[i] = kDigits[(value >> (28 - 4 * i)) & 0xF];
          number[8] = '\0';
          text = FormatMsg("OLE error %s", number);
        }
        return text;
      }()),
      FErrorCode(code) {}

void OleCheck(HRESULT result) {
  if (FAILED(result)) throw EOleSysError(result);
}

void CreateComObject(REFCLSID classId, TComPtr<IUnknown>& object) {
  OleCheck(CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                            __uuidof(IUnknown), reinterpret_cast<void**>(object.Receive())));
}
