/*
 * Gives the packer one set of file, text and process functions for Windows and POSIX systems.
 * Paths travel as UTF-8 strings; on Windows they become UTF-16 just before a system call.
 * CollectPackage starts Walk, which lists a folder through the system's own ListFolder, sorts the
 * children, checks their names and calls itself for subfolders. The file functions share no state:
 * the caller owns the FILE it opens and closes it. A private folder is made first, used by the
 * programs run, and removed by the caller afterwards.
 */
#include "PackSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "PackFormat.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

// Refuses bad text instead of repairing it; out then holds what was decoded before the bad byte.
// The lead byte gives the length and the top bits, and each following byte adds six more: E2 82 AC
// starts as 0x2, becomes 0x82, then 0x20AC.
bool Utf8ToUtf16(const std::string& text, std::u16string& out) {
  out.clear();
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    uint32_t c;
    size_t n;
    if (b < 0x80) { c = b; n = 1; }
    else if (b >= 0xC2 && b < 0xE0) { c = b & 0x1F; n = 2; }
    else if (b >= 0xE0 && b < 0xF0) { c = b & 0x0F; n = 3; }
    else if (b >= 0xF0 && b < 0xF5) { c = b & 0x07; n = 4; }
    else return false;
    // A sequence cut off by the end of the text is refused here, before the loop below would read
    // past it.
    if (i + n > text.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      const auto t = static_cast<unsigned char>(text[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    // Refuses longer spellings than needed (E0 80 AF would be another "/") and lone surrogates.
    // Two-byte sequences need no such test, because the lead bytes C0 and C1 were turned away
    // above.
    if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c < 0xE000))
      return false;
    if (c >= 0x10000) {
      // Characters above 0xFFFF become a surrogate pair: for 0x1F600 the remainder is 0xF600,
      // whose upper bits give D83D and whose lower ten bits give DE00.
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += n;
  }
  return true;
}

// Has no failure result: a surrogate without its partner is written as a three-byte sequence,
// which Utf8ToUtf16 would refuse.
std::string Utf16ToUtf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    // Both halves must be present to count as a pair; the ++i below steps over the second one, or
    // the loop would encode it again.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

namespace {

// Name builds the path on disk, Wide decides the order and becomes the name in the archive.
struct TChild {
  std::string Name;  // UTF-8
  std::u16string Wide;
  bool Folder;
  uint64_t Size;
};

// The entries of one folder, sorted by their UTF-16 names so that every system lists them
// in the same order.
bool ListFolder(const std::string& folder, std::vector<TChild>& children, std::string& error);

// Goes depth first: folder is the path on disk, prefix the same place inside the package. On
// failure items keeps what was gathered so far.
bool Walk(const std::string& folder, const std::u16string& prefix, std::vector<TPackItem>& items,
          std::string& error) {
  std::vector<TChild> children;
  if (!ListFolder(folder, children, error)) return false;
  std::sort(children.begin(), children.end(),
            [](const TChild& a, const TChild& b) { return a.Wide < b.Wide; });
  for (const TChild& child : children) {
    TPackItem item;
    // The archive's names are joined with a backslash on both systems, while Source takes the
    // running system's separator.
    item.Name = prefix.empty() ? child.Wide : prefix + u"\\" + child.Wide;
    item.Folder = child.Folder;
    item.Size = child.Size;
    item.Source = folder + PathSeparator() + child.Name;
    const std::string shown = Utf16ToUtf8(item.Name);
    const std::string bytes = PackNameBytes(item.Name);
    // The length passed is in UTF-16 units, although bytes holds two bytes for each of them.
    if (!IsSafePackName(reinterpret_cast<const uint8_t*>(bytes.data()), item.Name.size())) {
      error = "\"" + shown + "\" cannot be a file name on Windows, or is longer than " +
              std::to_string(kPackMaxName) + " characters";
      return false;
    }
    items.push_back(item);
    // The recursion gets references to the local item, not to the copy in the vector: that copy
    // may move when deeper calls push more entries.
    if (child.Folder && !Walk(item.Source, item.Name, items, error)) return false;
  }
  return true;
}

#ifdef _WIN32
std::wstring Wide(const std::string& utf8) {
  std::u16string units;
  Utf8ToUtf16(utf8, units);
  return std::wstring(units.begin(), units.end());
}

bool ListFolder(const std::string& folder, std::vector<TChild>& children, std::string& error) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((Wide(folder) + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    error = "cannot read the folder " + folder;
    return false;
  }
  do {
    const std::wstring name = data.cFileName;
    // Without this, Walk would enter the folder itself and its parent again and again.
    if (name == L"." || name == L"..") continue;
    TChild child;
    child.Wide.assign(name.begin(), name.end());
    child.Name = Utf16ToUtf8(child.Wide);
    child.Folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The size comes in two 32-bit halves; the high one must be widened before the shift. High 1
    // and low 0 mean 4294967296 bytes.
    child.Size = child.Folder ? 0 : (uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
    children.push_back(child);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return true;
}
#else
bool ListFolder(const std::string& folder, std::vector<TChild>& children, std::string& error) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    error = "cannot read the folder " + folder;
    return false;
  }
  bool ok = true;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    TChild child;
    child.Name = name;
    const std::string path = folder + "/" + name;
    struct stat st;
    // A POSIX file name may be any bytes, but the archive stores UTF-16, so a name that cannot be
    // converted stops the listing. The break, unlike a return, still reaches closedir.
    if (!Utf8ToUtf16(name, child.Wide)) {
      error = "the name of " + path + " is no UTF-8 text";
      ok = false;
      break;
    }
    // stat follows links, so a link to a file is packed as that file; devices, sockets and pipes
    // are refused.
    if (stat(path.c_str(), &st) != 0 || !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))) {
      error = path + " is neither a file nor a folder (or a link to nothing)";
      ok = false;
      break;
    }
    child.Folder = S_ISDIR(st.st_mode);
    child.Size = child.Folder ? 0 : static_cast<uint64_t>(st.st_size);
    children.push_back(child);
  }
  closedir(dir);
  return ok;
}
#endif

}  // namespace

