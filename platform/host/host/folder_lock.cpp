/*
 * Opens the folder and polls for an exclusive flock on that descriptor, so the wait is bounded and
 * ends in a message. fd_ is set only once the lock is held: a failed Take leaves the object
 * holding nothing, and Release may be called again harmlessly.
 */
#include "host/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace host {

bool FolderLock::Take(const std::filesystem::path& folder, std::string* error,
                      std::chrono::milliseconds wait) {
  // A lock still held goes first: flock treats a second open of the same folder as a rival, even
  // within one process.
  Release();
  // Close-on-exec: a process this one starts (the watcher) must not keep
  // the lock once this one is gone.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot open the folder " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  const auto until = std::chrono::steady_clock::now() + wait;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      *error = "cannot lock the folder " + folder.string() + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    // Checked only after a failed try, so a wait of zero still makes one attempt.
    if (std::chrono::steady_clock::now() >= until) {
      *error = "another run is changing the takes in " + folder.string() +
               " (a qor-host export, render or capture, or the putting back of a take a killed "
               "run left) and did not finish within " +
               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count()) +
               " s; try again once it has";
      ::close(fd);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  fd_ = fd;
  return true;
}

void FolderLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // lets go of the lock
  fd_ = -1;
}

}  // namespace host
