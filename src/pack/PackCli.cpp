/*
 * Turns the command line into one of three jobs: listing a packed file, compressing a single
 * program, or packing a package. Packing checks the package, reads the front program, collects the
 * items, puts the version texts into the front and compresses it, signs the programs inside if
 * asked, and writes front and archive as one file. The order matters: programs are signed before
 * they are packed, and the installer is signed last, over its finished bytes. Output is built
 * under a ".part" name and renamed at the end, so an older installer stays until the new one is
 * complete. Status 1 is kept for a refused package or a damaged file; other failures give 2.
 */
#include "PackCli.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "Checker.h"
#include "CodePage.h"
#include "Diagnostics.h"
#include "InterfaceKeys.h"
#include "Package.h"
#include "PackDecode.h"
#include "PackFormat.h"
#include "PackSystem.h"
#include "PackWriter.h"
#include "ProfileText.h"
#include "Squeeze.h"
#include "StubImage.h"

namespace {

const char kUsage[] =
    "usage: setuppack [options] PACKAGE -o FILE.exe\n"
    "       setuppack --list FILE.exe\n"
    "  PACKAGE                the package folder: its Resource\\ and files\n"
    "  -o, --output FILE      the installer to write (replaced when it exists)\n"
    "  --level N              LZMA compression level 0 to 9 (default 9)\n"
    "  --no-check             pack without checking the package first\n"
    "  --werror               the check's warnings refuse the package too\n"
    "  --stub FILE            the program at the front (default: setupfront.exe beside setuppack)\n"
    "  --sign-cert FILE       sign with this certificate: PEM, or PKCS#12 (.p12, .pfx)\n"
    "  --sign-key FILE        the private key (PEM) of a PEM certificate\n"
    "  --sign-pass-file FILE  the key's password, read from a file\n"
    "  --sign-pass-env NAME   the key's password, read from an environment variable\n"
    "  --timestamp URL        an RFC 3161 time-stamp server for the signatures\n"
    "  --list FILE            show what a packed installer holds and verify it\n"
    "  --squeeze PROGRAM      write the program compressed in place, as the front is packed\n";

// For mistakes in the command line itself: the message is followed by the whole usage text. Fail
// prints the message alone, for trouble met while working.
int Usage(std::FILE* err, const std::string& message) {
  std::fprintf(err, "setuppack: %s\n%s", message.c_str(), kUsage);
  return 2;
}

int Fail(std::FILE* err, const std::string& message) {
  std::fprintf(err, "setuppack: %s\n", message.c_str());
  return 2;
}

// --squeeze: the program alone, compressed in place, written under another name first.
int SqueezeAlone(const std::string& program, const std::string& output, int level, std::FILE* out,
                 std::FILE* err) {
  std::string image, error;
  if (!ReadWholeFile(program, image) || image.empty()) return Fail(err, "cannot read " + program);
  const size_t before = image.size();
  bool squeezed = false;
  // A false return is a failure; true with squeezed still false means that the program has no
  // start code. Here that is an error too, because compressing was the whole job, while
  // RunSetupPack goes on with the front as it is.
  if (!SqueezeProgram(image, level, squeezed, error)) return Fail(err, program + ": " + error);
  if (!squeezed) return Fail(err, program + ": no start code to compress it with (a .boot section)");
  const std::string partial = output + ".part";
  std::FILE* file = OpenPackFile(partial, "wb");
  const bool written = file != nullptr && std::fwrite(image.data(), 1, image.size(), file) == image.size();
  // The order of the tests counts: a null file never reaches fclose, an opened one is closed even
  // after a short fwrite, and buffered bytes that fail to reach the disk show up in fclose. The
  // rename comes last, on a closed and complete file.
  if (file == nullptr || std::fclose(file) != 0 || !written || !RenamePackFile(partial, output)) {
    RemovePackFile(partial);
    return Fail(err, "cannot write " + output);
  }
  std::fprintf(out, "setuppack: wrote %s: %zu bytes compressed in place into %zu\n", output.c_str(), before,
               image.size());
  return 0;
}

// These texts follow the file's path in ListPacked's message. A value outside the enumeration
// falls through to "?".
const char* ErrorText(TPackError error) {
  switch (error) {
    case TPackError::None: return "intact";
    case TPackError::NotPacked: return "no packed installer (no archive after the program)";
    case TPackError::Damaged: return "damaged or truncated (the archive does not match its digest or its table)";
    case TPackError::BadName: return "an entry name would leave the folder or is no file name";
    case TPackError::Memory: return "not enough memory to unpack";
    case TPackError::Read: return "cannot be read";
    case TPackError::Write: return "cannot be unpacked";
  }
  return "?";
}

// unique_ptr calls this only for a non-null pointer, so a failed open needs no test of its own
// here.
struct TFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using TFile = std::unique_ptr<std::FILE, TFileCloser>;

// Feeds DecodePack from an open file, starting wherever the file stands, so the caller must seek
// first. It does not own the file, which must outlive it.
class TFileSource : public IPackSource {
public:
  explicit TFileSource(std::FILE* file) : FFile(file) {}
  // A short read at the end of the file is still a success with a smaller got; only a stream error
  // returns false.
  bool Read(uint8_t* buffer, size_t size, size_t& got) override {
    got = std::fread(buffer, 1, size, FFile);
    return !std::ferror(FFile);
  }

private:
  std::FILE* FFile;
};

// Prints each entry and checks that each file gets exactly its bytes.
class TListSink : public IPackSink {
public:
  explicit TListSink(std::FILE* out) : FOut(out) {}
  bool Folder(const TPackEntry& entry) override {
    std::fprintf(FOut, "%14s  %s\\\n", "", Name(entry).c_str());
    return true;
  }
  bool BeginFile(const TPackEntry& entry) override {
    std::fprintf(FOut, "%14llu  %s\n", static_cast<unsigned long long>(entry.Size), Name(entry).c_str());
    return true;
  }
  // The unpacked bytes are counted and dropped, so a listing writes nothing to the disk however
  // large the package is.
  bool Write(const uint8_t*, size_t size) override {
    FBytes += size;
    return true;
  }
  bool EndFile() override { return true; }
  uint64_t Bytes() const { return FBytes; }

private:
  // Gathers the name's UTF-16 units one at a time and leaves it to TerminalName to make a
  // printable text of them.
  static std::string Name(const TPackEntry& entry) {
    std::u16string name;
    for (size_t i = 0; i < entry.NameLength; ++i) name += static_cast<char16_t>(entry.NameUnit(i));
    return TerminalName(name);
  }
  std::FILE* FOut;
  uint64_t FBytes = 0;
};

// Goes through the archive twice: once to compare the digests, then again to unpack it into a sink
// that prints the entries. A file that cannot be opened, measured or read at its start gives 2;
// whatever is found wrong from there on goes through damaged and gives 1.
int ListPacked(const std::string& path, std::FILE* out, std::FILE* err) {
  TFile file(OpenPackFile(path, "rb"));
  if (!file) return Fail(err, "cannot read " + path);
  uint8_t head[4096] = {};
  uint64_t size = 0;
  if (!PackFileSize(file.get(), size)) return Fail(err, "cannot read " + path);
  // A file shorter than the buffer is read to its real length: 1500 bytes give a headSize of 1500,
  // where asking for 4096 would make the count comparison below fail.
  const size_t headSize = static_cast<size_t>(std::min<uint64_t>(size, sizeof head));
  if (!SeekPackFile(file.get(), 0) || std::fread(head, 1, headSize, file.get()) != headSize)
    return Fail(err, "cannot read " + path);
  // Unlike Fail this returns 1, the status for a file that could be opened but holds no intact
  // archive.
  auto damaged = [&](TPackError error) {
    std::fprintf(err, "setuppack: %s: %s\n", path.c_str(), ErrorText(error));
    return 1;
  };
  // start is where the archive's header begins, which is also the length of the front program;
  // limit is where the archive's room ends. Bytes between limit and size are reported below as a
  // signature.
  uint64_t start = 0, limit = 0;
  if (!LocatePackRegion(head, headSize, size, start, limit))
    return damaged(TPackError::NotPacked);
  uint8_t headerBytes[kPackHeaderSize] = {};
  TPackHeader header;
  // The room is measured before the read, so that a file ending inside the header is reported as
  // not packed.
  if (limit - start < kPackHeaderSize || !SeekPackFile(file.get(), start) ||
      std::fread(headerBytes, 1, kPackHeaderSize, file.get()) != kPackHeaderSize)
    return damaged(TPackError::NotPacked);
  TPackError error = ParsePackHeader(headerBytes, limit - start, header);
  if (error != TPackError::None) return damaged(error);
  // The digests first: nothing of a damaged archive is trusted further.
  std::string buffer(1 << 16, '\0');
  // Reads on from the file's current position in pieces of at most 65536 bytes: 150000 bytes are
  // taken as 65536, 65536 and 18928. An early end of the file counts as a mismatch.
  auto digestMatches = [&](TPackDigest& digest, uint64_t left, const uint8_t expected[32]) {
    while (left > 0) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
      if (std::fread(&buffer[0], 1, want, file.get()) != want) return false;
      digest.Update(buffer.data(), want);
      left -= want;
    }
    return digest.Matches(expected);
  };
  // The first digest is started with the header bytes, the second with nothing.
  TPackDigest firstDigest(headerBytes), restDigest;
  // The two streams lie one behind the other after the header, and neither call seeks. The first
  // must therefore run to its end before the second, which the left-to-right order of || ensures.
  if (!digestMatches(firstDigest, header.StreamSize, header.Digest) ||
      !digestMatches(restDigest, header.RestStreamSize, header.RestDigest))
    return damaged(TPackError::Damaged);
  // The digests have moved the file to the end of the second stream; unpacking starts again right
  // behind the header.
  if (!SeekPackFile(file.get(), start + kPackHeaderSize)) return damaged(TPackError::Read);
  std::fprintf(out, "%s: front program %llu bytes, archive %llu bytes%s\n", path.c_str(),
               static_cast<unsigned long long>(start), static_cast<unsigned long long>(header.ArchiveSize),
               limit < size ? ", signed" : "");
  TFileSource source(file.get());
  TListSink sink(out);
  TPackAllocator allocator = {std::malloc, std::free};
  error = DecodePack(header, source, sink, allocator);
  if (error != TPackError::None) return damaged(error);
  std::fprintf(out,
               "setuppack: %u entries, %llu bytes from %llu compressed (the first %u entries, %llu bytes "
               "from %llu, before the wizard starts); SHA-256 and contents verified\n",
               header.EntryCount, static_cast<unsigned long long>(header.UnpackedSize),
               static_cast<unsigned long long>(header.StreamSize + header.RestStreamSize), header.FirstEntries,
               static_cast<unsigned long long>(header.FirstUnpacked),
               static_cast<unsigned long long>(header.StreamSize));
  return 0;
}

