// Folders of a tree that the program writes into, such as an installation, opened so that nothing is ever made or
// renamed outside the tree: a link on the way may lead elsewhere inside it, never out of it. Files are then put in
// place relative to the opened folder, so that a link at the last step is replaced and never followed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// An open folder; closed when the object goes.
class FolderDescriptor {
 public:
  FolderDescriptor() = default;
  explicit FolderDescriptor(int fd) : fd_(fd) {}
  ~FolderDescriptor();
  FolderDescriptor(FolderDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FolderDescriptor& operator=(FolderDescriptor&& other) noexcept;
  FolderDescriptor(const FolderDescriptor&) = delete;
  FolderDescriptor& operator=(const FolderDescriptor&) = delete;

  int Get() const { return fd_; }
  bool Good() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The path with every link on it resolved; empty when nothing is there.
std::string ResolvedPath(const std::string& folder);

// Where the way to a folder inside the tree ends.
enum class FolderWay { kOpened, kMissing, kOutside, kFailed };

struct OpenedFolder {
  FolderWay way = FolderWay::kFailed;
  FolderDescriptor folder;  // When kOpened; for kMissing the deepest folder that exists.
};

// Opens the folder `relative` (parts separated by '/') below `root`, which ResolvedPath gave. The real place of each
// folder on the way is checked once it is open, before anything is made in it; missing folders are made when `make`
// is set, else the way ends with kMissing.
OpenedFolder OpenFolderInside(const std::string& root, std::string_view relative, bool make);

// Whether `path` is `root` or lies below it; both resolved.
bool IsInsideFolder(std::string_view path, std::string_view root);

}  // namespace orvane