bool CollectPackage(const std::string& folder, std::vector<TPackItem>& items, std::string& error) {
  items.clear();
  // Walk adds its own separator, so trailing ones are cut; the length test keeps a bare "/" from
  // becoming empty.
  std::string root = folder;
  while (root.size() > 1 && (root.back() == '/' || root.back() == '\\')) root.pop_back();
  return Walk(root, u"", items, error);
}

char PathSeparator() {
#ifdef _WIN32
  return '\\';
#else
  return '/';
#endif
}

std::FILE* OpenPackFile(const std::string& path, const char* mode) {
#ifdef _WIN32
  return _wfopen(Wide(path).c_str(), Wide(mode).c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

// Uses the 64-bit seek of each system, since the long that plain fseek takes has 32 bits on
// Windows.
bool SeekPackFile(std::FILE* file, uint64_t offset) {
#ifdef _WIN32
  return _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

bool PackFileSize(std::FILE* file, uint64_t& size) {
#ifdef _WIN32
  if (_fseeki64(file, 0, SEEK_END) != 0) return false;
  const long long at = _ftelli64(file);
#else
  if (fseeko(file, 0, SEEK_END) != 0) return false;
  const off_t at = ftello(file);
#endif
  if (at < 0) return false;
  size = static_cast<uint64_t>(at);
  return true;
}

// Reads until nothing more comes and so needs no size beforehand. On a read error the bytes got so
// far remain in the string, and the result is false.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  std::FILE* file = OpenPackFile(path, "rb");
  if (!file) return false;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

// An existing target is replaced on both systems: rename does so by itself, Windows needs the
// flag.
bool RenamePackFile(const std::string& from, const std::string& to) {
#ifdef _WIN32
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

void RemovePackFile(const std::string& path) {
#ifdef _WIN32
  DeleteFileW(Wide(path).c_str());
#else
  unlink(path.c_str());
#endif
}

// Cuts the program's path after its last separator: /opt/x/setuppack gives /opt/x/. When the path
// is not found the result is empty.
std::string ProgramFolder() {
#ifdef _WIN32
  wchar_t path[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  std::u16string units(path, path + n);
  std::string text = Utf16ToUtf8(units);
#else
  char path[4096];
  // readlink writes no terminating zero, so the text is built from the returned length; -1 gives
  // an empty text.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string text(path, n > 0 ? static_cast<size_t>(n) : 0);
#endif
  const size_t slash = text.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
}

#ifdef _WIN32
std::string MakePrivateFolder() { return ""; }
void RemovePrivateFolder(const std::string&) {}
int RunProgram(const std::vector<std::string>&) { return -1; }
#else
std::string MakePrivateFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/setuppack-XXXXXX";
  // mkdtemp replaces the six X in place, so the string must be writable and holds the real path
  // afterwards.
  if (mkdtemp(&pattern[0]) == nullptr) return "";  // made with mode 0700
  return pattern;
}

// Accepts the empty string that MakePrivateFolder gives on failure. It deletes the files directly
// inside and then the folder; a subfolder would stay, and with it the folder.
void RemovePrivateFolder(const std::string& folder) {
  if (folder.empty()) return;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") unlink((folder + "/" + name).c_str());
    }
    closedir(dir);
  }
  rmdir(folder.c_str());
}

// The list must not be empty, since its first string is the program, looked up in PATH when it has
// no slash. A program ended by a signal counts as -1.
int RunProgram(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // The pointers borrow the caller's strings, which outlive the call; posix_spawnp wants char* but
  // does not change the text.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // Its standard output joins the packer's error stream: the packer's own output stays clean.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, 2, 1);
  // With an empty standard input the program cannot sit waiting for the user to type.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", 0, 0);
  pid_t pid;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  // A signal can interrupt the wait while the program still runs, so EINTR means waiting again.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

std::string TerminalName(const std::u16string& text) {
#ifdef _WIN32
  const std::wstring wide(text.begin(), text.end());
  // The first call just measures; with length -1 the count includes the closing zero. So 0 is a
  // failure and 1 an empty text, and both take the UTF-8 way.
  const int n = WideCharToMultiByte(GetConsoleOutputCP(), 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return Utf16ToUtf8(text);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(GetConsoleOutputCP(), 0, wide.c_str(), -1, &out[0], n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n - 1));
  return out;
#else
  return Utf16ToUtf8(text);
#endif
}

std::string CheckerPath(const std::string& path) {
#ifdef _WIN32
  const std::wstring wide = Wide(path);
  const int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return path;
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, &out[0], n, nullptr, nullptr);
  // Drops the closing zero that the conversion wrote and counted, which would otherwise be part of
  // the path.
  out.resize(static_cast<size_t>(n - 1));
  return out;
#else
  return path;
#endif
}
