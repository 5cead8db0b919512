#include "update/desktop_integration.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "foundation/encoding.h"
#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/process.h"
#include "foundation/text.h"

namespace orvane {

const DesktopFileType kDesktopFileTypes[11] = {
    {"application/x-orvane-schematic", "Orvane schematic", ".asc", "schematic", true, true},
    {"application/x-orvane-symbol", "Orvane symbol", ".asy", "symbol", true, true},
    {"application/x-orvane-waveform", "Orvane waveform file", ".raw", "waveform", false, true},
    {"text/x-orvane-netlist", "Orvane netlist", ".cir .net .sp", "netlist", true, true},
    {"text/x-orvane-diodes", "Orvane diode library", ".dio", "diode", true},
    {"text/x-orvane-mosfets", "Orvane MOSFET library", ".mos", "library", true},
    {"text/x-orvane-bipolars", "Orvane bipolar transistor library", ".bjt", "library", true},
    {"text/x-orvane-jfets", "Orvane JFET library", ".jft", "library", true},
    {"application/x-orvane-capacitors", "Orvane capacitor database", ".cap", "capacitor", false},
    {"application/x-orvane-inductors", "Orvane inductor database", ".ind", "inductor", false},
    {"application/x-orvane-resistors", "Orvane resistor database", ".res", "resistor", false},
};

namespace {

constexpr std::string_view kMimePackage = "mime/packages/orvane.xml";
constexpr std::string_view kDefaultsList = "applications/mimeapps.list";
constexpr std::string_view kDefaultsSection = "Default Applications";
constexpr std::string_view kRemovedSection = "Removed Associations";
constexpr std::string_view kInstallationKey = "X-Orvane-Installation=";
constexpr int kToolTimeoutMilliseconds = 20000;

std::string IconFileName(std::string_view mimeType) { return ReplaceAll(mimeType, "/", "-") + ".svg"; }
std::string ApplicationIcon(std::string_view dataHome) {
  return JoinPath(dataHome, "icons/hicolor/scalable/apps/orvane.svg");
}
std::string TypeIcon(std::string_view dataHome, std::string_view mimeType) {
  return JoinPath(dataHome, "icons/hicolor/scalable/mimetypes/" + IconFileName(mimeType));
}

// A value of a desktop entry as its format has it: the escapes of a line break, a tab, a carriage return, a leading
// blank and the backslash itself. None for a text that is no UTF-8 or holds another control character, which an
// entry can't hold.
std::optional<std::string> EscapedForEntry(std::string_view text) {
  if (!IsValidUtf8(text)) return std::nullopt;
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '\n': escaped += "\\n"; break;
      case '\t': escaped += "\\t"; break;
      case '\r': escaped += "\\r"; break;
      case ' ': escaped += escaped.empty() ? "\\s" : " "; break;
      default:
        if (static_cast<unsigned char>(c) < ' ' || c == '\x7F') return std::nullopt;
        escaped += c;
    }
  }
  return escaped;
}

// A value of a desktop entry's Exec key: every argument quoted, with the characters that quoting leaves special
// escaped.
std::string QuotedForExec(std::string_view path) {
  std::string quoted = "\"";
  for (const char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return quoted + '"';
}

// None when the executable's or the installation's path can't be written into an entry.
std::optional<std::string> DesktopEntry(const DesktopIntegration& desktop) {
  std::string types;
  for (const DesktopFileType& type : kDesktopFileTypes) types += std::string(type.mimeType) + ';';
  // The entry's own escapes come on top of the quoting of the argument.
  const std::optional<std::string> exec = EscapedForEntry(QuotedForExec(desktop.executable));
  const std::optional<std::string> folder = EscapedForEntry(desktop.installFolder);
  if (!exec || !folder) return std::nullopt;
  return Format(
      "[Desktop Entry]\nType=Application\nName=Orvane\nGenericName=Circuit Design and Simulation\n"
      "Comment=Draw schematics, simulate them and study the waveforms\nExec=%s %%f\nIcon=orvane\nTerminal=false\n"
      "Categories=Development;Electronics;Engineering;\nMimeType=%s\n%s%s\n",
      *exec, types, kInstallationKey, *folder);
}

// For the text of an element and the value of an attribute alike.
std::string XmlEscaped(std::string_view text) {
  return ReplaceAll(
      ReplaceAll(ReplaceAll(ReplaceAll(ReplaceAll(text, "&", "&amp;"), "<", "&lt;"), ">", "&gt;"), "\"", "&quot;"), "'",
      "&apos;");
}

std::string MimePackage() {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const DesktopFileType& type : kDesktopFileTypes) {
    xml += Format("  <mime-type type=\"%s\">\n    <comment>%s</comment>\n    <icon name=\"%s\"/>\n",
                  XmlEscaped(type.mimeType), XmlEscaped(type.description),
                  XmlEscaped(FileStemOf(IconFileName(type.mimeType))));
    // As text, a document also wins over a claim of plain text that the desktop makes by looking into the file.
    if (type.plainText) xml += "    <sub-class-of type=\"text/plain\"/>\n";
    for (std::string_view extension : SplitWords(type.extensions)) {
      // Above the usual weight of 50, with which the desktop's own database names *.asc plain text.
      xml +=
          Format("    <glob pattern=\"*%s\"%s/>\n", XmlEscaped(extension), type.ownsExtensions ? " weight=\"60\"" : "");
    }
    xml += "  </mime-type>\n";
  }
  return xml + "</mime-info>\n";
}