// The signing options as given. Cert alone decides whether anything is signed; RunSetupPack
// refuses the other options without it.
struct TSigning {
  std::string Cert, Key, PassFile, PassEnv, Timestamp;
  bool Wanted() const { return !Cert.empty(); }
};

// Goes by the name's ending alone, in either case of ASCII letters: "Key.PFX" is PKCS#12,
// "key.pem" is not. A name without a dot has an empty ending and counts as PEM. The answer decides
// both the osslsigncode arguments and whether --sign-key is required.
bool IsPkcs12(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return ext == "p12" || ext == "pfx";
}

// Signs in with osslsigncode into out; the password from a file only (never on a command
// line, where other users of the machine could read it).
bool Sign(const TSigning& signing, const std::string& passFile, const std::string& description,
          const std::string& in, const std::string& out, std::FILE* err) {
  std::vector<std::string> command = {"osslsigncode", "sign"};
  if (IsPkcs12(signing.Cert)) {
    command.insert(command.end(), {"-pkcs12", signing.Cert});
  } else {
    command.insert(command.end(), {"-certs", signing.Cert, "-key", signing.Key});
  }
  // Without a password file the option is left out altogether.
  if (!passFile.empty()) command.insert(command.end(), {"-readpass", passFile});
  command.insert(command.end(), {"-h", "sha256"});
  if (!description.empty()) command.insert(command.end(), {"-n", description});
  if (!signing.Timestamp.empty()) command.insert(command.end(), {"-ts", signing.Timestamp});
  command.insert(command.end(), {"-in", in, "-out", out});
  const int status = RunProgram(command);
  // A negative status is reported as a missing osslsigncode, any other nonzero one as the tool's
  // own exit status.
  if (status != 0) {
    std::fprintf(err, "setuppack: osslsigncode could not sign %s (%s)\n", in.c_str(),
                 status < 0 ? "osslsigncode not found" : ("exit status " + std::to_string(status)).c_str());
    return false;
  }
  return true;
}

