#include "uninstaller/folder_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string_view>
#include <utility>

namespace uninstaller {

FolderFd::~FolderFd() { Close(); }

FolderFd& FolderFd::operator=(FolderFd&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.Release();
  }
  return *this;
}

int FolderFd::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

bool FolderFd::Close() {
  if (fd_ < 0) return true;
  const int fd = Release();
  return close(fd) == 0;
}

namespace {

// Opens `name` in `at` as a folder, never through a link; the result is
// checked to be a folder once more in case the flags let something else by.
FolderFd OpenFolderAt(int at, const char* name, bool forReading) {
  const int flags = (forReading ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  FolderFd fd(openat(at, name, flags));
  if (!fd.IsOpen()) return fd;
  struct stat st;
  if (fstat(fd.Get(), &st) != 0) return FolderFd();
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return FolderFd();
  }
  return fd;
}

}  // namespace

FolderFd OpenFolderWithoutLinks(const std::string& path, bool forReading) {
  if (path.empty() || path[0] != '/') {
    errno = EINVAL;
    return FolderFd();
  }
  std::vector<std::string> names;
  size_t at = 0;
  while (at < path.size()) {
    const size_t slash = path.find('/', at);
    const size_t end = slash == std::string::npos ? path.size() : slash;
    if (end > at) {
      const std::string_view name(path.data() + at, end - at);
      if (name == "." || name == "..") {
        errno = EINVAL;
        return FolderFd();
      }
      names.emplace_back(name);
    }
    at = end + 1;
  }
  FolderFd folder = OpenFolderAt(AT_FDCWD, "/", names.empty() && forReading);
  for (size_t i = 0; i < names.size() && folder.IsOpen(); ++i) {
    FolderFd next =
        OpenFolderAt(folder.Get(), names[i].c_str(), forReading && i + 1 == names.size());
    // The caller learns from errno why a step failed (a missing folder is
    // not the same as a link); closing the folder above must not change it.
    const int error = errno;
    folder = std::move(next);
    errno = error;
  }
  return folder;
}

bool ReadFolderNames(int folderFd, std::vector<std::string>& names) {
  // The listing gets its own descriptor: closedir closes it, and the
  // caller's stays open for the *at calls.
  const int own = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (own < 0) return false;
  DIR* dir = fdopendir(own);
  if (!dir) {
    close(own);
    return false;
  }
  bool complete = true;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (!entry) {
      complete = errno == 0;
      break;
    }
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  if (closedir(dir) != 0) complete = false;
  return complete;
}

namespace {

// What removal knows of an entry: the mount it is reached through, and its
// file there. The mount, not the device, tells a folder bound onto another
// folder of the same file system from the folder it covers.
struct Place {
  bool folder = false;
  bool mountKnown = false;
  uint64_t mount = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
};

// Looks at `name` in `at` (at `at` itself when `name` is empty), never
// through a link and without setting off an automount; false with errno
// set when it cannot.
bool Look(int at, const char* name, Place* place) {
  struct statx sx;
  const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name ? 0 : AT_EMPTY_PATH);
  if (statx(at, name, flags, STATX_TYPE | STATX_INO | STATX_MNT_ID, &sx) != 0) return false;
  place->folder = S_ISDIR(sx.stx_mode);
  place->mountKnown = (sx.stx_mask & STATX_MNT_ID) != 0;
  place->mount = sx.stx_mnt_id;
  place->device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  place->inode = sx.stx_ino;
  return true;
}

bool SameFolder(const Place& a, const Place& b) {
  return a.mountKnown && b.mountKnown && a.mount == b.mount && a.device == b.device &&
         a.inode == b.inode;
}

void RemoveContents(int parentFd, const std::string& name, const Place& expected);

// Removes one entry of a folder that lies on the mount `parent`; false when
// something of it stays.
bool RemoveChild(int folderFd, const std::string& name, const Place& parent) {
  Place child;
  if (!Look(folderFd, name.c_str(), &child)) return errno == ENOENT;
  if (!child.folder) return unlinkat(folderFd, name.c_str(), 0) == 0 || errno == ENOENT;
  // A folder on another mount (another file system, or a folder bound
  // there) is neither entered nor removed; nor is one whose mount the
  // system cannot tell.
  if (!child.mountKnown || !parent.mountKnown || child.mount != parent.mount) return false;
  // Removing the folder is tried even when emptying it failed: a folder
  // that could not be read may still be empty, and a full one stays.
  RemoveContents(folderFd, name, child);
  return unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

// Empties, as far as it can, the folder `name` of `parentFd`, which must
// still be the folder that was looked at (`expected`): a folder swapped or
// mounted in since is left alone. Whether it worked shows when the folder
// itself is removed.
void RemoveContents(int parentFd, const std::string& name, const Place& expected) {
  FolderFd folder(openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.IsOpen()) return;
  Place opened;
  if (!Look(folder.Get(), "", &opened) || !SameFolder(opened, expected)) return;
  std::vector<std::string> names;
  ReadFolderNames(folder.Get(), names);  // what could be read goes, the rest stays
  for (const std::string& child : names) RemoveChild(folder.Get(), child, opened);
}

}  // namespace

RemoveResult RemoveEntry(int folderFd, const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    return RemoveResult::kFailed;
  }
  Place folder;
  if (!Look(folderFd, "", &folder)) return RemoveResult::kFailed;
  struct stat st;
  if (fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? RemoveResult::kAbsent : RemoveResult::kFailed;
  }
  return RemoveChild(folderFd, name, folder) ? RemoveResult::kRemoved : RemoveResult::kFailed;
}

}  // namespace uninstaller
