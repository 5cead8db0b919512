#include "update/desktop_integration.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/ini_file.h"
#include "foundation/paths.h"
#include "foundation/text.h"

namespace orvane {

const DesktopFileType kDesktopFileTypes[11] = {
    {"application/x-orvane-schematic", "Orvane schematic", ".asc", "schematic"},
    {"application/x-orvane-symbol", "Orvane symbol", ".asy", "symbol"},
    {"application/x-orvane-waveform", "Orvane waveform file", ".raw", "waveform"},
    {"text/x-orvane-netlist", "Orvane netlist", ".cir .net .sp", "netlist"},
    {"text/x-orvane-diodes", "Orvane diode library", ".dio", "diode"},
    {"text/x-orvane-mosfets", "Orvane MOSFET library", ".mos", "library"},
    {"text/x-orvane-bipolars", "Orvane bipolar transistor library", ".bjt", "library"},
    {"text/x-orvane-jfets", "Orvane JFET library", ".jft", "library"},
    {"application/x-orvane-capacitors", "Orvane capacitor database", ".cap", "capacitor"},
    {"application/x-orvane-inductors", "Orvane inductor database", ".ind", "inductor"},
    {"application/x-orvane-resistors", "Orvane resistor database", ".res", "resistor"},
};

namespace {

constexpr std::string_view kMimePackage = "mime/packages/orvane.xml";
constexpr std::string_view kDefaultsList = "applications/mimeapps.list";
constexpr std::string_view kDefaultsSection = "Default Applications";
constexpr std::string_view kInstallationKey = "X-Orvane-Installation=";
constexpr int kToolTimeoutMilliseconds = 20000;

std::string IconFileName(std::string_view mimeType) { return ReplaceAll(mimeType, "/", "-") + ".svg"; }
std::string ApplicationIcon(std::string_view dataHome) {
  return JoinPath(dataHome, "icons/hicolor/scalable/apps/orvane.svg");
}
std::string TypeIcon(std::string_view dataHome, std::string_view mimeType) {
  return JoinPath(dataHome, "icons/hicolor/scalable/mimetypes/" + IconFileName(mimeType));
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

std::string DesktopEntry(const DesktopIntegration& desktop) {
  std::string types;
  for (const DesktopFileType& type : kDesktopFileTypes) types += std::string(type.mimeType) + ';';
  std::string exec = QuotedForExec(desktop.executable);
  exec = ReplaceAll(exec, "\\", "\\\\");  // The desktop entry's own escape comes on top.
  return Format(
      "[Desktop Entry]\nType=Application\nName=Orvane\nGenericName=Circuit Design and Simulation\n"
      "Comment=Draw schematics, simulate them and study the waveforms\nExec=%s %%f\nIcon=orvane\nTerminal=false\n"
      "Categories=Development;Electronics;Engineering;\nMimeType=%s\n%s%s\n",
      exec, types, kInstallationKey, desktop.installFolder);
}

std::string XmlEscaped(std::string_view text) {
  return ReplaceAll(ReplaceAll(ReplaceAll(text, "&", "&amp;"), "<", "&lt;"), ">", "&gt;");
}

std::string MimePackage() {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const DesktopFileType& type : kDesktopFileTypes) {
    xml += Format("  <mime-type type=\"%s\">\n    <comment>%s</comment>\n    <icon name=\"%s\"/>\n", type.mimeType,
                  XmlEscaped(type.description), FileStemOf(IconFileName(type.mimeType)));
    if (std::string_view(type.mimeType).starts_with("text/")) xml += "    <sub-class-of type=\"text/plain\"/>\n";
    for (std::string_view extension : SplitWords(type.extensions)) {
      xml += Format("    <glob pattern=\"*%s\"/>\n", extension);
    }
    xml += "  </mime-type>\n";
  }
  return xml + "</mime-info>\n";
}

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
    if (line.starts_with(kInstallationKey)) return std::string(line.substr(kInstallationKey.size()));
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
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty() || !DirectoryExists(folder)) continue;
    QProcess process;
    process.start(program, {QString::fromStdString(folder)});
    if (!process.waitForFinished(kToolTimeoutMilliseconds)) process.kill();
    process.waitForFinished();
  }
}

}  // namespace

std::string DesktopDataHome() {
  const char* home = std::getenv("XDG_DATA_HOME");
  if (home && *home == '/') return home;
  const char* user = std::getenv("HOME");
  return JoinPath(user ? user : "", ".local/share");
}

bool RegisterFileTypes(const DesktopIntegration& desktop) {
  const std::string& home = desktop.dataHome;
  const std::string entryPath = JoinPath(home, "applications/" + std::string(kDesktopEntryName));
  // Another installation of the program keeps the desktop that it has, for as long as it is there.
  if (const std::string other = InstallationOfEntry(entryPath);
      !other.empty() && other != desktop.installFolder && DirectoryExists(other)) {
    return false;
  }
  bool changed = Refresh(entryPath, DesktopEntry(desktop));
  const bool typesChanged = Refresh(JoinPath(home, kMimePackage), MimePackage());
  changed |= typesChanged;
  if (desktop.iconSvg) {
    changed |= Refresh(ApplicationIcon(home), desktop.iconSvg("orvane"));
    for (const DesktopFileType& type : kDesktopFileTypes) {
      changed |= Refresh(TypeIcon(home, type.mimeType), desktop.iconSvg(type.icon));
    }
  }

  const std::string defaultsPath = JoinPath(home, kDefaultsList);
  IniFile defaults = IniFile::Load(defaultsPath);
  const IniFile before = defaults;
  for (const DesktopFileType& type : kDesktopFileTypes) {
    if (!defaults.Get(kDefaultsSection, type.mimeType)) {
      defaults.Set(kDefaultsSection, type.mimeType, std::string(kDesktopEntryName) + ';');
    }
  }
  if (!(defaults == before)) changed |= static_cast<bool>(defaults.Save(defaultsPath));
  if (changed) RunDesktopTools(home);
  return changed;
}

void UnregisterFileTypes(const std::string& dataHome, const std::string& installFolder) {
  const std::string entryPath = JoinPath(dataHome, "applications/" + std::string(kDesktopEntryName));
  if (!IsOwnEntry(entryPath, installFolder)) return;
  RemoveFile(entryPath);
  RemoveFile(JoinPath(dataHome, kMimePackage));
  RemoveFile(ApplicationIcon(dataHome));
  for (const DesktopFileType& type : kDesktopFileTypes) RemoveFile(TypeIcon(dataHome, type.mimeType));

  const std::string defaultsPath = JoinPath(dataHome, kDefaultsList);
  IniFile defaults = IniFile::Load(defaultsPath);
  const IniFile before = defaults;
  for (const IniFile::Entry& entry : defaults.Entries(kDefaultsSection)) {
    if (entry.value == std::string(kDesktopEntryName) + ';') defaults.Remove(kDefaultsSection, entry.key);
  }
  if (!(defaults == before)) (void)defaults.Save(defaultsPath);
  RunDesktopTools(dataHome);
}

}  // namespace orvane