// Folds only A to Z, so other letters must match exactly. For "Tools\UNINST.EXE" (16 units) and
// "\Uninst.exe" (11) the comparison starts at index 5, the backslash. An empty tail matches every
// name.
bool EndsWithNoCase(const std::u16string& name, const std::u16string& tail) {
  if (name.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    char16_t a = name[name.size() - tail.size() + i], b = tail[i];
    if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a + 32);
    if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b + 32);
    if (a != b) return false;
  }
  return true;
}

// With equal lengths the tail is the whole name, so the comparison above covers every unit.
bool SameNameNoCase(const std::u16string& name, const std::u16string& other) {
  return name.size() == other.size() && EndsWithNoCase(name, other);
}

// The version texts: the package's [Pack] section of Resource\interface.ini, the product
// name falling back to [Info] Caption.
bool ReadVersion(const TPackage& package, const std::string& outputName, TPackVersion& version,
                 std::string& error) {
  std::string bytes;
  package.ReadPackageFile("Resource\\interface.ini", bytes);
  const TProfileText ini(bytes);
  // One table lets all six texts share the same conversion and length test; the fallbacks come
  // after the loop and see only converted values.
  const std::pair<TInterfaceKey, std::u16string*> keys[] = {
      {IniKey::ProductName, &version.ProductName},
      {IniKey::ProductVersion, &version.ProductVersion},
      {IniKey::FileVersion, &version.FileVersion},
      {IniKey::CompanyName, &version.CompanyName},
      {IniKey::FileDescription, &version.FileDescription},
      {IniKey::LegalCopyright, &version.LegalCopyright}};
  for (const auto& key : keys) {
    *key.second = Cp936ToUtf16(ReadInterfaceKey(ini, key.first));
    // The length is counted in UTF-16 units. A [Pack] text that is too long is refused, while a
    // Caption used in its place is cut below: 130 units in ProductName stop the packing, 130 in
    // Caption become 128.
    if (key.second->size() > 128) {
      error = std::string("[Pack] ") + key.first.Name + " is longer than 128 characters";
      return false;
    }
  }
  // ProductName is settled first because an empty FileDescription copies it, so the Caption can
  // end up in both.
  if (version.ProductName.empty()) version.ProductName = Cp936ToUtf16(ReadInterfaceKey(ini, IniKey::Caption));
  if (version.ProductName.size() > 128) version.ProductName.resize(128);
  if (version.FileDescription.empty()) version.FileDescription = version.ProductName;
  if (version.FileVersion.empty()) version.FileVersion = version.ProductVersion;
  uint16_t numbers[4];
  for (const std::u16string* text : {&version.FileVersion, &version.ProductVersion}) {
    // Only the form matters here: the parsed numbers are not used. An empty text passes, since a
    // package need not give a version.
    if (!text->empty() && !ParseVersionNumbers(*text, numbers)) {
      error = "[Pack] version \"" + Utf16ToUtf8(*text) + "\" is not of the form 1.2.3.4";
      return false;
    }
  }
  // OriginalFilename comes from the output's name, not from the package, so renaming the output
  // changes the version texts.
  Utf8ToUtf16(outputName, version.OriginalFilename);
  return true;
}

