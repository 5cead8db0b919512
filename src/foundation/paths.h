// Paths as UTF-8 strings: taking them apart, finding the file that one means, and the program's own folders.
// Both "/" and "\" separate folders in what these functions are given; they write "/".
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// folder/name followed by the suffix. Any of the three may be empty.
std::string JoinPath(std::string_view folder, std::string_view name, std::string_view suffix = {});
// The folder with its final separator; empty for a bare file name.
std::string StripFileName(std::string_view path);
std::string FileNameOf(std::string_view path);
// The file name without its extension.
std::string FileStemOf(std::string_view path);
// `extension` includes its dot, here and below.
bool HasExtension(std::string_view path, std::string_view extension);
std::string ReplaceExtension(std::string_view path, std::string_view extension);

inline bool IsAbsolutePath(std::string_view path) { return path.starts_with('/'); }
// Resolved against `folder`, or else the current folder, without "." and "..". Touches no file.
std::string AbsolutePath(std::string_view path, std::string_view folder = {});
// Whether two paths name one file, which need not exist.
bool IsSameFile(std::string_view a, std::string_view b);
// The first of `paths` that names the same file as `path`.
std::optional<std::string> FindSameFile(std::string_view path, std::span<const std::string> paths);
// Why a result is not written at `outputPath`: the file there is `inputPath`, which was read to make it.
std::string OverwritesInputMessage(std::string_view outputPath, std::string_view inputPath);

// Replaces %NAME%, $NAME and ${NAME} by the environment's values. Unset names stay as they are.
std::string ExpandEnvVars(std::string_view path);
// The existing file or folder that a path written inside a file means: variables expanded, relative to `folder`,
// tried exactly and then without regard to case.
std::optional<std::string> ResolvePath(std::string_view path, std::string_view folder = {});
// The first regular file that `name` resolves to in one of the folders.
std::optional<std::string> FindFile(std::string_view name, std::span<const std::string> folders);

// The folders below end without a separator.
std::string ExecutablePath();
std::string InstallFolder();
// The shipped symbols, models and databases.
std::string LibraryFolder();
// The per-user twin of LibraryFolder(), which need not exist.
std::string UserLibraryFolder();
// Where to look for `subfolder` ("sym", "sub", "cmp") of the library, the per-user folder first.
std::vector<std::string> LibrarySearchFolders(std::string_view subfolder);
// Where to write the library file `relativePath`, its folder made: in the installation when that can be written
// and no per-user copy hides it, else in the per-user folder.
std::string WritableLibraryPath(std::string_view relativePath);
std::string SettingsFolder();
std::string SystemTempFolder();

}  // namespace orvane
