// Reaching folders and removing entries without ever following a symbolic
// link: every step goes from an open folder to a name inside it
// (openat, fstatat, unlinkat), links are refused on the way down and
// unlinked, never entered, on the way out. Removal stays on the mount of
// the folder that holds the entry: it enters no other file system and no
// folder bound onto one of its folders.
#pragma once

#include <string>
#include <vector>

namespace uninstaller {

// An open folder descriptor, closed when it goes.
class FolderFd {
 public:
  FolderFd() = default;
  explicit FolderFd(int fd) : fd_(fd) {}
  ~FolderFd();
  FolderFd(FolderFd&& other) noexcept : fd_(other.Release()) {}
  FolderFd& operator=(FolderFd&& other) noexcept;
  FolderFd(const FolderFd&) = delete;
  FolderFd& operator=(const FolderFd&) = delete;

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  int Release();
  // Closes now; false when the close failed.
  bool Close();

 private:
  int fd_ = -1;
};

// Opens the folder of an absolute path, one name at a time from "/", and
// refuses (closed result, errno set) when any step is a symbolic link or
// not a folder, or the path holds "." or "..". With `forReading` the
// folder itself must be readable (to list it); otherwise passing through
// is enough (to remove entries from it).
FolderFd OpenFolderWithoutLinks(const std::string& path, bool forReading);

// The names in an open readable folder, without "." and ".."; false when
// the folder could not be read to the end.
bool ReadFolderNames(int folderFd, std::vector<std::string>& names);

enum class RemoveResult {
  kRemoved,
  kAbsent,  // nothing of that name was there
  kFailed,  // some or all of it is still there
};

// Removes the entry `name` of the open folder: a file or a link is
// unlinked, a folder emptied (depth first, the same way) and then removed.
// Folders on another mount than `folderFd`'s (another file system, or a
// bind mount of the same one) are neither entered nor removed. Keeps going
// past a failure, so that as much as can go goes.
RemoveResult RemoveEntry(int folderFd, const std::string& name);

}  // namespace uninstaller