// The texts of the wizard's pages before the Install press (the license and the tips), as
// names inside the package.
std::vector<std::u16string> FirstPageFiles(const TPackage& package) {
  std::string bytes;
  package.ReadPackageFile("Resource\\interface.ini", bytes);
  const TProfileText ini(bytes);
  std::vector<std::u16string> names;
  for (const TInterfaceKey& key : {IniKey::LicenseFile, IniKey::TipsFile}) {
    std::u16string name = Cp936ToUtf16(ReadInterfaceKey(ini, key));
    // Item names separate folders with backslashes, so "docs/license.txt" has to become
    // "docs\license.txt" before MarkFirstPageFiles can match it. A key without a value adds no
    // name.
    for (char16_t& c : name) c = c == u'/' ? u'\\' : c;
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

// Accepts both separators: "out/Setup.exe" gives "Setup.exe", and a path without any is returned
// whole.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void MarkFirstPageFiles(const TPackage& package, std::vector<TPackItem>& items) {
  for (const std::u16string& name : FirstPageFiles(package)) {
    // Marks are only added, never cleared, and folders are passed over. A name that matches no
    // item has no effect and is not reported.
    for (TPackItem& item : items) item.First = item.First || (!item.Folder && SameNameNoCase(item.Name, name));
  }
}

int RunSetupPack(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
  std::string package, output, stubPath, list, squeeze;
  int level = 9;
  bool check = true, werror = false;
  TSigning signing;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    // Takes the next argument as the option's value and moves i onto it, so that the loop's own
    // step then passes it. A missing or empty value returns false. The text is not examined: "-o
    // --werror" names an output called "--werror".
    auto value = [&](std::string& into) {
      if (i + 1 >= arguments.size()) return false;
      into = arguments[++i];
      return !into.empty();
    };
    if (arg == "-o" || arg == "--output") {
      if (!value(output)) return Usage(err, arg + " needs a file");
    } else if (arg == "--level") {
      std::string text;
      // Exactly one digit is accepted, so "10" and "-1" fail on their length and level stays
      // within 0 to 9.
      if (!value(text) || text.size() != 1 || text[0] < '0' || text[0] > '9')
        return Usage(err, "--level takes 0 to 9");
      level = text[0] - '0';
    } else if (arg == "--no-check") {
      check = false;
    } else if (arg == "--werror") {
      werror = true;
    } else if (arg == "--stub") {
      if (!value(stubPath)) return Usage(err, "--stub needs a file");
    } else if (arg == "--sign-cert") {
      if (!value(signing.Cert)) return Usage(err, "--sign-cert needs a file");
    } else if (arg == "--sign-key") {
      if (!value(signing.Key)) return Usage(err, "--sign-key needs a file");
    } else if (arg == "--sign-pass-file") {
      if (!value(signing.PassFile)) return Usage(err, "--sign-pass-file needs a file");
    } else if (arg == "--sign-pass-env") {
      if (!value(signing.PassEnv)) return Usage(err, "--sign-pass-env needs a variable's name");
    } else if (arg == "--sign-pass" || arg == "--password" || arg == "--pass") {
      // Caught ahead of the unknown options so that the message can name the two ways that work;
      // the argument after it is never read.
      return Usage(err, "a password is never taken on the command line: use --sign-pass-file or --sign-pass-env");
    } else if (arg == "--timestamp") {
      if (!value(signing.Timestamp)) return Usage(err, "--timestamp needs a URL");
    } else if (arg == "--list") {
      if (!value(list)) return Usage(err, "--list needs a file");
    } else if (arg == "--squeeze") {
      if (!value(squeeze)) return Usage(err, "--squeeze needs a program");
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, out);
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage(err, "unknown option " + arg);
    } else if (package.empty()) {
      package = arg;
    } else {
      return Usage(err, "one package at a time");
    }
  }
  // --list and --squeeze are settled before the packing rules below, and --list wins if both are
  // given. Only a package or an output is refused beside --list; other options, such as --level,
  // have no effect on it.
  if (!list.empty()) {
    if (!package.empty() || !output.empty()) return Usage(err, "--list takes a packed file alone");
    return ListPacked(list, out, err);
  }
  if (!squeeze.empty()) {
    if (!package.empty() || output.empty()) return Usage(err, "--squeeze takes a program and -o FILE");
    return SqueezeAlone(squeeze, output, level, out, err);
  }
  if (package.empty()) return Usage(err, "no package given");
  if (output.empty()) return Usage(err, "no output file given (-o FILE.exe)");
  // A certificate and its key must come together: a PEM certificate without a key makes the sides
  // true and false, a key alone false and true, and both are refused. A .p12 or .pfx file counts
  // as bringing its own key. The second half refuses password and time-stamp options that have no
  // certificate to serve.
  if (signing.Wanted() != (!signing.Key.empty() || IsPkcs12(signing.Cert)) ||
      (!signing.Wanted() && (!signing.PassFile.empty() || !signing.PassEnv.empty() || !signing.Timestamp.empty())))
    return Usage(err, "signing needs --sign-cert with --sign-key, or --sign-cert with a .p12 or .pfx file");
  if (!signing.PassFile.empty() && !signing.PassEnv.empty())
    return Usage(err, "give the password by one of --sign-pass-file and --sign-pass-env");
