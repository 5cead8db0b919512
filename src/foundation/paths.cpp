/*
 * Takes paths apart as plain text, and asks the file system only where a path must be matched to
 * something that exists. ResolvePath() is the centre of the search: it tries the text as written,
 * then expands variables, unifies the separators and walks down the folders without regard to
 * case. The program's own folders come from the executable's location and the environment, and the
 * per-user library goes before the installed one.
 */
#include "foundation/paths.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "foundation/files.h"
#include "foundation/text.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Values may name further variables; the bound stops one that names itself.
constexpr int kMaxExpansionPasses = 8;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// With no separator, find_last_of() gives the largest size_t, and adding 1 wraps it to 0: the
// whole path is the file name.
size_t FileNameStart(std::string_view path) { return path.find_last_of("/\\") + 1; }

// A dot in a folder's name doesn't count, so "a.d/file" has no extension. A name such as ".config"
// is all extension and has an empty stem.
size_t ExtensionStart(std::string_view path) {
  const size_t dot = path.rfind('.');
  return dot == kNotFound || dot < FileNameStart(path) ? path.size() : dot;
}

std::string WithSlashes(std::string_view path) { return ReplaceAll(path, "\\", "/"); }

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// A variable that is set but empty counts as unset.
std::string EnvironmentOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

std::string InHomeFolder(std::string_view name) { return JoinPath(EnvironmentOr("HOME", SystemTempFolder()), name); }

struct VariableReference {
  std::string_view name;
  size_t length = 0;
};

// Reads a reference at the very start of the text. The length covers its marks as well: "${LIB}/x"
// gives "LIB" and 6. An unclosed "%" or "${" gives an empty name.
VariableReference ScanVariableReference(std::string_view text) {
  if (text.starts_with('%') || text.starts_with("${")) {
    const size_t start = text.front() == '%' ? 1 : 2;
    const size_t end = text.find(text.front() == '%' ? '%' : '}', start);
    if (end != kNotFound) return {text.substr(start, end - start), end + 1};
  } else if (text.starts_with('$')) {
    const auto belongs = [](char c) { return IsLetter(c) || IsDigit(c) || c == '_'; };
    const std::string_view name(text.begin() + 1, std::find_if_not(text.begin() + 1, text.end(), belongs));
    return {name, name.size() + 1};
  }
  return {};
}

std::string ExpandOnce(std::string_view text) {
  std::string expanded;
  while (!text.empty()) {
    const auto [name, length] = ScanVariableReference(text);
    const char* value = name.empty() ? nullptr : std::getenv(std::string(name).c_str());
    // Without a value, just one character is copied and the scan resumes behind it. In "5%/$A/%"
    // the name between the percent signs is unset, and $A is still found.
    expanded += value ? std::string_view(value) : text.substr(0, 1);
    text.remove_prefix(value ? length : 1);
  }
  return expanded;
}

std::optional<std::string> FindEntryNoCase(const std::string& folder, std::string_view name) {
  if (std::string exact = JoinPath(folder, name); Exists(exact)) return exact;
  // An empty folder is listed as ".", but the result is joined to the empty name and so stays
  // relative.
  for (const FolderEntry& entry : ListFolder(folder.empty() ? "." : folder)) {
    if (EqualsNoCase(entry.name, name)) return JoinPath(folder, entry.name);
  }
  return std::nullopt;
}

// Expects "/" as the separator. Each step looks inside the folder found so far, with its real
// spelling; once a name is missing, the remaining ones are skipped and the result is empty.
std::optional<std::string> FindNoCasePath(const std::string& path) {
  if (Exists(path)) return path;
  std::optional<std::string> found = IsAbsolutePath(path) ? "/" : "";
  for (const std::string_view name : Split(path, '/')) {
    if (found && !name.empty()) found = FindEntryNoCase(*found, name);
  }
  return found;
}

}  // namespace

std::string JoinPath(std::string_view folder, std::string_view name, std::string_view suffix) {
  std::string path(folder);
  if (!path.empty()) {
    if (!IsSeparator(path.back())) path += '/';
    // A leading "./" and one separator are dropped, so "lib" and "./sub/x" give "lib/sub/x". An
    // absolute name would thus land inside the folder; callers that must keep it absolute pass an
    // empty folder.
    if (name.size() > 1 && name[0] == '.' && IsSeparator(name[1])) name.remove_prefix(1);
    if (!name.empty() && IsSeparator(name.front())) name.remove_prefix(1);
  }
  return path.append(name).append(suffix);
}

std::string StripFileName(std::string_view path) { return std::string(path.substr(0, FileNameStart(path))); }

std::string FileNameOf(std::string_view path) { return std::string(path.substr(FileNameStart(path))); }

