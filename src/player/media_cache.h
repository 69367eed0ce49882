// CMediaCache: up to kSlots media-file readers kept open, keyed by the
// clip's path, so that the compositor reads frames of clips in the
// program's own formats without reopening a file for every frame. The
// engine owns one, hands it the current throttle and stereo view, and
// closes readers that stayed unused while playback is idle.
//
// A clip side-car (".qor") is read through the master clip it names, which
// the side-car only ever finds in its own folder; the reader stays keyed
// under the side-car's path.
//
// Every lookup, open, read and flush runs under one lock: the engine's
// video builder, the host's thread and the engine's flusher call in
// concurrently.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/util_lock.h"
#include "foundation/util_string.h"

class PnMediaFileBase;

// What the cache tells about an open clip (from its reader's read format).
struct MediaCacheInfo {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t pixelFormat = 0;
  int32_t bytesPerRow = 0;
  int32_t fileBytes = 0;    // one stored frame, header included
  int32_t headerBytes = 0;  // where the pixels start in it
  double frameRate = 0;
  uint8_t bottomToTop = 0;  // rows stored bottom first
  int32_t frameCount = 0;   // the clip's frames; 0 when the reader does not tell
};

class CMediaCache {
 public:
  static constexpr int kSlots = 10;
  // The rate of a clip that does not tell its own.
  static constexpr double kDefaultFrameRate = 29.97002997002997;

  CMediaCache();
  virtual ~CMediaCache();
  CMediaCache(const CMediaCache&) = delete;
  CMediaCache& operator=(const CMediaCache&) = delete;

  // Makes the empty slots; true.
  virtual bool Open();
  // Closes every reader and frees the slots.
  virtual void Close();
  // Whether the cache reads the clip: by its path's extension (any case),
  // never for the ProRes subtypes (host codes, first character most
  // significant).
  virtual bool QuerySupported(const char* path, uint32_t subtype);
  // Reads frame `frameNumber` of the clip (a UTF-8 path) as the file stores
  // it into the caller's buffer, whose width, height and bytes per row are
  // the clip's (GetInfo); bitmapOffset receives where the pixels start in
  // it. False when the clip cannot be opened or the frame not read; the
  // buffer then holds zeros, never what it held before.
  virtual bool GetFrame(const char* path, void* buffer, int width, int height, int pitch,
                        int bufferSize, int frameNumber, int* bitmapOffset);
  // The clip's information, opening its reader when needed; false when it
  // cannot be opened.
  virtual bool GetInfo(const char* path, MediaCacheInfo* info);
  // Closes the reader of the clip, if one is open.
  virtual void Flush(const char* path);
  virtual void FlushAll();
  // Closes every reader last used ageMs milliseconds ago or longer.
  virtual void FlushOlder(unsigned ageMs);
  // Passed to every reader before a frame read.
  virtual void SetThrottle(double throttle);
  virtual void SetStereo3d(int view);

  // Test hooks: how many readers are open, and whether one is for a path.
  int QueryOpenReaders();
  bool QueryIsOpen(const char* path);

 protected:
  // The millisecond clock (the foundation's tick count).
  virtual unsigned QueryMilliseconds();

 private:
  struct Slot;

  // The slot for the path: its own when open, else a free one (the
  // highest-numbered), else the least recently used. Caller holds the lock.
  int Lookup(const CUtilString& path);
  // The path's open slot, opening it in the slot Lookup chose; null when
  // the clip cannot be opened.
  Slot* FindOrOpen(const char* path);
  // Opens the clip into the slot (emptied first); false leaves it empty.
  bool ReplaceOffset(const char* path, Slot& slot);
  void Empty(Slot& slot);
  void Touch(Slot& slot, bool used);

  CUtilCritSec mLock;
  std::unique_ptr<Slot[]> mSlots;
  int64_t mCounter = 0;
  double mThrottle = 0;
  int mStereoView = 0;
};