#ifdef _WIN32
  if (signing.Wanted())
    return Fail(err, "setuppack.exe cannot sign: signing runs osslsigncode, which the Linux setuppack "
                     "uses; pack without signing here and sign the file with signtool");
#endif

  // This view of the package serves the check and the reading of interface.ini; CollectPackage
  // below works from the plain path instead.
  const TPackage checked(CheckerPath(package));
  if (!checked.HasResourceFolder()) return Fail(err, package + ": no Resource folder: not a package");
  if (check) {
    TCheckOptions options;
    options.WantPlan = false;
    options.WantLog = false;
    const TCheckResult result = CheckPackage(checked, options);
    if (!result.Fatal.empty())
      return Fail(err, package + ": cannot check the package: " + TerminalText(result.Fatal));
    for (const TDiagnostic& d : result.Diagnostics.Items()) std::fprintf(out, "%s\n", FormatDiagnostic(d).c_str());
    std::fprintf(out, "setuppack: check: %s\n", FormatSummary(result.Diagnostics).c_str());
    // Errors always refuse the package, warnings only with --werror: two warnings and no error
    // pack normally without it and return 1 with it. Nothing has been written at this point.
    if (result.Diagnostics.Count(TSeverity::Error) > 0 ||
        (werror && result.Diagnostics.Count(TSeverity::Warning) > 0)) {
      std::fprintf(err, "setuppack: the package has %s; nothing written (--no-check packs it anyway)\n",
                   result.Diagnostics.Count(TSeverity::Error) > 0 ? "errors" : "warnings");
      return 1;
    }
  }

  if (stubPath.empty()) stubPath = ProgramFolder() + "setupfront.exe";
  std::string stub;
  if (!ReadWholeFile(stubPath, stub) || stub.empty())
    return Fail(err, "cannot read the front program " + stubPath + " (give it with --stub)");
  // setupfront is Setup itself: the package's own Setup.exe stays out of the archive.
  // setupstub starts the package's Setup.exe, which it needs packed.
  const bool startsSetup = StubStartsSetup(stub);
  std::vector<TPackItem> items;
  std::string error;
  if (!CollectPackage(package, items, error)) return Fail(err, package + ": " + error);
  // Compares the whole name inside the package, so only a Setup.exe at the top matches;
  // "Tools\Setup.exe" is packed in either case.
  const auto isSetup = [](const TPackItem& item) { return !item.Folder && SameNameNoCase(item.Name, u"Setup.exe"); };
  if (startsSetup) {
    if (std::none_of(items.begin(), items.end(), isSetup))
      return Fail(err, package + ": no Setup.exe at the top of the package, which setupstub starts");
  } else {
    items.erase(std::remove_if(items.begin(), items.end(), isSetup), items.end());
  }
  MarkFirstPageFiles(checked, items);
  TPackVersion version;
  // PrepareStub runs only once the version texts have been read and accepted, and it works on the
  // plain stub, so it has to come before SqueezeProgram rewrites those bytes.
  if (!ReadVersion(checked, BaseName(output), version, error) || !PrepareStub(stub, version, error))
    return Fail(err, error);
  // A stub that carries the start code is compressed in place (one that does not is packed as
  // it is).
  bool squeezed = false;
  if (!SqueezeProgram(stub, level, squeezed, error)) return Fail(err, stubPath + ": " + error);

  // Signing works on copies in a folder of the packer's own; the package stays as it is.
  std::string workFolder, passFile;
  // Removes the work folder on every return from here on, with the password file and the signed
  // copies in it. It holds a pointer because the folder's name is set only later; without signing
  // the name is still empty when RemovePrivateFolder gets it.
  struct TCleanup {
    std::string* Folder;
    ~TCleanup() { RemovePrivateFolder(*Folder); }
  } cleanup{&workFolder};
  const std::string description = Utf16ToUtf8(version.ProductName);
  if (signing.Wanted()) {
    workFolder = MakePrivateFolder();
    if (workFolder.empty()) return Fail(err, "cannot make a temporary folder for signing");
    passFile = signing.PassFile;
    // Sign passes on a password only as a file, so the variable's value is put into one inside the
    // private folder, byte for byte and without a line end. A variable that is not set is an
    // error; one that is set but empty is accepted.
    if (!signing.PassEnv.empty()) {
      const char* password = std::getenv(signing.PassEnv.c_str());
      if (password == nullptr) return Fail(err, "the environment has no variable " + signing.PassEnv);
      passFile = workFolder + "/password";
      std::FILE* file = OpenPackFile(passFile, "wb");
      const size_t length = std::char_traits<char>::length(password);
      const bool written = file != nullptr && std::fwrite(password, 1, length, file) == length;
      if (file == nullptr || std::fclose(file) != 0 || !written) return Fail(err, "cannot keep the password for osslsigncode");
    }
    int n = 0;
    for (TPackItem& item : items) {
      // Signs Setup.exe at the top and Uninst.exe at any depth. The backslash in the last test
      // keeps names such as "MyUninst.exe" out. Setup.exe is still in the list only when the front
      // is one that starts it.
      if (item.Folder || !(SameNameNoCase(item.Name, u"Setup.exe") || SameNameNoCase(item.Name, u"Uninst.exe") ||
                           EndsWithNoCase(item.Name, u"\\Uninst.exe")))
        continue;
      // The number keeps the copies apart when several folders hold an Uninst.exe.
      const std::string signedCopy = workFolder + "/signed-" + std::to_string(++n) + ".exe";
      if (!Sign(signing, passFile, description, item.Source, signedCopy, err)) return 2;
      std::string bytes;
      if (!ReadWholeFile(signedCopy, bytes)) return Fail(err, "cannot read " + signedCopy);
      // From here on the item is packed from its signed copy. Size has to change with Source,
      // because signing changes the file's length.
      item.Source = signedCopy;
      item.Size = bytes.size();
      std::fprintf(out, "setuppack: signed %s\n", TerminalName(item.Name).c_str());
    }
  }

  // Written under another name first: a failure leaves no half-written installer.
  const std::string partial = output + ".part";
  // Without signing the installer is written straight to the ".part" file; with it, the unsigned
  // one stays in the work folder and Sign makes the ".part" file. Either way partial is the
  // finished installer when the rename comes.
  const std::string unsignedFile = signing.Wanted() ? workFolder + "/unsigned.exe" : partial;
  TPackStats stats;
  if (!WritePackedFile(unsignedFile, stub, items, level, stats, error)) {
    RemovePackFile(unsignedFile);
    return Fail(err, error);
  }
  // This signature has to cover front and archive together, so nothing may change in the file
  // after it.
  if (signing.Wanted() && !Sign(signing, passFile, description, unsignedFile, partial, err)) {
    RemovePackFile(partial);
    return 2;
  }
  // Only now is an earlier file of the output's name replaced; every failure above leaves it as it
  // was.
  if (!RenamePackFile(partial, output)) {
    RemovePackFile(partial);
    return Fail(err, "cannot write " + output);
  }
  // The packed total is front plus archive as counted by WritePackedFile, so the installer's own
  // signature, added afterwards, is not in it.
  std::fprintf(out,
               "setuppack: wrote %s: %zu files (%zu programs filtered), %zu folders, %llu bytes packed "
               "into %llu (front %llu, archive %llu; first %zu entries, %llu bytes into %llu)%s\n",
               output.c_str(), stats.Files, stats.Filtered, stats.Folders,
               static_cast<unsigned long long>(stats.UnpackedSize),
               static_cast<unsigned long long>(stats.StubSize + stats.ArchiveSize),
               static_cast<unsigned long long>(stats.StubSize),
               static_cast<unsigned long long>(stats.ArchiveSize), stats.FirstEntries,
               static_cast<unsigned long long>(stats.FirstUnpacked),
               static_cast<unsigned long long>(stats.FirstStreamSize), signing.Wanted() ? ", signed" : "");
  return 0;
}
