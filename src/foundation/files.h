// Reading, listing and safely saving files, and temporary names and folders.
#pragma once

#include <compare>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/encoding.h"
#include "foundation/status.h"

namespace orvane {

bool FileExists(const std::string& path);  // A regular file.
bool IsNonEmptyFile(const std::string& path);
bool DirectoryExists(const std::string& path);
std::optional<int64_t> FileSize(const std::string& path);
// Nanoseconds since 1970.
std::optional<int64_t> FileModifiedTime(const std::string& path);
// What tells one file from every other, whatever path leads to it: links and other spellings of a path give the same.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  auto operator<=>(const FileIdentity&) const = default;
};
// None when nothing stands at the path.
std::optional<FileIdentity> IdentifyFile(const std::string& path);
// These return whether the folder exists, or the file is gone, afterwards.
bool MakeFolders(const std::string& path);
bool RemoveFile(const std::string& path);
// Opens `path` for reading and writing as an empty file, as open(2) with O_CREAT | O_TRUNC would, and returns its
// descriptor, or -1 with errno set. A regular file of this user with no other name that stands there is replaced by a
// new one with its permissions instead: truncating a file whose blocks the disk holds frees them at once, which takes
// a millisecond and more for a few megabytes, and the old file's blocks are freed by another thread as it closes.
int CreateEmptyFile(const std::string& path, int mode = 0666);
// A new folder that only this user may enter, in `parent` (the system's temporary folder when empty); none when it
// cannot be made.
std::optional<std::string> MakePrivateFolder(std::string_view parent, std::string_view prefix);
// The folder and all that it holds; true when nothing is left of it.
bool RemoveFolderTree(const std::string& path);

struct FolderEntry {
  std::string name;
  bool isFolder = false;
};
// Sorted by name without regard to case; empty when the folder can't be read.
std::vector<FolderEntry> ListFolder(const std::string& folder);

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;
// fopen on the file that ResolvePath finds, or else on the path with its variables expanded.
FileHandle OpenFileExpanded(std::string_view path, const char* mode);

std::optional<std::string> ReadFileBytes(const std::string& path);
// Into what `bytes` already holds, as into room reserved for more; false when the file can't be read.
bool AppendFileBytes(const std::string& path, std::string& bytes);
// Line ends stay as they are: NextLine and SplitLines take all three kinds.
std::optional<DecodedText> ReadTextFile(const std::string& path);

// What a save does with a symbolic link at the path it writes: the user's own documents are written where the link
// leads; files that the program itself keeps in a folder it owns (a release, a backup) replace the link and leave
// its target alone. So they replace a name of a file that has other names too, and take nothing of it: not its
// permissions, which may be those of a key.
enum class LinkAtPath { kFollow, kReplace };

// Removes the temporary files of SafeFileWriter in `folder` whose process has gone, killed in the middle of a save.
void RemoveAbandonedTemporaries(const std::string& folder);

// Writes to a temporary file beside the target, which replaces the target only in a successful Commit().
// A failure of any step is remembered and reported there. The temporary files that a killed process left beside the
// target are removed by its next save.
class SafeFileWriter {
 public:
  explicit SafeFileWriter(const std::string& path, LinkAtPath link = LinkAtPath::kFollow);
  ~SafeFileWriter();
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  bool Good() const { return error_ == 0; }
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
  void Write(const void* bytes, size_t size);
  void Seek(int64_t offset);
  // For positioned writes, which bypass Write(): -1 when the file could not be made.
  int Descriptor() const { return file_ ? fileno(file_.get()) : -1; }
  Status Commit();

 private:
  void Check(bool succeeded);

  std::string path_;
  std::string temporaryPath_;  // Empty for a device or pipe, which is written directly.
  FileHandle file_;
  int error_ = 0;
};

Status SaveFile(const std::string& path, std::string_view bytes, LinkAtPath link = LinkAtPath::kFollow);
Status SaveTextFile(const std::string& path, std::string_view text, TextEncoding encoding = TextEncoding::kWindows1252);
Status CopyWholeFile(const std::string& source, const std::string& destination, LinkAtPath link = LinkAtPath::kFollow);
// Keeps a copy of the file beside it, its name with ".bak" added, before the file is replaced. A link planted at the
// backup's name is replaced: the copy never lands where it points.
inline constexpr std::string_view kBackupSuffix = ".bak";
Status BackUpFile(const std::string& path);

// folder/prefix and a number, used by no file with any extension. An empty folder means the system's.
std::string MakeTempFileName(std::string_view folder, std::string_view prefix);

// A private folder that is removed, with all in it, when the object goes. Throws when none can be made.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string PathOf(std::string_view name) const;

 private:
  std::string path_;
};

}  // namespace orvane
