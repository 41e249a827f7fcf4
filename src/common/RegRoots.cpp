// Registry roots by name and the shared-DLL usage counters.
#include "InstCodes.h"
#include "Registry.h"
#include "ScriptSchema.h"

namespace {

// The unknown root as a handle, widened the way the system's headers widen their predefined
// keys (sign-extended on 64-bit builds).
HKEY UnknownRoot() {
  return reinterpret_cast<HKEY>(
      static_cast<ULONG_PTR>(static_cast<LONG>(static_cast<int32_t>(kUnknownRootKey))));
}

// Closes the object's key when the counter function leaves, also when a read raises.
class TKeyCloser {
public:
  explicit TKeyCloser(TRegistry& reg) : FReg(reg) {}
  ~TKeyCloser() { FReg.CloseKey(); }
  TKeyCloser(const TKeyCloser&) = delete;
  TKeyCloser& operator=(const TKeyCloser&) = delete;

private:
  TRegistry& FReg;
};

}  // namespace

bool SetRootKeyByName(TRegistry& reg, const std::string& name) {
  static const struct {
    const char* name;
    HKEY root;
  } kRoots[] = {
      {kScriptRootNames[srClassesRoot], HKEY_CLASSES_ROOT},
      {kScriptRootNames[srCurrentUser], HKEY_CURRENT_USER},
      {kScriptRootNames[srLocalMachine], HKEY_LOCAL_MACHINE},
      {kScriptRootNames[srUsers], HKEY_USERS},
      {kScriptRootNames[srCurrentConfig], HKEY_CURRENT_CONFIG},
  };
  // Closed also when the root does not change.
  reg.CloseKey();
  HKEY root = UnknownRoot();
  for (const auto& r : kRoots) {
    if (name == r.name) {
      root = r.root;
      break;
    }
  }
  reg.SetRootKey(root);
  return root != UnknownRoot();
}

int32_t GetSharedDllCount(TRegistry& reg, const std::string& fileName) {
  SetRootKeyByName(reg, "HKEY_LOCAL_MACHINE");
  if (!reg.OpenKey(kSharedDllsKey, true)) return 0;
  TKeyCloser closer(reg);
  return reg.ValueExists(fileName) ? reg.ReadInteger(fileName) : 0;
}

void SetSharedDllCount(TRegistry& reg, const std::string& fileName, int32_t count) {
  SetRootKeyByName(reg, "HKEY_LOCAL_MACHINE");
  if (!reg.OpenKey(kSharedDllsKey, true)) return;
  TKeyCloser closer(reg);
  reg.WriteInteger(fileName, count);
}
