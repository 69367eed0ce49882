#include "uninstaller/folder_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

void RemoveContents(int parentFd, const std::string& name, const struct stat& expected);

// Removes one entry of a folder on the file system `device`; false when
// something of it stays.
bool RemoveChild(int folderFd, const std::string& name, dev_t device) {
  struct stat st;
  if (fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlinkat(folderFd, name.c_str(), 0) == 0 || errno == ENOENT;
  // A folder on another file system is a mount point: neither entered nor
  // removed.
  if (st.st_dev != device) return false;
  // Removing the folder is tried even when emptying it failed: a folder
  // that could not be read may still be empty, and a full one stays.
  RemoveContents(folderFd, name, st);
  return unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

// Empties, as far as it can, the folder `name` of `parentFd`, which must
// still be the folder that was looked at (`expected`): a folder swapped in
// since is left alone. Whether it worked shows when the folder itself is
// removed.
void RemoveContents(int parentFd, const std::string& name, const struct stat& expected) {
  FolderFd folder(openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.IsOpen()) return;
  struct stat st;
  if (fstat(folder.Get(), &st) != 0 || st.st_dev != expected.st_dev || st.st_ino != expected.st_ino)
    return;
  std::vector<std::string> names;
  ReadFolderNames(folder.Get(), names);  // what could be read goes, the rest stays
  for (const std::string& child : names) RemoveChild(folder.Get(), child, expected.st_dev);
}

}  // namespace

RemoveResult RemoveEntry(int folderFd, const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    return RemoveResult::kFailed;
  }
  struct stat folder;
  if (fstat(folderFd, &folder) != 0) return RemoveResult::kFailed;
  struct stat st;
  if (fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? RemoveResult::kAbsent : RemoveResult::kFailed;
  }
  return RemoveChild(folderFd, name, folder.st_dev) ? RemoveResult::kRemoved
                                                    : RemoveResult::kFailed;
}

}  // namespace uninstaller
