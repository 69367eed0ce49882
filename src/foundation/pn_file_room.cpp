#include "foundation/pn_file_room.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// The largest size this process may give a file; room beyond it is no room
// (held room does not grow the file, so the system would not say so).
int64_t LargestFile() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > rlim_t(INT64_MAX))
    return INT64_MAX;
  return int64_t(limit.rlim_cur);
}

}  // namespace

bool PnIsNoRoom(int osError) { return osError == ENOSPC || osError == EDQUOT || osError == EFBIG; }

PnFileRoom::Hold PnFileRoom::HoldTo(int fd, int64_t end, int64_t ahead) {
  if (fd < 0 || notOffered_) return Hold::kNotOffered;
  if (end <= heldTo_) return Hold::kHeld;
  const int64_t largest = LargestFile();
  if (end > largest) {
    osError_ = EFBIG;
    return Hold::kNoRoom;
  }
  // The step ahead first; when the disk has not that much, the end alone.
  for (const int64_t to : {std::min(largest, end + (ahead > 0 ? ahead : 0)), end}) {
    if (to <= heldTo_) continue;
    int r;
    do {
      r = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, heldTo_, to - heldTo_);
    } while (r != 0 && errno == EINTR);
    if (r == 0) {
      heldTo_ = to;
      return Hold::kHeld;
    }
    if (!PnIsNoRoom(errno)) {
      notOffered_ = true;
      return Hold::kNotOffered;
    }
    osError_ = errno;
  }
  return Hold::kNoRoom;
}

PnFileRoom::Hold PnFileRoom::HoldTo(PnFile& file, int64_t end, int64_t ahead) {
  return HoldTo(PnFileDescriptor(file.GetPnFileHandle()), end, ahead);
}

void PnFileRoom::GiveBack(int fd) {
  struct stat st {};
  // Cutting a file at its own size frees the blocks it holds beyond it.
  if (fd >= 0 && heldTo_ > 0 && ::fstat(fd, &st) == 0 && st.st_size < heldTo_) {
    while (::ftruncate(fd, st.st_size) != 0 && errno == EINTR) {
    }
  }
  heldTo_ = 0;
}

void PnFileRoom::GiveBack(PnFile& file) { GiveBack(PnFileDescriptor(file.GetPnFileHandle())); }

void PnFileRoom::GiveBack(const char* path) {
  if (heldTo_ == 0 || !path) return;
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  GiveBack(fd);
  if (fd >= 0) ::close(fd);
  heldTo_ = 0;
}
