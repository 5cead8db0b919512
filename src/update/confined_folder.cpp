/*
 * Opens folders below a root one part at a time, holding a descriptor at each step and asking the
 * kernel where that folder really is. Since the next part is opened or made relative to the
 * checked descriptor, exchanging a link higher up cannot redirect the step.
 */
#include "update/confined_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "foundation/format.h"
#include "foundation/text.h"

namespace orvane {
namespace {

constexpr mode_t kFolderMode = 0755;
// Links are followed here, as O_NOFOLLOW is absent; the place is judged after opening.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Where the kernel has the open folder now: the place that counts, whatever way led there.
std::string PlaceOf(int fd) {
  char place[PATH_MAX];
  const ssize_t length = readlink(Format("/proc/self/fd/%d", fd).c_str(), place, sizeof place);
  // readlink cuts a long path silently, so a full buffer counts as failure. The empty result then
  // fails the inside test.
  if (length <= 0 || static_cast<size_t>(length) >= sizeof place) return {};
  return std::string(place, static_cast<size_t>(length));
}

}  // namespace

FolderDescriptor::~FolderDescriptor() {
  if (fd_ >= 0) close(fd_);
}

FolderDescriptor& FolderDescriptor::operator=(FolderDescriptor&& other) noexcept {
  if (this != &other) {
    // The old descriptor is closed before the new one is taken, and the source gives its own up,
    // so each is closed once.
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

std::string ResolvedPath(const std::string& folder) {
  char* resolved = realpath(folder.c_str(), nullptr);
  if (!resolved) return {};
  std::string path(resolved);
  std::free(resolved);
  return path;
}

bool IsInsideFolder(std::string_view path, std::string_view root) {
  if (root == "/") return path.starts_with('/');
  // The slash after the root keeps "/opt/app2" out of "/opt/app". The root "/" needs its own case,
  // since it already ends in that slash.
  return path == root || (path.starts_with(root) && path.size() > root.size() && path[root.size()] == '/');
}

// An early return without a way set reports kFailed, the default.
OpenedFolder OpenFolderInside(const std::string& root, std::string_view relative, bool make) {
  OpenedFolder opened;
  FolderDescriptor folder(open(root.c_str(), kFolderFlags));
  if (!folder.Good()) return opened;
  if (!IsInsideFolder(PlaceOf(folder.Get()), root)) {
    opened.way = FolderWay::kOutside;
    return opened;
  }
  for (std::string_view part : Split(relative, '/')) {
    // Skipped parts make "a//./b" the same as "a/b", and an empty path opens the root itself.
    if (part.empty() || part == ".") continue;
    // Refused even where it would lead back inside.
    if (part == "..") {
      opened.way = FolderWay::kOutside;
      return opened;
    }
    const std::string name(part);
    int next = openat(folder.Get(), name.c_str(), kFolderFlags);
    if (next < 0 && errno == ENOENT) {
      if (!make) {
        opened.way = FolderWay::kMissing;
        opened.folder = std::move(folder);
        return opened;
      }
      // A dangling link in the way makes this fail, and nothing is made where it points.
      if (mkdirat(folder.Get(), name.c_str(), kFolderMode) != 0 && errno != EEXIST) return opened;
      // After EEXIST, something else may have taken the name, so what is there now is opened and
      // checked like any other folder.
      next = openat(folder.Get(), name.c_str(), kFolderFlags);
    }
    if (next < 0) return opened;
    // The assignment closes the parent, which is no longer needed once its child is open.
    folder = FolderDescriptor(next);
    if (!IsInsideFolder(PlaceOf(folder.Get()), root)) {
      opened.way = FolderWay::kOutside;
      return opened;
    }
  }
  opened.way = FolderWay::kOpened;
  opened.folder = std::move(folder);
  return opened;
}

}  // namespace orvane
