/*
 * Keeps the table of checks, collects findings and turns them into text lines or JSON. A finding
 * is recorded by check name: Add looks the name up in the table for its severity, and Count and
 * the formatters then work on the collected list. File names and messages stay in code page 936
 * while they are stored and are converted on the way out, to UTF-8 for JSON and to the terminal's
 * encoding for text lines.
 */
#include "Diagnostics.h"

#include "CodePage.h"

namespace {

// The names are keys: FindCheck matches them exactly and the first match wins, so each must be
// unique and spelled as in the calls of Add. They are also printed with each diagnostic, so a
// changed name changes the output.
const std::vector<TCheckInfo> kChecks = {
    // Files and their encoding.
    {"package-file", TSeverity::Error, "a file of the package cannot be read"},
    {"no-script", TSeverity::Warning, "Resource\\Setup.inf is missing: the installation does nothing"},
    {"no-interface", TSeverity::Warning, "Resource\\interface.ini is missing: the wizard shows no texts"},
    {"encoding-bom", TSeverity::Error, "the file starts with a UTF-8 byte-order mark"},
    {"encoding-utf8", TSeverity::Error, "the file is UTF-8 text, not code page 936"},
    {"encoding-utf16", TSeverity::Error, "the script is UTF-16 text, not code page 936"},
    {"encoding-cp936", TSeverity::Error, "a byte sequence that is no character of code page 936"},
    {"encoding-nul", TSeverity::Error, "a NUL byte: the rest of the file is never read"},
    // The script.
    {"unknown-command", TSeverity::Error, "a command name that is no keyword (wrong case, blanks around \"=\", misspelt): the line does nothing"},
    {"source-before-sourcedir", TSeverity::Error, "CreateFile or IncUsageCount before any SourceDir: the source is looked for in the current folder"},
    {"missing-source", TSeverity::Error, "the source of CreateFile or IncUsageCount is not in the package"},
    {"source-outside-package", TSeverity::Note, "a SourceDir outside the package: its files cannot be checked"},
    {"dest-folder-missing", TSeverity::Error, "a copy into a folder of the install folder that nothing creates: the copy fails"},
    {"unknown-root", TSeverity::Error, "a registry root that is not exactly a known root name: the key cannot be created"},
    {"key-parenthesis", TSeverity::Warning, "a CreateRegKey path holding \")\": its values' uninstall entries read as several keys"},
    {"value-before-key", TSeverity::Warning, "AddRegValue before any CreateRegKey: the value goes into the root key itself"},
    {"hex-too-long", TSeverity::Error, "a hex value longer than the 1025-byte buffer: the value is refused"},
    {"hex-cut-off", TSeverity::Warning, "a continued hex list cut off by the end of the script"},
    {"dword-not-hex", TSeverity::Warning, "a dword: value that is not 1 to 8 hex digits"},
    {"service-block-short", TSeverity::Error, "a CreateService block cut short by the end of the script: the service fails"},
    {"service-path-keyword", TSeverity::Warning, "the sixth line of a CreateService block is named by a command keyword and gets that command's treatment"},
    {"service-constant", TSeverity::Warning, "a service setting that is neither a name of its group nor a number: it gives 0"},
    {"platform-tag", TSeverity::Warning, "a Platform line that is neither <Windows98> nor <Windows2000> (nor empty): it lifts the condition"},
    {"platform-ignored", TSeverity::Warning, "a folder, copy or service command under a Platform condition, which it does not obey"},
    {"platform-mismatch", TSeverity::Warning, "a registry value or text-file edit under a platform on which its key or file is never opened"},
    // interface.ini.
    {"ini-unknown-section", TSeverity::Warning, "a section that is never read"},
    {"ini-unknown-key", TSeverity::Warning, "a key that is never read (misspelt, or in the wrong section)"},
    {"ini-duplicate", TSeverity::Warning, "a repeated section or key: only the first is read"},
    {"ini-key-gap", TSeverity::Warning, "a numbered key after a gap, Key1, or beyond 99: never read"},
    {"ini-switch", TSeverity::Warning, "a switch meant on but not written exactly \"True\""},
    {"ini-missing-file", TSeverity::Error, "a LicenseFile or TipsFile that is not in the package"},
    {"ini-checkkey", TSeverity::Error, "a CheckKey that is not ROOT\\key\\path:value with a known root"},
    {"ini-no-proposal", TSeverity::Error, "neither DefaultDir nor CheckKey: the Install button can never be enabled"},
    {"shortcut-target", TSeverity::Warning, "a shortcut target in the install folder that the script does not install"},
    {"shortcut-name", TSeverity::Warning, "a shortcut whose file name is empty or does not end in .lnk"},
    {"service-not-created", TSeverity::Note, "a [Step3] service that the script does not create (it may exist already)"},
};

// Encodes one value of up to 16 bits in one to three bytes. U+FFFD, for example, becomes EF BF BD:
// 0xE0 | 0xF, 0x80 | 0x3F and 0x80 | 0x3D. There is no four-byte form, so a caller must not pass a
// larger value.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  // Read as unsigned char, bytes from 0x80 up fail the test c < 0x20 and are copied as they are;
  // as negative values they would be escaped.
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          static const char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace

const std::vector<TCheckInfo>& AllChecks() { return kChecks; }

const TCheckInfo* FindCheck(const std::string& name) {
  for (const TCheckInfo& c : kChecks) {
    if (name == c.Name) return &c;
  }
  return nullptr;
}

void TDiagnostics::Add(const std::string& file, int line, int column, const std::string& check,
                       const std::string& message) {
  // An unknown name is not refused: the finding is kept and counts as an error, so a misspelt
  // check name shows up in the exit status instead of vanishing.
  const TCheckInfo* info = FindCheck(check);
  FItems.push_back({file, line, column, info ? info->Severity : TSeverity::Error, message, check});
}

size_t TDiagnostics::Count(TSeverity severity) const {
  size_t n = 0;
  for (const TDiagnostic& d : FItems) n += d.Severity == severity;
  return n;
}

const char* SeverityName(TSeverity severity) {
  switch (severity) {
    case TSeverity::Error: return "error";
    case TSeverity::Warning: return "warning";
    case TSeverity::Note: return "note";
  }
  // Reached only by a value outside the enumeration; the switch has no default, so compilers can
  // warn when a new severity is not handled.
  return "error";
}

std::string Cp936ToUtf8(const std::string& text) {
  std::string out;
  // Two bytes of 936 usually become three of UTF-8, hence half as much again. This is an estimate,
  // and the string still grows when needed.
  out.reserve(text.size() + text.size() / 2);
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // The length test comes before the trail byte is read, so a lead byte at the end of the text
    // is not a pair.
    const bool pair = IsLeadByte936(b) && i + 1 < text.size() &&
                      static_cast<unsigned char>(text[i + 1]) >= 0x40 &&
                      static_cast<unsigned char>(text[i + 1]) != 0x7F &&
                      static_cast<unsigned char>(text[i + 1]) != 0xFF;
    const std::u16string units = pair ? Cp936ToUtf16(text.substr(i, 2)) : std::u16string(u"\uFFFD");
    // A question mark in the text is ASCII and was copied above, so one that comes out of a pair
    // is taken as a failed conversion and replaced by U+FFFD.
    for (char16_t u : units) AppendUtf8(out, u == u'?' && pair ? 0xFFFD : u);
    // After a bad byte only that byte is passed over: in 0x81 0x20 the first gives U+FFFD and the
    // blank is kept.
    i += pair ? 2 : 1;
  }
  return out;
}

