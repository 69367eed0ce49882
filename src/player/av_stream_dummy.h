// CAvStreamDummy: the output stream the player plays to when no card is
// found, so that the engine runs unchanged without one. It shows nothing:
// it takes every record as fast as the engine feeds it and counts it.
//
// It answers the engine's questions as a card that keeps up would: a ring
// of kRingSize places that fills while the engine prerolls and that empties
// the moment it plays, nothing dropped, and the frame on output being the
// last record taken since play began (the first one before). It reports
// nothing processed, so that the engine's low-bandwidth guard, which
// watches a ring running dry on a card that shows frames, stays quiet.
#pragma once

#include <atomic>

#include "frame/av_stream.h"

class CAvStreamDummy : public CAvStream {
 public:
  static constexpr unsigned kRingSize = 10;

  CAvStreamDummy() = default;
  ~CAvStreamDummy() override = default;

  bool QuerySupportsRgb(int width, int height) override;
  // One layout: 8-bit ARGB (frame-buffer format 2), either row order.
  int QueryLayoutCount(int width, int height) override;
  int QueryLayoutFormat(int layout, int width, int height) override;
  int QueryLayoutPitch(int frameBufferFormat, int width, int height) override;
  bool QuerySupportsBottomToTop(int layout, int width, int height) override;

  // Records taken since Reset.
  unsigned QueryFramesOut() override;
  unsigned QueryFrameStamp() override;
  void Reset() override;
  void Cache(CPlayRec* record) override;
  using CAvStream::Play;
  void Play() override;
  unsigned Stop(bool drain, CUtilTime* time) override;
  int QueryAvailableFrames(unsigned* free, unsigned* dropped, unsigned* processed,
                           unsigned* ringSize) override;

 private:
  std::atomic<unsigned> mFramesOut{0};
  std::atomic<unsigned> mWaiting{0};  // taken before play began, up to the ring's size
  std::atomic<unsigned> mStamp{0};
  std::atomic<bool> mPlaying{false};
};