// The desktop's list of the programs that open each kind of file. It is the user's file: only the lines of the kinds
// in question are added or taken out, and every other line, comments and other sections included, stays as it is.
class MimeAppsList {
 public:
  explicit MimeAppsList(const std::string& path) : path_(path) {
    if (const std::optional<std::string> text = ReadFileBytes(path)) {
      for (std::string_view line : SplitLines(*text)) lines_.emplace_back(line);
    }
  }

  std::optional<std::string> Value(std::string_view section, std::string_view key) const {
    for (size_t i = SectionStart(section); i < lines_.size() && !IsSectionLine(lines_[i]); ++i) {
      if (KeyOf(lines_[i]) == key) return std::string(ValueOf(lines_[i]));
    }
    return std::nullopt;
  }

  // After the last entry of the section, which is made when it is missing.
  void Add(std::string_view section, std::string_view key, std::string_view value) {
    size_t at = SectionStart(section);
    if (at == kNone) {
      if (!lines_.empty() && !TrimBlanks(lines_.back()).empty()) lines_.emplace_back();
      lines_.push_back(Format("[%s]", section));
      at = lines_.size();
    }
    size_t end = at;
    for (size_t i = at; i < lines_.size() && !IsSectionLine(lines_[i]); ++i) {
      if (!KeyOf(lines_[i]).empty()) end = i + 1;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(end), Format("%s=%s", key, value));
    changed_ = true;
  }

  // The entries of the section whose value is `value`.
  void RemoveValue(std::string_view section, std::string_view value) {
    const size_t start = SectionStart(section);
    if (start == kNone) return;
    const auto first = lines_.begin() + static_cast<std::ptrdiff_t>(start);
    const auto last = std::find_if(first, lines_.end(), IsSectionLine);
    const auto kept = std::remove_if(
        first, last, [&](const std::string& line) { return !KeyOf(line).empty() && ValueOf(line) == value; });
    changed_ |= kept != last;
    lines_.erase(kept, last);
  }

  // Returns whether the file changed.
  bool Save() const {
    if (!changed_) return false;
    std::string text;
    for (const std::string& line : lines_) text += line + '\n';
    return MakeFolders(StripFileName(path_)) && SaveFile(path_, text);
  }

 private:
  static constexpr size_t kNone = std::string::npos;

  static bool IsSectionLine(std::string_view line) { return TrimBlanks(line).starts_with('['); }
  static std::string_view ValueOf(std::string_view line) { return TrimBlanks(line.substr(line.find('=') + 1)); }
  static std::string_view KeyOf(std::string_view line) {
    const std::string_view content = TrimBlanks(line);
    if (content.empty() || content.starts_with('#') || content.starts_with(';') || content.starts_with('[')) return {};
    const size_t equals = content.find('=');
    return equals == std::string_view::npos ? std::string_view() : TrimBlanks(content.substr(0, equals));
  }
  // The line after the section's header; kNone without one.
  size_t SectionStart(std::string_view section) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
      if (TrimBlanks(lines_[i]) == Format("[%s]", section)) return i + 1;
    }
    return kNone;
  }

  std::string path_;
  std::vector<std::string> lines_;
  bool changed_ = false;
};

// Writes the file when its contents differ; returns whether it did.
bool Refresh(const std::string& path, std::string_view contents) {
  if (ReadFileBytes(path) == contents) return false;
  return MakeFolders(StripFileName(path)) && SaveFile(path, contents);
}

// The folder of the installation that made the entry; empty for none of ours.
std::string InstallationOfEntry(const std::string& path) {
  const std::optional<std::string> text = ReadFileBytes(path);
  if (!text) return {};
  for (std::string_view line : SplitLines(*text)) {
    if (line.starts_with(kInstallationKey)) return UnescapedFromEntry(line.substr(kInstallationKey.size()));
  }
  return {};
}

bool IsOwnEntry(const std::string& path, std::string_view installFolder) {
  const std::string folder = InstallationOfEntry(path);
  return !folder.empty() && folder == installFolder;
}