std::string TerminalText(const std::string& cp936) {
#ifdef _WIN32
  return cp936;  // written to a console in UTF-16 (Cli.cpp), elsewhere as they are
#else
  return Cp936ToUtf8(cp936);
#endif
}

std::string FormatDiagnostic(const TDiagnostic& d) {
  std::string place = TerminalText(d.File);
  if (d.Line > 0) {
    place += ":" + std::to_string(d.Line);
    if (d.Column > 0) place += ":" + std::to_string(d.Column);
  }
  return place + ": " + SeverityName(d.Severity) + ": " + TerminalText(d.Message) + " [" +
         d.Check + "]";
}

std::string FormatSummary(const TDiagnostics& diagnostics) {
  auto plural = [](size_t n, const char* word) {
    // Only 1 goes without the s: "0 errors", "1 error", "2 errors".
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
  };
  return plural(diagnostics.Count(TSeverity::Error), "error") + ", " +
         plural(diagnostics.Count(TSeverity::Warning), "warning") + ", " +
         plural(diagnostics.Count(TSeverity::Note), "note");
}

std::string FormatJson(const TDiagnostics& diagnostics) {
  std::string out = "{\"diagnostics\":[";
  bool first = true;
  for (const TDiagnostic& d : diagnostics.Items()) {
    if (!first) out += ",";
    first = false;
    // The conversion has to come before the escaping: the second byte of a 936 character may be
    // 0x5C, the backslash, and escaping it first would tear the character apart.
    out += "\n{\"file\":" + JsonString(Cp936ToUtf8(d.File)) + ",\"line\":" +
           std::to_string(d.Line) + ",\"column\":" + std::to_string(d.Column) +
           ",\"severity\":\"" + SeverityName(d.Severity) + "\",\"check\":" + JsonString(d.Check) +
           ",\"message\":" + JsonString(Cp936ToUtf8(d.Message)) + "}";
  }
  out += "],\n\"errors\":" + std::to_string(diagnostics.Count(TSeverity::Error)) +
         ",\"warnings\":" + std::to_string(diagnostics.Count(TSeverity::Warning)) +
         ",\"notes\":" + std::to_string(diagnostics.Count(TSeverity::Note)) + "}\n";
  return out;
}
