// The program's place in the desktop, for the user alone: a launcher, the kinds of its files and their icons, under
// the user's data folder as the freedesktop conventions have them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

struct DesktopFileType {
  const char* mimeType;
  const char* description;
  const char* extensions;  // Separated by blanks.
  const char* icon;        // Of the program's own icons.
  bool plainText;          // Text that any text editor may also open.
  // The program's own documents: their extensions are taken even where another kind of file claims them.
  bool ownsExtensions = false;
};
extern const DesktopFileType kDesktopFileTypes[11];

inline constexpr std::string_view kDesktopEntryName = "orvane.desktop";

// $XDG_DATA_HOME, else ~/.local/share; empty where the user has no home, and then nothing is registered.
std::string DesktopDataHome();

struct DesktopIntegration {
  std::string dataHome;
  std::string executable;
  std::string installFolder;
  std::function<std::string(std::string_view icon)> iconSvg;  // The picture of one of the program's icons.
};

// Writes what is missing or out of date, and makes the program the one that opens its kinds of files unless the
// user chose another for a kind. Returns whether anything changed.
bool RegisterFileTypes(const DesktopIntegration& desktop);
// A value of a desktop entry with its escapes undone.
std::string UnescapedFromEntry(std::string_view text);
// The program that the value of an Exec key starts, quoting undone; none when its quote is not closed.
std::optional<std::string> ProgramOfExec(std::string_view exec);

// Removes all that the installation in `installFolder` registered, and nothing of another installation.
void UnregisterFileTypes(const std::string& dataHome, const std::string& installFolder);

}  // namespace orvane
