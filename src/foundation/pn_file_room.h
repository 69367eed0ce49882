// Room on the disk held for a file while it is written.
//
// A writer that learns of a full disk only when a write fails has lost the
// write in the middle, and often the file with it: a movie whose library
// met the failure inside its buffers cannot be finished. Holding room ahead
// of the writes turns that into a refusal before anything is begun: the
// disk's blocks are made the file's own beyond its end (its size stays what
// was written), so the writes that follow land in blocks the file has,
// whatever another program does to the disk meanwhile, and the room to
// finish the file (its index, its header, its trailer) is the file's too.
// What is left over is given back once the file is complete.
//
// Not every file system can hold room for a file; there a writer goes on
// as before, learning of a full disk from its writes.
#pragma once

#include <cstdint>

#include "foundation/pn_file.h"

// Whether the system's error number says a write found no room: the disk
// full, the quota used up, or the largest size a file may have reached.
bool PnIsNoRoom(int osError);

class PnFileRoom {
 public:
  enum class Hold {
    kHeld,        // the blocks up to the end asked for are the file's
    kNoRoom,      // the disk has not that much room (OsError tells why)
    kNotOffered,  // the file system holds no room for files
  };

  // Holds the file's blocks up to `end` bytes from its start, and up to
  // `ahead` bytes more when the disk has them, so that holding follows the
  // writes in steps rather than at every write.
  Hold HoldTo(int fd, int64_t end, int64_t ahead);
  Hold HoldTo(PnFile& file, int64_t end, int64_t ahead);
  // How far the file's blocks are held (0 before the first hold).
  int64_t HeldTo() const { return heldTo_; }
  // Why the last hold found no room (ENOSPC, EDQUOT or EFBIG).
  int OsError() const { return osError_; }
  bool Offered() const { return !notOffered_; }

  // Gives back the blocks held beyond the file's end; the file is complete.
  void GiveBack(int fd);
  void GiveBack(PnFile& file);
  void GiveBack(const char* path);

  // For the next file: nothing held yet.
  void Reset() { *this = PnFileRoom(); }

 private:
  int64_t heldTo_ = 0;
  int osError_ = 0;
  bool notOffered_ = false;
};