std::string FileStemOf(std::string_view path) { return FileNameOf(path.substr(0, ExtensionStart(path))); }

bool HasExtension(std::string_view path, std::string_view extension) {
  return EqualsNoCase(path.substr(ExtensionStart(path)), extension);
}

std::string ReplaceExtension(std::string_view path, std::string_view extension) {
  return std::string(path.substr(0, ExtensionStart(path))).append(extension);
}

std::string AbsolutePath(std::string_view path, std::string_view folder) {
  std::error_code ignored;
  // An absolute right-hand side replaces what stands left of the slash operator, so an absolute
  // path ignores both folders.
  return (fs::current_path(ignored) / WithSlashes(folder) / WithSlashes(path)).lexically_normal();
}

bool IsSameFile(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ignored;
  // Comparing the texts serves files that don't exist yet; equivalent() then finds links to one
  // file, and gives false on an error.
  return AbsolutePath(a) == AbsolutePath(b) || fs::equivalent(a, b, ignored);
}

std::optional<std::string> FindSameFile(std::string_view path, std::span<const std::string> paths) {
  const auto found = std::ranges::find_if(paths, [&](const std::string& other) { return IsSameFile(path, other); });
  return found == paths.end() ? std::nullopt : std::optional(*found);
}

std::string OverwritesInputMessage(std::string_view outputPath, std::string_view inputPath) {
  if (outputPath == inputPath) return "The run's output would overwrite its input \"" + std::string(inputPath) + '"';
  return "The run's output \"" + std::string(outputPath) + "\" would overwrite its input \"" + std::string(inputPath) +
         '"';
}

std::string ExpandEnvVars(std::string_view path) {
  std::string expanded(path);
  for (int pass = 0; pass < kMaxExpansionPasses; ++pass) {
    std::string next = ExpandOnce(expanded);
    if (next == expanded) return expanded;
    expanded = std::move(next);
  }
  // The text was still changing after the last pass, as with a variable A whose value is "x$A", so
  // it is returned unexpanded.
  return std::string(path);
}

std::optional<std::string> ResolvePath(std::string_view path, std::string_view folder) {
  if (path.empty()) return std::nullopt;
  // Whether the name is absolute is judged on each call, because "$HOME/x" becomes absolute only
  // once it is expanded.
  const auto inFolder = [&](std::string_view name) { return JoinPath(IsAbsolutePath(name) ? "" : folder, name); };
  // The literal text goes first, so that a file with "$", "%" or a backslash in its name can be
  // found.
  if (std::string literal = inFolder(path); Exists(literal)) return literal;
  return FindNoCasePath(inFolder(WithSlashes(ExpandEnvVars(path))));
}

std::optional<std::string> FindFile(std::string_view name, std::span<const std::string> folders) {
  for (const std::string& folder : folders) {
    // ResolvePath() accepts folders too, hence the second test; a folder of that name doesn't end
    // the search.
    if (auto path = ResolvePath(name, folder); path && FileExists(*path)) return path;
  }
  return std::nullopt;
}

std::string ExecutablePath() {
  std::error_code ignored;
  return fs::read_symlink("/proc/self/exe", ignored);
}

std::string InstallFolder() {
  static const std::string folder = fs::path(ExecutablePath()).parent_path();
  return folder;
}

std::string LibraryFolder() { return JoinPath(InstallFolder(), "lib"); }

std::string UserLibraryFolder() {
  return JoinPath(EnvironmentOr("XDG_DATA_HOME", InHomeFolder(".local/share")), "Orvane/lib");
}

std::vector<std::string> LibrarySearchFolders(std::string_view subfolder) {
  return {JoinPath(UserLibraryFolder(), subfolder), JoinPath(LibraryFolder(), subfolder)};
}

std::string WritableLibraryPath(std::string_view relativePath) {
  const std::string personal = JoinPath(UserLibraryFolder(), relativePath);
  // In a build tree the library is a link to the sources, which are no place for a user's files.
  std::error_code ignored;
  const bool writable = access(LibraryFolder().c_str(), W_OK) == 0 && !fs::is_symlink(LibraryFolder(), ignored);
  // LibrarySearchFolders() puts the per-user folder first, so a file written to the installation
  // would stay hidden behind an existing personal copy.
  const std::string path = writable && !Exists(personal) ? JoinPath(LibraryFolder(), relativePath) : personal;
  MakeFolders(StripFileName(path));
  return path;
}

std::string SettingsFolder() {
  // The inner call is the fallback, so APPDATA wins over XDG_CONFIG_HOME.
  return EnvironmentOr("APPDATA", EnvironmentOr("XDG_CONFIG_HOME", InHomeFolder(".config")));
}

std::string SystemTempFolder() { return EnvironmentOr("TMPDIR", "/tmp"); }

}  // namespace orvane
