// One run at a time changes the takes in a folder: a run holds the
// folder's lock while it looks at what is there before it begins, while
// it puts its take in place, and while it, or the watcher of a run that
// was killed, puts an older take back. Others wait for it.
//
// The lock is the folder's own (flock on the folder, nothing written into
// it), so a run killed while holding it lets go of it as it dies.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace host {

class FolderLock {
 public:
  // How long a run waits for another before it gives up, with words: the
  // longest a run holds the lock is putting a long take back.
  static constexpr std::chrono::seconds kWait{120};

  FolderLock() = default;
  ~FolderLock() { Release(); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock of `folder`, waiting at most `wait` for the run that
  // holds it; false with the reason.
  bool Take(const std::filesystem::path& folder, std::string* error,
            std::chrono::milliseconds wait = kWait);
  void Release();
  // The descriptor that holds the lock (-1 when not held): a process
  // given a copy of it holds the lock too, until both are closed.
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace host
