// CAvStreamDummy: the output stream the player plays to when no card is
// found, so that the engine runs unchanged without one. It shows nothing
// and counts what it takes.
//
// It keeps the sequence's time as a card keeps its format's: a ring of
// kRingSize places that fills while the engine prerolls, and once it plays
// one frame leaves the ring every frame time of the sequence (none waiting:
// the last one shows again and counts as dropped). The frame on output is
// the last one that left (the first one taken before). So a play without a
// card lasts as long as the sequence and ends at its span's end, as on a
// card. The clock is the machine's steady one unless a test gives another.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "player/av_stream.h"

class CAvStreamDummy : public CAvStream {
 public:
  static constexpr unsigned kRingSize = 10;
  // Microseconds from any fixed point.
  using Clock = std::function<int64_t()>;

  CAvStreamDummy();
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
  bool Cache(CPlayRec* record) override;
  using CAvStream::Play;
  void Play() override;
  // Draining waits (on the clock) until the ring has played out; a clock
  // that stops moving ends the wait after kDrainStallMs of the machine's.
  unsigned Stop(bool drain, CUtilTime* time) override;
  int QueryAvailableFrames(unsigned* free, unsigned* dropped, unsigned* processed,
                           unsigned* ringSize) override;

  // The clock the frames leave by (a test steps its own).
  void SetClock(Clock clock);

 private:
  static constexpr int kDrainStallMs = 2000;

  // Lets the frames whose time has come leave the ring (lock held).
  void AdvanceLocked();
  // One frame of the sequence, in microseconds.
  int64_t PeriodMicros();

  std::mutex mLock;
  Clock mClock;
  std::deque<unsigned> mWaiting;  // frame offsets, oldest first
  unsigned mFramesOut = 0;
  unsigned mStamp = 0;
  unsigned mProcessed = 0;
  unsigned mDropped = 0;
  bool mPlaying = false;
  int64_t mStart = 0;      // when play began
  int64_t mVerticals = 0;  // frame times passed since then
  int64_t mPeriod = 0;     // of the play under way
};