// The desktop's caches of both folders; where its tools are missing, the desktop reads the files themselves.
void RunDesktopTools(const std::string& dataHome) {
  const std::pair<const char*, std::string> tools[] = {
      {"update-mime-database", JoinPath(dataHome, "mime")},
      {"update-desktop-database", JoinPath(dataHome, "applications")},
  };
  for (const auto& [tool, folder] : tools) {
    const std::optional<std::string> program = FindProgramOnPath(tool);
    if (!program || !DirectoryExists(folder)) continue;
    RunProgramAndWait(
        {.program = *program, .arguments = {folder}, .quiet = true, .timeoutMilliseconds = kToolTimeoutMilliseconds});
  }
}

}  // namespace

std::string UnescapedFromEntry(std::string_view text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    const char* meant = text[i] != '\\' ? nullptr
                        : next == 's'   ? " "
                        : next == 'n'   ? "\n"
                        : next == 't'   ? "\t"
                        : next == 'r'   ? "\r"
                        : next == '\\'  ? "\\"
                                        : nullptr;
    if (meant) {
      plain += meant;
      ++i;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

std::optional<std::string> ProgramOfExec(std::string_view exec) {
  const std::string value = UnescapedFromEntry(TrimBlanks(exec));
  if (!value.starts_with('"')) {
    const std::string program = value.substr(0, value.find(' '));
    return program.empty() ? std::nullopt : std::optional(ReplaceAll(program, "%%", "%"));
  }
  std::string program;
  for (size_t i = 1; i < value.size(); ++i) {
    if (value[i] == '"') return ReplaceAll(program, "%%", "%");
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    program += value[i];
  }
  return std::nullopt;  // The quote is not closed.
}

std::string DesktopDataHome() {
  const char* home = std::getenv("XDG_DATA_HOME");
  if (home && *home == '/') return home;
  const char* user = std::getenv("HOME");
  if (!user || *user != '/') return {};  // No home to find: nothing is written into the working folder instead.
  return JoinPath(user, ".local/share");
}

bool RegisterFileTypes(const DesktopIntegration& desktop) {
  const std::string& home = desktop.dataHome;
  if (home.empty()) return false;
  const std::string entryPath = JoinPath(home, "applications/" + std::string(kDesktopEntryName));
  // Another installation of the program keeps the desktop that it has, for as long as it is there.
  if (const std::string other = InstallationOfEntry(entryPath);
      !other.empty() && other != desktop.installFolder && DirectoryExists(other)) {
    return false;
  }
  const std::optional<std::string> entry = DesktopEntry(desktop);
  if (!entry) {
    MsgBoxF(
        "The program's path \"%s\" holds characters that a desktop entry can't hold: it is not registered with "
        "the desktop. Install it in a folder whose name holds none of them.",
        desktop.executable);
    return false;
  }
  bool changed = Refresh(entryPath, *entry);
  const bool typesChanged = Refresh(JoinPath(home, kMimePackage), MimePackage());
  changed |= typesChanged;
  if (desktop.iconSvg) {
    changed |= Refresh(ApplicationIcon(home), desktop.iconSvg("orvane"));
    for (const DesktopFileType& type : kDesktopFileTypes) {
      changed |= Refresh(TypeIcon(home, type.mimeType), desktop.iconSvg(type.icon));
    }
  }

  // A kind that the user gave to another program, or took from this one, stays as the user has it.
  MimeAppsList defaults(JoinPath(home, kDefaultsList));
  for (const DesktopFileType& type : kDesktopFileTypes) {
    const bool removed =
        defaults.Value(kRemovedSection, type.mimeType).value_or("").find(kDesktopEntryName) != std::string::npos;
    if (!removed && !defaults.Value(kDefaultsSection, type.mimeType)) {
      defaults.Add(kDefaultsSection, type.mimeType, std::string(kDesktopEntryName) + ';');
    }
  }
  changed |= defaults.Save();
  if (changed) RunDesktopTools(home);
  return changed;
}

void UnregisterFileTypes(const std::string& dataHome, const std::string& installFolder) {
  if (dataHome.empty()) return;
  const std::string entryPath = JoinPath(dataHome, "applications/" + std::string(kDesktopEntryName));
  if (!IsOwnEntry(entryPath, installFolder)) return;
  RemoveFile(entryPath);
  RemoveFile(JoinPath(dataHome, kMimePackage));
  RemoveFile(ApplicationIcon(dataHome));
  for (const DesktopFileType& type : kDesktopFileTypes) RemoveFile(TypeIcon(dataHome, type.mimeType));

  MimeAppsList defaults(JoinPath(dataHome, kDefaultsList));
  defaults.RemoveValue(kDefaultsSection, std::string(kDesktopEntryName) + ';');
  (void)defaults.Save();
  RunDesktopTools(dataHome);
}

}  // namespace orvane
